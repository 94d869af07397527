// Positioning's state block, start, per-fix entry, car state publication and
// the small queries the other modules make.
#include "engine/nav/positioning/positioning.h"

#include <cmath>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/sys_port.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/geometry.h"
#include "engine/nav/positioning/map_matcher.h"
#include "engine/nav/route/link_expansion.h"
#include "engine/nav/route/route_state.h"

namespace {

// Takes each fix through positioning and copies the result into the car state that other modules
// read. gvm_loc_init must have filled the state block first. gvm_loc_treat_signal then sets the
// time and the local scale, lets the fix be accepted or dropped, and either follows the simulated
// position or runs the matcher step for the current matching state. Publishing comes last and
// folds the state into the car's fields and flags. The remaining functions answer small queries,
// reset the matching, or widen the search limits after the choice of a candidate road.
constexpr uint32_t k_confirm_commits = 3;  // commits in the tracking state that confirm off-road
constexpr int32_t k_confirm_publications = 4;

// The limits that have a default beside them must start equal to it, because leaving candidate
// mode copies the defaults back over them. The gyro values are kept in the car state times 100 and
// are divided here; publishing multiplies them again.
void set_defaults(gvm_loc_thresholds& t, const gvm_app_context& ctx) {
    t = {};
    t.segment_tolerance = 10;
    t.split_tolerance = 5;
    t.hold_distance = 300;
    t.hold_match_distance = 600;
    t.link_search_radius = 2500;
    t.tracking_search_radius = 1200;
    t.heading_tolerance = 60;
    t.shape_tolerance = 5;
    t.node_distance = 800;
    t.end_distance = 150;
    t.road_distance_limit = 2000;
    t.heading_change_limit = 45;
    t.route_lookahead_radius = 3000;
    t.route_heading_allowance[0] = 30;
    t.route_heading_allowance[1] = 15;
    t.distance_tie_band = 160;
    t.dr_step_limit = 3000;
    t.pulse_rate_limit = 1000;
    t.gyro_zero = ctx.car ? ctx.car->gyro_zero / 100.0 : 0.0;
    t.gyro_scale = ctx.car ? ctx.car->gyro_scale / 100.0 : 0.0;
    t.working_radii[0] = t.working_radii_defaults[0] = 350;
    t.working_radii[1] = t.working_radii_defaults[1] = 500;
    t.heading_tolerance_defaults[0] = 60;
    t.heading_tolerance_defaults[1] = 90;
    t.link_search_radius_default = 2500;
    t.road_distance_default = 2000;
    t.wide_road_distance = 3200;
}

void set_start(gvm_loc_state& st, const gvm_app_context& ctx) {
    // The block was zeroed just before, and 0 is a valid index, so empty lists and unset positions
    // need an explicit -1.
    st.fix_seq = st.dr_seq = st.segment_seq = st.dr_segment_seq = -1;
    st.segment_last = -1;
    st.candidate_last = -1;
    st.near_link_count = -1;
    st.candidate_road_count = -1;
    st.commit_count = -1;
    st.offroad_confirm = 0xFFFFFFFFu;
    st.origin_x = st.pos.x = ctx.start_x;
    st.origin_y = st.pos.y = ctx.start_y;
    st.pos.heading = ctx.start_heading;
    st.pos.link = static_cast<int16_t>(ctx.start_link & 0xFFFF);
    st.pos.parcel = 0;
    st.pos.shape_index = -1;
    st.matching_state = GVM_LOC_STARTING;
    st.quality = GVM_LOC_UNMATCHED;
    st.offroad.link = 0xFFFFFFFFu;
    st.offroad.shape_index = -1;
    st.offroad.link_kind = -1;
    st.fix_fit.first = st.dr_fit.first = -1;
    st.odometer_calibration = ctx.start_calibration;
    st.calibrated = ctx.start_calibration != 0 ? 1 : 0;
    st.gyro.first_zero = st.calibrated ? 0 : 1;
    st.dr_heading = ctx.start_heading;
    st.good_x = st.pos.x;
    st.good_y = st.pos.y;
    st.units_per_meter_x = st.units_per_meter_y = 1;
    st.trusted_run = 3;
    st.time_stamp = gvm_sys_get_tick_count();
    st.min_history_speed = 5000;
    st.min_history_step = 100;
}

// A matching state without a case keeps the phase already published, which is why the old flags
// are passed in. match_class_of treats the quality in the same way.
uint32_t phase_of(uint32_t state, uint32_t flags) {
    switch (state) {
        case GVM_LOC_LOST:
        case GVM_LOC_AT_NODE:
        case GVM_LOC_TRACKING:
            return 2;
        case GVM_LOC_STARTING:
            return 1;
        case GVM_LOC_SEARCHING:
            return 3;
        default:
            return (flags & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT;
    }
}

uint32_t match_class_of(uint32_t quality, uint32_t flags) {
    switch (quality) {
        case GVM_LOC_ON_ROUTE:
            return 1;
        case GVM_LOC_QUALITY_32:
            return 2;
        case GVM_LOC_OFF_ROUTE:
            return 3;
        default:
            return (flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT;
    }
}

// Off-road is confirmed by three commits in the tracking state, or by a
// fifth publication in a row off the route.
bool offroad_confirmed(gvm_loc_state& st) {
    const bool off = st.matching_state == GVM_LOC_TRACKING && st.quality == GVM_LOC_OFF_ROUTE;
    // The count is tested before it grows, so from 0 five off-route publications see 0, 1, 2, 3
    // and 4, and the fifth confirms. The casts keep the starting value 0xFFFFFFFF reading as -1
    // and not as a huge count.
    const bool confirmed = off && (st.commit_count >= static_cast<int32_t>(k_confirm_commits) ||
                                   static_cast<int32_t>(st.offroad_confirm) >= k_confirm_publications);
    if (off) {
        st.offroad_confirm += 1;
    } else if (st.quality == GVM_LOC_ON_ROUTE || st.quality == GVM_LOC_UNMATCHED ||
               st.matching_state == GVM_LOC_STARTING || st.matching_state == GVM_LOC_SEARCHING ||
               st.matching_state == GVM_LOC_LOST) {
        st.offroad_confirm = 0;
    }
    return confirmed;
}

// The chain test reads several road blocks, and the car stays on one link
// for many fixes: its last answer is kept for the link it was asked about
// (forgotten when positioning starts again, as after a change of map).
struct chain_answer {
    const gvm_loc_state* st = nullptr;
    uint32_t parcel = 0, level2_parcel = 0;
    int32_t link = 0, level2_link = 0;
    bool agrees = false;
};
chain_answer g_chain;

bool chain_agrees(const gvm_loc_state& st, uint32_t level2_parcel) {
    const gvm_loc_position p = st.pos;  // a copy: the state is packed
    // Both ends of the comparison are part of the key, so a change of link or parcel on either
    // level asks again. The state's address stays the same over a restart, which is why
    // gvm_loc_init clears the answer itself.
    if (g_chain.st != &st || g_chain.parcel != p.parcel || g_chain.link != p.link ||
        g_chain.level2_parcel != level2_parcel || g_chain.level2_link != p.level2_link) {
        g_chain = {&st,           p.parcel,
                   level2_parcel, p.link,
                   p.level2_link, gvm_rp_chain_agrees_with_level2(p.parcel, p.link, level2_parcel, p.level2_link) != 0};
    }
    return g_chain.agrees;
}

uint32_t flags_of(gvm_loc_state& st, uint32_t flags) {
    flags = (flags & ~GVM_CAR_PHASE) | (phase_of(st.matching_state, flags) << GVM_CAR_PHASE_SHIFT);
    flags = (flags & ~GVM_CAR_MATCH_CLASS) | (match_class_of(st.quality, flags) << GVM_CAR_MATCH_CLASS_SHIFT);
    flags &= ~(GVM_CAR_OFFROAD | GVM_CAR_DIRECTION | GVM_CAR_ROUTE_ITEM | GVM_CAR_CHAIN);
    if (offroad_confirmed(st)) flags |= GVM_CAR_OFFROAD;
    const bool direction = st.pos.direction != 0;
    if (direction) flags |= GVM_CAR_DIRECTION;
    if (st.pos.route_item != 0) flags |= GVM_CAR_ROUTE_ITEM;
    uint32_t level2_parcel = 0;
    gvm_mdb_parcel_at_level(2, st.pos.parcel, &level2_parcel);
    const bool agrees = chain_agrees(st, level2_parcel);
    // The flag is set when the two values are equal, so it is also set when the chain disagrees
    // and the direction is 0.
    if (agrees == direction) flags |= GVM_CAR_CHAIN;
    return flags;
}

// The distance to the route's start grows the off-road distance while the
// car is tracked on a road beside a planned route.
void stretch_to_route_start(gvm_app_context* ctx, gvm_loc_state& st, const gvm_car_state& car) {
    // The car's flags still hold the phase of the previous publication. A published phase of 2
    // ends the work here, so the distance is stretched on coming into tracking from another phase
    // and not again on each fix.
    if (((car.flags & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT) == 2 || st.matching_state != GVM_LOC_TRACKING) return;
    gvm_rp_state* rp = gvm_rp_state_of(ctx);
    if (!rp || (rp->view.present & 0xFFFF) != 1) return;
    const gvm_rp_leg& leg = rp->view.header.legs[0];
    const auto d =
        static_cast<double>(static_cast<int64_t>(gvm_loc_point_distance(st.pos.x, st.pos.y, leg.start_x, leg.start_y)));
    if (d > st.offroad.distance) st.offroad.distance = d;
}

// A gyro calibration as the car state keeps it: times 100, truncated, held
// inside the field's range.
int32_t calibration_field(double value) {
    const double v = value * 100.0;
    // NaN fails both range tests below, and converting it or an out-of-range value to an integer
    // is undefined in C++, so these checks must come before the cast.
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

void publish(gvm_app_context* ctx, gvm_loc_state& st) {
    if (!ctx->car) return;
    // Working on a copy keeps the car fields that are not set below. The stretch must run before
    // the flags are rebuilt, since it reads the old phase, and before the off-road distance is
    // copied out.
    gvm_car_state car = *ctx->car;
    stretch_to_route_start(ctx, st, car);
    car.x = st.pos.x;
    car.y = st.pos.y;
    car.link = static_cast<uint16_t>(st.pos.link);
    car.level2_link = st.pos.level2_link;
    car.parcel = st.pos.parcel;
    car.link_kind = static_cast<uint16_t>(st.offroad.link_kind);
    car.heading = static_cast<uint16_t>(st.pos.heading);
    car.flags = flags_of(st, car.flags);
    car.reserved24 = st.car_word24;
    car.speed = st.newest_speed;
    car.time = st.newest_time;
    car.shape_index = st.pos.shape_index;
    car.offroad_x = st.offroad.x;
    car.offroad_y = st.offroad.y;
    car.offroad_link = st.offroad.link;
    car.offroad_point = st.offroad.shape_index;
    car.offroad_parcel = st.offroad.parcel;
    car.offroad_distance = static_cast<int32_t>(st.offroad.distance);
    car.odometer_calibration = st.odometer_calibration;
    car.gyro_zero = calibration_field(st.limits.gyro_zero);
    car.gyro_scale = calibration_field(st.limits.gyro_scale);
    *ctx->car = car;
}

// The digits are split by division: 123456 gives 12, 34 and 56, that is 45296 seconds or 45296000
// ms. The value falls back to 0 at midnight, so differences between two times can be negative.
uint32_t time_of_day_ms(int32_t hhmmss) {
    const int32_t hh = hhmmss / 10000, mm = hhmmss / 100 % 100, ss = hhmmss % 100;
    return static_cast<uint32_t>((hh * 3600 + mm * 60 + ss) * 1000);
}

uint32_t kind_of(uint32_t flags) {
    // The sensor kind needs both flags; a sensor speed without the aided flag still counts as GPS.
    if ((flags & GVM_FIX_SENSOR_SPEED) && (flags & GVM_FIX_SENSOR_AIDED)) return GVM_LOC_KIND_SENSOR;
    if (flags & GVM_FIX_SENSOR_SPEED) return GVM_LOC_KIND_GPS;
    return (flags & GVM_FIX_SOURCE_ACTIVE) ? GVM_LOC_KIND_GPS : GVM_LOC_KIND_NONE;
}

// The car follows a replayed or simulated position, without matching.
void follow_simulation(gvm_app_context* ctx, gvm_loc_state& st) {
    // No link, parcel or route item is given, so the car counts as unmatched at the last good
    // point. The result is ignored: a refused move leaves the car where it was.
    gvm_loc_update_position(ctx, -1, 0xFFFF, -1, 0, 0, GVM_LOC_UNMATCHED, static_cast<uint32_t>(st.fitted_heading),
                            st.good_x, st.good_y, 0, -1);
}

void leave_candidate_mode(gvm_app_context* ctx) { gvm_loc_set_candidate_mode(ctx, 0, nullptr); }

// A matcher step can change the matching state, so the follow-up step runs on the same fix instead
// of waiting for the next. From tracking, a car may pass through the node step and, if that loses
// it, still reach the lost step.
void run_matcher(gvm_app_context* ctx, gvm_loc_state& st) {
    switch (st.matching_state) {
        case GVM_LOC_AT_NODE:
            leave_candidate_mode(ctx);
            gvm_loc_match_at_node(ctx);
            if (st.matching_state == GVM_LOC_LOST) gvm_loc_match_lost(ctx);
            break;
        case GVM_LOC_STARTING:
        case GVM_LOC_SEARCHING:
            // A choice made since the last search keeps its widened limits for this one. The mark
            // is cleared before the search runs, so without a new choice the next search goes back
            // to the defaults.
            if (!st.candidate_chosen) leave_candidate_mode(ctx);
            st.candidate_chosen = 0;
            gvm_loc_match_search(ctx);
            break;
        case GVM_LOC_TRACKING:
            gvm_loc_match_on_road(ctx);
            if (st.matching_state == GVM_LOC_AT_NODE) {
                gvm_loc_restart_run(ctx);
                if (st.fix_kind != GVM_LOC_KIND_GPS) gvm_loc_restart_dr_run(ctx);
                // The run restarts and this mark is cleared before the node step, so that it does
                // not begin with what was prepared for an earlier node.
                st.matcher.prepared_node_links = 0;
                leave_candidate_mode(ctx);
                gvm_loc_match_at_node(ctx);
            }
            if (st.matching_state == GVM_LOC_LOST) {
                leave_candidate_mode(ctx);
                gvm_loc_match_lost(ctx);
            }
            break;
        default:
            break;
    }
}

}  // namespace

uint32_t gvm_loc_state_size() { return GVM_LOC_STATE_SIZE; }

void gvm_loc_publish(gvm_app_context* ctx) {
    if (gvm_loc_state* st = gvm_loc_state_of(ctx)) publish(ctx, *st);
}

gvm_loc_state* gvm_loc_state_of(gvm_app_context* ctx) {
    return ctx ? static_cast<gvm_loc_state*>(ctx->positioning_state) : nullptr;
}

int32_t gvm_loc_init(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return -1;
    // Zeroing must come first, as the two calls after it set only the fields whose start value
    // matters. The publication at the end makes the start position visible before any fix arrives.
    std::memset(static_cast<void*>(st), 0, GVM_LOC_STATE_SIZE);
    g_chain = {};
    set_defaults(st->limits, *ctx);
    set_start(*st, *ctx);
    publish(ctx, *st);
    return 0;
}

// The return value is 1 on every path, so it does not tell whether the fix was used; the verdict
// in the state is set to accepted here only for the fix that starts positioning. The fix itself is
// changed, because its course is converted in place, so the same fix must not be passed twice.
int32_t gvm_loc_treat_signal(gvm_gps_fix* fix) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || !fix) return 1;
    st->verdict = static_cast<uint32_t>(gvm_loc_verdict::none);
    // Cleared before the fix is judged, so a fix that is dropped below, and therefore not
    // published, leaves the car without the off-road flag.
    if (ctx->car) ctx->car->flags &= ~GVM_CAR_OFFROAD;
    st->time_stamp = time_of_day_ms(fix->utc_hhmmss);
    // The kind is worked out only while it is still none, so later fixes with other flags do not
    // change it here.
    if (st->fix_kind == GVM_LOC_KIND_NONE) st->fix_kind = kind_of(fix->flags);
    st->has_position = (fix->flags & GVM_FIX_NO_POSITION) ? 0 : 1;
    // Without a position the last good point stands in, so the units per metre still fit the place
    // where the car is.
    const int32_t wx = st->has_position ? fix->x : st->good_x;
    const int32_t wy = st->has_position ? fix->y : st->good_y;
    // The factor table holds the northern latitudes: a southern position
    // takes the row of its mirror latitude, as the ground distances do
    // (without it the units per metre stayed 1 there, and dead reckoning
    // and the route's 50 m ends were 30 times too short).
    gvm_geo_units_per_meter(wx, wy < 0 && wy > INT32_MIN ? -wy : wy, &st->units_per_meter_x, &st->units_per_meter_y);
    if (st->has_position)
        fix->course = static_cast<uint16_t>(gvm_loc_course_to_direction(static_cast<int16_t>(fix->course)));
    if (!st->started) {
        // The first fix is dispatched whether or not it starts positioning, but the matcher runs
        // only if it does.
        const int32_t started = gvm_loc_first_fix(ctx, fix);
        gvm_loc_dispatch_fix(ctx, fix);
        if (!started) return 1;
        st->verdict = static_cast<uint32_t>(gvm_loc_verdict::accepted);
    } else if (gvm_loc_dispatch_fix(ctx, fix) == 0) {
        return 1;
    }
    const uint8_t sim = ctx->nav ? ctx->nav->simulation : GVM_SIM_LIVE;
    if (sim == GVM_SIM_REPLAY || sim == GVM_SIM_DRIVE)
        follow_simulation(ctx, *st);
    else
        run_matcher(ctx, *st);
    publish(ctx, *st);
    return 1;
}

uint32_t gvm_loc_get_speed(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return 0;
    const gvm_loc_speed_ring& r = st->speed_ring;
    if (r.count <= 0 || r.newest < 0 || r.newest >= GVM_LOC_SPEED_RING_SIZE) return 0;
    return r.entries[r.newest].speed;
}

int32_t gvm_loc_match_class_is_one(gvm_app_context* ctx) {
    // This reads the published flags and not the state block, so the answer is as old as the last
    // publication.
    if (!ctx || !ctx->car) return 0;
    return ((ctx->car->flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT) == 1 ? 1 : 0;
}

int32_t gvm_loc_reset_match_state() {
    gvm_app_context* ctx = gvm_sys_app_context();
    if (gvm_loc_state* st = gvm_loc_state_of(ctx)) {
        // The coordinates stay as they are; only the link is dropped, so the next accepted live
        // fix goes to the search step.
        st->matching_state = GVM_LOC_SEARCHING;
        st->pos.shape_index = -1;
        st->pos.link = -1;
        st->quality = GVM_LOC_UNMATCHED;
    }
    if (ctx && ctx->car) {
        gvm_car_state& car = *ctx->car;
        car.offroad_distance = 0;
        car.flags &= ~(GVM_CAR_OFFROAD | GVM_CAR_MATCH_CLASS | GVM_CAR_PHASE);
        // Nothing is published here, so the car's fields are written directly. Phase 3 is what a
        // searching state publishes anyway, while the unmatched quality has no class of its own,
        // so class 2 stays until the quality changes.
        car.flags |= (2u << GVM_CAR_MATCH_CLASS_SHIFT) | (3u << GVM_CAR_PHASE_SHIFT);
    }
    return 1;
}

int32_t gvm_loc_get_link_kind(int16_t link, uint32_t parcel, uint16_t* kind, uint16_t* sub_kind) {
    gvm_mdb_road_link rec{};
    const int32_t r = gvm_loc_read_link(link, parcel, &rec, 0, nullptr, nullptr);
    const bool ok = r == 0;
    // The kind is in bits 12 to 15 and the sub kind in bits 8 to 11: an attr of 0x3A00 gives 3 and
    // 10. Four bits cannot reach 0xFFFF, so that value marks a failed read.
    if (kind) *kind = ok ? static_cast<uint16_t>((rec.attr >> 12) & 0xF) : 0xFFFF;
    if (sub_kind) *sub_kind = ok ? static_cast<uint16_t>((rec.attr >> 8) & 0xF) : 0xFFFF;
    return r;
}

int32_t gvm_loc_set_candidate_mode(gvm_app_context* ctx, uint16_t mode, const gvm_loc_road_choice* entry) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return mode == 0 ? 1 : 0;
    gvm_loc_thresholds& t = st->limits;
    if (mode == 0) {
        t.link_search_radius = t.link_search_radius_default;
        t.road_distance_limit = t.road_distance_default;
        t.working_radii[0] = t.working_radii_defaults[0];
        t.working_radii[1] = t.working_radii_defaults[1];
        st->candidate_mode = 0;
        return 1;
    }
    if (!entry) return 0;
    // The limits grow by half only when coming from mode 0, so repeated choices do not add up: a
    // radius of 2500 becomes 3750 and stays there. The new mode is therefore stored at the very
    // end.
    if (st->candidate_mode == 0) {
        t.link_search_radius = static_cast<int16_t>(t.link_search_radius * 3 / 2);
        t.road_distance_limit = static_cast<int16_t>(t.road_distance_limit * 3 / 2);
        t.working_radii[0] = t.working_radii[0] * 3 / 2;
        t.working_radii[1] = t.working_radii[1] * 3 / 2;
    }
    st->candidate_chosen = 1;
    // Index 0 or one past the list moves nothing, though the call still succeeds. For a valid
    // index only the car state jumps to the chosen road, with its parcel looked up from the road's
    // point; the position in the state block is unchanged, and the next publication writes that
    // one over the car again.
    if (entry->index >= 1 && entry->index < GVM_LOC_CANDIDATE_ROADS && ctx->car) {
        const gvm_loc_candidate_road& road = st->candidate_roads[entry->index];
        gvm_car_state& car = *ctx->car;
        car.x = road.x;
        car.y = road.y;
        uint32_t parcel = 0;
        gvm_mdb_parcel_id(1, road.x, road.y, &parcel);
        car.parcel = parcel;
        car.link = static_cast<uint16_t>(entry->link);
    }
    st->candidate_mode = mode;
    return 1;
}
