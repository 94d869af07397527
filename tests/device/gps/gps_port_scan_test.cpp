// The port scan end to end: pseudo-terminal receivers on mapped ports, the
// other ports absent, the scan's requests answered on the test's thread.
#include <chrono>
#include <random>

#include "device/gps/gps_baud_rates.h"
#include "device/gps/port_scan_fixture.h"

using namespace scan_test;

namespace {

// Runs whole scans and compares two records with lists built here: the probes in order with their
// answers, and the steps shown to the user. Passes 1 to 3 try ports 1 to 9 at 4800, 9600 and
// 38400; pass 4 takes port after port through the remaining rates. A find ends the scan at once,
// and a port that cannot be opened is left after its first rate in pass 4. Further cases cover
// refused rates, a port in use, shared logs, stops at random moments and a second start. F, C and
// N shorten the three probe answers.
constexpr int32_t F = GVM_GPS_PROBE_FOUND, C = GVM_GPS_PROBE_CANNOT_OPEN, N = GVM_GPS_PROBE_NO_RECEIVER;

// The word before the blank names the kind of step; the rest must match the shown text byte for
// byte.
std::string progress(int port, uint32_t baud) {
    return "text 正在扫描COM" + std::to_string(port) + ",波特率为" + std::to_string(baud) + "...";
}

// The steps a scan that probed `probes` shows, then its ending.
std::vector<std::string> steps_of(const std::vector<probe_seen>& probes, const std::vector<std::string>& ending) {
    // The busy step comes once, before the first probe; then each probe adds its text and a
    // redraw.
    std::vector<std::string> s = {"busy"};
    for (const probe_seen& p : probes) {
        s.push_back(progress(p.port, p.baud));
        s.push_back("redraw");
    }
    s.insert(s.end(), ending.begin(), ending.end());
    return s;
}

std::vector<std::string> found_ending(int port, uint32_t baud) {
    std::string p = std::to_string(port), b = std::to_string(baud);
    // The order matters: the settings are synced and the final text drawn before the apply, and
    // the busy indicator goes last.
    return {"sync COM" + p + ": " + b, "text 扫描完成端口为COM" + p + ",波特率为" + b, "redraw", "apply", "hide"};
}

// Passes 1 to 3 over ports with the given answers per port (absent: C).
std::vector<probe_seen> common_passes(const std::vector<std::pair<int, int32_t>>& talking) {
    // Rates are the outer loop, so the result is 27 entries, nine ports for each rate. A port has
    // one answer for all three rates, which fits scans that find nothing before pass 4.
    std::vector<probe_seen> out;
    for (uint32_t rate : {4800u, 9600u, 38400u})
        for (int p = 1; p <= 9; ++p) {
            int32_t r = C;
            for (auto [port, answer] : talking)
                if (port == p) r = answer;
            out.push_back({p, rate, r});
        }
    return out;
}

}  // namespace

TEST_F(PortScan, ReceiverOnCom2At9600IsFoundInPass2AndApplied) {
    receiver_on(2, 9600);
    // A skip raised inside the helper returns only from the helper, so the test has to leave by
    // itself.
    if (IsSkipped()) return;
    int32_t port = 0;
    uint32_t baud = 0;
    EXPECT_EQ(scan(&port, &baud), GVM_GPS_SCAN_FOUND);
    EXPECT_EQ(port, 2);
    EXPECT_EQ(baud, 9600u);
    std::vector<probe_seen> expected;
    // Port 2 opens at 4800 but its data is unreadable at that rate, hence N and not C. Nine probes
    // of pass 1 and two of pass 2 make 11 in all.
    for (int p = 1; p <= 9; ++p) expected.push_back({p, 4800, p == 2 ? N : C});
    expected.push_back({1, 9600, C});
    expected.push_back({2, 9600, F});
    EXPECT_EQ(record.probes, expected);
    EXPECT_EQ(record.steps, steps_of(expected, found_ending(2, 9600)));
    EXPECT_EQ(record.off_ui_thread, 0) << "every hook runs on the user-interface thread";
    // The apply stopped the scan from inside its own request: the thread
    // ended by itself and waits for the next stop to be joined.
    EXPECT_TRUE(gvm_gps_port_scan_active());
    // This stop joins the thread that ended by itself; the result can still be read afterwards.
    gvm_gps_stop_port_scan();
    EXPECT_FALSE(gvm_gps_port_scan_active());
    EXPECT_EQ(record.hidden, 1) << "the busy indicator is hidden once";
    EXPECT_EQ(gvm_gps_port_scan_result(nullptr, nullptr), GVM_GPS_SCAN_FOUND);
}

