// The GPS clock's images (local time eight hours ahead of the receiver's
// UTC, across midnight; blanks without a fix) and the off-track warning's
// test of a track and its pacing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "device/fix/fix_handling.h"
#include "engine/base/records/gps_fix.h"
#include "hmi/screens/map/panels/gps_clock.h"
#include "hmi/screens/map/track_warning.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/skins/overlay_images.h"

namespace {

// Checks which pictures the GPS clock shows for a receiver status and time, when a position counts
// as near a recorded track, and how often the off-track warning may come. Digit pictures lie eight
// numbers apart from GVM_SKIN_DIGITS on, which the expected clock rows build on. The track tests
// fill a record through track_of() and ask about single positions; the pacing test carries one
// state through a series of times.
int clock_digit(int d) { return GVM_SKIN_DIGITS + 8 * d; }

TEST(GpsClock, LocalTimeIsEightHoursAheadAcrossMidnight) {
    constexpr int C = GVM_SKIN_READOUT_COLON, B = GVM_SKIN_READOUT_BLANK;
    struct row {
        uint16_t status;
        int32_t utc;
        std::vector<int> images;
    };
    // The time is a number read as hhmmss, so 20512 is 02:05:12 and shows 10:05; the seconds are
    // dropped. 160000 gives hour 24, which wraps to 00. Without a valid fix the digits go blank
    // but the colon stays.
    const row rows[] = {
        {GVM_GPS_STATUS_VALID, 0, {clock_digit(0), clock_digit(8), C, clock_digit(0), clock_digit(0)}},
        {GVM_GPS_STATUS_VALID, 155959, {clock_digit(2), clock_digit(3), C, clock_digit(5), clock_digit(9)}},
        {GVM_GPS_STATUS_VALID, 160000, {clock_digit(0), clock_digit(0), C, clock_digit(0), clock_digit(0)}},
        {GVM_GPS_STATUS_VALID, 235959, {clock_digit(0), clock_digit(7), C, clock_digit(5), clock_digit(9)}},
        {GVM_GPS_STATUS_VALID, 20512, {clock_digit(1), clock_digit(0), C, clock_digit(0), clock_digit(5)}},
        {GVM_GPS_STATUS_NO_FIX, 120000, {B, B, C, B, B}},
        {GVM_GPS_STATUS_REPLAYED, 120000, {B, B, C, B, B}},
    };
    for (const row& r : rows)
        EXPECT_EQ(gvm_hmi_gps_clock_images(r.status, r.utc), r.images) << r.status << " " << r.utc;
}

// count is given apart from the points so that a test can make the two disagree; copying stops at
// the record's capacity.
std::unique_ptr<gvm_gps_track> track_of(std::vector<gvm_point> points, int16_t count) {
    auto t = std::make_unique<gvm_gps_track>();
    *t = {};
    for (size_t i = 0; i < points.size() && i < GVM_GPS_TRACK_POINTS; ++i) t->points[i] = points[i];
    t->count = count;
    return t;
}

TEST(TrackWarning, NearMeansWithin5000UnitsOfAComparedPoint) {
    const int32_t x = 410600000, y = 81100000;
    struct row {
        const char* what;
        int32_t car_x, car_y;
        bool near;
    };
    auto one = track_of({{x, y}}, 1);
    // Together the rows fit two conditions: each axis under 5000, and a straight distance of at
    // most 5000. 3000 and 4000 give exactly 5000 and pass, 5000 along one axis fails, and 3600 on
    // both axes gives about 5091 and fails.
    const row rows[] = {
        {"on the point", x, y, true},
        {"4999 east", x + 4999, y, true},
        {"exactly 5000 east", x + 5000, y, false},
        {"exactly 5000 south", x, y - 5000, false},
        {"3000 and 4000 away (5000 as the crow flies)", x + 3000, y + 4000, true},
        {"3600 and 3600 away (over 5000)", x + 3600, y - 3600, false},
    };
    for (const row& r : rows) EXPECT_EQ(gvm_hmi_near_track(*one, r.car_x, r.car_y), r.near) << r.what;
    EXPECT_FALSE(gvm_hmi_near_track(*track_of({}, 0), x, y)) << "a track without points";
}

TEST(TrackWarning, OnlyTheFirst1000PointsAreCompared) {
    // The filler points lie 10600000 units west of the position asked about, so a match can come
    // from the last slot alone.
    std::vector<gvm_point> points(GVM_GPS_TRACK_POINTS, gvm_point{400000000, 80000000});
    auto t = track_of(points, 1500);  // a count word beyond the record's points
    // The last point of the record is compared, nothing beyond it is read.
    t->points[GVM_GPS_TRACK_POINTS - 1] = {410600000, 81100000};
    EXPECT_TRUE(gvm_hmi_near_track(*t, 410600000, 81100000));
    // One less than the capacity leaves the matching last point out: a smaller count is respected.
    t->count = GVM_GPS_TRACK_POINTS - 1;
    EXPECT_FALSE(gvm_hmi_near_track(*t, 410600000, 81100000));
}

TEST(TrackWarning, OnceThenAtMostEveryMinute) {
    gvm_track_warning_state s;
    struct step {
        uint32_t now;
        bool warn;
    };
    // The minute runs from the last warning given, and a refusal does not restart it: 60999 is
    // refused, yet 61000, 60000 after the first, warns. 100000 is only 39000 after that one, and
    // 121000 is 60000 after it.
    for (const step& k : {step{1000, true}, step{1000, false}, step{60999, false}, step{61000, true},
                          step{100000, false}, step{121000, true}})
        EXPECT_EQ(gvm_hmi_track_warning_due(s, k.now), k.warn) << k.now;
    // Still 1 after three warnings: a flag, not a counter.
    EXPECT_EQ(s.warned_once, 1u);
}

}  // namespace
