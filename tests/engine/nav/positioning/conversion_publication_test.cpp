/*
 * Exercises the conversion of a GPS fix into map coordinates, then the car state that positioning
 * publishes. The conversion tests swap the host's transform for a fake that counts its calls in
 * one shared global, so they can tell an initialisation from a conversion and force either to
 * fail. The later tests mostly write matching state directly, publish, and read the resulting flag
 * bits; others restart, reset or widen the matcher and check what is restored.
 */
#include "engine/base/geometry/trigonometry.h"
#include "host/host_block.h"
#include "positioning_fixture.h"

namespace {

// A host transform that fails its first `failures` initialisations.
struct fake_host {
    int failures = 0;
    int inits = 0;
    int converts = 0;
    // Starts at -1 so that a transform never called can be told from one called with week 0, which
    // is a real expected value below.
    int32_t week = -1;
    bool fail_convert = false;
};
fake_host g_host;

// Mode 0 initialises and any other mode converts; the week is recorded for both. The input
// coordinates are ignored and the output is constant, so expected results depend only on the
// caller's scaling and offsets.
int32_t fake_transform(uint32_t mode, int32_t, int32_t, int32_t, int32_t week, int32_t, uint32_t* ox, uint32_t* oy) {
    g_host.week = week;
    if (mode == 0) {
        ++g_host.inits;
        // The counter is raised before the comparison: with `failures` 1, the first call tests 1
        // <= 1 and fails, the second tests 2 <= 1 and succeeds.
        return g_host.inits <= g_host.failures ? -1 : 0;
    }
    ++g_host.converts;
    // Counted as a conversion but returns before writing the outputs, so the caller has only the
    // non-zero code to go by.
    if (g_host.fail_convert) return 5;
    *ox = 1024;
    *oy = 1024;
    return 0;
}

int32_t date_2008(int32_t* y, int32_t* m, int32_t* d) {
    *y = 2008, *m = 3, *d = 15;
    return 1;
}

}  // namespace

class Conversion : public Positioning {
  protected:
    void SetUp() override {
        Positioning::SetUp();
        // The global outlives each fixture, so counters and forced failures from one test would
        // leak into the next without this reset.
        g_host = {};
        ctx_.transform = fake_transform;
    }
    uint8_t ready() const { return view_[GVM_VIEW_TRANSFORM_READY_OFFSET]; }
};

TEST_F(Conversion, FixedOffsetsAndNoConversion) {
    gvm_gps_fix f = fix(400000000, 100000000, at(0));
    f.altitude = 55;
    EXPECT_EQ(gvm_loc_gps_to_map(3, &f), 0);
    // Mode 3 adds fixed offsets, 333700 along x and 237300 along y, while the raw fields keep the
    // values the fix came with. The host is not called, as the last check of this test confirms.
    EXPECT_EQ(f.x, 400333700);
    EXPECT_EQ(f.y, 100237300);
    EXPECT_EQ(f.raw_x, 400000000);
    EXPECT_EQ(f.raw_y, 100000000);
    EXPECT_EQ(f.raw_altitude, 55);
    f = fix(400000000, 100000000, at(0));
    EXPECT_EQ(gvm_loc_gps_to_map(0, &f), 0);
    EXPECT_EQ(f.x, 400000000);
    // A missing host transform is not an error: the call still returns 0 and leaves the
    // coordinates as they were. Only the null fix gives -1.
    ctx_.transform = nullptr;
    EXPECT_EQ(gvm_loc_gps_to_map(1, &f), 0) << "no host transform";
    EXPECT_EQ(f.x, 400000000);
    EXPECT_EQ(gvm_loc_gps_to_map(1, nullptr), -1);
    EXPECT_EQ(g_host.converts, 0);
}

