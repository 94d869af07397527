// Facility warnings ahead on a small network with cameras: the search along
// the route (too near, opposite direction, any direction, the filter, the
// reach of a class-3 road and a long straight segment), passing and
// reporting, the search in front of a car without a route, and the
// geometry tests it is made of.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/guidance/facility_ahead.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_options.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"

namespace {

using guidance_test::ray;

// The recording camera alert builder.
struct fa_alert {
    gvm_point_object camera;
    int32_t stage;
};
std::vector<fa_alert> fa_alerts;
int32_t fa_record_alert(const gvm_point_object* camera, int32_t stage, gvm_prompt_item* items, int32_t capacity) {
    fa_alerts.push_back({*camera, stage});
    if (capacity < 1) return 0;
    items[0] = gvm_prompt_phrase(static_cast<int>(900 + camera->kind));
    return 1;
}
int32_t fa_skip_kind_7(const gvm_point_object* o) { return o->kind == 7 ? 0 : 1; }

constexpr uint32_t fa_on_route = (2u << GVM_CAR_PHASE_SHIFT) | (1u << GVM_CAR_MATCH_CLASS_SHIFT);
constexpr uint32_t fa_off_route = (2u << GVM_CAR_PHASE_SHIFT) | (3u << GVM_CAR_MATCH_CLASS_SHIFT);

// The two test roads: an east-going street (road class 1) with junctions
// every 400 m, and 3 km of straight expressway (class 3) in a cell of its own.
struct fa_layout {
    guidance_test::cell_grid cells;
    mapbuild_xy street = cells.centre(0, 0);
    // 3 km from near the west edge of a level-1 cell (3.2 km wide here).
    mapbuild_xy express = {cells.x0 + 2 * cells.w + 2000, cells.centre(2, 2).y};
    mapbuild_xy on_street(double m) const { return ray(street, 0, m); }
    mapbuild_xy on_express(double m) const { return ray(express, 0, m); }
};

mapbuild_point_object fa_camera(uint32_t kind, const mapbuild_xy& at, int32_t direction, uint16_t limit = 60) {
    mapbuild_point_object o;
    o.kind = kind;
    o.at = at;
    o.direction = direction;
    o.value = limit;
    o.name = u"测速";
    return o;
}

class FacilityAhead : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const fa_layout l;
        std::vector<mapbuild_road> roads;
        roads.push_back(guidance_test::street({l.on_street(0), l.on_street(400), l.on_street(800), l.on_street(1200)},
                                              u"东街", MAPBUILD_LINK_MAIN));
        for (double m : {400.0, 800.0})
            roads.push_back(
                guidance_test::street({ray(l.on_street(m), 270, 100), l.on_street(m), ray(l.on_street(m), 90, 100)},
                                      u"横街", MAPBUILD_LINK_MAIN));
        mapbuild_road e = guidance_test::street({l.on_express(0), l.on_express(3000)}, u"快速路",
                                                MAPBUILD_LINK_MAIN | MAPBUILD_LINK_CLASS3);
        e.speed = 100;
        roads.push_back(e);
        // Along the street, eastbound cameras face 0.
        std::vector<mapbuild_point_object> cams = {
            fa_camera(1, l.on_street(40), 0),                   // too near from the start
            fa_camera(2, l.on_street(200), 0),                  // the first taken
            fa_camera(3, ray(l.on_street(300), 90, 8), 180),    // watches the other carriageway
            fa_camera(4, l.on_street(380), -1),                 // any direction
            fa_camera(7, l.on_street(600), 0),                  // the kind the filter skips
            fa_camera(10, ray(l.on_street(760), 270, 6), 0),    // beside the road, within its width
            fa_camera(11, ray(l.on_street(100), 70, 100), -1),  // 70 degrees aside of the street at 0
            fa_camera(13, l.on_express(1050), 0, 120),          // on the long segment, 1050 m in
        };
        set = new guidance_test::network_set("facility_ahead", roads, {}, cams);
    }
    static void TearDownTestSuite() {
        delete set;
        set = nullptr;
    }
    void SetUp() override {
        fa_alerts.clear();
        ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
        ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 301, reinterpret_cast<intptr_t>(&fa_record_alert)), 0);
    }
    gvm_rg_state& g() { return *gvm_rg_state_of(rc.ctx()); }
    gvm_rg_facilities& f() { return g().facilities; }

    // The route along the street (or the expressway) from its start to its end.
    void route(bool express) {
        const fa_layout l;
        mapbuild_junction_kit kit;
        kit.roads = set->roads();
        mapbuild_kit_junction j;
        j.path = express
                     ? std::vector<mapbuild_xy>{l.on_express(0), l.on_express(3000)}
                     : std::vector<mapbuild_xy>{l.on_street(0), l.on_street(400), l.on_street(800), l.on_street(1200)};
        const tb_route r = mapbuild_kit_route(kit, j, set->net());
        ASSERT_FALSE(r.legs.empty());
        ASSERT_TRUE(rc.load(r));
        ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 301, reinterpret_cast<intptr_t>(&fa_record_alert)), 0);
        rc.nav().car = {};
        ASSERT_EQ(gvm_rg_restart(rc.ctx()), 0);
    }
    // The car `m` metres along a road (0 the street, 3 the expressway),
    // heading east, on the link under it.
    void car_at(int32_t road, double m, uint32_t flags = fa_on_route) {
        const fa_layout l;
        const mapbuild_xy p = road == 0 ? l.on_street(m) : l.on_express(m);
        gvm_car_state& car = rc.nav().car;
        car.x = p.x;
        car.y = p.y;
        car.heading = 0;
        car.flags = flags;
        for (const mapbuild_net_parcel& parcel : set->net().stored) {
            if (parcel.level != 1 && parcel.role != MAPBUILD_NET_COMBINED) continue;
            for (size_t k = 1; k < parcel.links.size(); ++k) {
                const mapbuild_net_link& link = parcel.links[k];
                if (link.road != road) continue;
                for (size_t s = 0; s + 1 < link.points.size(); ++s) {
                    const int32_t a = link.points[s].x, b = link.points[s + 1].x;
                    if (p.x < std::min(a, b) || p.x >= std::max(a, b) || link.points[s].y != p.y) continue;
                    car.parcel = parcel.parcel;
                    car.link = static_cast<uint16_t>(k);
                    car.shape_index = static_cast<int16_t>(s);
                    if (b > a) car.flags |= GVM_CAR_DIRECTION;
                    return;
                }
            }
        }
        FAIL() << "no link under " << m << " m of road " << road;
    }
    // One facility update at the car as the per-fix update runs it: the car
    // position kept for the next.
    int32_t update() {
        const int32_t r = gvm_vg_update_facility_ahead(rc.ctx());
        g().last_car_x = rc.nav().car.x;
        g().last_car_y = rc.nav().car.y;
        return r;
    }
    uint32_t camera_kind() { return f().camera.x ? f().camera.kind : 0; }

    static inline guidance_test::network_set* set = nullptr;
    guidance_test::route_context rc;
};

