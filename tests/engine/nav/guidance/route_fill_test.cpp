// The route-link ring filled from the junction kit's routes: the ring holds
// the route's level-1 links in travel order, each leg's end cut at its end
// point (a via point in mid-link, the next leg on the same link from there),
// the advance pops what the car passed (passing a via point too, in mid-link
// or at a junction node), the car
// and the route's start are found on the route, and the totals.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"

namespace {

int fill_map_changes = 0;
void fill_count_map_change() { ++fill_map_changes; }

class RouteFill : public guidance_test::kit_suite {
  protected:
    void SetUp() override {
        fill_map_changes = 0;
        gvm_rg_hooks h;
        h.mark_map_changed = fill_count_map_change;
        gvm_rg_set_hooks(h);
    }
    void TearDown() override { gvm_rg_set_hooks(gvm_rg_hooks{}); }

    tb_route route_of(const std::string& name) {
        const mapbuild_kit_junction* j = kit->find(name);
        EXPECT_NE(j, nullptr) << name;
        return j ? mapbuild_kit_route(*kit, *j, set->net()) : tb_route{};
    }
    static gvm_rg_state* state(guidance_test::route_context& rc) { return gvm_rg_state_of(rc.ctx()); }
    static gvm_rg_ring& ring(guidance_test::route_context& rc) { return state(rc)->ring; }
    // A fresh guidance state with its default options.
    static void start(guidance_test::route_context& rc) { ASSERT_EQ(gvm_rg_init(rc.ctx()), 0); }
    // The car on route item (leg, i) at the shape point `point` of its link.
    static void place_car(guidance_test::route_context& rc, const gvm_rp_item& it, int32_t point) {
        gvm_mdb_link_attr a{};
        ASSERT_EQ(gvm_mdb_read_link_attributes(it.parcel, it.link, &a), 0);
        int32_t n = 0;
        int32_t* pts = gvm_rg_read_link_shape(&a, &n);
        ASSERT_NE(pts, nullptr);
        const int32_t k = point < 0 ? n - 1 : point;
        gvm_car_state& car = rc.nav().car;
        car.x = pts[2 * k];
        car.y = pts[2 * k + 1];
        gvm_mdb_free(pts);
        car.parcel = it.parcel;
        car.link = it.link;
        const bool along = (it.time_word & GVM_RP_ITEM_DIRECTION) == 0;
        car.flags = along ? GVM_CAR_DIRECTION : 0;
        // The segment the point begins (along) or ends (against).
        car.shape_index = static_cast<int16_t>(along ? std::min(k, n - 2) : std::max(k - 1, 0));
    }
};

struct fill_pos {
    uint32_t parcel, link, direction, leg, item;
    bool operator==(const fill_pos&) const = default;
};
std::ostream& operator<<(std::ostream& os, const fill_pos& p) {
    return os << "{" << p.parcel << " " << p.link << " d" << p.direction << " leg " << p.leg << " item " << p.item
              << "}";
}

std::vector<fill_pos> fill_ring_positions(gvm_rg_ring& r) {
    std::vector<fill_pos> out;
    for (int16_t i = 0; i < r.live_count; ++i) {
        const gvm_rg_ring_entry& e = *gvm_rg_ring_at(&r, i);
        out.push_back(
            {e.parcel, gvm_rg_ring_link(e), gvm_rg_ring_direction(e), gvm_rg_ring_leg(e), gvm_rg_ring_item(e)});
    }
    return out;
}

uint32_t fill_span_state(uint32_t s) { return s >> 30; }
uint32_t fill_span_first(uint32_t s) { return s & 0x7FFF; }
uint32_t fill_span_last(uint32_t s) { return (s >> 15) & 0x7FFF; }

TEST_F(RouteFill, EveryKitRouteFillsWithItsLinksInTravelOrderAndEndsAtItsEnd) {
    int routes = 0;
    for (const mapbuild_kit_junction& j : kit->junctions) {
        SCOPED_TRACE(j.name);
        const tb_route r = mapbuild_kit_route(*kit, j, set->net());
        if (r.legs.empty()) continue;
        guidance_test::route_context rc;
        ASSERT_TRUE(rc.load(r));
        start(rc);
        ASSERT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), 0);
        ++routes;
        // Every item of every leg, in order; a leg that begins on the link
        // its previous leg ended on repeats that link.
        std::vector<fill_pos> want;
        for (int32_t leg = 0; leg < static_cast<int32_t>(rc.header().leg_count); ++leg)
            for (int32_t i = 0; i < rc.item_count(leg); ++i) {
                const gvm_rp_item& it = *rc.item(leg, i);
                want.push_back({it.parcel, it.link, (it.time_word & GVM_RP_ITEM_DIRECTION) ? 1u : 0u,
                                static_cast<uint32_t>(leg), static_cast<uint32_t>(i)});
            }
        gvm_rg_ring& g = ring(rc);
        EXPECT_EQ(fill_ring_positions(g), want);
        // The route's end is in the ring: every leg ended, its last entry flagged.
        EXPECT_EQ(g.item_remainder, 0);
        EXPECT_EQ(g.leg_count, rc.header().leg_count);
        for (uint32_t leg = 0; leg < rc.header().leg_count; ++leg) {
            const gvm_rg_leg_progress& lp = g.legs[leg];
            EXPECT_EQ(fill_span_state(lp.span), 1u) << leg;
            const gvm_rg_ring_entry& last = *gvm_rg_ring_at(&g, static_cast<int16_t>(fill_span_last(lp.span)));
            EXPECT_TRUE(gvm_rg_ring_leg_end(last)) << leg;
            EXPECT_EQ(gvm_rg_ring_leg(last), leg);
            EXPECT_EQ(gvm_rg_ring_leg(*gvm_rg_ring_at(&g, static_cast<int16_t>(fill_span_first(lp.span)))), leg);
            // The foot point on the stored shape: within a few units of the node.
            EXPECT_NEAR(lp.end_x, rc.header().legs[leg].end_x, 10);
            EXPECT_NEAR(lp.end_y, rc.header().legs[leg].end_y, 10);
        }
        // The totals kept on push, pop and cut equal a recount, and the
        // ring holds the whole route: its length is the route's.
        int32_t length = 0;
        uint32_t time = 0;
        gvm_rg_ring_recount(&g, &length, &time);
        EXPECT_EQ(g.total_length, length);
        EXPECT_EQ(g.total_time, time);
        gvm_rg_compute_route_totals(rc.ctx());
        EXPECT_NEAR(static_cast<double>(state(rc)->route_total_length), length, 2.0 * rc.header().leg_count);
        // The last leg's remaining length is the whole ring when the end entered it.
        EXPECT_EQ(state(rc)->leg_remaining_length[rc.header().leg_count - 1], static_cast<uint32_t>(length));
    }
    EXPECT_GT(routes, 5);
}

