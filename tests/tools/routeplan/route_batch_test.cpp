// navi-route's routing on the demo city: pair lines with a via point are
// planned, the summary counts them and --save writes a route that loads
// back with its legs; bad pair lines are refused by number and reason.
#include "tools/routeplan/lib/route_batch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/route/route_state.h"
#include "tests/tools/command_run.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/trackbuild/lib/track_builder.h"

namespace {

// One demo city map is written once for the whole suite and read by each test from the folder
// behind dir_. Tests add their own pair, route and track files beside it, so names must differ
// between tests unless overwriting is meant. The tests call either routeplan_batch directly or the
// built navi-route command.
class RouteBatch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* out = std::getenv("GVM_TEST_OUT");
        // The process id in the folder name keeps two runs at the same time from deleting each
        // other's files.
        dir_ = new std::filesystem::path((out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                                         ("route_batch_" + std::to_string(::getpid())));
        // A folder left by an earlier process with the same id would otherwise mix old files into
        // this run.
        std::filesystem::remove_all(*dir_);
        std::string error;
        mapbuild_report report;
        // Writing the map also brings the folder into being: nothing else here creates it, and the
        // ofstream in write() cannot make directories.
        ASSERT_EQ(mapbuild_write_city_set((*dir_ / "map").string(), &report, &error), 0) << error;
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*dir_);
        delete dir_;
    }
    static std::string write(const std::string& name, const std::string& text) {
        const auto path = *dir_ / name;
        // The temporary stream is flushed and closed at the end of this statement, so the text is
        // complete on disk before the path is handed to the planner. An existing file of that name
        // is replaced.
        std::ofstream(path) << text;
        return path.string();
    }
    // Gives the four-number form X1 Y1 X2 Y2 without a newline, which the caller adds.
    static std::string line(mapbuild_xy a, mapbuild_xy b) {
        return std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(b.x) + " " + std::to_string(b.y);
    }
    // Null until SetUpTestSuite allocates it and dangling after TearDownTestSuite, so it may be
    // used just inside the tests.
    static inline std::filesystem::path* dir_ = nullptr;
};

TEST_F(RouteBatch, PairsWithAViaPointAreRoutedAndTheRouteSaved) {
    const mapbuild_xy a = mapbuild_city_km(-3.1, -2.2), v = mapbuild_city_km(1.2, 2.8), b = mapbuild_city_km(3.4, -1.9);
    routeplan_batch_options o;
    o.map = (*dir_ / "map").string();
    // The comment and the blank line must not count as pairs. The first pair has six numbers
    // (start, via, end) and a trailing comment, the second goes straight back from b to a, which
    // makes the two of "routed 2/2".
    o.pairs_file = write("pairs.txt", "# a comment line\n\n" + std::to_string(a.x) + " " + std::to_string(a.y) + " " +
                                          std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(b.x) +
                                          " " + std::to_string(b.y) + "  # via v\n" + line(b, a) + "\n");
    o.save_file = (*dir_ / "route.brv").string();
    o.oracle = true;
    std::ostringstream out, err;
    ASSERT_EQ(routeplan_batch(o, out, err), 0) << err.str() << out.str();
    const std::string text = out.str();
    EXPECT_TRUE(has(text, "pair 1: ")) << text;
    EXPECT_TRUE(has(text, " via 1 | length ")) << text;
    EXPECT_TRUE(has(text, "routed 2/2 (oracle 2)")) << text;
    EXPECT_TRUE(has(text, "| ratio <=1.00 ")) << text;
    // The saved route is the last pair's: the header of one leg, then the
    // leg's item count and its items.
    std::ifstream f(o.save_file, std::ios::binary);
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), GVM_RP_HEADER_SIZE + 4);
    gvm_rp_route_header h{};
    // The header is copied as raw bytes, so the test relies on the struct having the file's
    // layout. The size check before it keeps the copy and the item count after it within the
    // buffer.
    std::memcpy(&h, bytes.data(), GVM_RP_HEADER_SIZE);
    EXPECT_EQ(h.leg_count, 1u);
    uint32_t items = 0;
    std::memcpy(&items, bytes.data() + GVM_RP_HEADER_SIZE, 4);
    EXPECT_EQ(items, gvm_rp_leg_item_count(h.legs[0]));
    EXPECT_GT(items, 0u);
    // An exact size shows that nothing follows the items: one header, one 4-byte count, then items
    // times the item size.
    EXPECT_EQ(bytes.size(), GVM_RP_HEADER_SIZE + 4 + items * GVM_RP_ITEM_SIZE);
}

