// The route-mode choice 99999905 and the route options 836766: a choice
// taken back changes nothing, OK places the pending point (not with the
// recalculation flag) and plans, the ask-again mark; the options' delete,
// demonstration, frequent places, recording with its name input, the
// exchange from the route-start copy, each button's next screen.
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/route/route_menus.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/trips/trips_screens.h"
#include "tests/hmi/screens/route/route_fixture.h"

namespace {

using route_test::script;

class RouteMode : public route_test::RouteContext {
  protected:
    void SetUp() override {
        RouteContext::SetUp();
        s->ask_route_mode = 1;
        nav->route_option = 1;
    }
    void open(int32_t caller) {
        gvm_hmi_route_mode_choice_enter_from(caller, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_MODE);
    }
};

TEST_F(RouteMode, AChoiceTakenBackChangesNothing) {
    open(660001);
    gvm_hmi_route_mode_action(GVM_MODE_SHORTEST);
    gvm_hmi_route_mode_action(GVM_MODE_ASK_AGAIN);
    EXPECT_EQ(gvm_hmi_route_mode_view().mode, 8);
    EXPECT_EQ(gvm_hmi_route_mode_view().ask, 0);
    EXPECT_EQ(gvm_hmi_route_mode_action(GVM_MODE_BACK), 660001);
    EXPECT_EQ(nav->route_option, 1);
    EXPECT_EQ(s->ask_route_mode, 1);
    EXPECT_TRUE(script().saves.empty());
    EXPECT_EQ(script().plans, 0);
}

TEST_F(RouteMode, BackWithTheRecalculationFlagClearsItAndSaves) {
    open(698068);
    gvm_hmi_route_points().recalculation = 1;
    gvm_hmi_route_mode_action(GVM_MODE_BACK);
    EXPECT_EQ(gvm_hmi_route_points().recalculation, 0);
    EXPECT_EQ(script().saves, (std::vector<uint32_t>{1, 4}));
}

// The route result's back brings the choice up to plan its route again:
// back returns to the route result, whoever opened the choice before (here
// the point map; a route from a sent command never opened it at all), and
// OK plans again for the route result's own caller.
TEST_F(RouteMode, UpFromTheRouteResultsBackItReturnsThere) {
    open(660001);
    gvm_hmi_route_mode_action(GVM_MODE_BACK);
    ASSERT_EQ(gvm_hmi_plan_route(650100, 0), GVM_SCREEN_ROUTE_RESULT);
    gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_RESULT);
    const int plans = script().plans;

    EXPECT_EQ(gvm_hmi_route_result_action(GVM_ROUTE_RESULT_BACK), GVM_SCREEN_ROUTE_MODE);
    EXPECT_EQ(gvm_hmi_route_points().recalculation, 1);
    EXPECT_EQ(gvm_hmi_route_mode_view().caller, 650100);
    gvm_hmi_route_mode_action(GVM_MODE_SHORTEST);
    EXPECT_EQ(gvm_hmi_route_mode_action(GVM_MODE_BACK), GVM_SCREEN_ROUTE_RESULT);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_ROUTE_RESULT);
    EXPECT_EQ(gvm_hmi_route_points().recalculation, 0);
    EXPECT_EQ(nav->route_option, 1);
    EXPECT_EQ(script().plans, plans);
    EXPECT_EQ(gvm_hmi_route_result_view().caller, 650100);

    EXPECT_EQ(gvm_hmi_route_result_action(GVM_ROUTE_RESULT_BACK), GVM_SCREEN_ROUTE_MODE);
    gvm_hmi_route_mode_action(GVM_MODE_HIGHWAY);
    EXPECT_EQ(gvm_hmi_route_mode_action(GVM_MODE_OK), GVM_SCREEN_ROUTE_RESULT);
    EXPECT_EQ(script().plans, plans + 1);
    EXPECT_EQ(nav->route_option, 2);
    EXPECT_EQ(gvm_hmi_route_result_view().caller, 650100);
    EXPECT_EQ(gvm_hmi_route_points().recalculation, 0);

    // Opened afresh, the choice goes back to its new caller again.
    open(660001);
    EXPECT_EQ(gvm_hmi_route_mode_action(GVM_MODE_BACK), 660001);
}

