// Road lists: a six-node list imported and read back level by level through
// the engine's readers (links, stated lengths shared at parcel edges,
// one-way codes turned along the road, the chains of the upper levels), the
// joining rules, the adjustments the import reports, and bad lines refused
// with their line number before anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "tests/tools/command_run.h"
#include "tests/tools/mapbuild/map_reading.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_list.h"

namespace {

std::filesystem::path scratch(const std::string& name) {
    const char* out = std::getenv("GVM_TEST_OUT");
    const auto dir = (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                     ("road_list_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A list written node by node in map units.
struct list_text {
    std::string text;
    void node(int id, mapbuild_xy p) {
        char line[96];
        std::snprintf(line, sizeof line, "node %d %.8f %.8f\n", id, p.x / 3600000.0, p.y / 3600000.0);
        text += line;
    }
    void add(const std::string& line) { text += line + "\n"; }
};

// A link as read back: its end nodes' positions, length and one-way code.
struct read_link {
    mapbuild_xy from, to;
    uint32_t length_m;
    uint32_t oneway;
    auto key() const { return std::tie(from.x, from.y, to.x, to.y, length_m, oneway); }
    bool operator<(const read_link& o) const { return key() < o.key(); }
    bool operator==(const read_link& o) const { return key() == o.key(); }
};

std::ostream& operator<<(std::ostream& os, const read_link& l) {
    return os << "{(" << l.from.x << "," << l.from.y << ")->(" << l.to.x << "," << l.to.y << ") " << l.length_m
              << " m, one-way " << l.oneway << "}";
}

// Every link of a parcel with the positions of its start and end nodes.
std::vector<read_link> links_of(uint32_t parcel, int32_t level) {
    gvm_road_net_view v;
    if (v.open(parcel, level == 2 ? GVM_BLOCK_ROAD_NETWORK : GVM_BLOCK_NETWORK) != 0) return {};
    std::vector<read_link> out(static_cast<size_t>(v.link_count()) + 1);
    for (int32_t n = 1; n <= v.node_count(); ++n) {
        const gvm_node_record r = v.node(n);
        for (uint32_t i = 0; i < gvm_node_link_count(r.attr); ++i) {
            const gvm_connection c = gvm_read_connection(v.connection_at(r.first_connection + i));
            (c.end_flag & 1 ? out[c.link].to : out[c.link].from) = {r.x, r.y};
        }
    }
    for (int32_t k = 1; k <= v.link_count(); ++k) {
        const gvm_link_entry e = v.link(k);
        out[static_cast<size_t>(k)].length_m = gvm_link_value19(e);
        out[static_cast<size_t>(k)].oneway = gvm_link_direction(e);
    }
    out.erase(out.begin());
    return out;
}

// The parcels of a level over a rectangle.
std::set<uint32_t> parcels_over(int32_t level, mapbuild_xy lo, mapbuild_xy hi) {
    std::set<uint32_t> ids;
    for (int32_t x = lo.x; x <= hi.x; x += 20000)
        for (int32_t y = lo.y; y <= hi.y; y += 20000)
            ids.insert(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, x, y)));
    return ids;
}

// Six nodes around the south-west corner (x0, y0) of a level-4 cell that
// lies inside its level-5 cell (so x0 is a level-4 edge but not a level-5
// one); every node 10 units off the level-1 edges:
//
//        N4
//        |  street (class 4, both ways, given N4 -> N3)
//   N1 ---- N2 ------ N3 ------ N5
//   |x0       expressway          |  national road (class 1), given N6 -> N5
//                                  N6
// The expressway's two links (class 0, one-way) are given head to tail and
// tail to head (the second one-way against, so along once turned) and join
// at N2; the national road's join at N5; N3, where three links meet, ends
// every road.
struct six_nodes {
    int32_t x0 = 0, y0 = 0;
    six_nodes() {
        int32_t x5 = 0, y5 = 0;
        gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(5, MAPBUILD_CITY_X, MAPBUILD_CITY_Y)),
                                 &x5, &y5, nullptr, nullptr);
        x0 = x5 + 7200000;
        y0 = y5 + 4800000;
    }
    mapbuild_xy at(int32_t dx, int32_t dy) const { return {x0 + dx, y0 + dy}; }
    mapbuild_xy n1() const { return at(-59990, 40010); }
    mapbuild_xy n2() const { return at(30010, 40010); }
    mapbuild_xy n3() const { return at(200010, 40010); }
    mapbuild_xy n4() const { return at(200010, 140010); }
    mapbuild_xy n5() const { return at(300010, 40010); }
    mapbuild_xy n6() const { return at(300010, 20010); }
    std::string text() const {
        list_text t;
        t.add("# six nodes");
        t.node(1, n1());
        t.node(2, n2());
        t.node(3, n3());
        t.node(4, n4());
        t.node(5, n5());
        t.node(6, n6());
        t.add("link 10 1 2 0 1 9000 - 100 京港澳高速");
        t.add("link 11 3 2 0 2 17000 - 100 京港澳高速  # given backwards");
        t.add("link 12 3 5 1 0 10000 - 80 国道");
        t.add("link 13 4 3 4 0 11000");
        t.add("link 14 6 5 1 0 6000 - 80 国道");
        return t.text;
    }
};

