// The message box 800002, the confirm dialog 800001 and the follow-up
// dialog 800011: one look (title, text, background, two answers, icon) from
// the message-box request, three ways of answering.
#include "engine/base/raster/gdi.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialog_parts.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Draws three dialogs from one shared message request and turns their answers into callbacks and a
// next screen id. Each dialog has its own state, but they lay out into the same button array, so
// entering and resuming lay the elements out anew. Input runs through the shared pattern into the
// dialog's choose function. The message box settles its return screen before its callbacks, the
// confirm dialog after them, and the follow-up dialog picks a target from its code. The opening
// functions prepare the state and return the dialog's id, which the opener passes on as its next
// screen.
constexpr int k_background = 18696;
constexpr int k_icon_images[3] = {7112, 7120, 7128};
constexpr int k_style0_first = 18488, k_style0_second = 18704, k_followup_second = 18408;
constexpr int k_style1_first = 16416, k_style1_second = 16448;

gvm_dialog_state g_box{GVM_SCREEN_MESSAGE_BOX, GVM_DIALOG_ELEMENTS};
gvm_dialog_state g_confirm{GVM_SCREEN_CONFIRM_BOX, GVM_DIALOG_ELEMENTS};
gvm_dialog_state g_followup{GVM_SCREEN_FOLLOWUP_DIALOG, GVM_DIALOG_ELEMENTS};
// Raised by a callback through gvm_hmi_dialog_switched_flag and cleared by box_choose once it has
// been honoured.
uint16_t g_switched = 0;

// Tests bit 1 of the kind: 3 has it and means two answers, 1 lacks it and means one. The follow-up
// dialog keeps a code in kind, so this test does not apply to it.
bool two_buttons(const gvm_dialog_state& d) { return (d.kind & 2) != 0; }
gvm_button& element(gvm_dialog_state& d, int i) { return d.list.first[i]; }
const gvm_message_request& request() { return gvm_hmi_message_request(); }

// The six elements from the layout and the request's icon kind and button
// style (other styles leave both answers out).
void lay_out(gvm_dialog_state& d) {
    gvm_hmi_dialog_begin_layout(d);
    const auto& L = gvm_hmi_layout_set().DialogLayout;
    const gvm_message_request& r = request();
    gvm_hmi_dialog_box(element(d, GVM_DIALOG_TITLE), L.title_x, L.title_y, L.title_width, L.title_height, false);
    gvm_hmi_dialog_box(element(d, GVM_DIALOG_TEXT), L.message_x, L.message_y, L.message_width, L.message_height, false);
    gvm_hmi_dialog_picture(element(d, GVM_DIALOG_PANEL), L.panel_x, L.panel_y, k_background, L.panel_width,
                           L.panel_height);
    if (r.button_style == 0 || r.button_style == 1) {
        const bool yes_no = r.button_style == 0;
        const int second =
            yes_no ? (d.id == GVM_SCREEN_FOLLOWUP_DIALOG ? k_followup_second : k_style0_second) : k_style1_second;
        gvm_hmi_dialog_group_button(element(d, GVM_DIALOG_FIRST), L.answer_x[0], L.answer_y[0],
                                    yes_no ? k_style0_first : k_style1_first);
        gvm_hmi_dialog_group_button(element(d, GVM_DIALOG_SECOND), L.answer_x[1], L.answer_y[1], second);
    }
    // Kinds 0 and 1 pick their own image and anything above takes the third, so 5 shows 7128. The
    // size is that of the first image for every kind.
    const int icon = r.icon_kind <= 1 ? k_icon_images[r.icon_kind] : k_icon_images[2];
    const gvm_skin_image size = gvm_hmi_skin_image(k_icon_images[0]);
    gvm_hmi_dialog_picture(element(d, GVM_DIALOG_ICON), L.icon_x, L.icon_y, icon, size.width, size.height);
}

// One answer: the second is disabled and the first moves to the single
// answer's place.
void one_button_variant(gvm_dialog_state& d) {
    // Must run after lay_out, which would undo these changes, and again after each new layout.
    if (two_buttons(d)) return;
    gvm_button& second = element(d, GVM_DIALOG_SECOND);
    second.enabled = 0;
    if (d.id == GVM_SCREEN_MESSAGE_BOX) second.images[0] = 0;
    d.focus = GVM_DIALOG_FIRST;
    gvm_button& first = element(d, GVM_DIALOG_FIRST);
    const int x = gvm_hmi_layout_set().DialogLayout.single_answer_x;
    first.left = static_cast<int16_t>(x);
    // With single_answer_x 200 and an image 90 wide, the button covers 200 to 289; its top and
    // bottom stay as laid out.
    first.right = static_cast<int16_t>(x + gvm_hmi_skin_image(k_style0_first).width - 1);
}

