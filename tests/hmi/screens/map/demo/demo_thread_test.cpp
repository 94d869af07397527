// The demonstration drive's worker on its own thread against a headless
// window that answers its requests: the steps land on the same ticks of the
// virtual clock in every run, and the worker ends without a dead-lock when
// the user-interface thread stops it (joined outside a request) and when an
// end request's handler only marks the stop (the worker waits in that very
// request).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/sys_port.h"
#include "hmi/screens/map/demo/demo_drive.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window.h"
#include "platform/clock_hold.h"
#include "platform/platform.h"
#include "tests/platform/plat_fixture.h"

namespace {

struct thread_request {
    uint16_t code;
    uint32_t tick;
};

class DemoThread : public plat_test::headless_window {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    gvm_app_context* before = nullptr;
    std::vector<thread_request> seen;  // UI thread only
    int steps_to_end = 1000;
    int steps = 0;
    void* worker = nullptr;

    void SetUp() override {
        headless_window::SetUp();
        before = gvm_hmi_get_app_context();
        ctx->settings = settings.get();
        gvm_hmi_set_app_context(ctx.get());
        gvm_hmi_set_main_window(win);
        gvm_hmi_set_current_screen(GVM_SCREEN_MAP_BROWSE);
        gvm_hmi_map_browse_word() = 0;
        settings->sim_interval = 200;
        gvm_hmi_publish_demo_settings();
    }
    void TearDown() override {
        gvm_sys_stop_worker_thread(1);
        gvm_hmi_set_main_window(nullptr);
        gvm_hmi_set_app_context(before);
        headless_window::TearDown();
    }

    // The handler's part the worker relies on; the end request marks the
    // stop as the real handler's stop does inside a request.
    void answer(uintptr_t code, intptr_t record) {
        auto* r = reinterpret_cast<gvm_worker_request*>(record);
        seen.push_back({static_cast<uint16_t>(code), plat_tick_ms()});
        if (code == GVM_DEMO_REQUEST_START) steps = 0;
        if (code == GVM_DEMO_REQUEST_STEP) r->result = ++steps >= steps_to_end ? 13 : 0;
        if (code == GVM_DEMO_REQUEST_END) {
            ASSERT_TRUE(plat_in_send_message());
            plat_atomic_store(gvm_sys_worker_stop_flag(), 1);
            plat_post_quit(0);
        }
    }

    void start_worker() {
        plat_test::recorder::hook = [this](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
            if (m == PLAT_WM_APP_REQUEST) {
                answer(wp, lp);
                return 0;
            }
            return plat_def_window_proc(w, m, wp, lp);
        };
        gvm_sys_set_worker_routine(gvm_hmi_demo_thread);
        plat_clock_hold();
        worker = gvm_sys_start_worker_thread(1, nullptr, nullptr);
        ASSERT_NE(worker, nullptr);
    }

