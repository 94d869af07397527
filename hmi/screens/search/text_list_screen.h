#pragma once
// What the text-entry list screens share (the city choice, the district
// list, the road, general and category searches): a few fixed buttons, the
// list control's buttons, then the keyboard's; the list placed beside or
// under the keyboard as it is shown or hidden; the keys and the pen as
// every list screen takes them.  One text input runs at a time, so the
// input's callbacks reach the screen that started it last.
#include <cstdint>

#include "hmi/layout/layout.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/list_control.h"

struct gvm_input_event;

struct gvm_text_list_screen {
    int32_t id = 0;
    const gvm_layout_set::SearchListLayout_fields* layout = nullptr;
    int list_first = 3;  // the list control's first button
    gvm_button_list buttons{0, nullptr};
    gvm_list list{};
    gvm_input_field_desc desc{};
    int16_t focus = 1;
    int16_t pen_down = -1;
    gvm_text_changed_fn text_changed = nullptr;
    void (*redraw)() = nullptr;
    // The screen's button actions: the next screen id.
    int32_t (*action)(int index) = nullptr;
};

// The first slot of the keyboard's buttons.
int gvm_hmi_text_list_keyboard_first(const gvm_text_list_screen& s);
// Creates the list at the layout's list rectangle with its row count.
void gvm_hmi_text_list_create(gvm_text_list_screen& s, gvm_list_row_text_fn row_text,
                              gvm_list_row_pressed_fn row_pressed, gvm_list_row_marked_fn row_marked);
// Lays the list out from list_first and the keyboard after it: the
// button count.
int gvm_hmi_text_list_layout(gvm_text_list_screen& s);
// Starts the text input: with `fresh`, letters and the keys shown (or
// hidden when `keys_hidden`); the handwriting wanted for the keyboard
// kinds 1 and 3; then the input method of the start option.
void gvm_hmi_text_list_start_input(gvm_text_list_screen& s, bool fresh, int keys_hidden);
// The list's press (the row's answer when it names a screen) or the
// screen's own action.
int32_t gvm_hmi_text_list_run(gvm_text_list_screen& s, int index);
// Keys and pen of a list screen; `refocus_after_pen` gives the pressed
// button its focus look back after every pen-up action.
int32_t gvm_hmi_text_list_key(gvm_text_list_screen& s, int key);
int32_t gvm_hmi_text_list_pen(gvm_text_list_screen& s, gvm_input_event* ev, bool refocus_after_pen);
// Text held in a filter slot: at most `units` - 1 units and a zero.
void gvm_hmi_copy_filter(char16_t* slot, int units, const char16_t* text);
int gvm_hmi_filter_length(const char16_t* text);
// The district list buffer of the search screens: 200 district infos
// shared by the city choice, the district list and the category search.
constexpr int32_t GVM_DISTRICT_LIST_ROWS = 200;
struct gvm_district_info;
gvm_district_info* gvm_hmi_district_list_buffer();
// The list screens' title bar (the name search's plain band).
void gvm_hmi_draw_text_list_title();
// Draws a list screen in the common order: background, focus, title, the
// list, the buttons and texts; `extra` between the texts and the input.
void gvm_hmi_draw_text_list(gvm_text_list_screen& s, bool arrows_first, void (*extra)(int surface));
// Lays a button out at (x, y), sized by its normal face, with the four
// faces given (skin image offsets).
struct gvm_button;
void gvm_hmi_place_faces(gvm_button* b, int x, int y, int normal, int focused, int pressed, int disabled);
