// The map refresh of the main map at 800x480 over the demo city at 1:20000,
// in a run of the program: a full refresh less the map view's own drawing
// (goal: under 1 ms), a refresh without a full redraw (goal: under 0.2 ms),
// and the update and drawing of the 15 buttons of the two button blocks
// (goal: under 0.3 ms).  GVM_BENCH_KIT names a demo kit to use; without it
// one is made first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/hmi/map_bench_run.h"
#include "bench/latency_counters.h"
#include "engine/base/records/app_records.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "tools/datakit/lib/datakit.h"

namespace {

constexpr int32_t k_x = 410600000, k_y = 81160000;
constexpr int16_t k_level = 3;  // 1:20000
constexpr int k_rounds = 400;

const std::string& kit() { return bench_demo_kit("map-refresh"); }

template <typename F>
void on_the_main_map(F measure) {
    bench_on_the_main_map(kit(), k_level, measure);
}

// A full refresh (the map drawn anew) and the map view's drawing alone with
// the same window: the refresh's own work is their difference.
void BM_FullRefreshOwnWork(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> refresh, render;
    on_the_main_map([&] {
        for (auto _ : state) {
            for (int i = 0; i < k_rounds / 8; ++i) {
                gvm_hmi_set_full_redraw(1);
                auto t0 = std::chrono::steady_clock::now();
                gvm_hmi_map_refresh(k_x, k_y, 0, 0);
                refresh.push_back(bench_us_since(t0));
                const gvm_screen_view& v = gvm_hmi_screen_view();
                t0 = std::chrono::steady_clock::now();
                gvm_hmi_render_map(k_x, k_y, v.left, v.top, v.right, v.bottom, v.car_x, v.car_y,
                                   gvm_hmi_scale_of_level(k_level, 0), v.angle, 0);
                render.push_back(bench_us_since(t0));
            }
        }
    });
    state.counters["refresh_us"] = bench_median(refresh);
    state.counters["map_view_us"] = bench_median(render);
    state.counters["own_us"] = bench_median(refresh) - bench_median(render);
    state.counters["goal_us"] = 1000;
}
BENCHMARK(BM_FullRefreshOwnWork)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_RefreshWithoutFullRedraw(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    on_the_main_map([&] {
        gvm_hmi_set_full_redraw(1);
        gvm_hmi_map_refresh(k_x, k_y, 0, 0);
        for (auto _ : state) {
            gvm_hmi_set_full_redraw(0);
            const auto t0 = std::chrono::steady_clock::now();
            gvm_hmi_map_refresh(k_x, k_y, 0, 0);
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["median_us"] = bench_median(us);
    bench_latency_counters(state, us);
    state.counters["goal_us"] = 200;
}
BENCHMARK(BM_RefreshWithoutFullRedraw)->Unit(benchmark::kMicrosecond)->Iterations(k_rounds);

// The 15 buttons of the two blocks brought up to date and drawn (all of
// them: a full repaint).
void BM_UpdateAndDrawTheButtons(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    on_the_main_map([&] {
        gvm_hmi_clear_buttons();
        gvm_hmi_layout_common_map_buttons(GVM_SCREEN_MAIN_MAP, 0);
        gvm_hmi_layout_view_buttons(GVM_MAP_COMMON_BUTTONS);
        gvm_hmi_set_volume_bar_visible(1);
        gvm_hmi_show_zoom_bar(1);
        constexpr int16_t k_buttons = 15;  // both blocks
        gvm_button_list list{k_buttons, gvm_hmi_button(0)};
        for (auto _ : state) {
            gvm_hmi_set_full_redraw(1);
            const auto t0 = std::chrono::steady_clock::now();
            gvm_hmi_update_common_map_buttons(0);
            gvm_hmi_draw_buttons(&list);
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["median_us"] = bench_median(us);
    bench_latency_counters(state, us);
    state.counters["goal_us"] = 300;
}
BENCHMARK(BM_UpdateAndDrawTheButtons)->Unit(benchmark::kMicrosecond)->Iterations(k_rounds);

}  // namespace
