// The on-screen keyboard: its layout from the text-entry values, its images
// and enabled flags per input method, the visual states of its keys, the
// release step with the groups' actions and the hardware keys.
#include "hmi/toolkit/input/keyboard.h"

#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/base/sys_port.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/edit_field.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/input/handwriting.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/kept_images.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"

namespace {

// One instance holds the keyboard's state: the button array and first slot set by the layout, the
// slot held down, and whether the current release comes from a hardware key. Pen and hardware
// handling share it, so the hardware flag is put back to 0 on each way out of gvm_hmi_release_key.
gvm_keyboard_state g_kb{};

// The settings group of the parameter save.
constexpr uint32_t k_save_settings = 0x002;
constexpr int k_name_search_keys = GVM_NAME_SEARCH_KEY_CHARS;
// Full red and blue with no green, passed as the colour key when a typed stroke is drawn.
constexpr uint32_t k_colour_key = 0x00FF00FF;

// Hardware key codes of the shell's key table the keyboard takes: the key
// indexes of the table's backspace, digit and letter keys; in five-stroke
// input the digit keys 1 to 5 are the five strokes.
constexpr int k_code_focused = 0;
constexpr int k_code_backspace = GVM_KEY_INDEX_BACKSPACE;
// The digit and letter codes are taken as unbroken runs, so a code minus the first of its run is
// the digit's value or the letter's place in the alphabet.
constexpr int k_code_digit0 = GVM_KEY_INDEX_DIGIT_0, k_code_digit9 = GVM_KEY_INDEX_DIGIT_0 + 9;
constexpr int k_code_letter_a = GVM_KEY_INDEX_LETTER_A, k_code_letter_z = GVM_KEY_INDEX_LETTER_A + 25;
constexpr int k_code_stroke_first = k_code_digit0 + 1, k_code_stroke_last = k_code_digit0 + 5;

// Null for an index outside the array or when there is no array, so callers test the result
// instead of the index. Before a layout has stored its array, the text input's own buttons are
// used.
gvm_button* slot_of(int index) {
    gvm_button* buttons = g_kb.buttons ? g_kb.buttons : gvm_hmi_text_input().buttons;
    return buttons && index >= 0 && index < GVM_BUTTON_COUNT ? &buttons[index] : nullptr;
}

gvm_input_field_desc* desc() { return gvm_hmi_text_input().field_desc; }

gvm_skin_image image(int offset) { return gvm_hmi_skin_image(offset); }

// Right and bottom are the last pixels inside the key: x = 10 with w = 5 gives left 10 and right
// 14. A caller that wants an exclusive edge passes the size plus one.
void place(gvm_button* b, int x, int y, int w, int h) {
    b->left = static_cast<int16_t>(x);
    b->top = static_cast<int16_t>(y);
    b->right = static_cast<int16_t>(x + w - 1);
    b->bottom = static_cast<int16_t>(y + h - 1);
}

void keep_unpacked(int offset) {
    const gvm_skin_image i = image(offset);
    gvm_hmi_keep_image_unpacked(i.handle, i.width, i.height);
}

// The size comes from the skin image, not the layout, so a key's touch area follows its picture
// when the skin changes.
void place_sized(gvm_button* b, int x, int y, int offset) {
    const gvm_skin_image i = image(offset);
    place(b, x, y, i.width, i.height);
}

// Images by record offset: one image for every state, a triple (normal,
// focused, pressed; disabled = normal), or a group of four in the button
// record's order (normal, pressed, focused, disabled).
void one_image(gvm_button* b, int offset) {
    const uint32_t h = image(offset).handle;
    gvm_hmi_set_button_images(b, h, h, h, h);
}
// Image records are 8 bytes apart, so the three records lie at offset, offset + 8 and offset + 16.
// The normal picture also serves the disabled state.
void triple(gvm_button* b, int offset) {
    const uint32_t n = image(offset).handle;
    gvm_hmi_set_button_images(b, n, image(offset + 8).handle, image(offset + 16).handle, n);
}
// Groups of four store pressed before focused, the other way round from a triple, hence offset +
// 16 is handed over ahead of offset + 8.
void four(gvm_button* b, int offset) {
    gvm_hmi_set_button_images(b, image(offset).handle, image(offset + 16).handle, image(offset + 8).handle,
                              image(offset + 24).handle);
}

// Enabled with the state GVM_BUTTON_DISABLED is a combination used on purpose: the slot belongs to
// the current keyboard, but the hit test and show_state pass over it.
void enable(gvm_button* b, uint8_t state = GVM_BUTTON_NORMAL) {
    b->enabled = 1;
    b->state = state;
}
void disable(gvm_button* b) {
    b->enabled = 0;
    b->state = GVM_BUTTON_DISABLED;
}

// A negative first means that the group does not exist on this screen.
bool in_group(int slot, int first, int count) { return first >= 0 && slot >= first && slot < first + count; }

// The keyboard groups in the order they are tested.
enum class group { none, letter, letter2, digit, function, symbol, candidate, stroke, stroke_candidate, prev, next };

// Finds the group a slot belongs to and its position in it: with letter_first 20, slot 22 is
// letter index 2, which run_action turns into 'C'. The index is written only on a match. Without a
// field description no slot belongs to a group, and the key handlers rely on that.
group group_of(int slot, int* index) {
    const gvm_input_field_desc* d = desc();
    if (!d || slot < 0) return group::none;
    const gvm_stroke_slots& s = gvm_hmi_stroke_slots();
    const auto& L = gvm_hmi_layout_set().TextEntryLayout;
    struct range {
        group g;
        int first, count;
    };
    // The stroke groups come from the registered stroke slots and the layout, the others from the
    // field description. The first range that matches wins, so the order matters if two ranges
    // overlap.
    const range ranges[] = {
        {group::letter, d->letter_first, d->letter_count},
        {group::letter2, d->letter2_first, d->letter2_count},
        {group::digit, d->digit_first, d->digit_count},
        {group::function, d->function_first, d->function_count},
        {group::symbol, d->symbol_first, d->symbol_count},
        {group::candidate, d->candidate_first, d->candidate_count},
        {group::stroke, s.stroke_key_first, L.stroke_key_count},
        {group::stroke_candidate, s.stroke_candidate_first, gvm_hmi_stroke_per_page()},
        {group::prev, s.previous_page, 1},
        {group::next, s.next_page, 1},
    };
    for (const range& r : ranges)
        if (r.count > 0 && in_group(slot, r.first, r.count)) {
            *index = slot - r.first;
            return r.g;
        }
    return group::none;
}

bool is_key(int slot) {
    int index = 0;
    return group_of(slot, &index) != group::none;
}

// The visual state of a key: only an enabled, not disabled slot of the
// keyboard area with an image takes one; the others of the screen lose
// theirs first.
void show_state(int slot, uint8_t state) {
    const gvm_input_field_desc* d = desc();
    gvm_button* b = slot_of(slot);
    if (!d || !b || g_kb.first < 0) return;
    if (slot < g_kb.first || slot >= d->end_index) return;
    if (b->images[0] == 0 || b->enabled == 0 || b->state == GVM_BUTTON_DISABLED) return;
    // The search starts at slot 0, not at the keyboard's first slot, so that no other button of
    // the screen stays pressed or focused beside this key.
    for (int i = 0; i < d->end_index; ++i)
        if (gvm_button* o = slot_of(i);
            o && o->enabled && (o->state == GVM_BUTTON_PRESSED || o->state == GVM_BUTTON_FOCUSED))
            o->state = GVM_BUTTON_NORMAL;
    b->state = state;
    // Only a press asks for a redraw here. A change to focused shows with a later redraw, such as
    // the one gvm_hmi_release_key requests when it runs no action.
    if (state == GVM_BUTTON_PRESSED) gvm_hmi_redraw_screen();
}

bool some_window_focused() { return plat_get_focus() || gvm_hmi_get_main_window(); }

// A character into the field: WM_CHAR to the edit window, or inserted into
// the self-drawn field.
void enter_char(char16_t c) {
    const gvm_input_field_desc* d = desc();
    if (d && d->edit_kind == 1) {
        if (plat_window* w = gvm_hmi_edit_window()) plat_send_message(w, PLAT_WM_CHAR, c, 1);
        return;
    }
    const char16_t text[2] = {c, 0};
    gvm_hmi_edit_insert(text);
}

void character_key(char c) {
    if (!some_window_focused()) return;
    // Going through unsigned char keeps a character above 127 from being sign-extended into a
    // wrong 16-bit unit.
    enter_char(static_cast<char16_t>(static_cast<unsigned char>(c)));
    gvm_hmi_input_text_changed();
}

// Clears the count and the texts but keeps the rectangles, which come from the layout and stay
// valid for the next recognition.
void clear_candidate_texts() {
    gvm_handwriting_state& hw = gvm_hmi_handwriting();
    hw.candidate_count = 0;
    for (gvm_candidate& c : hw.candidates) std::memset(c.text, 0, sizeof c.text);
}

// The stored pointer may outlive its window, so it is checked for being alive before it is used.
void invalidate_handwriting() {
    plat_window* w = gvm_hmi_handwriting().window;
    if (w && plat_window_alive(w)) plat_invalidate(w);
}

void open_handwriting_area() {
    const gvm_input_field_desc* d = desc();
    if (!d) return;
    if (const gvm_button* area = slot_of(d->handwriting_area_index))
        gvm_hmi_open_handwriting(area->left, area->top, area->right, area->bottom);
}

void save_settings() {
    if (const auto save = gvm_hmi_text_input_hooks().save_params) save(k_save_settings);
}

// In these two variants the method key never leads to method 0.
bool variant_without_handwriting() {
    const int v = gvm_hmi_config().text_input_variant;
    return v == 0 || v == 8;
}

// The method key steps 0, 3, 2, 1 and back to 0, or 3, 2, 1 and back to 3 in the variants without
// handwriting. There, method 0 maps to itself, so the key would leave it unchanged. In the full
// cycle an unknown method falls to 0.
int next_method(int method) {
    if (variant_without_handwriting()) {
        switch (method) {
            case 3:
                return 2;
            case 2:
                return 1;
            case 1:
                return 3;
            default:
                return method;
        }
    }
    switch (method) {
        case 0:
            return 3;
        case 3:
            return 2;
        case 2:
            return 1;
        default:
            return 0;
    }
}

// Switches to the next method and moves the handwriting window along with it. The description is
// used untested because run_action gets here only after group_of has matched, which needs one; the
// same holds for the other function keys.
void method_key() {
    gvm_input_field_desc* d = desc();
    gvm_hmi_set_full_redraw(1);
    // Changing the method also brings a hidden keyboard back, so the new method's keys are seen.
    d->keyboard_hidden = 0;
    const int old = d->input_method;
    const int method = next_method(old);
    if (old == 0 && method != 0) gvm_hmi_close_handwriting();
    if (method == 0 && old != 0) {
        open_handwriting_area();
        gvm_hmi_handwriting().candidate_count = 0;
    }
    // Strokes typed so far mean nothing to the digit keyboard and would otherwise stay pending.
    if (old == 3 && method == 2) gvm_hmi_clear_stroke_input();
    d->input_method = static_cast<int16_t>(method);
    // The method must be in the settings before save_settings runs, because the save hook receives
    // only the group to save, not the value.
    gvm_hmi_store_input_method(method);
    save_settings();
    gvm_hmi_notify_keyboard_changed();
    gvm_hmi_notify_redraw();
}

// Empties the candidates, the field and whatever the current method has pending, and reports the
// change last, so that listeners find everything already cleared.
void clear_key() {
    gvm_input_field_desc* d = desc();
    gvm_text_input_state& ti = gvm_hmi_text_input();
    ti.explicit_edit = 1;
    clear_candidate_texts();
    invalidate_handwriting();
    if (d->edit_kind == 1) {
        if (plat_window* w = gvm_hmi_edit_window())
            plat_send_message(w, PLAT_WM_SETTEXT, 0, reinterpret_cast<intptr_t>(u""));
    } else {
        gvm_hmi_edit_clear();
    }
    if (d->input_method == 0) gvm_hmi_candidates().pick_count = 0;
    if (d->input_method == 3) {
        gvm_hmi_clear_stroke_input();
        const gvm_stroke_slots& s = gvm_hmi_stroke_slots();
        // With the stroke input gone there is nothing to page through, so both page keys stop
        // reacting.
        for (int slot : {s.previous_page, s.next_page})
            if (gvm_button* b = slot_of(slot)) b->state = GVM_BUTTON_DISABLED;
    }
    gvm_hmi_input_text_changed();
}

void space_key() {
    const gvm_input_field_desc* d = desc();
    if (d->edit_kind == 1) {
        if (plat_window* w = gvm_hmi_edit_window()) plat_send_message(w, PLAT_WM_CHAR, 32, 1);
    } else {
        gvm_hmi_edit_insert_space();
    }
    gvm_hmi_input_text_changed();
}

// Removes the last pending stroke if there is one, and only otherwise a character of the field. A
// typed stroke can thus be taken back without touching text already entered.
void backspace_key() {
    gvm_input_field_desc* d = desc();
    gvm_text_input_state& ti = gvm_hmi_text_input();
    gvm_candidate_state& cs = gvm_hmi_candidates();
    ti.explicit_edit = 1;
    ti.backspace_pressed = 1;
    const bool name_search = gvm_hmi_get_current_screen() == GVM_SCREEN_NAME_SEARCH;
    // A text longer than the search keys is first cut back to the keys themselves, and
    // typed_length follows. The steps below then still run, so the same press also removes a
    // stroke or a character.
    if (name_search && ti.typed_length > k_name_search_keys) {
        gvm_hmi_put_input_text(gvm_hmi_name_search_key_text());
        ti.typed_length = static_cast<int16_t>(k_name_search_keys);
    }
    // Old associations, picks and candidate texts belong to the text before the deletion, so they
    // are dropped together with the character.
    if (cs.stroke_count == 0) {
        cs.association_count = 0;
        if (d->input_method == 0) cs.pick_count = 0;
        if (d->edit_kind == 1) {
            if (gvm_hmi_edit_window_backspace() == 1)
                if (plat_window* w = gvm_hmi_edit_window()) plat_send_message(w, PLAT_WM_CHAR, 8, 1);
        } else {
            gvm_hmi_edit_backspace();
        }
        clear_candidate_texts();
        invalidate_handwriting();
        gvm_hmi_input_text_changed();
    } else {
        gvm_hmi_remove_last_stroke();
    }
    // Asked for only after the deletion, so the new associations match the keys that are left.
    // With no keys left none are looked up.
    const char16_t* keys = gvm_hmi_name_search_key_text();
    if (name_search && d->input_method == 0 && keys && keys[0]) gvm_hmi_name_search_associations();
}

// In method 0 the handwriting window has to be closed and opened with the keyboard: it is a window
// of its own over the area, and redrawing the screen would not remove it.
void keyboard_visibility_key() {
    gvm_input_field_desc* d = desc();
    gvm_hmi_set_full_redraw(1);
    if (d->keyboard_hidden) {
        d->keyboard_hidden = 0;
        if (d->input_method == 0) open_handwriting_area();
    } else {
        d->keyboard_hidden = 1;
        if (d->input_method == 0) gvm_hmi_close_handwriting();
    }
    gvm_hmi_notify_keyboard_changed();
    gvm_hmi_notify_redraw();
}

// Only raises flags and reports a text change; acting on ok_pressed is left to whoever handles
// that report.
void ok_key() {
    gvm_text_input_state& ti = gvm_hmi_text_input();
    ti.ok_pressed = 1;
    ti.explicit_edit = 1;
    gvm_hmi_input_text_changed();
}

void function_key(int index) {
    switch (index) {
        case GVM_FKEY_METHOD:
            method_key();
            break;
        case GVM_FKEY_CLEAR:
            clear_key();
            break;
        case GVM_FKEY_SPACE:
            space_key();
            break;
        case GVM_FKEY_BACKSPACE:
            backspace_key();
            break;
        case GVM_FKEY_KEYBOARD:
            keyboard_visibility_key();
            break;
        case GVM_FKEY_OK:
            ok_key();
            break;
        default:
            break;
    }
}

// Turns a slot into its action through the group it lies in. Characters are computed from the
// index, so the slots of a group must stand in the order A to Z or 0 to 9: digit index 3 enters
// '3'. The enabled flag is not tested here.
void run_action(int slot) {
    int index = 0;
    switch (group_of(slot, &index)) {
        case group::letter:
        case group::letter2:
            character_key(static_cast<char>('A' + index));
            break;
        case group::digit:
            character_key(static_cast<char>('0' + index));
            break;
        case group::symbol:
            // The bound keeps a longer symbol group in the description from reading past the 16
            // symbols; further slots do nothing.
            if (index < 16) character_key(GVM_KEYBOARD_SYMBOLS[index]);
            break;
        case group::function:
            function_key(index);
            break;
        case group::candidate:
            // The candidate and stroke handlers take the slot itself, not the index within the
            // group.
            gvm_hmi_candidate_pick(slot);
            break;
        case group::stroke:
            gvm_hmi_stroke_key(slot);
            break;
        case group::stroke_candidate:
            gvm_hmi_stroke_candidate(slot);
            break;
        case group::prev:
            gvm_hmi_stroke_previous_page();
            break;
        case group::next:
            gvm_hmi_stroke_next_page();
            break;
        case group::none:
            break;
    }
}

// The slot a hardware key names on the current text screen (-1 none).
int slot_of_code(int code) {
    const gvm_input_field_desc* d = desc();
    if (!d) return -1;
    const int backspace = d->function_first + GVM_FKEY_BACKSPACE;
    if (d->input_method == 3) {
        if (code >= k_code_stroke_first && code <= k_code_stroke_last) {
            const int first = gvm_hmi_stroke_slots().stroke_key_first;
            return first >= 0 ? first + code - k_code_stroke_first : -1;
        }
        // A typed stroke goes as with the backspace key: it removes the last
        // stroke first.
        return code == k_code_backspace ? backspace : -1;
    }
    if (code >= k_code_letter_a && code <= k_code_letter_z) return d->letter_first + code - k_code_letter_a;
    if (code >= k_code_digit0 && code <= k_code_digit9) return d->digit_first + code - k_code_digit0;
    if (code == k_code_backspace) return backspace;
    return -1;
}

// The method key's image set for a method and visibility.
int method_key_set(int method, int hidden) {
    const bool v08 = variant_without_handwriting();
    if (hidden && v08) {
        if (method == 1) return GVM_KB_IMAGE_METHOD_SETS[0];
        if (method == 0 || method == 3) return GVM_KB_IMAGE_METHOD_SETS[3];
        return GVM_KB_IMAGE_METHOD_SETS[2];
    }
    if (!hidden && method == 1 && v08) return GVM_KB_IMAGE_METHOD_SETS[0];
    return GVM_KB_IMAGE_METHOD_SETS[std::clamp(method, 0, 3)];
}

}  // namespace

