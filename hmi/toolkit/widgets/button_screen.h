#pragma once
// The button-screen input pattern: how a screen of buttons takes the keys
// and the pen.  The menus, the settings and information pages, the start-up
// screens and the dialogs run it over their own button list with their own
// action function (button index to the next screen id, the screen's own id
// to stay) and their own choices:
//
//   pen-down      the hit button is focused and pressed (no redraw);
//   pen-up        runs the focused button only when the pen went down and
//                 comes up on it; elsewhere the focus look comes back;
//   key 0         with no focus focuses the first entry and runs nothing,
//                 else presses (with a redraw) and runs the focused button;
//   key 1         runs the back button (none: nothing);
//   keys 2 to 9   move the focus;
//   common keys   go to gvm_hmi_handle_common_key; every other key, and
//                 every other event, is ignored.
//
// Whenever the screen stays after an action, the button that ran keeps
// the focus look.
#include <cstdint>
#include <initializer_list>

struct gvm_button_list;
struct gvm_input_event;

// A set of key codes from 0 to 63.
using gvm_key_set = uint64_t;
constexpr gvm_key_set gvm_hmi_key_set(std::initializer_list<int> keys) {
    gvm_key_set set = 0;
    for (int k : keys)
        if (k >= 0 && k < 64) set |= gvm_key_set{1} << k;
    return set;
}
constexpr bool gvm_hmi_key_in_set(gvm_key_set set, int key) { return key >= 0 && key < 64 && (set >> key & 1) != 0; }

// The common key sets of the screens: none (start-up screens, dialogs), the
// main menu's, and most settings pages'.
constexpr gvm_key_set GVM_COMMON_KEYS_NONE = 0;
constexpr gvm_key_set GVM_COMMON_KEYS_MAIN_MENU = gvm_hmi_key_set({14, 54, 55, 56, 57, 58});
constexpr gvm_key_set GVM_COMMON_KEYS_SETTINGS = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});

// The screen's part: its id, its button list, its focus index (-1 none)
// and the button hit by the last pen-down (-1 none), which the routine
// updates.
struct gvm_button_screen {
    int32_t id;
    gvm_button_list* list;
    int* focus;
    int* pressed;
};

// What the screen chooses.
struct gvm_button_screen_choices {
    int first_entry = 0;              // key 0 with no focus focuses it
    int back_button = -1;             // key 1 runs its action; -1: key 1 does nothing
    bool key0_needs_enabled = false;  // key 0 runs the focused button only while it is enabled
    gvm_key_set common_keys = GVM_COMMON_KEYS_NONE;
    void (*redraw)() = nullptr;  // the screen's drawing, for the common keys
};

// Button index to the next screen id (the screen's own id to stay, -1 to
// end the program).
using gvm_button_action = int32_t (*)(int button);

// One input event: the next screen id.
int32_t gvm_hmi_button_screen_input(const gvm_button_screen& screen, const gvm_button_screen_choices& choices,
                                    gvm_button_action action, const gvm_input_event* ev);
