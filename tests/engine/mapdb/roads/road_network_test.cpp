// A known-answer network of two level-1 parcels side by side: a two-way
// avenue crossing the border, a one-way street crossing it at a junction of
// four arms, and a loop road in the east parcel meeting the avenue.  Built
// by the road-network builder, read back through the road network access.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

namespace {

// Any point inside the wanted level-1 parcel would do: the two numbers are used only to look up
// the parcel id, and the roads are then placed from that parcel's corner.
constexpr int32_t k_city_x = 410600000;
constexpr int32_t k_city_y = 81160000;

// Holds the south-west corner of the west parcel, so that model and query points can be written as
// offsets from it. Offsets past the parcel's width simply land in the east parcel, as x 130000
// does.
struct city_grid {
    int32_t x0 = 0, y0 = 0;
    city_grid() {
        gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, k_city_x, k_city_y)), &x0, &y0,
                                 nullptr, nullptr);
    }
    mapbuild_xy at(int32_t dx, int32_t dy) const { return {x0 + dx, y0 + dy}; }
};

// One unit longer than the 19 that fit in a link record's name beside the terminator, so the same
// name shows the cut in the link record and the full text from the road name call.
const std::u16string k_long_name = u"长安街东西走向主干道路延长线部分测试名称";  // 20 units

// Roads join only where they share a point, so the avenue carries vertices of its own at x 60000
// and x 130000 to meet the street and the loop. The parcel border lies between those two. The
// order of the returned roads matters: a road id is the index plus one, giving avenue 1, street 2
// and loop 3.
std::vector<mapbuild_road> model_roads(const city_grid& g) {
    mapbuild_road a{{g.at(20000, 30000), g.at(60000, 30000), g.at(130000, 30000), g.at(150000, 30000)},
                    1,
                    1,
                    0,
                    60,
                    k_long_name,
                    u"G4"};
    mapbuild_road b{{g.at(60000, 10000), g.at(60000, 30000), g.at(60000, 50000)}, 2, 2, 1, 40, u"北大街", u""};
    // The loop is closed by repeating its first point. It passes the avenue at (130000, 30000), so
    // it is cut into a long link round three corners and a short one back down to its start.
    mapbuild_road c{{g.at(130000, 10000), g.at(170000, 10000), g.at(170000, 50000), g.at(130000, 50000),
                     g.at(130000, 30000), g.at(130000, 10000)},
                    3,
                    3,
                    0,
                    30,
                    u"",
                    u""};
    return {a, b, c};
}

class RoadNetwork : public ::testing::Test {
  protected:
    // Builds the network once for all the tests here, which only read it. The demo city's own
    // level-1 parcels are cleared first, so that the three model roads are the only roads on that
    // level and the link and node numbers in the tests hold.
    static void SetUpTestSuite() {
        roads = new std::vector<mapbuild_road>(model_roads(city_grid{}));
        net = new mapbuild_road_network(mapbuild_build_road_network(*roads));
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        ASSERT_EQ(mapbuild_add_road_network(*roads, *net, &m, &error), 0) << error;
        set = new blocks_test::blocks_set("roads", m);
    }
    // If setup stopped at its assertion, set is still null and deleting it does nothing.
    static void TearDownTestSuite() {
        delete set;
        delete net;
        delete roads;
    }
    static uint32_t west() { return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, k_city_x, k_city_y)); }
    // The neighbour call takes 2 for east, while the side stored in a border node is 1 for east
    // and 3 for west. The two numberings must not be mixed.
    static uint32_t east() { return static_cast<uint32_t>(gvm_mdb_grid_neighbour(west(), 2)); }
    static std::vector<mapbuild_road>* roads;
    static mapbuild_road_network* net;
    static blocks_test::blocks_set* set;
};
std::vector<mapbuild_road>* RoadNetwork::roads = nullptr;
mapbuild_road_network* RoadNetwork::net = nullptr;
blocks_test::blocks_set* RoadNetwork::set = nullptr;