gvm_keyboard_state& gvm_hmi_keyboard() { return g_kb; }

// Places all keyboard slots from first on and returns the next free slot, or first unchanged when
// the slots do not fit. It has to run before gvm_hmi_set_keyboard_button_images, which picks
// images and enabled flags but takes most positions from here.
int gvm_hmi_layout_keyboard_buttons(gvm_button* buttons, int first, int x, int y, int width, int height) {
    if (!buttons || first < 0 || first + GVM_KEYBOARD_SLOTS > GVM_BUTTON_COUNT) return first;
    const auto& L = gvm_hmi_layout_set().TextEntryLayout;
    // The array is kept by pointer, not copied, so it must live as long as the keyboard is used.
    // The held key is forgotten, since its slot number may now mean another key.
    g_kb.buttons = buttons;
    g_kb.first = first;
    g_kb.pressed = -1;
    g_kb.hardware = 0;
    gvm_button* k = buttons + first;
    // Starting from empty records leaves nothing of an earlier layout behind; until a slot gets an
    // image, show_state ignores it.
    for (int i = 0; i < GVM_KEYBOARD_SLOTS; ++i) k[i] = gvm_button{};

    gvm_button* bg = &k[GVM_KB_BACKGROUND];
    place_sized(bg, L.backdrop_x, L.backdrop_y, GVM_KB_IMAGE_BACKGROUND);
    one_image(bg, GVM_KB_IMAGE_BACKGROUND);
    // The background spans the keyboard and is drawn on every frame of the
    // letter and digit keyboards: kept unpacked until the next skin load.
    keep_unpacked(GVM_KB_IMAGE_BACKGROUND);
    enable(bg, GVM_BUTTON_DISABLED);

    // The handwriting area, its panels and the text field reach one pixel
    // further: their right and bottom edges are exclusive.
    place(&k[GVM_KB_AREA], L.panel_x, L.panel_y, L.panel_width + 1, L.panel_height + 1);
    for (int i = 0; i < 2; ++i)
        place(&k[GVM_KB_PANELS + i], L.writing_box_x[i], L.writing_box_y[i], L.writing_box_width[i] + 1,
              L.writing_box_height[i] + 1);
    place(&k[GVM_KB_FIELD], x, y, width + 1, height + 1);
    for (int i : {GVM_KB_AREA, GVM_KB_PANELS, GVM_KB_PANELS + 1, GVM_KB_FIELD}) disable(&k[i]);

    for (int i = 0; i < 7; ++i) {
        gvm_button* b = &k[GVM_KB_FUNCTIONS + i];
        place_sized(b, L.function_key_x[i], L.function_key_y[i], GVM_KB_IMAGE_FUNCTIONS[i]);
        // This slot has a single picture for all states, so it looks the same when pressed.
        if (i == GVM_FKEY_NONE) {
            one_image(b, GVM_KB_IMAGE_FUNCTIONS[i]);
        } else if (i == GVM_FKEY_OK) {
            four(b, GVM_KB_IMAGE_FUNCTIONS[i]);
            b->state = GVM_BUTTON_NORMAL;
            continue;  // not enabled until a method asks for it
        } else {
            triple(b, GVM_KB_IMAGE_FUNCTIONS[i]);
        }
        enable(b);
    }
    // Letters, digits, symbols and candidates get only their places here. Their images depend on
    // the method and are set by gvm_hmi_set_keyboard_button_images.
    for (int i = 0; i < 26; ++i)
        place(&k[GVM_KB_LETTERS + i], L.letter_key_x[i], L.letter_key_y[i], L.letter_key_width, L.letter_key_height);
    for (int i = 0; i < 10; ++i)
        place(&k[GVM_KB_DIGITS + i], L.digit_key_x[i], L.digit_key_y[i], L.digit_key_width, L.digit_key_height);
    for (int i = 0; i < 16; ++i)
        place(&k[GVM_KB_SYMBOLS + i], L.symbol_key_x[i], L.symbol_key_y[i], L.symbol_key_width, L.symbol_key_height);
    for (int i = 0; i < GVM_KB_CANDIDATE_SLOTS; ++i)
        place(&k[GVM_KB_CANDIDATES + i], L.candidate_x[i], L.candidate_y[i], L.candidate_width, L.candidate_height);

    gvm_button* decoration = &k[GVM_KB_STROKE_DECORATION];
    place_sized(decoration, L.stroke_panel_x, L.stroke_panel_y, GVM_KB_IMAGE_STROKE_DECORATION);
    one_image(decoration, GVM_KB_IMAGE_STROKE_DECORATION);
    disable(decoration);
    gvm_button* area = &k[GVM_KB_STROKE_AREA];
    place_sized(area, L.stroke_box_x, L.stroke_box_y, GVM_KB_IMAGE_STROKE_AREA);
    one_image(area, GVM_KB_IMAGE_STROKE_AREA);
    disable(area);
    area->always_redraw = 1;
    for (int i = 0; i < 5; ++i)
        place_sized(&k[GVM_KB_STROKE_KEYS + i], L.stroke_key_x[i], L.stroke_key_y[i],
                    GVM_KB_IMAGE_STROKE_KEYS + GVM_KB_IMAGE_STROKE_KEY_STEP * i);
    disable(&k[GVM_KB_NO_KEY]);
    for (int i = 0; i < GVM_KB_STROKE_CANDIDATE_SLOTS; ++i)
        place_sized(&k[GVM_KB_STROKE_CANDIDATES + i], L.stroke_cell_x[i], L.stroke_cell_y[i],
                    GVM_KB_IMAGE_STROKE_CANDIDATE);
    place_sized(&k[GVM_KB_PREVIOUS_PAGE], L.stroke_page_up_x, L.stroke_page_up_y, GVM_KB_IMAGE_PREVIOUS_PAGE);
    place_sized(&k[GVM_KB_NEXT_PAGE], L.stroke_page_down_x, L.stroke_page_down_y, GVM_KB_IMAGE_NEXT_PAGE);

    // Registers the stroke slots as absolute indexes. The field description has no ranges for
    // them, so group_of would not recognise the stroke and page keys without this call.
    gvm_hmi_set_stroke_slots({first + GVM_KB_STROKE_KEYS, first + GVM_KB_STROKE_CANDIDATES,
                              first + GVM_KB_PREVIOUS_PAGE, first + GVM_KB_NEXT_PAGE});
    return first + GVM_KEYBOARD_SLOTS;
}

