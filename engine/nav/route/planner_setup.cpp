// Planner set-up: arena, memory class, work buffer, stage table, search
// windows, the top level of a leg, backup storage and the rejoin point.
#include "engine/nav/route/planner_setup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/parcel_coverage.h"
#include "engine/nav/route/route_state.h"
#include "platform/platform.h"

namespace {

// Sets up the planner's memory and answers the questions that depend on the stage, the memory
// class and the cost scale. The map data size gives the arena size, which gives the memory class;
// the class then selects parcel limits, window sizes, level thresholds, the work buffer size and
// whether a route backup goes to memory or to a file. The search windows are kept as a table of
// half-sizes, which gvm_rp_stage_rect turns into a rectangle in the leg request. The storage must
// be reset between searches, since labels, heap and cache all refer to the same arena.
struct stage_row {
    int32_t level;
    // 1 searches forwards; 0, used by the destination approach, searches backwards.
    int32_t direction;
    int32_t estimate;
    std::array<int32_t, 3> limit_eighths;  // parcel limit (factor x S) >> 3 by memory class
    const char* name;
};

// Indexed directly by stage code, so the rows must stay in the order of the GVM_STAGE values.
constexpr std::array<stage_row, GVM_STAGE_COUNT> k_stages = {{
    {2, 1, 1, {48, 24, 16}, "level-2 main search"},
    {4, 1, 1, {48, 24, 16}, "level-4 main search"},
    {5, 1, 1, {64, 64, 64}, "level-5 main search"},
    {2, 1, 0, {36, 24, 16}, "level 2 up to level-4 entries"},
    {2, 1, 1, {36, 24, 16}, "level 2 down from level-4 exits"},
    {4, 1, 0, {16, 12, 12}, "level 4 up to level-5 entries"},
    {4, 1, 1, {16, 12, 12}, "level 4 down from level-5 exits"},
    {1, 1, 0, {9, 9, 9}, "start approach"},
    {1, 0, 0, {9, 9, 9}, "destination approach"},
    {1, 1, 1, {16, 16, 16}, "level-1 direct search"},
}};

// Largest arena size in bytes that still counts as class 2; the next constant does the same for
// class 1.
constexpr uint32_t k_class2_arena = 450560;
constexpr uint32_t k_class1_arena = 614400;

gvm_rp_state* state(gvm_app_context* ctx) { return gvm_rp_state_of(ctx); }

// A class above 2 uses the column of class 0, which keeps the index inside the three limits.
int32_t class_index(const gvm_rp_state& st) { return st.memory_class <= 2 ? st.memory_class : 0; }

// Widened to 64 bits because the products need it: 57600000 times 40 already passes INT32_MAX.
int64_t scale(const gvm_rp_state& st) { return static_cast<int16_t>(st.cost_scale); }

int32_t held_i32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Unused table entries are zero and would also match stage 0; the real stage 0 row is found first
// because it lies before them.
gvm_rp_window* window_of(gvm_rp_state& st, uint32_t stage) {
    for (gvm_rp_window& w : st.planner.windows)
        if (w.stage == stage) return &w;
    return nullptr;
}

// Corners are 64-bit so that adding a half-size to a coordinate near the 32-bit limits cannot
// overflow; store clamps them afterwards.
struct rect {
    int64_t x1, y1, x2, y2;
};
rect around(int32_t x, int32_t y, int64_t w, int64_t h) { return {x - w, y - h, x + w, y + h}; }
rect bbox(const rect& a, const rect& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}
void store(gvm_rp_leg_request* leg, const rect& r) {
    leg->window_min_x = held_i32(r.x1);
    leg->window_min_y = held_i32(r.y1);
    leg->window_max_x = held_i32(r.x2);
    leg->window_max_y = held_i32(r.y2);
}

// Stored bytes of level-2 network inside a rectangle; 0 when the map
// database cannot say (no parcel there, no list memory).
int64_t network_bytes(const rect& r) {
    int32_t total = 0, parcels = 0;
    if (gvm_mdb_network_size_in_rect(2, held_i32(r.x1), held_i32(r.y1), held_i32(r.x2), held_i32(r.y2), &total,
                                     &parcels) != 0)
        return 0;
    return total;
}

int64_t times_one_and_a_half(int64_t v) { return v + (v >> 1); }

}  // namespace

