// The route request of the screens: checks, the request from the slots,
// the avoid-area list, the driving side, the planner, its outcome, the
// destination history.
#include "hmi/screens/route/route_request.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "device/fix/fix_handling.h"
#include "device/traffic/traffic_download.h"
#include "engine/base/geometry/projections.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/places/named_points.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/link_expansion.h"
#include "engine/nav/route/planner_records.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/view/map_queries.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_detail.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_result.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/buttons.h"

namespace {

// A leg counts as long enough only above this length, so a distance of exactly 50 m is still
// refused.
constexpr double k_min_leg_m = 50.0;
constexpr int32_t k_fixed_radius_m = 60;
// Sizes the hit buffer in add_fixed_roads and bounds its loop, so both must keep using this one
// value.
constexpr int32_t k_fixed_roads = 20;  // roads used per fixed avoid point
constexpr int32_t k_avoid_point_scale = 2500;
// These codes are also the ones district_of returns unraised. Replacing them by their parent would
// make the left-hand test miss them.
constexpr uint32_t k_left_hand_districts[] = {852000, 853000};
constexpr uint32_t k_exempt_district = 853000;
// The pair also serves as a mark: is_avoided recognises a finished record by exactly these two
// values, so a change here alters what add_user_slots keeps.
constexpr uint16_t k_avoided_factor = 7, k_avoided_both_ways = 2;
// Upper limit for the item room offered to gvm_rp_copy_route, however large the supplied buffer
// is.
constexpr uint32_t k_route_items_max = 0x40000;
// Roads near these points are avoided unless the route touches 853000.
constexpr gvm_route_point k_fixed_avoid_points[] = {
    {409117285, 80202835}, {409134949, 80201361}, {409139119, 79929566}};
// Screens after which the route result is not shown.
constexpr int32_t k_no_result_after[] = {GVM_SCREEN_ROUTE_DETAIL, GVM_SCREEN_TRIP_PLANNING, 770702};
constexpr int k_one_button = 1, k_two_buttons = 2;
constexpr uint16_t k_style_ok_cancel = 1;
constexpr int k_message_units = 79;
// Save masks: the navigation state, the settings and the route.
constexpr uint32_t k_save_nav = 1, k_save_route = 4, k_save_planned = 7;
constexpr int k_history_name_units = static_cast<int>(std::size(gvm_history_entry{}.name));

// The buffer belongs to whoever passes it to gvm_hmi_set_route_copy; nothing here frees it. It
// holds a header followed by items, and has to stay valid while it is registered.
uint8_t* g_copy = nullptr;
uint32_t g_copy_size = 0;
// Counts fixed roads that found the list full. Reset at each build; user slots skipped for lack of
// room are not counted.
int32_t g_dropped = 0;
// The screen on which the recalculation question was asked, kept so that the OK callback can plan
// from it.
int32_t g_question_return = GVM_SCREEN_MAIN_MAP;
uint16_t g_route_start_announcement = 0;
uint16_t g_arrival_restart = 0;
int32_t g_last_result = 0;

// Leaves *parent untouched on failure, so callers must look at the result before using it.
int32_t district_parent(uint32_t code, uint32_t* parent) {
    gvm_district_info info{};
    const int32_t r = gvm_mdb_district_info(code, &info);
    if (r == 0) *parent = info.parent;
    return r;
}

void* engine_alloc(int32_t size) { return gvm_mdb_alloc(size); }
void engine_release(void* p) { gvm_mdb_free(p); }

int32_t avoid_point_record(int32_t x, int32_t y, gvm_link_penalty* out);

constexpr gvm_route_engine k_engine{gvm_rp_calculate_route,
                                    gvm_md_list_roads_in_radius,
                                    gvm_rp_get_link_info,
                                    avoid_point_record,
                                    gvm_mdb_district_at_point,
                                    district_parent,
                                    engine_alloc,
                                    engine_release,
                                    gvm_md_nearest_road_name,
                                    gvm_mdb_nearest_road_point};
// A mutable copy of the default table, so that single entries can be replaced through
// gvm_hmi_route_engine and restored by the reset. Most entries are tested for null before they are
// called.
gvm_route_engine g_engine = k_engine;

gvm_rp_route_header* copy_header() { return reinterpret_cast<gvm_rp_route_header*>(g_copy); }
gvm_rp_item* copy_items() { return reinterpret_cast<gvm_rp_item*>(g_copy + GVM_RP_HEADER_SIZE); }
// Strictly greater than the header size: a buffer holding only the header has no room for items.
// This must hold before copy_header or copy_items is used.
bool copy_usable() { return g_copy && g_copy_size > GVM_RP_HEADER_SIZE; }

// Keeps the route just planned, so that gvm_hmi_on_plan_error_ok can bring it back when a later
// calculation fails. Without a usable buffer there is simply nothing to bring back.
void copy_route(gvm_app_context* ctx) {
    if (!copy_usable()) return;
    const uint32_t room = std::min(g_copy_size - GVM_RP_HEADER_SIZE, k_route_items_max);
    gvm_rp_copy_route(ctx, copy_header(), copy_items(), room);
}

// Does nothing when the context has no route state.
void set_route_present(gvm_app_context* ctx, uint32_t value) {
    if (gvm_rp_state* st = gvm_rp_state_of(ctx)) st->view.present = value;
}
bool route_present(gvm_app_context* ctx) {
    const gvm_rp_state* st = gvm_rp_state_of(ctx);
    return st && gvm_rp_route_present(*st);
}

// The match state is reset first, so that guidance does not restart on a match made against the
// previous route.
void restart_guidance(gvm_app_context* ctx) {
    gvm_loc_reset_match_state();
    gvm_rg_restart(ctx);
}

// The area table the planner reads: the context's avoid list, or the
// traffic event list while traffic is on (the user's entries first).
gvm_link_penalty* area_table(gvm_app_context* ctx) {
    return ctx->route_area_table ? static_cast<gvm_link_penalty*>(ctx->route_area_table) : ctx->avoid;
}

// Adds at the end of whichever table is active. Returns false and changes nothing when
// GVM_AVOID_AREAS records are already there.
bool append(gvm_app_context* ctx, const gvm_link_penalty& record) {
    if (ctx->avoid_count >= GVM_AVOID_AREAS) return false;
    area_table(ctx)[ctx->avoid_count++] = record;
    return true;
}

bool is_avoided(const gvm_link_penalty& r) {
    return r.factor == k_avoided_factor && r.direction == k_avoided_both_ways;
}

gvm_link_penalty record_of(const gvm_rp_link_info& info) {
    return gvm_rp_penalty_of_link(info, k_avoided_factor, k_avoided_both_ways);
}

// The avoid point's road: the map drawn around it so that the road pick
// sees it, then the screen drawn again over it.
int32_t avoid_point_record(int32_t x, int32_t y, gvm_link_penalty* out) {
    gvm_screen_view v{};
    gvm_hmi_get_map_view(&v, 0);
    gvm_hmi_render_map(x, y, v.left, v.top, v.right, v.bottom, v.car_x, v.car_y, k_avoid_point_scale, 0, 1);
    const int32_t r = gvm_hmi_avoid_record_at_point(x, y, out);
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_redraw_screen();
    gvm_hmi_hide_busy();
    // Hidden and shown again after the redraw, since the busy display has to lie over the screen
    // just drawn while planning goes on.
    gvm_hmi_show_busy();
    return r;
}

// The district code at a point (the one found before when none), raised to
// its parent unless it is one of the two left-hand districts.
uint32_t district_of(int32_t x, int32_t y, uint32_t before) {
    // A lookup counts only if it returns 0 with a positive code; otherwise the caller's previous
    // district stands in. If the parent cannot be found, the code itself is returned.
    int32_t code = -1;
    uint32_t found = before;
    if (g_engine.district_at && g_engine.district_at(x, y, &code) == 0 && code > 0) found = static_cast<uint32_t>(code);
    for (uint32_t d : k_left_hand_districts)
        if (found == d) return found;
    uint32_t parent = 0;
    if (g_engine.district_parent && g_engine.district_parent(found, &parent) == 0) return parent;
    return found;
}

// The districts of the request's start and points, start first.
struct route_districts {
    // Room for the start and three points, the most a request gets here: two via points and the
    // destination.
    uint32_t codes[4];
    int count;
};
route_districts districts_of(const gvm_route_request& rq, uint32_t search_city) {
    route_districts d{};
    // Each result is the fallback for the next point, so a point without a district takes that of
    // the point before it. The start falls back to the search city.
    uint32_t before = district_of(rq.start_x, rq.start_y, search_city);
    d.codes[d.count++] = before;
    // The limit of 3 keeps the writes inside codes[4] even if point_count is larger.
    for (int i = 0; i < rq.point_count && i < 3; ++i) {
        before = district_of(rq.points[i].x, rq.points[i].y, before);
        d.codes[d.count++] = before;
    }
    return d;
}

bool left_hand(uint32_t code) { return code == k_left_hand_districts[0] || code == k_left_hand_districts[1]; }

// Returns 0 when no point is in a left-hand district, 1 when all are, 3 for a mixture. Start
// 852000 and destination 853000 give 1; start 852000 with a destination elsewhere gives any =
// true, all = false, hence 3.
uint16_t driving_side(const route_districts& d) {
    const bool start = left_hand(d.codes[0]);
    // The variable all covers only the points after the start, which is why the return line tests
    // start as well.
    bool any = start, all = true;
    for (int i = 1; i < d.count; ++i) {
        any = any || left_hand(d.codes[i]);
        all = all && left_hand(d.codes[i]);
    }
    if (!any) return 0;
    return start && all ? 1 : 3;
}

bool touches_exempt(const route_districts& d) {
    for (int i = 0; i < d.count; ++i)
        if (d.codes[i] == k_exempt_district) return true;
    return false;
}

// The user's avoid slots: points resolved to their road (a record already
// at its place in the list is kept: the map is not searched again; setting
// another avoid point clears the list), roads by their link.
void add_user_slots(gvm_app_context* ctx, const gvm_settings& s, int32_t n) {
    // Slots are taken in order, and every record added moves avoid_count on. The position in the
    // list therefore depends on how many earlier slots gave a record, not on the slot index.
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(GVM_AVOID_SLOTS); ++i) {
        const gvm_route_point_slot& slot = s.avoid[i];
        // The room test must come before the next condition, which reads the table at avoid_count.
        if (slot.set == 0 || ctx->avoid_count >= GVM_AVOID_AREAS) continue;
        // avoid_count was set to 0 by the build but the records were left in place. With count 0
        // and a record of factor 7, direction 2 at index 0, a point slot just raises the count to
        // 1 and saves the map drawing of avoid_point_record.
        if (slot.set == GVM_SLOT_SET_POINT && is_avoided(area_table(ctx)[ctx->avoid_count])) {
            ++ctx->avoid_count;
            continue;
        }
        gvm_link_penalty record{};
        if (slot.set == GVM_SLOT_SET_POINT) {
            if (g_engine.avoid_point_record && g_engine.avoid_point_record(slot.x, slot.y, &record) == 1)
                append(ctx, record);
        } else if (slot.set == GVM_SLOT_SET_ROAD) {
            // In a road slot x and y are not coordinates: x carries the parcel and the low 16 bits
            // of y the attribute index, the same pair that a road hit supplies to link_info.
            gvm_rp_link_info info{};
            if (g_engine.link_info && g_engine.link_info(static_cast<uint32_t>(slot.x), slot.y & 0xFFFF, &info) == 0)
                append(ctx, record_of(info));
        }
    }
}

