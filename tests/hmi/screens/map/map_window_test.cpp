// The map window of the map screens (the screen view record by view mode,
// screen, side panel and orientation), the full-redraw decision, the map
// scale of a level and the route fit, the road under the cursor and the
// via and avoid buttons it makes usable.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/geometry/projections.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/base/seam_trace.h"
#include "engine/render/style/style_files.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_scale.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"

namespace {

// An 800 x 480 map screen: a 320 x 288 side panel 5 pixels in (a column of
// 320 x 480), a zoom-in button 56 wide and a facility row 200 wide.
class MapWindow : public ::testing::Test {
  protected:
    // The context keeps raw pointers to the settings and the navigation state, so the fixture owns
    // all three for the length of a test. As the first member declared, the context is destroyed
    // last.
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    gvm_rp_route_view route{};
    // The process-wide values found at the start of a test: SetUp takes them before it writes its
    // own, and TearDown puts them back.
    gvm_app_context* before = nullptr;
    gvm_layout_set layout_before{};
    int16_t orientation_before = 0;
    int class_before = 0;

    // Saves the globals first, since the layout is then changed through a reference and the
    // context pointer is replaced. The sizes set here are the terms of the numbers the tests
    // expect, so changing one moves those numbers too.
    void SetUp() override {
        before = gvm_hmi_get_app_context();
        layout_before = gvm_hmi_layout_set();
        orientation_before = gvm_hmi_config().orientation;
        class_before = gvm_hmi_resolution_class();
        ctx->settings = settings.get();
        ctx->nav = nav.get();
        ctx->screen_width = 800;
        ctx->screen_height = 480;
        // The route fit test divides by this 180 in its own scale formula; the two have to change
        // together.
        ctx->view_size[0] = ctx->view_size[1] = 180;
        gvm_hmi_set_app_context(ctx.get());
        // Loads the flat and the perspective table together; the view mode later decides which one
        // the context's scale_table shows.
        gvm_md_set_scale_levels(ctx.get(), GVM_MAP_SCALE_COUNT, GVM_MAP_SCALES_FLAT, GVM_MAP_SCALES_PERSPECTIVE);
        gvm_layout_set& L = gvm_hmi_layout_set();
        L.DisplayLayout.width = 800;
        L.DisplayLayout.height = 480;
        L.MapWindowLayout.panel_width = 320;
        L.MapWindowLayout.panel_height = 288;
        L.MapWindowLayout.column_width = 320;
        L.MapWindowLayout.column_height = 480;
        // This margin is reached through a separate accessor and is not part of layout_before, so
        // TearDown clears it by itself.
        gvm_hmi_layout_apart().MapViewLayout.panel_margin = 5;
        // Half of this width, 28, is what the facility list test takes off the car point; the side
        // panel test uses the full 56.
        gvm_hmi_put_skin_image(GVM_SKIN_ZOOM_IN, {56, 40, 0});
        gvm_hmi_put_skin_image(GVM_SKIN_FACILITY_ROW, {200, 60, 0});
        gvm_hmi_set_resolution_class(5);
        gvm_hmi_config().orientation = -1;
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
        // The automatic zoom's state, the browse word and the facility flag live outside the
        // context, so a fresh context does not clear what an earlier test left in them.
        gvm_hmi_auto_zoom_state() = {};
        gvm_hmi_map_browse_word() = 0;
        gvm_hmi_facility_list_shown() = 0;
        gvm_seam().answers.clear();
    }
    // The current screen is left while the test's context is still installed. The old context must
    // be back before the fixture dies, or the global pointer would point at freed memory.
    void TearDown() override {
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_config().orientation = orientation_before;
        gvm_hmi_set_resolution_class(class_before);
        gvm_hmi_layout_set() = layout_before;
        gvm_hmi_layout_apart().MapViewLayout.panel_margin = 0;
        gvm_hmi_auto_zoom_state() = {};
        gvm_hmi_set_app_context(before);
        gvm_seam().answers.clear();
    }

    // Returns the record for the current globals, zeroed first. A failed call is reported but does
    // not stop the test, so the field checks after it still run.
    gvm_screen_view view(int side_panel) {
        gvm_screen_view v{};
        EXPECT_EQ(gvm_hmi_get_map_view(&v, side_panel), 0);
        return v;
    }

