// Sensor-aided dead reckoning: the heading is integrated from the gyro, the
// distance from the odometer pulses, and each step starts from the last
// sample; GPS fixes only correct the result.  The calibrations run at the
// start of every sensor step: the gyro's zero offset from the samples taken
// while standing, its scale over a right-angle turn of the fitted segments,
// the odometer from a straight run of samples at a steady speed.
#include "engine/nav/positioning/dead_reckoning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/geometry.h"

namespace {

constexpr uint32_t k_day_ms = 86400000;
constexpr int32_t k_zero_samples = 10;            // standstill samples that measure the zero offset
constexpr double k_scale_turn_low = 81.0;         // degrees of a turn that sets the scale: from
constexpr double k_scale_turn_high = 100.0;       // up to (not including)
constexpr uint32_t k_sample_speed_low = 30001;    // metres per hour of an odometer sample: from
constexpr uint32_t k_sample_speed_high = 150000;  // up to (not including)
constexpr uint32_t k_samples_early = 10;          // samples that calibrate when a run ends
constexpr uint32_t k_samples_least = 8;           // samples a calibration needs
constexpr double k_calibration_run_m = 150.0;     // metres a calibration needs
constexpr int16_t k_sensor_heading_change = 15;   // degrees between history steps, calibrated
constexpr int16_t k_sensor_tolerance = 45;        // heading tolerance of the matcher, calibrated
constexpr int16_t k_gps_tolerance = 60;           // and not calibrated
constexpr int32_t k_correction_units = 1000;      // map units a trusted fix must lie off to move the sample
constexpr double k_correction_degrees = 30.0;     // degrees it must lie off to set the heading

void set_verdict(gvm_loc_state& st, gvm_loc_verdict v) { st.verdict = static_cast<uint32_t>(v); }

double odometer_metres_per_pulse(const gvm_loc_state& st) { return st.odometer_calibration * GVM_LOC_ODOMETER_SCALE; }

void restart_samples(gvm_loc_state& st) { st.odometer_count = 0; }

// A run of odometer samples goes on while the fitted direction stays within
// the segment tolerance of where it began (either way round): the fitted
// direction of noisy fixes moves by a degree on most fixes, and a run that
// ended on every such move would never calibrate.
bool same_run_direction(const gvm_loc_state& st, int32_t direction) {
    const int32_t d = std::abs(direction - st.odometer_direction) % 360;
    return std::min(d, 360 - d) <= st.limits.segment_tolerance;
}

void calibrate_odometer(gvm_app_context* ctx, gvm_loc_state& st) {
    st.odometer_calibration = gvm_loc_odometer_from_samples(ctx);
}

// Rejects the fix's pulse count: the run of odometer samples starts again
// and the fix carries the count the step believes instead.
int32_t reject_pulses(gvm_loc_state& st, gvm_gps_fix& fix, int32_t replacement) {
    restart_samples(st);
    fix.pulses = replacement;
    set_verdict(st, gvm_loc_verdict::no_step);
    return 0;
}

// The newest dead-reckoned point, from the last sample along the heading.
int32_t step_from_sample(gvm_app_context* ctx, gvm_loc_state& st, gvm_gps_fix& fix, gvm_point* point) {
    const uint32_t dt = gvm_loc_elapsed_ms(st.sample.time, st.time_stamp);
    if (dt == 0) {
        set_verdict(st, gvm_loc_verdict::no_step);
        return 0;
    }
    const double per_pulse = odometer_metres_per_pulse(st);
    const double pulse_limit = dt * st.limits.pulse_rate_limit * 0.001 / per_pulse;
    if (static_cast<double>(int64_t{fix.pulses} - st.sample.pulses) > pulse_limit)
        return reject_pulses(st, fix, st.sample.pulses);
    const double d = gvm_loc_odometer_distance(ctx, st.time_stamp, fix.pulses);
    if (d > dt * st.limits.dr_step_limit * 0.001) return reject_pulses(st, fix, st.sample.pulses);
    st.dr_step = d;
    const double r = st.dr_heading / GVM_LOC_DEGREES_PER_RADIAN;
    point->x = gvm_loc_round(st.units_per_meter_x * std::cos(r) * d + st.sample.x);
    point->y = gvm_loc_round(st.units_per_meter_y * std::sin(r) * d + st.sample.y);
    return 1;
}

// The first point of a dead-reckoning history: the fix's own position when
// it has one, else where the car is.
int32_t first_point(gvm_loc_state& st, gvm_gps_fix& fix, gvm_point* point) {
    if (static_cast<double>(fix.pulses) > st.limits.pulse_rate_limit / odometer_metres_per_pulse(st))
        return reject_pulses(st, fix, -1);
    const bool own = st.has_position && (fix.flags & GVM_FIX_SOURCE_ACTIVE);
    *point = own ? gvm_point{fix.x, fix.y} : gvm_point{st.pos.x, st.pos.y};
    return 1;
}

// A turn integral of nothing measures no scale.
bool usable_scale(double integral) { return integral != 0.0; }

// The dead-reckoned position drifts from a trusted fix by more than a
// correction's distance on an axis: the next step starts from the fix.
void correct_from_gps(gvm_loc_state& st, const gvm_gps_fix& fix) {
    bool restart = false;
    if (std::llabs(int64_t{fix.x} - st.sample.x) > k_correction_units) {
        st.sample.x = fix.x;
        restart = true;
    }
    if (std::llabs(int64_t{fix.y} - st.sample.y) > k_correction_units) {
        st.sample.y = fix.y;
        restart = true;
    }
    if (restart) st.dr_seq = st.dr_segment_seq = -1;
    const double d = std::fabs(st.dr_heading - st.fix_fit.direction);
    if (d > k_correction_degrees && 360.0 - d > k_correction_degrees) st.dr_heading = st.fix_fit.direction;
}

int32_t dispatch_calibrated(gvm_app_context* ctx, gvm_loc_state& st, gvm_gps_fix& fix, int32_t r) {
    st.limits.heading_change_limit = k_sensor_heading_change;
    if (fix.pulses == 0) {
        gvm_loc_record_sample(ctx, st.good_x, st.good_y, st.time_stamp, 0, fix.gyro);
        set_verdict(st, gvm_loc_verdict::standing);
        return 0;
    }
    const int32_t c = gvm_loc_check_fix(ctx, &fix);
    st.fitted_heading = static_cast<int16_t>(gvm_loc_round(st.dr_heading));
    if (r == 0) {
        // Moving and calibrated, the step gives no point only when it
        // refused the pulse count or no time passed.
        set_verdict(st, gvm_loc_verdict::no_step);
        return 0;
    }
    st.limits.heading_tolerance = k_sensor_tolerance;
    st.source = GVM_LOC_KIND_SENSOR;
    const gvm_point p = gvm_loc_dr_point(st, st.dr_seq);
    st.good_x = p.x;
    st.good_y = p.y;
    gvm_loc_record_sample(ctx, p.x, p.y, st.time_stamp, fix.pulses, fix.gyro);
    if (c == 1)
        correct_from_gps(st, fix);
    else
        set_verdict(st, gvm_loc_verdict::dead_reckoned);
    return r;
}

int32_t dispatch_uncalibrated(gvm_app_context* ctx, gvm_loc_state& st, gvm_gps_fix& fix) {
    const int32_t c = gvm_loc_check_fix(ctx, &fix);
    if (c == 0) return 0;
    st.limits.heading_tolerance = k_gps_tolerance;
    st.source = GVM_LOC_KIND_GPS;
    if (c == 1) {
        const int32_t pulses = fix.pulses == -1 ? st.sample.pulses : fix.pulses;
        gvm_loc_record_sample(ctx, fix.x, fix.y, st.time_stamp, pulses, fix.gyro);
        const gvm_point p = gvm_loc_fix_point(st, st.fix_seq);
        st.good_x = p.x;
        st.good_y = p.y;
        return 1;
    }
    return 2;
}

}  // namespace