// The roads near the fixed avoid points, while room is left.
int32_t add_fixed_roads(gvm_app_context* ctx) {
    const int32_t bytes = static_cast<int32_t>(sizeof(gvm_md_road_hit)) * k_fixed_roads;
    auto* hits = static_cast<gvm_md_road_hit*>(g_engine.alloc ? g_engine.alloc(bytes) : nullptr);
    // Only the fixed roads are lost here; the user's records added before stay in the list and in
    // its count.
    if (!hits) return -1;
    for (const gvm_route_point& p : k_fixed_avoid_points) {
        const int32_t n =
            g_engine.list_roads ? g_engine.list_roads(p.x, p.y, k_fixed_radius_m, hits, k_fixed_roads) : 0;
        // The number returned is cut to the buffer size, so no hit past the 20 allocated is read.
        // A negative or zero result skips the loop.
        for (int32_t i = 0; i < std::min(n, k_fixed_roads); ++i) {
            gvm_rp_link_info info{};
            // A road whose link cannot be read is passed over and does not count as dropped.
            if (!g_engine.link_info || g_engine.link_info(hits[i].parcel, hits[i].attribute_index, &info) != 0)
                continue;
            if (!append(ctx, record_of(info))) ++g_dropped;
        }
    }
    if (g_engine.release) g_engine.release(hits);
    return 0;
}