TEST(RoadListImport, SixNodesReadBackOnEveryLevel) {
    const six_nodes s;
    const auto dir = scratch("six");
    { std::ofstream(dir / "six.txt") << s.text(); }
    std::ostringstream out, err;
    ASSERT_EQ(mapbuild_import_road_list((dir / "six.txt").string(), (dir / "set").string(), out, err), 0) << err.str();
    EXPECT_NE(out.str().find("6 nodes (0 without links), 5 links joined into 3 roads"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(", 0 changes"), std::string::npos) << out.str();

    // Where the roads cross the level-1 cell edges.
    const mapbuild_xy e0 = s.at(0, 40010), e1 = s.at(112500, 40010), e2 = s.at(225000, 40010), e3 = s.at(200010, 75000);
    // Stated lengths shared in proportion and rounded at the pieces' ends:
    // the expressway's 9000 + 17000 m over 59990 + 30000 | 82490 + 87510
    // units, the street's 11000 m over 65010 | 34990, the national road's
    // 10000 m over 24990 | 75010 units, then its 6000 m.
    const std::vector<read_link> level2 = {
        {s.n1(), e0, 5999, 1}, {e0, e1, 11250, 1},    {e1, s.n3(), 8751, 1},  {s.n4(), e3, 7151, 0},
        {e3, s.n3(), 3849, 0}, {s.n3(), e2, 2499, 0}, {e2, s.n6(), 13501, 0},
    };
    // Level 4 chains the expressway and the national road, cut at x0.
    const std::vector<read_link> level4 = {{s.n1(), e0, 5999, 1}, {e0, s.n3(), 20001, 1}, {s.n3(), s.n6(), 16000, 0}};
    // Level 5: the expressway alone, in one piece.
    const std::vector<read_link> level5 = {{s.n1(), s.n3(), 26000, 1}};

    mapbuild_test::opened_set set((dir / "set").string());
    const mapbuild_xy lo = s.at(-80000, 0), hi = s.at(320000, 160000);
    for (const auto& [level, want] : {std::pair{2, level2}, std::pair{4, level4}, std::pair{5, level5}}) {
        std::vector<read_link> got;
        for (const uint32_t p : parcels_over(level, lo, hi))
            for (const read_link& l : links_of(p, level)) got.push_back(l);
        std::sort(got.begin(), got.end());
        std::vector<read_link> sorted = want;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(got, sorted) << "level " << level;
    }

    // The level-5 link lists the two level-4 links it is made of.
    const auto p5 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(5, s.n1().x, s.n1().y));
    std::array<gvm_mdb_link_ref, 4> parts{};
    int32_t count = 0;
    ASSERT_EQ(gvm_mdb_link_expansion(p5, 1, parts.data(), 4, &count), 0);
    ASSERT_EQ(count, 2);
    std::vector<uint32_t> part_lengths;
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(gvm_mdb_grid_level_of_id(parts[static_cast<size_t>(i)].parcel), 4);
        gvm_road_net_view v;
        ASSERT_EQ(v.open(parts[static_cast<size_t>(i)].parcel, GVM_BLOCK_NETWORK), 0);
        part_lengths.push_back(gvm_link_value19(v.link(parts[static_cast<size_t>(i)].link)));
    }
    EXPECT_EQ(part_lengths, (std::vector<uint32_t>{5999, 20001}));

    // The name goes with every piece of the road.
    const auto p2 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, e1.x + 10, e1.y));
    const std::vector<read_link> mid = links_of(p2, 2);
    const auto it = std::find(mid.begin(), mid.end(), read_link{e1, s.n3(), 8751, 1});
    ASSERT_NE(it, mid.end());
    std::array<char16_t, 64> name{};
    ASSERT_GE(gvm_mdb_road_name(p2, static_cast<int32_t>(it - mid.begin()) + 1, name.data(), 64), 0);
    EXPECT_EQ(std::u16string(name.data()), u"京港澳高速");
    std::filesystem::remove_all(dir);
}

