// The far items of a class-3 road found from the route items beyond the
// ring (a fork whose third link is a connector skipped, forks and exits
// made from their ramp's sign, a via arrival ending at the leg's end point,
// road type 4 passed over), the route totals, and the ring over routes that
// name missing links or parcels and over damaged road-network blocks.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"

namespace {

using guidance_test::ray;

// The item's time word as the route records carry it: the class-3 flag,
// the road type (the link kind) and the facility code (the node kind).
constexpr uint32_t far_class3 = 1u << 22;
constexpr uint32_t far_road_type_shift = 23;
constexpr uint32_t far_road_type_bits = 0xFu << far_road_type_shift;
constexpr uint32_t far_code_shift = 27;
constexpr uint32_t far_code_bits = 0x1Fu << far_code_shift;

// An expressway (class 3, signed) east through three nodes, each with a road
// leaving to the south-east: a connector (kind 4) at J1, a fork towards a
// ramp (node kind 3), an exit ramp (kind 5, signed) at J2, a fork towards
// an exit (node kind 5), and a plain street at J3; the route runs from A0
// through J1, J2 and J3 to E with a via point V in the middle of the last
// link.
struct far_network {
    mapbuild_xy a0, j1, j2, j3, v, e;
    mapbuild_junction_kit kit;
    mapbuild_kit_junction route;
    far_network() {
        const mapbuild_xy o = guidance_test::cell_grid().centre(1, 1);
        a0 = ray(o, 180, 900);
        j1 = ray(o, 180, 600);
        j2 = ray(o, 180, 300);
        j3 = o;
        v = ray(o, 0, 150);
        e = ray(o, 0, 300);
        mapbuild_road main =
            guidance_test::street({a0, j1, j2, j3, v, e}, u"京港澳高速", MAPBUILD_LINK_MAIN | MAPBUILD_LINK_CLASS3);
        main.speed = 100;
        main.sign = {u"京港澳高速(北京);北京"};  // a fork's text when its third link is no ramp
        kit.options.node_kinds.push_back({j1, MAPBUILD_NODE_FORK_RAMP, u""});
        kit.options.node_kinds.push_back({j2, MAPBUILD_NODE_FORK_EXIT, u""});
        kit.roads.push_back(main);
        kit.roads.push_back(guidance_test::street({j1, ray(j1, 315, 300)}, u"", MAPBUILD_LINK_CONNECTOR));
        mapbuild_road exit = guidance_test::street({j2, ray(j2, 315, 300)}, u"", MAPBUILD_LINK_EXIT_RAMP);
        exit.sign = {u"北山(东城);东城"};
        kit.roads.push_back(exit);
        kit.roads.push_back(guidance_test::street({j3, ray(j3, 315, 300)}, u"南去路", MAPBUILD_LINK_MAIN));
        route.name = "far-items";
        route.at = j2;
        route.path = {a0, j1, j2, j3, e};
        route.via_after = 3;
        route.via = v;
    }
};

class RouteFarItems : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        net = new far_network;
        set = new guidance_test::network_set("route_far_items", net->kit.roads, net->kit.options);
    }
    static void TearDownTestSuite() {
        delete set;
        delete net;
        set = nullptr;
        net = nullptr;
    }
    // The route loaded (its items on the class-3 road, J1's item coded 3 and
    // J2's 5 by the builder), J1's item recoded code1 and J2's code2, the
    // ring filled from the start.
    void load(guidance_test::route_context& rc, uint32_t code1 = 3, uint32_t code2 = 5) {
        const tb_route r = mapbuild_kit_route(net->kit, net->route, set->net());
        ASSERT_EQ(r.legs.size(), 2u);
        ASSERT_EQ(r.legs[0].items.size(), 4u);
        ASSERT_EQ(r.legs[1].items.size(), 1u);
        ASSERT_TRUE(rc.load(r));
        gvm_rp_state* st = gvm_rp_state_of(rc.ctx());
        for (uint32_t leg = 0; leg < 2; ++leg)
            for (int32_t i = 0; i < rc.item_count(static_cast<int32_t>(leg)); ++i)
                ASSERT_NE(gvm_rp_leg_items(*st, leg)[i].time_word & far_class3, 0u);
        gvm_rp_item* items = gvm_rp_leg_items(*st, 0);
        ASSERT_EQ((items[0].time_word & far_code_bits) >> far_code_shift, 3u);
        ASSERT_EQ((items[1].time_word & far_code_bits) >> far_code_shift, 5u);
        items[0].time_word = (items[0].time_word & ~far_code_bits) | code1 << far_code_shift;
        items[1].time_word = (items[1].time_word & ~far_code_bits) | code2 << far_code_shift;
        ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
        ASSERT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), 0);
    }
    // The far items one after another, each the reference of the next.
    static std::vector<gvm_rg_maneuver> far_items(guidance_test::route_context& rc, int32_t mode) {
        gvm_rg_state& g = *gvm_rg_state_of(rc.ctx());
        gvm_rg_reset_maneuvers(rc.ctx());
        g.ring.scan_start = 0;
        std::vector<gvm_rg_maneuver> found;
        for (int32_t guard = 0; guard < 10; ++guard) {
            gvm_rg_maneuver m{};
            if (gvm_rg_find_far_item(rc.ctx(), mode, &m) != 0) break;
            found.push_back(m);
            g.slots[0] = m;
            g.found_count = 0;
            g.valid_count = 1;
        }
        return found;
    }
    static uint32_t length(guidance_test::route_context& rc, int32_t leg, int32_t i) {
        return gvm_rp_item_length(*rc.item(leg, i));
    }

    static inline far_network* net = nullptr;
    static inline guidance_test::network_set* set = nullptr;
};