TEST_F(Conversion, HostTransformResultIsScaledBackAndOffset) {
    gvm_loc_set_date_source(date_2008);
    gvm_gps_fix f = fix(400000000, 100000000, at(0));
    ASSERT_EQ(gvm_loc_gps_to_map(1, &f), 0);
    // The fake's 1024 comes back as 1000 after scaling, and the fixed offsets are then added: 1000
    // + 333700 = 334700 and 1000 + 237300 = 238300.
    EXPECT_EQ(f.x, 334700);
    EXPECT_EQ(f.y, 238300);
    EXPECT_EQ(g_host.week, gvm_loc_gps_week(2008, 3, 15));
    EXPECT_EQ(ready(), 1);
    // The second fix only converts, yet its week changes to 0, so the date is read again for each
    // conversion and not kept from the initialisation.
    gvm_loc_set_date_source(nullptr);
    f = fix(400000000, 100000000, at(1));
    ASSERT_EQ(gvm_loc_gps_to_map(1, &f), 0);
    EXPECT_EQ(g_host.week, 0) << "no date: 1900-01-01";
    EXPECT_EQ(g_host.inits, 1) << "initialised once";
}

TEST_F(Conversion, InitialisationIsTriedTwicePerFix) {
    g_host.failures = 1;
    gvm_gps_fix f = fix(400000000, 100000000, at(0));
    EXPECT_EQ(gvm_loc_gps_to_map(1, &f), 0) << "the second initialisation succeeds";
    EXPECT_EQ(g_host.inits, 2);
    EXPECT_EQ(f.x, 334700);

    // Clearing the byte by hand makes the next fix initialise again. With `failures` at 2, both
    // tries of that fix fail and no conversion is attempted.
    view_[GVM_VIEW_TRANSFORM_READY_OFFSET] = 0;
    g_host = {2, 0, 0, -1, false};
    f = fix(400000000, 100000000, at(1));
    EXPECT_EQ(gvm_loc_gps_to_map(1, &f), -1);
    EXPECT_EQ(g_host.inits, 2);
    EXPECT_EQ(g_host.converts, 0);
    EXPECT_EQ(ready(), 0);
    EXPECT_EQ(f.x, 400000000) << "unconverted";
    EXPECT_EQ(f.raw_x, 400000000);
    // This is the third initialisation since the counters were reset, and 3 <= 2 is false, so it
    // succeeds at the first try.
    EXPECT_EQ(gvm_loc_gps_to_map(1, &f), 0) << "the next fix initialises again";
    EXPECT_EQ(g_host.inits, 3);

    g_host.fail_convert = true;
    EXPECT_EQ(gvm_loc_gps_to_map(1, &f), -1);
    EXPECT_EQ(ready(), 0) << "a failed conversion asks for a new initialisation";
    EXPECT_EQ(gvm_loc_init(&ctx_), 0);
    g_host.fail_convert = false;
    EXPECT_EQ(gvm_loc_gps_to_map(1, &f), 0);
    // One more than the 3 counted above: the failed conversion cost exactly one new
    // initialisation, even with a positioning restart in between.
    EXPECT_EQ(g_host.inits, 4);
}

// The ready byte sits in the view, outside the state that `gvm_loc_init` resets, so a restart must
// not make the host initialise twice.
TEST_F(Conversion, ReadyByteOutlivesAPositioningRestart) {
    gvm_gps_fix f = fix(400000000, 100000000, at(0));
    ASSERT_EQ(gvm_loc_gps_to_map(1, &f), 0);
    ASSERT_EQ(gvm_loc_init(&ctx_), 0);
    ASSERT_EQ(gvm_loc_gps_to_map(1, &f), 0);
    EXPECT_EQ(g_host.inits, 1);
}

TEST_F(Conversion, LaunchersTransformLandsAFixWhereMeasured) {
    ctx_.transform = gvm_host_identity_transform;
    // Equality is exact, so scaling and offsets must cancel without a rounding error. The pair
    // 333701, 237301 lies one unit above the fixed offsets, the smallest positive remainder the
    // transform can be given.
    for (auto [x, y] : {std::pair{410600000, 81160000},
                        {216000000, 4800000},
                        {561600000, 235200000},
                        {419123457, 143000001},
                        {333701, 237301},
                        {648000000, 288000000}}) {
        gvm_gps_fix f = fix(x, y, at(0));
        ASSERT_EQ(gvm_loc_gps_to_map(1, &f), 0) << x;
        EXPECT_EQ(f.x, x);
        EXPECT_EQ(f.y, y);
    }
}

