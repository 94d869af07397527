#pragma once
// Labelled buttons drawn from pictures in memory: a stand-in for the button
// pictures of the resource packs, which do not exist yet.  Each label and
// size gets four state pictures (normal, pressed, focused, disabled) with
// the label drawn by the text-box layer in the real fonts; they are made
// once and kept until gvm_hmi_free_text_buttons.
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_button;

struct gvm_text_button_pictures {
    uint32_t normal, pressed, focused, disabled;
};

// The pictures of a width x height button with the label centred; all 0
// when the size is not a picture's or no picture is left.
gvm_text_button_pictures gvm_hmi_text_button_pictures(const char16_t* label, int width, int height);
// Sets up a button record over the rectangle (bounds included) with the
// label's pictures: enabled, state normal, images in memory.  Returns the
// state (GVM_BUTTON_*), -1 without a record or pictures.
int gvm_hmi_init_text_button(gvm_button* b, const gvm_rect& r, const char16_t* label);
// Places a button record over the rectangle (bounds included).
void gvm_hmi_set_button_rect(gvm_button* b, const gvm_rect& r);
void gvm_hmi_free_text_buttons();

// The look of the four states (0x00BBGGRR), for drawing and for tests.
struct gvm_text_button_look {
    uint32_t fill, border, label;
    int border_width;
};
const gvm_text_button_look& gvm_hmi_text_button_look(int state);
