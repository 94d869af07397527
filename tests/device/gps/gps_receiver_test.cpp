// Receiver start and stop through the customer procedures, and the hand-over
// of fixes to the user-interface thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "device/gps/gps_receiver.h"
#include "device/gps/nmea_fixture.h"
#include "platform/plat_fixture.h"

namespace {

// Feeds RMC sentences to the receiver module and watches what reaches the registered record, the
// hooks and the customer procedures. On the interface thread a fix is written and handled at once;
// from another thread, or in feed mode 2, it is held until the interface thread takes it. A start
// or a simulated attach must register the record first. The threaded cases use a mailbox between
// two threads and then the platform's message loop. Fixtures reset the module before the objects
// it was given go away.
std::string rmc(int hhmmss, const char* status = "A", const char* date = "150324") {
    return nmea("$GPRMC," + std::to_string(hhmmss) + "," + status + ",2232.1234,N,11402.5000,E,5.2,084.4," + date +
                ",,");
}

void feed(const std::string& s) { gvm_gps_feed_nmea(s.data(), static_cast<int32_t>(s.size())); }

// What the hooks and customer procedures saw.
struct trace {
    std::vector<std::string> calls;
    std::vector<gvm_gps_fix> handled;  // the registered record when the handler ran
    gvm_gps_fix* fix = nullptr;
};
// The hooks are plain functions without a context argument, so they reach the running test's trace
// through this pointer.
trace* g_trace = nullptr;

void reset_com() { g_trace->calls.push_back("reset"); }
int startup(int a) {
    g_trace->calls.push_back("startup " + std::to_string(a));
    return 1;
}
int shutdown(int a) {
    g_trace->calls.push_back("shutdown " + std::to_string(a));
    return 1;
}
void handler() {
    g_trace->calls.push_back("handler");
    // Copies the record during the call, because the next fix overwrites it.
    g_trace->handled.push_back(*g_trace->fix);
}
void notify() { g_trace->calls.push_back("notify"); }
void sync_clock() { g_trace->calls.push_back("sync"); }

class GpsReceiver : public ::testing::Test {
  protected:
    gvm_gps_fix fix{};
    // Starts at a value that a successful start replaces, so a test can tell whether the word was
    // written.
    uint16_t status = GVM_GPS_STATUS_REPLAYED;
    uint32_t packed_date = 0;
    trace t;

    void SetUp() override {
        gvm_gps_reset_module();
        g_trace = &t;
        t.fix = &fix;
        gvm_gps_set_ui_hooks({notify, handler, sync_clock});
        gvm_gps_set_date_word(&packed_date);
    }
    void TearDown() override {
        // The module goes first: its hooks write through g_trace, which is cleared on the next
        // line.
        gvm_gps_reset_module();
        g_trace = nullptr;
    }
};

}  // namespace

TEST_F(GpsReceiver, StartResetsThePortThenStartsTheThread) {
    gvm_gps_set_customer_procs({reset_com, startup, shutdown});
    // A leftover bit that start must replace, not add to: merged flags would read 0x49, the test
    // expects 9.
    fix.flags = 0x40;
    gvm_gps_start_receiver(&fix, &status);
    EXPECT_EQ(t.calls, (std::vector<std::string>{"reset", "startup 0"}));
    EXPECT_EQ(status, GVM_GPS_STATUS_NO_FIX);
    EXPECT_EQ(fix.flags, 9u);
    gvm_gps_stop_receiver();
    EXPECT_EQ(t.calls.back(), "shutdown 0");
}

TEST_F(GpsReceiver, MissingProceduresAreSkipped) {
    gvm_gps_set_customer_procs({nullptr, nullptr, nullptr});
    gvm_gps_start_receiver(&fix, &status);
    gvm_gps_stop_receiver();
    EXPECT_TRUE(t.calls.empty());
    EXPECT_EQ(status, GVM_GPS_STATUS_REPLAYED) << "without the start procedure the status word stays";
    EXPECT_EQ(fix.flags, 0u);
}

TEST_F(GpsReceiver, NothingIsHandedOnBeforeRegistration) {
    feed(rmc(120000));
    EXPECT_TRUE(t.calls.empty());
    EXPECT_EQ(gvm_gps_take_fix(), 0);
}

TEST_F(GpsReceiver, OnTheInterfaceThreadTheHandlerRunsWithTheNewFix) {
    gvm_gps_set_customer_procs({nullptr, startup, nullptr});
    gvm_gps_start_receiver(&fix, &status);
    // Drops "startup 0", so that only calls caused by the feed remain.
    t.calls.clear();
    // Two sentences in one feed must give two handler calls, each seeing its own fix.
    feed(rmc(120000) + rmc(120001));
    EXPECT_EQ(t.calls, (std::vector<std::string>{"handler", "handler"}));
    ASSERT_EQ(t.handled.size(), 2u);
    EXPECT_EQ(t.handled[0].utc_hhmmss, 120000);
    EXPECT_EQ(t.handled[1].utc_hhmmss, 120001);
    // Latitude in thousandths of an arc second: 22 degrees are 79200000 and 32.1234 minutes times
    // 60000 are 1927404, together 81127404.
    EXPECT_EQ(t.handled[1].y, 81127404);
    EXPECT_EQ(t.handled[1].flags, GVM_FIX_SOURCE_ACTIVE);
    EXPECT_EQ(status, GVM_GPS_STATUS_VALID);
    // Year in the upper half, then month and day in one byte each: 15 March 2024 is 0x07E8030F.
    EXPECT_EQ(packed_date, (2024u << 16) | (3u << 8) | 15u);
}

TEST_F(GpsReceiver, DateOnlyWhileTheFixIsValid) {
    gvm_gps_set_customer_procs({nullptr, startup, nullptr});
    gvm_gps_start_receiver(&fix, &status);
    int32_t y = 0, m = 0, d = 0;
    EXPECT_EQ(gvm_gps_get_date(&y, &m, &d), 0);
    // Without a valid fix the outputs are still written, with 1 January 1900.
    EXPECT_EQ(y * 10000 + m * 100 + d, 19000101);
    feed(rmc(120000));
    EXPECT_EQ(gvm_gps_get_date(&y, &m, &d), 1);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240315);
    feed(rmc(120001, "V"));  // tolerance 0: no fix at once
    EXPECT_EQ(status, GVM_GPS_STATUS_NO_FIX);
    EXPECT_EQ(gvm_gps_get_date(&y, &m, &d), 0);
    EXPECT_EQ(y, 1900);
}

TEST_F(GpsReceiver, ClockIsSetOnlyWhenConfigured) {
    gvm_gps_attach_simulated(&fix, &status);
    feed(rmc(120000));
    EXPECT_EQ(t.calls, (std::vector<std::string>{"handler"}));
    // The third setting turns the clock hook on. The trace is not cleared, so the list shows one
    // fix without it and one with it, where the clock is set before the handler runs.
    gvm_gps_set_config({0, 0, 1});
    feed(rmc(120001));
    EXPECT_EQ(t.calls, (std::vector<std::string>{"handler", "sync", "handler"}));
}

TEST_F(GpsReceiver, FeedModeTwoPostsEvenOnTheInterfaceThread) {
    gvm_gps_attach_simulated(&fix, &status);
    gvm_gps_set_config({2, 0, 0});
    feed(rmc(120000));
    EXPECT_EQ(t.calls, (std::vector<std::string>{"notify"}));
    EXPECT_EQ(fix.utc_hhmmss, 0) << "the record changes only when the interface thread takes it";
    // Taking copies the held fix into the record and uses it up, so the second take answers 0.
    EXPECT_EQ(gvm_gps_take_fix(), 1);
    EXPECT_EQ(fix.utc_hhmmss, 120000);
    EXPECT_EQ(gvm_gps_take_fix(), 0);
}

TEST_F(GpsReceiver, SatelliteTableReachesTheInterfaceThreadWithTheFix) {
    gvm_gps_attach_simulated(&fix, &status);
    // Satellite 9 has an empty signal field: it counts towards the two in the table but not as one
    // with signal. The table is held back until the next fix arrives.
    feed(nmea("$GPGSV,1,1,02,07,45,120,33,09,10,200,") + nmea("$GPGSA,A,1"));
    EXPECT_EQ(gvm_gps_get_satellites()->count, 0);
    feed(rmc(120000));
    ASSERT_EQ(gvm_gps_get_satellites()->count, 2);
    EXPECT_EQ(gvm_gps_get_satellites()->sat[0].id, 7);
    EXPECT_EQ(gvm_gps_satellites_with_signal(), 1);
    // Attaching again empties the table.
    gvm_gps_attach_simulated(&fix, &status);
    EXPECT_EQ(gvm_gps_get_satellites()->count, 0);
}

namespace {

// A stand-in for the synchronous send to the main window: the worker waits
// until the interface thread has served the request, or gives up at once
// when `refuse` is set (a send that timed out).
struct mailbox {
    // Guards the counters and flags while a worker runs. A request is open as long as pending is
    // greater than served.
    std::mutex m;
    std::condition_variable cv;
    int pending = 0, served = 0;
    bool refuse = false, done = false;
};
mailbox* g_box = nullptr;

void send_fix() {
    std::unique_lock l(g_box->m);
    if (g_box->refuse) return;
    // The ticket is this request's number. The wait ends once served reaches it, and since the
    // condition is checked under the lock, an answer given early is not missed.
    int ticket = ++g_box->pending;
    g_box->cv.notify_all();
    g_box->cv.wait(l, [&] { return g_box->served >= ticket; });
}

}  // namespace

