// The guidance engine: restart, the per-fix update, the maneuver list and
// its search, the follow-road reminder and the road name change.
#include "engine/nav/guidance/guidance_engine.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/announce/announce_schedule.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/guidance/facility_ahead.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/junction_analysis.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "engine/nav/guidance/map_text.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/road_classes.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_state.h"

namespace {

// Keeps a short list of the maneuvers ahead in step with the car. Links of the route lie in a
// ring; a search walks it from ring.scan_start, analyses junctions, and puts what the detectors
// find into slots 0 to 2, found maneuvers first (found_count) and far items behind them
// (valid_count). Further slots hold the search reference, the camera, the follow-road reminder and
// the name change. A restart or recompute rebuilds the list from the ring; a position fix first
// advances the ring, then shifts stored indices and distances by what was driven, then searches
// on. Slots and announcement queue must change together, since queue entries refer to slots by
// number.
gvm_rg_trace_fn g_trace = nullptr;

// Costs nothing but the null test while no sink is set. A line longer than 159 characters is cut
// by vsnprintf; the attribute lets the compiler check the arguments against the format.
__attribute__((format(printf, 1, 2))) void trace(const char* format, ...) {
    if (!g_trace) return;
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_trace(line);
}

// The name search gives up once the links before the one it looks at add up to more than this.
constexpr int32_t k_name_change_reach_m = 3000;
// Lower bound of the reminder distance before the extra 100 m, so no reminder starts with less
// than 2400 m.
constexpr int32_t k_follow_floor_m = 2300;
constexpr int32_t k_follow_extra_m = 100;
// Compared with a strict less-than: gaps up to 10 m merge, 11 m does not.
constexpr int32_t k_merge_close_m = 11;
constexpr int32_t k_merge_far_m = 60;
constexpr int32_t k_via_merge_m = 25;
// At most this many maneuvers are looked at while filling the list (merged
// and road-name items do not take a slot).
constexpr int32_t k_search_rounds = 64;

// Type and turn class are set after the zero fill, so an empty slot does not depend on what zero
// means for them.
void empty(gvm_rg_maneuver& m) {
    std::memset(&m, 0, sizeof m);
    m.head.type = GVM_RG_TYPE_EMPTY;
    m.head.turn_class = GVM_RG_TURN_NONE;
}

// The type code is in the low nine bits; comparing the whole field would fail as soon as a higher
// bit is set.
uint32_t sub_type(const gvm_rg_maneuver& m) { return m.head.sub_type & 0x1FF; }
// The distance is not looked at, so a reminder that has run down to 0 still counts as one;
// gvm_rg_update_maneuvers relies on that to know that one stood there before.
bool is_follow(const gvm_rg_maneuver& m) { return m.head.type == GVM_RG_TYPE_SPECIAL && sub_type(m) == 4; }

gvm_rg_ring_entry* at(gvm_rg_state* g, int32_t index) {
    // Tested before the narrowing cast: an index of 70000 would otherwise wrap to 4464 and name a
    // wrong entry. Callers take null as the end of what can be read.
    if (index < 0 || index > INT16_MAX) return nullptr;
    return gvm_rg_ring_at(&g->ring, static_cast<int16_t>(index));
}

// The entry that enters the maneuver's junction.
gvm_rg_ring_entry* junction_entry(gvm_rg_state* g, const gvm_rg_maneuver& m) {
    // A compound maneuver keeps its first junction in a field of its own, so both that field and
    // the tail index have to be shifted when the ring advances.
    return at(g, gvm_rg_is_compound_maneuver(&m) ? m.compound_first_index : m.tail.junction_index);
}

int16_t road_class_at(gvm_rg_state* g, const gvm_rg_maneuver& m) {
    const gvm_rg_ring_entry* e = junction_entry(g, m);
    // Without a readable entry the announcements are planned as for class 1.
    return e ? static_cast<int16_t>(gvm_rg_road_class_of_ring_entry(e)) : int16_t{1};
}

// The slot must be filled and its indices valid before the call, because the road class is read
// through the maneuver stored there.
void plan(gvm_app_context* ctx, gvm_rg_state* g, int16_t slot) {
    const int32_t r = gvm_vg_plan_announcements(ctx, slot, road_class_at(g, g->slots[slot]));
    trace("plan slot %d type %u -> %d", slot, g->slots[slot].head.type, r);
}

// Slot s leaves the list: the later ones move down.
void remove_slot(gvm_rg_state* g, int32_t s) {
    for (int32_t i = s; i + 1 < g->valid_count; ++i) g->slots[i] = g->slots[i + 1];
    if (g->valid_count > 0) empty(g->slots[g->valid_count - 1]);
    // A slot at or past found_count is a far item, and then the number of found maneuvers stays.
    if (s < g->found_count) --g->found_count;
    if (g->valid_count > 0) --g->valid_count;
}

// A found maneuver enters at slot found count, before the far items: the
// far items move up a slot and the last one gives way when the list is full.
void enter_found(gvm_rg_state* g, const gvm_rg_maneuver& m) {
    const int32_t f = g->found_count;
    const int32_t v = std::min<int32_t>(g->valid_count + 1, 3);
    for (int32_t i = v - 1; i > f; --i) g->slots[i] = g->slots[i - 1];
    g->slots[f] = m;
    g->found_count = static_cast<int8_t>(f + 1);
    g->valid_count = static_cast<int8_t>(v);
}

// Shifts ring indices by the k entries that left the front. For k = 3 a junction index of 3
// becomes 0 and is still ahead, while 2 would become -1: it is held at 0 and reported as passed.
// The exit and start indices are clamped without a report.
void move_indices(gvm_rg_maneuver_tail& t, int16_t k, bool* passed) {
    t.junction_index = static_cast<int16_t>(t.junction_index - k);
    if (t.junction_index < 0) {
        t.junction_index = 0;
        if (passed) *passed = true;
    }
    t.exit_index = static_cast<int16_t>(std::max(t.exit_index - k, 0));
    t.start_index = static_cast<int16_t>(std::max(t.start_index - k, 0));
}

// A turn to the right or left close before the destination: it stays in
// the list, for without it the driver would hear of the destination ahead
// but not of the turn that leads to it.
bool turn_kept_before_destination(const gvm_rg_maneuver& t) {
    // A range test, so it depends on the numeric order of the turn classes between right and left.
    return t.head.type == GVM_RG_TYPE_TURN && t.head.turn_class >= GVM_RG_TURN_CLASS_RIGHT &&
           t.head.turn_class <= GVM_RG_TURN_CLASS_LEFT;
}

// The destination rule: maneuvers closer than option 2 before the
// destination leave, their gaps added to the destination's; a turn stays.
void apply_destination_rule(gvm_app_context* ctx, gvm_rg_state* g) {
    if (g->found_count < 1 || !gvm_rg_is_destination_maneuver(&g->slots[g->found_count - 1])) return;
    // Example with option 2 at 50: a destination with gap 30 behind a maneuver with gap 200 takes
    // that one's place and its gap becomes 230. That is no longer under 50, so the loop ends.
    const intptr_t near = gvm_rg_option_value(ctx, 2);
    for (int32_t s = g->found_count - 2; s >= 0; --s) {
        // Looked up anew in each round, because the removal below moves the destination down a
        // slot.
        gvm_rg_maneuver& d = g->slots[g->found_count - 1];
        if (d.head.gap >= near) break;
        if (turn_kept_before_destination(g->slots[s])) break;
        gvm_vg_forget_slot(ctx, static_cast<int16_t>(s));
        // The gap has to be added before remove_slot: afterwards slot s holds the destination
        // itself and d refers to the place it has left.
        d.head.gap += g->slots[s].head.gap;
        trace("drop slot %d before the destination", s);
        remove_slot(g, s);
    }
}

// A found maneuver M enters the list with the merge rules; 1 when it
// took a slot of its own (or replaced the one before).
int32_t enter_with_merge(gvm_app_context* ctx, gvm_rg_state* g, gvm_rg_maneuver& m) {
    const int32_t merge = g->found_count > 0 ? gvm_rg_check_merge(ctx, &m) : 0;
    if (merge == 1) {
        gvm_rg_maneuver& p = g->slots[g->found_count - 1];
        // The earlier maneuver now reaches to m's exit link, so it covers both junctions; m gets
        // no slot and no announcements of its own.
        p.tail.exit_index = m.tail.exit_index;
        p.tail.pending_length += m.head.gap;
        p.tail.pending_time += m.head.time - p.head.time;
        trace("merge type %u at %d into slot %d point %d,%d active %u", m.head.type, m.head.distance,
              g->found_count - 1, m.head.x, m.head.y, m.head.active);
        return 0;
    }
    if (merge == -1) {
        const int32_t s = g->found_count - 1;
        gvm_vg_forget_slot(ctx, static_cast<int16_t>(s));
        // The gap now counts from the maneuver before the removed one: gaps of 300 and 8 become
        // 308.
        m.head.gap += g->slots[s].head.gap;
        trace("drop slot %d for type %u at %d", s, m.head.type, m.head.distance);
        remove_slot(g, s);
    }
    enter_found(g, m);
    trace("enter type %u turn %u at %d gap %d in slot %d", m.head.type, m.head.turn_class, m.head.distance, m.head.gap,
          g->found_count - 1);
    // Planned after entering, because the plan reads the maneuver from its slot.
    plan(ctx, g, static_cast<int16_t>(g->found_count - 1));
    // A replacement returns 0 because the removed maneuver was counted when it entered; a
    // destination returns 1 even when it replaces one.
    return merge == -1 && !gvm_rg_is_destination_maneuver(&m) ? 0 : 1;
}

// The road name change in slot 6 searched again.
void refresh_name_change(gvm_app_context* ctx, gvm_rg_state* g) {
    gvm_rg_maneuver& r = g->slots[GVM_RG_SLOT_NAME_CHANGE];
    if (gvm_rg_find_road_name_change(ctx, &r) == 0) {
        plan(ctx, g, GVM_RG_SLOT_NAME_CHANGE);
        r.head.on_ring = 1;
    } else {
        r.head.on_ring = 0;
    }
}

// Far items of a class-3 road after the found maneuvers.
void fill_far_items(gvm_app_context* ctx, gvm_rg_state* g) {
    const gvm_rg_ring_entry* front = gvm_rg_ring_front(&g->ring);
    // Far items are added only while the car's own link, the ring front, is of class 3.
    if (!front || gvm_rg_road_class_of_ring_entry(front) != GVM_RG_CLASS_3) return;
    for (int32_t round = 0; g->valid_count < 3 && round < 3; ++round) {
        gvm_rg_maneuver f{};
        if (gvm_rg_find_far_item(ctx, 0, &f) != 0) break;
        // The gap runs from the item in the slot before, or from the car when the list is empty.
        f.head.gap = f.head.distance - (g->valid_count > 0 ? g->slots[g->valid_count - 1].head.distance : 0);
        g->slots[g->valid_count++] = f;
        trace("far item type %u at %d", f.head.type, f.head.distance);
    }
    // A facility already among the slots ends the work; otherwise one is searched for separately,
    // and it may claim the last slot.
    for (int32_t i = 0; i < g->valid_count; ++i)
        if (g->slots[i].head.type == GVM_RG_TYPE_FACILITY) return;
    gvm_rg_maneuver f{};
    if (gvm_rg_find_far_item(ctx, 1, &f) != 0) return;
    if (g->valid_count < 3) {
        f.head.gap = f.head.distance - (g->valid_count > 0 ? g->slots[g->valid_count - 1].head.distance : 0);
        g->slots[g->valid_count++] = f;
        return;
    }
    // A third found maneuver gives way to the facility. Setting scan_start back to its junction
    // lets a later search find it again once a slot is free.
    if (g->found_count > 2) {
        gvm_vg_forget_slot(ctx, 2);
        g->ring.scan_start = g->slots[2].tail.junction_index;
        g->found_count = 2;
    }
    f.head.gap = f.head.distance - g->slots[1].head.distance;
    g->slots[2] = f;
}

// Sums of the live entries before index n.
void sum_before(gvm_rg_state* g, int32_t n, int32_t* length, int32_t* time) {
    // Index n itself is left out: lengths 100, 250 and 80 with n = 2 give 350. The sum ends early
    // at an entry that cannot be read.
    int64_t l = 0, t = 0;
    for (int32_t i = 0; i < n; ++i) {
        const gvm_rg_ring_entry* e = at(g, i);
        if (!e) break;
        l += gvm_rg_ring_length(*e);
        t += gvm_rg_ring_time(*e);
    }
    *length = static_cast<int32_t>(l);
    *time = static_cast<int32_t>(t);
}

bool skippable(const gvm_rg_ring_entry& e) {
    // Judged by the full length, so the link under the car does not turn skippable as its
    // remaining length shrinks.
    return gvm_rg_is_skippable_link(gvm_rg_ring_kind(e), gvm_rg_ring_full_length(e)) != 0;
}

// What the recompute keeps of the list before it rebuilds it: the ring
// link of the next maneuver to present and the special items.
struct recompute_memory {
    // Stays false when there is no next maneuver or its ring entry cannot be read; the rebuilt
    // list is then treated as having a different one.
    bool had_next = false;
    // The link is kept by identity and not by index, since the rewind puts earlier entries back in
    // front and shifts the indices.
    uint32_t parcel = 0, link_word = 0;
    gvm_rg_maneuver camera, follow, name;
};

// Has to run before the maneuvers are reset, as it reads the slots and the next maneuver of the
// old list.
recompute_memory remember_before_recompute(gvm_app_context* ctx, gvm_rg_state* g) {
    recompute_memory r;
    int16_t next = 0;
    if (gvm_rg_get_next_maneuver_index(ctx, &next) == 0)
        if (const gvm_rg_ring_entry* e = at(g, g->slots[next].tail.junction_index)) {
            r.had_next = true;
            r.parcel = e->parcel;
            r.link_word = e->link_word;
        }
    r.camera = g->slots[GVM_RG_SLOT_CAMERA];
    r.follow = g->slots[GVM_RG_SLOT_FOLLOW];
    r.name = g->slots[GVM_RG_SLOT_NAME_CHANGE];
    return r;
}

// The special items that were there before and are again: what is due of
// them now counts as spoken.
void take_special_entries(gvm_app_context* ctx, gvm_rg_state* g, const recompute_memory& before) {
    // An item that is new in the rebuilt list is left alone, so its due announcement can still be
    // spoken.
    if (gvm_rg_is_camera(&before.camera) && gvm_rg_is_camera(&g->slots[GVM_RG_SLOT_CAMERA]))
        gvm_vg_take_due_entry(ctx, GVM_RG_SLOT_CAMERA, GVM_VG_MODE_NORMAL, GVM_VG_SELECT_CAMERA, nullptr, nullptr);
    if (gvm_rg_is_road_name_item(&before.name) && gvm_rg_is_road_name_item(&g->slots[GVM_RG_SLOT_NAME_CHANGE]))
        gvm_vg_take_due_entry(ctx, GVM_RG_SLOT_NAME_CHANGE, GVM_VG_MODE_NORMAL, GVM_VG_SELECT_NAME_CHANGE, nullptr,
                              nullptr);
}

// After the recompute's rebuild nothing already due is spoken a second
// time: due entries of items that were listed before are taken; a next
// maneuver at another junction is planned afresh with the special items
// nearer than it.
void settle_after_recompute(gvm_app_context* ctx, gvm_rg_state* g, const recompute_memory& before) {
    int16_t next = 0;
    if (gvm_rg_get_next_maneuver_index(ctx, &next) != 0) {
        take_special_entries(ctx, g, before);
        if (is_follow(before.follow) && is_follow(g->slots[GVM_RG_SLOT_FOLLOW])) {
            // The old reminder is put back with its remaining distance; the rebuilt one would
            // start again at the full distance.
            g->slots[GVM_RG_SLOT_FOLLOW] = before.follow;
            gvm_vg_take_due_entry(ctx, GVM_RG_SLOT_FOLLOW, GVM_VG_MODE_NORMAL, GVM_VG_SELECT_MANEUVER, nullptr,
                                  nullptr);
        }
        return;
    }
    const gvm_rg_maneuver& m = g->slots[next];
    const gvm_rg_ring_entry* e = at(g, m.tail.junction_index);
    // The same link means the same junction as before the recompute, so what is due there now
    // counts as heard.
    if (before.had_next && e && e->parcel == before.parcel && e->link_word == before.link_word) {
        take_special_entries(ctx, g, before);
        gvm_vg_take_due_entry(ctx, next, GVM_VG_MODE_NORMAL, GVM_VG_SELECT_MANEUVER, nullptr, nullptr);
        return;
    }
    // Slots holding neither a camera nor a road name item fail this test, so the loops below can
    // run over the whole slot range.
    const auto nearer = [&](int16_t s) {
        const gvm_rg_maneuver& x = g->slots[s];
        return (gvm_rg_is_camera(&x) || gvm_rg_is_road_name_item(&x)) && x.head.distance < m.head.distance;
    };
    for (int16_t s = GVM_RG_SLOT_CAMERA; s <= GVM_RG_SLOT_NAME_CHANGE; ++s)
        if (nearer(s)) gvm_vg_remove_slot_entries(ctx, s);
    // Old entries are taken out before planning, else the maneuver would stand in the queue twice.
    gvm_vg_remove_slot_entries(ctx, next);
    const gvm_rg_ring_entry* j = at(g, m.tail.junction_index);
    gvm_vg_plan_announcements(ctx, next, j ? static_cast<int16_t>(gvm_rg_road_class_of_ring_entry(j)) : int16_t{1});
    for (int16_t s = GVM_RG_SLOT_CAMERA; s <= GVM_RG_SLOT_NAME_CHANGE; ++s) {
        const gvm_rg_maneuver& x = g->slots[s];
        // A name change is planned only with on_ring set, as a failed search leaves its slot typed
        // but without a valid change.
        if (nearer(s) && (gvm_rg_is_camera(&x) || x.head.on_ring)) plan(ctx, g, s);
    }
}

// A special node (a toll station) inside the region of an entry onto a
// class-3 road, after the maneuver before it: the entry itself, or a
// compound maneuver with an entry among its parts, from the link of its
// picture's road.  Each node's distance is the reference's plus the
// entries up to it; the entry's own junction is its maneuver and is not
// looked at again.  0 with the node in m, -1 none.
int32_t find_special_node_inside(gvm_app_context* ctx, gvm_rg_state* g, const gvm_rg_maneuver& r, gvm_rg_maneuver* m) {
    // The walk uses the reference's indices as ring indices, so a reference not marked as on the
    // ring cannot be used.
    if (r.head.on_ring != 1) return -1;
    const int32_t exit = r.tail.exit_index;
    bool entry_part = false;
    if (gvm_rg_is_compound_maneuver(&r))
        for (int32_t i = 0; i < std::clamp<int32_t>(r.sub_count, 0, GVM_RG_MAX_SUBS); ++i)
            entry_part =
                entry_part || (r.subs[i].head.type == GVM_RG_TYPE_ENTRY && (r.subs[i].head.sub_type & 0x1FF) == 0);
    int64_t distance = r.head.distance, time = r.head.time;
    int32_t first = -1;  // the first entry whose far node is looked at
    if (entry_part && r.tail.junction_index + 1 < exit) {
        // Starts one past the first junction, whose distance the reference already holds, and adds
        // lengths until a link belongs to the picture's road.
        for (int32_t i = r.compound_first_index + 1; i < exit; ++i) {
            const gvm_rg_ring_entry* e = at(g, i);
            if (!e) return -1;
            distance += gvm_rg_ring_length(*e);
            time += gvm_rg_ring_time(*e);
            gvm_mdb_link_attr a{};
            if (gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), &a) == 0 &&
                a.road_id == r.picture_road_id) {
                first = i;
                break;
            }
        }
    } else if (!gvm_rg_is_compound_maneuver(&r) && r.head.type == GVM_RG_TYPE_ENTRY && sub_type(r) == 0) {
        // The link after the entry's junction; adding its length gives the distance to its far
        // node, the first one tested.
        first = r.tail.junction_index + 1;
        if (const gvm_rg_ring_entry* e = at(g, first)) {
            distance += gvm_rg_ring_length(*e);
            time += gvm_rg_ring_time(*e);
        }
    }
    if (first < 0) return -1;
    // Pairs an arriving link j with the leaving link x, both before the exit link. With the
    // junction at 4 and the exit at 8 the pairs are (5,6) and (6,7). For a reference at 500 m and
    // lengths of 40 and 60 for entries 5 and 6, the nodes lie at 540 and 600 m.
    for (int32_t i = first; i + 1 < exit; ++i) {
        const gvm_rg_ring_entry* j = at(g, i);
        const gvm_rg_ring_entry* x = at(g, i + 1);
        if (!j || !x) return -1;
        // The length of the first link is already in the sum.
        if (i > first) {
            distance += gvm_rg_ring_length(*j);
            time += gvm_rg_ring_time(*j);
        }
        // The detector fills a copy, so the caller's m stays as it was when no node qualifies.
        gvm_rg_maneuver c;
        std::memset(&c, 0, sizeof c);
        c.head.distance = static_cast<int32_t>(distance);
        c.head.time = static_cast<int32_t>(time);
        if (gvm_rg_detect_kind1_entry(ctx, j, x, nullptr, 0, 0, &c) == 0 && c.head.type == GVM_RG_TYPE_FORK &&
            sub_type(c) == 4) {
            *m = c;
            trace("special node inside the entry at %d", c.head.distance);
            return 0;
        }
    }
    return -1;
}

