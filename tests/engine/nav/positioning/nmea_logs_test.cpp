// The receiver logs of the shared test data through the program's feed, the
// conversion and positioning: no fix without a position or with fewer than
// three satellites enters the fix history, and nothing crashes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "device/gps/gps_receiver.h"
#include "positioning_fixture.h"
#include "tools/nmea-replay/lib/nmea_replay.h"

namespace {

// The environment variable wins over the macro of the same name, which is the built-in fallback.
std::filesystem::path logs_folder() {
    const char* env = std::getenv("GVM_SHARED_DIR");
    return std::filesystem::path(env ? env : GVM_SHARED_DIR) / "testdata" / "nmea";
}

// The receiver gets the addresses of g_fix and g_status, and its hook is the plain function
// on_fix. That function forwards to g_on_fix, so a lambda with captures can handle the fix;
// g_on_fix must be set before feeding, as calling an empty std::function throws.
gvm_gps_fix g_fix{};
uint16_t g_status = 0;
std::function<void()> g_on_fix;
void on_fix() { g_on_fix(); }
int started(int) { return 1; }

}  // namespace

TEST_F(Positioning, ReceiverLogsEnterOnlyUsableFixes) {
    const auto folder = logs_folder();
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no NMEA logs at " << folder;
    int logs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".log") continue;
        ++logs;
        // A fresh state for each log, so one receiver's history cannot affect the next.
        ASSERT_EQ(gvm_loc_init(&ctx_), 0);
        int fixes = 0, entered = 0;
        // Captures this turn's counters by reference, so it is assigned anew for each log.
        g_on_fix = [&] {
            ++fixes;
            // Conversion and positioning get a pointer to this copy, which keeps the receiver's
            // own record out of their reach.
            gvm_gps_fix f = g_fix;
            const bool usable = (f.flags & GVM_FIX_NO_POSITION) == 0 && f.satellites >= 3;
            if ((f.flags & GVM_FIX_NO_POSITION) == 0) {
                EXPECT_EQ(gvm_loc_gps_to_map(0, &f), 0);
            }
            const int16_t before = st().fix_seq;
            gvm_loc_treat_signal(&f);
            // Fixes without a position skip the conversion but still come here, because their
            // rejection is what is tested. A usable fix may be dropped too, so only the unusable
            // ones have a fixed outcome.
            if (!usable) {
                EXPECT_EQ(st().fix_seq, before) << entry.path().filename() << " fix " << fixes;
            }
            if (st().fix_seq != before) ++entered;
        };
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // Reset first, then hooks, configuration and procs, then the start: everything is in place
        // before the first byte arrives.
        gvm_gps_reset_module();
        gvm_gps_set_ui_hooks({nullptr, on_fix, nullptr});
        gvm_gps_set_config({0, 0, 0});
        gvm_gps_set_customer_procs({nullptr, started, nullptr});
        gvm_gps_start_receiver(&g_fix, &g_status);
        // Blocks of 512 bytes ignore sentence boundaries, so a sentence can be split over two
        // calls. A text of 1300 bytes goes in as 512, 512 and 276.
        for (size_t at = 0; at < text.size(); at += 512) {
            const size_t n = std::min<size_t>(512, text.size() - at);
            gvm_gps_feed_nmea(text.data() + at, static_cast<int32_t>(n));
        }
        gvm_gps_stop_receiver();
        gvm_gps_reset_module();
        // Without this, a log that yields no fix would pass unnoticed.
        EXPECT_GT(fixes, 0) << entry.path().filename();
        EXPECT_LE(entered, fixes);
        // The receiver's sentences never make a sensor-aided source.
        EXPECT_NE(st().fix_kind, GVM_LOC_KIND_SENSOR) << entry.path().filename();
        EXPECT_EQ(st().dr_seq, -1) << entry.path().filename();
    }
    EXPECT_GT(logs, 5);
}

TEST(PositionReplay, PrintsEveryFixAndTheSummary) {
    const auto log = logs_folder() / "garmin25lp.log";
    if (!std::filesystem::exists(log)) GTEST_SKIP() << "no NMEA log at " << log;
    gvm_nmea_replay_options opt;
    opt.path = log.string();
    opt.position = true;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_EQ(gvm_nmea_replay(opt, out), 0);
    // Closing flushes the stream and makes text and size final, so it has to precede the read. The
    // buffer is then the caller's to free.
    std::fclose(out);
    const std::string s(text, size);
    std::free(text);
    int lines = 0, accepted = 0;
    for (size_t at = 0; at < s.size();) {
        const size_t end = s.find('\n', at);
        const std::string line = s.substr(at, end - at);
        at = end + 1;
        // The summary is checked against the lines counted so far, so it has to follow the last
        // fix line.
        if (line.rfind("fixes ", 0) == 0) {
            int n = 0, a = 0, d = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "fixes %d accepted %d dropped %d", &n, &a, &d), 3) << line;
            EXPECT_EQ(n, lines);
            EXPECT_EQ(a, accepted);
            EXPECT_EQ(a + d, n);
            EXPECT_NE(line.find("(no position "), std::string::npos);
            EXPECT_NE(line.find(", untrusted "), std::string::npos);
            continue;
        }
        ++lines;
        // The first eight characters are a field of their own; the verdict starts at the space
        // after them.
        EXPECT_EQ(line.find(' '), 8u) << line;
        EXPECT_TRUE(line.find(" accepted heading ") == 8 || line.find(" dropped(") == 8) << line;
        EXPECT_NE(line.find(" flags 0x"), std::string::npos) << line;
        if (line.find(" accepted ") != std::string::npos) ++accepted;
    }
    EXPECT_EQ(lines, 20);
    EXPECT_GE(accepted, 1);
}