// Brings every slot in line with the method and visibility, switching off what the current method
// does not use. It can be called again after each change because it sets both cases of each
// condition.
void gvm_hmi_set_keyboard_button_images(gvm_button* buttons, int keyboard_hidden, int input_method, int first) {
    if (!buttons || first < 0 || first + GVM_KEYBOARD_SLOTS > GVM_BUTTON_COUNT) return;
    const auto& L = gvm_hmi_layout_set().TextEntryLayout;
    gvm_button* k = buttons + first;
    const int m = std::clamp(input_method, 0, 3);
    const bool hidden = keyboard_hidden != 0;
    // True only for the letter and digit keyboards, which share the background picture.
    const bool keys = !hidden && (m == 1 || m == 2);

    gvm_button* bg = &k[GVM_KB_BACKGROUND];
    bg->enabled = keys ? 1 : 0;
    bg->state = GVM_BUTTON_DISABLED;

    gvm_button* method = &k[GVM_KB_FUNCTIONS + GVM_FKEY_METHOD];
    triple(method, method_key_set(m, hidden));
    // Only a disabled state is lifted; a pressed or focused look survives the refresh.
    if (method->state == GVM_BUTTON_DISABLED) method->state = GVM_BUTTON_NORMAL;

    // The space key stands in its handwriting place in method 0, over the
    // key grids otherwise, and keeps its place while the keyboard is hidden.
    gvm_button* space = &k[GVM_KB_FUNCTIONS + GVM_FKEY_SPACE];
    if (!hidden) {
        if (m == 0)
            place_sized(space, L.function_key_x[GVM_FKEY_SPACE], L.function_key_y[GVM_FKEY_SPACE],
                        GVM_KB_IMAGE_FUNCTIONS[GVM_FKEY_SPACE]);
        else
            place_sized(space, L.keys_space_x, L.keys_space_y, GVM_KB_IMAGE_FUNCTIONS[GVM_FKEY_SPACE]);
    }
    triple(space, GVM_KB_IMAGE_FUNCTIONS[GVM_FKEY_SPACE]);
    enable(space);

    gvm_button* backspace = &k[GVM_KB_FUNCTIONS + GVM_FKEY_BACKSPACE];
    const int backspace_image = m == 0 ? GVM_KB_IMAGE_WIDE_BACKSPACE : GVM_KB_IMAGE_FUNCTIONS[GVM_FKEY_BACKSPACE];
    // The corner is taken from the slot itself, so only the size changes when method 0 swaps in
    // the wide picture.
    place_sized(backspace, backspace->left, backspace->top, backspace_image);
    triple(backspace, backspace_image);

    triple(&k[GVM_KB_FUNCTIONS + GVM_FKEY_KEYBOARD],
           hidden ? GVM_KB_IMAGE_KEYBOARD_HIDDEN : GVM_KB_IMAGE_KEYBOARD_SHOWN);

    gvm_button* none = &k[GVM_KB_FUNCTIONS + GVM_FKEY_NONE];
    if (keys) {
        disable(none);
    } else {
        one_image(none, GVM_KB_IMAGE_FUNCTIONS[GVM_FKEY_NONE]);
        enable(none);
    }

    gvm_button* ok = &k[GVM_KB_FUNCTIONS + GVM_FKEY_OK];
    // OK belongs to handwriting alone and needs at least two characters: with typed_length 1 it is
    // shown disabled, with 2 it turns normal unless it is already focused or pressed.
    if (m == 0) {
        ok->enabled = 1;
        const bool short_text = gvm_hmi_text_input().typed_length < 2;
        if (short_text)
            ok->state = GVM_BUTTON_DISABLED;
        else if (ok->state == GVM_BUTTON_DISABLED)
            ok->state = GVM_BUTTON_NORMAL;
    } else {
        disable(ok);
    }

    const bool always_fourth = gvm_hmi_config().hourglass != 0;
    for (int i = 0; i < 26; ++i) {
        gvm_button* letter = &k[GVM_KB_LETTERS + i];
        gvm_button* other = &k[GVM_KB_DIGITS + i];  // the 10 digits, then the 16 symbols
        if (!hidden && m == 1) {
            // A key's triple takes three 8-byte records, so each key starts 24 bytes after the
            // last: index 2, the letter C, begins at 48.
            triple(letter, GVM_KB_IMAGE_LETTERS + 24 * i);
            enable(letter);
        } else {
            disable(letter);
        }
        if (!hidden && m == 2) {
            triple(other, GVM_KB_IMAGE_DIGITS + 24 * i);
            enable(other);
        } else {
            disable(other);
        }
        // Index 3 is the letter D and the digit 3. Their redraw flag follows the configuration
        // even while their grid is switched off.
        if (i == 3) letter->always_redraw = other->always_redraw = always_fourth ? 1 : 0;
    }

    // The count comes from the layout data, so it is limited to the slots that exist; slots beyond
    // it are switched off.
    const int candidates = std::clamp<int>(L.candidate_count, 0, GVM_KB_CANDIDATE_SLOTS);
    for (int i = 0; i < GVM_KB_CANDIDATE_SLOTS; ++i) {
        gvm_button* c = &k[GVM_KB_CANDIDATES + i];
        if (!hidden && m == 0 && i < candidates) {
            // Focused and pressed share the second picture.
            gvm_hmi_set_button_images(c, image(GVM_KB_IMAGE_CANDIDATE).handle, image(GVM_KB_IMAGE_CANDIDATE + 8).handle,
                                      image(GVM_KB_IMAGE_CANDIDATE + 8).handle, image(GVM_KB_IMAGE_CANDIDATE).handle);
            enable(c);
            c->always_redraw = 1;
        } else {
            disable(c);
        }
    }

    const bool strokes = !hidden && m == 3;
    for (int i : {GVM_KB_STROKE_DECORATION, GVM_KB_STROKE_AREA}) {
        // The two pictures are enabled for drawing but keep the disabled state, so a touch passes
        // through to the keys lying over them.
        k[i].enabled = strokes ? 1 : 0;
        k[i].state = GVM_BUTTON_DISABLED;
    }
    for (int i = 0; i < 5; ++i) {
        gvm_button* s = &k[GVM_KB_STROKE_KEYS + i];
        if (strokes) {
            triple(s, GVM_KB_IMAGE_STROKE_KEYS + GVM_KB_IMAGE_STROKE_KEY_STEP * i);
            enable(s);
        } else {
            disable(s);
        }
    }
    disable(&k[GVM_KB_NO_KEY]);
    const int per_page = std::clamp(gvm_hmi_stroke_per_page(), 0, GVM_KB_STROKE_CANDIDATE_SLOTS);
    for (int i = 0; i < GVM_KB_STROKE_CANDIDATE_SLOTS; ++i) {
        gvm_button* c = &k[GVM_KB_STROKE_CANDIDATES + i];
        if (strokes && i < per_page) {
            one_image(c, GVM_KB_IMAGE_STROKE_CANDIDATE);
            // The cells start disabled and cannot be hit until their state is changed, which keeps
            // an empty cell from being picked.
            enable(c, GVM_BUTTON_DISABLED);
            c->always_redraw = 1;
        } else {
            disable(c);
        }
    }
    for (auto [slot, offset] : {std::pair{GVM_KB_PREVIOUS_PAGE, GVM_KB_IMAGE_PREVIOUS_PAGE},
                                std::pair{GVM_KB_NEXT_PAGE, GVM_KB_IMAGE_NEXT_PAGE}}) {
        gvm_button* p = &k[slot];
        if (strokes) {
            four(p, offset);
            // Like the cells, the page keys appear disabled at first, as no strokes have been
            // typed yet that would fill a second page.
            enable(p, GVM_BUTTON_DISABLED);
        } else {
            disable(p);
        }
    }
}