// The windows are computed from the memory class and cost scale held at this moment, so a later
// change of either needs another gvm_rp_compute_search_windows call.
void gvm_rp_planner_init(gvm_app_context* ctx) {
    gvm_rp_state* st = state(ctx);
    if (!st) return;
    const int16_t levels[3] = {2, 4, 5};
    for (int32_t i = 0; i < 3; ++i) st->planner.levels[i].level = levels[i];
    st->planner.heap = {GVM_RP_HEAP_START, 0, st->planner.heap_entries};
    gvm_rp_compute_search_windows(ctx);
}

// The heap may lie in the arena, so it is pointed back at the entries in the route state once the
// arena is freed. Cache entries are left with offsets into the old arena;
// gvm_rp_reset_search_storage has to clear them before the next search.
void gvm_rp_planner_release(gvm_app_context* ctx) {
    gvm_rp_state* st = state(ctx);
    if (!st) return;
    gvm_rp_free_work_buffer(ctx);
    if (st->planner.arena) gvm_mdb_free(st->planner.arena);
    st->planner.arena = nullptr;
    st->planner.arena_size = 0;
    st->planner.arena_used = 0;
    st->planner.heap = {GVM_RP_HEAP_START, 0, st->planner.heap_entries};
}

// About a fifth of the map data. Dividing first keeps the result a multiple of 4 and free of
// overflow: 1000007 gives 50000 and then 200000.
uint32_t gvm_rp_arena_size_for(uint32_t map_data_size) { return 4 * (map_data_size / 20); }

uint8_t gvm_rp_memory_class_for(uint32_t arena_size) {
    return arena_size <= k_class2_arena ? 2 : (arena_size <= k_class1_arena ? 1 : 0);
}

uint32_t gvm_rp_planner_setup(gvm_app_context* ctx) {
    gvm_rp_state* st = state(ctx);
    if (!st) return 0;
    gvm_rp_planner_release(ctx);
    uint32_t size = gvm_rp_arena_size_for(ctx->map_data_size);
    // The class comes from the size before the cap below, so the cap cannot change it. It stays
    // set even when the allocation then fails.
    st->memory_class = gvm_rp_memory_class_for(size);
    size = std::min(size, GVM_RP_ARENA_MAX);
    auto* arena = size ? static_cast<uint8_t*>(gvm_mdb_alloc(static_cast<int32_t>(size))) : nullptr;
    if (!arena) return 0;
    // An all-zero label means unseen, and gvm_rp_alloc_labels does not clear what it hands out.
    std::memset(arena, 0, size);
    st->planner.arena = arena;
    st->planner.arena_size = size;
    return size;
}

uint32_t gvm_rp_alloc_work_buffer(gvm_app_context* ctx) {
    gvm_rp_state* st = state(ctx);
    if (!st) return 0;
    // Freeing first means a repeated call does not leak the earlier buffer; if the new allocation
    // fails, no buffer is left.
    gvm_rp_free_work_buffer(ctx);
    const uint32_t size = st->memory_class >= 1 && st->memory_class <= 2 ? GVM_RP_WORK_SMALL : GVM_RP_WORK_LARGE;
    auto* work = static_cast<uint8_t*>(gvm_mdb_alloc(static_cast<int32_t>(size)));
    if (!work) return 0;
    std::memset(work, 0, size);
    st->planner.work = work;
    st->planner.work_size = size;
    return size;
}

void gvm_rp_free_work_buffer(gvm_app_context* ctx) {
    gvm_rp_state* st = state(ctx);
    if (!st) return;
    if (st->planner.work) gvm_mdb_free(st->planner.work);
    st->planner.work = nullptr;
    st->planner.work_size = 0;
}

// Returns the heap to the route state and empties the cache, which must go together with the arena
// since both may refer to it. Stage counters are cleared too, so they have to be added to the
// totals before this call. Windows, endpoint sets and the leg stay.
void gvm_rp_reset_search_storage(gvm_app_context* ctx, uint32_t /*direction*/) {
    gvm_rp_state* st = state(ctx);
    if (!st) return;
    gvm_rp_planner& p = st->planner;
    // Everything handed out lies below the use mark; the rest is still zero
    // from the set-up.
    if (p.arena) std::memset(p.arena, 0, std::min(p.arena_used, p.arena_size));
    p.arena_used = 0;
    std::memset(p.heap_entries, 0, sizeof p.heap_entries);
    p.heap = {GVM_RP_HEAP_START, 0, p.heap_entries};
    p.cache = {};
    p.stats = {};
}

