// The HTTP client against the scripted loopback server: every behaviour
// through the worker, message 3025 and the finished callback on a headless
// main window; the periodic timer, kept requests, cancel and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/http/http_client.h"
#include "platform/plat_fixture.h"
#include "tools/http-get/lib/loopback_server.h"

namespace {

using plat_test::recorder;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Requests are queued on a worker thread, the test pumps the window's messages by hand, and the
// callbacks write down what they saw for the assertions. A download passes from request to worker
// to the queued messages 11 and 21, and these run the started and finished callbacks during the
// pump, so a test has to pump before it looks at t.finished. The callbacks are plain functions and
// reach the running test through g_trace, which is valid between SetUp and TearDown. Server
// behaviours are listed in the order in which connections use them.
const std::string k_request_tail = "\r\nAccept: */*\r\nUser-Agent: GvmHttpApp\r\nConnection: Keep-Alive\r\n\r\n";

// What the callbacks saw.
struct seen_download {
    // Holds the bytes that arrived even when the download failed: the reply cut at half leaves 208
    // of its 416 bytes here.
    std::string body;
    // Starts at -1, the value the module reports when it holds no result, so an unfilled record
    // cannot pass for the success code 0.
    int32_t result = -1;
    int32_t status = -1;
    // Starts true, so a false here proves that the callback looked and found the worker gone.
    bool running_at_finish = true;
    std::vector<std::pair<uint32_t, uint32_t>> progress;  // (total, received)
    std::string finished_path;
};

// The mutex covers progress alone. The lists finished and events are written without it, because
// the callbacks that fill them run from the message pump on the test's thread.
struct trace {
    std::mutex mu;
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    std::vector<seen_download> finished;
    std::vector<std::string> events;  // "started", "finished"
    // Empty unless a test sets it. It runs inside the started callback, while the worker still
    // counts as running, which makes it the place to issue a request that must be kept.
    std::function<void()> on_started;
};
// The callbacks use this pointer without checking it, so the module has to be reset before it goes
// back to null.
trace* g_trace = nullptr;

void on_started() {
    // Noted before the hook runs, so whatever the hook triggers comes later in the event list.
    g_trace->events.push_back("started");
    if (g_trace->on_started) g_trace->on_started();
}

// Pairs are stored as (total, received). The lock is needed because on_finished empties the same
// list.
void on_progress(const uint8_t*, uint32_t total, uint32_t received) {
    std::lock_guard lk(g_trace->mu);
    g_trace->progress.push_back({total, received});
}

void on_finished(const uint8_t* data, uint32_t length, int32_t status) {
    seen_download d;
    // Copies the bytes while the callback still has them; the record outlives the call.
    d.body.assign(reinterpret_cast<const char*>(data), length);
    // Has to be read inside the callback, since the module forgets the result as soon as the
    // callback returns.
    d.result = gvm_tmc_http_result();
    d.status = status;
    d.running_at_finish = gvm_tmc_http_running();
    {
        std::lock_guard lk(g_trace->mu);
        // Hands the collected calls to this download, so the next one starts with an empty list.
        // The clear that follows is needed because a moved-from vector has no guaranteed content.
        d.progress = std::move(g_trace->progress);
        g_trace->progress.clear();
    }
    g_trace->finished.push_back(std::move(d));
    g_trace->events.push_back("finished");
}

// Fixture that joins the module to a headless window: messages dispatched by the pump helpers
// reach the module through the recorder's hook, and the module's callbacks end up in t.
class HttpClient : public plat_test::headless_window {
  protected:
    trace t;

    void SetUp() override {
        start();
        // Tests change limits and arm timers in module state that outlives the fixture, so each
        // test begins from a reset and leaves one behind.
        gvm_tmc_http_reset_module();
        g_trace = &t;
        recorder::hook = [](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
            // A return of 1 means the module took the message. Any other message goes on to the
            // default procedure, as it would in a real window procedure.
            if (gvm_tmc_http_on_message(m, wp, lp) == 1) return 0;
            return plat_def_window_proc(w, m, wp, lp);
        };
    }
    void TearDown() override {
        // Comes before g_trace is cleared and before the base class tears down, so no callback can
        // run against a null trace.
        gvm_tmc_http_reset_module();
        g_trace = nullptr;
        headless_window::TearDown();
    }

