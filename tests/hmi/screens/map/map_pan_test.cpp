// The map screens' pan loops and long-press test on the headless clock (the
// key pan at the service box's edge and in single steps, the pen pan's tap,
// its pan and its turn), the user points' pen test, the convex polygon
// test, and the cursor services: the bare-map areas, the same-point
// distance, the search query and city, the idle return and the over-speed
// limit by road class.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"
#include "engine/base/sys_port.h"
#include "engine/render/style/style_files.h"
#include "engine/render/view/view_convert.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/main_map.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_pan.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/previews/previews.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "platform/platform.h"

namespace {

// The screen number under which the bare-map test asks about the result map.
constexpr int32_t k_result_map = 660400;
std::vector<gvm_point> g_centres;  // the centre at each redraw
// The redraw callback takes no arguments, so these tell it which centre to read. key_pan and
// pen_pan set them before they enter a loop; note_centre must not run earlier.
int32_t* g_pan_x = nullptr;
int32_t* g_pan_y = nullptr;
void note_centre() { g_centres.push_back({*g_pan_x, *g_pan_y}); }

// The window handles nothing itself; every message goes to the platform's default procedure.
intptr_t pan_proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) { return plat_def_window_proc(w, m, wp, lp); }

// An 800 x 480 main map at scale level 3 around the demo city.
class MapServices : public ::testing::Test {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    gvm_app_context* before = nullptr;
    // Layout, config and hooks are shared by the whole process. SetUp copies them before its first
    // change and TearDown puts the copies back.
    gvm_layout_set layout_before{};
    gvm_config config_before{};
    gvm_screen_hooks hooks_before{};
    std::filesystem::path root_;
    // Set once the platform is up, so that tests which never call start() don't shut it down.
    bool started_ = false;

    void SetUp() override {
        before = gvm_hmi_get_app_context();
        layout_before = gvm_hmi_layout_set();
        config_before = gvm_hmi_config();
        hooks_before = gvm_hmi_screen_hooks();
        ctx->settings = settings.get();
        ctx->nav = nav.get();
        ctx->screen_width = 800;
        ctx->screen_height = 480;
        gvm_hmi_set_app_context(ctx.get());
        gvm_md_set_scale_levels(ctx.get(), GVM_MAP_SCALE_COUNT, GVM_MAP_SCALES_FLAT, GVM_MAP_SCALES_PERSPECTIVE);
        gvm_layout_set& L = gvm_hmi_layout_set();
        L.DisplayLayout.width = 800;
        L.DisplayLayout.height = 480;
        settings->scale_level = 3;
        // The tests compare against this centre as a literal; change both together.
        settings->map_centre_x = 410600000;
        settings->map_centre_y = 81160000;
        // A default config, so single-step panning and the like are on only where a test sets
        // them.
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
        gvm_hmi_clear_user_activity();
        g_centres.clear();
    }
    void TearDown() override {
        // The platform goes down first, as its data, runtime and script paths all lie in the
        // directory removed next.
        if (started_) plat_shutdown();
        // With an error code the removal doesn't throw, so a leftover file can't cut the rest of
        // the teardown short.
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
        gvm_hmi_clear_user_activity();
        gvm_hmi_set_selected_user_point(-1);
        gvm_hmi_set_screen_hooks(hooks_before);
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_config() = config_before;
        gvm_hmi_layout_set() = layout_before;
        gvm_hmi_set_app_context(before);
    }

    // A headless run whose input is `script` (times from 0).
    void start(const std::string& script) {
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process number and the test name keep runs side by side out of each other's
        // directories.
        root_ = std::filesystem::temp_directory_path() / ("gvm-pan-test-" + std::to_string(::getpid())) / info->name();
        std::filesystem::create_directories(root_ / "run");
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
        // The script must be empty or end with a newline, or the quit would run into its last
        // line. Quitting at 600000 ms ends a loop whose expected input never comes. The stream is
        // a temporary, so the file is written and closed before plat_init is given its path.
        std::ofstream(root_ / "input.txt") << script << "600000 quit\n";
        plat_config cfg;
        cfg.backend = "headless";
        cfg.width = 800;
        cfg.height = 480;
        cfg.data_dir = root_.string();
        cfg.runtime_dir = (root_ / "run").string();
        cfg.script = (root_ / "input.txt").string();
        // An assertion in this helper leaves the helper, not the test that called it.
        ASSERT_EQ(plat_init(&cfg), 0);
        // Set before the window is made, so a failure there still leads to a shutdown.
        started_ = true;
        ASSERT_NE(plat_create_window("P", "P", &pan_proc), nullptr);
    }

