#pragma once
// A run of the program in this process over a data kit, headless (at
// width x height when given): `at_idle` runs once the program first waits
// with nothing queued, then the program quits.  `bench_demo_kit` gives the
// kit such runs share.
#include <stdlib.h>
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

// The demo kit the environment's GVM_BENCH_KIT names, or one made once per
// process under /tmp named by `name` ("" when it could not be made).
inline const std::string& bench_demo_kit(const char* name) {
    static const std::string dir = [name] {
        if (const char* given = getenv("GVM_BENCH_KIT")) return std::string(given);
        const std::string d = std::string("/tmp/gvm-bench-") + name + "-" + std::to_string(getpid());
        std::string error, log;
        return datakit_build(d, &error, &log) ? d : std::string();
    }();
    return dir;
}

inline void bench_program_run(const std::string& kit, const std::function<void()>& at_idle, int width = 0,
                              int height = 0) {
    char tmpl[] = "/tmp/gvm-bench-run-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    plat_config cfg;
    cfg.backend = "headless";
    if (width > 0 && height > 0) {
        cfg.width = width;
        cfg.height = height;
    }
    cfg.data_dir = kit;
    cfg.program_dir = screens::own_folder();
    cfg.runtime_dir = tmpl;
    cfg.start_time = 0;
    bool done = false;
    gvm_plat::set_script_driver({[&](uint64_t now, bool idle, std::vector<gvm_plat::script_event>* more) {
                                     if (!idle || done) return;
                                     done = true;
                                     at_idle();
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
