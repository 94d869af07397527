// The text-input state: the screen's description and callbacks, the text
// field it creates (self-drawn or the edit window), the change step that
// runs after every edit, the input area's drawing and the text kept across
// an orientation switch.
#include "hmi/toolkit/input/text_input.h"

#include <algorithm>

#include "engine/base/raster/gdi.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/edit_field.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"

namespace {

// The state of the one running text input. field_desc doubles as the running mark: the change
// step, drawing and typed characters do nothing while it is null.
gvm_text_input_state g_ti{};
gvm_text_input_hooks g_hooks{};

constexpr int32_t k_road_search = 770018;
constexpr uint32_t k_black = 0x00000000;
constexpr uint32_t k_light_grey = 0x00C8C8C8;  // 200, 200, 200
// The self-drawn field's text and the room the change step reads it with.
constexpr int k_text_room = GVM_EDIT_TEXT_MAX + 1;

// Gives null for an index outside the button array or when no array is set, so callers must test
// the result before using the slot.
gvm_button* slot_of(int index) {
    if (!g_ti.buttons || index < 0 || index >= GVM_BUTTON_COUNT) return nullptr;
    return &g_ti.buttons[index];
}

bool switching_orientation() { return gvm_hmi_orientation_change_flag() != 0; }

// The kind of the field that exists now: 0 self-drawn, 1 the edit window,
// -1 none.
int field_kind() {
    // The description only says which kind is wanted; the field itself must exist too, otherwise
    // reading and writing text have no target.
    if (!g_ti.field_desc) return -1;
    if (g_ti.field_desc->edit_kind == 1) return gvm_hmi_edit_window() ? 1 : -1;
    return gvm_hmi_edit_field().created ? 0 : -1;
}

int text_length(const char16_t* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

// The field over the description's text-field slot (and the handwriting
// window in method 0 with the keyboard shown).  Input variants 3 and 4 put
// the field 5 pixels right of its slot; the slot itself stays where the
// screen laid it out, so a field created again lands in the same place.
void create_field() {
    const gvm_input_field_desc* field_desc = g_ti.field_desc;
    if (!field_desc) return;
    // In handwriting with the keyboard shown, a description that does not ask for the handwriting
    // window gets no text field either, because this returns before the field is created.
    if (field_desc->keyboard_hidden == 0 && field_desc->input_method == 0) {
        if (field_desc->handwriting_wanted != 1) return;
        if (const gvm_button* area = slot_of(field_desc->handwriting_area_index))
            gvm_hmi_open_handwriting(area->left, area->top, area->right, area->bottom);
    }
    if (field_desc->edit_count != 1) return;
    const gvm_button* slot = slot_of(field_desc->edit_index);
    if (!slot) return;
    const int variant = gvm_hmi_config().text_input_variant;
    // Only the left edge moves: in variant 3 a slot from 10 to 200 gives a field from 15 to 200.
    const int left = slot->left + ((variant == 3 || variant == 4) ? 5 : 0);
    if (field_desc->edit_kind == 0)
        gvm_hmi_edit_create(left, slot->top, slot->right, slot->bottom, GVM_INPUT_FIELD_LIMIT);
    else
        gvm_hmi_create_edit_window(left, slot->top, slot->right, slot->bottom);
}

// Runs a screen callback unless one is running already.
template <typename F>
void guarded(F call) {
    // A nested call is dropped, not queued. A screen callback that sets the text thus still
    // updates the field, but is not called again from within itself.
    if (g_ti.in_callback) return;
    g_ti.in_callback = 1;
    call();
    g_ti.in_callback = 0;
}

}  // namespace

gvm_text_input_state& gvm_hmi_text_input() { return g_ti; }

void gvm_hmi_set_text_input_hooks(const gvm_text_input_hooks& hooks) { g_hooks = hooks; }
const gvm_text_input_hooks& gvm_hmi_text_input_hooks() { return g_hooks; }

// Leaves keyboard_hidden and edit_kind as the caller set them.
void gvm_hmi_init_entry_field_spec(gvm_input_field_desc* field_desc, int end_index, int first) {
    if (!field_desc) return;
    const auto& L = gvm_hmi_layout_set().TextEntryLayout;
    const int variant = gvm_hmi_config().text_input_variant;
    if ((variant == 0 || variant == 8) && field_desc->input_method == 0) field_desc->input_method = 1;
    field_desc->ink_style = 1;
    field_desc->handwriting_wanted = 1;
    field_desc->end_index = static_cast<int16_t>(end_index);
    // Running slot number, moved on by each group call, so the calls must stay in the order in
    // which the slots are laid out. With first 100, one backdrop, one panel and two writing boxes,
    // the handwriting area is slot 101, the panels start at 102 and the text field is at 104.
    int at = first + L.backdrop_count;
    auto group = [&at](int16_t* start, int16_t* count, int n) {
        *start = static_cast<int16_t>(at);
        *count = static_cast<int16_t>(n);
        at += n;
    };
    // The description has no field for this count; it only receives what group writes.
    int16_t area_count = 0;
    group(&field_desc->handwriting_area_index, &area_count, L.panel_count);
    group(&field_desc->panel_first, &field_desc->panel_count, L.writing_box_count);
    group(&field_desc->edit_index, &field_desc->edit_count, L.field_count);
    group(&field_desc->function_first, &field_desc->function_count, L.function_key_count);
    group(&field_desc->letter_first, &field_desc->letter_count, L.letter_key_count);
    group(&field_desc->digit_first, &field_desc->digit_count, L.digit_key_count);
    group(&field_desc->symbol_first, &field_desc->symbol_count, L.symbol_key_count);
    group(&field_desc->candidate_first, &field_desc->candidate_count, L.candidate_count);
    field_desc->letter2_first = 0;
    field_desc->letter2_count = 0;
}

int gvm_hmi_begin_text_input(gvm_button* buttons, gvm_input_field_desc* field_desc, gvm_text_changed_fn text_changed,
                             gvm_keyboard_changed_fn keyboard_changed, gvm_key_pressed_fn key_pressed,
                             gvm_focused_key_fn focused_key, gvm_input_redraw_fn redraw, int surface) {
    // The button array and the description are kept as pointers and written to later, so both must
    // stay valid until the text input ends.
    g_ti.buttons = buttons;
    g_ti.field_desc = field_desc;
    g_ti.text_changed = text_changed;
    g_ti.keyboard_changed = keyboard_changed;
    g_ti.key_pressed = key_pressed;
    g_ti.focused_key = focused_key;
    g_ti.redraw = redraw;
    g_ti.surface = surface;
    gvm_hmi_clear_candidates();
    create_field();
    return 1;
}

// Changes the description only; the buttons, callbacks and surface from gvm_hmi_begin_text_input
// stay. The screen is then told the keyboard state of the new description.
void gvm_hmi_switch_input_field(gvm_input_field_desc* field_desc) {
    g_ti.field_desc = field_desc;
    create_field();
    if (g_ti.keyboard_changed && field_desc)
        g_ti.keyboard_changed(field_desc->keyboard_hidden, field_desc->input_method);
}

// Puts the field at a given rectangle instead of its slot. The text goes into the self-drawn field
// only; the edit window is created without it.
void gvm_hmi_place_input_field(int x, int y, int w, int h, const char16_t* text) {
    if (g_ti.field_desc && g_ti.field_desc->edit_kind == 1) {
        gvm_hmi_create_edit_window(x, y, x + w, y + h);
        return;
    }
    gvm_hmi_edit_destroy();
    gvm_hmi_edit_create(x, y, x + w, y + h, GVM_INPUT_FIELD_LIMIT);
    gvm_hmi_edit_set_text(text ? text : u"");
}

int gvm_hmi_end_text_input() {
    // Must come before the field is destroyed and field_desc cleared, since the read needs both.
    // The saved text is what gvm_hmi_put_input_text writes while the orientation flag is still
    // set.
    if (switching_orientation()) gvm_hmi_read_input_text(g_ti.holding, GVM_INPUT_TEXT_ROOM + 1);
    if (g_ti.field_desc) {
        if (g_ti.field_desc->edit_kind == 1)
            gvm_hmi_destroy_edit_window();
        else
            gvm_hmi_edit_destroy();
        gvm_hmi_close_handwriting();
    }
    g_ti.field_desc = nullptr;
    g_ti.text_changed = nullptr;
    g_ti.keyboard_changed = nullptr;
    g_ti.key_pressed = nullptr;
    g_ti.focused_key = nullptr;
    g_ti.redraw = nullptr;
    gvm_hmi_reset_button_cache();
    return 1;
}

// Writes the field without running the change step, which lets the change step call it. During an
// orientation switch the argument is ignored in favour of the held text. Returns 0 when no field
// exists.
int gvm_hmi_put_input_text(const char16_t* text) {
    const int kind = field_kind();
    if (kind < 0) return 0;
    const char16_t* t = switching_orientation() ? g_ti.holding : (text ? text : u"");
    if (kind == 1) {
        plat_window* w = gvm_hmi_edit_window();
        plat_send_message(w, PLAT_WM_SETTEXT, 0, reinterpret_cast<intptr_t>(t));
        // As with a Win32 edit control, 0 to -1 selects everything and a start of -1 then drops
        // the selection.
        plat_send_message(w, GVM_EM_SETSEL, 0, -1);
        plat_send_message(w, GVM_EM_SETSEL, static_cast<uintptr_t>(-1), 100);
    } else {
        gvm_hmi_edit_set_text(t);
    }
    return 1;
}

int gvm_hmi_set_input_text(const char16_t* text) {
    const int r = gvm_hmi_put_input_text(text);
    gvm_hmi_input_text_changed();
    return r;
}

// For the edit window, the text is turned to half width and cut to room - 1 characters; a cut text
// still returns 1.
int gvm_hmi_read_input_text(char16_t* buffer, int room) {
    if (!buffer || room < 1) return 0;
    buffer[0] = 0;
    const int kind = field_kind();
    if (kind == 0) return gvm_hmi_edit_get_text(buffer, room);
    if (kind != 1) return 0;
    char16_t text[GVM_INPUT_TEXT_ROOM] = {};
    plat_send_message(gvm_hmi_edit_window(), PLAT_WM_GETTEXT, GVM_INPUT_TEXT_ROOM, reinterpret_cast<intptr_t>(text));
    gvm_hmi_to_halfwidth(text);
    const int n = std::min(text_length(text), room - 1);
    std::copy_n(text, n, buffer);
    buffer[n] = 0;
    return 1;
}

// The step after every edit: reads the field, sets the OK key, and then either keeps the text
// pending or hands it to the screen. The flags set by the OK, backspace and clear keys decide
// which, and they are used up on the way.
void gvm_hmi_input_text_changed() {
    gvm_input_field_desc* field_desc = g_ti.field_desc;
    if (!field_desc) return;
    char16_t text[k_text_room] = {};
    if (field_desc->edit_kind == 1) {
        if (plat_window* w = gvm_hmi_edit_window())
            plat_send_message(w, PLAT_WM_GETTEXT, GVM_INPUT_TEXT_ROOM, reinterpret_cast<intptr_t>(text));
    } else {
        gvm_hmi_edit_get_text(text, k_text_room);
    }
    // From here on the simplified text is used for the length, the search keys, the write-back and
    // the callback.
    if (gvm_hmi_config().traditional_input == 1) gvm_hmi_to_simplified(text);
    const int length = text_length(text);
    g_ti.typed_length = static_cast<int16_t>(length);

    if (field_desc->input_method == 0) {
        if (gvm_button* ok = slot_of(field_desc->function_first + GVM_INPUT_OK_KEY)) {
            // Handwriting needs two characters before OK is enabled. Only a disabled key is set
            // back to normal, so any other state it has is kept.
            if (length < 2)
                ok->state = GVM_BUTTON_DISABLED;
            else if (ok->state == GVM_BUTTON_DISABLED)
                ok->state = GVM_BUTTON_NORMAL;
        }
        const int32_t screen = gvm_hmi_get_current_screen();
        // While characters are being entered and OK has not been pressed, the text is only shown,
        // and outside k_road_search the step ends here without text_changed. Empty text skips this
        // block, so clearing the field can reach the callback at once.
        if (!g_ti.ok_pressed && length > 0) {
            if (screen == GVM_SCREEN_NAME_SEARCH) {
                // Up to 8 characters update the search keys. A ninth leaves them as they were and
                // beeps, unless the user got there by deleting from a longer text.
                if (length <= GVM_NAME_SEARCH_KEY_CHARS) {
                    if (g_hooks.set_name_search_keys) g_hooks.set_name_search_keys(text);
                } else if (!g_ti.backspace_pressed && g_hooks.play_beep) {
                    g_hooks.play_beep();
                }
            }
            // Cleared here as well because the return below skips the common reset.
            g_ti.backspace_pressed = 0;
            // Puts the text back as converted above, so the field shows the same characters the
            // search uses.
            gvm_hmi_put_input_text(text);
            gvm_hmi_redraw_screen();
            if (screen != k_road_search) return;
        }
        // Once OK is pressed, the callback gets at most the first 8 characters.
        if (g_ti.ok_pressed && length > GVM_NAME_SEARCH_KEY_CHARS) text[GVM_NAME_SEARCH_KEY_CHARS] = 0;
    }
    g_ti.ok_pressed = 0;
    g_ti.backspace_pressed = 0;
    if (!g_ti.text_changed) return;
    // With handwriting on this screen, text_changed runs only after an explicit edit; other
    // changes stop here, OK included.
    if (field_desc->input_method == 0 && gvm_hmi_get_current_screen() == k_road_search && !g_ti.explicit_edit) return;
    // Cleared before the callback, so an edit made inside it starts without the old flag.
    g_ti.explicit_edit = 0;
    guarded([&] { g_ti.text_changed(text); });
}

void gvm_hmi_fill_box(int left, int top, int right, int bottom, int outline_width, uint32_t outline_colour,
                      uint32_t fill_colour, int surface) {
    gvm_gdi_draw_rect(left, top, right, bottom, outline_width, outline_colour, fill_colour, surface);
}

void gvm_hmi_draw_text_input() {
    const gvm_input_field_desc* field_desc = g_ti.field_desc;
    if (!field_desc) return;
    gvm_hmi_set_full_redraw(1);
    if (field_desc->edit_kind == 0) gvm_hmi_edit_draw();
    gvm_hmi_draw_candidates();
    int& paints = gvm_hmi_handwriting_area_paints();
    // The box is filled on the first two draws only; after that the count stops it until the
    // counter is reset.
    if (field_desc->input_method == 0 && field_desc->keyboard_hidden == 0 && paints < 2) {
        if (gvm_button* area = slot_of(field_desc->handwriting_area_index)) {
            const int width = gvm_hmi_layout_set().DisplayLayout.width;
            // This narrows the shared button itself, not a copy, so the slot stays cut to the
            // display width afterwards.
            if (width > 0 && area->right > width) area->right = static_cast<int16_t>(width);
            gvm_hmi_fill_box(area->left, area->top, area->right - 1, area->bottom - 1, 1, k_black, k_light_grey,
                             g_ti.surface);
            ++paints;
        }
    }
}

int gvm_hmi_input_pen_down(int x, int y) { return gvm_hmi_keyboard_pen_down(x, y); }
int gvm_hmi_input_pen_up(int x, int y) { return gvm_hmi_keyboard_pen_up(x, y); }
int gvm_hmi_input_pen_move(int x, int y) { return gvm_hmi_handwriting_pen_move(x, y); }

void gvm_hmi_notify_keyboard_changed() {
    if (!g_ti.keyboard_changed || !g_ti.field_desc) return;
    const gvm_input_field_desc* field_desc = g_ti.field_desc;
    guarded([&] { g_ti.keyboard_changed(field_desc->keyboard_hidden, field_desc->input_method); });
}

// Runs outside the re-entrancy guard, so a key press reaches the screen even while another
// callback is running.
void gvm_hmi_notify_key_pressed(int slot) {
    if (g_ti.key_pressed) g_ti.key_pressed(slot);
}

int gvm_hmi_query_focused_key() {
    // Stays -1 when there is no callback or the callback leaves it alone.
    int slot = -1;
    if (g_ti.focused_key) g_ti.focused_key(&slot);
    return slot;
}

// The input windows are shown even when the redraw callback is missing or held back by the guard.
void gvm_hmi_notify_redraw() {
    if (g_ti.redraw) guarded([] { g_ti.redraw(); });
    gvm_hmi_show_input_windows();
}

int gvm_hmi_input_typed_char(char16_t c) {
    const gvm_input_field_desc* d = gvm_hmi_text_input().field_desc;
    // The edit window is left to take its own characters. For the self-drawn field the result is 1
    // whether or not the insert found room.
    if (!d || d->edit_kind == 1 || c < u' ') return 0;
    const char16_t text[2] = {c, 0};
    gvm_hmi_edit_insert(text);
    gvm_hmi_input_text_changed();
    return 1;
}
