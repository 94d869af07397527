// The cost model: link costs by option and class, penalty factors, turn
// penalties by driving side, the estimate and admissibility on the known
// network.
#include <climits>

#include "planner_fixture.h"

using planner_test::Planner;

namespace {

// A link record of a class, kind, length and one-way code; headings in
// 2-degree units at its start and end node.
gvm_link_entry link(uint32_t cls, uint32_t kind, uint32_t length, uint32_t oneway = 0, uint32_t h_start = 0,
                    uint32_t h_end = 0) {
    // The first word has the class from bit 0 and the kind from bit 3, the second has the length
    // from bit 5, and the third has the one-way code, the start heading from bit 16 and the end
    // heading from bit 24. Nothing is masked, so a class above 7 would spill into the kind. For
    // example, class 7 with kind 5 gives 7 | 40 = 47.
    return {cls | kind << 3, length << 5, oneway | h_start << 16 | h_end << 24};
}

// The second value is the direction flag, 0 with the link's digitisation and 1 against it, and is
// the sole difference between these two connections.
gvm_connection along() { return {2, 0, 1, 1, 1}; }
gvm_connection against() { return {2, 1, 1, 1, 1}; }

}  // namespace

TEST(LinkCost, CostsByOptionClassKindAndFactor) {
    struct row {
        const char* what;
        gvm_link_entry l;
        uint32_t factor, option, times_three;
        uint32_t cost;
    };
    // Tripling needs both bit 14 on the link and times_three in the request, and walking (option
    // 32) switches it off. The expected 3 * 937 triples the cost after rounding, so swapping the
    // two steps could change the result.
    gvm_link_entry toll = link(2, 0, 1000);
    toll.w0 |= 1u << 14;
    // 0x7FFFF is 19 bits of ones, which fill bits 5 to 23 of the length word.
    const gvm_link_entry longest = link(3, 5, 0x7FFFF);
    // Two of the values worked through: option 1 on class 0 takes off 38/128 of the length, and
    // -38000 >> 7 rounds down to -297, which leaves 703. In the last row 524287 is multiplied by
    // 64 for factor 6 and by 101 for kind 5 under option 1, giving 3388991168, which fits an
    // unsigned 32-bit value but not a signed one.
    const row rows[] = {
        {"time, class 0", link(0, 0, 1000), 0, 16, 0, 562},
        {"option 1, class 0: the shift rounds down", link(0, 0, 1000), 0, 1, 0, 703},
        {"option 8", link(0, 0, 1000), 0, 8, 0, 1000},
        {"option 32, class 7", link(7, 0, 1000), 0, 32, 0, 1000},
        {"option 32, kind 5", link(7, 5, 1000), 0, 32, 0, 11000},
        {"no flag is row 0", link(4, 0, 1000), 0, 0, 0, 1687},
        {"option 2 wins over 4", link(0, 0, 1000), 0, 6, 0, 500},
        {"factor 3 is length x 8", link(2, 0, 100), 3, 4, 0, 800},
        {"factor 7 walking is length x 128", link(2, 0, 100), 7, 32, 0, 12800},
        {"x3 on a flag-14 link", toll, 0, 16, 1, 3 * 937},
        {"x3 not while walking", toll, 0, 32, 1, 1000},
        {"x3 word clear", toll, 0, 16, 0, 937},
        {"kind 5, factor 6, longest link", longest, 6, 1, 0, 3388991168u},
    };
    gvm_app_context ctx{};
    gvm_route_request rq{};
    // The cost function reaches times_three through this pointer, so the loop can change rq in
    // place for each row.
    ctx.route_request = &rq;
    for (const row& r : rows) {
        rq.times_three = r.times_three;
        // The factor sits in the upper bits of the label's second word and works as a power of
        // two: 3 multiplies by 8, 6 by 64 and 7 by 128.
        const gvm_rp_label label{0, r.factor << GVM_LABEL_FACTOR_SHIFT};
        EXPECT_EQ(gvm_rp_link_cost(&ctx, &r.l, &label, r.option), r.cost) << r.what;
    }
    // Past 32 bits the cost holds at the largest value rather than wrapping.
    gvm_link_entry longest_toll = longest;
    // With the flag set, the last row's cost would triple to 10166973504, well past 4294967295, so
    // the result has to stop at the maximum.
    longest_toll.w0 |= 1u << 14;
    rq.times_three = 1;
    const gvm_rp_label six{0, 6u << GVM_LABEL_FACTOR_SHIFT};
    EXPECT_EQ(gvm_rp_link_cost(&ctx, &longest_toll, &six, 1), UINT32_MAX);
    EXPECT_EQ(gvm_rp_link_cost(&ctx, nullptr, nullptr, 1), 0u);
    EXPECT_EQ(gvm_rp_weigh_by_class(1000, 0, 5, 32), 11000) << "kind 5 takes column 8 whatever the column";
    EXPECT_EQ(gvm_rp_weigh_by_class(1000, 0, 0, 16), 562);
    // The weighing works on signed values and has its own ceiling: kind 5 would raise the cost, so
    // INT32_MAX must come back unchanged instead of turning negative.
    EXPECT_EQ(gvm_rp_weigh_by_class(INT32_MAX, 8, 5, 1), INT32_MAX);
}