// Set only while gvm_hmi_plan_route builds the avoid list, and then preferred over the context's
// request for the district test.
const gvm_route_request* g_building = nullptr;

// The confirm box of a failed check or calculation.
int32_t show_failure(int32_t from, int32_t param, const char16_t* text, gvm_message_callback ok) {
    gvm_message_request& r = gvm_hmi_message_request();
    r = {};
    r.return_screen = static_cast<uint32_t>(from);
    gvm_hmi_copy_point_name(r.title, static_cast<int>(std::size(r.title)), u"提示");
    // The capacity includes the terminator, so 80 leaves 79 units of text.
    gvm_hmi_copy_point_name(r.text, k_message_units + 1, text);
    r.ok_callback = ok;
    r.button_style = k_style_ok_cancel;
    gvm_hmi_hide_busy();
    return gvm_hmi_show_confirm_box(from, param, k_one_button);
}

bool far_enough(const gvm_route_point_slot& a, const gvm_route_point_slot& b) {
    return gvm_geo_gk_distance_xian80(a.x, a.y, b.x, b.y) > k_min_leg_m;
}

// Works on the live request: everything is cleared except penalty_count, which describes the avoid
// list and not the points. Via points come before the destination, so with only via 2 set the
// points are via 2, destination.
void fill_request(gvm_route_request& rq, const gvm_settings& s, const gvm_nav_state* nav) {
    const int16_t penalties = rq.penalty_count;
    rq = {};
    rq.penalty_count = penalties;
    rq.start_x = s.start.x;
    rq.start_y = s.start.y;
    for (const gvm_route_point_slot* p : {&s.via[0], &s.via[1]})
        if (p->set == GVM_SLOT_SET_POINT) rq.points[rq.point_count++] = {p->x, p->y};
    rq.points[rq.point_count++] = {s.dest.x, s.dest.y};
    // Without a navigation state, or with option 0, the request falls back to GVM_ROUTE_OPTION_1.
    const uint16_t mode = nav && nav->route_option ? nav->route_option : GVM_ROUTE_OPTION_1;
    rq.route_mode = mode;
    rq.route_option = mode;
    rq.fewest_tolls = mode == GVM_ROUTE_OPTION_TIME ? 1 : 0;
    rq.times_three = static_cast<uint32_t>(rq.fewest_tolls);
}

