// The countdown popup 760083: a title, a text, OK and Cancel, a check box
// kept in the settings, and a countdown that closes it after its seconds.
#include <cstddef>
#include <cstring>

#include "engine/base/raster/gdi.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialog_parts.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Runs a popup that closes itself when its seconds run out. Opening copies the request, saves the
// picture of the screen below in the backup slot, starts a one-second timer under the popup's own
// id and draws. From then on both the timer tick and the input change the shared state, and each
// draw puts the saved picture back before painting the popup over it. OK and Cancel run their
// callback, stop the timer and return to the caller, while running out returns there without
// either callback. The check box writes straight to the settings.
constexpr int k_background = 19288;
constexpr int k_icon_size = 7112, k_icon = 7120;
constexpr int k_ok_group = 16416, k_cancel_group = 16448;
constexpr int k_check_ticked = 20672;
constexpr int k_label_normal = 20688, k_label_pressed = 20696, k_label_focused = 20704;
constexpr uint32_t k_tick_ms = 1000;
constexpr int k_ui_title = 34;  // "提示"
constexpr uint32_t k_save_settings = 1;

gvm_dialog_state g_popup{GVM_SCREEN_COUNTDOWN_POPUP, GVM_COUNTDOWN_ELEMENTS};
gvm_countdown_request g_request{};
// Working copy of the settings word, loaded on entering and flipped by choose; drawing reads the
// settings word itself.
uint32_t g_check = 0;

gvm_button& element(int i) { return g_popup.list.first[i]; }
// The signed view matters at the end: with 0 seconds one more tick gives -1 here, which the tick's
// <= 0 test catches, where the unsigned field holds 4294967295.
int remaining() { return static_cast<int32_t>(g_request.seconds); }

void stop_timer() { gvm_hmi_kill_timer(static_cast<uint32_t>(g_popup.id)); }

void show_choice(int i) {
    if (i < 0) return;
    g_popup.focus = i;
    gvm_hmi_press_button_redraw(i, &g_popup.list);
    gvm_hmi_countdown_draw(nullptr);
}

int32_t choose(int i) {
    show_choice(i);
    switch (i) {
        case GVM_DIALOG_FIRST:
            if (g_request.ok_callback) g_request.ok_callback();
            stop_timer();
            return gvm_hmi_dialog_switch(g_popup.id, g_popup.caller, g_popup.id);
        case GVM_DIALOG_SECOND:
            if (g_request.cancel_callback) g_request.cancel_callback();
            stop_timer();
            return gvm_hmi_dialog_switch(g_popup.id, g_popup.caller, g_popup.id);
        case GVM_COUNTDOWN_CHECK_BOX:
        case GVM_COUNTDOWN_CHECK_LABEL:
            // Box and label share one flip: any nonzero word becomes 0, and 0 becomes 1. The popup
            // returns its own id and stays open, with the timer still running.
            g_check = g_check ? 0 : 1;
            gvm_hmi_set_countdown_check_word(g_check);
            if (gvm_hmi_dialog_hooks().save_params) gvm_hmi_dialog_hooks().save_params(k_save_settings);
            return g_popup.id;
        default:
            return g_popup.id;
    }
}

constexpr gvm_dialog_behaviour k_behaviour{choose, GVM_DIALOG_PANEL, nullptr};

}  // namespace

uint32_t gvm_hmi_countdown_check_word() {
    // The check box shows the resume-prompt switch.
    const gvm_settings* s = gvm_hmi_get_settings();
    // Without settings the switch reads as 0, and the setter below drops the value.
    return s ? s->ask_resume_navigation : 0;
}

void gvm_hmi_set_countdown_check_word(uint32_t value) {
    if (gvm_settings* s = gvm_hmi_get_settings()) s->ask_resume_navigation = value;
}

int32_t gvm_hmi_show_countdown_popup(gvm_countdown_request request) {
    g_request = request;
    gvm_hmi_countdown_enter_from(static_cast<int32_t>(request.return_screen), 0);
    // The tick does nothing while another screen is current, so the popup must be made current for
    // the countdown to move.
    gvm_hmi_set_current_screen(GVM_SCREEN_COUNTDOWN_POPUP);
    gvm_hmi_countdown_draw(nullptr);
    return GVM_SCREEN_COUNTDOWN_POPUP;
}

void gvm_hmi_countdown_layout() {
    gvm_hmi_dialog_begin_layout(g_popup);
    const auto& L = gvm_hmi_layout_set().CountdownPopupLayout;
    const auto& P = gvm_hmi_layout_set().PopupMessageLayout;
    const gvm_skin_image panel = gvm_hmi_skin_image(k_background);
    gvm_hmi_dialog_box(element(GVM_DIALOG_TITLE), L.panel_x, L.panel_y, panel.width, L.title_height, false);
    gvm_hmi_dialog_box(element(GVM_DIALOG_TEXT), P.message_x, P.message_y, P.message_width, P.message_height, true);
    gvm_hmi_dialog_picture(element(GVM_DIALOG_PANEL), L.panel_x, L.panel_y, k_background);
    gvm_hmi_dialog_group_button(element(GVM_DIALOG_FIRST), L.ok_x, L.ok_y, k_ok_group);
    gvm_hmi_dialog_group_button(element(GVM_DIALOG_SECOND), L.cancel_x, L.cancel_y, k_cancel_group);
    const gvm_skin_image icon = gvm_hmi_skin_image(k_icon_size);
    gvm_hmi_dialog_picture(element(GVM_DIALOG_ICON), L.icon_x, L.icon_y, k_icon, icon.width, icon.height);
    gvm_button& box = element(GVM_COUNTDOWN_CHECK_BOX);
    gvm_hmi_dialog_picture(box, L.check_box_x, L.check_box_y, k_check_ticked);
    // gvm_hmi_dialog_picture leaves the element in the disabled state, so the box is set back to
    // normal here.
    box.state = GVM_BUTTON_NORMAL;
    gvm_button& label = element(GVM_COUNTDOWN_CHECK_LABEL);
    gvm_hmi_dialog_picture(label, L.check_label_x, L.check_label_y, k_label_normal);
    gvm_hmi_init_button(&label, gvm_hmi_skin_image(k_label_normal).handle, gvm_hmi_skin_image(k_label_focused).handle,
                        gvm_hmi_skin_image(k_label_pressed).handle, 0);
}

