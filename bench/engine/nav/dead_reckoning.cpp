// Dead reckoning through a GPS outage: 100 seeded 10-minute drives at 50 km/h
// with right-angle turns (driven as arcs a car takes at that speed) and
// stops, then 30 s without GPS position that hold a 90-degree turn; a gyro with a bias of 0.5 degrees a second reading
// 2% high with 0.1 degrees of noise, an odometer of 0.4 m a pulse.  The figures are the errors of the dead-reckoned
// point and of the car at the outage's end (median and 95th percentile), once with the outage started from the true
// state (zero offset 0.05 degrees a second off, odometer 0.5% off) and once after the whole drive with what positioning
// learnt; and the time per sensor-aided fix without a map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/engine/nav/positioning_run.h"
#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/positioning/positioning_state.h"
#include "tools/trackbuild/lib/fix_log.h"
#include "tools/trackbuild/lib/track_builder.h"

namespace {

constexpr int32_t k_drives = 100;
constexpr int32_t k_drive_seconds = 600;  // before the outage
constexpr int32_t k_outage_seconds = 30;
constexpr double k_kmh = 50.0;
constexpr int32_t k_stop_seconds = 15;
constexpr int32_t k_stops[] = {60, 250, 440};
constexpr double k_zero_off = 0.05;  // degrees a second, the true-state start
constexpr double k_odometer_off = 1.005;

// A seeded drive: straight runs of 150 to 500 m joined by right-angle turns,
// three stops, and the outage from second 600 with a right-angle turn at its
// middle, driven on for a minute after it.  Each corner is driven as an arc
// a car can take at the drive's speed: a lateral acceleration of 3.5 m/s^2
// (a brisk city corner) gives about 55 m at 50 km/h.  A corner turned on
// the spot would put the whole turn into one second's gyro reading, and a
// tighter arc than a car can drive at that speed (25 m asks 0.8 g) turns
// faster than one heading a second follows.
constexpr double k_lateral_acceleration = 3.5;
constexpr double k_turn_radius_m = (k_kmh / 3.6) * (k_kmh / 3.6) / k_lateral_acceleration;
constexpr int32_t k_arc_points = 8;

tb_track drive(uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> run(150.0, 500.0);
    std::bernoulli_distribution left(0.5);
    tb_track t;
    t.seed = seed;
    t.noise = 7.0;
    t.noise_time = 30.0;
    t.heading_noise = 3.0;
    t.gyro_bias = 0.5;
    t.gyro_scale_error = 2.0;
    t.gyro_noise = 0.1;
    t.metres_per_pulse = 0.4;
    t.speeds.push_back({k_kmh, 1});
    for (int32_t s : k_stops) t.standstills.push_back({s, k_stop_seconds, 0});
    t.outages.push_back({k_drive_seconds, k_outage_seconds, 0});
    const double per_second = k_kmh / 3.6;
    const int32_t moving = k_drive_seconds + k_outage_seconds / 2 - k_stop_seconds * 3;
    const double turn_at = per_second * moving;  // metres to the outage's turn
    // The corners, in metres east and north of the start.
    struct corner {
        double e, n;
    };
    std::vector<corner> corners{{0, 0}};
    double metres = 0;
    int32_t heading = static_cast<int32_t>(random() % 4) * 90;  // degrees counter-clockwise from east
    auto go = [&](double m) {
        const double r = heading * 3.14159265358979 / 180.0;
        corners.push_back({corners.back().e + std::cos(r) * m, corners.back().n + std::sin(r) * m});
        metres += m;
    };
    while (metres + 500.0 < turn_at - 100.0) {
        go(run(random));
        heading = (heading + (left(random) ? 90 : 270)) % 360;
    }
    go(turn_at - metres);
    heading = (heading + (left(random) ? 90 : 270)) % 360;
    go(per_second * 75);
    // Rounded corners: the arc leaves the incoming run k_turn_radius_m before
    // the corner and joins the outgoing one as far after it.
    double fx = 0.031, fy = 0.031;
    gvm_geo_latitude_factors(419000000, 143000000, &fx, &fy);  // metres per map unit
    auto put = [&](double e, double n) {
        t.points.push_back({static_cast<int32_t>(std::lround(419000000 + e / fx)),
                            static_cast<int32_t>(std::lround(143000000 + n / fy))});
    };
    put(0, 0);
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
        const corner a = corners[i - 1], c = corners[i], b = corners[i + 1];
        const double in_len = std::hypot(c.e - a.e, c.n - a.n), out_len = std::hypot(b.e - c.e, b.n - c.n);
        const double ie = (c.e - a.e) / in_len, in = (c.n - a.n) / in_len;
        const double oe = (b.e - c.e) / out_len, on = (b.n - c.n) / out_len;
        // Quadratic curve through the tangent points with the corner as its
        // control point: for a right angle close to a circular arc.
        const corner p0{c.e - ie * k_turn_radius_m, c.n - in * k_turn_radius_m};
        const corner p2{c.e + oe * k_turn_radius_m, c.n + on * k_turn_radius_m};
        for (int32_t k = 0; k <= k_arc_points; ++k) {
            const double u = static_cast<double>(k) / k_arc_points;
            const double w0 = (1 - u) * (1 - u), w1 = 2 * u * (1 - u), w2 = u * u;
            put(w0 * p0.e + w1 * c.e + w2 * p2.e, w0 * p0.n + w1 * c.n + w2 * p2.n);
        }
    }
    put(corners.back().e, corners.back().n);
    return t;
}

