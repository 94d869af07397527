// Junction shapes that real maps hold and the junction kit does not: a
// roundabout with a road leaving at the node where the route enters it, a
// road forking at a small angle, and a slip road that leaves to one side
// for a road the route then takes towards the other.  Each junction is
// built by the road-network builder and analysed as the engine's search
// analyses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/junction_analysis.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"

namespace {

using guidance_test::ray;

constexpr int32_t k_no_maneuver = -1;

// A road of a class and link kind; one-way 1 runs along its points.
mapbuild_road road(std::vector<mapbuild_xy> pts, std::u16string name, uint8_t road_class, uint8_t link_kind,
                   uint8_t oneway = 0) {
    mapbuild_road r = mapbuild_kit_street(std::move(pts), std::move(name), link_kind, oneway);
    r.road_class = road_class;
    r.kind = road_class < 4 ? road_class : 4;
    return r;
}

struct shape_case {
    std::string name;
    int32_t type = 0;  // the maneuver type made at the junction (with turn_class), or k_no_maneuver
    int32_t turn_class = k_no_maneuver;
    int32_t exit_number = -1;  // a roundabout's: counted from 1 along the ring
};

class RealRoadShapes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        kit = new mapbuild_junction_kit;
        const guidance_test::cell_grid g;
        int32_t cell = 0;
        const auto next = [&] {
            const mapbuild_xy c = g.centre(cell % 3, cell / 3);
            ++cell;
            return c;
        };
        const auto add = [](mapbuild_road r) {
            kit->roads.push_back(std::move(r));
            return static_cast<int32_t>(kit->roads.size()) - 1;
        };
        const auto junction = [](const std::string& name, const mapbuild_xy& at, std::vector<mapbuild_xy> path) {
            mapbuild_kit_junction j;
            j.name = name;
            j.at = at;
            j.path = std::move(path);
            kit->junctions.push_back(j);
        };
        // A roundabout (one-way ring, counter-clockwise) of four nodes; a
        // road leaves at the node where the route enters, and the route
        // leaves by the next node's road: the first exit, the road at the
        // entry node being the last one a car meets.
        {
            const mapbuild_xy o = next();
            mapbuild_xy node[4], far[4];
            for (int32_t i = 0; i < 4; ++i) {
                node[i] = ray(o, 270 + 90 * i, 40);
                far[i] = ray(o, 270 + 90 * i, 500);
            }
            add(road({far[0], node[0]}, u"南路", 4, MAPBUILD_LINK_MAIN_OTHER));
            add(road({node[0], ray(o, 300, 400)}, u"东南路", 4, MAPBUILD_LINK_MAIN_OTHER));
            for (int32_t i = 1; i < 4; ++i) add(road({node[i], far[i]}, u"环岛路", 4, MAPBUILD_LINK_MAIN_OTHER));
            for (int32_t i = 0; i < 4; ++i)
                add(road({node[i], ray(o, 270 + 90 * i + 45, 40), node[(i + 1) % 4]}, u"", 4, MAPBUILD_LINK_ROUNDABOUT,
                         1));
            junction("roundabout, a road at the entry node", node[0], {far[0], node[0], node[1], far[1]});
            junction("roundabout, the road at the entry node taken", node[0],
                     {far[0], node[0], node[1], node[2], node[3], node[0], ray(o, 300, 400)});
        }
        // The same roundabout reached over a link of 6 m from a junction
        // with a street to the east: the junction makes no maneuver, the
        // roundabout's entry at the link's end does.
        {
            const mapbuild_xy o = next();
            mapbuild_xy node[4], far[4];
            for (int32_t i = 0; i < 4; ++i) {
                node[i] = ray(o, 270 + 90 * i, 40);
                far[i] = ray(o, 270 + 90 * i, 500);
            }
            const mapbuild_xy a = ray(node[0], 270, 6);
            add(road({far[0], a}, u"南路", 4, MAPBUILD_LINK_MAIN_OTHER));
            add(road({a, node[0]}, u"南路", 4, MAPBUILD_LINK_MAIN_OTHER));
            add(road({a, ray(a, 0, 300)}, u"东街", 5, MAPBUILD_LINK_MAIN_OTHER));
            for (int32_t i = 1; i < 4; ++i) add(road({node[i], far[i]}, u"环岛路", 4, MAPBUILD_LINK_MAIN_OTHER));
            for (int32_t i = 0; i < 4; ++i)
                add(road({node[i], ray(o, 270 + 90 * i + 45, 40), node[(i + 1) % 4]}, u"", 4, MAPBUILD_LINK_ROUNDABOUT,
                         1));
            const std::vector<mapbuild_xy> path = {far[0], a, node[0], node[1], far[1]};
            junction("a junction 6 m before a roundabout", a, path);
            junction("a roundabout 6 m after a junction", node[0], path);
        }
        // A main road forks: the route goes on at 4 degrees left, an exit
        // ramp leaves 8 degrees right.  Without a name the road may be
        // either branch; with its name on both sides staying on it past
        // the ramp needs no word.
        for (const std::u16string name : {u"", u"滨江大道"}) {
            const mapbuild_xy j = next();
            const mapbuild_xy s = ray(j, 270, 500);
            add(road({s, j}, name, 1, MAPBUILD_LINK_MAIN, 1));
            add(road({j, ray(j, 94, 500)}, name, 1, MAPBUILD_LINK_MAIN, 1));
            add(road({j, ray(j, 82, 500)}, u"", 1, MAPBUILD_LINK_EXIT_RAMP, 1));
            junction(name.empty() ? "an unnamed road past a ramp forking off" : "a named road past its exit ramp", j,
                     {s, j, ray(j, 94, 500)});
        }
        // A named road goes on straight; a street branches off 25 degrees
        // right: a fork when the street is of the road's class, none when
        // it is a lesser one.
        for (const uint8_t street_class : {5, 6}) {
            const mapbuild_xy j = next();
            const mapbuild_xy s = ray(j, 270, 500);
            add(road({s, j, ray(j, 90, 500)}, u"和平路", 5, MAPBUILD_LINK_MAIN_OTHER));
            add(road({j, ray(j, 65, 500)}, u"新华路", street_class, MAPBUILD_LINK_MAIN_OTHER));
            junction(street_class == 5 ? "a named road past a street forking off" : "a named road past a lesser street",
                     j, {s, j, ray(j, 90, 500)});
        }
        // A slip road leaves 25 degrees right and loops round to a road the
        // route takes to the left (south-west); the main road goes on.
        {
            const mapbuild_xy j = next();
            const mapbuild_xy s = ray(j, 270, 500), slip_end = ray(j, 65, 200);
            add(road({s, j, ray(j, 90, 500)}, u"大道", 4, MAPBUILD_LINK_MAIN_OTHER));
            add(road({j, slip_end}, u"", 4, MAPBUILD_LINK_SLIP, 1));
            add(road({ray(slip_end, 0, 300), slip_end, ray(slip_end, 180, 400)}, u"横街", 4, MAPBUILD_LINK_MAIN_OTHER));
            junction("a slip road looping left", j, {s, j, slip_end, ray(slip_end, 180, 400)});
        }
        // A right turn 50 m before the destination, a street going on
        // ahead and to the left.
        {
            const mapbuild_xy j = next();
            const mapbuild_xy s = ray(j, 270, 500), end = ray(j, 0, 50);
            add(road({s, j, ray(j, 90, 500)}, u"长街", 5, MAPBUILD_LINK_MAIN_OTHER));
            add(road({ray(j, 180, 400), j, end}, u"横路", 5, MAPBUILD_LINK_MAIN_OTHER));
            junction("a right turn 50 m before the destination", j, {s, j, end});
        }
        // A staggered crossing: the route turns left, and 9 m on right
        // again, past a street going on ahead; a street leaves right at the
        // first node.
        {
            const mapbuild_xy a = next();
            const mapbuild_xy s = ray(a, 270, 500), b = ray(a, 180, 9), end = ray(b, 90, 500);
            add(road({s, a, ray(a, 0, 300)}, u"西街", 5, MAPBUILD_LINK_MAIN_OTHER));
            add(road({a, b, ray(b, 180, 300)}, u"南街", 5, MAPBUILD_LINK_MAIN_OTHER));
            add(road({b, end}, u"东街", 5, MAPBUILD_LINK_MAIN_OTHER));
            junction("a staggered crossing, its left turn", a, {s, a, b, end});
            junction("a staggered crossing, its right turn", b, {s, a, b, end});
        }
        // A divided road forks: the route keeps right on one carriageway
        // (2 degrees right), the other carriageway comes back 15 degrees
        // left of it and a road of the same class leaves between them, 5
        // degrees left.
        {
            const mapbuild_xy j = next();
            const mapbuild_xy s = ray(j, 270, 500), out = ray(j, 88, 500);
            add(road({s, j}, u"环山路", 2, MAPBUILD_LINK_MAIN));
            add(road({ray(j, 105, 500), j}, u"环山路", 2, MAPBUILD_LINK_MAIN, 1));
            add(road({j, out}, u"环山路", 2, MAPBUILD_LINK_MAIN, 1));
            add(road({j, ray(j, 95, 500)}, u"谷口路", 2, MAPBUILD_LINK_MAIN));
            junction("a divided road forking beside a road", j, {s, j, out});
        }
        set = new guidance_test::network_set("RealRoadShapes", kit->roads, kit->options);
    }
    static void TearDownTestSuite() {
        delete set;
        delete kit;
        set = nullptr;
        kit = nullptr;
    }

    struct made {
        int32_t result = -2;
        gvm_rg_maneuver m{};
    };
    // The route through the junction loaded, and the chain run at it.
    static made chain_at(guidance_test::route_context& rc, const mapbuild_kit_junction& j) {
        made out;
        const tb_route r = mapbuild_kit_route(*kit, j, set->net());
        EXPECT_FALSE(r.legs.empty());
        if (r.legs.empty() || !rc.load(r) || gvm_rg_init(rc.ctx()) != 0 || gvm_rg_ring_refill(rc.ctx(), 1) != 0)
            return out;
        const gvm_rg_ring_entry* e = guidance_test::entry_into(rc.ctx(), j.at);
        EXPECT_NE(e, nullptr);
        if (!e) return out;
        gvm_rg_road_arm arms[GVM_RG_JUNCTION_ARMS]{};
        uint16_t count = 0, exit = 0, close = 0;
        const gvm_rg_ring_entry* x = nullptr;
        if (gvm_rg_analyse_junction(rc.ctx(), e, GVM_RG_JUNCTION_ARMS, arms, &count, &exit, &x, &close) != 0)
            return out;
        out.m.tail.close_branch = close;
        out.result = gvm_rg_run_detector_chain(rc.ctx(), GVM_RG_CHAIN_ENGINE, e, x, arms, count, exit, 0, &out.m);
        return out;
    }

    // Guidance restarted with the car at the start of the route through
    // the junction; null (with a failure) when it cannot be.
    static const gvm_rg_state* restarted(guidance_test::route_context& rc, const char* name) {
        const mapbuild_kit_junction* j = kit->find(name);
        EXPECT_NE(j, nullptr);
        if (!j) return nullptr;
        const tb_route r = mapbuild_kit_route(*kit, *j, set->net());
        EXPECT_FALSE(r.legs.empty());
        if (r.legs.empty() || !rc.load(r) || gvm_rg_init(rc.ctx()) != 0) return nullptr;
        rc.nav().car = {};
        if (gvm_rg_restart(rc.ctx()) != 0) return nullptr;
        return gvm_rg_state_of(rc.ctx());
    }

    static inline mapbuild_junction_kit* kit = nullptr;
    static inline guidance_test::network_set* set = nullptr;
};

