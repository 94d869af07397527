#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/gps/gps_receiver.h"
#include "tools/trackbuild/lib/route_writer.h"
#include "tools/trackbuild/lib/track_builder.h"

namespace {

const char k_drive[] =
    "# a drive east, a turn north\n"
    "seed 7\n"
    "start 2008-03-15 23:59:50\n"
    "noise 2.0\n"
    "heading-noise 1.5\n"
    "point 419000000 143000000\n"
    "point 419020000 143000000   # about 600 m east\n"
    "point 419020000 143010000\n"
    "speed 36 10\n"
    "speed 54 100\n"
    "standstill 20 5\n"
    "dropout 30 2\n"
    "jump 40 150\n"
    "sats 45 3 2\n";

// Every fix the program's GPS feed hands over for a text.
std::vector<gvm_gps_fix> g_fed;
gvm_gps_fix g_fix{};
uint16_t g_status = 0;
void take() { g_fed.push_back(g_fix); }
int started(int) { return 1; }

std::vector<gvm_gps_fix> feed(const std::string& nmea) {
    g_fed.clear();
    gvm_gps_reset_module();
    gvm_gps_set_ui_hooks({nullptr, take, nullptr});
    gvm_gps_set_config({0, 0, 0});
    gvm_gps_set_customer_procs({nullptr, started, nullptr});
    gvm_gps_start_receiver(&g_fix, &g_status);
    gvm_gps_feed_nmea(nmea.data(), static_cast<int32_t>(nmea.size()));
    gvm_gps_stop_receiver();
    gvm_gps_reset_module();
    return g_fed;
}

}  // namespace

TEST(TrackBuilder, DriveBecomesNmeaThatTheFeedReadsBack) {
    tb_track track;
    tb_error e;
    ASSERT_TRUE(tb_parse_track(k_drive, &track, &e)) << tb_describe(e);
    std::vector<tb_fix> fixes;
    ASSERT_TRUE(tb_build_track(track, &fixes, &e)) << tb_describe(e);
    ASSERT_GT(fixes.size(), 40u);
    EXPECT_EQ(fixes.front().true_x, 419000000);
    EXPECT_EQ(fixes.back().true_x, 419020000);
    EXPECT_EQ(fixes.back().true_y, 143010000) << "the drive ends at the last point";
    EXPECT_EQ(fixes[0].utc_hhmmss, 235950);
    EXPECT_EQ(fixes[10].utc_hhmmss, 0) << "past midnight";
    EXPECT_EQ(fixes[21].true_x, fixes[22].true_x) << "standing still";
    EXPECT_EQ(fixes[22].kmh, 0);
    EXPECT_EQ(fixes[5].true_course, 90);

    const std::vector<gvm_gps_fix> fed = feed(tb_track_nmea(track, fixes));
    ASSERT_EQ(fed.size(), fixes.size());
    for (size_t i = 0; i < fixes.size(); ++i) {
        const tb_fix& t = fixes[i];
        const gvm_gps_fix& f = fed[i];
        EXPECT_EQ(f.utc_hhmmss, t.utc_hhmmss) << i;
        EXPECT_EQ((f.flags & GVM_FIX_NO_POSITION) == 0, t.has_position) << i;
        EXPECT_EQ(f.satellites, t.satellites) << i;
        if (!t.has_position) continue;
        EXPECT_EQ(f.x, t.reported_x) << i;
        EXPECT_EQ(f.y, t.reported_y) << i;
        // Two metres of noise (a jump of 150 m at second 40) around the truth.
        EXPECT_NEAR(f.x, t.true_x, i == 40 ? 7000 : 400) << i;
        EXPECT_NEAR(f.y, t.true_y, 400) << i;
    }
    EXPECT_FALSE(fixes[30].has_position);
    EXPECT_FALSE(fixes[31].has_position);
    EXPECT_EQ(fixes[45].satellites, 2);
    EXPECT_GT(fed[40].x - fixes[40].true_x, 5500) << "150 m east";

    // The same seed builds the same text.
    std::vector<tb_fix> again;
    ASSERT_TRUE(tb_build_track(track, &again, &e));
    EXPECT_EQ(tb_track_nmea(track, again), tb_track_nmea(track, fixes));
    EXPECT_EQ(tb_track_truth(again), tb_track_truth(fixes));
}