    gvm_md_view_args view_at(int32_t x, int32_t y) {
        // The map's own arguments with only the centre replaced, so the test converts pixels with
        // the same scale and screen position as the code it tests.
        gvm_md_view_args v{};
        gvm_hmi_map_view_args(&v);
        v.centre_x = x;
        v.centre_y = y;
        return v;
    }
    // Where the map centre is drawn.
    void centre_pixel(int* x, int* y) {
        const gvm_md_view_args v = view_at(settings->map_centre_x, settings->map_centre_y);
        *x = v.screen_x;
        *y = v.screen_y;
    }
    // The direction is a key code: in these tests 244 pans east and 241 north. The loop moves the
    // centre in place and calls note_centre at each redraw.
    void key_pan(int direction) {
        g_pan_x = &settings->map_centre_x;
        g_pan_y = &settings->map_centre_y;
        gvm_hmi_map_pan_loop(&settings->map_centre_x, &settings->map_centre_y, direction, note_centre);
    }
    // Starts the loop with a pen-down at the given pixel; moves and the release have to come from
    // the script of start().
    void pen_pan(int x, int y) {
        g_pan_x = &settings->map_centre_x;
        g_pan_y = &settings->map_centre_y;
        const gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>(x), static_cast<int16_t>(y)};
        gvm_hmi_map_press_pan_loop(&ev, &settings->map_centre_x, &settings->map_centre_y, note_centre);
    }
};

TEST_F(MapServices, AKeyPanStopsAtTheServiceBoxAndWhenTheKeyIsLetGo) {
    start("5000 keyup RIGHT\n");
    // One unit inside the box, so a first step of any useful size would cross its edge. The step
    // is then dropped whole, not shortened, and the centre stays exactly here.
    settings->map_centre_x = GVM_PAN_BOX_EAST - 1;
    key_pan(244);
    EXPECT_TRUE(g_centres.empty()) << "the first step east would leave the box";
    EXPECT_EQ(settings->map_centre_x, GVM_PAN_BOX_EAST - 1);
    settings->map_centre_x = 410600000;
    key_pan(244);
    ASSERT_GE(g_centres.size(), 2u);
    EXPECT_GE(plat_tick_ms(), 5000u) << "it pans until the key is let go";
    // The release is noticed within two passes of the loop, not at once, so the end time is given
    // as a range.
    EXPECT_LT(plat_tick_ms(), 5000u + 2 * GVM_PAN_PASS_MS);
    EXPECT_GT(settings->map_centre_x, 410600000);
    EXPECT_EQ(settings->map_centre_y, 81160000) << "east only";
    // The steps grow by one step a pass until they reach 25 pixels.
    const int32_t first = g_centres[0].x - 410600000, second = g_centres[1].x - g_centres[0].x;
    // The first pass moves one step and the second two, so the second distance is about twice the
    // first; the tolerance of 2 is for rounding to map units.
    EXPECT_GT(second, first);
    EXPECT_NEAR(second, 2 * first, 2);
}

TEST_F(MapServices, WithSingleStepPanningAKeyMovesOneStep) {
    start("5000 keyup UP\n");
    // The key stays down until 5000 ms, so the early return below comes from this setting and not
    // from the release.
    gvm_hmi_config().single_step_pan = 1;
    key_pan(241);
    ASSERT_EQ(g_centres.size(), 1u);
    EXPECT_GT(settings->map_centre_y, 81160000) << "up is north";
    EXPECT_LT(plat_tick_ms(), 1000u);
}

TEST_F(MapServices, APenReleasedBeforeTheLongPressTimeRecentresOnIt) {
    start("100 up 500 240\n");
    int cx = 0, cy = 0;
    centre_pixel(&cx, &cy);
    int32_t want_x = 0, want_y = 0;
    // The target is worked out before the pan, because the pan moves the centre and with it the
    // view.
    const gvm_md_view_args v = view_at(settings->map_centre_x, settings->map_centre_y);
    ASSERT_EQ(gvm_md_screen_to_world_precise(&v, 500, 240, &want_x, &want_y), 0);
    pen_pan(500, 240);
    EXPECT_TRUE(g_centres.empty()) << "no pan step before 200 + 50 ms";
    EXPECT_EQ(settings->map_centre_x, want_x);
    EXPECT_EQ(settings->map_centre_y, want_y);
    // The loop's flag has to be down again after a tap, when no pan step was made.
    EXPECT_EQ(gvm_hmi_pan_loop_flag(), 0);
}

TEST_F(MapServices, APenHeldPansTowardItAndATurnStartsTheStepsAgain) {
    int cx = 0, cy = 0;
    // The centre pixel is read before start() because the script is built from it.
    centre_pixel(&cx, &cy);
    // Right of the centre, then below it from 600 ms on.
    start("600 move " + std::to_string(cx) + " " + std::to_string(cy + 100) + "\n1000 up " + std::to_string(cx) + " " +
          std::to_string(cy + 100) + "\n");
    // Pressed 100 pixels right of the centre on the same row, so the steps before the turn go east
    // and leave y alone.
    pen_pan(cx + 100, cy);
    ASSERT_GE(g_centres.size(), 4u);
    EXPECT_GT(g_centres.front().x, 410600000);
    EXPECT_EQ(g_centres.front().y, 81160000);
    // After the turn the centre moves south only, from one step again.
    size_t turn = 0;
    while (turn + 1 < g_centres.size() && g_centres[turn + 1].y == 81160000) ++turn;
    // The search above stops at the last centre that still has the old y. Two more redraws are
    // needed to compare the first two steps south.
    ASSERT_LT(turn + 2, g_centres.size());
    // Map y falls towards the south, so the earlier value comes first to make the steps positive.
    const int32_t after1 = g_centres[turn].y - g_centres[turn + 1].y;
    const int32_t after2 = g_centres[turn + 1].y - g_centres[turn + 2].y;
    EXPECT_GT(after1, 0);
    EXPECT_GT(after2, after1) << "the speed grows again from the first step";
    EXPECT_EQ(g_centres[turn + 1].x, g_centres[turn].x) << "no step east after the turn";
    EXPECT_NE(settings->map_centre_x, 410600000) << "released after panning: the map stays where it was panned";
}

TEST_F(MapServices, ALongPressNeedsThePenDownPastItsTime) {
    const gvm_input_event down{GVM_INPUT_PEN_DOWN, 0, 400, 240};
    // Two releases for two presses: the first at 100 ms ends the first test early, the second lies
    // far enough away for a long press to be recognised before it.
    start("100 up 400 240\n800 up 400 240\n");
    // The first two arguments are the answers for a short and for a long press, so 1 and 2 here
    // only name which case was found.
    EXPECT_EQ(gvm_hmi_long_press_test(1, 2, &down), 1) << "released at 100 ms";
    EXPECT_EQ(gvm_hmi_long_press_test(1, 2, &down), 2) << "pressed again and held past its time";
    // The second press begins after the release at 100 ms, so its full time counts from there.
    EXPECT_GE(plat_tick_ms(), 100u + GVM_LONG_PRESS_MS);
    EXPECT_LT(plat_tick_ms(), 800u) << "known before the release";
    const gvm_input_event up{GVM_INPUT_PEN_UP, 0, 400, 240};
    EXPECT_EQ(gvm_hmi_long_press_test(1, 2, &up), 1) << "only a pen-down starts one";
}