TEST_F(RouteFill, AViaPointInMidLinkCutsTheLegAndTheNextLegGoesOnFromItsFootPoint) {
    guidance_test::route_context rc;
    ASSERT_TRUE(rc.load(route_of("via-mid-link")));
    ASSERT_EQ(rc.header().leg_count, 2u);
    start(rc);
    ASSERT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), 0);
    gvm_rg_ring& g = ring(rc);
    const gvm_rp_leg& leg0 = rc.header().legs[0];
    const gvm_rp_leg& leg1 = rc.header().legs[1];
    const int16_t cut = static_cast<int16_t>(fill_span_last(g.legs[0].span));
    const gvm_rg_ring_entry& end0 = *gvm_rg_ring_at(&g, cut);
    const gvm_rg_ring_entry& start1 = *gvm_rg_ring_at(&g, static_cast<int16_t>(cut + 1));
    EXPECT_TRUE(gvm_rg_ring_leg_end(end0));
    EXPECT_EQ(fill_span_state(g.legs[0].span), 1u);
    // Cut at the via point: the part of the link before it, both length fields.
    EXPECT_NEAR(gvm_rg_ring_length(end0), leg0.end_length, 1.0);
    EXPECT_EQ(gvm_rg_ring_full_length(end0), gvm_rg_ring_length(end0));
    EXPECT_NEAR(g.legs[0].last_length, leg0.end_length, 1.0);
    EXPECT_NEAR(g.legs[0].end_x, leg0.end_x, 3);
    EXPECT_NEAR(g.legs[0].end_y, leg0.end_y, 3);
    // The next leg on the same link, from the foot point on.
    EXPECT_EQ(start1.parcel, end0.parcel);
    EXPECT_EQ(gvm_rg_ring_link(start1), gvm_rg_ring_link(end0));
    EXPECT_EQ(gvm_rg_ring_direction(start1), gvm_rg_ring_direction(end0));
    EXPECT_EQ(gvm_rg_ring_leg(start1), 1u);
    EXPECT_EQ(gvm_rg_ring_item(start1), 0u);
    EXPECT_NEAR(gvm_rg_ring_length(start1), leg1.start_length, 1.0);
    EXPECT_NEAR(g.legs[1].start_x, leg1.start_x, 3);
    EXPECT_NEAR(g.legs[1].start_y, leg1.start_y, 3);
    EXPECT_EQ(g.legs[1].first_length, static_cast<int32_t>(gvm_rg_ring_length(start1)));
    EXPECT_EQ(fill_span_first(g.legs[1].span), static_cast<uint32_t>(cut + 1));
    // Leg 0's remaining length was taken when its end entered the ring.
    int32_t upto = 0;
    for (int16_t i = 0; i <= cut; ++i) upto += static_cast<int32_t>(gvm_rg_ring_length(*gvm_rg_ring_at(&g, i)));
    EXPECT_EQ(state(rc)->leg_remaining_length[0], static_cast<uint32_t>(upto));
}

