/*
 * Turns short texts into drives, sensor logs and saved routes, and compares the results with
 * values that can be worked out by hand. A drive is parsed into a track, built into one fix a
 * second, and written as NMEA or as a fix log, which is then read back through the GPS receiver or
 * the log reader. The receiver hands its fixes over through globals that feed() clears before each
 * use. Route lists are checked byte by byte in the saved format. The last two tests run the real
 * command in a temporary folder, including its refusals.
 */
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
#include "engine/base/geometry/trigonometry.h"
#include "tools/trackbuild/lib/fix_log.h"
#include "tools/trackbuild/lib/route_writer.h"
#include "tools/trackbuild/lib/track_builder.h"

namespace {

// Events are placed by second, and with one fix a second their times are also indices into the
// fixes: the dropout at 30 is fixes[30]. The text must end with a newline, because the command
// test appends more records to it.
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
// Runs parallel to g_fed, one count per fix. It is the second result of feed() and stays valid
// until the next call.
std::vector<int32_t> g_with_signal;  // the satellites with a signal at each fix
gvm_gps_fix g_fix{};
uint16_t g_status = 0;
// The receiver reuses g_fix, so the fix is copied here at once, together with the satellite count
// that belongs to it.
void take() {
    g_fed.push_back(g_fix);
    g_with_signal.push_back(gvm_gps_satellites_with_signal());
}
int started(int) { return 1; }

// Feeds a whole NMEA text and returns the fixes in the order they arrive. The hooks are installed
// before the receiver starts, and the module is reset before and after, so that one run does not
// depend on the settings of another.
std::vector<gvm_gps_fix> feed(const std::string& nmea) {
    g_fed.clear();
    g_with_signal.clear();
    gvm_gps_reset_module();
    gvm_gps_set_ui_hooks({nullptr, take, nullptr});
    gvm_gps_set_config({0, 0, 0});
    gvm_gps_set_customer_procs({nullptr, started, nullptr});
    // The receiver is given the addresses of the globals, which is how take() finds each new fix.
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
    // Ten seconds after 23:59:50 is 00:00:00, so the number wraps to 0 instead of reading 240000.
    EXPECT_EQ(fixes[10].utc_hhmmss, 0) << "past midnight";
    EXPECT_EQ(fixes[21].true_x, fixes[22].true_x) << "standing still";
    EXPECT_EQ(fixes[22].kmh, 0);
    // Courses count clockwise from north, so the first stretch, due east, is 90.
    EXPECT_EQ(fixes[5].true_course, 90);

    const std::vector<gvm_gps_fix> fed = feed(tb_track_nmea(track, fixes));
    // The counts must agree before the loop pairs the fixes by index; a fix without a position is
    // still handed over.
    ASSERT_EQ(fed.size(), fixes.size());
    for (size_t i = 0; i < fixes.size(); ++i) {
        const tb_fix& t = fixes[i];
        const gvm_gps_fix& f = fed[i];
        EXPECT_EQ(f.utc_hhmmss, t.utc_hhmmss) << i;
        EXPECT_EQ((f.flags & GVM_FIX_NO_POSITION) == 0, t.has_position) << i;
        EXPECT_EQ(f.satellites, t.satellites) << i;
        // The satellites in use are in view, with a signal only while
        // there is a position (the GPS screens count those).
        EXPECT_EQ(g_with_signal[i], t.has_position ? t.satellites : 0) << i;
        // Without a position there is nothing to compare the coordinates with, so just the time,
        // flag and satellites are checked.
        if (!t.has_position) continue;
        EXPECT_EQ(f.x, t.reported_x) << i;
        EXPECT_EQ(f.y, t.reported_y) << i;
        // Two metres of noise (a jump of 150 m at second 40) around the truth.
        EXPECT_NEAR(f.x, t.true_x, i == 40 ? 7000 : 400) << i;
        // Northwards 2 m is about 65 units, so 400 units leave room for roughly six deviations.
        EXPECT_NEAR(f.y, t.true_y, 400) << i;
    }
    EXPECT_FALSE(fixes[30].has_position);
    EXPECT_FALSE(fixes[31].has_position);
    EXPECT_EQ(fixes[45].satellites, 2);
    // Together with the limit of 7000 above, this puts the jump's eastward offset between 5500 and
    // 7000 units.
    EXPECT_GT(fed[40].x - fixes[40].true_x, 5500) << "150 m east";

    // The same seed builds the same text.
    std::vector<tb_fix> again;
    // Building again from the same track must not depend on what the first build drew, so the
    // random sequence has to start afresh from the seed.
    ASSERT_TRUE(tb_build_track(track, &again, &e));
    EXPECT_EQ(tb_track_nmea(track, again), tb_track_nmea(track, fixes));
    EXPECT_EQ(tb_track_truth(again), tb_track_truth(fixes));
}

// Drifting noise keeps the spread of white noise of the same deviation
// while successive fixes err alike.
TEST(TrackBuilder, NoiseDriftsOverItsCorrelationTime) {
    // Measures the northward error of a long straight drive: spread is its root mean square, step
    // that of its change from one fix to the next. White and drifting noise share the first and
    // differ in the second.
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
            // The first fix has no predecessor, so the changes number one fewer than the fixes and
            // are averaged over size - 1.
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
    // Neighbouring errors are alike, so the drive holds fewer independent samples and the estimate
    // scatters more; hence the wider tolerance than for white noise.
    EXPECT_NEAR(drift, 323, 120);
    // The difference of two independent errors has twice the variance of one, which gives 323 *
    // 1.41, about 457 units.
    EXPECT_NEAR(white_step, 323 * std::sqrt(2.0), 60) << "white noise: independent errors";
    // The square root of 2/30 is about 0.26, or 83 units; the limit of 0.4 lies at 129, far below
    // the 457 of white noise.
    EXPECT_LT(drift_step, 0.4 * 323) << "drifting: about sqrt(2/30) of the deviation from fix to fix";
    // The doubles are compared exactly, so a time of 0 has to use the same random numbers in the
    // same way as a description without the record.
    EXPECT_EQ(none, white) << "a correlation time of 0 is white noise";
    tb_track t;
    tb_error e;
    EXPECT_FALSE(tb_parse_track("noise-time -1\n", &t, &e));
}

TEST(TrackBuilder, BadLinesNameTheirNumberAndReason) {
    struct row {
        const char* text;
        // Counts blank and comment lines too. 0 stands for a fault of the whole description, such
        // as a missing speed, which no single line causes.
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
    // The explicit length of 12 carries the zero byte and the newline after it into the parser; a
    // plain C string would end at the zero byte and hide the bad second line.
    EXPECT_FALSE(tb_parse_track(std::string_view("point 1 2\n\0\n", 12), &t, &e));
    EXPECT_EQ(e.line, 2);
    // A speed of 0 is a valid record, so parsing succeeds and it is the build that has to refuse
    // the drive.
    ASSERT_TRUE(tb_parse_track("point 0 0\npoint 100 0\nspeed 0 10\n", &t, &e));
    std::vector<tb_fix> fixes;
    EXPECT_FALSE(tb_build_track(t, &fixes, &e)) << "a drive that never ends";
}

// A drive east, a standstill, a left turn north and an outage: the gyro and
// the odometer say what the car did, with the bias and the scale error the
// description gives.
TEST(TrackBuilder, SensorsFollowTheDrive) {
    const char drive[] =
        "start 2008-03-15 23:59:30\n"
        "point 419000000 143000000\n"
        "point 419010000 143000000\n"
        "point 419010000 143010000\n"
        "speed 36 200\n"
        "standstill 5 12\n"
        "outage 40 6\n"
        "gyro-bias 0.5\n"
        "gyro-scale-error 2\n"
        "metres-per-pulse 0.25\n";
    tb_track track;
    tb_error e;
    ASSERT_TRUE(tb_parse_track(drive, &track, &e)) << tb_describe(e);
    std::vector<tb_fix> fixes;
    ASSERT_TRUE(tb_build_track(track, &fixes, &e)) << tb_describe(e);
    double metres = 0, turned = 0;
    int64_t pulses = 0;
    // The readings of a fix cover the second that led up to it, so the sums start at fix 1.
    for (size_t i = 1; i < fixes.size(); ++i) {
        const tb_fix& f = fixes[i];
        metres += gvm_geo_distance_double(fixes[i - 1].true_x, fixes[i - 1].true_y, f.true_x, f.true_y);
        pulses += f.pulses;
        // The gyro counts hundredths of a degree and the bias of 0.5 makes 50 of them, so what is
        // left is the turn in degrees.
        turned += (f.gyro - 50) / 100.0;
        // Standing from second 5 to 16: the fixes 6 to 17 count no pulse.
        if (f.second >= 6 && f.second <= 17) {
            EXPECT_EQ(f.pulses, 0) << f.second;
            EXPECT_EQ(f.gyro, 50) << f.second << ": standing, the gyro reads its bias";
        }
        // The outage covers seconds 40 to 45; its end, 40 + 6, is already a fix with a position.
        EXPECT_EQ(f.has_position, !(f.second >= 40 && f.second < 46)) << f.second;
        EXPECT_EQ(f.outage, f.second >= 40 && f.second < 46) << f.second;
    }
    // The pulses count the distance driven (the last second runs to the
    // path's end); the fixes cut its corner a little.
    double driven = 0;
    // The speed of a fix holds for the second after it, so the last fix adds nothing. At 36 km/h a
    // second is 10 m, or 40 pulses of 0.25 m.
    for (size_t i = 0; i + 1 < fixes.size(); ++i) driven += fixes[i].kmh / 3.6;
    EXPECT_EQ(pulses, static_cast<int64_t>(std::floor(driven / 0.25)));
    EXPECT_NEAR(metres, driven, 13.0);
    // Turning left counts as negative: from east to north is -90, and 2% more gives -91.8. The
    // tolerance grows with the number of fixes because each reading is rounded.
    EXPECT_NEAR(turned, -90 * 1.02, 0.02 * static_cast<double>(fixes.size())) << "a left turn, 2% high";

    // The fix log reads back fix for fix.
    std::vector<tb_log_fix> log;
    ASSERT_TRUE(tb_read_fix_log(tb_fix_log(track, fixes), &log, &e)) << tb_describe(e);
    ASSERT_EQ(log.size(), fixes.size());
    for (size_t i = 0; i < log.size(); ++i) {
        const gvm_gps_fix g = tb_gps_fix_of(log[i]);
        EXPECT_EQ(g.utc_hhmmss, fixes[i].utc_hhmmss);
        EXPECT_EQ(g.gyro, fixes[i].gyro);
        EXPECT_EQ(g.pulses, fixes[i].pulses);
        // The speed is kept in thousandths of a km/h, so 36 km/h becomes 36000.
        EXPECT_EQ(g.speed, static_cast<uint32_t>(std::lround(fixes[i].kmh * 1000)));
        // A fix without a position has the same three low flags plus the bit worth 8.
        EXPECT_EQ(g.flags, fixes[i].has_position ? 7u : 15u);
        EXPECT_EQ(g.x, fixes[i].has_position ? fixes[i].reported_x : 0);
    }
    // Second 40 after 23:59:30 is 00:00:10, which reads as the number 10.
    EXPECT_EQ(log[40].hhmmss, 10) << "past midnight";
    const std::string truth = tb_sensor_truth(track, fixes);
    // The header repeats the settings, including a gyro noise of 0 that the description never
    // mentions, then the outage, and then the row of second 0.
    EXPECT_EQ(
        truth.rfind("# sensors gyro-bias 0.5 gyro-scale-error 2 gyro-noise 0 metres-per-pulse 0.25\n# outage 40 6\n0 ",
                    0),
        0u)
        << truth.substr(0, 120);
}

TEST(TrackBuilder, BadFixLogLinesNameTheirNumberAndReason) {
    struct row {
        const char* text;
        int32_t line;
        const char* reason;
    };
    // The time comes first and 8 values follow it; "none" replaces both x and y. Flags and
    // position must agree, so 7 with "none" and 15 with coordinates are both refused. 126000 fails
    // as minute 60.
    const row rows[] = {
        {"120000 1 2 36000 90 8 0 10 7\n120001 1 2 36000 90 8 0 10\n", 2, "takes 8 values"},
        {"120000 none 36000 90 8 0 10 7\n", 1, "exactly when the position is none"},
        {"120000 1 2 36000 90 8 0 10 15\n", 1, "exactly when the position is none"},
        {"126000 1 2 36000 90 8 0 10 7\n", 1, "past 59"},
        {"240000 1 2 36000 90 8 0 10 7\n", 1, "outside 0..235959"},
        {"120000 1 2 36000 361 8 0 10 7\n", 1, "course"},
        {"120000 1 2 36000 90 8 0 -2 7\n", 1, "pulses"},
        {"120000 1 2 36000 90 8 0 10 16\n", 1, "flags"},
        {"# c\n\n120000 x 2 36000 90 8 0 10 7\n", 3, "x is not a whole number"},
    };
    for (const row& r : rows) {
        std::vector<tb_log_fix> log;
        tb_error e;
        EXPECT_FALSE(tb_read_fix_log(r.text, &log, &e)) << r.text;
        EXPECT_EQ(e.line, r.line) << r.text;
        EXPECT_NE(e.reason.find(r.reason), std::string::npos) << e.reason;
    }
    std::vector<tb_log_fix> log;
    tb_error e;
    // These lines sit on the accepted edges: the first and last second of a day, a course of 360,
    // a negative x, and -1 pulses, where 361 and -2 are refused above.
    ASSERT_TRUE(tb_read_fix_log("000000 none 0 0 0 -40 -1 15\n235959 -5 6 999 360 3 12 0 7\n", &log, &e))
        << tb_describe(e);
    EXPECT_FALSE(log[0].has_position);
    EXPECT_EQ(log[0].pulses, -1);
    EXPECT_EQ(log[1].x, -5);
    EXPECT_EQ(log[1].course, 360);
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
    // The fixed part is 8 bytes and 11 leg slots of 68, which makes 756. Then each leg used adds a
    // 4-byte item count and 24 bytes per item: one item for the first leg, two for the second.
    ASSERT_EQ(b.size(), 756u + 4 + 24 + 4 + 48);
    auto u32 = [&](size_t at) {
        // Puts four bytes together, lowest first. The top byte is widened before the shift, since
        // moving a value of 128 or more up by 24 would reach the sign bit of an int.
        return uint32_t(b[at]) | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
    };
    EXPECT_EQ(u32(0), 2u);
    EXPECT_EQ(u32(4), 8u);
    EXPECT_EQ(u32(8 + 16), 5u);
    // One word holds three things: the border in the low 16 bits, the state from bit 16 and the
    // number of items from bit 18. The second leg, without border or state, is left with 2 << 18.
    EXPECT_EQ(u32(8 + 60), 4660u | (1u << 16) | (1u << 18));
    EXPECT_EQ(u32(8 + 64), 0u);
    EXPECT_EQ(u32(8 + 68 + 60), 2u << 18);
    EXPECT_EQ(u32(8 + 68 + 64), 1u) << "the second leg's items start at item 1";
    EXPECT_EQ(u32(756), 1u);
    EXPECT_EQ(u32(760 + 4), 3u | (100u << 5));
    // The seventh value of an item takes the three bits from 19, which is why the list refuses a
    // level above 7. The optional last two values, 5 and 2, start at bits 22 and 27.
    EXPECT_EQ(u32(760 + 8), 250u | (1u << 16) | (2u << 19) | (5u << 22) | (2u << 27));
    EXPECT_EQ(u32(760 + 20), 400000u);

    struct row {
        const char* text;
        int32_t line;
        const char* reason;
    };
    // The twelfth "leg" is refused on its own line because the format has 11 slots. The empty text
    // has no line to blame and reports 0.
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

TEST(TrackBuildCommand, WritesASensorFixLogAndItsTruth) {
    const auto dir = std::filesystem::temp_directory_path() / ("trackbuild_fixes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "drive.txt").string(), log = (dir / "drive.fixes").string(),
                      truth = (dir / "drive.truth").string();
    // The extra records continue the drive text, and the stream closes with the statement, so the
    // command sees the complete file.
    std::ofstream(in) << k_drive << "gyro-bias 0.5\noutage 50 4\n";
    const std::string tool = std::string(GVM_BIN_DIR) + "/navi-trackbuild";
    // std::system returns a wait status, from which WEXITSTATUS takes the exit code.
    EXPECT_EQ(WEXITSTATUS(std::system(
                  (tool + " track " + in + " --fixes " + log + " --truth " + truth + " >/dev/null").c_str())),
              0);
    // Without --nmea no NMEA file may appear, not even under the input's name.
    EXPECT_FALSE(std::filesystem::exists(dir / "drive.nmea"));
    std::ifstream fl(log), tr(truth);
    const std::string fixes{std::istreambuf_iterator<char>(fl), {}}, true_text{std::istreambuf_iterator<char>(tr), {}};
    std::vector<tb_log_fix> read;
    tb_error e;
    ASSERT_TRUE(tb_read_fix_log(fixes, &read, &e)) << tb_describe(e);
    EXPECT_GT(read.size(), 50u);
    EXPECT_FALSE(read[50].has_position);
    EXPECT_EQ(true_text.rfind("# sensors gyro-bias 0.5 ", 0), 0u);
    EXPECT_NE(true_text.find("# outage 50 4\n"), std::string::npos);
    // The truth goes with a log and is no output by itself, so asking for it alone is a bad
    // command line with code 2.
    EXPECT_EQ(WEXITSTATUS(std::system((tool + " track " + in + " --truth " + truth + " 2>/dev/null").c_str())), 2)
        << "neither NMEA nor fixes";
    std::filesystem::remove_all(dir);
}

TEST(TrackBuildCommand, WritesNothingOnABadLine) {
    const auto dir = std::filesystem::temp_directory_path() / ("trackbuild_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "route.txt").string(), out = (dir / "RouteTemp.brv").string();
    // Two good lines come before the bad one, so a writer that worked line by line would already
    // have left a file behind.
    std::ofstream(in) << "leg\nitem 1 2 3 4 5 0 1 8 9 10\nbogus\n";
    const std::string tool = std::string(GVM_BIN_DIR) + "/navi-trackbuild";
    // Standard error goes to a file because std::system gives back nothing but the status.
    const std::string cmd = tool + " route " + in + " --out " + out + " 2>" + (dir / "err").string();
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2);
    EXPECT_FALSE(std::filesystem::exists(out));
    std::ifstream err(dir / "err");
    const std::string message{std::istreambuf_iterator<char>(err), {}};
    EXPECT_NE(message.find("line 3: unknown record: bogus"), std::string::npos) << message;
    // Opening the file again empties it, so the same list without its third line shows that the
    // bad record alone caused the refusal.
    std::ofstream(in) << "leg\nitem 1 2 3 4 5 0 1 8 9 10\n";
    EXPECT_EQ(WEXITSTATUS(std::system((tool + " route " + in + " --out " + out + " >/dev/null").c_str())), 0);
    // One leg with one item: the fixed 756 bytes, a count of 4 and an item of 24, 784 in all.
    EXPECT_EQ(std::filesystem::file_size(out), 756u + 4 + 24);
    std::filesystem::remove_all(dir);
}
