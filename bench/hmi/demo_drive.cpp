// The demonstration drive at 800x480 over the demo city, in a run of the
// program: a frame of 650500 at speed level 5 (a step of the drive and the
// screen drawn, as the step request's handler does; goal: under 16 ms); a
// worker request's round trip from the worker's send to its return, the
// user-interface thread answering it (goal: under 1 ms); the off-track
// warning's comparison of the car with the 1000 points of a track it is
// far from (goal: under 50 us).  GVM_BENCH_KIT names a demo kit to use;
// without it one is made first.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/hmi/map_bench_run.h"
#include "bench/latency_counters.h"
#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/guidance_queries.h"
#include "hmi/screens/map/demo/demo_drive.h"
#include "hmi/screens/map/demo/demo_screen.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/track_warning.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "platform/platform.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

constexpr int k_rounds = 200;

const std::string& kit() { return bench_demo_kit("demo-drive"); }

// The demo route planned from its start through its via point.
bool plan_demo_route() {
    bench_set_demo_route_points();
    gvm_settings* s = gvm_hmi_get_settings();
    s->junction_photo_option = 1;
    s->junction_partner_option = 0;
    gvm_hmi_plan_route(GVM_SCREEN_MAIN_MAP, 0);
    return gvm_rg_get_maneuver_count(gvm_hmi_get_app_context()) > 0;
}

}  // namespace

// 650500 at level 5 (interval 8: speed 50, advance 20): each round a step
// of the drive and the frame, from the step to the presented frame.
void BM_DemoFrameLevel5(benchmark::State& state) {
    if (kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bool ok = false;
    bench_on_the_main_map(kit(), 3, [&] {
        gvm_hmi_get_settings()->ask_resume_navigation = 0;
        if (!plan_demo_route()) return;
        // The screen as its entry lays it out, without the worker: the
        // steps come from here.
        gvm_hmi_set_current_screen(GVM_SCREEN_MAP_BROWSE);
        gvm_hmi_demo_drive_layout();
        gvm_hmi_demo_screen_state().level = GVM_DEMO_LEVELS;
        gvm_hmi_get_settings()->sim_interval = GVM_DEMO_FASTEST_INTERVAL;
        gvm_hmi_get_nav_state()->simulation = GVM_SIM_DRIVE;
        if (gvm_rg_demo_start() != 0) return;
        ok = true;
        for (auto _ : state)
            for (int i = 0; i < k_rounds; ++i) {
                int32_t band = 0;
                const auto t0 = std::chrono::steady_clock::now();
                if (gvm_rg_demo_step(gvm_hmi_demo_speed(), gvm_hmi_demo_step_advance(), &band) != 0) {
                    gvm_rg_demo_stop();
                    gvm_rg_demo_start();
                }
                gvm_hmi_demo_drive_draw();
                us.push_back(bench_us_since(t0));
            }
        gvm_rg_demo_stop();
        gvm_hmi_get_nav_state()->simulation = GVM_SIM_LIVE;
    });
    if (!ok) return state.SkipWithError("the demo route could not be driven");
    bench_goal_counters(state, us, 16000);
}
BENCHMARK(BM_DemoFrameLevel5)->Unit(benchmark::kMillisecond)->Iterations(1);

namespace {

intptr_t answer_requests(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (m == PLAT_WM_APP_REQUEST) {
        if (auto* r = reinterpret_cast<gvm_worker_request*>(lp)) r->result = 0;
        return 0;
    }
    if (m == PLAT_WM_CLOSE) plat_post_quit(0);
    return plat_def_window_proc(w, m, wp, lp);
}

}  // namespace

// A worker thread sending requests to a window whose user-interface thread
// waits for messages, as the drive's steps do (the handler's own work
// aside): from the send to its return.
void BM_RequestRoundTrip(benchmark::State& state) {
    char tmpl[] = "/tmp/gvm-bench-demo-XXXXXX";
    if (!mkdtemp(tmpl)) return state.SkipWithError("no folder");
    plat_config cfg;
    cfg.backend = "headless";
    cfg.data_dir = tmpl;
    cfg.runtime_dir = tmpl;
    if (plat_init(&cfg) != 0) return state.SkipWithError("no platform");
    plat_window* win = plat_create_window("BENCH", "bench", answer_requests);
    std::vector<double> us;
    for (auto _ : state) {
        std::thread worker([&] {
            for (int i = 0; i < 1000; ++i) {
                gvm_worker_request r{};
                const auto t0 = std::chrono::steady_clock::now();
                plat_send_message(win, PLAT_WM_APP_REQUEST, GVM_DEMO_REQUEST_STEP, reinterpret_cast<intptr_t>(&r));
                us.push_back(bench_us_since(t0));
            }
            plat_post_message(win, PLAT_WM_CLOSE, 0, 0);
        });
        plat_msg m;
        while (plat_get_message(&m, 0, 0)) plat_dispatch_message(&m);
        worker.join();
    }
    plat_shutdown();
    std::filesystem::remove_all(tmpl);
    bench_goal_counters(state, us, 1000);
}
BENCHMARK(BM_RequestRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(1);

// A track of 1000 points 50 m apart, the car 10 km from all of them: every
// point is compared.
void BM_OffTrackComparison(benchmark::State& state) {
    auto track = std::make_unique<gvm_gps_track>();
    *track = {};
    track->count = GVM_GPS_TRACK_POINTS;
    for (int i = 0; i < GVM_GPS_TRACK_POINTS; ++i) track->points[i] = {410600000 + 1800 * i, 81160000};
    int32_t car_y = 81160000 + 320000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(car_y);
        benchmark::DoNotOptimize(gvm_hmi_near_track(*track, 410600000, car_y));
    }
    state.counters["goal_us"] = 50;
}
BENCHMARK(BM_OffTrackComparison)->Unit(benchmark::kMicrosecond);