// Codes 3 and 5 at J1 and J2 either way round: the fork at J1 (its third
// link a connector) is skipped, the one at J2 made with J2's code and the
// exit ramp's sign; then the via arrival at the via point and the
// destination, whose distances end at their legs' end points.
TEST_F(RouteFarItems, AConnectorForkIsSkippedAndTheViaArrivalEndsAtTheLegsEnd) {
    for (const auto& [code1, code2] : {std::pair<uint32_t, uint32_t>{3, 5}, {5, 3}}) {
        SCOPED_TRACE(code1);
        guidance_test::route_context rc;
        load(rc, code1, code2);
        const gvm_rp_leg& leg0 = rc.header().legs[0];
        const gvm_rp_leg& leg1 = rc.header().legs[1];
        const std::vector<gvm_rg_maneuver> found = far_items(rc, 0);
        ASSERT_EQ(found.size(), 3u);
        const gvm_rg_maneuver& fork = found[0];
        EXPECT_EQ(fork.head.type, GVM_RG_TYPE_FORK);
        EXPECT_EQ(fork.head.sub_type, code2);
        EXPECT_EQ(fork.head.x, net->j2.x);
        EXPECT_EQ(fork.head.y, net->j2.y);
        EXPECT_EQ(fork.tail.leg, 0);
        EXPECT_EQ(fork.tail.start_index, 1);
        EXPECT_EQ(fork.tail.exit_index, 2);
        EXPECT_NE(fork.head.text[0] | fork.head.text[1], 0) << "the exit ramp's sign";
        const auto upto_j2 = static_cast<int32_t>(length(rc, 0, 0) + length(rc, 0, 1));
        EXPECT_EQ(fork.head.distance, upto_j2);
        // The via arrival: the last item's length replaced by the leg's end part.
        const gvm_rg_maneuver& via = found[1];
        EXPECT_EQ(via.head.type, GVM_RG_TYPE_ARRIVAL);
        EXPECT_EQ(via.head.sub_type, 1u);
        EXPECT_EQ(via.head.x, leg0.end_x);
        EXPECT_EQ(via.head.y, leg0.end_y);
        EXPECT_EQ(via.head.x, net->v.x);
        EXPECT_EQ(via.tail.exit_index, 3);
        const int32_t to_via = upto_j2 + static_cast<int32_t>(length(rc, 0, 2) + leg0.end_length);
        EXPECT_EQ(via.head.distance, to_via);
        EXPECT_GT(via.head.time, fork.head.time);
        // The destination: the next leg's single item from its start to its end.
        const gvm_rg_maneuver& dest = found[2];
        EXPECT_EQ(dest.head.type, GVM_RG_TYPE_ARRIVAL);
        EXPECT_EQ(dest.head.sub_type, 0u);
        EXPECT_EQ(dest.head.x, net->e.x);
        EXPECT_EQ(dest.head.distance, to_via + static_cast<int32_t>(leg1.start_length + leg1.end_length) -
                                          static_cast<int32_t>(length(rc, 1, 0)));
        // Mode 1: the via arrival alone, never a fork or the destination.
        const std::vector<gvm_rg_maneuver> mode1 = far_items(rc, 1);
        ASSERT_EQ(mode1.size(), 1u);
        EXPECT_EQ(mode1[0].head.type, GVM_RG_TYPE_ARRIVAL);
        EXPECT_EQ(mode1[0].head.sub_type, 1u);
        EXPECT_EQ(mode1[0].head.distance, to_via);
    }
}

