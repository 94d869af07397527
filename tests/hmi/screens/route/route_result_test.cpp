// The route result screen 698068: each button's next screen and caller,
// the demonstration only with a route, the delete that clears the route
// and its points, back by caller and the route-mode setting, and the
// whole-route fit with its scale levels.
#include "tests/hmi/screens/route/route_fixture.h"

#include "engine/base/geometry/projections.h"
#include "engine/base/sys_port.h"
#include "hmi/screens/map/demo/demo_screen.h"
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/screens/route/route_detail.h"
#include "hmi/screens/route/route_screens.h"

namespace {

using route_test::east_of;
using route_test::script;

// Drives the buttons of the route result screen and checks where each leads and what it changes.
// The fixture plans a route first, so a test begins on 698068 with a route present, and one that
// needs none takes the present mark away. A button goes through a single action function that
// returns the next screen; callers, the gesture flag and the whole-route request are kept in
// shared state between calls. The last test checks the choice of scale level alone, on a table of
// its own.
class RouteResult : public route_test::RouteContext {
  protected:
    void SetUp() override {
        RouteContext::SetUp();
        // A failed ASSERT in SetUp makes gtest skip the test body, so no button is tried without
        // the planned route.
        ASSERT_EQ(gvm_hmi_plan_route(650100, 0), 698068);
        gvm_hmi_set_current_screen(698068);
        gvm_seam().trace.clear();
    }
};

TEST_F(RouteResult, ButtonsLeadWhereTheyShould) {
    struct row {
        int button;
        int32_t screen;
        bool opened;  // the next screen's caller is 698068
    };
    const row rows[] = {
        {GVM_ROUTE_RESULT_MAP, 650100, false},  {GVM_ROUTE_RESULT_MAP2, 650100, false},
        {GVM_ROUTE_RESULT_DEMO, 650500, true},  {GVM_ROUTE_RESULT_DETAIL, 701000, true},
        {GVM_ROUTE_RESULT_WHOLE, 660001, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.button);
        // The placeholder's caller is reset so that a value left by an earlier row cannot pass for
        // this one's.
        gvm_placeholder_set_caller(r.screen, 0);
        EXPECT_EQ(gvm_hmi_route_result_action(r.button), r.screen);
        if (r.screen == GVM_SCREEN_MAP_BROWSE) {
            // The drive itself: opened from here, its worker started (and
            // stopped again).
            EXPECT_EQ(gvm_hmi_demo_screen_state().caller, 698068);
            // The demonstration starts a real worker thread, which must be stopped before the
            // fixture's state goes away.
            gvm_sys_stop_worker_thread(1);
        } else if (r.opened) {
            int32_t caller = gvm_placeholder_caller(r.screen);
            // The detail and whole-route screens keep the caller in views of their own, so the
            // placeholder's value is replaced for both.
            if (r.screen == 701000) caller = gvm_hmi_route_detail_view().caller;
            if (r.screen == 660001) caller = gvm_hmi_point_map_view().route_result_return;
            EXPECT_EQ(caller, 698068);
        }
    }
}

TEST_F(RouteResult, DemonstrationNeedsARoute) {
    st->view.present = 0;
    EXPECT_EQ(gvm_hmi_route_result_action(GVM_ROUTE_RESULT_DEMO), 698068);
}

TEST_F(RouteResult, DeleteClearsTheRouteAndItsPoints) {
    put(s->via[0], 1, 2);
    s->via_count = 1;
    put(s->avoid[0], 3, 4);
    s->avoid_count = 1;
    // Planning in SetUp has already recorded a save, which would otherwise stand before the one
    // made by the delete.
    script().saves.clear();
    gvm_hmi_route_result_action(GVM_ROUTE_RESULT_DELETE);
    EXPECT_FALSE(route_present());
    EXPECT_EQ(s->via_count, 0);
    EXPECT_EQ(s->avoid_count, 0);
    EXPECT_EQ(s->start.set, 0);
    EXPECT_EQ(s->dest.set, 0);
    EXPECT_EQ(s->map_changed, 1);
    EXPECT_EQ(script().saves, std::vector<uint32_t>{4});
}

TEST_F(RouteResult, BackGoesToTheCallerOrTheRouteModeChoice) {
    struct row {
        int32_t caller;
        uint16_t ask_mode;
        uint8_t gesture;
        int32_t screen;
    };
    // The gesture outranks both the caller and the mode choice and leads to the main map. The mode
    // setting sends back to 99999905 instead of the caller, except for caller 836766, which is
    // returned to even then.
    for (const row& r : {row{770000, 0, 0, 770000}, row{770000, 1, 0, 99999905}, row{836766, 1, 0, 836766},
                         row{770000, 1, 1, 650100}}) {
        SCOPED_TRACE(r.caller);
        gvm_hmi_route_result_enter_from(r.caller, 0);
        s->ask_route_mode = r.ask_mode;
        gvm_hmi_route_result_gesture_flag() = r.gesture;
        gvm_hmi_recalculation_flag() = 0;
        EXPECT_EQ(gvm_hmi_route_result_action(GVM_ROUTE_RESULT_BACK), r.screen);
        EXPECT_EQ(gvm_hmi_route_result_gesture_flag(), 0);
        // Back raises the recalculation flag except after a gesture, and the gesture flag is used
        // up by the one action.
        EXPECT_EQ(gvm_hmi_recalculation_flag(), r.gesture ? 0 : 1);
    }
}

TEST_F(RouteResult, WholeRouteWithoutARouteFitsThePoints) {
    st->view.present = 0;
    s->scale_level = 5;
    s->view_mode = GVM_VIEW_MODE_3D;
    gvm_hmi_route_result_action(GVM_ROUTE_RESULT_WHOLE);
    EXPECT_EQ(gvm_hmi_whole_route_request(), 1);
    EXPECT_EQ(gvm_hmi_whole_route_saved_level(), 5);
    EXPECT_EQ(s->view_mode, GVM_VIEW_MODE_NORTH_UP);
    // The margin is a ten-thousandth of the coordinate itself, not of the box, so it does not
    // shrink when the points lie close together.
    const int32_t min_x = k_x - static_cast<int32_t>(k_x * 0.0001);
    const int32_t max_x = s->dest.x + static_cast<int32_t>(s->dest.x * 0.0001);
    EXPECT_EQ(s->map_centre_x, (min_x + max_x) >> 1);
    // The box 5 km wide and 2 x 8116 units high on an 800 x 480 screen at
    // 180 dpi: the width decides.
    const int32_t w = 800 * 254 / 180;
    const int32_t width_m =
        static_cast<int32_t>(gvm_geo_gk_distance_xian80(min_x, s->map_centre_y, max_x, s->map_centre_y));
    // The inner division comes first and drops its remainder, so the scale is a whole thousand: a
    // width of 5000 m would give 50000 / 1128 = 44 and a scale of 44000. Multiplying first could
    // pick another level.
    const int32_t scale = 1000 * (width_m * 10 / w);
    EXPECT_EQ(s->scale_level, gvm_hmi_level_of_scale(ctx->scale_table, scale));
    EXPECT_EQ(gvm_hmi_route_result_action(GVM_ROUTE_RESULT_MAP), 650100);
    EXPECT_EQ(gvm_hmi_whole_route_request(), 0) << "every action clears it";
}

TEST(RouteResultLevels, ScaleLevelsFromTheTable) {
    uint32_t table[GVM_SCALE_LEVELS];
    // Each level doubles the one before, from 1000 at level 0. The answer is the first level whose
    // scale is not below the one asked for: 2000 fits level 1, 2001 needs level 2. Anything beyond
    // level 12, 4096000, stays at 12.
    for (int i = 0; i < GVM_SCALE_LEVELS; ++i) table[i] = 1000u << i;
    struct row {
        int32_t scale;
        int16_t level;
    };
    for (const row& r : {row{999, 0}, row{1000, 0}, row{1001, 1}, row{2000, 1}, row{2001, 2}, row{1000 << 12, 12},
                         row{(1000 << 12) + 1, 12}, row{(1000 << 11) + 1, 12}}) {
        SCOPED_TRACE(r.scale);
        EXPECT_EQ(gvm_hmi_level_of_scale(table, r.scale), r.level);
    }
}

}  // namespace