TEST_F(RouteMode, OkPlacesThePendingViaAndPlans) {
    open(660001);
    gvm_hmi_route_points().mode_pending = GVM_PENDING_VIA;
    gvm_hmi_route_mode_action(GVM_MODE_FEWEST_TOLLS);
    gvm_hmi_route_mode_action(GVM_MODE_OK);
    EXPECT_EQ(nav->route_option, 16);
    EXPECT_EQ(s->via_count, 1);
    EXPECT_EQ(s->via[0].set, GVM_SLOT_SET_POINT);
    EXPECT_EQ(s->via[0].x, s->map_centre_x);
    EXPECT_EQ(gvm_hmi_route_points().mode_pending, GVM_PENDING_NONE);
    EXPECT_EQ(script().plans, 1);
    ASSERT_FALSE(script().saves.empty());
    EXPECT_EQ(script().saves.front(), 1u);
    EXPECT_EQ(gvm_hmi_route_points().start_copy.x, s->start.x);
}

TEST_F(RouteMode, OkWithTheRecalculationFlagPlacesNothing) {
    open(660001);
    gvm_hmi_route_points().mode_pending = GVM_PENDING_AVOID;
    gvm_hmi_route_points().recalculation = 1;
    const gvm_route_point_slot dest = s->dest;
    gvm_hmi_route_mode_action(GVM_MODE_OK);
    EXPECT_EQ(s->avoid_count, 0);
    EXPECT_EQ(s->avoid[0].set, 0);
    EXPECT_EQ(s->dest.x, dest.x) << "the caller prepared nothing";
    EXPECT_EQ(gvm_hmi_route_points().recalculation, 0);
    EXPECT_EQ(script().plans, 1);
}

// Without a pending point the caller prepares the route: the point map
// from the car to its cursor.
TEST_F(RouteMode, OkWithoutAPendingPointAsksTheCaller) {
    open(660001);
    put(s->via[0], 1, 2);
    s->via_count = 1;
    gvm_hmi_route_mode_action(GVM_MODE_OK);
    EXPECT_EQ(s->via_count, 0) << "the via points cleared";
    EXPECT_EQ(s->dest.x, s->map_centre_x);
    EXPECT_EQ(script().plans, 1);
    // The frequent places (both their ids): the destination at the chosen
    // place.
    static gvm_frequent_place places[GVM_FREQUENT_PLACES] = {};
    places[0] = {};
    places[0].x = route_test::east_of(k_x, k_y, 7000);
    places[0].y = k_y;
    places[0].name[0] = u'家';
    gvm_screen_hooks h = gvm_hmi_screen_hooks();
    h.frequent_places = [] { return reinterpret_cast<uint8_t*>(places); };
    gvm_hmi_set_screen_hooks(h);
    gvm_hmi_pick_search_flag() = 0;
    gvm_hmi_set_current_screen(99999904);
    gvm_hmi_fav_places_enter_from(836766, 0);
    s->ask_route_mode = 1;
    ASSERT_EQ(gvm_hmi_fav_place_pick(2), GVM_SCREEN_ROUTE_MODE) << "the first place chosen";
    for (int32_t caller : {100000000, 99999904}) {
        SCOPED_TRACE(caller);
        s->dest = {};
        open(caller);
        gvm_hmi_route_mode_action(GVM_MODE_OK);
        EXPECT_EQ(s->dest.x, places[0].x);
        EXPECT_EQ(s->dest.name[0], u'家');
    }
}

TEST_F(RouteMode, AskingSwitchedOffIsSavedAndLaterPointsPlanAtOnce) {
    open(660001);
    gvm_hmi_route_mode_action(GVM_MODE_ASK_AGAIN);
    gvm_hmi_route_mode_action(GVM_MODE_OK);
    EXPECT_EQ(s->ask_route_mode, 0);
    EXPECT_EQ(script().saves.front(), 1u);
    const int plans = script().plans;
    s->map_centre_x = route_test::east_of(k_x, k_y, 1000);
    gvm_hmi_set_current_screen(660001);
    EXPECT_NE(gvm_hmi_set_via_point(660001, 0), GVM_SCREEN_ROUTE_MODE);
    EXPECT_EQ(script().plans, plans + 1);
}

class RouteOptions : public route_test::RouteContext {
  protected:
    void SetUp() override {
        RouteContext::SetUp();
        st->view.present = 1;
        st->view.header.leg_count = 1;
        gvm_hmi_route_options_enter_from(650100, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_OPTIONS);
    }
    gvm_gps_track& rec() { return *reinterpret_cast<gvm_gps_track*>(recording.data()); }
};

