#pragma once
// A headless platform with its own folders under the test output folder,
// and a main window whose procedure records what it receives.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace plat_test {

struct seen {
    uint32_t msg;
    uintptr_t wparam;
    intptr_t lparam;
    uint32_t tick;
};

// An emptied folder of the running test: <output>/<area>/<suite.test>/<name>.
inline std::filesystem::path out_dir(const std::string& name, const std::string& area = "platform") {
    const char* o = std::getenv("GVM_TEST_OUT");
    std::filesystem::path base = o && *o ? o : std::filesystem::temp_directory_path() / "gvm-test-out";
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path p = base / area / (std::string(info->test_suite_name()) + "." + info->name()) / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// The window procedure of the fixture: records every message, then runs the
// test's own hook (if any) for it.
struct recorder {
    static inline std::mutex mu;
    static inline std::vector<seen> log;
    static inline std::function<intptr_t(plat_window*, uint32_t, uintptr_t, intptr_t)> hook;

    static intptr_t proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
        {
            std::lock_guard lk(mu);
            log.push_back({m, wp, lp, plat_tick_ms()});
        }
        if (hook) return hook(w, m, wp, lp);
        if (m == PLAT_WM_CLOSE) plat_post_quit(0);
        return plat_def_window_proc(w, m, wp, lp);
    }

    static std::vector<seen> of(uint32_t m) {
        std::lock_guard lk(mu);
        std::vector<seen> r;
        for (const seen& s : log)
            if (s.msg == m) r.push_back(s);
        return r;
    }
};

class headless_window : public ::testing::Test {
  protected:
    void start(const std::string& script = "") {
        root = out_dir("root");
        runtime = out_dir("run");
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        frames = out_dir("frames");
        plat_config c;
        c.backend = "headless";
        c.width = 320;
        c.height = 240;
        c.data_dir = root.string();
        c.runtime_dir = runtime.string();
        c.frame_dir = frames.string();
        c.script = script;
        ASSERT_EQ(plat_init(&c), 0);
        recorder::log.clear();
        recorder::hook = nullptr;
        win = plat_create_window("TEST_CLASS", "Test", &recorder::proc);
        ASSERT_NE(win, nullptr);
    }
    void SetUp() override { start(); }
    void TearDown() override {
        recorder::hook = nullptr;
        plat_shutdown();
    }

    // Fetches and dispatches until the quit message.
    void run_loop() {
        plat_msg m;
        while (plat_get_message(&m, 0, 0)) plat_dispatch_message(&m);
    }

    std::filesystem::path root, runtime, frames;
    plat_window* win = nullptr;
};

}  // namespace plat_test
