// Sensor-aided drives replayed through positioning: the city drive with a
// gyro and an odometer over the city's map, and a drive of one's own from
// the track builder's fix log without a map.  Every fix is treated as
// sensor-aided; the calibrations learnt come close to the sensors' true
// values; the car is carried through a GPS outage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/city_set.h"
#include "tools/nmea-replay/lib/city_drive.h"
#include "tools/nmea-replay/lib/nmea_replay.h"
#include "tools/trackbuild/lib/fix_log.h"

namespace {

// Only builds the path: the tests create and remove the folder themselves. The process id at the
// end keeps test processes running at the same time apart, and GVM_TEST_OUT, when set, replaces
// the system's temporary folder.
std::filesystem::path out_folder(const std::string& name) {
    const char* out = std::getenv("GVM_TEST_OUT");
    const auto base = out ? std::filesystem::path(out) : std::filesystem::temp_directory_path();
    return base / (name + "_" + std::to_string(::getpid()));
}

// What one replay leaves behind. rc starts at -1, so a result that was never filled in cannot pass
// for success, which is 0.
struct replay_result {
    int rc = -1;
    std::string text;
    std::vector<gvm_map_fix> fixes;
    gvm_sensor_outcome sensors;
};

// Runs the replay with its output going to memory instead of a file, so that the tests can check
// the text as well as the fixes and the sensor outcome.
replay_result replay(const gvm_nmea_replay_options& opt) {
    replay_result r;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    r.rc = gvm_nmea_replay(opt, out, &r.fixes, &r.sensors);
    // Closing flushes the stream and settles text and size; read before this, they could be stale.
    // The buffer outlives the stream and is released by the free below.
    std::fclose(out);
    r.text.assign(text, size);
    std::free(text);
    return r;
}

// Counts newline characters, so a last line without one would not be counted.
size_t lines_of(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace

TEST(SensorDrive, CityDriveLearnsItsCalibrationsAndCrossesAnOutage) {
    const std::filesystem::path dir = out_folder("sensor_drive");
    std::filesystem::remove_all(dir);
    mapbuild_report report;
    std::string error;
    ASSERT_EQ(mapbuild_write_city_set(dir.string(), &report, &error), 0) << error;
    gvm_nmea_replay_options opt;
    opt.map_dir = dir.string();
    opt.city_drive = true;
    opt.sensors = true;
    opt.seed = 1;
    opt.outage_at = 300;
    opt.outage_seconds = 30;
    const replay_result r = replay(opt);
    // The replay has returned and its result is in memory, so the map can go before the checks; a
    // failing ASSERT below then leaves no folder behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(r.rc, 0) << r.text.substr(0, 400);
    const gvm_sensor_outcome& s = r.sensors;
    // Keeps the comparisons below from holding trivially, as 0 == 0 would for an empty replay.
    ASSERT_GT(s.fixes, 1500u);
    EXPECT_EQ(s.sensor_kind, s.fixes) << "every fix handled as sensor-aided";
    EXPECT_EQ(s.no_kind, 0u);
    EXPECT_GT(s.dead_reckoned, s.fixes / 2) << "once calibrated, dead reckoning carries the car";
    EXPECT_NEAR(s.gyro_zero, GVM_CITY_DRIVE_GYRO_BIAS, 0.05);
    // The odometer calibration is in metres per 1000 pulses, hence the factor.
    EXPECT_NEAR(s.odometer, GVM_CITY_DRIVE_METRES_PER_PULSE * 1000, 40) << "within 10%";
    ASSERT_EQ(s.outages.size(), 1u);
    EXPECT_GE(s.outages[0].dr_error, 0.0);
    EXPECT_LT(s.outages[0].car_error, 100.0);
    // The CSV: header, a line per fix with its source, the three summary lines.
    EXPECT_EQ(
        r.text.rfind("time,raw_x,raw_y,x,y,parcel,link,state,quality,us,source,verdict,dr_x,dr_y,err_m,dr_err_m\n", 0),
        0u);
    EXPECT_EQ(lines_of(r.text), s.fixes + 5);
    EXPECT_NE(r.text.find(",dr,"), std::string::npos);
    EXPECT_NE(r.text.find("\ngyro zero "), std::string::npos);
    // The match spans the line break, so the outage line must follow the calibration line directly
    // and repeat the 30 and 300 set in the options.
    EXPECT_NE(r.text.find(" m per 1000 pulses\noutage 30 s at 300 s: dead-reckoning error "), std::string::npos);
    // Prints from the last line starting with "fixes "; the + 1 skips the newline before it.
    // Without such a line npos + 1 wraps to 0 and the whole text is printed.
    std::printf("%s", r.text.substr(r.text.rfind("\nfixes ") + 1).c_str());
}

// A drive of one's own: the track builder's fix log and truth, replayed
// without a map.
TEST(SensorDrive, FixLogOfTheTrackBuilderReplays) {
    const std::filesystem::path dir = out_folder("sensor_log");
    std::filesystem::create_directories(dir);
    tb_track track;
    tb_error e;
    ASSERT_TRUE(
        tb_parse_track("point 419000000 143000000\n"
                       "point 419100000 143000000\n"
                       "point 419100000 143060000\n"
                       "speed 50 600\n"
                       "noise 5\n"
                       "noise-time 30\n"
                       "standstill 10 15\n"
                       "standstill 100 12\n"
                       "gyro-bias 0.3\n"
                       "gyro-scale-error 2\n"
                       "gyro-noise 0.1\n"
                       "metres-per-pulse 0.4\n"
                       "outage 240 20\n",
                       &track, &e))
        << tb_describe(e);
    std::vector<tb_fix> fixes;
    ASSERT_TRUE(tb_build_track(track, &fixes, &e));
    const std::string log = (dir / "drive.fixes").string(), truth = (dir / "drive.truth").string();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the replay opens it.
    std::ofstream(log) << tb_fix_log(track, fixes);
    std::ofstream(truth) << tb_sensor_truth(track, fixes);
    gvm_nmea_replay_options opt;
    opt.fixes = log;
    opt.truth = truth;
    const replay_result r = replay(opt);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.sensors.fixes, fixes.size());
    EXPECT_EQ(r.sensors.sensor_kind, fixes.size());
    EXPECT_NEAR(r.sensors.gyro_zero, 0.3, 0.05);
    // The track's 0.4 metres per pulse times 1000, within 10%.
    EXPECT_NEAR(r.sensors.odometer, 400, 40);
    ASSERT_EQ(r.sensors.outages.size(), 1u);
    // Here the dead-reckoning error itself is bounded; the city drive, which has a map, bounds the
    // car's error instead.
    EXPECT_LT(r.sensors.outages[0].dr_error, 50.0);
    // rfind from position 0 can match only at the very start. Without a map the header lacks the
    // parcel, link, state, quality and us columns.
    EXPECT_EQ(r.text.rfind("time,raw_x,raw_y,x,y,source,verdict,dr_x,dr_y,err_m,dr_err_m\n", 0), 0u);
    EXPECT_EQ(lines_of(r.text), fixes.size() + 4);
    EXPECT_NE(r.text.find("(true 0.300)"), std::string::npos);
    std::printf("%s", r.text.substr(r.text.rfind("\nfixes ") + 1).c_str());

    // A bad line stops the replay with its number.
    std::ofstream(log) << "120000 1 2 36000 90 8 0 10 7\n120001 none 36000 90 8 0 10 7\n";
    // opt still names the same log, which the stream above has truncated, so only these two lines
    // are read.
    const replay_result bad = replay(opt);
    EXPECT_EQ(bad.rc, 2);
    // Not even the CSV header is written when the log is refused.
    EXPECT_TRUE(bad.text.empty());
    std::filesystem::remove_all(dir);
}