void gvm_hmi_countdown_enter() {
    gvm_hmi_countdown_layout();
    g_popup.focus = GVM_DIALOG_FIRST;
    g_popup.pen_down = -1;
    g_check = gvm_hmi_countdown_check_word();
}

void gvm_hmi_countdown_enter_from(int32_t caller, int32_t) {
    gvm_hmi_trace_opened(GVM_SCREEN_COUNTDOWN_POPUP, caller, remaining());
    g_popup.caller = caller;
    // The screen under the popup, kept for every draw.
    if (const gvm_app_context* ctx = gvm_hmi_get_app_context()) {
        const auto& D = gvm_hmi_layout_set().DisplayLayout;
        // Must happen before the first draw of the popup, or the popup itself would end up in the
        // saved picture.
        gvm_gdi_copy_surface_rect(ctx->display_slot, 0, 0, D.width, D.height, 0, 0, ctx->backup_slot);
    }
    // The timer id is the same for every opening, so one left over from an earlier opening is
    // ended first.
    stop_timer();
    gvm_hmi_set_timer(static_cast<uint32_t>(g_popup.id), k_tick_ms, gvm_hmi_countdown_tick);
    gvm_hmi_countdown_enter();
}

// The count, the focus and the saved picture stay as they were; the screen below is redrawn and
// the elements are laid out again.
void gvm_hmi_countdown_resume(int32_t) {
    gvm_hmi_redraw_underlying_screen(g_popup.id, g_popup.caller);
    gvm_hmi_countdown_layout();
}

int32_t gvm_hmi_countdown_input(gvm_input_event* ev) { return gvm_hmi_dialog_input(g_popup, k_behaviour, ev); }

void gvm_hmi_countdown_tick(gvm_hwnd, uint32_t, uintptr_t id, uint32_t) {
    if (id != static_cast<uintptr_t>(g_popup.id) || gvm_hmi_get_current_screen() != g_popup.id) return;
    // Opened with 3 seconds, the ticks leave 2 and 1, each passed to the tick callback, and the
    // third leaves 0 and closes the popup.
    g_request.seconds = static_cast<uint32_t>(remaining() - 1);
    if (remaining() <= 0) {
        stop_timer();
        // The tick has no return value to name the next screen, so it sets the current screen
        // itself before the redraw.
        gvm_hmi_set_current_screen(gvm_hmi_dialog_switch(g_popup.id, g_popup.caller, g_popup.id));
    } else if (g_request.tick_callback) {
        g_request.tick_callback(remaining());
    }
    gvm_hmi_redraw_screen();
}

void gvm_hmi_countdown_draw(const gvm_screen*) {
    if (!g_popup.list.first) gvm_hmi_countdown_layout();
    const int slot = gvm_hmi_screen_slot();
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    if (const gvm_app_context* ctx = gvm_hmi_get_app_context())
        gvm_gdi_copy_surface_rect(ctx->backup_slot, 0, 0, D.width, D.height, 0, 0, slot);
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_set_select_mark(GVM_COUNTDOWN_CHECK_BOX, gvm_hmi_countdown_check_word() == 0, 2);
    char16_t seconds[16] = {};
    // The longest result, (-2147483648), takes 13 characters and a terminator, so 16 are enough.
    gvm_hmi_format_text(seconds, std::size(seconds), "(%d)", remaining());
    if (g_popup.focus >= 0) gvm_hmi_set_focus(&g_popup.list, g_popup.focus, slot);
    gvm_hmi_draw_buttons(&g_popup.list);
    gvm_hmi_dialog_draw_text(gvm_hmi_dialog_rect(element(GVM_DIALOG_TEXT)),
                             gvm_hmi_dialog_field_text(g_request.text).text);
    const char16_t* title = gvm_hmi_ui_text(k_ui_title);
    gvm_hmi_dialog_draw_title(gvm_hmi_dialog_rect(element(GVM_DIALOG_TITLE)), title && title[0] ? title : u"提示");
    const auto& L = gvm_hmi_layout_set().CountdownPopupLayout;
    const auto& P = gvm_hmi_layout_set().PopupMessageLayout;
    // The second row of the message area: with message_y 100 and countdown_height 20 it covers 120
    // to 139, across the panel's width.
    const gvm_rect line{L.panel_x, P.message_y + L.countdown_height,
                        L.panel_x + gvm_hmi_skin_image(k_background).width - 1,
                        P.message_y + 2 * L.countdown_height - 1};
    const auto& M = gvm_hmi_layout_set().DialogLayout;
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &line, seconds, M.message_colour, -1,
                             M.message_size, slot);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_dialog_state* gvm_hmi_countdown_state() {
    // kind is refreshed only here, so read the seconds through this function rather than from the
    // state directly.
    g_popup.kind = remaining();
    return &g_popup;
}
