// The map screens' extras at 800x480 over the demo kit, in a run of the
// program: the plug-in points' province lookup and drawing per frame at
// level 2 (goal: under 0.2 ms), a 1025-point stroke classified (goal: under
// 1 ms), and one frame of the map rotation screen (goal: under 16 ms).
// GVM_BENCH_KIT names a demo kit to use; without it one is made first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/hmi/map_bench_run.h"
#include "engine/render/view/view_convert.h"
#include "engine/render/view/view_record.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/extras/gestures.h"
#include "hmi/screens/map/extras/map_extras.h"
#include "hmi/screens/map/extras/plugin_points.h"
#include "hmi/screens/map/map_scale.h"
#include "hmi/toolkit/app_context.h"

namespace {

constexpr int16_t k_level = 2;
constexpr int k_rounds = 200;

const std::string& extras_kit() { return bench_demo_kit("map-extras"); }

void BM_PluginPointsFrame(benchmark::State& state) {
    if (extras_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    int32_t held = 0;
    bench_on_the_main_map(extras_kit(), k_level, [&] {
        const gvm_nav_state* nav = gvm_hmi_get_nav_state();
        gvm_view_record v = bench_map_view_at(nav->car.x, nav->car.y, k_level);
        const gvm_screen_rect_record screen{0, 0, 799, 479, 400, 240};
        const int16_t slot = static_cast<int16_t>(gvm_hmi_screen_slot());
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            gvm_hmi_draw_plugin_points(&v, &v.visible, &screen, 0, 0, slot);
            us.push_back(bench_us_since(t0));
        }
        held = gvm_hmi_plugin_loaded_count();
    });
    state.counters["points_held"] = held;
    bench_goal_counters(state, us, 200);
}
BENCHMARK(BM_PluginPointsFrame)->Unit(benchmark::kMicrosecond)->Iterations(k_rounds);

// A counter-clockwise circle of 1025 points, 200 pixels across.
void BM_ClassifyStroke(benchmark::State& state) {
    gvm_hmi_layout_set().DisplayLayout.width = 800;
    gvm_hmi_layout_set().DisplayLayout.height = 480;
    for (int i = 0; i < GVM_STROKE_POINTS; ++i) {
        const double a = i * 2 * 3.14159265358979 * 0.9 / GVM_STROKE_POINTS;
        const auto x = static_cast<int32_t>(std::lround(400 + 100 * std::cos(a)));
        const auto y = static_cast<int32_t>(std::lround(240 - 100 * std::sin(a)));
        if (i == 0)
            gvm_hmi_gesture_start_stroke(x, y);
        else
            gvm_hmi_stroke().points[gvm_hmi_stroke().count++] = {x, y};
    }
    std::vector<double> us;
    int32_t code = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        code = gvm_hmi_gesture_recognise();
        benchmark::DoNotOptimize(code);
        us.push_back(bench_us_since(t0));
    }
    state.counters["points"] = gvm_hmi_stroke().count;
    state.counters["code"] = code;
    bench_goal_counters(state, us, 1000);
}
BENCHMARK(BM_ClassifyStroke)->Unit(benchmark::kMicrosecond)->Iterations(k_rounds * 5);

// Rotation ticks in the perspective view around the car.
void BM_RotationFrame(benchmark::State& state) {
    if (extras_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bench_on_the_main_map(
        extras_kit(), 5,
        [&] {
            gvm_hmi_set_current_screen(GVM_SCREEN_MAP_ROTATION);
            gvm_hmi_rotate_screen_enter_from(GVM_SCREEN_MAIN_MAP, 0);
            for (auto _ : state) {
                const auto t0 = std::chrono::steady_clock::now();
                gvm_hmi_rotate_screen_draw(nullptr);
                us.push_back(bench_us_since(t0));
            }
            gvm_hmi_kill_timer(static_cast<uint32_t>(GVM_SCREEN_MAP_ROTATION));
            gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
        },
        GVM_VIEW_MODE_3D);
    bench_goal_counters(state, us, 16000);
}
BENCHMARK(BM_RotationFrame)->Unit(benchmark::kMicrosecond)->Iterations(k_rounds / 4);

}  // namespace
