// A leg short enough for the level-2 plan whose only way leaves the level-2
// search window: the level-2 plan fails, and the leg is planned again on
// level 4.
#include <algorithm>

#include "engine/nav/route/planner_setup.h"
#include "grid_fixture.h"

namespace {

std::vector<int32_t>* g_codes = nullptr;
void record_progress(int32_t code) {
    if (g_codes) g_codes->push_back(code);
}

// Two side streets at S and T, 3,000,000 units apart on one row; from each
// a main street runs north to J and K, and a level-4 road joins J and K by
// way of a detour 2,500,000 units north, beyond the level-2 window
// (half-height 1,500,000 for a network this small).  The level-2 cells stay
// whole (each holds its roads as levels 1 and 2 at once).
//
//      +---------------------------+
//      |                           |      level-4 road J - K
//      J                           K
//      |                           |      main streets S - J, T - K
//      S                           T
//      |                           |      side streets with the start and
//      s                           t      the destination
struct detour_place : planner_test::place {
    static constexpr const char* k_name = "planner_detour";
    static constexpr int32_t k_west = 10000, k_east = 3010000;
    mapbuild_xy S() const { return at(k_west, 40000); }
    mapbuild_xy T() const { return at(k_east, 40000); }
    mapbuild_xy J() const { return at(k_west, 400000); }
    mapbuild_xy K() const { return at(k_east, 400000); }
    mapbuild_xy start() const { return at(k_west, 20000); }
    mapbuild_xy dest() const { return at(k_east, 20000); }
    std::vector<mapbuild_road> roads() const {
        const int32_t north = 2540000;
        return {road({at(k_west, 5000), S()}, 4, 4, 0), road({at(k_east, 5000), T()}, 4, 4, 0),
                road({S(), J()}, 2, 2, 0), road({T(), K()}, 2, 2, 0),
                road({J(), at(k_west, north), at(k_east, north), K()}, 1, 1, 0)};
    }
    mapbuild_road_options options() const {
        mapbuild_road_options o;
        o.split_links = 1000;
        return o;
    }
};

class LevelFallback : public planner_test::route_on<detour_place> {
  protected:
    void SetUp() override {
        route_on::SetUp();
        g_codes = &codes_;
        st().planner_hooks[GVM_RP_HOOK_PROGRESS] = reinterpret_cast<void*>(&record_progress);
    }
    void TearDown() override {
        g_codes = nullptr;
        route_on::TearDown();
    }
    std::vector<int32_t> codes_;
};

TEST_F(LevelFallback, AFailedLevel2PlanIsPlannedAgainOnLevel4) {
    const mapbuild_xy from = k_.start(), to = k_.dest();
    ASSERT_EQ(gvm_rp_plan_level_for_distance(&ctx_, gvm_geo_planar_distance(from.x, from.y, to.x, to.y)), 2)
        << "a leg for the level-2 plan";
    ASSERT_EQ(plan(from, to), 0);
    EXPECT_EQ(std::count(codes_.begin(), codes_.end(), 9), 1) << "one upper-level search, after the level-2 plan";
    EXPECT_EQ(std::count(codes_.begin(), codes_.end(), 8), 1) << "its top-level search on level 4";
    EXPECT_EQ(codes_.back(), 2);
    const std::vector<gvm_rp_item> it = items();
    ASSERT_FALSE(it.empty());
    EXPECT_TRUE(std::any_of(it.begin(), it.end(), [](const gvm_rp_item& i) { return gvm_rp_item_level(i) == 4; }))
        << "the detour is a level-4 item";
    EXPECT_EQ(header().legs[0].request_end_x, to.x);
    // The route reaches the destination's side street: its last node is T
    // or the street's far end.
    EXPECT_EQ(it.back().x, to.x);
    EXPECT_TRUE(recost().connected) << "the items drive on level 1, one after the other";
}

}  // namespace
