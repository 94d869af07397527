// Leg planning: the per-leg entry, the level-2 and upper level plans and the
// approach searches on level 1.
#include "engine/nav/route/leg_plan.h"

#include <algorithm>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/nav/route/leg_endpoints.h"
#include "engine/nav/route/level_search.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_assembly.h"
#include "engine/nav/route/route_state.h"

namespace {

// Looks at the first entry alone and takes it to stand for the whole set. An empty set counts as
// not on level 1, so callers need no check of their own before reading entry 0.
bool on_level1(const gvm_rp_endpoint_set& set) {
    return set.count > 0 && gvm_mdb_grid_level_of_id(set.entries[0].search_parcel) == 1;
}

// The cost scale counts in sixteenths: 16 leaves the limit at 150000 map units, 24 gives 24 *
// 150000 >> 4 = 225000. The product is formed in 64 bits because a large 16-bit scale times 150000
// exceeds 32 bits.
int64_t short_limit(const gvm_rp_state& st) {
    return (static_cast<int64_t>(static_cast<int16_t>(st.cost_scale)) * GVM_RP_SHORT_LEG) >> 4;
}

int32_t leg_distance(const gvm_rp_leg_request& leg) {
    return gvm_geo_planar_distance(leg.start_x, leg.start_y, leg.dest_x, leg.dest_y);
}

// Points the leg request at two of the planner's endpoint sets and runs one search between them on
// the given level. The on_level1 flags are not touched here, so the caller must set them for this
// stage first.
int32_t stage(gvm_app_context* ctx, int16_t level, uint32_t code, int32_t source, int32_t target) {
    gvm_rp_planner& p = gvm_rp_state_of(ctx)->planner;
    p.leg.source = &p.sets[source];
    p.leg.target = &p.sets[target];
    p.leg.source_stage = p.leg.target_stage = code;
    return gvm_rp_run_stage(ctx, level, p.leg, p.leg.target);
}

// Marks the new leg and the route after a successful assembly.
void finish_leg(gvm_app_context* ctx, int32_t legs_before) {
    gvm_rp_state& st = *gvm_rp_state_of(ctx);
    gvm_rp_route_header& h = st.view.header;
    st.view.present = 1;
    if (ctx->route_request) h.route_option = ctx->route_request->route_option;
    // Without a newly appended leg the last one belongs to an earlier plan, and its end flags must
    // not be overwritten with this plan's endpoint sets.
    if (static_cast<int32_t>(h.leg_count) <= legs_before || h.leg_count == 0) return;
    gvm_rp_leg& leg = h.legs[h.leg_count - 1];
    const gvm_rp_endpoint_set& a = st.planner.sets[GVM_SET_START];
    const gvm_rp_endpoint_set& b = st.planner.sets[GVM_SET_DEST];
    if (a.count > 0) leg.start_at_node = a.entries[0].at_node;
    // Reroute mode 2 leaves the flag as assembly left it.
    if (b.count > 0 && st.reroute_mode != 2) leg.end_at_node = b.entries[0].at_node;
}

// The end of a plan after its work buffer was taken: assembly on success,
// the buffer released on every path, the leg's ends fitted.
int32_t close_plan(gvm_app_context* ctx, int32_t result) {
    gvm_rp_state& st = *gvm_rp_state_of(ctx);
    if (result == 0) {
        gvm_rp_progress(&st, 5);
        // Taken before assembly, so that finish_leg can tell whether a leg was really appended.
        const auto before = static_cast<int32_t>(st.view.header.leg_count);
        result = gvm_rp_assemble_leg(ctx);
        if (result == 0) finish_leg(ctx, before);
    }
    gvm_rp_free_work_buffer(ctx);
    if (result == 0 && gvm_rp_route_present(st)) {
        // The items stand whether or not a link's shape can be read.
        if (gvm_rp_project_leg_ends(ctx, static_cast<int32_t>(st.view.header.leg_count) - 1) == 0)
            gvm_rp_fold_zero_leg(ctx);
    }
    gvm_rp_fix_single_link_leg(ctx);
    return result;
}

}  // namespace

