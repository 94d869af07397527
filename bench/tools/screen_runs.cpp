// The screen test runner: a 20-step file with start-up and 5 frames at
// 800x480 (goal: under 2 s), and what the draw log and the screen trace add
// to a frame (goal: under 5 %).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/program_run.h"
#include "engine/base/raster/draw_log.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "platform/platform.h"
#include "platform/script.h"
#include "shell/start/shell_state.h"
#include "tools/datakit/lib/datakit.h"
#include "tools/screens/lib/runner.h"

namespace {

namespace fs = std::filesystem;

// Times the screen test runner as a whole, and the recorders within a running program. The first
// benchmark parses a fixed script once, then has the runner play it against the demo kit in each
// pass and stops as soon as a run fails. The second starts the program on the same kit and redraws
// one screen over and over, with or without the draw log and the screen trace hooked in through
// global pointers. Both skip when the kit's path is empty.
const std::string& kit() { return bench_demo_kit("screens"); }

const char* const k_twenty_steps =
    "expect-screen 870000\n"
    "frame disclaimer\n"
    "wait 200\n"
    "tap 0\n"
    "expect-screen 650100 870000 -\n"
    "wait 200\n"
    "frame map\n"
    "tap 9\n"
    "expect-screen 770000 650100 -\n"
    "frame menu\n"
    "key RETURN\n"
    "expect-screen 650100\n"
    "wait 500\n"
    "frame map-again\n"
    "tap 9\n"
    "expect-screen 770000\n"
    "key ESCAPE\n"
    "expect-screen 650100\n"
    "wait 3000\n"
    "frame map-later\n";

void BM_TwentyStepRun(benchmark::State& state) {
    if (kit().empty()) {
        state.SkipWithError("no demo kit");
        return;
    }
    screens::steps_file f;
    std::string error;
    if (!screens::read_steps(k_twenty_steps, "bench.steps", &f, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    screens::run_options o;
    o.kit = kit();
    o.out = kit() + "-out";
    for (auto _ : state) {
        screens::size_run r;
        // A run fails either by a false return or by returning true with r.ok unset, so the
        // message joins the texts of both places.
        if (!screens::run_steps(f, o, &r, &error) || !r.ok) {
            state.SkipWithError((error + r.error).c_str());
            return;
        }
    }
    state.counters["goal_ms"] = 2000;
}
BENCHMARK(BM_TwentyStepRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// Redraws of one screen in full, in a run of the program: without the
// recorders (arg 0) and with both (arg 1).  Screen: the disclaimer (texts)
// or the main map.
void BM_FrameWithDrawLog(benchmark::State& state) {
    if (kit().empty()) {
        state.SkipWithError("no demo kit");
        return;
    }
    const bool logged = state.range(0) == 1;
    const bool map = state.range(1) == 1;
    size_t items = 0;
    // The callbacks just add one to items through the user pointer, so the figure shows the cost
    // of calling the hooks, not of storing what they report.
    gvm_draw_recorder recorder{
        &items, [](void* u, int, const char16_t*, const gvm_rect&, const gvm_rect*) { ++*static_cast<size_t*>(u); },
        [](void* u, int, uint32_t, const gvm_rect&) { ++*static_cast<size_t*>(u); },
        [](void* u, int, const gvm_rect&, uint32_t) { ++*static_cast<size_t*>(u); }};
    // These callbacks are empty: items_per_frame counts the draw log's calls alone.
    gvm_screen_trace trace{&items, [](void*, int32_t, int32_t) {}, [](void*, int32_t, int32_t, int32_t) {},
                           [](void*, uint32_t) {}};
    bench_program_run(kit(), [&] {
        // The screen is chosen before the recorders go in, so nothing drawn by the switch could
        // enter the count.
        if (map) gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
        gvm_draw_log = logged ? &recorder : nullptr;
        gvm_hmi_screen_trace = logged ? &trace : nullptr;
        for (auto _ : state) {
            gvm_hmi_set_full_redraw(1);
            gvm_hmi_redraw_screen();
        }
        // Both recorders live on this function's stack. The globals must be cleared before it
        // returns, or later drawing would call through dangling pointers.
        gvm_draw_log = nullptr;
        gvm_hmi_screen_trace = nullptr;
    });
    if (logged)
        state.counters["items_per_frame"] = static_cast<double>(items) / static_cast<double>(state.iterations());
}
// Four runs; compare logged 1 with logged 0 at the same map value to get the recorders' share.
BENCHMARK(BM_FrameWithDrawLog)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"logged", "map"})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace
