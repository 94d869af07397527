// The shared parts of the text-entry list screens.
#include "hmi/screens/search/text_list_screen.h"

#include "engine/base/records/app_records.h"
#include "engine/mapdb/places/districts.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_images.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/keyboard.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/sys_wrappers.h"

namespace {

// The screen whose text input runs.
gvm_text_list_screen* g_active = nullptr;

// Fixed buttons, list buttons and keyboard buttons lie in this one array, so an index means the
// same button to the list, the keyboard and the screen.
gvm_button* all_buttons() { return gvm_hmi_button(0); }

// The narrow list applies only while the keyboard is shown with input method 0. Otherwise the list
// has its normal width, with full_rows when the keyboard is hidden and short_rows when it is
// shown.
void place_list(gvm_text_list_screen& s, int hidden, int method) {
    const auto& L = *s.layout;
    if (hidden == 0 && method == 0) {
        gvm_hmi_list_place(&s.list, L.list_x + gvm_hmi_layout_set().SearchEditLayout.list_pad_offset, L.list_y,
                           L.narrow_list_width, L.narrow_list_height, 0, gvm_hmi_list_entry_style());
        gvm_hmi_list_set_rows(&s.list, L.narrow_rows, 0);
    } else {
        gvm_hmi_list_place(&s.list, L.list_x, L.list_y, L.list_width, L.list_height, 0, gvm_hmi_list_default_style());
        gvm_hmi_list_set_rows(&s.list, hidden ? L.full_rows : L.short_rows, 0);
    }
}

// Called by the text input when the keyboard changes, and directly by
// gvm_hmi_text_list_start_input for the first placing. Until a screen has started its input there
// is nothing to place.
void keyboard_changed(int hidden, int method) {
    if (!g_active) return;
    gvm_hmi_set_keyboard_button_images(all_buttons(), hidden, method, gvm_hmi_text_list_keyboard_first(*g_active));
    place_list(*g_active, hidden, method);
}

void key_pressed(int slot) {
    if (g_active) g_active->focus = static_cast<int16_t>(slot);
}

// Leaves *slot as it was when no screen is active.
void focused_key(int* slot) {
    if (slot && g_active) *slot = g_active->focus;
}

void redraw() {
    if (g_active && g_active->redraw) g_active->redraw();
}

// The confirm key acts on the stored focus, which may be out of range or on a button disabled
// since, so it is checked before the press.
bool pressable(const gvm_text_list_screen& s, int index) {
    if (index < 0 || index >= s.buttons.count) return false;
    const gvm_button& b = all_buttons()[index];
    return b.enabled != 0 && b.state != GVM_BUTTON_DISABLED;
}

}  // namespace

// The list takes its rows and two more slots. With first_button 3 and 5 rows, the list has slots 3
// to 9 and the keyboard starts at 10. gvm_hmi_text_list_run uses the same limit to tell list
// presses from the rest.
int gvm_hmi_text_list_keyboard_first(const gvm_text_list_screen& s) {
    return s.list.rows_per_page + s.list.first_button + 2;
}

// The layout must be set before this call. The list is zeroed first, so its old position and count
// are lost.
void gvm_hmi_text_list_create(gvm_text_list_screen& s, gvm_list_row_text_fn row_text,
                              gvm_list_row_pressed_fn row_pressed, gvm_list_row_marked_fn row_marked) {
    const auto& L = *s.layout;
    s.list = {};
    gvm_hmi_list_create(&s.list, L.list_x, L.list_y, L.list_width, L.list_height, 0, L.list_rows);
    gvm_hmi_list_set_callbacks(&s.list, row_text, row_pressed, row_marked);
}

int gvm_hmi_text_list_layout(gvm_text_list_screen& s) {
    // The list is laid out first because its return value is the slot where the keyboard's buttons
    // begin.
    const int k = gvm_hmi_list_layout(&s.list, s.list_first);
    const auto& E = gvm_hmi_layout_set().SearchEditLayout;
    const int end = gvm_hmi_layout_keyboard_buttons(all_buttons(), k, E.edit_x, E.edit_y, E.edit_width, E.edit_height);
    s.buttons = {static_cast<int16_t>(end), all_buttons()};
    return end;
}