// Searches level 1 from one end of the leg to the links where the next level takes over, and
// leaves them in that side's links set. An end already lifted to level 2 needs no search and
// returns 0 with the links set untouched, so callers must then use the end's own set instead. The
// level-1 flags stay set afterwards, and the caller resets them for the next stage.
int32_t gvm_rp_run_approach(gvm_app_context* ctx, uint16_t side) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return GVM_RP_FAILED;
    gvm_rp_planner& p = st->planner;
    gvm_rp_leg_request& leg = p.leg;
    const bool start = side == 1;
    const int32_t from = start ? GVM_SET_START : GVM_SET_DEST, to = start ? GVM_SET_START_LINKS : GVM_SET_DEST_LINKS;
    const uint32_t code = start ? GVM_STAGE_START_APPROACH : GVM_STAGE_DEST_APPROACH;
    if (start && p.sets[from].count <= 0) return GVM_RP_FAILED;
    if (!on_level1(p.sets[from])) return 0;
    leg.source_on_level1 = leg.target_on_level1 = 1;
    // An end whose level-1 roads reach no transfer node inside the window
    // (a dead-end lane near the window's edge) searches again in a window
    // of twice and three times the direct search's.
    int32_t w9 = 0, h9 = 0;
    // The direct window is the fixed base for widening: with a width of 4000, run 2 uses 8000 and
    // run 3 uses 12000. Run 1 keeps the window already set for the approach stage.
    gvm_rp_get_search_window(ctx, GVM_STAGE_DIRECT, &w9, &h9);
    int32_t r = 0;
    for (int32_t run = 1; run <= 3; ++run) {
        if (run > 1) gvm_rp_set_search_window(ctx, code, run * w9, run * h9);
        // Emptied before each run, so a count above zero can only come from the run just made.
        p.sets[to] = {};
        r = stage(ctx, 1, code, from, to);
        // An error with nothing found does not end the loop; the wider window is tried, and the
        // last run's code is returned.
        if (p.sets[to].count > 0 || r == GVM_RP_CANCELLED) break;
    }
    gvm_rp_endpoint_set& c = p.sets[to];
    // The links found serve as an end of a later search, which must not see arrival values from
    // this one. The clamp keeps the loop inside the array whatever the count says.
    for (int32_t i = 0; i < std::clamp<int32_t>(c.count, 0, GVM_RP_ENDPOINTS); ++i) c.entries[i].arrival = 0;
    return r;
}

// Tries a direct level-1 search for a short leg, then falls back to both approaches joined by a
// level-2 search. Once the work buffer is held, exits go through close_plan or free it themselves.
int32_t gvm_rp_plan_level2(gvm_app_context* ctx, const gvm_rp_level_descriptor& /*level*/) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return GVM_RP_BAD_ARGUMENT;
    gvm_rp_planner& p = st->planner;
    const int64_t d = leg_distance(p.leg);
    const bool short_leg = d < short_limit(*st);
    int32_t r = gvm_rp_build_endpoints(ctx, 1, short_leg ? 1 : 0);
    // Nothing is held yet, so this returns without close_plan.
    if (r != 0) return r;
    if (gvm_rp_alloc_work_buffer(ctx) == 0) return GVM_RP_NO_MEMORY;
    bool start_l1 = on_level1(p.sets[GVM_SET_START]), dest_l1 = on_level1(p.sets[GVM_SET_DEST]);
    p.leg.source_on_level1 = p.leg.target_on_level1 = 0;
    if (d <= short_limit(*st)) {
        if (start_l1 && dest_l1) {
            r = stage(ctx, 1, GVM_STAGE_DIRECT, GVM_SET_START, GVM_SET_DEST);
            // Success and cancellation end the plan here; any other code falls through to the
            // level-2 chain.
            if (r == 0) return close_plan(ctx, 0);
            if (r == GVM_RP_CANCELLED) return close_plan(ctx, r);
        }
        // The work buffer goes too: a failed rebuild leaves nothing held.
        gvm_rp_alloc_work_buffer(ctx);
        // The ends were built for a short leg, which keeps them on level 1. They are built again
        // so they can be lifted to level 2, and the level-1 tests below must be repeated on the
        // new sets.
        r = gvm_rp_build_endpoints(ctx, 1, 0);
        if (r != 0) {
            gvm_rp_free_work_buffer(ctx);
            return r;
        }
        if (!p.work) return GVM_RP_NO_MEMORY;
        start_l1 = on_level1(p.sets[GVM_SET_START]);
        dest_l1 = on_level1(p.sets[GVM_SET_DEST]);
    }
    r = gvm_rp_run_approach(ctx, 1);
    if (r == 0) r = gvm_rp_run_approach(ctx, 0);
    if (r != 0) return close_plan(ctx, r);
    p.leg.source_on_level1 = start_l1 ? 1 : 0;
    p.leg.target_on_level1 = dest_l1 ? 1 : 0;
    // An end on level 1 enters by the links its approach found; a lifted end is used directly.
    r = stage(ctx, 2, GVM_STAGE_LEVEL2, start_l1 ? GVM_SET_START_LINKS : GVM_SET_START,
              dest_l1 ? GVM_SET_DEST_LINKS : GVM_SET_DEST);
    return close_plan(ctx, r);
}

// Climbs from the start to level 4, or on to level 5, and comes down to the destination. Each
// stage's target set is filled before its search and then serves as the source of the next, so the
// order of the steps matters.
int32_t gvm_rp_plan_upper(gvm_app_context* ctx, const gvm_rp_level_descriptor& level) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return GVM_RP_BAD_ARGUMENT;
    gvm_rp_planner& p = st->planner;
    gvm_rp_progress(st, 9);
    if (gvm_rp_alloc_work_buffer(ctx) == 0) return GVM_RP_NO_MEMORY;
    int32_t r = gvm_rp_build_endpoints(ctx, 1, 0);
    if (r != 0) return close_plan(ctx, r);
    gvm_rp_progress(st, 6);
    const bool start_l1 = on_level1(p.sets[GVM_SET_START]), dest_l1 = on_level1(p.sets[GVM_SET_DEST]);
    p.leg.source_on_level1 = p.leg.target_on_level1 = 0;
    r = gvm_rp_run_approach(ctx, 1);
    if (r == 0) r = gvm_rp_run_approach(ctx, 0);
    if (r != 0) return close_plan(ctx, r);
    r = gvm_rp_collect_candidates(ctx, 4, GVM_STAGE_UP_TO_4, p.sets[GVM_SET_L4_ENTRIES]);
    if (r != 0) return close_plan(ctx, r);
    p.leg.source_on_level1 = start_l1 ? 1 : 0;
    p.leg.target_on_level1 = 0;
    r = stage(ctx, 2, GVM_STAGE_UP_TO_4, start_l1 ? GVM_SET_START_LINKS : GVM_SET_START, GVM_SET_L4_ENTRIES);
    if (r != 0) return close_plan(ctx, r);
    // Collected ahead of use: these exits are the target of the level-4 search or of the descent
    // from level 5, and the source of the last stage in both cases.
    r = gvm_rp_collect_candidates(ctx, 4, GVM_STAGE_DOWN_FROM_4, p.sets[GVM_SET_L4_EXITS]);
    if (r != 0) return close_plan(ctx, r);
    p.leg.source_on_level1 = p.leg.target_on_level1 = 0;
    if (level.level == 4) {
        gvm_rp_progress(st, 8);
        r = stage(ctx, 4, GVM_STAGE_LEVEL4, GVM_SET_L4_ENTRIES, GVM_SET_L4_EXITS);
        if (r != 0) return close_plan(ctx, r);
    } else {
        r = gvm_rp_collect_candidates(ctx, 5, GVM_STAGE_UP_TO_5, p.sets[GVM_SET_L5_ENTRIES]);
        if (r == 0) r = stage(ctx, 4, GVM_STAGE_UP_TO_5, GVM_SET_L4_ENTRIES, GVM_SET_L5_ENTRIES);
        if (r == 0) r = gvm_rp_collect_candidates(ctx, 5, GVM_STAGE_DOWN_FROM_5, p.sets[GVM_SET_L5_EXITS]);
        if (r != 0) return close_plan(ctx, r);
        gvm_rp_progress(st, 8);
        r = stage(ctx, 5, GVM_STAGE_LEVEL5, GVM_SET_L5_ENTRIES, GVM_SET_L5_EXITS);
        if (r != 0) return close_plan(ctx, r);
        gvm_rp_progress(st, 7);
        // Ends on the same level-4 exits as the plain level-4 search, so the final stage below
        // serves both branches.
        r = stage(ctx, 4, GVM_STAGE_DOWN_FROM_5, GVM_SET_L5_EXITS, GVM_SET_L4_EXITS);
        if (r != 0) return close_plan(ctx, r);
    }
    // The source flag is still 0 here, since the exits are transfer candidates and not a level-1
    // end.
    p.leg.target_on_level1 = dest_l1 ? 1 : 0;
    r = stage(ctx, 2, GVM_STAGE_DOWN_FROM_4, GVM_SET_L4_EXITS, dest_l1 ? GVM_SET_DEST_LINKS : GVM_SET_DEST);
    return close_plan(ctx, r);
}