// Clears the contents only; the item array and its capacity are kept for the next route.
int32_t gvm_rp_clear_route(gvm_app_context* ctx) {
    gvm_rp_state* st = state(ctx);
    if (!st) return GVM_RP_FAILED;
    std::memset(&st->view, 0, sizeof st->view);
    if (st->items && st->item_capacity > 0)
        std::memset(st->items, 0, static_cast<size_t>(st->item_capacity) * GVM_RP_ITEM_SIZE);
    st->items_in_use = 0;
    return GVM_RP_OK;
}

// Classes 0 and 1 get a memory buffer of the saved size, higher classes a file with size reported
// as 0. The caller owns the result and must pass is_file on to gvm_rp_close_backup, which cannot
// tell the two kinds apart by itself.
void* gvm_rp_open_backup(gvm_app_context* ctx, uint16_t* is_file, uint32_t* size) {
    gvm_rp_state* st = state(ctx);
    if (!st) return nullptr;
    if (st->memory_class < 2) {
        const uint32_t n = gvm_rp_saved_size(ctx);
        void* buffer = n ? gvm_mdb_alloc(static_cast<int32_t>(n)) : nullptr;
        if (!buffer) return nullptr;
        if (is_file) *is_file = 0;
        if (size) *size = n;
        st->planner.backup_size = n;
        return buffer;
    }
    // The data folder and the name are joined within 128 bytes; a folder that
    // leaves no room gives no storage rather than a cut name.
    char path[128];
    // The length is bounded by the array, so a folder name that fills it without a terminator is
    // not read past its end.
    const size_t folder = strnlen(ctx->data_folder, sizeof ctx->data_folder);
    const int n =
        std::snprintf(path, sizeof path, "%.*s%sBkRoute.brv", static_cast<int>(folder), ctx->data_folder, "\\");
    // snprintf returns the length it needed, so a value of 128 or more means the name was cut.
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return nullptr;
    // Opening for update keeps an existing backup; the truncating mode is tried only when that
    // fails.
    std::FILE* f = plat_fopen(path, "r+b");
    if (!f) f = plat_fopen(path, "w+b");
    if (!f) return nullptr;
    if (is_file) *is_file = 1;
    if (size) *size = 0;
    return f;
}

int32_t gvm_rp_close_backup(gvm_app_context* /*ctx*/, void* backup, uint16_t is_file) {
    if (!backup) return GVM_RP_OK;
    if (is_file)
        std::fclose(static_cast<std::FILE*>(backup));
    else
        gvm_mdb_free(backup);
    return GVM_RP_OK;
}

// Gives the last item of the leg that lies within the distance, as an index counted from the leg's
// first item. 65535 with GVM_RP_NO_REJOIN means none.
int32_t gvm_rp_find_rejoin_item(gvm_rp_state& st, const gvm_rp_leg& leg, int32_t x, int32_t y, int32_t distance,
                                uint16_t* index) {
    if (index) *index = 65535;
    const uint32_t count = gvm_rp_leg_item_count(leg);
    if (!st.items || count == 0 || leg.first_item + count > static_cast<uint32_t>(st.item_capacity))
        return GVM_RP_NO_REJOIN;
    const gvm_rp_item* items = st.items + leg.first_item;
    // The test comes before the decrement, so the unsigned index runs 2, 1, 0 for three items and
    // stops without wrapping.
    for (uint32_t i = count; i-- > 0;) {
        if (gvm_geo_planar_distance(items[i].x, items[i].y, x, y) <= distance) {
            if (index) *index = static_cast<uint16_t>(i);
            return GVM_RP_OK;
        }
    }
    return GVM_RP_NO_REJOIN;
}

int32_t gvm_rp_get_rejoin_distance(gvm_app_context* ctx) {
    gvm_rp_state* st = state(ctx);
    const int32_t cls = st ? st->memory_class : 0;
    return cls == 1 ? 1200000 : (cls == 2 ? 750000 : 1500000);
}

// Thresholds are scaled in sixteenths, so a scale of 16 leaves them as written. In class 0 a
// distance of 3000000 then still plans on level 2, 3000001 on level 4 and anything above 30000000
// on level 5.
int32_t gvm_rp_plan_level_for_distance(gvm_app_context* ctx, int32_t distance) {
    gvm_rp_state* st = state(ctx);
    if (!st) return 2;
    int64_t to5 = 30000000, to4 = 3000000;
    if (st->memory_class == 1) {
        to5 = 26000000;
        to4 = 2400000;
    } else if (st->memory_class == 2) {
        to5 = 15000000;
        to4 = 1500000;
    }
    const int64_t s = scale(*st);
    if (distance > ((s * to5) >> 4)) return 5;
    if (distance > ((s * to4) >> 4)) return 4;
    return 2;
}

