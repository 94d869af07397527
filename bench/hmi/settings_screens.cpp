// The settings and start-up screens in a run of the program on the demo kit
// at 800x480: the disclaimer drawn whole and presented (goal: under 5 ms),
// and one key step on the main menu 770000, the focus moved with its hint
// and the screen redrawn and presented (goal: under 2 ms).
#include <benchmark/benchmark.h>

#include "bench/program_run.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/screens/screens.h"
#include "shell/events/dispatch.h"

namespace {

const std::string& kit() { return bench_demo_kit("settings-screens"); }

// Runs `body` once the program on the demo kit at 800x480 waits.
template <typename F>
void at_first_idle(benchmark::State& state, F body) {
    if (kit().empty()) {
        state.SkipWithError("no demo kit");
        return;
    }
    bench_program_run(kit(), body, 800, 480);
}

void BM_DisclaimerDrawn(benchmark::State& state) {
    at_first_idle(state, [&] {
        for (auto _ : state) {
            gvm_hmi_set_full_redraw(1);
            gvm_hmi_redraw_screen();
        }
    });
    state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_DisclaimerDrawn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keys 3 and 2 (down and up) in turn between the back button and trip
// planning, each dispatched as the window procedure does it.
void BM_MainMenuKeyStep(benchmark::State& state) {
    at_first_idle(state, [&] {
        gvm_hmi_main_menu_enter_from(GVM_SCREEN_MAIN_MAP, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
        gvm_hmi_redraw_screen();
        uint16_t key = 3;
        for (auto _ : state) {
            gvm_input_event ev{GVM_INPUT_KEY, key, 0, 0};
            gvm_hmi_dispatch_input(&ev);
            key = key == 3 ? 2 : 3;
        }
    });
    state.counters["goal_ms"] = 2;
}
BENCHMARK(BM_MainMenuKeyStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
