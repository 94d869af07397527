// Fix acceptance: the first usable fix starts positioning; later fixes are
// tested (position, satellites, a jump while standing, speed, step, jump
// speed and turn) and entered into the fix history, and only a run of three
// agreeing fixes is trusted.
#include <cmath>
#include <cstdlib>

#include "engine/nav/positioning/dead_reckoning.h"
#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/geometry.h"

namespace {

constexpr int32_t k_min_satellites = 3;
constexpr uint32_t k_standing_speed = 5000;   // metres per hour
constexpr double k_standing_jump = 70.0;      // map units
constexpr uint32_t k_replay_min_speed = 101;  // metres per hour, for replayed fixes
constexpr double k_jump_speed = 3000.0;       // map units per second
constexpr double k_knots_to_metres = 0.5144444444444444;

void set_verdict(gvm_loc_state& st, gvm_loc_verdict v) { st.verdict = static_cast<uint32_t>(v); }

uint8_t simulation_of(gvm_app_context* ctx) { return ctx && ctx->nav ? ctx->nav->simulation : GVM_SIM_LIVE; }

// Whole degrees of the step from a to b.
int32_t step_direction(gvm_point a, gvm_point b) {
    const double r =
        gvm_loc_direction_of_delta(static_cast<int32_t>(int64_t{b.x} - a.x), static_cast<int32_t>(int64_t{b.y} - a.y));
    return static_cast<int32_t>(r * GVM_LOC_DEGREES_PER_RADIAN);
}

void enter(gvm_app_context* ctx, gvm_loc_state& st, const gvm_gps_fix& fix, uint32_t t) {
    const uint32_t speed = gvm_loc_fix_speed(&fix);
    gvm_loc_push_fix(st, {fix.x, fix.y, t, speed});
    st.newest_speed = speed;
    st.newest_time = t;
    gvm_loc_fit_history(ctx);
}

// A jump or a sharp turn against the newest entry breaks the run of
// agreeing fixes.
void break_run_on_jump_or_turn(gvm_loc_state& st, const gvm_gps_fix& fix, uint32_t t, double d) {
    const gvm_loc_fix_entry& p = gvm_loc_fix_entry_at(st, st.fix_seq);
    const int64_t dt = int64_t{t} - p.time;
    if (dt > 0 && d * 1000.0 / static_cast<double>(dt) > k_jump_speed) {
        st.accepted_run = 0;
        return;
    }
    if (st.accepted_run == 0 || st.fix_seq < 1) return;
    const gvm_point newest{p.x, p.y};
    const int32_t a1 = step_direction(newest, {fix.x, fix.y});
    const int32_t a2 = step_direction(gvm_loc_fix_point(st, st.fix_seq - 1), newest);
    const int32_t g = std::abs(a2 - a1);
    const int32_t limit = st.limits.heading_change_limit;
    if (g > limit && 360 - g > limit) st.accepted_run = 0;
}

// Whether the fix enters the history as a trusted fix.
bool history_test(gvm_app_context* ctx, gvm_loc_state& st, const gvm_gps_fix& fix, uint32_t t) {
    const uint8_t sim = simulation_of(ctx);
    if (sim == GVM_SIM_DRIVE) {
        enter(ctx, st, fix, t);
        return true;
    }
    const uint32_t speed = gvm_loc_fix_speed(&fix);
    if (sim == GVM_SIM_REPLAY ? speed < k_replay_min_speed : speed <= st.min_history_speed) {
        set_verdict(st, gvm_loc_verdict::slow);
        return false;
    }
    if (st.fix_seq >= 0) {
        const gvm_point p = gvm_loc_fix_point(st, st.fix_seq);
        const double d = gvm_loc_point_distance(p.x, p.y, fix.x, fix.y);
        if (sim == GVM_SIM_LIVE && d < st.min_history_step) {
            set_verdict(st, gvm_loc_verdict::step);
            return false;
        }
        break_run_on_jump_or_turn(st, fix, t, d);
    }
    st.accepted_run += 1;
    enter(ctx, st, fix, t);
    if (st.accepted_run >= st.trusted_run) return true;
    set_verdict(st, gvm_loc_verdict::untrusted);
    return false;
}

// A fix is looked at only with a position to compare it with and enough
// satellites behind it; otherwise the verdict says which was missing.
bool usable(gvm_loc_state& st, const gvm_gps_fix& fix) {
    if (st.has_position == 0) {
        set_verdict(st, gvm_loc_verdict::no_position);
        return false;
    }
    if (fix.satellites < k_min_satellites) {
        set_verdict(st, gvm_loc_verdict::satellites);
        return false;
    }
    return true;
}

}  // namespace

uint32_t gvm_loc_fix_speed(const gvm_gps_fix* fix) {
    if (fix->flags & GVM_FIX_SENSOR_SPEED) return fix->speed;
    return static_cast<uint32_t>(fix->speed * k_knots_to_metres);
}

int32_t gvm_loc_first_fix(gvm_app_context* ctx, gvm_gps_fix* fix) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || !fix || !usable(*st, *fix)) return 0;
    if (st->started) return 0;
    enter(ctx, *st, *fix, st->time_stamp);
    st->matching_state = GVM_LOC_STARTING;
    st->started = 1;
    if (st->fix_kind == GVM_LOC_KIND_GPS) st->fitted_heading = static_cast<int16_t>(fix->course);
    if (st->fix_kind == GVM_LOC_KIND_SENSOR) st->dr_heading = fix->course;
    return 1;
}

int32_t gvm_loc_check_fix(gvm_app_context* ctx, gvm_gps_fix* fix) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || !fix || !usable(*st, *fix)) return 0;
    if (gvm_loc_fix_speed(fix) < k_standing_speed &&
        gvm_loc_point_distance(st->sample.x, st->sample.y, fix->x, fix->y) >= k_standing_jump) {
        set_verdict(*st, gvm_loc_verdict::standstill);
        return 2;
    }
    if (!history_test(ctx, *st, *fix, st->time_stamp)) return 2;
    set_verdict(*st, gvm_loc_verdict::accepted);
    return 1;
}

int32_t gvm_loc_dispatch_fix(gvm_app_context* ctx, gvm_gps_fix* fix) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || !fix) return 0;
    switch (st->fix_kind) {
        case GVM_LOC_KIND_GPS: {
            const int32_t r = gvm_loc_check_fix(ctx, fix);
            if (r != 0) {
                st->good_x = fix->x;
                st->good_y = fix->y;
                gvm_loc_record_sample(ctx, fix->x, fix->y, st->time_stamp, fix->pulses, fix->gyro);
                if (r == 2) return 0;
            }
            st->source = GVM_LOC_KIND_GPS;
            return r;
        }
        case GVM_LOC_KIND_SENSOR:
            return gvm_loc_dispatch_sensor_fix(ctx, fix);
        default:
            set_verdict(*st, gvm_loc_verdict::no_kind);
            return 0;
    }
}

gvm_loc_verdict gvm_loc_last_verdict(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    return st ? static_cast<gvm_loc_verdict>(st->verdict) : gvm_loc_verdict::none;
}
