// The option pages (search, navigation and prompt options), the name-search
// hint and the labels of the skin and map style page, in process on skin
// images of known sizes laid out by the 800 x 480 table (nothing is drawn:
// the images name no pack).  The screens' runs, the skin switches and the
// turn of the display are tested through the harness (tests/screens).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

std::vector<uint32_t> g_saves;
std::vector<int> g_common;  // the common keys' commands that ran: 10 main menu, 56 settings

class OptionPages : public ::testing::Test {
  protected:
    void SetUp() override {
        kept_ctx_ = gvm_hmi_get_app_context();
        kept_hooks_ = gvm_hmi_settings_screen_hooks();
        kept_keys_ = gvm_hmi_common_key_hooks();
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        settings_.skin = 1;
        gvm_hmi_set_app_context(&ctx_);
        put_images();
        gvm_layout_input in;
        in.width = 800;
        in.height = 480;
        in.skin = gvm_hmi_skin_values();
        in.skin_size = GVM_SKIN_RECORD_SIZE;
        ASSERT_EQ(gvm_hmi_run_layout_table("800x480", in), 1);
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_reset_settings_screens();
        g_saves.clear();
        g_common.clear();
        gvm_settings_screen_hooks h = kept_hooks_;
        h.save_params = [](uint32_t mask) {
            g_saves.push_back(mask);
            return 0;
        };
        gvm_hmi_set_settings_screen_hooks(h);
        gvm_common_key_hooks k{};
        k.main_menu_enter_from = [](int32_t, int32_t) { g_common.push_back(10); };
        k.settings_menu_enter_from = [](int32_t, int32_t) { g_common.push_back(56); };
        gvm_hmi_set_common_key_hooks(k);
        gvm_hmi_set_current_screen(GVM_SCREEN_SETTINGS_MENU);
    }
    void TearDown() override {
        gvm_hmi_set_settings_screen_hooks(kept_hooks_);
        gvm_hmi_set_common_key_hooks(kept_keys_);
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_clear_buttons();
        gvm_hmi_reset_settings_screens();
        gvm_hmi_set_app_context(kept_ctx_);
    }
    static void put(int offset, int w, int h) {
        gvm_hmi_put_skin_image(offset,
                               {static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<uint32_t>(offset)});
    }
    static void put4(int offset, int w, int h) {
        for (int k = 0; k < 4; ++k) put(offset + 8 * k, w, h);
    }
    static void put_images() {
        for (int at : {11816, 11848}) put4(at, 100, 65);
        for (int at : {7328, 7360, 7392, 7424, 7456, 7488, 7520, 7552, 7584, 7616, 7648, 7680, 16352, 16384, 16512,
                       GVM_SKIN_MENU_ORIENTATION, GVM_SKIN_MENU_CALIBRATION, 19872})
            put4(at, 265, 175);
        for (int at : {GVM_SKIN_APPLY, GVM_SKIN_CANCEL, GVM_SKIN_PAGE_1_TAB, GVM_SKIN_PAGE_2_TAB, GVM_SKIN_HINT_CLOSE})
            put4(at, 100, 50);
        for (int at : {10752, 10816, 10848, 10880, 9840, 11232, 10784, 16544, 14800, 16312, 20640}) put4(at, 350, 32);
        for (int at : {14864, 14872, 14888, 14896}) put4(at, 32, 32);
        for (int at : {GVM_SKIN_HINT_SWITCH_ON, GVM_SKIN_HINT_SWITCH_OFF}) put4(at, 100, 50);
        put(GVM_SKIN_HINT_PICTURE, 500, 300);
        for (int at : {17744, 18104, 18088, 18096}) put(at, 800, 65);
    }
    static int32_t tap(int32_t (*input)(gvm_input_event*), int button) {
        const gvm_button& b = *gvm_hmi_button(button);
        gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>((b.left + b.right) / 2),
                           static_cast<int16_t>((b.top + b.bottom) / 2)};
        input(&ev);
        ev.type = GVM_INPUT_PEN_UP;
        return input(&ev);
    }
    static int32_t key(int32_t (*input)(gvm_input_event*), int code) {
        gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(code), 0, 0};
        return input(&ev);
    }
    static const gvm_button& button(int i) { return *gvm_hmi_button(i); }
    static bool usable(int i) { return button(i).enabled != 0 && button(i).state != GVM_BUTTON_DISABLED; }
    static uint32_t tick_on() { return gvm_hmi_skin_image(gvm_hmi_select_mark_images(0).on).handle; }

    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
    gvm_app_context* kept_ctx_ = nullptr;
    gvm_settings_screen_hooks kept_hooks_{};
    gvm_common_key_hooks kept_keys_{};
};

// ---------------------------------------------------------------------------
// Search options 881102.

