// The search, tracking and node steps on a T-junction: a road east ending
// on a north-south road.
#include "match_fixture.h"

namespace {
using namespace match_test;

enum { EAST_ROAD, CROSS_ROAD };

class TJunction : public Matching {
  protected:
    static void SetUpTestSuite() {
        map = new network_map("t_junction", {road({at(10000, 20000), at(50000, 20000)}),
                                             road({at(50000, 2000), at(50000, 20000), at(50000, 40000)})});
    }
    static void TearDownTestSuite() { delete map; }
    void SetUp() override { start(*map); }
    static network_map* map;
};
network_map* TJunction::map = nullptr;

TEST_F(TJunction, TheFirstFixSnapsOntoTheRoadItFollows) {
    // 300 units north of the road, driving east.
    const gvm_loc_verdict v = drive(20000, 20300, 0);
    EXPECT_EQ(v, gvm_loc_verdict::accepted);
    EXPECT_EQ(st().matching_state, GVM_LOC_TRACKING);
    EXPECT_EQ(st().quality, GVM_LOC_OFF_ROUTE);
    EXPECT_EQ(car_road(), EAST_ROAD);
    EXPECT_EQ(nav_.car.x, origin().x + 20000);
    EXPECT_EQ(nav_.car.y, origin().y + 20000) << "projected onto the road";
    EXPECT_EQ(nav_.car.heading, 0);
}

TEST_F(TJunction, NoRoadWithinTheRadiusShowsTheCarWhereTheFixIs) {
    drive(20000, 20000 + 6000, 0);
    EXPECT_EQ(st().matching_state, GVM_LOC_STARTING);
    EXPECT_EQ(st().quality, GVM_LOC_UNMATCHED);
    EXPECT_EQ(nav_.car.link, 0xFFFF);
    EXPECT_EQ(nav_.car.x, origin().x + 20000);
    EXPECT_EQ(nav_.car.y, origin().y + 26000);
}

TEST_F(TJunction, ARoadNearButCrossingTheHeadingIsTheNearestRoadAfterStart) {
    // Driving north 1000 units north of the east road: no candidate fits
    // the heading, the car is put on the nearest road and the state stays.
    drive(20000, 21000, 90);
    EXPECT_EQ(st().matching_state, GVM_LOC_STARTING);
    EXPECT_EQ(st().quality, GVM_LOC_OFF_ROUTE);
    EXPECT_EQ(car_road(), EAST_ROAD);
    EXPECT_EQ(nav_.car.y, origin().y + 20000);
}

TEST_F(TJunction, AfterAResetTheCarStaysWhenNoRoadFitsItsHeading) {
    drive(20000, 20300, 0);
    ASSERT_EQ(car_road(), EAST_ROAD);
    gvm_loc_reset_match_state();
    lead_in(21000, 21000, 90, 300);
    const int32_t x = nav_.car.x, y = nav_.car.y;
    drive(21000, 21000, 90);
    EXPECT_EQ(st().matching_state, GVM_LOC_SEARCHING);
    EXPECT_EQ(nav_.car.x, x);
    EXPECT_EQ(nav_.car.y, y);
}

// Past the end of the east road by more than 150 units its node is taken
// without a commit and the node step runs in the same fix; the car is drawn
// on the leaving road and committed for good after 800 units of run.
TEST_F(TJunction, TheNodeStepTakesTheLeavingRoad) {
    lead_in(49700, 20100, 0, 300);
    run({
        {"on the east road", 49700, 20100, 0, GVM_LOC_TRACKING, EAST_ROAD, GVM_LOC_OFF_ROUTE},
        {"400 past its end, turning: at the node, drawn on the cross road", 50000, 20400, 45, GVM_LOC_AT_NODE,
         CROSS_ROAD, GVM_LOC_OFF_ROUTE},
        {"a run of 694 units: still at the node", 50050, 20700, 80, GVM_LOC_AT_NODE, CROSS_ROAD, GVM_LOC_OFF_ROUTE},
        {"a run of 966 units: tracking", 50050, 21000, 90, GVM_LOC_TRACKING, CROSS_ROAD, GVM_LOC_OFF_ROUTE},
        {"tracking on", 50050, 21300, 90, GVM_LOC_TRACKING, CROSS_ROAD, GVM_LOC_OFF_ROUTE},
    });
    EXPECT_EQ(nav_.car.x, origin().x + 50000);
    EXPECT_EQ(nav_.car.y, origin().y + 21300);
}

}  // namespace
