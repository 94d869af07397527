// The prompt dialect 770076: one of four dialects for the synthesized
// voice, on a working choice.  OK stores a changed choice and gives the
// speech engine its speaker (dialect 0 to 3: speakers 3, 15, 14, 22), and
// saves the settings record with mask 2 in every case; back changes
// nothing.
#include "device/voice/voice_output.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Holds the picked dialect in g.dialect until OK compares it with the setting and commits it.
// Entry reads the setting, a label press replaces the working value, and each draw rebuilds the
// four radio marks from it. Layout has to come before input or drawing because it fills the button
// table that g.list points at; drawing catches up when the list is empty. OK and back both leave
// through the caller kept at entry, so entry must record it first.
constexpr int32_t k_screen = 770076;
constexpr int k_dialects = 4;
// Label i and radio i stand for dialect i, so the offsets 0 and 4 turn a dialect into its buttons:
// dialect 2 has label 2 and radio 6.
enum : int { k_first_label = 0, k_first_radio = 4, k_back = 8, k_ok = 9, k_button_count };
constexpr int32_t k_effect_close = 5;
constexpr uint32_t k_save_settings_record = 2;

struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_back;
    int pressed = -1;
    int16_t dialect = 0;
};
screen_state g;

void draw_now() { gvm_hmi_dialect_draw(nullptr); }

}  // namespace

int gvm_hmi_dialect_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_button_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().PromptDialectLayout;
    const int labels[k_dialects] = {9472, 9504, 9536, 9568};
    // One index places both buttons of a dialect, which keeps the label and radio numbering in
    // step.
    for (int i = 0; i < k_dialects; ++i) {
        gvm_hmi_place_skin_button(gvm_hmi_button(k_first_label + i), L.dialect_label[i].x, L.dialect_label[i].y,
                                  labels[i]);
        gvm_hmi_place_skin_button(gvm_hmi_button(k_first_radio + i), L.dialect_radio[i].x, L.dialect_radio[i].y,
                                  GVM_SKIN_RADIO, false);
    }
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back), L.back.x, L.back.y, 9440);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_ok), L.ok.x, L.ok.y, 9408);
    return k_button_count;
}

void gvm_hmi_dialect_enter() {
    gvm_hmi_dialect_layout();
    g.focus = k_back;
    // Without settings the dialect from the previous visit remains.
    if (const gvm_settings* s = gvm_hmi_get_settings()) g.dialect = s->tts_dialect;
}

void gvm_hmi_dialect_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_dialect_enter();
}

// After a turn of the display or a popup: the working choice stays.
void gvm_hmi_dialect_resume(int32_t) {
    gvm_hmi_dialect_layout();
    g.focus = k_back;
}

int32_t gvm_hmi_dialect_action(int button) {
    // Only the labels 0 to 3 choose. A radio, 4 to 7, passes all the tests and leaves the screen
    // as it is.
    if (button >= k_first_label && button < k_first_label + k_dialects) {
        g.dialect = static_cast<int16_t>(button - k_first_label);
        return k_screen;
    }
    if (button == k_ok) {
        gvm_3d_request_transition(k_effect_close);
        // The voice is switched only for a real change, so confirming the same dialect does not
        // set the speaker again.
        if (gvm_settings* s = gvm_hmi_get_settings(); s && s->tts_dialect != g.dialect) {
            s->tts_dialect = g.dialect;
            gvm_snd_set_tts_voice(g.dialect);
        }
        // Stands outside the comparison, so it runs for an unchanged choice and without settings
        // too, provided the hook is set.
        if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_settings_record);
        return gvm_hmi_goto_screen(k_screen, g.caller);
    }
    if (button == k_back) {
        gvm_3d_request_transition(k_effect_close);
        return gvm_hmi_goto_screen(k_screen, g.caller);
    }
    return k_screen;
}

int32_t gvm_hmi_dialect_input(gvm_input_event* ev) {
    gvm_button_screen_choices ch;
    ch.first_entry = k_back;
    ch.back_button = k_back;
    ch.key0_needs_enabled = false;
    ch.common_keys = GVM_COMMON_KEYS_SETTINGS;
    ch.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, ch, gvm_hmi_dialect_action, ev);
}

void gvm_hmi_dialect_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_dialect_layout();
    gvm_hmi_set_full_redraw(1);
    // At most one radio matches. A stored value outside 0 to 3 leaves all four unmarked, and OK
    // without a pick keeps that value.
    for (int i = 0; i < k_dialects; ++i) gvm_hmi_set_switch_mark(k_first_radio + i, g.dialect == i, 1);
    gvm_hmi_draw_settings_page(GVM_SKIN_DIALECT_TITLE, &g.list, g.focus);
    gvm_hmi_present_settings_page();
}

gvm_dialect_view gvm_hmi_dialect_view() { return {g.caller, g.focus, g.dialect}; }

// Empties g.list as well, which makes the next draw lay the page out again, and puts the focus
// back on the back button.
void gvm_hmi_reset_dialect() { g = {}; }