// Arriving along a link that ends heading east-bound (its end heading points
// west, back into the link), then leaving at a chosen heading d.
TEST(LinkCost, TurnPenaltiesByDrivingSideAndOption) {
    const auto in = [](uint32_t cls, uint32_t kind = 0) { return link(cls, kind, 100, 0, 0, 90); };  // end heading 180
    // Headings are stored in halves, so only even angles can be expressed. That is why the rows
    // use 44 and 46 around the limit of 45, and 134 and 136 around the limit of 135.
    const auto out = [](uint32_t cls, int32_t d) { return link(cls, 0, 100, 0, static_cast<uint32_t>(d / 2), 0); };
    struct row {
        const char* what;
        uint32_t in_class, in_kind, out_class;
        int32_t d;
        uint32_t option;
        uint16_t side;
        uint32_t penalty;
    };
    // Option 4 shows the bare charge of 50 for a turn, since its weight there is 0. The kind-5 row
    // adds (12800 * 50) >> 7 = 5000 to it, making 5050. Left-hand traffic mirrors the rule: 90
    // becomes free and 270 costs the 64 that 90 costs otherwise.
    const row rows[] = {
        {"left turn, class 2", 2, 0, 2, 90, 1, 0, 64},
        {"left turn between class-1 links", 1, 0, 1, 90, 1, 0, 0},
        {"left turn, class 1 into class 2", 1, 0, 2, 90, 1, 0, 64},
        {"turning back", 2, 0, 2, 180, 1, 0, 129},
        {"45 is no turn", 2, 0, 2, 44, 1, 0, 0},
        {"46 is a turn", 2, 0, 2, 46, 1, 0, 64},
        {"134 is a turn", 2, 0, 2, 134, 1, 0, 64},
        {"135 is turning back", 2, 0, 2, 136, 1, 0, 129},
        {"straight on", 2, 0, 2, 0, 1, 0, 0},
        {"right turn, right-hand traffic", 2, 0, 2, 270, 1, 0, 0},
        {"left-hand traffic at 90", 2, 0, 2, 90, 1, 1, 0},
        {"left-hand traffic at 270", 2, 0, 2, 270, 1, 1, 64},
        {"time: turn unweighted", 2, 0, 2, 90, 16, 0, 45},
        {"time: turning back", 2, 0, 2, 180, 16, 0, 90},
        {"option 8: none", 2, 0, 2, 180, 8, 0, 0},
        {"walking: none", 2, 0, 2, 180, 32, 0, 0},
        {"driving side 3: none", 2, 0, 2, 180, 1, 3, 0},
        {"kind-5 incoming link weighs by column 8", 2, 5, 2, 90, 1, 0, 50 + ((12800 * 50) >> 7)},
        {"row 2 column 3 is 0", 2, 0, 2, 90, 4, 0, 50},
    };
    for (const row& r : rows)
        EXPECT_EQ(
            gvm_rp_turn_penalty(along(), in(r.in_class, r.in_kind), along(), out(r.out_class, r.d), r.option, r.side),
            r.penalty)
            << r.what;
    // Directions against the links read the other ends' headings.
    const gvm_link_entry in_rev = link(2, 0, 100, 0, 90, 0), out_rev = link(2, 0, 100, 0, 0, 45);
    EXPECT_EQ(gvm_rp_turn_penalty(against(), in_rev, against(), out_rev, 1, 0), 64u);
}