// How links join into roads: through a node where exactly two links meet,
// when class, kind, speed, name and one-way code (read along the road) agree.
TEST(RoadListJoin, OnlyAlikeLinksThroughTwoLinkNodesJoin) {
    struct join_case {
        const char* what;
        std::vector<std::string> links;  // between nodes 1 (west) 2 3 (east) and 4 (north of 2)
        size_t roads;
        uint8_t first_oneway;
    };
    const join_case cases[] = {
        {"alike", {"link 1 1 2 3 0 100", "link 2 2 3 3 0 100"}, 1, 0},
        {"second given backwards, one-way turned", {"link 1 1 2 3 1 100", "link 2 3 2 3 2 100"}, 1, 1},
        {"first given backwards", {"link 1 2 1 3 2 100", "link 2 2 3 3 1 100"}, 1, 2},
        {"one-way both along as given but opposed on the road", {"link 1 1 2 3 1 100", "link 2 3 2 3 1 100"}, 2, 1},
        {"closed stays closed", {"link 1 1 2 3 3 100", "link 2 3 2 3 3 100"}, 1, 3},
        {"class differs", {"link 1 1 2 3 0 100", "link 2 2 3 2 0 100"}, 2, 0},
        {"kind differs", {"link 1 1 2 3 0 100 3", "link 2 2 3 3 0 100 2"}, 2, 0},
        {"speed differs", {"link 1 1 2 3 0 100 - 50", "link 2 2 3 3 0 100 - 60"}, 2, 0},
        {"name differs", {"link 1 1 2 3 0 100 - - 东路", "link 2 2 3 3 0 100 - - 西路"}, 2, 0},
        {"same name", {"link 1 1 2 3 0 100 - - 东 路", "link 2 2 3 3 0 100 - - 东 路"}, 1, 0},
        {"three links meet", {"link 1 1 2 3 0 100", "link 2 2 3 3 0 100", "link 3 2 4 3 0 100"}, 3, 0},
        {"class 5's default kind is a stated 4", {"link 1 1 2 5 0 100", "link 2 2 3 5 0 100 4"}, 1, 0},
    };
    const six_nodes s;
    for (const join_case& c : cases) {
        list_text t;
        t.node(1, s.at(1000, 1000));
        t.node(2, s.at(2000, 1000));
        t.node(3, s.at(3000, 1000));
        t.node(4, s.at(2000, 2000));
        for (const std::string& l : c.links) t.add(l);
        mapbuild_road_import list;
        ASSERT_TRUE(mapbuild_read_road_list(t.text, &list)) << c.what << ": " << list.error.text;
        EXPECT_EQ(list.roads.size(), c.roads) << c.what;
        EXPECT_EQ(list.roads[0].oneway, c.first_oneway) << c.what;
        EXPECT_TRUE(mapbuild_build_road_network(list.roads).error.empty()) << c.what;
        if (c.roads == 1) {
            const mapbuild_road& r = list.roads[0];
            ASSERT_EQ(r.points.size(), 3u) << c.what;
            EXPECT_EQ(r.points[1], s.at(2000, 1000)) << c.what;
            EXPECT_EQ(r.lengths_m, (std::vector<double>{100, 100})) << c.what;
        }
    }
}

