#pragma once
// What a test runner records of the drawing: every text with the box it was
// drawn for, images by handle, filled rectangles.  The pointer is null in
// the program; the drawing functions then record nothing.
#include <cstdint>

#include "engine/base/records/types.h"

// Each call names the surface slot drawn on.
struct gvm_draw_recorder {
    void* user;
    // The text as drawn, the rectangle its glyphs cover (bounds included) and
    // the box it was laid into (null: drawn at a point).
    void (*text)(void* user, int slot, const char16_t* text, const gvm_rect& drawn, const gvm_rect* box);
    // An image of the toolkit's sources (pack record, layout bitmap or
    // picture in memory) at its rectangle.
    void (*image)(void* user, int slot, uint32_t handle, const gvm_rect& where);
    // A rectangle filled with a colour (0x00BBGGRR).
    void (*fill)(void* user, int slot, const gvm_rect& where, uint32_t colour);
};

extern gvm_draw_recorder* gvm_draw_log;
