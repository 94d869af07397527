// Leg endpoints on the known network: destination entries by distance to the
// nodes, the start connections by re-route mode and previous leg, link ends
// by one-way and walking rules, the sorted candidate set and candidate
// collection.
#include "engine/nav/route/leg_endpoints.h"

#include "planner_fixture.h"

using planner_test::Planner;

namespace {

mapbuild_xy plus(mapbuild_xy p, int32_t dx, int32_t dy) { return {p.x + dx, p.y + dy}; }

}  // namespace

// An end of the link counts as reached at up to 999 units: the destination set then holds that one
// node with at_node 1. From 1000 units on, both nodes of the link are entered with at_node 0. The
// rows at 999 and 1000 from W pin the two sides of that limit.
TEST_F(Planner, DestinationEntriesSnapWithinAThousandUnits) {
    gvm_road_net_view v;
    ASSERT_EQ(gvm_rp_open_core_block(parcel(), v), 0);
    const gvm_connection wm = conn(v, connection(v, k_.W(), k_.M()));
    gvm_connection first{};
    for (int32_t i = 1; i <= gvm_rp_connection_count(v); ++i)
        if (gvm_rp_connection(v, i, &first) && first.link == wm.link) break;
    // The loop above stops at the lowest-numbered connection on the link, which may run either way
    // along it. Its near and far nodes fix the order expected of a two-entry set, so the rows use
    // a and b there rather than W and M.
    const int32_t w = node_at(v, k_.W()), m = node_at(v, k_.M());
    struct row {
        const char* what;
        mapbuild_xy at;
        std::vector<int32_t> nodes;
        uint16_t at_node;
    };
    const int32_t a = first.near_node, b = first.far_node;
    const row rows[] = {
        {"999 from W", plus(k_.W(), 999, 0), {w}, 1},
        {"1000 from W", plus(k_.W(), 1000, 0), {a, b}, 0},
        {"999 from M", plus(k_.M(), -999, 0), {m}, 1},
        {"midway", plus(k_.W(), 15000, 0), {a, b}, 0},
        {"at W", k_.W(), {w}, 1},
    };
    gvm_rp_leg_request& leg = pl().leg;
    for (const row& r : rows) {
        leg.dest_link_x = r.at.x;
        leg.dest_link_y = r.at.y;
        ASSERT_EQ(gvm_rp_destination_endpoints(st(), parcel(), static_cast<int16_t>(wm.link), leg), 0) << r.what;
        const gvm_rp_endpoint_set& set = pl().sets[GVM_SET_DEST];
        ASSERT_EQ(set.count, static_cast<int16_t>(r.nodes.size())) << r.what;
        for (size_t i = 0; i < r.nodes.size(); ++i) {
            EXPECT_EQ(set.entries[i].node, r.nodes[i]) << r.what;
            EXPECT_EQ(set.entries[i].at_node, r.at_node) << r.what;
            EXPECT_EQ(set.entries[i].search_parcel, parcel()) << r.what;
        }
    }
    // A link number the parcel does not have gives GVM_RP_FAILED here, while gvm_rp_link_ends
    // answers GVM_RP_MISSING_TABLES for the same number.
    EXPECT_EQ(gvm_rp_destination_endpoints(st(), parcel(), 999, leg), GVM_RP_FAILED) << "no such link";
}