// Code 1 lets traffic run with the digitisation, 2 against it, and 3 neither way. A backward
// search steps from a link's far end to where a driver would come from, so the answers for codes 1
// and 2 swap: on a code 1 link it may take only the connection against the link.
TEST(LinkCost, OneWayCodesBySearchDirection) {
    struct row {
        uint32_t code;
        bool along_fwd, against_fwd, along_back, against_back;
    };
    const row rows[] = {{0, true, true, true, true},
                        {1, true, false, false, true},
                        {2, false, true, true, false},
                        {3, false, false, false, false}};
    for (const row& r : rows) {
        const gvm_link_entry l = link(2, 0, 100, r.code);
        EXPECT_EQ(gvm_rp_one_way_allows(1, along(), l), r.along_fwd) << r.code;
        EXPECT_EQ(gvm_rp_one_way_allows(1, against(), l), r.against_fwd) << r.code;
        EXPECT_EQ(gvm_rp_one_way_allows(0, along(), l), r.along_back) << r.code;
        EXPECT_EQ(gvm_rp_one_way_allows(0, against(), l), r.against_back) << r.code;
    }
}

// Each row: a step from one node to another in a search direction, the node
// the search came from, option and avoid flags, and whether it is allowed.
TEST_F(Planner, AdmissibilityOnTheKnownNetwork) {
    gvm_road_net_view v;
    ASSERT_EQ(gvm_rp_open_core_block(parcel(), v), 0);
    struct row {
        const char* what;
        mapbuild_xy from, to;
        // 1 is a forward search and 0 a backward one, in which from and to are in the reverse of
        // driving order.
        uint16_t direction;
        mapbuild_xy prev;  // {0, 0}: none
        uint32_t option, avoid, factor;
        int32_t allowed;
    };
    const planner_test::place& p = k_;
    // The origin is the marker for no previous place, so a row cannot name a real node at {0, 0}
    // as its prev.
    const mapbuild_xy none{0, 0};
    // Turn bans are judged in driving order. The backward step from M to S with E as the previous
    // node stands for the drive S, M, E, so it is refused just as the forward step from M to E
    // coming from S is. Factor 7 shuts a link to drivers, while walkers may still take it, at the
    // cost factor of 128 tested above.
    const row rows[] = {
        {"one-way forward along", p.S(), p.M(), 1, none, 1, 0, 0, 1},
        {"one-way forward against", p.M(), p.S(), 1, none, 1, 0, 0, 0},
        {"one-way backward against its direction", p.M(), p.S(), 0, none, 1, 0, 0, 1},
        {"one-way backward along", p.S(), p.M(), 0, none, 1, 0, 0, 0},
        {"walking ignores one-way", p.M(), p.S(), 1, none, 32, 0, 0, 1},
        {"closed link", p.S(), p.SZ(), 1, none, 1, 0, 0, 0},
        {"closed link backward", p.SZ(), p.S(), 0, none, 1, 0, 0, 0},
        {"walking takes a closed link", p.S(), p.SZ(), 1, none, 32, 0, 0, 1},
        {"walkers barred by link type and flag", p.W(), p.UW(), 1, none, 32, 0, 0, 0},
        {"drivers take that link", p.W(), p.UW(), 1, none, 1, 0, 0, 1},
        {"flag-14 link taken", p.E(), p.X(), 1, none, 1, 0, 0, 1},
        {"flag-14 link avoided", p.E(), p.X(), 1, none, 1, GVM_AVOID_FLAG14_LINKS, 0, 0},
        {"kind-4 node left", p.M(), p.E(), 1, none, 1, 0, 0, 1},
        {"kind-4 node avoided", p.M(), p.E(), 1, none, 1, GVM_AVOID_KIND4_NODES, 0, 0},
        {"other nodes not avoided", p.E(), p.M(), 1, none, 1, GVM_AVOID_KIND4_NODES, 0, 1},
        {"banned turn Q into P east", p.M(), p.E(), 1, p.S(), 1, 0, 0, 0},
        {"banned turn Q into P west", p.M(), p.W(), 1, p.S(), 1, 0, 0, 0},
        {"P straight on", p.M(), p.E(), 1, p.W(), 1, 0, 0, 1},
        {"P into Q", p.M(), p.NQ(), 1, p.W(), 1, 0, 0, 1},
        {"backward: S -> M -> E is banned", p.M(), p.S(), 0, p.E(), 1, 0, 0, 0},
        {"backward: W -> M -> E is not", p.M(), p.W(), 0, p.E(), 1, 0, 0, 1},
        {"walking ignores bans", p.M(), p.E(), 1, p.S(), 32, 0, 0, 1},
        {"factor 7 blocks", p.M(), p.E(), 1, none, 1, 0, 7, 0},
        {"factor 6 does not", p.M(), p.E(), 1, none, 1, 0, 6, 1},
        {"walking ignores factor 7", p.M(), p.E(), 1, none, 32, 0, 7, 1},
    };
    for (const row& r : rows) {
        const int32_t c = connection(v, r.from, r.to);
        // Connection 0 means the two places are not joined, so a mistaken row stops here before
        // conn uses the number.
        ASSERT_NE(c, 0) << r.what;
        const gvm_rp_label label{0, r.factor << GVM_LABEL_FACTOR_SHIFT};
        // Node 0 tells the check that nothing came before. No ban can then apply, which is why M
        // to E passes without a prev but fails when coming from S.
        const int32_t prev = r.prev == none ? 0 : node_at(v, r.prev);
        EXPECT_EQ(gvm_rp_may_take_connection(v, r.direction, r.avoid, r.option, 0, conn(v, c), &label,
                                             node_at(v, r.from), prev),
                  r.allowed)
            << r.what;
    }
}

