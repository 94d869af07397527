#pragma once
// What the room's screens share among themselves: the state each screen
// starts a run with (gvm_hmi_reset_settings_screens runs them all), and the
// two start-up screens' state and input.
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"

void gvm_hmi_reset_disclaimer();
void gvm_hmi_reset_startup_reminder();
void gvm_hmi_reset_main_menu();
void gvm_hmi_reset_settings_menu();
void gvm_hmi_reset_display_settings();
void gvm_hmi_reset_route_settings();
void gvm_hmi_reset_poi_display();
void gvm_hmi_reset_traffic_settings();
void gvm_hmi_reset_traffic_update();
void gvm_hmi_reset_sound_settings();
void gvm_hmi_reset_speed_alert();
void gvm_hmi_reset_address_alert();
void gvm_hmi_reset_dialect();
void gvm_hmi_reset_search_options();
void gvm_hmi_reset_nav_options();
void gvm_hmi_reset_prompt_options();
void gvm_hmi_reset_hint_screen();
void gvm_hmi_reset_orientation();
void gvm_hmi_reset_skin_style();

// A start-up screen (the disclaimer, the reminder): two buttons, the focus
// on the first from the start of the run and kept, the caller and
// parameter of its enter-from.
struct gvm_startup_screen {
    gvm_button_list list{0, nullptr};
    int focus = 0;
    int pressed = -1;
    int32_t caller = GVM_SCREEN_NONE;
    int32_t param = 0;
};
// Their input: key 0 runs the focused button without looking at its
// enabled byte (with no focus it focuses button 1); the back key runs
// button 1 where the configuration offers declining (field 30 not 0); no
// common keys.
int32_t gvm_hmi_startup_screen_input(int32_t id, gvm_startup_screen& s, gvm_button_action action,
                                     const gvm_input_event* ev);

// A settings page's frame: the body background, the title bar with the
// page's title image (a skin image offset), the bottom strip, the focus
// look and the buttons; then, after the page's own texts, the frame
// presented and the full repaint done.
void gvm_hmi_draw_settings_page(int title_image, gvm_button_list* list, int focus);
void gvm_hmi_present_settings_page();