    std::vector<uint32_t> ticks_of(uint16_t code) const {
        std::vector<uint32_t> t;
        for (const thread_request& r : seen)
            if (r.code == code) t.push_back(r.tick);
        return t;
    }
};

void stop_from_the_ui(plat_window*, uint32_t, uintptr_t, uint32_t) {
    gvm_sys_stop_worker_thread(1);
    plat_post_quit(0);
}

TEST_F(DemoThread, StepsLandOnTheIntervalsAndTheRouteEndsItsRun) {
    steps_to_end = 5;
    start_worker();
    run_loop();
    EXPECT_EQ(ticks_of(GVM_DEMO_REQUEST_START), (std::vector<uint32_t>{0}));
    EXPECT_EQ(ticks_of(GVM_DEMO_REQUEST_STEP), (std::vector<uint32_t>{0, 200, 400, 600, 800}));
    EXPECT_EQ(ticks_of(GVM_DEMO_REQUEST_END), (std::vector<uint32_t>{1000}));
    // The stop only marked in the request: the worker ends after it, and the
    // join outside the request finds it gone.
    auto* t = static_cast<plat_thread*>(worker);
    for (int i = 0; i < 2000 && plat_thread_running(t); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(plat_thread_running(t));
}

TEST_F(DemoThread, AStopOnTheUiThreadEndsTheWorkerAtOnce) {
    // A timer between two steps stops the drive as the stop button does.
    plat_set_timer(win, 77, 1100, stop_from_the_ui);
    start_worker();
    run_loop();
    plat_kill_timer(win, 77);
    EXPECT_EQ(ticks_of(GVM_DEMO_REQUEST_STEP), (std::vector<uint32_t>{0, 200, 400, 600, 800, 1000}));
    // The worker left its pause for the stop and sent its end on the way
    // out, answered while the stop waited for it.
    EXPECT_EQ(ticks_of(GVM_DEMO_REQUEST_END), (std::vector<uint32_t>{1100}));
    EXPECT_LT(plat_tick_ms(), 1200u);
}

TEST_F(DemoThread, ScriptedInputOfTheSameTickComesAfterTheStep) {
    // A pen press at 400, the tick of a step: the step is answered first.
    steps_to_end = 4;
    plat_shutdown();
    const std::filesystem::path script = plat_test::out_dir("script") / "press.txt";
    std::ofstream(script) << "400 tap 10 10\n";
    start(script.string());
    gvm_hmi_set_main_window(win);
    start_worker();
    run_loop();
    const auto log = plat_test::recorder::of(PLAT_WM_LBUTTONDOWN);
    ASSERT_EQ(log.size(), 1u);
    size_t step_at_400 = 0, press = 0;
    {
        std::lock_guard lk(plat_test::recorder::mu);
        for (size_t i = 0; i < plat_test::recorder::log.size(); ++i) {
            const auto& s = plat_test::recorder::log[i];
            if (s.msg == PLAT_WM_APP_REQUEST && s.wparam == GVM_DEMO_REQUEST_STEP && s.tick == 400) step_at_400 = i;
            if (s.msg == PLAT_WM_LBUTTONDOWN) press = i;
        }
    }
    EXPECT_GT(step_at_400, 0u);
    EXPECT_LT(step_at_400, press);
}

TEST_F(DemoThread, InputAtTheTickOfAStepComesAfterThePauseWasDecided) {
    // A press at 400, the tick of a step, starts browsing: the step at 400
    // and the pause after it were decided before the press, so one more
    // step comes at 600 and the drive holds from there, on every run (the
    // worker reads the flag at its wake-ups, never while the press may be
    // handled).
    steps_to_end = 1000;
    plat_shutdown();
    const std::filesystem::path script = plat_test::out_dir("script") / "browse.txt";
    std::ofstream(script) << "400 down 10 10\n";
    start(script.string());
    gvm_hmi_set_main_window(win);
    plat_set_timer(win, 78, 1500, stop_from_the_ui);
    plat_test::recorder::hook = [this](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        if (m == PLAT_WM_LBUTTONDOWN) gvm_hmi_map_browse_word() = 1;
        if (m == PLAT_WM_APP_REQUEST) {
            answer(wp, lp);
            return 0;
        }
        return plat_def_window_proc(w, m, wp, lp);
    };
    gvm_sys_set_worker_routine(gvm_hmi_demo_thread);
    plat_clock_hold();
    worker = gvm_sys_start_worker_thread(1, nullptr, nullptr);
    ASSERT_NE(worker, nullptr);
    run_loop();
    plat_kill_timer(win, 78);
    gvm_hmi_map_browse_word() = 0;
    EXPECT_EQ(ticks_of(GVM_DEMO_REQUEST_STEP), (std::vector<uint32_t>{0, 200, 400, 600}));
    EXPECT_EQ(ticks_of(GVM_DEMO_REQUEST_END), (std::vector<uint32_t>{1500}));
}

}  // namespace