TEST_F(MapServices, ThePenTestSelectsTheFirstUserPointUnderThePen) {
    constexpr int k_size = 216;
    // Static because the hook below is a lambda without captures and hands out this buffer's
    // address.
    static std::vector<uint8_t> records(3 * k_size);
    const auto put = [](int i, int32_t x, int32_t y, uint16_t icon) {
        // Record layout used here: x at 0, y at 4, the icon number at 52, in records of 216 bytes.
        std::memcpy(&records[static_cast<size_t>(i) * k_size], &x, 4);
        std::memcpy(&records[static_cast<size_t>(i) * k_size + 4], &y, 4);
        std::memcpy(&records[static_cast<size_t>(i) * k_size + 52], &icon, 2);
    };
    // Only the sizes matter here, as nothing is drawn; the handles are 0.
    gvm_hmi_put_skin_image(GVM_SKIN_PIN_SMALL, {20, 24, 0});
    gvm_hmi_put_skin_image(GVM_SKIN_PIN_LARGE, {28, 32, 0});
    gvm_screen_hooks h;
    h.user_points = [](const uint8_t** out) {
        *out = records.data();
        return 3;
    };
    gvm_hmi_set_screen_hooks(h);
    int cx = 0, cy = 0;
    centre_pixel(&cx, &cy);
    // The pen box stands below the pen point: a point 10 pixels under it.
    int32_t px = 0, py = 0;
    const gvm_md_view_args v = view_at(settings->map_centre_x, settings->map_centre_y);
    // The map point ten pixels below the pen, which is where the pen box reaches.
    ASSERT_EQ(gvm_md_screen_to_world_precise(&v, static_cast<int16_t>(cx), static_cast<int16_t>(cy + 10), &px, &py), 0);
    put(0, px + 10000000, py, 5);  // far away
    put(1, px, py, 5);
    // Same place as point 1, so both are under the pen and the lower index has to win.
    put(2, px, py, 1000);
    gvm_hmi_hit_test_user_points(cx, cy);
    EXPECT_EQ(gvm_hmi_get_selected_user_point(), 1);
    // A pen beside every point also drops the selection made before, back to -1.
    gvm_hmi_hit_test_user_points(cx + 200, cy);
    EXPECT_EQ(gvm_hmi_get_selected_user_point(), -1);
}