// An unknown stage gives level 0 here; the accessors below fall back to forwards, no estimate and
// the name "?".
int32_t gvm_rp_stage_level(uint32_t stage) { return stage < GVM_STAGE_COUNT ? k_stages[stage].level : 0; }
int32_t gvm_rp_stage_direction(uint32_t stage) { return stage < GVM_STAGE_COUNT ? k_stages[stage].direction : 1; }
int32_t gvm_rp_stage_uses_estimate(uint32_t stage) { return stage < GVM_STAGE_COUNT ? k_stages[stage].estimate : 0; }
const char* gvm_rp_stage_name(uint32_t stage) { return stage < GVM_STAGE_COUNT ? k_stages[stage].name : "?"; }

int16_t gvm_rp_stage_parcel_limit(gvm_app_context* ctx, uint32_t stage) {
    gvm_rp_state* st = state(ctx);
    if (!st || stage >= GVM_STAGE_COUNT) return 0;
    const int64_t f = k_stages[stage].limit_eighths[static_cast<size_t>(class_index(*st))];
    // With a scale of 16 in class 0, the level-2 main search gets 48 * 16 >> 3 = 96 parcels. The
    // clamp turns a negative scale into a limit of 0.
    return static_cast<int16_t>(std::clamp<int64_t>((f * scale(*st)) >> 3, 0, INT16_MAX));
}

void gvm_rp_compute_search_windows(gvm_app_context* ctx) {
    gvm_rp_state* st = state(ctx);
    if (!st) return;
    const bool small = st->memory_class == 2;
    const int64_t w = small ? 3600000 : 7200000, h = small ? 2400000 : 4800000;
    // Each row is stage code, half width, half height. Rows are looked up by code, so their order
    // is free except that all must precede the zeroed spare entries.
    const std::array<std::array<int64_t, 3>, 10> base = {{
        {7, 112500, 75000},
        {8, 112500, 75000},
        {3, 450000, 300000},
        {4, 450000, 300000},
        {5, w, h},
        {6, w, h},
        {0, 450000, 300000},
        {1, 2 * w, 2 * h},
        {2, 57600000, 38400000},
        {9, 112500, 112500},
    }};
    const int64_t s = scale(*st);
    for (gvm_rp_window& e : st->planner.windows) e = {};
    // The scale counts in sixteenths: the half width 112500 stays as it is at 16 and becomes 56250
    // at 8.
    for (size_t i = 0; i < base.size(); ++i)
        st->planner.windows[i] = {static_cast<uint32_t>(base[i][0]), held_i32((base[i][1] * s) >> 4),
                                  held_i32((base[i][2] * s) >> 4)};
}

// The sizes are stored without scaling and last until the next gvm_rp_compute_search_windows,
// which rewrites the whole table.
int32_t gvm_rp_set_search_window(gvm_app_context* ctx, uint32_t stage, int32_t half_width, int32_t half_height) {
    gvm_rp_state* st = state(ctx);
    gvm_rp_window* w = st ? window_of(*st, stage) : nullptr;
    if (!w) return 0;
    w->half_width = half_width;
    w->half_height = half_height;
    return 1;
}

int32_t gvm_rp_get_search_window(gvm_app_context* ctx, uint32_t stage, int32_t* half_width, int32_t* half_height) {
    gvm_rp_state* st = state(ctx);
    const gvm_rp_window* w = st ? window_of(*st, stage) : nullptr;
    if (!w) return 0;
    if (half_width) *half_width = w->half_width;
    if (half_height) *half_height = w->half_height;
    return 1;
}

