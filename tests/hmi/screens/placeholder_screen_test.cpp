// The placeholder screens in-process on real surfaces: their button, press
// and release, back to the caller, the main map stand-in's re-route notice,
// and a layout that survives the pictures being freed at shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/fix/fix_handling.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/text/ui_text.h"
#include "shell/device/device_services.h"
#include "shell/start/shell_state.h"
#include "tests/hmi/toolkit/widgets/widget_surfaces.h"

using namespace widget_test;

namespace {

class Placeholder : public WidgetSurfaces {
  protected:
    void SetUp() override {
        WidgetSurfaces::SetUp();
        gvm_hmi_init_text_table();
        gvm_hmi_exit_save = 1;
    }
    void TearDown() override {
        gvm_hmi_exit_save = 1;
        WidgetSurfaces::TearDown();
    }
    void show(int32_t id) {
        gvm_hmi_set_current_screen(id);
        gvm_hmi_set_full_redraw(1);
        gvm_placeholder_draw(gvm_hmi_get_screen_record(id));
    }
    static int32_t input(uint16_t type, int x, int y, uint16_t key = 0) {
        gvm_input_event ev{type, key, static_cast<int16_t>(x), static_cast<int16_t>(y)};
        return gvm_placeholder_input(&ev);
    }
    static int mid_x(const gvm_button& b) { return (b.left + b.right) / 2; }
    static int mid_y(const gvm_button& b) { return (b.top + b.bottom) / 2; }
    static bool normal_at(const gvm_button& b) { return px(b.left, b.top) == c565(gvm_hmi_text_button_look(0).border); }
};

// Press on the one button and release elsewhere: nothing; a tap away from
// the button stands for it.
TEST_F(Placeholder, PressReleaseOutsideAndTapOffTheButton) {
    const int32_t k_other = GVM_SCREEN_SETTINGS_MENU;
    gvm_placeholder_set_caller(k_other, GVM_SCREEN_MAIN_MAP);
    gvm_hmi_set_current_screen(k_other);
    show(k_other);
    const gvm_button& back = *gvm_hmi_button(0);
    EXPECT_EQ(input(GVM_INPUT_PEN_DOWN, mid_x(back), mid_y(back)), k_other);
    EXPECT_EQ(back.state, GVM_BUTTON_PRESSED);
    gvm_placeholder_draw(gvm_hmi_get_screen_record(k_other));
    EXPECT_EQ(px(back.left + 3, back.top + 3), c565(gvm_hmi_text_button_look(1).fill));
    EXPECT_EQ(input(GVM_INPUT_PEN_UP, mid_x(back), 10), k_other) << "released outside";
    EXPECT_EQ(back.state, GVM_BUTTON_NORMAL);
    input(GVM_INPUT_PEN_DOWN, 10, 100);
    EXPECT_EQ(input(GVM_INPUT_PEN_UP, 10, 100), GVM_SCREEN_MAIN_MAP);
}

TEST_F(Placeholder, BackGoesToTheScreenThatOpenedIt) {
    gvm_placeholder_set_caller(GVM_SCREEN_GPS_STATUS, GVM_SCREEN_MAIN_MAP);
    show(GVM_SCREEN_GPS_STATUS);
    const gvm_button& back = *gvm_hmi_button(0);
    EXPECT_TRUE(normal_at(back));
    input(GVM_INPUT_PEN_DOWN, mid_x(back), mid_y(back));
    EXPECT_EQ(input(GVM_INPUT_PEN_UP, mid_x(back), mid_y(back)), GVM_SCREEN_MAIN_MAP);
}

// While an automatic re-route runs, the main map (its stand-in) shows the
// notice box of its layout (white, the text in black); the frame after it
// draws the map anew.
struct notice_seen {
    int white = 0, ink = 0;
    bool map_anew = false;  // the frame drew the map anew
};
std::vector<notice_seen> g_notice_frames;

TEST_F(Placeholder, MapShowsTheRerouteNoticeWhileARerouteRuns) {
    auto& L = gvm_hmi_layout_set().RerouteBoxLayout;
    const auto kept = L;
    L.box_x = 40;
    L.box_y = 100;
    L.box_width = 240;
    L.box_height = 30;
    L.text_colour = 0;
    L.back_colour = 0xFFFFFF;
    L.font_size = 2;
    // The handler's records: no route, so the re-route fails at once.
    gvm_nav_state nav{};
    gvm_settings settings{};
    gvm_app_context ctx{};
    ctx.nav = &nav;
    ctx.settings = &settings;
    ctx.car = &nav.car;
    ctx.display_slot = k_slot;
    ctx.screen_width = k_w;
    ctx.screen_height = k_h;
    gvm_sys_set_app_context(&ctx);
    gvm_app_context* kept_context = gvm_hmi_get_app_context();
    gvm_hmi_set_app_context(&ctx);
    g_notice_frames.clear();
    gvm_gps_ui_hooks h = gvm_hmi_gps_ui_hooks();
    h.save_params = nullptr;
    h.redraw_screen = [] {
        // The automatic zoom's first step after a reset runs only when the
        // map is drawn anew.
        gvm_hmi_auto_zoom_state() = {};
        const gvm_screen* map = gvm_hmi_get_screen_record(GVM_SCREEN_MAIN_MAP);
        map->draw(map);
        g_notice_frames.push_back({count(c565(0xFFFFFF), 40, 100, 279, 129), count(c565(0), 42, 102, 277, 127),
                                   gvm_hmi_auto_zoom_state().first_run == 0});
    };
    gvm_gps_set_ui_hooks(h);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    gvm_gps_reroute();
    gvm_gps_set_ui_hooks({});
    gvm_sys_set_app_context(nullptr);
    gvm_hmi_set_app_context(kept_context);
    L = kept;
    ASSERT_EQ(g_notice_frames.size(), 2u);
    EXPECT_GT(g_notice_frames[0].white, 240 * 30 / 2) << "the box while it runs";
    EXPECT_GT(g_notice_frames[0].ink, 20) << "its text";
    EXPECT_TRUE(g_notice_frames[1].map_anew) << "the map drawn over the box after it";
}

TEST_F(Placeholder, ButtonsComeBackAfterThePicturesWereFreed) {
    show(GVM_SCREEN_SETTINGS_MENU);
    gvm_hmi_free_layout_bitmap_cache();  // as at shutdown
    EXPECT_EQ(gvm_hmi_picture_count(), 0);
    ground();
    show(GVM_SCREEN_SETTINGS_MENU);
    EXPECT_TRUE(normal_at(*gvm_hmi_button(0))) << "laid out again with new pictures";
}

}  // namespace