TEST(FacilitySectors, AnglesInASectorWrapAtZeroAndMinusOneIsAny) {
    const struct {
        int32_t a, c, h, inside;
    } cases[] = {{-1, 100, 10, 1},  {90, 100, 10, 1}, {110, 100, 10, 1}, {111, 100, 10, 0}, {89, 100, 10, 0},
                 {350, 10, 30, 1},  {0, 10, 30, 1},   {40, 10, 30, 1},   {41, 10, 30, 0},   {339, 10, 30, 0},
                 {330, 340, 45, 1}, {25, 340, 45, 1}, {26, 340, 45, 0},  {360, 0, 45, 1}};
    for (const auto& t : cases)
        EXPECT_EQ(gvm_vg_angle_in_sector(t.a, t.c, t.h), t.inside) << t.a << " in " << t.c << " +- " << t.h;
    // Directions of vectors count counter-clockwise from east.
    EXPECT_EQ(gvm_vg_direction_angle(100, 0), 0);
    EXPECT_EQ(gvm_vg_direction_angle(0, 100), 90);
    EXPECT_EQ(gvm_vg_direction_angle(-100, 0), 180);
    EXPECT_EQ(gvm_vg_direction_angle(0, -100), 270);
    EXPECT_NEAR(gvm_vg_direction_angle(100, 100), 45, 1);
    // The heading sector turns the direction to the object by -90 as the
    // heading is: a car heading north (c = 0) sees an object to its north.
    gvm_point_object o{};
    o.x = 1000;
    o.y = 5000;
    EXPECT_EQ(gvm_vg_point_in_heading_sector(1000, 1000, 0, 60, &o), 1);
    EXPECT_EQ(gvm_vg_point_in_heading_sector(1000, 1000, 270, 60, &o), 0);
}