TEST_F(RouteOptions, ButtonsLeadWhereTheyShould) {
    struct row {
        int button;
        int32_t screen;
    };
    for (const row& r : {row{GVM_OPTIONS_DEMO, 650500}, row{GVM_OPTIONS_FAVOURITES, 99999904},
                         row{GVM_OPTIONS_DETAIL, 701000}, row{GVM_OPTIONS_MAP, 650100}, row{GVM_OPTIONS_BACK, 650100}}) {
        SCOPED_TRACE(r.button);
        gvm_hmi_route_options_enter_from(650100, 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_OPTIONS);
        EXPECT_EQ(gvm_hmi_route_options_action(r.button), r.screen);
    }
    EXPECT_EQ(gvm_hmi_fav_places_view().caller, 836766);
    EXPECT_EQ(gvm_hmi_fav_places_choose_mode(), 0);
}

TEST_F(RouteOptions, DeleteForgetsTheRouteAndItsPoints) {
    put(s->via[0], 1, 2);
    s->via_count = 1;
    EXPECT_EQ(gvm_hmi_route_options_action(GVM_OPTIONS_DELETE), 650100);
    EXPECT_FALSE(route_present());
    EXPECT_EQ(s->via_count, 0);
    EXPECT_EQ(s->start.set, 0);
    EXPECT_EQ(s->dest.set, 0);
    EXPECT_TRUE(traced("trip_clear_destination"));
    EXPECT_EQ(script().saves, std::vector<uint32_t>{4});
    gvm_hmi_route_options_enter_from(650100, 0);
    EXPECT_EQ(gvm_hmi_button(GVM_OPTIONS_DEMO)->state, GVM_BUTTON_DISABLED);
    EXPECT_EQ(gvm_hmi_route_options_action(GVM_OPTIONS_DEMO), GVM_SCREEN_ROUTE_OPTIONS) << "no demonstration";
}

// Recording on starts a new track; off asks for its name only when it has
// points not stored yet.
TEST_F(RouteOptions, RecordingStartsAndStops) {
    rec().count = 5;
    EXPECT_EQ(gvm_hmi_route_options_action(GVM_OPTIONS_RECORDING), GVM_SCREEN_ROUTE_OPTIONS);
    EXPECT_EQ(rec().flag, 1);
    EXPECT_EQ(rec().count, 0) << "a new track";
    EXPECT_EQ(script().saves, std::vector<uint32_t>{48});
    script().saves.clear();
    // Stopped without points: no name input.
    EXPECT_EQ(gvm_hmi_route_options_action(GVM_OPTIONS_RECORDING), GVM_SCREEN_ROUTE_OPTIONS);
    EXPECT_EQ(rec().flag, 0);
    EXPECT_EQ(script().saves, std::vector<uint32_t>{48});
    // Started again, points recorded, stopped: its default name in the input.
    gvm_hmi_route_options_action(GVM_OPTIONS_RECORDING);
    rec().count = 3;
    rec().points[0] = {k_x, k_y};
    s->fix_status = GVM_GPS_STATUS_NO_FIX;
    EXPECT_EQ(gvm_hmi_route_options_action(GVM_OPTIONS_RECORDING), GVM_SCREEN_KEYBOARD);
    EXPECT_EQ(rec().flag, 0);
    EXPECT_EQ(std::u16string(rec().name), u"未命名1");
}

// The exchange starts from the start of the last calculation, not from a
// start moved since.
TEST_F(RouteOptions, ExchangeStartsFromTheRouteStartCopy) {
    put(gvm_hmi_route_points().start_copy, k_x, k_y, u"起点");
    const int32_t dest_x = s->dest.x;
    put(s->start, k_x + 50000, k_y, u"挪动");
    gvm_hmi_route_options_enter_from(650100, 0);
    gvm_hmi_route_options_action(GVM_OPTIONS_EXCHANGE);
    EXPECT_EQ(script().plans, 1);
    EXPECT_EQ(s->start.x, dest_x);
    EXPECT_EQ(s->dest.x, k_x) << "the copy's start became the destination";
    EXPECT_EQ(std::u16string(s->dest.name), u"起点");
}

TEST_F(RouteOptions, ExchangeNeedsStartAndDestination) {
    s->dest.set = 0;
    gvm_hmi_route_options_enter_from(650100, 0);
    EXPECT_EQ(gvm_hmi_button(GVM_OPTIONS_EXCHANGE)->state, GVM_BUTTON_DISABLED);
    EXPECT_EQ(gvm_hmi_route_options_action(GVM_OPTIONS_EXCHANGE), GVM_SCREEN_ROUTE_OPTIONS);
    EXPECT_EQ(script().plans, 0);
}

}  // namespace