TEST_F(MapServices, APointOnThePolygonsClosingEdgeIsInside) {
    // A square, counter-clockwise and clockwise.
    const int32_t ccw[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    const int32_t cw[8] = {0, 0, 0, 10, 10, 10, 10, 0};
    struct row {
        int32_t x, y;
        int inside;
    };
    for (const int32_t* square : {ccw, cw})
        for (const row r : {row{5, 5, 1}, row{0, 5, 1}, row{5, 0, 1}, row{11, 5, 0}, row{5, -1, 0}, row{-3, -3, 0}})
            EXPECT_EQ(gvm_hmi_point_in_polygon(r.x, r.y, square, 4), r.inside) << r.x << "," << r.y;
}

TEST_F(MapServices, TheBareMapLeavesOutTheButtonsAndTheBottomBar) {
    gvm_layout_set& L = gvm_hmi_layout_set();
    L.MapButtonsLayout.gps_x = 740;
    L.MapButtonsLayout.gps_y = 0;
    L.MapButtonsLayout.zoom_in_x = 740;
    L.MapButtonsLayout.zoom_in_y = 100;
    L.MapButtonsLayout.zoom_out_x = 740;
    L.MapButtonsLayout.zoom_out_y = 200;
    L.MainMapLayout.button_x[GVM_MAIN_MAP_STATUS] = 740;
    L.MainMapLayout.button_y[GVM_MAIN_MAP_STATUS] = 440;
    // By the rows below: the bottom bar starts at row 430, the browse screen's button row is 300
    // wide and 60 high, so it starts at 480 - 60 = 420, and the result map's tool bar reaches
    // column 200 from row 380.
    L.BareMapLayout = {0, 800, 430, 480, 300, 60, 0, 380, 200, 480};
    // Each button's area is its layout position plus its image size, edges included: zoom in at
    // (740, 100) takes columns 740 to 800 and rows 100 to 140.
    for (int image : {GVM_SKIN_GPS_GROUPS, GVM_SKIN_ZOOM_IN_GROUP, GVM_SKIN_ZOOM_OUT_GROUP, GVM_SKIN_STATUS_STRIP})
        gvm_hmi_put_skin_image(image, {60, 40, 0});
    // The button table is shared, so it is emptied here and again at the end. Buttons 18 and 19
    // differ in their state, and the point map's rows below show that the state decides whether a
    // button's area counts.
    gvm_hmi_clear_buttons();
    *gvm_hmi_button(18) = gvm_button{100, 100, 149, 139, 1, GVM_BUTTON_DISABLED, {}, {}, {}, 0, 0, 0, 0};
    *gvm_hmi_button(19) = gvm_button{200, 100, 249, 139, 1, GVM_BUTTON_NORMAL, {}, {}, {}, 0, 0, 0, 0};
    struct row {
        int32_t screen;
        int x, y;
        int bare;
    };
    const row rows[] = {
        {GVM_SCREEN_MAIN_MAP, 400, 200, 1},
        {GVM_SCREEN_MAIN_MAP, 740, 0, 0},  // the GPS button's corner
        {GVM_SCREEN_MAIN_MAP, 800, 140, 0},
        {GVM_SCREEN_MAIN_MAP, 739, 140, 1},  // zoom in, edges inclusive
        {GVM_SCREEN_MAIN_MAP, 760, 230, 0},
        {GVM_SCREEN_MAIN_MAP, 100, 430, 0},  // zoom out, the bottom bar
        {GVM_SCREEN_MAIN_MAP, 100, 429, 1},
        {GVM_SCREEN_MAIN_MAP, 120, 120, 1},  // the point map's buttons elsewhere
        {GVM_SCREEN_POINT_MAP, 120, 120, 0},
        {GVM_SCREEN_POINT_MAP, 220, 120, 1},  // a via button in state 3, avoid not
        {GVM_SCREEN_MAIN_MAP, 250, 425, 1},
        {GVM_SCREEN_MAP_BROWSE, 250, 425, 0},  // the browse screen's button row
        {GVM_SCREEN_MAP_BROWSE, 301, 425, 1},
        {GVM_SCREEN_MAP_BROWSE, 250, 419, 1},  // right of it, above it
        {k_result_map, 150, 390, 0},
        {k_result_map, 250, 425, 0},  // its tool bar, the button row
        {k_result_map, 201, 390, 1},
        {k_result_map, 150, 379, 1},
    };
    for (const row& r : rows) {
        gvm_hmi_set_current_screen(r.screen);
        EXPECT_EQ(gvm_hmi_is_bare_map_point(r.x, r.y), r.bare) << r.screen << " " << r.x << "," << r.y;
    }
    // With the result map's tool bar hidden neither area counts.
    ASSERT_EQ(gvm_hmi_result_map_tool_bar_shown(), 1);
    // The action toggles the tool bar, which is why the assertion first makes sure it is shown.
    gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_TOOL_BAR);
    gvm_hmi_set_current_screen(k_result_map);
    EXPECT_EQ(gvm_hmi_is_bare_map_point(150, 390), 1);
    EXPECT_EQ(gvm_hmi_is_bare_map_point(250, 425), 1);
    // TearDown doesn't restore the tool bar, so the second toggle shows it again for later tests.
    gvm_hmi_result_map_action(GVM_RESULT_PREVIEW_TOOL_BAR);
    gvm_hmi_clear_buttons();
}