TEST(FacilitySectors, NearASegmentAlongAndAcrossIn64Bits) {
    const auto at = [](int32_t x, int32_t y) {
        gvm_point_object o{};
        o.x = x;
        o.y = y;
        return o;
    };
    const struct {
        gvm_point_object o;
        int32_t near;
    } cases[] = {
        {at(500, 0), 1},  {at(500, 875), 1}, {at(500, 876), 0}, {at(500, -874), 1}, {at(500, -875), 0},
        {at(-437, 0), 0}, {at(-436, 0), 1},  {at(1437, 0), 1},  {at(1438, 0), 0},
    };
    for (const auto& t : cases)
        EXPECT_EQ(gvm_vg_point_near_segment(&t.o, 0, 0, 1000, 0, 875), t.near) << t.o.x << "," << t.o.y;
    // A segment of 3 km of expressway: the products pass 2^31.
    const int32_t x0 = 400000000, y0 = 80000000;
    const gvm_point_object mid = at(x0 + 60000, y0 + 300);
    EXPECT_EQ(gvm_vg_point_near_segment(&mid, x0, y0, x0 + 105000, y0, 875), 1);
    const gvm_point_object aside = at(x0 + 60000, y0 + 2000);
    EXPECT_EQ(gvm_vg_point_near_segment(&aside, x0, y0, x0 + 105000, y0, 875), 0);
    EXPECT_EQ(gvm_vg_point_near_segment(&mid, x0, y0, x0, y0, 875), 0) << "a point is no segment";
}

TEST(FacilitySectors, ASegmentCrossesABoxUnlessBothEndsAreInside) {
    const struct {
        int32_t x0, y0, x1, y1, crosses;
    } cases[] = {
        {-50, 0, 50, 0, 0},         // inside throughout
        {-50, 0, 500, 0, 1},        // leaves
        {-500, 0, 50, 0, 1},        // enters
        {-500, 0, 500, 0, 1},       // crosses
        {-500, 200, 500, 200, 0},   // passes beside
        {-500, 100, 500, 100, 1},   // runs along the edge
        {-300, -100, 100, 300, 1},  // cuts a corner
        {-300, 0, 0, 300, 0},       // misses the corner
    };
    for (const auto& t : cases)
        EXPECT_EQ(gvm_rg_segment_crosses_box(0, 0, t.x0, t.y0, t.x1, t.y1, 100), t.crosses)
            << t.x0 << "," << t.y0 << " " << t.x1 << "," << t.y1;
}