// Drifting noise keeps the spread of white noise of the same deviation
// while successive fixes err alike.
TEST(TrackBuilder, NoiseDriftsOverItsCorrelationTime) {
    const auto errors = [](const char* extra, double* spread, double* step) {
        tb_track t;
        tb_error e;
        const std::string text = std::string(
                                     "seed 3\nnoise 10\npoint 419000000 143000000\n"
                                     "point 419900000 143000000\nspeed 36 1\n") +
                                 extra;
        ASSERT_TRUE(tb_parse_track(text, &t, &e)) << tb_describe(e);
        std::vector<tb_fix> fixes;
        ASSERT_TRUE(tb_build_track(t, &fixes, &e));
        double sq = 0, dsq = 0;
        for (size_t i = 0; i < fixes.size(); ++i) {
            const double dy = fixes[i].reported_y - fixes[i].true_y;
            sq += dy * dy;
            if (i > 0) {
                const double d = dy - (fixes[i - 1].reported_y - fixes[i - 1].true_y);
                dsq += d * d;
            }
        }
        *spread = std::sqrt(sq / static_cast<double>(fixes.size()));
        *step = std::sqrt(dsq / static_cast<double>(fixes.size() - 1));
    };
    double white = 0, white_step = 0, drift = 0, drift_step = 0, none = 0, none_step = 0;
    errors("", &white, &white_step);
    errors("noise-time 30\n", &drift, &drift_step);
    errors("noise-time 0\n", &none, &none_step);
    // 10 m is about 323 units northwards.
    EXPECT_NEAR(white, 323, 40);
    EXPECT_NEAR(drift, 323, 120);
    EXPECT_NEAR(white_step, 323 * std::sqrt(2.0), 60) << "white noise: independent errors";
    EXPECT_LT(drift_step, 0.4 * 323) << "drifting: about sqrt(2/30) of the deviation from fix to fix";
    EXPECT_EQ(none, white) << "a correlation time of 0 is white noise";
    tb_track t;
    tb_error e;
    EXPECT_FALSE(tb_parse_track("noise-time -1\n", &t, &e));
}

TEST(TrackBuilder, BadLinesNameTheirNumberAndReason) {
    struct row {
        const char* text;
        int32_t line;
        const char* reason;
    };
    const row rows[] = {
        {"point 1 2\npoint 3\n", 2, "takes 2 values"},
        {"point 1 2\n\n# c\npoint 3 x\n", 4, "y is not a whole number"},
        {"seed 1\nsped 3 4\n", 2, "unknown record: sped"},
        {"start 2008-13-01 00:00:00\n", 1, "out of range"},
        {"noise 1e3\n", 1, "not a decimal number"},
        {"noise -1\n", 1, "out of range"},
        {"point 1 2\npoint 3 4\n", 0, "needs a speed"},
        {"point 1 2\nspeed 10 5\n", 0, "at least two points"},
    };
    for (const row& r : rows) {
        tb_track t;
        tb_error e;
        EXPECT_FALSE(tb_parse_track(r.text, &t, &e)) << r.text;
        EXPECT_EQ(e.line, r.line) << r.text;
        EXPECT_NE(e.reason.find(r.reason), std::string::npos) << e.reason;
    }
    tb_track t;
    tb_error e;
    EXPECT_FALSE(tb_parse_track(std::string_view("point 1 2\n\0\n", 12), &t, &e));
    EXPECT_EQ(e.line, 2);
    ASSERT_TRUE(tb_parse_track("point 0 0\npoint 100 0\nspeed 0 10\n", &t, &e));
    std::vector<tb_fix> fixes;
    EXPECT_FALSE(tb_build_track(t, &fixes, &e)) << "a drive that never ends";
}