// Map units per metre at the fix, as dead reckoning and the route's ends
// use them: about 32 along y everywhere, 32 / cos(latitude) along x, the
// same south of the equator as at the mirror latitude north of it.
TEST_F(Positioning, UnitsPerMetreFollowTheFixOnBothSidesOfTheEquator) {
    struct row {
        const char* where;
        int32_t y;
        int32_t ux_min, ux_max;
    };
    // Latitudes are in 3600000 units a degree: 43.7 * 3600000 = 157320000. There 32 / cos(43.7) is
    // about 44, inside 43 to 46.
    const row rows[] = {{"43.7 N", 157320000, 43, 46},
                        {"20.4 S", -73440000, 33, 36},
                        {"43.7 S", -157320000, 43, 46},
                        {"1 S", -3600000, 31, 34}};
    for (const row& r : rows) {
        ASSERT_EQ(gvm_loc_init(&ctx_), 0);
        treat(fix(k_x0, r.y, at(0)));
        EXPECT_GE(st().units_per_meter_x, r.ux_min) << r.where;
        EXPECT_LE(st().units_per_meter_x, r.ux_max) << r.where;
        EXPECT_GE(st().units_per_meter_y, 31) << r.where;
        EXPECT_LE(st().units_per_meter_y, 33) << r.where;
        int32_t ux = 0, uy = 0;
        // The helper is asked at the mirrored, positive latitude, and the state must match it
        // exactly, not just within the row's range.
        ASSERT_EQ(gvm_geo_units_per_meter(k_x0, r.y < 0 ? -r.y : r.y, &ux, &uy), 0);
        EXPECT_EQ(st().units_per_meter_x, ux) << r.where;
        EXPECT_EQ(st().units_per_meter_y, uy) << r.where;
    }
}

TEST_F(Positioning, PublicationFlagsFollowStateAndQuality) {
    struct row {
        uint32_t state, quality;
        uint32_t phase, match_class;
    };
    nav_.car.flags = 0;
    // Quality alone picks the match class: 16 gives 1, 32 gives 2, and both 48 and 0 give 3. The
    // state picks the phase, and several states share one.
    const row rows[] = {{0, 16, 2, 1}, {1, 32, 2, 2}, {8, 48, 2, 3}, {4, 0, 1, 3}, {12, 0, 3, 3}, {7, 16, 3, 1}};
    for (const row& r : rows) {
        st().matching_state = r.state;
        st().quality = r.quality;
        gvm_loc_publish(&ctx_);
        EXPECT_EQ((nav_.car.flags >> 27) & 3, r.phase) << r.state;
        EXPECT_EQ((nav_.car.flags >> 25) & 3, r.match_class) << r.state;
    }
    st().pos.direction = 1;
    st().pos.route_item = 65535;
    gvm_loc_publish(&ctx_);
    EXPECT_TRUE(nav_.car.flags & GVM_CAR_DIRECTION);
    EXPECT_TRUE(nav_.car.flags & GVM_CAR_ROUTE_ITEM) << "65535 is not 0";
    EXPECT_TRUE(nav_.car.flags & GVM_CAR_CHAIN) << "the chains agree: bit 31 follows bit 29";
    st().pos.direction = 0;
    st().pos.route_item = 0;
    gvm_loc_publish(&ctx_);
    EXPECT_FALSE(nav_.car.flags & (GVM_CAR_DIRECTION | GVM_CAR_ROUTE_ITEM | GVM_CAR_CHAIN));
    st().quality = 48;
    gvm_loc_publish(&ctx_);
    EXPECT_EQ(gvm_loc_match_class_is_one(&ctx_), 0);
    st().quality = 16;
    gvm_loc_publish(&ctx_);
    EXPECT_EQ(gvm_loc_match_class_is_one(&ctx_), 1);
}

