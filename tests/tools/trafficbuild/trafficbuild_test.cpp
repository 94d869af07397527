// The traffic data builder's event lists: the text form line by line (a bad
// line named with its number and reason, nothing kept), the command ending
// on one before it writes anything, and the jams picked around a point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/command_run.h"
#include "tools/trafficbuild/lib/trafficbuild.h"

namespace {

// Covers event lists from text to command, then the choice of jams. The parser answers 0 with the
// events filled in, or -1 with an emptied list and a reason that starts with the line number. The
// command puts the file's path before that same reason and exits with code 2. The jam test needs
// no files, as it builds its roads in memory.
TEST(TrafficEvents, TextListsReadLineByLine) {
    std::vector<gvm_tmc_event> e;
    std::string error;
    // One text mixes a comment, an empty line, leading blanks, a tab, a carriage return and a last
    // line without a newline; none of them may add or lose an event.
    ASSERT_EQ(
        trafficbuild_parse_events("# parcel location speed\n\n12 7 30\n  13\t8 0\r\n14 4294967295 255", &e, &error), 0)
        << error;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].parcel_id, 12u);
    EXPECT_EQ(e[0].location_id, 7u);
    EXPECT_EQ(e[0].speed, 30);
    EXPECT_EQ(e[1].parcel_id, 13u);
    EXPECT_EQ(e[1].speed, 0);
    EXPECT_EQ(e[2].location_id, 4294967295u);
    EXPECT_EQ(e[2].speed, 255);

    struct bad {
        const char* text;
        const char* says;
    };
    for (const bad& b :
         {bad{"1 2 3\n1 2 256\n", "line 2: the speed wants 0 to 255"}, bad{"1 2\n", "line 1: wants a speed value"},
          bad{"x 2 3\n", "line 1: wants a parcel id"}, bad{"1 -2 3\n", "line 1: wants a location id"},
          bad{"4294967296 2 3\n", "line 1: bad parcel id"}, bad{"1 2 3 4\n", "line 1: more than three"},
          bad{"1 2x 3\n", "line 1: bad location id"}}) {
        // Filled beforehand, so the empty check below shows that a failure clears the caller's old
        // events.
        e = {{1, 1, 1}};
        EXPECT_EQ(trafficbuild_parse_events(b.text, &e, &error), -1) << b.text;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.text << ": " << error;
        EXPECT_TRUE(e.empty()) << b.text;
    }
}

TEST(TrafficEvents, ABadEventLineEndsTheCommandBeforeItWritesAnything) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("trafficbuild_events_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "events.txt") << "1 2 3\n\n1 2 300\n";
    // Leak checking is off for the child, since a leak report would change the output and exit
    // code compared below. The map folder holds nothing but events.txt, so the exact output also
    // requires the list to be refused before any complaint about the map.
    const command_result r = run_command(std::string("ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 ") + GVM_BIN_DIR +
                                         "/navi-trafficbuild --map " + dir.string() + " --events " +
                                         (dir / "events.txt").string() + " --out " + (dir / "out" / "loc").string());
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_EQ(r.output, (dir / "events.txt").string() + ": line 3: the speed wants 0 to 255\n");
    // Even the parent of the --out path must not have been made.
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    std::filesystem::remove_all(dir);
}

TEST(TrafficEvents, JamsAreDistinctRoadsNearThePointWithSpeedsOfEveryClass) {
    trafficbuild_data d;
    // Roads every 100 units east of the point, two records for road 5.
    for (uint32_t i = 0; i < 400; ++i) {
        // Road 0 starts at the point itself and road 399 at x = 1039900.
        const int32_t x = static_cast<int32_t>(1000000 + i * 100);
        d.locations.push_back({i, 77, {x, 2000000, x + 50, 2000010}, 0, 4, {x, 2000000, x + 50, 2000010}});
        if (i == 5) d.locations.push_back(d.locations.back());
    }
    const std::vector<gvm_tmc_event> jams = trafficbuild_jams(d, 60, 3, 1000000, 2000000);
    ASSERT_EQ(jams.size(), 60u);
    std::vector<uint32_t> seen;
    int classes[3] = {};
    for (const gvm_tmc_event& e : jams) {
        EXPECT_EQ(e.parcel_id, 77u);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), e.location_id), 0) << e.location_id;
        seen.push_back(e.location_id);
        // Speeds 0 to 29, 30 to 59 and 60 upwards form the three classes, so 60 jams must split
        // into 20 each.
        ++classes[e.speed <= 29 ? 0 : e.speed <= 59 ? 1 : 2];
    }
    EXPECT_EQ(classes[0], 20);
    EXPECT_EQ(classes[1], 20);
    EXPECT_EQ(classes[2], 20);
    // The same arguments must give the same first jam again.
    EXPECT_EQ(trafficbuild_jams(d, 60, 3, 1000000, 2000000).front().location_id, jams.front().location_id);
}

}  // namespace