    // A route of one leg from (x0, y0) to (x1, y1).
    void route_over(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // Cleared as a whole so that nothing from an earlier route stays. The context points at
        // this member, not at a copy: a test can change the header afterwards and the code under
        // test sees it.
        route = {};
        route.present = 1;
        route.header.leg_count = 1;
        route.header.legs[0].start_x = x0;
        route.header.legs[0].start_y = y0;
        route.header.legs[0].end_x = x1;
        route.header.legs[0].end_y = y1;
        ctx->route_view = &route;
    }
};

// A heading counts counter-clockwise from east, so north is 90. The heading-up angle is 90 minus
// the heading, brought into 0 to 359: heading 0 gives 90, and heading 359 gives -269 + 360 = 91.
TEST_F(MapWindow, TheRecordFollowsTheViewModeScreenAndHeading) {
    struct row {
        const char* what;
        uint16_t mode;
        uint16_t heading;
        int32_t screen;
        // Only the map browse screen is tried with a 1 here: there it moves the car point from y
        // 300 back to the middle at 240.
        uint16_t browsing;
        int16_t angle;
        int32_t car_x, car_y;
    };
    const row rows[] = {
        {"north-up turns nothing", GVM_VIEW_MODE_NORTH_UP, 30, GVM_SCREEN_MAIN_MAP, 0, 0, 399, 240},
        {"heading-up north", GVM_VIEW_MODE_HEADING_UP, 90, GVM_SCREEN_MAIN_MAP, 0, 0, 399, 300},
        {"heading-up east", GVM_VIEW_MODE_HEADING_UP, 0, GVM_SCREEN_MAIN_MAP, 0, 90, 399, 300},
        {"heading-up 359", GVM_VIEW_MODE_HEADING_UP, 359, GVM_SCREEN_MAIN_MAP, 0, 91, 399, 300},
        {"perspective lowered below the top strip", GVM_VIEW_MODE_3D, 90, GVM_SCREEN_MAIN_MAP, 0, 0, 399, 315},
        {"the track map is lowered too", GVM_VIEW_MODE_HEADING_UP, 90, GVM_SCREEN_TRACK_MAP, 0, 0, 399, 300},
        {"the point map centres", GVM_VIEW_MODE_HEADING_UP, 90, GVM_SCREEN_POINT_MAP, 0, 0, 399, 240},
        {"the map browse follows the car", GVM_VIEW_MODE_HEADING_UP, 90, GVM_SCREEN_MAP_BROWSE, 0, 0, 399, 300},
        {"the map browse while browsing centres", GVM_VIEW_MODE_HEADING_UP, 90, GVM_SCREEN_MAP_BROWSE, 1, 0, 399, 240},
    };
    for (const row& r : rows) {
        settings->view_mode = r.mode;
        nav->car.heading = r.heading;
        gvm_hmi_map_browse_word() = r.browsing;
        gvm_hmi_set_current_screen(r.screen);
        // The record is built from the settings, the car, the browse word and the current screen,
        // so all four are set before this call.
        const gvm_screen_view v = view(0);
        EXPECT_EQ(v.angle, r.angle) << r.what;
        EXPECT_EQ(v.car_x, r.car_x) << r.what;
        EXPECT_EQ(v.car_y, r.car_y) << r.what;
        // With no side panel asked for, the panel centre is -1, -1 and the map covers the whole
        // screen. The right and bottom edges are the last pixels, 799 and 479, which is why the
        // middle column is 799 / 2 = 399.
        EXPECT_EQ(std::vector<int32_t>({v.panel_x, v.panel_y, v.left, v.right, v.bottom}),
                  std::vector<int32_t>({-1, -1, 0, 799, 479}))
            << r.what;
        // The flat modes leave the top edge at 0 and use no camera. The perspective row's values
        // are not pinned here; its top edge is the subject of the top strip test.
        if (r.mode != GVM_VIEW_MODE_3D) {
            EXPECT_EQ(std::vector<int32_t>({v.top, v.camera, v.perspective}), std::vector<int32_t>({0, 0, 0}))
                << r.what;
        }
    }
}

// The panel point is the panel's centre: 5 + 320 / 2 = 165 and 5 + 288 / 2 = 149, or 160 and 240
// for the full-height column. Over the map the car moves right by (10 - 56 + 320) / 2 = 137 to
// 536; beside the column it sits at 320 + 239 = 559.
TEST_F(MapWindow, TheSidePanelByOrientationSetting) {
    struct row {
        int16_t orientation;
        int32_t left, car_x, panel_x, panel_y;
    };
    const row rows[] = {
        {0, 0, 399, 165, 149},                            // portrait: the car stays in the middle
        {-1, 0, 399 + (2 * 5 - 56 + 320) / 2, 165, 149},  // over the map: the car moves beside the panel
        {1, 320, 320 + (799 - 320) / 2, 160, 240},        // a column: the map starts beside it
    };
    for (const row& r : rows) {
        gvm_hmi_config().orientation = r.orientation;
        const gvm_screen_view v = view(1);
        EXPECT_EQ(std::vector<int32_t>({v.left, v.car_x, v.panel_x, v.panel_y}),
                  std::vector<int32_t>({r.left, r.car_x, r.panel_x, r.panel_y}))
            << "orientation " << r.orientation;
        int32_t panel[4];
        // The rectangle is worked back from the centre in the record: 165 - 160 = 5 and 165 + 160
        // = 325, 149 - 144 = 5 and 149 + 144 = 293. Unlike the map's edges, right and bottom lie
        // one past the last pixel.
        gvm_hmi_get_side_panel_rect(&v, panel);
        const std::vector<int32_t> want =
            r.orientation == 1 ? std::vector<int32_t>{0, 0, 320, 480} : std::vector<int32_t>{5, 5, 325, 293};
        EXPECT_EQ(std::vector<int32_t>(panel, panel + 4), want);
    }
}

TEST_F(MapWindow, TheFacilityListShiftsTheCarPointOnce) {
    gvm_hmi_facility_list_shown() = 1;
    // The car is centred in what the 200 wide row leaves free, then moved left by half the zoom-in
    // button: 200 + 299 - 28 = 471.
    EXPECT_EQ(view(0).car_x, 200 + (799 - 200) / 2 - 28);
    // Building the record uses up the flag, so a second record without a new request has the car
    // back at 399.
    EXPECT_EQ(gvm_hmi_facility_list_shown(), 0);
    EXPECT_EQ(view(0).car_x, 399);
}

// Of the classes tried, 4, 5 and 10 have the 40 pixel strip and the others the 26 pixel one. The
// map's top edge, rect[1], has to equal the strip's height in each.
TEST_F(MapWindow, TheTopStripOfThePerspectiveMap) {
    for (const auto& [cls, height] :
         std::vector<std::pair<int, int>>{{0, 26}, {5, 40}, {4, 40}, {10, 40}, {6, 26}, {8, 26}, {11, 26}}) {
        gvm_hmi_set_resolution_class(cls);
        EXPECT_EQ(gvm_hmi_top_bar_height(), height) << "class " << cls;
        int32_t rect[4];
        gvm_hmi_get_map_rect(rect, 0, 1);
        EXPECT_EQ(rect[1], height) << "never above the screen";
    }
}

// Each frame says whether the map is drawn anew; what it compared becomes
// the flag the voice announcements read.
TEST_F(MapWindow, TheFullRedrawDecisionAsSequences) {
    // The rows are one sequence, not separate cases: each is judged against the frame remembered
    // from the rows before it, so their order matters. The first row counts on the remembered
    // centre not being (100, 50) already.
    struct step {
        const char* what;
        int32_t x;
        int16_t level;
        uint16_t mode;
        uint16_t map_changed;
        int resume_pending;
        int redraw, view_changed;
    };
    // The pending row forces a redraw without storing its centre. The remembered x is therefore
    // still 100 when the last row comes with 200 again, and that row counts as changed.
    const step steps[] = {
        {"a new centre", 100, 3, 0, 0, 0, 1, 1},
        {"the same frame", 100, 3, 0, 0, 0, 0, 0},
        {"another level", 100, 4, 0, 0, 0, 1, 1},
        {"another view mode", 100, 4, 1, 0, 0, 1, 1},
        {"the map-changed flag", 100, 4, 1, 1, 0, 1, 1},
        {"unchanged again", 100, 4, 1, 0, 0, 0, 0},
        {"the resume prompt pending: nothing compared", 200, 4, 1, 0, 1, 1, 0},
        {"so the centre it saw is new after it", 200, 4, 1, 0, 0, 1, 1},
    };
    for (const step& s : steps) {
        settings->scale_level = s.level;
        settings->view_mode = s.mode;
        settings->map_changed = s.map_changed;
        // The prompt is pending while its one-shot, its switch and a
        // restored route are all there.
        route.present = 1;
        gvm_hmi_main_map_state().resume_pending = static_cast<uint8_t>(s.resume_pending);
        settings->ask_resume_navigation = static_cast<uint32_t>(s.resume_pending);
        ctx->route_view = s.resume_pending ? &route : nullptr;
        // Cleared before each step, so that the flag read below can only come from this step's
        // decision and not from the one before.
        gvm_hmi_set_full_redraw(0);
        EXPECT_EQ(gvm_hmi_map_needs_full_redraw(s.x, 50), s.redraw) << s.what;
        EXPECT_EQ(gvm_hmi_is_full_redraw(), s.redraw) << s.what;
        EXPECT_EQ(gvm_hmi_map_view_changed(), s.view_changed) << s.what;
    }
    // The redraw flag and the main map's state outlive the fixture, so they are put back here;
    // TearDown does not do it.
    gvm_hmi_set_full_redraw(0);
    gvm_hmi_reset_main_map();
    ctx->route_view = nullptr;
}

TEST_F(MapWindow, ScalesOfTheLevelsWithTheAutomaticZoomsOffset) {
    // An offset that no table entry has shows where it is added: levels 0 to 12 carry it, while a
    // level outside the table gives a plain 0 and not 7.
    gvm_hmi_auto_zoom_state().scale_offset = 7;
    EXPECT_EQ(gvm_hmi_scale_of_level(12, 0), 102400000 + 7);
    EXPECT_EQ(gvm_hmi_scale_of_level(0, 1), 450 + 7);
    EXPECT_EQ(gvm_hmi_scale_of_level(13, 0), 0);
    EXPECT_EQ(gvm_hmi_scale_of_level(-1, 1), 0);
    // A start in the perspective view puts its table into the context.
    settings->view_mode = GVM_VIEW_MODE_3D;
    gvm_hmi_init_view_step_table();
    // The table in the context holds the bare scales: it reads 450 although the offset of 7 is
    // still set.
    EXPECT_EQ(ctx->scale_table[0], 450u);
    // The view-mode cycle from perspective goes back to north-up and its table.
    gvm_hmi_cycle_view_mode();
    EXPECT_EQ(settings->view_mode, GVM_VIEW_MODE_NORTH_UP);
    EXPECT_EQ(ctx->scale_table[0], 2500u);
}

// The fit widens the route's box by an eighth on each side, except where the
// eighth is a degree or more.
TEST_F(MapWindow, TheRouteFitsTheScreen) {
    // Coordinates count thousandths of an arc second, 3600 x 1000 to a degree. The largest product
    // below, 400 * deg, is 1440000000 and still fits 32 bits.
    constexpr int32_t deg = 3600000;
    // Works out the scale apart from the code under test. The width is measured along the middle
    // latitude, because a degree of longitude shortens away from the equator, and the height along
    // the middle longitude. The larger ratio wins so that both extents fit. The divisors truncate
    // to 1128 and 677, and the division comes before the factor 1000, so the order of the
    // operations is part of the expected value.
    const auto expected = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        const int32_t mx = left + (right - left) / 2, my = top + (bottom - top) / 2;
        const auto ew = static_cast<int64_t>(gvm_geo_gk_distance_xian80(left, my, right, my));
        const auto ns = static_cast<int64_t>(gvm_geo_gk_distance_xian80(mx, top, mx, bottom));
        return static_cast<int32_t>(std::max(ew * 10 / (800 * 254 / 180), ns * 10 / (480 * 254 / 180)) * 1000);
    };
    int32_t x = 0, y = 0, scale = 0;
    ctx->route_view = nullptr;
    EXPECT_EQ(gvm_hmi_fit_route_view(&x, &y, &scale), 0) << "no route";
    route_over(0, 0, 0, 0);
    // Changed after route_over, through the member the context points to: the route still counts
    // as present but has nothing to fit.
    route.header.leg_count = 0;
    EXPECT_EQ(gvm_hmi_fit_route_view(&x, &y, &scale), 0) << "no legs";
    const int32_t x0 = 400 * deg / 4, y0 = 80 * deg / 4;
    // Nine degrees east-west: its eighth is over a degree, so only the
    // north-south extent is widened.
    route_over(x0, y0, x0 + 9 * deg, y0 + deg);
    // Asserted rather than expected, since the position and scale mean nothing when no fit was
    // made.
    ASSERT_EQ(gvm_hmi_fit_route_view(&x, &y, &scale), 1);
    // Widening adds the same on both sides, so the centre stays that of the bare box.
    EXPECT_EQ(x, x0 + 9 * deg / 2);
    EXPECT_EQ(y, y0 + deg / 2);
    EXPECT_EQ(scale, expected(x0, y0 - deg / 8, x0 + 9 * deg, y0 + deg + deg / 8));
    route_over(x0, y0, x0 + 4 * deg, y0 + deg);
    ASSERT_EQ(gvm_hmi_fit_route_view(&x, &y, &scale), 1);
    // An eighth of four degrees is half a degree, below the limit, so this time both extents grow:
    // five degrees by one and a quarter.
    EXPECT_EQ(scale, expected(x0 - deg / 2, y0 - deg / 8, x0 + 4 * deg + deg / 2, y0 + deg + deg / 8));
    // A replayed drive to a set destination fits its start and destination.
    nav->simulation = GVM_SIM_REPLAY;
    settings->start = {x0, y0, {}, 1, 0};
    settings->dest = {x0 + 8000, y0 + 4000, {}, 1, 0};
    // The four-degree route is still in the context, yet the centre is the midpoint of start and
    // destination: 8000 / 2 and 4000 / 2 from the start. In a replay the route is passed over.
    ASSERT_EQ(gvm_hmi_fit_route_view(&x, &y, &scale), 1);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(x0 + 4000, y0 + 2000));
}

