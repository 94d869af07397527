// The rules of the road in the level search, on a ladder whose links carry
// them: a one-way rung, a banned turn, a toll link, link penalties; the
// loop arrival on a one-way destination link behind the start; a start at
// a transfer node; a label reached again at equal cost.
#include "engine/nav/route/leg_endpoints.h"
#include "engine/nav/route/leg_plan.h"
#include "engine/nav/route/route_assembly.h"
#include "engine/nav/route/search_storage.h"
#include "grid_fixture.h"

namespace {

using planner_test::grid_place;

//   A ---> B ---- C       AB one-way A -> B; BE one-way E -> B;
//   |      ^      |       CF toll; no turn at E from DE into EF
//   D ---- E ---- F
struct rules_place : grid_place {
    static constexpr const char* k_name = "planner_rules";
    std::vector<mapbuild_road> roads() const {
        std::vector<mapbuild_road> r = grid_place::roads();
        r[AB].oneway = 1;
        r[BE].oneway = 2;
        r[CF].toll = true;
        return r;
    }
    mapbuild_road_options options() const {
        mapbuild_road_options o = grid_place::options();
        o.bans = {{E(), DE, EF}};
        return o;
    }
};

class Rules : public planner_test::route_on<rules_place> {};
class Ladder : public planner_test::route_on<grid_place> {};

TEST_F(Rules, PlannerAndOracleAgreeUnderEveryRule) {
    const mapbuild_xy from = grid_place::mid(k_.A(), k_.B()), to = grid_place::mid(k_.E(), k_.F());
    struct rule {
        const char* what;
        int16_t factor;  // on CF, 0 none
        uint32_t avoid;
        int64_t cost;  // -1: no route
    };
    // B -> E is against the one-way and A -> D -> E -> F turns where it may
    // not, so the route runs A -> B -> C -> F -> E: four links, two right turns.
    const rule rules[] = {
        {"one-way and ban", 0, 0, 4000},
        {"toll link doubled", 1, 0, 5000},
        {"toll link eight times", 3, 0, 11000},
        {"toll link closed", 7, 0, -1},
        {"tolls avoided", 0, GVM_AVOID_FLAG14_LINKS, -1},
    };
    for (const rule& r : rules) {
        SCOPED_TRACE(r.what);
        request_.penalty_count = 0;
        if (r.factor) penalise(0, k_.C(), k_.F(), r.factor);
        const int32_t result = plan(from, to, 4, r.avoid);
        const route_oracle_result best = oracle(from, to, 4, r.avoid);
        if (r.cost < 0) {
            EXPECT_NE(result, 0);
            EXPECT_FALSE(best.connected);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(best.cost, static_cast<uint64_t>(r.cost));
        EXPECT_EQ(st().planner_value, best.cost);
        EXPECT_EQ(nodes(), (std::vector<mapbuild_xy>{k_.B(), k_.C(), k_.F(), k_.E()}));
        EXPECT_EQ(recost(4).cost, best.cost);
    }
}

TEST_F(Rules, OneWayDestinationBehindTheStartIsReachedRoundTheBlock) {
    // Both ends on the one-way AB, the destination behind the start: the
    // first arrival (straight down AB) is refused once, the route goes
    // round B -> C -> F -> E -> D -> A and enters AB again.
    const mapbuild_xy from{k_.A().x + 30000, k_.A().y}, to{k_.A().x + 10000, k_.A().y};
    ASSERT_EQ(plan(from, to), 0);
    EXPECT_EQ(nodes(), (std::vector<mapbuild_xy>{k_.B(), k_.C(), k_.F(), k_.E(), k_.D(), k_.A(), k_.B()}));
}

TEST_F(Ladder, TransferNodeStartEndsTheStartApproachWithoutASearch) {
    gvm_rp_leg_request& leg = pl().leg;
    leg = {};
    leg.start_x = k_.B().x;
    leg.start_y = k_.B().y;
    leg.dest_x = k_.F().x;
    leg.dest_y = k_.F().y - 1;
    leg.start_link = leg.dest_link = 65535;
    ASSERT_EQ(gvm_rp_build_endpoints(&ctx_, 1, 1), 0);
    ASSERT_NE(gvm_rp_alloc_work_buffer(&ctx_), 0u);
    ASSERT_EQ(gvm_rp_run_approach(&ctx_, 1), 0);
    const gvm_rp_endpoint_set& c = pl().sets[GVM_SET_START_LINKS];
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(c.entries[0].x, k_.B().x);
    EXPECT_EQ(c.entries[0].y, k_.B().y);
    EXPECT_EQ(gvm_rp_endpoint_cost(c.entries[0]), 0u);
    EXPECT_EQ(pl().stats.popped, 0u) << "no label was taken from the heap";
    gvm_rp_free_work_buffer(&ctx_);
}

TEST_F(Ladder, LabelReachedAgainAtEqualCostKeepsItsPredecessor) {
    gvm_rp_search s;
    s.ctx = &ctx_;
    s.st = &st();
    s.stage = GVM_STAGE_DIRECT;
    s.params.option = 8;  // no turn penalties
    s.params.direction = 1;
    s.leg = &pl().leg;
    ASSERT_EQ(gvm_rp_load_parcel(&ctx_, 1, static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, k_.E().x, k_.E().y)),
                                 s.stage, s.view, &s.slot),
              0);
    const int32_t be = connection(s.view, k_.B(), k_.E()), de = connection(s.view, k_.D(), k_.E());
    const int32_t ef = connection(s.view, k_.E(), k_.F());
    gvm_rp_label* labels = gvm_rp_labels(pl(), s.slot);
    labels[be] = {1000, GVM_LABEL_CLOSED};
    labels[de] = {1000, GVM_LABEL_CLOSED};
    const int32_t e = node_at(s.view, k_.E());
    EXPECT_EQ(gvm_rp_relax(s, ef, be, e, node_at(s.view, k_.B()), 0), ef) << "opened";
    EXPECT_EQ(labels[ef].cost, 2000u);
    EXPECT_EQ(gvm_rp_relax(s, ef, de, e, node_at(s.view, k_.D()), 0), 0);
    EXPECT_EQ(gvm_rp_label_pred(labels[ef]), static_cast<uint32_t>(be)) << "an equal cost keeps the first";
    labels[de].cost = 900;
    gvm_rp_relax(s, ef, de, e, node_at(s.view, k_.D()), 0);
    EXPECT_EQ(labels[ef].cost, 1900u);
    EXPECT_EQ(gvm_rp_label_pred(labels[ef]), static_cast<uint32_t>(de)) << "a lower cost takes the new one";
}