void draw(gvm_dialog_state& d, bool full_redraw, bool fill_second) {
    // Covers a draw that comes before the dialog was ever laid out; element would otherwise index
    // a null list.
    if (!d.list.first) lay_out(d);
    const int slot = gvm_hmi_screen_slot();
    if (full_redraw) gvm_hmi_set_full_redraw(1);
    if (d.focus >= 0) gvm_hmi_set_focus(&d.list, d.focus, slot);
    if (fill_second) {
        const gvm_button& b = element(d, GVM_DIALOG_SECOND);
        gvm_gdi_draw_rect(b.left, b.top, b.right, b.bottom, 1, 0,
                          gvm_hmi_layout_set().DialogLayout.second_answer_fill_colour, slot);
    }
    gvm_hmi_draw_buttons(&d.list);
    const gvm_message_request& r = request();
    // Title and text follow the buttons, since the panel is one of them and would cover text drawn
    // earlier. The copied texts are temporaries that live until each call ends.
    gvm_hmi_dialog_draw_title(gvm_hmi_dialog_rect(element(d, GVM_DIALOG_TITLE)),
                              gvm_hmi_dialog_field_text(r.title).text);
    gvm_hmi_dialog_draw_text(gvm_hmi_dialog_rect(element(d, GVM_DIALOG_TEXT)), gvm_hmi_dialog_field_text(r.text).text);
    gvm_hmi_present_frame(slot, 0);
    if (full_redraw) gvm_hmi_set_full_redraw(0);
}

void run_after() {
    if (request().after_callback) request().after_callback();
}

// The answered element, pressed and shown before the answer runs.
void show_choice(gvm_dialog_state& d, int i, void (*draw_fn)(const gvm_screen*)) {
    if (i == -1) return;
    d.focus = i;
    gvm_hmi_press_button_redraw(i, &d.list);
    draw_fn(nullptr);
}

// --- 800002 ----------------------------------------------------------------

int32_t box_choose(int i) {
    show_choice(g_box, i, gvm_hmi_message_box_draw);
    const gvm_message_request& r = request();
    if (i == GVM_DIALOG_FIRST) {
        // The asking screen is current again before the callbacks run: what
        // they read of the current screen, and a dialog they open in turn,
        // belong to it and not to the closing box.  A return to the closed
        // confirm dialog goes to the map; a return screen -1 ends the
        // program (the main menu's close question).
        int32_t target = static_cast<int32_t>(r.return_screen);
        if (target == GVM_SCREEN_CONFIRM_BOX) target = GVM_SCREEN_MAIN_MAP;
        // A return screen of none skips the switch, because gvm_hmi_dialog_switch turns a screen
        // without a record into the main map.
        const int32_t next = target == GVM_SCREEN_NONE
                                 ? GVM_SCREEN_NONE
                                 : gvm_hmi_dialog_switch(GVM_SCREEN_CONFIRM_BOX, target, g_box.id);
        // The next screen is already fixed here, so a callback that refills the request cannot
        // change where the box returns.
        if (r.ok_callback) {
            gvm_hmi_show_busy();
            r.ok_callback(r.ok_argument);
        }
        run_after();
        gvm_hmi_hide_busy();
        // A callback that changed screen itself wins over the screen worked out above; clearing
        // the flag keeps it from affecting a later answer.
        if (g_switched == 1) {
            g_switched = 0;
            return gvm_hmi_get_current_screen();
        }
        return next;
    }
    if (i == GVM_DIALOG_SECOND && two_buttons(g_box)) {
        // Cancel gets the same argument as OK. It returns to the stored caller, not to the
        // request's return screen.
        if (r.cancel_callback) r.cancel_callback(r.ok_argument);
        run_after();
        return gvm_hmi_dialog_switch(GVM_SCREEN_CONFIRM_BOX, g_box.caller, g_box.id);
    }
    return g_box.id;
}

// Back chooses Cancel of a two-button box; with OK/Cancel images only when
// the main menu asked.
int box_back() {
    if (!two_buttons(g_box)) return -1;
    if (request().button_style == 1 && g_box.caller != GVM_SCREEN_MAIN_MENU) return -1;
    return GVM_DIALOG_SECOND;
}

constexpr gvm_dialog_behaviour k_box{box_choose, GVM_DIALOG_PANEL, box_back};

// --- 800001 ----------------------------------------------------------------