TEST_F(Planner, TurnPenaltyToALinkAtANode) {
    gvm_road_net_view v;
    ASSERT_EQ(gvm_rp_open_core_block(parcel(), v), 0);
    const int32_t m = node_at(v, k_.M()), w = node_at(v, k_.W());
    const int32_t from_w = connection(v, k_.W(), k_.M());
    // Only the link number of this connection is passed on. The function looks for it among the
    // connections of M itself, so a number that M does not have gives no penalty.
    const gvm_connection to_nq = conn(v, connection(v, k_.M(), k_.NQ()));
    // West to east, then north: a left turn from class 2 into class 3.
    EXPECT_EQ(gvm_rp_turn_penalty_to_link(v, w, m, from_w, to_nq.link, 1, 1, 0), 64u);
    EXPECT_EQ(gvm_rp_turn_penalty_to_link(v, w, m, from_w, to_nq.link, 1, 1, 1), 0u) << "left-hand traffic";
    EXPECT_EQ(gvm_rp_turn_penalty_to_link(v, w, m, 0, to_nq.link, 1, 1, 0), 0u) << "no incoming connection";
    // This call charges nothing under option 4, although gvm_rp_turn_penalty has a charge of 50
    // for a left turn between class-2 links under the same option.
    EXPECT_EQ(gvm_rp_turn_penalty_to_link(v, w, m, from_w, to_nq.link, 4, 1, 0), 0u) << "other modes";
    EXPECT_EQ(gvm_rp_turn_penalty_to_link(v, 0, m, from_w, to_nq.link, 1, 1, 0), 0u) << "no previous node";
    EXPECT_EQ(gvm_rp_turn_penalty_to_link(v, w, m, from_w, 999, 1, 1, 0), 0u) << "no such link at the node";
}

