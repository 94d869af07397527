// The route in matching: the route item of a link (passed legs, the first
// link before the route's start, the last link past its end) and the
// look-ahead at a node through the route's next links, at level 1 and at
// level 2, within its box and up to 99 near links.
#include <algorithm>

#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/roads/road_network.h"
#include "match_fixture.h"

namespace {
using namespace match_test;

// A street east with short cross streets every 1000 units from x 12000:
// its links are 10000-12000, 12000-13000, 13000-14000, 14000-15500 and
// 15500-20000.
enum { STREET, CROSS1, CROSS2, CROSS3, CROSS4, BENT, LOOP_IN, LOOP, LOOP_OUT };
constexpr int32_t k_y = 20000;

class RouteLinks : public Matching {
  protected:
    static void SetUpTestSuite() {
        std::vector<mapbuild_road> r;
        r.push_back(
            road({at(10000, k_y), at(12000, k_y), at(13000, k_y), at(14000, k_y), at(15500, k_y), at(20000, k_y)}));
        for (int32_t x : {12000, 13000, 14000, 15500})
            r.push_back(road({at(x, k_y - 500), at(x, k_y), at(x, k_y + 500)}, 0, 3));
        // A bent road with its points 1000 units apart, for point indexes.
        r.push_back(road({at(30000, 30000), at(31000, 30000), at(32000, 30000), at(33000, 30000), at(34000, 31000),
                          at(35000, 32000)}));
        // A loop link whose two ends are one junction, between a road that
        // comes from the west and one that leaves to the south.
        r.push_back(road({at(38000, k_y), at(40000, k_y)}));
        r.push_back(
            road({at(40000, k_y), at(41000, k_y), at(41000, k_y + 1000), at(40000, k_y + 1000), at(40000, k_y)}));
        r.back().loop = true;
        r.push_back(road({at(40000, k_y), at(40000, k_y - 2000)}));
        map = new network_map("route_links", r);
    }
    static void TearDownTestSuite() { delete map; }
    void SetUp() override {
        start(*map);
        gvm_geo_units_per_meter(origin().x, origin().y, &st().units_per_meter_x, &st().units_per_meter_y);
    }
    static network_map* map;

    // The street's links west to east.
    route_link street(int32_t i) const {
        auto links = map->links_of(STREET);
        std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
            return shape_of(a.first, a.second).front().x < shape_of(b.first, b.second).front().x;
        });
        return {links[static_cast<size_t>(i)].first, links[static_cast<size_t>(i)].second};
    }
    gvm_mdb_road_link record(const route_link& l) const {
        gvm_mdb_road_link r{};
        gvm_loc_read_link(static_cast<int16_t>(l.link), l.parcel, &r, 0, nullptr, nullptr);
        return r;
    }
    // The same link named at level 2.
    route_link level2(const route_link& l) const {
        const gvm_mdb_road_link r = record(l);
        uint32_t parcel = 0;
        gvm_mdb_parcel_at_level(2, r.parcel, &parcel);
        return {parcel, r.level2, l.against, 2};
    }
    int16_t item_of_link(const route_link& l, uint16_t travel, uint16_t point, gvm_point at_point) {
        const gvm_mdb_road_link r = record(l);
        int16_t item = 99;
        gvm_loc_route_item_of_link(&ctx_, &r, travel, point, at_point.x, at_point.y, &item);
        return item;
    }
    // The matcher at the street's node at the east end of link `i`.
    void at_node_after(int32_t i) {
        const route_link l = street(i);
        const gvm_mdb_road_link r = record(l);
        const std::vector<gvm_point> pts = shape_of(l.parcel, l.link);
        gvm_loc_state& s = st();
        s.current_road = {static_cast<uint16_t>(l.link), 0, 0, l.parcel};
        s.matcher.node_number = static_cast<int16_t>(r.end_node);
        s.matcher.node_x = pts.back().x;
        s.matcher.node_y = pts.back().y;
        int32_t n = 0;
        ASSERT_EQ(gvm_mdb_links_at_node(r.parcel, r.end_node, GVM_LOC_NEAR_LINKS, &n, s.near_links), 0);
        for (int32_t k = 0; k < n; ++k) s.near_links[k].end_flag = 0;
        s.near_link_count = n;
    }
    void look_ahead() {
        const gvm_loc_state& s = st();
        const int32_t r = s.limits.route_lookahead_radius;
        gvm_loc_add_route_links_ahead(&ctx_, s.current_road, s.matcher.node_x - r, s.matcher.node_y - r,
                                      s.matcher.node_x + r, s.matcher.node_y + r);
    }
};
network_map* RouteLinks::map = nullptr;

TEST_F(RouteLinks, TheStreetIsCutAtItsCrossStreets) { ASSERT_EQ(map->links_of(STREET).size(), 5u); }