TEST_F(RealRoadShapes, EachJunctionGetsTheManeuverADriverNeeds) {
    const shape_case cases[] = {
        {"roundabout, a road at the entry node", GVM_RG_TYPE_ENTRY, -1, 1},
        {"roundabout, the road at the entry node taken", GVM_RG_TYPE_ENTRY, -1, 4},
        {"a junction 6 m before a roundabout", k_no_maneuver},
        {"a roundabout 6 m after a junction", GVM_RG_TYPE_ENTRY, -1, 1},
        {"an unnamed road past a ramp forking off", GVM_RG_TYPE_TURN, GVM_RG_TURN_CLASS_SLIGHT_LEFT},
        {"a named road past its exit ramp", k_no_maneuver},
        {"a named road past a street forking off", GVM_RG_TYPE_TURN, GVM_RG_TURN_CLASS_SLIGHT_LEFT},
        {"a named road past a lesser street", k_no_maneuver},
        {"a slip road looping left", GVM_RG_TYPE_TURN, GVM_RG_TURN_CLASS_SLIGHT_RIGHT},
        // Not one "bear right" over both nodes: the driver must turn left
        // first.
        {"a staggered crossing, its left turn", GVM_RG_TYPE_TURN, GVM_RG_TURN_CLASS_LEFT},
        {"a staggered crossing, its right turn", GVM_RG_TYPE_TURN, GVM_RG_TURN_CLASS_RIGHT},
        // The carriageway that cannot be entered neither takes the exit's
        // entry (no exit, no maneuver) nor moves it left of the other road.
        {"a divided road forking beside a road", GVM_RG_TYPE_TURN, GVM_RG_TURN_CLASS_SLIGHT_RIGHT},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        const mapbuild_kit_junction* j = kit->find(c.name);
        ASSERT_NE(j, nullptr);
        guidance_test::route_context rc;
        const made r = chain_at(rc, *j);
        if (c.type == k_no_maneuver) {
            // Nothing at the junction; the route's end just after it may
            // still be found there.
            EXPECT_TRUE(r.result != 0 || r.m.head.type == GVM_RG_TYPE_ARRIVAL) << r.m.head.type;
            continue;
        }
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.m.head.type, static_cast<uint32_t>(c.type));
        if (c.turn_class >= 0) {
            EXPECT_EQ(r.m.head.turn_class, static_cast<uint32_t>(c.turn_class));
        }
        if (c.exit_number > 0) {
            EXPECT_EQ(((r.m.head.sub_type >> 9) & 0x7F) + 1, static_cast<uint32_t>(c.exit_number));
        }
    }
}

