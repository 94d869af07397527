// The state the room's screens start a run with.
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/gps_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/widgets/key_focus.h"

// Resets the settings screens one by one through their own functions, since each keeps its state
// private, and supplies the common page frame and the shell's hooks, which the reset leaves in
// place.
void gvm_hmi_reset_settings_screens() {
    gvm_hmi_reset_disclaimer();
    gvm_hmi_reset_startup_reminder();
    gvm_hmi_reset_main_menu();
    gvm_hmi_reset_settings_menu();
    gvm_hmi_reset_display_settings();
    gvm_hmi_reset_route_settings();
    gvm_hmi_reset_poi_display();
    gvm_hmi_reset_traffic_settings();
    gvm_hmi_reset_traffic_update();
    gvm_hmi_reset_gps_screens();
    gvm_hmi_reset_sound_settings();
    gvm_hmi_reset_speed_alert();
    gvm_hmi_reset_address_alert();
    gvm_hmi_reset_dialect();
    gvm_hmi_reset_search_options();
    gvm_hmi_reset_nav_options();
    gvm_hmi_reset_prompt_options();
    gvm_hmi_reset_hint_screen();
    gvm_hmi_reset_orientation();
    gvm_hmi_reset_skin_style();
}

// Paints from back to front. The focus look is set before the buttons are drawn so that it shows
// in this frame; a negative focus skips it.
void gvm_hmi_draw_settings_page(int title_image, gvm_button_list* list, int focus) {
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(title_image).handle, slot);
    gvm_hmi_draw_bottom_bar();
    if (focus >= 0) gvm_hmi_set_focus(list, focus, slot);
    gvm_hmi_draw_buttons(list);
}

// Ends what a page's draw began by setting the full redraw to 1; clearing it before presenting
// would drop the request too early.
void gvm_hmi_present_settings_page() {
    gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
    gvm_hmi_set_full_redraw(0);
}

// What the shell gives the room's screens, installed at the start of every
// run.
namespace {
gvm_settings_screen_hooks g_hooks;
}  // namespace

// Keeps a copy, so the caller's object may go. Screens test save_params before calling it, as it
// may be empty.
void gvm_hmi_set_settings_screen_hooks(const gvm_settings_screen_hooks& hooks) { g_hooks = hooks; }
const gvm_settings_screen_hooks& gvm_hmi_settings_screen_hooks() { return g_hooks; }