// Rings: three links or more make one road that the builder cuts once
// more; two links would close on themselves in one stretch and stay two.
TEST(RoadListJoin, RingsBuildWithoutClosingOnThemselves) {
    const six_nodes s;
    for (const int32_t sides : {2, 3, 4}) {
        list_text t;
        for (int32_t i = 0; i < sides; ++i) t.node(i + 1, s.at(1000 + 3000 * (i % 2), 1000 + 2000 * (i / 2)));
        for (int32_t i = 0; i < sides; ++i)
            t.add("link " + std::to_string(i + 1) + " " + std::to_string(i + 1) + " " +
                  std::to_string((i + 1) % sides + 1) + " 2 0 400");
        mapbuild_road_import list;
        ASSERT_TRUE(mapbuild_read_road_list(t.text, &list)) << list.error.text;
        EXPECT_EQ(list.roads.size(), sides == 2 ? 2u : 1u) << sides;
        const mapbuild_road_network net = mapbuild_build_road_network(list.roads);
        EXPECT_TRUE(net.error.empty()) << sides << ": " << net.error;
        uint32_t total = 0;
        for (const mapbuild_net_parcel& P : net.parcels)
            for (size_t k = 1; k < P.links.size(); ++k) total += P.links[k].length_m;
        EXPECT_EQ(total, 400u * static_cast<uint32_t>(sides)) << sides;
    }
}

TEST(RoadListRead, ShortLinksAndNodesOnOneSpotOrAParcelBorderAreMovedAndReported) {
    const six_nodes s;
    list_text t;
    t.node(1, s.at(10, 1000));
    t.node(2, s.at(10, 1000));    // on node 1
    t.node(3, s.at(11, 1000));    // where node 2 would go
    t.node(4, s.at(0, 1000));     // on a level-1 edge (x0)
    t.node(5, s.at(5000, 1000));  // without links
    t.add("link 1 1 2 3 0 0.4");
    t.add("link 2 2 3 3 0 0");
    t.add("link 3 3 4 3 0 0.99");
    t.add("link 4 1 4 3 0 1");
    mapbuild_road_import list;
    ASSERT_TRUE(mapbuild_read_road_list(t.text, &list)) << list.error.text;
    std::vector<int64_t> lines;
    for (const mapbuild_import_note& n : list.notes) lines.push_back(n.line);
    EXPECT_EQ(lines, (std::vector<int64_t>{2, 3, 4, 6, 7, 8}));
    EXPECT_NE(list.notes[0].text.find("lies on node 1"), std::string::npos) << list.notes[0].text;
    EXPECT_NE(list.notes[2].text.find("parcel border"), std::string::npos) << list.notes[2].text;
    EXPECT_NE(list.notes[3].text.find("stored as 1 m"), std::string::npos) << list.notes[3].text;
    EXPECT_EQ(list.unused_nodes, 1);
    std::set<std::pair<int32_t, int32_t>> spots;
    for (const mapbuild_road& r : list.roads) {
        for (const mapbuild_xy& p : r.points) spots.insert({p.x, p.y});
        for (const double m : r.lengths_m) EXPECT_GE(m, 1.0);
    }
    // Node 1 stays; 2 moves one unit east onto 3's spot, so 3 moves on too.
    const std::set<std::pair<int32_t, int32_t>> want = {
        {s.x0 + 10, s.y0 + 1000}, {s.x0 + 11, s.y0 + 1000}, {s.x0 + 12, s.y0 + 1000}, {s.x0 + 1, s.y0 + 1000}};
    EXPECT_EQ(spots, want);
    EXPECT_TRUE(mapbuild_build_road_network(list.roads).error.empty());
}

// --shift-east moves every node by the same whole number of units (so
// every distance and heading stays); a shift off the grid is refused.
TEST(RoadListRead, ShiftedEastEveryNodeMovesAlike) {
    const six_nodes s;
    mapbuild_road_import plain, shifted, off;
    ASSERT_TRUE(mapbuild_read_road_list(s.text(), &plain)) << plain.error.text;
    ASSERT_TRUE(mapbuild_read_road_list(s.text(), &shifted, -100)) << shifted.error.text;
    ASSERT_EQ(plain.roads.size(), shifted.roads.size());
    for (size_t r = 0; r < plain.roads.size(); ++r) {
        ASSERT_EQ(plain.roads[r].points.size(), shifted.roads[r].points.size());
        for (size_t i = 0; i < plain.roads[r].points.size(); ++i) {
            EXPECT_EQ(plain.roads[r].points[i].x - shifted.roads[r].points[i].x, 360000000);
            EXPECT_EQ(plain.roads[r].points[i].y, shifted.roads[r].points[i].y);
        }
        EXPECT_EQ(plain.roads[r].lengths_m, shifted.roads[r].lengths_m);
    }
    EXPECT_FALSE(mapbuild_read_road_list(s.text(), &off, 100));
    EXPECT_EQ(off.error.line, 2);
    EXPECT_NE(off.error.text.find("off the map grid"), std::string::npos) << off.error.text;
}

