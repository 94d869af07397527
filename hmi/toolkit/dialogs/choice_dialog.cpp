// The four-choice dialog 99999910: a title, a text and four buttons, each
// running its callback of the four-choice request before going back.
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialog_parts.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Shows a title, a text and four picture buttons, and answers a press by running the matching
// callback and returning to the opener. The opener fills the shared request, then the enter_from
// function stores the caller, lays out the elements and focuses the last choice. Input goes
// through the shared dialog pattern into choose, whose return value is the next screen id. The
// request is read live at draw and answer time, so it must stay filled until the dialog has
// closed.
constexpr int k_background = 19288;
constexpr int k_icon_size = 7112, k_icon = 7120;
constexpr int k_choice_groups[4] = {16416, 16448, 19296, 18704};
// The screen the four-choice dialog names when it redraws what lies below.
constexpr int32_t k_resume_as = GVM_SCREEN_CONFIRM_BOX;

gvm_dialog_state g_choice{GVM_SCREEN_CHOICE4_DIALOG, GVM_DIALOG_ELEMENTS};
gvm_choice4_request g_request{};

gvm_button& element(int i) { return g_choice.list.first[i]; }

// Elements 2 to 5 map to choices 0 to 3, so element 4 runs choices[2]. Any other index, -1
// included, keeps the dialog open. An empty callback slot is skipped and the dialog still goes
// back.
int32_t choose(int i) {
    if (i < GVM_CHOICE4_FIRST || i > GVM_CHOICE4_FIRST + 3) return g_choice.id;
    if (const gvm_choice_callback cb = g_request.choices[i - GVM_CHOICE4_FIRST]) cb(g_request.parameter);
    return gvm_hmi_dialog_switch(g_choice.id, g_choice.caller, g_choice.id);
}

// Back picks the last choice, element 5, so its callback runs too.
int back() { return GVM_CHOICE4_FIRST + 3; }

constexpr gvm_dialog_behaviour k_behaviour{choose, GVM_CHOICE4_PANEL, back};

}  // namespace

gvm_choice4_request& gvm_hmi_choice4_request() { return g_request; }

void gvm_hmi_choice4_layout() {
    gvm_hmi_dialog_begin_layout(g_choice);
    const auto& L = gvm_hmi_layout_set().ChoiceDialogLayout;
    gvm_hmi_dialog_picture(element(GVM_CHOICE4_PANEL), L.panel_x, L.panel_y, k_background);
    // The icon's size comes from this image and its picture from another.
    const gvm_skin_image icon = gvm_hmi_skin_image(k_icon_size);
    gvm_hmi_dialog_picture(element(GVM_CHOICE4_ICON), L.icon_x, L.icon_y, k_icon, icon.width, icon.height);
    for (int k = 0; k < 4; ++k)
        gvm_hmi_dialog_group_button(element(GVM_CHOICE4_FIRST + k), L.choice_x[k], L.choice_y[k], k_choice_groups[k]);
}

void gvm_hmi_choice4_enter() {
    gvm_hmi_choice4_layout();
    g_choice.pen_down = -1;
}

// Unlike gvm_hmi_choice4_enter, which keeps the caller and the focus, this starts a new opening.
void gvm_hmi_choice4_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_CHOICE4_DIALOG, caller, param);
    g_choice.caller = caller;
    g_choice.kind = param;
    gvm_hmi_choice4_layout();
    g_choice.pen_down = -1;
    g_choice.focus = GVM_CHOICE4_FIRST + 3;
}

void gvm_hmi_choice4_resume(int32_t) {
    gvm_hmi_redraw_underlying_screen(k_resume_as, g_choice.caller);
    gvm_hmi_choice4_layout();
}

int32_t gvm_hmi_choice4_input(gvm_input_event* ev) { return gvm_hmi_dialog_input(g_choice, k_behaviour, ev); }

void gvm_hmi_choice4_draw(const gvm_screen*) {
    if (!g_choice.list.first) gvm_hmi_choice4_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_set_full_redraw(1);
    if (g_choice.focus >= 0) gvm_hmi_set_focus(&g_choice.list, g_choice.focus, slot);
    gvm_hmi_draw_buttons(&g_choice.list);
    const auto& C = gvm_hmi_layout_set().ChoiceDialogLayout;
    const auto& P = gvm_hmi_layout_set().PopupMessageLayout;
    // Edges are inclusive: title_x 10 and title_width 100 give a right edge of 109. The copied
    // text is a temporary that lives until this call ends.
    gvm_hmi_dialog_draw_title({C.title_x, C.title_y, C.title_x + C.title_width - 1, C.title_y + C.title_height - 1},
                              gvm_hmi_dialog_field_text(g_request.title).text);
    gvm_hmi_dialog_draw_text(
        {P.message_x, P.message_y, P.message_x + P.message_width - 1, P.message_y + P.message_height - 1},
        gvm_hmi_dialog_field_text(g_request.text).text);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_dialog_state* gvm_hmi_choice4_state() { return &g_choice; }
