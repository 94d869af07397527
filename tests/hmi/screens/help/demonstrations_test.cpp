// The demonstration pages 881112, 771630, 771730 and 771830 to 772130 in
// process, laid out by the 800 x 480 table over the demo skin's image
// sizes, their sample routes planned on the ladder of the planner's tests
// (SampleRoutes.txt puts 881112/2 and 771630/2 on its roads and 881112/3
// far from any), the drive they open the real demonstration drive screen.
// What they draw is tested through the screen harness (sample_routes.steps).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/help/sample_routes.h"
#include "hmi/screens/map/demo/demo_screen.h"
#include "hmi/screens/map/extras/map_extras.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"
#include "tests/engine/nav/route/grid_fixture.h"
#include "tests/hmi/screens/help/help_fixture.h"
#include "tools/packbuild/lib/manifest.h"

namespace {

// The screen the tests open demonstrations from: `open` names it as the caller by default, so back
// from a first-level page is expected to answer it.
constexpr int32_t k_hub_id = GVM_SCREEN_DEMO_HUB;
constexpr int32_t k_page_a = 771830;
// The last preset handed to the `apply_display_preset` hook; -1 means the hook has not been called
// since SetUp.
int g_demo_applied = -1;

// The demo manifest's images at their 800 x 480 sizes (each handle its
// record offset), then the 800 x 480 table.
void lay_out_800x480() {
    // Returns void because the ASSERT macros leave the function with a plain return. The images
    // have to be put in before the layout table runs, since the table lays the screens out over
    // their sizes.
    std::vector<packbuild::manifest_entry> m;
    std::string error;
    ASSERT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &m, &error)) << error;
    for (const packbuild::manifest_entry& e : m) {
        if (e.what != packbuild::entry_kind::image) continue;
        int iw = 0, ih = 0;
        // An image entry for which `size_for` finds no size is left out of the skin instead of
        // failing the setup.
        if (!packbuild::size_for(e, 5, 1, &iw, &ih)) continue;
        for (int i = 0; i < e.count; ++i) {
            // The images of one entry lie 8 bytes apart, so an entry at 100 with a count of 3
            // gives the handles 100, 108 and 116.
            const int at = e.at + 8 * i;
            gvm_hmi_put_skin_image(at, {static_cast<int16_t>(iw), static_cast<int16_t>(ih), static_cast<uint32_t>(at)});
        }
    }
    gvm_layout_input in;
    in.width = 800;
    in.height = 480;
    in.skin = gvm_hmi_skin_values();
    in.skin_size = GVM_SKIN_RECORD_SIZE;
    in.orientation = 1;
    ASSERT_EQ(gvm_hmi_run_layout_table("800x480", in), 1);
}