// Entry 0 of the link and node lists is unused, so each size is one more than the real count. West
// has 4 links and 5 nodes: the avenue's start, the junction, the border node and the street's two
// ends. East has 4 links and 4 nodes: the border node, the junction with the loop, the avenue's
// end and the loop's start.
TEST_F(RoadNetwork, BuilderCutsAtJunctionsAndTheBorder) {
    ASSERT_TRUE(net->error.empty()) << net->error;
    ASSERT_EQ(net->parcels.size(), 2u);
    const mapbuild_net_parcel& w = net->parcels[0];
    const mapbuild_net_parcel& e = net->parcels[1];
    EXPECT_EQ(w.parcel, west());
    EXPECT_EQ(e.parcel, east());
    EXPECT_EQ(w.links.size(), 5u);  // avenue twice, one-way street twice
    EXPECT_EQ(e.links.size(), 5u);  // avenue twice, loop twice
    EXPECT_EQ(w.nodes.size(), 6u);
    EXPECT_EQ(e.nodes.size(), 5u);
    // A road crossing the border gets one node in each parcel at the same position, and each names
    // the other by number: west node 3 has twin 1, and east node 1 has twin 3.
    ASSERT_TRUE(w.nodes[3].border);
    EXPECT_EQ(w.nodes[3].side, 1);
    EXPECT_EQ(w.nodes[3].twin, 1);
    EXPECT_EQ(e.nodes[1].side, 3);
    EXPECT_EQ(e.nodes[1].twin, 3);
    EXPECT_EQ(e.nodes[1].at, w.nodes[3].at);
}

