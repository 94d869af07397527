// The demonstration drive on the demo route of the demo city: the bands of
// the speeds, a whole drive along the ring (the via point's leg passed, the
// end with 13 and 13 at once after it, the drive flags, the car put back at
// the stop), the jumping band from step to step to the destination, and the
// way back from it onto the route's links.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/geometry/trigonometry.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/drive/drive_shape.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/drive/drive_fixture.h"

namespace drive_test {
namespace {

class SimDrive : public city_suite {
  protected:
    // Steps at a speed until the drive answers other than 0 (at most
    // limit); the steps made.
    int32_t run(int32_t speed, int32_t metres, int32_t limit, int32_t* result) {
        int32_t n = 0;
        *result = 0;
        while (n < limit && *result == 0) {
            int32_t band = -5;
            *result = gvm_rg_demo_step(speed, metres, &band);
            ++n;
            if (*result != -1) {
                EXPECT_EQ(band, gvm_rg_demo_speed_band(speed));
            }
        }
        return n;
    }
    uint32_t flag_of(int32_t leg, int32_t item) {
        const gvm_rp_item* it = gvm_rg_drive_item(&ctx_, leg, item);
        return it ? (it->time_word & GVM_RG_DRIVE_FLAG_BITS) >> GVM_RG_DRIVE_FLAG_SHIFT : 99;
    }
};

TEST_F(SimDrive, SpeedsGiveTheirBandsAndBadArgumentsFail) {
    ASSERT_EQ(gvm_rg_demo_start(), 0);
    const std::pair<int32_t, int32_t> rows[] = {{29, 0}, {30, 1}, {99, 2}, {100, 3}, {0, -1}, {601, -1}};
    for (auto [speed, band] : rows) {
        int32_t out = -9;
        const int32_t r = gvm_rg_demo_step(speed, 10, &out);
        if (band < 0) {
            EXPECT_EQ(r, -1) << speed;
            EXPECT_EQ(out, -9) << speed;
        } else {
            EXPECT_EQ(r, 0) << speed;
            EXPECT_EQ(out, band) << speed;
        }
    }
    EXPECT_EQ(gvm_rg_demo_step(30, 10, nullptr), -1);
    int32_t band = 0, leg = 0, item = 0;
    EXPECT_EQ(gvm_rg_demo_get_progress(&ctx_, &band, &leg, &item), 0);
    EXPECT_EQ(band, 3);
    EXPECT_EQ(gvm_rg_demo_get_progress(&ctx_, nullptr, &leg, &item), -1);
}

TEST_F(SimDrive, ADriveAlongTheRingPassesTheViaAndEndsOnTheDestination) {
    const int32_t sx = nav_.car.x = 410000000, sy = nav_.car.y = 81000000;
    nav_.car.heading = 33;
    ASSERT_EQ(gvm_rg_demo_start(), 0);
    EXPECT_EQ(g().drive.step_counter, 1);
    EXPECT_TRUE(g().itinerary.open);
    int32_t r = 0;
    bool via_seen = false;
    int32_t steps = 0;
    gvm_point last{};
    // The demo route runs 150 km: 100 m a step keeps the test short.
    while (steps < 5000) {
        int32_t band = 0;
        r = gvm_rg_demo_step(99, 100, &band);
        ++steps;
        if (r != 0) break;
        // Each step moves the car about 10 m along the route.
        if (steps > 1) {
            const int32_t d = gvm_geo_distance(last.x, last.y, nav_.car.x, nav_.car.y);
            EXPECT_LE(d, 103) << steps;
        }
        last = {nav_.car.x, nav_.car.y};
        EXPECT_EQ(nav_.car.speed, 99u);
        if (gvm_rp_leg_state(header().legs[0]) == GVM_RP_LEG_PASSED && !via_seen) {
            via_seen = true;
            EXPECT_EQ(g().drive.leg, 1);
        }
    }
    ASSERT_EQ(r, 13) << "after " << steps << " steps";
    EXPECT_TRUE(via_seen);
    gvm_rg_compute_route_totals(&ctx_);
    const double route_m = g().route_total_length;
    EXPECT_GT(steps, route_m / 100 * 0.9);
    EXPECT_LT(steps, route_m / 100 * 1.1);
    EXPECT_EQ(nav_.car.x, header().legs[1].end_x);
    EXPECT_EQ(nav_.car.y, header().legs[1].end_y);
    EXPECT_EQ(g().ring.leg_count, 0);
    int32_t band = 0;
    EXPECT_EQ(gvm_rg_demo_step(99, 100, &band), 13);
    // Every item of the route was driven: flagged 1 or 2.
    for (uint32_t leg = 0; leg < header().leg_count; ++leg)
        for (uint32_t i = 0; i < gvm_rp_leg_item_count(header().legs[leg]); ++i)
            EXPECT_NE(flag_of(static_cast<int32_t>(leg), static_cast<int32_t>(i)), 0u) << leg << " " << i;
    EXPECT_EQ(gvm_rp_leg_state(header().legs[1]), GVM_RP_LEG_PASSED);
    // The stop puts the car back and clears the flags.
    EXPECT_EQ(gvm_rg_demo_stop(), 0);
    EXPECT_EQ(nav_.car.x, sx);
    EXPECT_EQ(nav_.car.y, sy);
    EXPECT_EQ(nav_.car.heading, 33);
    EXPECT_EQ(nav_.car.speed, 0u);
    EXPECT_EQ((nav_.car.flags & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT, 3u);
    EXPECT_EQ(g().drive.speed_band, GVM_RG_DEMO_IDLE);
    EXPECT_FALSE(g().itinerary.open);
    EXPECT_EQ(flag_of(0, 0), 0u);
    EXPECT_EQ(gvm_rp_leg_state(header().legs[0]), 0u);
}

TEST_F(SimDrive, TheJumpingBandGoesFromStepToStepToTheDestination) {
    ASSERT_EQ(gvm_rg_demo_start(), 0);
    int32_t r = 0;
    const int32_t n = run(120, 10, 500, &r);
    ASSERT_EQ(r, 13);
    // From the start each step jumps to the next itinerary step.
    gvm_rg_itinerary_cursor* c = &g().itinerary;
    const std::vector<gvm_rg_itinerary_step> steps = forward_steps(c);
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(n, static_cast<int32_t>(steps.size()) - 1);
    EXPECT_EQ(nav_.car.x, steps.back().x);
    EXPECT_EQ(nav_.car.y, steps.back().y);
    EXPECT_EQ(gvm_rp_leg_state(header().legs[0]), GVM_RP_LEG_PASSED);
    int32_t band = 0, leg = 0, item = 0;
    ASSERT_EQ(gvm_rg_demo_get_progress(&ctx_, &band, &leg, &item), 0);
    EXPECT_EQ(band, 3);
    EXPECT_EQ(leg, steps.back().first_leg);
    EXPECT_EQ(item, steps.back().first_item);
}

TEST_F(SimDrive, FromTheJumpingBandBackOntoTheRoutesLinks) {
    ASSERT_EQ(gvm_rg_demo_start(), 0);
    int32_t r = 0;
    run(30, 10, 20, &r);
    ASSERT_EQ(r, 0);
    int32_t band = 0;
    ASSERT_EQ(gvm_rg_demo_step(100, 10, &band), 0);
    ASSERT_EQ(gvm_rg_demo_step(100, 10, &band), 0);
    const gvm_rp_item* it = gvm_rg_drive_item(&ctx_, g().drive.leg, g().drive.position);
    ASSERT_NE(it, nullptr);
    // Back below 100 km/h: the car is on a link of the ring's front, near
    // where it jumped to, and drives on.
    ASSERT_EQ(gvm_rg_demo_step(50, 10, &band), 0);
    EXPECT_EQ(band, 2);
    const gvm_rg_ring_entry* f = gvm_rg_ring_front(&g().ring);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(nav_.car.link, gvm_rg_ring_link(*f));
    EXPECT_EQ(nav_.car.parcel, f->parcel);
    EXPECT_EQ(g().drive.speed_band, 2);
    run(50, 10, 50, &r);
    EXPECT_EQ(r, 0);
}

TEST_F(SimDrive, WithoutARouteInTheRing) {
    g().ring.leg_count = 0;
    EXPECT_EQ(gvm_rg_demo_start(), 13);
    int32_t band = 0;
    EXPECT_EQ(gvm_rg_demo_step(30, 10, &band), 13);
    EXPECT_EQ(band, 1);
}

}  // namespace
}  // namespace drive_test
