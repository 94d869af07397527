// The sentence rules of the feed: fields, RMC, GGA, satellite groups, the
// status word, line splitting and the corrections to the reference rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/gps/nmea.h"
#include "device/gps/nmea_fixture.h"
#include "engine/base/records/types.h"

namespace {

struct feeder {
    gvm_nmea_state st;
    std::vector<gvm_gps_fix> handed;
    std::vector<uint16_t> statuses;

    explicit feeder(int32_t mode = 0, int32_t tolerance = 0) {
        st.config.feed_mode = mode;
        st.config.invalid_tolerance = tolerance;
    }
    static void on_fix(void* ctx, const gvm_nmea_state& s) {
        auto* f = static_cast<feeder*>(ctx);
        f->handed.push_back(s.fix);
        f->statuses.push_back(s.status);
    }
    void feed(const std::string& text) { gvm_nmea_feed(st, text.data(), text.size(), on_fix, this); }
};

const std::string k_rmc_valid = nmea("$GPRMC,123519,A,2232.1234,N,11402.5000,W,5.2,084.4,230394,003.1,W");

}  // namespace

TEST(NmeaFields, EmptyAndMissingFieldsReadAsZeroAndCopiesAreBounded) {
    std::string s = "$GPGSV,1,1,,07" + std::string(200, '9');
    EXPECT_EQ(gvm_gps_nmea_field(s, 3), "0");
    EXPECT_EQ(gvm_gps_nmea_field(s, 9), "0");
    EXPECT_EQ(gvm_gps_nmea_field(s, 0), "$GPGSV");
    EXPECT_EQ(gvm_gps_nmea_field(s, 4).size(), 49u);
    EXPECT_EQ(gvm_gps_nmea_field_wide(s, 4).size(), 149u);
    EXPECT_EQ(gvm_nmea_atoi("45*7A"), 45);
    EXPECT_EQ(gvm_nmea_atoi("123519.00"), 123519);
    EXPECT_EQ(gvm_nmea_atoi("-19.6"), -19);
    EXPECT_EQ(gvm_nmea_atoi("99999999999999999999"), INT32_MAX);
}

TEST(NmeaFields, DecimalWithThreeDecimals) {
    struct {
        const char* text;
        int64_t milli;
    } cases[] = {
        {"12.5", 12500}, {"5.2", 5200},           {"", 0},      {"0.0419", 41}, {"7", 7000},
        {"1x.5", 10500}, {"1234567890123456", 0}, {"000.0", 0},
    };
    for (auto& c : cases) EXPECT_EQ(gvm_gps_parse_decimal_milli(c.text), c.milli) << c.text;
}

TEST(NmeaFields, AnglesFromTheirFields) {
    struct {
        const char* text;
        int digits;
        bool ok;
        int32_t units;
    } cases[] = {
        {"2232.1234", 2, true, 81127404},  // 22 x 3,600,000 + 321234 x 6
        {"2232.123", 2, true, 81127380},   // as 2232.1230
        {"11402.5000", 3, true, 410550000},
        {"4134.49821229", 2, true, 149669893},  // rounded, not cut at four decimals
        {"4742.21", 2, true, 171732600},
        {"9000.0000", 2, true, 324000000},
        {"9000.0001", 2, false, 0},  // beyond the pole
        {"18000.0000", 3, true, 648000000},
        {"2260.0000", 2, false, 0},  // 60 minutes
        {"22A2.1234", 2, false, 0},
        {"", 2, false, 0},
        {"12", 2, false, 0},
        {"2232.12.4", 2, false, 0},
        {"123456.0", 2, false, 0},  // too many degree digits
    };
    for (auto& c : cases) {
        int32_t u = -1;
        EXPECT_EQ(gvm_nmea_parse_angle(c.text, c.digits, u), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(u, c.units) << c.text;
        }
    }
}

TEST(NmeaRmc, ValidSentenceFillsTheFixRecord) {
    feeder f;
    f.st.fix.flags = GVM_FIX_AFTER_START | 6;
    f.feed(k_rmc_valid);
    ASSERT_EQ(f.handed.size(), 1u);
    const gvm_gps_fix& fix = f.handed[0];
    EXPECT_EQ(fix.utc_hhmmss, 123519);
    EXPECT_EQ(fix.y, 81127404);
    EXPECT_EQ(fix.x, -410550000);
    EXPECT_EQ(fix.speed, 18720u);  // 5200 x 36 / 10
    EXPECT_EQ(fix.course, 84);
    EXPECT_EQ(fix.flags, GVM_FIX_SOURCE_ACTIVE);  // bit 3 and bits 1-2 cleared
    EXPECT_EQ(f.statuses[0], GVM_GPS_STATUS_VALID);
    EXPECT_EQ(f.st.date_seen, 1);
    EXPECT_EQ(f.st.year, 2094);  // two-digit years are 20yy
    EXPECT_EQ(f.st.month, 3);
    EXPECT_EQ(f.st.day, 23);
}

