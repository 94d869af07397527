// The main map 650100 at 800x480 over the demo city, in a run of the
// program: a pan step and a zoom step from the input to the presented frame
// at 1:5000, 1:20000 and 1:200000, north-up and heading-up (goal: median and
// 95th percentile under 16 ms), the perspective view's pan step printed
// beside them; a frame without a full redraw (goal: under 2 ms); the POIs
// at a point at 1:20000 (goal: under 1 ms).  GVM_BENCH_KIT names a demo kit
// to use; without it one is made first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/hmi/map_bench_run.h"
#include "bench/latency_counters.h"
#include "engine/base/records/app_records.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screens.h"

namespace {

constexpr int32_t k_x = 410600000, k_y = 81160000;
constexpr int k_rounds = 60;
constexpr uint16_t k_zoom_in_key = 11, k_zoom_out_key = 12;

const std::string& kit() { return bench_demo_kit("main-map"); }

void counters(benchmark::State& state, const std::vector<double>& us, double goal_us) {
    state.counters["median_us"] = bench_median(us);
    state.counters["p95_us"] = bench_percentile(us, 95);
    bench_latency_counters(state, us);
    state.counters["goal_us"] = goal_us;
}

// Runs `measure` once the program waits, on the main map with the car at
// the demo city's centre at `level` in `mode`, the map drawn once.
template <typename F>
void on_the_main_map(int16_t level, uint16_t mode, F measure) {
    bench_on_the_main_map(
        kit(), level,
        [&] {
            gvm_hmi_get_settings()->ask_resume_navigation = 0;
            gvm_nav_state* nav = gvm_hmi_get_nav_state();
            nav->car.x = k_x;
            nav->car.y = k_y;
            nav->car.heading = 60;
            gvm_hmi_main_map_enter_from(GVM_SCREEN_MAIN_MAP, 0);
            gvm_hmi_set_full_redraw(1);
            gvm_hmi_main_map_draw();
            measure();
        },
        mode);
}

// Levels 1, 3 and 6: 1:5000, 1:20000, 1:200000.
void scale_args(benchmark::internal::Benchmark* b) {
    for (int mode : {GVM_VIEW_MODE_NORTH_UP, GVM_VIEW_MODE_HEADING_UP})
        for (int level : {1, 3, 6}) b->Args({level, mode});
}

void draw() { gvm_hmi_main_map_draw(); }

// One step of the key pan (single-step panning) with the main map drawn
// after it: the car point the main map follows is the point panned.
void pan_steps(benchmark::State& state, int16_t level, uint16_t mode, double goal_us) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    on_the_main_map(level, mode, [&] {
        gvm_hmi_config().single_step_pan = 1;
        gvm_nav_state* nav = gvm_hmi_get_nav_state();
        for (auto _ : state)
            for (int i = 0; i < k_rounds; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                gvm_hmi_map_pan_loop(&nav->car.x, &nav->car.y, i % 2 ? 243 : 244, draw);
                us.push_back(bench_us_since(t0));
            }
    });
    counters(state, us, goal_us);
}

void BM_PanStep(benchmark::State& state) {
    pan_steps(state, static_cast<int16_t>(state.range(0)), static_cast<uint16_t>(state.range(1)), 16000);
}
BENCHMARK(BM_PanStep)->Apply(scale_args)->Unit(benchmark::kMillisecond)->Iterations(1);

// The perspective view, printed beside the renderer's own figure.
void BM_PanStepPerspective(benchmark::State& state) { pan_steps(state, 3, GVM_VIEW_MODE_3D, 0); }
BENCHMARK(BM_PanStepPerspective)->Unit(benchmark::kMillisecond)->Iterations(1);

// A zoom key through the screen's key handling, then the frame.
void BM_ZoomStep(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    const auto level = static_cast<int16_t>(state.range(0));
    on_the_main_map(level, static_cast<uint16_t>(state.range(1)), [&] {
        for (auto _ : state)
            for (int i = 0; i < k_rounds; ++i) {
                gvm_input_event ev{GVM_INPUT_KEY, i % 2 ? k_zoom_out_key : k_zoom_in_key, 0, 0};
                const auto t0 = std::chrono::steady_clock::now();
                gvm_hmi_main_map_input(&ev);
                gvm_hmi_main_map_draw();
                us.push_back(bench_us_since(t0));
            }
    });
    counters(state, us, 16000);
}
BENCHMARK(BM_ZoomStep)->Apply(scale_args)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FrameWithoutFullRedraw(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    on_the_main_map(3, GVM_VIEW_MODE_NORTH_UP, [&] {
        for (auto _ : state) {
            gvm_hmi_set_full_redraw(0);
            const auto t0 = std::chrono::steady_clock::now();
            gvm_hmi_main_map_draw();
            us.push_back(bench_us_since(t0));
        }
    });
    counters(state, us, 2000);
}
BENCHMARK(BM_FrameWithoutFullRedraw)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The shown categories: the demo city's restaurant, hotel and fuel codes.
void BM_FindPoisAtPoint(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    int32_t found = 0;
    on_the_main_map(3, GVM_VIEW_MODE_NORTH_UP, [&] {
        gvm_settings* s = gvm_hmi_get_settings();
        s->poi_copy_count = 0;
        for (uint32_t code = 1101; code <= 1110; ++code) s->poi_copy_codes[s->poi_copy_count++] = code;
        for (uint32_t code = 1301; code <= 1311; ++code) s->poi_copy_codes[s->poi_copy_count++] = code;
        gvm_hmi_get_nav_state()->display.poi_mode = 3;
        int i = 0;
        for (auto _ : state) {
            const int32_t dx = (i % 20 - 10) * 2000, dy = (i / 20 % 20 - 10) * 2000;
            ++i;
            const auto t0 = std::chrono::steady_clock::now();
            found += gvm_hmi_find_pois_at_point(k_x + dx, k_y + dy);
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["found"] = found;
    counters(state, us, 1000);
}
BENCHMARK(BM_FindPoisAtPoint)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace
