// The level search: one stage's seeding, loop, relaxation, border crossing
// and target test.
#include "engine/nav/route/level_search.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/places/parcel_coverage.h"
#include "engine/nav/route/leg_endpoints.h"
#include "engine/nav/route/link_cost.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_assembly.h"
#include "engine/nav/route/route_state.h"
#include "engine/nav/route/search_storage.h"

namespace {

// Declared ahead of its definition because gvm_rp_relax calls it first. gvm_rp_relax derives
// across from extra > 0, while gvm_rp_cross_border passes true outright, so that a crossing at
// cost zero still never reads pred as a label of the new parcel.
int32_t relax_core(gvm_rp_search& s, int32_t connection, int32_t pred, int32_t node, int32_t prev_node, uint32_t extra,
                   bool across);

// Adds in 64 bits and saturates, so a sum past 32 bits stays the worst cost instead of wrapping
// round to a small one that would win comparisons: 4294967290 + 10 gives 4294967295, not 4.
uint32_t held_sum(uint64_t a, uint64_t b) {
    const uint64_t s = a + b;
    return s > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(s);
}

// On false, *out is left as it was, so callers have to test the result before they read the
// record.
bool node_rec(const gvm_road_net_view& net, int32_t n, gvm_node_record* out) {
    if (!net.node_ok(n) || !net.node_at(n)) return false;
    *out = net.node(n);
    return true;
}

bool link_rec(const gvm_road_net_view& net, int32_t n, gvm_link_entry* out) {
    if (!net.link_ok(n) || !net.link_at(n)) return false;
    *out = net.link(n);
    return true;
}

// Selects the stages in which gvm_rp_cross_border asks gvm_rp_border_peer for the twin node; the
// other stages call twin with false instead of true.
bool uses_split_table(uint32_t stage) {
    return stage == GVM_STAGE_START_APPROACH || stage == GVM_STAGE_DEST_APPROACH || stage == GVM_STAGE_DIRECT;
}

// Stages whose sources name their node by the parcel of their own level.
bool sources_on_own_level(uint32_t stage) { return stage >= GVM_STAGE_UP_TO_4 && stage <= GVM_STAGE_DOWN_FROM_5; }

// The index is a connection number of the current parcel, and the reference joins it with the
// current slot. After a parcel change the same index names a different label, so an index kept
// from before must not be looked up here. With no slot the result is null.
gvm_rp_label* label_of(gvm_rp_search& s, int32_t index) {
    if (s.slot < 0) return nullptr;
    return gvm_rp_label_at(s.st->planner, gvm_rp_label_ref(s.slot, index));
}

// Node numbers start at 1, so the hook gets the node count plus one while a block is open and 0
// while none is. The cache entry is null when no slot is current.
void parcel_hook(gvm_rp_search& s) {
    auto hook = reinterpret_cast<gvm_rp_parcel_hook>(s.st->planner_hooks[GVM_RP_HOOK_PARCEL]);
    if (!hook) return;
    const gvm_rp_cache_entry* e = s.slot >= 0 ? &s.st->planner.cache.entries[s.slot] : nullptr;
    hook(s.limit, s.first_loads, s.view.is_open ? s.view.node_count() + 1 : 0, e);
}

// Loads a parcel as the stage's current one.
int32_t load(gvm_rp_search& s, uint32_t parcel) {
    // The loaded counter is compared before and after the call, so first_loads rises only when
    // gvm_rp_load_parcel really counted a new parcel and not when it took up one it already had.
    const uint32_t loaded_before = s.st->planner.stats.parcels_loaded;
    const int32_t r = gvm_rp_load_parcel(s.ctx, s.level, parcel, s.stage, s.view, &s.slot);
    if (r != 0) {
        // With the slot at -1, is_current says no and label_of returns null until another load
        // succeeds.
        s.slot = -1;
        s.asked = 0;
        return r;
    }
    // Keeps the number as it was asked for, which can differ from the id in the loaded block.
    // is_current and parked_of accept either one, so repeating the request does not load again.
    s.asked = parcel;
    if (s.st->planner.stats.parcels_loaded != loaded_before) ++s.first_loads;
    return 0;
}

bool is_current(const gvm_rp_search& s, uint32_t parcel) {
    return s.view.is_open && s.slot >= 0 && (parcel == s.asked || parcel == s.view.b.parcel_id);
}

// Makes a parcel current.  0; 1 when it could not be loaded but the
// previous one was loaded again; an error when neither could.
// Exchanges the current block with a parked one.
void swap_parked(gvm_rp_search& s, gvm_rp_search::parked_view& v) {
    // The three members move together because the slot picks the labels that belong to the view;
    // exchanging one alone would pair a block with the labels of another parcel.
    s.view.swap(v.view);
    std::swap(s.slot, v.slot);
    std::swap(s.asked, v.asked);
}

// The parked block of a parcel, or null.
gvm_rp_search::parked_view* parked_of(gvm_rp_search& s, uint32_t parcel) {
    for (gvm_rp_search::parked_view& v : s.parked)
        if (v.view.is_open && v.slot >= 0 && (parcel == v.asked || parcel == v.view.b.parcel_id)) return &v;
    return nullptr;
}

// Looks in three places in turn: the current block, the parked ones, then a fresh load. After a
// return of 1 the caller is not in the parcel it asked for and must not use node or connection
// numbers of that parcel.
int32_t switch_to(gvm_rp_search& s, uint32_t parcel) {
    if (is_current(s, parcel)) return 0;
    if (gvm_rp_search::parked_view* v = parked_of(s, parcel)) {
        // Entered before in this stage: taken up again as a load would.
        swap_parked(s, *v);
        s.st->planner.cache.entries[s.slot].reused = 1;
        return 0;
    }
    // Saved before the exchange below, which leaves s.asked at 0.
    const uint32_t previous = s.asked;
    gvm_rp_search::parked_view* left = nullptr;
    if (s.view.is_open && s.slot >= 0) {
        // next_park walks round the parking places, going 0, 1, 0 if there were two. The block
        // found there is closed first, so the exchange hands s an empty view for the load to fill
        // while the block being left stays open in the parking place.
        left = &s.parked[s.next_park];
        s.next_park = (s.next_park + 1) % gvm_rp_search::k_parked;
        left->view.close();
        left->slot = -1;
        left->asked = 0;
        swap_parked(s, *left);
    }
    if (load(s, parcel) == 0) return 0;
    // The load failed, so the block just parked is exchanged back, which restores the previous
    // parcel without loading it again.
    if (left && left->view.is_open) {
        swap_parked(s, *left);
        return 1;
    }
    // Reached when there was no open block to park. With no earlier parcel either, 1 comes back
    // while nothing is current; otherwise the earlier parcel is loaded again, and only a failure
    // of that load is passed on as an error.
    if (previous == 0) return 1;
    const int32_t r = load(s, previous);
    return r == 0 ? 1 : r;
}

// Serves gvm_rp_run_stage when it picks the first parcel. The range test behind it relies on the
// numeric order of the stage constants, so a stage inserted between the two bounds would read
// own_parcel as well.
uint32_t stage_parcel_of(uint32_t stage, const gvm_rp_endpoint& e) {
    return sources_on_own_level(stage) ? e.own_parcel : e.search_parcel;
}

// Both 0 and UINT32_MAX stand for no parcel; the latter is also what a parcel id of -1 turns into
// when read as unsigned.
bool usable_parcel(uint32_t parcel) { return parcel != 0 && parcel != UINT32_MAX; }

void record_entry(gvm_rp_search& s, gvm_rp_endpoint& e, int32_t node, int32_t label_index, uint32_t g) {
    // Read before the mark below is set, so a target overwritten by a cheaper arrival is not
    // counted a second time. A negative reached count is taken as 0 before the increment.
    const bool was = gvm_rp_endpoint_reached(e);
    e.reached_node = static_cast<uint16_t>(node);
    e.search_parcel = s.view.b.parcel_id;
    e.arrival = static_cast<uint16_t>(label_index);
    gvm_rp_set_endpoint_cost(e, g);
    gvm_rp_mark_endpoint_reached(e);
    if (!was) s.target->reached = static_cast<int16_t>(std::max<int32_t>(s.target->reached, 0) + 1);
}

// The destination endpoints as targets (stage 9, and stages 0 and 4 when the
// destination is not on level 1).
int32_t test_destination(gvm_rp_search& s, int32_t prev_node, int32_t node, int32_t label_index, uint32_t g) {
    // Handles two shapes of destination. One at a node needs only the first entry; one inside a
    // link needs two entries for the ends of the link and looks at the pair of nodes just
    // travelled. Positions are compared because node numbers are valid only within one parcel.
    gvm_rp_endpoint_set& set = *s.target;
    if (set.count <= 0) return GVM_RP_NOT_TARGET;
    gvm_rp_endpoint& e0 = set.entries[0];
    gvm_node_record n{}, q{};
    if (!node_rec(s.view, node, &n)) return GVM_RP_NOT_TARGET;
    if (e0.at_node) {
        // Tested before the position, so this can end the stage at a node that is not the
        // destination: with 500 held, a label popped at 501 ends it wherever it lies.
        if (gvm_rp_endpoint_reached(e0) && gvm_rp_endpoint_cost(e0) < g) return GVM_RP_TARGET_DONE;
        if (n.x != e0.x || n.y != e0.y) return GVM_RP_NOT_TARGET;
        // The first arrival is recorded and the stage goes on, since another label may still
        // arrive cheaper. A second arrival ends the stage either way but replaces the record only
        // if strictly cheaper: against 500 held, 480 is stored and 500 is not.
        if (!gvm_rp_endpoint_reached(e0)) {
            record_entry(s, e0, node, label_index, g);
            return GVM_RP_TARGET_KEPT;
        }
        if (gvm_rp_endpoint_cost(e0) <= g) return GVM_RP_TARGET_DONE;
        record_entry(s, e0, node, label_index, g);
        return GVM_RP_TARGET_DONE;
    }
    if (set.count < 2 || !node_rec(s.view, prev_node, &q)) return GVM_RP_NOT_TARGET;
    const gvm_rp_endpoint& e1 = set.entries[1];
    int32_t result = GVM_RP_NOT_TARGET;
    // The order of the two nodes gives the direction of travel along the destination's link: from
    // the second entry to the first is reported as the backward result, the reverse as the plain
    // one. stage_loop ends the stage on both.
    if (q.x == e1.x && q.y == e1.y && n.x == e0.x && n.y == e0.y)
        result = GVM_RP_TARGET_DONE_BACK;
    else if (q.x == e0.x && q.y == e0.y && n.x == e1.x && n.y == e1.y)
        result = GVM_RP_TARGET_DONE;
    if (result == GVM_RP_NOT_TARGET) return result;
    // Turns a disallowed arrival away once. Clearing the state bits takes the label out of the
    // closed state, so relax_core, which ignores closed labels, can take it again; clearing
    // refusal lets the next arrival through without this check.
    if (s.refusal == 1 && gvm_rp_loop_arrival_allowed(s, label_index) == 0) {
        if (gvm_rp_label* l = label_of(s, label_index)) l->bits &= ~GVM_LABEL_STATE_BITS;
        s.refusal = 0;
        return GVM_RP_NOT_TARGET;
    }
    record_entry(s, e0, node, label_index, g);
    return result;
}

// Transfer nodes of the approaches (stages 7 and 8).
int32_t test_transfer(gvm_rp_search& s, int32_t node, int32_t label_index, uint32_t g) {
    gvm_node_record n{};
    if (!node_rec(s.view, node, &n)) return GVM_RP_NOT_TARGET;
    const int32_t state = gvm_rp_target_set_state(s.ctx, *s.target, n.x, n.y);
    // A full set ends the stage at the next node tested, transfer node or not, since nothing more
    // could be stored. The set_full count makes add_totals list the stage among those that met a
    // limit.
    if (state == 2) {
        ++s.st->planner.stats.set_full;
        return GVM_RP_TARGET_DONE;
    }
    if (state == 1 || !gvm_rp_is_transfer_node(s.view, node)) return GVM_RP_NOT_TARGET;
    gvm_connection c{};
    const int32_t link = gvm_rp_connection(s.view, label_index, &c) ? c.link : 0;
    gvm_rp_append_endpoint(*s.target, s.view.b.parcel_id, s.view, node, link, static_cast<uint16_t>(label_index), g);
    return GVM_RP_TARGET_KEPT;
}

// Reached transfer nodes and candidates as targets.
int32_t test_entries(gvm_rp_search& s, uint32_t t, int32_t prev_node, int32_t node, int32_t label_index, uint32_t g) {
    // Compares the node's position with each entry, because several entries may share one
    // position. A match still returns not-a-target until the last entry is reached, so the search
    // goes on beyond the matched node.
    gvm_rp_endpoint_set& set = *s.target;
    gvm_node_record n{};
    gvm_connection lc{};
    if (!node_rec(s.view, node, &n) || !gvm_rp_connection(s.view, label_index, &lc)) return GVM_RP_NOT_TARGET;
    const bool climbing = t == GVM_STAGE_UP_TO_4 || t == GVM_STAGE_UP_TO_5;
    const bool border = gvm_node_is_border(n.attr);
    const bool down = t == GVM_STAGE_LEVEL2 || t == GVM_STAGE_DOWN_FROM_4;
    const int32_t count = std::clamp<int32_t>(set.count, 0, GVM_RP_ENDPOINTS);
    for (int32_t i = 0; i < count; ++i) {
        gvm_rp_endpoint& e = set.entries[i];
        if (e.x != n.x || e.y != n.y) continue;
        uint32_t penalty = 0;
        if (climbing && !border) {
            if (gvm_node_ban_count(n.attr) > 0) {
                // Remembers the connection found for the candidate link, so later arrivals need
                // not search for it. Since 0 stands for not found, a search without result is
                // repeated at the next match.
                int32_t cont = e.continuing;
                if (cont == 0) {
                    cont = gvm_rp_find_connection_by_upper_link(s.view, node, e.candidate_link, 1);
                    e.continuing = static_cast<uint16_t>(cont);
                }
                gvm_connection cc{};
                // An arrival whose turn onto the continuing connection is banned does not count
                // for this entry; the entry stays open for an arrival from another side.
                if (cont != 0 && gvm_rp_connection(s.view, cont, &cc) &&
                    gvm_rp_is_turn_banned(s.view, 1, cc, node, prev_node))
                    continue;
            }
            // The turn onto the candidate link is charged here because gvm_rp_seed_stage later
            // relaxes that link from the endpoint's cost alone, with no predecessor from which to
            // work out a penalty.
            penalty = gvm_rp_turn_penalty_to_link(s.view, prev_node, node, label_index, e.candidate_link, 3,
                                                  s.params.option, s.st->driving_side);
        }
        // A reference, so the writes below land in the field this stage uses: own_parcel when
        // climbing, search_parcel otherwise.
        uint32_t& parcel_field = climbing ? e.own_parcel : e.search_parcel;
        if (gvm_rp_endpoint_reached(e)) {
            // Summed in 64 bits, so the comparison below cannot be fooled by a wrapped total. Only
            // a strictly cheaper arrival replaces the held one.
            const uint64_t through = down ? uint64_t{e.remaining_cost} + g : uint64_t{penalty} + g;
            if (gvm_rp_endpoint_cost(e) > through) {
                e.arrival = static_cast<uint16_t>(label_index);
                gvm_rp_set_endpoint_cost(e, through);
                parcel_field = s.view.b.parcel_id;
            }
            continue;
        }
        e.arrival_link = lc.link;
        if (e.own_parcel == 0) e.own_parcel = s.view.b.parcel_id;
        e.arrival = static_cast<uint16_t>(label_index);
        // On the way down the entry's cost so far is what remains beyond it, so it moves to
        // remaining_cost before the total overwrites it: 300 held and g 700 give 300 remaining and
        // 1000 in all. A later arrival at 650 then compares 950 with 1000. Only a first arrival
        // may do this, or the remainder would be lost.
        if (down) {
            e.remaining_cost = gvm_rp_endpoint_cost(e);
            gvm_rp_set_endpoint_cost(e, uint64_t{e.remaining_cost} + g);
        } else {
            gvm_rp_set_endpoint_cost(e, uint64_t{penalty} + g);
        }
        gvm_rp_mark_endpoint_reached(e);
        e.reached_node = static_cast<uint16_t>(node);
        set.reached = static_cast<int16_t>(std::max<int32_t>(set.reached, 0) + 1);
        parcel_field = s.view.b.parcel_id;
        // Only first arrivals raise the count, so with three entries the stage ends when the third
        // is reached for the first time, however often the other two were improved before.
        if (set.reached >= count) return GVM_RP_TARGET_DONE;
    }
    return GVM_RP_NOT_TARGET;
}

bool any_reached(const gvm_rp_endpoint_set* set) {
    if (!set) return false;
    for (int32_t i = 0; i < std::clamp<int32_t>(set->count, 0, GVM_RP_ENDPOINTS); ++i)
        if (gvm_rp_endpoint_reached(set->entries[i])) return true;
    return false;
}

// Relaxes every connection of a node from the search loop (no border crossing).
void relax_all(gvm_rp_search& s, int32_t node, int32_t pred, int32_t prev_node, uint32_t extra) {
    // The predecessor is a label of the current parcel here. extra has to be 0 for its cost and
    // the turn penalty to be added; a positive value would take their place.
    gvm_node_record r{};
    if (!node_rec(s.view, node, &r)) return;
    for (uint32_t i = 0; i < gvm_node_link_count(r.attr); ++i)
        gvm_rp_relax(s, static_cast<int32_t>(r.first_connection + i), pred, node, prev_node, extra);
}

// Sources reached on the level above (stages 4 and 6).
// An entry reached on the level above names its parcel on this level; one
// whose parcel is of another level (none was found for it when the
// candidates were collected) takes the parcel of this level holding a node
// at its position.
void resolve_own_parcel(const gvm_rp_search& s, gvm_rp_endpoint& e) {
    if (gvm_mdb_grid_level_of_id(e.own_parcel) == s.level) return;
    // The parcel computed from the position is tried first, then up to three more that meet at the
    // point, as on a parcel edge. The first one holding a node exactly there wins; if none does,
    // own_parcel keeps its value. The blocks are opened in a local view, so the current parcel is
    // not disturbed.
    int32_t ids[4] = {gvm_mdb_grid_parcel_id(s.level, e.x, e.y), -1, -1, -1};
    gvm_mdb_grid_parcels_at_point(s.level, e.x, e.y, &ids[1], &ids[2], &ids[3]);
    for (const int32_t id : ids) {
        if (id <= 0) continue;
        gvm_road_net_view v;
        int32_t node = 0;
        if (gvm_rp_open_core_block(static_cast<uint32_t>(id), v) == 0 && gvm_rp_find_node_at(v, e.x, e.y, &node) == 0) {
            e.own_parcel = v.b.parcel_id;
            return;
        }
    }
}

// Works in two passes: the first clears reached_node and settles each reached entry's parcel, the
// second seeds. In the second, a non-zero reached_node marks an entry as dealt with.
int32_t seed_from_upper(gvm_rp_search& s, gvm_rp_endpoint_set& src) {
    const int32_t count = std::clamp<int32_t>(src.count, 0, GVM_RP_ENDPOINTS);
    for (int32_t i = 0; i < count; ++i) {
        src.entries[i].reached_node = 0;
        if (gvm_rp_endpoint_reached(src.entries[i])) resolve_own_parcel(s, src.entries[i]);
    }
    // Entries are taken parcel by parcel to save switches. With entries in parcels A, B, A, the
    // first round seeds entries 0 and 2, the second entry 1, and the third finds its entry already
    // marked.
    for (int32_t i = 0; i < count; ++i) {
        const gvm_rp_endpoint& first = src.entries[i];
        if (!gvm_rp_endpoint_reached(first) || first.reached_node != 0) continue;
        const uint32_t parcel = first.own_parcel;
        const int32_t sw = switch_to(s, parcel);
        if (sw > 1 || sw < 0) return sw;
        if (sw == 1) continue;
        for (int32_t j = i; j < count; ++j) {
            gvm_rp_endpoint& e = src.entries[j];
            if (!gvm_rp_endpoint_reached(e) || e.own_parcel != parcel || e.reached_node != 0) continue;
            // Crossing a border for an earlier entry may have left the neighbouring parcel
            // current, and node numbers found there would be wrong for this one.
            if (!is_current(s, parcel)) {
                const int32_t again = switch_to(s, parcel);
                if (again != 0) return again == 1 ? 0 : again;
            }
            int32_t node = 0;
            if (gvm_rp_find_node_at(s.view, e.x, e.y, &node) != 0) continue;
            e.reached_node = static_cast<uint16_t>(node);
            const uint32_t cost = gvm_rp_endpoint_cost(e);
            gvm_node_record r{};
            if (!node_rec(s.view, node, &r)) continue;
            if (gvm_node_is_border(r.attr)) {
                gvm_connection c{};
                gvm_link_entry l{};
                const bool has = gvm_node_link_count(r.attr) > 0 &&
                                 gvm_rp_connection(s.view, static_cast<int32_t>(r.first_connection), &c) &&
                                 link_rec(s.view, c.link, &l);
                // If the first link belongs to the upper link just arrived by, it leads back, so
                // the way on lies across the border. Otherwise that link is the way on and is
                // relaxed on this side. A border without a peer only drops this source.
                if (has && gvm_link_upper(l) != e.arrival_link) {
                    gvm_rp_relax(s, static_cast<int32_t>(r.first_connection), 0, node, 0, cost);
                } else {
                    const int32_t x = gvm_rp_cross_border(s, node, 0, cost, false);
                    if (x != 0 && x != GVM_RP_FAILED) return x;
                }
                continue;
            }
            // Finds by which connection of this level the upper link comes in. Its near node then
            // serves as the previous node, so that turn rules and penalties at the source are
            // applied as if the search had driven in that way.
            const int32_t arrival = gvm_rp_find_arrival_connection(s.view, node, e.arrival_link);
            if (arrival == 0) continue;
            e.continuing = static_cast<uint16_t>(arrival);
            gvm_connection ac{};
            if (!gvm_rp_connection(s.view, arrival, &ac)) continue;
            for (uint32_t k = 0; k < gvm_node_link_count(r.attr); ++k) {
                const auto ci = static_cast<int32_t>(r.first_connection + k);
                gvm_connection c{};
                if (!gvm_rp_connection(s.view, ci, &c)) continue;
                const uint32_t turn = gvm_rp_turn_penalty_to_link(s.view, ac.near_node, node, arrival, c.link, 1,
                                                                  s.params.option, s.st->driving_side);
                // The turn is folded into the carried cost because there is no predecessor label
                // to derive it from: a source at 900 with a turn of 30 passes on 930, to which the
                // link's own cost is added.
                gvm_rp_relax(s, ci, 0, node, ac.near_node, held_sum(cost, turn));
            }
        }
    }
    return 0;
}

// The start endpoints (stage 7, and stages 0, 3 and 9 from the start itself).
int32_t seed_from_start(gvm_rp_search& s) {
    gvm_rp_leg_request& leg = *s.leg;
    gvm_rp_start_choice c{};
    const gvm_car_state* car = s.ctx->car;
    const uint32_t heading = car ? car->heading : 0;
    const uint16_t along = car && (car->flags & GVM_CAR_DIRECTION) ? 1 : 0;
    const int32_t r = gvm_rp_start_connections(s.ctx, s.view, s.view.b.parcel_id, leg, s.st->reroute_mode,
                                               s.params.option, static_cast<int16_t>(s.st->replan), heading, along, &c);
    if (r != 0) return r;
    if (!c.at_node) {
        // A start inside a link can be left by up to two connections, and a number of 0 means that
        // one is not offered. With no predecessor and no extra, each label begins with the link's
        // cost alone.
        for (const int32_t ci : {c.first, c.second}) {
            gvm_connection cc{};
            if (ci > 0 && gvm_rp_connection(s.view, ci, &cc)) gvm_rp_relax(s, ci, 0, cc.near_node, 0, 0);
        }
        return 0;
    }
    // Remembered for gvm_rp_loop_arrival_allowed, which lets arrivals through when the source is
    // at a node.
    if (leg.source && leg.source->count > 0) leg.source->entries[0].at_node = 1;
    // The start is itself a transfer node, so it goes into the target set at cost 0 and no label
    // is pushed.
    if (s.stage == GVM_STAGE_START_APPROACH && gvm_rp_is_transfer_node(s.view, c.node)) {
        if (s.target) gvm_rp_append_endpoint(*s.target, s.view.b.parcel_id, s.view, c.node, 0, 0, 0);
        return 0;
    }
    gvm_node_record n{};
    int32_t prev = 0;
    // On a later leg the last node of the leg before becomes the previous node, so that the turn
    // out of the stopover is judged by how the route came in. The item range is checked against
    // the capacity before the last item is read.
    if (leg.leg_index > 0 && gvm_rp_route_present(*s.st) && node_rec(s.view, c.node, &n) &&
        !gvm_node_is_border(n.attr)) {
        const gvm_rp_leg& before = s.st->view.header.legs[leg.leg_index - 1];
        const uint32_t items = gvm_rp_leg_item_count(before);
        const gvm_rp_item* first = gvm_rp_leg_items(*s.st, leg.leg_index - 1u);
        if (first && items > 0 && before.first_item + items <= static_cast<uint32_t>(s.st->item_capacity)) {
            const int32_t last = first[items - 1].node;
            if (s.view.node_ok(last)) prev = last;
        }
    }
    return gvm_rp_expand_node(s, c.node, prev, 0);
}

// Counterpart of seed_from_start for the other end, without a heading or a previous leg: a
// transfer node goes straight into the target set, another node is expanded, and a point inside a
// link seeds up to two connections at no extra cost.
int32_t seed_from_destination(gvm_rp_search& s) {
    gvm_rp_start_choice c{};
    const int32_t r = gvm_rp_destination_connections(s.view, s.view.b.parcel_id, *s.leg, &c);
    if (r != 0) return r;
    if (c.at_node) {
        if (gvm_rp_is_transfer_node(s.view, c.node)) {
            if (s.target) gvm_rp_append_endpoint(*s.target, s.view.b.parcel_id, s.view, c.node, 0, 0, 0);
            return 0;
        }
        return gvm_rp_expand_node(s, c.node, 0, 0);
    }
    for (const int32_t ci : {c.first, c.second}) {
        gvm_connection cc{};
        if (ci > 0 && gvm_rp_connection(s.view, ci, &cc)) gvm_rp_relax(s, ci, 0, cc.near_node, 0, 0);
    }
    return 0;
}

void add_totals(gvm_rp_planner& p, uint32_t stage, int32_t result) {
    gvm_rp_run_totals& t = p.totals;
    const gvm_rp_stage_stats& a = p.stats;
    gvm_rp_stage_stats& b = t.stats;
    b.popped += a.popped;
    b.pushed += a.pushed;
    b.stale += a.stale;
    b.heap_high = std::max(b.heap_high, a.heap_high);
    b.arena_high = std::max(b.arena_high, a.arena_high);
    b.parcels_loaded += a.parcels_loaded;
    b.refused_limit += a.refused_limit;
    b.refused_memory += a.refused_memory;
    b.refused_error += a.refused_error;
    b.block_opens += a.block_opens;
    b.heap_dropped += a.heap_dropped;
    b.set_full += a.set_full;
    // Stages are kept as bits, so stage 9 sets 0x200. A stage of 32 or more gets no bit, since
    // shifting a 32-bit value that far is undefined.
    const uint32_t bit = stage < 32 ? 1u << stage : 0;
    t.stages_run |= bit;
    if (a.refused_limit || a.refused_memory || a.heap_dropped || a.set_full) t.limit_stages |= bit;
    if (result != 0) t.failed_stages |= bit;
}

// Whether a level-2 search towards the destination is done before every
// target is reached: its keys never exceed the cheapest whole cost through
// their label (the estimate bounds what is left to the destination, through
// any transfer node with its cost to it), so once the smallest key comes up
// to the cheapest cost a target holds, no open label can better it.
bool settled(const gvm_rp_search& s, uint32_t key) {
    if (s.params.estimate != 1 || (s.stage != GVM_STAGE_LEVEL2 && s.stage != GVM_STAGE_DOWN_FROM_4)) return false;
    if (!s.target || s.target->reached <= 0) return false;
    const gvm_rp_endpoint_set& set = *s.target;
    if (!s.leg->target_on_level1) {
        // The destination at a node; one inside a link ends at its first arrival.
        const gvm_rp_endpoint& e0 = set.entries[0];
        return set.count > 0 && e0.at_node && gvm_rp_endpoint_reached(e0) && key >= gvm_rp_endpoint_cost(e0);
    }
    // With targets held at 1200 and 1350, a key of 1180 lets the search go on and a key of 1200
    // ends it.
    uint32_t best = std::numeric_limits<uint32_t>::max();
    for (int32_t i = 0; i < std::clamp<int32_t>(set.count, 0, GVM_RP_ENDPOINTS); ++i)
        if (gvm_rp_endpoint_reached(set.entries[i])) best = std::min(best, gvm_rp_endpoint_cost(set.entries[i]));
    return key >= best;
}

// Takes the open label with the smallest key, closes it, makes its parcel current, and tests its
// far node as a target before going on from there. Returns 0 once the targets are settled and the
// no-route code when the heap runs empty, which gvm_rp_run_stage may still turn into a result.
int32_t stage_loop(gvm_rp_search& s) {
    gvm_rp_planner& p = s.st->planner;
    auto node_hook = reinterpret_cast<gvm_rp_node_hook>(s.st->planner_hooks[GVM_RP_HOOK_NODE]);
    for (;;) {
        gvm_rp_heap_entry top{};
        if (gvm_rp_heap_pop(p, &top) != 0) return GVM_RP_NO_ROUTE;
        if (settled(s, top.key)) return 0;
        // The request is cleared as it is taken, so it stops this run and not the next one as
        // well.
        if (s.st->cancel) {
            s.st->cancel = 0;
            return GVM_RP_CANCELLED;
        }
        gvm_rp_label* label = gvm_rp_label_at(p, top.label);
        if (!label) continue;
        // Closed as soon as it is popped, so relax_core ignores later offers for it. This holds
        // even if its parcel then cannot be made current: that label is given up and the loop goes
        // on with the next.
        label->bits = (label->bits & ~GVM_LABEL_STATE_BITS) | GVM_LABEL_CLOSED;
        const int32_t index = gvm_rp_ref_index(top.label);
        if (index == 0) continue;
        const int32_t slot = gvm_rp_ref_slot(top.label);
        if (slot != s.slot) {
            const int32_t sw = switch_to(s, p.cache.entries[slot].parcel);
            if (sw != 0 && sw != 1) return sw;
            parcel_hook(s);
            // The label index counts connections of the slot it was made in. Going on with the
            // previous parcel, or with the same parcel in another slot, would read a connection
            // that has nothing to do with the label.
            if (sw == 1 || s.slot != slot) continue;
        }
        gvm_connection c{};
        gvm_node_record far{};
        if (!gvm_rp_connection(s.view, index, &c) || c.far_node == 0 || !node_rec(s.view, c.far_node, &far)) continue;
        const int32_t node = c.far_node, prev = c.near_node;
        if (node_hook) node_hook(far.x, far.y, 0, s.params.direction);
        const uint32_t g = label->cost;
        const int32_t r = gvm_rp_test_target(s, prev, node, index, g);
        if (r <= 0) {
            if (gvm_node_is_border(far.attr)) {
                // A border without a peer is the end of the road; only a
                // parcel that cannot be loaded again ends the stage.
                const int32_t x = gvm_rp_cross_border(s, node, index, g, true);
                if (x != 0 && x != GVM_RP_FAILED) return x;
                parcel_hook(s);
            } else {
                relax_all(s, node, index, prev, 0);
            }
        } else if (r == GVM_RP_TARGET_DONE || r == GVM_RP_TARGET_DONE_BACK) {
            return 0;
        }
    }
}

}  // namespace