// A link straight through a level-1 cell's corner (no border node can stand
// there) moves its far node north until it passes none, noted, and the
// list builds.
TEST(RoadListRead, ALinkThroughAParcelCornerMovesItsFarNode) {
    const six_nodes s;  // (x0, y0) is a corner of every level up to 4
    list_text t;
    t.node(1, s.at(-1000, -1000));
    t.node(2, s.at(1000, 1000));
    t.node(3, s.at(1000, -1000));
    t.add("link 1 1 2 3 0 44");
    t.add("link 2 2 3 3 0 44");
    mapbuild_road_import list;
    ASSERT_TRUE(mapbuild_read_road_list(t.text, &list)) << list.error.text;
    ASSERT_EQ(list.notes.size(), 1u);
    EXPECT_EQ(list.notes[0].line, 2);
    EXPECT_NE(list.notes[0].text.find("passes through a parcel corner; moved "), std::string::npos)
        << list.notes[0].text;
    const mapbuild_road_network net = mapbuild_build_road_network(list.roads);
    EXPECT_TRUE(net.error.empty()) << net.error;
}

// A stated length below half the distance between the link's nodes (a typo
// in a position or a length) is refused with the link's line; a longer one
// is a winding road whose shape the list leaves out, taken as stated, with
// a note when it is over ten times the distance plus 100 m.
TEST(RoadListRead, LengthsBelowHalfTheirNodesDistanceAreRefusedLongerOnesTaken) {
    struct length_case {
        const char* what;
        std::string text;
        bool taken, noted;
    };
    // Nodes 1 and 2 lie 102.8 m apart; node 3 is node 2 with its longitude
    // typed as -1.
    const std::string nodes = "node 1 114.01 22.51\nnode 2 114.011 22.51\nnode 3 -1 22.51\n";
    const length_case cases[] = {
        {"about the distance", nodes + "link 1 1 2 3 0 103", true, false},
        {"just above half", nodes + "link 1 1 2 3 0 51.5", true, false},
        {"below half", nodes + "link 1 1 2 3 0 51", false, false},
        {"just below ten times plus 100 m", nodes + "link 1 1 2 3 0 1127", true, false},
        {"a winding road over ten times plus 100 m", nodes + "link 1 1 2 3 0 1130", true, true},
        {"a loop of 20 km", nodes + "link 1 1 2 3 0 20000", true, true},
        {"a longitude typed as -1", nodes + "link 1 1 3 3 0 511.8", false, false},
        {"a short link between close nodes", nodes + "link 1 1 2 3 0 0.5", false, false},
    };
    for (const length_case& c : cases) {
        mapbuild_road_import list;
        EXPECT_EQ(mapbuild_read_road_list(c.text, &list), c.taken) << c.what << ": " << list.error.text;
        if (c.taken) {
            ASSERT_EQ(list.roads.size(), 1u) << c.what;
            EXPECT_EQ(list.roads[0].lengths_m, std::vector<double>{std::stod(c.text.substr(c.text.rfind(' ')))})
                << c.what << ": the stated length is kept";
            const bool noted = std::any_of(list.notes.begin(), list.notes.end(), [](const mapbuild_import_note& n) {
                return n.line == 4 && n.text.find("a winding road") != std::string::npos;
            });
            EXPECT_EQ(noted, c.noted) << c.what;
            continue;
        }
        EXPECT_EQ(list.error.line, 4) << c.what;
        EXPECT_NE(list.error.text.find("link 1 states "), std::string::npos) << list.error.text;
        EXPECT_NE(list.error.text.find(" m apart"), std::string::npos) << list.error.text;
    }
}