TEST_F(PortScan, ReceiverAt115200IsFoundInPass4AfterAbsentPortsLeftAtTheirFirstRate) {
    receiver_on(5, 115200);
    if (IsSkipped()) return;
    int32_t port = 0;
    uint32_t baud = 0;
    EXPECT_EQ(scan(&port, &baud), GVM_GPS_SCAN_FOUND);
    EXPECT_EQ(port, 5);
    EXPECT_EQ(baud, 115200u);
    std::vector<probe_seen> expected = common_passes({{5, N}});
    // Ports 1 to 4 each cost one probe in pass 4, because an absent port will not open at another
    // rate either.
    for (int p = 1; p <= 4; ++p) expected.push_back({p, 75, C});
    for (uint32_t rate : gvm_gps_baud_rates) {
        // The three common rates were already tried on this port in passes 1 to 3, so pass 4
        // leaves them out.
        if (rate == 4800 || rate == 9600 || rate == 38400) continue;
        expected.push_back({5, rate, rate == 115200 ? F : N});
        if (rate == 115200) break;
    }
    EXPECT_EQ(record.probes, expected);
    EXPECT_EQ(record.steps, steps_of(expected, found_ending(5, 115200)));
}

TEST_F(PortScan, NothingFoundShowsTheFinalTextAndEndsWithMinusOne) {
    EXPECT_EQ(scan(), GVM_GPS_SCAN_NONE_FOUND);
    std::vector<probe_seen> expected = common_passes({});
    // 27 probes of the common passes and one for each of the nine ports make 36.
    for (int p = 1; p <= 9; ++p) expected.push_back({p, 75, C});
    EXPECT_EQ(record.probes, expected);
    EXPECT_EQ(record.steps, steps_of(expected, {"text 扫描结束,没找到有效的GPS端口!", "redraw", "hide"}));
    // The scan has already hidden the indicator; a stop after the end must not hide it again.
    gvm_gps_stop_port_scan();
    EXPECT_EQ(record.hidden, 1);
}

namespace {
// Port 3 is an adapter that takes the port but refuses 75 and 134 baud.
plat_serial* refusing_open(int port, uint32_t baud, plat_serial_status* status) {
    if (port == 3 && (baud == 75 || baud == 134)) {
        *status = plat_serial_status::rate_refused;
        return nullptr;
    }
    return plat_serial_open(port, baud, status);
}
}  // namespace

TEST_F(PortScan, ARefusedRateDoesNotEndThePort) {
    receiver_on(3, 57600);
    if (IsSkipped()) return;
    settings.open_port = refusing_open;
    // The changed settings are handed over before the scan starts.
    gvm_gps_set_scan_settings(settings);
    int32_t port = 0;
    uint32_t baud = 0;
    EXPECT_EQ(scan(&port, &baud), GVM_GPS_SCAN_FOUND);
    EXPECT_EQ(port, 3);
    EXPECT_EQ(baud, 57600u);
    // Guards the index below. Entries 0 to 26 are the common passes, 27 and 28 are ports 1 and 2
    // at 75 baud, so 29 is port 3 at 75.
    ASSERT_GE(record.probes.size(), 30u);
    EXPECT_EQ(record.probes[29], (probe_seen{3, 75, N})) << "refused, and the next rates are still tried";
}

TEST_F(PortScan, APortAnotherReaderHoldsCannotBeOpened) {
    receiver_on(1, 4800);
    if (IsSkipped()) return;
    // Held open on the test's side for the whole scan, so the port exists but a second open of it
    // fails.
    plat_serial* held = plat_serial_open(1, 4800);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(scan(), GVM_GPS_SCAN_NONE_FOUND);
    ASSERT_FALSE(record.probes.empty());
    EXPECT_EQ(record.probes[0], (probe_seen{1, 4800, C}));
    plat_serial_close(held);
}

TEST_F(PortScan, APlainRequest2028Redraws) {
    // A null request carries no scan step, so a redraw is all that may follow.
    gvm_gps_answer_scan_request(nullptr);
    EXPECT_EQ(record.steps, std::vector<std::string>{"redraw"});
}

