// The road-choice list over the city drive: beside the ring the car runs on
// the service road, which is offered first (it is the current road), with
// the ring beside it; the list leaves the matching as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/city_set.h"
#include "tools/nmea-replay/lib/nmea_replay.h"

namespace {

struct replay {
    int rc = -1;
    std::string text;
    std::vector<gvm_map_fix> fixes;
};

replay run(const std::string& dir, bool road_choice) {
    gvm_nmea_replay_options opt;
    opt.map_dir = dir;
    opt.city_drive = true;
    opt.seed = 1;
    opt.road_choice = road_choice;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    replay r;
    r.rc = gvm_nmea_replay(opt, out, &r.fixes);
    std::fclose(out);
    r.text.assign(text, size);
    std::free(text);
    return r;
}

TEST(RoadChoiceReplay, BesideTheRingTheServiceRoadComesFirst) {
    const char* out = std::getenv("GVM_TEST_OUT");
    const auto dir = (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                     ("road_choice_city_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    mapbuild_report report;
    std::string error;
    ASSERT_EQ(mapbuild_write_city_set(dir.string(), &report, &error), 0) << error;
    const replay plain = run(dir.string(), false);
    const replay listed = run(dir.string(), true);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(plain.rc, 0);
    ASSERT_EQ(listed.rc, 0);
    ASSERT_EQ(plain.fixes.size(), listed.fixes.size());
    for (size_t i = 0; i < plain.fixes.size(); ++i) {
        ASSERT_EQ(plain.fixes[i].link, listed.fixes[i].link) << "fix " << i << ": the list changes no match";
        ASSERT_EQ(plain.fixes[i].parcel, listed.fixes[i].parcel) << "fix " << i;
    }
    // The drive starts on the service road: after the matcher settles, each
    // fix there lists it first and the ring second.
    std::istringstream lines(listed.text);
    std::string line;
    int32_t beside = 0;
    while (std::getline(lines, line) && line.rfind("12:00:3", 0) != 0) {
        if (line.rfind("road-choice ", 0) != 0) continue;
        const size_t service = line.find("绕城辅路"), ring = line.find("绕城高速");
        EXPECT_NE(service, std::string::npos) << line;
        EXPECT_NE(ring, std::string::npos) << line;
        EXPECT_LT(service, ring) << line;
        EXPECT_NE(line.find(": 绕城辅路 "), std::string::npos) << "first: " << line;
        ++beside;
    }
    EXPECT_GE(beside, 10) << listed.text.substr(0, 4000);
}

}  // namespace
