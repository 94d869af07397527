// The demo city's search data as navi-mapbuild writes and reports it: the
// crossing index (every named road of a district, crossings at shared
// vertices), the ring's cameras, and the commands a sending program writes,
// read back by the navigator's own parser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/mapdb/dataset/map_dataset.h"
#include "hmi/toolkit/app_context.h"
#include "shell/events/external_commands.h"
#include "shell/start/records.h"
#include "tests/tools/command_run.h"
#include "tools/mapbuild/lib/crossing_index_builder.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/nav_command.h"
#include "tools/mapbuild/lib/reports/report_set.h"

namespace {

namespace fs = std::filesystem;

// The city is written once by the tool for the whole suite, since the tests that need it can share
// one data set. They query it through the command line or open it in this process, and one of them
// adds dest.brv to the directory.
class CitySearch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* o = std::getenv("GVM_TEST_OUT");
        dir = new fs::path(fs::path(o && *o ? o : fs::temp_directory_path().string()) /
                           ("city_search_" + std::to_string(::getpid())));
        fs::remove_all(*dir);
        const command_result r = run_command(tool() + " --city " + dir->string());
        ASSERT_EQ(r.code, 0) << r.output;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir);
        delete dir;
    }
    static std::string tool() { return std::string(GVM_BIN_DIR) + "/navi-mapbuild"; }
    // The path is a pointer so that it is made in the suite's set-up and deleted in its tear-down,
    // instead of living as a global object.
    static fs::path* dir;
};
fs::path* CitySearch::dir = nullptr;

// Crossings are where two named roads share a vertex; every road of the
// index names its own crossings.
TEST_F(CitySearch, CrossingIndexOfTheNamedRoads) {
    // The caller supplies the rule that gives a point its district. Here the line x =
    // MAPBUILD_CITY_X divides district 1 from district 2, and a point on the line belongs to 2.
    const auto at = [](mapbuild_xy p) { return p.x < MAPBUILD_CITY_X ? 1u : 2u; };
    // The first two roads share the vertex (10, 0) and so cross there. The third shares (20, 0)
    // with the first but has no name, so it is neither indexed nor listed as a crossing, which
    // leaves three of the four roads.
    const std::vector<mapbuild_road> roads = {
        {{{0, 0}, {10, 0}, {20, 0}}, 0, 0, 0, 0, u"东西路", u""},
        {{{10, -10}, {10, 0}, {10, 10}}, 0, 0, 0, 0, u"南北街", u""},
        {{{20, 0}, {20, 10}}, 0, 0, 0, 0, u"", u""},  // unnamed: no crossing
        {{{MAPBUILD_CITY_X, 0}, {MAPBUILD_CITY_X + 5, 0}}, 0, 0, 0, 0, u"东西路", u""},
    };
    const auto indexed = mapbuild_indexed_roads(roads, at);
    ASSERT_EQ(indexed.size(), 3u);
    EXPECT_EQ(indexed[0].name, u"东西路");
    EXPECT_EQ(indexed[0].district, 1u);
    ASSERT_EQ(indexed[0].crossings.size(), 1u);
    EXPECT_EQ(indexed[0].crossings[0].name, u"南北街");
    EXPECT_EQ(indexed[0].crossings[0].at, (mapbuild_xy{10, 0}));
    EXPECT_EQ(indexed[1].name, u"南北街");
    EXPECT_EQ(indexed[2].district, 2u) << "the same name in another district is another road";
    EXPECT_TRUE(indexed[2].crossings.empty());
}

TEST_F(CitySearch, ReportsCrossingsAndSurroundings) {
    // The point comes as x, then y, and picks the district; the last argument is the road name
    // searched for. The 0 in the output is the road's place among the matches, which the list of
    // crossings refers to.
    command_result r = run_command(tool() + " --crossings " + dir->string() + " 410600000 81160000 绕城高速");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("0: 绕城高速"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("crossings of road 0: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("大道 at "), std::string::npos) << "the avenues cross the ring\n" << r.output;
    r = run_command(tool() + " --where " + dir->string() + " 410600000 81160000");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("nearest POIs within 1000 m (0): 5"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("POI kinds within 3000 m (0): 1101"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("闯红灯拍照"), std::string::npos) << "the crossing's camera\n" << r.output;
    const mapbuild_xy ring = mapbuild_city_km(0.5, -6.5);
    r = run_command(tool() + " --where " + dir->string() + " " + std::to_string(ring.x) + " " + std::to_string(ring.y));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("限速100"), std::string::npos) << "the ring's speed cameras\n" << r.output;
    // The name alone would match many roads; it is the point (1, 1), outside the districts, that
    // makes the tool fail.
    r = run_command(tool() + " --crossings " + dir->string() + " 1 1 路");
    EXPECT_NE(r.code, 0) << "no district there";
}

// A command written for the set reads back through the navigator's parser
// with the same points; the request file holds it with its length.
TEST_F(CitySearch, CommandsReadBackThroughTheParser) {
    std::string text, error;
    const mapbuild_xy dest{410610000, 81170000}, via{410620000, 81180000};
    ASSERT_EQ(mapbuild_nav_command(dir->string(), 2, dest, {via}, &text, &error), 0) << error;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The 2 after the number 002 is the mode passed in.
    EXPECT_EQ(text.rfind("(TNC,002,2,", 0), 0u) << text;
    // Mode 5 and a list of three via points are both refused. These calls are handed the same
    // text, so the command is written again below before it is parsed.
    EXPECT_NE(mapbuild_nav_command(dir->string(), 5, dest, {}, &text, &error), 0);
    EXPECT_NE(mapbuild_nav_command(dir->string(), 0, dest, {via, via, via}, &text, &error), 0);
    ASSERT_EQ(mapbuild_nav_command(dir->string(), 2, dest, {via}, &text, &error), 0) << error;

    // The set is opened before parsing and stays open through the checks, because the parser takes
    // the destination's name from the map. The app context must exist too, since the parsed points
    // are stored in its settings.
    mapbuild_open_set set(dir->string());
    ASSERT_EQ(set.result(), 0);
    gvm_hmi_alloc_app_context();
    EXPECT_EQ(gvm_hmi_parse_nav_command(text.c_str()), 0);
    const gvm_settings* s = gvm_hmi_get_settings();
    EXPECT_EQ(std::pair(s->dest.x, s->dest.y), std::pair(dest.x, dest.y));
    EXPECT_EQ(s->via_count, 1);
    EXPECT_EQ(std::pair(s->via[0].x, s->via[0].y), std::pair(via.x, via.y));
    EXPECT_NE(s->dest.name[0], 0) << "named from the map";
    // The pointer s refers to these settings, so the checks on it have to come before this call.
    gvm_hmi_free_settings();

    const command_result r =
        run_command(tool() + " --dest-file " + dir->string() + " 410610000 81170000 2 410620000 81180000");
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream in(*dir / "dest.brv", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), 4u);
    // The first two bytes hold the length, low byte first: 300 would be 2C 01. The command itself
    // starts at byte 4, and the length does not count those four bytes.
    EXPECT_EQ(static_cast<size_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8), text.size());
    EXPECT_EQ(bytes.substr(4), text);
    EXPECT_EQ(run_command(tool() + " --command " + dir->string() + " 1 2 9").code, 2) << "mode 9";
}

}  // namespace
