// navi-route --explain on the demo city: a short leg stays on level 2 with
// its start and destination sets; the leg to the town 140 km south climbs
// to level 4 and lists the transfer candidates around both ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/tools/command_run.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/routeplan/lib/route_explain.h"

namespace {

// Builds one demo city map set for the whole suite, plans legs across it and checks the printed
// explanation by searching for fragments of its text. The tests share the directory behind dir_,
// written before the first of them and removed after the last, and they only read it. A leg goes
// in as two points in city kilometres; explain() hands back the printed text and passes the status
// out through its pointer.
class RouteExplain : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* out = std::getenv("GVM_TEST_OUT");
        // The process id keeps test processes running at the same time out of each other's
        // directories; without GVM_TEST_OUT the set goes to the system's temporary directory.
        dir_ = new std::filesystem::path((out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                                         ("routeplan_" + std::to_string(::getpid())));
        // An earlier process with the same id may have left files here, which would mix with the
        // new set.
        std::filesystem::remove_all(*dir_);
        std::string error;
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write_city_set(dir_->string(), &report, &error), 0) << error;
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*dir_);
        delete dir_;
    }
    static std::string explain(mapbuild_xy from, mapbuild_xy to, int32_t* result) {
        routeplan_options o;
        o.map = dir_->string();
        o.leg = {from.x, from.y, to.x, to.y};
        std::ostringstream out;
        *result = routeplan_explain(o, out);
        return out.str();
    }
    static inline std::filesystem::path* dir_ = nullptr;
};

}  // namespace

TEST_F(RouteExplain, ShortLegStaysOnLevelTwo) {
    int32_t r = -1;
    const std::string text = explain(mapbuild_city_km(-4.4, -2.9), mapbuild_city_km(3.1, 4.4), &r);
    EXPECT_EQ(r, 0) << text;
    EXPECT_TRUE(has(text, "top level 2, memory class 0, arena 2097152 bytes")) << text;
    for (const char* part : {"stage 7 (start approach, level 1, limit 22 parcels): window", "stage 8 (", "stage 0 (",
                             "set A (start): 2 entries", "start search leaves: node",
                             "set B (destination):", "destination search starts: node"})
        EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    // Set D holds the level-4 entries, so its absence shows that the search did not climb.
    EXPECT_FALSE(has(text, "set D")) << text;
}

TEST_F(RouteExplain, LongLegClimbsAndListsCandidates) {
    int32_t r = -1;
    const std::string text = explain(mapbuild_city_km(-3, 3), mapbuild_city_km(4.5, -140.2), &r);
    EXPECT_EQ(r, 0) << text;
    EXPECT_TRUE(has(text, "top level 4")) << text;
    for (const char* part :
         {"stage 3 (", "stage 1 (", "stage 4 (", "set D (level-4 entries): ", "set G (level-4 exits): "})
        EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    // The row must follow the heading directly, so a heading with an empty list fails.
    EXPECT_TRUE(has(text, "candidates\n  key ")) << text;
}

TEST_F(RouteExplain, EndsAwayFromEveryRoad) {
    int32_t r = -1;
    const std::string text = explain(mapbuild_city_km(0, 0), mapbuild_city_km(0, -400), &r);
    EXPECT_TRUE(has(text, "no road near the destination")) << text;
    routeplan_options o;
    // explain() would put in the suite's map, so this call fills its own options; the leg can stay
    // unset because opening the map fails first.
    o.map = "/nonexistent/map";
    std::ostringstream out;
    EXPECT_EQ(routeplan_explain(o, out), 1);
    EXPECT_TRUE(has(out.str(), "cannot open the map data set")) << out.str();
}
