// Logs recorded from real receivers, fed in deliveries of random sizes and
// compared with the reference decoder's reports (.log.chk: the sentences it
// read, each followed by its JSON reports).
//
// Where the rules of this system differ from the reference decoder on
// purpose, the comparison says so:
// - The fix is valid when the RMC status is 'A' and its fields are well
//   formed; the reference also looks at GGA quality and the RMC mode field,
//   so it may report "no fix" (mode 1) for an RMC with status 'A'.  Such
//   RMC sentences must give a valid fix here.
// - Only RMC hands a fix on, and GSA sentences are consumed unread; the
//   reference also reports fixes from GSA, GLL, GNS, VTG and ZDA (the iTrek
//   log's GSA lines give it a 3D fix without any position).  Only the
//   reports that follow an RMC sentence are compared.
// - Course is whole degrees (truncated) and speed three decimals of knots.
// - The reference may report nothing for an epoch (it waits for the end of
//   the receiver's cycle); such RMC sentences are not compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "device/gps/nmea.h"
#include "engine/base/records/types.h"
#include "tests/device/gps/port_scan_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
        size_t b = l.find_first_not_of(" \t");
        out.push_back(b == std::string::npos ? std::string() : l.substr(b));
    }
    return out;
}

bool json_number(const std::string& j, const char* key, double& v) {
    std::string k = std::string("\"") + key + "\":";
    size_t p = j.find(k);
    if (p == std::string::npos) return false;
    v = std::strtod(j.c_str() + p + k.size(), nullptr);
    return true;
}

std::string json_string(const std::string& j, const char* key) {
    std::string k = std::string("\"") + key + "\":\"";
    size_t p = j.find(k);
    if (p == std::string::npos) return {};
    size_t e = j.find('"', p + k.size());
    return j.substr(p + k.size(), e - p - k.size());
}

std::vector<gvm_gps_fix> feed_log(const std::string& text, std::mt19937* rng) {
    gvm_nmea_state st;
    st.config.invalid_tolerance = 3;
    std::vector<gvm_gps_fix> out;
    auto on_fix = [](void* ctx, const gvm_nmea_state& s) {
        static_cast<std::vector<gvm_gps_fix>*>(ctx)->push_back(s.fix);
    };
    size_t i = 0;
    while (i < text.size()) {
        size_t n = rng ? std::uniform_int_distribution<size_t>(1, 512)(*rng) : text.size();
        n = std::min(n, text.size() - i);
        gvm_nmea_feed(st, text.data() + i, n, on_fix, &out);
        i += n;
    }
    return out;
}

bool is_rmc_line(const std::string& l) { return l.size() > 6 && l[0] == '$' && l.compare(3, 3, "RMC") == 0; }

struct log_result {
    int compared = 0;          // valid fixes compared with a TPV report
    int no_fix = 0;            // RMC without a valid position, reference mode 1
    int status_a_differs = 0;  // status A, reference says no fix
    int not_reported = 0;      // reference gave no report for the epoch
};