// Step 11: the recording track starts anew with the destination's name; a
// track of two or more points is stored first.
void restart_recording(const gvm_settings& s) {
    auto* track = reinterpret_cast<gvm_gps_track*>(gvm_hmi_screens_recording_track());
    if (!track) return;
    // Must run before count and name are overwritten below, or the recorded track would be lost. A
    // track of fewer than two points is discarded.
    if (track->flag == 1 && track->count >= 2) gvm_hmi_track_save_current();
    track->count = 0;
    char16_t name[std::size(gvm_gps_track{}.name)] = {};
    // A destination without a name gets one derived from its position.
    if (s.dest.name[0])
        gvm_hmi_copy_point_name(name, static_cast<int>(std::size(name)), s.dest.name);
    else
        gvm_hmi_point_to_name(s.dest.x, s.dest.y, name);
    std::memcpy(track->name, name, sizeof name);
}

bool shows_result(int32_t from) {
    for (int32_t id : k_no_result_after)
        if (id == from) return false;
    return true;
}

// One entry of the history at index at, pushing 1..98 down.
void history_insert(gvm_settings& s, int at, char kind, const gvm_route_point_slot& p) {
    // Moves all entries from at onward by one place, except the last, which drops off when the
    // list is full. The count then stays at GVM_HISTORY_ENTRIES.
    std::memmove(&s.history[at + 1], &s.history[at], sizeof(gvm_history_entry) * (GVM_HISTORY_ENTRIES - 1 - at));
    if (s.history_count < static_cast<int16_t>(GVM_HISTORY_ENTRIES)) ++s.history_count;
    gvm_history_entry& e = s.history[at];
    // Clearing the entry first matters to same_place, which compares the whole name array, units
    // after the terminator included.
    e = {};
    e.x = p.x;
    e.y = p.y;
    gvm_hmi_copy_point_name(e.name, k_history_name_units, p.name);
    e.kind = kind;
}