// The steps build on one another: each changes the planner's leg or destination set and leaves the
// rest as it was, so their order matters.
TEST_F(Planner, EstimateIsZeroOnTheDestinationLink) {
    gvm_road_net_view v;
    ASSERT_EQ(gvm_rp_open_core_block(parcel(), v), 0);
    const gvm_connection to_x = conn(v, connection(v, k_.E(), k_.X()));
    gvm_rp_planner& p = pl();
    p.leg.dest_x = k_.W().x;
    p.leg.dest_y = k_.W().y;
    // The set starts empty so that the first estimates rest on the leg's destination point alone.
    p.sets[GVM_SET_DEST] = {};
    const auto d = static_cast<uint32_t>(gvm_geo_distance(k_.X().x, k_.X().y, k_.W().x, k_.W().y));
    ASSERT_GT(d, 1000u);
    struct row {
        uint32_t option, estimate;
    };
    // The factors match the class-0 costs: a distance of 1000 gives 562, 703 and 500 for options
    // 16, 1 and 2, while options 4 and 8 keep the plain distance. The product is taken in signed
    // 64 bits because d is unsigned; in 32 bits it would wrap, and the shift would not round a
    // negative value down.
    for (const row r : {row{16, (18 * d) >> 5}, row{1, d + static_cast<uint32_t>((-38 * int64_t{d}) >> 7)},
                        row{2, d + static_cast<uint32_t>((-64 * int64_t{d}) >> 7)}, row{4, d}, row{8, d}})
        EXPECT_EQ(gvm_rp_estimate_to_destination(&ctx_, v, &to_x, r.option), r.estimate) << r.option;
    // A matching link number is not enough for a zero estimate. The set must also hold an endpoint
    // that names this parcel.
    p.leg.dest_link = to_x.link;
    EXPECT_EQ(gvm_rp_estimate_to_destination(&ctx_, v, &to_x, 4), d) << "no destination endpoints yet";
    p.sets[GVM_SET_DEST].count = 1;
    p.sets[GVM_SET_DEST].entries[0].search_parcel = v.b.parcel_id;
    EXPECT_EQ(gvm_rp_estimate_to_destination(&ctx_, v, &to_x, 4), 0u) << "the destination link, kilometres away";
    // Link numbers are only unique within a parcel, so the endpoint's parcel has to match as well.
    // Without that check a search would take an equally numbered link elsewhere for the
    // destination.
    p.sets[GVM_SET_DEST].entries[0].search_parcel = v.b.parcel_id + 1;
    p.sets[GVM_SET_DEST].entries[0].x = k_.W().x;
    p.sets[GVM_SET_DEST].entries[0].y = k_.W().y;
    EXPECT_EQ(gvm_rp_estimate_to_destination(&ctx_, v, &to_x, 4), d) << "same link number in another parcel";
    // A destination point far off its road: the estimate aims at the nearer
    // of the destination link's nodes, never beyond what is left to drive.
    p.leg.dest_x = k_.X().x + 400000;
    p.leg.dest_y = k_.X().y;
    p.sets[GVM_SET_DEST].count = 2;
    // The copy also carries over the foreign search_parcel, which keeps the zero estimate out of
    // this case.
    p.sets[GVM_SET_DEST].entries[1] = p.sets[GVM_SET_DEST].entries[0];
    // The nearer node is put in the second entry, so code that looked only at the first one, at W,
    // would give the wrong distance.
    p.sets[GVM_SET_DEST].entries[1].x = k_.M().x;
    p.sets[GVM_SET_DEST].entries[1].y = k_.M().y;
    EXPECT_EQ(gvm_rp_estimate_to_destination(&ctx_, v, &to_x, 4),
              static_cast<uint32_t>(gvm_geo_distance(k_.X().x, k_.X().y, k_.M().x, k_.M().y)));
    EXPECT_EQ(gvm_rp_estimate_to_destination(&ctx_, v, nullptr, 4), 0u);
}

TEST_F(Planner, ConnectionByUpperLinkHonoursOneWay) {
    gvm_road_net_view v;
    ASSERT_EQ(gvm_rp_open_core_block(parcel(), v), 0);
    const int32_t m = node_at(v, k_.M());
    const int32_t to_e = connection(v, k_.M(), k_.E()), to_s = connection(v, k_.M(), k_.S());
    // A connection leads to a link in this parcel, and that link's record names the upper link it
    // belongs to.
    const auto upper = [&](int32_t c) { return static_cast<uint16_t>(gvm_link_upper(v.link(conn(v, c).link))); };
    ASSERT_NE(upper(to_e), 0u) << "P and Q climb a level";
    ASSERT_NE(upper(to_e), upper(to_s));
    EXPECT_EQ(gvm_rp_find_connection_by_upper_link(v, m, upper(to_e), 1), to_e);
    // The connection exists, but driving from M to S goes against Q, so the forward lookup returns
    // 0 for none. The backward lookup below may use it, because there the driver comes from S.
    EXPECT_EQ(gvm_rp_find_connection_by_upper_link(v, m, upper(to_s), 1), 0) << "Q is one-way towards M";
    EXPECT_EQ(gvm_rp_find_connection_by_upper_link(v, m, upper(to_s), 0), to_s);
    EXPECT_EQ(gvm_rp_find_connection_by_upper_link(v, 0, upper(to_e), 1), 0);
}
