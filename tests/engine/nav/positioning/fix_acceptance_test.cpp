/*
 * Feeds sequences of fixes to positioning and checks the verdict on each, along with what it does
 * to the history, the last good position and the published car. Every fix is judged against state
 * left by the ones before it, so the order of calls and their time stamps are part of each test.
 * The last tests go below the per-fix entry and call the history, segment fitting and position
 * update directly.
 */
#include <cmath>

#include "engine/base/geometry/trigonometry.h"
#include "positioning_fixture.h"

namespace {
using V = gvm_loc_verdict;

// A point `units` from p in the direction `degrees` (counter-clockwise from east).
gvm_point step(gvm_point p, double degrees, double units) {
    // Results are rounded to whole map units, so a step along an axis has exactly the length asked
    // for, while a slanted one can be off by a fraction: 200 units at 94 degrees become -14 and
    // 200.
    const double r = degrees * 3.14159265358979 / 180.0;
    return {p.x + static_cast<int32_t>(std::lround(units * std::cos(r))),
            p.y + static_cast<int32_t>(std::lround(units * std::sin(r)))};
}
}  // namespace

TEST_F(Positioning, SatellitesStartPositioning) {
    // The last argument is the satellite count: two are refused and three are enough, both before
    // positioning has started and after.
    EXPECT_EQ(treat(fix(k_x0, k_y0, at(0), 36000, 90, 2)), V::satellites);
    EXPECT_EQ(st().started, 0u);
    EXPECT_EQ(st().fix_seq, -1) << "the history is untouched";
    EXPECT_EQ(treat(fix(k_x0 + 500, k_y0, at(1), 36000, 90, 3)), V::accepted);
    EXPECT_EQ(st().started, 1u);
    EXPECT_EQ(st().fix_seq, 0);
    EXPECT_EQ(st().matching_state, GVM_LOC_STARTING);
    EXPECT_EQ(nav_.car.x, k_x0 + 500) << "the first fix is published";
    EXPECT_EQ(nav_.car.heading, 0) << "course 90 (east) is direction 0";
    EXPECT_EQ(treat(fix(k_x0 + 900, k_y0, at(2), 36000, 90, 2)), V::satellites);
    EXPECT_EQ(st().fix_seq, 0);
}

// Live fixes one second apart, east at 200 units a second: three in a row
// are trusted.  Each row: the step to the next fix and its verdict.
TEST_F(Positioning, AcceptanceFollowsTheRunOfAgreeingFixes) {
    struct row {
        const char* what;
        double direction, units;
        uint32_t speed;
        V verdict;
    };
    // The limits are bracketed by neighbouring rows: 99 units is too short a step and 100 is not;
    // a turn of 50 degrees breaks the run and 94 - 50 = 44 does not. After a break, two more
    // agreeing fixes are untrusted before the third is accepted.
    const row rows[] = {
        {"second fix", 0, 200, 36000, V::untrusted},
        {"third", 0, 200, 36000, V::untrusted},
        {"fourth: three in a row", 0, 200, 36000, V::accepted},
        {"a step of 99 units", 0, 99, 36000, V::step},
        {"a step of 100 units", 0, 100, 36000, V::accepted},
        {"a turn of 50 degrees", 50, 200, 36000, V::untrusted},
        {"after the turn", 50, 200, 36000, V::untrusted},
        {"third after the turn", 50, 200, 36000, V::accepted},
        {"a turn of 44 degrees keeps the run", 94, 200, 36000, V::accepted},
        {"a jump of 3001 units a second", 94, 3001, 36000, V::untrusted},
        {"after the jump", 94, 200, 36000, V::untrusted},
        {"trusted again", 94, 200, 36000, V::accepted},
        {"at 5000 m/h: slow", 94, 200, 5000, V::slow},
    };
    gvm_point p{k_x0, k_y0};
    int32_t t = 0;
    ASSERT_EQ(treat(fix(p.x, p.y, at(t))), V::accepted);
    int16_t seq = st().fix_seq;
    gvm_point entered = p;
    // Each fix lies the row's step from the newest history entry.
    for (const row& r : rows) {
        // Measured from the newest history entry, not from the last fix sent: after the refused
        // 99-unit step, the 100-unit step starts again from the same point.
        p = step(entered, r.direction, r.units);
        EXPECT_EQ(treat(fix(p.x, p.y, at(++t), r.speed)), r.verdict) << r.what;
        // Untrusted fixes still enter the history, since the run of agreeing fixes is built from
        // them. Those refused as too short or too slow do not.
        const bool pushed = r.verdict == V::accepted || r.verdict == V::untrusted;
        EXPECT_EQ(st().fix_seq, pushed ? seq + 1 : seq) << r.what;
        seq = st().fix_seq;
        if (pushed) entered = p;
    }
}