TEST(RoadListRead, BadLinesGiveTheirLineAndReason) {
    struct bad_case {
        std::string text;
        int64_t line;  // -1: the list is good
        const char* says;
    };
    const std::string two = "node 1 114.01 22.51\nnode 2 114.011 22.51\n";  // 103 m apart
    const std::string far = "node 1 114.01 22.51\nnode 2 119.01 22.51\n";   // 514 km apart
    // A token is quoted with at most 40 characters, control bytes escaped.
    const std::string long_record = "unknown record '\\x01" + std::string(39, 'w') + "'... (node or link)";
    // n links from node 0 on line 1; link i on line 2i + 1.
    const auto links = [](int n) {
        std::string t = "node 0 114.5 22.5\n";
        for (int i = 1; i <= n; ++i) {
            char line[96];
            // Node i lies about 11.1 km north of node 0.
            std::snprintf(line, sizeof line, "node %d %.3f 22.6\nlink %d 0 %d 3 0 11120\n", i, 114.5 + 0.001 * i, i, i);
            t += line;
        }
        return t;
    };
    const bad_case cases[] = {
        {two + "link 1 1 2 3 0 100", -1, ""},
        {"\xEF\xBB\xBF" + two + "link 1 1 2 3 0 100\r\n# end\r\n", -1, ""},
        {far + "link 1 1 2 3 0 524287", -1, ""},
        {two + "link 1 1 2 7 3 100 7 255 " + std::string(63, 'n') + " ", -1, ""},
        {links(31), -1, ""},
        {two + "link 1 1 2 3 0 524288", 3, "over 524 km"},
        {two + "link 1 1 2 3 0 100\nlink 1 2 1 3 0 100", 4, "duplicate link ID 1"},
        {two + "node 1 114.03 22.51", 3, "duplicate node ID 1 (line 1)"},
        {two + "link 1 1 9 3 0 100", 3, "unknown node ID 9"},
        {"link 1 1 2 3 0 100\n" + two + "link 2 3 1 3 0 100", 4, "unknown node ID 3"},
        {two + "link 1 2 2 3 0 100", 3, "from a node to itself"},
        {"node x 114 22", 1, "ID is not a whole number"},
        {"node 1 114,5 22", 1, "LON is not a decimal number"},
        {"node 1 114 2e1", 1, "LAT is not a decimal number"},
        {"node 1 114 22 9", 1, "takes 3 values"},
        {"node 1 114", 1, "takes 3 values"},
        {"node 1 180 22", 1, "off the map grid"},
        {"node 1 114 -80.5", 1, "off the map grid"},
        {two + "link 1 1 2 8 0 100", 3, "CLASS 8 outside 0..7"},
        {two + "link 1 1 2 3 4 100", 3, "ONEWAY 4 outside 0..3"},
        {two + "link 1 1 2 3 0 100 8", 3, "KIND 8 outside 0..7"},
        {two + "link 1 1 2 3 0 100 - 256", 3, "SPEED 256 outside 0..255"},
        {two + "link 1 1 2 3 0 -5", 3, "LENGTH_M -5 out of range"},
        {two + "link 1 1 2 3 0 nan", 3, "LENGTH_M is not a decimal number"},
        {two + "link 1 1 2 3 0", 3, "a link is: link ID FROM TO"},
        {two + "link 1 1 2 3 0 100 - - \xC3\x28", 3, "not UTF-8"},
        {two + "link 1 1 2 3 0 100 - - \xED\xA0\x80", 3, "not UTF-8"},
        {two + "link 1 1 2 3 0 100 - - " + std::string(64, 'n'), 3, "longer than 63"},
        {two + "way 1 1 2", 3, "unknown record 'way'"},
        {two + "\x01" + std::string(50, 'w') + " 1", 3, long_record.c_str()},
        {two + "link 1 1 2 3 0 1\x7F", 3, "LENGTH_M is not a decimal number: '1\\x7F'"},
        {two + std::string("link 1 1 2 3 0 1\0"
                           "00",
                           19),
         3, "NUL"},
        {links(32), 65, "more than 31 links at node 0"},
        {two, 0, "no links"},
        {"", 0, "no links"},
    };
    for (const bad_case& c : cases) {
        mapbuild_road_import list;
        const bool read = mapbuild_read_road_list(c.text, &list);
        if (c.line < 0) {
            EXPECT_TRUE(read) << c.text << "\n" << list.error.text;
            continue;
        }
        EXPECT_FALSE(read) << c.text;
        EXPECT_EQ(list.error.line, c.line) << c.text << "\n" << list.error.text;
        EXPECT_NE(list.error.text.find(c.says), std::string::npos) << c.text << "\n" << list.error.text;
    }
}

