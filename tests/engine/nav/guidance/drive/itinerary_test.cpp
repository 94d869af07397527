// The itinerary on made-up routes and on the demo route: the start step,
// steps only where the road changes, via points and the destination, the
// window of 24 steps sliding forward and back (the same step whichever way
// it was built), the results at the ends, and the destination cut to the
// route total.
#include <gtest/gtest.h>

#include <string>

#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/drive/drive_shape.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/drive/drive_fixture.h"

namespace drive_test {
namespace {

class ItineraryRoutes : public ::testing::Test {
  protected:
    // Loads the network's route with guidance restarted from its start (the
    // network stays open while the test runs).
    void load(std::unique_ptr<path_network> n) {
        net = std::move(n);
        rcp = std::make_unique<guidance_test::route_context>();
        const tb_route r = net->saved();
        ASSERT_FALSE(r.legs.empty());
        ASSERT_TRUE(rc().load(r));
        ASSERT_EQ(gvm_rg_init(rc().ctx()), 0);
        ASSERT_EQ(gvm_rg_ring_refill(rc().ctx(), 1), 0);
        gvm_rg_compute_route_totals(rc().ctx());
    }
    void TearDown() override {
        rcp.reset();
        net.reset();
    }
    guidance_test::route_context& rc() { return *rcp; }
    gvm_rg_itinerary_cursor* open() {
        gvm_rg_itinerary_cursor* c = nullptr;
        EXPECT_EQ(gvm_rg_open_itinerary(rc().ctx(), 1, &c), 0);
        return c;
    }
    std::unique_ptr<path_network> net;
    std::unique_ptr<guidance_test::route_context> rcp;
};

TEST_F(ItineraryRoutes, AStaircaseGivesAStepAtEveryChangeOfName) {
    load(staircase("itinerary_stairs", 40, false, 20));
    const path_network* n = net.get();
    gvm_rg_itinerary_cursor* c = open();
    ASSERT_NE(c, nullptr);
    const std::vector<gvm_rg_itinerary_step> steps = forward_steps(c);
    // Start, 39 turns, the via point, the destination.
    ASSERT_EQ(steps.size(), 42u);
    const gvm_rg_itinerary_step& start = steps[0];
    EXPECT_EQ(start.kind, 7u);
    EXPECT_EQ(start.turn_code, 0xFFFF);
    EXPECT_EQ(start.distance, 0);
    int32_t vias = 0;
    for (size_t i = 1; i + 1 < steps.size(); ++i) {
        const gvm_rg_itinerary_step& s = steps[i];
        EXPECT_GT(s.distance, steps[i - 1].distance) << i;
        EXPECT_EQ(s.distance_from_previous, s.distance - steps[i - 1].distance) << i;
        if (s.kind == 7) {
            ++vias;
            EXPECT_EQ(s.turn_code, 1);
            EXPECT_EQ(s.x, n->route.via.x);
            EXPECT_EQ(s.y, n->route.via.y);
            continue;
        }
        EXPECT_EQ(s.kind, 0u) << i;
        // East then north turns left, north then east right.
        EXPECT_TRUE(s.turn_class == 5 || s.turn_class == 2) << i << " class " << s.turn_class;
        EXPECT_NEAR(s.distance % static_cast<int32_t>(k_stair_m), 0, 3) << i;
    }
    EXPECT_EQ(vias, 1);
    const gvm_rg_itinerary_step& last = steps.back();
    EXPECT_EQ(last.kind, 7u);
    EXPECT_EQ(last.turn_code, 0);
    EXPECT_NEAR(last.distance, 40 * k_stair_m, 40);

    // The window: at index 30 it has slid; index 2 walks back; every step
    // built backward is the one built forward.
    gvm_rg_itinerary_step s{};
    EXPECT_EQ(gvm_rg_get_itinerary_step(c, 30, &s), 0);
    EXPECT_GT(c->first_index, 0);
    EXPECT_TRUE(same_step(s, steps[30]));
    for (int16_t i = 29; i >= 0; --i) {
        const int32_t r = gvm_rg_get_itinerary_step(c, i, &s);
        EXPECT_EQ(r, i == 0 ? GVM_RG_ITINERARY_AT_START : 0) << i;
        EXPECT_TRUE(same_step(s, steps[static_cast<size_t>(i)])) << "step " << i << " built backward";
    }
    EXPECT_EQ(gvm_rg_get_itinerary_step(c, -1, &s), -1);
    EXPECT_EQ(gvm_rg_get_itinerary_step(c, 41, &s), GVM_RG_ITINERARY_DESTINATION);
    EXPECT_EQ(gvm_rg_get_itinerary_step(c, 42, &s), -1);
    EXPECT_EQ(gvm_rg_get_itinerary_step(c, 2, &s), 0);
    EXPECT_TRUE(same_step(s, steps[2]));
    EXPECT_EQ(gvm_rg_close_itinerary(c), 0);
    EXPECT_EQ(gvm_rg_get_itinerary_step(c, 0, &s), -1);
}

TEST_F(ItineraryRoutes, OneNameGivesStartViaAndDestinationOnly) {
    load(staircase("itinerary_one_name", 12, true, 5));
    const std::vector<gvm_rg_itinerary_step> steps = forward_steps(open());
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].turn_code, 0xFFFF);
    EXPECT_EQ(steps[1].turn_code, 1);
    EXPECT_EQ(steps[2].turn_code, 0);
}