// Cost and state share one word. The cost is capped at the largest value its bits can hold,
// because a larger one would spill into the state bits above; those are kept as they are.
void gvm_rp_set_endpoint_cost(gvm_rp_endpoint& e, uint64_t cost) {
    const uint32_t held = static_cast<uint32_t>(std::min<uint64_t>(cost, GVM_RP_ENDPOINT_COST_BITS));
    e.cost_word = (e.cost_word & ~GVM_RP_ENDPOINT_COST_BITS) | held;
}

// Replaces what lies above the cost bits and keeps the cost, so setting the cost and marking the
// entry can be done in either order.
void gvm_rp_mark_endpoint_reached(gvm_rp_endpoint& e) {
    e.cost_word = (e.cost_word & GVM_RP_ENDPOINT_COST_BITS) | (GVM_RP_ENDPOINT_REACHED << GVM_RP_ENDPOINT_STATE_SHIFT);
}

void gvm_rp_progress(gvm_rp_state* st, int32_t code) {
    if (!st) return;
    auto hook = reinterpret_cast<gvm_rp_progress_hook>(st->planner_hooks[GVM_RP_HOOK_PROGRESS]);
    if (hook) hook(code);
}

// Runs one stage from seeding to path extraction. The direction must be known before the storage
// is reset, and a parcel must be loaded before seeding, because the start and destination seeds
// read the current view without switching to a parcel themselves.
int32_t gvm_rp_run_stage(gvm_app_context* ctx, int16_t level, gvm_rp_leg_request& leg, gvm_rp_endpoint_set* target) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !leg.source) return GVM_RP_FAILED;
    gvm_rp_search s;
    s.ctx = ctx;
    s.st = st;
    s.level = level;
    s.stage = leg.source_stage;
    s.leg = &leg;
    s.target = target;
    s.limit = gvm_rp_stage_parcel_limit(ctx, s.stage);
    gvm_rp_stage_rect(ctx, GVM_RP_SEARCH_WINDOW, s.stage, &leg, leg.dest_x, leg.dest_y);
    const gvm_route_request* rq = ctx->route_request;
    s.params = {rq ? rq->route_option : 0,
                rq ? rq->avoid_flags : 0,
                rq ? rq->reserved_word : 0,
                static_cast<uint16_t>(gvm_rp_stage_uses_estimate(s.stage)),
                static_cast<uint8_t>(gvm_rp_stage_direction(s.stage)),
                static_cast<uint8_t>(level)};
    gvm_rp_reset_search_storage(ctx, s.params.direction);
    gvm_rp_planner& p = st->planner;

    // Takes the first source whose parcel number is usable and has network data. If there is none,
    // 0 is passed on and the load decides what the stage returns.
    uint32_t first = 0;
    const gvm_rp_endpoint_set& src = *leg.source;
    for (int32_t i = 0; i < std::clamp<int32_t>(src.count, 0, GVM_RP_ENDPOINTS); ++i) {
        const uint32_t id = stage_parcel_of(s.stage, src.entries[i]);
        if (usable_parcel(id) && gvm_mdb_data_size(id, GVM_KIND_NETWORK) > 0) {
            first = id;
            break;
        }
    }
    int32_t r = load(s, first);
    if (r == 0) {
        // Set before seeding, because relax_core already consults the goal table for the labels
        // the seeds push.
        gvm_rp_landmark_goal_for_stage(s);
        r = gvm_rp_seed_stage(s);
        if (r == 0) {
            parcel_hook(s);
            r = stage_loop(s);
        }
    }
    s.close_all();
    const bool dropped = p.stats.heap_dropped > 0;
    int32_t result = r;
    // Left empty on purpose: result already holds the cancel code, and no paths are extracted from
    // a search that was broken off.
    if (r == GVM_RP_CANCELLED) {
    } else if (r == 0) {
        result = !leg.source_on_level1 && !any_reached(target) ? GVM_RP_NO_ROUTE
                                                               : gvm_rp_extract_paths(ctx, target, s.stage);
    } else if (r == GVM_RP_NO_ROUTE) {
        // An empty heap is not yet a failure, since targets may have been reached before it ran
        // dry, and these are extracted. With none reached it is no route if the source is not on
        // level 1, or on the two middle downward stages if the destination is not.
        const bool middle_down = s.stage == GVM_STAGE_LEVEL2 || s.stage == GVM_STAGE_DOWN_FROM_4;
        if (!leg.source_on_level1 && !any_reached(target))
            result = GVM_RP_NO_ROUTE;
        else if (middle_down && !any_reached(target) && !leg.target_on_level1)
            result = GVM_RP_NO_ROUTE;
        else
            result = gvm_rp_extract_paths(ctx, target, s.stage);
    }
    // A search that ran dry after the heap refused labels says so.
    if (result == GVM_RP_NO_ROUTE && dropped) result = GVM_RP_HEAP_FULL;
    // Comes after the result is final, so that failed_stages also covers a failed extraction.
    add_totals(p, s.stage, result);
    return result;
}