// Reads each link through three routes, the link table entry, the link record with its points and
// the attribute record, and compares them all with the builder's own data. A change to the packing
// on one side only shows up here.
TEST_F(RoadNetwork, EveryLinkReadsBackAsBuilt) {
    for (const mapbuild_net_parcel& P : net->parcels) {
        gvm_road_net_view v;
        ASSERT_EQ(v.open(P.parcel), 0);
        ASSERT_EQ(v.link_count(), static_cast<int32_t>(P.links.size()) - 1);
        ASSERT_EQ(v.node_count(), static_cast<int32_t>(P.nodes.size()) - 1);
        for (size_t k = 1; k < P.links.size(); ++k) {
            const mapbuild_net_link& l = P.links[k];
            const mapbuild_road& r = (*roads)[static_cast<size_t>(l.road)];
            const gvm_link_entry le = v.link(static_cast<int32_t>(k));
            EXPECT_EQ(gvm_link_direction(le), r.oneway);
            EXPECT_EQ(gvm_link_value19(le), l.length_m);
            // The value read back is twice the number the builder keeps, for both headings.
            EXPECT_EQ(gvm_link_heading_start(le), 2 * l.heading_start);
            EXPECT_EQ(gvm_link_heading_end(le), 2 * l.heading_end);
            // Room for one point more than the link has. The count passed in is therefore wrong on
            // purpose, and the check after the call proves that it was replaced by the real
            // number: a two-point link passes in 3 and must get 2 back.
            std::vector<int32_t> pts(2 * l.points.size() + 2);
            int32_t cap = static_cast<int32_t>(l.points.size()) + 1;
            gvm_mdb_road_link rec{};
            ASSERT_EQ(gvm_loc_read_link(static_cast<int16_t>(k), P.parcel, &rec, 1, pts.data(), &cap), 0);
            EXPECT_EQ(cap, static_cast<int32_t>(l.points.size()));
            EXPECT_EQ(rec.start_node, l.start_node);
            EXPECT_EQ(rec.end_node, l.end_node);
            EXPECT_EQ(rec.value19, l.length_m);
            // The kind sits in bits 0 to 3 of the attribute word and the class in bits 8 to 11.
            EXPECT_EQ(rec.attr & 0xF, r.kind);
            EXPECT_EQ((rec.attr >> 8) & 0xF, r.road_class);
            EXPECT_EQ(pts[0], l.points.front().x);
            EXPECT_EQ(pts[1], l.points.front().y);
            EXPECT_EQ(pts[2 * (cap - 1)], l.points.back().x);
            EXPECT_EQ(pts[2 * (cap - 1) + 1], l.points.back().y);
            // The two end points must match exactly, but points between them may come back up to 4
            // units off on each axis.
            for (int32_t i = 1; i + 1 < cap; ++i) {
                EXPECT_NEAR(pts[2 * i], l.points[static_cast<size_t>(i)].x, 4);
                EXPECT_NEAR(pts[2 * i + 1], l.points[static_cast<size_t>(i)].y, 4);
            }
            // The record's name array holds 19 units and a terminator at index 19. The avenue's
            // 20-unit name therefore loses its last unit, while shorter names come back whole.
            const std::u16string want = r.name.substr(0, 19);
            EXPECT_EQ(std::u16string(rec.name), want);
            EXPECT_EQ(rec.name[19], 0);
            EXPECT_EQ(gvm_mdb_link_road_id(P.parcel, static_cast<int32_t>(k)), l.road + 1);
            gvm_mdb_link_attr a{};
            ASSERT_EQ(gvm_mdb_read_link_attributes(P.parcel, static_cast<int32_t>(k), &a), 0);
            EXPECT_EQ(a.word_c & 3, r.oneway);
            // The length in metres takes 19 bits from bit 4, so up to 524287, and the speed takes
            // the top byte of the same word.
            EXPECT_EQ((a.word_b >> 4) & 0x7FFFF, l.length_m);
            EXPECT_EQ(a.word_b >> 24, r.speed ? r.speed : 60u);
            EXPECT_EQ(a.road_id, static_cast<uint32_t>(l.road + 1));
            EXPECT_EQ(a.link, k);
        }
        for (size_t n = 1; n < P.nodes.size(); ++n) {
            gvm_mdb_node_pos pos{};
            ASSERT_EQ(gvm_rg_get_node(P.parcel, static_cast<int32_t>(n), &pos), 0);
            EXPECT_EQ(pos.x, P.nodes[n].at.x);
            EXPECT_EQ(pos.y, P.nodes[n].at.y);
            // The node's own number is stored above bit 16 of its attribute word, beside the
            // border mark and the link count.
            EXPECT_EQ(pos.attr >> 17, n);
            EXPECT_EQ(gvm_node_is_border(pos.attr), P.nodes[n].border);
            EXPECT_EQ(gvm_node_link_count(pos.attr), P.nodes[n].links.size());
        }
    }
}