TEST_F(ItineraryRoutes, ShortOrUnnamedConnectorsBetweenEqualNamesGiveNoStep) {
    const guidance_test::cell_grid g;
    const mapbuild_xy a = g.centre(0, 0), b = guidance_test::ray(a, 0, 300), c = guidance_test::ray(b, 20, 8),
                      d = guidance_test::ray(c, 0, 300), e = guidance_test::ray(d, 0, 60),
                      f = guidance_test::ray(e, 0, 300);
    std::vector<mapbuild_road> roads{guidance_test::street({a, b}, u"东大街", MAPBUILD_LINK_MAIN),
                                     guidance_test::street({b, c}, u"东大街", MAPBUILD_LINK_MAIN),
                                     guidance_test::street({c, d}, u"东大街", MAPBUILD_LINK_MAIN),
                                     guidance_test::street({d, e}, u"", MAPBUILD_LINK_CONNECTOR),
                                     guidance_test::street({e, f}, u"东大街", MAPBUILD_LINK_MAIN)};
    load(std::make_unique<path_network>("itinerary_connectors", roads, std::vector<mapbuild_xy>{a, b, c, d, e, f}));
    const std::vector<gvm_rg_itinerary_step> steps = forward_steps(open());
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].turn_code, 0xFFFF);
    EXPECT_EQ(steps[1].turn_code, 0);
}

TEST_F(ItineraryRoutes, ADestinationBeyondTheRouteTotalShowsTheTotalAndATime) {
    load(staircase("itinerary_total", 4));
    gvm_rg_state* g = gvm_rg_state_of(rc().ctx());
    const std::vector<gvm_rg_itinerary_step> plain = forward_steps(open());
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.back().time, 0);
    g->route_total_length = static_cast<uint32_t>(plain.back().distance - 50);
    g->route_total_time = 1234;
    const std::vector<gvm_rg_itinerary_step> cut = forward_steps(open());
    ASSERT_EQ(cut.size(), plain.size());
    EXPECT_EQ(cut.back().distance, plain.back().distance - 50);
    EXPECT_EQ(cut.back().time, 123);
}

