// The button-screen input pattern (button_screen.h).
#include "hmi/toolkit/widgets/button_screen.h"

#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Rejects the -1 that stands for no focus as well as an index past the list's count, so callers
// may index first[] once this returns true.
bool in_list(const gvm_button_list* list, int index) {
    return list && list->first && index >= 0 && index < list->count;
}

// Runs button i; when the screen stays, i keeps the focus look.
int32_t run(const gvm_button_screen& s, gvm_button_action action, int i) {
    const int32_t next = action(i);
    // Focusing also releases the pressed look, because it first resets the list's other states.
    // When the action leads to another screen, the list is left as the action made it.
    if (next == s.id) gvm_hmi_focus_button(i, s.list);
    return next;
}

int32_t on_confirm_key(const gvm_button_screen& s, const gvm_button_screen_choices& c, gvm_button_action action) {
    // A reference, so the assignment below changes the screen's own focus index.
    int& focus = *s.focus;
    if (focus < 0) {
        focus = c.first_entry;
        gvm_hmi_focus_button(focus, s.list);
        return s.id;
    }
    // Without key0_needs_enabled the action runs even for a disabled button; the press below then
    // changes nothing and skips the redraw.
    if (!in_list(s.list, focus) || (c.key0_needs_enabled && s.list->first[focus].enabled == 0)) return s.id;
    // Copied before the redraw and the action, so both use the same button even if screen code
    // moves the focus index meanwhile.
    const int chosen = focus;
    gvm_hmi_press_button_redraw(chosen, s.list);
    return run(s, action, chosen);
}

int32_t on_key(const gvm_button_screen& s, const gvm_button_screen_choices& c, gvm_button_action action, int key) {
    if (key == GVM_KEY_CONFIRM) return on_confirm_key(s, c, action);
    if (key == GVM_KEY_BACK) return c.back_button >= 0 ? action(c.back_button) : s.id;
    if (key >= 2 && key <= 9) {
        const int next = gvm_hmi_next_focus(*s.focus, gvm_hmi_key_to_direction(key), s.list);
        // A negative result means no move. The focus look is still set again below, and an index
        // of -1 is ignored there.
        if (next >= 0) *s.focus = next;
        gvm_hmi_set_button_state(s.list, *s.focus, GVM_BUTTON_FOCUSED);
        return s.id;
    }
    // Keys 2 to 9 have already returned, so the common handler's map pan is never reached from
    // here.
    if (gvm_hmi_key_in_set(c.common_keys, key)) return gvm_hmi_handle_common_key(s.id, 0, key, c.redraw);
    return s.id;
}

}  // namespace

int32_t gvm_hmi_button_screen_input(const gvm_button_screen& s, const gvm_button_screen_choices& c,
                                    gvm_button_action action, const gvm_input_event* ev) {
    if (!ev || !s.list || !s.list->first || !s.focus || !s.pressed || !action) return s.id;
    switch (ev->type) {
        case GVM_INPUT_KEY:
            return on_key(s, c, action, ev->key);
        case GVM_INPUT_PEN_DOWN:
            *s.pressed = gvm_hmi_hit_test_buttons(s.list, ev);
            if (*s.pressed >= 0) {
                *s.focus = *s.pressed;
                gvm_hmi_press_button(*s.pressed, s.list);
            }
            return s.id;
        case GVM_INPUT_PEN_UP: {
            if (*s.pressed < 0) return s.id;
            const int hit = gvm_hmi_hit_test_buttons(s.list, ev);
            *s.pressed = hit;
            // Pen-down set the focus to the button it hit, so this compares the two ends of the
            // stroke. Down on 3 and up on 5 runs nothing and gives 3 the focus look.
            if (hit != *s.focus) {
                gvm_hmi_focus_button(*s.focus, s.list);
                return s.id;
            }
            return run(s, action, hit);
        }
        default:
            return s.id;
    }
}