TEST_F(RouteFill, TheAdvancePopsWhatTheCarPassedAndPassesTheViaPointOnItsLegEnd) {
    guidance_test::route_context rc;
    ASSERT_TRUE(rc.load(route_of("via-mid-link")));
    start(rc);
    ASSERT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), 0);
    gvm_rg_ring& g = ring(rc);
    const int16_t cut = static_cast<int16_t>(fill_span_last(g.legs[0].span));
    ASSERT_GE(cut, 1);
    // The car at the start of the leg-end link: the entries before it go.
    const int32_t before = g.total_length;
    int32_t popped = 0;
    for (int16_t i = 0; i < cut; ++i) popped += static_cast<int32_t>(gvm_rg_ring_length(*gvm_rg_ring_at(&g, i)));
    const gvm_rp_item& via_item = *rc.item(0, rc.item_count(0) - 1);
    place_car(rc, via_item, (via_item.time_word & GVM_RP_ITEM_DIRECTION) ? -1 : 0);
    int16_t n = cut;
    int32_t travelled = -1, travelled_time = -1;
    ASSERT_EQ(gvm_rg_ring_advance(rc.ctx(), &n, &travelled, &travelled_time), 0);
    EXPECT_EQ(n, cut);
    EXPECT_EQ(gvm_rg_ring_leg(*gvm_rg_ring_front(&g)), 0u);
    EXPECT_NEAR(travelled, popped, 1.0);
    EXPECT_NEAR(g.total_length, before - popped, 1.0);
    EXPECT_GE(travelled_time, 0);
    EXPECT_EQ(fill_span_first(g.legs[0].span), 0u);
    EXPECT_EQ(fill_span_last(g.legs[0].span), 0u);
    EXPECT_EQ(fill_map_changes, 0);
    // The car at the via point: the leg-end entry goes too, n one higher,
    // leg 0 passed and the map changed once.
    const gvm_rp_leg& leg0 = rc.header().legs[0];
    gvm_car_state& car = rc.nav().car;
    car.x = leg0.end_x;
    car.y = leg0.end_y;
    car.shape_index =
        static_cast<int16_t>((via_item.time_word & GVM_RP_ITEM_DIRECTION) ? leg0.end_point - 1 : leg0.end_point);
    n = 0;
    ASSERT_EQ(gvm_rg_ring_advance(rc.ctx(), &n, &travelled, nullptr), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(gvm_rg_ring_leg(*gvm_rg_ring_front(&g)), 1u);
    EXPECT_EQ(gvm_rp_leg_state(rc.header().legs[0]), GVM_RP_LEG_PASSED);
    EXPECT_EQ(fill_map_changes, 1);
    EXPECT_NEAR(gvm_rg_ring_length(*gvm_rg_ring_front(&g)), rc.header().legs[1].start_length, 1.0);
    // A further advance on the same link changes nothing of the legs.
    n = 0;
    ASSERT_EQ(gvm_rg_ring_advance(rc.ctx(), &n, nullptr, nullptr), 0);
    EXPECT_EQ(fill_map_changes, 1);
    // Passing the destination leaves the front at 0.
    const int32_t legs = static_cast<int32_t>(rc.header().leg_count);
    const gvm_rp_item& last = *rc.item(legs - 1, rc.item_count(legs - 1) - 1);
    place_car(rc, last, (last.time_word & GVM_RP_ITEM_DIRECTION) ? 0 : -1);
    n = static_cast<int16_t>(g.live_count - 1);
    ASSERT_EQ(gvm_rg_ring_advance(rc.ctx(), &n, nullptr, nullptr), 0);
    EXPECT_EQ(g.live_count, 1);
    EXPECT_EQ(gvm_rg_ring_length(*gvm_rg_ring_front(&g)), 0u);
    EXPECT_EQ(g.total_length, 0);
}