struct outage_errors {
    double dr = 0, car = 0;
};

// Treats a drive's fixes; at the outage's last fix, the errors.  With
// `true_start` the state is put right just before the outage.
outage_errors run_drive(uint32_t seed, bool true_start) {
    const tb_track track = drive(seed);
    std::vector<tb_fix> fixes;
    tb_error e;
    tb_build_track(track, &fixes, &e);
    std::vector<tb_log_fix> log;
    tb_read_fix_log(tb_fix_log(track, fixes), &log, &e);
    positioning_run run;
    outage_errors out;
    const int32_t last = k_drive_seconds + k_outage_seconds - 1;
    for (size_t i = 0; i < log.size() && static_cast<int32_t>(i) <= last; ++i) {
        gvm_gps_fix f = tb_gps_fix_of(log[i]);
        gvm_loc_treat_signal(&f);
        if (true_start && static_cast<int32_t>(i) == k_drive_seconds - 1) {
            gvm_loc_state& st = run.st();
            const tb_fix& now = fixes[i];
            st.sample.x = now.true_x;
            st.sample.y = now.true_y;
            if (st.dr_seq < 0) gvm_loc_push_dr(st, now.true_x, now.true_y);
            st.dr_heading = std::fmod(450.0 - now.true_course, 360.0);
            st.limits.gyro_zero = track.gyro_bias + k_zero_off;
            st.odometer_calibration = static_cast<uint32_t>(track.metres_per_pulse * 1000.0 * k_odometer_off);
        }
    }
    const tb_fix& end = fixes[static_cast<size_t>(last)];
    gvm_loc_state& st = run.st();
    const gvm_point dr = st.dr_seq >= 0 ? gvm_loc_dr_point(st, st.dr_seq) : gvm_point{st.good_x, st.good_y};
    out.dr = gvm_geo_distance_double(dr.x, dr.y, end.true_x, end.true_y);
    out.car = gvm_geo_distance_double(run.nav.car.x, run.nav.car.y, end.true_x, end.true_y);
    return out;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto k = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(k, v.size() - 1)];
}

void outage_figures(benchmark::State& state, bool true_start) {
    std::vector<double> dr, car;
    for (auto _ : state) {
        dr.clear();
        car.clear();
        for (int32_t k = 0; k < k_drives; ++k) {
            const outage_errors e = run_drive(static_cast<uint32_t>(k + 1), true_start);
            dr.push_back(e.dr);
            car.push_back(e.car);
        }
    }
    state.counters["dr_p50_m"] = percentile(dr, 0.5);
    state.counters["dr_p95_m"] = percentile(dr, 0.95);
    state.counters["car_p50_m"] = percentile(car, 0.5);
    state.counters["car_p95_m"] = percentile(car, 0.95);
}

void BM_OutageFromTheTrueState(benchmark::State& state) { outage_figures(state, true); }
BENCHMARK(BM_OutageFromTheTrueState)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OutageAfterTheDrive(benchmark::State& state) { outage_figures(state, false); }
BENCHMARK(BM_OutageAfterTheDrive)->Iterations(1)->Unit(benchmark::kMillisecond);

// The per-fix entry with sensor-aided fixes, calibrated, without a map.
void BM_SensorFixPerFix(benchmark::State& state) {
    const tb_track track = drive(1);
    std::vector<tb_fix> fixes;
    tb_error e;
    tb_build_track(track, &fixes, &e);
    std::vector<tb_log_fix> log;
    tb_read_fix_log(tb_fix_log(track, fixes), &log, &e);
    std::vector<gvm_gps_fix> gps;
    for (const tb_log_fix& f : log) gps.push_back(tb_gps_fix_of(f));
    positioning_run run;
    run.ctx.start_calibration = 400;
    gvm_loc_init(&run.ctx);
    size_t i = 0;
    for (auto _ : state) {
        gvm_gps_fix f = gps[i];
        gvm_loc_treat_signal(&f);
        if (++i == gps.size()) {
            i = 0;
            gvm_loc_init(&run.ctx);
        }
    }
    benchmark::DoNotOptimize(run.nav.car);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SensorFixPerFix);

}  // namespace
