#pragma once
// The hardware keys on every screen: the key focus moved to the best button
// in the pressed direction (judged by the buttons' rectangles, with
// fall-backs and a wrap-around to the next or previous row), scrolling
// groups of row buttons, the focus itself and the check-mark images of the
// buttons.  Screens keep their focus index (a button index, -1 for none);
// this module keeps no state.
#include <cstdint>

struct gvm_button_list;
struct gvm_input_event;

// Direction codes of the keys 2 to 9 (240 none).
constexpr int GVM_DIR_NONE = 240;
constexpr int GVM_DIR_UP = 241;
constexpr int GVM_DIR_DOWN = 242;
constexpr int GVM_DIR_LEFT = 243;
constexpr int GVM_DIR_RIGHT = 244;
constexpr int GVM_DIR_UP_LEFT = 245;
constexpr int GVM_DIR_DOWN_LEFT = 246;
constexpr int GVM_DIR_UP_RIGHT = 247;
constexpr int GVM_DIR_DOWN_RIGHT = 248;

// Key codes the dialogs and the common commands name.
constexpr int GVM_KEY_CONFIRM = 0;
constexpr int GVM_KEY_BACK = 1;

int gvm_hmi_key_to_direction(int key);

// The button that is to take the focus from button `focus` in direction
// `direction`, or -1.  Changes nothing.
int gvm_hmi_next_focus(int focus, int direction, const gvm_button_list* list);

// Keys 2 to 5 on a scrolling group of `rows` row buttons from `first`,
// showing items from *offset on out of `items`: 1 when the key was used
// (the offset or the focus moved; the screen redraws), 0 when the screen is
// to treat the key as usual.
int gvm_hmi_key_scroll_group(int first, int rows, int items, int16_t* focus, int16_t* offset, const gvm_input_event* ev,
                             const gvm_button_list* list);
int gvm_hmi_key_scroll_group32(int first, int rows, int items, int16_t* focus, int32_t* offset,
                               const gvm_input_event* ev, const gvm_button_list* list);

// Every usable button back to normal, then button `index` focused (when it
// is usable).  The surface is not used.
void gvm_hmi_set_focus(gvm_button_list* list, int index, int surface);

// Mark images in all four images of button `index` of the shared array.
// Switch sets 1 and 2 (on / off); select sets 0 (list rows), 1 and 2
// (selected / unselected).  The button becomes static, except with select
// set 2, which stays pressable (a check box).
void gvm_hmi_set_switch_mark(int index, int on, int set);
void gvm_hmi_set_select_mark(int index, int selected, int set);

// The skin images of the mark sets by record offset: {on, off}.
struct gvm_mark_images {
    int on;
    int off;
};
gvm_mark_images gvm_hmi_switch_mark_images(int set);
gvm_mark_images gvm_hmi_select_mark_images(int set);