TEST_F(FacilityAhead, AlongTheRouteTheNearCameraIsLeftAndTheNextOneTaken) {
    route(false);
    car_at(0, 0);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(camera_kind(), 2u) << "the camera 40 m ahead (about 1400 units) is not taken";
    EXPECT_EQ(f().pending, 1);
    EXPECT_NEAR(f().camera_distance, 200, 1);
    EXPECT_EQ(f().query_radius, 15750) << "road class 1";
    const gvm_rg_maneuver& s = g().slots[GVM_RG_SLOT_CAMERA];
    EXPECT_EQ(gvm_rg_is_camera(&s), 1);
    EXPECT_EQ(s.head.distance, f().camera_distance + 60);
    EXPECT_EQ(s.head.gap, s.head.distance);
    EXPECT_EQ(s.tail.pending_length, 30);
    const fa_layout l;
    EXPECT_NEAR(s.head.y, l.on_street(200).y, 2) << "the foot on the route";
    EXPECT_NEAR(s.head.x, l.on_street(200).x, 2);
    // Slot 4 is planned as camera stages.
    gvm_rg_queue_entry* q = nullptr;
    int32_t n = 0;
    ASSERT_EQ(gvm_vg_get_queue(rc.ctx(), &q, &n), 0);
    int32_t stages = 0;
    for (int32_t i = 0; i < n; ++i) stages += q[i].slot == GVM_RG_SLOT_CAMERA && q[i].kind == GVM_VG_KIND_CAMERA;
    EXPECT_EQ(stages, 2);
    // Switched off, or without an alert builder: nothing.
    ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 104, 0), 0);
    EXPECT_EQ(update(), -1);
    ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 104, 1), 0);
    ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 301, 0), 0);
    EXPECT_EQ(update(), -1);
}

TEST_F(FacilityAhead, PassingReportsOnceOutsideTheBoxThenTheNextCameraNeverThePassedOne) {
    route(false);
    std::vector<std::pair<double, int32_t>> results;
    std::vector<uint32_t> kinds;
    for (double m = 0; m <= 460; m += 10) {
        car_at(0, m);
        const int32_t r = update();
        results.push_back({m, r});
        if (kinds.empty() || kinds.back() != camera_kind()) kinds.push_back(camera_kind());
    }
    // Found at 0; the move from 170 m enters its 25 m box; outside the
    // passing box (45 m) from 250 m on: 1 once, then the search.
    int32_t ones = 0;
    for (const auto& [m, r] : results) {
        if (m == 0) {
            EXPECT_EQ(r, 0);
        }
        if (m > 0 && m < 250) {
            EXPECT_EQ(r, -1) << m;
        }
        if (m == 250) {
            EXPECT_EQ(r, 1);
        }
        ones += r == 1;
    }
    EXPECT_EQ(ones, 2) << "once for each camera passed (200 m and 380 m)";
    // The camera watching the other carriageway is never taken, the one of
    // any direction is, then the kind-7 camera at 600 m.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{2, 4, 7})) << "a passed camera never comes back";
}

TEST_F(FacilityAhead, TheFilterLeavesOneOutAndTheNextIsTaken) {
    route(false);
    ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 300, reinterpret_cast<intptr_t>(&fa_skip_kind_7)), 0);
    car_at(0, 430);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(camera_kind(), 10u);
    EXPECT_NEAR(f().camera_distance, 330, 1);
    // Without the filter the kind-7 camera comes first.
    ASSERT_EQ(gvm_rg_set_option(rc.ctx(), 300, 0), 0);
    ASSERT_EQ(gvm_rg_restart(rc.ctx()), 0);
    car_at(0, 430);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(camera_kind(), 7u);
}

TEST_F(FacilityAhead, AClass3RoadSearches38500UnitsAndFindsTheCameraOnItsLongSegment) {
    route(true);
    car_at(3, 0);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(f().query_radius, 38500);
    EXPECT_EQ(camera_kind(), 13u) << "1050 m ahead on one straight segment of 3 km";
    EXPECT_EQ(f().camera.value, 120);
    EXPECT_NEAR(f().camera_distance, 1050, 2);
    // 1050 m ahead is beyond a class-1 road's reach: found only nearer.
    EXPECT_EQ(gvm_vg_facility_radius(1), 15750);
    EXPECT_EQ(gvm_vg_facility_radius(2), 22750);
    EXPECT_EQ(gvm_vg_facility_radius(3), 38500);
}

TEST_F(FacilityAhead, WithoutARouteOnlyTheCameraAheadIsTaken) {
    // No route: the sector in front of the car.  The camera 100 m ahead and
    // the one 100 m away 70 degrees to the left are at the same distance.
    car_at(0, 100, fa_off_route);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(camera_kind(), 2u);
    EXPECT_EQ(f().pending, 1);
    EXPECT_EQ(g().slots[GVM_RG_SLOT_CAMERA].tail.pending_length, 1050);
    EXPECT_EQ(g().slots[GVM_RG_SLOT_CAMERA].tail.junction_index, -1);
    // Heading north, only the one aside lies in front (60 degrees each side).
    rc.nav().car.heading = 70;
    g().facilities.camera_distance = GVM_VG_CAMERA_NONE;
    std::memset(&g().facilities.camera, 0, sizeof g().facilities.camera);
    g().facilities.pending = 0;
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(camera_kind(), 11u);
}