    // Static, so that a callback can build a request without a fixture pointer. The address is
    // dotted, hence numeric_host is 1, and tests that need a name or another port overwrite the
    // fields afterwards.
    static gvm_tmc_download_request request_to(uint16_t port, const std::string& path) {
        gvm_tmc_download_request r{};
        std::strcpy(r.host, "127.0.0.1");
        r.port = port;
        r.numeric_host = 1;
        // Copies at most one byte less than the field; the zeroed struct supplies the terminator.
        // A longer path would be cut silently.
        std::strncpy(r.path, path.c_str(), sizeof r.path - 1);
        r.started = on_started;
        r.progress = on_progress;
        r.finished = on_finished;
        return r;
    }

    // Runs the window's messages until `count` downloads have finished or
    // `limit` of real time passed.
    void pump_until_finished(size_t count, milliseconds limit = milliseconds(20000)) {
        auto end = steady_clock::now() + limit;
        plat_msg m;
        // The count is the total in t.finished, not the number since this call: a test that has
        // seen one download asks for 2 to await the next. Running out of time is not reported
        // here, so callers assert the size themselves.
        while (t.finished.size() < count && steady_clock::now() < end) {
            if (plat_peek_message(&m, 0, 0, true))
                plat_dispatch_message(&m);
            else
                plat_wait_message(10);
        }
    }

    // Runs whatever arrives for a stretch of real time.
    void pump_for(milliseconds span) {
        auto end = steady_clock::now() + span;
        plat_msg m;
        // Runs for the whole span even when nothing arrives, which is what a test needs to show
        // that a callback does not come.
        while (steady_clock::now() < end) {
            if (plat_peek_message(&m, 0, 0, true))
                plat_dispatch_message(&m);
            else
                std::this_thread::sleep_for(milliseconds(2));
        }
    }

