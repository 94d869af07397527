// Map reader errors and routes naming links that do not exist never stop
// positioning: a one-way pair with a damaged copy of its map, and routes
// over missing links.
#include "match_fixture.h"

namespace {
using namespace match_test;

enum { EASTBOUND, WESTBOUND };
constexpr int32_t k_east_y = 20000, k_west_y = 21000;

class OneWayPair : public Matching {
  protected:
    static void SetUpTestSuite() {
        // Both drawn west to east; the northern one is driven against it.
        map = new network_map("one_way_pair", {road({at(10000, k_east_y), at(90000, k_east_y)}, 1),
                                               road({at(10000, k_west_y), at(90000, k_west_y)}, 2)});
    }
    static void TearDownTestSuite() { delete map; }
    void SetUp() override { start(*map); }
    static network_map* map;
};
network_map* OneWayPair::map = nullptr;

// A one-way road driven the wrong way is never a candidate: the car goes to
// the road of its direction even when the other is much nearer.
TEST_F(OneWayPair, EachDirectionFindsItsOwnRoad) {
    struct row {
        const char* what;
        int32_t y, direction, road;
    };
    const row rows[] = {
        {"east, next to the eastbound road", k_east_y + 100, 0, EASTBOUND},
        {"east, next to the westbound road", k_west_y - 100, 0, EASTBOUND},
        {"west, next to the eastbound road", k_east_y + 100, 180, WESTBOUND},
        {"west, next to the westbound road", k_west_y - 100, 180, WESTBOUND},
    };
    for (const row& r : rows) {
        start(*map);
        drive(40000, r.y, r.direction);
        EXPECT_EQ(st().matching_state, GVM_LOC_TRACKING) << r.what;
        EXPECT_EQ(car_road(), r.road) << r.what;
        EXPECT_EQ(nav_.car.heading, r.direction) << r.what;
    }
}

TEST_F(OneWayPair, ARouteOverMissingLinksLeavesEveryRoadOffIt) {
    const auto links = map->links_of(EASTBOUND);
    ASSERT_FALSE(links.empty());
    tb_route r;
    tb_route_leg leg = leg_over({{links[0].first, 999}, {links[0].first, 1000}});
    leg.items.push_back(item_of({links[0].first, 998, 0, 1}));
    r.legs.push_back(leg);
    load_route(r);
    lead_in(40000, k_east_y + 100, 0, 300);
    run({{"on the eastbound road, off the route", 40000, k_east_y + 100, 0, GVM_LOC_TRACKING, EASTBOUND,
          GVM_LOC_OFF_ROUTE}});
    // At the road's end the look-ahead finds no route link and adds nothing.
    lead_in(90300, k_east_y + 100, 0, 300, 5);
    EXPECT_NE(st().matching_state, GVM_LOC_STARTING);
}

// The same pair in a map whose link topology sets are damaged (their layer
// count past the set): every road-network read answers 211, and the car is
// shown where the fixes put it.
class DamagedMap : public Matching {};

TEST_F(DamagedMap, ReaderErrorsLeaveTheCarUnmatchedAtTheFix) {
    const std::vector<mapbuild_road> roads = {road({at(10000, k_east_y), at(90000, k_east_y)}, 1),
                                              road({at(10000, k_west_y), at(90000, k_west_y)}, 2)};
    network_map map("damaged_pair", roads);
    const mapbuild_road_network net = mapbuild_build_road_network(roads);
    mapbuild_model m = mapbuild_demo_model();
    m.classes[1].parcels.clear();
    std::string error;
    ASSERT_EQ(mapbuild_add_road_network(roads, net, &m, &error), 0) << error;
    int32_t damaged = 0;
    for (auto& [parcel, sets] : m.classes[1].parcels) {
        if (gvm_mdb_grid_level_of_id(parcel) != 1 || sets[2].size() < 42) continue;
        sets[2][40] = 0x30;
        sets[2][41] = 0x30;
        ++damaged;
    }
    ASSERT_GT(damaged, 0);
    map.set.reset();
    map.set = std::make_unique<blocks_test::blocks_set>("damaged_pair_211", m);
    gvm_mdb_block b{};
    const uint32_t parcel =
        static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, at(40000, k_east_y).x, at(40000, k_east_y).y));
    ASSERT_EQ(gvm_mdb_open_block(parcel, GVM_BLOCK_ROAD_NETWORK, &b), GVM_MDB_INDEX_BAD);
    start(map);
    for (int32_t i = 0; i < 8; ++i) drive(30000 + 300 * i, k_east_y + 100, 0);
    EXPECT_EQ(nav_.car.link, 0xFFFF);
    EXPECT_EQ(st().quality, GVM_LOC_UNMATCHED);
    EXPECT_EQ(st().matching_state, GVM_LOC_STARTING);
    EXPECT_EQ(nav_.car.x, origin().x + 30000 + 300 * 7);
}

}  // namespace