int32_t confirm_choose(int i) {
    const gvm_message_request& r = request();
    if (i == GVM_DIALOG_FIRST) {
        gvm_hmi_show_busy();
        if (r.ok_callback) r.ok_callback(r.ok_argument);
        run_after();
    } else if (i == GVM_DIALOG_SECOND) {
        if (r.cancel_callback) r.cancel_callback(r.ok_argument);
        run_after();
    } else {
        return g_confirm.id;
    }
    gvm_hmi_hide_busy();
    // Caller 0 means none was given: the request's return screen is used, as it stands after the
    // callbacks.
    const int32_t target = g_confirm.caller != 0 ? g_confirm.caller : static_cast<int32_t>(r.return_screen);
    return gvm_hmi_dialog_switch(g_confirm.id, target, g_confirm.id);
}

int confirm_back() { return GVM_DIALOG_SECOND; }

constexpr gvm_dialog_behaviour k_confirm{confirm_choose, GVM_DIALOG_PANEL, confirm_back};

// --- 800011 ----------------------------------------------------------------

// Back to the screen the point detail 680003 was entered from.
int32_t back_past_point_detail() {
    const auto from = gvm_hmi_dialog_hooks().point_detail_caller;
    // Switches from the point detail and not from the dialog, so the way back skips both. Without
    // the hook the target is GVM_SCREEN_NONE, and a target without a record leads to the main map.
    return gvm_hmi_dialog_switch(GVM_SCREEN_POINT_DETAIL, from ? from() : GVM_SCREEN_NONE, g_followup.id);
}

int32_t enter_main_map() {
    if (gvm_hmi_dialog_hooks().main_map_enter) gvm_hmi_dialog_hooks().main_map_enter();
    return GVM_SCREEN_MAIN_MAP;
}

int32_t followup_target(int code) {
    const gvm_dialog_hooks& h = gvm_hmi_dialog_hooks();
    // A target's enter hook runs before its id is returned; with the hook missing the id is
    // returned all the same. GVM_SCREEN_NONE tells followup_choose that the code has no target, as
    // with code 9.
    switch (code) {
        case 1:
        case 4:
            if (h.addr_group_choose_enter_from) h.addr_group_choose_enter_from(680700, 7);
            return 680600;
        case 2:
            if (h.track_list_enter_from) h.track_list_enter_from(GVM_SCREEN_MAIN_MENU, 0);
            return GVM_SCREEN_TRACK_LIST;
        case 3:
            return enter_main_map();
        case 5:
            if (h.trip_list_enter_from) h.trip_list_enter_from(GVM_SCREEN_TRIP_PLANNING, 0);
            return 770401;
        default:
            return GVM_SCREEN_NONE;
    }
}

int32_t back_to_caller() {
    const int32_t target = g_followup.caller != 0 ? g_followup.caller : static_cast<int32_t>(request().return_screen);
    return gvm_hmi_dialog_switch(g_followup.id, target, g_followup.id);
}

int32_t followup_choose(int i) {
    show_choice(g_followup, i, gvm_hmi_followup_draw);
    const gvm_message_request& r = request();
    if (i == GVM_DIALOG_FIRST) {
        gvm_hmi_show_busy();
        if (r.ok_callback) r.ok_callback(r.ok_argument);
        int32_t next;
        if (g_followup.caller == GVM_SCREEN_POINT_DETAIL) {
            next = back_past_point_detail();
        } else {
            // Code 2 runs the OK callback and goes to the track list without the after callback;
            // code 9 has no target, so the after callback runs and the caller comes back.
            next = followup_target(g_followup.kind);
            if (next == GVM_SCREEN_NONE) {
                // A code of no target: the after callback, then back.
                run_after();
                next = back_to_caller();
            }
        }
        gvm_hmi_hide_busy();
        return next;
    }
    if (i == GVM_DIALOG_SECOND) {
        // This way out and the one for code 3 run neither the cancel nor the after callback.
        if (g_followup.caller == GVM_SCREEN_POINT_DETAIL) return back_past_point_detail();
        if (g_followup.kind == 3) return enter_main_map();
        if (r.cancel_callback) r.cancel_callback(r.ok_argument);
        run_after();
        return back_to_caller();
    }
    return g_followup.id;
}

int followup_back() { return GVM_DIALOG_SECOND; }

// Key 0 without a focus goes to the title element here, to the panel in the other two.
constexpr gvm_dialog_behaviour k_followup{followup_choose, GVM_DIALOG_TITLE, followup_back};

}  // namespace

uint16_t& gvm_hmi_dialog_switched_flag() { return g_switched; }