TEST_F(Positioning, OffRoadIsConfirmedOnTheFifthPublication) {
    st().matching_state = GVM_LOC_TRACKING;
    st().quality = GVM_LOC_ON_ROUTE;
    gvm_loc_publish(&ctx_);  // resets the confirmation count
    st().quality = GVM_LOC_OFF_ROUTE;
    // Two commits are one short of the three that confirm at once at the end of this test, so here
    // only the count of publications can set the bit.
    st().commit_count = 2;
    for (int i = 1; i <= 4; ++i) {
        gvm_loc_publish(&ctx_);
        EXPECT_FALSE(nav_.car.flags & GVM_CAR_OFFROAD) << i;
    }
    gvm_loc_publish(&ctx_);
    EXPECT_TRUE(nav_.car.flags & GVM_CAR_OFFROAD);
    st().quality = GVM_LOC_UNMATCHED;
    gvm_loc_publish(&ctx_);
    EXPECT_FALSE(nav_.car.flags & GVM_CAR_OFFROAD);
    st().quality = GVM_LOC_OFF_ROUTE;
    st().commit_count = 3;
    gvm_loc_publish(&ctx_);
    EXPECT_TRUE(nav_.car.flags & GVM_CAR_OFFROAD) << "three commits confirm at once";
}

TEST_F(Positioning, StartPublishesTheSavedCarAndResetRestartsMatching) {
    nav_.car.gyro_zero = 250;
    nav_.car.gyro_scale = 150;
    // Position, heading and odometer calibration come from the context, while the gyro values are
    // read from the car state itself and must survive the restart.
    ctx_.start_x = 410600000;
    ctx_.start_y = 81160000;
    ctx_.start_heading = 123;
    ctx_.start_calibration = 4321;
    ASSERT_EQ(gvm_loc_init(&ctx_), 0);
    EXPECT_EQ(nav_.car.x, 410600000);
    EXPECT_EQ(nav_.car.heading, 123);
    EXPECT_EQ(nav_.car.odometer_calibration, 4321u);
    EXPECT_EQ(nav_.car.gyro_zero, 250);
    EXPECT_EQ(nav_.car.gyro_scale, 150);
    EXPECT_EQ(nav_.car.offroad_link, 0xFFFFFFFFu);
    EXPECT_EQ(st().calibrated, 1u);
    EXPECT_EQ(st().fix_seq, -1);
    EXPECT_EQ(st().matching_state, GVM_LOC_STARTING);
    EXPECT_EQ(st().limits.link_search_radius, 2500);
    EXPECT_EQ(st().limits.heading_change_limit, 45);
    // Stale off-road values are planted so that the reset has something to clear; the exact
    // comparison of the flags then shows that only class 2 and phase 3 remain.
    nav_.car.offroad_distance = 99;
    nav_.car.flags = GVM_CAR_OFFROAD;
    EXPECT_EQ(gvm_loc_reset_match_state(), 1);
    EXPECT_EQ(st().matching_state, GVM_LOC_SEARCHING);
    EXPECT_EQ(st().pos.link, -1);
    EXPECT_EQ(nav_.car.offroad_distance, 0);
    EXPECT_EQ(nav_.car.flags, (2u << 25) | (3u << 27));
    gvm_app_context none{};
    EXPECT_EQ(gvm_loc_init(&none), -1);
    EXPECT_EQ(gvm_loc_init(nullptr), -1);
}

TEST_F(Positioning, CandidateModeWidensOnceAndRestores) {
    gvm_loc_road_choice entry{};
    EXPECT_EQ(gvm_loc_set_candidate_mode(&ctx_, 1, nullptr), 0);
    EXPECT_EQ(gvm_loc_set_candidate_mode(&ctx_, 1, &entry), 1);
    EXPECT_EQ(gvm_loc_set_candidate_mode(&ctx_, 1, &entry), 1);
    // 2500 * 1.5 = 3750. Had the repeated call widened again, the radius would be 5625.
    EXPECT_EQ(st().limits.link_search_radius, 3750) << "widened once";
    EXPECT_EQ(st().limits.working_radii[1], 750u);
    EXPECT_EQ(nav_.car.x, k_x0) << "entry 0 is the current road: the car stays";
    EXPECT_EQ(gvm_loc_set_candidate_mode(&ctx_, 0, nullptr), 1);
    EXPECT_EQ(st().limits.link_search_radius, 2500);
    EXPECT_EQ(st().limits.road_distance_limit, 2000);
    EXPECT_EQ(st().candidate_mode, 0);
}