// The kind is left out on purpose of the comparison: a place used earlier as destination and now
// as via point is one place.
bool same_place(const gvm_history_entry& a, const gvm_history_entry& b) {
    return a.x == b.x && a.y == b.y && std::memcmp(a.name, b.name, sizeof a.name) == 0;
}

// Closes the gap and blanks the freed last entry. An index at or past the count is ignored.
void history_remove(gvm_settings& s, int at) {
    const int count = std::clamp<int>(s.history_count, 0, GVM_HISTORY_ENTRIES);
    if (at >= count) return;
    std::memmove(&s.history[at], &s.history[at + 1], sizeof(gvm_history_entry) * (count - 1 - at));
    s.history[count - 1] = {};
    s.history_count = static_cast<int16_t>(count - 1);
}

}  // namespace

gvm_route_engine& gvm_hmi_route_engine() { return g_engine; }
void gvm_hmi_reset_route_engine() { g_engine = k_engine; }
uint16_t& gvm_hmi_recalculation_flag() { return gvm_hmi_route_points().recalculation; }
uint16_t& gvm_hmi_route_start_announcement_flag() { return g_route_start_announcement; }
uint16_t& gvm_hmi_arrival_time_restart_flag() { return g_arrival_restart; }
int32_t gvm_hmi_avoid_roads_dropped() { return g_dropped; }

// Registers the buffer without copying it. A null buffer forces the size to 0, which turns the
// keeping of routes off.
void gvm_hmi_set_route_copy(uint8_t* buffer, uint32_t size) {
    g_copy = buffer;
    g_copy_size = buffer ? size : 0;
}

// Null means success. Every code not listed, including the -1 used when no planner is set, gets
// the general failure text.
const char16_t* gvm_hmi_route_result_text(int32_t result) {
    switch (result) {
        case 0:
            return nullptr;
        case 3:
            return u"内存不足!";
        case 4:
            return u"请将目的地设在附近的道路上!";
        case 5:
            return u"请将起始地设在附近的道路上!";
        default:
            return u"搜索失败!";
    }
}

void gvm_hmi_clear_avoid_areas() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx) return;
    // Zeroing the records, not just the count, is what makes the next build search the map again:
    // a zeroed record no longer passes is_avoided.
    std::memset(static_cast<void*>(ctx->avoid), 0, sizeof ctx->avoid);
    ctx->avoid_count = 0;
    // Points the planner back to the context's own list, so records added from now on do not go to
    // the traffic event list.
    ctx->route_area_table = ctx->avoid;
    if (ctx->route_request) ctx->route_request->penalty_count = 0;
    gvm_tmc_clear_events();
}

