// The start-up reminder's date rules and the main menu's choices, in
// process on skin images of known sizes laid out by the 800 x 480 table
// (nothing is drawn: the images name no pack).  The screens' runs are
// tested through the harness (tests/screens).
#include <gtest/gtest.h>

#include <string>

#include "device/customer/customer.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/trips/trip_screens.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "tests/hmi/toolkit/widgets/widget_surfaces.h"

namespace {

constexpr uint32_t date(uint32_t y, uint32_t m, uint32_t d) { return y << 16 | m << 8 | d; }

TEST(ReminderDates, ThirtyDaysLaterFromValidDatesOnly) {
    struct row {
        uint32_t from, to;
    };
    const row rows[] = {
        {date(2012, 2, 15), date(2012, 3, 16)},                                        // 2012 a leap year
        {date(2011, 12, 20), date(2012, 1, 19)},                                       // into the next year
        {date(2100, 2, 15), date(2100, 3, 17)},                                        // 2100 no leap year
        {date(2000, 2, 15), date(2000, 3, 16)},                                        // 2000 a leap year
        {date(2012, 1, 31), date(2012, 3, 1)},   {date(2012, 13, 1), GVM_DATE_NEVER},  // no month 13
        {date(2012, 0, 10), GVM_DATE_NEVER},     {date(2012, 4, 0), GVM_DATE_NEVER},
        {date(2011, 2, 29), GVM_DATE_NEVER},  // no February 29 in 2011
        {date(2012, 4, 31), GVM_DATE_NEVER},     {0, GVM_DATE_NEVER},
        {GVM_DATE_NEVER, GVM_DATE_NEVER},        {date(65535, 12, 20), GVM_DATE_NEVER},  // past the packed year
    };
    for (const row& r : rows) EXPECT_EQ(gvm_hmi_reminder_date_after_30_days(r.from), r.to) << std::hex << r.from;
}

TEST(ReminderDates, DueWhenSetAndReached) {
    const uint32_t gps = date(2012, 2, 15);
    EXPECT_FALSE(gvm_hmi_startup_reminder_due(0, gps)) << "not armed";
    EXPECT_FALSE(gvm_hmi_startup_reminder_due(GVM_DATE_NEVER, gps)) << "never";
    EXPECT_TRUE(gvm_hmi_startup_reminder_due(gps, gps));
    EXPECT_TRUE(gvm_hmi_startup_reminder_due(date(2011, 12, 31), gps));
    EXPECT_FALSE(gvm_hmi_startup_reminder_due(date(2012, 2, 16), gps));
    EXPECT_FALSE(gvm_hmi_startup_reminder_due(date(2012, 2, 16), 0)) << "no GPS date yet";
}

// The check runs once per run: at the map's first drawing only.
TEST(ReminderDates, CheckedOncePerRun) {
    gvm_settings s{};
    gvm_app_context ctx{};
    ctx.settings = &s;
    gvm_app_context* kept = gvm_hmi_get_app_context();
    gvm_hmi_set_app_context(&ctx);
    gvm_hmi_reset_settings_screens();
    s.last_gps_date = date(2012, 2, 15);
    // Not due at the first drawing; reached later in the run: not shown.
    s.reminder_date = date(2012, 3, 1);
    EXPECT_EQ(gvm_hmi_check_startup_reminder(), 0);
    s.reminder_date = date(2012, 2, 1);
    EXPECT_EQ(gvm_hmi_check_startup_reminder(), 0) << "shows only at the next start";
    // The next run: shown once, as the current screen.
    gvm_hmi_reset_settings_screens();
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(gvm_hmi_check_startup_reminder(), 1);
    EXPECT_EQ(gvm_hmi_get_current_screen(), 870001);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(gvm_hmi_check_startup_reminder(), 0);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MAP);
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    gvm_hmi_set_app_context(kept);
    gvm_hmi_clear_buttons();
}