// A buffer shorter than the road gets its first points, the nodes' exact
// positions at the first and the last written, and nothing past its end.
TEST_F(RoadNetwork, AShortPointBufferTakesTheFirstPoints) {
    int tried = 0;
    for (const mapbuild_net_parcel& P : net->parcels) {
        for (size_t k = 1; k < P.links.size(); ++k) {
            const mapbuild_net_link& l = P.links[k];
            const auto n = static_cast<int32_t>(l.points.size());
            // A two-point link has no inner point to lose, so only longer ones are tried. The
            // loop's long link as drawn has five points, which gives the capacities 0, 1, 2 and 4.
            if (n < 3) continue;
            ++tried;
            for (int32_t capacity : {0, 1, 2, n - 1}) {
                // Every slot starts as INT32_MIN, which no model coordinate equals, so a write
                // past the capacity can be seen. The buffer itself is longer than the link, so
                // such a write stays inside the vector and is reported by the test.
                std::vector<int32_t> pts(2 * static_cast<size_t>(n) + 2, INT32_MIN);
                int32_t cap = capacity;
                gvm_mdb_road_link rec{};
                ASSERT_EQ(gvm_loc_read_link(static_cast<int16_t>(k), P.parcel, &rec, 0, pts.data(), &cap), 0);
                EXPECT_EQ(cap, capacity);
                EXPECT_EQ(rec.point_count, capacity);
                for (size_t i = 2 * static_cast<size_t>(capacity); i < pts.size(); ++i)
                    ASSERT_EQ(pts[i], INT32_MIN) << "written past the capacity " << capacity << " at " << i;
                if (capacity == 0) continue;
                // With room for one point the first and the last written are the same slot. The
                // end node is written last, so its position is the one that remains.
                const mapbuild_xy first = capacity == 1 ? l.points.back() : l.points.front();
                EXPECT_EQ(pts[0], first.x) << capacity;
                EXPECT_EQ(pts[1], first.y) << capacity;
                EXPECT_EQ(pts[2 * (capacity - 1)], l.points.back().x) << "the end node replaces the last written";
                EXPECT_EQ(pts[2 * (capacity - 1) + 1], l.points.back().y);
                for (int32_t i = 1; i + 1 < capacity; ++i) {
                    EXPECT_NEAR(pts[2 * i], l.points[static_cast<size_t>(i)].x, 4);
                    EXPECT_NEAR(pts[2 * i + 1], l.points[static_cast<size_t>(i)].y, 4);
                }
            }
        }
    }
    EXPECT_GT(tried, 0) << "the model has links of three points or more";
}

// West has links 1 to 4 and nodes 1 to 5, so link 5 and node 6 are the first numbers past the end.
// The link number is preset to 99 to show that a refused read clears it to 0 and does not leave an
// old value behind.
TEST_F(RoadNetwork, BadNumbersAreRefused) {
    gvm_mdb_road_link rec{};
    rec.link = 99;
    for (const int16_t bad : {int16_t{0}, int16_t{-1}, int16_t{5}}) {
        EXPECT_EQ(gvm_loc_read_link(bad, west(), &rec, 1, nullptr, nullptr), -1) << bad;
        EXPECT_EQ(rec.link, 0);
    }
    gvm_mdb_node_pos pos{};
    EXPECT_EQ(gvm_rg_get_node(west(), 6, &pos), -1);
    int32_t count = 0;
    gvm_mdb_link_ref list[8];
    EXPECT_EQ(gvm_mdb_links_at_node(west(), 0, 8, &count, list), GVM_MDB_BAD_ARGUMENT);
    EXPECT_EQ(gvm_mdb_link_road_id(west(), 9), -1);
}

// A border node's list holds the node's own links first and then those of its twin across the
// border, each with its own parcel. Link numbers repeat between parcels, so a link is identified
// only by number and parcel together.
TEST_F(RoadNetwork, LinksAtABorderNodeIncludeTheTwinsLinks) {
    gvm_mdb_link_ref list[8]{};
    int32_t count = 0;
    ASSERT_EQ(gvm_mdb_links_at_node(west(), 3, 8, &count, list), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].link, 2);
    EXPECT_EQ(list[0].parcel, west());
    EXPECT_EQ(list[1].link, 1);
    EXPECT_EQ(list[1].parcel, east());
    ASSERT_EQ(gvm_mdb_links_at_node(west(), 2, 8, &count, list), 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(list[2].link, 3);
    EXPECT_EQ(list[2].direction, 1);  // the one-way street
    EXPECT_EQ(list[0].direction, 0);
    // Room for three at a junction of four arms is no error: the list is cut and the call still
    // answers 0. The walk by road id differs, as it answers GVM_MDB_NO_MEMORY when its list is too
    // short.
    ASSERT_EQ(gvm_mdb_links_at_node(west(), 2, 3, &count, list), 0);
    EXPECT_EQ(count, 3);

    uint32_t peer = 0;
    uint16_t twin = 0;
    // The arguments after the parcel are the side and then the node number on that side's border:
    // side 1, node 3 from the west, and side 3, node 1 from the east.
    ASSERT_EQ(gvm_mdb_border_node_peer(west(), 1, 3, &peer, &twin), 0);
    EXPECT_EQ(peer, east());
    EXPECT_EQ(twin, 1);
    ASSERT_EQ(gvm_mdb_border_node_peer(east(), 3, 1, &peer, &twin), 0);
    EXPECT_EQ(peer, west());
    EXPECT_EQ(twin, 3);
}