int32_t gvm_rp_plan_leg(gvm_app_context* ctx, gvm_route_request* request, int16_t leg_index, gvm_rp_point from,
                        gvm_rp_point to) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !request) return GVM_RP_BAD_ARGUMENT;
    gvm_rp_progress(st, 3);
    gvm_rp_compute_search_windows(ctx);
    gvm_rp_leg_request& leg = st->planner.leg;
    leg.start_x = from.x;
    leg.start_y = from.y;
    leg.leg_index = static_cast<uint8_t>(leg_index);
    leg.dest_x = to.x;
    leg.dest_y = to.y;
    gvm_route_request* saved = ctx->route_request;
    // Swapped in for the duration of the plan, where finish_leg reads the route option from it,
    // and restored at the single exit below.
    ctx->route_request = request;
    const int32_t top = gvm_rp_plan_level_for_distance(ctx, leg_distance(leg));
    const gvm_rp_level_descriptor* levels = st->planner.levels;
    int32_t r = 0;
    // A plan that fails tries the level above; a map without that level
    // (no parcel of it around the leg) keeps the first plan's reason.
    const auto then_upper = [&](int32_t first, const gvm_rp_level_descriptor& upper) {
        // The first plan has already run and closed when this is entered, as it is evaluated as
        // the argument. If it gave 4 and the upper plan lacks its tables, 4 is returned; any other
        // upper result, 0 included, replaces it. Only one step up is tried, so a level-2 leg never
        // reaches the level-5 plan.
        if (first == 0 || first == GVM_RP_CANCELLED) return first;
        const int32_t again = gvm_rp_plan_upper(ctx, upper);
        return again == GVM_RP_MISSING_TABLES ? first : again;
    };
    if (top == 2) {
        r = then_upper(gvm_rp_plan_level2(ctx, levels[0]), levels[1]);
    } else if (top == 4) {
        r = then_upper(gvm_rp_plan_upper(ctx, levels[1]), levels[2]);
    } else {
        // The highest plan has nothing above it to fall back on, so its code is returned as it is.
        r = gvm_rp_plan_upper(ctx, levels[2]);
    }
    ctx->route_request = saved;
    gvm_rp_progress(st, r == GVM_RP_CANCELLED ? 10 : 4);
    return r;
}
