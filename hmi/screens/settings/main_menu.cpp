// The main menu 770000, the hub between the map and the rest of the
// program: back to the map, back to the caller, trip planning, the address
// book, the history tracks, the settings, help and closing the program.
#include <iterator>

#include "device/customer/customer.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

constexpr int32_t k_screen = GVM_SCREEN_MAIN_MENU;
constexpr int k_button_count = 8;
enum : int { k_map, k_back, k_trips, k_addresses, k_tracks, k_settings, k_help, k_close };
constexpr int k_first_entry = k_trips;
constexpr int32_t k_address_groups = 680500;
constexpr int32_t k_help_viewer = 99999906;

// Skin images: the title bar, the map and back buttons of the title bar and
// the six entries (32 bytes, four images, apart).
constexpr int k_title_image = 18032;
constexpr int k_map_image = 11816;
constexpr int k_back_image = 11848;
constexpr int k_entry_image = 7136;
constexpr int k_entry_step = 32;

// UI texts: the hints of the entries (trip planning to closing), the close
// question and its title.
constexpr int k_ui_first_hint = 312;
constexpr int k_ui_close_question = 38;
constexpr int k_ui_hint_title = 34;
// The system message when the help pack does not open.
constexpr const char16_t* k_help_failed = u"加载帮助外挂文件NaviHelp.dll失败";
constexpr const char16_t* k_help_failed_caption = u"加载失败";

// Screen-transition effects: back, to the main map, into a sub-screen.
constexpr int32_t k_effect_back = 2, k_effect_map = 3, k_effect_sub_screen = 6;
// The close question's box: two answers (OK, Cancel) with the OK and Cancel
// images and the second icon.
constexpr int k_two_answers = 2;
constexpr uint16_t k_icon_question = 1, k_style_ok_cancel = 1;

struct menu_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;  // 0 until the first enter-from
    int32_t param = 0;
    int focus = k_back;
    int pressed = -1;
    uint8_t help_present = 0;
};
menu_state g;

// A caller of 0 (the menu opened before anyone entered it) is the map.
int32_t caller_or_map() { return g.caller != 0 ? g.caller : GVM_SCREEN_MAIN_MAP; }

void draw_now() { gvm_hmi_main_menu_draw(nullptr); }

int32_t open_help() {
    if (gvm_hmi_help_pack_open() != 0) {
        gvm_hmi_message_box(nullptr, k_help_failed, k_help_failed_caption, 0);
        return k_screen;
    }
    gvm_3d_request_transition(k_effect_sub_screen);
    gvm_hmi_help_viewer_enter_from(k_screen, 0);
    return k_help_viewer;
}

// The customer library may send the close button back to the map;
// otherwise a box asks, and OK ends the program (its return screen -1).
int32_t close_program() {
    if (const auto ask = gvm_hmi_customer().if_need_exit_interface; ask && ask(0) != 0)
        return gvm_hmi_return_to_map(k_screen);
    gvm_message_request& r = gvm_hmi_message_request();
    r = {};
    r.return_screen = static_cast<uint32_t>(GVM_SCREEN_NONE);
    gvm_hmi_wcsncpy(r.title, gvm_hmi_ui_text(k_ui_hint_title), static_cast<int>(std::size(r.title)) - 1);
    gvm_hmi_wcsncpy(r.text, gvm_hmi_ui_text(k_ui_close_question), static_cast<int>(std::size(r.text)) - 1);
    r.icon_kind = k_icon_question;
    r.button_style = k_style_ok_cancel;
    return gvm_hmi_show_message_box(k_screen, 0, k_two_answers);
}

// Opens an entry's screen: the transition, its enter-from with the menu
// as caller, its id.
int32_t open_entry(void (*enter_from)(int32_t, int32_t), int32_t target) {
    gvm_3d_request_transition(k_effect_sub_screen);
    enter_from(k_screen, 0);
    return target;
}

}  // namespace