// Each test gets its own settings and navigation state, and the planner's test map comes from the
// base fixture. The tests drive real screen records through `open`, `send` and `tap` and then read
// the settings, so what a screen changes and puts back shows there.
class Demonstrations : public planner_test::route_on<planner_test::grid_place> {
  protected:
    void SetUp() override {
        route_on::SetUp();
        // The process id keeps test processes that run side by side out of each other's folder;
        // tests within one process reuse the name, which TearDown empties.
        root_ = std::filesystem::temp_directory_path() / ("demonstrations_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_);
        const mapbuild_xy a = planner_test::grid_place::mid(k_.A(), k_.B());
        const mapbuild_xy f = planner_test::grid_place::mid(k_.E(), k_.F());
        // A route line holds page, button, then name, x and y of the start and of the destination;
        // a landmark line holds page, button, x, y and scale level. 771630/2 runs the route of
        // 881112/2 backwards. The stream is a temporary, so the file is closed and complete when
        // the statement ends.
        std::ofstream(root_ / GVM_SAMPLE_ROUTES_FILE)
            << "881112,2,甲路," << a.x << "," << a.y << ",乙路," << f.x << "," << f.y << "\n"
            << "881112,3,远处,1000,1000,更远,2000,2000\n"
            << "771630,2,丙路," << f.x << "," << f.y << ",丁路," << a.x << "," << a.y << "\n"
            << "771830,2,419000000,143000000,1\n";
        ASSERT_TRUE(help_test::start_headless(root_));
        gvm_hmi_set_install_folder("");
        settings_ = gvm_settings{};
        nav_ = gvm_nav_state{};
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        ctx_.screen_width = 800;
        ctx_.screen_height = 480;
        // The context points at members of this fixture, so TearDown has to detach it before they
        // are destroyed.
        gvm_hmi_set_app_context(&ctx_);
        lay_out_800x480();
        kept_hooks_ = gvm_hmi_screen_hooks();
        // Copies the hooks and exchanges one, so the others work as before. The replacement only
        // records the number; the change of `settings_.display_preset` that the tests check comes
        // from the screens' own code.
        gvm_screen_hooks h = kept_hooks_;
        h.apply_display_preset = [](int preset) { g_demo_applied = preset; };
        gvm_hmi_set_screen_hooks(h);
        g_demo_applied = -1;
        for (const gvm_screen& r : GVM_HELP_SCREEN_RECORDS) table_.push_back(r);
        table_.push_back(GVM_DEMO_DRIVE_SCREEN_RECORD);
        for (const gvm_screen& r : GVM_MAP_EXTRA_SCREEN_RECORDS)
            if (r.id == GVM_SCREEN_MAP_ROTATION) table_.push_back(r);
        // Handed over only when complete, because a later push_back could move the array that
        // `data()` points to. TearDown takes the table away again before the vector goes.
        gvm_hmi_set_screen_table(table_.data(), static_cast<int>(table_.size()));
        // These two calls clear page state and a pending view that an earlier test in the same
        // process may have left behind.
        gvm_hmi_reset_help_screens();
        gvm_hmi_restore_pending_rotation_view();
        // The user's own points, request, options and view.
        settings_.via_count = 1;
        settings_.via[0] = {410000000, 81000000, u"我的途经点", 1, 0};
        nav_.route_option = 8;
        nav_.route_request.fewest_tolls = 1;
        // These values differ from what a demonstration sets, so a missing restore shows: preset 2
        // against 1, junction options 0 and 1 against 1 and 0, view mode 1 against 3D, scale level
        // 7 against 3 or the landmark's own.
        settings_.display_preset = 2;
        settings_.junction_photo_option = 0;
        settings_.junction_partner_option = 1;
        settings_.view_mode = 1;
        settings_.scale_level = 7;
        settings_.map_centre_x = 410600000;
        settings_.map_centre_y = 81160000;
        gvm_hmi_set_current_screen(k_hub_id);
    }
    void TearDown() override {
        // The drive is stopped first, while the context, table and hooks it was started with are
        // still in place. The folder goes only after the platform rooted in it has shut down.
        gvm_hmi_stop_demo_drive();
        gvm_hmi_reset_help_screens();
        gvm_hmi_restore_pending_rotation_view();
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_set_screen_table(nullptr, 0);
        gvm_hmi_clear_buttons();
        gvm_hmi_set_screen_hooks(kept_hooks_);
        gvm_hmi_set_app_context(nullptr);
        plat_shutdown();
        std::filesystem::remove_all(root_);
        route_on::TearDown();
    }
    // Opens screen s from the hub as the hub does, current as the
    // dispatcher makes it.
    void open(int32_t s, int32_t caller = k_hub_id) {
        const gvm_screen* r = gvm_hmi_get_screen_record(s);
        ASSERT_NE(r, nullptr);
        // The page is entered before it is made current, so during the enter the caller's side is
        // still the current screen. Landmark pages need the landmark menu as `caller`, for their
        // back button answers it.
        r->enter_from(caller, 0);
        gvm_hmi_set_current_screen(s);
    }
    // The current screen's input, its answer made current.
    int32_t send(gvm_input_event ev) {
        const gvm_screen* r = gvm_hmi_get_screen_record(gvm_hmi_get_current_screen());
        // A current screen without a record in the table takes no input; the answer is then NONE
        // and the current screen stays as it was.
        if (!r) return GVM_SCREEN_NONE;
        const int32_t next = r->input(&ev);
        gvm_hmi_set_current_screen(next);
        return next;
    }
    static gvm_input_event pen_on(int type, int i) {
        // Aims at the middle of the button: edges 100 and 199 give 149. Button i must exist at
        // this moment, as the pointer is used unchecked.
        const gvm_button& b = *gvm_hmi_button(i);
        return {static_cast<uint16_t>(type), GVM_KEY_NONE, static_cast<int16_t>((b.left + b.right) / 2),
                static_cast<int16_t>((b.top + b.bottom) / 2)};
    }
    int32_t down(int i) { return send(pen_on(GVM_INPUT_PEN_DOWN, i)); }
    int32_t up(int i) { return send(pen_on(GVM_INPUT_PEN_UP, i)); }
    int32_t tap(int i) {
        // The lift goes to whatever screen the pen-down made current, and its position is worked
        // out only then, from the buttons as they are after the pen-down.
        down(i);
        return up(i);
    }
    // The pair SetUp stored, 0 and 1; a demonstration turns both round, so neither check can pass
    // on the other's values.
    void expect_users_options() {
        EXPECT_EQ(settings_.junction_photo_option, 0);
        EXPECT_EQ(settings_.junction_partner_option, 1);
    }
    void expect_demo_options() {
        EXPECT_EQ(settings_.junction_photo_option, 1);
        EXPECT_EQ(settings_.junction_partner_option, 0);
    }

    std::filesystem::path root_;
    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_screen_hooks kept_hooks_;
    std::vector<gvm_screen> table_;
};

// ---------------------------------------------------------------- routes

TEST_F(Demonstrations, ARouteStartedTwicePlansTheSameRouteWithoutTheUsersViaPoint) {
    open(GVM_SCREEN_ROUTE_DEMO);
    expect_demo_options();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Made current without a new enter, so the second run starts from the page as the first
        // drive left it.
        gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_DEMO);
        EXPECT_EQ(tap(2), GVM_SCREEN_MAP_BROWSE);
        EXPECT_EQ(gvm_hmi_demo_screen_state().caller, GVM_SCREEN_ROUTE_DEMO);
        EXPECT_EQ(gvm_hmi_last_route_result(), 0);
        // The user's via point from SetUp would make this 2.
        EXPECT_EQ(request_.point_count, 1) << "the destination only";
        EXPECT_EQ(settings_.via_count, 0) << "the user's via points are cleared";
        EXPECT_EQ(std::u16string(settings_.start.name), u"甲路");
        EXPECT_EQ(std::u16string(settings_.dest.name), u"乙路");
        EXPECT_EQ(settings_.start.set, 1);
        EXPECT_EQ(nav_.route_option, 8) << "put back after the request";
        EXPECT_EQ(nav_.route_request.fewest_tolls, 1);
        EXPECT_EQ(settings_.display_preset, 1u);
        expect_demo_options();
        // Ends the drive so the next run can start its own. It leaves the preset at 1, which is
        // why the second run finds it there.
        gvm_hmi_stop_demo_drive();
    }
    // The first start applied preset 1 and kept 2; the second found 1
    // already, applied nothing and keeps 1.
    EXPECT_EQ(g_demo_applied, 1);
    EXPECT_EQ(gvm_hmi_saved_demo_display_preset(), 1);
}