// Two turns to opposite sides: 1 right, -1 left, 0 neither.
int32_t turn_side(const gvm_rg_maneuver& m) {
    if (m.head.type != GVM_RG_TYPE_TURN) return 0;
    const uint32_t c = m.head.turn_class;
    if (c >= GVM_RG_TURN_CLASS_SLIGHT_RIGHT && c <= GVM_RG_TURN_CLASS_SHARP_RIGHT) return 1;
    if (c >= GVM_RG_TURN_CLASS_SHARP_LEFT && c <= GVM_RG_TURN_CLASS_SLIGHT_LEFT) return -1;
    return 0;
}

// The product is negative only for 1 and -1, so an item without a side never makes an opposite
// pair.
bool opposite_turns(const gvm_rg_maneuver& a, const gvm_rg_maneuver& b) { return turn_side(a) * turn_side(b) < 0; }

}  // namespace

// Passing null switches tracing off.
void gvm_rg_set_trace(gvm_rg_trace_fn fn) { g_trace = fn; }

// Looks back for the last active found maneuver and skips inactive ones: with an active one at 200
// m and an inactive one at 500 m, m at 800 m gets gap 600. With none active the gap equals the
// distance from the car.
int32_t gvm_rg_set_gap_to_previous(gvm_app_context* ctx, gvm_rg_maneuver* m) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !m) return 0;
    int32_t previous = 0;
    for (int32_t i = g->found_count - 1; i >= 0; --i)
        if (g->slots[i].head.active == 1) {
            previous = g->slots[i].head.distance;
            break;
        }
    m->head.gap = m->head.distance - previous;
    // The first part of a compound maneuver follows the same predecessor, so its gap is measured
    // from there too.
    if (gvm_rg_is_compound_maneuver(m) && m->sub_count > 0) m->subs[0].head.gap = m->subs[0].head.distance - previous;
    return 0;
}