uint32_t gvm_loc_elapsed_ms(uint32_t from, uint32_t to) { return to >= from ? to - from : to + k_day_ms - from; }

double gvm_loc_gyro_turn(gvm_app_context* ctx, int32_t gyro) {
    const gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || st->sample.time == 0) return 0.0;
    return gyro * 0.01 - st->limits.gyro_zero;
}

double gvm_loc_odometer_distance(gvm_app_context* ctx, uint32_t time, int32_t pulses) {
    const gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return 0.0;
    const double dt = gvm_loc_elapsed_ms(st->sample.time, time);
    return (static_cast<double>(st->sample.pulses) + pulses) * dt * 0.0005 * odometer_metres_per_pulse(*st);
}

double gvm_loc_gyro_scale_of(gvm_app_context* ctx, double turn) {
    const gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return 0.0;
    if (!usable_scale(st->gyro.turn_integral)) return st->limits.gyro_scale;
    return turn / st->gyro.turn_integral;
}

void gvm_loc_calibrate_gyro_zero(gvm_app_context* ctx, const gvm_gps_fix* fix) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || !fix) return;
    gvm_loc_gyro_calibration& g = st->gyro;
    if (fix->pulses == 0) {
        g.stationary = 1;
        g.standstill_sum += fix->gyro;
        g.standstill_count += 1;
        return;
    }
    if (!g.stationary) return;
    g.stationary = 0;
    if (g.standstill_count >= k_zero_samples) {
        const double mean = g.standstill_sum / g.standstill_count * 0.01;
        if (g.first_zero) {
            st->limits.gyro_zero = mean;
            g.first_zero = 0;
        } else {
            st->limits.gyro_zero = (mean + st->limits.gyro_zero) * 0.5;
        }
    }
    g.standstill_sum = 0;
    g.standstill_count = 0;
}

