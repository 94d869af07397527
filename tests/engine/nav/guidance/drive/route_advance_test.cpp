// The car of the simulated drive and the no-signal advance on the junction
// kit's routes: segment headings both ways, the speed bands, the car state
// written by the drive, the drive flags cleared by a reset, and the advance
// (a begin on an accepted front or within reach of one, ticks along the
// ring to the destination, the end of the accepted stretch).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/drive/drive_shape.h"
#include "engine/nav/guidance/drive/sim_drive.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"

namespace {

constexpr uint32_t advance_matched = (2u << GVM_CAR_PHASE_SHIFT) | (1u << GVM_CAR_MATCH_CLASS_SHIFT);

int32_t advance_kind1(uint32_t kind, uint32_t) { return kind == 1 ? 1 : 0; }
int32_t advance_any(uint32_t, uint32_t) { return 1; }

TEST(SegmentHeading, BothWaysAndHeldToTheShape) {
    // East, then north, then west.
    const int32_t pts[] = {0, 0, 1000, 0, 1000, 1000, 0, 1000};
    struct row {
        uint16_t direction;
        int16_t segment;
        uint16_t heading;
    } rows[] = {
        {0, 0, 0},    {0, 1, 90},  {0, 2, 180},  // along: from point s to s + 1
        {0, 3, 180},  {0, 9, 180},               // beyond the last point: the last two points
        {1, 0, 180},  {1, 1, 270}, {1, 2, 0},    // against: from point s + 1 back to s
        {1, -4, 180},                            // below 1: the first two points
    };
    for (const row& r : rows) {
        uint16_t h = 999;
        ASSERT_EQ(gvm_rg_segment_heading(pts, 4, r.direction, r.segment, &h), 0);
        EXPECT_EQ(h, r.heading) << "direction " << r.direction << " segment " << r.segment;
    }
    const int32_t diagonal[] = {0, 0, 1000, 1000};
    uint16_t h = 0;
    ASSERT_EQ(gvm_rg_segment_heading(diagonal, 2, 0, 0, &h), 0);
    EXPECT_EQ(h, 45);
    ASSERT_EQ(gvm_rg_segment_heading(diagonal, 2, 1, 0, &h), 0);
    EXPECT_EQ(h, 225);
    EXPECT_EQ(gvm_rg_segment_heading(nullptr, 2, 0, 0, &h), -1);
    EXPECT_EQ(gvm_rg_segment_heading(pts, 4, 0, 0, nullptr), -1);
    EXPECT_EQ(gvm_rg_segment_heading(pts, 1, 0, 0, &h), -1);
}

TEST(SpeedBand, BoundsOfTheBands) {
    const std::pair<int32_t, int32_t> rows[] = {{1, 0},  {29, 0},  {30, 1},  {49, 1}, {50, 2},
                                                {99, 2}, {100, 3}, {600, 3}, {0, -1}, {601, -1}};
    for (auto [speed, band] : rows) EXPECT_EQ(gvm_rg_demo_speed_band(speed), band) << speed;
}

class RouteAdvance : public guidance_test::kit_suite {
  protected:
    gvm_rg_state& g() { return *gvm_rg_state_of(rc.ctx()); }
    gvm_rg_ring& ring() { return g().ring; }
    gvm_car_state& car() { return rc.nav().car; }
    void load(const char* name) {
        const mapbuild_kit_junction* j = kit->find(name);
        ASSERT_NE(j, nullptr) << name;
        fill(rc, *j);
        gvm_rg_demo_reset();
    }
    // The car matched on the ring's entry i, `part` of the way along its
    // first segment, and the guidance update run so that the front is there.
    void car_on(int16_t i, double part = 0) {
        const gvm_rg_ring_entry& e = *gvm_rg_ring_at(&ring(), i);
        gvm_rg_drive_shape s;
        ASSERT_TRUE(s.read(e));
        const bool along = gvm_rg_ring_direction(e) == 0;
        const int32_t a = along ? 0 : s.count() - 1, b = along ? 1 : s.count() - 2;
        car() = {};
        car().x = s.x(a) + static_cast<int32_t>((s.x(b) - s.x(a)) * part);
        car().y = s.y(a) + static_cast<int32_t>((s.y(b) - s.y(a)) * part);
        car().parcel = e.parcel;
        car().link = static_cast<uint16_t>(gvm_rg_ring_link(e));
        car().flags = advance_matched | (along ? GVM_CAR_DIRECTION : 0);
        car().shape_index = static_cast<int16_t>(along ? 0 : s.count() - 2);
        const gvm_rg_ring_entry keep = e;
        gvm_rg_update_on_position(rc.ctx());
        const gvm_rg_ring_entry* f = gvm_rg_ring_front(&ring());
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(gvm_rg_drive_same_link(*f, keep));
    }
    // Ticks of `step` from the car's position until the advance answers
    // other than 0 (at most `limit`); the answers and positions.
    int32_t tick(int32_t step, int32_t limit, std::vector<gvm_point>* track = nullptr,
                 gvm_rg_advance_accept_fn accept = advance_kind1) {
        int32_t x = car().x, y = car().y;
        for (int32_t n = 0; n < limit; ++n) {
            uint16_t h = 0;
            const int32_t r = gvm_rg_advance_on_route(step, 0, &x, &y, &h, accept);
            if (track) track->push_back({x, y});
            if (r != 0) return r;
            EXPECT_EQ(car().x, x);
            EXPECT_EQ(car().y, y);
            EXPECT_EQ(car().heading, h);
        }
        return 0;
    }
    guidance_test::route_context rc;
};

TEST_F(RouteAdvance, WithoutARouteOrCallback) {
    load("kind-1-entry");
    int32_t x = 0, y = 0;
    uint16_t h = 0;
    EXPECT_EQ(gvm_rg_advance_on_route(630, 0, &x, &y, &h, nullptr), -1);
    EXPECT_EQ(gvm_rg_advance_on_route(630, 0, nullptr, &y, &h, advance_kind1), -1);
    ring().leg_count = 0;
    EXPECT_EQ(gvm_rg_advance_on_route(630, 1, &x, &y, &h, advance_kind1), 13);
}

TEST_F(RouteAdvance, BeginsOnAnAcceptedFrontAndDrivesToTheDestination) {
    load("kind-1-entry");
    // Entry 1 is the kind-1 road east to the destination.
    ASSERT_EQ(gvm_rg_ring_kind(*gvm_rg_ring_at(&ring(), 1)), 1u);
    car_on(1, 0.1);
    const int32_t cx = car().x, cy = car().y;
    int32_t x = 0, y = 0;
    uint16_t h = 999;
    ASSERT_EQ(gvm_rg_advance_on_route(GVM_RG_ADVANCE_BEGIN_REACH, 1, &x, &y, &h, advance_kind1), 0);
    EXPECT_EQ(x, cx);
    EXPECT_EQ(y, cy);
    EXPECT_EQ(h, 0);  // east
    EXPECT_EQ(g().drive.speed_band, 1);
    EXPECT_EQ(g().drive.section, 0);
    EXPECT_EQ(car().speed, GVM_RG_ADVANCE_SPEED);
    EXPECT_EQ((car().flags & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT, 2u);

    std::vector<gvm_point> track;
    EXPECT_EQ(tick(GVM_RG_ADVANCE_STEP, 200, &track), 13);
    // Every tick moved east by the step (the road runs straight east) until
    // the last, which stopped on the destination.
    ASSERT_GE(track.size(), 10u);
    int32_t px = cx;
    for (size_t i = 0; i + 1 < track.size(); ++i) {
        EXPECT_NEAR(track[i].x - px, GVM_RG_ADVANCE_STEP, 2) << i;
        EXPECT_NEAR(track[i].y, cy, 2) << i;
        px = track[i].x;
    }
    const gvm_rg_leg_progress& end = ring().legs[ring().leg_count - 1];
    EXPECT_EQ(track.back().x, end.end_x);
    EXPECT_EQ(track.back().y, end.end_y);
    EXPECT_EQ(car().x, end.end_x);
    EXPECT_EQ(g().drive.section, 1);
}

TEST_F(RouteAdvance, BeginsBeforeAnAcceptedLinkOnlyWithinReach) {
    load("kind-1-entry");
    // The front is the kind-2 road from the south, 500 m long: from its
    // start the kind-1 road lies beyond 7000 map units, near its end within.
    car_on(0, 0.0);
    int32_t x = 0, y = 0;
    uint16_t h = 0;
    EXPECT_EQ(gvm_rg_advance_on_route(GVM_RG_ADVANCE_BEGIN_REACH, 1, &x, &y, &h, advance_kind1), -1);
    EXPECT_EQ(g().drive.speed_band, GVM_RG_DEMO_IDLE);
    car_on(0, 0.9);
    ASSERT_EQ(gvm_rg_advance_on_route(GVM_RG_ADVANCE_BEGIN_REACH, 1, &x, &y, &h, advance_kind1), 0);
    EXPECT_EQ(h, 90);  // north
    // On the refused road the section has not begun: the car goes on,
    // turns onto the accepted road and drives it to the end.
    std::vector<gvm_point> track;
    EXPECT_EQ(tick(GVM_RG_ADVANCE_STEP, 200, &track), 13);
    EXPECT_EQ(track.back().x, ring().legs[0].end_x);
    // A front that is not the car's link refuses the begin.
    car().link = static_cast<uint16_t>(car().link + 1);
    EXPECT_EQ(gvm_rg_advance_on_route(GVM_RG_ADVANCE_BEGIN_REACH, 1, &x, &y, &h, advance_kind1), -1);
}

TEST_F(RouteAdvance, ARefusedLinkAfterAnAcceptedOneEndsTheAdvance) {
    load("interchange-exit");
    ASSERT_EQ(gvm_rg_ring_kind(*gvm_rg_ring_front(&ring())), 1u);
    car_on(0, 0.1);
    int32_t x = 0, y = 0;
    uint16_t h = 0;
    ASSERT_EQ(gvm_rg_advance_on_route(GVM_RG_ADVANCE_BEGIN_REACH, 1, &x, &y, &h, advance_kind1), 0);
    std::vector<gvm_point> track;
    EXPECT_EQ(tick(GVM_RG_ADVANCE_STEP, 200, &track), 13);
    // It ended on the exit ramp, short of the route's end.
    const gvm_rg_ring_entry* f = gvm_rg_ring_front(&ring());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(gvm_rg_ring_kind(*f), 5u);
    const gvm_rg_leg_progress& end = ring().legs[0];
    EXPECT_FALSE(car().x == end.end_x && car().y == end.end_y);
}

TEST_F(RouteAdvance, StopsOnAViaPointOnceAndGoesOn) {
    load("via-mid-link");
    ASSERT_EQ(ring().leg_count, 2);
    car_on(0, 0.2);
    int32_t x = 0, y = 0;
    uint16_t h = 0;
    ASSERT_EQ(gvm_rg_advance_on_route(GVM_RG_ADVANCE_BEGIN_REACH, 1, &x, &y, &h, advance_any), 0);
    std::vector<gvm_point> track;
    EXPECT_EQ(tick(GVM_RG_ADVANCE_STEP, 200, &track, advance_any), 13);
    const gvm_rg_leg_progress& via = ring().legs[0];
    EXPECT_EQ(std::count_if(track.begin(), track.end(),
                            [&](const gvm_point& p) { return p.x == via.end_x && p.y == via.end_y; }),
              1);
    EXPECT_EQ(track.back().x, ring().legs[1].end_x);
    EXPECT_EQ(track.back().y, ring().legs[1].end_y);
}

TEST_F(RouteAdvance, ResetClearsTheDriveFlags) {
    load("via-mid-link");
    ASSERT_EQ(rc.header().leg_count, 2u);
    gvm_rg_drive_flag_item(rc.ctx(), 0, 0, GVM_RG_DRIVE_STARTED);
    gvm_rg_drive_flag_item(rc.ctx(), 1, 0, GVM_RG_DRIVE_PASSED);
    gvm_rp_state* st = gvm_rp_state_of(rc.ctx());
    st->view.header.legs[0].packed |= GVM_RP_LEG_PASSED << GVM_RP_LEG_STATE_SHIFT;
    EXPECT_EQ((rc.item(0, 0)->time_word & GVM_RG_DRIVE_FLAG_BITS) >> GVM_RG_DRIVE_FLAG_SHIFT, 1u);
    EXPECT_EQ((rc.item(1, 0)->time_word & GVM_RG_DRIVE_FLAG_BITS) >> GVM_RG_DRIVE_FLAG_SHIFT, 2u);
    const uint32_t time0 = rc.item(0, 0)->time_word & ~GVM_RG_DRIVE_FLAG_BITS;
    gvm_rg_demo_reset();
    EXPECT_EQ(rc.item(0, 0)->time_word, time0);
    EXPECT_EQ(rc.item(1, 0)->time_word & GVM_RG_DRIVE_FLAG_BITS, 0u);
    EXPECT_EQ(gvm_rp_leg_state(rc.header().legs[0]), 0u);
    EXPECT_EQ(g().drive.speed_band, GVM_RG_DEMO_IDLE);
    EXPECT_EQ(g().drive.leg, -1);
    EXPECT_EQ(g().drive.position, -1);
    EXPECT_EQ(g().drive.parcel, 0xFFFFFFFFu);
}

TEST_F(RouteAdvance, SettingTheCarWithAndWithoutARoute) {
    load("kind-1-entry");
    car_on(0, 0.5);
    gvm_rg_drive& d = g().drive;
    d.speed_band = 3;
    const uint16_t link = car().link;
    car().link = 77;
    ASSERT_EQ(gvm_rg_demo_set_car(1234, 5678, 45, 120), 0);
    EXPECT_EQ(car().x, 1234);
    EXPECT_EQ(car().heading, 45);
    EXPECT_EQ(car().speed, 120u);
    EXPECT_EQ(car().link, 77);  // jumping: the car is not put on a link
    EXPECT_EQ(car().link_kind, 0xFFFF);
    EXPECT_EQ((car().flags & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT, 2u);
    EXPECT_EQ((car().flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT, 1u);
    d.speed_band = 1;
    d.link = link;
    d.parcel = car().parcel;
    d.direction = 1;
    d.segment = 0;
    ASSERT_EQ(gvm_rg_demo_set_car(1234, 5678, 45, 40), 0);
    EXPECT_EQ(car().link, link);
    EXPECT_EQ(car().flags & GVM_CAR_DIRECTION, 0u);
    EXPECT_NE(car().flags & GVM_CAR_ROUTE_ITEM, 0u);
    EXPECT_NE(car().link_kind, 0xFFFF);
    ring().leg_count = 0;
    ASSERT_EQ(gvm_rg_demo_set_car(1, 2, 0, 0), 0);
    EXPECT_EQ((car().flags & GVM_CAR_PHASE) >> GVM_CAR_PHASE_SHIFT, 3u);
    EXPECT_EQ((car().flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT, 0u);
}

}  // namespace