// An item off the class-3 road between the fork and the via point: of road
// type 4 the search passes over it, of any other type it ends there.
TEST_F(RouteFarItems, RoadType4DoesNotEndTheSearch) {
    for (const uint32_t type : {4u, 0u, 2u}) {
        SCOPED_TRACE(type);
        guidance_test::route_context rc;
        load(rc);
        gvm_rp_item& j3 = gvm_rp_leg_items(*gvm_rp_state_of(rc.ctx()), 0)[2];
        j3.time_word = (j3.time_word & ~(far_class3 | far_road_type_bits)) | type << far_road_type_shift;
        const std::vector<gvm_rg_maneuver> found = far_items(rc, 0);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].head.type, GVM_RG_TYPE_FORK);
        EXPECT_EQ(found.size(), type == 4 ? 3u : 1u);
    }
}

// Totals: each leg from its start to its end point, a single-item leg only
// its part; a first item of length 0 leaves 0.
TEST_F(RouteFarItems, TotalsCountEachLegFromItsStartToItsEnd) {
    guidance_test::route_context rc;
    load(rc);
    const gvm_rp_leg& leg0 = rc.header().legs[0];
    const gvm_rp_leg& leg1 = rc.header().legs[1];
    gvm_rg_compute_route_totals(rc.ctx());
    gvm_rg_state& g = *gvm_rg_state_of(rc.ctx());
    const uint32_t want = leg0.start_length + length(rc, 0, 1) + length(rc, 0, 2) + leg0.end_length +
                          leg1.start_length + leg1.end_length - length(rc, 1, 0);
    EXPECT_EQ(g.route_total_length, want);
    EXPECT_GT(g.route_total_time, 0u);
    // The ring holds the whole route: its length is the totals'.
    EXPECT_NEAR(static_cast<double>(g.ring.total_length), want, 2.0);
    gvm_rg_compute_leg_remaining(rc.ctx());
    EXPECT_EQ(g.leg_remaining_length[1], static_cast<uint32_t>(g.ring.total_length));
    // A first item of length 0, in the first leg or the second.
    for (uint32_t leg : {0u, 1u}) {
        SCOPED_TRACE(leg);
        guidance_test::route_context zero;
        load(zero);
        gvm_rp_leg_items(*gvm_rp_state_of(zero.ctx()), leg)[0].length_word &= 0x1F;
        gvm_rg_compute_route_totals(zero.ctx());
        EXPECT_EQ(gvm_rg_state_of(zero.ctx())->route_total_length, 0u);
        EXPECT_EQ(gvm_rg_state_of(zero.ctx())->route_total_time, 0u);
    }
}