// Rebuilds the list as user slots first, fixed roads after, so that the user's entries get the
// room. Returns 0, or -1 when the buffer for the fixed roads could not be allocated.
int32_t gvm_hmi_build_avoid_areas(int32_t n) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!ctx || !s) return 0;
    // No slots means a full clear, but the build still goes on: the fixed roads are added even
    // then.
    if (n < 1) {
        gvm_hmi_clear_avoid_areas();
    }
    ctx->avoid_count = 0;
    g_dropped = 0;
    add_user_slots(ctx, *s, n);
    int32_t result = 0;
    const gvm_route_request* rq = g_building ? g_building : ctx->route_request;
    const uint32_t city = s->search_city;
    // Without any request the districts are unknown and the fixed roads are added.
    if (!rq || !touches_exempt(districts_of(*rq, city))) result = add_fixed_roads(ctx);
    if (ctx->route_request) ctx->route_request->penalty_count = static_cast<int16_t>(ctx->avoid_count);
    return result;
}

void gvm_hmi_add_route_to_history() {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    s->history_count = static_cast<int16_t>(std::clamp<int>(s->history_count, 0, GVM_HISTORY_ENTRIES));
    // Entry 0 is reserved for the start and is overwritten by each route. An empty list therefore
    // has to count 1 before the inserts add theirs.
    if (s->history_count == 0) s->history_count = 1;
    gvm_history_entry& start = s->history[0];
    start = {};
    start.x = s->start.x;
    start.y = s->start.y;
    gvm_hmi_copy_point_name(start.name, k_history_name_units, s->start.name);
    start.kind = GVM_HISTORY_START;
    int added = 1;
    // Both inserts go to index 1, so the via point pushes the destination to 2. The result is
    // start, via, destination, then the older entries.
    history_insert(*s, 1, GVM_HISTORY_DEST, s->dest);
    ++added;
    if (s->via[0].set == GVM_SLOT_SET_POINT) {
        history_insert(*s, 1, GVM_HISTORY_VIA, s->via[0]);
        ++added;
    }
    // For each new entry the first older one at the same place is removed. The search starts at
    // added, so the new entries are never compared with each other.
    for (int k = 0; k < added; ++k)
        for (int i = added; i < s->history_count; ++i)
            if (same_place(s->history[i], s->history[k])) {
                history_remove(*s, i);
                break;
            }
}

int32_t gvm_hmi_last_route_result() { return g_last_result; }