TEST_F(RouteLinks, RouteItemsCountOnlyLegsNotPassed) {
    tb_route r;
    r.legs.push_back(leg_over({street(0), street(1)}));
    r.legs.push_back(leg_over({street(2), street(3)}));
    r.legs.push_back(leg_over({street(4)}));
    r.legs[0].state = 1;
    load_route(r);
    const gvm_point mid{0, 0};
    EXPECT_EQ(item_of_link(street(0), 1, 0, mid), -1) << "on the passed leg only";
    EXPECT_EQ(item_of_link(street(1), 1, 0, mid), -1);
    EXPECT_EQ(item_of_link(street(2), 1, 0, mid), 0);
    EXPECT_EQ(item_of_link(street(3), 1, 0, mid), 1);
    EXPECT_EQ(item_of_link(street(4), 1, 0, mid), 2);
    EXPECT_EQ(item_of_link(street(3), 0xFFFF, 0, mid), -1) << "no fit";
    // Named at level 2 the items are found the same way.
    tb_route up;
    up.legs.push_back(leg_over({street(0)}));
    up.legs.push_back(leg_over({level2(street(1)), level2(street(2))}));
    load_route(up);
    EXPECT_EQ(item_of_link(street(2), 1, 0, mid), 2);
    // Without a route every link is off it.
    gvm_rp_state_of(&ctx_)->view.present = 0;
    EXPECT_EQ(item_of_link(street(2), 1, 0, mid), -1);
}

// The route starts at point 2 of the bent road (its third point) and ends
// at point 4: on the road before the start or past the end the car is on
// the route only within 50 m of it.
TEST_F(RouteLinks, TheFirstAndLastLinkCountOnlyNearTheRoute) {
    const auto bent = map->links_of(BENT);
    ASSERT_EQ(bent.size(), 1u);
    const route_link l{bent[0].first, bent[0].second};
    const std::vector<gvm_point> pts = shape_of(l.parcel, l.link);
    ASSERT_EQ(pts.size(), 6u);
    tb_route r;
    r.legs.push_back(leg_over({l}));
    r.legs[0].start_x = pts[2].x;
    r.legs[0].start_y = pts[2].y;
    r.legs[0].start_point = 2;
    r.legs[0].end_x = pts[4].x;
    r.legs[0].end_y = pts[4].y;
    r.legs[0].end_point = 4;
    load_route(r);
    const int32_t metre = (st().units_per_meter_x + st().units_per_meter_y) / 2;
    struct row {
        const char* what;
        gvm_point at;
        uint16_t point;
        int16_t item;
    };
    const row rows[] = {
        {"between start and end", {pts[3].x, pts[3].y}, 3, 0},
        {"49 m before the start", {pts[2].x - 49 * metre, pts[2].y}, 1, 0},
        {"50 m before the start", {pts[2].x - 50 * metre, pts[2].y}, 1, 0},
        {"51 m before the start", {pts[2].x - 51 * metre, pts[2].y}, 1, -1},
        {"at the first point", {pts[0].x, pts[0].y}, 0, -1},
        {"at the end point", {pts[4].x, pts[4].y}, 4, 0},
        {"past the end, 40 m", {pts[4].x + 28 * metre, pts[4].y + 28 * metre}, 5, 0},
        {"past the end, 86 m", {pts[5].x + 1000, pts[5].y + 1000}, 5, -1},
    };
    for (const row& w : rows) EXPECT_EQ(item_of_link(l, 1, w.point, w.at), w.item) << w.what;
    // A route of one item against the road: the comparisons turn round.
    tb_route back;
    back.legs.push_back(leg_over({{l.parcel, l.link, 1}}));
    back.legs[0].start_point = 4;
    back.legs[0].start_x = pts[4].x;
    back.legs[0].start_y = pts[4].y;
    back.legs[0].end_point = 2;
    back.legs[0].end_x = pts[2].x;
    back.legs[0].end_y = pts[2].y;
    load_route(back);
    EXPECT_EQ(item_of_link(l, 0, 3, {pts[3].x, pts[3].y}), 0);
    EXPECT_EQ(item_of_link(l, 0, 0, {pts[0].x, pts[0].y}), -1) << "past the end";
    EXPECT_EQ(item_of_link(l, 0, 5, {pts[5].x + 1000, pts[5].y + 1000}), -1) << "before the start";
    EXPECT_EQ(item_of_link(l, 0, 5, {pts[5].x, pts[5].y}), 0) << "before the start, 43 m";
}

TEST_F(RouteLinks, TheLookAheadFollowsTheRouteThroughJunctionsInItsBox) {
    struct row {
        const char* what;
        bool level2_items;
    };
    for (const row& w : {row{"level 1", false}, row{"level 2", true}}) {
        std::vector<route_link> links;
        for (int32_t i = 0; i < 5; ++i) links.push_back(w.level2_items && i > 0 ? level2(street(i)) : street(i));
        plan(links);
        at_node_after(0);
        const int32_t before = st().near_link_count;
        ASSERT_EQ(before, 4) << w.what;
        look_ahead();
        // Links 2 and 3 are added; link 3 leaves the box, so the walk stops.
        ASSERT_EQ(st().near_link_count, before + 2) << w.what;
        for (int32_t k = 0; k < 2; ++k) {
            const gvm_mdb_link_ref& ref = st().near_links[before + k];
            EXPECT_EQ(ref.link, street(2 + k).link) << w.what;
            EXPECT_EQ(ref.parcel, street(2 + k).parcel) << w.what;
            EXPECT_EQ(ref.end_flag, 3) << w.what << ": entered at its first point";
        }
    }
}