// A drive along the planned route: a track description the track builder
// reads, from the start's road to the destination's (whole first and last links), about
// as long as the route (no link driven twice or the wrong way round).
TEST_F(RouteBatch, ADriveAlongTheRouteIsATrackOfItsLength) {
    const mapbuild_xy a = mapbuild_city_km(-3.1, -2.2), b = mapbuild_city_km(3.4, -1.9);
    routeplan_batch_options o;
    o.map = (*dir_ / "map").string();
    o.pairs_file = write("drive_pairs.txt", line(a, b) + "\n");
    o.drive_file = (*dir_ / "drive.track").string();
    std::ostringstream out, err;
    ASSERT_EQ(routeplan_batch(o, out, err), 0) << err.str() << out.str();
    std::smatch m;
    const std::string text = out.str();
    // With a single pair in the file, the first length in the output is that pair's.
    ASSERT_TRUE(std::regex_search(text, m, std::regex("length (\\d+) m"))) << text;
    const double route_m = std::stod(m[1]);
    std::ifstream f(o.drive_file);
    const std::string desc((std::istreambuf_iterator<char>(f)), {});
    tb_track track;
    tb_error e;
    ASSERT_TRUE(tb_parse_track(desc, &track, &e)) << e.reason << "\n" << desc;
    // Two points are needed for front() and back() to be different ends and for the sum below to
    // have a stretch to measure.
    ASSERT_GE(track.points.size(), 2u);
    double drive_m = 0;
    for (size_t i = 1; i < track.points.size(); ++i)
        drive_m +=
            gvm_geo_distance_double(track.points[i - 1].x, track.points[i - 1].y, track.points[i].x, track.points[i].y);
    // Ten percent leaves room for the whole first and last links: a 10000 m route may give a drive
    // of 9000 to 11000 m.
    EXPECT_NEAR(drive_m, route_m, 0.1 * route_m) << desc;
    EXPECT_LT(gvm_geo_distance_double(track.points.front().x, track.points.front().y, a.x, a.y), 1000);
    EXPECT_LT(gvm_geo_distance_double(track.points.back().x, track.points.back().y, b.x, b.y), 1000);
    std::vector<tb_fix> fixes;
    // A description that parses could still fail to build, so the fixes are made as well.
    EXPECT_TRUE(tb_build_track(track, &fixes, &e)) << e.reason;
}

TEST_F(RouteBatch, TheCommandPlansAPairFromToAndSavesIt) {
    const mapbuild_xy a = mapbuild_city_km(4.5, -7), b = mapbuild_city_km(4.5, -60);
    const std::string map = (*dir_ / "map").string(), file = (*dir_ / "from_to.brv").string();
    // Runs the built program, so option parsing and the exit code are covered too, not just the
    // library call.
    const std::string command = std::string(GVM_BIN_DIR) + "/navi-route --map " + map;
    // The command takes a point as X,Y in one word, unlike the pairs file, where spaces divide the
    // numbers.
    const std::string from = " --from " + std::to_string(a.x) + "," + std::to_string(a.y);
    const std::string to = " --to " + std::to_string(b.x) + "," + std::to_string(b.y);
    const command_result r = run_command(command + from + to + " --save " + file);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(has(r.output, "routed 1/1")) << r.output;
    std::ifstream f(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), GVM_RP_HEADER_SIZE + 4);
    gvm_rp_route_header h{};
    std::memcpy(&h, bytes.data(), GVM_RP_HEADER_SIZE);
    EXPECT_EQ(h.leg_count, 1u);
    // The tolerance is in map units, not metres, since two y values are compared directly.
    EXPECT_NEAR(h.legs[0].start_y, a.y, 1000) << "the leg starts where --from asked";
    EXPECT_NEAR(h.legs[0].end_y, b.y, 1000);
    // One source of pairs, and both ends.
    for (const std::string& bad : {from, from + to + " --random 2 --km 1:5", from + to + " --pairs " + file})
        EXPECT_EQ(run_command(command + bad).code, 2) << bad;
}