int32_t gvm_hmi_plan_route(int32_t from, int32_t param) {
    // Stays as the result when a check below ends the request before the planner is called.
    g_last_result = GVM_RP_BAD_ARGUMENT;
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_gps_end_dead_reckoning();
    gvm_hmi_show_busy();
    // A negative param means: plan with the avoid list as it stands. The value passed on is its
    // positive form, with -1 standing for 0: 7 stays 7, -5 becomes 5, -1 becomes 0.
    const int32_t shown_param = param >= 0 ? param : (param == -1 ? 0 : -param);
    if (!ctx || !s || !ctx->route_request) {
        gvm_hmi_hide_busy();
        return from;
    }
    // Checks.
    if (s->dest.set == 0) return show_failure(from, shown_param, u"请先设置出发地和目的地!", nullptr);
    // Refused only if the destination and both via points fail to get more than 50 m from the
    // start. A destination 30 m away is accepted when a set via point lies 200 m off, which allows
    // round trips.
    if (!far_enough(s->dest, s->start) && !(s->via[0].set == 1 && far_enough(s->via[0], s->start)) &&
        !(s->via[1].set == 1 && far_enough(s->via[1], s->start))) {
        set_route_present(ctx, 0);
        s->map_changed = 1;
        restart_guidance(ctx);
        return show_failure(from, shown_param, u"出发地和目的地太近!", nullptr);
    }
    gvm_route_request& rq = *ctx->route_request;
    fill_request(rq, *s, ctx->nav);
    // The request has to be filled before this, as the build looks up the districts of its points.
    // Traffic is applied after the build, behind the user's entries.
    if (param >= 0) {
        g_building = &rq;
        gvm_hmi_build_avoid_areas(s->avoid_count);
        g_building = nullptr;
        gvm_tmc_apply_to_route();
    }
    param = shown_param;
    // Read again from the context, because the list may have been kept from before or changed by
    // the steps above.
    rq.penalty_count = static_cast<int16_t>(ctx->avoid_count);
    gvm_hmi_route_detail_free();
    gvm_rp_set_driving_side(driving_side(districts_of(rq, s->search_city)));
    gvm_route_point_state& points = gvm_hmi_route_points();
    points.start_copy = s->start;
    const int32_t result = g_engine.calculate ? g_engine.calculate(&rq) : -1;
    g_last_result = result;
    std::fprintf(stderr, "route request from %d (%d): destination %d,%d, %u via, %u avoid: result %d\n", from, param,
                 s->dest.x, s->dest.y, s->via_count, s->avoid_count, result);
    s->map_changed = 1;
    // points.pending is left set on this path: the OK callback needs it to know which point to put
    // back.
    if (result != 0) {
        set_route_present(ctx, 0);
        restart_guidance(ctx);
        return show_failure(from, param, gvm_hmi_route_result_text(result), gvm_hmi_on_plan_error_ok);
    }
    restart_guidance(ctx);
    copy_route(ctx);
    gvm_hmi_route_temp_planned();
    // The pending point has proved plannable, so a later failure must not undo it.
    points.pending = GVM_PENDING_NONE;
    gvm_hmi_add_route_to_history();
    const bool present = route_present(ctx);
    if (present) restart_recording(*s);
    if (s->mute != 1) g_route_start_announcement = 1;
    g_arrival_restart = 1;
    if (ctx->car) {
        // The car is placed on the route's start before guidance is restarted below.
        ctx->car->x = s->start.x;
        ctx->car->y = s->start.y;
    }
    s->map_changed = 1;
    if (present) {
        restart_guidance(ctx);
        s->start.set = 1;
        gvm_hmi_screens_save(k_save_planned);
        gvm_hmi_hide_busy();
        // The result screen needs both the setting and an asking screen that is not in
        // k_no_result_after; otherwise the way leads back to the map.
        if (s->show_route_overview != 0 && shows_result(from)) {
            gvm_hmi_route_result_enter_from(from, param);
            return GVM_SCREEN_ROUTE_RESULT;
        }
        return gvm_hmi_return_to_map(from);
    }
    // The planner reported success but no route is present: only the navigation state is saved and
    // the asking screen stays.
    gvm_hmi_screens_save(k_save_nav);
    gvm_hmi_hide_busy();
    return from;
}

// Undoes the via or avoid point whose planning failed, then reinstates the last good route from
// the copy. With nothing pending it leaves points and route alone.
void gvm_hmi_on_plan_error_ok(uint16_t) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_route_point_state& points = gvm_hmi_route_points();
    if (!ctx || !s) return;
    gvm_route_request* rq = ctx->route_request;
    if (points.pending == GVM_PENDING_VIA) {
        if (points.via_backup.set == GVM_SLOT_SET_POINT) {
            s->via[0] = points.via_backup;
            if (rq) rq->points[0] = {s->via[0].x, s->via[0].y};
        } else {
            for (gvm_route_point_slot& v : s->via) v = {};
            s->via_count = 0;
            if (rq) {
                // The request is brought in line with the cleared slots: the destination becomes
                // its only point.
                rq->points[0] = {s->dest.x, s->dest.y};
                rq->point_count = 1;
            }
        }
    } else if (points.pending == GVM_PENDING_AVOID) {
        if (points.avoid_backup.set == GVM_SLOT_SET_POINT) {
            s->avoid[0] = points.avoid_backup;
            gvm_hmi_build_avoid_areas(1);
        } else {
            for (gvm_route_point_slot& a : s->avoid) a = {};
            s->avoid_count = 0;
            gvm_hmi_clear_avoid_areas();
        }
    } else {
        return;
    }
    // A copy without legs was never filled with a route, so there is nothing to reinstate.
    if (copy_usable() && copy_header()->leg_count >= 1) {
        set_route_present(ctx, 1);
        gvm_rp_set_route(ctx, copy_header(), copy_items());
        restart_guidance(ctx);
    }
    points.pending = GVM_PENDING_NONE;
}