TEST_F(FacilityAhead, TheEngineWarnsOfEachCameraInTurnAlongTheRoute) {
    route(false);
    std::vector<uint32_t> kinds;
    for (double m = 0; m <= 1150; m += 10) {
        car_at(0, m);
        ASSERT_EQ(gvm_rg_update_on_position(rc.ctx()), 0) << m;
        const uint32_t k = camera_kind();
        if (k && (kinds.empty() || kinds.back() != k)) kinds.push_back(k);
        const gvm_rg_maneuver& s = g().slots[GVM_RG_SLOT_CAMERA];
        if (gvm_rg_is_camera(&s)) {
            const fa_layout l;
            const double ahead = (s.head.x - l.on_street(m).x) / guidance_test::units_x();
            EXPECT_NEAR(s.head.distance, ahead + 60, 3) << m << " m: slot 4 follows the car";
        }
    }
    EXPECT_EQ(kinds, (std::vector<uint32_t>{2, 4, 7, 10}));
}

TEST_F(FacilityAhead, WithoutARouteTheEngineKeepsSlot4AtTheStraightDistance) {
    car_at(0, 100, fa_off_route);
    ASSERT_EQ(gvm_rg_update_on_position(rc.ctx()), 0);
    ASSERT_EQ(camera_kind(), 2u);
    const gvm_rg_maneuver& s = g().slots[GVM_RG_SLOT_CAMERA];
    EXPECT_NEAR(s.head.distance, 100 + 60, 1);
    EXPECT_EQ(f().camera_distance, s.head.distance);
    car_at(0, 150, fa_off_route);
    ASSERT_EQ(gvm_rg_update_on_position(rc.ctx()), 0);
    EXPECT_NEAR(s.head.distance, 50 + 60, 1);
    // Only the camera is announced, by the alert builder.
    gvm_prompt_item items[8]{};
    int16_t slot = -1;
    EXPECT_EQ(gvm_vg_get_current_prompt(rc.ctx(), 0, 8, items, &slot), 1);
    EXPECT_EQ(slot, GVM_RG_SLOT_CAMERA);
    ASSERT_EQ(fa_alerts.size(), 1u);
    EXPECT_EQ(fa_alerts[0].camera.kind, 2u);
}

TEST_F(FacilityAhead, ARecomputeDoesNotAnnounceAgainWhatWasJustSaid) {
    route(false);
    car_at(0, 0);
    ASSERT_EQ(gvm_rg_update_on_position(rc.ctx()), 0);
    ASSERT_EQ(camera_kind(), 2u);
    // Driving on, the prompts are asked on every fix until the camera's
    // first stage has been said.
    gvm_prompt_item items[12]{};
    for (double m = 10; m < 180 && fa_alerts.empty(); m += 10) {
        car_at(0, m);
        ASSERT_EQ(gvm_rg_update_on_position(rc.ctx()), 0);
        for (int32_t i = 0; i < 3; ++i) gvm_vg_get_current_prompt(rc.ctx(), 0, 12, items, nullptr);
    }
    ASSERT_EQ(fa_alerts.size(), 1u);
    EXPECT_EQ(fa_alerts[0].stage, GVM_VG_ALERT_EARLY);
    // After the settings change the list is rebuilt, and nothing that was
    // due is said again.
    ASSERT_EQ(gvm_rg_recompute(rc.ctx()), GVM_RG_OK);
    ASSERT_EQ(camera_kind(), 2u);
    EXPECT_EQ(gvm_vg_get_current_prompt(rc.ctx(), 0, 12, items, nullptr), 0);
    EXPECT_EQ(fa_alerts.size(), 1u);
}

}  // namespace
