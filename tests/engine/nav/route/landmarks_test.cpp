// The landmark table of the level-2 searches on the country network of 10^4
// links: routes planned with its bounds cost exactly what they cost on the
// straight-line estimate alone while the searches take far fewer labels;
// the table is made again for another weighting and forgotten with the map
// buffer it lived in; a network over the budget keeps the straight-line
// estimate, and is not read again for every calculation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/route/landmarks.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "country_fixture.h"
#include "tools/mapbuild/lib/country.h"
#include "tools/routeplan/lib/route_explain.h"
#include "tools/routeplan/lib/route_oracle.h"

namespace {

constexpr uint32_t k_buffer = 4u << 20;

class Landmarks : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = country_fixture_write("route_landmarks");
    }
    static void TearDownTestSuite() {
        country_fixture_remove(dir_);
    }
    void SetUp() override {
        buffer_.resize((gvm_mdb_fixed_size() + k_buffer) / 8 + 2);
        open_map();
        block_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        ctx_.route_state = block_.data();
        ctx_.route_request = &request_;
        ctx_.map_data_size = k_buffer;
        gvm_sys_set_app_context(&ctx_);
        ASSERT_EQ(gvm_rp_init(&ctx_), 0);
    }
    void TearDown() override {
        gvm_rp_release(&ctx_);
        gvm_sys_set_app_context(nullptr);
        gvm_mdb_release_buffer();
    }
    void open_map() {
        folder_ = dir_->string();
        gvm_mdb_context m{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_.c_str()};
        ASSERT_EQ(gvm_mdb_open(&m), 0);
    }
    gvm_rp_state& st() { return *gvm_rp_state_of(&ctx_); }
    int32_t plan(const routeplan_leg& leg, uint32_t option) {
        request_ = {};
        request_.start_x = leg.start_x;
        request_.start_y = leg.start_y;
        request_.points[0] = {leg.dest_x, leg.dest_y};
        request_.point_count = 1;
        request_.route_option = option;
        st().planner.totals = {};
        return gvm_rp_calculate_route(&request_);
    }
    std::vector<routeplan_leg> legs(int32_t count, int32_t min_km, int32_t max_km, uint32_t seed) {
        std::mt19937 rng(seed);
        std::vector<routeplan_leg> out;
        routeplan_leg leg;
        while (static_cast<int32_t>(out.size()) < count && routeplan_pick_leg(rng, min_km, max_km, &leg))
            out.push_back(leg);
        EXPECT_EQ(static_cast<int32_t>(out.size()), count);
        return out;
    }
    // The route's cost on level 1 as the oracle weighs it.
    int64_t route_cost(route_oracle& oracle, uint32_t option) {
        const gvm_rp_item* items = gvm_rp_leg_items(st(), 0);
        const route_oracle_result r =
            oracle.recost(items, static_cast<int32_t>(gvm_rp_leg_item_count(st().view.header.legs[0])), option);
        EXPECT_TRUE(r.connected);
        return r.cost;
    }
    // No table from now on under this map buffer and weighting, as after a
    // network that did not fit.
    void refuse_table(uint32_t weighting) {
        gvm_rp_free_landmarks(&ctx_);
        st().landmark_refused = weighting + 1;
        st().landmark_refused_serial = gvm_mdb_open_serial();
    }

    static inline std::filesystem::path* dir_ = nullptr;
    std::string folder_;
    std::vector<uint64_t> buffer_, block_;
    gvm_route_request request_{};
    gvm_app_context ctx_{};
};