int gvm_hmi_keyboard_slot_at(int x, int y) {
    const gvm_input_field_desc* d = desc();
    if (!d) return -1;
    // Starts behind the handwriting area's slot, so the area itself is never reported as a key.
    // Where keys overlap, the lowest slot wins.
    for (int i = d->handwriting_area_index + 1; i < d->end_index; ++i) {
        const gvm_button* b = slot_of(i);
        if (!b || b->enabled == 0 || b->state == GVM_BUTTON_DISABLED) continue;
        if (x >= b->left && x < b->right && y >= b->top && y <= b->bottom) return i;
    }
    return -1;
}

// The slot is remembered even if show_state refuses to change its look, because the release
// compares against it. Returns 0 when the slot is no key, so the touch can go elsewhere.
int gvm_hmi_press_key(int slot) {
    if (!desc() || !is_key(slot)) return 0;
    gvm_hmi_notify_key_pressed(slot);
    g_kb.pressed = slot;
    show_state(slot, GVM_BUTTON_PRESSED);
    return 1;
}

// Ends a press and runs the key's action. The pen must leave the same key it went down on, while a
// hardware key arrives with no press before it and is exempt from that. Returns 1 when the event
// was used.
int gvm_hmi_release_key(int slot) {
    const gvm_input_field_desc* d = desc();
    if (!d) {
        g_kb.hardware = 0;
        return 0;
    }
    int index = 0;
    // A hardware function key had no pen press, so its pressed look is shown here first, with a
    // redraw, before it settles on focused.
    if (g_kb.hardware && group_of(slot, &index) == group::function) {
        show_state(slot, GVM_BUTTON_PRESSED);
        show_state(slot, GVM_BUTTON_FOCUSED);
    }
    const int pressed = g_kb.pressed;
    // Cleared before the action runs, so an action that changes the screen finds no key held.
    g_kb.pressed = -1;
    if (pressed >= 0) show_state(pressed, GVM_BUTTON_FOCUSED);
    // Down on slot 12 and up on slot 13 runs nothing but still returns 1, because the press
    // belonged to the keyboard. With no key held and none under the pen it returns 0.
    if ((!g_kb.hardware && slot != pressed) || !is_key(slot)) {
        g_kb.hardware = 0;
        gvm_hmi_redraw_screen();
        return pressed >= 0 ? 1 : 0;
    }
    gvm_hmi_notify_key_pressed(slot);
    run_action(slot);
    g_kb.hardware = 0;
    return 1;
}