TEST(NmeaRmc, VoidSentenceKeepsTimeAndZeroesPosition) {
    feeder f(0, 0);
    f.feed(k_rmc_valid);
    f.feed(nmea("$GPRMC,123520,V,2232.1234,N,11402.5000,W,5.2,084.4,230394,003.1,W"));
    ASSERT_EQ(f.handed.size(), 2u);
    const gvm_gps_fix& fix = f.handed[1];
    EXPECT_EQ(fix.utc_hhmmss, 123520);
    EXPECT_EQ(fix.x, 0);
    EXPECT_EQ(fix.y, 0);
    EXPECT_EQ(fix.speed, 0u);
    EXPECT_TRUE(fix.flags & GVM_FIX_NO_POSITION);
    EXPECT_EQ(f.statuses[1], GVM_GPS_STATUS_NO_FIX);
}

TEST(NmeaRmc, EmptySpeedFieldGivesZero) {
    feeder f;
    f.feed(nmea("$GPRMC,123519,A,2232.1234,N,11402.5000,E,,,230394,,"));
    ASSERT_EQ(f.handed.size(), 1u);
    EXPECT_EQ(f.handed[0].speed, 0u);
    EXPECT_EQ(f.handed[0].course, 0);
    EXPECT_FALSE(f.handed[0].flags & GVM_FIX_NO_POSITION);
}

// The reference rules read the position from fixed character positions, so a
// malformed field gave a garbage position flagged valid.  Here it makes the
// fix invalid.
TEST(NmeaRmc, MalformedFieldsMakeTheFixInvalid) {
    const char* bodies[] = {
        "$GPRMC,123519,A,,N,11402.5000,W,5.2,084.4,230394,,",                   // no latitude
        "$GPRMC,123519,A,22x2.1234,N,11402.5000,W,5.2,084.4,230394,,",          // not a number
        "$GPRMC,123519,A,2232.1234,,11402.5000,W,5.2,084.4,230394,,",           // no hemisphere
        "$GPRMC,123519,A,2232.1234,N,11402.5000,Q,5.2,084.4,230394,,",          // bad hemisphere
        "$GPRMC,123519,A,2232.1234,N,19402.5000,W,5.2,084.4,230394,,",          // beyond 180 degrees
        "$GPRMC,123519,A,2232.1234,N,11402.5000,W,5.x,084.4,230394,,",          // bad speed
        "$GPRMC,123519,A,2232.1234,N,11402.5000,W,5.2,08-4,230394,,",           // bad course
        "$GPRMC,123519,A,2232.1234,N,11402.5000,W,99999999999.999,0,230394,,",  // speed beyond the record
        "$GPRMC,123519,A,2232.1234,N,11402.5000,W,500000000000000,0,230394,,",
        "$GPRMC,12:35:19,A,2232.1234,N,11402.5000,W,5.2,084.4,230394,,",  // bad time
        "$GPRMC,123519,A,2232.1234,N",                                    // cut short
    };
    for (const char* b : bodies) {
        feeder f(0, 5);
        f.feed(nmea(b));
        ASSERT_EQ(f.handed.size(), 1u) << b;
        EXPECT_TRUE(f.handed[0].flags & GVM_FIX_NO_POSITION) << b;
        EXPECT_EQ(f.handed[0].x, 0) << b;
        EXPECT_EQ(f.handed[0].y, 0) << b;
    }
}

