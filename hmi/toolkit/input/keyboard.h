#pragma once
// The on-screen keyboard of the text screens: 114 consecutive slots of the
// screen's button array (background, handwriting area, writing panels, text
// field, function keys, letter, digit and symbol keys, candidate keys and
// the five-stroke area), laid out from the layout's text-entry values, its
// images and enabled flags set per input method and visibility, and its
// keys driven by the pen and by hardware keys.  User-interface thread only.
#include <cstdint>

struct gvm_button;

constexpr int GVM_KEYBOARD_SLOTS = 114;

// Slots as offsets from the keyboard's first slot.
constexpr int GVM_KB_BACKGROUND = 0;
constexpr int GVM_KB_AREA = 1;
constexpr int GVM_KB_PANELS = 2;
constexpr int GVM_KB_FIELD = 4;
constexpr int GVM_KB_FUNCTIONS = 5;
constexpr int GVM_KB_LETTERS = 12;
constexpr int GVM_KB_DIGITS = 38;
constexpr int GVM_KB_SYMBOLS = 48;
constexpr int GVM_KB_CANDIDATES = 64;
constexpr int GVM_KB_STROKE_DECORATION = 78;
constexpr int GVM_KB_STROKE_AREA = 79;
constexpr int GVM_KB_STROKE_KEYS = 80;
constexpr int GVM_KB_NO_KEY = 85;
constexpr int GVM_KB_STROKE_CANDIDATES = 86;
constexpr int GVM_KB_PREVIOUS_PAGE = 112;
constexpr int GVM_KB_NEXT_PAGE = 113;
constexpr int GVM_KB_CANDIDATE_SLOTS = 14;
constexpr int GVM_KB_STROKE_CANDIDATE_SLOTS = 26;

// The function keys.
constexpr int GVM_FKEY_METHOD = 0;
constexpr int GVM_FKEY_CLEAR = 1;
constexpr int GVM_FKEY_SPACE = 2;
constexpr int GVM_FKEY_BACKSPACE = 3;
constexpr int GVM_FKEY_KEYBOARD = 4;
constexpr int GVM_FKEY_NONE = 5;
constexpr int GVM_FKEY_OK = 6;

// The 16 symbol keys in key order.
inline constexpr char GVM_KEYBOARD_SYMBOLS[17] = ".,:-\"+_;()/@#*%&";

struct gvm_keyboard_state {
    gvm_button* buttons = nullptr;
    int first = -1;        // the keyboard's first slot
    int pressed = -1;      // the slot the pen went down on last
    uint8_t hardware = 0;  // set while a hardware key is handled
};
gvm_keyboard_state& gvm_hmi_keyboard();

// Lays the 114 slots out from `first` around the text field (x, y, width,
// height); the first free slot after them.
int gvm_hmi_layout_keyboard_buttons(gvm_button* buttons, int first, int x, int y, int width, int height);
// Images and enabled flags for the visibility and the input method.
void gvm_hmi_set_keyboard_button_images(gvm_button* buttons, int keyboard_hidden, int input_method, int first);

// Pen down and up on a slot (-1: none under the pen): 1 when the keyboard
// took the event.
int gvm_hmi_press_key(int slot);
int gvm_hmi_release_key(int slot);
// A hardware key (an index of the shell's key table): 1 when the keyboard
// used it.
int gvm_hmi_keyboard_key(int code);
// The keyboard slot under a point (-1 none): enabled, not disabled, after
// the handwriting area and before the description's end index.
int gvm_hmi_keyboard_slot_at(int x, int y);

// The screens that keep their own input method: the name input; every other
// text screen shares the settings' word.
int gvm_hmi_stored_input_method();
void gvm_hmi_store_input_method(int method);
