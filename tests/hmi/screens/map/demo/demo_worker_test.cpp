// The demonstration drive's worker loop over a scripted program: the
// requests it sends and when (a clock of the test's own that only its sleeps
// move), the speed of the steps, the loop restart, the pauses, the stop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/base/records/app_records.h"
#include "hmi/screens/map/demo/demo_drive.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"

namespace {

// Runs the worker loop on the test's own thread against a scripted partner and compares the
// requests it sends, and their times, with exact lists. The loop reaches the partner only through
// a table of callbacks: sending logs the request and answers it, sleeping moves the clock and
// fires the test's timed actions, and two queries report the stop and the foreground. Since
// nothing but a sleep moves the clock, the times do not depend on the machine. A test sets up the
// script first, then runs the loop to its end, then reads the log.
struct worker_sent {
    uint16_t code;
    uint32_t at;
    int32_t x, y;
};

// The program the worker talks to: answers each request as a scripted
// handler says, runs the test's actions when the clock reaches them.
struct worker_program {
    uint32_t now = 0;
    std::vector<worker_sent> sent;
    bool stop = false;
    bool foreground = true;
    int steps_to_end = 1000;  // the step that reaches the route's end (1 = the first)
    // Any value the test puts here answers the start request; 1 makes the worker give up before
    // its first step.
    int32_t start_result = 0;
    int steps = 0;
    // Each action fires when a sleep brings the clock to its time. The search looks for times
    // later than now, so an action at 0 would not run. An action must not add to this list,
    // because the list is being walked while it runs.
    std::vector<std::pair<uint32_t, std::function<void()>>> actions;
    // A safety net: a loop that never ends fails the test instead of hanging.
    uint32_t limit_ms = 600000;

    gvm_demo_worker_env env() {
        // The callbacks capture nothing and find the program through the user pointer, so the
        // program has to outlive the run.
        gvm_demo_worker_env e;
        e.user = this;
        e.send = [](void* u, uint16_t code, gvm_worker_request* r) {
            auto* p = static_cast<worker_program*>(u);
            // Logged before it is answered, with the position copied out of the worker's record at
            // the moment of sending.
            p->sent.push_back({code, p->now, r->x, r->y});
            if (code == GVM_DEMO_REQUEST_START) {
                r->result = p->start_result;
                // Each start begins a new lap, so steps_to_end counts from the start of the lap
                // and not of the whole run.
                p->steps = 0;
            }
            // The count goes up before the comparison: with steps_to_end at 4 the answers are 0,
            // 0, 0, 13, and 13 ends the lap.
            if (code == GVM_DEMO_REQUEST_STEP) r->result = ++p->steps >= p->steps_to_end ? 13 : 0;
            return true;
        };
        e.sleep = [](void* u, uint32_t ms) {
            auto* p = static_cast<worker_program*>(u);
            const uint32_t end = p->now + ms;
            // Moves from action to action instead of jumping to the end. A sleep from 200 to 400
            // with an action at 300 stops at 300, runs it, then goes on to 400; if the action sets
            // the stop, the clock stays at 300.
            while (p->now < end && !p->stop) {
                uint32_t next = end;
                for (const auto& [t, f] : p->actions)
                    if (t > p->now && t < next) next = t;
                p->now = next;
                for (const auto& [t, f] : p->actions)
                    if (t == p->now) f();
                if (p->now > p->limit_ms) p->stop = true;
            }
            // False tells the worker that the sleep was cut short by the stop.
            return !p->stop;
        };
        e.stopping = [](void* u) { return static_cast<worker_program*>(u)->stop; };
        e.foreground = [](void* u) { return static_cast<worker_program*>(u)->foreground; };
        return e;
    }

    std::vector<uint16_t> codes() const {
        std::vector<uint16_t> c;
        for (const worker_sent& s : sent) c.push_back(s.code);
        return c;
    }
    std::vector<uint32_t> times_of(uint16_t code) const {
        std::vector<uint32_t> t;
        for (const worker_sent& s : sent)
            if (s.code == code) t.push_back(s.at);
        return t;
    }
};

class DemoWorker : public ::testing::Test {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    gvm_app_context* before = nullptr;
    worker_program program;

