// Parallel roads with and without a route, turning off a road between its
// nodes with GPS fixes alone (held, lost, found again), and the wide retry.
#include "match_fixture.h"

namespace {
using namespace match_test;

enum { SOUTH, NORTH, BYPASS };
constexpr int32_t k_south_y = 20000, k_north_y = 21000;  // 1000 units apart, 31 m

class ParallelRoads : public Matching {
  protected:
    static void SetUpTestSuite() {
        map = new network_map("parallel", {road({at(10000, k_south_y), at(100000, k_south_y)}),
                                           road({at(10000, k_north_y), at(100000, k_north_y)}),
                                           road({at(50600, 21500), at(50600, 40000)})});
    }
    static void TearDownTestSuite() { delete map; }
    void SetUp() override { start(*map); }
    static network_map* map;
};
network_map* ParallelRoads::map = nullptr;

// The first fix between the roads, heading east: the nearer road, unless the
// route runs on the other and it lies no more than 500 units farther.
TEST_F(ParallelRoads, TheRouteRoadMayBeFarther) {
    struct row {
        const char* what;
        int32_t north_of_south;  // the fix's distance from the south road
        bool route;
        int32_t road;
        uint32_t quality;
    };
    const row rows[] = {
        {"340 farther, no route", 330, false, SOUTH, GVM_LOC_OFF_ROUTE},
        {"340 farther, on the route", 330, true, NORTH, GVM_LOC_ON_ROUTE},
        {"400 farther, on the route", 300, true, NORTH, GVM_LOC_ON_ROUTE},
        {"400 farther, no route", 300, false, SOUTH, GVM_LOC_OFF_ROUTE},
        {"600 farther, on the route", 200, true, SOUTH, GVM_LOC_OFF_ROUTE},
        {"nearer and on the route", 700, true, NORTH, GVM_LOC_ON_ROUTE},
    };
    for (const row& r : rows) {
        start(*map);
        if (r.route) plan(along({NORTH}));
        drive(30000, k_south_y + r.north_of_south, 0);
        EXPECT_EQ(st().matching_state, GVM_LOC_TRACKING) << r.what;
        EXPECT_EQ(car_road(), r.road) << r.what;
        EXPECT_EQ(st().quality, r.quality) << r.what;
        EXPECT_EQ(nav_.car.y, origin().y + (r.road == SOUTH ? k_south_y : k_north_y)) << r.what;
    }
}

// With GPS fixes alone the tracking step looks at the current road only: a
// car turning off between nodes is held while it stays within 300 units of
// the last commit's fix and 600 of where it was matched, then lost, and the
// lost step's search finds the bypass that begins in the open beside it.
TEST_F(ParallelRoads, TurningOffBetweenNodesIsHeldThenLostThenFound) {
    lead_in(49400, k_south_y + 50, 0, 290);
    run({
        {"on the south road", 49400, k_south_y + 50, 0, GVM_LOC_TRACKING, SOUTH, GVM_LOC_OFF_ROUTE},
        {"bearing off at 40 degrees: still a candidate", 49622, k_south_y + 236, 40, GVM_LOC_TRACKING, SOUTH,
         GVM_LOC_OFF_ROUTE},
        {"at 80 degrees: held on the road", 49672, k_south_y + 522, 80, GVM_LOC_TRACKING, SOUTH, GVM_LOC_OFF_ROUTE},
    });
    EXPECT_EQ(nav_.car.x, origin().x + 49672) << "moved along the road by the hold";
    EXPECT_EQ(nav_.car.y, origin().y + k_south_y);
    run({
        {"578 from the last commit's fix: lost, the bypass found", 49672, k_south_y + 812, 90, GVM_LOC_TRACKING, BYPASS,
         GVM_LOC_OFF_ROUTE},
    });
}

TEST_F(ParallelRoads, LostWithNothingNearTheCarStaysAndIsSearchedFor) {
    lead_in(79400, k_north_y + 50, 0, 290);
    run({
        {"on the north road", 79400, k_north_y + 50, 0, GVM_LOC_TRACKING, NORTH, GVM_LOC_OFF_ROUTE},
        {"bearing off north", 79622, k_north_y + 236, 40, GVM_LOC_TRACKING, NORTH, GVM_LOC_OFF_ROUTE},
        {"held", 79672, k_north_y + 522, 80, GVM_LOC_TRACKING, NORTH, GVM_LOC_OFF_ROUTE},
        {"lost: the search after it", 79672, k_north_y + 812, 90, GVM_LOC_SEARCHING, NORTH, GVM_LOC_OFF_ROUTE},
        {"searching, the car kept", 79672, k_north_y + 1102, 90, GVM_LOC_SEARCHING, NORTH, GVM_LOC_OFF_ROUTE},
    });
    EXPECT_EQ(nav_.car.x, origin().x + 79672);
    EXPECT_EQ(nav_.car.y, origin().y + k_north_y);
    // Once no road lies within 2000 units the car is shown where the fixes are.
    for (int32_t y = k_north_y + 1392; y < k_north_y + 2200; y += 290) drive(79672, y, 90);
    drive(79672, k_north_y + 2262, 90);
    EXPECT_EQ(st().matching_state, GVM_LOC_SEARCHING);
    EXPECT_EQ(st().quality, GVM_LOC_UNMATCHED);
    EXPECT_EQ(nav_.car.link, 0xFFFF);
    EXPECT_EQ(nav_.car.y, origin().y + k_north_y + 2262);
}

// A step too long for the hold at a heading between 60 and 90 degrees off
// the road: the lost step finds nothing, its wide retry on the current road
// keeps the car there with quality 48 although the road is on the route.
TEST_F(ParallelRoads, TheWideRetryKeepsTheRouteRoadAsOffRoute) {
    plan(along({SOUTH}));
    lead_in(79400, k_south_y - 50, 0, 290);
    run({
        {"on the route", 79400, k_south_y - 50, 0, GVM_LOC_TRACKING, SOUTH, GVM_LOC_ON_ROUTE},
        {"bearing off south", 79622, k_south_y - 236, 320, GVM_LOC_TRACKING, SOUTH, GVM_LOC_ON_ROUTE},
        {"400 units at 285 degrees: the wide retry", 79726, k_south_y - 622, 285, GVM_LOC_TRACKING, SOUTH,
         GVM_LOC_OFF_ROUTE},
    });
}

}  // namespace