TEST(NmeaRmc, ToleranceCountsConsecutiveInvalidSentences) {
    const std::string invalid = nmea("$GPRMC,123520,V,,,,,,,230394,,");
    feeder f(0, 3);
    f.st.status = GVM_GPS_STATUS_VALID;
    for (int i = 0; i < 3; ++i) f.feed(invalid);
    EXPECT_EQ(f.st.status, GVM_GPS_STATUS_VALID);
    f.feed(k_rmc_valid);  // resets the count
    for (int i = 0; i < 3; ++i) f.feed(invalid);
    EXPECT_EQ(f.st.status, GVM_GPS_STATUS_VALID);
    f.feed(invalid);  // the fourth in a row
    EXPECT_EQ(f.st.status, GVM_GPS_STATUS_NO_FIX);

    feeder neg(0, -1);
    neg.st.status = GVM_GPS_STATUS_VALID;
    neg.feed(invalid);
    EXPECT_EQ(neg.st.status, GVM_GPS_STATUS_NO_FIX);

    feeder big(0, 1000);  // taken as 30
    big.st.status = GVM_GPS_STATUS_VALID;
    for (int i = 0; i < 30; ++i) big.feed(invalid);
    EXPECT_EQ(big.st.status, GVM_GPS_STATUS_VALID);
    big.feed(invalid);
    EXPECT_EQ(big.st.status, GVM_GPS_STATUS_NO_FIX);
}

TEST(NmeaRmc, ShortUnitIsNotParsedButHandsThePreviousFixOn) {
    feeder f;
    f.feed(k_rmc_valid);
    f.st.fix.flags |= 6;
    f.feed("$GPRMC,1,V,,,,*00\r\n$GPRMC,V\r\n");  // wrong checksum, then 11 characters
    ASSERT_EQ(f.handed.size(), 2u);
    EXPECT_EQ(f.handed[1].y, 81127404);
    EXPECT_EQ(f.handed[1].flags & GVM_FIX_CLEARED_BY_RMC, 0u);
}

TEST(NmeaRmc, DateTakenOnceAndOnlyWhenWellFormed) {
    feeder f;
    f.feed(nmea("$GPRMC,123519,V,,,,,,,230394,,"));
    EXPECT_EQ(f.st.date_seen, 0);  // status must contain A
    f.feed(nmea("$GPRMC,123519,A,2232.1234,N,11402.5000,E,,,23x394,,"));
    EXPECT_EQ(f.st.date_seen, 0);
    f.feed(nmea("$GPRMC,123519,A,2232.1234,N,11402.5000,E,,,10105,,"));  // five characters: 1 Jan 2005
    EXPECT_EQ(f.st.date_seen, 1);
    EXPECT_EQ(f.st.year, 2005);
    EXPECT_EQ(f.st.month, 1);
    EXPECT_EQ(f.st.day, 1);
    f.feed(k_rmc_valid);
    EXPECT_EQ(f.st.year, 2005) << "the date is taken once per run";
}

TEST(NmeaRmc, ClockSyncDueOnlyAfterValidFixWithDate) {
    feeder f;
    f.st.config.clock_from_gps = 1;
    f.feed(nmea("$GPRMC,123519,A,2232.1234,N,11402.5000,E,,,,,"));
    EXPECT_FALSE(f.st.clock_sync_due);
    f.feed(k_rmc_valid);
    EXPECT_TRUE(f.st.clock_sync_due);
    f.feed(nmea("$GPRMC,123520,V,,,,,,,230394,,"));
    EXPECT_FALSE(f.st.clock_sync_due);
}

