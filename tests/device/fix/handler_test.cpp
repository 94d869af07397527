// The position-fix handler on scripted fixes: the acceptance box, the first
// hand-over, the satellites handed on, the no-signal continuation along a
// kind-1 stretch of the demo route to its end and back to the signal, and
// the automatic re-route (every fourth full, one per 5 s, the road-choice
// prompt instead, a failed one keeping the route).
#include "tests/device/fix/fix_fixture.h"

namespace {
using namespace fix_test;

// The limits belong to the box: x from 216000000 to 561600000 and y from 4800000 to 235200000 are
// taken. Each limit is paired with the value one unit beyond it, while the other coordinate stays
// well inside, so a wrong fate points to one edge.
TEST_F(FixHandling, AcceptanceBoxEdges) {
    // The first fix would report `first` instead of a verdict on the box, so it is spent before
    // the rows start.
    first_hand_over();
    struct row {
        int32_t x, y;
        bool taken;
    };
    const row rows[] = {
        {216000000, 100000000, true},  {215999999, 100000000, false}, {561600000, 100000000, true},
        {561600001, 100000000, false}, {300000000, 235200000, true},  {300000000, 235200001, false},
        {300000000, 4800000, true},    {300000000, 4799999, false},
    };
    for (const row& r : rows) {
        fix_at(r.x, r.y);
        EXPECT_EQ(gvm_gps_handler().fate, r.taken ? gvm_gps_fix_fate::positioned : gvm_gps_fix_fate::outside_box)
            << r.x << " " << r.y;
    }
}

TEST_F(FixHandling, FirstHandOverOnlyRedraws) {
    fix_at(request_.start_x, request_.start_y);
    EXPECT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::first);
    EXPECT_EQ(g_screens.redraws, 1);
    EXPECT_EQ(gvm_gps_handler().work.x, 0) << "nothing reached positioning";
    // The next one is handled, on the GPS status screen with its refresh flag.
    g_screens.current = GVM_GPS_SCREEN_GPS_STATUS;
    fix_at(request_.start_x, request_.start_y);
    EXPECT_EQ(g_screens.status_refreshes, 1);
    EXPECT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::positioned);
    // No current screen: nothing.
    g_screens.current = -1;
    fix_at(request_.start_x, request_.start_y);
    EXPECT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::no_screen);
}

TEST_F(FixHandling, SatellitesHandedToPositioning) {
    first_hand_over();
    // Only a count of 3 is changed, to 4. The row with 2 shows that this is no general minimum of
    // 4.
    const std::pair<int16_t, int16_t> rows[] = {{3, 4}, {4, 4}, {8, 8}, {2, 2}};
    for (auto [in, out] : rows) {
        fix_at(request_.start_x, request_.start_y, 50, 90, in);
        EXPECT_EQ(gvm_gps_handler().work.satellites, out) << in;
        EXPECT_EQ(nav_.gps_fix.satellites, in) << "the record itself keeps its count";
    }
}