TEST_F(Planner, LinkEndsByOneWayAndWalkingRules) {
    gvm_road_net_view v;
    ASSERT_EQ(gvm_rp_open_core_block(parcel(), v), 0);
    const auto link_of = [&](mapbuild_xy from, mapbuild_xy to) { return conn(v, connection(v, from, to)).link; };
    struct row {
        const char* what;
        mapbuild_xy from, to;
        bool walking;
        mapbuild_xy A, B;
        bool has_b;
    };
    // The one-way row names the link from M to S yet expects A at S and B at M: the ends follow
    // the permitted driving direction, not the order in which the link was looked up. Rows with an
    // empty A leave the node check out.
    const row rows[] = {
        {"one-way S to M", k_.M(), k_.S(), false, k_.S(), k_.M(), false},
        {"closed S - SZ", k_.S(), k_.SZ(), false, {}, {}, false},
        {"walking on the one-way link", k_.M(), k_.S(), true, {}, {}, true},
    };
    for (const row& r : rows) {
        const int32_t link = link_of(r.from, r.to);
        // Zeroed for each row, so a b found for an earlier row cannot satisfy has_b in this one.
        int32_t A = 0, B = 0, a = 0, b = 0;
        ASSERT_EQ((r.walking ? gvm_rp_link_ends_walking : gvm_rp_link_ends)(v, link, &A, &B, &a, &b), 0) << r.what;
        EXPECT_EQ(b != 0, r.has_b) << r.what;
        // Even the closed link yields a connection a; only b is missing. A caller therefore cannot
        // tell from a alone that a link may be driven.
        ASSERT_NE(a, 0) << r.what;
        const gvm_connection ca = conn(v, a);
        EXPECT_EQ(ca.near_node, A) << r.what;
        EXPECT_EQ(ca.far_node, B) << r.what;
        if (!r.walking) {
            // A one-way link must permit a in the driving direction; the closed link, with
            // direction code 3, permits neither way and is let through by the second half.
            EXPECT_TRUE(gvm_rp_one_way_allows(1, ca, v.link(link)) || gvm_link_direction(v.link(link)) == 3) << r.what;
        }
        if (r.A.x != 0) {
            EXPECT_EQ(A, node_at(v, r.A)) << r.what;
            EXPECT_EQ(B, node_at(v, r.B)) << r.what;
        }
        // When both connections exist they are mirror images: a runs from A to B, b from B to A.
        if (b) {
            EXPECT_EQ(conn(v, b).near_node, B);
            EXPECT_EQ(conn(v, b).far_node, A);
        }
    }
    // A two-way link: a along it at its start node, b against it at its end.
    int32_t A = 0, B = 0, a = 0, b = 0;
    ASSERT_EQ(gvm_rp_link_ends(v, link_of(k_.W(), k_.M()), &A, &B, &a, &b), 0);
    // The end flag tells which way a connection runs along its link: 0 for a, which leaves the
    // link's start node, and 1 for b, which leaves its end node.
    EXPECT_EQ(conn(v, a).end_flag, 0);
    EXPECT_EQ(conn(v, b).end_flag, 1);
    EXPECT_EQ(conn(v, a).near_node, A);
    EXPECT_EQ(conn(v, b).near_node, B);
    EXPECT_EQ(gvm_rp_link_ends(v, 999, &A, &B, &a, &b), GVM_RP_MISSING_TABLES);
}