TEST_F(ItineraryRoutes, OpeningAndTotals) {
    gvm_rg_itinerary_cursor* c = nullptr;
    load(staircase("itinerary_open", 3));
    gvm_rp_state_of(rc().ctx())->view.present = 0;
    EXPECT_EQ(gvm_rg_open_itinerary(rc().ctx(), 1, &c), GVM_RG_ITINERARY_NO_ROUTE);
    int32_t length = 0, time = 0;
    EXPECT_EQ(gvm_rg_get_route_totals(&length, &time), -1);
    gvm_rp_state_of(rc().ctx())->view.present = 1;
    EXPECT_EQ(gvm_rg_open_itinerary(rc().ctx(), 1, nullptr), -1);
    ASSERT_EQ(gvm_rg_get_route_totals(&length, &time), 0);
    EXPECT_NEAR(length, 3 * k_stair_m, 10);
    EXPECT_GT(time, 0);
    const uint32_t kinds[] = {1, 2, 6, 7, 0x10001};
    for (uint32_t k : kinds) EXPECT_EQ(gvm_rg_is_named_kind(k), 1) << k;
    for (uint32_t k : {0u, 3u, 4u, 5u, 8u, 10u}) EXPECT_EQ(gvm_rg_is_named_kind(k), 0) << k;
    // The map place of a step's road: its level-1 link.
    ASSERT_EQ(gvm_rg_open_itinerary(rc().ctx(), 1, &c), 0);
    gvm_rg_itinerary_step s{};
    ASSERT_EQ(gvm_rg_get_itinerary_step(c, 1, &s), 0);
    uint32_t parcel = 0, link = 0;
    ASSERT_EQ(gvm_rg_get_itinerary_step_link(c, 1, &parcel, &link), 0);
    EXPECT_EQ(link, rc().item(s.last_leg, s.last_item)->link);
    EXPECT_EQ(gvm_rg_get_itinerary_step_link(c, 7, &parcel, &link), -1);
}

class ItineraryCity : public city_suite {};

TEST_F(ItineraryCity, TheDemoRouteForwardAndBackAlike) {
    gvm_rg_itinerary_cursor* c = nullptr;
    ASSERT_EQ(gvm_rg_open_itinerary(&ctx_, 1, &c), 0);
    const std::vector<gvm_rg_itinerary_step> steps = forward_steps(c);
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps.back().turn_code, 0);
    int32_t vias = 0;
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GE(steps[i].distance, steps[i - 1].distance) << i;
        vias += steps[i].kind == 7 && steps[i].turn_code == 1 ? 1 : 0;
    }
    EXPECT_EQ(vias, 1);
    // The window slid when the route has more steps than it holds; back to
    // the start, each step as it was built forward.
    gvm_rg_itinerary_step s{};
    for (int16_t i = static_cast<int16_t>(steps.size() - 1); i >= 0; --i) {
        ASSERT_GE(gvm_rg_get_itinerary_step(c, i, &s), 0) << i;
        EXPECT_TRUE(same_step(s, steps[static_cast<size_t>(i)])) << "step " << i;
    }
}

// The map place of a step whose road begins with a level-4 or level-5
// route item inside a leg (the demo route's G4 items, set as a cached
// step's road): the first level-1 link of that item, walked from the end
// of the item before it, that bears the item's road name, given by its
// level-2 parcel and link.  A damaged item whose links cannot be walked
// has no place.
TEST_F(ItineraryCity, UpperLevelStepsArePlacedOnALevelTwoLinkOfTheirRoad) {
    gvm_rg_itinerary_cursor* c = nullptr;
    ASSERT_EQ(gvm_rg_open_itinerary(&ctx_, 1, &c), 0);
    gvm_rg_itinerary_step s{};
    ASSERT_EQ(gvm_rg_get_itinerary_step(c, 1, &s), 0);
    gvm_rg_itinerary_step& cached = c->slots[2];
    const gvm_rg_itinerary_step kept_step = cached;
    int32_t upper = 0;
    for (int16_t leg = 0; leg < static_cast<int16_t>(header().leg_count); ++leg) {
        const auto count = static_cast<int16_t>(gvm_rp_leg_item_count(header().legs[leg]));
        for (int16_t item = 1; item + 1 < count; ++item) {
            gvm_rp_item* r = gvm_rg_drive_item(&ctx_, leg, item);
            ASSERT_NE(r, nullptr);
            if (gvm_rp_item_level(*r) < 4) continue;
            SCOPED_TRACE(std::to_string(leg) + "/" + std::to_string(item));
            ++upper;
            cached.last_leg = leg;
            cached.last_item = item;
            uint32_t parcel = 0, link = 0;
            ASSERT_EQ(gvm_rg_get_itinerary_step_link(c, 1, &parcel, &link), 0);
            uint32_t level2 = 0;
            gvm_mdb_parcel_at_level(2, parcel, &level2);
            EXPECT_EQ(level2, parcel) << "a level-2 parcel";
            char16_t want[GVM_RG_NAME_BYTES / 2]{}, got[GVM_RG_NAME_BYTES / 2]{};
            gvm_rg_get_road_name(r->parcel, r->link, want, GVM_RG_NAME_BYTES);
            gvm_rg_get_road_name(parcel, static_cast<int32_t>(link), got, GVM_RG_NAME_BYTES);
            EXPECT_NE(want[0], 0);
            EXPECT_EQ(std::u16string(got), std::u16string(want));
            // The item damaged: its link number names no link at the end
            // of the item before it, so no walk starts.
            const gvm_rp_item kept = *r;
            r->link = static_cast<uint16_t>(r->link + 1000);
            EXPECT_EQ(gvm_rg_get_itinerary_step_link(c, 1, &parcel, &link), -1);
            EXPECT_EQ(parcel, 0u);
            EXPECT_EQ(link, 0u);
            *r = kept;
        }
    }
    cached = kept_step;
    EXPECT_GE(upper, 2) << "the demo route's G4 runs on level-4 items";
}