// The menu over skin images whose handles name their offsets.
class MainMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        kept_ctx_ = gvm_hmi_get_app_context();
        ctx_.settings = &settings_;
        settings_.skin = 1;
        gvm_hmi_set_app_context(&ctx_);
        gvm_hmi_init_text_table();
        for (int k = 0; k < 4; ++k) {
            put(11816 + 8 * k, 100, 65);
            put(11848 + 8 * k, 100, 65);
            for (int e = 0; e < 6; ++e) put(7136 + 32 * e + 8 * k, 265, 175);
        }
        put(18032, 800, 65);
        gvm_layout_input in;
        in.width = 800;
        in.height = 480;
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        ASSERT_EQ(gvm_hmi_run_layout_table("800x480", in), 1);
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_config().menu_button8 = 1;
        gvm_hmi_reset_settings_screens();
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    }
    void TearDown() override {
        gvm_hmi_customer().if_need_exit_interface = nullptr;
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_clear_buttons();
        gvm_hmi_set_app_context(kept_ctx_);
    }
    static void put(int offset, int w, int h) {
        gvm_hmi_put_skin_image(offset,
                               {static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<uint32_t>(offset)});
    }
    static int32_t key(int code) {
        gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(code), 0, 0};
        return gvm_hmi_main_menu_input(&ev);
    }
    static int32_t tap(int button) {
        const gvm_button& b = *gvm_hmi_button(button);
        gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>((b.left + b.right) / 2),
                           static_cast<int16_t>((b.top + b.bottom) / 2)};
        gvm_hmi_main_menu_input(&ev);
        ev.type = GVM_INPUT_PEN_UP;
        return gvm_hmi_main_menu_input(&ev);
    }
    static const gvm_button& button(int i) { return *gvm_hmi_button(i); }

    gvm_settings settings_{};
    gvm_app_context ctx_{};
    gvm_app_context* kept_ctx_ = nullptr;
};

TEST_F(MainMenu, EightButtonsFromTheLayoutAndTheSkin) {
    gvm_hmi_main_menu_enter_from(GVM_SCREEN_MAIN_MAP, 0);
    const gvm_main_menu_view v = gvm_hmi_main_menu_view();
    ASSERT_EQ(v.list->count, 8);
    EXPECT_EQ(v.focus, 1) << "entered with the focus on back";
    // Map at the title bar's right, back at its left, the entries in two
    // rows of three under it, each with its four images.
    EXPECT_EQ(button(0).left, 700);
    EXPECT_EQ(button(0).images[0], 11816u);
    EXPECT_EQ(button(1).left, 0);
    EXPECT_EQ(button(2).top, 65);
    EXPECT_EQ(button(2).bottom, 65 + 175 - 1);
    EXPECT_EQ(button(5).top, 65 + 175);
    EXPECT_EQ(button(4).left, 1 + 2 * 265);
    const gvm_button& help = button(6);
    EXPECT_EQ(help.images[0], 7136u + 4 * 32);
    EXPECT_EQ(help.images[2], 7136u + 4 * 32 + 8) << "focused";
    EXPECT_EQ(help.images[1], 7136u + 4 * 32 + 16) << "pressed";
    EXPECT_EQ(help.images[3], 7136u + 4 * 32 + 24) << "disabled";
    EXPECT_EQ(help.state, GVM_BUTTON_DISABLED) << "no help pack";
    EXPECT_EQ(button(7).state, GVM_BUTTON_NORMAL);
}

// Field 29 = 0: the close button shows the layout's blank image and cannot
// be chosen, neither by the pen nor by the focus keys.
TEST_F(MainMenu, CloseButtonBlankedByField29) {
    gvm_hmi_config().menu_button8 = 0;
    gvm_hmi_main_menu_enter_from(GVM_SCREEN_MAIN_MAP, 0);
    const gvm_button& close = button(7);
    for (uint32_t image : close.images) EXPECT_EQ(image, gvm_hmi_blank_button_image());
    EXPECT_EQ(close.state, GVM_BUTTON_DISABLED);
    EXPECT_EQ(tap(7), GVM_SCREEN_MAIN_MENU);
    for (int from = 0; from < 8; ++from)
        for (int dir = GVM_DIR_UP; dir <= GVM_DIR_DOWN_RIGHT; ++dir)
            EXPECT_NE(gvm_hmi_next_focus(from, dir, gvm_hmi_main_menu_view().list), 7);
}

// Keys 10 to 13 (and the others outside the menu's common set) do nothing.
TEST_F(MainMenu, KeysOutsideTheMenusSetDoNothing) {
    gvm_hmi_main_menu_enter_from(GVM_SCREEN_MAIN_MAP, 0);
    for (int k : {10, 11, 12, 13, 15, 53, 59}) {
        EXPECT_EQ(key(k), GVM_SCREEN_MAIN_MENU) << k;
        EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MENU) << k;
    }
    EXPECT_EQ(gvm_hmi_main_menu_view().focus, 1);
}

