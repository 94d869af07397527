// The nearest road's regular and fallback candidates on a known-answer
// network: one level-1 parcel of straight east-west roads at known distances
// from the query points (1 m is about 32.3 units north and 35 units east at
// the city's latitude), regular roads, minor roads (service roads and
// alleys) and a class-3 street, built by the road-network builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mapdb/roads/road_network.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

namespace {

constexpr int32_t k_per_metre_y = 32;  // units per metre northwards, rounded down

int32_t x0() {
    int32_t x = 0;
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, MAPBUILD_CITY_X, MAPBUILD_CITY_Y)), &x,
                             nullptr, nullptr, nullptr);
    return x;
}
int32_t y0() {
    int32_t y = 0;
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, MAPBUILD_CITY_X, MAPBUILD_CITY_Y)),
                             nullptr, &y, nullptr, nullptr);
    return y;
}

// Rows of the network (y above the parcel's south edge).
constexpr int32_t k_avenue_y = 8000;               // regular
constexpr int32_t k_service_y = k_avenue_y + 970;  // minor, 30 m north of the avenue
constexpr int32_t k_alley_y = 25000;               // minor
constexpr int32_t k_street_y = k_alley_y - 970;    // regular, 30 m south of the alley
constexpr int32_t k_lane_y = 40000;                // class 3, not minor
constexpr int32_t k_yard_y = 55000;                // minor, short (x 40000 .. 60000)
constexpr int32_t k_bend_x = 30000;                // regular: north from y 50000, then east at y 68000
constexpr int32_t k_closed_y = 62000;              // regular but closed (direction bits 3)
constexpr int32_t k_open_y = k_closed_y + 970;     // regular, 30 m north of the closed road

enum road_index { AVENUE, SERVICE, ALLEY, STREET, LANE, YARD, BEND, CLOSED, OPEN, ROADS };

mapbuild_road straight(int32_t y, int32_t from, int32_t to, uint8_t cls, uint8_t minor, const char16_t* name) {
    mapbuild_road r;
    r.points = {{x0() + from, y0() + y}, {x0() + to, y0() + y}};
    r.road_class = cls;
    r.kind = cls == 1 ? 1 : 4;
    r.speed = 30;
    r.minor = minor;
    r.name = name;
    return r;
}

std::vector<mapbuild_road> model_roads() {
    std::vector<mapbuild_road> r(ROADS);
    r[AVENUE] = straight(k_avenue_y, 10000, 100000, 1, 0, u"大道");
    r[SERVICE] = straight(k_service_y, 10000, 100000, 3, MAPBUILD_MINOR_SERVICE, u"");
    r[ALLEY] = straight(k_alley_y, 10000, 100000, 3, MAPBUILD_MINOR_ALLEY, u"小巷");
    r[STREET] = straight(k_street_y, 10000, 100000, 1, 0, u"南街");
    r[LANE] = straight(k_lane_y, 10000, 100000, 3, 0, u"胡同");
    r[YARD] = straight(k_yard_y, 40000, 60000, 3, MAPBUILD_MINOR_SERVICE, u"");
    r[BEND] = straight(0, 0, 0, 1, 0, u"环路");
    r[BEND].points = {{x0() + k_bend_x, y0() + 50000}, {x0() + k_bend_x, y0() + 68000}, {x0() + 70000, y0() + 68000}};
    r[CLOSED] = straight(k_closed_y, 80000, 100000, 1, 0, u"封闭路");
    r[CLOSED].oneway = 3;
    r[OPEN] = straight(k_open_y, 80000, 100000, 1, 0, u"北路");
    return r;
}

// A level-2 parcel far east holding one road block by hand, its roads
// numbered 7 and 9 while they sit in road table entries 1 and 2.
uint32_t renumbered_parcel() { return blocks_test::parcel(2, MAPBUILD_CITY_X + 2000000, MAPBUILD_CITY_Y); }

std::vector<uint8_t> renumbered_roads() {
    mapbuild_data_set d;
    gvm_mdb_grid_parcel_rect(renumbered_parcel(), &d.min_x, &d.min_y, &d.max_x, &d.max_y);
    mapbuild_layer l{1, 5, 0, 0, {}};
    for (int16_t n : {7, 9}) {
        mapbuild_element e;
        e.attr_index = n;
        e.points = {{static_cast<uint16_t>(100 * n), 50}, {static_cast<uint16_t>(100 * n + 10), 60}, {900, 70}};
        l.elements.push_back(e);
    }
    d.layers = {l};
    return mapbuild_data_set_bytes(d);
}

