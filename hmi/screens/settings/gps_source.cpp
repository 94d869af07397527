// The GPS source popup 800005, over the settings menu's last frame when the
// Bluetooth GPS switch (configuration field 43) is on: the serial option's
// picture (always disabled), the Bluetooth option, which opens the
// Bluetooth search 800003, and back to the settings menu.
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/gps_screens.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Offers a small choice of three buttons and passes control on: one leads to the Bluetooth search,
// one back to the menu, and the third is a picture. Layout fills the shared button table, input
// hands a chosen button to the action, and the action returns the number of the screen to show
// next. The list, focus and pressed button live in one file-level object that the draw and the
// input share.
constexpr int32_t k_screen = GVM_SCREEN_GPS_SOURCE;
constexpr int32_t k_settings_menu = GVM_SCREEN_SETTINGS_MENU;
enum : int { k_picture = 0, k_bluetooth = 1, k_back = 2 };
constexpr int k_button_count = 3;

struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_back;
    int pressed = -1;
};
screen_state g;

void draw_now() { gvm_hmi_gps_source_draw(nullptr); }

int32_t action(int button) {
    switch (button) {
        case k_bluetooth:
            gvm_hmi_show_busy();
            // The search is given the settings menu as its caller, not this popup. It is entered
            // here, before its number is returned.
            gvm_hmi_bt_search_enter_from(k_settings_menu, 0);
            return GVM_SCREEN_BLUETOOTH_SEARCH;
        case k_back:
            return gvm_hmi_goto_screen(k_screen, k_settings_menu);
        default:
            return k_screen;
    }
}

}  // namespace

void gvm_hmi_gps_source_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_button_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().GpsSourceLayout;
    // The picture takes neither pen nor focus: disabled, its disabled image
    // the only one set.
    gvm_button* picture = gvm_hmi_button(k_picture);
    gvm_hmi_place_skin_button(picture, L.picture.x, L.picture.y, GVM_SKIN_GPS_SERIAL_PICTURE);
    // Comes after the placing, which gives the button its position; this call then replaces the
    // images, leaving the first three empty.
    gvm_hmi_init_button(picture, 0, 0, 0, gvm_hmi_skin_image(GVM_SKIN_GPS_SERIAL_PICTURE).handle);
    picture->enabled = 1;
    picture->state = GVM_BUTTON_DISABLED;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_bluetooth), L.bluetooth.x, L.bluetooth.y, GVM_SKIN_GPS_BLUETOOTH);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back), L.back.x, L.back.y, GVM_SKIN_GPS_SOURCE_BACK);
}

void gvm_hmi_gps_source_enter() { gvm_hmi_gps_source_layout(); }

void gvm_hmi_gps_source_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    g.focus = k_back;
    gvm_hmi_gps_source_layout();
}

// Keeps caller, param and focus, where enter_from puts the focus on Back again.
void gvm_hmi_gps_source_resume(int32_t) { gvm_hmi_gps_source_layout(); }

// Paints no background, just the buttons, so what the screen slot already holds stays visible
// around them. A negative focus means that no button has it.
void gvm_hmi_gps_source_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_gps_source_layout();
    const int slot = gvm_hmi_screen_slot();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_buttons(&g.list);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

int32_t gvm_hmi_gps_source_input(gvm_input_event* ev) {
    gvm_button_screen_choices c;
    c.first_entry = k_back;
    c.back_button = k_back;
    c.key0_needs_enabled = true;
    c.common_keys = GVM_COMMON_KEYS_NONE;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, action, ev);
}

// Empties the list as well, which makes the next draw run the layout.
void gvm_hmi_reset_gps_source() { g = {}; }

void gvm_hmi_reset_gps_screens() {
    gvm_hmi_reset_gps_source();
    gvm_hmi_reset_serial_port();
    gvm_hmi_reset_bt_search();
    gvm_hmi_reset_gps_status();
}
