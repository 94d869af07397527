// The screen orientation 830077: landscape or portrait on a working choice.
// OK with a changed choice stores it, turns the user interface at once
// (the other family's skin and layouts, the display rotated, the current
// screen laid out again) and saves with mask 1; a display that refuses
// keeps the former orientation and says so.  OK without a change saves
// nothing.  Both return to the settings menu laid out again.
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Edits a working copy of the portrait flag in g.portrait, so a pick reaches the settings no
// earlier than OK. Entering copies the setting in, the action function changes or commits the
// copy, and drawing turns it into the two radio marks. Layout fills the button table through which
// drawing and input see the screen, so it has to run before either. Drawing does this itself while
// g.list is still empty, as it is after a reset.
constexpr int32_t k_screen = 830077;
enum : int { k_landscape, k_portrait, k_landscape_radio, k_portrait_radio, k_ok, k_back, k_count };
constexpr uint32_t k_save_settings = 1;

struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_back;
    int pressed = -1;
    uint8_t portrait = 0;
};
screen_state g;

void draw_now() { gvm_hmi_orientation_draw(nullptr); }

}  // namespace

// The button table is common to the screens: the settings menu's layout or another page's layout
// replaces these entries, so this runs again on each entry and resume.
int gvm_hmi_orientation_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().OrientationLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_landscape), L.landscape_label.x, L.landscape_label.y,
                              GVM_SKIN_LANDSCAPE_LABEL);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_portrait), L.portrait_label.x, L.portrait_label.y,
                              GVM_SKIN_PORTRAIT_LABEL);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_landscape_radio), L.landscape_radio.x, L.landscape_radio.y,
                              GVM_SKIN_RADIO, false);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_portrait_radio), L.portrait_radio.x, L.portrait_radio.y, GVM_SKIN_RADIO,
                              false);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_ok), L.ok.x, L.ok.y, GVM_SKIN_APPLY);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back), L.back.x, L.back.y, GVM_SKIN_CANCEL);
    return k_count;
}

void gvm_hmi_orientation_enter() {
    gvm_hmi_orientation_layout();
    // Any nonzero setting becomes 1, because drawing compares the flag with exactly 0 and 1.
    // Without settings the former working choice stays.
    if (const gvm_settings* s = gvm_hmi_get_settings()) g.portrait = s->portrait != 0 ? 1 : 0;
}

void gvm_hmi_orientation_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_orientation_enter();
    // A fresh entry moves the focus to back; a resume leaves it where it was.
    g.focus = k_back;
}

// After the turn (or any resume) the working choice stays.
void gvm_hmi_orientation_resume(int32_t) { gvm_hmi_orientation_layout(); }

int32_t gvm_hmi_orientation_action(int button) {
    switch (button) {
        case k_landscape:
        case k_portrait:
            // The labels carry the choice. The radios have no case here, so their indices end in
            // the default and change nothing.
            g.portrait = button == k_portrait ? 1 : 0;
            return k_screen;
        case k_ok:
            // Both sides are compared as 0 or 1: a stored 2 with a working 1 counts as unchanged,
            // and nothing is turned or saved.
            if (gvm_settings* s = gvm_hmi_get_settings(); s && (s->portrait != 0 ? 1 : 0) != g.portrait) {
                s->portrait = g.portrait;
                gvm_hmi_toggle_orientation(s->skin);
                s->map_changed = 1;
                // Saving comes after the turn and the map_changed mark, so the hook runs with both
                // already done. The hook may be unset.
                if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_settings);
            }
            // Laid out after the turn, so the menu takes its places from the layout set then in
            // force.
            gvm_hmi_settings_menu_layout();
            return GVM_SCREEN_SETTINGS_MENU;
        case k_back:
            gvm_hmi_settings_menu_layout();
            return GVM_SCREEN_SETTINGS_MENU;
        default:
            return k_screen;
    }
}

int32_t gvm_hmi_orientation_input(gvm_input_event* ev) {
    gvm_button_screen_choices ch;
    ch.first_entry = k_back;
    ch.back_button = k_back;
    ch.key0_needs_enabled = true;
    ch.common_keys = GVM_COMMON_KEYS_SETTINGS;
    ch.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, ch, gvm_hmi_orientation_action, ev);
}

void gvm_hmi_orientation_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_orientation_layout();
    gvm_hmi_set_full_redraw(1);
    // The marks go onto the radio buttons before the page call below, which draws the buttons.
    gvm_hmi_set_switch_mark(k_landscape_radio, g.portrait == 0, 1);
    gvm_hmi_set_switch_mark(k_portrait_radio, g.portrait == 1, 1);
    gvm_hmi_draw_settings_page(GVM_SKIN_ORIENTATION_TITLE, &g.list, g.focus);
    gvm_hmi_present_settings_page();
}

gvm_orientation_view gvm_hmi_orientation_view() { return {g.caller, g.focus, g.portrait}; }

void gvm_hmi_reset_orientation() { g = {}; }
