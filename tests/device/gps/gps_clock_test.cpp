// The GPS time as local time (UTC+8) and the date arithmetic behind it.
#include <gtest/gtest.h>

#include <string>

#include "device/gps/gps_clock.h"
#include "device/gps/gps_receiver.h"
#include "device/gps/nmea_fixture.h"

namespace {

// Runs the calendar functions and the GPS local-time getters against tables of expected values.
// The pure date functions are called directly and change year, month, day and hour through
// pointers. The fixture goes the longer way: it registers a fix record, status word and date word,
// feeds one RMC sentence and reads the converted time back. Registration has to come before the
// feed, and a new date needs a restart.
struct date {
    int32_t y, m, d, h;
    bool operator==(const date&) const = default;
};
// Lets a failed EXPECT_EQ print both dates in readable form; gtest finds the operator because it
// stands in the same namespace as the type.
std::ostream& operator<<(std::ostream& o, const date& t) {
    return o << t.y << "-" << t.m << "-" << t.d << " " << t.h << "h";
}

TEST(GpsClock, DaysInMonth) {
    struct row {
        int32_t year, month, days;
    };
    // Century years are leap years only when 400 divides them: 1900 and 2100 give 28, 2000 gives
    // 29. Months outside 1 to 12 answer 28 instead of failing.
    for (const row& r : {row{2011, 2, 28}, row{2012, 2, 29}, row{1900, 2, 28}, row{2000, 2, 29}, row{2100, 2, 28},
                         row{2011, 4, 30}, row{2011, 12, 31}, row{2011, 0, 28}, row{2011, 13, 28}})
        EXPECT_EQ(gvm_hmi_days_in_month(r.year, r.month), r.days) << r.year << "-" << r.month;
}

TEST(GpsClock, DateArithmetic) {
    struct row {
        const char* what;
        date from;
        int32_t months, days, hours;
        date to;
    };
    // Each row moves one unit only, so a failure points at one function. 20 months from May 2011
    // count to month 25, which is January two years on. 48 hours from 28 February 2012 05h pass
    // the leap day and end on 1 March 05h.
    const row rows[] = {
        {"month over the year", {2011, 12, 1, 0}, 1, 0, 0, {2012, 1, 1, 0}},
        {"month back over the year", {2012, 1, 1, 0}, -1, 0, 0, {2011, 12, 1, 0}},
        {"many months", {2011, 5, 1, 0}, 20, 0, 0, {2013, 1, 1, 0}},
        {"into a leap day", {2012, 2, 28, 0}, 0, 1, 0, {2012, 2, 29, 0}},
        {"past February of a common year", {2011, 2, 28, 0}, 0, 1, 0, {2011, 3, 1, 0}},
        {"1900 has no leap day", {1900, 2, 28, 0}, 0, 1, 0, {1900, 3, 1, 0}},
        {"2000 has one", {2000, 2, 28, 0}, 0, 1, 0, {2000, 2, 29, 0}},
        {"back into a leap day", {2012, 3, 1, 0}, 0, -1, 0, {2012, 2, 29, 0}},
        {"a year of days", {2011, 1, 1, 0}, 0, 365, 0, {2012, 1, 1, 0}},
        {"hours over new year", {2011, 12, 31, 23}, 0, 0, 2, {2012, 1, 1, 1}},
        {"hours back over new year", {2012, 1, 1, 0}, 0, 0, -1, {2011, 12, 31, 23}},
        {"two days of hours", {2012, 2, 28, 5}, 0, 0, 48, {2012, 3, 1, 5}},
        {"whole negative day", {2012, 3, 1, 5}, 0, 0, -24, {2012, 2, 29, 5}},
    };
    for (const row& r : rows) {
        date t = r.from;
        // A zero amount skips the call, so the row tests just the function it names. The month
        // step takes no day, so it cannot adjust one.
        if (r.months) gvm_hmi_add_months(&t.y, &t.m, r.months);
        if (r.days) gvm_hmi_add_days(&t.y, &t.m, &t.d, r.days);
        if (r.hours) gvm_hmi_add_hours(&t.y, &t.m, &t.d, &t.h, r.hours);
        EXPECT_EQ(t, r.to) << r.what;
    }
}

class GpsLocalTime : public ::testing::Test {
  protected:
    gvm_gps_fix fix{};
    uint16_t status = GVM_GPS_STATUS_NO_FIX;
    uint32_t packed_date = 0;