TEST_F(Landmarks, BoundsCostNoRouteAnythingAndSaveMostOfTheSearch) {
    const std::vector<routeplan_leg> l = legs(8, 60, 150, 7);
    // The network around the first start (the map's default position lies
    // off the level-2 roads).
    ASSERT_EQ(gvm_rp_prepare_landmarks(&ctx_, 1, l[0].start_x, l[0].start_y), 0);
    const gvm_rp_landmark_info info = gvm_rp_landmark_state(&ctx_);
    EXPECT_GE(info.landmarks, GVM_RP_LANDMARKS_MIN);
    EXPECT_LE(info.landmarks, GVM_RP_LANDMARKS_MAX);
    EXPECT_GT(info.parcels, 1) << "the table spans the parcels the borders join";
    EXPECT_LE(info.bytes, k_buffer / GVM_RP_LANDMARK_BUDGET_SHARE);

    route_oracle oracle(&ctx_);
    std::vector<int64_t> with_cost;
    uint64_t with_labels = 0, without_labels = 0;
    for (const routeplan_leg& leg : l) {
        ASSERT_EQ(plan(leg, 1), 0);
        with_cost.push_back(route_cost(oracle, 1));
        with_labels += st().planner.totals.stats.popped;
    }
    ASSERT_GT(gvm_rp_landmark_state(&ctx_).landmarks, 0) << "the calculations kept the table";
    refuse_table(0);
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_EQ(plan(l[i], 1), 0);
        EXPECT_EQ(gvm_rp_landmark_state(&ctx_).landmarks, 0);
        EXPECT_EQ(route_cost(oracle, 1), with_cost[i]) << "leg " << i << ": the bounds never cost a route anything";
        without_labels += st().planner.totals.stats.popped;
    }
    EXPECT_LT(with_labels, without_labels) << with_labels << " labels with the table, " << without_labels
                                               << " with the straight-line estimate";
}

TEST_F(Landmarks, TableFollowsTheWeightingAndTheMapBuffer) {
    const std::vector<routeplan_leg> l = legs(2, 20, 60, 3);
    // Made by the first level-2 search when the map was not prepared.
    ASSERT_EQ(plan(l[0], 1), 0);
    gvm_rp_landmark_info info = gvm_rp_landmark_state(&ctx_);
    ASSERT_GT(info.landmarks, 0);
    EXPECT_EQ(info.weighting, 0u);
    // The time weighting: cost row 4, time form.
    ASSERT_EQ(plan(l[1], GVM_ROUTE_OPTION_TIME), 0);
    info = gvm_rp_landmark_state(&ctx_);
    ASSERT_GT(info.landmarks, 0);
    EXPECT_EQ(info.weighting, 4u | 8u);
    // The map opened again lays the pool anew: the table is forgotten (its
    // memory is not given back to the new pool), and the next calculation
    // makes another.
    open_map();
    EXPECT_EQ(gvm_rp_landmark_state(&ctx_).landmarks, 0);
    gvm_rp_free_landmarks(&ctx_);
    ASSERT_EQ(gvm_rp_init(&ctx_), 0);
    ASSERT_EQ(plan(l[0], 1), 0);
    EXPECT_GT(gvm_rp_landmark_state(&ctx_).landmarks, 0);
}

TEST_F(Landmarks, NetworkOverTheBudgetKeepsTheStraightLineEstimate) {
    const std::vector<routeplan_leg> l = legs(3, 20, 60, 5);
    const int32_t x = l[0].start_x, y = l[0].start_y;
    // A sixteenth of 64 KB holds no table of this network.
    ctx_.map_data_size = 64u << 10;
    EXPECT_EQ(gvm_rp_prepare_landmarks(&ctx_, 1, x, y), -1);
    EXPECT_EQ(gvm_rp_landmark_state(&ctx_).landmarks, 0);
    ctx_.map_data_size = k_buffer;
    // Not read again under this map buffer and weighting: the legs are
    // planned on the straight-line estimate.
    for (const routeplan_leg& leg : l) {
        ASSERT_EQ(plan(leg, 1), 0);
        EXPECT_EQ(gvm_rp_landmark_state(&ctx_).landmarks, 0);
    }
    EXPECT_EQ(gvm_rp_prepare_landmarks(&ctx_, 1, x, y), -1);
}

}  // namespace