    void SetUp() override {
        before = gvm_hmi_get_app_context();
        ctx->settings = settings.get();
        gvm_hmi_set_app_context(ctx.get());
        gvm_hmi_set_current_screen(GVM_SCREEN_MAP_BROWSE);
        gvm_hmi_map_browse_word() = 0;
        // Has to follow the installation of the context, since the publish call takes no argument
        // and must find these settings through it.
        interval(200);
        gvm_hmi_demo_shared().saved_x = 410620950;
        gvm_hmi_demo_shared().saved_y = 81169564;
    }
    void TearDown() override {
        gvm_hmi_map_browse_word() = 0;
        gvm_hmi_set_app_context(before);
    }
    // Writes the settings and publishes them in one go, so it also works from a timed action in
    // the middle of a run. Leaving out the second argument turns the repeat off.
    void interval(int16_t ms, uint16_t loop = 0) {
        settings->sim_interval = ms;
        settings->demo_drive_repeat = loop;
        gvm_hmi_publish_demo_settings();
    }
    void run() { gvm_hmi_demo_run(program.env()); }
};

TEST_F(DemoWorker, ARefusedStartEndsAtOnceAtTheSavedPosition) {
    program.start_result = 1;
    run();
    // An assertion, because the lines below index the second request.
    ASSERT_EQ(program.codes(), (std::vector<uint16_t>{GVM_DEMO_REQUEST_START, GVM_DEMO_REQUEST_END}));
    EXPECT_EQ(program.sent[1].at, 0u);
    EXPECT_EQ(program.sent[1].x, 410620950);
    EXPECT_EQ(program.sent[1].y, 81169564);
    EXPECT_TRUE(gvm_hmi_demo_shared().start_failed.load());
}

TEST_F(DemoWorker, StepsComeOneIntervalApartAndTheRouteEndEndsTheDrive) {
    program.steps_to_end = 4;
    run();
    EXPECT_EQ(program.codes(), (std::vector<uint16_t>{GVM_DEMO_REQUEST_START, GVM_DEMO_REQUEST_STEP, GVM_DEMO_REQUEST_STEP,
                                                      GVM_DEMO_REQUEST_STEP, GVM_DEMO_REQUEST_STEP,
                                                      GVM_DEMO_REQUEST_END}));
    EXPECT_EQ(program.times_of(GVM_DEMO_REQUEST_STEP), (std::vector<uint32_t>{0, 200, 400, 600}));
    // The end after the pause that follows the last step.
    EXPECT_EQ(program.times_of(GVM_DEMO_REQUEST_END), (std::vector<uint32_t>{800}));
    EXPECT_FALSE(gvm_hmi_demo_shared().start_failed.load());
}

TEST_F(DemoWorker, ANewIntervalTakesEffectAtTheNextPause) {
    program.steps_to_end = 4;
    // At 300 the worker is in the pause from 200 to 400, which keeps its length; the pause after
    // the step at 400 is the first of 8, giving 408.
    program.actions.push_back({300, [this] { interval(8); }});
    run();
    EXPECT_EQ(program.times_of(GVM_DEMO_REQUEST_STEP), (std::vector<uint32_t>{0, 200, 400, 408}));
}

TEST_F(DemoWorker, TheLoopStartsOverTwoSecondsAfterTheRouteEnd) {
    interval(200, 1);
    program.steps_to_end = 2;
    // With two steps to a lap, the steps at 0 and 200 lead to the loop request at 400 and a new
    // start at 2400. The second lap does the same, with its loop request at 2800 and a start at
    // 4800, and the stop at 5000 ends the third.
    program.actions.push_back({5000, [this] { program.stop = true; }});
    run();
    const std::vector<uint16_t> first = {GVM_DEMO_REQUEST_START, GVM_DEMO_REQUEST_STEP, GVM_DEMO_REQUEST_STEP,
                                         GVM_DEMO_REQUEST_LOOP, GVM_DEMO_REQUEST_START, GVM_DEMO_REQUEST_STEP};
    const std::vector<uint16_t> codes = program.codes();
    ASSERT_GE(codes.size(), first.size());
    EXPECT_EQ(std::vector<uint16_t>(codes.begin(), codes.begin() + 6), first);
    EXPECT_EQ(program.times_of(GVM_DEMO_REQUEST_LOOP).front(), 400u);
    EXPECT_EQ(program.times_of(GVM_DEMO_REQUEST_START), (std::vector<uint32_t>{0, 2400, 4800}));
    EXPECT_EQ(program.codes().back(), GVM_DEMO_REQUEST_END);
}

TEST_F(DemoWorker, InTheBackgroundStepsComeEvery600ms) {
    // A short interval makes the difference visible: without the background rule the steps would
    // come at 0, 8 and 16.
    interval(8);
    program.foreground = false;
    program.steps_to_end = 3;
    run();
    EXPECT_EQ(program.times_of(GVM_DEMO_REQUEST_STEP), (std::vector<uint32_t>{0, 600, 1200}));
}

TEST_F(DemoWorker, BrowsingAndAnotherScreenHoldTheDrive) {
    program.steps_to_end = 5;
    // The pause that began at 0 is not affected, so the step at 200 still comes. The flag is
    // cleared at 1000, and the pause beginning then leads to the step at 1200.
    program.actions.push_back({100, [] { gvm_hmi_map_browse_word() = 1; }});
    program.actions.push_back({1000, [] { gvm_hmi_map_browse_word() = 0; }});
    program.actions.push_back({1300, [] { gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU); }});
    program.actions.push_back({2000, [] { gvm_hmi_set_current_screen(GVM_SCREEN_MAP_BROWSE); }});
    run();
    // Each pause reads the flag and the screen as it begins: held from the
    // pause after the step at 200 until one begins with the flag clear, and
    // again from the pause after the step at 1400 while the menu is shown.
    EXPECT_EQ(program.times_of(GVM_DEMO_REQUEST_STEP), (std::vector<uint32_t>{0, 200, 1200, 1400, 2200}));
}

TEST_F(DemoWorker, AStopDuringAPauseSendsTheEndAndLeaves) {
    // This falls inside the pause from 400 to 600, so an end logged at 500 shows that the worker
    // did not sit the pause out.
    program.actions.push_back({500, [this] { program.stop = true; }});
    run();
    EXPECT_EQ(program.times_of(GVM_DEMO_REQUEST_STEP), (std::vector<uint32_t>{0, 200, 400}));
    EXPECT_EQ(program.codes().back(), GVM_DEMO_REQUEST_END);
    EXPECT_EQ(program.times_of(GVM_DEMO_REQUEST_END), (std::vector<uint32_t>{500}));
}

TEST_F(DemoWorker, TheFastestIntervalStepsFurther) {
    struct row {
        int16_t interval;
        int speed, advance;
    };
    for (const row& r : {row{8, 50, 20}, row{40, 25, 15}, row{200, 25, 15}, row{1000, 25, 15}, row{5000, 25, 15}}) {
        // Written without publishing, so the speed and the advance must follow the settings
        // themselves. Only the interval of 8 gets the larger pair.
        settings->sim_interval = r.interval;
        EXPECT_EQ(gvm_hmi_demo_speed(), r.speed) << r.interval;
        EXPECT_EQ(gvm_hmi_demo_step_advance(), r.advance) << r.interval;
    }
}

}  // namespace