// Writes the stage's rectangle into the leg and returns 1; on 0 the leg's window is untouched. The
// purpose matters only for the stages that climb to or descend from a higher level. The
// destination is taken from the arguments, not from the leg.
int32_t gvm_rp_stage_rect(gvm_app_context* ctx, uint16_t purpose, uint32_t stage, gvm_rp_leg_request* leg,
                          int32_t dest_x, int32_t dest_y) {
    gvm_rp_state* st = state(ctx);
    const gvm_rp_window* win = st && leg && stage <= 9 ? window_of(*st, stage) : nullptr;
    if (!win) return 0;
    // Working copies: the widening below must not reach the table, or it would add up from call to
    // call.
    int64_t w = win->half_width, h = win->half_height;
    const bool small = st->memory_class >= 2;
    // A leg's end far off its road (a point picked on the map) would centre
    // the window where the leg's road is not: the window then lies around
    // the end as projected onto its road.
    const auto on_road = [&](int32_t& x, int32_t& y, uint16_t link, int32_t link_x, int32_t link_y) {
        const bool projected = link != 0 && link != 65535;  // links count from 1; 65535 none
        // With a half width of 112500, a point 120000 from its projection in x is replaced in both
        // coordinates; one 100000 away stays if y is within its half height too.
        if (projected && (std::abs(int64_t{link_x} - x) > w || std::abs(int64_t{link_y} - y) > h)) {
            x = link_x;
            y = link_y;
        }
    };
    int32_t sx = leg->start_x, sy = leg->start_y;
    on_road(sx, sy, leg->start_link, leg->start_link_x, leg->start_link_y);
    on_road(dest_x, dest_y, leg->dest_link, leg->dest_link_x, leg->dest_link_y);
    switch (stage) {
        case GVM_STAGE_START_APPROACH:
            store(leg, around(sx, sy, w, h));
            break;
        case GVM_STAGE_DEST_APPROACH:
            store(leg, around(dest_x, dest_y, w, h));
            break;
        case GVM_STAGE_LEVEL4:
        case GVM_STAGE_LEVEL5:
            // The box around both end windows also covers the ground between them, which the route
            // has to cross.
            store(leg, bbox(around(sx, sy, w, h), around(dest_x, dest_y, w, h)));
            break;
        case GVM_STAGE_DIRECT:
            store(leg, bbox(around(sx, sy, w - 1, h - 1), around(dest_x, dest_y, w - 1, h - 1)));
            break;
        case GVM_STAGE_LEVEL2: {
            // The stored network size decides how far to widen. In class 0 a half width of 450000
            // becomes 1800000 below 200000 bytes and 675000 below 1048576, and stays as it is from
            // there on. A count that fails reads as 0 and so gets the sparse treatment.
            const int64_t n = network_bytes(bbox(around(sx, sy, w - 1, h - 1), around(dest_x, dest_y, w - 1, h - 1)));
            if (n < 50000) {
                w = small ? times_one_and_a_half(w) : 4 * w;
                h = small ? times_one_and_a_half(h) : 4 * h;
            } else if (n < 200000) {
                w = small ? 2 * w : 4 * w;
                h = small ? 2 * h : 4 * h;
            } else if (n < 1048576 && !small) {
                w = times_one_and_a_half(w);
                h = times_one_and_a_half(h);
            }
            store(leg, bbox(around(sx, sy, w - 1, h - 1), around(dest_x, dest_y, w - 1, h - 1)));
            break;
        }
        case GVM_STAGE_UP_TO_4:
        case GVM_STAGE_DOWN_FROM_4: {
            // Climbing stages are centred on the start, descending ones on the destination.
            const bool at_start = stage == GVM_STAGE_UP_TO_4;
            const int32_t cx = at_start ? sx : dest_x, cy = at_start ? sy : dest_y;
            const int64_t n = network_bytes(around(cx, cy, w, h));
            if (n < 50000) {
                w = small ? times_one_and_a_half(w) : 2 * w;
                h = small ? times_one_and_a_half(h) : 2 * h;
            } else if (n < 500000) {
                w = times_one_and_a_half(w);
                h = times_one_and_a_half(h);
            }
            // A search window gets a quarter more on each half-size, other purposes one unit less.
            // In class 0 with 300000 bytes, 450000 is first widened to 675000 and then searched at
            // 843750.
            store(leg, purpose == GVM_RP_SEARCH_WINDOW ? around(cx, cy, w + (w >> 2), h + (h >> 2))
                                                       : around(cx, cy, w - 1, h - 1));
            break;
        }
        case GVM_STAGE_UP_TO_5:
        case GVM_STAGE_DOWN_FROM_5: {
            const bool at_start = stage == GVM_STAGE_UP_TO_5;
            const int32_t cx = at_start ? sx : dest_x, cy = at_start ? sy : dest_y;
            // Here the search margin is an eighth, so 7200000 becomes 8100000, and the network
            // size is not consulted.
            store(leg, purpose == GVM_RP_SEARCH_WINDOW ? around(cx, cy, w + (w >> 3), h + (h >> 3))
                                                       : around(cx, cy, w - 1, h - 1));
            break;
        }
        default:
            return 0;
    }
    return 1;
}