// A via point at a junction node, as a route stores one near a node: the
// T junction's route with its first leg ending at the junction on the
// arrival's end and the second leg starting there on the exit.
TEST_F(RouteFill, PassingAViaPointAtAJunctionNodeKeepsTheNextLinksLength) {
    const mapbuild_kit_junction* t = kit->find("t-junction");
    ASSERT_NE(t, nullptr);
    mapbuild_kit_junction at_node = *t;
    at_node.via_after = 0;
    at_node.via = t->at;
    tb_route route = mapbuild_kit_route(*kit, at_node, set->net());
    ASSERT_EQ(route.legs.size(), 2u);
    // The second leg begins on the exit at the node, not on the arrival's end.
    tb_route_leg& first = route.legs[0];
    tb_route_leg& next = route.legs[1];
    ASSERT_EQ(next.items.size(), 2u);
    next.items.erase(next.items.begin());
    ASSERT_EQ(next.items[0].direction, 0u) << "the exit is digitised away from the junction";
    first.end_at_node = 1;
    next.start_at_node = 1;
    next.start_point = 0;
    next.start_length = next.items[0].length;
    next.node_x = next.request_start_x = next.start_x = first.end_x;
    next.node_y = next.request_start_y = next.start_y = first.end_y;

    guidance_test::route_context rc;
    ASSERT_TRUE(rc.load(route));
    start(rc);
    ASSERT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), 0);
    gvm_rg_ring& g = ring(rc);
    ASSERT_EQ(g.live_count, 2);
    const uint32_t exit_length = gvm_rg_ring_length(*gvm_rg_ring_at(&g, 1));
    EXPECT_NEAR(exit_length, next.start_length, 1.0);
    // The car at the start of the arrival, then at the junction.
    const gvm_rp_item& arrival = *rc.item(0, 0);
    place_car(rc, arrival, 0);
    int16_t n = 0;
    ASSERT_EQ(gvm_rg_ring_advance(rc.ctx(), &n, nullptr, nullptr), 0);
    const int32_t arrival_length = static_cast<int32_t>(gvm_rg_ring_length(*gvm_rg_ring_front(&g)));
    place_car(rc, arrival, -1);
    int32_t travelled = -1;
    ASSERT_EQ(gvm_rg_ring_advance(rc.ctx(), &n, &travelled, nullptr), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(gvm_rp_leg_state(rc.header().legs[0]), GVM_RP_LEG_PASSED);
    EXPECT_EQ(gvm_rg_ring_leg(*gvm_rg_ring_front(&g)), 1u);
    EXPECT_EQ(gvm_rg_ring_length(*gvm_rg_ring_front(&g)), exit_length) << "the exit not entered yet";
    EXPECT_NEAR(travelled, arrival_length, 1.0);
    EXPECT_EQ(g.total_length, static_cast<int32_t>(exit_length));
    // The car on the exit's first point: nothing more travelled, never less.
    place_car(rc, *rc.item(1, 0), 0);
    n = 0;
    ASSERT_EQ(gvm_rg_ring_advance(rc.ctx(), &n, &travelled, nullptr), 0);
    EXPECT_NEAR(travelled, 0, 1.0);
    EXPECT_NEAR(gvm_rg_ring_length(*gvm_rg_ring_front(&g)), exit_length, 1.0);
}