// The start on the avenue W - M; each row a re-route mode, car flag, the
// start's place and what the search leaves by.
TEST_F(Planner, StartConnectionsByModeAndPlace) {
    gvm_road_net_view v;
    ASSERT_EQ(gvm_rp_open_core_block(parcel(), v), 0);
    const gvm_connection wm = conn(v, connection(v, k_.W(), k_.M()));
    int32_t A = 0, B = 0, a = 0, b = 0;
    ASSERT_EQ(gvm_rp_link_ends(v, wm.link, &A, &B, &a, &b), 0);
    // The link may be stored from W to M or from M to W, so A can be either node. The rows are
    // built from the real x of A and B, and toward_b gives the sign: with A at the smaller x, 999
    // from A is ax + 999, otherwise ax - 999.
    int32_t ax = v.node(A).x, bx = v.node(B).x;
    const int32_t y = k_.W().y, mid = (ax + bx) / 2, toward_b = bx > ax ? 1 : -1;
    struct row {
        const char* what;
        uint32_t mode;
        uint16_t along;
        int32_t start_x;
        int16_t replan;
        uint32_t heading;
        gvm_rp_start_choice want;
    };
    // Heading 0 points along growing x, so it leads from A to B when B has the larger x, and 180
    // does when B has the smaller.
    const uint32_t heading_ab = bx > ax ? 0 : 180;
    const row rows[] = {
        {"mode 1, car along", 1, 1, mid, 0, 0, {0, a, 0, A}},
        {"mode 2, car against", 2, 0, mid, 0, 0, {0, b, 0, B}},
        {"midway: both directions", 0, 0, mid, 0, 0, {0, a, b, A}},
        {"999 from A", 0, 0, ax + 999 * toward_b, 0, 0, {1, 0, 0, A}},
        {"999 from B", 0, 0, bx - 999 * toward_b, 0, 0, {1, 0, 0, B}},
        {"1000 from A", 0, 0, ax + 1000 * toward_b, 0, 0, {0, a, b, A}},
        {"re-plan heading towards B", 0, 0, mid, 1, heading_ab, {0, a, 0, A}},
        {"re-plan heading towards A", 0, 0, mid, 1, heading_ab + 180, {0, b, 0, B}},
    };
    gvm_rp_leg_request& leg = pl().leg;
    leg.start_link = wm.link;
    leg.source = &pl().sets[GVM_SET_START];
    for (const row& r : rows) {
        // The set and the leg are shared by all rows, so the entry count and the start point are
        // put back before each call.
        pl().sets[GVM_SET_START].count = 2;
        leg.start_link_x = r.start_x;
        leg.start_link_y = y;
        gvm_rp_start_choice got{};
        ASSERT_EQ(gvm_rp_start_connections(&ctx_, v, parcel(), leg, r.mode, 1, r.replan, r.heading, r.along, &got), 0)
            << r.what;
        EXPECT_EQ(got.at_node, r.want.at_node) << r.what;
        EXPECT_EQ(got.first, r.want.first) << r.what;
        EXPECT_EQ(got.second, r.want.second) << r.what;
        EXPECT_EQ(got.node, r.want.node) << r.what;
    }
    // The last row leaves by b from B, yet the first entry still lies at A: the entries follow the
    // link's ends, not the direction chosen.
    EXPECT_EQ(pl().sets[GVM_SET_START].entries[0].x, ax) << "the first start entry takes A";
    EXPECT_EQ(pl().sets[GVM_SET_START].entries[1].x, bx);

    // A later leg whose previous leg ended at a node starts at A when that
    // leg's last item lies at A, and at B otherwise.
    std::vector<gvm_rp_item> items(1);
    // A stored route of one leg that ended at a node; with leg_index 1 the request is for the
    // second leg, so legs[0] is the previous one.
    gvm_rp_route_header h{};
    h.leg_count = 1;
    h.legs[0].end_at_node = 1;
    gvm_rp_set_leg_item_count(h.legs[0], 1);
    leg.leg_index = 1;
    // The middle of the link would give both directions if the start point decided, so at_node 1
    // below can only come from the previous leg.
    leg.start_link_x = mid;
    // The comparison with A is exact: an item 5 units off A already gives B, although A is far
    // nearer.
    for (auto [item_x, node] : {std::pair{ax, A}, {ax + 5, B}, {bx, B}}) {
        items[0] = {1, 1, 32, 0, item_x, v.node(A).y, parcel()};
        ASSERT_EQ(gvm_rp_set_route(&ctx_, &h, items.data()), GVM_RP_OK);
        gvm_rp_start_choice got{};
        ASSERT_EQ(gvm_rp_start_connections(&ctx_, v, parcel(), leg, 0, 1, 0, 0, 0, &got), 0);
        EXPECT_EQ(got.at_node, 1);
        EXPECT_EQ(got.node, node) << item_x;
    }
    // Walking on the one-way link Q: both directions are seeded.
    leg.leg_index = 0;
    // With leg_index back at 0 and no stored route, the choice rests on the link and the start
    // point again.
    gvm_rp_clear_route(&ctx_);
    leg.start_link = conn(v, connection(v, k_.S(), k_.M())).link;
    leg.start_link_x = k_.S().x;
    // 15000 units along the link from S is well beyond the 1000-unit limit, so the start is not
    // taken as lying at S.
    leg.start_link_y = k_.S().y + 15000;
    gvm_rp_start_choice got{};
    ASSERT_EQ(gvm_rp_start_connections(&ctx_, v, parcel(), leg, 0, 32, 0, 0, 0, &got), 0);
    EXPECT_NE(got.first, 0);
    EXPECT_NE(got.second, 0);
    // The same request with 1 in place of 32: the one-way rule applies again and only the
    // connection leaving S remains.
    ASSERT_EQ(gvm_rp_start_connections(&ctx_, v, parcel(), leg, 0, 1, 0, 0, 0, &got), 0);
    EXPECT_EQ(got.second, 0) << "driving: one way only";
    EXPECT_EQ(got.node, node_at(v, k_.S()));
}

