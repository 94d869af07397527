// The history track screens at 800x480 over the demo city, in a run of the
// program: a frame of the track map 650200 with a shown track of 1000 points
// (goal: under 16 ms) and the track list 770602 opened over five tracks and
// drawn (goal: under 10 ms).  GVM_BENCH_KIT names a demo kit to use;
// without it one is made first.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/hmi/map_bench_run.h"
#include "bench/latency_counters.h"
#include "device/fix/fix_handling.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "shell/params/user_data.h"

namespace {

constexpr int32_t k_x = 410600000, k_y = 81160000;
constexpr int16_t k_level = 3;  // 1:20000
constexpr int k_rounds = 100;

const std::string& tracks_kit() { return bench_demo_kit("tracks"); }

// Five stored tracks of 1000 points zig-zagging over the screen (steps of
// about 60 m); the first is shown.
void put_tracks() {
    uint8_t* tracks = gvm_hmi_stored_tracks();
    if (!tracks) return;
    for (int k = 0; k < GVM_HISTORY_TRACKS; ++k) {
        auto* t = reinterpret_cast<gvm_gps_track*>(tracks + sizeof(gvm_gps_track) * static_cast<size_t>(k));
        std::memset(t, 0, sizeof *t);
        t->count = GVM_GPS_TRACK_POINTS;
        t->flag = k == 0 ? 1 : 0;
        const char16_t name[] = u"轨迹";
        std::memcpy(t->name, name, sizeof name);
        t->name[2] = static_cast<char16_t>(u'1' + k);
        for (int i = 0; i < GVM_GPS_TRACK_POINTS; ++i)
            t->points[i] = {k_x - 30000 + (i % 100) * 600, k_y - 20000 + (i / 100) * 4000 + (i % 2) * 500 + k * 100};
    }
    gvm_hmi_user_data().track_count = GVM_HISTORY_TRACKS;
    std::memcpy(gvm_hmi_user_data().displayed_track.data(), tracks, sizeof(gvm_gps_track));
}

void BM_TrackMapFrame(benchmark::State& state) {
    if (tracks_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bench_on_the_main_map(tracks_kit(), k_level, [&] {
        put_tracks();
        gvm_hmi_track_state().current = 0;
        gvm_hmi_track_map_enter_from(GVM_SCREEN_TRACK_LIST, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_MAP);
        for (auto _ : state) {
            // Every frame draws the map anew, as after a fix that moved it.
            gvm_hmi_get_settings()->map_changed = 1;
            const auto t0 = std::chrono::steady_clock::now();
            gvm_hmi_track_map_draw(nullptr);
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["median_ms"] = bench_median(us) / 1000;
    bench_latency_counters(state, us);
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_TrackMapFrame)->Unit(benchmark::kMillisecond)->Iterations(k_rounds);

void BM_TrackListOpened(benchmark::State& state) {
    if (tracks_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bench_on_the_main_map(tracks_kit(), k_level, [&] {
        put_tracks();
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            gvm_hmi_set_current_screen(GVM_SCREEN_TRACK_LIST);
            gvm_hmi_track_list_enter_from(GVM_SCREEN_MAIN_MENU, 0);
            gvm_hmi_track_list_draw(nullptr);
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["median_ms"] = bench_median(us) / 1000;
    bench_latency_counters(state, us);
    state.counters["goal_ms"] = 10;
}
BENCHMARK(BM_TrackListOpened)->Unit(benchmark::kMillisecond)->Iterations(k_rounds);

}  // namespace