void compare_log(const fs::path& log, log_result& r) {
    std::string text = read_all(log);
    std::mt19937 rng(static_cast<unsigned>(text.size()));
    std::vector<gvm_gps_fix> fixes = feed_log(text, &rng);
    std::vector<gvm_gps_fix> whole = feed_log(text, nullptr);
    ASSERT_EQ(fixes.size(), whole.size());
    for (size_t i = 0; i < fixes.size(); ++i)
        ASSERT_EQ(std::memcmp(&fixes[i], &whole[i], sizeof(gvm_gps_fix)), 0)
            << "fix " << i << " depends on delivery sizes";

    // The RMC lines of the log, in the order their fixes were handed on.
    std::vector<std::string> rmc;
    // A line may carry binary output of the receiver before its sentence; a
    // line that also names GGA or GSA is read as that (a log's comment).
    constexpr size_t npos = std::string_view::npos;
    for (const std::string& l : lines_of(text)) {
        size_t p = gvm_nmea_find_tag(l, "RMC");
        if (p != npos && gvm_nmea_find_tag(l, "GGA") == npos && gvm_nmea_find_tag(l, "GSA") == npos)
            rmc.push_back(l.substr(p));
    }
    ASSERT_EQ(rmc.size(), fixes.size());

    std::vector<std::string> chk = lines_of(read_all(log.string() + ".chk"));
    size_t next = 0;
    for (size_t i = 0; i < chk.size(); ++i) {
        if (!is_rmc_line(chk[i])) continue;
        size_t k = next;
        while (k < rmc.size() && rmc[k] != chk[i]) ++k;
        ASSERT_LT(k, rmc.size()) << "reference sentence not in the log: " << chk[i];
        next = k + 1;
        const gvm_gps_fix& fix = fixes[k];
        std::vector<std::string> tpv;
        for (size_t j = i + 1; j < chk.size() && !is_rmc_line(chk[j]); ++j)
            if (chk[j].rfind("{\"class\":\"TPV\"", 0) == 0) tpv.push_back(chk[j]);

        std::string_view s = gvm_nmea_sentence_at(rmc[k], 0);
        std::string_view status = gvm_nmea_raw_field(s, 2);
        std::string_view time = gvm_nmea_raw_field(s, 1);
        SCOPED_TRACE(rmc[k]);
        if (status != "A") {
            EXPECT_TRUE(fix.flags & GVM_FIX_NO_POSITION);
            EXPECT_EQ(fix.x, 0);
            EXPECT_EQ(fix.y, 0);
            if (!tpv.empty()) {
                double mode = 0;
                EXPECT_TRUE(json_number(tpv[0], "mode", mode) && mode == 1);
            }
            ++r.no_fix;
            continue;
        }
        const std::string* report = nullptr;
        for (const std::string& t : tpv) {
            std::string iso = json_string(t, "time");
            if (iso.size() >= 19 && time.size() >= 6 &&
                iso.substr(11, 8) == std::string(time.substr(0, 2)) + ":" + std::string(time.substr(2, 2)) + ":" +
                                         std::string(time.substr(4, 2))) {
                report = &t;
                break;
            }
        }
        if (!report) {
            ++r.not_reported;
            continue;
        }
        EXPECT_EQ(fix.utc_hhmmss, gvm_nmea_atoi(time));
        EXPECT_FALSE(fix.flags & GVM_FIX_NO_POSITION);
        double mode = 0, lat = 0, lon = 0, speed = 0, track = 0;
        json_number(*report, "mode", mode);
        if (mode < 2) {
            ++r.status_a_differs;
            continue;
        }
        ASSERT_TRUE(json_number(*report, "lat", lat) && json_number(*report, "lon", lon));
        EXPECT_NEAR(fix.y / double(GVM_UNITS_PER_DEGREE), lat, 1e-6);
        EXPECT_NEAR(fix.x / double(GVM_UNITS_PER_DEGREE), lon, 1e-6);
        if (json_number(*report, "speed", speed)) {
            EXPECT_NEAR(fix.speed / 3600.0 * 1852.0 / 3600.0, speed, 0.002);
        }
        if (json_number(*report, "track", track)) {
            EXPECT_EQ(fix.course, int(std::floor(track + 1e-9)) % 360);
        }
        ++r.compared;
    }
}

}  // namespace

TEST(NmeaLogs, RealReceiversMatchTheReferenceDecoder) {
    if (!fs::is_directory(log_dir())) GTEST_SKIP() << "no receiver logs at " << log_dir();
    int logs = 0;
    for (const auto& e : fs::directory_iterator(log_dir())) {
        if (e.path().extension() != ".log" || !fs::exists(e.path().string() + ".chk")) continue;
        SCOPED_TRACE(e.path().filename().string());
        log_result r;
        compare_log(e.path(), r);
        ++logs;
        EXPECT_GT(r.compared + r.no_fix, 0) << "nothing compared";
        // Only the Garmin 25LP log has RMC status A while its GGA says no fix.
        if (e.path().filename() != "garmin25lp.log") {
            EXPECT_EQ(r.status_a_differs, 0);
        }
        RecordProperty(e.path().stem().string(), std::to_string(r.compared) + " compared, " + std::to_string(r.no_fix) +
                                                     " no fix, " + std::to_string(r.status_a_differs) +
                                                     " status A vs no fix, " + std::to_string(r.not_reported) +
                                                     " not reported");
    }
    EXPECT_GE(logs, 10);
}

// High-precision fields (eight decimals of minutes) from an RTK receiver.
TEST(NmeaLogs, FuzzyCasesGiveOnlyPlausibleFixes) {
    fs::path p = log_dir() / "nmea-fuzzy-cases.log";
    if (!fs::exists(p)) GTEST_SKIP() << "no receiver logs at " << log_dir();
    std::vector<gvm_gps_fix> fixes = feed_log(read_all(p), nullptr);
    ASSERT_FALSE(fixes.empty());
    for (const gvm_gps_fix& f : fixes) {
        if (f.flags & GVM_FIX_NO_POSITION) continue;
        // Every fix of this log lies near 41.57 N 93.75 W.
        EXPECT_NEAR(f.y / double(GVM_UNITS_PER_DEGREE), 41.575, 0.01);
        EXPECT_NEAR(f.x / double(GVM_UNITS_PER_DEGREE), -93.750, 0.01);
        EXPECT_LT(f.course, 360);
    }
}