// Chooses how the first labels are made. Some stages start on a connection already chosen as
// candidate, downward ones match positions from the level above, and the approaches start from the
// trip's own ends. The rest expand collected endpoints, or the start itself when the source is not
// on level 1.
int32_t gvm_rp_seed_stage(gvm_rp_search& s) {
    gvm_rp_leg_request& leg = *s.leg;
    gvm_rp_endpoint_set& src = *leg.source;
    const int32_t count = std::clamp<int32_t>(src.count, 0, GVM_RP_ENDPOINTS);
    switch (s.stage) {
        case GVM_STAGE_LEVEL4:
        case GVM_STAGE_LEVEL5:
        case GVM_STAGE_UP_TO_5:
            for (int32_t i = 0; i < count; ++i) {
                const gvm_rp_endpoint& e = src.entries[i];
                if (e.candidate_connection == 0 || !gvm_rp_endpoint_reached(e)) continue;
                const int32_t sw = switch_to(s, e.search_parcel);
                // A source whose parcel cannot be loaded is passed over, as another source may
                // still lead to the target; only losing the previous parcel too ends the seeding.
                if (sw == 1) continue;
                if (sw != 0) return sw;
                gvm_connection c{};
                if (!gvm_rp_connection(s.view, e.candidate_connection, &c) || c.near_node == 0) continue;
                gvm_rp_relax(s, e.candidate_connection, 0, c.near_node, 0, gvm_rp_endpoint_cost(e));
            }
            return 0;
        case GVM_STAGE_DOWN_FROM_4:
        case GVM_STAGE_DOWN_FROM_5:
            return seed_from_upper(s, src);
        case GVM_STAGE_DEST_APPROACH:
            return seed_from_destination(s);
        case GVM_STAGE_START_APPROACH:
            return seed_from_start(s);
        default:
            break;
    }
    if (!leg.source_on_level1) return seed_from_start(s);
    for (int32_t i = 0; i < count; ++i) {
        const gvm_rp_endpoint& e = src.entries[i];
        // Asked for anew in each round, because gvm_rp_expand_node may have crossed a border and
        // left a different parcel current.
        const int32_t sw = switch_to(s, e.search_parcel);
        if (sw == 1) continue;
        if (sw != 0) return sw;
        int32_t node = 0;
        if (gvm_rp_find_node_at(s.view, e.x, e.y, &node) != 0) continue;
        const int32_t x = gvm_rp_expand_node(s, node, 0, gvm_rp_endpoint_cost(e));
        if (x != 0) return x;
    }
    return 0;
}