TEST_F(Demonstrations, AFailedRequestStaysOnTheListWithTheMessage) {
    open(GVM_SCREEN_ROUTE_DEMO);
    // The points of 881112/3 lie far from any road, so the request fails and the answer is the
    // message box instead of the drive.
    EXPECT_EQ(tap(3), GVM_SCREEN_CONFIRM_BOX);
    EXPECT_NE(gvm_hmi_last_route_result(), 0);
    EXPECT_EQ(settings_.display_preset, 2u) << "no drive, no preset";
    EXPECT_EQ(g_demo_applied, -1);
    EXPECT_EQ(gvm_hmi_saved_demo_display_preset(), -1);
    EXPECT_EQ(nav_.route_option, 8);
    expect_demo_options();  // the message is shown over the page
    // 771630 puts the view it changed for the drive back when none runs.
    std::ofstream(root_ / GVM_SAMPLE_ROUTES_FILE) << "771630,3,远处,1000,1000,更远,2000,2000\n";
    gvm_hmi_set_current_screen(k_hub_id);
    open(GVM_SCREEN_3D_DEMO);
    EXPECT_EQ(tap(3), GVM_SCREEN_CONFIRM_BOX);
    // The 3D page changes the view before it asks for the route, to 3D and level 3 as the
    // next-but-one test shows, so 1 and 7 here prove the way back after a failure.
    EXPECT_EQ(settings_.view_mode, 1);
    EXPECT_EQ(settings_.scale_level, 7);
}