// Compares m with the last found maneuver only. 1 merges m into it, -1 lets m replace it, 0 keeps
// both. The order of the tests matters: replacing is decided before merging, and the ring is read
// only for gaps that are still open.
int32_t gvm_rg_check_merge(gvm_app_context* ctx, const gvm_rg_maneuver* m) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !m || g->found_count < 1) return 0;
    const gvm_rg_maneuver& p = g->slots[g->found_count - 1];
    const gvm_rg_ring_entry* mj = junction_entry(g, *m);
    const int32_t spacing = gvm_vg_min_spacing(mj ? static_cast<int32_t>(gvm_rg_road_class_of_ring_entry(mj)) : 1);
    const int32_t gap = m->head.gap;
    // A minor item with too little room before the next maneuver gives way to it.
    if (gap <= spacing && gvm_rg_is_minor_item(&p)) return -1;
    if (gvm_rg_is_destination_maneuver(m) && gap < gvm_rg_option_value(ctx, 2))
        return turn_kept_before_destination(p) ? 0 : -1;
    if (gvm_rg_is_via_arrival(m) && gap < k_via_merge_m) return -1;
    // A compound maneuver may replace the one before, by the tests above, but is never merged into
    // it.
    if (gvm_rg_is_compound_maneuver(m)) return 0;
    // Turns to both sides close together (a staggered crossing) stay two:
    // merged, the second would never be spoken, and the driver told to turn
    // left would not hear that he must turn right just after.
    if (gap < k_merge_close_m && !opposite_turns(p, *m)) return 1;
    // From here on gaps up to 60 m are left, opposite turns under 11 m among them.
    if (gap > k_merge_far_m) return 0;
    const gvm_rg_ring_entry* pj = junction_entry(g, p);
    const gvm_rg_ring_entry* px = at(g, p.tail.exit_index);
    const gvm_rg_ring_entry* mx = at(g, m->tail.exit_index);
    if (!pj || !px || !mj || !mx) return 0;
    const auto ramp = [](const gvm_rg_ring_entry* e) {
        const uint32_t k = gvm_rg_ring_kind(*e);
        return k == 3 || k == 5;
    };
    // Two items of one type become one when the first leaves a main road by a link of kind 3 or 5,
    // the second is entered by such a link, and it leads back to a main road.
    const bool same = gvm_rg_is_main_road_kind(gvm_rg_ring_kind(*pj)) && ramp(px) && ramp(mj) &&
                      gvm_rg_is_main_road_kind(gvm_rg_ring_kind(*mx)) && m->head.type == p.head.type;
    return same ? 1 : 0;
}