// A positive extra stands in for the predecessor's cost and is not added to it. With extra 0, a
// pred above 0 supplies its label's cost and the turn penalty, and a pred of 0 leaves the link's
// own cost alone.
int32_t gvm_rp_relax(gvm_rp_search& s, int32_t connection, int32_t pred, int32_t node, int32_t prev_node,
                     uint32_t extra) {
    return relax_core(s, connection, pred, node, prev_node, extra, extra > 0);
}

namespace {

// across: the cost comes from the other side of a border (or a seed), so
// the predecessor's label is not of this parcel.
int32_t relax_core(gvm_rp_search& s, int32_t connection, int32_t pred, int32_t node, int32_t prev_node, uint32_t extra,
                   bool across) {
    gvm_connection c{};
    if (!gvm_rp_connection(s.view, connection, &c)) return 0;
    gvm_link_entry link{};
    if (!link_rec(s.view, c.link, &link)) return 0;
    // c.own is the index of the connection's label; it starts at 1 and must stay below the slot's
    // label count, or the reference would point outside this parcel's labels.
    if (s.slot < 0 || c.own < 1 || c.own >= s.st->planner.cache.entries[s.slot].label_count) return 0;
    gvm_rp_label* label = label_of(s, c.own);
    if (!label) return 0;
    if (!gvm_rp_may_take_connection(s.view, s.params.direction, s.params.avoid, s.params.option, s.params.reserved, c,
                                    label, node, prev_node))
        return 0;
    if (gvm_rp_label_state(*label) == GVM_LABEL_CLOSED) return 0;
    const uint32_t cost = gvm_rp_link_cost(s.ctx, &link, label, s.params.option);
    uint32_t h = s.params.estimate == 1 ? gvm_rp_estimate_to_destination(s.ctx, s.view, &c, s.params.option) : 0;
    // Of two lower bounds the larger is still a lower bound and steers the search more tightly:
    // 400 and 550 give 550.
    if (s.goal.table) h = std::max(h, gvm_rp_landmark_estimate(s, c.far_node));
    // For a link costing 40, a carried cost of 900 gives 940. A predecessor at 900 in this parcel
    // with a turn penalty of 15 gives 955. A seed without either stays at 40.
    uint32_t g = cost;
    if (across) {
        g = held_sum(cost, extra);
    } else if (pred > 0) {
        gvm_rp_label* before = label_of(s, pred);
        gvm_connection pc{};
        gvm_link_entry pl{};
        if (before && gvm_rp_connection(s.view, pred, &pc) && link_rec(s.view, pc.link, &pl))
            g = held_sum(held_sum(cost, before->cost),
                         gvm_rp_turn_penalty(pc, pl, c, link, s.params.option, s.st->driving_side));
    }
    // Clamped to 15 bits so that the number cannot run into the neighbouring fields of the label
    // word. 0 says that the label has no predecessor.
    const auto pred_bits = (static_cast<uint32_t>(std::clamp(pred, 0, 0x7FFF)) << GVM_LABEL_PRED_SHIFT);
    const uint32_t ref = gvm_rp_label_ref(s.slot, c.own);
    if (gvm_rp_label_state(*label) == GVM_LABEL_OPEN) {
        // An open label changes only for a strictly lower cost. Its border bits depend on the
        // connection and stay. The cost has to be stored before the heap is told, since the heap
        // receives only the reference and the estimate.
        if (g >= label->cost) return 0;
        label->bits = (label->bits & ~GVM_LABEL_PRED_BITS) | pred_bits;
        label->cost = g;
        if (gvm_rp_heap_decrease(s.st->planner, ref, h) != 0) ++s.st->planner.stats.heap_dropped;
        return 0;
    }
    gvm_node_record far{}, here{};
    uint32_t bits = GVM_LABEL_OPEN;
    if (node_rec(s.view, c.far_node, &far) && gvm_node_is_border(far.attr))
        bits |= GVM_LABEL_FAR_BORDER | gvm_node_side(far.attr) << GVM_LABEL_FAR_SIDE_SHIFT;
    if (node_rec(s.view, node, &here) && gvm_node_is_border(here.attr))
        bits |= GVM_LABEL_NEAR_BORDER | gvm_node_side(here.attr) << GVM_LABEL_NEAR_SIDE_SHIFT;
    label->cost = g;
    // Writes the word afresh, so old state, predecessor and border bits vanish; only the factor
    // bits are carried over.
    label->bits = bits | pred_bits | (label->bits & (7u << GVM_LABEL_FACTOR_SHIFT));
    if (gvm_rp_heap_push(s.st->planner, ref, h) != 0) ++s.st->planner.stats.heap_dropped;
    // The label number comes back only for a newly opened label; a refused connection and an
    // improved open label both return 0.
    return c.own;
}

}  // namespace

