// The map overlays at 800x480 over the demo city at 1:20000, in a run of
// the program: 100 numbered pins and a shown track of 1000 points drawn
// (goal: under 2 ms), a location description from its cache (goal: under
// 1 us) and looked up anew (goal: under 50 us), a shield composed and drawn
// (goal: under 50 us).  GVM_BENCH_KIT names a demo kit to use; without it
// one is made first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/hmi/map_bench_run.h"
#include "bench/latency_counters.h"
#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "engine/render/view/view_convert.h"
#include "engine/render/view/view_record.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_scale.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "shell/params/user_data.h"
#include "tools/datakit/lib/datakit.h"

namespace {

constexpr int32_t k_x = 410600000, k_y = 81160000;
constexpr int16_t k_level = 3;  // 1:20000
constexpr int k_rounds = 400;
constexpr int k_pins = 100;
constexpr int k_track_points = 1000;

const std::string& overlay_kit() { return bench_demo_kit("map-overlays"); }

template <typename F>
void on_the_map(F measure) {
    bench_on_the_main_map(overlay_kit(), k_level, measure);
}

gvm_view_record view_of_the_map() { return bench_map_view_at(k_x, k_y, k_level); }

// 100 address-book points without an icon over the screen and one shown
// track of 1000 points zig-zagging across it (steps of about 60 m).
void put_pins_and_track() {
    uint8_t* points = gvm_hmi_user_points();
    uint8_t* tracks = gvm_hmi_stored_tracks();
    if (!points || !tracks) return;
    gvm_user_data& d = gvm_hmi_user_data();
    for (int i = 0; i < k_pins; ++i) {
        uint8_t* p = points + GVM_USER_POINT_SIZE * static_cast<size_t>(i);
        std::memset(p, 0, GVM_USER_POINT_SIZE);
        const int32_t x = k_x - 30000 + (i % 10) * 6000, y = k_y - 18000 + (i / 10) * 4000;
        std::memcpy(p + GVM_USER_POINT_X, &x, 4);
        std::memcpy(p + GVM_USER_POINT_Y, &y, 4);
    }
    d.user_point_count = k_pins;
    auto* t = reinterpret_cast<gvm_gps_track*>(tracks);
    std::memset(t, 0, sizeof *t);
    t->count = k_track_points;
    t->flag = 1;
    for (int i = 0; i < k_track_points; ++i)
        t->points[i] = {k_x - 30000 + (i % 100) * 600, k_y - 20000 + (i / 100) * 4000 + (i % 2) * 500};
    d.track_count = 1;
}

void BM_PinsAndTrack(benchmark::State& state) {
    if (overlay_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    on_the_map([&] {
        put_pins_and_track();
        const gvm_view_record v = view_of_the_map();
        const gvm_screen_rect_record screen{0, 0, 799, 479, 400, 240};
        const int16_t slot = static_cast<int16_t>(gvm_hmi_screen_slot());
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            gvm_hmi_draw_tracks(&v, &v.visible, &screen, 0, 0, slot);
            gvm_hmi_draw_user_points(&v, &v.visible, &screen, 0, 0, slot);
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["median_us"] = bench_median(us);
    bench_latency_counters(state, us);
    state.counters["goal_us"] = 2000;
}
BENCHMARK(BM_PinsAndTrack)->Unit(benchmark::kMicrosecond)->Iterations(k_rounds / 4);

// The description of a point the cache holds, and of points 20 km apart
// (each one a lookup).
void BM_DescribeLocation(benchmark::State& state) {
    if (overlay_kit().empty()) return state.SkipWithError("no demo kit");
    const bool cached = state.range(0) == 1;
    std::vector<double> us;
    on_the_map([&] {
        gvm_hmi_clear_location_caches();
        int32_t entered = 0;
        gvm_hmi_describe_location(k_x, k_y, 0, &entered);
        int i = 0;
        for (auto _ : state) {
            const int32_t y = cached ? k_y : k_y + (++i % 2) * 20000;
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(gvm_hmi_describe_location(k_x, y, 0, &entered));
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["median_us"] = bench_median(us);
    bench_latency_counters(state, us);
    state.counters["goal_us"] = cached ? 1 : 50;
}
BENCHMARK(BM_DescribeLocation)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(k_rounds);

void BM_ComposeAndDrawShield(benchmark::State& state) {
    if (overlay_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    on_the_map([&] {
        const int16_t slot = static_cast<int16_t>(gvm_hmi_screen_slot());
        char16_t label[64];
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            gvm_hmi_compose_road_label(u"G105", u"105国道", label, std::size(label));
            gvm_hmi_draw_centred_shield_text(u"G105", 300, 200, 400, 230, 0, 0, slot);
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["median_us"] = bench_median(us);
    bench_latency_counters(state, us);
    state.counters["goal_us"] = 50;
}
BENCHMARK(BM_ComposeAndDrawShield)->Unit(benchmark::kMicrosecond)->Iterations(k_rounds);

}  // namespace