TEST(NmeaGga, SatellitesAltitudeAndQuality) {
    feeder f;
    f.feed(nmea("$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_EQ(f.st.fix.utc_hhmmss, 123519);
    EXPECT_EQ(f.st.fix.satellites, 8);
    EXPECT_EQ(f.st.fix.altitude, 545);
    f.feed(nmea("$GPGGA,123520,4807.038,N,01131.000,E,6,09,0.9,-12.7,M,46.9,M,,"));
    EXPECT_EQ(f.st.fix.satellites, 5) << "dead reckoning counts as 5";
    EXPECT_EQ(f.st.fix.altitude, -12);
    f.feed(nmea("$GPGGA,123521,4807.038,N,01131.000,E,1,200,0.9,1,M,46.9,M,,"));
    EXPECT_EQ(f.st.fix.satellites, -56) << "taken as a signed 8-bit number";
    EXPECT_TRUE(f.handed.empty()) << "GGA hands nothing on";
}

// A receiver that reports each constellation's share of a fix (GPGGA, then
// GLGGA of the same epoch) keeps the first report's satellite count.
TEST(NmeaGga, SameEpochFromAnotherTalkerIsSkipped) {
    feeder f;
    f.feed(nmea("$GPGGA,020935.000,4404.1351,N,12118.8556,W,1,08,0.9,1123.9,M,-19.6,M,,0000"));
    f.feed(nmea("$GLGGA,020935.000,4404.1351,N,12118.8556,W,1,02,0.9,1123.9,M,-19.6,M,,0000"));
    EXPECT_EQ(f.st.fix.satellites, 8);
    f.feed(nmea("$GNGGA,020936.000,4404.1351,N,12118.8556,W,1,10,0.9,1123.9,M,-19.6,M,,0000"));
    EXPECT_EQ(f.st.fix.satellites, 10);
}

TEST(NmeaTalkers, OtherConstellationsReadTheSameWay) {
    for (const char* t : {"GN", "GL", "GB", "BD", "GA"}) {
        feeder f;
        f.feed(nmea(std::string("$") + t + "RMC,123519,A,2232.1234,N,11402.5000,W,5.2,084.4,230394,,"));
        ASSERT_EQ(f.handed.size(), 1u) << t;
        EXPECT_EQ(f.handed[0].y, 81127404) << t;
    }
    feeder unknown;
    unknown.feed(nmea("$XXRMC,123519,A,2232.1234,N,11402.5000,W,5.2,084.4,230394,,"));
    EXPECT_TRUE(unknown.handed.empty());
}

namespace {

std::string gsv(int total, int number, int in_view, std::vector<int> ids, const char* talker = "GP") {
    std::string b = std::string("$") + talker + "GSV," + std::to_string(total) + "," + std::to_string(number) + "," +
                    std::to_string(in_view);
    for (int id : ids) b += "," + std::to_string(id) + ",45,120," + (id % 2 ? "30" : "");
    return nmea(b);
}

}  // namespace

TEST(NmeaGsv, GroupEndsWithTheNextOtherSentence) {
    feeder f;
    f.feed(gsv(3, 1, 10, {1, 2, 3, 4}) + gsv(3, 2, 10, {5, 6, 7, 8}) + gsv(3, 3, 10, {9, 10}));
    EXPECT_EQ(f.st.satellites.count, 0) << "the group is still open";
    f.feed(nmea("$GPGSA,A,3,01,02,03,,,,,,,,,,1.8,1.1,1.5"));
    ASSERT_EQ(f.st.satellites.count, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(f.st.satellites.sat[i].id, i + 1);
    EXPECT_EQ(f.st.satellites.sat[0].elevation, 45);
    EXPECT_EQ(f.st.satellites.sat[0].azimuth, 120);
    EXPECT_EQ(f.st.satellites.sat[0].signal, 30);
    EXPECT_EQ(f.st.satellites.sat[1].signal, 0);
    EXPECT_EQ(f.st.satellites_with_signal, 5);
}

TEST(NmeaGsv, CountNeverCoversRecordsNoSentenceFilled) {
    struct {
        std::string text;
        int count;
    } cases[] = {
        // three announced, two present: at most 8
        {gsv(3, 1, 12, {1, 2, 3, 4}) + gsv(3, 2, 12, {5, 6, 7, 8}), 8},
        // more than 12 in view: 12
        {gsv(4, 1, 16, {1, 2, 3, 4}) + gsv(4, 2, 16, {5, 6, 7, 8}) + gsv(4, 3, 16, {9, 10, 11, 12}) +
             gsv(4, 4, 16, {13, 14, 15, 16}),
         12},
        // one sentence announced with 8 in view: only its 4 records
        {gsv(1, 1, 8, {1, 2, 3, 4}), 4},
        // two announced, 11 in view: 8 records
        {gsv(2, 1, 11, {1, 2, 3, 4}) + gsv(2, 2, 11, {5, 6, 7, 8}), 8},
        // no sentences announced: the table is left alone
        {gsv(0, 1, 8, {1, 2, 3, 4}), 0},
    };
    for (auto& c : cases) {
        feeder f;
        f.feed(c.text + nmea("$GPVTG,0.00,T,,,0.00,N,0.00,K,A"));
        EXPECT_EQ(f.st.satellites.count, c.count) << c.text;
    }
}

TEST(NmeaGsv, SentencesOfAnotherTalkerDoNotContinueTheGroup) {
    feeder f;
    f.feed(gsv(2, 1, 6, {1, 2, 3, 4}) + gsv(1, 1, 3, {65, 66, 67}, "GL") + gsv(2, 2, 6, {5, 6}) +
           nmea("$GPGSA,A,3,,,,,,,,,,,,,1.8,1.1,1.5"));
    ASSERT_EQ(f.st.satellites.count, 6);
    EXPECT_EQ(f.st.satellites.sat[4].id, 5);
    EXPECT_EQ(f.st.satellites.sat[5].id, 6);
}

TEST(NmeaGsv, OutOfRangeValuesAreClamped) {
    feeder f;
    f.feed(nmea("$GPGSV,1,1,02,07,95,400,120,-3,-5,-7,-9") + nmea("$GPGSA,A,1"));
    ASSERT_EQ(f.st.satellites.count, 2);
    EXPECT_EQ(f.st.satellites.sat[0].elevation, 90);
    EXPECT_EQ(f.st.satellites.sat[0].azimuth, 40);
    EXPECT_EQ(f.st.satellites.sat[0].signal, 99);
    EXPECT_EQ(f.st.satellites.sat[1].id, 0);
    EXPECT_EQ(f.st.satellites.sat[1].azimuth, 0);
}

TEST(NmeaGsv, OverlongGroupRestartsTheBuffer) {
    feeder f;
    std::string text;
    for (int i = 0; i < 30; ++i) text += gsv(3, 1, 4, {i + 1, 2, 3, 4});
    f.feed(text + nmea("$GPGSA,A,1"));
    EXPECT_EQ(f.st.satellites.count, 4);
    EXPECT_LT(f.st.group_length, GVM_NMEA_GROUP_SIZE);
}

// The reference splitter lost a sentence split across two deliveries and
// dropped the rest of a delivery after an empty line.
TEST(NmeaSplit, SplitSentencesAndEmptyLines) {
    feeder whole;
    whole.feed(k_rmc_valid + k_rmc_valid);
    for (size_t cut = 1; cut < k_rmc_valid.size(); cut += 7) {
        feeder f;
        f.feed(k_rmc_valid.substr(0, cut));
        EXPECT_TRUE(f.handed.empty());
        f.feed(k_rmc_valid.substr(cut) + "\r\n\n" + k_rmc_valid);
        ASSERT_EQ(f.handed.size(), 2u) << cut;
        EXPECT_EQ(f.handed[0].x, whole.handed[0].x);
        EXPECT_EQ(f.handed[1].y, whole.handed[1].y);
    }
}

TEST(NmeaSplit, OverlongLineIsCutAt2047) {
    feeder f;
    std::string junk(3000, 'x');
    f.feed(junk + "\n" + k_rmc_valid);
    EXPECT_EQ(f.handed.size(), 1u);
    // The cut falls right behind the RMC tag: the cut sentence is read as
    // far as it goes (an invalid fix), the rest is no sentence.
    f.feed(std::string(2047 - 6, 'x') + k_rmc_valid);
    ASSERT_EQ(f.handed.size(), 2u);
    EXPECT_TRUE(f.handed[1].flags & GVM_FIX_NO_POSITION);
}

TEST(NmeaChecksum, WrongChecksumIsIgnored) {
    std::string bad = k_rmc_valid;
    bad[bad.find('*') + 1] ^= 1;
    feeder f;
    f.feed(bad);
    EXPECT_TRUE(f.handed.empty());
    // A corrupted line inside a satellite group neither ends nor joins it.
    std::string g2 = gsv(2, 2, 6, {5, 6});
    std::string bad_vtg = nmea("$GPVTG,0.00,T,,,0.00,N,0.00,K,A");
    bad_vtg[3] = 'X';
    f.feed(gsv(2, 1, 6, {1, 2, 3, 4}) + bad_vtg + g2 + nmea("$GPGSA,A,1"));
    EXPECT_EQ(f.st.satellites.count, 6);
    // Without a checksum a sentence is taken as it is.
    f.feed("$GPRMC,123519,A,2232.1234,N,11402.5000,W,5.2,084.4,230394,003.1,W\r\n");
    EXPECT_EQ(f.handed.size(), 1u);
    // '*' without two hex digits is a broken checksum.
    f.feed("$GPRMC,123519,A,2232.1234,N,11402.5000,W,5.2,084.4,230394,003.1,W*\r\n");
    EXPECT_EQ(f.handed.size(), 1u);
}

TEST(NmeaUnitMode, WholeDeliveryIsOneUnit) {
    feeder f(1);
    // The GGA is found first, so the RMC in the same unit is not read.
    f.feed(nmea("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + k_rmc_valid);
    EXPECT_TRUE(f.handed.empty());
    EXPECT_EQ(f.st.fix.satellites, 8);
    // Without a line feed the sentence is still read.
    f.feed(k_rmc_valid.substr(0, k_rmc_valid.size() - 2));
    ASSERT_EQ(f.handed.size(), 1u);
    EXPECT_EQ(f.handed[0].y, 81127404);
    // Only 2047 bytes of a delivery are taken.
    f.feed(std::string(2047, ' ') + k_rmc_valid);
    EXPECT_EQ(f.handed.size(), 1u);
}
