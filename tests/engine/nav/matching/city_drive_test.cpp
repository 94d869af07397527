// The city drive: one fix a second with drifting Gaussian noise through the
// demo city (ring, the service road 40 m beside it, the one-way pair, a
// T-junction, the five-arm junction), replayed as NMEA text through the GPS
// feed into positioning and the matcher over the city's map data set.  A
// fix counts when the car's link is the link under the fix's noiseless
// position (within 10 m of a junction, any link of it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/city_set.h"
#include "tools/nmea-replay/lib/nmea_replay.h"

namespace {

std::filesystem::path city_folder() {
    const char* out = std::getenv("GVM_TEST_OUT");
    const auto base = out ? std::filesystem::path(out) : std::filesystem::temp_directory_path();
    return base / ("city_drive_" + std::to_string(::getpid()));
}

std::string hhmmss(int32_t t) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", t / 10000 % 100, t / 100 % 100, t % 100);
    return b;
}

// Each run of fixes off their true link: when, how long, the states the
// matcher went through and the link it kept.
std::string lost_steps(const std::vector<gvm_map_fix>& fixes) {
    std::string out;
    for (size_t i = 0; i < fixes.size();) {
        if (fixes[i].right != 0) {
            ++i;
            continue;
        }
        size_t j = i;
        std::string states;
        while (j < fixes.size() && fixes[j].right == 0) {
            const std::string s = std::to_string(fixes[j].state);
            if (states.empty() || states.substr(states.rfind(' ') + 1) != s) states += " " + s;
            ++j;
        }
        out += "  " + hhmmss(fixes[i].hhmmss) + " " + std::to_string(j - i) + " fixes, states" + states + ", link " +
               std::to_string(fixes[i].link) + " of parcel " + std::to_string(fixes[i].parcel) + ", car (" +
               std::to_string(fixes[i].x) + ", " + std::to_string(fixes[i].y) + ") fix (" +
               std::to_string(fixes[i].raw_x) + ", " + std::to_string(fixes[i].raw_y) + ")\n";
        i = j;
    }
    return out;
}

TEST(CityDrive, NinetyNineInAHundredFixesOnTheirTrueLink) {
    const std::filesystem::path dir = city_folder();
    std::filesystem::remove_all(dir);
    mapbuild_report report;
    std::string error;
    ASSERT_EQ(mapbuild_write_city_set(dir.string(), &report, &error), 0) << error;
    gvm_nmea_replay_options opt;
    opt.map_dir = dir.string();
    opt.city_drive = true;
    opt.seed = 1;
    opt.png = (dir / "drive.png").string();
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    std::vector<gvm_map_fix> fixes;
    const int rc = gvm_nmea_replay(opt, out, &fixes);
    std::fclose(out);
    const std::string csv(text, size);
    std::free(text);
    const auto png_size = std::filesystem::exists(opt.png) ? std::filesystem::file_size(opt.png) : 0;
    std::filesystem::remove_all(dir);
    ASSERT_EQ(rc, 0);
    EXPECT_GT(png_size, 1000u) << "the picture of roads, raw track and matched path";
    ASSERT_GT(fixes.size(), 1500u);
    size_t judged = 0, right = 0, on_road = 0, off = 0, longest_off = 0;
    for (const gvm_map_fix& f : fixes) {
        judged += f.right >= 0;
        right += f.right == 1;
        EXPECT_EQ(f.on_road >= 0, f.right >= 0) << "a fix with its true position is judged on the road or off it";
        on_road += f.on_road == 1;
        off = f.on_road == 1 ? 0 : off + 1;
        longest_off = std::max(longest_off, off);
    }
    EXPECT_EQ(judged, fixes.size()) << "every fix has its true position";
    EXPECT_GE(right * 100, judged * 99) << right << " of " << judged << " fixes on their true link; lost:\n"
                                        << lost_steps(fixes);
    // A car on its true link is on the true road, bar a car held back
    // longer than the window: the road share is not below the link share.
    EXPECT_GE(on_road + 2, right) << on_road << " fixes on the true road, " << right << " on their true link";
    EXPECT_LE(longest_off, 5u) << "the car off the true road for " << longest_off << " fixes in a row";
    // One CSV line per fix after the header, then the summary.
    EXPECT_EQ(csv.rfind("time,raw_x,raw_y,x,y,parcel,link,state,quality,us\n", 0), 0u);
    size_t lines = 0;
    for (char c : csv) lines += c == '\n';
    EXPECT_EQ(lines, fixes.size() + 2);
    EXPECT_NE(csv.find("\nfixes " + std::to_string(fixes.size()) + " right-link " + std::to_string(right) + " ("),
              std::string::npos);
    EXPECT_NE(csv.find(") on-road " + std::to_string(on_road) + " ("), std::string::npos);
    EXPECT_NE(csv.find(") longest-off " + std::to_string(longest_off) + " mean "), std::string::npos);
}

// A picture that cannot be written is refused before the drive: no CSV
// line, exit code 4.
TEST(CityDrive, AnUnwritablePictureIsRefusedBeforeTheDrive) {
    for (const std::string& png :
         {std::string("/nonexistent/folder/drive.png"), std::filesystem::temp_directory_path().string()}) {
        gvm_nmea_replay_options opt;
        opt.map_dir = "/nonexistent/map";
        opt.city_drive = true;
        opt.png = png;
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        std::vector<gvm_map_fix> fixes;
        EXPECT_EQ(gvm_nmea_replay(opt, out, &fixes), 4) << png;
        std::fclose(out);
        EXPECT_EQ(size, 0u) << png << ": nothing replayed\n" << std::string(text, size);
        std::free(text);
        EXPECT_TRUE(fixes.empty());
    }
}

}  // namespace