TEST(RouteWriter, ListBecomesTheSavedFormat) {
    const char list[] =
        "option 8\n"
        "leg\n"
        "request 1 2 3 4\n"
        "start 5 6 7\n"
        "border 4660\n"
        "state 1\n"
        "item 10 11 3 100 250 1 2 412000000 143000000 400000 5 2\n"
        "leg\n"
        "item 12 13 1 50 100 0 1 412000100 143000000 6000000\n"
        "item 14 15 1 60 100 0 1 412000200 143000000 6000000\n";
    tb_route r;
    tb_error e;
    ASSERT_TRUE(tb_parse_route(list, &r, &e)) << tb_describe(e);
    const std::vector<uint8_t> b = tb_write_route(r);
    ASSERT_EQ(b.size(), 756u + 4 + 24 + 4 + 48);
    auto u32 = [&](size_t at) {
        return uint32_t(b[at]) | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
    };
    EXPECT_EQ(u32(0), 2u);
    EXPECT_EQ(u32(4), 8u);
    EXPECT_EQ(u32(8 + 16), 5u);
    EXPECT_EQ(u32(8 + 60), 4660u | (1u << 16) | (1u << 18));
    EXPECT_EQ(u32(8 + 64), 0u);
    EXPECT_EQ(u32(8 + 68 + 60), 2u << 18);
    EXPECT_EQ(u32(8 + 68 + 64), 1u) << "the second leg's items start at item 1";
    EXPECT_EQ(u32(756), 1u);
    EXPECT_EQ(u32(760 + 4), 3u | (100u << 5));
    EXPECT_EQ(u32(760 + 8), 250u | (1u << 16) | (2u << 19) | (5u << 22) | (2u << 27));
    EXPECT_EQ(u32(760 + 20), 400000u);

    struct row {
        const char* text;
        int32_t line;
        const char* reason;
    };
    const row bad[] = {
        {"item 1 2 3 4 5 0 1 8 9 10\n", 1, "before the first leg"},
        {"leg\nitem 1 2 3 4 5 0 8 8 9 10\n", 2, "level 8 outside 0..7"},
        {"leg\nitem 1 2 3 4 5 0 7 8 9\n", 2, "takes 10 or 12 values"},
        {"option 1\noption 2\nleg\n", 2, "given twice"},
        {"leg\nstate 4\n", 2, "outside 0..3"},
        {"", 0, "no leg"},
        {"leg\nleg\nleg\nleg\nleg\nleg\nleg\nleg\nleg\nleg\nleg\nleg\n", 12, "more than 11 legs"},
    };
    for (const row& x : bad) {
        EXPECT_FALSE(tb_parse_route(x.text, &r, &e)) << x.text;
        EXPECT_EQ(e.line, x.line) << x.text;
        EXPECT_NE(e.reason.find(x.reason), std::string::npos) << e.reason;
    }
}

TEST(TrackBuildCommand, WritesNothingOnABadLine) {
    const auto dir = std::filesystem::temp_directory_path() / ("trackbuild_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "route.txt").string(), out = (dir / "RouteTemp.brv").string();
    std::ofstream(in) << "leg\nitem 1 2 3 4 5 0 1 8 9 10\nbogus\n";
    const std::string tool = std::string(GVM_BIN_DIR) + "/navi-trackbuild";
    const std::string cmd = tool + " route " + in + " --out " + out + " 2>" + (dir / "err").string();
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2);
    EXPECT_FALSE(std::filesystem::exists(out));
    std::ifstream err(dir / "err");
    const std::string message{std::istreambuf_iterator<char>(err), {}};
    EXPECT_NE(message.find("line 3: unknown record: bogus"), std::string::npos) << message;
    std::ofstream(in) << "leg\nitem 1 2 3 4 5 0 1 8 9 10\n";
    EXPECT_EQ(WEXITSTATUS(std::system((tool + " route " + in + " --out " + out + " >/dev/null").c_str())), 0);
    EXPECT_EQ(std::filesystem::file_size(out), 756u + 4 + 24);
    std::filesystem::remove_all(dir);
}