TEST_F(Positioning, StepsAcrossNorthKeepTheRun) {
    gvm_point p{k_x0, k_y0};
    ASSERT_EQ(treat(fix(p.x, p.y, at(0))), V::accepted);
    for (int i = 1; i <= 3; ++i) {
        p = step(p, 350, 300);
        treat(fix(p.x, p.y, at(i)));
    }
    EXPECT_EQ(gvm_loc_last_verdict(&ctx_), V::accepted);
    // The plain difference of 350 and 5 is 345, which would break the run; acceptance has to take
    // the shorter way round the circle.
    p = step(p, 5, 300);
    EXPECT_EQ(treat(fix(p.x, p.y, at(4))), V::accepted) << "350 to 5 is a turn of 15";
}

TEST_F(Positioning, StandstillJumpMovesTheGoodPosition) {
    ASSERT_EQ(treat(fix(k_x0, k_y0, at(0))), V::accepted);
    EXPECT_EQ(treat(fix(k_x0 + 69, k_y0, at(1), 4999)), V::slow) << "69 units from the sample";
    EXPECT_EQ(st().good_x, k_x0 + 69) << "a rejected fix still becomes the last good position";
    // 139 - 69 = 70 units past the last good position, one unit more than the jump before, and the
    // verdict changes from slow to standstill.
    EXPECT_EQ(treat(fix(k_x0 + 139, k_y0, at(2), 4999)), V::standstill) << "70 units";
    EXPECT_EQ(st().good_x, k_x0 + 139);
    EXPECT_EQ(st().sample.x, k_x0 + 139);
    EXPECT_EQ(st().fix_seq, 0);
    EXPECT_EQ(nav_.car.x, k_x0) << "nothing published";
}

TEST_F(Positioning, DroppedFixesChangeOnlyTheOffRoadBit) {
    ASSERT_EQ(treat(fix(k_x0, k_y0, at(0))), V::accepted);
    // Set by hand so that its clearing is visible. The whole car state is then compared byte by
    // byte, so a change to any other field fails the test.
    nav_.car.flags |= GVM_CAR_OFFROAD;
    const gvm_car_state before = nav_.car;
    gvm_gps_fix none = fix(0, 0, at(1));
    none.flags |= GVM_FIX_NO_POSITION;
    EXPECT_EQ(treat(none), V::no_position);
    EXPECT_EQ(treat(fix(k_x0 + 300, k_y0, at(2), 36000, 90, 2)), V::satellites);
    gvm_car_state expected = before;
    expected.flags &= ~GVM_CAR_OFFROAD;
    EXPECT_EQ(std::memcmp(&nav_.car, &expected, sizeof expected), 0);
    EXPECT_EQ(st().good_x, k_x0) << "a fix without position is worked at the last good position";
}

TEST_F(Positioning, TimeStampsAreMillisecondsOfTheDay) {
    treat(fix(k_x0, k_y0, 120059));
    const uint32_t first = st().time_stamp;
    // The two clock values differ by 41 as plain numbers but are one second apart, so hours,
    // minutes and seconds must be split before subtracting.
    treat(fix(k_x0 + 300, k_y0, 120100));
    EXPECT_EQ(first, (12 * 3600 + 59) * 1000u);
    EXPECT_EQ(st().time_stamp - first, 1000u);
}

