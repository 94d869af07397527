// Routes on the country network of 10^4 links against the oracle: random
// legs within a town's reach (the level-2 plan) are all routed and nearly
// all as cheap as the oracle's; long legs climb to level 4, every routed
// leg drives on level 1 with its items in order and its direction bits
// agreeing with its links, and a leg through two via points keeps its
// legs on from each other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "country_fixture.h"
#include "tools/mapbuild/lib/country.h"
#include "tools/routeplan/lib/route_explain.h"
#include "tools/routeplan/lib/route_oracle.h"

namespace {

// Plans routes on a generated country road network and checks them against an independent
// shortest-path search over the same map. The network is written to disk once for the suite, while
// each test opens it in a buffer of its own and sets up a fresh planner context. A test draws
// repeatable random legs, plans them through the shared request, then reads the resulting items
// back from the route state. Each plan replaces the request, so a leg's items are checked before
// the next one is planned.
class Country : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = country_fixture_write("route_country");
    }
    static void TearDownTestSuite() {
        country_fixture_remove(dir_);
    }
    void SetUp() override {
        // Held as 64-bit words so that the byte buffer is aligned to eight; the division rounds
        // down and the two extra words more than make up for it. The 4 MB on top of the fixed part
        // is the same figure given below as map_data_size, so the two have to change together.
        buffer_.resize((gvm_mdb_fixed_size() + (4u << 20)) / 8 + 2);
        folder_ = dir_->string();
        gvm_mdb_context m{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_.c_str()};
        ASSERT_EQ(gvm_mdb_open(&m), 0);
        block_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        ctx_.route_state = block_.data();
        ctx_.route_request = &request_;
        ctx_.map_data_size = 4u << 20;
        gvm_sys_set_app_context(&ctx_);
        ASSERT_EQ(gvm_rp_init(&ctx_), 0);
        oracle_ = std::make_unique<route_oracle>(&ctx_);
    }
    // Undoes SetUp from the end: the oracle was built on the context and the planner works on the
    // open map, so both go before the map buffer is released.
    void TearDown() override {
        oracle_.reset();
        gvm_rp_release(&ctx_);
        gvm_sys_set_app_context(nullptr);
        gvm_mdb_release_buffer();
    }
    gvm_rp_state& st() { return *gvm_rp_state_of(&ctx_); }
    // Only the start of each via leg is used, as a point passed on the way to the destination of
    // `leg`. Two vias give three points, and so three legs in the route header.
    int32_t plan(const routeplan_leg& leg, std::initializer_list<routeplan_leg> vias = {}) {
        request_ = {};
        request_.start_x = leg.start_x;
        request_.start_y = leg.start_y;
        int16_t n = 0;
        for (const routeplan_leg& v : vias) request_.points[n++] = {v.start_x, v.start_y};
        request_.points[n++] = {leg.dest_x, leg.dest_y};
        request_.point_count = n;
        request_.route_option = 1;
        return gvm_rp_calculate_route(&request_);
    }
    std::vector<routeplan_leg> legs(int32_t count, int32_t min_km, int32_t max_km, uint32_t seed) {
        std::mt19937 rng(seed);
        std::vector<routeplan_leg> out;
        routeplan_leg leg;
        // The fixed seed gives the same legs on every run. The loop also ends when no further leg
        // can be picked, which the count below then reports; it is an EXPECT because a gtest
        // ASSERT cannot be used in a function that returns a value.
        while (static_cast<int32_t>(out.size()) < count && routeplan_pick_leg(rng, min_km, max_km, &leg))
            out.push_back(leg);
        EXPECT_EQ(static_cast<int32_t>(out.size()), count);
        return out;
    }
    // The items of a leg are in order and each travels its link the way its
    // direction bit says: the item's node is the link's end in that direction.
    void expect_whole(uint32_t leg) {
        const gvm_rp_item* items = gvm_rp_leg_items(st(), leg);
        const auto n = static_cast<int32_t>(gvm_rp_leg_item_count(st().view.header.legs[leg]));
        ASSERT_GT(n, 0);
        EXPECT_TRUE(oracle_->recost(items, n, 1).connected) << "the items drive on level 1, one after the other";
        std::vector<int32_t> points(2 * 1024);
        for (int32_t i = 0; i < n; ++i) {
            // Items above level 2 are left out of the end point comparison; the recost above
            // covers them.
            if (gvm_rp_item_level(items[i]) > 2) continue;
            gvm_mdb_road_link rec{};
            // Goes in as the room in `points`, counted in x,y pairs, and comes back as the number
            // of pairs read.
            int32_t count = 1024;
            if (gvm_loc_read_link(static_cast<int16_t>(items[i].link), items[i].parcel, &rec, 0, points.data(),
                                  &count) != 0 ||
                count < 2)
                continue;
            const bool against = (items[i].time_word & GVM_RP_ITEM_DIRECTION) != 0;
            // Driven against its digitisation, a link ends at its first point, otherwise at its
            // last: with five points and the bit clear, k is 4 and the end is read from points[8]
            // and points[9].
            const int32_t k = against ? 0 : count - 1;
            EXPECT_EQ(points[static_cast<size_t>(2 * k)], items[i].x) << "item " << i;
            EXPECT_EQ(points[static_cast<size_t>(2 * k + 1)], items[i].y) << "item " << i;
        }
    }

    static inline std::filesystem::path* dir_ = nullptr;
    std::string folder_;
    std::vector<uint64_t> buffer_, block_;
    gvm_route_request request_{};
    gvm_app_context ctx_{};
    std::unique_ptr<route_oracle> oracle_;
};