    // Returns the wparam of each recorded worker message; an undisturbed download gives 11 for its
    // start and 21 for its finish.
    std::vector<uintptr_t> worker_messages() {
        std::vector<uintptr_t> w;
        for (const plat_test::seen& s : recorder::of(PLAT_WM_HTTP_WORKER)) w.push_back(s.wparam);
        return w;
    }
};

// One scripted reply with what the finished callback must report. body_bytes counts the bytes
// handed over, which may be fewer than the server's body_size.
struct behaviour_case {
    const char* name;
    gvm_loopback_behaviour behaviour;
    int32_t result;
    int32_t status;
    uint32_t body_bytes;
    uint32_t wait_ms = 0;
    uint32_t deadline_ms = 0;
};

TEST_F(HttpClient, EveryBehaviourThroughTheWorker) {
    using k = gvm_loopback_kind;
    // The status is 1 when a good reply brought bytes and 0 for the failures here. An empty body
    // also gives status 0 although its result is 0, so the status alone does not tell success from
    // failure. The chunk size 1a0 is hexadecimal: 1*256 + 10*16 = 416. The trickle row sets a 5000
    // ms wait against a 400 ms deadline, so the deadline is what ends it.
    const std::vector<behaviour_case> cases = {
        {"chunked 1a0", {k::chunked, 416, ""}, 0, 1, 416},
        {"several chunks", {k::chunks, 5000, ""}, 0, 1, 5000},
        {"whole buffer", {k::chunked, 102400, ""}, 0, 1, 102400},
        {"content length", {k::content_length, 416, ""}, 0, 1, 416},
        {"404", {k::not_found, 0, ""}, 1006, 0, 0},
        {"silent", {k::silent, 0, ""}, 1007, 0, 0, 300, 0},
        // The deadline passes inside the status line: no reply in time.
        {"trickle past the deadline", {k::trickle, 416, ""}, 1007, 0, 0, 5000, 400},
        {"long header", {k::long_header, 416, ""}, 1005, 0, 0},
        {"cut at half", {k::cut_half, 416, ""}, 1008, 0, 208},
        {"length ffffffff", {k::bogus_length, 416, "ffffffff"}, 1005, 0, 0},
        {"length -1", {k::bogus_length, 416, "-1"}, 1005, 0, 0},
        {"length zz", {k::bogus_length, 416, "zz"}, 1005, 0, 0},
        {"length empty", {k::bogus_length, 416, ""}, 1005, 0, 0},
        {"closed before replying", {k::close_early, 0, ""}, 1005, 0, 0},
        {"empty body", {k::content_length, 0, ""}, 0, 0, 0},
    };
    for (const behaviour_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, pump_until_finished(1) would return at once on the record left by the
        // previous case.
        t.finished.clear();
        // Set for each case, so the short limits of the silent and trickle rows do not carry over
        // to the rows after them.
        gvm_tmc_http_set_limits(c.wait_ms, c.deadline_ms);
        gvm_loopback_server server({c.behaviour}, 1, 20000);
        ASSERT_TRUE(server.listening());
        gvm_tmc_download_request r = request_to(server.port(), "/tmc/x");
        ASSERT_EQ(gvm_tmc_http_request(&r, 0), 1);
        pump_until_finished(1);
        ASSERT_EQ(t.finished.size(), 1u);
        const seen_download& d = t.finished[0];
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(d.status, c.status);
        ASSERT_EQ(d.body.size(), c.body_bytes);
        std::vector<uint8_t> want = gvm_loopback_body(c.behaviour.body_size);
        // Compares a prefix, because a cut reply must still hand on the right bytes: 208 of the
        // 416 for the cut case, none for the refused replies.
        EXPECT_EQ(d.body, std::string(want.begin(), want.begin() + c.body_bytes));
        // A failure may come before any progress call, so the first and last call are checked for
        // successes alone. For the empty body both may be the same call.
        if (c.result == 0) {
            ASSERT_FALSE(d.progress.empty());
            EXPECT_EQ(d.progress.front().second, 0u);
            EXPECT_EQ(d.progress.back().second, c.body_bytes);
        }
        // Holds for failed downloads too: received never passes the total and never goes back.
        for (size_t i = 0; i < d.progress.size(); ++i) {
            EXPECT_LE(d.progress[i].second, d.progress[i].first);
            if (i) {
                EXPECT_GE(d.progress[i].second, d.progress[i - 1].second);
            }
        }
        ASSERT_EQ(server.requests().size(), 1u);
        // The Host header carries the name without the port, even though the server does not
        // listen on port 80.
        EXPECT_EQ(server.requests()[0], "GET /tmc/x HTTP/1.1\r\nHost: 127.0.0.1" + k_request_tail);
    }
}

TEST_F(HttpClient, ChunkedProgressIsZeroThenTheLength) {
    gvm_loopback_server server({{gvm_loopback_kind::chunked, 416, ""}}, 1, 20000);
    gvm_tmc_download_request r = request_to(server.port(), "/tmc/x");
    ASSERT_EQ(gvm_tmc_http_request(&r, 0), 1);
    pump_until_finished(1);
    ASSERT_EQ(t.finished.size(), 1u);
    // At 416 bytes the body arrives as one piece, so no call lies between the zero at the start
    // and the full length.
    EXPECT_EQ(t.finished[0].progress, (std::vector<std::pair<uint32_t, uint32_t>>{{416, 0}, {416, 416}}));
}

TEST_F(HttpClient, AbsoluteTargetOfTheTrafficDownload) {
    gvm_loopback_server server({{gvm_loopback_kind::chunked, 416, ""}}, 1, 20000);
    std::string host = "127.0.0.1:" + std::to_string(server.port());
    std::string path =
        "http://" + host + "/tmc/get_zone_traffic_snapshoot.ums?cdid=110000&cpid=3&verid=V1.0.0.00001&zlibcomp=1";
    // Port 0 is a placeholder; parse_server on the next line fills in host and port from the
    // setting.
    gvm_tmc_download_request r = request_to(0, path);
    ASSERT_TRUE(gvm_tmc_http_parse_server(host.c_str(), &r));
    ASSERT_EQ(gvm_tmc_http_request(&r, 0), 1);
    pump_until_finished(1);
    ASSERT_EQ(t.finished.size(), 1u);
    EXPECT_EQ(t.finished[0].result, 0);
    ASSERT_EQ(server.requests().size(), 1u);
    // The request line carries the whole URL as given, port included, while the Host header still
    // has the bare address.
    EXPECT_EQ(server.requests()[0], "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1" + k_request_tail);
}

TEST_F(HttpClient, FailuresBeforeAnyByteIsSent) {
    // Two groups of failure: 1002 with status 2 when no connection could be made, and 1 with
    // status 0 when the host or path is unfit for a request.
    struct failure_case {
        const char* name;
        const char* host;
        uint32_t numeric;
        uint32_t port;
        std::string path;
        int32_t result;
        int32_t status;
    };
    const uint16_t closed = gvm_loopback_closed_port();
    const std::vector<failure_case> cases = {
        {"refused", "127.0.0.1", 1, closed, "/x", 1002, 2},
        {"refused by name", "localhost", 0, closed, "/x", 1002, 2},
        {"host not resolved", "no-such-host.invalid", 0, 80, "/x", 1002, 2},
        {"octet above 255", "127.0.0.256", 1, closed, "/x", 1002, 2},
        {"three octets", "127.0.1", 1, closed, "/x", 1002, 2},
        {"port 0", "127.0.0.1", 1, 0, "/x", 1002, 2},
        {"port above 65535", "127.0.0.1", 1, 65536u + closed, "/x", 1002, 2},
        {"no host", "", 1, closed, "/x", 1, 0},
        {"relative path", "127.0.0.1", 1, closed, "x", 1, 0},
        {"path with a line break", "127.0.0.1", 1, closed, "/x\r\nX-Evil: 1", 1, 0},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        t.finished.clear();
        gvm_tmc_download_request r = request_to(static_cast<uint16_t>(0), c.path);
        std::strcpy(r.host, c.host);
        r.numeric_host = c.numeric;
        // Set directly, because request_to takes a 16-bit port and would wrap 65536 + n to n.
        r.port = c.port;
        // Even an unfit request is accepted with 1; its failure arrives through the finished
        // callback like any other.
        ASSERT_EQ(gvm_tmc_http_request(&r, 0), 1);
        pump_until_finished(1);
        ASSERT_EQ(t.finished.size(), 1u);
        EXPECT_EQ(t.finished[0].result, c.result);
        EXPECT_EQ(t.finished[0].status, c.status);
        EXPECT_TRUE(t.finished[0].body.empty());
    }
}

TEST_F(HttpClient, RequestOverTheRequestBufferIsRefusedUnsent) {
    gvm_loopback_server server({{gvm_loopback_kind::chunked, 416, ""}}, 1, 5000);
    // The path is 1005 characters long, and with the 95 characters of fixed text around it the
    // request comes to 1100.
    std::string path = "/tmc/" + std::string(1000, 'q');
    // Null asks for the module's own buffer. The length starts at 7 so that the 0 checked below
    // must have been written by the call.
    uint8_t* data = nullptr;
    uint32_t length = 7;
    // This call fetches on the calling thread and returns the result code directly, so no messages
    // are pumped.
    EXPECT_EQ(gvm_tmc_http_get("127.0.0.1", server.port(), 1, path.c_str(), &data, &length, nullptr), 1003);
    EXPECT_NE(data, nullptr) << "the module's buffer is handed out";
    EXPECT_EQ(length, 0u);
    // The same call with a short path fetches into the caller's buffer.
    std::vector<uint8_t> mine(GVM_TMC_HTTP_BUFFER_SIZE);
    // A non-null pointer selects the caller's buffer. No size is passed with it, so it has to hold
    // GVM_TMC_HTTP_BUFFER_SIZE bytes.
    data = mine.data();
    EXPECT_EQ(gvm_tmc_http_get("127.0.0.1", server.port(), 1, "/tmc/x", &data, &length, nullptr), 0);
    EXPECT_EQ(data, mine.data());
    EXPECT_EQ(length, 416u);
    EXPECT_EQ(server.requests().size(), 1u) << "the long request never connected";
}

TEST_F(HttpClient, MessagesJoinAndForgetTheResult) {
    gvm_loopback_server server({{gvm_loopback_kind::chunked, 416, ""}}, 1, 20000);
    gvm_tmc_download_request r = request_to(server.port(), "/tmc/x");
    ASSERT_EQ(gvm_tmc_http_request(&r, 0), 1);
    // Holds even if the worker has already fetched everything, because a download counts as
    // running until its finish is handled and the thread joined.
    EXPECT_TRUE(gvm_tmc_http_running());
    pump_until_finished(1);
    ASSERT_EQ(t.finished.size(), 1u);
    EXPECT_EQ(worker_messages(), (std::vector<uintptr_t>{11, 21}));
    EXPECT_EQ(t.events, (std::vector<std::string>{"started", "finished"}));
    EXPECT_FALSE(t.finished[0].running_at_finish) << "the worker is joined before the finished callback";
    EXPECT_EQ(t.finished[0].result, 0);
    EXPECT_EQ(gvm_tmc_http_result(), -1) << "the result is forgotten after the callback";
    EXPECT_FALSE(gvm_tmc_http_running());
    EXPECT_EQ(gvm_tmc_http_on_message(PLAT_WM_HTTP_WORKER, 21, 0), 1) << "no worker: handled, nothing called";
    // An unrelated message gives 0, which lets the window's hook pass it to the default procedure.
    EXPECT_EQ(gvm_tmc_http_on_message(PLAT_WM_USER + 5, 21, 0), 0);
    EXPECT_EQ(t.finished.size(), 1u);
}

TEST_F(HttpClient, TimerTickDuringADownloadStartsNothing) {
    // The first download stalls for 1.5 s of real time while the virtual
    // clock runs the 1 s timer many times over; only the tick after it ends
    // starts the next one.
    gvm_tmc_http_set_limits(1500, 0);
    // The first connection meets silence and runs into the 1500 ms wait; the second, made by a
    // later tick, gets a good reply.
    gvm_loopback_server server({{gvm_loopback_kind::silent, 0, ""}, {gvm_loopback_kind::chunked, 416, ""}}, 2, 20000);
    gvm_tmc_download_request r = request_to(server.port(), "/tmc/x");
    // The second argument is the timer period in seconds; 0 asks for a single download.
    ASSERT_EQ(gvm_tmc_http_request(&r, 1), 1);
    pump_until_finished(1);
    ASSERT_EQ(t.finished.size(), 1u);
    EXPECT_EQ(t.finished[0].result, 1007);
    EXPECT_EQ(server.requests().size(), 1u) << "no tick started a second download meanwhile";
    EXPECT_GE(plat_tick_ms(), 2000u) << "timer ticks fell due during the download";
    pump_until_finished(2);
    ASSERT_EQ(t.finished.size(), 2u);
    EXPECT_EQ(t.finished[1].result, 0) << "the period brings the download back";
    EXPECT_EQ(server.requests().size(), 2u);
    // Disarmed so that no further tick starts a download once the server is gone.
    gvm_tmc_http_arm_timer(0);
}

TEST_F(HttpClient, TickFinishesADownloadWhoseMessagesWereDropped) {
    // While the storage card is out the window procedure drops every message.
    gvm_loopback_server server({{gvm_loopback_kind::chunked, 416, ""}}, 2, 20000);
    // Static, so the hook can read it without a capture; it is set again on the next line because
    // a static keeps its value if the test is repeated.
    static bool drop;
    drop = true;
    recorder::hook = [](plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
        if (!drop && gvm_tmc_http_on_message(m, wp, lp) == 1) return 0;
        return plat_def_window_proc(w, m, wp, lp);
    };
    gvm_tmc_download_request r = request_to(server.port(), "/tmc/x");
    ASSERT_EQ(gvm_tmc_http_request(&r, 1), 1);
    // Waits on the server's own count rather than on messages, since the window is dropping those.
    auto until = steady_clock::now() + milliseconds(5000);
    while (server.served() < 1 && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
    pump_for(milliseconds(100));  // 11 and 21 dropped
    EXPECT_TRUE(t.finished.empty());
    drop = false;
    pump_until_finished(2);
    ASSERT_EQ(t.finished.size(), 2u) << "the tick joined the first download, the next tick started another";
    EXPECT_EQ(t.finished[0].result, 0);
    EXPECT_EQ(t.finished[0].body.size(), 416u);
    EXPECT_EQ(t.finished[1].result, 0);
    gvm_tmc_http_arm_timer(0);
}

TEST_F(HttpClient, RequestMadeWhileRunningIsKeptAndRunsAfterTheJoin) {
    // Allows three connections although two are expected, so a stale request that wrongly ran
    // would be answered and show up in the count.
    gvm_loopback_server server({{gvm_loopback_kind::chunked, 416, ""}}, 3, 20000);
    gvm_tmc_download_request first = request_to(server.port(), "/tmc/old-zone");
    // As the traffic download does: its started callback asks for the new
    // zone while the worker runs; an older kept request gives way to it.
    t.on_started = [port = server.port()] {
        g_trace->on_started = nullptr;
        gvm_tmc_download_request stale = request_to(port, "/tmc/stale");
        // A 0 means kept. There is room for one kept request, so the one that follows replaces
        // this one and /tmc/stale never reaches the server.
        EXPECT_EQ(gvm_tmc_http_request(&stale, 0), 0);
        gvm_tmc_download_request next = request_to(port, "/tmc/new-zone");
        EXPECT_EQ(gvm_tmc_http_request(&next, 0), 0) << "kept, not started";
    };
    ASSERT_EQ(gvm_tmc_http_request(&first, 0), 1);
    pump_until_finished(2);
    ASSERT_EQ(t.finished.size(), 2u);
    EXPECT_EQ(t.finished[0].result, 0);
    EXPECT_EQ(t.finished[1].result, 0);
    auto req = server.requests();
    ASSERT_EQ(req.size(), 2u);
    // The first 22 characters take in the method, the whole path and the start of the version, so
    // a longer path with the same beginning would not match.
    EXPECT_EQ(req[0].substr(0, 22), "GET /tmc/old-zone HTTP");
    EXPECT_EQ(req[1].substr(0, 22), "GET /tmc/new-zone HTTP");
    EXPECT_EQ(t.events, (std::vector<std::string>{"started", "finished", "started", "finished"}));
}

TEST_F(HttpClient, CancelDuringATrickleStopsAtOnceWithoutCallbacks) {
    gvm_loopback_server server({{gvm_loopback_kind::trickle, 416, ""}}, 1, 20000);
    gvm_tmc_download_request r = request_to(server.port(), "/tmc/x");
    ASSERT_EQ(gvm_tmc_http_request(&r, 0), 1);
    // Kept requests go with the cancelled download.
    gvm_tmc_download_request kept = request_to(server.port(), "/tmc/kept");
    // The worker is already running, so this request is kept, which gives the cancel something to
    // drop.
    EXPECT_EQ(gvm_tmc_http_request(&kept, 0), 0);
    // Nothing is pumped while waiting, so the worker's start message is still queued when the
    // cancel comes.
    auto until = steady_clock::now() + milliseconds(5000);
    while (server.requests().empty() && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
    std::this_thread::sleep_for(milliseconds(300));  // some bytes trickled in
    auto before = steady_clock::now();
    gvm_tmc_http_cancel();
    auto took = steady_clock::now() - before;
    EXPECT_LT(took, milliseconds(500)) << "the worker stops at its next short wait";
    EXPECT_FALSE(gvm_tmc_http_running());
    // Gives the leftover messages and a wrongly kept request time to show themselves before the
    // checks.
    pump_for(milliseconds(300));
    EXPECT_TRUE(t.finished.empty());
    EXPECT_TRUE(t.events.empty()) << "the queued start message runs nothing";
    EXPECT_EQ(server.requests().size(), 1u) << "the kept request was dropped";
}

TEST_F(HttpClient, MessagesOfACancelledWorkerDoNotReachTheNextDownload) {
    gvm_tmc_http_set_limits(600, 0);
    // The two downloads end differently on purpose, 0 for the first and 1007 for the second, so
    // the result shows whose finish was reported.
    gvm_loopback_server server({{gvm_loopback_kind::chunked, 416, ""}, {gvm_loopback_kind::silent, 0, ""}}, 2, 20000);
    gvm_tmc_download_request r = request_to(server.port(), "/tmc/first");
    ASSERT_EQ(gvm_tmc_http_request(&r, 0), 1);
    // Let the first download end with its 11 and 21 still queued, then cancel it.
    auto until = steady_clock::now() + milliseconds(5000);
    while (server.served() < 1 && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
    std::this_thread::sleep_for(milliseconds(100));
    gvm_tmc_http_cancel();
    gvm_tmc_download_request second = request_to(server.port(), "/tmc/second");
    ASSERT_EQ(gvm_tmc_http_request(&second, 0), 1);
    // Well below the 600 ms wait, so the second download is still stalled when the check below
    // runs.
    pump_for(milliseconds(150));  // the stale 11 and 21 are handled
    EXPECT_TRUE(gvm_tmc_http_running()) << "the stale finish neither joined nor ended the second download";
    EXPECT_TRUE(t.finished.empty());
    pump_until_finished(1);
    ASSERT_EQ(t.finished.size(), 1u);
    EXPECT_EQ(t.finished[0].result, 1007) << "the first download's finish was not taken for the second's";
    pump_for(milliseconds(100));
    EXPECT_EQ(t.finished.size(), 1u);
    // The one start belongs to the second download; the first one's start message was still queued
    // at its cancel and ran nothing.
    EXPECT_EQ(std::count(t.events.begin(), t.events.end(), "started"), 1);
}

TEST_F(HttpClient, ShutdownWithASilentServerEndsWithinTheDeadline) {
    gvm_tmc_http_set_limits(5000, 2000);
    gvm_loopback_server server({{gvm_loopback_kind::silent, 0, ""}}, 1, 20000);
    gvm_tmc_download_request r = request_to(server.port(), "/tmc/x");
    // With a period of 60 s no tick falls due on its own account in the test; the timer is armed
    // so that shutdown has one to stop.
    ASSERT_EQ(gvm_tmc_http_request(&r, 60), 1);
    auto start = steady_clock::now();
    pump_for(milliseconds(200));
    ASSERT_TRUE(gvm_tmc_http_running());
    // What the program's shutdown does.
    gvm_tmc_http_cancel();
    // Cancel ends the current download and this ends the periodic ones; without it a later tick
    // could start another.
    gvm_tmc_http_arm_timer(0);
    EXPECT_LT(steady_clock::now() - start, milliseconds(2000));
    EXPECT_FALSE(gvm_tmc_http_running());
    pump_for(milliseconds(100));
    EXPECT_TRUE(t.finished.empty());
}

TEST_F(HttpClient, DeadlineEndsADownloadThatNeverStallsLongEnoughForTheWait) {
    gvm_tmc_http_set_limits(5000, 700);
    gvm_loopback_server server({{gvm_loopback_kind::silent, 0, ""}}, 1, 20000);
    gvm_tmc_download_request r = request_to(server.port(), "/tmc/x");
    auto start = steady_clock::now();
    ASSERT_EQ(gvm_tmc_http_request(&r, 0), 1);
    pump_until_finished(1);
    ASSERT_EQ(t.finished.size(), 1u);
    EXPECT_EQ(t.finished[0].result, 1007);
    // Both limits end in 1007, so elapsed time has to tell them apart: 4000 ms lies between the
    // 700 ms deadline and the 5000 ms wait.
    EXPECT_LT(steady_clock::now() - start, milliseconds(4000)) << "the 700 ms deadline, not the 5 s wait";
}

}  // namespace