// From the receiver's own thread every fix reaches the interface thread in
// order, and the registered record is written only there.
TEST_F(GpsReceiver, OtherThreadHandsEachFixOverThroughTheInterfaceThread) {
    mailbox box;
    g_box = &box;
    gvm_gps_set_ui_hooks({send_fix, handler, nullptr});
    gvm_gps_attach_simulated(&fix, &status);

    // A send that fails leaves the registered record alone.
    box.refuse = true;
    // The join ends this worker before the record is read. Both sends were refused, so a single
    // take yields the second fix and the first is gone.
    std::thread([] { feed(rmc(110000) + rmc(110001)); }).join();
    EXPECT_EQ(fix.utc_hhmmss, 0);
    EXPECT_EQ(gvm_gps_take_fix(), 1);
    EXPECT_EQ(fix.utc_hhmmss, 110001) << "the newest fix is taken";

    box.refuse = false;
    std::thread worker([] {
        std::string text;
        // Twenty seconds from 12:00:00 keep each value a valid time.
        for (int i = 0; i < 20; ++i) text += rmc(120000 + i);
        // Pieces of 37 bytes cut sentences in the middle, so the receiver has to keep the
        // unfinished part from one feed to the next.
        for (size_t i = 0; i < text.size(); i += 37) feed(text.substr(i, 37));
        std::lock_guard l(g_box->m);
        g_box->done = true;
        g_box->cv.notify_all();
    });
    std::vector<int32_t> seen;
    {
        std::unique_lock l(box.m);
        while (true) {
            box.cv.wait(l, [&] { return box.pending > box.served || box.done; });
            // Open requests are served before the loop may end, even when done is already set.
            if (box.pending == box.served && box.done) break;
            // Released while the fix is taken, so the mailbox lock is not held during a call into
            // the module. The worker stays blocked, because served has not moved yet.
            l.unlock();
            gvm_gps_take_fix();
            seen.push_back(fix.utc_hhmmss);
            l.lock();
            ++box.served;
            box.cv.notify_all();
        }
    }
    worker.join();
    // Cleared after the join, as the worker's send and its last lines use the pointer.
    g_box = nullptr;
    ASSERT_EQ(seen.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[i], 120000 + i);
}

TEST(GpsLogName, LocalDateAndTime) {
    char buf[GVM_GPS_LOG_NAME_SIZE];
    EXPECT_EQ(gvm_gps_make_log_name(buf), buf);
    // The whole name must match: eight digits, an underscore, six digits and the extension.
    EXPECT_TRUE(std::regex_match(buf, std::regex("[0-9]{8}_[0-9]{6}\\.log"))) << buf;
}

namespace {

std::vector<int32_t> g_ui_times;
gvm_gps_fix* g_ui_fix = nullptr;

// Runs on the interface thread for messages from the worker. It takes the fix within the call, so
// the sender goes on only after the record is written; other messages get the default handling.
intptr_t fix_window(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (m == PLAT_WM_COMMAND && wp == PLAT_CMD_NEW_FIX) {
        gvm_gps_take_fix();
        g_ui_times.push_back(g_ui_fix->utc_hhmmss);
        return 0;
    }
    if (m == PLAT_WM_NMEA_TEXT) {
        // The length comes in wp and the address in lp. The text belongs to the sender and lives
        // as long as its send is waiting.
        gvm_gps_feed_nmea(reinterpret_cast<const char*>(lp), static_cast<int32_t>(wp));
        return 0;
    }
    return plat_def_window_proc(w, m, wp, lp);
}

class GpsOverPlatform : public plat_test::headless_window {};

}  // namespace

// Without a hook of the shell, fixes from the receiver's thread go to the
// main window as WM_COMMAND 777; text sent as message 5025 is fed on the
// user-interface thread, which here has no direct handler.
TEST_F(GpsOverPlatform, ReceiverThreadSendsCommand777) {
    gvm_gps_reset_module();
    plat_test::recorder::hook = fix_window;
    gvm_gps_fix fix{};
    uint16_t status = 0;
    g_ui_fix = &fix;
    g_ui_times.clear();
    // With no notify hook the module falls back to sending the command to the main window.
    gvm_gps_set_ui_hooks({nullptr, nullptr, nullptr});
    gvm_gps_attach_simulated(&fix, &status);
    std::thread worker([this] {
        feed(rmc(120000) + rmc(120001));
        std::string text = rmc(120002);
        plat_send_message(win, PLAT_WM_NMEA_TEXT, text.size(), reinterpret_cast<intptr_t>(text.data()));
        // Posted after the sends have returned, so the loop ends with all three sentences served.
        plat_post_quit(0);
    });
    run_loop();
    worker.join();
    // The third time is missing here because a fix fed on the interface thread goes straight into
    // the record, without a command.
    EXPECT_EQ(g_ui_times, (std::vector<int32_t>{120000, 120001}));
    EXPECT_EQ(fix.utc_hhmmss, 120002) << "fed on the interface thread, taken directly";
    // The module still knows the local record and status, so it is reset before they go out of
    // scope.
    gvm_gps_reset_module();
}
