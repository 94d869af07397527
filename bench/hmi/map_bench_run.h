#pragma once
// What the map screens' benchmarks share: a run of the program on the main
// map at 800x480 and a scale level (over bench_demo_kit's kit), the demo
// route's points, and the time, median and goal helpers.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/latency_counters.h"
#include "bench/program_run.h"
#include "engine/base/records/app_records.h"
#include "engine/render/view/view_convert.h"
#include "engine/render/view/view_record.h"
#include "hmi/screens/map/map_scale.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

inline double bench_us_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// The p-th percentile (50: the median) of the times.
// The 800x480 map view centred on (x, y) at a scale level of the flat map.
inline gvm_view_record bench_map_view_at(int32_t x, int32_t y, int32_t level) {
    gvm_md_view_args a{};
    a.centre_x = x;
    a.centre_y = y;
    a.right = 799;
    a.bottom = 479;
    a.screen_x = 400;
    a.screen_y = 240;
    a.scale = gvm_hmi_scale_of_level(level, 0);
    gvm_view_record v{};
    gvm_md_view_of_args(&a, &v);
    return v;
}

inline double bench_percentile(std::vector<double> v, size_t p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * p / 100)];
}
inline double bench_median(std::vector<double> v) { return bench_percentile(std::move(v), 50); }

// The median, 95th percentile and latency counters of the times beside the
// goal they are held to.
inline void bench_goal_counters(benchmark::State& state, const std::vector<double>& us, double goal_us) {
    state.counters["median_us"] = bench_median(us);
    state.counters["p95_us"] = bench_percentile(us, 95);
    bench_latency_counters(state, us);
    state.counters["goal_us"] = goal_us;
}

// The car at the demo route's start, and its start, via point and
// destination as the route points (the caller plans).
inline void bench_set_demo_route_points() {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const mapbuild_demo_route_points d = mapbuild_demo_route();
    nav->car.x = d.start.x;
    nav->car.y = d.start.y;
    s->start = {d.start.x, d.start.y, {u'S'}, 1, 0};
    s->via[0] = {d.via.x, d.via.y, {u'V'}, 1, 0};
    s->via_count = 1;
    s->dest = {d.destination.x, d.destination.y, {u'D'}, 1, 0};
}

// Runs `measure` once the program waits, on the main map at the scale level
// in the view mode (north-up unless told).
template <typename F>
void bench_on_the_main_map(const std::string& kit, int16_t level, F measure, uint16_t mode = GVM_VIEW_MODE_NORTH_UP) {
    bench_program_run(
        kit,
        [&] {
            gvm_hmi_goto_main_map();
            gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
            gvm_hmi_get_settings()->scale_level = level;
            gvm_hmi_get_settings()->view_mode = mode;
            measure();
        },
        800, 480);
}