    void SetUp() override { restart(); }
    // The GPS date is taken once a run: every case starts a new one.
    void restart() {
        // The reset comes first so that hooks, date word and record are registered on a module
        // without state from the case before.
        gvm_gps_reset_module();
        gvm_gps_set_ui_hooks({nullptr, nullptr, nullptr});
        gvm_gps_set_date_word(&packed_date);
        gvm_gps_start_receiver(&fix, &status);
    }
    // The module was handed the addresses of fixture members, so it is reset while they still
    // exist.
    void TearDown() override { gvm_gps_reset_module(); }

    // One RMC on this (the user-interface) thread: taken at once.
    void rmc(const std::string& hhmmss, const char* state, const std::string& ddmmyy) {
        const std::string s =
            nmea("$GPRMC," + hhmmss + "," + state + ",2232.1234,N,11402.5000,E,5.2,084.4," + ddmmyy + ",,");
        gvm_gps_feed_nmea(s.data(), static_cast<int32_t>(s.size()));
    }
};

TEST_F(GpsLocalTime, FixTimeMovesToTheHomeZone) {
    struct row {
        const char* time;
        const char* ddmmyy;
        gvm_gps_local_time local;
    };
    // UTC 16:30 on 31 December 2011 plus 8 hours is 24:30, hence 00:30 on 1 January 2012, while
    // 15:59:59 stays on the same day. The third initializer, between month and day, is not
    // compared.
    const row rows[] = {
        {"163000", "311211", {2012, 1, 0, 1, 0, 30, 0}},   {"155959", "311211", {2011, 12, 0, 31, 23, 59, 59}},
        {"160000", "280212", {2012, 2, 0, 29, 0, 0, 0}},   {"160000", "280211", {2011, 3, 0, 1, 0, 0, 0}},
        {"023005", "150324", {2024, 3, 0, 15, 10, 30, 5}},
    };
    for (const row& r : rows) {
        restart();
        rmc(r.time, "A", r.ddmmyy);
        gvm_gps_local_time t{};
        // Starting at -1 shows that the call wrote the flag, as both real answers are 0 or 1.
        int32_t valid = -1;
        gvm_hmi_get_gps_local_time(&t, &valid);
        EXPECT_EQ(valid, 1) << r.time;
        EXPECT_EQ(t.year, r.local.year) << r.time;
        EXPECT_EQ(t.month, r.local.month) << r.time;
        EXPECT_EQ(t.day, r.local.day) << r.time;
        EXPECT_EQ(t.hour, r.local.hour) << r.time;
        EXPECT_EQ(t.minute, r.local.minute) << r.time;
        EXPECT_EQ(t.second, r.local.second) << r.time;
        int32_t h = -1, m = -1, s = -1, v = -1;
        gvm_hmi_get_gps_clock(&h, &m, &s, &v);
        // Packs the clock into one number, so 10:30:05 compares as 103005.
        EXPECT_EQ(h * 10000 + m * 100 + s, r.local.hour * 10000 + r.local.minute * 100 + r.local.second);
        EXPECT_EQ(v, 1);
    }
}

TEST_F(GpsLocalTime, NoFixIsNotValid) {
    gvm_gps_local_time t{};
    int32_t valid = -1;
    gvm_hmi_get_gps_local_time(&t, &valid);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(t.year, 1900);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    // State V carries a full time and date, yet neither may come through: a minute of 30 below
    // would mean the sentence was used.
    rmc("163000", "V", "311211");
    gvm_hmi_get_gps_local_time(&t, &valid);
    EXPECT_EQ(valid, 0) << "a receiver without a fix";
    EXPECT_EQ(t.minute, 0);
}

}  // namespace
