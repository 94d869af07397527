// navi-maprender's junction views at the junction-view places: every place
// gives its views (the compound place a compound view, the others vector
// views), each drawn and written by day and by night at both sizes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tools/maprender/lib/junction_views.h"

namespace {

namespace fs = std::filesystem;

TEST(JunctionViewPlaces, EveryPlaceIsDrawnAndWritten) {
    const char* base = std::getenv("GVM_TEST_OUT");
    const fs::path out = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                         ("maprender_place_frames_" + std::to_string(::getpid()));
    fs::remove_all(out);
    std::string log, error;
    ASSERT_EQ(maprender_junction_places(out.string(), &log, &error), 0) << error;
    for (const char* place : {"place_compound_00_compound", "place_compound_01_vector", "place_border_00_vector",
                              "place_six-arm_00_vector", "place_long-link_00_vector", "place_destination-80_00_vector"})
        for (const char* size : {"400x240", "800x480"})
            for (const char* mode : {"day", "night"}) {
                const std::string name = std::string(place) + "_" + size + "_" + mode + ".png";
                EXPECT_TRUE(fs::exists(out / name)) << name << "\n" << log;
            }
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("place_", 0) == 0) {
            EXPECT_NE(line.find("result 0,"), std::string::npos) << line;
        }
    fs::remove_all(out);
}

}  // namespace