// Handles a hardware key as a release without a press. A return of 0 means the keyboard did not
// take the code, and then the hardware flag has not been touched unless the release itself
// declined.
int gvm_hmi_keyboard_key(int code) {
    if (!desc()) return 0;
    int slot = -1;
    if (code == k_code_focused) {
        slot = gvm_hmi_query_focused_key();
    } else {
        // The range runs from digit 0 to letter Z, so it may include codes between the two runs;
        // slot_of_code turns those away with -1.
        const bool considered = code == k_code_backspace || (code >= k_code_digit0 && code <= k_code_letter_z);
        if (!considered) return 0;
        slot = slot_of_code(code);
        if (slot < 0) return 0;
    }
    g_kb.hardware = 1;
    return gvm_hmi_release_key(slot);
}

// The keyboard screen remembers its method separately from the other text screens. Without
// settings, or with a name method above 3, method 1 is used.
int gvm_hmi_stored_input_method() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return 1;
    if (gvm_hmi_get_current_screen() == GVM_SCREEN_KEYBOARD) {
        const uint32_t m = s->name_input_method;
        return m <= 3 ? static_cast<int>(m) : 1;
    }
    return static_cast<int>(s->cfg46);
}

// Writes the same field that gvm_hmi_stored_input_method reads for the current screen. It changes
// only the settings record; method_key calls the save hook afterwards.
void gvm_hmi_store_input_method(int method) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    if (gvm_hmi_get_current_screen() == GVM_SCREEN_KEYBOARD)
        s->name_input_method = static_cast<uint32_t>(method);
    else
        s->cfg46 = static_cast<uint32_t>(method);
}

// ---- what text input calls -------------------------------------------------------

int gvm_hmi_keyboard_pen_down(int x, int y) {
    const int slot = gvm_hmi_keyboard_slot_at(x, y);
    return slot >= 0 ? gvm_hmi_press_key(slot) : 0;
}

// A pen lifted outside all keys gives slot -1, which is passed on deliberately: the release must
// still clear the held key and redraw.
int gvm_hmi_keyboard_pen_up(int x, int y) {
    if (!desc()) return 0;
    return gvm_hmi_release_key(gvm_hmi_keyboard_slot_at(x, y));
}

void gvm_hmi_draw_typed_stroke(int stroke, int x, int y, int surface) {
    if (stroke < 0 || stroke > 4) return;
    // The five stroke pictures are single 8-byte records, so stroke 2 lies 16 bytes after the
    // first. A skin without the picture gives handle 0 and nothing is drawn.
    const gvm_skin_image i = image(GVM_KB_IMAGE_TYPED_STROKES + 8 * stroke);
    if (i.handle == 0) return;
    gvm_hmi_draw_bitmap(x, y, i.width, i.height, i.handle, k_colour_key, surface, GVM_SOURCE_PACK);
}
