// OpenStreetMap extracts written by the test: how tags read (classes,
// one-way codes, speeds, names, route numbers, minor roads, what is left
// out), the forms and link kinds guidance reads (roundabouts, ramps with
// their exit numbers and signposts, slip roads), turn restrictions as
// banned turns (one held in a planned route), ways naming nodes the extract
// lacks, damaged extracts refused with nothing written, and --shift-east.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/mapbuild/osm_fixture.h"
#include "tools/mapbuild/lib/osm/osm_import.h"
#include "tools/routeplan/lib/route_batch.h"

namespace {

std::filesystem::path osm_scratch(const std::string& name) {
    const char* out = std::getenv("GVM_TEST_OUT");
    const auto dir = (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                     ("osm_import_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

const mapbuild_road* osm_road_named(const mapbuild_road_import& in, const std::u16string& name) {
    for (const mapbuild_road& r : in.roads)
        if (r.name == name) return &r;
    return nullptr;
}

int32_t osm_count_kind(const mapbuild_road_import& in, uint8_t kind) {
    return static_cast<int32_t>(std::count_if(in.roads.begin(), in.roads.end(),
                                              [&](const mapbuild_road& r) { return (r.link_flags & 15) == kind; }));
}

// Separate ways, one per reading of the tags (each 100 m long, 100 m apart).
osm_fixture tag_cases() {
    osm_fixture f;
    int64_t node = 1;
    double north = 0;
    const auto add = [&](int64_t way, const osm_fixture::tags& t) {
        f.node(node, 0, north);
        f.node(node + 1, 100, north);
        f.way(way, {node, node + 1}, t);
        node += 2;
        north += 100;
    };
    add(1, {{"highway", "primary"}, {"name", "Hauptstraße"}, {"ref", "B3"}});
    add(2, {{"highway", "residential"}, {"name", "Gasse"}, {"oneway", "-1"}, {"maxspeed", "30 mph"}});
    add(3, {{"highway", "motorway"}, {"name", "Autobahn"}, {"maxspeed", "none"}});
    add(4, {{"highway", "service"}, {"service", "alley"}, {"name", "Durchgang"}, {"maxspeed", "DE:urban"}});
    add(5, {{"highway", "service"}, {"name", "Parkplatz"}, {"oneway", "no"}, {"bridge", "yes"}});
    add(6, {{"highway", "trunk"}, {"ref", "S5"}, {"oneway", "yes"}, {"tunnel", "yes"}});
    add(7, {{"highway", "primary"}, {"access", "private"}, {"name", "Werkstraße"}});
    add(8, {{"highway", "residential"}, {"area", "yes"}, {"name", "Platz"}});
    add(9, {{"highway", "footway"}, {"name", "Fußweg"}});
    add(10, {{"highway", "living_street"}, {"name", std::string(70, 'L')}});
    return f;
}

TEST(OsmImportTags, WaysReadAsTheRoadModel) {
    const auto dir = osm_scratch("tags");
    tag_cases().write(dir / "tags.osm");
    mapbuild_road_import in;
    mapbuild_osm_counts c;
    ASSERT_TRUE(mapbuild_read_osm((dir / "tags.osm").string(), 0, &in, &c)) << in.error.text;
    EXPECT_EQ(c.ways, 7);
    EXPECT_EQ(c.closed, 1);
    EXPECT_EQ(c.areas, 1);
    EXPECT_EQ(c.bridges, 1);
    EXPECT_EQ(c.tunnels, 1);
    EXPECT_EQ(c.names_cut, 1);
    ASSERT_EQ(in.roads.size(), 7u);
    struct want {
        std::u16string name;
        uint8_t road_class, oneway, speed, minor, link_flags;
        std::u16string route_no;
    };
    const want wants[] = {
        {u"Hauptstraße", 2, 0, 80, 0, MAPBUILD_LINK_MAIN, u"B3"},
        {u"Gasse", 5, 2, 48, 0, MAPBUILD_LINK_MAIN_OTHER, u""},  // 30 mph
        {u"Autobahn", 0, 1, 120, 0, MAPBUILD_LINK_MAIN | MAPBUILD_LINK_CLASS3, u""},
        {u"Durchgang", 6, 0, 20, MAPBUILD_MINOR_ALLEY, MAPBUILD_LINK_MAIN_OTHER, u""},
        {u"Parkplatz", 6, 0, 20, MAPBUILD_MINOR_SERVICE, MAPBUILD_LINK_MAIN_OTHER, u""},
        {u"S5", 1, 1, 100, 0, MAPBUILD_LINK_MAIN, u"S5"},  // no name: the route number names it
        {std::u16string(63, u'L'), 6, 0, 20, 0, MAPBUILD_LINK_MAIN_OTHER, u""},
    };
    for (const want& w : wants) {
        const mapbuild_road* r = osm_road_named(in, w.name);
        ASSERT_NE(r, nullptr) << std::string(w.name.begin(), w.name.end());
        EXPECT_EQ(r->road_class, w.road_class) << std::string(w.name.begin(), w.name.end());
        EXPECT_EQ(r->oneway, w.oneway) << std::string(w.name.begin(), w.name.end());
        EXPECT_EQ(r->speed, w.speed) << std::string(w.name.begin(), w.name.end());
        EXPECT_EQ(r->minor, w.minor) << std::string(w.name.begin(), w.name.end());
        EXPECT_EQ(r->link_flags, w.link_flags) << std::string(w.name.begin(), w.name.end());
        EXPECT_EQ(r->route_no, w.route_no) << std::string(w.name.begin(), w.name.end());
        EXPECT_EQ(r->kind, r->road_class < 4 ? r->road_class : 4);
        EXPECT_TRUE(r->lengths_m.empty()) << "measured from the way's shape";
    }
}

// A motorway north with an exit (junction "12a") to a primary road east
// and an entry from it, a roundabout of six nodes (30 m round, 1000 m
// east) at the primary road's end with two more approaches, and a slip
// road from the primary road onto a street north.
osm_fixture form_cases() {
    osm_fixture f;
    f.node(20, 0, -600);
    f.node(21, 0, -300, {{"highway", "motorway_junction"}, {"ref", "12a"}});
    f.node(22, 0, 0);
    f.node(23, 0, 300);
    f.node(24, 0, 600);
    f.way(1, {20, 21, 22, 23, 24}, {{"highway", "motorway"}, {"ref", "A1"}});
    f.node(30, 150, -150);
    f.node(31, 300, 0);
    f.node(32, 150, 150);
    f.way(2, {21, 30, 31},
          {{"highway", "motorway_link"}, {"destination:ref", "A9"}, {"destination", "Linz;Wien"}, {"oneway", "yes"}});
    f.way(3, {31, 32, 23}, {{"highway", "motorway_link"}, {"oneway", "yes"}});
    // A second exit, west, forking into two ramps onto two streets.
    f.node(80, -150, 50);
    f.node(81, -300, 50);
    f.node(82, -300, 300);
    f.node(83, -150, 300);
    f.node(84, -150, 500);
    f.way(10, {22, 80}, {{"highway", "motorway_link"}, {"oneway", "yes"}});
    f.way(11, {80, 81}, {{"highway", "motorway_link"}, {"oneway", "yes"}});
    f.way(12, {80, 83}, {{"highway", "motorway_link"}, {"oneway", "yes"}});
    f.way(13, {81, 82}, {{"highway", "residential"}, {"name", "Westgasse"}});
    f.way(14, {83, 84}, {{"highway", "residential"}, {"name", "Hanggasse"}});
    // The ring counter-clockwise from its western node.
    std::vector<int64_t> ring;
    for (int i = 0; i < 6; ++i) {
        const double a = 3.14159265358979 * (1 + i / 3.0);
        f.node(50 + i, 1000 + 30 * std::cos(a), 30 * std::sin(a));
        ring.push_back(50 + i);
    }
    ring.push_back(50);
    f.way(5, ring, {{"highway", "primary"}, {"junction", "roundabout"}, {"name", "Kreisel"}});
    f.node(60, 1300, 0);
    f.node(61, 1000, -300);
    f.way(6, {53, 60}, {{"highway", "secondary"}, {"name", "Oststraße"}});
    f.way(7, {52, 61}, {{"highway", "tertiary"}, {"name", "Südstraße"}});
    f.node(70, 600, 0);
    f.node(71, 700, 0);
    f.node(72, 700, 300);
    f.node(73, 700, 60);
    f.way(4, {31, 70, 71, 50}, {{"highway", "primary"}, {"name", "Landstraße"}});
    f.way(8, {70, 73}, {{"highway", "primary_link"}, {"oneway", "yes"}});
    f.way(9, {71, 73, 72}, {{"highway", "residential"}, {"name", "Nordgasse"}});
    return f;
}

TEST(OsmImportForms, RoundaboutsRampsAndSlipRoadsGiveTheirLinkKinds) {
    const auto dir = osm_scratch("forms");
    form_cases().write(dir / "forms.osm");
    mapbuild_road_import in;
    mapbuild_osm_counts c;
    ASSERT_TRUE(mapbuild_read_osm((dir / "forms.osm").string(), 0, &in, &c)) << in.error.text;
    // The ring is cut by its three approaches into three roads of kind 10.
    EXPECT_EQ(in.counts.roundabout_roads, 3);
    EXPECT_EQ(osm_count_kind(in, MAPBUILD_LINK_ROUNDABOUT), 3);
    for (const mapbuild_road& r : in.roads)
        if (r.name == u"Kreisel") {
            EXPECT_EQ(r.link_flags, MAPBUILD_LINK_ROUNDABOUT);
            EXPECT_EQ(r.oneway, 1) << "a roundabout is one-way unless tagged otherwise";
        }
    // The exit ramp leaves the motorway at junction 12a, with its signpost;
    // the second exit and both ramps it forks into are exit ramps too.
    EXPECT_EQ(in.counts.ramp_roads, 5);
    EXPECT_EQ(in.counts.exit_numbers, 1);
    EXPECT_EQ(osm_count_kind(in, MAPBUILD_LINK_EXIT_RAMP), 4);
    const auto exit = std::find_if(in.roads.begin(), in.roads.end(), [](const mapbuild_road& r) {
        return r.link_flags == MAPBUILD_LINK_EXIT_RAMP && !r.sign.empty();
    });
    ASSERT_NE(exit, in.roads.end());
    EXPECT_EQ(exit->branch_no, 12);
    EXPECT_EQ(exit->sign, std::vector<std::u16string>{u"A9(Linz,Wien);Linz"});
    EXPECT_EQ(exit->road_class, 0);
    EXPECT_EQ(osm_count_kind(in, MAPBUILD_LINK_RAMP), 1) << "the entry ramp leads onto the motorway";
    EXPECT_EQ(in.counts.slip_roads, 1);
    EXPECT_EQ(osm_count_kind(in, MAPBUILD_LINK_SLIP), 1);
    // The motorway, cut at both ramps, is a main road of class 3.
    for (const mapbuild_road& r : in.roads)
        if (r.route_no == u"A1") {
            EXPECT_EQ(r.link_flags, MAPBUILD_LINK_MAIN | MAPBUILD_LINK_CLASS3);
        }
}

// A junction J of four streets (west, east, north, south, 200 m each) with a
// way round from the west arm's end to the north arm's end.
osm_fixture restriction_cases() {
    osm_fixture f;
    f.node(1, 0, 0);
    f.node(11, -200, 0);
    f.node(12, 200, 0);
    f.node(13, 0, 200);
    f.node(14, 0, -200);
    f.node(15, -200, 200);
    f.way(1, {11, 1}, {{"highway", "residential"}, {"name", "Westweg"}});
    f.way(2, {1, 12}, {{"highway", "residential"}, {"name", "Ostweg"}});
    f.way(3, {1, 13}, {{"highway", "residential"}, {"name", "Nordweg"}});
    f.way(4, {14, 1}, {{"highway", "residential"}, {"name", "Südweg"}});
    f.way(5, {11, 15, 13}, {{"highway", "residential"}, {"name", "Umweg"}});
    f.restriction(100, "no_left_turn", 1, 1, 3);        // west into north
    f.restriction(101, "only_straight_on", 4, 1, 3);    // from the south only north
    f.restriction(102, "no_u_turn", 2, 1, 2);           // a turn back into the same road
    f.restriction(103, "no_left_turn", 1, 2, 3, true);  // via a way
    f.restriction(104, "no_right_turn", 999, 1, 3);     // a way the extract lacks
    f.restriction(105, "", 4, 1, 2, false, {{"restriction:hgv", "no_right_turn"}});
    f.restriction(106, "no_right_turn", 4, 1, 2, false, {{"except", "bicycle;motorcar"}});
    f.restriction(107, "no_left_turn", 5, 15, 5);  // a node inside a way
    return f;
}

TEST(OsmImportRestrictions, HeldAsBannedTurnsThatRoutesKeep) {
    const auto dir = osm_scratch("bans");
    restriction_cases().write(dir / "bans.osm.gz");
    mapbuild_road_import in;
    mapbuild_osm_counts c;
    ASSERT_TRUE(mapbuild_read_osm((dir / "bans.osm.gz").string(), 0, &in, &c)) << in.error.text;
    EXPECT_EQ(c.restrictions_via_way, 1);
    EXPECT_EQ(c.restrictions_outside, 1);
    EXPECT_EQ(c.restrictions_other, 2);
    EXPECT_EQ(c.restrictions_not_ending, 1);
    EXPECT_EQ(in.counts.restrictions, 3);
    EXPECT_EQ(in.counts.restrictions_held, 2);
    EXPECT_EQ(in.counts.u_turns, 1);
    // West into north; south into west and into east.
    const auto road_of = [&](const std::u16string& n) {
        return static_cast<int32_t>(osm_road_named(in, n) - in.roads.data());
    };
    std::vector<std::pair<int32_t, int32_t>> bans;
    for (const mapbuild_turn_ban& b : in.bans) bans.emplace_back(b.from_road, b.to_road);
    std::sort(bans.begin(), bans.end());
    std::vector<std::pair<int32_t, int32_t>> want = {{road_of(u"Westweg"), road_of(u"Nordweg")},
                                                     {road_of(u"Südweg"), road_of(u"Westweg")},
                                                     {road_of(u"Südweg"), road_of(u"Ostweg")}};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(bans, want);

    // Written and routed: from the west arm into the north arm goes round
    // by the way about (600 m) instead of turning left at J (200 m).
    std::ostringstream out, err;
    ASSERT_EQ(mapbuild_import_osm((dir / "bans.osm.gz").string(), (dir / "set").string(), out, err), 0) << err.str();
    EXPECT_NE(out.str().find("turn restrictions: 2 of 3 held as 3 banned turns"), std::string::npos) << out.str();
    const osm_fixture f;
    const auto units = [&](double east_m, double north_m) {
        return std::pair<int32_t, int32_t>{static_cast<int32_t>(std::lround(f.lon(east_m) * 3600000)),
                                           static_cast<int32_t>(std::lround(f.lat(north_m) * 3600000))};
    };
    routeplan_batch_options o;
    o.map = (dir / "set").string();
    o.oracle = true;
    const auto [wx, wy] = units(-100, 0);
    const auto [nx, ny] = units(0, 100);
    const auto [ex, ey] = units(100, 0);
    o.pairs = {{wx, wy, {}, nx, ny}, {wx, wy, {}, ex, ey}};
    std::ostringstream routes, progress;
    ASSERT_EQ(routeplan_batch(o, routes, progress), 0) << progress.str();
    const std::string text = routes.str();
    std::vector<int32_t> lengths;
    const std::regex length("length (\\d+) m cost");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), length); it != std::sregex_iterator(); ++it)
        lengths.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(lengths.size(), 2u) << text;
    EXPECT_NEAR(lengths[0], 600, 20) << "round the ban\n" << text;
    EXPECT_NEAR(lengths[1], 200, 20) << "straight on is free\n" << text;
}

// Ways naming nodes the extract lacks (an extract cut across them) keep
// the stretches between nodes it holds.
TEST(OsmImportDamage, WaysNamingMissingNodesKeepTheirOtherStretches) {
    osm_fixture f;
    f.node(1, 0, 0);
    f.node(3, 200, 0);
    f.node(4, 300, 0);
    f.node(6, 0, 200);
    f.node(7, 100, 200);
    f.way(1, {1, 2, 3, 4}, {{"highway", "residential"}, {"name", "Lücke"}});  // node 2 missing
    f.way(2, {5, 6, 7}, {{"highway", "residential"}, {"name", "Rand"}});      // node 5 missing
    const auto dir = osm_scratch("missing");
    f.write(dir / "cut.osm");
    mapbuild_road_import in;
    mapbuild_osm_counts c;
    ASSERT_TRUE(mapbuild_read_osm((dir / "cut.osm").string(), 0, &in, &c)) << in.error.text;
    EXPECT_EQ(c.cut_ways, 2);
    EXPECT_EQ(c.missing_nodes, 2);
    EXPECT_EQ(in.links, 2) << "3-4 and 6-7; nothing across the gap";
    ASSERT_EQ(in.roads.size(), 2u);
    for (const mapbuild_road& r : in.roads) EXPECT_EQ(r.points.size(), 2u);
    EXPECT_EQ(in.notes.size(), 2u);
}

// A damaged or unusable extract ends with the file and the reason, exit code
// 2, and nothing written.
TEST(OsmImportDamage, UnreadableExtractsAreRefusedWithNothingWritten) {
    const auto dir = osm_scratch("refused");
    const osm_fixture roads = restriction_cases();
    roads.write(dir / "truncated.osm.gz", 300);
    roads.write(dir / "cut.osm", roads.text().size() / 2);
    roads.write(dir / "roads.txt");
    osm_fixture paths;
    paths.node(1, 0, 0);
    paths.node(2, 100, 0);
    paths.way(1, {1, 2}, {{"highway", "footway"}});
    paths.write(dir / "paths.osm");
    for (const char* name : {"truncated.osm.gz", "cut.osm", "roads.txt", "paths.osm", "absent.osm.pbf"}) {
        std::ostringstream out, err;
        const auto set = dir / (std::string(name) + ".set");
        EXPECT_EQ(mapbuild_import_osm((dir / name).string(), set.string(), out, err), 2) << name;
        EXPECT_NE(err.str().find((dir / name).string() + ": "), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(set)) << name;
    }
    std::ostringstream out, err;
    mapbuild_import_osm((dir / "paths.osm").string(), (dir / "p").string(), out, err);
    EXPECT_NE(err.str().find("holds no car roads"), std::string::npos) << err.str();
}

// --shift-east moves every node by the same whole number of map units, so
// every distance and heading stays; a shift off the grid is refused.
TEST(OsmImportShift, EveryNodeMovesByTheSameUnits) {
    const auto dir = osm_scratch("shift");
    restriction_cases().write(dir / "j.osm");
    mapbuild_road_import plain, shifted, off;
    mapbuild_osm_counts c;
    ASSERT_TRUE(mapbuild_read_osm((dir / "j.osm").string(), 0, &plain, &c));
    ASSERT_TRUE(mapbuild_read_osm((dir / "j.osm").string(), 100, &shifted, &c));
    ASSERT_EQ(plain.roads.size(), shifted.roads.size());
    for (size_t r = 0; r < plain.roads.size(); ++r) {
        ASSERT_EQ(plain.roads[r].points.size(), shifted.roads[r].points.size());
        for (size_t i = 0; i < plain.roads[r].points.size(); ++i) {
            EXPECT_EQ(shifted.roads[r].points[i].x - plain.roads[r].points[i].x, 360000000);
            EXPECT_EQ(shifted.roads[r].points[i].y, plain.roads[r].points[i].y);
        }
    }
    EXPECT_EQ(plain.bans.size(), shifted.bans.size());
    EXPECT_FALSE(mapbuild_read_osm((dir / "j.osm").string(), 170, &off, &c));
    EXPECT_NE(off.error.text.find("off the map grid"), std::string::npos) << off.error.text;
}

}  // namespace