int gvm_hmi_main_menu_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_button_count, gvm_hmi_button(0)};
    const gvm_layout_set& L = gvm_hmi_layout_set();
    const auto& corner = L.CommonMenuButtonsLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_map), corner.map_x, corner.map_y, k_map_image);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back), corner.back_x, corner.back_y, k_back_image);
    for (int i = k_trips; i < k_button_count; ++i) {
        const gvm_layout_xy at = L.MainMenuLayout.entry[i - k_trips];
        gvm_hmi_place_skin_button(gvm_hmi_button(i), at.x, at.y, k_entry_image + (i - k_trips) * k_entry_step);
    }
    if (g.help_present == 0) gvm_hmi_button(k_help)->state = GVM_BUTTON_DISABLED;
    if (gvm_hmi_config().menu_button8 == 0) {
        gvm_button* close = gvm_hmi_button(k_close);
        const uint32_t blank = gvm_hmi_blank_button_image();
        gvm_hmi_set_button_images(close, blank, blank, blank, blank);
        close->state = GVM_BUTTON_DISABLED;
    }
    return k_button_count;
}

void gvm_hmi_main_menu_enter() {
    gvm_hmi_main_menu_layout();
    g.focus = k_back;
}

void gvm_hmi_main_menu_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    g.help_present = gvm_hmi_help_pack_exists() ? 1 : 0;
    gvm_hmi_main_menu_enter();
}

// Back from a sub-screen: laid out again, the focus as it was.
void gvm_hmi_main_menu_resume(int32_t) {
    g.help_present = gvm_hmi_help_pack_exists() ? 1 : 0;
    gvm_hmi_main_menu_layout();
    if (g.caller == 0) g.caller = GVM_SCREEN_MAIN_MAP;
}

int32_t gvm_hmi_main_menu_action(int button) {
    switch (button) {
        case k_map:
            gvm_3d_request_transition(k_effect_map);
            g.focus = k_map;
            return gvm_hmi_goto_main_map();
        case k_back:
            gvm_3d_request_transition(k_effect_back);
            g.focus = k_map;
            return gvm_hmi_goto_screen(k_screen, caller_or_map());
        case k_trips:
            return open_entry(gvm_hmi_trip_plan_enter_from, GVM_SCREEN_TRIP_PLANNING);
        case k_addresses:
            return open_entry(gvm_hmi_addr_groups_enter_from, k_address_groups);
        case k_tracks:
            return open_entry(gvm_hmi_track_list_enter_from, GVM_SCREEN_TRACK_LIST);
        case k_settings:
            return open_entry(gvm_hmi_settings_menu_enter_from, GVM_SCREEN_SETTINGS_MENU);
        case k_help:
            return open_help();
        case k_close:
            return close_program();
        default:
            return k_screen;
    }
}

// Key 0 with no focus focuses trip planning; back is button 1; the common
// keys 14 and 54 to 58; every other key (10 to 13 among them) is ignored.
int32_t gvm_hmi_main_menu_key(gvm_input_event* ev) {
    gvm_button_screen_choices c;
    c.first_entry = k_first_entry;
    c.back_button = k_back;
    c.common_keys = GVM_COMMON_KEYS_MAIN_MENU;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_main_menu_action, ev);
}

int32_t gvm_hmi_main_menu_input(gvm_input_event* ev) { return gvm_hmi_main_menu_key(ev); }

void gvm_hmi_main_menu_draw_hint() {
    if (g.focus < k_first_entry || g.focus >= k_button_count) return;
    gvm_hmi_draw_bottom_hint(gvm_hmi_ui_text(k_ui_first_hint + g.focus - k_first_entry));
}

void gvm_hmi_main_menu_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_main_menu_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(k_title_image).handle, slot);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_draw_buttons(&g.list);
    gvm_hmi_main_menu_draw_hint();
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_main_menu_view gvm_hmi_main_menu_view() { return {g.caller, g.focus, &g.list}; }

void gvm_hmi_reset_main_menu() { g = {}; }
