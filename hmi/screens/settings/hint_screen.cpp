// The name-search hint 99999902: a popup over the name search 770016 with
// the hint picture, the switch that decides whether the hint shows when the
// name search opens, and close.  It draws no background of its own, so the
// name search stays visible around it.  Close saves with mask 1 and returns
// to the name search whatever opened it; a common key that leaves keeps a
// changed switch in memory unsaved.  Over a name search reached from the
// map browse screen 650500 the common keys do nothing.
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

constexpr int32_t k_screen = GVM_SCREEN_NAME_SEARCH_HINT;
enum : int { k_close, k_switch, k_count };
constexpr uint32_t k_save_settings = 1;

struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_close;
    int pressed = -1;
};
screen_state g;

void draw_now() { gvm_hmi_hint_screen_draw(nullptr); }

uint32_t hint_setting() {
    const gvm_settings* s = gvm_hmi_get_settings();
    return s ? s->name_search_hint : 0;
}

}  // namespace

int gvm_hmi_hint_screen_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().SingleToggleLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_close), L.close.x, L.close.y, GVM_SKIN_HINT_CLOSE);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_switch), L.switch_button.x, L.switch_button.y, GVM_SKIN_HINT_SWITCH_ON,
                              false);
    return k_count;
}

void gvm_hmi_hint_screen_enter() { gvm_hmi_hint_screen_layout(); }

void gvm_hmi_toggle_setting_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_hint_screen_layout();
    g.focus = k_close;
}

// Back from a rotation or a common key's screen: the name search drawn
// again beneath while the display turns by itself.
void gvm_hmi_hint_screen_resume(int32_t) {
    gvm_hmi_redraw_underlying_screen(GVM_SCREEN_CONFIRM_BOX, GVM_SCREEN_NAME_SEARCH);
    gvm_hmi_hint_screen_layout();
}

int32_t gvm_hmi_hint_screen_action(int button) {
    if (button == k_close) {
        if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_settings);
        return gvm_hmi_goto_screen(k_screen, GVM_SCREEN_NAME_SEARCH);
    }
    if (button == k_switch) {
        if (gvm_settings* s = gvm_hmi_get_settings()) s->name_search_hint = s->name_search_hint == 0 ? 1 : 0;
    }
    return k_screen;
}

int32_t gvm_hmi_hint_screen_key(gvm_input_event* ev) {
    gvm_button_screen_choices ch;
    ch.first_entry = k_close;
    ch.back_button = k_close;
    ch.key0_needs_enabled = true;
    ch.common_keys = g.caller == GVM_SCREEN_MAP_BROWSE ? GVM_COMMON_KEYS_NONE : GVM_COMMON_KEYS_SETTINGS;
    ch.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, ch, gvm_hmi_hint_screen_action, ev);
}

int32_t gvm_hmi_hint_screen_input(gvm_input_event* ev) { return gvm_hmi_hint_screen_key(ev); }

void gvm_hmi_hint_screen_draw_body() {
    const auto& L = gvm_hmi_layout_set().SingleToggleLayout;
    const gvm_skin_image picture = gvm_hmi_skin_image(GVM_SKIN_HINT_PICTURE);
    gvm_hmi_draw_bitmap(L.picture.x, L.picture.y, picture.width, picture.height, picture.handle, 0,
                        gvm_hmi_screen_slot(), GVM_SOURCE_PACK);
}

void gvm_hmi_hint_screen_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_hint_screen_layout();
    gvm_hmi_set_full_redraw(1);
    const int face = hint_setting() == 1 ? GVM_SKIN_HINT_SWITCH_ON : GVM_SKIN_HINT_SWITCH_OFF;
    const auto image = [](int offset) { return gvm_hmi_skin_image(offset).handle; };
    gvm_hmi_set_button_images(gvm_hmi_button(k_switch), image(face), image(face + GVM_SKIN_BUTTON_FOCUSED),
                              image(face + GVM_SKIN_BUTTON_PRESSED), image(face));
    gvm_hmi_hint_screen_draw_body();
    const int slot = gvm_hmi_screen_slot();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_buttons(&g.list);
    gvm_hmi_present_settings_page();
}

gvm_hint_screen_view gvm_hmi_hint_screen_view() { return {g.caller, g.param, g.focus}; }

void gvm_hmi_reset_hint_screen() { g = {}; }