TEST_F(MapServices, TheCameraBarsIconAndFillFollowTheCamera) {
    struct row {
        uint32_t type;
        int32_t limit;
        int road_class, icon;
    };
    // Icons go up by one for each 10 of the limit, from 30: 45 gives 1, 75 gives 4, 90 gives 6 and
    // 160 gives 13. A limit of 170 would be 14, past the last icon.
    for (const row r :
         {row{10, 90, 1, 6}, row{10, 100, 1, GVM_CAMERA_BAR_HIDDEN},  // fixed speed cameras up to 90 only
          row{10, 91, 2, GVM_CAMERA_BAR_HIDDEN}, row{11, 160, 1, 13}, row{11, 170, 1, GVM_CAMERA_BAR_NO_ICON},
          row{11, 45, 1, 1}, row{11, 45, 0, GVM_CAMERA_BAR_HIDDEN},  // the slow icons not on the top class
          row{11, 0, 1, 0}, row{11, 0, 0, GVM_CAMERA_BAR_HIDDEN}, row{11, 75, 0, 4},
          row{5, 35, 0, GVM_CAMERA_BAR_HIDDEN}, row{12, 35, 0, 0}, row{3, 0, 0, 0}}) {
        EXPECT_EQ(gvm_hmi_camera_bar_icon(r.type, r.limit, r.road_class), r.icon)
            << r.type << " " << r.limit << " class " << r.road_class;
    }
    // The bar fills as the camera comes nearer: with 250 of 1000 left, three quarters of 25 are
    // 18.75, cut to 18.
    EXPECT_EQ(gvm_hmi_camera_bar_filled(250, 1000.0, 25), 18);
    EXPECT_EQ(gvm_hmi_camera_bar_filled(0, 1000.0, 25), 25) << "no distance seen yet: full";
    EXPECT_EQ(gvm_hmi_camera_bar_filled(100, -1.0, 25), 25) << "no window";
    // Raised first, so that the reset is seen to clear it.
    gvm_hmi_camera_ahead_word() = 1;
    gvm_hmi_reset_camera_bar();
    EXPECT_EQ(gvm_hmi_camera_ahead_word(), 0);
    EXPECT_EQ(gvm_hmi_camera_bar_shown(), 0);
}

TEST_F(MapServices, TheSkyTurnsWithTheHeadingAndReadsHeading0As360) {
    for (const auto& [width, factor] : {std::pair{800, 4}, std::pair{480, 4}, std::pair{640, 3}, std::pair{333, 7}})
        EXPECT_EQ(gvm_hmi_sky_offset(width, factor, 0), gvm_hmi_sky_offset(width, factor, 360)) << width;
    // 480 x 4 is 1920 for a full turn, and 45 of 360 degrees is an eighth of that, 240.
    EXPECT_EQ(gvm_hmi_sky_offset(480, 4, 45), 240) << "four widths a turn: half a width in 45 degrees";
    EXPECT_EQ(gvm_hmi_sky_offset(0, 4, 45), 0);
}

TEST_F(MapServices, SamePointSearchQueryAndSearchCity) {
    // The distance is taken on each axis alone, 1500 included, so a point at 1500 on both axes
    // still counts as the same.
    EXPECT_EQ(gvm_hmi_is_same_point(0, 0, 1500, -1500), 1);
    EXPECT_EQ(gvm_hmi_is_same_point(0, 0, 1501, 0), 0);
    EXPECT_EQ(gvm_hmi_is_same_point(0, 0, 0, -1501), 0);
    uint8_t query[GVM_SEARCH_QUERY_BYTES + 4];
    // A pattern that is neither 0 nor 1, so bytes the function leaves unwritten show up, and the
    // four extra bytes show a write past the end.
    std::memset(query, 0xEE, sizeof query);
    gvm_hmi_init_search_options(query);
    // Little-endian: 0x10, 0x27 is 10000, followed by 200 and three bytes of 1; the rest of the
    // array is zero and compared as well.
    const uint8_t want[GVM_SEARCH_QUERY_BYTES] = {0x10, 0x27, 0, 0, 200, 0, 0, 0, 1, 1, 1};
    EXPECT_EQ(std::memcmp(query, want, sizeof want), 0);
    EXPECT_EQ(query[GVM_SEARCH_QUERY_BYTES], 0xEE) << "36 bytes, not one more";
    // A null query must simply return; there is nothing to compare.
    gvm_hmi_init_search_options(nullptr);
    // The city is stored unsigned, but a value that is negative when read as signed counts as
    // unset, just like 0.
    for (const uint32_t unset : {0u, static_cast<uint32_t>(-5)}) {
        settings->search_city = unset;
        EXPECT_EQ(gvm_hmi_get_search_city(), GVM_DEFAULT_SEARCH_CITY);
        EXPECT_EQ(settings->search_city, GVM_DEFAULT_SEARCH_CITY) << "stored back";
    }
    settings->search_city = 110101;
    EXPECT_EQ(gvm_hmi_get_search_city(), 110101u);
}