// Back after switching leaves both fields; a stored 2 shows unticked and
// becomes 1 at the first press; OK writes both and saves with mask 1.
TEST_F(OptionPages, SearchOptionsCopiesBackAndOk) {
    settings_.search_city_follows_car = 2;
    settings_.name_search_hint = 1;
    gvm_hmi_search_options_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    EXPECT_EQ(gvm_hmi_search_options_view().focus, 5);
    gvm_hmi_search_options_draw(nullptr);
    EXPECT_NE(button(2).images[0], tick_on()) << "2 reads as off";
    EXPECT_EQ(button(3).images[0], tick_on());
    EXPECT_EQ(tap(gvm_hmi_search_options_input, 0), 881102);
    EXPECT_EQ(gvm_hmi_search_options_view().city, 1);
    EXPECT_EQ(tap(gvm_hmi_search_options_input, 1), 881102);
    EXPECT_EQ(gvm_hmi_search_options_view().hint, 0u);
    EXPECT_EQ(tap(gvm_hmi_search_options_input, 5), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(settings_.search_city_follows_car, 2);
    EXPECT_EQ(settings_.name_search_hint, 1u);
    EXPECT_TRUE(g_saves.empty());

    gvm_hmi_search_options_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    tap(gvm_hmi_search_options_input, 0);
    tap(gvm_hmi_search_options_input, 0);
    tap(gvm_hmi_search_options_input, 1);
    EXPECT_EQ(tap(gvm_hmi_search_options_input, 4), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(settings_.search_city_follows_car, 0);
    EXPECT_EQ(settings_.name_search_hint, 0u);
    EXPECT_EQ(g_saves, std::vector<uint32_t>{1});
}

// ---------------------------------------------------------------------------
// Navigation options 881101.

// The junction photograph pair read as the map screens read it: exactly
// one choice set, the partner wherever the stored pair offers no
// photograph; the display word's field 8..11 only.
TEST_F(OptionPages, NavigationCopiesOfTheStoredValues) {
    struct row {
        uint16_t photo, partner;
        uint16_t want_photo, want_partner;
    };
    for (const row& r : {row{1, 0, 1, 0}, row{0, 1, 0, 1}, row{1, 1, 0, 1}, row{0, 0, 0, 1}, row{7, 0, 1, 0}}) {
        settings_.junction_photo_option = r.photo;
        settings_.junction_partner_option = r.partner;
        const gvm_nav_options_copies c = gvm_hmi_take_nav_options(settings_, nav_);
        EXPECT_EQ(c.photo, r.want_photo) << r.photo << "," << r.partner;
        EXPECT_EQ(c.partner, r.want_partner) << r.photo << "," << r.partner;
    }
    nav_.display.fields = 0xFFFFF1FFu;
    EXPECT_EQ(gvm_hmi_take_nav_options(settings_, nav_).redraw, 1);
}

// Pressing the chosen junction choice changes nothing, the partner moves
// it; page 1's options cannot be pressed on page 2 and the other way; the
// full redraw sets bit 8 and keeps bits 0-7 and 12-31; OK saves with mask 1.
TEST_F(OptionPages, NavigationPagesAndOk) {
    settings_.junction_photo_option = 1;
    settings_.show_next_maneuvers = 1;
    settings_.auto_zoom_at_maneuvers = 1;
    nav_.display.fields = 0xA5A5F0A5u;
    gvm_hmi_nav_options_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    gvm_hmi_nav_options_draw(nullptr);
    EXPECT_EQ(gvm_hmi_nav_options_view().page, 1);
    EXPECT_EQ(gvm_hmi_nav_options_view().focus, 12);
    for (int i : {0, 1, 2, 3, 10, 11, 12}) EXPECT_TRUE(usable(i)) << i;
    for (int i : {4, 9, 13, 14, 15}) EXPECT_FALSE(usable(i)) << i;
    tap(gvm_hmi_nav_options_input, 0);
    EXPECT_EQ(gvm_hmi_nav_options_view().copies.photo, 1);
    EXPECT_EQ(gvm_hmi_nav_options_view().copies.partner, 0);
    tap(gvm_hmi_nav_options_input, 1);
    EXPECT_EQ(gvm_hmi_nav_options_view().copies.photo, 0);
    EXPECT_EQ(gvm_hmi_nav_options_view().copies.partner, 1);
    tap(gvm_hmi_nav_options_input, 2);
    EXPECT_EQ(gvm_hmi_nav_options_view().copies.symbols, 0);
    EXPECT_EQ(tap(gvm_hmi_nav_options_input, 10), 881101);
    gvm_hmi_nav_options_draw(nullptr);
    EXPECT_EQ(gvm_hmi_nav_options_view().page, 2);
    for (int i : {4, 9, 11, 12, 14}) EXPECT_TRUE(usable(i)) << i;
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8, 10, 13, 15}) EXPECT_FALSE(usable(i)) << i;
    for (int i : {13, 15}) EXPECT_NE(button(i).enabled, 0) << "the ticks of page 2 show";
    tap(gvm_hmi_nav_options_input, 14);
    tap(gvm_hmi_nav_options_input, 4);
    EXPECT_EQ(tap(gvm_hmi_nav_options_input, 11), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(nav_.display.fields, 0xA5A5F1A5u);
    EXPECT_EQ(settings_.junction_photo_option, 0);
    EXPECT_EQ(settings_.junction_partner_option, 1);
    EXPECT_EQ(settings_.show_next_maneuvers, 0);
    EXPECT_EQ(settings_.auto_zoom_at_maneuvers, 1);
    EXPECT_EQ(settings_.demo_drive_repeat, 1);
    EXPECT_EQ(g_saves, std::vector<uint32_t>{1});
}

// Back on either page, after every option was switched, leaves the
// settings record and the navigation state block byte for byte.
TEST_F(OptionPages, NavigationBackChangesNothing) {
    settings_.junction_photo_option = 1;
    nav_.display.fields = 0x12345678u;
    for (int page : {1, 2}) {
        const gvm_settings s0 = settings_;
        const gvm_nav_state n0 = nav_;
        gvm_hmi_nav_options_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
        for (int b : {1, 2, 3}) tap(gvm_hmi_nav_options_input, b);
        tap(gvm_hmi_nav_options_input, 10);
        for (int b : {4, 14}) tap(gvm_hmi_nav_options_input, b);
        if (page == 1) tap(gvm_hmi_nav_options_input, 9);
        EXPECT_EQ(key(gvm_hmi_nav_options_input, 1), GVM_SCREEN_SETTINGS_MENU) << page;
        EXPECT_EQ(std::memcmp(&s0, &settings_, sizeof s0), 0) << page;
        EXPECT_EQ(std::memcmp(&n0, &nav_, sizeof n0), 0) << page;
    }
    EXPECT_TRUE(g_saves.empty());
}

// ---------------------------------------------------------------------------
// Prompt options 881100.

// A toggle turns 0 into 1 and anything else into 0; the resume question is
// written as a whole 32-bit word.
TEST_F(OptionPages, PromptOptionsToggleAndOk) {
    settings_.ask_route_mode = 1;
    settings_.show_route_overview = 0;
    settings_.ask_resume_navigation = 0x10001;
    gvm_hmi_prompt_options_enter_from(GVM_SCREEN_SETTINGS_MENU, 0);
    tap(gvm_hmi_prompt_options_input, 0);
    tap(gvm_hmi_prompt_options_input, 1);
    tap(gvm_hmi_prompt_options_input, 6);
    EXPECT_EQ(tap(gvm_hmi_prompt_options_input, 4), GVM_SCREEN_SETTINGS_MENU);
    EXPECT_EQ(settings_.ask_route_mode, 0);
    EXPECT_EQ(settings_.show_route_overview, 1);
    EXPECT_EQ(settings_.ask_resume_navigation, 0u);
    EXPECT_EQ(g_saves, std::vector<uint32_t>{1});
}

// ---------------------------------------------------------------------------
// The name-search hint 99999902.

// The switch flips the setting and stays; close saves with mask 1 and goes
// to the name search whatever its caller; the common keys are inert over a
// name search reached from the map browse screen, taken otherwise.
TEST_F(OptionPages, HintSwitchCloseAndCommonKeys) {
    static gvm_screen table[] = {gvm_hmi_screen_record(GVM_SCREEN_NAME_SEARCH, nullptr, nullptr, nullptr, nullptr,
                                                       [](int32_t) {}, nullptr)};
    gvm_hmi_set_screen_table(table, 1);
    settings_.name_search_hint = 1;
    for (int32_t caller : {GVM_SCREEN_MAIN_MAP, GVM_SCREEN_MAP_BROWSE}) {
        gvm_hmi_set_current_screen(GVM_SCREEN_NAME_SEARCH_HINT);
        gvm_hmi_toggle_setting_enter_from(caller, 7);
        EXPECT_EQ(gvm_hmi_hint_screen_view().caller, caller);
        EXPECT_EQ(tap(gvm_hmi_hint_screen_input, 1), GVM_SCREEN_NAME_SEARCH_HINT);
        EXPECT_EQ(settings_.name_search_hint, caller == GVM_SCREEN_MAIN_MAP ? 0u : 1u);
        g_common.clear();
        key(gvm_hmi_hint_screen_input, 10);
        key(gvm_hmi_hint_screen_input, 56);
        EXPECT_EQ(g_common, caller == GVM_SCREEN_MAP_BROWSE ? std::vector<int>{} : (std::vector<int>{10, 56}))
            << caller;
        EXPECT_TRUE(g_saves.empty()) << "a common key leaves the switch unsaved";
        gvm_hmi_set_current_screen(GVM_SCREEN_NAME_SEARCH_HINT);
        EXPECT_EQ(key(gvm_hmi_hint_screen_input, 1), GVM_SCREEN_NAME_SEARCH);
        EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_NAME_SEARCH);
        EXPECT_EQ(g_saves, std::vector<uint32_t>{1});
        g_saves.clear();
    }
    gvm_hmi_set_screen_table(nullptr, 0);
}