TEST_F(RouteFill, TheCarIsFoundOnTheRouteAndTheRingStartsFromIt) {
    for (const mapbuild_kit_junction& j : kit->junctions) {
        const tb_route r = mapbuild_kit_route(*kit, j, set->net());
        if (r.legs.empty() || r.legs.size() > 1 || r.legs[0].items.size() < 3) continue;
        SCOPED_TRACE(j.name);
        guidance_test::route_context rc;
        ASSERT_TRUE(rc.load(r));
        start(rc);
        const gvm_rp_item& mid = *rc.item(0, 1);
        place_car(rc, mid, (mid.time_word & GVM_RP_ITEM_DIRECTION) ? -1 : 0);
        int32_t leg = -1, item = -1, to_end = -1, upto = -1;
        uint16_t dir = 9;
        ASSERT_EQ(gvm_rg_locate_car_on_route(&rc.nav().car, &rc.header(), 0, &leg, &item, &to_end, &upto, &dir), 0);
        EXPECT_EQ(leg, 0);
        EXPECT_EQ(item, 1);
        EXPECT_EQ(dir, (mid.time_word & GVM_RP_ITEM_DIRECTION) ? 1 : 0);
        EXPECT_NEAR(to_end, gvm_rp_item_length(mid), 1.0);
        EXPECT_EQ(upto, static_cast<int32_t>(gvm_rp_item_length(mid)));
        ASSERT_EQ(gvm_rg_ring_refill(rc.ctx(), 0), 0);
        const gvm_rg_ring_entry& front = *gvm_rg_ring_front(&ring(rc));
        EXPECT_EQ(gvm_rg_ring_link(front), mid.link);
        EXPECT_EQ(gvm_rg_ring_item(front), 1u);
        EXPECT_EQ(ring(rc).legs[0].start_x, rc.nav().car.x);
        // A car on no link of the route is not on it.
        gvm_car_state off = rc.nav().car;
        off.link = static_cast<uint16_t>(off.link == 1 ? 2 : 1);
        const gvm_rp_item* on = nullptr;
        for (int32_t i = 0; i < rc.item_count(0); ++i)
            if (rc.item(0, i)->link == off.link && rc.item(0, i)->parcel == off.parcel) on = rc.item(0, i);
        if (!on) {
            EXPECT_EQ(gvm_rg_locate_car_on_route(&off, &rc.header(), 0, &leg, &item, &to_end, &upto, &dir), -1);
        }
        return;
    }
    FAIL() << "no kit route of three items";
}

