/*
 * Checks the message queue, sends between threads, timers and the virtual clock of the headless
 * platform, and the packing of pen positions. Each Queue test gets its own platform and window
 * from headless_window, posts or sends into it, then fetches messages itself or lets run_loop
 * dispatch them until a quit, and looks at what the recorder logged. A hook replaces the
 * recorder's default handling, so a test that installs one and runs a loop must post the quit
 * itself. Times are virtual milliseconds, so they are compared exactly.
 */
#include "plat_fixture.h"

#include <atomic>
#include <thread>

using namespace plat_test;

namespace {

class Queue : public headless_window {};

// Removes messages by peeking until none in the range is left and returns their ids in the order
// they came. They are not dispatched, so the recorder never sees them. A range of 0 to 0 means no
// filter.
std::vector<uint32_t> drain(uint32_t first, uint32_t last) {
    std::vector<uint32_t> got;
    plat_msg m;
    while (plat_peek_message(&m, first, last, true)) got.push_back(m.message);
    return got;
}

TEST_F(Queue, PostedMessagesComeInOrderBeforeQuitPaintAndTimers) {
    plat_show_window(win, 1);  // asks for a paint
    ASSERT_TRUE(plat_set_timer(win, 7, 1, nullptr));
    plat_sleep(5);  // the timer is due
    // Posted before the two user messages yet fetched after them. Paint, timer, quit and posts are
    // all pending before the first fetch, so the order seen is the queue's own.
    plat_post_quit(3);
    EXPECT_TRUE(plat_post_message(win, PLAT_WM_USER + 1, 1, 0));
    EXPECT_TRUE(plat_post_message(win, PLAT_WM_USER + 2, 2, 0));

    plat_msg m;
    ASSERT_TRUE(plat_get_message(&m, 0, 0));
    EXPECT_EQ(m.message, PLAT_WM_USER + 1);
    ASSERT_TRUE(plat_get_message(&m, 0, 0));
    EXPECT_EQ(m.message, PLAT_WM_USER + 2);
    ASSERT_FALSE(plat_get_message(&m, 0, 0)) << "quit comes after the posted messages";
    // The false return still fills the message: wparam carries the exit code given to
    // plat_post_quit.
    EXPECT_EQ(m.wparam, 3u);
    // The quit is used up by the fetch that returned it, so fetching goes on. The paint comes
    // first although the timer has been due for longer.
    ASSERT_TRUE(plat_get_message(&m, 0, 0));
    EXPECT_EQ(m.message, PLAT_WM_PAINT);
    ASSERT_TRUE(plat_get_message(&m, 0, 0));
    EXPECT_EQ(m.message, PLAT_WM_TIMER);
    EXPECT_EQ(m.wparam, 7u);
}

TEST_F(Queue, PeekRemovesOnlyTheRangeAsked) {
    for (uint32_t id :
         {PLAT_WM_KEYDOWN, PLAT_WM_CHAR, PLAT_WM_MOUSEMOVE, PLAT_WM_USER + 5, PLAT_WM_LBUTTONUP, PLAT_WM_KEYUP})
        ASSERT_TRUE(plat_post_message(win, id, 0, 0));

    plat_msg m;
    ASSERT_TRUE(plat_peek_message(&m, PLAT_WM_MOUSEMOVE, PLAT_WM_PEN_LAST, false));
    EXPECT_EQ(m.message, PLAT_WM_MOUSEMOVE) << "without removal the message stays";
    // The button-up was posted behind a message outside the range; it is still found, and posted
    // order holds within the range.
    EXPECT_EQ(drain(PLAT_WM_MOUSEMOVE, PLAT_WM_PEN_LAST),
              (std::vector<uint32_t>{PLAT_WM_MOUSEMOVE, PLAT_WM_LBUTTONUP}));
    EXPECT_EQ(drain(PLAT_WM_USER, PLAT_WM_USER + 10), (std::vector<uint32_t>{PLAT_WM_USER + 5}));
    // Taking messages out of the middle leaves the rest in their posted order.
    EXPECT_EQ(drain(0, 0), (std::vector<uint32_t>{PLAT_WM_KEYDOWN, PLAT_WM_CHAR, PLAT_WM_KEYUP}));
    EXPECT_FALSE(plat_peek_message(&m, 0, 0, true));
}

TEST_F(Queue, SendOnTheUiThreadCallsTheProcedureAtOnce) {
    recorder::hook = [](plat_window*, uint32_t m, uintptr_t wp, intptr_t) -> intptr_t {
        return m == PLAT_WM_APP_REQUEST ? static_cast<intptr_t>(wp * 2) : 0;
    };
    // The answer is the hook's own result, 21 * 2 = 42, with no fetch in between.
    EXPECT_EQ(plat_send_message(win, PLAT_WM_APP_REQUEST, 21, 0), 42);
    plat_msg m;
    EXPECT_FALSE(plat_peek_message(&m, 0, 0, true)) << "nothing was queued";
}

// A worker's synchronous request runs on the UI thread while that thread is
// inside a handler running its own message loop (as press-and-hold does).
TEST_F(Queue, SendFromWorkerIsHandledInANestedLoop) {
    // Travels as a pointer in lParam. The object lives on this test's stack, which holds because
    // the worker is joined before the test returns.
    struct request {
        int32_t x, y, aux, result;
    };
    std::atomic<bool> handled{false};
    std::thread::id handler_thread;
    recorder::hook = [&](plat_window*, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        if (m == PLAT_WM_APP_REQUEST) {
            handler_thread = std::this_thread::get_id();
            auto* r = reinterpret_cast<request*>(lp);
            r->result = r->x + r->y + static_cast<int32_t>(wp);
            handled = true;
            return 1;
        }
        if (m == PLAT_WM_USER + 1) {  // the nested loop
            // The peek asks for input messages only, yet the worker's request is served during it
            // or the wait: the hook is entered again and sets the flag. If the request was served
            // before this handler started, the loop is skipped.
            while (!handled) {
                plat_msg inner;
                while (plat_peek_message(&inner, PLAT_WM_KEYFIRST, PLAT_WM_INPUT_LAST, true)) {}
                // The peek may just have served the request; without this second look the endless
                // wait could have nothing left to wake it.
                if (!handled) plat_wait_message(PLAT_INFINITE);
            }
            // Ends the outer run_loop once the nested one is done.
            plat_post_quit(0);
        }
        return 0;
    };
    request req{2, 3, 0, 0};
    intptr_t sent_result = 0;
    plat_post_message(win, PLAT_WM_USER + 1, 0, 0);
    std::thread worker(
        [&] { sent_result = plat_send_message(win, PLAT_WM_APP_REQUEST, 2026, reinterpret_cast<intptr_t>(&req)); });
    run_loop();
    worker.join();
    EXPECT_EQ(sent_result, 1);
    // 2 + 3 + 2026 = 2031, written through the pointer, while the hook's return value 1 travels
    // back as the send's result.
    EXPECT_EQ(req.result, 2031);
    EXPECT_EQ(handler_thread, std::this_thread::get_id());
}

// The UI thread does not fetch messages: the sender gives up after its
// time-out, and the withdrawn message is never handled later (its lParam may
// point at the sender's stack).
TEST_F(Queue, SendWithTimeOutReturnsWhileTheUiThreadIsBusy) {
    // Both start at values the call must change: false for not delivered, 0 for no result.
    bool delivered = true;
    intptr_t result = 99;
    std::thread worker(
        [&] { delivered = plat_send_message_timeout(win, PLAT_WM_COMMAND, PLAT_CMD_NEW_FIX, 0, 20, &result); });
    worker.join();  // the UI thread (this one) is busy waiting here
    EXPECT_FALSE(delivered);
    EXPECT_EQ(result, 0);
    // The loop works through whatever is still queued before it sees the quit, so a message left
    // behind would show up in the log.
    plat_post_quit(0);
    run_loop();
    EXPECT_TRUE(recorder::of(PLAT_WM_COMMAND).empty());
}

TEST_F(Queue, SendToAClosedWindowReturnsAtOnce) {
    plat_destroy_window(win);
    EXPECT_FALSE(plat_window_alive(win));
    intptr_t r = 5;
    // With an endless time-out only the check for a closed window can end this call; otherwise the
    // join below would hang.
    std::thread worker([&] { EXPECT_FALSE(plat_send_message_timeout(win, PLAT_WM_USER, 0, 0, PLAT_INFINITE, &r)); });
    worker.join();
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(plat_post_message(win, PLAT_WM_USER, 0, 0));
    EXPECT_FALSE(plat_set_timer(win, 1, 10, nullptr));
}

// Global because a timer callback is a plain function and cannot capture a test's local.
std::vector<std::pair<uintptr_t, uint32_t>> g_callback_fires;
void on_timer(plat_window*, uint32_t msg, uintptr_t id, uint32_t tick) {
    EXPECT_EQ(msg, PLAT_WM_TIMER);
    g_callback_fires.push_back({id, tick});
}

TEST_F(Queue, TimersFireInOrderOnTheVirtualClock) {
    g_callback_fires.clear();
    ASSERT_EQ(plat_tick_ms(), 0u);
    ASSERT_TRUE(plat_set_timer(win, 1, 300, nullptr));
    ASSERT_TRUE(plat_set_timer(win, 2, 200, nullptr));
    ASSERT_TRUE(plat_set_timer(win, 3, 500, &on_timer));
    EXPECT_FALSE(plat_kill_timer(win, 99)) << "killing a missing timer is harmless";

    // Set last, so at 1000 it runs after the others that fall due then.
    ASSERT_TRUE(plat_set_timer(win, 4, 1000, [](plat_window*, uint32_t, uintptr_t, uint32_t) { plat_post_quit(0); }));
    run_loop();
    EXPECT_EQ(plat_tick_ms(), 1000u);

    std::vector<std::pair<uintptr_t, uint32_t>> procs;
    for (const seen& s : recorder::of(PLAT_WM_TIMER)) procs.push_back({s.wparam, s.tick});
    using v = std::vector<std::pair<uintptr_t, uint32_t>>;
    // Timer 1 is due at 300, 600 and 900, timer 2 at every 200. At 600 both are due and the one
    // set first goes first. At 1000 timers 2 and 3 run before timer 4 posts the quit.
    EXPECT_EQ(procs, (v{{2, 200}, {1, 300}, {2, 400}, {1, 600}, {2, 600}, {2, 800}, {1, 900}, {2, 1000}}));
    EXPECT_EQ(g_callback_fires, (v{{3, 500}, {3, 1000}})) << "a timer with a callback never reaches the procedure";
}

TEST_F(Queue, SettingATimerAgainRestartsItAndKillStopsIt) {
    ASSERT_TRUE(plat_set_timer(win, 10, 3000, nullptr));
    plat_sleep(2000);
    ASSERT_TRUE(plat_set_timer(win, 10, 1000, nullptr));  // same id: new period from now
    plat_msg m;
    ASSERT_TRUE(plat_get_message(&m, 0, 0));
    EXPECT_EQ(m.message, PLAT_WM_TIMER);
    // Set again at 2000 with a period of 1000, it is due at 2000 + 1000 = 3000.
    EXPECT_EQ(m.time, 3000u);
    EXPECT_TRUE(plat_kill_timer(win, 10));
    EXPECT_FALSE(plat_kill_timer(win, 10));
    plat_post_message(win, PLAT_WM_USER, 0, 0);
    ASSERT_TRUE(plat_get_message(&m, 0, 0));
    EXPECT_EQ(m.message, PLAT_WM_USER);
    // The clock may go on, but a killed timer leaves nothing to fetch after the posted message.
    EXPECT_FALSE(plat_peek_message(&m, 0, 0, true));
}

TEST_F(Queue, SleepsOfSeveralThreadsOverlap) {
    uint32_t t0 = plat_tick_ms();
    std::thread a([] { plat_sleep(100); });
    // Joined before the next sleep starts, so the two add up on the one clock the threads share:
    // 100 + 50 = 150.
    a.join();
    plat_sleep(50);  // starts at +100: ends at +150
    EXPECT_EQ(plat_tick_ms() - t0, 150u);
}

TEST(LParam, PacksPenPositions) {
    intptr_t lp = plat_make_lparam(799, 479);
    EXPECT_EQ(plat_lparam_x(lp), 799);
    EXPECT_EQ(plat_lparam_y(lp), 479);
    // x fills the low 16 bits and y the next 16. Each half is read back as signed: -3 is stored as
    // 0xFFFD and returns as -3.
    EXPECT_EQ(lp, (479 << 16) | 799);
    EXPECT_EQ(plat_lparam_x(plat_make_lparam(-3, 5)), -3);
}

}  // namespace