// Goes on from a node on both sides of a border. The connections on this side come first, because
// crossing makes the neighbouring parcel current and node would then number something else. A
// border without a peer is no error here.
int32_t gvm_rp_expand_node(gvm_rp_search& s, int32_t node, int32_t prev_node, uint32_t extra) {
    gvm_node_record r{};
    if (!node_rec(s.view, node, &r)) return 0;
    for (uint32_t i = 0; i < gvm_node_link_count(r.attr); ++i)
        gvm_rp_relax(s, static_cast<int32_t>(r.first_connection + i), 0, node, prev_node, extra);
    if (!gvm_node_is_border(r.attr)) return 0;
    const int32_t x = gvm_rp_cross_border(s, node, 0, extra, false);
    return x == GVM_RP_FAILED ? 0 : x;
}

// Continues the search from the twin of a border node. The failed code means there is no usable
// peer; 0 covers a crossing, a parcel skipped by the window and a neighbour that could not be
// loaded. After a crossing the neighbouring parcel stays current, so callers needing the old one
// must switch back.
int32_t gvm_rp_cross_border(gvm_rp_search& s, int32_t node, int32_t pred, uint32_t cost, bool window_check) {
    uint16_t peer = 0;
    uint32_t parcel = 0;
    if (uses_split_table(s.stage)) {
        parcel = gvm_rp_border_peer(s.view, node, &peer);
    } else if (s.view.node_ok(node)) {
        if (!s.view.twin(node, false, &parcel, &peer)) parcel = 0;
    }
    if (peer < 1 || !usable_parcel(parcel)) return GVM_RP_FAILED;
    if (window_check) {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        const gvm_rp_leg_request& w = *s.leg;
        // Skips a parcel lying wholly outside the search window. Touching counts as inside: with
        // window_min_x at 100, a parcel ending at 100 is entered and one ending at 99 is not. A
        // parcel whose rectangle is not known is entered.
        if (gvm_mdb_grid_parcel_rect(parcel, &x1, &y1, &x2, &y2) >= 1 &&
            (x2 < w.window_min_x || x1 > w.window_max_x || y2 < w.window_min_y || y1 > w.window_max_y))
            return 0;
    }
    const uint32_t previous = s.asked;
    if (load(s, parcel) != 0) {
        // An unloadable neighbour is just a dead end as long as the parcel being left can be
        // loaded again; only if that fails too does the error reach the caller.
        const int32_t r = load(s, previous);
        return r == 0 ? 0 : r;
    }
    gvm_node_record r{};
    if (!node_rec(s.view, peer, &r)) return 0;
    // The previous node is passed as 0, since its number belongs to the parcel just left. pred is
    // also a number from there and is only stored for tracing the path back.
    for (uint32_t i = 0; i < gvm_node_link_count(r.attr); ++i)
        relax_core(s, static_cast<int32_t>(r.first_connection + i), pred, peer, 0, cost, true);
    return 0;
}