// The command: bad input and capacity errors end with the list's line, exit
// code 2 and no folder; a good list writes one.
TEST(RoadListImport, RefusedListsWriteNothing) {
    const auto dir = scratch("refused");
    const six_nodes s;
    list_text far;  // two expressway links of 300 km: a level-5 link of 600 km would not fit 19 bits
    far.node(1, s.at(100010, 40010));
    far.node(2, s.at(4100010, 40010));
    far.node(3, s.at(8100010, 40010));
    far.add("link 1 1 2 0 0 300000");
    far.add("link 2 2 3 0 0 300000");
    struct command_case {
        std::string text;
        int code;
        const char* says;
    };
    const command_case cases[] = {
        {"node 1 114 22\nnode 2 114.1 22\nlink 1 1 2 3 0 100\nlink 2 1 2 3 9 100\n", 2, "line 4: ONEWAY 9"},
        {far.text, 2, "a link longer than 524287 m"},
        {s.text(), 0, ""},
    };
    for (const command_case& c : cases) {
        const auto list = dir / "list.txt";
        std::ofstream(list, std::ios::binary | std::ios::trunc) << c.text;
        const auto set = dir / "set";
        std::filesystem::remove_all(set);
        const std::string command =
            std::string(GVM_BIN_DIR) + "/navi-mapbuild --import " + list.string() + " " + set.string();
        const command_result r = run_command(command);
        const std::string& output = r.output;
        EXPECT_EQ(r.code, c.code) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_EQ(std::filesystem::exists(set / "NAVIROAD.BRV"), c.code == 0) << output;
        if (c.code != 0) {
            EXPECT_FALSE(std::filesystem::exists(set)) << output;
            // The phases reached go to the output; the refusal is one line
            // of errors.
            const std::string errors = run_command("(" + command + " 3>&1 1>/dev/null 2>&3)").output;
            EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line\n" << errors;
        } else {
            for (const char* phase :
                 {" roads\n", "s: building the road networks of", "s: laying out the map blocks", "s: writing "})
                EXPECT_NE(output.find(phase), std::string::npos) << phase << "\n" << output;
        }
    }
    std::filesystem::remove_all(dir);
}

// A road model written as a list and read back: the same stretches with
// their class, kind, speed, name and one-way code (turned with the stretch),
// the measured lengths to a tenth of a metre.
TEST(RoadListWrite, TheDemoCityRoundTrips) {
    const std::vector<mapbuild_road> roads = mapbuild_demo_city();
    std::ostringstream text;
    mapbuild_write_road_list(roads, text);
    mapbuild_road_import list;
    ASSERT_TRUE(mapbuild_read_road_list(text.str(), &list)) << list.error.line << ": " << list.error.text;
    for (const mapbuild_import_note& n : list.notes)  // stretches of a few units only
        EXPECT_NE(n.text.find(" is 0.00 m long; stored as 1 m"), std::string::npos) << n.line << ": " << n.text;
    using stretch = std::tuple<int32_t, int32_t, int32_t, int32_t, int, int, int, int, std::u16string, long>;
    const auto stretches = [](const std::vector<mapbuild_road>& rs) {
        std::multiset<stretch> out;
        for (const mapbuild_road& r : rs)
            for (size_t i = 0; i + 1 < r.points.size(); ++i) {
                mapbuild_xy a = r.points[i], b = r.points[i + 1];
                int oneway = r.oneway;
                if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) {
                    std::swap(a, b);
                    oneway = oneway == 1 ? 2 : oneway == 2 ? 1 : oneway;
                }
                const double m = r.lengths_m.empty() ? 0 : r.lengths_m[i];
                out.insert({a.x, a.y, b.x, b.y, r.road_class, r.kind, r.speed, oneway, r.name, std::lround(m * 10)});
            }
        return out;
    };
    std::multiset<stretch> want;
    for (stretch s : stretches(roads)) {
        std::get<9>(s) = 0;
        want.insert(s);
    }
    std::multiset<stretch> got;
    for (stretch s : stretches(list.roads)) {
        EXPECT_GE(std::get<9>(s), 10);
        std::get<9>(s) = 0;
        got.insert(s);
    }
    EXPECT_EQ(got, want);
    EXPECT_LT(list.roads.size(), static_cast<size_t>(list.links)) << "links join into roads";
    EXPECT_TRUE(mapbuild_build_road_network(list.roads).error.empty());
}

}  // namespace