TEST_F(Planner, DestinationConnectionsFollowTheOneWayCode) {
    gvm_road_net_view v;
    ASSERT_EQ(gvm_rp_open_core_block(parcel(), v), 0);
    gvm_rp_leg_request& leg = pl().leg;
    gvm_rp_endpoint_set& src = pl().sets[GVM_SET_DEST];
    leg.source = &src;
    // Fills the set with the two ends of a link in the given order. Clearing it first also drops
    // an at_node flag left by an earlier case, which would otherwise decide the answer by itself.
    const auto ends = [&](mapbuild_xy p, mapbuild_xy q) {
        src = {};
        src.count = 2;
        for (auto [i, at] : {std::pair{0, p}, {1, q}}) {
            gvm_rp_endpoint& e = src.entries[i];
            e.search_parcel = parcel();
            e.x = at.x;
            e.y = at.y;
            e.node = static_cast<uint16_t>(node_at(v, at));
        }
    };
    gvm_rp_start_choice got{};
    ends(k_.W(), k_.M());
    ASSERT_EQ(gvm_rp_destination_connections(v, parcel(), leg, &got), 0);
    EXPECT_EQ(got.first, connection(v, k_.W(), k_.M()));
    EXPECT_EQ(got.second, connection(v, k_.M(), k_.W()));
    // On a two-way link the order of the entries decides: the first connection leaves the first
    // entry's node, and the second comes back the other way.
    EXPECT_EQ(got.node, node_at(v, k_.W()));
    // Q runs S to M: the backward search may leave M towards S only.
    ends(k_.S(), k_.M());
    ASSERT_EQ(gvm_rp_destination_connections(v, parcel(), leg, &got), 0);
    EXPECT_EQ(got.first, connection(v, k_.M(), k_.S()));
    EXPECT_EQ(got.node, node_at(v, k_.M()));
    ends(k_.M(), k_.S());
    ASSERT_EQ(gvm_rp_destination_connections(v, parcel(), leg, &got), 0);
    // The entries are swapped against the case before, yet the answer is the same: on a one-way
    // link the code picks the end to search from, not the entry order.
    EXPECT_EQ(got.first, connection(v, k_.M(), k_.S()));
    // The struct is reused from the two-way case, where second was set, so this also shows that
    // the old value does not survive.
    EXPECT_EQ(got.second, 0);
    ends(k_.S(), k_.SZ());
    EXPECT_EQ(gvm_rp_destination_connections(v, parcel(), leg, &got), GVM_RP_FAILED) << "closed";
    ends(k_.W(), k_.M());
    // An entry marked as lying at its node makes the search begin at that node, here W.
    src.entries[0].at_node = 1;
    ASSERT_EQ(gvm_rp_destination_connections(v, parcel(), leg, &got), 0);
    EXPECT_EQ(got.at_node, 1);
    EXPECT_EQ(got.node, node_at(v, k_.W()));
    // The entries name the parcel they are to be searched in, and none of them names this one.
    EXPECT_EQ(gvm_rp_destination_connections(v, parcel() + 1, leg, &got), GVM_RP_FAILED) << "another parcel";
}