// Picks the test by the leg's target stage, not by the stage being run. Without a target set no
// node ends the search, which then runs until the heap is empty, it is cancelled or a parcel is
// lost.
int32_t gvm_rp_test_target(gvm_rp_search& s, int32_t prev_node, int32_t node, int32_t label_index, uint32_t g) {
    if (!s.target) return GVM_RP_NOT_TARGET;
    const uint32_t t = s.leg->target_stage;
    if (t == GVM_STAGE_START_APPROACH || t == GVM_STAGE_DEST_APPROACH) return test_transfer(s, node, label_index, g);
    if (t == GVM_STAGE_DIRECT || ((t == GVM_STAGE_LEVEL2 || t == GVM_STAGE_DOWN_FROM_4) && !s.leg->target_on_level1))
        return test_destination(s, prev_node, node, label_index, g);
    return test_entries(s, t, prev_node, node, label_index, g);
}

// Deals with start and destination on the same link of the same parcel, and answers 1 whenever a
// condition for refusing is missing or cannot be read. A start at a node or a link with direction
// code 0 is let through.
int32_t gvm_rp_loop_arrival_allowed(gvm_rp_search& s, int32_t connection) {
    gvm_connection c{};
    gvm_link_entry l{};
    if (!gvm_rp_connection(s.view, connection, &c) || !link_rec(s.view, c.link, &l)) return 1;
    const gvm_rp_leg_request& leg = *s.leg;
    if (gvm_link_direction(l) == 0) return 1;
    if (leg.source && leg.source->count > 0 && leg.source->entries[0].at_node) return 1;
    if (leg.start_link != leg.dest_link) return 1;
    if (!leg.source || !leg.target || leg.source->count <= 0 || leg.target->count <= 0 ||
        leg.source->entries[0].search_parcel != leg.target->entries[0].search_parcel)
        return 1;
    // With end_flag 0, a start at 20 and a destination at 80 is refused, and 80 to 20 is allowed.
    // Another end_flag turns the comparison round. Equal distances are allowed both ways.
    const bool refuse = c.end_flag == 0 ? leg.start_metres < leg.dest_metres : leg.start_metres > leg.dest_metres;
    return refuse ? 0 : 1;
}