TEST_F(FixHandling, ContinuationAlongTheRouteToItsEndAndBack) {
    // The drive has to be recorded before any fix is handed over: demo_drive clears the car,
    // initialises positioning again and restarts guidance. At 50 km/h its step is 13 whole metres,
    // so 150 points are about 1950 m.
    const std::vector<drive_point> drive = demo_drive();
    ASSERT_GT(drive.size(), 150u);
    first_hand_over();
    // Forty points cover about 520 m, which settles the car on the route and leaves most of the
    // stretch ahead for the continuation.
    for (size_t i = 0; i < 40; ++i) fix_at(drive[i].x, drive[i].y, 50, drive[i].course);
    ASSERT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::positioned);
    ASSERT_NE(front(), nullptr);
    ASSERT_EQ(gvm_rg_ring_kind(*front()), 1u);
    EXPECT_FALSE(gvm_gps_handler().continuing);

    // The signal goes while moving: the continuation begins and steps at
    // once, 35 units per whole metre a second.
    lost_fix();
    ASSERT_TRUE(gvm_gps_handler().continuing);
    EXPECT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::continued);
    // 50 km/h is 13.9 m/s, cut to 13 whole metres, which gives a step of 455 units.
    EXPECT_EQ(gvm_gps_handler().continuation_step, 13 * 35);
    EXPECT_EQ(gvm_gps_handler().work.satellites, GVM_GPS_CONTINUATION_SATELLITES);
    // The lost fix itself carried GVM_FIX_NO_POSITION as well; the work copy drops that flag, so
    // positioning is given the continued fix as one with a position.
    EXPECT_EQ(gvm_gps_handler().work.flags, GVM_FIX_SOURCE_ACTIVE);
    EXPECT_EQ(gvm_gps_handler().work.speed, GVM_GPS_CONTINUATION_SPEED);
    EXPECT_NE(ctx_.start_x, 0) << "the re-plan words hold the car";

    // On along the route until its end, where it stops and stays.
    int steps = 0;
    // The bound of 1000 ends the loop if the stop never comes. The fix that stops the car also
    // counts as a step, and its satellites are not checked because its fate is no longer
    // `continued`.
    while (gvm_gps_handler().fate == gvm_gps_fix_fate::continued && steps < 1000) {
        lost_fix();
        ++steps;
        if (gvm_gps_handler().fate == gvm_gps_fix_fate::continued) {
            EXPECT_EQ(gvm_gps_handler().work.satellites, GVM_GPS_CONTINUATION_SATELLITES);
        }
    }
    ASSERT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::stopped) << steps << " steps";
    // Roughly 2500 m are left after the forty fixes, some 190 steps of 13 m, so 100 leaves room
    // for where the match lies.
    EXPECT_GT(steps, 100) << "about 3 km at 14 m a fix";
    const gvm_route_point end = request_.points[0];
    // At 35 units per metre, 2000 units are about 57 m.
    EXPECT_LT(std::hypot(double(nav_.car.x - end.x), double(nav_.car.y - end.y)), 2000.0)
        << "the car waits near the destination";
    const gvm_point held{nav_.car.x, nav_.car.y};
    for (int i = 0; i < 5; ++i) lost_fix();
    EXPECT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::stopped);
    EXPECT_EQ(nav_.car.x, held.x);
    EXPECT_EQ(nav_.car.y, held.y);

    // The signal comes back: the sixth good fix ends it.
    for (int i = 1; i <= GVM_GPS_CONTINUATION_GOOD_FIXES; ++i) {
        fix_at(held.x, held.y, 20, drive.back().course);
        EXPECT_EQ(gvm_gps_handler().continuing, i < GVM_GPS_CONTINUATION_GOOD_FIXES) << "good fix " << i;
    }
    // The step derived from the speed at the loss, 455, must not survive into the next
    // continuation.
    EXPECT_EQ(gvm_gps_handler().continuation_step, GVM_GPS_CONTINUATION_STEP);
    EXPECT_EQ(ctx_.start_x, held.x) << "the re-plan words hold the car where the continuation ended";
    EXPECT_EQ(ctx_.start_y, held.y);
    // The fix that ends the continuation is not the one checked for normal handling; the one after
    // it is.
    fix_at(held.x, held.y, 20, drive.back().course);
    EXPECT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::positioned);
}

TEST_F(FixHandling, ContinuationStepActsOnlyForItsTimer) {
    // A foreign timer id is answered with the continuation's own id, and the own id with 0, even
    // when there is nothing to step.
    EXPECT_EQ(gvm_gps_dead_reckoning_step(0, 0, 10), GVM_GPS_CONTINUATION_TIMER);
    EXPECT_EQ(gvm_gps_dead_reckoning_step(0, 0, GVM_GPS_CONTINUATION_TIMER), 0u);
    EXPECT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::none) << "nothing while no continuation runs";
}

// The car positioned on the route by a few fixes of the drive.
class Reroute : public FixHandling {
  protected:
    void SetUp() override {
        FixHandling::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the drive would run on a half-built fixture.
        if (HasFatalFailure()) return;
        const std::vector<drive_point> drive = demo_drive();
        ASSERT_GT(drive.size(), 20u);
        first_hand_over();
        for (size_t i = 0; i < 20; ++i) fix_at(drive[i].x, drive[i].y, 50, drive[i].course);
        ASSERT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::positioned);
        // The approach leaves redraws and possibly saves behind; they are cleared so that tests
        // count their own. The re-route counter is not cleared: the tests rely on the approach
        // having started none.
        g_screens.saves.clear();
        g_screens.redraws = 0;
    }
    // Writes the match result straight into the car, past positioning, so the check sees exactly
    // these values.
    void off_route(uint32_t flags, int32_t distance) {
        nav_.car.flags = flags;
        nav_.car.offroad_distance = distance;
    }
};

TEST_F(Reroute, EveryFourthIsFull) {
    const bool full[] = {false, false, false, true, false, false, false, true};
    for (size_t i = 0; i < std::size(full); ++i) {
        // Nothing sleeps between the calls: the 5 s spacing applies to gvm_gps_check_off_route,
        // not to a direct re-route.
        gvm_gps_reroute();
        EXPECT_EQ(gvm_gps_handler().last_reroute_full, full[i]) << "re-route " << i + 1;
    }
    EXPECT_EQ(gvm_gps_handler().reroutes, 8u);
}