// The point must equal a node of the given link exactly. West link 2 starts at the junction at x
// 60000, and a query one unit further east already answers 1.
TEST_F(RoadNetwork, NodeOfALinkAtAPoint) {
    const city_grid g;
    uint32_t parcel = 0;
    uint16_t node = 0;
    ASSERT_EQ(gvm_mdb_find_node_at_point(west(), 2, g.x0 + 60000, g.y0 + 30000, &parcel, &node), 0);
    EXPECT_EQ(parcel, west());
    EXPECT_EQ(node, 2);
    EXPECT_EQ(gvm_mdb_find_node_at_point(west(), 2, g.x0 + 60001, g.y0 + 30000, &parcel, &node), 1);
}

// Answers 1 to take the candidate link and 0 to refuse it. The avenue is the only class-1 road in
// the model, so at each junction this filter leaves just the one link that continues it.
int32_t take_avenue(const gvm_mdb_block*, const uint8_t*, const uint8_t* candidate, const uint8_t*, void*) {
    return gvm_road_class(gvm_read_road_record(candidate).attr) == 1 ? 1 : 0;
}

TEST_F(RoadNetwork, FollowingLinksCrossesTheBorder) {
    gvm_mdb_link_ref list[8]{};
    int32_t count = 0;
    // Leaves link 1 through node 2, the junction, where links 2, 3 and 4 are on offer and only 2
    // is taken. The walk then goes through the border node into east links 1 and 2 and ends with
    // the avenue. The starting link is not part of the list.
    ASSERT_EQ(gvm_mdb_follow_links(west(), 1, 2, take_avenue, 8, &count, list, nullptr), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].link, 2);
    EXPECT_EQ(list[0].parcel, west());
    EXPECT_EQ(list[1].link, 1);
    EXPECT_EQ(list[1].parcel, east());
    EXPECT_EQ(list[2].link, 2);
    EXPECT_EQ(list[2].parcel, east());
    EXPECT_EQ(list[2].end_flag, 0);
    count = 0;
    EXPECT_EQ(gvm_mdb_follow_links(west(), 3, 1, take_avenue, 8, &count, list, nullptr), GVM_MDB_BAD_ARGUMENT)
        << "link 3 does not meet node 1";
}

// Asked from the west parcel for the avenue, the walk lists its links from the far east end back
// to the west start, so the order does not follow the parcel the search began in.
TEST_F(RoadNetwork, RoadWalks) {
    gvm_mdb_link_ref list[8]{};
    int32_t count = 8;
    ASSERT_EQ(gvm_mdb_links_of_road_id(west(), 1, &count, list), 0);
    ASSERT_EQ(count, 4);
    const uint32_t parcels[4] = {east(), east(), west(), west()};
    const uint16_t links[4] = {2, 1, 2, 1};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].parcel, parcels[i]) << i;
        EXPECT_EQ(list[i].link, links[i]) << i;
        EXPECT_EQ(list[i].end_flag, 1) << i;
    }
    // The loop stops when it comes back to the link it started from.
    count = 8;
    ASSERT_EQ(gvm_mdb_links_of_road_id(east(), 3, &count, list), 0);
    // The loop consists of two links only, so a count of 3 means that one of them is listed twice.
    // Callers must not take the count as the number of different links.
    EXPECT_EQ(count, 3);
    count = 2;
    EXPECT_EQ(gvm_mdb_links_of_road_id(west(), 1, &count, list), GVM_MDB_NO_MEMORY);
    // An unknown road goes on to the neighbours; a neighbour without data ends the search with its error.
    count = 8;
    EXPECT_EQ(gvm_mdb_links_of_road_id(west(), 77, &count, list), GVM_MDB_ABSENT);
}

