// The drive check's turns judged on a map the road-network builder made: a
// road going on past a branch close beside it, where the branch is a road
// (a fork a driver must be told of), a stub that ends a few metres on (a
// driveway's mouth, no road at all) or the other side of a traffic island
// (back on the route 40 m on); a road forking off with a link back to the
// route that bends sharply (a block, not an island) is still a fork.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nav/guidance/guidance_engine.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "tools/routeplan/lib/route_turns.h"

namespace {

using guidance_test::ray;

TEST(RouteTurns, ABranchBesideTheRouteIsAForkUnlessItEndsAtOnce) {
    enum class shape { road, island, block };
    struct branch_case {
        const char* name;
        double length_m;  // of the branch leaving 20 degrees right of the route
        shape kind;
        bool needed;
    };
    const branch_case cases[] = {
        {"a road forking off", 300, shape::road, true},
        {"a stub of 6 m", 6, shape::road, false},
        {"round a traffic island", 20, shape::island, false},
        {"a road forking off beside a block", 300, shape::block, true},
    };
    mapbuild_junction_kit kit;
    const guidance_test::cell_grid g;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const mapbuild_xy j = g.centre(static_cast<int32_t>(i), 0);
        const mapbuild_xy s = ray(j, 270, 500), e = ray(j, 90, 500);
        const branch_case& c = cases[i];
        // Where the island's far side or the block's link meets the route.
        const mapbuild_xy back = ray(j, 90, c.kind == shape::island ? 40 : 30);
        const mapbuild_xy bend = ray(j, 70, 30);  // the block's corner
        std::vector<mapbuild_xy> path{s, j, e};
        if (c.kind != shape::road) path = {s, j, back, e};
        kit.roads.push_back(mapbuild_kit_street(path, u"", MAPBUILD_LINK_MAIN_OTHER, 0));
        if (c.kind == shape::island) {
            kit.roads.push_back(
                mapbuild_kit_street({j, ray(j, 70, c.length_m), back}, u"", MAPBUILD_LINK_MAIN_OTHER, 0));
        } else if (c.kind == shape::block) {
            kit.roads.push_back(
                mapbuild_kit_street({j, bend, ray(j, 70, c.length_m)}, u"", MAPBUILD_LINK_MAIN_OTHER, 0));
            kit.roads.push_back(mapbuild_kit_street({bend, back}, u"", MAPBUILD_LINK_MAIN_OTHER, 0));
        } else {
            kit.roads.push_back(mapbuild_kit_street({j, ray(j, 70, c.length_m)}, u"", MAPBUILD_LINK_MAIN_OTHER, 0));
        }
        mapbuild_kit_junction k;
        k.name = c.name;
        k.at = j;
        k.path = path;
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
            if (t.x == k->at.x && t.y == k->at.y && routeplan_judge_turn(t).needed) needed = true;
        EXPECT_EQ(needed, c.needed);
    }
}

}  // namespace
