// The via and avoid points at the map cursor (the 270 m rules, the
// overwrite question before any distance, refusals back to the asking
// screen, the route-mode choice writing nothing), the destination at the
// cursor, the clearing of via points, and a map point's name.
#include "tests/hmi/screens/route/route_fixture.h"

#include "hmi/screens/route/route_screens.h"
#include "hmi/toolkit/dialogs/dialogs.h"

namespace {

using route_test::east_of;
using route_test::script;

// Exercises placing via points, avoid points and the destination at the map centre, with a
// scripted planner that counts its calls. A test writes slots and the cursor into the shared state
// s, calls the setter, then reads the returned screen number, the message box text and the slots.
// An accepted point is written and planned at once unless the route mode has to be asked first; a
// refused one leaves the slots alone. Where a point exists already, the work goes on in the OK
// callback of the question. The naming test at the end stands apart and only fills a text buffer.
class RoutePoints : public route_test::RouteContext {};

TEST_F(RoutePoints, ViaPointFollowsTheProximityRules) {
    struct row {
        const char* what;
        double from_start_m;  // the cursor east of the start
        double dest_from_start_m;
        uint16_t start_set;
        uint16_t avoid_set;  // an avoid point at the cursor
        int32_t asker;
        int32_t screen;       // next screen
        std::u16string text;  // the refusal, "" when planned
    };
    // The limit itself passes: 270.0 m is accepted, 269.9 m is refused. In the destination row the
    // cursor is 4900 m out and the destination 5000 m, so the gap that refuses is 100 m.
    const row rows[] = {
        {"270 m accepted", 270.0, 5000, 1, 0, 650100, 698068, u""},
        {"269.9 m refused", 269.9, 5000, 1, 0, 650100, 800002, u"经由地与出发地太近,设置失败!"},
        {"an unset start still counts", 100, 5000, 0, 0, 650100, 800002, u"经由地与出发地太近,设置失败!"},
        {"the destination", 4900, 5000, 1, 0, 650100, 800002, u"经由地与目的地太近,设置失败!"},
        {"the avoid point", 2000, 5000, 1, 1, 660010, 800002, u"经由地与回避地太近,设置失败!"},
        {"an avoided road is no point", 2000, 5000, 1, 2, 650100, 698068, u""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from a fresh state. gtest runs its own SetUp and TearDown around the
        // whole body as well, so the fixture has to stand two SetUp calls in a row before the
        // first row and two TearDown calls after the last.
        SetUp();
        s->start.set = r.start_set;
        s->dest.x = east_of(k_x, k_y, r.dest_from_start_m);
        s->map_centre_x = east_of(k_x, k_y, r.from_start_m);
        if (r.avoid_set) {
            put(s->avoid[0], s->map_centre_x, k_y);
            // The row's value goes in after put, because the kind of slot decides: with 1 the
            // entry at the cursor refuses the via point, with 2 it is a road and does not,
            // although it lies at the same place.
            s->avoid[0].set = r.avoid_set;
            s->avoid_count = 1;
        }
        gvm_hmi_set_current_screen(r.asker);
        const int32_t next = gvm_hmi_set_via_point(r.asker, 0);
        EXPECT_EQ(next, r.screen);
        if (r.text.empty()) {
            EXPECT_EQ(script().plans, 1);
            EXPECT_EQ(s->via_count, 1);
            EXPECT_EQ(s->via[0].x, s->map_centre_x);
            EXPECT_EQ(s->via[0].set, 1);
        } else {
            EXPECT_EQ(box_text(), r.text);
            EXPECT_EQ(script().plans, 0);
            EXPECT_EQ(s->via_count, 0);
            EXPECT_EQ(s->via[0].set, 0);
            // Screen 660010 is not returned to; a refusal asked for there leads to 650100, while
            // other askers get their own number back.
            EXPECT_EQ(gvm_hmi_message_request().return_screen, r.asker == 660010 ? 650100u : uint32_t(r.asker))
                << "OK goes back to the asking screen";
        }
        TearDown();
    }
}

TEST_F(RoutePoints, AvoidPointTestsViaOneAndItsOwnTexts) {
    put(s->via[0], s->map_centre_x, k_y);
    s->via_count = 1;
    // A stale count of 5 makes the clearing visible: it drops to 0 although the avoid point itself
    // is refused.
    ctx->avoid_count = 5;
    EXPECT_EQ(gvm_hmi_set_avoid_point(650100, 0), 800002);
    EXPECT_EQ(box_text(), u"回避地与经由地太近,设置失败!");
    EXPECT_EQ(ctx->avoid_count, 0) << "the avoid-area list is cleared first";
    // Only the slot's set mark is taken away and via_count stays 1, so the distance test must go
    // by the mark. With via 1 out of the way, the 200 m to the start is what refuses.
    s->via[0].set = 0;
    s->map_centre_x = east_of(k_x, k_y, 200);
    EXPECT_EQ(gvm_hmi_set_avoid_point(650100, 0), 800002);
    EXPECT_EQ(box_text(), u"回避地与出发地太近,设置失败!");
}

// With a via point set the question comes before any distance; after OK a
// refusal shows in the box again and its OK goes back to the asker.
TEST_F(RoutePoints, OverwriteQuestionComesFirstAndARefusalFollowsInTheBox) {
    put(s->via[0], east_of(k_x, k_y, 3000), k_y);
    s->via_count = 1;
    s->map_centre_x = east_of(k_x, k_y, 10);  // too close to the start
    gvm_hmi_set_current_screen(660010);
    EXPECT_EQ(gvm_hmi_set_via_point(660010, 0), 800002);
    EXPECT_EQ(box_text(), u"经由地已存在,是否覆盖?");
    EXPECT_EQ(gvm_hmi_route_points().via_backup.x, s->via[0].x) << "via 1 kept for a failed calculation";
    // This is a reference to the one shared request, so after the callback the same r shows what
    // the refusal wrote over the question's text, callback and return screen.
    gvm_message_request& r = gvm_hmi_message_request();
    ASSERT_EQ(r.ok_callback, gvm_hmi_on_via_overwrite_ok);
    EXPECT_EQ(r.return_screen, 698068u);
    r.ok_callback(r.ok_argument);
    EXPECT_EQ(box_text(), u"经由地与出发地太近,设置失败!");
    EXPECT_EQ(gvm_hmi_get_current_screen(), 800002);
    EXPECT_EQ(gvm_hmi_dialog_switched_flag(), 1);
    // The callback changed screens by itself and says so in this flag. It is global, so the test
    // takes it back by hand before it can reach a later check.
    gvm_hmi_dialog_switched_flag() = 0;
    EXPECT_EQ(r.return_screen, 650100u) << "the maneuver map asked: back to the main map";
    EXPECT_EQ(s->via[0].x, east_of(k_x, k_y, 3000)) << "nothing written";
    EXPECT_EQ(script().plans, 0);
}

TEST_F(RoutePoints, AvoidWhileOnlyRoadsAreAvoidedAsksAndLeavesCountOne) {
    // Slot 0 stays empty and only roads are stored, yet the question comes up. After OK the new
    // point takes slot 0 and the count falls from 3 to 1.
    s->avoid[1].set = GVM_SLOT_SET_ROAD;
    s->avoid[2].set = GVM_SLOT_SET_ROAD;
    s->avoid_count = 3;
    EXPECT_EQ(gvm_hmi_set_avoid_point(650100, 0), 800002);
    EXPECT_EQ(box_text(), u"回避地已存在,是否覆盖?");
    gvm_hmi_on_avoid_overwrite_ok(0);
    EXPECT_EQ(gvm_hmi_dialog_switched_flag(), 1);
    gvm_hmi_dialog_switched_flag() = 0;
    EXPECT_EQ(s->avoid[0].set, 1);
    EXPECT_EQ(s->avoid[0].x, s->map_centre_x);
    EXPECT_EQ(s->avoid_count, 1);
    EXPECT_EQ(script().plans, 1);
    EXPECT_EQ(gvm_hmi_get_current_screen(), 698068);
}

TEST_F(RoutePoints, AskRouteModeWritesNothing) {
    s->ask_route_mode = 1;
    EXPECT_EQ(gvm_hmi_set_via_point(650100, 0), 99999905);
    EXPECT_EQ(s->via_count, 0);
    EXPECT_EQ(s->via[0].set, 0);
    // Instead of writing the slot, the setter notes which kind of point is waiting and leaves to
    // the mode choice. The avoid call below is made while the via point is still pending and is
    // put off in the same way.
    EXPECT_EQ(gvm_hmi_route_points().pending, GVM_PENDING_VIA);
    EXPECT_EQ(gvm_hmi_route_points().mode_pending, GVM_PENDING_VIA);
    EXPECT_EQ(gvm_hmi_set_avoid_point(650100, 0), 99999905);
    EXPECT_EQ(s->avoid_count, 0);
    EXPECT_EQ(s->avoid[0].set, 0);
    EXPECT_EQ(script().plans, 0);
}

TEST_F(RoutePoints, DestinationAtCursorTakesTheStartFromTheCarUnderAValidFix) {
    // The car stands 800 m from the start, so the start's x tells which of the two was taken. The
    // destination is written in both cases; only the start depends on the fix.
    car->x = east_of(k_x, k_y, 800);
    s->fix_status = GVM_GPS_STATUS_NO_FIX;
    gvm_hmi_set_destination_at_cursor();
    EXPECT_EQ(s->start.x, k_x) << "a named start set by hand stays without a fix";
    EXPECT_EQ(s->dest.x, s->map_centre_x);
    EXPECT_EQ(s->dest.set, 1);
    s->fix_status = GVM_GPS_STATUS_VALID;
    gvm_hmi_set_destination_at_cursor();
    EXPECT_EQ(s->start.x, car->x);
    EXPECT_EQ(s->start.set, 1);
}

TEST_F(RoutePoints, DestinationAtCursorNamesAnUnnamedStartFromTheConfiguredHome) {
    gvm_config& cfg = gvm_hmi_config();
    // The configuration is global, so a copy is kept and put back at the end. The check in between
    // must stay an EXPECT: a failing ASSERT would return early and leave the changed home point to
    // later tests.
    const gvm_config kept = cfg;
    // The home point is laid exactly on the start, which is what lets the nameless start take the
    // home's name.
    cfg.point_x = k_x;
    cfg.point_y = k_y;
    route_test::copy_text(cfg.point_name, u"家", 80);
    s->start.name[0] = 0;
    gvm_hmi_set_destination_at_cursor();
    EXPECT_EQ(std::u16string(s->start.name), u"家");
    cfg = kept;
}

TEST_F(RoutePoints, ClearingViaPointsEndsTheContinuationAndTheAvoidList) {
    put(s->via[0], 1, 2);
    // The last of the ten via slots is filled as well as the first, so a loop that stops at
    // via_count, here 2, would leave slot 9 set and fail.
    put(s->via[9], 1, 2);
    s->via_count = 2;
    put(s->avoid[0], 1, 2);
    put(s->avoid[10], 1, 2);
    s->avoid_count = 2;
    ctx->avoid_count = 4;
    gvm_gps_begin_dead_reckoning();
    gvm_hmi_clear_via_avoid_points();
    EXPECT_EQ(gvm_gps_dead_reckoning_active(), 0);
    EXPECT_EQ(s->via_count, 0);
    EXPECT_EQ(s->via[9].set, 0);
    EXPECT_EQ(s->avoid_count, 0);
    EXPECT_EQ(s->avoid[0].set, 0);
    EXPECT_EQ(s->avoid[10].set, 1) << "only the first ten avoid slots";
    EXPECT_EQ(ctx->avoid_count, 0);
}

TEST_F(RoutePoints, PointNameTakesTheNearerOfRoadAndNamedPlace) {
    struct row {
        const char* what;
        std::u16string road;
        int32_t road_distance;
        int32_t place_result;
        std::u16string place;
        int32_t place_distance;
        std::u16string name;
        int32_t result;
    };
    // A distance counts only when its name is there. In the row without a road the road distance 0
    // would beat 50, and in the failed search the place distance 0 would beat 10, yet both lose.
    // The result is the place search's own code, so 1 can come back together with a usable road
    // name.
    const row rows[] = {
        {"road nearer", u"人民路", 10, 0, u"广场", 50, u"人民路", 0},
        {"as near: the road", u"人民路", 50, 0, u"广场", 50, u"人民路", 0},
        {"place nearer", u"人民路", 90, 0, u"广场", 50, u"广场", 0},
        {"no road: the place", u"", 0, 0, u"广场", 50, u"广场", 0},
        {"place search failed", u"人民路", 10, 1, u"", 0, u"人民路", 1},
        {"nothing at all", u"", 0, 1, u"", 0, u"...附近", 1},
        {"full-width letters folded", u"Ｇ１０４", 10, 1, u"", 0, u"G104", 1},
        {"a long name cut to 19", u"一二三四五六七八九十一二三四五六七八九十", 10, 1, u"", 0,
         u"一二三四五六七八九十一二三四五六七八九", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        script().road = r.road;
        script().road_distance = r.road_distance;
        script().place_result = r.place_result;
        script().place = r.place;
        script().place_distance = r.place_distance;
        char16_t out[20];
        // Filling the buffer with x shows that the terminator is really written. The last unit
        // must be 0 for short names too, and a name of 20 characters keeps 19 to leave room for
        // it.
        std::fill(std::begin(out), std::end(out), u'x');
        EXPECT_EQ(gvm_hmi_point_to_name(1, 2, out), r.result);
        EXPECT_EQ(std::u16string(out), r.name);
        EXPECT_EQ(out[19], 0);
    }
}

}  // namespace