// Every log of the shared data, played from a random offset on a random port
// at 38400: found in pass 3 after two passes of junk.
class PortScanLogs : public PortScan, public ::testing::WithParamInterface<std::string> {};

TEST_P(PortScanLogs, FoundFromARandomStart) {
    std::string text;
    if (!gvm_read_nmea_log((log_dir() / GetParam()).string(), &text)) GTEST_SKIP() << "no shared NMEA logs";
    std::random_device seed_source;
    // The seed appears in the failure messages. To replay a run, keep the order of the draws:
    // first the port, then the offset.
    const uint32_t seed = seed_source();
    std::mt19937 rng(seed);
    const int want_port = static_cast<int>(rng() % 9) + 1;
    receiver_on(want_port, 38400, GetParam(), rng() % text.size());
    int32_t port = 0;
    uint32_t baud = 0;
    EXPECT_EQ(scan(&port, &baud), GVM_GPS_SCAN_FOUND) << "seed " << seed;
    EXPECT_EQ(port, want_port) << "seed " << seed;
    EXPECT_EQ(baud, 38400u) << "seed " << seed;
}

namespace {
std::vector<std::string> shared_logs() {
    std::vector<std::string> names;
    // With an error code a missing folder gives an empty loop; without one it would throw while
    // the tests are being registered.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(log_dir(), ec))
        if (e.path().extension() == ".log") names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting keeps the order of the tests stable.
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back("absent.log");
    return names;
}
std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    // Drops the four characters of ".log" and replaces what gtest does not allow in a test name:
    // "run-1.log" becomes "run_1".
    std::string n = info.param.substr(0, info.param.size() - 4);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(SharedLogs, PortScanLogs, ::testing::ValuesIn(shared_logs()), test_name);

// Stops at random moments: before the first probe, while absent ports are
// passed, while a port is read, around the apply, after the end.  Each stop
// returns promptly and leaves no thread, descriptor or event.
TEST_F(PortScan, StopAtRandomMomentsLeavesNothing) {
    receiver_on(1, 38400);
    if (IsSkipped()) return;
    // Taken once the receiver runs, so its own thread and descriptors belong to the baseline.
    const int fds = open_descriptors(), thread_count = threads();
    std::random_device seed_source;
    const uint32_t seed = seed_source();
    std::mt19937 rng(seed);
    // Five rounds in ten stop within 50 ms, three between 50 and 399 ms and two between 400 and
    // 899 ms, on average.
    for (int i = 0; i < 100; ++i) {
        // Mostly early moments, where the states change fastest.
        uint32_t pick = rng() % 10, delay = pick < 5 ? rng() % 50 : pick < 8 ? 50 + rng() % 350 : 400 + rng() % 500;
        ASSERT_EQ(gvm_gps_start_port_scan(), 1);
        gvm_scan_harness_wait(delay);
        const auto t0 = std::chrono::steady_clock::now();
        gvm_gps_stop_port_scan();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        ASSERT_LT(ms, 2000) << "stop " << i << " after " << delay << " ms, seed " << seed;
        ASSERT_FALSE(gvm_gps_port_scan_active());
        // The counts run on over all rounds, so they must agree after each stop, whether or not
        // that round got as far as showing the indicator.
        ASSERT_EQ(record.shown, record.hidden) << "stop " << i << ", seed " << seed;
        ASSERT_EQ(open_descriptors(), fds) << "stop " << i << " after " << delay << " ms, seed " << seed;
    }
    EXPECT_EQ(threads(), thread_count);
    EXPECT_EQ(record.off_ui_thread, 0);
}

TEST_F(PortScan, AScanStartsAgainAfterItsApplyStoppedIt) {
    receiver_on(1, 38400);
    if (IsSkipped()) return;
    EXPECT_EQ(scan(), GVM_GPS_SCAN_FOUND);
    EXPECT_TRUE(gvm_gps_port_scan_active()) << "ended, not yet joined";
    // Cleared so that the first and last step below belong to the second scan.
    record = {};
    EXPECT_EQ(scan(), GVM_GPS_SCAN_FOUND) << "the start joins the ended thread first";
    EXPECT_EQ(record.steps.front(), "busy");
    EXPECT_EQ(record.steps.back(), "hide");
}