TEST_F(Positioning, SimulatedDriveFollowsEveryFix) {
    nav_.simulation = GVM_SIM_DRIVE;
    gvm_point p{k_x0, k_y0};
    for (int i = 0; i < 4; ++i) {
        p = step(p, 90, 40);  // short steps and a sharp turn are not tested
        // The third fix ends up about 46 units from the second, in a direction near 146 degrees. A
        // live drive would refuse it as under 100 units.
        if (i == 2) p = step(p, 200, 40);
        EXPECT_EQ(treat(fix(p.x, p.y, at(i), 36000, 0)), V::accepted) << i;
        EXPECT_EQ(nav_.car.x, p.x) << i;
        EXPECT_EQ(nav_.car.y, p.y) << i;
        EXPECT_EQ(nav_.car.link, 65535) << i;
        EXPECT_EQ(nav_.car.parcel, 0u) << i;
    }
    EXPECT_EQ(st().accepted_run, 0u) << "the run is not counted";
}

TEST_F(Positioning, SequenceNumbersWrapKeepingSlots) {
    for (int32_t k = 0; k <= 1001; ++k) gvm_loc_push_fix(st(), {k, 0, 0, 0});
    EXPECT_EQ(st().fix_seq, 1001);
    gvm_loc_push_fix(st(), {1002, 0, 0, 0});
    // The number falls by 800 where 1002 would come next: 1002 - 800 = 202. The point stored as
    // 1001 is then found under 201, so a sequence number kept from before the wrap has to be
    // shifted too.
    EXPECT_EQ(st().fix_seq, 202);
    EXPECT_EQ(gvm_loc_fix_point(st(), 202).x, 1002);
    EXPECT_EQ(gvm_loc_fix_point(st(), 201).x, 1001);
    EXPECT_EQ(st().origin_x, 0) << "the origin is the first point ever pushed";
}

TEST_F(Positioning, SegmentsCloseOnThePlainDirectionDifference) {
    // Storing a point and fitting it are separate calls, and the fit works on the newest point, so
    // each push is followed by its own fit.
    auto push = [&](gvm_point p) {
        gvm_loc_push_fix(st(), {p.x, p.y, 0, 0});
        gvm_loc_fit_history(&ctx_);
    };
    gvm_point p{k_x0, k_y0};
    push(p);
    p = step(p, 355, 1000);
    push(p);
    EXPECT_NEAR(st().fix_fit.direction, 355, 1);
    EXPECT_NEAR(st().fitted_heading, 355, 1);
    p = step(p, 357, 1000);
    push(p);
    EXPECT_EQ(st().segment_seq, -1) << "355 then 357: the segment goes on";
    EXPECT_EQ(st().fix_fit.last_index, 2);
    p = step(p, 3, 1000);
    push(p);
    // From 356 to 3 is 7 degrees round the circle but 353 as a plain difference, and the plain one
    // decides here, unlike the turn test for accepting fixes.
    EXPECT_EQ(st().segment_seq, 0) << "about 356 then 3: the plain difference closes the segment";
    EXPECT_EQ(st().fix_segments.entries[0].first, 0);
    EXPECT_EQ(st().fix_segments.entries[0].last_index, 2);
    // The new segment begins at index 2, the point that ended the closed one, so neighbouring
    // segments share an end and leave no gap.
    EXPECT_EQ(st().fix_fit.first, 2);
    EXPECT_NEAR(st().fitted_heading, 3, 1);
}

