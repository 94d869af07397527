// The drive check's turns judged on a map the road-network builder made: a
// road going on past a branch close beside it, where the branch is a road
// (a fork a driver must be told of) or a stub that ends a few metres on (a
// driveway's mouth, no road at all).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nav/guidance/guidance_engine.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "tools/routeplan/lib/route_turns.h"

namespace {

using guidance_test::ray;

TEST(RouteTurns, ABranchBesideTheRouteIsAForkUnlessItEndsAtOnce) {
    struct branch_case {
        const char* name;
        double length_m;  // of the branch leaving 20 degrees right of the route
        bool needed;
    };
    const branch_case cases[] = {
        {"a road forking off", 300, true},
        {"a stub of 6 m", 6, false},
    };
    mapbuild_junction_kit kit;
    const guidance_test::cell_grid g;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const mapbuild_xy j = g.centre(static_cast<int32_t>(i), 0);
        const mapbuild_xy s = ray(j, 270, 500), e = ray(j, 90, 500);
        mapbuild_road main = mapbuild_kit_street({s, j, e}, u"", MAPBUILD_LINK_MAIN_OTHER, 0);
        mapbuild_road branch =
            mapbuild_kit_street({j, ray(j, 70, cases[i].length_m)}, u"", MAPBUILD_LINK_MAIN_OTHER, 0);
        kit.roads.push_back(main);
        kit.roads.push_back(branch);
        mapbuild_kit_junction k;
        k.name = cases[i].name;
        k.at = j;
        k.path = {s, j, e};
        kit.junctions.push_back(k);
    }
    const guidance_test::network_set set("RouteTurns", kit.roads, kit.options);
    for (const branch_case& c : cases) {
        SCOPED_TRACE(c.name);
        const mapbuild_kit_junction* k = kit.find(c.name);
        ASSERT_NE(k, nullptr);
        guidance_test::route_context rc;
        const tb_route r = mapbuild_kit_route(kit, *k, set.net());
        ASSERT_FALSE(r.legs.empty());
        ASSERT_TRUE(rc.load(r));
        ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
        std::vector<routeplan_turn_junction> turns;
        ASSERT_TRUE(routeplan_route_turns(rc.ctx(), &turns));
        bool needed = false;
        for (const routeplan_turn_junction& t : turns)
            if (routeplan_judge_turn(t).needed) needed = true;
        EXPECT_EQ(needed, c.needed);
    }
}

}  // namespace