// -1 is closed, 0 open. Three found maneuvers close the list, and so does a destination in last
// place, since nothing follows it.
int32_t gvm_rg_list_is_closed(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return 0;
    if (g->found_count >= 3) return -1;
    if (g->found_count > 0 && gvm_rg_is_destination_maneuver(&g->slots[g->found_count - 1])) return -1;
    return 0;
}

// The ring entry passed in is not used; the distance comes from option 1 alone.
int32_t gvm_rg_make_follow_road_item(gvm_app_context* ctx, const gvm_rg_ring_entry*, gvm_rg_maneuver* out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    out->head.type = GVM_RG_TYPE_SPECIAL;
    out->head.sub_type = 4;
    out->head.turn_class = GVM_RG_TURN_STRAIGHT;
    out->head.active = 1;
    const int64_t o = gvm_rg_option_value(ctx, 1);
    // Option 1 = 2 gives 2210, raised to 2300, plus 100: 2400 m. Option 1 = 3 gives 3210 + 100 =
    // 3310 m. Computed in 64 bits and capped, so a large option value cannot overflow.
    const int64_t d = std::max<int64_t>(o * 1000 + 210, k_follow_floor_m) + k_follow_extra_m;
    out->head.distance = out->head.gap = static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
    return 0;
}

// Searches on from ring.scan_start and returns 0 with the next maneuver in m, or -1. Two links
// lead the walk: l enters the junction under analysis, n is the entry after it. Every junction
// goes through analysis, detector chain and arrival test until one yields a maneuver or the
// look-ahead or ring ends.
int32_t gvm_rg_find_next_maneuver(gvm_app_context* ctx, gvm_rg_maneuver* m) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !m) return -1;
    std::memset(m, 0, sizeof *m);
    // The last found maneuver is the reference unless far items stand behind it; then, or with
    // nothing found, it is the point where the last search stopped.
    const gvm_rg_maneuver& ref =
        g->slots[g->found_count > 0 && g->found_count == g->valid_count ? g->found_count - 1 : GVM_RG_SLOT_SEARCH];
    if (gvm_rg_is_destination_maneuver(&ref)) return -1;
    // Such a node lies before scan_start, so this hit leaves scan_start untouched.
    if (find_special_node_inside(ctx, g, ref, m) == 0) return 0;
    gvm_rg_ring& ring = g->ring;
    const int32_t scan = std::max<int32_t>(ring.scan_start, 0);
    int32_t sum = 0, sum_t = 0;
    sum_before(g, scan, &sum, &sum_t);
    const gvm_rg_ring_entry* l = at(g, scan);
    if (!l) return -1;
    // With a maneuver already listed the reach grows by option 2: a look-ahead of 2000 and an
    // option of 50 let a start link end as far as 2050 m away.
    const int64_t reach = static_cast<int64_t>(g->look_ahead) + (g->found_count > 0 ? gvm_rg_option_value(ctx, 2) : 0);
    if (sum + static_cast<int64_t>(gvm_rg_ring_length(*l)) > reach) return -1;
    int32_t distance = sum, time = sum_t;
    // Records in the search slot how far the walk came, so a later call has a reference without a
    // found maneuver. The pending metres go into the distance, hence the zeros. It returns -1 so
    // that callers can return it directly.
    const auto stop = [&](const gvm_rg_ring_entry* last, int32_t pl, int32_t pt) {
        gvm_rg_maneuver& s = g->slots[GVM_RG_SLOT_SEARCH];
        const int16_t i = last ? gvm_rg_ring_index_of(&ring, last) : static_cast<int16_t>(ring.live_count - 1);
        s.tail.junction_index = s.tail.start_index = s.tail.exit_index = std::max<int16_t>(i, 0);
        const gvm_rg_ring_entry* e = at(g, i);
        s.tail.leg = e ? static_cast<int16_t>(gvm_rg_ring_leg(*e)) : int16_t{0};
        s.head.distance = distance + pl;
        s.head.time = time + pt;
        s.tail.pending_length = s.tail.pending_time = 0;
        return -1;
    };
    // The distance to the start of l, which is what the arrival test gets here; the detector chain
    // below gets the distance to the junction at the end of l.
    m->head.distance = distance;
    m->head.time = time;
    if (gvm_rg_ring_leg_end(*l)) {
        if (gvm_rg_detect_arrival(ctx, l, m) != 0) return -1;
        ring.scan_start = m->tail.exit_index;
        return 0;
    }
    // A short link the maneuver before left the junction by leads to a
    // junction of its own (the second turn of a staggered crossing): it is
    // analysed, not passed.
    const bool exit_before = &ref != &g->slots[GVM_RG_SLOT_SEARCH] && ref.head.active && scan == ref.tail.exit_index;
    // Passed links still count towards distance and time. A leg end stops the loop, so an arrival
    // on a short link is not passed over.
    while (!exit_before && skippable(*l) && !gvm_rg_ring_leg_end(*l)) {
        const gvm_rg_ring_entry* n = gvm_rg_ring_next(&ring, l);
        if (!n) break;
        distance += static_cast<int32_t>(gvm_rg_ring_length(*l));
        time += static_cast<int32_t>(gvm_rg_ring_time(*l));
        l = n;
    }
    if (gvm_rg_ring_leg_end(*l)) {
        m->head.distance = distance;
        m->head.time = time;
        if (gvm_rg_detect_arrival(ctx, l, m) != 0) return -1;
        ring.scan_start = m->tail.exit_index;
        return 0;
    }
    // From here distance is measured to the junction at the far end of l.
    distance += static_cast<int32_t>(gvm_rg_ring_length(*l));
    time += static_cast<int32_t>(gvm_rg_ring_time(*l));
    gvm_rg_road_arm arms[GVM_RG_JUNCTION_ARMS];
    std::memset(arms, 0, sizeof arms);
    uint16_t count = 0, exit = 0, close = 0;
    const gvm_rg_ring_entry* x = nullptr;
    int32_t analysis = gvm_rg_analyse_junction(ctx, l, GVM_RG_JUNCTION_ARMS, arms, &count, &exit, &x, &close);
    // scan_start has not moved yet, so the next call tries the same junction again.
    if (analysis == -1) return -1;
    const gvm_rg_ring_entry* n = gvm_rg_ring_next(&ring, l);
    // Moved past l, so a later search does not analyse this junction a second time.
    if (n) ring.scan_start = gvm_rg_ring_index_of(&ring, n);
    // Length and time of entries walked since the junction of l; kept apart because distance must
    // stay that of the junction.
    int32_t pl = 0, pt = 0;
    const gvm_rg_ring_entry* last = l;
    // Every step moves n one entry on; the ring holds at most 500.
    for (int32_t guard = 0; n && guard <= GVM_RG_RING_SIZE; ++guard) {
        last = n;
        // Run before each detector call, so nothing a failed one wrote into m reaches the next.
        const auto prime = [&] {
            std::memset(m, 0, sizeof *m);
            m->head.distance = distance;
            m->head.time = time;
            m->tail.pending_length = pl;
            m->tail.pending_time = pt;
            m->tail.close_branch = close;
        };
        // The junction at the end of n analysed, and the walk on from it;
        // false when the look-ahead ends before it or it cannot be read.
        const auto analyse_next = [&] {
            // Set before the tests that may fail, so that a stop here lets the next search resume
            // at n.
            ring.scan_start = gvm_rg_ring_index_of(&ring, n);
            // A skippable link may go past the look-ahead, as it is too short to end the walk on.
            if (static_cast<int64_t>(gvm_rg_ring_length(*n)) + distance + pl > g->look_ahead && !skippable(*n))
                return false;
            std::memset(arms, 0, sizeof arms);
            x = nullptr;
            analysis = gvm_rg_analyse_junction(ctx, n, GVM_RG_JUNCTION_ARMS, arms, &count, &exit, &x, &close);
            if (analysis == -1) return false;
            // With distance 400, pl 30 and a link of 70 the next junction lies at 500 m, and the
            // pending sums start again from 0.
            distance += static_cast<int32_t>(gvm_rg_ring_length(*n)) + pl;
            time += static_cast<int32_t>(gvm_rg_ring_time(*n)) + pt;
            pl = pt = 0;
            l = n;
            n = gvm_rg_ring_next(&ring, n);
            return true;
        };
        // While n is not the exit link x, the entries up to x are walked one by one, each tested
        // for an arrival, with their lengths kept as pending.
        if (analysis == GVM_RG_JUNCTION_NO_EXIT || analysis == GVM_RG_JUNCTION_ROUTE_ENDS || n != x) {
            prime();
            if (gvm_rg_detect_arrival(ctx, n, m) == 0) {
                ring.scan_start = m->tail.exit_index;
                return 0;
            }
            // A junction without an exit (the route leaves it by a link no
            // arm holds) makes no maneuver, but the walk goes on with the
            // junction after it rather than straight to the arrival.
            if (analysis == GVM_RG_JUNCTION_NO_EXIT) {
                if (!analyse_next()) return stop(last, pl, pt);
                continue;
            }
            pl += static_cast<int32_t>(gvm_rg_ring_length(*n));
            pt += static_cast<int32_t>(gvm_rg_ring_time(*n));
            n = gvm_rg_ring_next(&ring, n);
            continue;
        }
        prime();
        if (gvm_rg_run_detector_chain(ctx, GVM_RG_CHAIN_ENGINE, l, x, arms, count, exit, 0, m) == 0) {
            // The next search starts on the link this maneuver leaves by, which is what
            // exit_before above recognises.
            ring.scan_start = m->tail.exit_index;
            return 0;
        }
        prime();
        if (gvm_rg_detect_arrival(ctx, n, m) == 0) {
            ring.scan_start = m->tail.exit_index;
            return 0;
        }
        // The junction needs no announcement, so the next one is analysed within the same call.
        if (!analyse_next()) return stop(last, pl, pt);
    }
    // The ring has run out; the search slot then points at its last live entry.
    std::memset(m, 0, sizeof *m);
    return stop(nullptr, pl, pt);
}

