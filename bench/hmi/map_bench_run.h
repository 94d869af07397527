#pragma once
// What the map screens' benchmarks share: a run of the program on the main
// map at 800x480 and a scale level (over bench_demo_kit's kit), and the
// time and median helpers.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/program_run.h"
#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"

inline double bench_us_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// The p-th percentile (50: the median) of the times.
inline double bench_percentile(std::vector<double> v, size_t p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * p / 100)];
}
inline double bench_median(std::vector<double> v) { return bench_percentile(std::move(v), 50); }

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
