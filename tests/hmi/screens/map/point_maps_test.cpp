// The point map 660001 and the maneuver map 660010: the cursor by opener
// and parameter, the main menu out of reach from the track list, back by
// caller (the position code's to the main map), the whole-route view's
// scale level given back, the maneuver map's stepping, its list row on the
// way back and its destination at the step.
#include <gtest/gtest.h>

#include "engine/nav/guidance/drive/itinerary.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/route/route_detail.h"
#include "hmi/screens/route/route_result.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "tests/hmi/screens/route/route_fixture.h"

namespace {

// The step functions below capture nothing, so they reach the step count and the cursor through
// these file-level variables. SetUp puts the count back to 30 for each test.
int g_steps = 30;
gvm_rg_itinerary_cursor g_cursor{};

// Stands in for the real itinerary with a straight line of steps, 5000 apart in x at one y. Step i
// lies at 410600000 + 5000 * i, so a test can tell from a coordinate which step was used:
// 410620000 is step 4.
gvm_itinerary_source steps_source() {
    gvm_itinerary_source src{};
    src.open = [](gvm_app_context*, uint16_t, gvm_rg_itinerary_cursor** out) {
        *out = &g_cursor;
        return 0;
    };
    src.close = [](gvm_rg_itinerary_cursor*) { return 0; };
    src.step = [](gvm_rg_itinerary_cursor*, int16_t i, gvm_rg_itinerary_step* out) {
        *out = {};
        // The output is cleared before this check, so an index out of range leaves an empty step
        // behind along with the -1.
        if (i < 0 || i >= g_steps) return -1;
        out->x = 410600000 + 5000 * i;
        out->y = 81160000;
        const char16_t name[] = u"长江街";
        // The size covers the terminating zero, so the copied name ends properly.
        std::memcpy(out->name, name, sizeof name);
        // Only the last step is marked as the destination; with 30 steps that is index 29.
        return i == g_steps - 1 ? GVM_RG_ITINERARY_DESTINATION : 0;
    };
    // Links and totals report failure and leave their outputs untouched, so the screens are tested
    // with step points and names alone.
    src.step_link = [](gvm_rg_itinerary_cursor*, int16_t, uint32_t*, uint32_t*) { return -1; };
    src.totals = [](int32_t*, int32_t*) { return -1; };
    return src;
}

class PointMaps : public route_test::RouteContext {
  protected:
    // The base SetUp runs first, because the navigation state written next belongs to it. The step
    // source is installed before a test enters the route detail.
    void SetUp() override {
        RouteContext::SetUp();
        nav->car.x = k_x;
        nav->car.y = k_y;
        g_steps = 30;
        layout_before = gvm_hmi_layout_set().RouteDetailLayout;
        // Ten rows a page is what turns step 23 into row 3 in the list row test.
        gvm_hmi_layout_set().RouteDetailLayout.rows = 10;
        gvm_hmi_layout_set().RouteDetailLayout.row_limit = 12;
        gvm_hmi_itinerary_source() = steps_source();
    }
    void TearDown() override {
        // Freed while the fake source is still installed, so that a cursor closed on the way goes
        // back to the source that opened it.
        gvm_hmi_route_detail_free();
        gvm_hmi_reset_itinerary_source();
        gvm_hmi_layout_set().RouteDetailLayout = layout_before;
        gvm_hmi_config().external_control = 0;
        RouteContext::TearDown();
    }
    decltype(gvm_layout_set{}.RouteDetailLayout) layout_before{};
    // The opener and its parameter are handed over before the screen becomes current, in the order
    // the map expects them.
    void open_point_map(int32_t from, int32_t param) {
        gvm_hmi_point_map_enter_from(from, param);
        gvm_hmi_set_current_screen(GVM_SCREEN_POINT_MAP);
    }
};

TEST_F(PointMaps, TheCursorByOpenerAndParameter) {
    // Moved away from the car first; otherwise a centre at k_x would not prove that opening the
    // map placed it there.
    s->map_centre_x = k_x + 70000;
    open_point_map(650100, 0);
    EXPECT_EQ(s->map_centre_x, k_x) << "from the main map at the car";
    gvm_hmi_config().external_control = 1;
    s->map_centre_x = k_x + 70000;
    // The parameter -1 keeps the centre only together with external control. The same call without
    // it, below, goes back to the car.
    open_point_map(650100, -1);
    EXPECT_EQ(s->map_centre_x, k_x + 70000) << "a shown point stays under external control";
    gvm_hmi_config().external_control = 0;
    open_point_map(650100, -1);
    EXPECT_EQ(s->map_centre_x, k_x) << "not without it";
    s->map_centre_x = k_x + 70000;
    open_point_map(770602, 0);
    EXPECT_EQ(s->map_centre_x, k_x + 70000) << "other openers place the cursor themselves";
    EXPECT_EQ(gvm_hmi_point_map_get_caller(), 770602);
}

TEST_F(PointMaps, TheMainMenuIsOutOfReachFromTheTrackList) {
    open_point_map(770602, 0);
    // The button states are set while drawing, so the map is drawn before the state is read.
    gvm_hmi_point_map_draw(nullptr);
    EXPECT_EQ(gvm_hmi_button(GVM_POINT_MAP_MENU)->state, GVM_BUTTON_DISABLED);
    // An action returns the screen to go to next; getting the point map's own number back means
    // the press did nothing.
    EXPECT_EQ(gvm_hmi_point_map_action(GVM_POINT_MAP_MENU), GVM_SCREEN_POINT_MAP);
    open_point_map(650100, 0);
    gvm_hmi_point_map_draw(nullptr);
    EXPECT_NE(gvm_hmi_button(GVM_POINT_MAP_MENU)->state, GVM_BUTTON_DISABLED);
}

TEST_F(PointMaps, BackByCaller) {
    struct row {
        int32_t caller;
        int32_t back;
    };
    for (const row& r : {row{770602, 770602}, row{891125, 650100}, row{650100, 650100}}) {
        open_point_map(r.caller, 0);
        EXPECT_EQ(gvm_hmi_point_map_action(GVM_POINT_MAP_BACK), r.back) << r.caller;
    }
    // From the route result: back there while a route exists, else the map.
    st->view.present = 1;
    st->view.header.leg_count = 1;
    open_point_map(698068, 0);
    // Opening from the route result notes the way back, and the back button uses it up: it reads
    // -1 afterwards, so the map has to be opened again for the next case.
    EXPECT_EQ(gvm_hmi_point_map_view().route_result_return, 698068);
    EXPECT_EQ(gvm_hmi_point_map_action(GVM_POINT_MAP_BACK), 698068);
    EXPECT_EQ(gvm_hmi_point_map_view().route_result_return, -1);
    open_point_map(698068, 0);
    // The route goes away after the map was opened, which shows that the choice is made when back
    // is pressed and not on entry.
    st->view.present = 0;
    EXPECT_EQ(gvm_hmi_point_map_action(GVM_POINT_MAP_BACK), 650100);
}

// The whole-route view swaps in its own scale level; any button that leaves
// gives the user's level back.
TEST_F(PointMaps, TheWholeRouteViewGivesTheScaleLevelBack) {
    st->view.present = 1;
    st->view.header.leg_count = 1;
    s->scale_level = 3;
    // The user's level has to be saved and the view requested before the map opens, since opening
    // is what turns the request into the overview state asserted below.
    gvm_hmi_whole_route_saved_level() = 3;
    gvm_hmi_whole_route_request() = 1;
    s->scale_level = 9;  // the route fitted
    open_point_map(698068, 0);
    ASSERT_EQ(gvm_hmi_point_map_view().overview, 1);
    gvm_input_event key_back{GVM_INPUT_KEY, 1, 0, 0};
    // Sent as a key event through the input path rather than as a direct action, so the level must
    // come back on that way too: 3 again, not the fitted 9.
    EXPECT_EQ(gvm_hmi_point_map_input(&key_back), 698068);
    EXPECT_EQ(s->scale_level, 3);
    EXPECT_EQ(gvm_hmi_point_map_view().overview, 0);
    gvm_hmi_whole_route_request() = 0;
}

TEST_F(PointMaps, ManeuverStepsAndTheListRowOnTheWayBack) {
    // The maneuver map shares its step index with the route detail, so that screen is entered
    // first and the index set before the map opens on it.
    gvm_hmi_route_detail_enter_from(698068, 0);
    gvm_hmi_route_detail_step_index() = 0;
    gvm_hmi_maneuver_map_enter_from(701000, 0);
    gvm_hmi_set_current_screen(GVM_SCREEN_MANEUVER_MAP);
    EXPECT_EQ(gvm_hmi_button(GVM_MANEUVER_PREVIOUS)->state, GVM_BUTTON_DISABLED);
    EXPECT_EQ(gvm_hmi_button(GVM_MANEUVER_ROUTE_OPTIONS)->state, GVM_BUTTON_DISABLED);
    gvm_hmi_maneuver_map_action(GVM_MANEUVER_NEXT);
    EXPECT_EQ(gvm_hmi_route_detail_step_index(), 1);
    // One step on from the first: 410600000 + 5000.
    EXPECT_EQ(s->map_centre_x, 410605000);
    gvm_hmi_route_detail_step_index() = 23;
    gvm_hmi_maneuver_map_action(GVM_MANEUVER_BACK);
    // Rows count from 0 within a page, so step 23 is on the third page at 23 - 20 = 3.
    EXPECT_EQ(gvm_hmi_route_detail_selected_row(), 3) << "step 23 with 10 rows a page";
    // At the last step there is no next one.
    gvm_hmi_route_detail_step_index() = static_cast<int16_t>(g_steps - 2);
    // Entered again after the index was written directly, so that the buttons are set up for step
    // 28.
    gvm_hmi_maneuver_map_enter_from(701000, 0);
    gvm_hmi_maneuver_map_action(GVM_MANEUVER_NEXT);
    EXPECT_EQ(gvm_hmi_button(GVM_MANEUVER_NEXT)->state, GVM_BUTTON_DISABLED);
    // Pressing the disabled button must not run past the end: the index stays at 29.
    gvm_hmi_maneuver_map_action(GVM_MANEUVER_NEXT);
    EXPECT_EQ(gvm_hmi_route_detail_step_index(), g_steps - 1);
}

TEST_F(PointMaps, TheDestinationAtTheManeuver) {
    gvm_hmi_route_detail_enter_from(698068, 0);
    gvm_hmi_route_detail_step_index() = 4;
    gvm_hmi_maneuver_map_enter_from(701000, 0);
    // With the map still on the step, the destination takes the step's point and its name, here
    // 410600000 + 4 * 5000.
    gvm_hmi_set_destination_at_maneuver();
    EXPECT_EQ(s->dest.x, 410620000) << "the step's point";
    EXPECT_EQ(std::u16string(s->dest.name), u"长江街");
    EXPECT_EQ(s->dest.set, 1);
    EXPECT_EQ(gvm_hmi_route_points().start_copy.x, s->start.x);
    // Once the centre has left the step, the destination follows the map centre instead of the
    // step's point.
    s->map_centre_x += 100000;  // panned away from the step
    gvm_hmi_set_destination_at_maneuver();
    EXPECT_EQ(s->dest.x, s->map_centre_x);
}

}  // namespace