// Searches from wherever scan_start stands, so callers set it to 0 after changing the ring.
// Failing to read a junction entry returns -1, and the callers treat that as a failed rebuild.
int32_t gvm_rg_build_maneuver_list(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    g->found_count = g->valid_count = 0;
    gvm_vg_clear_queue(ctx);
    int32_t counted = 0;
    // counted goes up only for maneuvers with a slot of their own; the round limit ends the loop
    // when merged and road name items keep coming.
    for (int32_t round = 0; counted < 3 && round < k_search_rounds; ++round) {
        gvm_rg_maneuver m;
        if (gvm_rg_find_next_maneuver(ctx, &m) != 0) break;
        if (!junction_entry(g, m)) return -1;
        gvm_rg_set_gap_to_previous(ctx, &m);
        if (gvm_rg_is_road_name_item(&m)) {
            g->slots[GVM_RG_SLOT_NAME_CHANGE] = m;
            plan(ctx, g, GVM_RG_SLOT_NAME_CHANGE);
            continue;
        }
        counted += enter_with_merge(ctx, g, m);
        // A destination needs no stop of its own: the next search sees it as the reference and
        // finds nothing.
        if (gvm_rg_list_is_closed(ctx) != 0 && g->found_count >= 3) break;
    }
    if (gvm_rg_option_value(ctx, 105) == 1) {
        gvm_rg_maneuver& r = g->slots[GVM_RG_SLOT_NAME_CHANGE];
        empty(r);
        r.head.type = GVM_RG_TYPE_SPECIAL;
        r.head.sub_type = 2;
        // The name search resumes at the exit index, so 0 makes it begin at the ring front.
        r.tail.exit_index = 0;
        refresh_name_change(ctx, g);
    }
    // Last, because far items take the slots the found maneuvers left free.
    fill_far_items(ctx, g);
    return 0;
}