// ---------------------------------------------------------------------------
// The skin and map style page's labels.

// A GBK name of 64 bytes without a terminator, and one of 40 characters,
// make labels of at most 30 characters cut at a character; an empty or
// missing name gives the numbered default.
TEST_F(OptionPages, SkinAndStyleLabels) {
    char field[GVM_SKIN_TEXT_BYTES];
    for (size_t i = 0; i < sizeof field; i += 2) {
        field[i] = static_cast<char>(0xB5);  // 地
        field[i + 1] = static_cast<char>(0xD8);
    }
    char16_t out[GVM_SKIN_STYLE_LABEL_CHARS + 1];
    gvm_hmi_label_from_gbk(field, sizeof field, out);
    EXPECT_EQ(std::u16string(out), std::u16string(30, u'地'));
    const char short_name[] = "\xC0\xB6\xC9\xAB";  // 蓝色
    gvm_hmi_label_from_gbk(short_name, sizeof short_name, out);
    EXPECT_EQ(std::u16string(out), u"蓝色");

    gvm_hmi_reset_colour_schemes();
    for (int n : {1, 2, 3}) {
        gvm_hmi_skin_label(n, out);
        EXPECT_EQ(std::u16string(out), u"皮肤" + std::u16string(1, static_cast<char16_t>(u'0' + n)));
    }
    for (int s : {0, 1, 2}) {
        gvm_hmi_style_label(s, out);
        EXPECT_EQ(std::u16string(out), u"表达" + std::u16string(1, static_cast<char16_t>(u'1' + s)));
    }
    gvm_style_pack_list& packs = gvm_hmi_style_pack_list();
    packs.count = 2;
    std::memcpy(packs.packs[1].display_name, short_name, sizeof short_name);
    gvm_hmi_style_label(1, out);
    EXPECT_EQ(std::u16string(out), u"蓝色");
    gvm_hmi_style_label(0, out);
    EXPECT_EQ(std::u16string(out), u"表达1") << "an empty name";
    gvm_hmi_reset_colour_schemes();
}