TEST_F(Country, TownReachLegsAreRoutedAsCheaplyAsTheOracleFinds) {
    int32_t routed = 0, cheapest = 0, compared = 0;
    for (const routeplan_leg& leg : legs(20, 20, 100, 3)) {
        // Route option 1 with nothing avoided, the same option plan() sets, so that the two costs
        // are comparable.
        const route_oracle_result best = oracle_->shortest(leg.start_x, leg.start_y, leg.dest_x, leg.dest_y, 1, 0);
        const int32_t r = plan(leg);
        if (best.connected) {
            EXPECT_EQ(r, 0) << leg.start_x << " " << leg.start_y << " -> " << leg.dest_x;
        }
        if (r != 0) continue;
        ++routed;
        expect_whole(0);
        const gvm_rp_item* items = gvm_rp_leg_items(st(), 0);
        const route_oracle_result mine =
            oracle_->recost(items, static_cast<int32_t>(gvm_rp_leg_item_count(st().view.header.legs[0])), 1);
        if (!best.connected || !mine.connected) continue;
        ++compared;
        EXPECT_GE(mine.cost, best.cost) << "nothing beats the oracle";
        // Within 3% counts as cheap: against a best cost of 1000, a route of 1020 counts and one
        // of 1040 does not.
        if (static_cast<double>(mine.cost) <= 1.03 * static_cast<double>(best.cost)) ++cheapest;
    }
    EXPECT_EQ(routed, 20);
    // The share is tested in whole numbers: with 20 legs compared, 19 cheap ones pass (1900
    // against 1900) and 18 fail.
    EXPECT_GE(cheapest * 100, 95 * compared) << cheapest << " of " << compared << " within 3%";
}

TEST_F(Country, LongLegsClimbToLevelFourAndDriveWhole) {
    int32_t upper = 0;
    for (const routeplan_leg& leg : legs(5, 300, 600, 5)) {
        ASSERT_EQ(plan(leg), 0) << leg.start_x << " " << leg.start_y << " -> " << leg.dest_x << " " << leg.dest_y;
        expect_whole(0);
        const gvm_rp_item* items = gvm_rp_leg_items(st(), 0);
        bool four = false;
        // One item on level 4 or above is enough for the leg to count.
        for (uint32_t i = 0; i < gvm_rp_leg_item_count(st().view.header.legs[0]); ++i)
            four = four || gvm_rp_item_level(items[i]) >= 4;
        upper += four ? 1 : 0;
    }
    EXPECT_EQ(upper, 5) << "every leg of 300 km and more runs on level 4";
}

TEST_F(Country, LegsThroughViaPointsRunOnFromEachOther) {
    const std::vector<routeplan_leg> l = legs(3, 30, 90, 11);
    ASSERT_EQ(l.size(), 3u);
    // The route runs from the start of l[0] through the starts of l[1] and l[2] to the destination
    // of l[0], so the 30 to 90 km asked for above does not bound the legs driven here.
    ASSERT_EQ(plan(l[0], {l[1], l[2]}), 0);
    ASSERT_EQ(st().view.header.leg_count, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        expect_whole(i);
        if (i == 0) continue;
        const gvm_rp_item* before = gvm_rp_leg_items(st(), i - 1);
        const gvm_rp_item* first = gvm_rp_leg_items(st(), i);
        const gvm_rp_item& last = before[gvm_rp_leg_item_count(st().view.header.legs[i - 1]) - 1];
        // Two joins are accepted: the leg begins on the very link the last one ended on, or it
        // starts at a node whose x is that of the last item's node.
        EXPECT_TRUE((first->link == last.link && first->parcel == last.parcel) ||
                    (st().view.header.legs[i].start_at_node && st().view.header.legs[i].node_x == last.x))
            << "leg " << i << " starts where leg " << i - 1 << " ended";
    }
}

}  // namespace