TEST_F(RouteFill, NoRouteGives2AndAnUnreadableRouteFails) {
    guidance_test::route_context rc;
    start(rc);
    EXPECT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), 2);
    EXPECT_EQ(gvm_rg_ring_extend(rc.ctx()), -1);
    int16_t n = 0;
    EXPECT_EQ(gvm_rg_ring_advance(rc.ctx(), &n, nullptr, nullptr), -1);
    // A route naming a link its parcel does not hold: -1, nothing read outside.
    tb_route r = route_of("via-mid-link");
    ASSERT_FALSE(r.legs.empty());
    r.legs[0].items[0].link = 60000;
    ASSERT_TRUE(rc.load(r));
    EXPECT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), -1);
    // A link in the middle: the ring keeps what it got.
    tb_route m = route_of("via-mid-link");
    ASSERT_GE(m.legs[0].items.size(), 2u);
    m.legs[0].items[1].link = 60000;
    ASSERT_TRUE(rc.load(m));
    EXPECT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), -1);
    EXPECT_EQ(ring(rc).live_count, 1);
}

TEST_F(RouteFill, TotalsOfASingleItemLegCountOnlyItsPartAndAnItemOfLength0LeavesZero) {
    guidance_test::route_context rc;
    ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
    tb_route r;
    tb_route_leg leg;
    tb_route_item it;
    const tb_route kit_route = route_of("via-mid-link");
    ASSERT_FALSE(kit_route.legs.empty());
    it = kit_route.legs[0].items[0];  // a link of the kit, with its own length
    it.length = 100;
    it.time = 200;
    leg.items.push_back(it);
    leg.start_length = 80;  // the start 20 m into the item
    leg.end_length = 70;    // the end 70 m into it
    r.legs.push_back(leg);
    tb_route_leg two = leg;
    two.items.push_back(it);
    two.items[1].length = 300;
    two.items[1].time = 900;
    two.items.push_back(it);
    two.start_length = 40;
    two.end_length = 30;
    r.legs.push_back(two);
    ASSERT_TRUE(rc.load(r));
    gvm_rg_compute_route_totals(rc.ctx());
    gvm_rg_state* g = gvm_rg_state_of(rc.ctx());
    EXPECT_EQ(g->route_total_length, 50u + 40u + 300u + 30u);
    EXPECT_EQ(g->route_total_time, (160u + 140u - 200u) + 80u + 900u + 60u);
    // A stored route never holds an item of length 0 (the reader refuses
    // it): the one in memory is changed.
    gvm_rp_state* st = gvm_rp_state_of(rc.ctx());
    gvm_rp_leg_items(*st, 1)[2].length_word &= 0x1F;
    gvm_rg_compute_route_totals(rc.ctx());
    EXPECT_EQ(g->route_total_length, 0u);
    EXPECT_EQ(g->route_total_time, 0u);
}

TEST(RouteShape, DistanceToTheLinkEndInEitherDirection) {
    // Three points 0, 100, 300 map units east of each other.
    const int32_t x0 = 410600000, y0 = 143000000;
    const int32_t pts[] = {x0, y0, x0 + 100, y0, x0 + 300, y0};
    const double all = gvm_geo_distance_double(x0, y0, x0 + 300, y0);
    const double to_mid = gvm_geo_distance_double(x0, y0, x0 + 50, y0);
    EXPECT_NEAR(gvm_rg_distance_to_link_end(3, pts, x0 + 50, y0, 0, 0), all - to_mid, 1.0);
    EXPECT_NEAR(gvm_rg_distance_to_link_end(3, pts, x0 + 50, y0, 0, 1), to_mid, 1.0);
    EXPECT_EQ(gvm_rg_distance_to_link_end(3, pts, x0 + 300, y0, 1, 0), 0);
    EXPECT_EQ(gvm_rg_distance_to_link_end(0, nullptr, x0, y0, 0, 0), 0);
}

}  // namespace