// ---------------------------------------------------------------------------
// The leave watch of the screen switch.

int32_t g_left_to = 0;
int g_left_count = 0;

// It runs once when the watched screen is left by any switch, not while it
// stays, not for a drawing of the screen beneath a popup, and not after it
// was ended.
TEST_F(OptionPages, LeaveWatchRunsOnceOnLeaving) {
    g_left_to = 0;
    g_left_count = 0;
    const auto left = [](int32_t to) {
        g_left_to = to;
        ++g_left_count;
    };
    gvm_hmi_set_current_screen(99999901);
    gvm_hmi_watch_screen_leave(99999901, left);
    gvm_hmi_set_current_screen(99999901);
    EXPECT_EQ(g_left_count, 0);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(g_left_count, 1);
    EXPECT_EQ(g_left_to, GVM_SCREEN_MAIN_MAP);
    gvm_hmi_set_current_screen(99999901);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    EXPECT_EQ(g_left_count, 1) << "once";
    gvm_hmi_set_current_screen(99999901);
    gvm_hmi_watch_screen_leave(99999901, left);
    gvm_hmi_watch_screen_leave(99999901, nullptr);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    EXPECT_EQ(g_left_count, 1) << "ended";
    // The program closing: heard while the watched screen is current, as a
    // leaving to no screen, once; the current screen stays.
    gvm_hmi_watch_screen_leave(99999901, left);
    gvm_hmi_screen_closing();
    EXPECT_EQ(g_left_count, 1) << "not while another screen is current";
    gvm_hmi_set_current_screen(99999901);
    gvm_hmi_watch_screen_leave(99999901, left);
    gvm_hmi_screen_closing();
    gvm_hmi_screen_closing();
    EXPECT_EQ(g_left_count, 2);
    EXPECT_EQ(g_left_to, GVM_SCREEN_NONE);
    EXPECT_EQ(gvm_hmi_get_current_screen(), 99999901);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    EXPECT_EQ(g_left_count, 2) << "ended by the closing";
}

}  // namespace