// k entries, d metres and t of time were left behind since the last fix. Indices and distances
// must be shifted before anything passed is removed, and both must be done before searching, as
// the search measures from the current ring front.
int32_t gvm_rg_update_maneuvers(gvm_app_context* ctx, int16_t k, int32_t d, int32_t t) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    gvm_rg_ring& ring = g->ring;
    ring.scan_start = static_cast<int16_t>(std::max(ring.scan_start - k, 0));
    int32_t passed = 0;
    for (int32_t i = 0; i < g->found_count; ++i) {
        gvm_rg_maneuver& m = g->slots[i];
        bool gone = false;
        move_indices(m.tail, k, &gone);
        if (gvm_rg_is_compound_maneuver(&m)) {
            m.compound_first_index = static_cast<int16_t>(std::max(m.compound_first_index - k, 0));
            for (int32_t s = 0; s < std::clamp<int32_t>(m.sub_count, 0, GVM_RG_MAX_SUBS); ++s) {
                move_indices(m.subs[s].tail, k, nullptr);
                m.subs[s].head.distance -= d;
                m.subs[s].head.time -= t;
            }
        }
        m.head.distance -= d;
        m.head.time -= t;
        // Holds the count up to the last passed maneuver, so an earlier one leaves together with
        // it.
        if (gone) passed = i + 1;
    }
    // Only distance and time move here: the junction index of a far item is an item number within
    // its route leg, not a ring index, as the comparison with the last ring entry below shows.
    for (int32_t i = g->found_count; i < g->valid_count; ++i) {
        g->slots[i].head.distance -= d;
        g->slots[i].head.time -= t;
    }
    if (gvm_rg_list_is_closed(ctx) == 0) {
        gvm_rg_maneuver& s = g->slots[GVM_RG_SLOT_SEARCH];
        s.tail.junction_index = static_cast<int16_t>(std::max(s.tail.junction_index - k, 0));
        s.tail.exit_index = static_cast<int16_t>(s.tail.exit_index - k);
        s.head.distance -= d;
        s.head.time -= t;
        // The car has driven beyond the point where the search stopped, so the reference becomes
        // the ring front.
        if (s.tail.exit_index < 0) {
            s.tail.exit_index = 0;
            s.head.distance = s.head.time = 0;
        }
    }
    gvm_rg_maneuver& camera = g->slots[GVM_RG_SLOT_CAMERA];
    if (gvm_rg_is_camera(&camera)) {
        move_indices(camera.tail, k, nullptr);
        camera.head.distance -= d;
        camera.head.time -= t;
        // A second copy of the distance, kept equal in step with the slot.
        g->facilities.camera_distance -= d;
        // The camera leaves when it is reached or when its final announcement is done, whichever
        // comes first.
        if (camera.head.distance <= 0 || gvm_vg_stage_done(ctx, GVM_RG_SLOT_CAMERA, GVM_VG_STAGE_FINAL) != 0) {
            gvm_vg_drop_slot(ctx, GVM_RG_SLOT_CAMERA);
            empty(camera);
            g->warning_flags[1] = 1;
        }
    }
    gvm_rg_maneuver& follow = g->slots[GVM_RG_SLOT_FOLLOW];
    if (is_follow(follow) && follow.head.distance > 0) {
        follow.head.distance -= d;
        follow.head.time -= t;
        if (follow.head.distance < 1) {
            gvm_vg_drop_slot(ctx, GVM_RG_SLOT_FOLLOW);
            // The type stays while the distance goes to 0; below this reads as an ended reminder,
            // not as an empty slot.
            follow.head.distance = 0;
        }
    }
    bool special_met = false;
    gvm_rg_maneuver& name = g->slots[GVM_RG_SLOT_NAME_CHANGE];
    const bool names = gvm_rg_option_value(ctx, 105) == 1;
    if (names && gvm_rg_is_road_name_item(&name)) {
        bool gone = false;
        move_indices(name.tail, k, &gone);
        name.head.distance -= d;
        name.head.time -= t;
        if (name.head.distance <= 0 || gone) {
            name.head.distance = name.head.time = 0;
            // Announcements are dropped before the new search, which may plan others for the same
            // slot.
            if (name.head.on_ring) gvm_vg_drop_slot(ctx, GVM_RG_SLOT_NAME_CHANGE);
            refresh_name_change(ctx, g);
        }
    }
    // Passed maneuvers leave the front.
    for (int32_t i = 0; i < passed && g->found_count > 0; ++i) {
        trace("passed type %u", g->slots[0].head.type);
        // Always slot 0: each removal moves the next passed maneuver to the front.
        gvm_vg_drop_slot(ctx, 0);
        remove_slot(g, 0);
    }
    // Run before the search, so the slots freed here can be filled in the same update.
    apply_destination_rule(ctx, g);
    // Far items the ring now reaches give way.
    if (const gvm_rg_ring_entry* last = gvm_rg_ring_last(&ring)) {
        const auto leg = static_cast<int32_t>(gvm_rg_ring_leg(*last));
        const auto item = static_cast<int32_t>(gvm_rg_ring_item(*last));
        for (int32_t i = g->found_count; i < g->valid_count;) {
            const gvm_rg_maneuver& f = g->slots[i];
            const bool reached =
                f.tail.leg < leg || (f.tail.leg == leg && (f.tail.junction_index < item || gvm_rg_ring_leg_end(*last)));
            if (reached) {
                trace("far item type %u reached", f.head.type);
                // The index stays, as the next item has moved into this place.
                remove_slot(g, i);
            } else {
                ++i;
            }
        }
    }
    for (int32_t round = 0; round < k_search_rounds && gvm_rg_list_is_closed(ctx) == 0 && g->found_count < 3; ++round) {
        gvm_rg_maneuver m;
        if (gvm_rg_find_next_maneuver(ctx, &m) != 0) break;
        if (!junction_entry(g, m)) break;
        gvm_rg_set_gap_to_previous(ctx, &m);
        // Noted even if the item is merged away, because the name change is then searched again
        // after the loop.
        if (gvm_rg_is_minor_item(&m)) special_met = true;
        if (gvm_rg_is_road_name_item(&m)) {
            gvm_vg_drop_slot(ctx, GVM_RG_SLOT_NAME_CHANGE);
            g->slots[GVM_RG_SLOT_NAME_CHANGE] = m;
            plan(ctx, g, GVM_RG_SLOT_NAME_CHANGE);
            continue;
        }
        enter_with_merge(ctx, g, m);
    }
    apply_destination_rule(ctx, g);
    if (special_met && names && gvm_rg_is_road_name_item(&name)) {
        if (name.head.on_ring) gvm_vg_drop_slot(ctx, GVM_RG_SLOT_NAME_CHANGE);
        refresh_name_change(ctx, g);
    }
    // The follow-road reminder while no maneuver is to be presented.
    int16_t next = 0;
    if (gvm_rg_get_next_maneuver_index(ctx, &next) != 0) {
        if (!(is_follow(follow) && follow.head.distance > 0)) {
            const intptr_t o1 = gvm_rg_option_value(ctx, 1);
            const bool had = is_follow(follow);
            // Option 1 is set to 2 while the reminder is made and planned, and put back to 0
            // afterwards; both calls must lie between the two settings.
            if (o1 == 0) gvm_rg_set_option(ctx, 1, 2);
            gvm_rg_make_follow_road_item(ctx, gvm_rg_ring_front(&ring), &follow);
            const gvm_rg_ring_entry* front = gvm_rg_ring_front(&ring);
            gvm_vg_plan_announcements(ctx, GVM_RG_SLOT_FOLLOW,
                                      front ? static_cast<int16_t>(gvm_rg_road_class_of_ring_entry(front)) : 1);
            // With the option at 0 only the first reminder can be spoken: when one already stood
            // in the slot, the entries of its successor are marked as played.
            if (o1 == 0 && had) {
                gvm_rg_queue_entry* q = nullptr;
                int32_t n = 0;
                if (gvm_vg_get_queue(ctx, &q, &n) == 0 && q)
                    for (int32_t i = 0; i < n; ++i)
                        if (q[i].slot == GVM_RG_SLOT_FOLLOW) q[i].played = 1;
            }
            if (o1 == 0) gvm_rg_set_option(ctx, 1, 0);
            trace("follow the road %d", follow.head.distance);
        }
    } else if (is_follow(follow)) {
        gvm_vg_drop_slot(ctx, GVM_RG_SLOT_FOLLOW);
        empty(follow);
        trace("follow the road dropped");
    }
    const gvm_rg_ring_entry* front = gvm_rg_ring_front(&ring);
    if (front && gvm_rg_road_class_of_ring_entry(front) == GVM_RG_CLASS_3) {
        // Far items are forgotten and collected anew, since fill_far_items only appends behind
        // what is counted as valid.
        g->valid_count = g->found_count;
        fill_far_items(ctx, g);
    }
    return 0;
}