TEST_F(Demonstrations, BackRightAfterEnteringTheThreeDPageRestoresTheOptionsOnly) {
    open(GVM_SCREEN_3D_DEMO);
    expect_demo_options();
    open(GVM_SCREEN_3D_DEMO);  // entered again without leaving: the user's options still kept
    // Had the second enter saved the options afresh, it would have saved the demonstration's 1 and
    // 0, and back would leave those instead of the user's 0 and 1.
    EXPECT_EQ(tap(0), k_hub_id);
    expect_users_options();
    EXPECT_EQ(settings_.view_mode, 1);
    EXPECT_EQ(settings_.scale_level, 7);
}

TEST_F(Demonstrations, TheThreeDDriveComesBackWithTheViewAndPresetAsBefore) {
    open(GVM_SCREEN_3D_DEMO);
    EXPECT_EQ(tap(2), GVM_SCREEN_MAP_BROWSE);
    EXPECT_EQ(settings_.view_mode, GVM_VIEW_MODE_3D);
    EXPECT_EQ(settings_.scale_level, 3);
    EXPECT_EQ(settings_.display_preset, 1u);
    // The drive's stop button: the preset, then the view, back on 771630.
    EXPECT_EQ(gvm_hmi_demo_drive_button(GVM_DEMO_STOP), GVM_SCREEN_3D_DEMO);
    gvm_hmi_set_current_screen(GVM_SCREEN_3D_DEMO);
    EXPECT_EQ(settings_.view_mode, 1);
    EXPECT_EQ(settings_.scale_level, 7);
    EXPECT_EQ(settings_.display_preset, 2u);
    // The hook was called with 1 at the start of the drive; 2 as the last value shows the user's
    // preset was really applied, not just written to the settings.
    EXPECT_EQ(g_demo_applied, 2);
    expect_demo_options();  // still in the demonstration
    // A blank tile changes the view and does nothing else.
    EXPECT_EQ(tap(6), GVM_SCREEN_3D_DEMO);
    EXPECT_EQ(settings_.view_mode, GVM_VIEW_MODE_3D);
    EXPECT_EQ(settings_.scale_level, 3);
}

TEST_F(Demonstrations, AResumeOfTheRoutePagePutsAHeldPresetBack) {
    open(GVM_SCREEN_ROUTE_DEMO);
    // Holds the user's 2 and sets 1 without a drive, so only the resume of the page can bring the
    // 2 back.
    gvm_hmi_force_demo_display_preset();
    EXPECT_EQ(settings_.display_preset, 1u);
    EXPECT_EQ(gvm_hmi_goto_screen(GVM_SCREEN_MAP_BROWSE, GVM_SCREEN_ROUTE_DEMO), GVM_SCREEN_ROUTE_DEMO);
    EXPECT_EQ(settings_.display_preset, 2u);
    EXPECT_EQ(g_demo_applied, 2);
    EXPECT_EQ(gvm_hmi_saved_demo_display_preset(), 2) << "held for the next drive";
    // A later enter of 771630 drops it.
    open(GVM_SCREEN_3D_DEMO);
    // The 3D page starts with nothing held, so -1 here is told apart from the 2 that the resume
    // kept.
    EXPECT_EQ(gvm_hmi_saved_demo_display_preset(), -1);
}