TEST_F(Ladder, ItemsOfAShortLegAreLevelOneAndDriveTheirLinks) {
    ASSERT_EQ(plan(grid_place::mid(k_.A(), k_.B()), grid_place::mid(k_.E(), k_.F())), 0);
    const std::vector<gvm_rp_item> it = items();
    ASSERT_EQ(it.size(), 3u);
    for (const gvm_rp_item& i : it) {
        EXPECT_EQ(gvm_rp_item_level(i), 1u);
        EXPECT_EQ(gvm_rp_item_length(i), 1000u);
        EXPECT_EQ(gvm_rp_item_time(i), 720u) << "1000 m at 50 km/h";
    }
    const gvm_rp_leg& leg = header().legs[0];
    EXPECT_EQ(header().leg_count, 1u);
    EXPECT_EQ(leg.node_x, k_.A().x) << "the first link begins at A";
    EXPECT_EQ(leg.node_y, k_.A().y);
    // Both ends lie at the middles of their links: what lies ahead of the
    // start on AB is what lies behind the end on EF, one link in all.
    EXPECT_GT(leg.start_length, 0u);
    EXPECT_EQ(leg.start_length + leg.end_length, 1000u);
}

}  // namespace

// What a leg drives with both ends on one link, or at one place: a point
// routed to itself drives nothing, whether it lies inside a link or at a
// node; a few metres along the link drive those metres; a few metres back
// on a two-way link turn round on it, on a one-way link they go round the
// block.  DE is two-way, AB one-way.  The partials are measured along the
// link's shape (400 map units are 10 m of the stated length, a little more
// of the shape), so the few metres are a range.
TEST_F(Rules, LegsWithinOneLinkDriveWhatLiesBetweenTheirEnds) {
    const mapbuild_xy a = k_.A(), d = k_.D();
    struct row {
        const char* what;
        mapbuild_xy from, to;
        uint64_t least, most;  // metres driven
        uint32_t items;
    };
    const row rows[] = {
        {"a point inside a two-way link to itself", {d.x + 20000, d.y}, {d.x + 20000, d.y}, 0, 0, 1},
        {"a point inside a one-way link to itself", {a.x + 20000, a.y}, {a.x + 20000, a.y}, 0, 0, 1},
        {"a node to itself", d, d, 0, 0, 1},
        {"a point beside a node to itself", {d.x + 300, d.y}, {d.x + 300, d.y}, 0, 0, 1},
        {"10 m along a two-way link", {d.x + 20000, d.y}, {d.x + 20400, d.y}, 8, 14, 1},
        {"10 m back on a two-way link", {d.x + 20400, d.y}, {d.x + 20000, d.y}, 8, 14, 1},
        {"10 m along a one-way link", {a.x + 20000, a.y}, {a.x + 20400, a.y}, 8, 14, 1},
        // 490 m to B, round B C F E D A (5000 m), 500 m into AB again.
        {"10 m back on a one-way link", {a.x + 20400, a.y}, {a.x + 20000, a.y}, 5980, 6000, 7},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(plan(r.from, r.to), 0);
        ASSERT_EQ(header().leg_count, 1u);
        const gvm_rp_leg& leg = header().legs[0];
        const uint64_t metres = gvm_rp_leg_driven_metres(st(), leg);
        EXPECT_GE(metres, r.least);
        EXPECT_LE(metres, r.most);
        EXPECT_EQ(items().size(), r.items);
        if (r.most == 0) {
            EXPECT_EQ(st().planner_value, 0u);
            EXPECT_EQ(leg.start_x, leg.end_x);
            EXPECT_EQ(leg.start_y, leg.end_y);
            EXPECT_EQ(leg.start_point, leg.end_point);
            EXPECT_EQ(uint64_t{leg.start_length} + leg.end_length, gvm_rp_item_length(items().front()));
            // The saved route reads back as it was written.
            std::vector<uint8_t> saved(gvm_rp_saved_size(&ctx_));
            uint32_t written = 0;
            ASSERT_EQ(gvm_rp_save_route(&ctx_, 0, saved.data(), static_cast<uint32_t>(saved.size()), &written), 0);
            ASSERT_EQ(gvm_rp_load_route(&ctx_, 0, -1, saved.data(), written, nullptr), 0);
            EXPECT_EQ(gvm_rp_leg_driven_metres(st(), header().legs[0]), 0u);
            EXPECT_EQ(items().size(), 1u);
        }
    }
}

TEST_F(Rules, AViaPointAtTheStartIsALegOfNothingBeforeTheRoute) {
    const mapbuild_xy to = grid_place::mid(k_.B(), k_.C());
    for (const mapbuild_xy from : {mapbuild_xy{k_.D().x + 20000, k_.D().y}, k_.D()}) {
        SCOPED_TRACE(from.x - k_.D().x);
        ASSERT_EQ(plan(from, to), 0);
        const std::vector<mapbuild_xy> direct = nodes();
        const uint64_t metres = gvm_rp_leg_driven_metres(st(), header().legs[0]);
        request_.point_count = 2;
        request_.points[0] = {from.x, from.y};
        request_.points[1] = {to.x, to.y};
        ASSERT_EQ(gvm_rp_calculate_route(&request_), 0);
        ASSERT_EQ(header().leg_count, 2u);
        EXPECT_EQ(gvm_rp_leg_driven_metres(st(), header().legs[0]), 0u);
        EXPECT_EQ(items(0).size(), 1u);
        EXPECT_EQ(nodes(1), direct);
        EXPECT_EQ(gvm_rp_leg_driven_metres(st(), header().legs[1]), metres);
    }
}
