#pragma once
// Text in boxes: the part of a text that fits a box, aligned by flags
// (1 centre across, 2 centre down).
#include <cstdint>

#include "engine/base/types.h"

constexpr int GVM_TEXT_CENTRE_X = 1;
constexpr int GVM_TEXT_CENTRE_Y = 2;

// Draws the part of the text that fits the box width; returns the rest of
// the text, or null when all of it was drawn.
const char16_t* gvm_hmi_draw_text_in_box(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                                         int32_t background, int size_code, int slot);
