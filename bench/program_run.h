#pragma once
// A run of the whole program in the benchmark's process: the demo data kit
// (made once per process), the headless display, and a body run at the
// program's first idle moment, after which the program quits.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/script.h"
#include "shell/start/shell_state.h"
#include "tools/datakit/lib/datakit.h"
#include "tools/screens/lib/runner.h"

namespace program_bench {

// The demo kit, made once per process ("" when it could not be made).
inline const std::string& demo_kit() {
    static const std::string dir = [] {
        const std::string d = "/tmp/gvm-bench-kit-" + std::to_string(getpid());
        std::string error, log;
        if (!datakit_build(d, &error, &log)) return std::string();
        return d;
    }();
    return dir;
}

// Starts the program on the demo kit at 800 x 480 and runs `body` at its
// first idle moment.
inline void at_first_idle(benchmark::State& state, const std::function<void()>& body) {
    if (demo_kit().empty()) {
        state.SkipWithError("no demo kit");
        return;
    }
    char tmpl[] = "/tmp/gvm-bench-run-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    plat_config cfg;
    cfg.backend = "headless";
    cfg.width = 800;
    cfg.height = 480;
    cfg.data_dir = demo_kit();
    cfg.program_dir = screens::own_folder();
    cfg.runtime_dir = tmpl;
    cfg.start_time = 0;
    bool done = false;
    gvm_plat::set_script_driver({[&](uint64_t now, bool idle, std::vector<gvm_plat::script_event>* more) {
                                     if (!idle || done) return;
                                     done = true;
                                     body();
                                     gvm_plat::script_event e{};
                                     e.time = now + 1;
                                     e.op = gvm_plat::script_op::quit;
                                     more->push_back(e);
                                 },
                                 {}});
    if (plat_init(&cfg) == 0) {
        gvm_hmi_dll_main(nullptr);
        plat_shutdown();
    }
    gvm_plat::set_script_driver({});
    std::filesystem::remove_all(tmpl);
}

}  // namespace program_bench