void gvm_loc_calibrate_gyro_scale(gvm_app_context* ctx, const gvm_gps_fix* fix) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || !fix) return;
    gvm_loc_gyro_calibration& g = st->gyro;
    if (!st->has_position || fix->pulses < 1 || st->fix_fit.first < 0) {
        g.scale_active = 0;
        g.turn_integral = 0;
        return;
    }
    const int32_t s = st->fix_fit.direction;
    const double turn = fix->gyro * 0.01 - st->limits.gyro_zero;
    if (g.scale_active) {
        g.turn_integral -= turn;
    } else {
        g.scale_active = 1;
        g.scale_start_direction = s;
        g.turn_integral = -turn;
    }
    const double diff =
        g.turn_integral < 0 ? double(s) - g.scale_start_direction : double(g.scale_start_direction) - s + 360.0;
    const double turned = std::fabs(diff);
    if (turned < k_scale_turn_low || turned >= k_scale_turn_high || !usable_scale(g.turn_integral)) return;
    st->limits.gyro_scale = gvm_loc_gyro_scale_of(ctx, diff);
    g.scale_active = 0;
    g.turn_integral = 0;
}

void gvm_loc_sample_odometer(gvm_app_context* ctx, const gvm_gps_fix* fix) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || !fix) return;
    const int32_t direction = st->fix_fit.direction;
    if (!same_run_direction(*st, direction)) {
        if (st->odometer_count >= k_samples_early) calibrate_odometer(ctx, *st);
        restart_samples(*st);
        st->odometer_direction = direction;
        return;
    }
    const uint32_t v = gvm_loc_fix_speed(fix);
    if (st->has_position && fix->pulses >= 1 && v >= k_sample_speed_low && v < k_sample_speed_high) {
        st->odometer[st->odometer_count++] = {fix->x, fix->y, st->time_stamp, fix->pulses, fix->gyro, v};
        if (st->odometer_count >= GVM_LOC_ODOMETER_SAMPLES) {
            calibrate_odometer(ctx, *st);
            restart_samples(*st);
        }
        return;
    }
    if (st->odometer_count >= k_samples_early) calibrate_odometer(ctx, *st);
    restart_samples(*st);
}

uint32_t gvm_loc_odometer_from_samples(gvm_app_context* ctx) {
    const gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return 0;
    const uint32_t old = st->odometer_calibration;
    const uint32_t n = st->odometer_count < GVM_LOC_ODOMETER_SAMPLES ? st->odometer_count : GVM_LOC_ODOMETER_SAMPLES;
    if (n < k_samples_least) return old;
    double distance = 0, pulses = 0;
    for (uint32_t i = 1; i < n; ++i) {
        const gvm_loc_odometer_sample& a = st->odometer[i - 1];
        const gvm_loc_odometer_sample& b = st->odometer[i];
        const uint32_t dt = gvm_loc_elapsed_ms(a.time, b.time);
        if (dt == 0) continue;  // a pair with no time between has no pulse count
        const double dx = static_cast<double>(int64_t{b.x} - a.x) / st->units_per_meter_x;
        const double dy = static_cast<double>(int64_t{b.y} - a.y) / st->units_per_meter_y;
        distance += std::sqrt(dx * dx + dy * dy);
        pulses += dt * (static_cast<double>(b.pulses) + a.pulses) * 0.0005;
    }
    if (distance < k_calibration_run_m || !(pulses > 0)) return old;
    const double measured = distance / pulses * 1000.0;
    const double value = old == 0 ? measured : (measured + old) * 0.5;
    if (!(value >= 0 && value < 4294967296.0)) return old;
    return static_cast<uint32_t>(value);
}

int32_t gvm_loc_sensor_step(gvm_app_context* ctx, gvm_gps_fix* fix) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || !fix) return 0;
    st->calibrated = st->odometer_calibration != 0 ? 1 : 0;
    gvm_loc_calibrate_gyro_scale(ctx, fix);
    gvm_loc_sample_odometer(ctx, fix);
    gvm_loc_calibrate_gyro_zero(ctx, fix);
    if (fix->pulses == 0) return 0;
    st->dr_heading = gvm_loc_normalize_angle_double(st->dr_heading - gvm_loc_gyro_turn(ctx, fix->gyro));
    if (!st->calibrated) return 0;
    gvm_point p{};
    const int32_t stepped = st->dr_seq < 0 ? first_point(*st, *fix, &p) : step_from_sample(ctx, *st, *fix, &p);
    if (!stepped) return 0;
    st->newest_speed = gvm_loc_fix_speed(fix);
    st->newest_time = st->time_stamp;
    gvm_loc_push_dr(*st, p.x, p.y);
    int16_t heading = 0;
    gvm_loc_fit_dr_history(ctx, &heading);
    return 1;
}

int32_t gvm_loc_dispatch_sensor_fix(gvm_app_context* ctx, gvm_gps_fix* fix) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || !fix) return 0;
    set_verdict(*st, gvm_loc_verdict::none);
    const int32_t r = gvm_loc_sensor_step(ctx, fix);
    if (st->calibrated) return dispatch_calibrated(ctx, *st, *fix, r);
    return dispatch_uncalibrated(ctx, *st, *fix);
}