// Starts guidance from scratch; the old maneuvers are cleared before the ring is refilled, and the
// list is built only on the new ring.
int gvm_rg_restart(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return GVM_RG_FAILED;
    // Stays set until an update on the route has run through to its end.
    g->restart = 1;
    gvm_rg_reset_maneuvers(ctx);
    const gvm_car_state* car = ctx->car;
    const bool on_route = car && ((car->flags & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT) == 2 &&
                          ((car->flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT) == 1;
    if (gvm_rg_ring_refill(ctx, on_route ? 0 : 1) != 0) return GVM_RG_FAILED;
    g->ring.scan_start = 0;
    g->car_on_ring = 0;
    if (gvm_rg_build_maneuver_list(ctx) != 0) return GVM_RG_FAILED;
    gvm_rg_compute_route_totals(ctx);
    gvm_rg_compute_leg_remaining(ctx);
    return GVM_RG_OK;
}

// Returns 0 for a fix that was dealt with, -1 for one that was ignored or failed. A car off the
// route gets facility warnings only, and those only while no route is present.
int32_t gvm_rg_update_on_position(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !ctx->car) return -1;
    const gvm_car_state& car = *ctx->car;
    const uint32_t phase = (car.flags & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT;
    const uint32_t relation = (car.flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT;
    if (phase != 2 || relation == 0) return -1;
    const uint16_t side = (car.flags & GVM_CAR_DIRECTION) ? 1 : 0;
    // Both axes must have moved less than the minimum on an unchanged side for the fix to be
    // ignored.
    if (side == g->last_side && std::abs(car.x - g->last_car_x) < GVM_RG_FIX_MIN_MOVE &&
        std::abs(car.y - g->last_car_y) < GVM_RG_FIX_MIN_MOVE)
        return -1;
    // Called only for fixes that were dealt with. Ignored ones leave the old position standing, so
    // many small moves add up until one counts; after a failure the next fix is not filtered
    // against the failed one.
    const auto remember = [&] {
        g->last_car_x = car.x;
        g->last_car_y = car.y;
        g->last_side = side;
    };
    if (relation != 1) {
        const gvm_rp_state* rs = gvm_rp_state_of(ctx);
        if (rs && gvm_rp_route_present(*rs)) {
            remember();
            return 0;
        }
        const int32_t warned = gvm_vg_update_facility_ahead(ctx);
        remember();
        gvm_rg_maneuver& camera = g->slots[GVM_RG_SLOT_CAMERA];
        // The facility was just reported as passed while its final announcement is still open, so
        // the distance is set to a small fixed value.
        if (warned == 1 && gvm_vg_stage_done(ctx, GVM_RG_SLOT_CAMERA, GVM_VG_STAGE_FINAL) == 0) {
            camera.head.distance = 25;
        } else if (gvm_rg_is_camera(&camera)) {
            g->facilities.camera_distance = camera.head.distance =
                gvm_vg_straight_camera_distance(car.x, car.y, &g->facilities.camera);
        }
        return 0;
    }
    if (g->look_ahead < GVM_RG_MIN_LOOK_AHEAD) g->look_ahead = GVM_RG_MIN_LOOK_AHEAD;
    g->car_on_ring = 0;
    const gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !gvm_rp_route_present(*st)) return -1;
    const gvm_rp_route_header& route = st->view.header;
    int32_t leg = 0;
    const auto legs = static_cast<int32_t>(std::min<uint32_t>(route.leg_count, GVM_RG_MAX_LEGS));
    while (leg < legs && gvm_rp_leg_state(route.legs[leg]) == GVM_RP_LEG_PASSED) ++leg;
    if (leg >= legs) return -1;
    // The low 15 bits of a span are the leg's first ring index. Searching from the current leg on
    // keeps a link that also occurs in an earlier leg from matching.
    const auto start = static_cast<int16_t>(g->ring.legs[leg].span & 0x7FFF);
    const int16_t k =
        gvm_rg_ring_find_link(&g->ring, start, car.parcel, car.link, (car.flags & GVM_CAR_DIRECTION) ? 0 : 1);
    // A failed step may leave ring and list out of step, so the maneuvers are cleared as a whole.
    const auto fail = [&] {
        gvm_rg_reset_maneuvers(ctx);
        trace("update failed");
        return -1;
    };
    if (k < 0) {
        trace("car off the ring: refill");
        if (gvm_rg_ring_refill(ctx, 0) != 0) return fail();
        // Searched from the front with -1 in place of a direction, as only the car's presence on
        // the ring matters here.
        if (gvm_rg_ring_find_link(&g->ring, 0, car.parcel, car.link, -1) >= 0) g->car_on_ring = 1;
        g->ring.scan_start = 0;
        if (gvm_rg_build_maneuver_list(ctx) != 0) return fail();
        gvm_rg_compute_leg_remaining(ctx);
        remember();
        return 0;
    }
    // Must come before the ring advances, as k counts from the old front. For other kinds of link
    // the last name read stays in place.
    if (const gvm_rg_ring_entry* e = at(g, k)) {
        const uint32_t kind = gvm_rg_ring_kind(*e);
        if (kind == 1 || kind == 2 || kind == 6)
            gvm_rg_read_next_road_name(g, e, g->current_road_name, GVM_RG_NAME_BYTES);
    }
    int16_t n = k;
    int32_t d = 0, t = 0;
    // Its outputs n, d and t are the shift that gvm_rg_update_maneuvers applies to the list, so
    // the two calls belong together.
    if (gvm_rg_ring_advance(ctx, &n, &d, &t) != 0) return fail();
    const gvm_rg_ring_entry* last = gvm_rg_ring_last(&g->ring);
    if (last && g->ring.total_length < static_cast<int32_t>(g->look_ahead) + GVM_RG_EXTEND_MARGIN_M) {
        const auto last_leg = static_cast<int32_t>(gvm_rg_ring_leg(*last));
        // A ring that already holds the end of the last leg cannot grow, however short it is.
        const bool ended = gvm_rg_ring_leg_end(*last) && last_leg + 1 >= g->ring.leg_count;
        if (!ended && gvm_rg_ring_extend(ctx) != 0) return fail();
    }
    if (gvm_rg_update_maneuvers(ctx, n, d, t) != 0) return fail();
    gvm_vg_update_facility_ahead(ctx);
    g->restart = 0;
    gvm_rg_compute_leg_remaining(ctx);
    remember();
    return 0;
}

// Rebuilds the list as if the car stood GVM_RG_RECOMPUTE_REWIND_M further back, so a maneuver just
// passed can be found again. The position update then brings the list up to the car, and the last
// step silences what was already due.
int gvm_rg_recompute(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    const gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!g || !st || !gvm_rp_route_present(*st)) return GVM_RG_NO_ROUTE;
    const recompute_memory before = remember_before_recompute(ctx, g);
    gvm_rg_reset_maneuvers(ctx);
    gvm_rg_ring& ring = g->ring;
    gvm_rg_ring_entry* front = gvm_rg_ring_front(&ring);
    if (!front) return GVM_RG_FAILED;
    const int32_t full = static_cast<int32_t>(gvm_rg_ring_full_length(*front));
    const int32_t remaining = static_cast<int32_t>(gvm_rg_ring_length(*front));
    const int32_t passed = std::max(full - remaining, 0);
    // Enough of the front link has been driven to rewind within it. For a rewind of 50, a link of
    // 200 with 80 left gets 130.
    if (passed > GVM_RG_RECOMPUTE_REWIND_M) {
        const uint32_t before = gvm_rg_ring_time(*front);
        gvm_rg_ring_set_length(*front, static_cast<uint32_t>(remaining + GVM_RG_RECOMPUTE_REWIND_M));
        ring.total_length += GVM_RG_RECOMPUTE_REWIND_M;
        ring.total_time += gvm_rg_ring_time(*front) - before;
    } else {
        // The front link is restored whole, and the rest of the rewind comes from the history.
        gvm_rg_ring_set_length(*front, static_cast<uint32_t>(full));
        int32_t left = GVM_RG_RECOMPUTE_REWIND_M - passed;
        // Earlier entries come back from the history, the last one cut to
        // what remains of the rewind.
        while (left > 0 && ring.history_count > 0) {
            gvm_rg_ring_entry* p = gvm_rg_ring_prev(&ring, gvm_rg_ring_front(&ring));
            if (!p) break;
            ring.front = static_cast<int16_t>(p - ring.entries);
            // An entry moves from history to live, so the two counts change by one in opposite
            // directions.
            ++ring.live_count;
            --ring.history_count;
            const auto whole = static_cast<int32_t>(gvm_rg_ring_full_length(*p));
            // With 40 m left, an entry of 25 comes back whole and leaves 15; the next one, of 60,
            // is cut to 15 and ends the loop.
            gvm_rg_ring_set_length(*p, static_cast<uint32_t>(std::min(whole, left)));
            left -= whole;
            // One more entry in front moves each leg's first and last index up by one, 3 and 9 to
            // 4 and 10. They are packed in 15 bits each and held at 0x7FFF so that neither spills
            // into its neighbour; the top two bits are kept.
            for (int32_t l = 0; l < ring.leg_count && l < GVM_RG_MAX_LEGS; ++l) {
                uint32_t& s = ring.legs[l].span;
                const uint32_t first = std::min<uint32_t>((s & 0x7FFF) + 1, 0x7FFF);
                const uint32_t lastx = std::min<uint32_t>(((s >> 15) & 0x7FFF) + 1, 0x7FFF);
                s = first | lastx << 15 | (s & 0xC0000000u);
            }
        }
        int32_t length = 0;
        uint32_t time = 0;
        // Several entries changed, so the totals are counted again from the entries.
        gvm_rg_ring_recount(&ring, &length, &time);
        ring.total_length = length;
        ring.total_time = time;
    }
    ring.scan_start = 0;
    g->car_on_ring = 0;
    if (gvm_rg_build_maneuver_list(ctx) != 0) return GVM_RG_FAILED;
    gvm_rg_compute_route_totals(ctx);
    gvm_rg_compute_leg_remaining(ctx);
    // The result is not needed: for a car that has not moved since the last fix this returns -1 at
    // once and the list stands as built.
    gvm_rg_update_on_position(ctx);
    settle_after_recompute(ctx, g, before);
    return GVM_RG_OK;
}

// Walks the links the maneuver search has already covered (before scan_start) and compares road
// names. Returns 0 with the change in r; on -1 the exit index in r may still have advanced as the
// place to resume.
int32_t gvm_rg_find_road_name_change(gvm_app_context* ctx, gvm_rg_maneuver* r) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !r || !gvm_rg_is_tts_voice()) return -1;
    gvm_rg_ring& ring = g->ring;
    const int32_t scan = ring.scan_start;
    int32_t s = gvm_rg_is_road_name_item(r) ? r->tail.exit_index : 0;
    if (s < 0 || s >= scan) return -1;
    int32_t sum = 0, sum_t = 0;
    sum_before(g, s, &sum, &sum_t);
    if (sum > k_name_change_reach_m) return -1;
    // Inside a listed maneuver: from its junction index to its exit.
    const auto inside = [&](int32_t i) -> const gvm_rg_maneuver* {
        for (int32_t f = 0; f < g->found_count; ++f) {
            const gvm_rg_maneuver& m = g->slots[f];
            if (i > m.tail.junction_index && i < m.tail.exit_index) return &m;
        }
        return nullptr;
    };
    int32_t li = s;
    // Looks for a main-road link outside the listed maneuvers to take the starting name from;
    // links before it only add to the distance.
    for (;; ++li) {
        if (li >= scan) return -1;
        const gvm_rg_ring_entry* e = at(g, li);
        if (!e) return -1;
        if (gvm_rg_is_main_road_kind(gvm_rg_ring_kind(*e)) && !inside(li)) break;
        sum += static_cast<int32_t>(gvm_rg_ring_length(*e));
        sum_t += static_cast<int32_t>(gvm_rg_ring_time(*e));
    }
    r->tail.exit_index = static_cast<int16_t>(li);
    const gvm_rg_ring_entry* l = at(g, li);
    uint8_t a[GVM_RG_NAME_BYTES]{};
    gvm_rg_read_next_road_name(g, l, a, GVM_RG_NAME_BYTES);
    sum += static_cast<int32_t>(gvm_rg_ring_length(*l));
    sum_t += static_cast<int32_t>(gvm_rg_ring_time(*l));
    for (int32_t ni = li + 1; ni < scan; ++ni) {
        const gvm_rg_ring_entry* n = at(g, ni);
        if (!n) return -1;
        if (sum > k_name_change_reach_m) {
            // The next search resumes here and does not walk the same links again.
            r->tail.exit_index = static_cast<int16_t>(ni);
            return -1;
        }
        // Names within a maneuver or off the main roads are not compared, so a change there is not
        // reported as one of its own.
        if (inside(ni) || !gvm_rg_is_main_road_kind(gvm_rg_ring_kind(*n))) {
            sum += static_cast<int32_t>(gvm_rg_ring_length(*n));
            sum_t += static_cast<int32_t>(gvm_rg_ring_time(*n));
            continue;
        }
        // Starts empty, and stays so for kinds whose name is not read. An empty name is no change
        // and does not replace a: A, empty, A reports nothing, while A, empty, B reports B.
        uint8_t b[GVM_RG_NAME_BYTES]{};
        const uint32_t kind = gvm_rg_ring_kind(*n);
        if (kind == 1 || kind == 2 || kind == 6) gvm_rg_read_next_road_name(g, n, b, GVM_RG_NAME_BYTES);
        if (!gvm_rg_is_map_text_empty(b) && gvm_rg_compare_map_text(a, b) != 0) {
            const int16_t exit = static_cast<int16_t>(ni);
            std::memset(r, 0, sizeof *r);
            r->head.type = GVM_RG_TYPE_SPECIAL;
            r->head.sub_type = 2;
            r->head.turn_class = GVM_RG_TURN_NONE;
            r->head.active = 1;
            r->head.on_ring = 1;
            gvm_mdb_link_attr la{};
            if (gvm_mdb_read_link_attributes(l->parcel, static_cast<int32_t>(gvm_rg_ring_link(*l)), &la) == 0) {
                gvm_mdb_node_pos p{};
                // Takes the node at which the car leaves l, by its driving direction. If
                // attributes or node cannot be read, the coordinates stay 0 and the change is
                // still reported.
                if (gvm_rg_get_node(la.parcel, gvm_rg_ring_direction(*l) ? la.start_node : la.end_node, &p) == 0) {
                    r->head.x = p.x;
                    r->head.y = p.y;
                }
            }
            r->tail.leg = static_cast<int16_t>(gvm_rg_ring_leg(*l));
            r->tail.junction_index = r->tail.start_index = static_cast<int16_t>(ni - 1);
            r->tail.exit_index = exit;
            // The sum covers the entries before ni, so it is the distance to the start of the
            // newly named road.
            r->head.distance = sum;
            r->head.time = sum_t;
            std::memcpy(r->head.next_road_name, b, sizeof b);
            return 0;
        }
        // An unnamed link keeps the last known name as the one to compare with.
        if (!gvm_rg_is_map_text_empty(b)) std::memcpy(a, b, sizeof a);
        sum += static_cast<int32_t>(gvm_rg_ring_length(*n));
        sum_t += static_cast<int32_t>(gvm_rg_ring_time(*n));
        l = n;
    }
    return -1;
}