// Leaving the demonstration by whatever way puts the options and the
// preset back: a common key of the drive, the drive's stop from 881112
// ending at the main map, the idle return to the map.
TEST_F(Demonstrations, LeavingTheDemonstrationPutsTheOptionsAndPresetBack) {
    struct row {
        const char* way;
        int32_t to;
    };
    for (const row& r : {row{"common key to the main menu", GVM_SCREEN_MAIN_MENU}, row{"stop", GVM_SCREEN_MAIN_MAP},
                         row{"idle return", GVM_SCREEN_MAIN_MAP}}) {
        SCOPED_TRACE(r.way);
        // Gives each way out the same start, whatever the row before left.
        settings_.display_preset = 2;
        gvm_hmi_set_current_screen(k_hub_id);
        open(GVM_SCREEN_ROUTE_DEMO);
        ASSERT_EQ(tap(2), GVM_SCREEN_MAP_BROWSE);
        expect_demo_options();
        EXPECT_EQ(settings_.display_preset, 1u);
        int32_t next = r.to;
        // Only the stop row presses a button of the drive. For the other two the change of the
        // current screen below is all that happens, so that change alone has to put the options
        // and the preset back.
        if (std::string(r.way) == "stop") next = gvm_hmi_demo_drive_button(GVM_DEMO_STOP);
        EXPECT_EQ(next, r.to);
        gvm_hmi_set_current_screen(next);
        expect_users_options();
        EXPECT_EQ(settings_.display_preset, 2u);
        EXPECT_EQ(gvm_hmi_saved_demo_display_preset(), -1);
        // Two of the ways never press stop, so the drive is ended here before the next row starts
        // one.
        gvm_hmi_stop_demo_drive();
    }
}

TEST_F(Demonstrations, KeysDoNothingOnAnyPage) {
    for (int32_t s :
         {GVM_SCREEN_ROUTE_DEMO, GVM_SCREEN_3D_DEMO, GVM_SCREEN_LANDMARK_DEMO, 771830, 771930, 772030, 772130}) {
        SCOPED_TRACE(s);
        gvm_hmi_set_current_screen(k_hub_id);
        // Pages from 771830 on are opened from the landmark menu, the three before them from the
        // hub.
        open(s, s >= 771830 ? GVM_SCREEN_LANDMARK_DEMO : k_hub_id);
        for (int code : {0, 1, 2, 5, 10, 56}) {
            gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(code), 0, 0};
            EXPECT_EQ(send(ev), s) << code;
        }
        EXPECT_EQ(settings_.view_mode, 1);
        // A key that moved the focus or triggered a button would show here or in the view mode,
        // even if the page answered itself.
        EXPECT_EQ(gvm_hmi_demonstration_view(s).selected, 0);
    }
}

// ---------------------------------------------------------------- landmarks