// Random pairs: the choice is said before the first pair is routed, every
// pair saved lies within the asked distance, and the same seed picks the
// same pairs.
TEST_F(RouteBatch, RandomPairsAreChosenFromPointsNearRoadsAndSaidFirst) {
    const std::string map = (*dir_ / "map").string();
    const std::string a = (*dir_ / "random_a.txt").string(), b = (*dir_ / "random_b.txt").string();
    // The seed and the output file are left out here, so the two runs below share all other
    // options.
    const std::string command = std::string(GVM_BIN_DIR) + "/navi-route --map " + map + " --random 12 --km 2:6";
    const command_result r = run_command(command + " --seed 5 --save-pairs " + a);
    ASSERT_EQ(r.code, 0) << r.output;
    const size_t chosen = r.output.find("12 pairs chosen in"), first = r.output.find("pair 1:");
    ASSERT_NE(chosen, std::string::npos) << r.output;
    EXPECT_LT(chosen, first) << "the choice is told before the first pair\n" << r.output;
    EXPECT_TRUE(has(r.output, "points near roads, of ")) << r.output;
    ASSERT_EQ(run_command(command + " --seed 5 --save-pairs " + b).code, 0);
    std::ifstream fa(a), fb(b);
    const std::string ta((std::istreambuf_iterator<char>(fa)), {}), tb((std::istreambuf_iterator<char>(fb)), {});
    // The whole files are compared, so the order of the pairs and the comment lines must repeat as
    // well.
    EXPECT_EQ(ta, tb) << "one seed, one set of pairs";
    std::istringstream lines(ta);
    std::string text;
    int pairs = 0;
    while (std::getline(lines, text)) {
        // Comment and blank lines are no pairs and would fail the number check below.
        if (text.empty() || text[0] == '#') continue;
        int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_TRUE(std::istringstream(text) >> x1 >> y1 >> x2 >> y2) << text;
        const double km = gvm_geo_distance_double(static_cast<int32_t>(x1), static_cast<int32_t>(y1),
                                                  static_cast<int32_t>(x2), static_cast<int32_t>(y2)) /
                          1000.0;
        EXPECT_GE(km, 2.0) << text;
        EXPECT_LE(km, 6.0) << text;
        ++pairs;
    }
    // Without the count, a file with no pairs would pass the distance checks in the loop.
    EXPECT_EQ(pairs, 12);
}

TEST_F(RouteBatch, BadPairLinesAreRefusedByNumberAndReason) {
    // The line is counted from one and the reason is a part of the message, not all of it.
    struct bad {
        std::string text;
        int32_t line;
        std::string reason;
    };
    const bad cases[] = {
        {"1 2 3\n", 1, "wants X1 Y1 [VX VY ...] X2 Y2"},
        {"# header\n1 2 3 4\n1 2 x 4\n", 3, "'x' is not a whole number"},
        {"1 2 3 4 5\n", 1, "wants X1 Y1 [VX VY ...] X2 Y2"},
        {"1 2 3 4 5 6 7 8 9 10\n", 1, "at most two via points"},
        {"1 2 3 4 99999999999 0\n", 1, "not a whole number"},
        // The token quoted: at most 40 characters, control bytes and bad UTF-8 escaped.
        {"1 2 3 4\n1 2 " + std::string(50, 'y') + " 4\n", 2, "'" + std::string(40, 'y') + "'... is not a whole number"},
        {"1 2 \x01\xFF\xE5\x8C\x97 4\n", 1, "'\\x01\\xFF\u5317' is not a whole number"},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<routeplan_pair> pairs;
        int32_t at = 0;
        std::string reason;
        // Each text goes through the parser alone first, then from a file through routeplan_batch,
        // which must return 2 and name the same line on the error stream.
        EXPECT_FALSE(routeplan_parse_pairs(c.text, &pairs, &at, &reason));
        EXPECT_EQ(at, c.line);
        EXPECT_TRUE(has(reason, c.reason)) << reason;
        routeplan_batch_options o;
        o.map = (*dir_ / "map").string();
        o.pairs_file = write("bad.txt", c.text);
        std::ostringstream out, err;
        EXPECT_EQ(routeplan_batch(o, out, err), 2);
        EXPECT_TRUE(has(err.str(), "line " + std::to_string(c.line) + ": ")) << err.str();
    }
}

}  // namespace