// One step along the avenue from its first link's far end (the junction
// with the one-way street): the window decides whether the step may leave it.
TEST_F(RoadNetwork, RoadWalkLeavesItsWindowWith213) {
    const mapbuild_net_parcel& w = net->parcels[0];
    const int32_t junction = w.links[1].end_node;
    const mapbuild_xy at = w.nodes[static_cast<size_t>(junction)].at;
    uint32_t parcel = 0;
    int32_t link = 0, node = 0, end = -1;
    // The window is given as least x, least y, greatest x and greatest y. This one holds just the
    // junction itself, which is enough to allow the step to link 2.
    const int32_t around[4] = {at.x - 10, at.y - 10, at.x + 10, at.y + 10};
    ASSERT_EQ(gvm_mdb_next_link_of_road(west(), 1, junction, 1, around, &parcel, &link, &node, &end), 0);
    EXPECT_EQ(parcel, west());
    EXPECT_EQ(link, 2);
    // The junction and the far end of the next link both outside.
    const int32_t far_away[4] = {at.x + 500000, at.y + 500000, at.x + 600000, at.y + 600000};
    EXPECT_EQ(gvm_mdb_next_link_of_road(west(), 1, junction, 1, far_away, &parcel, &link, &node, &end), 213);
    // Only the next link's far end inside: the step is allowed.
    const mapbuild_xy next_end = w.nodes[static_cast<size_t>(w.links[2].end_node)].at;
    // Link 2 ends at the border node, so this window lies there and leaves the junction outside.
    const int32_t ahead[4] = {next_end.x - 10, next_end.y - 10, next_end.x + 10, next_end.y + 10};
    EXPECT_EQ(gvm_mdb_next_link_of_road(west(), 1, junction, 1, ahead, &parcel, &link, &node, &end), 0);
}

// The size is passed in bytes, not in units: the small buffer is 8 bytes, which takes three units
// and the terminator. Presetting it to ones makes sure the terminator was really written. Number 3
// in the east is the loop, whose name is empty, and that is reported as absent, while a number
// outside the parcel's range is a bad argument.
TEST_F(RoadNetwork, RoadNamesEndInsideTheBuffer) {
    char16_t name[32];
    ASSERT_EQ(gvm_mdb_road_name(west(), 1, name, sizeof name), 0);
    EXPECT_EQ(std::u16string(name), k_long_name);
    char16_t small[4] = {1, 1, 1, 1};
    ASSERT_EQ(gvm_mdb_road_name(west(), 1, small, sizeof small), 0);
    EXPECT_EQ(std::u16string(small), k_long_name.substr(0, 3));
    EXPECT_EQ(gvm_mdb_road_name(east(), 3, name, sizeof name), GVM_MDB_ABSENT);
    EXPECT_EQ(gvm_mdb_road_name(east(), 9, name, sizeof name), GVM_MDB_BAD_ARGUMENT);
    int32_t pts[8];
    int32_t n = 4;
    // Link 3 is the street's southern half, which runs straight from y 10000 to the junction, so
    // two points are written although four would fit.
    EXPECT_EQ(gvm_mdb_road_shape(west(), 3, &n, pts), 2);
}

TEST_F(RoadNetwork, LinksNearAPoint) {
    const city_grid g;
    gvm_mdb_link_ref list[8]{};
    int32_t count = 0;
    // All four west links meet at the queried junction, so each lies within the 100 units.
    ASSERT_EQ(gvm_mdb_links_near_point(g.x0 + 60000, g.y0 + 30000, 100, 8, &count, list), 0);
    ASSERT_EQ(count, 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(list[i].parcel, west());
    EXPECT_EQ(list[2].direction, 1);
}

}  // namespace

