// What the screens, the junction views and the voice output ask of
// guidance: all answered from the maneuver slots, none changes them.
#include "engine/nav/guidance/guidance_queries.h"

#include <algorithm>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/mapdb/roads/road_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/road_classes.h"
#include "engine/nav/guidance/route_ring.h"

namespace {

// Metres before the maneuver at which a view may open: 300 on road class 1, 500 on classes 2 and
// 3. Some maneuver types raise these to 500 and 1000.
constexpr int32_t k_view_range_m = 300;
constexpr int32_t k_view_range_fast_m = 500;
constexpr int32_t k_view_range_far_m = 1000;
constexpr int32_t k_compound_after_m = 150;
constexpr uint32_t k_fork_flag = 1u << 31;

uint32_t sub_of(uint32_t word) { return word & 0x1FF; }
// Bits 23-30 hold the code; the mask drops the fork flag above them. 0x82800000 shifts to 0x105
// and gives code 5.
uint32_t fork_code(uint32_t word) { return (word >> 23) & 0xFF; }

bool matched_on_route(gvm_app_context* ctx) {
    if (!ctx || !ctx->car) return false;
    const uint32_t f = ctx->car->flags;
    return ((f & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT) == 2 &&
           ((f & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT) == 1;
}

void copy_summary(const gvm_rg_maneuver_summary& from, gvm_rg_maneuver_summary* out) {
    *out = from;
    // Slot times are in tenths of a second; adding 5 rounds to the nearest second, so 1234 gives
    // 123 and 1235 gives 124.
    out->time = (from.time + 5) / 10;
}

const gvm_rg_maneuver* as_maneuver(const void* p) { return static_cast<const gvm_rg_maneuver*>(p); }

}  // namespace

int32_t gvm_rg_get_maneuver_count(gvm_app_context* ctx) {
    const gvm_rg_state* g = gvm_rg_state_of(ctx);
    return g ? g->valid_count : 0;
}

int32_t gvm_rg_get_maneuver(gvm_app_context* ctx, int32_t slot, gvm_rg_maneuver_summary* out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    // The slot is checked against the array size, not valid_count, so an emptied slot also answers
    // 0, with type GVM_RG_TYPE_EMPTY.
    if (!g || !out || slot < 0 || slot >= GVM_RG_SLOTS) return -1;
    const gvm_rg_maneuver& m = g->slots[slot];
    gvm_rg_maneuver_summary s = m.head;
    // Once the car is past a compound maneuver's junction, its distance is negative while the part
    // behind the junction is still ahead. With distance -40 and pending_length 200 the screen gets
    // 160. Only the local copy changes, so repeated calls do not add the length twice.
    if (gvm_rg_is_compound_maneuver(&m) && s.distance < 0) {
        s.distance += m.tail.pending_length;
        s.time += m.tail.pending_time;
        s.gap = m.tail.pending_length;
    }
    copy_summary(s, out);
    return 0;
}

int32_t gvm_rg_get_next_maneuver_index(gvm_app_context* ctx, int16_t* out) {
    if (out) *out = 0;
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !out || g->valid_count < 1) return -1;
    // Slots from 3 on have roles of their own, so the search stops before them even if found_count
    // is larger.
    for (int32_t i = 0; i < g->found_count && i < 3; ++i)
        if (g->slots[i].head.active) {
            *out = static_cast<int16_t>(i);
            return 0;
        }
    return -1;
}

int32_t gvm_rg_get_next_maneuver(gvm_app_context* ctx, const void** out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    int16_t i = 0;
    if (!g || g->valid_count < 1 || gvm_rg_get_next_maneuver_index(ctx, &i) != 0) return -1;
    // This points into the guidance state itself, not to a copy, so a later reset or refill of the
    // slot shows through it.
    if (out) *out = &g->slots[i];
    return 0;
}

// Answers 0 for no view, 1 drawn, 2 fork picture, 4 compound picture, or 5 for drawn and compound
// together. The order of the tests decides which wins when several apply.
int32_t gvm_rg_get_junction_view_mode(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    int16_t i = 0;
    if (!g || g->valid_count < 1 || !matched_on_route(ctx) || gvm_rg_get_next_maneuver_index(ctx, &i) != 0) return 0;
    const gvm_rg_maneuver& m = g->slots[i];
    if (gvm_rg_has_no_junction_view(&m) || !m.head.on_ring) return 0;
    const bool compound = gvm_rg_is_compound_maneuver(&m) != 0;
    // A compound maneuver is judged by the road into its first junction, a simple one by the link
    // entering its only junction.
    const gvm_rg_ring_entry* j = gvm_rg_ring_at(&g->ring, compound ? m.compound_first_index : m.tail.junction_index);
    if (!j) return 0;
    gvm_mdb_link_attr a{};
    // The attributes are not used further; the read only makes sure the link's record can be had
    // before a view is offered.
    if (gvm_mdb_read_link_attributes(j->parcel, static_cast<int32_t>(gvm_rg_ring_link(*j)), &a) != 0) return 0;
    const uint32_t c = gvm_rg_road_class_of_ring_entry(j);
    if (c < 1 || c > 3) return 0;
    int32_t range = c == 1 ? k_view_range_m : k_view_range_fast_m;
    // For a compound maneuver the first part sets the range, as it is the one the driver meets
    // first.
    const uint32_t t = compound && m.sub_count > 0 ? m.subs[0].head.type : m.head.type;
    const uint32_t s = sub_of(compound && m.sub_count > 0 ? m.subs[0].head.sub_type : m.head.sub_type);
    // These maneuvers open their view earlier: on a class 1 road, type 6 at 400 m is beyond 300
    // but within 500, so it passes.
    if (t == 6 || t == 3 || (t == 10 && s == 4) || (t == 8 && s == 5))
        range = c == 1 ? k_view_range_fast_m : k_view_range_far_m;
    // Tested before the fork flag, so a compound maneuver in range answers 4 even if it also
    // carries a fork picture.
    if (compound && m.head.distance <= range) return 4;
    if (m.head.distance > range) return 0;
    if (m.head.sub_type & k_fork_flag) return 2;
    if (m.head.type == GVM_RG_TYPE_FORK && sub_of(m.head.sub_type) != 4) return 0;
    // Makes sure slot i + 1 is a found one: with found_count 3, i may be at most 1.
    if (i <= g->found_count - 2) {
        const gvm_rg_maneuver& f = g->slots[i + 1];
        if (f.head.type == GVM_RG_TYPE_SPECIAL && sub_of(f.head.sub_type) == 1 && f.head.gap < k_compound_after_m)
            return 5;
    }
    return 1;
}

// Describes the link on which the maneuver point lies, with the heading at its junction. Each
// failure returns before the first write, so out is then unchanged.
int32_t gvm_rg_get_incoming_road(gvm_app_context* ctx, gvm_rg_incoming_road* out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    int16_t i = 0;
    if (!g || !out || g->valid_count < 1 || !matched_on_route(ctx) || gvm_rg_get_next_maneuver_index(ctx, &i) != 0)
        return -1;
    const gvm_rg_maneuver& m = g->slots[i];
    const gvm_rg_ring_entry* l = gvm_rg_ring_at(&g->ring, m.tail.start_index);
    if (!l) return -1;
    gvm_mdb_link_attr a{};
    if (gvm_mdb_read_link_attributes(l->parcel, static_cast<int32_t>(gvm_rg_ring_link(*l)), &a) != 0) return -1;
    int32_t h = 0;
    // Direction 0 runs from start node to end node, so the junction is the end node and the
    // heading comes from the start value; the other direction swaps both.
    if (gvm_rg_ring_direction(*l) == 0) {
        out->node = a.end_node;
        h = gvm_topology_whole_value(a.start_value);
    } else {
        out->node = a.start_node;
        h = gvm_topology_whole_value(a.end_value);
    }
    out->heading = gvm_rg_arrival_heading(h);
    out->parcel = l->parcel;
    out->link = gvm_rg_ring_link(*l);
    out->leg = static_cast<int16_t>(gvm_rg_ring_leg(*l));
    out->item = static_cast<int16_t>(gvm_rg_ring_item(*l));
    out->x = m.head.x;
    out->y = m.head.y;
    return 0;
}

int32_t gvm_rg_arrival_heading(int32_t heading) {
    // For 0..359 the result stays in 0..359: 270 gives 90, while 90 gives -90 and wraps to 270.
    const int32_t h = heading - 180;
    return h < 0 ? h + 360 : h;
}

int32_t gvm_rg_get_maneuver_picture(const void* maneuver, uint32_t* parcel, uint32_t* node, uint32_t* road_id) {
    const gvm_rg_maneuver* m = as_maneuver(maneuver);
    if (!m) return -1;
    if (gvm_rg_is_compound_maneuver(m)) {
        if (parcel) *parcel = m->picture_parcel;
        if (node) *node = m->picture_node;
        if (road_id) *road_id = m->picture_road_id;
        return 0;
    }
    if (m->head.sub_type & k_fork_flag) {
        // A fork has only a code, handed out through node; parcel and road_id keep what the caller
        // had in them.
        if (node) *node = fork_code(m->head.sub_type);
        return 0;
    }
    return -1;
}

int32_t gvm_rg_get_maneuver_sign_choice(const void* maneuver, uint16_t* count, uint16_t* chosen) {
    const gvm_rg_maneuver* m = as_maneuver(maneuver);
    if (!m) return -1;
    if (m->head.sub_type & k_fork_flag) {
        if (count) *count = m->sign_entry_count;
        const uint32_t code = fork_code(m->head.sub_type);
        // gvm_rg_set_fork_picture gives odd codes to an exit on the right, so the low bit is also
        // the index into sign_entries: 0 left, 1 right. Code 3 gives 1. A code above 5 leaves
        // chosen unwritten.
        if (chosen && code <= 5) *chosen = static_cast<uint16_t>(code & 1);
        return 0;
    }
    if (gvm_rg_is_compound_maneuver(m)) {
        if (count) *count = m->sign_entry_count;
        if (chosen) *chosen = 0;
        return 0;
    }
    return -1;
}

int32_t gvm_rg_get_maneuver_sign_name(const void* maneuver, int32_t which, int32_t capacity, char16_t* out) {
    const gvm_rg_maneuver* m = as_maneuver(maneuver);
    if (!m || !out || capacity < 1) return -1;
    const auto read = [&](const gvm_rg_sign_entry& e) {
        // The size parameter is 16 bits wide; a capacity of 40000 is cut to 32767 instead of
        // turning negative in the cast.
        const auto size = static_cast<int16_t>(std::min<int32_t>(capacity, INT16_MAX));
        return gvm_rg_get_link_sign_text(e.parcel, e.link, e.against, out, size) == 0;
    };
    if (m->head.sub_type & k_fork_flag) {
        if (which != 0 && which != 1) return -1;
        // An unreadable fork sign does not end the query: a maneuver that is also compound still
        // tries its first entry below, where which plays no part.
        if (read(m->sign_entries[which])) return 0;
    }
    if (gvm_rg_is_compound_maneuver(m) && read(m->sign_entries[0])) return 0;
    return -1;
}

int32_t gvm_rg_get_compound_range(gvm_app_context* ctx, int32_t slot, int32_t* first, int32_t* last) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || slot < 0 || slot > 3 || slot >= g->valid_count) return -1;
    const gvm_rg_maneuver& m = g->slots[slot];
    if (!gvm_rg_is_compound_maneuver(&m)) return -1;
    if (first) *first = m.compound_first_index;
    // The last index is the first link after the maneuver, so the range includes one link beyond
    // it.
    if (last) *last = m.tail.exit_index;
    return 0;
}

