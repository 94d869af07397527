// The screen test runner: a 20-step file with start-up and 5 frames at
// 800x480 (goal: under 2 s), what the draw log and the screen trace add
// to a frame (goal: under 5 %), and the journey of
// tests/screens/steps/journey.steps at 800x480 (goal: under 10 s of real
// time for its virtual hours) with each screen's switch, from the input to
// the presented frame (goal: under 30 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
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
        if (!screens::run_steps(f, o, &r, &error) || !r.ok) {
            state.SkipWithError((error + r.error).c_str());
            return;
        }
    }
    state.counters["goal_ms"] = 2000;
}
BENCHMARK(BM_TwentyStepRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// The journey from start-up to arrival, three starts of the program with
// the replayed drive between them.  Its switches: the input steps after
// which another screen is current, each timed from the input handed over to
// the program waiting again with the new screen's frame presented (the
// route planning that some switches start included, and with the screen
// transitions on (arg 1, the settings' default) the transition's frames
// too); the slowest switch into each screen is printed.
void BM_Journey(benchmark::State& state) {
    if (kit().empty()) {
        state.SkipWithError("no demo kit");
        return;
    }
    std::string text;
    const std::string path = std::string(GVM_BENCH_SOURCE_DIR) + "/tests/screens/steps/journey.steps";
    {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    if (state.range(0) == 0) text = "preset setting transition_effects 0\n" + text;
    screens::steps_file f;
    std::string error;
    if (text.empty() || !screens::read_steps(text, path, &f, &error)) {
        state.SkipWithError(("cannot read " + path + " " + error).c_str());
        return;
    }
    screens::run_options o;
    o.kit = kit();
    o.out = kit() + "-journey";
    screens::size_run r;
    for (auto _ : state) {
        r = {};
        if (!screens::run_steps(f, o, &r, &error) || !r.ok) {
            state.SkipWithError((error + r.error).c_str());
            return;
        }
    }
    std::map<int32_t, uint64_t> slowest;  // screen -> microseconds
    int32_t before = -1;
    for (const screens::step_record& s : r.steps) {
        const bool input = s.step.rfind("tap ", 0) == 0 || s.step.rfind("key ", 0) == 0 ||
                           s.step.rfind("pen ", 0) == 0 || s.step.rfind("tap-map ", 0) == 0;
        if (input && s.screen != before) slowest[s.screen] = std::max(slowest[s.screen], s.real_us);
        if (s.step != "restart") before = s.screen;
    }
    uint64_t worst = 0;
    int32_t worst_screen = -1;
    for (const auto& [screen, us] : slowest) {
        std::printf("journey (transitions %s): switch into %d: %.1f ms\n", state.range(0) ? "on" : "off", screen,
                    static_cast<double>(us) / 1000.0);
        if (us > worst) {
            worst = us;
            worst_screen = screen;
        }
    }
    state.counters["goal_ms"] = 10000;
    state.counters["switches"] = static_cast<double>(slowest.size());
    state.counters["slowest_switch_ms"] = static_cast<double>(worst) / 1000.0;
    state.counters["slowest_switch_screen"] = worst_screen;
    state.counters["switch_goal_ms"] = 30;
    state.counters["prompts"] = static_cast<double>(r.sounds.size());
}
BENCHMARK(BM_Journey)->Arg(1)->Arg(0)->ArgName("transitions")->Unit(benchmark::kMillisecond)->Iterations(3);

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
    gvm_draw_recorder recorder{
        &items, [](void* u, int, const char16_t*, const gvm_rect&, const gvm_rect*) { ++*static_cast<size_t*>(u); },
        [](void* u, int, uint32_t, const gvm_rect&) { ++*static_cast<size_t*>(u); },
        [](void* u, int, const gvm_rect&, uint32_t) { ++*static_cast<size_t*>(u); }};
    gvm_screen_trace trace{&items, [](void*, int32_t, int32_t) {}, [](void*, int32_t, int32_t, int32_t) {},
                           [](void*, uint32_t) {}};
    bench_program_run(kit(), [&] {
        if (map) gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
        gvm_draw_log = logged ? &recorder : nullptr;
        gvm_hmi_screen_trace = logged ? &trace : nullptr;
        for (auto _ : state) {
            gvm_hmi_set_full_redraw(1);
            gvm_hmi_redraw_screen();
        }
        gvm_draw_log = nullptr;
        gvm_hmi_screen_trace = nullptr;
    });
    if (logged)
        state.counters["items_per_frame"] = static_cast<double>(items) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameWithDrawLog)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"logged", "map"})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace
