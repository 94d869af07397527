// The start-up disclaimer 870000, the first screen of every run: the
// disclaimer picture of the start-up picture file, accept and (as the
// configuration says) decline.  Accepting enters the main map; declining
// ends the program without saving, or refuses with a message.  Both
// start-up screens leave through the start-up hand-over of external
// commands.
#include "device/customer/customer.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Skin images of the two buttons; the start-up picture file's stage of the
// disclaimer picture.
constexpr int k_accept_image = 15120;
constexpr int k_decline_image = 15152;
constexpr int k_disclaimer_stage = 1;
constexpr int k_accept = 0, k_decline = 1;
// "选择接受才能正确进入导航系统!"
constexpr int k_ui_must_accept = 32;
// The held command's code: a command arrived during start-up and waits.
constexpr uint8_t k_held_command = 2;

gvm_startup_screen g;

bool decline_offered() { return gvm_hmi_config().disclaimer_mode != 0; }

int32_t accept() {
    if (gvm_hmi_config().disclaimer_busy % 10 == 1) gvm_hmi_show_busy();
    return gvm_hmi_finish_startup_screens(GVM_SCREEN_DISCLAIMER);
}

// The customer library hears of the decline first, whatever follows.
int32_t decline() {
    gvm_hmi_customer_mode_exit(GVM_SCREEN_DISCLAIMER);
    if (gvm_hmi_config().disclaimer_mode == 2) return gvm_hmi_show_message(gvm_hmi_ui_text(k_ui_must_accept));
    gvm_hmi_exit_save = 0;
    return GVM_SCREEN_NONE;
}

int32_t act(int button) {
    if (button == k_accept) return accept();
    if (button == k_decline) return decline();
    return GVM_SCREEN_DISCLAIMER;
}

void set_ready_flag() {
    if (int8_t* ready = gvm_hmi_settings_screen_hooks().nav_command_ready) *ready = 1;
}

// The start-up hand-over with external control: the main map current, then
// the held command, else the request file once commands run as they come.
int32_t hand_over() {
    const gvm_settings_screen_hooks& h = gvm_hmi_settings_screen_hooks();
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    if (h.nav_command_held && *h.nav_command_held == k_held_command && h.run_held_command)
        return h.run_held_command(k_held_command);
    set_ready_flag();
    return h.run_request_file ? h.run_request_file(gvm_hmi_install_folder_path()) : GVM_SCREEN_MAIN_MAP;
}

}  // namespace

int32_t gvm_hmi_finish_startup_screens(int32_t from) {
    gvm_hmi_main_map_enter_from(from, 0);
    if (gvm_hmi_config().external_control != 1) return GVM_SCREEN_MAIN_MAP;
    return hand_over();
}

// Without a decline button the accept button alone stands where decline
// would, at its own size.
void gvm_hmi_disclaimer_layout() {
    gvm_hmi_clear_buttons();
    g.list = {2, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().DisclaimerLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_accept), L.accept.x, L.accept.y, k_accept_image, false);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_decline), L.decline.x, L.decline.y, k_decline_image, false);
    if (decline_offered()) return;
    gvm_button& d = *gvm_hmi_button(k_decline);
    gvm_hmi_set_button_images(&d, 0, 0, 0, 0);
    d.enabled = 0;
    d.state = GVM_BUTTON_DISABLED;
    gvm_button& a = *gvm_hmi_button(k_accept);
    a.right = static_cast<int16_t>(a.right - a.left + d.left);
    a.bottom = static_cast<int16_t>(a.bottom - a.top + d.top);
    a.left = d.left;
    a.top = d.top;
}

void gvm_hmi_disclaimer_enter() {
    gvm_hmi_customer_mode_init(GVM_SCREEN_DISCLAIMER, 0);
    gvm_hmi_disclaimer_layout();
}

void gvm_hmi_disclaimer_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_DISCLAIMER, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_disclaimer_enter();
}

void gvm_hmi_disclaimer_resume(int32_t) { gvm_hmi_disclaimer_layout(); }

// Without the start-up picture (no file, no entry) the screen is the
// background, the bottom bar and the buttons.
void gvm_hmi_disclaimer_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_disclaimer_layout();
    const int slot = gvm_hmi_screen_slot();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    // No title bar: the background covers its band too (seen where the
    // picture is missing or smaller than the screen).
    gvm_hmi_draw_untitled_background();
    gvm_hmi_show_splash(k_disclaimer_stage);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_draw_buttons(&g.list);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

int32_t gvm_hmi_startup_screen_input(int32_t id, gvm_startup_screen& s, gvm_button_action action,
                                     const gvm_input_event* ev) {
    gvm_button_screen_choices c;
    c.first_entry = 1;
    c.back_button = decline_offered() ? 1 : -1;
    return gvm_hmi_button_screen_input({id, &s.list, &s.focus, &s.pressed}, c, action, ev);
}

// The back key declines where declining is offered.  Leaving the screen
// any way, with external control, lets commands run as they arrive.
int32_t gvm_hmi_disclaimer_input(gvm_input_event* ev) {
    const int32_t next = gvm_hmi_startup_screen_input(GVM_SCREEN_DISCLAIMER, g, act, ev);
    if (next != GVM_SCREEN_DISCLAIMER && gvm_hmi_config().external_control == 1) set_ready_flag();
    return next;
}

void gvm_hmi_reset_disclaimer() { g = {}; }