TEST_F(MapServices, NoPoisAreLookedUpAboveLevel4OrWithoutShownCategories) {
    settings->poi_copy_count = 1;
    settings->poi_copy_codes[0] = 1101;
    settings->scale_level = 5;
    EXPECT_EQ(gvm_hmi_find_pois_at_point(settings->map_centre_x, settings->map_centre_y), 0);
    // Level 2 is within the limit, so from here on it is the display mode and then the empty
    // category list that give 0.
    settings->scale_level = 2;
    nav->display.poi_mode = 2;
    EXPECT_EQ(gvm_hmi_find_pois_at_point(settings->map_centre_x, settings->map_centre_y), 0);
    nav->display.poi_mode = 3;
    settings->poi_copy_count = 0;
    EXPECT_EQ(gvm_hmi_find_pois_at_point(settings->map_centre_x, settings->map_centre_y), 0);
    EXPECT_EQ(gvm_hmi_pois_at_cursor_count(), 0);
}

TEST_F(MapServices, TheIdleReturnNeedsAMinuteWithoutInputAbove15MetresASecond) {
    // No input is scripted, but the headless clock is needed for plat_sleep. The three waits add
    // up to 181 seconds, well before the quit at 600.
    start("");
    settings->fix_status = GVM_GPS_STATUS_VALID;
    nav->gps_fix.flags = GVM_FIX_SOURCE_ACTIVE;
    nav->gps_fix.satellites = 5;
    struct row {
        double kmh;
        uint32_t idle_ms;
        int due;
    };
    // 57.6 km/h is 16 m/s and passes; 54 km/h is exactly 15 and doesn't, as the speed has to be
    // above it. The last row is fast enough but a second short of the minute.
    for (const row r : {row{57.6, 61000, 1}, row{54.0, 61000, 0}, row{57.6, 59000, 0}}) {
        // The fix holds its speed in 3600ths of a knot: 57.6 km/h becomes 111965.
        nav->gps_fix.speed = static_cast<uint32_t>(r.kmh * 3600 * 1000 / 1852);
        gvm_hmi_mark_user_activity();
        plat_sleep(r.idle_ms);
        EXPECT_EQ(gvm_hmi_idle_return_to_map_due(), r.due) << r.kmh << " km/h";
        // A return that was due is reported once; asking again without new input gives 0.
        EXPECT_EQ(gvm_hmi_idle_return_to_map_due(), 0) << "once, or never";
        gvm_hmi_clear_user_activity();
    }
    EXPECT_EQ(gvm_hmi_idle_return_to_map_due(), 0) << "no input recorded";
}

TEST_F(MapServices, TheOverspeedLimitFollowsTheRoadClass) {
    settings->overspeed_limit_high = 120;
    settings->overspeed_limit_mid = 90;
    settings->overspeed_limit_low = 60;
    // Only the middle class is switched off. Its limit of 90 is still handed out, with the on flag
    // at 0, so a caller has to look at both.
    settings->overspeed_off_mid = 1;
    struct row {
        uint16_t kind;
        int road_class;
        int32_t limit, on;
    };
    // The kinds stand at the edges of the classes: 0 and 2 are in the first, 3 and 6 in the
    // second, 7 and 15 in the third.
    for (const row r : {row{0, 0, 120, 1}, row{2, 0, 120, 1}, row{3, 1, 90, 0}, row{6, 1, 90, 0}, row{7, 2, 60, 1},
                        row{15, 2, 60, 1}}) {
        nav->car.link_kind = r.kind;
        EXPECT_EQ(gvm_hmi_current_road_class(), r.road_class) << r.kind;
        // Neither start value is a valid answer, so an output left unwritten fails the comparison.
        int32_t limit = -1, on = -1;
        gvm_hmi_get_overspeed_limit(&limit, &on);
        EXPECT_EQ(limit, r.limit) << r.kind;
        EXPECT_EQ(on, r.on) << r.kind;
    }
}

}  // namespace