int32_t gvm_rg_get_compound_maneuvers(gvm_app_context* ctx, int32_t slot, int32_t* count,
                                      gvm_rg_maneuver_summary* out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || slot < 0 || slot > 3 || !count || *count < 1 || !out || slot >= g->valid_count) return -1;
    const gvm_rg_maneuver& m = g->slots[slot];
    if (!gvm_rg_is_compound_maneuver(&m)) return -1;
    // count brings the capacity in and takes the number written out. With room for 8 and three
    // parts, 3 are copied; the array size bounds sub_count as well.
    const int32_t n = std::min<int32_t>({*count, m.sub_count, GVM_RG_MAX_SUBS});
    if (n < 1) return -1;
    for (int32_t i = 0; i < n; ++i) copy_summary(m.subs[i].head, &out[i]);
    *count = n;
    return 0;
}

int32_t gvm_rg_get_road_after_maneuver(gvm_app_context* ctx, int32_t index, uint32_t* parcel, uint16_t* link) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || index < 0 || index >= g->found_count) return -1;
    uint32_t p = 0;
    uint16_t l = 0;
    // Reads into locals first, so a failed search leaves the caller's values alone. The search
    // starts at the exit, because the maneuver's own links may have other names.
    if (gvm_rg_get_named_road_ahead(ctx, g->slots[index].tail.exit_index, &p, &l) != 0) return -1;
    if (parcel) *parcel = p;
    if (link) *link = l;
    return 0;
}