// A loop on the route: the walk leaves it at the junction it entered from
// and goes on along the route.
TEST_F(RouteLinks, TheLookAheadGoesRoundALoopLink) {
    const auto in = map->links_of(LOOP_IN), loop = map->links_of(LOOP), out = map->links_of(LOOP_OUT);
    ASSERT_EQ(in.size(), 1u);
    ASSERT_EQ(loop.size(), 1u) << "the loop is one link";
    ASSERT_EQ(out.size(), 1u);
    const route_link a{in[0].first, in[0].second}, l{loop[0].first, loop[0].second}, b{out[0].first, out[0].second};
    const std::vector<gvm_point> pts = shape_of(l.parcel, l.link);
    ASSERT_EQ(pts.front().x, pts.back().x);
    ASSERT_EQ(pts.front().y, pts.back().y);
    plan({a, l, b});
    const gvm_mdb_road_link r = record(a);
    const std::vector<gvm_point> a_pts = shape_of(a.parcel, a.link);
    gvm_loc_state& s = st();
    s.current_road = {static_cast<uint16_t>(a.link), 0, 0, a.parcel};
    s.matcher.node_number = static_cast<int16_t>(r.end_node);
    s.matcher.node_x = a_pts.back().x;
    s.matcher.node_y = a_pts.back().y;
    int32_t n = 0;
    ASSERT_EQ(gvm_mdb_links_at_node(r.parcel, r.end_node, GVM_LOC_NEAR_LINKS, &n, s.near_links), 0);
    for (int32_t k = 0; k < n; ++k) s.near_links[k].end_flag = 0;
    s.near_link_count = n;
    const auto has = [&](const route_link& w, int32_t from) {
        for (int32_t k = from; k < s.near_link_count; ++k)
            if (s.near_links[k].link == w.link && s.near_links[k].parcel == w.parcel) return true;
        return false;
    };
    ASSERT_TRUE(has(l, 0)) << "the loop meets the junction";
    const int32_t before = s.near_link_count;
    look_ahead();
    ASSERT_EQ(s.near_link_count, before + 1) << "the road after the loop";
    EXPECT_TRUE(has(b, before));
    EXPECT_EQ(s.near_links[before].end_flag, 3) << "entered at its first point";
}

TEST_F(RouteLinks, TheLookAheadStopsAt99LinksAndWithoutARoute) {
    at_node_after(0);
    look_ahead();
    EXPECT_EQ(st().near_link_count, 4) << "no route";
    plan({street(0), street(1), street(2), street(3), street(4)});
    at_node_after(0);
    for (int32_t k = 4; k < 98; ++k) st().near_links[k] = st().near_links[0];
    st().near_link_count = 98;
    look_ahead();
    EXPECT_EQ(st().near_link_count, 99);
    EXPECT_EQ(st().near_links[98].link, street(2).link);
    look_ahead();
    EXPECT_EQ(st().near_link_count, 99) << "full";
}

TEST_F(RouteLinks, NextRouteLinksAfterTheCurrentRoad) {
    plan({street(0), level2(street(1)), street(2), level2(street(3)), street(4)});
    int16_t n = -1;
    int16_t links[GVM_LOC_ROUTE_LINKS_AHEAD] = {};
    uint32_t parcels[GVM_LOC_ROUTE_LINKS_AHEAD] = {};
    const auto ref = [&](const route_link& l) {
        return gvm_mdb_link_ref{static_cast<uint16_t>(l.link), 0, 0, l.parcel};
    };
    ASSERT_EQ(gvm_loc_next_route_links(&ctx_, ref(street(1)), &n, links, parcels), 1);
    ASSERT_EQ(n, 3) << "the current road found by its level-2 item";
    EXPECT_EQ(links[0], street(2).link);
    EXPECT_EQ(links[1], level2(street(3)).link);
    EXPECT_EQ(parcels[1], level2(street(3)).parcel);
    EXPECT_EQ(gvm_loc_is_route_link(ref(street(3)), n, links, parcels), 1) << "at level 2";
    EXPECT_EQ(gvm_loc_is_route_link(ref(street(4)), n, links, parcels), 1) << "at level 1";
    EXPECT_EQ(gvm_loc_is_route_link(ref(street(1)), n, links, parcels), 0);
    EXPECT_EQ(gvm_loc_is_route_link({999, 0, 0, street(1).parcel}, n, links, parcels), 0) << "cannot be read";
    EXPECT_EQ(gvm_loc_find_route_link(0, nullptr, n, links, parcels), -1);
    gvm_rp_state_of(&ctx_)->view.present = 0;
    EXPECT_EQ(gvm_loc_next_route_links(&ctx_, ref(street(1)), &n, links, parcels), 0);
}

}  // namespace
