// The synthetic country network at 10^4 links: deterministic by seed, built
// within the builder's checks on every level, and a leg of 1200 to 1400 km
// across it set up on level 5 with candidates on both upper levels, also
// when the country comes through a road list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/tools/command_run.h"
#include "tools/mapbuild/lib/country.h"
#include "tools/mapbuild/lib/roads/road_list.h"
#include "tools/routeplan/lib/route_explain.h"

namespace {

// A random leg of 1200 to 1400 km on the set is set up on level 5 with
// candidates on both upper levels.
void expect_long_leg_on_level_five(const std::string& map) {
    routeplan_options o;
    o.map = map;
    o.random = true;
    o.min_km = 1200;
    o.max_km = 1400;
    o.seed = 3;
    std::ostringstream explain;
    EXPECT_EQ(routeplan_explain(o, explain), 0) << explain.str();
    const std::string e = explain.str();
    EXPECT_TRUE(has(e, "top level 5")) << e;
    for (const char* part : {"set A (start)", "set B (destination)", "set D (level-4 entries): ",
                             "set E (level-5 entries): ", "set F (level-5 exits): ", "set G (level-4 exits): "})
        EXPECT_TRUE(has(e, part)) << part << "\n" << e;
}

}  // namespace

TEST(Country, SameSeedSameRoadsOtherSeedOtherRoads) {
    const mapbuild_country a = mapbuild_country_roads(10000, 1), b = mapbuild_country_roads(10000, 1);
    const mapbuild_country c = mapbuild_country_roads(10000, 2);
    ASSERT_EQ(a.roads.size(), b.roads.size());
    bool same = true, differs = a.roads.size() != c.roads.size();
    for (size_t i = 0; i < a.roads.size(); ++i) {
        same = same && a.roads[i].points == b.roads[i].points && a.roads[i].road_class == b.roads[i].road_class;
        differs = differs || (i < c.roads.size() && a.roads[i].points != c.roads[i].points);
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(differs);
    std::set<int> classes, oneways;
    for (const mapbuild_road& r : a.roads) {
        classes.insert(r.road_class);
        oneways.insert(r.oneway);
    }
    EXPECT_EQ(classes.size(), 8u) << "classes 0 to 7";
    EXPECT_EQ(oneways, (std::set<int>{0, 1, 2}));
    EXPECT_GT(mapbuild_country_roads(1000000, 1).town_lines, 4 * a.town_lines) << "more links, denser towns";
}

TEST(Country, TenThousandLinksOnEveryLevelAndALongLegClimbsToFive) {
    const char* out = std::getenv("GVM_TEST_OUT");
    const auto dir = (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                     ("country_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::ostringstream report;
    std::string error;
    ASSERT_EQ(mapbuild_write_country_set(dir.string(), 10000, 1, report, &error), 0) << error;
    const std::string text = report.str();
    EXPECT_TRUE(has(text, "level-1 links")) << text;
    for (const char* level : {"level 4: ", "level 5: "}) {
        const size_t at = text.find(level);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_NE(text.compare(at + std::strlen(level), 2, "0 "), 0) << level << " holds parcels\n" << text;
    }
    const mapbuild_country c = mapbuild_country_roads(10000, 1);
    const mapbuild_road_network net = mapbuild_build_road_network(c.roads, c.options);
    size_t links = 0;
    for (const mapbuild_net_parcel& P : net.parcels) links += P.links.size() - 1;
    EXPECT_GE(links, 7000u);
    EXPECT_LE(links, 20000u);

    expect_long_leg_on_level_five(dir.string());
    std::filesystem::remove_all(dir);
}

// The country written as a road list and imported again: the same long leg
// climbs to level 5 with candidates on both upper levels.
TEST(Country, ImportedFromItsRoadListALongLegClimbsToFiveToo) {
    const char* out = std::getenv("GVM_TEST_OUT");
    const auto dir = (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                     ("country_list_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream list(dir / "country.txt");
        mapbuild_write_road_list(mapbuild_country_roads(10000, 1).roads, list);
    }
    std::ostringstream report, err;
    ASSERT_EQ(mapbuild_import_road_list((dir / "country.txt").string(), (dir / "set").string(), report, err), 0)
        << err.str();
    EXPECT_TRUE(has(report.str(), ", 0 changes")) << report.str();

    expect_long_leg_on_level_five((dir / "set").string());
    std::filesystem::remove_all(dir);
}