// The ring over routes and maps it cannot read: the parcel-border junction
// of the junction kit, its route crossing from one level-1 cell into the
// next.  Each failure gives -1 with the entries pushed before it, and reads
// nothing outside the blocks (the sanitizers watch).
class RouteUnreadable : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        full = new mapbuild_junction_kit(mapbuild_make_junction_kit());
        const mapbuild_kit_junction* j = full->find("parcel-border");
        ASSERT_NE(j, nullptr);
        // The junction's two roads alone, the route over them.
        edge = new mapbuild_junction_kit;
        for (const mapbuild_kit_arm& arm : j->arms) {
            bool have = false;
            for (const mapbuild_road& r : edge->roads) have = have || r.points == full->roads[arm.road].points;
            if (!have) edge->roads.push_back(full->roads[arm.road]);
        }
        edge->junctions.push_back(*j);
        network = new mapbuild_road_network(mapbuild_build_road_network(edge->roads, edge->options));
        ASSERT_TRUE(network->error.empty()) << network->error;
    }
    static void TearDownTestSuite() {
        delete network;
        delete edge;
        delete full;
        network = nullptr;
        edge = nullptr;
        full = nullptr;
    }
    // The network's model; damage(parcel's sets) changes the blocks of the
    // route's last parcel before they are written.
    template <typename Damage>
    static std::unique_ptr<blocks_test::blocks_set> build(const std::string& name, uint32_t parcel, Damage&& damage) {
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        EXPECT_EQ(mapbuild_add_road_network(edge->roads, *network, &m, &error), 0) << error;
        auto it = m.classes[1].parcels.find(parcel);
        EXPECT_NE(it, m.classes[1].parcels.end());
        if (it != m.classes[1].parcels.end()) damage(it->second);
        return std::make_unique<blocks_test::blocks_set>(name, m);
    }
    static tb_route route() { return mapbuild_kit_route(*edge, edge->junctions[0], *network); }
    // The ring's entries all lie in the parcel.
    static void expect_only(guidance_test::route_context& rc, uint32_t parcel) {
        gvm_rg_ring& r = gvm_rg_state_of(rc.ctx())->ring;
        for (int16_t i = 0; i < r.live_count; ++i) EXPECT_EQ(gvm_rg_ring_at(&r, i)->parcel, parcel) << i;
    }

    static inline mapbuild_junction_kit* full = nullptr;
    static inline mapbuild_junction_kit* edge = nullptr;
    static inline mapbuild_road_network* network = nullptr;
};