TEST_F(Positioning, SpeedRingAndTheBackwardsRefusal) {
    double mx = 0, my = 0;
    gvm_geo_latitude_factors(k_x0, k_y0, &mx, &my);
    // `mx` is in metres per map unit at this latitude, so dividing by it gives the number of units
    // in ten metres.
    const int32_t ten_metres = static_cast<int32_t>(std::lround(10 / mx));
    const gvm_point a{k_x0, k_y0}, b{k_x0 + ten_metres, k_y0};
    auto move = [&](gvm_point p, uint32_t t, uint32_t heading = 0) {
        // The speed is worked out from the state's time stamp, so each move sets it first; link
        // and direction stay the same throughout.
        st().time_stamp = t;
        return gvm_loc_update_position(&ctx_, 7, 0, 3, 1, 65535, GVM_LOC_OFF_ROUTE, heading, p.x, p.y, 99, 4);
    };
    EXPECT_EQ(move(a, 1000), 4) << "the link kind";
    EXPECT_EQ(gvm_loc_get_speed(&ctx_), 0u) << "one entry";
    EXPECT_EQ(move(b, 2000), 4);
    // Metres times 3600000 over the elapsed milliseconds gives metres an hour: 10 * 3600000 / 1000
    // = 36000.
    const auto expected = static_cast<uint32_t>(gvm_geo_distance_double(a.x, a.y, b.x, b.y) * 3600000.0 / 1000.0);
    EXPECT_EQ(gvm_loc_get_speed(&ctx_), expected);
    EXPECT_NEAR(expected, 36000, 50) << "10 m in a second";

    // Back along the same link: refused, nothing changes.
    const gvm_loc_speed_ring ring = st().speed_ring;
    const gvm_loc_offroad offroad = st().offroad;
    EXPECT_EQ(move(a, 3000), GVM_LOC_MOVE_REFUSED);
    EXPECT_EQ(st().pos.x, b.x);
    EXPECT_EQ(std::memcmp(&st().speed_ring, &ring, sizeof ring), 0);
    EXPECT_EQ(std::memcmp(&st().offroad, &offroad, sizeof offroad), 0);

    // Six seconds later the ring starts again with the speed it had.
    EXPECT_EQ(move({b.x + ten_metres, b.y}, 8000), 4);
    EXPECT_EQ(st().speed_ring.count, 1);
    // The ring holds a single entry again, yet the speed is not 0 as it was after the first move:
    // the last measured value is carried over the gap.
    EXPECT_EQ(gvm_loc_get_speed(&ctx_), expected);
}

TEST_F(Positioning, OffRoadCountStartsWhenTheRouteIsLeft) {
    uint32_t present = 1;
    // The value behind this pointer tells whether a route exists; the test later sets it to 0 to
    // stop the counting.
    ctx_.route_view = &present;
    st().quality = GVM_LOC_ON_ROUTE;
    st().pos = {k_x0, k_y0, 0, 77, 5, 0, 2, 0, 0};
    gvm_loc_update_position(&ctx_, 6, 0, 1, 0, 0, GVM_LOC_OFF_ROUTE, 0, k_x0 + 300, k_y0, 77, 0);
    // The off-road record takes the position and link held before the move, the last place on the
    // route, not the point moved to.
    EXPECT_EQ(st().offroad.x, k_x0);
    EXPECT_EQ(st().offroad.link, 5u);
    EXPECT_EQ(st().offroad.distance, 300.0);
    gvm_loc_move_position(&ctx_, 2, k_x0 + 700, k_y0);
    // The distance adds up in map units: 300 from the first move and 400 from this one.
    EXPECT_EQ(st().offroad.distance, 700.0) << "counting on while off the route";
    present = 0;
    gvm_loc_move_position(&ctx_, 3, k_x0 + 900, k_y0);
    EXPECT_EQ(st().offroad.distance, 700.0) << "no route: nothing to count";
    st().quality = GVM_LOC_OFF_ROUTE;
    gvm_loc_update_position(&ctx_, 8, 0, 1, 0, 0, GVM_LOC_ON_ROUTE, 0, k_x0 + 1000, k_y0, 77, 0);
    EXPECT_EQ(st().offroad.distance, 0.0) << "back on the route";
    EXPECT_EQ(st().offroad.link, 0xFFFFFFFFu);
}