TEST_F(Reroute, OffRouteCheck) {
    constexpr uint32_t off = GVM_CAR_OFFROAD;
    constexpr uint32_t class_1 = 1u << GVM_CAR_MATCH_CLASS_SHIFT, class_2 = 2u << GVM_CAR_MATCH_CLASS_SHIFT;
    struct row {
        const char* what;
        uint32_t flags;
        int32_t distance;
        int road_choice;
        bool reroute;
    };
    // The distance must exceed 2500, so 2500 itself does nothing and 2501 starts one. The off-road
    // flag is needed as well, and of the match classes tried only 1 holds the re-route back.
    const row rows[] = {
        {"off the road far enough", off, 2501, 0, true},
        {"match class 2", off | class_2, 3000, 0, true},
        {"not far enough", off, 2500, 0, false},
        {"match class 1", off | class_1, 3000, 0, false},
        {"on the road", 0, 3000, 0, false},
        {"a road-choice prompt instead", off, 3000, 1, false},
    };
    for (const row& r : rows) {
        // Clears the counter and the time of the last re-route; otherwise the second row would
        // fall within 5 s of the first and be refused.
        gvm_gps_reset_handler();
        g_screens.road_choice = r.road_choice;
        off_route(r.flags, r.distance);
        gvm_gps_check_off_route();
        EXPECT_EQ(gvm_gps_handler().reroutes, r.reroute ? 1u : 0u) << r.what;
    }
}

TEST_F(Reroute, TriggersFourSecondsApartStartOne) {
    off_route(GVM_CAR_OFFROAD, 3000);
    gvm_gps_check_off_route();
    ASSERT_EQ(gvm_gps_handler().reroutes, 1u);
    plat_sleep(4000);
    off_route(GVM_CAR_OFFROAD, 3000);
    gvm_gps_check_off_route();
    EXPECT_EQ(gvm_gps_handler().reroutes, 1u);
    // The refused trigger at 4000 ms does not restart the spacing, since 4000 + 1000 ms counted
    // from the first re-route is enough.
    plat_sleep(1000);
    off_route(GVM_CAR_OFFROAD, 3000);
    gvm_gps_check_off_route();
    EXPECT_EQ(gvm_gps_handler().reroutes, 2u) << "5000 ms after the first";
}

TEST_F(Reroute, ASuccessfulOne) {
    // Filled without a terminator, so the comparison below holds only if the re-route writes both
    // the name and its end.
    std::memset(settings_.start.name, 0x55, sizeof settings_.start.name);
    ASSERT_EQ(gvm_gps_reroute(), 0);
    EXPECT_EQ(settings_.map_changed, 1);
    EXPECT_EQ(g_screens.reroute_prompts, 1);
    EXPECT_EQ(g_screens.saves, std::vector<uint32_t>{GVM_GPS_SAVE_AFTER_REROUTE});
    EXPECT_EQ(settings_.start.x, nav_.car.x);
    EXPECT_EQ(settings_.start.y, nav_.car.y);
    EXPECT_EQ(settings_.start.set, 1);
    EXPECT_EQ(std::u16string(settings_.start.name), u"车站路");
    // The notice was drawn while it ran, and the screen redrawn after.
    EXPECT_EQ(g_screens.notices, std::vector<std::u16string>{GVM_GPS_REROUTE_NOTICE});
    // Both redraws ask for the notice through on_redraw, yet one was recorded: it is drawn only
    // while the re-route is running.
    EXPECT_EQ(g_screens.redraws, 2);
    EXPECT_FALSE(gvm_gps_handler().rerouting);
    // The new route went to the re-planning buffer.
    gvm_rp_route_header copy{};
    std::memcpy(&copy, g_screens.replan.data(), sizeof copy);
    EXPECT_EQ(copy.leg_count, route().leg_count);
    EXPECT_EQ(std::memcmp(&copy.legs[0], &route().legs[0], sizeof copy.legs[0]), 0);
    // Nothing on the route-detail screen.
    g_screens.current = GVM_GPS_SCREEN_ROUTE_DETAIL;
    // The return value is 0 here too, so only the unchanged counter tells that no re-route was
    // made.
    EXPECT_EQ(gvm_gps_reroute(), 0);
    EXPECT_EQ(gvm_gps_handler().reroutes, 1u);
}

TEST_F(Reroute, AFailedOneKeepsTheRouteButMovesTheStart) {
    // A copy, because route() refers to the live state that a calculation could overwrite.
    const gvm_rp_route_header before = route();
    // Far from every road of the map.
    nav_.car.x = GVM_GPS_BOX_WEST + 1000000;
    nav_.car.y = 100000000;
    nav_.car.link = 65535;
    nav_.car.parcel = 0;
    nav_.car.flags = GVM_CAR_OFFROAD;
    EXPECT_NE(gvm_gps_reroute(), 0);
    EXPECT_EQ(std::memcmp(&before, &route(), sizeof before), 0);
    // The changed map and the prompt belong to success alone; the new start and its save happen
    // either way.
    EXPECT_EQ(settings_.map_changed, 0);
    EXPECT_EQ(g_screens.reroute_prompts, 0);
    EXPECT_EQ(settings_.start.x, nav_.car.x);
    EXPECT_EQ(settings_.start.set, 1);
    EXPECT_EQ(g_screens.saves, std::vector<uint32_t>{GVM_GPS_SAVE_AFTER_REROUTE});
}

}  // namespace