// Needs the buttons laid out already, since their count and the first keyboard slot are passed on.
// Without `fresh`, the keyboard stays hidden or shown as the descriptor last recorded it.
void gvm_hmi_text_list_start_input(gvm_text_list_screen& s, bool fresh, int keys_hidden) {
    const gvm_settings* settings = gvm_hmi_get_settings();
    const uint32_t option = settings ? settings->keyboard_start_option : 0;
    if (fresh) {
        s.desc.input_method = 1;
        s.desc.keyboard_hidden = static_cast<int16_t>(keys_hidden);
    }
    const int kind = gvm_hmi_config().text_input_variant;
    s.desc.handwriting_wanted = kind == 1 || kind == 3 ? 1 : 0;
    // The low 16 bits of the start option are the method, and 0 is used when there are no
    // settings.
    s.desc.input_method = static_cast<int16_t>(option & 0xFFFF);
    s.desc.edit_kind = 0;
    // Set before the input begins, because its callbacks find their screen only through this
    // pointer.
    g_active = &s;
    gvm_hmi_init_entry_field_spec(&s.desc, s.buttons.count, gvm_hmi_text_list_keyboard_first(s));
    gvm_hmi_begin_text_input(all_buttons(), &s.desc, s.text_changed, keyboard_changed, key_pressed, focused_key,
                             redraw, gvm_hmi_screen_slot());
    // Places the list for the starting state, without waiting for the first keyboard change.
    keyboard_changed(s.desc.keyboard_hidden, s.desc.input_method);
}

int32_t gvm_hmi_text_list_run(gvm_text_list_screen& s, int index) {
    if (index >= s.list_first && index < gvm_hmi_text_list_keyboard_first(s)) {
        gvm_hmi_list_handle_button(&s.list, index);
        // The row callback's answer: 0 keeps this screen, any other value is the id of the next
        // one.
        const auto next = static_cast<int32_t>(s.list.last_pressed);
        if (next != 0) return next;
        return s.id;
    }
    return s.action ? s.action(index) : s.id;
}

// The keyboard gets the key first, then list scrolling, and only then confirm, back and the
// direction keys. Each returns the id of the screen to show, which is s.id when nothing changes.
int32_t gvm_hmi_text_list_key(gvm_text_list_screen& s, int key) {
    if (gvm_hmi_keyboard_key(key)) return s.id;
    if (gvm_hmi_list_key_scroll(&s.list, &s.focus, key, &s.buttons)) return s.id;
    if (key == GVM_KEY_CONFIRM) {
        // With no focus yet, the first confirm only puts it on button 1. A second one is needed to
        // press.
        if (s.focus < 0) {
            s.focus = 1;
            gvm_hmi_focus_button(1, &s.buttons);
            return s.id;
        }
        if (!pressable(s, s.focus)) return s.id;
        const int chosen = s.focus;
        gvm_hmi_press_button_redraw(chosen, &s.buttons);
        const int32_t next = gvm_hmi_text_list_run(s, chosen);
        // Uses the index kept from before the run, because the action may move s.focus. The focus
        // look returns only if the screen stays.
        if (next == s.id) gvm_hmi_focus_button(chosen, &s.buttons);
        return next;
    }
    // The back key acts as button 0, so a screen has to keep its back button in that slot.
    if (key == GVM_KEY_BACK) return gvm_hmi_text_list_run(s, 0);
    if (key >= 2 && key <= 9) {
        if (s.focus >= 0) {
            // A negative answer means there is no button that way, and the focus stays where it
            // is.
            const int found = gvm_hmi_next_focus(s.focus, gvm_hmi_key_to_direction(key), &s.buttons);
            if (found >= 0) s.focus = static_cast<int16_t>(found);
        } else {
            s.focus = 1;
        }
        gvm_hmi_set_button_state(&s.buttons, s.focus, GVM_BUTTON_FOCUSED);
        return s.id;
    }
    if (key == 10 || key == 14 || (key >= 54 && key <= 58))
        return gvm_hmi_handle_common_key(s.id, 0, key, s.redraw);
    return s.id;
}