TEST_F(Planner, CandidateSetStaysSortedAndBounded) {
    gvm_rp_endpoint_set set{};
    // The capacity in the planner state, not the size of the entries array, decides when the set
    // is full.
    st().endpoint_capacity = 4;
    for (uint32_t key : {50u, 20u, 80u, 50u, 30u}) ASSERT_NE(gvm_rp_insert_candidate(&ctx_, set, key), nullptr);
    // 20, 30, 50, 50 (80 dropped when 30 came).
    ASSERT_EQ(set.count, 4);
    const uint32_t want[] = {20, 30, 50, 50};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(set.entries[i].cost_word, want[i]) << i;
    EXPECT_EQ(gvm_rp_insert_candidate(&ctx_, set, 51), nullptr) << "larger than the last of a full set";
    gvm_rp_endpoint* e = gvm_rp_insert_candidate(&ctx_, set, 50);
    ASSERT_NE(e, nullptr) << "equal to the last: it replaces it";
    // A new key goes before the keys equal to it: 50 enters after 30, the older 50 moves from
    // place 2 to place 3, and the one that stood last falls out.
    EXPECT_EQ(e, &set.entries[2]) << "after the last key below it";
    EXPECT_EQ(set.entries[3].cost_word, 50u);
    EXPECT_EQ(gvm_rp_insert_candidate(&ctx_, set, 1), &set.entries[0]);
    EXPECT_EQ(set.count, 4);
    set.entries[1].x = 7;
    set.entries[1].candidate_connection = 3;
    // A candidate is known only when its point and its connection both match; another connection
    // at the same point is a new one.
    EXPECT_TRUE(gvm_rp_candidate_known(set, 7, 0, 3));
    EXPECT_FALSE(gvm_rp_candidate_known(set, 7, 0, 4));
    // The rectangle includes its edges: x 10 is inside a range of 0 to 10, 11 is not.
    EXPECT_EQ(gvm_rp_point_in_rect(0, 0, 10, 10, 10, 0), 1);
    EXPECT_EQ(gvm_rp_point_in_rect(0, 0, 10, 10, 11, 0), 0);
}

TEST_F(Planner, CandidatesAroundTheStartLeaveTheWindow) {
    gvm_rp_leg_request& leg = pl().leg;
    leg.start_x = k_.M().x;
    leg.start_y = k_.M().y;
    leg.dest_x = k_.M().x + 40000000;
    leg.dest_y = k_.M().y;
    // Doubled (little network near), a window that holds W, M and E only.
    ASSERT_EQ(gvm_rp_set_search_window(&ctx_, GVM_STAGE_UP_TO_4, 22500, 12500), 1);
    gvm_rp_endpoint_set set{};
    const int32_t r = gvm_rp_collect_candidates(&ctx_, 2, GVM_STAGE_UP_TO_4, set);
    ASSERT_EQ(r, 0);
    // Leaving it: E to X, M to NQ (one-way outwards) and W to UW; not M to S.
    const int32_t want_x[] = {k_.E().x, k_.M().x, k_.W().x};
    ASSERT_EQ(set.count, 3);
    // The set is ordered by rank, so the points are sorted before comparing; only the first place
    // is checked for rank.
    std::vector<int32_t> got_x;
    for (int32_t i = 0; i < set.count; ++i) got_x.push_back(set.entries[i].x);
    std::sort(got_x.begin(), got_x.end());
    std::vector<int32_t> sorted_want(std::begin(want_x), std::end(want_x));
    std::sort(sorted_want.begin(), sorted_want.end());
    EXPECT_EQ(got_x, sorted_want);
    EXPECT_EQ(set.entries[0].x, k_.E().x) << "the class-0 expressway ranks first";
    for (int32_t i = 0; i < set.count; ++i) {
        // The sort key shares cost_word with other bits; once collecting is done its bits must be
        // zero again.
        EXPECT_EQ(set.entries[i].cost_word & GVM_RP_ENDPOINT_COST_BITS, 0u) << "keys cleared";
        EXPECT_NE(set.entries[i].candidate_connection, 0);
    }
    // Far from any road nothing is found, even after two enlargements.
    leg.start_x = k_.M().x + 3000000;
    // The destination moves along with the start, so the leg keeps its length and only the lack of
    // roads differs.
    leg.dest_x = leg.start_x + 40000000;
    EXPECT_EQ(gvm_rp_collect_candidates(&ctx_, 2, GVM_STAGE_UP_TO_4, set), GVM_RP_NO_CANDIDATE);
    EXPECT_EQ(gvm_rp_collect_candidates(&ctx_, 2, 2, set), GVM_RP_FAILED) << "a stage without candidates";
}