class NearestRoad : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        roads = new std::vector<mapbuild_road>(model_roads());
        net = new mapbuild_road_network(mapbuild_build_road_network(*roads));
        ASSERT_TRUE(net->error.empty()) << net->error;
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        ASSERT_EQ(mapbuild_add_road_network(*roads, *net, &m, &error), 0) << error;
        m.classes[1].parcels[renumbered_parcel()] = {renumbered_roads(), {}, {}};
        set = new blocks_test::blocks_set("nearest", m);
    }
    static void TearDownTestSuite() {
        delete set;
        delete net;
        delete roads;
    }
    static uint32_t parcel() {
        return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, MAPBUILD_CITY_X, MAPBUILD_CITY_Y));
    }
    // The link number the builder gave the (single) link of a road.
    static int16_t link_of(road_index road) {
        for (const mapbuild_net_parcel& P : net->parcels)
            for (size_t k = 1; k < P.links.size(); ++k)
                if (P.links[k].road == road) return static_cast<int16_t>(k);
        return -1;
    }
    static std::vector<mapbuild_road>* roads;
    static mapbuild_road_network* net;
    static blocks_test::blocks_set* set;
};
std::vector<mapbuild_road>* NearestRoad::roads = nullptr;
mapbuild_road_network* NearestRoad::net = nullptr;
blocks_test::blocks_set* NearestRoad::set = nullptr;

struct answer {
    int32_t result = -1;
    int16_t link = 0;
    uint32_t parcel = 0;
    int32_t kind = -1;
};

answer nearest(int32_t x, int32_t y, int32_t radius) {
    answer a;
    a.result = gvm_mdb_nearest_road(1, x0() + x, y0() + y, radius, &a.link, &a.parcel, &a.kind);
    return a;
}

TEST_F(NearestRoad, TheBuilderWritesTheMinorRoadBits) {
    gvm_mdb_block b{};
    ASSERT_EQ(gvm_mdb_open_block(parcel(), GVM_BLOCK_ROADS, &b), 0);
    int32_t minor = 0, major = 0;
    int32_t layers = 0;
    gvm_mdb_layer_count(&b, &layers);
    for (int32_t l = 0; l < layers; ++l) {
        ASSERT_EQ(gvm_mdb_select_layer(l, &b), 0);
        while (const uint8_t* e = gvm_mdb_next_element(&b)) {
            const gvm_road_record r = gvm_read_road_record(e);
            const int32_t road = net->parcels[0].links[static_cast<size_t>(r.link)].road;
            EXPECT_EQ(gvm_road_minor(r.attr), (*roads)[static_cast<size_t>(road)].minor) << "road " << road;
            ++(gvm_road_minor(r.attr) ? minor : major);
        }
    }
    gvm_mdb_close_block(&b);
    EXPECT_EQ(minor, 3);
    EXPECT_EQ(major, 6);
}

// Each step of the pass, one query point each.
TEST_F(NearestRoad, RegularAndFallbackCandidates) {
    struct query {
        const char* what;
        int32_t x, y, radius;
        int32_t result;
        road_index road;
        int32_t kind;
    };
    const query queries[] = {
        // A minor road within 10 m is a regular candidate like any other.
        {"service road 0.5 m away", 50000, k_service_y + 16, 3000, 0, SERVICE, GVM_ROAD_MATCH_REGULAR},
        // Beyond 10 m it is only a fallback: the avenue 45 m away wins.
        {"service road 15 m away, avenue 45 m", 50000, k_service_y + 15 * k_per_metre_y, 3000, 0, AVENUE,
         GVM_ROAD_MATCH_REGULAR},
        // With no regular road in the square, the fallback is the answer.
        {"alley 20 m away alone", 50000, k_alley_y + 20 * k_per_metre_y, 1300, 0, ALLEY, GVM_ROAD_MATCH_FALLBACK_FAR},
        // A regular road beyond the radius (its segments all far from the
        // point, only its box meets the square) loses to a minor road inside it.
        {"bend beyond the radius, yard within", 50000, k_yard_y + 20 * k_per_metre_y, 3000, 0, YARD,
         GVM_ROAD_MATCH_FALLBACK_FAR},
        // Class 3 and above: within 10 m a regular candidate, beyond it
        // neither regular nor fallback.
        {"class-3 lane 5 m away", 50000, k_lane_y + 5 * k_per_metre_y, 1300, 0, LANE, GVM_ROAD_MATCH_REGULAR},
        {"class-3 lane 20 m away", 50000, k_lane_y + 20 * k_per_metre_y, 1300, 1, ROADS, 0},
        // A closed road (direction bits 3) is never a candidate.
        {"closed road 1 m away, open road 29 m", 90000, k_closed_y + k_per_metre_y, 1300, 0, OPEN,
         GVM_ROAD_MATCH_REGULAR},
    };
    for (const query& q : queries) {
        const answer a = nearest(q.x, q.y, q.radius);
        EXPECT_EQ(a.result, q.result) << q.what;
        if (q.road == ROADS) {
            EXPECT_EQ(a.link, -1) << q.what;
            continue;
        }
        EXPECT_EQ(a.link, link_of(q.road)) << q.what;
        EXPECT_EQ(a.parcel, parcel()) << q.what;
        EXPECT_EQ(a.kind, q.kind) << q.what;
    }
}

