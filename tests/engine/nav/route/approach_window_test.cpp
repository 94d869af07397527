// Leg ends at the far end of long dead-end lanes: the approach search from
// such an end reaches no transfer node inside its first window and is run
// again in a wider one; the leg is assembled from the run that found the
// way, on either side.  A leg to a road the network does not join fails as
// no route, not as missing tables of a level the map has no parcel of.
#include <algorithm>

#include "engine/nav/route/leg_plan.h"
#include "engine/nav/route/planner_setup.h"
#include "grid_fixture.h"

namespace {

// Split level-2 cells (every level-1 cell is a detail parcel).  A class-2
// street runs west to east from K to J, with a stub north at each (so both
// are transfer nodes); class-6 lanes (level 1 only) run from K west to LW
// and from J east to LE, each longer than an approach window reaches; an
// island street lies north-east, joined to nothing.
//
//              KN           JN
//              |            |            ====== island
//   LW ------- K ---------- J ---------- LE
//     lane        street        lane
struct lane_end_place : planner_test::place {
    static constexpr const char* k_name = "planner_lane_ends";
    mapbuild_xy LW() const { return at(50000, 40000); }
    mapbuild_xy K() const { return at(300000, 40000); }
    mapbuild_xy J() const { return at(560000, 40000); }
    mapbuild_xy LE() const { return at(800000, 40000); }
    mapbuild_xy KN() const { return at(300000, 250000); }
    mapbuild_xy JN() const { return at(560000, 250000); }
    mapbuild_xy island_west() const { return at(650000, 200000); }
    mapbuild_xy island_east() const { return at(790000, 200000); }
    // Points on the lanes near their far ends, and on the street.
    mapbuild_xy west_end() const { return at(60000, 40000); }
    mapbuild_xy east_end() const { return at(790000, 40000); }
    mapbuild_xy street() const { return at(430000, 40000); }
    mapbuild_xy island() const { return at(720000, 200000); }
    std::vector<mapbuild_road> roads() const {
        return {road({K(), J()}, 2, 2, 0),  road({K(), KN()}, 2, 2, 0), road({J(), JN()}, 2, 2, 0),
                road({K(), LW()}, 6, 6, 0), road({J(), LE()}, 6, 6, 0), road({island_west(), island_east()}, 2, 2, 0)};
    }
    mapbuild_road_options options() const {
        mapbuild_road_options o;
        o.split_links = 1;
        return o;
    }
};

class LaneEnds : public planner_test::route_on<lane_end_place> {
  protected:
    // The west edge of the level-1 cell holding a point.
    static int32_t cell_west(mapbuild_xy p) {
        int32_t x = 0;
        gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, p.x, p.y)), &x, nullptr, nullptr,
                                 nullptr);
        return x;
    }
    static int32_t cell_east(mapbuild_xy p) {
        int32_t x = 0;
        gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, p.x, p.y)), nullptr, nullptr, &x,
                                 nullptr);
        return x;
    }
};

TEST_F(LaneEnds, ALegFromOrToTheFarEndOfALaneIsPlannedWhole) {
    const int32_t distance = gvm_geo_planar_distance(k_.street().x, k_.street().y, k_.east_end().x, k_.east_end().y);
    ASSERT_EQ(gvm_rp_plan_level_for_distance(&ctx_, distance), 2) << "legs for the level-2 plan";
    ASSERT_GE(distance, (static_cast<int64_t>(static_cast<int16_t>(st().cost_scale)) * GVM_RP_SHORT_LEG) >> 4)
        << "not short enough for the direct search";
    // The first windows of the approaches leave the lanes' transfer nodes
    // out: their level-1 cells lie wholly outside.
    int32_t w7 = 0, w8 = 0;
    gvm_rp_compute_search_windows(&ctx_);
    gvm_rp_get_search_window(&ctx_, GVM_STAGE_START_APPROACH, &w7, nullptr);
    gvm_rp_get_search_window(&ctx_, GVM_STAGE_DEST_APPROACH, &w8, nullptr);
    ASSERT_GT(cell_west(k_.K()), k_.west_end().x + w7);
    ASSERT_LT(cell_east(k_.J()), k_.east_end().x - w8);

    struct leg {
        const char* what;
        mapbuild_xy from, to;
    };
    const leg legs[] = {
        {"to the east lane's end", k_.street(), k_.east_end()},
        {"from the west lane's end", k_.west_end(), k_.street()},
        {"from one lane's end to the other's", k_.west_end(), k_.east_end()},
        {"from the east lane's end to the west lane's", k_.east_end(), k_.west_end()},
    };
    for (const leg& l : legs) {
        SCOPED_TRACE(l.what);
        ASSERT_EQ(plan(l.from, l.to), 0);
        const route_oracle_result best = oracle(l.from, l.to);
        ASSERT_TRUE(best.connected);
        // Measured from the start point to the destination point, as the
        // oracle ties them (an upper first item holds links behind the start).
        const std::vector<gvm_rp_item> it = items();
        const route_oracle_result mine = route_oracle(&ctx_).recost_from(it.data(), static_cast<int32_t>(it.size()), 4,
                                                                         l.from.x, l.from.y, l.to.x, l.to.y);
        ASSERT_TRUE(mine.connected) << "the items make a drivable route";
        EXPECT_EQ(mine.cost, best.cost) << "the route runs from the start's link to the destination's";
        // A leg on a lane has items on the lane: west of K, east of J.
        const std::vector<mapbuild_xy> at = nodes();
        ASSERT_FALSE(at.empty());
        const auto [west, east] =
            std::minmax_element(at.begin(), at.end(), [](mapbuild_xy a, mapbuild_xy b) { return a.x < b.x; });
        const auto on = [&](mapbuild_xy p) { return l.from.x == p.x || l.to.x == p.x; };
        if (on(k_.west_end())) {
            EXPECT_LT(west->x, k_.K().x);
        }
        if (on(k_.east_end())) {
            EXPECT_GT(east->x, k_.J().x);
        }
    }
}

TEST_F(LaneEnds, ALegToARoadTheNetworkDoesNotJoinIsNoRoute) {
    // The map has no level 4: the level-2 plan's failure stands.
    ASSERT_FALSE(oracle(k_.street(), k_.island()).connected);
    EXPECT_EQ(plan(k_.street(), k_.island()), GVM_RP_NO_ROUTE);
    EXPECT_EQ(plan(k_.west_end(), k_.island()), GVM_RP_NO_ROUTE);
}

}  // namespace