// A button runs only when the pen goes up on the one that has the focus. Pen down on button 4 and
// up on button 6 runs nothing, and button 4 gets its focus look back.
int32_t gvm_hmi_text_list_pen(gvm_text_list_screen& s, gvm_input_event* ev, bool refocus_after_pen) {
    if (ev->type == GVM_INPUT_PEN_DOWN) {
        s.pen_down = static_cast<int16_t>(gvm_hmi_hit_test_buttons(&s.buttons, ev));
        if (s.pen_down >= 0) {
            s.focus = s.pen_down;
            gvm_hmi_press_button(s.pen_down, &s.buttons);
        }
        gvm_hmi_list_track_scrollbar(&s.focus, ev, &s.buttons, &s.list, s.redraw);
        return s.id;
    }
    if (ev->type == GVM_INPUT_PEN_UP) {
        // The pen went down outside every button, so its release presses nothing.
        if (s.pen_down < 0) return s.id;
        s.pen_down = static_cast<int16_t>(gvm_hmi_hit_test_buttons(&s.buttons, ev));
        if (s.pen_down != s.focus) {
            if (s.focus >= 0) gvm_hmi_focus_button(s.focus, &s.buttons);
            return s.id;
        }
        const int chosen = s.focus;
        const int32_t next = gvm_hmi_text_list_run(s, chosen);
        // The action may have moved the focus (a row that opened a level).
        if ((next == s.id || refocus_after_pen) && s.focus >= 0 && s.focus < s.buttons.count)
            gvm_hmi_focus_button(s.focus, &s.buttons);
        (void)chosen;
        return next;
    }
    return s.id;
}

// The rest of the slot is filled with zeros, so no part of a longer earlier text remains. With 20
// units, a text of 25 keeps its first 19. A null text clears the slot.
void gvm_hmi_copy_filter(char16_t* slot, int units, const char16_t* text) {
    int i = 0;
    for (; text && i < units - 1 && text[i]; ++i) slot[i] = text[i];
    for (; i < units; ++i) slot[i] = 0;
}

int gvm_hmi_filter_length(const char16_t* text) {
    int n = 0;
    while (text && text[n]) ++n;
    return n;
}

namespace {
// Used while the shared work buffers provide no district area.
gvm_district_info g_district_fallback[GVM_DISTRICT_LIST_ROWS]{};
}  // namespace

// The choice is made on every call, so fetch the pointer again rather than keep it.
gvm_district_info* gvm_hmi_district_list_buffer() {
    uint8_t* shared = gvm_hmi_screens_work_buffers().districts;
    return shared ? reinterpret_cast<gvm_district_info*>(shared) : g_district_fallback;
}

void gvm_hmi_draw_text_list_title() {
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_NAME_SEARCH_TITLE_BAR).handle, gvm_hmi_screen_slot());
}

// `arrows_first` only decides whether the candidate arrows are updated before or after the list is
// drawn. The focus is set ahead of the buttons so that they are drawn with it.
void gvm_hmi_draw_text_list(gvm_text_list_screen& s, bool arrows_first, void (*extra)(int surface)) {
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    if (s.focus >= 0) gvm_hmi_set_focus(&s.buttons, s.focus, slot);
    gvm_hmi_draw_text_list_title();
    if (arrows_first) gvm_hmi_update_candidate_arrows();
    gvm_hmi_list_draw(&s.list);
    if (!arrows_first) gvm_hmi_update_candidate_arrows();
    gvm_hmi_draw_buttons(&s.buttons);
    gvm_hmi_list_draw_texts(&s.list);
    if (extra) extra(slot);
    // The input windows stay hidden until the frame has been presented, and are shown again after
    // it.
    gvm_hmi_hide_input_windows();
    gvm_hmi_draw_text_input();
    gvm_hmi_show_edit_window();
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_show_input_windows();
}

// The right and bottom edges are inclusive: x 10 with a face 50 wide gives right 59. The other
// three faces do not affect the size.
void gvm_hmi_place_faces(gvm_button* b, int x, int y, int normal, int focused, int pressed, int disabled) {
    if (!b) return;
    const gvm_skin_image face = gvm_hmi_skin_image(normal);
    b->left = static_cast<int16_t>(x);
    b->top = static_cast<int16_t>(y);
    b->right = static_cast<int16_t>(x + face.width - 1);
    b->bottom = static_cast<int16_t>(y + face.height - 1);
    gvm_hmi_init_button(b, face.handle, gvm_hmi_skin_image(focused).handle, gvm_hmi_skin_image(pressed).handle,
                        gvm_hmi_skin_image(disabled).handle);
}
