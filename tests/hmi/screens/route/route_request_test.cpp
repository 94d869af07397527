// The screens' route request: its checks at 50 m, the request packed from
// the slots, the route mode, the planner's errors and the OK that puts the
// previous route back, param -1, the avoid-area list at its 64 records, the
// destination history, the recording track, the recalculation question
// and the screen that follows.
#include "tests/hmi/screens/route/route_fixture.h"

#include <cstring>

#include "hmi/screens/route/route_screens.h"
#include "hmi/toolkit/dialogs/dialogs.h"

namespace {

using route_test::east_of;
using route_test::script;

// Runs the route request from the screens down to a scripted planner and checks what it leaves
// behind. A request is checked first, then packed from the start, via and destination slots with
// the avoid-area list, and handed to the planner; the outcome picks the next screen or an error
// box whose OK callback restores the earlier state. The same call also ends dead reckoning, stores
// and resets the recording track and saves. The tests share the slots in s, the engine context ctx
// and the script, so what one step leaves set counts for the next.
class RouteRequest : public route_test::RouteContext {};

TEST_F(RouteRequest, ChecksComeBeforeThePlanner) {
    struct row {
        const char* what;
        uint16_t dest_set;
        double dest_m;  // east of the start
        double via1_m;  // 0: no via 1
        double via2_m;
        bool planned;
        std::u16string text;
    };
    // With the destination on the start, a via point 300 m away in either slot is enough to plan,
    // since the route then leads somewhere. Without one, anything up to 50 m is refused.
    const row rows[] = {
        {"no destination", 0, 5000, 0, 0, false, u"请先设置出发地和目的地!"},
        {"50 m", 1, 50.0, 0, 0, false, u"出发地和目的地太近!"},
        {"50.1 m", 1, 50.1, 0, 0, true, u""},
        {"destination at the start, via 1 far", 1, 0, 300, 0, true, u""},
        {"destination at the start, via 2 far", 1, 0, 0, 300, true, u""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        s->dest.set = r.dest_set;
        // 50 m is not "more than 50 m": the first point past it is.
        const auto gk = gvm_geo_gk_distance_xian80;
        // Coordinates are whole map units, so the 50 m row steps one unit back towards the start
        // to lie on the refused side. The distance function is passed to east_of explicitly
        // because 0.1 m decides between the rows.
        s->dest.x = r.dest_m == 50.0 ? east_of(k_x, k_y, 50.0, gk) - 1 : east_of(k_x, k_y, r.dest_m, gk);
        if (r.via1_m > 0) put(s->via[0], east_of(k_x, k_y, r.via1_m, gk), k_y);
        if (r.via2_m > 0) put(s->via[1], east_of(k_x, k_y, r.via2_m, gk), k_y);
        const int32_t next = gvm_hmi_plan_route(650100, 0);
        EXPECT_EQ(script().plans, r.planned ? 1 : 0);
        if (!r.planned) {
            EXPECT_EQ(next, 800001);
            EXPECT_EQ(box_text(), r.text);
            // A failed check is a plain message: nothing was changed yet, so its OK has nothing to
            // undo. An error from the planner uses the same screen but carries a callback.
            EXPECT_EQ(gvm_hmi_message_request().ok_callback, nullptr);
        }
        TearDown();
    }
}

TEST_F(RouteRequest, RequestPacksTheSetViaPointsAndTheRouteMode) {
    // Slot 0 is left empty on purpose. Packing goes by each slot's set mark and closes the gap, so
    // via 2 becomes points[0] although via_count is 2. The start travels in its own fields and is
    // not counted among the points.
    put(s->via[1], east_of(k_x, k_y, 1000), k_y + 500);
    s->via_count = 2;
    nav->route_option = GVM_ROUTE_OPTION_TIME;
    ASSERT_EQ(gvm_hmi_plan_route(650100, 0), 698068);
    const gvm_route_request& rq = script().last;
    EXPECT_EQ(rq.point_count, 2) << "via 2 alone, then the destination";
    EXPECT_EQ(rq.points[0].y, k_y + 500);
    EXPECT_EQ(rq.points[1].x, s->dest.x);
    EXPECT_EQ(rq.start_x, k_x);
    EXPECT_EQ(rq.route_mode, 16);
    EXPECT_EQ(rq.fewest_tolls, 1);
    // The time option was sent as route mode 16 with the toll flag on; the value 8 goes through
    // unchanged with the flag off. With via 1 filled too, the request holds 2 via points and the
    // destination, 3 in all.
    nav->route_option = 8;
    put(s->via[0], east_of(k_x, k_y, 2000), k_y);
    gvm_hmi_plan_route(650100, 0);
    EXPECT_EQ(script().last.point_count, 3);
    EXPECT_EQ(script().last.route_mode, 8);
    EXPECT_EQ(script().last.fewest_tolls, 0);
    EXPECT_EQ(gvm_hmi_route_points().start_copy.x, k_x) << "the route-start copy";
}

TEST_F(RouteRequest, PlannerErrorsShowTheirTextsAndOkPutsThePreviousRouteBack) {
    ASSERT_EQ(gvm_hmi_plan_route(650100, 0), 698068);  // a route to come back to
    const gvm_route_point_slot old_via = s->via[0];
    struct row {
        int32_t code;
        std::u16string text;
    };
    for (const row& r : {row{3, u"内存不足!"}, row{4, u"请将目的地设在附近的道路上!"},
                         row{5, u"请将起始地设在附近的道路上!"}, row{6, u"搜索失败!"}}) {
        SCOPED_TRACE(r.code);
        script().plan_result = r.code;
        // A new via point over an existing one: the backup is put back.
        put(s->via[0], east_of(k_x, k_y, 2500), k_y);
        s->via_count = 1;
        // The backup is normally taken when the overwrite question is asked. The OK callback is
        // called directly here, so the test has to store it first, or there would be nothing to
        // put back.
        gvm_hmi_route_points().via_backup = s->via[0];
        s->map_centre_x = east_of(k_x, k_y, 3000);
        gvm_hmi_on_via_overwrite_ok(0);
        gvm_hmi_dialog_switched_flag() = 0;
        EXPECT_EQ(gvm_hmi_get_current_screen(), 800001);
        EXPECT_EQ(box_text(), r.text);
        EXPECT_FALSE(route_present());
        // The failed plan leaves the new via point in its slot until the user confirms the error;
        // only the OK callback returns it from 3000 m to 2500 m. It also brings the route back, so
        // each round starts with one.
        EXPECT_EQ(s->via[0].x, east_of(k_x, k_y, 3000));
        gvm_message_request& m = gvm_hmi_message_request();
        ASSERT_EQ(m.ok_callback, gvm_hmi_on_plan_error_ok);
        m.ok_callback(0);
        EXPECT_EQ(s->via[0].x, east_of(k_x, k_y, 2500)) << "via 1 back from its backup";
        EXPECT_TRUE(route_present()) << "the previous route back";
        EXPECT_EQ(gvm_hmi_route_points().pending, GVM_PENDING_NONE);
    }
    (void)old_via;
    // Without a backup the via points go.
    script().plan_result = 4;
    // An empty backup means there was no via point before. OK then clears the via slots, and the
    // stored request shrinks to the destination alone.
    gvm_hmi_route_points().via_backup = {};
    gvm_hmi_route_points().pending = GVM_PENDING_VIA;
    gvm_hmi_plan_route(650100, 0);
    gvm_hmi_on_plan_error_ok(0);
    EXPECT_EQ(s->via_count, 0);
    EXPECT_EQ(s->via[0].set, 0);
    EXPECT_EQ(request.point_count, 1);
    EXPECT_EQ(request.points[0].x, s->dest.x);
}

TEST_F(RouteRequest, NegativeParamKeepsTheAvoidListAndActsAsItsNegation) {
    s->avoid_count = 1;
    put(s->avoid[0], east_of(k_x, k_y, 2000), k_y);
    // The count of 3 matches no slot content, so it can only survive if the list is not rebuilt.
    // The result view gets 0 for -1 but 5 for -5: -1 is a marker, other negative values are passed
    // on with their sign turned. Param 0 rebuilds the list from the one set slot.
    ctx->avoid_count = 3;
    EXPECT_EQ(gvm_hmi_plan_route(650100, -1), 698068);
    EXPECT_EQ(ctx->avoid_count, 3) << "the list as it was";
    EXPECT_EQ(script().last.penalty_count, 3);
    EXPECT_EQ(gvm_hmi_route_result_view().param, 0);
    gvm_hmi_plan_route(650100, -5);
    EXPECT_EQ(gvm_hmi_route_result_view().param, 5);
    gvm_hmi_plan_route(650100, 0);
    EXPECT_EQ(ctx->avoid_count, 1) << "rebuilt from the slots";
}

TEST_F(RouteRequest, FollowingScreenAndSaveMasks) {
    struct row {
        int32_t from;
        uint16_t show_result;
        int32_t screen;
    };
    // With the overview on, the result screen follows only for some callers: 701000, 770400 and
    // 770702 go to the main map instead. With it off, the main map gets itself back.
    for (const row& r : {row{650100, 1, 698068}, row{650100, 0, 650100}, row{701000, 1, 650100}, row{770400, 1, 650100},
                         row{770702, 1, 650100}, row{660001, 1, 698068}}) {
        SCOPED_TRACE(r.from);
        s->show_route_overview = r.show_result;
        // Saves pile up over the rows, so the list is emptied to show that each plan saves exactly
        // once.
        script().saves.clear();
        EXPECT_EQ(gvm_hmi_plan_route(r.from, 0), r.screen);
        EXPECT_EQ(script().saves, std::vector<uint32_t>{7});
        if (r.screen == 698068) {
            EXPECT_EQ(gvm_hmi_route_result_view().caller, r.from);
        }
    }
    EXPECT_EQ(gvm_hmi_route_start_announcement_flag(), 1);
    // The flag is still 1 from the plans above and has to be cleared, or the muted plan could not
    // be told from them.
    gvm_hmi_route_start_announcement_flag() = 0;
    s->mute = 1;
    gvm_hmi_plan_route(650100, 0);
    EXPECT_EQ(gvm_hmi_route_start_announcement_flag(), 0) << "muted: no route-start phrase";
}

TEST_F(RouteRequest, PlanningEndsTheContinuation) {
    gvm_gps_begin_dead_reckoning();
    gvm_hmi_plan_route(650100, 0);
    EXPECT_EQ(gvm_gps_dead_reckoning_active(), 0);
}

// 3 fixed points x 20 roads and 11 user slots: the user's come first and
// stay even when the engine memory for the fixed roads is refused.
TEST_F(RouteRequest, AvoidListKeepsTheUsersEntriesFirst) {
    put(s->avoid[0], 777, 888);
    // A road slot carries its identity in the coordinate fields: x becomes the parcel and y the
    // link, so slot 3 gives parcel 5003 and link 3. Slot 0 is a real point, and it yields a single
    // record here.
    for (int i = 1; i < 11; ++i) {
        s->avoid[i] = {};
        s->avoid[i].x = 5000 + i;
        s->avoid[i].y = i;
        s->avoid[i].set = GVM_SLOT_SET_ROAD;
    }
    s->avoid_count = 11;
    script().roads_per_point = 20;
    EXPECT_EQ(gvm_hmi_build_avoid_areas(11), 0);
    ASSERT_EQ(ctx->avoid_count, 64);
    EXPECT_EQ(ctx->avoid[0].parcel[0], 777u);
    for (int i = 1; i < 11; ++i) {
        EXPECT_EQ(ctx->avoid[i].parcel[0], 5000u + i);
        EXPECT_EQ(ctx->avoid[i].link[0], i);
    }
    EXPECT_EQ(ctx->avoid[11].parcel[0], 1000u) << "the fixed roads after them";
    // The user's 11 records leave 64 - 11 = 53 places for the 3 x 20 = 60 fixed roads, so 7 are
    // dropped and counted.
    EXPECT_EQ(gvm_hmi_avoid_roads_dropped(), 60 - 53);
    for (const gvm_link_penalty& p : ctx->avoid) {
        EXPECT_EQ(p.factor, 7);
        EXPECT_EQ(p.direction, 2);
    }

    gvm_hmi_clear_avoid_areas();
    script().alloc_refused = true;
    // A result of -1 does not mean an empty list: the user's 11 records are already in place and
    // remain in use.
    EXPECT_EQ(gvm_hmi_build_avoid_areas(11), -1);
    EXPECT_EQ(ctx->avoid_count, 11);
    EXPECT_EQ(ctx->avoid[10].parcel[0], 5010u);
}

TEST_F(RouteRequest, FixedRoadsAreNotAvoidedWhereTheRouteTouchesTheExemptDistrict) {
    // Two roads at each of the three fixed points make 6 penalties, and no user slot is set. The
    // district alone switches them between 0 and 6.
    script().roads_per_point = 2;
    script().district = 853000;
    gvm_hmi_plan_route(650100, 0);
    EXPECT_EQ(script().last.penalty_count, 0);
    script().district = 110000;
    gvm_hmi_plan_route(650100, 0);
    EXPECT_EQ(script().last.penalty_count, 6);
}

TEST_F(RouteRequest, HistoryInsertsStartDestinationAndViaPoint) {
    auto kinds = [&] {
        std::string k;
        for (int i = 0; i < s->history_count; ++i) k += s->history[i].kind;
        return k;
    };
    gvm_hmi_add_route_to_history();
    EXPECT_EQ(kinds(), "SG");
    put(s->via[0], 5, 6, u"经由");
    put(s->dest, 7, 8, u"新终点");
    gvm_hmi_add_route_to_history();
    // The start keeps entry 0 and is replaced there. The via point and the new destination go in
    // at 1 and 2 and push the old destination to 3; adding the same points again removes their
    // older copies, so the length stays 4.
    EXPECT_EQ(kinds(), "SPGG") << "start overwritten, via then destination at 1";
    EXPECT_EQ(std::u16string(s->history[2].name), u"新终点");
    gvm_hmi_add_route_to_history();
    EXPECT_EQ(kinds(), "SPGG") << "the older equal entries removed";
    s->via[0].set = 0;
    // The destinations run from x = 100 to 219. With the start at entry 0, the cap of 100 leaves
    // 99 of them, so entry 1 holds 219 and entry 99 holds 219 - 98 = 121.
    for (int i = 0; i < 120; ++i) {
        put(s->dest, 100 + i, 8, u"点");
        gvm_hmi_add_route_to_history();
    }
    EXPECT_EQ(s->history_count, 100);
    EXPECT_EQ(s->history[1].x, 219) << "the newest first";
    EXPECT_EQ(s->history[99].x, 121) << "the oldest fell off";
    // The name has 19 characters and is cut to 18, one fewer than the point name function allows.
    put(s->dest, 1, 2, u"一二三四五六七八九十一二三四五六七八九");
    gvm_hmi_add_route_to_history();
    EXPECT_EQ(std::u16string(s->history[1].name).size(), 18u);
    EXPECT_EQ(s->history[1].name[18], 0);
}

TEST_F(RouteRequest, APlanWhileRecordingStoresTheTrackFirst) {
    auto* track = reinterpret_cast<gvm_gps_track*>(recording.data());
    track->flag = 1;
    track->count = 500;
    gvm_hmi_plan_route(650100, 0);
    ASSERT_EQ(stored_count, 1);
    // The stored copy still has 500 points while the live track is back at 0, so storing must come
    // before the reset. With recording off the track is reset all the same, without being stored.
    EXPECT_EQ(reinterpret_cast<const gvm_gps_track*>(stored.data())->count, 500) << "the recording was stored";
    EXPECT_EQ(track->count, 0);
    EXPECT_EQ(std::u16string(track->name), u"终点");
    track->flag = 0;
    track->count = 300;
    gvm_hmi_plan_route(650100, 0);
    EXPECT_EQ(stored_count, 1) << "recording off: nothing stored";
    EXPECT_EQ(track->count, 0);
}

TEST_F(RouteRequest, RecalculationIsNotAskedDuringADemonstrationDrive) {
    nav->simulation = GVM_SIM_DRIVE;
    EXPECT_EQ(gvm_hmi_ask_recalculate_route(), 650100);
    EXPECT_EQ(s->dest.set, 0) << "the destination dropped";
    EXPECT_EQ(script().plans, 0);
    nav->simulation = GVM_SIM_LIVE;
    // The demonstration branch has just dropped the destination, and without one there would be
    // nothing to ask about.
    s->dest.set = 1;
    gvm_hmi_set_current_screen(660010);
    EXPECT_EQ(gvm_hmi_ask_recalculate_route(), 800002);
    EXPECT_EQ(box_text(), u"当前存在目的地,是否重新计算路径?");
    EXPECT_EQ(gvm_hmi_recalculation_flag(), 1);
    gvm_hmi_on_recalculate_ok(0);
    gvm_hmi_dialog_switched_flag() = 0;
    EXPECT_EQ(script().plans, 1);
    EXPECT_EQ(gvm_hmi_route_result_view().caller, 650100) << "the maneuver map asked: the main map";
    // Marking the working copy by hand makes the reload visible: cancel drops the destination in
    // s, and the copy must follow.
    gvm_hmi_trip_working_copy().dest.set = 1;
    gvm_hmi_on_recalculate_cancel(0);
    EXPECT_EQ(s->dest.set, 0);
    EXPECT_EQ(gvm_hmi_trip_working_copy().dest.set, 0) << "the trip planning reloaded its points";
}

TEST(RouteResultText, EveryResultHasItsMessage) {
    // Code 0 has no message and gives a null pointer, so a caller has to test the result before
    // building a string from it. Code 26 shares its text with the planner's error 6.
    EXPECT_EQ(gvm_hmi_route_result_text(0), nullptr);
    EXPECT_EQ(std::u16string(gvm_hmi_route_result_text(26)), u"搜索失败!");
}

}  // namespace
