#pragma once
// The buttons of the settings, help and information screens: four skin
// images in a row of the skin value record (normal, then focused, pressed
// and disabled 8, 16 and 24 bytes on), sized by the normal image.
#include <cstdint>

struct gvm_button;

// The offsets of a button's four images after its normal one.
constexpr int GVM_SKIN_BUTTON_FOCUSED = 8;
constexpr int GVM_SKIN_BUTTON_PRESSED = 16;
constexpr int GVM_SKIN_BUTTON_DISABLED = 24;

// Lays button `b` out at (x, y) with the images from `normal` (a skin image
// offset) and enables it; with `own_disabled` false its disabled image is
// the normal one.
void gvm_hmi_place_skin_button(gvm_button* b, int x, int y, int normal, bool own_disabled = true);
// Draws button `index` of the shared array again with its normal image, over
// what the button list drew after it (a mark over its label in one place).
void gvm_hmi_draw_mark_over(int index);