// The close button: the customer procedure sends it back to the map; else
// the question box with its return screen -1, icon 1 and style 1.
TEST_F(MainMenu, CloseAsksUnlessTheCustomerLibraryAnswers) {
    gvm_hmi_main_menu_enter_from(GVM_SCREEN_MAIN_MAP, 0);
    gvm_hmi_customer().if_need_exit_interface = [](int32_t zero) { return zero == 0 ? 1 : 0; };
    EXPECT_EQ(gvm_hmi_main_menu_action(7), GVM_SCREEN_MAIN_MAP);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    gvm_hmi_main_menu_layout();
    gvm_hmi_customer().if_need_exit_interface = [](int32_t) { return 0; };
    EXPECT_EQ(gvm_hmi_main_menu_action(7), GVM_SCREEN_MESSAGE_BOX);
    const gvm_message_request& r = gvm_hmi_message_request();
    EXPECT_EQ(static_cast<int32_t>(r.return_screen), -1);
    EXPECT_EQ(std::u16string(r.text), u"是否关闭系统?");
    EXPECT_EQ(std::u16string(r.title), u"提示");
    EXPECT_EQ(r.icon_kind, 1);
    EXPECT_EQ(r.button_style, 1);
    EXPECT_EQ(r.ok_callback, nullptr);
}

// Each entry opens its screen with the menu as caller; back and map leave
// with the focus on the map button; a caller of 0 is the map.
TEST_F(MainMenu, EntriesAndTheWayBack) {
    gvm_hmi_main_menu_enter_from(GVM_SCREEN_MAIN_MAP, 0);
    struct row {
        int button;
        int32_t screen;
    };
    for (const row r : {row{2, 770400}, row{3, 680500}, row{4, 770602}, row{5, 770700}}) {
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
        EXPECT_EQ(tap(r.button), r.screen) << r.button;
        const int32_t caller = r.screen == GVM_SCREEN_SETTINGS_MENU ? gvm_hmi_settings_menu_view().caller
                               : r.screen == GVM_SCREEN_TRACK_LIST  ? gvm_hmi_track_list_view().caller
                               : r.screen == GVM_SCREEN_ADDR_GROUPS ? gvm_hmi_places_view(r.screen).caller
                                                                    : gvm_hmi_trip_plan_view().caller;
        EXPECT_EQ(caller, GVM_SCREEN_MAIN_MENU) << r.button;
        EXPECT_EQ(gvm_hmi_main_menu_view().focus, r.button) << "the focus stays on the entry";
        gvm_hmi_set_current_screen(r.screen);
        EXPECT_EQ(gvm_hmi_goto_screen(r.screen, GVM_SCREEN_MAIN_MENU), GVM_SCREEN_MAIN_MENU);
        EXPECT_EQ(gvm_hmi_main_menu_view().focus, r.button) << "and comes back with it";
    }
    // Help is disabled: a tap on it does nothing.
    EXPECT_EQ(tap(6), GVM_SCREEN_MAIN_MENU);
    EXPECT_EQ(key(1), GVM_SCREEN_MAIN_MAP) << "back to the caller";
    EXPECT_EQ(gvm_hmi_main_menu_view().focus, 0);
    // Opened with a caller of 0, the menu's resume takes the map instead.
    gvm_hmi_main_menu_enter_from(0, 0);
    EXPECT_EQ(gvm_hmi_main_menu_view().caller, 0);
    gvm_hmi_main_menu_resume(770400);
    EXPECT_EQ(gvm_hmi_main_menu_view().caller, GVM_SCREEN_MAIN_MAP);
}

// Accepting shows the busy indicator when field 23 ends in 1: the hourglass
// drawn at once with field 16 = 1, else the wait cursor; nothing otherwise.
class DisclaimerBusy : public widget_test::WidgetSurfaces {};

TEST_F(DisclaimerBusy, AcceptShowsTheBusyIndicatorByFields23And16) {
    struct row {
        int32_t field23;
        int16_t field16;
        bool hourglass, cursor;
    };
    const gvm_busy_place at = gvm_hmi_busy_picture_place(widget_test::k_w, widget_test::k_h);
    for (const row w :
         {row{1, 1, true, false}, row{21, 0, false, true}, row{0, 1, false, false}, row{12, 1, false, false}}) {
        ground();
        gvm_hmi_config().disclaimer_busy = w.field23;
        gvm_hmi_config().hourglass = w.field16;
        gvm_hmi_reset_settings_screens();
        gvm_hmi_set_current_screen(GVM_SCREEN_DISCLAIMER);
        gvm_hmi_disclaimer_layout();
        gvm_input_event ev{GVM_INPUT_KEY, 0, 0, 0};
        EXPECT_EQ(gvm_hmi_disclaimer_input(&ev), GVM_SCREEN_MAIN_MAP) << w.field23;
        EXPECT_EQ(px(at.x, at.y) == c565(0x303030), w.hourglass) << w.field23 << " " << w.field16;
        EXPECT_EQ(gvm_hmi_busy_shown() == 1, w.cursor) << w.field23 << " " << w.field16;
        gvm_hmi_hide_busy();
    }
}

}  // namespace
