#pragma once
// What the five dialogs share: their state, the input pattern (keys and
// pen), laying out elements from the layout set and the skin, the way back
// to the opener, and the texts read within their fields.
#include <cstdint>

#include "engine/base/records/types.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"

struct gvm_dialog_state {
    int32_t id;
    int16_t count;
    gvm_button_list list{0, nullptr};
    int focus = -1;
    int32_t caller = GVM_SCREEN_NONE;
    int32_t kind = 0;  // kind, follow-up code or the opener's parameter
    int pen_down = -1;
};

// How one dialog answers: choosing element i (the next screen id, its own
// to stay), the element key 0 focuses when nothing has the focus, and the
// element the back key chooses (-1 none).
struct gvm_dialog_behaviour {
    int32_t (*choose)(int i);
    int fixed_element;
    int (*back_choice)();
};

int32_t gvm_hmi_dialog_input(gvm_dialog_state& d, const gvm_dialog_behaviour& b, const gvm_input_event* ev);

// A fresh list of `count` elements over the start of the button array.
void gvm_hmi_dialog_begin_layout(gvm_dialog_state& d);
// A box without image (title, text): enabled as asked.
void gvm_hmi_dialog_box(gvm_button& b, int x, int y, int w, int h, bool enabled);
// A static picture: the skin image at `offset`, at its size unless w and h
// are given.
void gvm_hmi_dialog_picture(gvm_button& b, int x, int y, int offset, int w = -1, int h = -1);
// A button of an image group: normal, pressed, focused and disabled at
// group, +8, +16, +24; the size of the first.
void gvm_hmi_dialog_group_button(gvm_button& b, int x, int y, int group);

// Switches from `from` to `to`; a screen not in the table (or the dialog
// itself) goes to the main map instead of ending the program.
int32_t gvm_hmi_dialog_switch(int32_t from, int32_t to, int32_t self);

// A request text copied within its field and terminated.
template <int N>
struct gvm_dialog_text {
    char16_t text[N + 1];
};
template <int N>
gvm_dialog_text<N> gvm_hmi_dialog_field_text(const char16_t (&field)[N]) {
    gvm_dialog_text<N> t{};
    for (int i = 0; i < N && field[i]; ++i) t.text[i] = field[i];
    return t;
}

// The title centred in its box and the text wrapped in its box, with the
// dialogs' colours and size codes.
gvm_rect gvm_hmi_dialog_rect(const gvm_button& b);
void gvm_hmi_dialog_draw_title(const gvm_rect& box, const char16_t* text);
void gvm_hmi_dialog_draw_text(const gvm_rect& box, const char16_t* text);

// Each dialog's state, for gvm_hmi_dialog_view.
gvm_dialog_state* gvm_hmi_message_dialog_state(int32_t id);
gvm_dialog_state* gvm_hmi_choice4_state();
gvm_dialog_state* gvm_hmi_countdown_state();