// A turn close before the destination stays in the list before it: the
// destination rule would leave the driver hearing of the destination
// ahead but not of the turn.
TEST_F(RealRoadShapes, ATurnCloseBeforeTheDestinationStaysListed) {
    guidance_test::route_context rc;
    const gvm_rg_state* state = restarted(rc, "a right turn 50 m before the destination");
    ASSERT_NE(state, nullptr);
    const gvm_rg_state& g = *state;
    ASSERT_EQ(g.found_count, 2);
    EXPECT_EQ(g.slots[0].head.type, static_cast<uint32_t>(GVM_RG_TYPE_TURN));
    EXPECT_EQ(g.slots[0].head.turn_class, static_cast<uint32_t>(GVM_RG_TURN_CLASS_RIGHT));
    EXPECT_TRUE(gvm_rg_is_destination_maneuver(&g.slots[1]));
}

// Both turns of a staggered crossing are listed and each is spoken: the
// search after the left turn analyses the node at the end of the short link
// it left by instead of passing it.
TEST_F(RealRoadShapes, BothTurnsOfAStaggeredCrossingAreListed) {
    guidance_test::route_context rc;
    const gvm_rg_state* state = restarted(rc, "a staggered crossing, its left turn");
    ASSERT_NE(state, nullptr);
    const gvm_rg_state& g = *state;
    ASSERT_GE(g.found_count, 2);
    EXPECT_EQ(g.slots[0].head.turn_class, static_cast<uint32_t>(GVM_RG_TURN_CLASS_LEFT));
    EXPECT_EQ(g.slots[1].head.type, static_cast<uint32_t>(GVM_RG_TYPE_TURN));
    EXPECT_EQ(g.slots[1].head.turn_class, static_cast<uint32_t>(GVM_RG_TURN_CLASS_RIGHT));
}

}  // namespace