// Returns 2 for a full set, 1 for a position already held and 0 for room. Fullness is tested
// first, so a full set answers 2 even for a position it holds. The configured capacity is kept
// between 1 and the array size: a setting of 0 still leaves one place.
int32_t gvm_rp_target_set_state(gvm_app_context* ctx, const gvm_rp_endpoint_set& set, int32_t x, int32_t y) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    const int32_t capacity = std::clamp<int32_t>(st ? st->endpoint_capacity : GVM_RP_ENDPOINTS, 1, GVM_RP_ENDPOINTS);
    if (set.count >= capacity) return 2;
    for (int32_t i = 0; i < std::clamp<int32_t>(set.count, 0, GVM_RP_ENDPOINTS); ++i)
        if (set.entries[i].x == x && set.entries[i].y == y) return 1;
    return 0;
}

// Checks everything before the count is raised, so a failure leaves the set unchanged. The entry
// gets the node's own parcel and, for search_parcel, the level-2 parcel belonging to it. It stores
// the cost but does not mark the entry as reached.
int32_t gvm_rp_append_endpoint(gvm_rp_endpoint_set& set, uint32_t parcel, const gvm_road_net_view& net, int32_t node,
                               int32_t link, uint16_t connection, uint32_t cost) {
    if (set.count < 0 || set.count >= GVM_RP_ENDPOINTS || !net.node_ok(node)) return GVM_RP_FAILED;
    gvm_rp_endpoint& e = set.entries[set.count++];
    const gvm_node_record r = net.node(node);
    e.search_parcel = gvm_mdb_grid_parcel_at_level(parcel, 2);
    e.own_parcel = parcel;
    e.x = r.x;
    e.y = r.y;
    e.node = static_cast<uint16_t>(node);
    e.reached_node = static_cast<uint16_t>(node);
    e.arrival = connection;
    e.candidate_connection = connection;
    e.candidate_link = 0;
    e.arrival_link = 0;
    gvm_link_entry l{};
    // Keeps the number of the upper link, not of the link itself, because seed_from_upper compares
    // it with upper links on another level. A link of 0 leaves it at 0.
    if (link > 0 && link_rec(net, link, &l)) e.arrival_link = static_cast<uint16_t>(gvm_link_upper(l));
    gvm_rp_set_endpoint_cost(e, cost);
    return 0;
}

