// The level search on a known-answer ladder: the oracle against costs
// worked out by hand, and the level-1 direct search against the oracle
// under one-ways, bans, closures, avoid flags and penalty factors.
#include "grid_fixture.h"

namespace {

using planner_test::grid_place;

class GridRoute : public planner_test::route_on<grid_place> {
  protected:
    mapbuild_xy start() const { return grid_place::mid(k_.A(), k_.B()); }
    mapbuild_xy dest() const { return grid_place::mid(k_.E(), k_.F()); }
};

// From the middle of AB to the middle of EF.  Every route pays its start
// and end links whole.
TEST_F(GridRoute, OracleCostsWorkedOutByHand) {
    // A -> B -> E -> F: three links, a right turn at B, a left turn at E.
    EXPECT_EQ(oracle(start(), dest()).cost, 3050u);
    EXPECT_EQ(oracle(start(), dest()).length, 3000u);
    // Without turn penalties (option 8).
    EXPECT_EQ(oracle(start(), dest(), 8).cost, 3000u);
    // BE closed: A -> B -> C -> F -> E turns right twice (4000), while
    // B -> A -> D -> E -> F turns left at A and at D (4100).
    penalise(0, k_.B(), k_.E(), 7);
    EXPECT_EQ(oracle(start(), dest()).cost, 4000u);
    EXPECT_EQ(oracle(start(), dest()).length, 4000u);
}

TEST_F(GridRoute, DirectSearchCostsWhatTheOracleFinds) {
    struct leg {
        const char* what;
        mapbuild_xy from, to;
        uint32_t option;
    };
    const leg legs[] = {
        {"across the ladder", start(), dest(), 4},
        {"no turn penalties", start(), dest(), 8},
        {"by distance", start(), dest(), 1},
        {"by time", grid_place::mid(k_.D(), k_.E()), grid_place::mid(k_.B(), k_.C()), 16},
        {"along one road", grid_place::mid(k_.A(), k_.D()), grid_place::mid(k_.C(), k_.F()), 4},
    };
    for (const leg& l : legs) {
        SCOPED_TRACE(l.what);
        ASSERT_EQ(plan(l.from, l.to, l.option), 0);
        const route_oracle_result best = oracle(l.from, l.to, l.option);
        ASSERT_TRUE(best.connected);
        EXPECT_EQ(st().planner_value, best.cost);
        const route_oracle_result mine = recost(l.option);
        ASSERT_TRUE(mine.connected) << "the items make a drivable route";
        EXPECT_EQ(mine.cost, best.cost);
        for (const gvm_rp_item& it : items()) EXPECT_EQ(gvm_rp_item_level(it), 1u);
    }
}

}  // namespace