int32_t gvm_hmi_show_message_box(int32_t caller, int, int kind) {
    // Only 1 stays 1; 0, 2 or 7 become 3, which two_buttons reads as two answers.
    gvm_hmi_message_box_enter_from(caller, kind == 1 ? 1 : 3);
    return GVM_SCREEN_MESSAGE_BOX;
}

int32_t gvm_hmi_show_confirm_box(int32_t caller, int, int kind) {
    gvm_hmi_confirm_box_enter_from(caller, kind == 1 ? 1 : 3);
    return GVM_SCREEN_CONFIRM_BOX;
}

int32_t gvm_hmi_show_followup_dialog(int32_t caller, int code) {
    gvm_hmi_followup_enter_from(caller, code);
    return GVM_SCREEN_FOLLOWUP_DIALOG;
}

void gvm_hmi_message_box_draw(const gvm_screen*) { draw(g_box, true, false); }
int32_t gvm_hmi_message_box_input(gvm_input_event* ev) { return gvm_hmi_dialog_input(g_box, k_box, ev); }
void gvm_hmi_message_box_layout() { lay_out(g_box); }

void gvm_hmi_message_box_enter() {
    lay_out(g_box);
    // Set before one_button_variant, which moves the focus to the first answer when there is just
    // one.
    g_box.focus = GVM_DIALOG_SECOND;
    g_box.pen_down = -1;
    one_button_variant(g_box);
}

void gvm_hmi_message_box_enter_from(int32_t caller, int32_t kind) {
    gvm_hmi_trace_opened(GVM_SCREEN_MESSAGE_BOX, caller, kind);
    g_box.caller = caller;
    g_box.kind = kind;
    gvm_hmi_message_box_enter();
}

void gvm_hmi_message_box_resume(int32_t) {
    gvm_hmi_redraw_underlying_screen(g_box.id, g_box.caller);
    // The elements live in the shared button array, which another screen may have filled
    // meanwhile, so they are laid out again. With two answers the focus stays where it was.
    lay_out(g_box);
    one_button_variant(g_box);
}

void gvm_hmi_confirm_box_draw(const gvm_screen*) { draw(g_confirm, true, true); }
int32_t gvm_hmi_confirm_box_input(gvm_input_event* ev) { return gvm_hmi_dialog_input(g_confirm, k_confirm, ev); }
void gvm_hmi_confirm_box_layout() { lay_out(g_confirm); }

void gvm_hmi_confirm_box_enter() {
    lay_out(g_confirm);
    g_confirm.focus = GVM_DIALOG_SECOND;
    g_confirm.pen_down = -1;
    one_button_variant(g_confirm);
}

void gvm_hmi_confirm_box_enter_from(int32_t caller, int32_t kind) {
    gvm_hmi_trace_opened(GVM_SCREEN_CONFIRM_BOX, caller, kind);
    g_confirm.caller = caller;
    g_confirm.kind = kind;
    gvm_hmi_confirm_box_enter();
}

void gvm_hmi_confirm_box_resume(int32_t) {
    gvm_hmi_redraw_underlying_screen(g_confirm.id, g_confirm.caller);
    lay_out(g_confirm);
    one_button_variant(g_confirm);
}

// Leaves the full-redraw setting as it finds it, unlike the other two.
void gvm_hmi_followup_draw(const gvm_screen*) { draw(g_followup, false, false); }
int32_t gvm_hmi_followup_input(gvm_input_event* ev) { return gvm_hmi_dialog_input(g_followup, k_followup, ev); }
void gvm_hmi_followup_layout() { lay_out(g_followup); }

// No one_button_variant here: kind holds the code, and code 4 would be read as a single answer.
void gvm_hmi_followup_enter() {
    lay_out(g_followup);
    g_followup.focus = GVM_DIALOG_SECOND;
    g_followup.pen_down = -1;
}

void gvm_hmi_followup_enter_from(int32_t caller, int32_t code) {
    gvm_hmi_trace_opened(GVM_SCREEN_FOLLOWUP_DIALOG, caller, code);
    g_followup.caller = caller;
    g_followup.kind = code;
    gvm_hmi_followup_enter();
}

void gvm_hmi_followup_resume(int32_t) {
    gvm_hmi_redraw_underlying_screen(g_followup.id, g_followup.caller);
    lay_out(g_followup);
}

// gvm_hmi_dialog_view relies on null here for ids of other dialogs.
gvm_dialog_state* gvm_hmi_message_dialog_state(int32_t id) {
    if (id == GVM_SCREEN_MESSAGE_BOX) return &g_box;
    if (id == GVM_SCREEN_CONFIRM_BOX) return &g_confirm;
    if (id == GVM_SCREEN_FOLLOWUP_DIALOG) return &g_followup;
    return nullptr;
}