// Needs an inner node with at least three connections, of which one leads over a link of kind
// below 4 and direction code below 3. Connections that cannot be read are skipped and do not rule
// the node out.
int32_t gvm_rp_is_transfer_node(const gvm_road_net_view& net, int32_t node) {
    gvm_node_record r{};
    if (!node_rec(net, node, &r) || gvm_node_is_border(r.attr) || gvm_node_link_count(r.attr) < 3) return 0;
    for (uint32_t i = 0; i < gvm_node_link_count(r.attr); ++i) {
        gvm_connection c{};
        gvm_link_entry l{};
        if (!gvm_rp_connection(net, static_cast<int32_t>(r.first_connection + i), &c) || !link_rec(net, c.link, &l))
            continue;
        if (gvm_link_kind(l) < 4 && gvm_link_direction(l) < 3) return 1;
    }
    return 0;
}

// Scans the node table from 1 for an exact match, so the time grows with the size of the parcel,
// and the lowest number wins if two nodes share a position. The output is 0 on each failure.
int32_t gvm_rp_find_node_at(const gvm_road_net_view& net, int32_t x, int32_t y, int32_t* out_node) {
    if (out_node) *out_node = 0;
    if (!net.is_open) return GVM_RP_FAILED;
    if (!net.b.node_table) return GVM_RP_MISSING_TABLES;
    for (int32_t n = 1; n <= net.node_count(); ++n) {
        if (!net.node_at(n)) break;
        const gvm_node_record r = net.node(n);
        if (r.x == x && r.y == y) {
            if (out_node) *out_node = n;
            return 0;
        }
    }
    return GVM_RP_MISSING_TABLES;
}

// Looks through the whole parcel because the node's own list holds the connections that leave it,
// while this needs one that ends there. The lowest number wins; 0 means none was found.
int32_t gvm_rp_find_arrival_connection(const gvm_road_net_view& net, int32_t node, uint16_t upper) {
    const int32_t n = gvm_rp_connection_count(net);
    for (int32_t i = 1; i <= n; ++i) {
        gvm_connection c{};
        gvm_link_entry l{};
        if (!gvm_rp_connection(net, i, &c) || c.far_node != node || !link_rec(net, c.link, &l)) continue;
        if (gvm_link_upper(l) == upper) return i;
    }
    return 0;
}

uint32_t gvm_rp_border_peer(const gvm_road_net_view& net, int32_t node, uint16_t* peer) {
    // Cleared first, so that after a failed lookup gvm_rp_cross_border sees a peer of 0 and treats
    // the border as having no other side.
    if (peer) *peer = 0;
    uint32_t parcel = 0;
    uint16_t twin = 0;
    if (!net.node_ok(node) || !net.twin(node, true, &parcel, &twin)) return 0;
    if (peer) *peer = twin;
    return parcel;
}

// Sides 0 to 2 are taken as they are and larger ones all read entry 3, so a side of 7 still stays
// within the table.
uint32_t gvm_rp_side_neighbour(const gvm_road_net_view& net, uint32_t side) {
    return net.b.neighbour[side > 2 ? 3 : side];
}