namespace {

// Headless local time follows the virtual clock from a given start.
TEST(Clock, HeadlessLocalTimeAndZoneBias) {
    setenv("TZ", "CST-8", 1);  // eight hours east of Greenwich, no summer time
    // Makes the C library read TZ again; it is repeated after the variable is removed so later
    // tests do not keep this zone.
    tzset();
    plat_config c;
    c.backend = "headless";
    c.start_time = 1767323045;  // 2026-01-02 03:04:05 UTC, a Friday
    ASSERT_EQ(plat_init(&c), 0);
    plat_sleep(1500);
    plat_local_time t{};
    plat_get_local_time(&t);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 2);
    EXPECT_EQ(t.day_of_week, 5);
    EXPECT_EQ(t.hour, 11);
    EXPECT_EQ(t.minute, 4);
    // 03:04:05 plus 1500 ms is 03:04:06.500 UTC, and eight hours more give 11:04:06.500 local
    // time. Days of the week count from Sunday as 0.
    EXPECT_EQ(t.second, 6);
    EXPECT_EQ(t.milliseconds, 500);
    // The bias is what must be added to local time to get UTC, so a zone east of Greenwich is
    // negative: -8 * 60.
    EXPECT_EQ(plat_time_zone_bias_minutes(), -480);
    plat_shutdown();
    unsetenv("TZ");
    tzset();
}

}  // namespace