// The walk that finds an upper-level step's place goes over its route
// item's own links only: with the item's end point lost it stops where the
// item's links end; with its length cut short (a loop in damaged data
// would run on) it stops after the length and the slack.
TEST_F(ItineraryCity, TheUpperLevelWalkKeepsToItsItemsLinks) {
    struct seen {
        uint16_t number = 0;
        int32_t links = 0, other = 0, metres = 0;
    };
    const auto visit = [](void* user, const gvm_mdb_link_attr& a, uint16_t) {
        auto& s = *static_cast<seen*>(user);
        ++s.links;
        s.other += a.level4 == s.number ? 0 : 1;
        s.metres += static_cast<int32_t>((a.word_b >> 4) & 0x7FFFF);
        return true;
    };
    int32_t walked = 0;
    for (int16_t item = 1; item + 1 < static_cast<int16_t>(gvm_rp_leg_item_count(header().legs[0])); ++item) {
        const gvm_rp_item* r = gvm_rg_drive_item(&ctx_, 0, item);
        const gvm_rp_item* before = gvm_rg_drive_item(&ctx_, 0, item - 1);
        if (gvm_rp_item_level(*r) != 4) continue;
        SCOPED_TRACE(item);
        uint32_t np = 0;
        uint16_t nn = 0;
        ASSERT_EQ(gvm_mdb_find_node_at_point(r->parcel, r->link, before->x, before->y, &np, &nn), 0);
        gvm_mdb_node_pos node{};
        ASSERT_EQ(gvm_rg_get_node(np, nn, &node), 0);
        seen whole{r->link};
        ASSERT_TRUE(gvm_rg_walk_item_links(*r, node, visit, &whole));
        EXPECT_GT(whole.links, 0);
        EXPECT_EQ(whole.other, 0);
        EXPECT_NEAR(whole.metres, static_cast<int32_t>(gvm_rp_item_length(*r)), 50);
        gvm_rp_item lost = *r;
        lost.x += 1000;
        seen past{r->link};
        EXPECT_FALSE(gvm_rg_walk_item_links(lost, node, visit, &past));
        EXPECT_EQ(past.other, 0);
        EXPECT_EQ(past.links, whole.links);
        gvm_rp_item shortened = lost;
        shortened.length_word = (1u << 5) | (shortened.length_word & 0x1F);
        seen cut{r->link};
        EXPECT_FALSE(gvm_rg_walk_item_links(shortened, node, visit, &cut));
        EXPECT_LE(cut.metres, 1 + GVM_RG_ITEM_WALK_SLACK_M);
        if (gvm_rp_item_length(*r) > 2000) {
            EXPECT_LT(cut.links, whole.links);
        }
        ++walked;
    }
    EXPECT_GE(walked, 2);
}

}  // namespace
}  // namespace drive_test