// Asks only if a destination is set and no simulation is running; a missing navigation state
// counts as live. Otherwise the destination is dropped and the map returned to. The answer arrives
// later through the two callbacks.
int32_t gvm_hmi_ask_recalculate_route() {
    gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const int32_t current = gvm_hmi_get_current_screen();
    // The maneuver map is not returned to; the main map takes its place.
    g_question_return = current == GVM_SCREEN_MANEUVER_MAP ? GVM_SCREEN_MAIN_MAP : current;
    if (!s) return g_question_return;
    if (const char16_t* home = gvm_hmi_home_name_at(s->start.x, s->start.y))
        gvm_hmi_copy_point_name(s->start.name, static_cast<int>(std::size(s->start.name)), home);
    gvm_hmi_recalculation_flag() = 0;
    if (s->dest.set == 1 && (!nav || nav->simulation == GVM_SIM_LIVE)) {
        gvm_hmi_recalculation_flag() = 1;
        gvm_message_request& r = gvm_hmi_message_request();
        r = {};
        r.ok_callback = gvm_hmi_on_recalculate_ok;
        r.cancel_callback = gvm_hmi_on_recalculate_cancel;
        r.ok_argument = 1;
        r.icon_kind = 1;
        r.return_screen =
            static_cast<uint32_t>(s->ask_route_mode == 1 ? GVM_SCREEN_ROUTE_MODE : GVM_SCREEN_ROUTE_RESULT);
        gvm_hmi_copy_point_name(r.title, static_cast<int>(std::size(r.title)), u"提示");
        gvm_hmi_copy_point_name(r.text, static_cast<int>(std::size(r.text)), u"当前存在目的地,是否重新计算路径?");
        r.button_style = k_style_ok_cancel;
        return gvm_hmi_show_message_box(GVM_SCREEN_MAIN_MAP, g_question_return, k_two_buttons);
    }
    // Only the set flag is cleared; the destination's coordinates and name remain in the slot.
    s->dest.set = 0;
    if (gvm_hmi_config().deferred_saving == 0) {
        gvm_hmi_screens_save(k_save_nav);
        gvm_hmi_screens_save(k_save_route);
    }
    return gvm_hmi_return_to_map(GVM_SCREEN_POINT_MAP);
}

// The route is marked absent before either way is taken. With ask_route_mode at 1 the mode screen
// comes first and nothing is planned here; otherwise planning runs at once and its result is the
// next screen.
void gvm_hmi_on_recalculate_ok(uint16_t) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = gvm_hmi_get_settings();
    set_route_present(ctx, 0);
    if (!s) return;
    if (s->ask_route_mode == 1) {
        gvm_hmi_route_mode_choice_enter_from(g_question_return, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_MODE);
        return;
    }
    gvm_hmi_route_points().start_copy = s->start;
    gvm_hmi_set_current_screen(gvm_hmi_plan_route(g_question_return, 0));
    gvm_hmi_redraw_screen();
    gvm_hmi_dialog_switched_flag() = 1;
}

// Declining gives up the destination. Both parts are saved here whatever deferred_saving says, and
// the trip's route points are loaded after that.
void gvm_hmi_on_recalculate_cancel(uint16_t) {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_hmi_recalculation_flag() = 0;
    if (s) s->dest.set = 0;
    gvm_hmi_screens_save(k_save_nav);
    gvm_hmi_screens_save(k_save_route);
    gvm_hmi_trip_load_route_points();
}

// Returns 1 with *out filled, 0 when the picked road's link cannot be read, or the pick's own
// result if it is not 1. *out is written only in the first case, so callers must test for exactly
// 1.
int32_t gvm_hmi_avoid_record_at_point(int32_t x, int32_t y, gvm_link_penalty* out) {
    gvm_md_road_hit hit{};
    const int32_t picked = gvm_md_pick_road_by_class(x, y, 0, -1, nullptr, &hit);
    if (picked != 1) return picked;
    gvm_rp_link_info info{};
    if (gvm_rp_get_link_info(hit.parcel, hit.attribute_index, &info) != 0) return 0;
    *out = record_of(info);
    return 1;
}