TEST_F(MapWindow, TheCursorRoadAndTheViaAndAvoidButtons) {
    gvm_button buttons[2]{};
    // Rebuilds both buttons as enabled and focused before each call, so a result cannot lean on
    // the previous one. The list gives enabled and state of the via button, then of the avoid
    // button.
    const auto usable = [&](int enable) {
        for (gvm_button& b : buttons) b = {0, 0, 9, 9, 1, GVM_BUTTON_FOCUSED, {}, {1, 1, 1, 1}, {}, 0, 0, 0, 0};
        gvm_hmi_update_via_avoid_buttons(buttons, 0, 1, enable);
        return std::vector<int>{buttons[0].enabled, buttons[0].state, buttons[1].enabled, buttons[1].state};
    };
    gvm_hmi_set_current_screen(GVM_SCREEN_POINT_MAP);
    ctx->route_view = nullptr;
    EXPECT_EQ(gvm_hmi_cursor_road_state(), GVM_CURSOR_ROAD_NO_ROUTE);
    EXPECT_EQ(usable(1), (std::vector<int>{0, GVM_BUTTON_FOCUSED, 0, GVM_BUTTON_FOCUSED})) << "no route: neither";
    route_over(1, 1, 2, 2);
    // Level 4 is the first at which the cursor road counts as too coarse to pick, which takes away
    // avoid but leaves via.
    settings->scale_level = 4;
    EXPECT_EQ(gvm_hmi_cursor_road_state(), GVM_CURSOR_ROAD_COARSE);
    EXPECT_EQ(usable(1), (std::vector<int>{1, GVM_BUTTON_FOCUSED, 0, GVM_BUTTON_FOCUSED}))
        << "from level 4 on: via only, its state kept";
    EXPECT_EQ(usable(0), (std::vector<int>{0, GVM_BUTTON_FOCUSED, 0, GVM_BUTTON_FOCUSED})) << "not enabled";
    // The main map's tool bar hidden: usable only on the point map.
    gvm_hmi_tool_bar_hidden() = 1;
    // Only the via button's enabled value is looked at, as avoid is already out at this scale
    // level.
    EXPECT_EQ(usable(1)[0], 1);
    gvm_hmi_set_current_screen(GVM_SCREEN_LIST_ITEM_PREVIEW);
    EXPECT_EQ(usable(1)[0], 0);
    // The flag is global and not among the things TearDown restores.
    gvm_hmi_tool_bar_hidden() = 0;
}

}  // namespace