TEST_F(Demonstrations, ALandmarkTurnsAndComesBackWithTheViewAsBefore) {
    open(GVM_SCREEN_LANDMARK_DEMO);
    expect_demo_options();
    EXPECT_EQ(tap(2), k_page_a);
    EXPECT_EQ(gvm_hmi_demonstration_view(k_page_a).caller, GVM_SCREEN_LANDMARK_DEMO);
    // Button 2 of this page has a line in the fixture's file, so position and level 1 come from
    // there and not from the built-in landmark.
    EXPECT_EQ(tap(2), GVM_SCREEN_MAP_ROTATION);
    EXPECT_EQ(gvm_hmi_rotation_view().caller, k_page_a);
    EXPECT_EQ(settings_.view_mode, GVM_VIEW_MODE_3D);
    EXPECT_EQ(settings_.scale_level, 1) << "the kit's scale level";
    EXPECT_EQ(settings_.map_centre_x, 419000000);
    EXPECT_EQ(settings_.map_centre_y, 143000000);
    const int selected = gvm_hmi_demonstration_view(k_page_a).selected;
    // A pen-down ends the rotation screen: the view put back, the touch's
    // release still queued taken away, the page current again without its
    // resume (the landmark keeps its focus); a late lift does nothing.
    plat_window* w = plat_main_window() ? plat_main_window() : plat_create_window("demo", "demo", plat_def_window_proc);
    ASSERT_NE(w, nullptr);
    // Stands in for a lift already waiting in the queue when the pen-down ends the turning. Left
    // there, it would reach the page and could start the landmark again.
    ASSERT_TRUE(plat_post_message(w, PLAT_WM_LBUTTONUP, 0, 0));
    EXPECT_EQ(down(2), k_page_a);
    plat_msg m{};
    // Looks without removing, over the whole range of mouse and pen messages, so any leftover of
    // the touch would be found.
    EXPECT_FALSE(plat_peek_message(&m, PLAT_WM_MOUSEMOVE, PLAT_WM_PEN_LAST, false)) << "the release is gone";
    EXPECT_EQ(gvm_hmi_get_current_screen(), k_page_a);
    EXPECT_EQ(gvm_hmi_demonstration_view(k_page_a).selected, selected) << "not resumed";
    EXPECT_EQ(settings_.view_mode, 1);
    EXPECT_EQ(settings_.scale_level, 7);
    EXPECT_EQ(up(2), k_page_a);
    EXPECT_EQ(settings_.view_mode, 1) << "the lift triggered no landmark";
    // The built-in landmark of button 3, ended by a key; the map centre
    // stays there.
    EXPECT_EQ(tap(3), GVM_SCREEN_MAP_ROTATION);
    const gvm_landmark* l = gvm_hmi_find_landmark(gvm_hmi_builtin_landmarks(), k_page_a, 3);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(settings_.scale_level, l->scale_level);
    EXPECT_EQ(send({GVM_INPUT_KEY, 0, 0, 0}), k_page_a);
    EXPECT_EQ(settings_.view_mode, 1);
    EXPECT_EQ(settings_.scale_level, 7);
    // Only view mode and scale level go back to the user's 1 and 7; the centre is not returned to
    // 410600000.
    EXPECT_EQ(settings_.map_centre_x, l->x);
    EXPECT_EQ(settings_.map_centre_y, l->y);
    expect_demo_options();
}

TEST_F(Demonstrations, TwoPenDownsInARowDropTheNextPenUp) {
    open(k_page_a, GVM_SCREEN_LANDMARK_DEMO);
    down(2);
    down(2);
    // The second pen-down brings the parity back to 0, and a lift at 0 is ignored. The tap that
    // follows starts from 0 again, so its own pen-down makes its lift count.
    EXPECT_EQ(gvm_hmi_demonstration_view(k_page_a).pen_parity, 0);
    EXPECT_EQ(up(2), k_page_a) << "dropped";
    EXPECT_EQ(settings_.view_mode, 1);
    EXPECT_EQ(tap(2), GVM_SCREEN_MAP_ROTATION) << "the next whole tap is taken";
}

