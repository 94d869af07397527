// Drives on the OpenStreetMap extracts of the shared test data, each on the
// real road where a fault was found: the extract imported as
// navi-mapbuild --import-osm does, the pair planned and driven at 50 km/h
// by 10 m with the drive check, which must pass and print what the road
// asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/tools/real_roads.h"
#include "tools/mapbuild/lib/osm/osm_import.h"
#include "tools/routeplan/lib/route_guide.h"

namespace {

namespace fs = std::filesystem;

struct real_drive {
    const char* what;
    const char* extract;  // file under extracts/
    int32_t sx, sy, dx, dy;
    const char* printed;  // a line (or its part) the drive prints
};

class RealDrives : public ::testing::Test {
  protected:
    static void TearDownTestSuite() {
        if (!dir_.empty()) fs::remove_all(dir_);
        maps_.clear();
    }

    // The extract's map, imported once for the suite; empty when the shared
    // test data is absent.
    static std::string map_of(const std::string& extract) {
        const fs::path file = real_roads_folder() / "extracts" / extract;
        if (!fs::exists(file)) return {};
        if (dir_.empty()) dir_ = real_roads_scratch("real_drives");
        auto it = maps_.find(extract);
        if (it != maps_.end()) return it->second;
        const fs::path map = dir_ / extract.substr(0, extract.find('.'));
        std::ostringstream log, err;
        EXPECT_EQ(mapbuild_import_osm(file.string(), map.string(), log, err), 0) << err.str();
        return maps_[extract] = map.string();
    }

    static routeplan_guide_options drive_options(const std::string& map, const real_drive& d) {
        routeplan_guide_options o;
        o.map = map;
        o.plan = true;
        o.start_x = d.sx;
        o.start_y = d.sy;
        o.dest_x = d.dx;
        o.dest_y = d.dy;
        o.drive = true;
        o.drive_options.check = true;
        return o;
    }

    static inline fs::path dir_;
    static inline std::map<std::string, std::string> maps_;
};

TEST_F(RealDrives, EachRoadWhereAFaultWasFoundPassesTheCheck) {
    const real_drive drives[] = {
        // Guidance restarted inside a roundabout 19 m before its exit, past
        // every stage's window: the exit is announced at once.
        {"andorra: a start inside a roundabout", "andorra.osm.pbf", 5608137, 153163415, 5436918, 153008042,
         "1 type 5/4 turn 2 at 5657006,153105445 odometer 19 m next CG-2 heard at 0 m"},
        // A slip road: guidance counts 162 m to the junction where it
        // leaves, its maneuver point lies 29 m on.
        {"campo-grande: a slip road's first prompt", "campo-grande.osm.gz", -196564549, -73988935, -196448649,
         -73775505, "bands ok"},
        {"malta: a slip road's distance phrase", "malta.osm.pbf", 51744159, 129145591, 51799312, 129607383, "bands ok"},
        // A turn item (type 8/0) names the right turn off the road.
        {"monaco: a turn item", "monaco.osm.gz", 26637300, 157492057, 26683718, 157548906,
         "junction at 26705416,157455283 turn 56 [-170 class 2]: #1 8/0 turn 2"},
        // The way in over the 6 m link from the node where a U-turn loop
        // comes back: the route only jogs left and right at the two nodes;
        // the loop's far side is no other way.
        {"campo-grande: a jog past a U-turn loop", "campo-grande.osm.gz", -196473073, -74031909, -196678557, -73688695,
         "missing 0"},
        // A branch round a traffic island, back on the route 40 m on.
        {"north-bayreuth: a traffic island", "north-bayreuth.osm.gz", 41944875, 179946568, 41207942, 179941413,
         "missing 0"},
    };
    for (const real_drive& d : drives) {
        SCOPED_TRACE(d.what);
        const std::string map = map_of(d.extract);
        if (map.empty()) GTEST_SKIP() << "no extract " << d.extract << " (shared test data absent)";
        std::ostringstream out, err;
        EXPECT_EQ(routeplan_guide(drive_options(map, d), out, err), 0) << err.str() << out.str();
        EXPECT_NE(out.str().find(d.printed), std::string::npos) << out.str();
        EXPECT_EQ(out.str().find("check:"), std::string::npos) << out.str();
    }
}

// Malta's pair 13 of seed 7 runs over a link of under half a metre:
// imported as 0 m it made the saved route unreadable (a route item of 0 m).
// Every link keeps a metre, and the route saved is read back and walked.
TEST_F(RealDrives, ARouteFromASubMetreLinkIsSavedAndReadBack) {
    const std::string map = map_of("malta.osm.pbf");
    if (map.empty()) GTEST_SKIP() << "no extract malta.osm.pbf (shared test data absent)";
    const std::string file = (fs::path(map) / "pair13.brv").string();
    std::ostringstream err;
    ASSERT_EQ(routeplan_save_planned_route(map, 51916891, 129397656, {}, 52026772, 129336128, file, err), 0)
        << err.str();
    routeplan_guide_options o;
    o.map = map;
    o.route_file = file;
    o.junctions = true;
    std::ostringstream out;
    EXPECT_EQ(routeplan_guide(o, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("arrival"), std::string::npos) << out.str();
}

}  // namespace