namespace {

TEST_F(RoadNetwork, NearestRoad) {
    const city_grid g;
    int16_t link = 0;
    uint32_t parcel = 0;
    int32_t kind = -1;
    // About 18 m south of the avenue's first link, 600 m west of the junction.
    ASSERT_EQ(gvm_mdb_nearest_road_stepped(1, g.x0 + 40000, g.y0 + 29400, 2000, &link, &parcel), 0);
    EXPECT_EQ(link, 1);
    EXPECT_EQ(parcel, west());
    // The point is 100 units east of the street's southern half. The avenue is 10000 units to the
    // north, far outside the radius of 2000, so link 3 is the only possible answer.
    ASSERT_EQ(gvm_mdb_nearest_road(1, g.x0 + 60100, g.y0 + 20000, 2000, &link, &parcel, &kind), 0);
    EXPECT_EQ(link, 3);
    EXPECT_EQ(kind, GVM_ROAD_MATCH_REGULAR);
    // A negative radius is refused, and the link is still set to -1, so a caller cannot mistake
    // the earlier answer for a new one.
    EXPECT_EQ(gvm_mdb_nearest_road(1, g.x0 + 40000, g.y0 + 29400, -1, &link, &parcel, &kind), GVM_MDB_BAD_ARGUMENT);
    EXPECT_EQ(link, -1);
    // From here the avenue is 10000 units away and the street 20000, so a radius of 100 reaches
    // neither.
    EXPECT_EQ(gvm_mdb_nearest_road(1, g.x0 + 40000, g.y0 + 20000, 100, &link, &parcel, &kind), GVM_MDB_NOT_FOUND);
}

// Searches whose square reaches past the i32 range find nothing there
// instead of wrapping to the far side of the city_grid.
TEST_F(RoadNetwork, SquaresPastTheRangeDoNotWrap) {
    const city_grid g;
    struct probe {
        const char* what;
        int32_t x, y, r;
    };
    // Each probe lies 10 units inside the range with a radius of 100. At the east edge the square
    // would end at 2147483737, which in 32 bits wraps to -2147483559, so bounds computed without
    // care would be reversed or land on the opposite side.
    const probe probes[] = {
        {"east edge", INT32_MAX - 10, g.y0 + 30000, 100},
        {"west edge", INT32_MIN + 10, g.y0 + 30000, 100},
        {"north edge", g.x0 + 60000, INT32_MAX - 10, 100},
        {"south edge", g.x0 + 60000, INT32_MIN + 10, 100},
    };
    for (const probe& p : probes) {
        int16_t link = 0;
        uint32_t parcel = 0;
        int32_t kind = -1;
        EXPECT_EQ(gvm_mdb_nearest_road(1, p.x, p.y, p.r, &link, &parcel, &kind), GVM_MDB_NOT_FOUND) << p.what;
        EXPECT_EQ(link, -1) << p.what;
        EXPECT_EQ(gvm_mdb_nearest_road_stepped(1, p.x, p.y, p.r, &link, &parcel), GVM_MDB_NOT_FOUND) << p.what;
        gvm_mdb_link_ref list[8]{};
        int32_t count = -1;
        // Finding nothing is a success with a count of 0 here, unlike the nearest road calls,
        // which answer GVM_MDB_NOT_FOUND. The count starts at -1 to show that it is written.
        EXPECT_EQ(gvm_mdb_links_near_point(p.x, p.y, p.r, 8, &count, list), 0) << p.what;
        EXPECT_EQ(count, 0) << p.what;
        uint16_t node = 0;
        EXPECT_EQ(gvm_mdb_find_node_at_point(west(), 1, p.x, p.y, &parcel, &node), GVM_MDB_NOT_FOUND) << p.what;
    }
}

// Checks that the demo city offers the cases other code needs to meet: junctions of three, four
// and five arms and roads crossing parcel borders.
TEST(DemoCity, JunctionsBordersAndCapacities) {
    const std::vector<mapbuild_road> roads = mapbuild_demo_city();
    const mapbuild_road_network net = mapbuild_build_road_network(roads);
    ASSERT_TRUE(net.error.empty()) << net.error;
    EXPECT_GE(net.parcels.size(), 16u);
    size_t arms[6] = {};
    size_t borders = 0;
    for (const mapbuild_net_parcel& P : net.parcels)
        for (size_t n = 1; n < P.nodes.size(); ++n) {
            const mapbuild_net_node& nd = P.nodes[n];
            // Border nodes are counted apart because their link list covers only their own parcel,
            // so its size is not the number of arms.
            if (nd.border) {
                ++borders;
                continue;
            }
            // The array ends at index 5, so nodes with more arms are left out of the tally.
            if (nd.links.size() < 6) ++arms[nd.links.size()];
        }
    EXPECT_GT(arms[3], 0u);
    EXPECT_GT(arms[4], 0u);
    EXPECT_GT(arms[5], 0u);
    EXPECT_GT(borders, 0u);
    // Two identical builds give identical networks.
    const mapbuild_road_network again = mapbuild_build_road_network(mapbuild_demo_city());
    ASSERT_EQ(again.parcels.size(), net.parcels.size());
    for (size_t i = 0; i < net.parcels.size(); ++i)
        EXPECT_EQ(again.parcels[i].links.size(), net.parcels[i].links.size());

    // 32 streets meeting at one node do not fit the node's 5-bit link count.
    std::vector<mapbuild_road> star;
    for (int32_t i = 0; i < 32; ++i) {
        mapbuild_road r;
        // The far ends form a grid of 8 by 4 around the shared first point. The extra 7 and 11
        // keep them off the centre: for i = 20 both grid terms are 0, and without the extra the
        // road would have no length.
        r.points = {{MAPBUILD_CITY_X + 101, MAPBUILD_CITY_Y + 103},
                    {MAPBUILD_CITY_X + 101 + 500 * (i % 8 - 4) + 7, MAPBUILD_CITY_Y + 103 + 500 * (i / 8 - 2) + 11}};
        star.push_back(r);
    }
    EXPECT_NE(mapbuild_build_road_network(star).error.find("31"), std::string::npos);
}

}  // namespace

