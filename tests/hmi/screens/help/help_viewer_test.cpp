// The help viewer's page history and links over a pack the builder writes,
// and the demonstrations planned on a known road network.  What the viewer
// draws, and how it answers the pen, is tested through the screen harness
// (tests/screens).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hmi/screens/help/help_pack_format.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/help/sample_routes.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "tests/engine/nav/route/grid_fixture.h"
#include "tests/hmi/screens/help/help_fixture.h"

namespace {

using help_test::HelpFolder;
using help_test::link;

// Pages 0 to 120 and 300.  Page k: 0 the next page, 1 page 0, 2 page 5, 3 a
// negative argument, 4 a page the pack lacks, 5 page 300 (its low byte:
// page 44), 6 close.  Page 0's element 1 starts focused.
packbuild::help_pack chain_pack() {
    packbuild::help_pack p;
    for (uint32_t k : [] {
             std::vector<uint32_t> ids;
             for (uint32_t i = 0; i <= 120; ++i) ids.push_back(i);
             ids.push_back(300);
             return ids;
         }()) {
        packbuild::help_page page;
        page.id = static_cast<uint16_t>(k);
        page.elements = {link(0, 0, k + 1), link(0, 50, 0, k == 0 ? 1 : 0),
                         link(0, 100, 5),   link(0, 150, 0xFFFFFFFF),
                         link(0, 200, 200), link(0, 250, 300),
                         link(0, 300, 0)};
        page.elements[6].action = GVM_HELP_ACTION_CLOSE;
        p.pages.push_back(page);
    }
    return p;
}

uint32_t newest() {
    const gvm_help_viewer_view v = gvm_hmi_help_viewer_view();
    return v.history_count > 0 ? v.history_page[v.history_count - 1] : 0xFFFFFFFF;
}

class HelpViewer : public HelpFolder {
  protected:
    void SetUp() override {
        HelpFolder::SetUp();
        if (HasFatalFailure()) return;
        put(chain_pack());
        ASSERT_EQ(gvm_hmi_help_pack_open(), 0);
        gvm_hmi_help_viewer_enter_from(GVM_SCREEN_MAIN_MENU, 0);
    }
};

gvm_input_event key(uint16_t code) { return {GVM_INPUT_KEY, code, 0, 0}; }
constexpr uint16_t k_down = 3, k_up = 2, k_enter = 0;

// Page 0: the focus moved down to element 2, which links to page 5; page
// 5's element 1 links back to page 0: one entry, and the focus page 0 had
// when its link ran.
TEST_F(HelpViewer, ALinkBackCutsTheHistoryAndRestoresTheFocus) {
    gvm_help_viewer_view v = gvm_hmi_help_viewer_view();
    ASSERT_EQ(v.history_count, 1);
    EXPECT_EQ(v.focus, 1) << "the element that starts focused";
    EXPECT_EQ(v.caller, GVM_SCREEN_MAIN_MENU);
    for (uint16_t code : {k_down, k_enter}) {
        gvm_input_event ev = key(code);
        EXPECT_EQ(gvm_hmi_help_viewer_input(&ev), GVM_SCREEN_HELP_VIEWER);
    }
    EXPECT_EQ(newest(), 5u);
    EXPECT_EQ(gvm_hmi_help_viewer_view().history_count, 2);
    for (uint16_t code : {k_up, k_enter}) {
        gvm_input_event ev = key(code);
        EXPECT_EQ(gvm_hmi_help_viewer_input(&ev), GVM_SCREEN_HELP_VIEWER);
    }
    v = gvm_hmi_help_viewer_view();
    EXPECT_EQ(v.history_count, 1);
    EXPECT_EQ(newest(), 0u);
    EXPECT_EQ(v.focus, 2);
}

TEST_F(HelpViewer, AfterAHundredPagesANewLinkShowsTheCurrentPage) {
    for (int k = 0; k < 99; ++k) gvm_hmi_help_viewer_action(0);
    ASSERT_EQ(gvm_hmi_help_viewer_view().history_count, 100);
    ASSERT_EQ(newest(), 99u);
    gvm_hmi_help_viewer_action(0);
    EXPECT_EQ(gvm_hmi_help_viewer_view().history_count, 100);
    EXPECT_EQ(newest(), 99u);
    EXPECT_EQ(gvm_hmi_help_viewer_view().list->count, 7) << "page 99 laid out again";
    // A link to a page on the path still cuts back.
    gvm_hmi_help_viewer_action(2);
    EXPECT_EQ(gvm_hmi_help_viewer_view().history_count, 6);
}

// A negative argument, a page the pack lacks, and a page above 255 (its
// low byte names another page): the first two change nothing.
TEST_F(HelpViewer, LinksThatNameNoPage) {
    gvm_hmi_help_viewer_action(0);
    for (int element : {3, 4}) {
        EXPECT_EQ(gvm_hmi_help_viewer_action(element), GVM_SCREEN_HELP_VIEWER);
        EXPECT_EQ(gvm_hmi_help_viewer_view().history_count, 2) << element;
        EXPECT_EQ(newest(), 1u) << element;
    }
    EXPECT_GE(gvm_hmi_help_find_page(300), 0);
    gvm_hmi_help_viewer_action(5);
    EXPECT_EQ(newest(), 44u) << "links carry one byte";
    EXPECT_EQ(gvm_hmi_help_viewer_action(-1), GVM_SCREEN_HELP_VIEWER);
    EXPECT_EQ(gvm_hmi_help_viewer_action(7), GVM_SCREEN_HELP_VIEWER) << "past the page's elements";
}

// Close empties the history and closes the pack; the main menu's next
// opening starts again at page 0.
TEST_F(HelpViewer, CloseEndsTheHistoryAndThePack) {
    gvm_hmi_help_viewer_action(0);
    gvm_hmi_help_viewer_action(6);
    EXPECT_EQ(gvm_hmi_help_viewer_view().history_count, 0);
    EXPECT_EQ(gvm_hmi_help_find_page(0), -1);
    ASSERT_EQ(gvm_hmi_help_pack_open(), 0);
    gvm_hmi_help_viewer_enter_from(GVM_SCREEN_MAIN_MENU, 0);
    EXPECT_EQ(gvm_hmi_help_viewer_view().history_count, 1);
    EXPECT_EQ(newest(), 0u);
}

// ---------------------------------------------------------------------------
// Demonstrations on the ladder of the planner's tests: SampleRoutes.txt
// puts route 881112/2 on its roads and route 881112/3 far from any.

int g_applied = -1;

class HelpDemonstration : public planner_test::route_on<planner_test::grid_place> {
  protected:
    void SetUp() override {
        route_on::SetUp();
        root_ = std::filesystem::temp_directory_path() / ("help_demo_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_);
        const mapbuild_xy a = planner_test::grid_place::mid(k_.A(), k_.B());
        const mapbuild_xy f = planner_test::grid_place::mid(k_.E(), k_.F());
        std::ofstream(root_ / GVM_SAMPLE_ROUTES_FILE)
            << "881112,2,甲路," << a.x << "," << a.y << ",乙路," << f.x << "," << f.y << "\n"
            << "881112,3,远处,1000,1000,更远,2000,2000\n";
        ASSERT_TRUE(help_test::start_headless(root_));
        gvm_hmi_set_install_folder("");
        settings_ = gvm_settings{};
        nav_ = gvm_nav_state{};
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        ctx_.screen_width = 800;
        ctx_.screen_height = 480;
        gvm_hmi_set_app_context(&ctx_);
        kept_hooks_ = gvm_hmi_screen_hooks();
        gvm_screen_hooks h = kept_hooks_;
        h.apply_display_preset = [](int preset) { g_applied = preset; };
        gvm_hmi_set_screen_hooks(h);
        g_applied = -1;
        // The user's own points and request.
        settings_.via_count = 1;
        settings_.via[0] = {410000000, 81000000, u"我的途经点", 1, 0};
        settings_.avoid_count = 1;
        settings_.avoid[0] = {410100000, 81100000, u"避开", 1, 0};
        nav_.route_option = 8;
        nav_.route_request.fewest_tolls = 1;
        settings_.display_preset = 2;
        gvm_hmi_set_current_screen(GVM_SCREEN_HELP_VIEWER);
    }
    void TearDown() override {
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_set_screen_hooks(kept_hooks_);
        gvm_hmi_set_app_context(nullptr);
        plat_shutdown();
        std::filesystem::remove_all(root_);
        route_on::TearDown();
    }
    void expect_users_points_back() {
        EXPECT_EQ(settings_.via_count, 1);
        EXPECT_EQ(std::u16string(settings_.via[0].name), u"我的途经点");
        EXPECT_EQ(settings_.via[0].x, 410000000);
        EXPECT_EQ(settings_.avoid_count, 1);
        EXPECT_EQ(settings_.avoid[0].y, 81100000);
        EXPECT_EQ(nav_.route_option, 8);
        EXPECT_EQ(nav_.route_request.fewest_tolls, 1);
    }
    std::filesystem::path root_;
    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_screen_hooks kept_hooks_;
};

TEST_F(HelpDemonstration, PlansTheSampleRouteAndDrivesIt) {
    EXPECT_EQ(gvm_hmi_help_demonstration(0), GVM_SCREEN_MAP_BROWSE);
    EXPECT_EQ(gvm_hmi_last_route_result(), 0);
    EXPECT_EQ(request_.point_count, 1) << "no via point of the user's takes part";
    expect_users_points_back();
    EXPECT_EQ(std::u16string(settings_.start.name), u"甲路");
    EXPECT_EQ(std::u16string(settings_.dest.name), u"乙路");
    EXPECT_EQ(settings_.dest.set, 1);
    EXPECT_EQ(settings_.display_preset, 1u);
    EXPECT_EQ(g_applied, 1);
    // Preset 1 already: not applied again.
    g_applied = -1;
    EXPECT_EQ(gvm_hmi_help_demonstration(0), GVM_SCREEN_MAP_BROWSE);
    EXPECT_EQ(g_applied, -1);
}

TEST_F(HelpDemonstration, AFailedPlanStaysWithItsMessage) {
    EXPECT_EQ(gvm_hmi_help_demonstration(1), GVM_SCREEN_CONFIRM_BOX);
    EXPECT_NE(gvm_hmi_last_route_result(), 0);
    expect_users_points_back();
    EXPECT_EQ(std::u16string(settings_.start.name), u"远处") << "the demonstration's points stay";
    EXPECT_EQ(settings_.display_preset, 2u) << "no drive, no preset";
    EXPECT_EQ(g_applied, -1);
    // Numbers past the five routes do nothing.
    EXPECT_EQ(gvm_hmi_help_demonstration(5), GVM_SCREEN_HELP_VIEWER);
    EXPECT_EQ(gvm_hmi_help_demonstration(-1), GVM_SCREEN_HELP_VIEWER);
}

// ---------------------------------------------------------------------------
// The sample-route file.

TEST(SampleRoutes, LinesReplaceTheirRoutesAndBadLinesAreCounted) {
    const std::string text =
        "\xEF\xBB\xBF# comment\n"
        "881112,2,市中心,410600000,81160000,东门,410700000,81160000\r\n"
        "\n"
        "771630, 5 , 南站 ,-5,6,北站,7,8\n"
        "881112,7,x,1,2,y,3,4\n"                                         // no button 7
        "771630,6,x,1,2,y,3,4\n"                                         // 771630 ends at 5
        "881112,2,,1,2,y,3,4\n"                                          // empty name
        "881112,2,一二三四五六七八九十一二三四五六七八九十,1,2,y,3,4\n"  // 20 units
        "881112,2,x,1,2,y,3\n"                                           // a field short
        "881112,2,x,1,2,y,3,99999999999\n"                               // past 32 bits
        "881112,2,\xC3\x28,1,2,y,3,4\n"                                  // not UTF-8
        "881112,2,x,1a,2,y,3,4\n";
    gvm_sample_routes routes = gvm_hmi_builtin_sample_routes();
    int skipped = 0;
    EXPECT_EQ(gvm_hmi_parse_sample_routes(text.data(), text.size(), &routes, &skipped), 2);
    EXPECT_EQ(skipped, 8);
    const gvm_sample_route* r = gvm_hmi_find_sample_route(routes, GVM_SCREEN_ROUTE_DEMO, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::u16string(r->start_name), u"市中心");
    EXPECT_EQ(r->dest_x, 410700000);
    r = gvm_hmi_find_sample_route(routes, GVM_SCREEN_3D_DEMO, 5);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::u16string(r->start_name), u"南站");
    EXPECT_EQ(r->start_x, -5);
    // The routes no line names keep the built-in table's.
    r = gvm_hmi_find_sample_route(routes, GVM_SCREEN_ROUTE_DEMO, 6);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::u16string(r->dest_name), u"月亮湾大道");
    EXPECT_EQ(r->dest_x, 410407405);
    EXPECT_EQ(gvm_hmi_find_sample_route(routes, GVM_SCREEN_ROUTE_DEMO, 7), nullptr);
}

}  // namespace