TEST_F(Demonstrations, BlankTilesDoNothing) {
    open(GVM_SCREEN_ROUTE_DEMO);
    // On 881112 the blank is disabled and cannot be hit, while the tiles 5 to 7 of 772030 are
    // tapped like others and have no landmark behind them. View mode and centre staying at the
    // user's values show that nothing was started.
    EXPECT_EQ(gvm_hmi_button(7)->state, GVM_BUTTON_DISABLED) << "881112's blank is no hit";
    EXPECT_EQ(tap(7), GVM_SCREEN_ROUTE_DEMO);
    gvm_hmi_set_current_screen(k_hub_id);
    open(772030, GVM_SCREEN_LANDMARK_DEMO);
    for (int i : {5, 6, 7}) EXPECT_EQ(tap(i), 772030) << i;
    EXPECT_EQ(settings_.view_mode, 1);
    EXPECT_EQ(settings_.map_centre_x, 410600000);
}

TEST_F(Demonstrations, LeavingALandmarkPageByTheMapPutsTheOptionsBack) {
    open(GVM_SCREEN_LANDMARK_DEMO);
    EXPECT_EQ(tap(5), 772130);
    // The demonstration's options belong to the menu and its pages together: going between them
    // keeps 1 and 0, and only a way out of both brings back 0 and 1.
    expect_demo_options();
    EXPECT_EQ(tap(0), GVM_SCREEN_LANDMARK_DEMO) << "back to the menu, still inside";
    expect_demo_options();
    EXPECT_EQ(tap(4), 772030);
    EXPECT_EQ(tap(1), GVM_SCREEN_MAIN_MAP);
    expect_users_options();
    // The menu's own back puts them back too.
    gvm_hmi_set_current_screen(k_hub_id);
    open(GVM_SCREEN_LANDMARK_DEMO);
    expect_demo_options();
    EXPECT_EQ(tap(0), k_hub_id);
    expect_users_options();
}

// ---------------------------------------------------------------- the table

TEST(DemoPlaces, LandmarkLinesReplaceTheirLandmarksBesideTheRoutes) {
    gvm_sample_routes routes = gvm_hmi_builtin_sample_routes();
    gvm_landmarks landmarks = gvm_hmi_builtin_landmarks();
    // Three of the eight lines are good: two landmarks and a route. The levels 0 and 12 are
    // accepted and 13 is refused; a negative coordinate is fine, a letter in a number field is
    // not.
    const std::string text =
        "771830,2,1,2,0\n"
        "772030,4,-3,4,12\n"
        "881112,2,甲,1,2,乙,3,4\n"
        "772030,5,1,2,3\n"   // 772030 ends at 4
        "771830,2,1,2,13\n"  // no such level
        "771830,2,1,2\n"     // a field short
        "771630,2,1,2,3\n"   // not a landmark page
        "771930,3,1,2,x\n";
    int skipped = -1;
    EXPECT_EQ(gvm_hmi_parse_demo_places(text.data(), text.size(), &routes, &landmarks, &skipped), 3);
    EXPECT_EQ(skipped, 5);
    const gvm_landmark* a = gvm_hmi_find_landmark(landmarks, 771830, 2);
    ASSERT_NE(a, nullptr);
    // Two later lines for the same landmark are refused, so the values of the first line must
    // still stand.
    EXPECT_EQ(a->x, 1);
    EXPECT_EQ(a->scale_level, 0);
    const gvm_landmark* c = gvm_hmi_find_landmark(landmarks, 772030, 4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->x, -3);
    EXPECT_EQ(c->scale_level, 12);
    EXPECT_EQ(std::u16string(gvm_hmi_find_sample_route(routes, 881112, 2)->start_name), u"甲");
    EXPECT_EQ(gvm_hmi_find_landmark(landmarks, 772030, 5), nullptr);
    // The route reader reads landmark lines and leaves them out.
    gvm_sample_routes only = gvm_hmi_builtin_sample_routes();
    // Of the eight lines one is a route, five are refused and the two good landmark lines count as
    // neither. `skipped` is set anew and not added to, or it would be 10.
    EXPECT_EQ(gvm_hmi_parse_sample_routes(text.data(), text.size(), &only, &skipped), 1);
    EXPECT_EQ(skipped, 5);
}

}  // namespace