// The extra value of a road element is its link's road id in a handle that
// carries the link topology (type 5), and none in a road geometry handle.
TEST_F(RoadNetwork, RoadElementExtraValueIsItsRoadId) {
    const mapbuild_net_parcel& P = net->parcels[0];
    for (const uint32_t type : {GVM_BLOCK_ROAD_NETWORK, GVM_BLOCK_ROADS}) {
        gvm_mdb_block b{};
        ASSERT_EQ(gvm_mdb_open_block(P.parcel, type, &b), 0);
        int32_t layers = 0, seen = 0;
        gvm_mdb_layer_count(&b, &layers);
        for (int32_t l = 0; l < layers; ++l) {
            if (gvm_mdb_select_layer(l, &b) != 0 || b.layer_kind != GVM_ELEM_ROAD) continue;
            // Selecting a layer does not yet place the handle on an element, so there is no extra
            // value before the first step, whichever type was opened.
            EXPECT_EQ(gvm_mdb_element_extra_value(&b), -1) << "no current element yet";
            while (const uint8_t* e = gvm_mdb_next_element(&b)) {
                const int16_t link = gvm_read_road_record(e).link;
                ASSERT_GT(link, 0);
                const int32_t want = type == GVM_BLOCK_ROAD_NETWORK ? P.links[static_cast<size_t>(link)].road + 1 : -1;
                EXPECT_EQ(gvm_mdb_element_extra_value(&b), want) << "link " << link;
                ++seen;
            }
        }
        // Without this, a handle with no road layers would pass with nothing compared.
        EXPECT_GT(seen, 0);
        gvm_mdb_close_block(&b);
    }
}