// The fallback held by a pass that answers 1 still names the road.
TEST_F(NearestRoad, AFallbackBeyondTheRadiusIsNamedButNotFound) {
    // The alley is 640 units (19.8 m) north of the point: inside a square
    // of 660 units, but beyond its 18.9 m (the radius is measured along x).
    const answer a = nearest(50000, k_alley_y + 20 * k_per_metre_y, 660);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.link, link_of(ALLEY));
    EXPECT_EQ(a.kind, GVM_ROAD_MATCH_FALLBACK_FAR);
}

TEST_F(NearestRoad, SteppedSearchHoldsTheFirstFallbackAndStopsAtARegularRoad) {
    int16_t link = 0;
    uint32_t p = 0;
    // 20 m from the alley and 50 m from the street: the passes up to 1300
    // units (about 37 m) find only the alley (held); 2600 (74 m) finds the
    // street, a regular road, which ends the search.
    const int32_t x = x0() + 50000, y = y0() + k_alley_y + 20 * k_per_metre_y;
    ASSERT_EQ(gvm_mdb_nearest_road_stepped(1, x, y, 1300, &link, &p), 0);
    EXPECT_EQ(link, link_of(ALLEY));
    ASSERT_EQ(gvm_mdb_nearest_road_stepped(1, x, y, 2600, &link, &p), 0);
    EXPECT_EQ(link, link_of(STREET));
    // Too small a radius for either: the last pass's answer (the alley
    // named, not found).
    EXPECT_EQ(gvm_mdb_nearest_road_stepped(1, x, y, 660, &link, &p), 1);
    EXPECT_EQ(link, link_of(ALLEY));
    // A radius of 0 runs six passes over a square of one point.
    EXPECT_EQ(gvm_mdb_nearest_road_stepped(1, x, y, 0, &link, &p), 1);
    EXPECT_EQ(link, -1);
}

// A road looked up by a number its table entry does not carry is found by
// walking the road layers.
TEST_F(NearestRoad, RoadShapeFallsBackToTheLayerSearch) {
    int32_t pts[8] = {};
    int32_t n = 4;
    EXPECT_EQ(gvm_mdb_road_shape(renumbered_parcel(), 9, &n, pts), 3);
    EXPECT_EQ(n, 3);
    int32_t min_x = 0, min_y = 0;
    gvm_mdb_grid_parcel_rect(renumbered_parcel(), &min_x, &min_y, nullptr, nullptr);
    EXPECT_GT(pts[0], min_x);
    EXPECT_GT(pts[1], min_y);
    int32_t first7[8] = {};
    n = 4;
    ASSERT_EQ(gvm_mdb_road_shape(renumbered_parcel(), 7, &n, first7), 3);
    EXPECT_LT(first7[0], pts[0]) << "road 7 starts west of road 9";
    EXPECT_EQ(first7[4], pts[4]) << "both end at the same stored point";
    // Entry 1 carries 7, and no road is numbered 1.
    n = 4;
    EXPECT_EQ(gvm_mdb_road_shape(renumbered_parcel(), 1, &n, pts), 0);
    EXPECT_EQ(n, 0);
    // The capacity bounds what is written; the answer is what was written.
    n = 2;
    EXPECT_EQ(gvm_mdb_road_shape(renumbered_parcel(), 9, &n, pts), 2);
}

}  // namespace