TEST_F(Planner, LegEndsTieToTheNearestRoads) {
    gvm_rp_leg_request& leg = pl().leg;
    // Start 2000 units north of the avenue between W and M, destination
    // 500 units south of X on the expressway.
    leg.start_x = k_.W().x + 12000;
    leg.start_y = k_.W().y + 2000;
    leg.dest_x = k_.X().x - 500;
    leg.dest_y = k_.X().y - 500;
    ASSERT_EQ(gvm_rp_build_endpoints(&ctx_, 1, 0), 0);
    gvm_road_net_view v;
    ASSERT_EQ(gvm_rp_open_core_block(parcel(), v), 0);
    EXPECT_EQ(leg.start_link, conn(v, connection(v, k_.W(), k_.M())).link);
    EXPECT_EQ(leg.start_parcel, parcel()) << "a combined parcel is level 2 already";
    // Stored shape points are quantised to the cell: a unit or two.
    EXPECT_NEAR(leg.start_link_x, leg.start_x, 2);
    EXPECT_NEAR(leg.start_link_y, k_.W().y, 2) << "projected onto the avenue";
    // The start distance runs from the projected point to M, not from the start itself and not
    // back to W.
    EXPECT_NEAR(leg.start_metres, gvm_geo_distance(leg.start_x, k_.W().y, k_.M().x, k_.M().y), 2);
    // The projected point is 12000 units from W, too far to count as at a node, so both ends of
    // the link are entered.
    EXPECT_EQ(pl().sets[GVM_SET_START].count, 2);
    EXPECT_EQ(pl().sets[GVM_SET_START].entries[1].own_parcel, parcel());
    EXPECT_EQ(leg.dest_link, conn(v, connection(v, k_.E(), k_.X())).link);
    ASSERT_EQ(pl().sets[GVM_SET_DEST].count, 1) << "500 units from X: one entry at X";
    EXPECT_EQ(pl().sets[GVM_SET_DEST].entries[0].node, node_at(v, k_.X()));
    EXPECT_EQ(pl().sets[GVM_SET_DEST].entries[0].at_node, 1);
    EXPECT_EQ(leg.source, &pl().sets[GVM_SET_START]);
    EXPECT_EQ(leg.target, &pl().sets[GVM_SET_DEST]);

    // Starting on the car's link keeps one entry at the start point.
    gvm_car_state car{};
    // The car stands on the link found above. With the flag set the start point is kept as given,
    // 2000 units off the avenue, and start_metres becomes 0 instead of the distance to M.
    car.link = leg.start_link;
    car.parcel = parcel();
    ctx_.car = &car;
    st().start_on_car_link = 1;
    ASSERT_EQ(gvm_rp_build_endpoints(&ctx_, 1, 0), 0);
    EXPECT_EQ(pl().sets[GVM_SET_START].count, 1);
    EXPECT_EQ(pl().sets[GVM_SET_START].entries[0].x, leg.start_x);
    EXPECT_EQ(leg.start_metres, 0u);
    st().start_on_car_link = 0;

    // Far from every road: no start, no destination.
    leg.start_x += 3000000;
    EXPECT_EQ(gvm_rp_build_endpoints(&ctx_, 1, 0), GVM_RP_NO_START_ROAD);
    // The start is still far from every road, yet the destination is what gets reported: its
    // failure takes precedence over that of the start.
    leg.dest_x += 3000000;
    EXPECT_EQ(gvm_rp_build_endpoints(&ctx_, 1, 0), GVM_RP_NO_DEST_ROAD);
}