TEST_F(RouteUnreadable, ARouteNamingMissingLinksOrParcelsFailsWithTheRingSoFar) {
    const tb_route r = route();
    ASSERT_EQ(r.legs.size(), 1u);
    ASSERT_EQ(r.legs[0].items.size(), 2u);
    const uint32_t first = r.legs[0].items[0].parcel, last = r.legs[0].items[1].parcel;
    ASSERT_NE(first, last) << "the route crosses into the next cell";
    const auto set = build("unreadable_route", last, [](auto&) {});
    // As built: the whole route.
    {
        guidance_test::route_context rc;
        ASSERT_TRUE(rc.load(r));
        ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
        ASSERT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), 0);
        EXPECT_EQ(gvm_rg_state_of(rc.ctx())->ring.live_count, 2);
    }
    struct row {
        const char* what;
        int32_t item;
        uint32_t parcel;  // 0: as built
        uint16_t link;    // 0: as built
        int16_t ring;     // entries the ring keeps
    };
    // (A parcel id of no level, or of another level than the item's, the
    // route state refuses to load.)
    const uint32_t nowhere = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, 500000000, 150000000));
    const uint32_t nowhere2 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, 500000000, 150000000));
    const row rows[] = {
        {"the second item's link missing", 1, 0, 4000, 1},
        {"the second item in a parcel without data", 1, nowhere, 0, 1},
        {"the second item in a level-2 parcel without data", 1, nowhere2, 0, 1},
        {"the first item's link missing", 0, 0, 4000, 0},
        {"the first item in a parcel without data", 0, nowhere, 0, 0},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        tb_route bad = r;
        tb_route_item& it = bad.legs[0].items[static_cast<size_t>(w.item)];
        if (w.parcel) it.parcel = w.parcel;
        if (w.link) it.link = w.link;
        guidance_test::route_context rc;
        ASSERT_TRUE(rc.load(bad));
        ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
        EXPECT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), -1);
        EXPECT_EQ(gvm_rg_state_of(rc.ctx())->ring.live_count, w.ring);
        expect_only(rc, first);
        // The finders and the totals over the same route answer without reading outside.
        rc.nav().car = {};
        rc.nav().car.parcel = first;
        rc.nav().car.link = r.legs[0].items[0].link;
        int32_t leg = 0, item = 0, to_end = 0, upto = 0;
        uint16_t dir = 0;
        const int32_t found =
            gvm_rg_locate_car_on_route(&rc.nav().car, &rc.header(), 0, &leg, &item, &to_end, &upto, &dir);
        EXPECT_TRUE(found == 0 || found == -1);
        gvm_rg_compute_route_totals(rc.ctx());
        gvm_rg_compute_leg_remaining(rc.ctx());
        gvm_rg_maneuver m{};
        gvm_rg_reset_maneuvers(rc.ctx());
        const int32_t far = gvm_rg_find_far_item(rc.ctx(), 0, &m);
        EXPECT_TRUE(far == 0 || far == -1);
    }
}

// The route's second parcel damaged: its road-network sets refused as a
// whole (a layer count past the set), or bytes changed at random.  The
// refill fails on that parcel with the first parcel's entry in the ring, or,
// where a change leaves the block readable, succeeds or fails without
// reading outside it.
TEST_F(RouteUnreadable, ADamagedNetworkBlockFailsWithTheRingSoFar) {
    const tb_route r = route();
    ASSERT_EQ(r.legs.size(), 1u);
    ASSERT_EQ(r.legs[0].items.size(), 2u);
    const uint32_t first = r.legs[0].items[0].parcel, last = r.legs[0].items[1].parcel;
    ASSERT_NE(first, last);
    {
        int32_t damaged = 0;
        const auto set = build("unreadable_layers", last, [&](std::vector<std::vector<uint8_t>>& sets) {
            for (std::vector<uint8_t>& s : sets) {
                if (s.size() < 42) continue;
                s[40] = 0x30;
                s[41] = 0x30;
                ++damaged;
            }
        });
        ASSERT_GT(damaged, 0);
        guidance_test::route_context rc;
        ASSERT_TRUE(rc.load(r));
        ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
        EXPECT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), -1);
        EXPECT_EQ(gvm_rg_state_of(rc.ctx())->ring.live_count, 1);
        expect_only(rc, first);
    }
    std::mt19937 rng(59);
    for (int32_t round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const auto set =
            build("unreadable_bytes_" + std::to_string(round), last, [&](std::vector<std::vector<uint8_t>>& sets) {
                for (std::vector<uint8_t>& s : sets) {
                    if (s.size() < 64) continue;
                    for (int32_t k = 0; k < 6; ++k) s[32 + rng() % (s.size() - 32)] = static_cast<uint8_t>(rng());
                }
            });
        guidance_test::route_context rc;
        ASSERT_TRUE(rc.load(r));
        ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
        const int32_t got = gvm_rg_ring_refill(rc.ctx(), 1);
        EXPECT_TRUE(got == 0 || got == -1) << got;
        const gvm_rg_ring& ring = gvm_rg_state_of(rc.ctx())->ring;
        EXPECT_GE(ring.live_count, got == 0 ? 1 : 0);
        EXPECT_LE(ring.live_count, 2);
        int32_t length = 0;
        gvm_rg_ring_recount(&ring, &length, nullptr);
        EXPECT_EQ(length, ring.total_length);
    }
}

}  // namespace
