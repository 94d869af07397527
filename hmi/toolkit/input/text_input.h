#pragma once
// Text input of the text screens: between begin and end the text-input
// state owns the screen's text field (the self-drawn field of
// edit_field.h, or the edit window of edit_window.h), the on-screen
// keyboard and the handwriting area, and connects them to the screen
// through five callbacks.  One text input at a time, on the UI thread.
#include <cstdint>

struct gvm_input_event;
struct gvm_button;

// Which slots of the shared button array hold the text field and each
// group of keyboard keys (23 signed 16-bit fields, in this order).
struct gvm_input_field_desc {
    int16_t ink_style;           // 4 or 5: ink 3 pixels wide, else 2
    int16_t keyboard_hidden;     // 1 while the user hid the keyboard
    int16_t handwriting_wanted;  // 1: the handwriting window in method 0
    int16_t input_method;        // 0 handwriting, 1 letters, 2 digits and symbols, 3 five strokes
    int16_t edit_kind;           // 0 the self-drawn field, 1 the edit window
    int16_t end_index;           // first slot after the keyboard area
    int16_t handwriting_area_index;
    int16_t edit_index;  // the text field's slot
    int16_t edit_count;  // 1: a text field is created
    int16_t function_first, function_count;
    int16_t digit_first, digit_count;
    int16_t symbol_first, symbol_count;
    int16_t letter_first, letter_count;
    int16_t letter2_first, letter2_count;
    int16_t panel_first, panel_count;  // the writing panels
    int16_t candidate_first, candidate_count;
};
static_assert(sizeof(gvm_input_field_desc) == 46);

// Fills the description from the layout's group sizes, slots consecutively
// from `first` (the keyboard background's slot); method 1 instead of
// handwriting where the input variant has none (0 and 8).
void gvm_hmi_init_entry_field_spec(gvm_input_field_desc* field_desc, int end_index, int first);

using gvm_text_changed_fn = void (*)(const char16_t* text);
using gvm_keyboard_changed_fn = void (*)(int keyboard_hidden, int input_method);
using gvm_key_pressed_fn = void (*)(int slot);
using gvm_focused_key_fn = void (*)(int* slot);
using gvm_input_redraw_fn = void (*)();

// The OK key is function key 6 of the description.
constexpr int GVM_INPUT_OK_KEY = 6;
// The text field of text input holds 19 characters (a limit of 20 passed).
constexpr int GVM_INPUT_FIELD_LIMIT = 20;
// Text the change step reads, and the name search's key text.
constexpr int GVM_INPUT_TEXT_ROOM = 20;
constexpr int GVM_NAME_SEARCH_KEY_CHARS = 8;

struct gvm_text_input_state {
    int16_t typed_length;  // length of the text the change step last read
    uint8_t skip_once;
    uint8_t ok_pressed;         // set by the OK key, read by the change step
    uint8_t backspace_pressed;  // set by the backspace key
    uint8_t explicit_edit;      // set by the clear key
    uint8_t in_callback;        // re-entrancy guard of the screen callbacks
    gvm_button* buttons;
    gvm_input_field_desc* field_desc;  // null while no text input runs
    gvm_text_changed_fn text_changed;
    gvm_keyboard_changed_fn keyboard_changed;
    gvm_key_pressed_fn key_pressed;
    gvm_focused_key_fn focused_key;
    gvm_input_redraw_fn redraw;
    int surface;
    // The typed text across an orientation switch.
    char16_t holding[GVM_INPUT_TEXT_ROOM + 1];
};

gvm_text_input_state& gvm_hmi_text_input();

// What text input asks of the layers above it (the shell installs them;
// any may be null).
struct gvm_text_input_hooks {
    int (*map_key_code)(uintptr_t vk);  // index in the key table, -1 absent
    int (*dispatch_input)(gvm_input_event* ev);
    void (*mark_user_activity)();
    void (*play_beep)();
    // 0 while the name search keeps its field undrawn, else 1.
    int (*edit_reset_wanted)();
    // The name search's key buffer (up to 20 characters).
    void (*set_name_search_keys)(const char16_t* text);
    // The parameter save by mask (the keyboard saves the settings' group
    // when the input method changes).
    int (*save_params)(uint32_t mask);
};
void gvm_hmi_set_text_input_hooks(const gvm_text_input_hooks& hooks);
const gvm_text_input_hooks& gvm_hmi_text_input_hooks();

int gvm_hmi_begin_text_input(gvm_button* buttons, gvm_input_field_desc* field_desc, gvm_text_changed_fn text_changed,
                             gvm_keyboard_changed_fn keyboard_changed, gvm_key_pressed_fn key_pressed,
                             gvm_focused_key_fn focused_key, gvm_input_redraw_fn redraw, int surface);
void gvm_hmi_switch_input_field(gvm_input_field_desc* field_desc);
void gvm_hmi_place_input_field(int x, int y, int w, int h, const char16_t* text);
int gvm_hmi_end_text_input();
int gvm_hmi_put_input_text(const char16_t* text);
int gvm_hmi_set_input_text(const char16_t* text);
// Copies the field's text (room in units, terminator included): an empty
// text and 0 without a field.
int gvm_hmi_read_input_text(char16_t* buffer, int room);
void gvm_hmi_input_text_changed();
// A character typed into the main window (a keyboard, the handwriting's
// first candidate) while a self-drawn field takes text: inserted and the
// change step run; 1 when taken, 0 for control characters or without such
// a field.
int gvm_hmi_input_typed_char(char16_t c);
void gvm_hmi_draw_text_input();
void gvm_hmi_fill_box(int left, int top, int right, int bottom, int outline_width, uint32_t outline_colour,
                      uint32_t fill_colour, int surface);
int gvm_hmi_input_pen_down(int x, int y);
int gvm_hmi_input_pen_up(int x, int y);
int gvm_hmi_input_pen_move(int x, int y);
void gvm_hmi_notify_keyboard_changed();
void gvm_hmi_notify_key_pressed(int slot);
int gvm_hmi_query_focused_key();
void gvm_hmi_notify_redraw();

// The keyboard (keyboard.cpp), handwriting and candidates that text input
// drives.
void gvm_hmi_show_input_windows();
void gvm_hmi_hide_input_windows();
void gvm_hmi_clear_candidates();
void gvm_hmi_draw_candidates();
int gvm_hmi_open_handwriting(int left, int top, int right, int bottom);
void gvm_hmi_close_handwriting();
int gvm_hmi_keyboard_pen_down(int x, int y);
int gvm_hmi_keyboard_pen_up(int x, int y);
int gvm_hmi_handwriting_pen_move(int x, int y);
// The paints of the handwriting area since it opened or was last hidden.
int& gvm_hmi_handwriting_area_paints();

// Multi-tap (multitap.cpp): 1 for the key codes 24 to 31.  For a key event
// of one of them, before it is dispatched: rewrites the event's key code
// and, for a quick repeat, dispatches an erase event first (through the
// dispatch set with gvm_hmi_set_multitap_dispatch, keypad_dictionary.h).
int gvm_hmi_is_multitap_key(uint16_t key);
void gvm_hmi_multitap_key(gvm_input_event* ev);
