#pragma once
// Text in boxes over a cell model: every character is one or two
// half-width units, a unit is half the font's pixel height.  Measuring never
// touches glyphs; the glyphs are drawn by the font module.
#include <cstdint>

#include "engine/base/types.h"

constexpr int GVM_TEXT_CENTRE_X = 1;
constexpr int GVM_TEXT_CENTRE_Y = 2;

int gvm_hmi_font_pixel_size(int size_code);
uint16_t gvm_hmi_text_units(const char16_t* text);
int gvm_hmi_text_extent(int size_code, const char16_t* text, int* width, int* height);
int gvm_hmi_units_in_width(int width, int size_code);
int gvm_hmi_lines_in_height(int height, int size_code);

// Clears n + 1 characters of buf; copies the text whole when it is at most
// n units (returns its units), else its first n / 2 characters (returns
// that count).
int gvm_hmi_copy_text_fit(const char16_t* text, char16_t* buf, int n);
// Copies the piece of about n units from character `start` into buf (room
// for n + 2 characters); returns the rest of the text, or null when the text
// ended within the piece.
const char16_t* gvm_hmi_copy_text_piece(const char16_t* text, char16_t* buf, int n, int start);
// Shortens the text in place with "..." to fit the pixel width.
void gvm_hmi_ellipsize_text(char16_t* text, int width, int size_code);

// One line aligned in the box (flags GVM_TEXT_CENTRE_*), not clipped.
void gvm_hmi_draw_text_aligned(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                               int32_t background, int size_code, int slot);
// Draws the part of the text that fits the box width; returns the rest of
// the text, or null when all of it was drawn.
const char16_t* gvm_hmi_draw_text_in_box(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                                         int32_t background, int size_code, int slot);
const char16_t* gvm_hmi_draw_text_outlined(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                                           int32_t background, int size_code, int slot);
const char16_t* gvm_hmi_draw_text_shadowed(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                                           int32_t background, int size_code, int slot, int depth,
                                           uint32_t shadow_colour);
// Wraps the text over the box from line `first`; returns the lines used
// (see text_box.cpp).
int gvm_hmi_draw_text_lines(int slot, const char16_t* text, int size_code, uint32_t colour, int32_t background,
                            int first, const gvm_rect* box);
int gvm_hmi_draw_text_lines_spaced(int slot, const char16_t* text, int size_code, uint32_t colour,
                                   int32_t background, int first, const gvm_rect* box, int spacing);
// Speech bubble pointing at (x, y): flag 2 below the point, flag 1 tip at
// the left corner.
void gvm_hmi_draw_callout(int x, int y, const char16_t* text, int size_code, uint32_t colour, uint32_t pen_colour,
                          uint32_t fill_colour, int border, int flags, int slot);

// The marquee of a label too wide for its box.
constexpr uint32_t GVM_MARQUEE_TIMER = 4543567;
constexpr uint32_t GVM_MARQUEE_PERIOD_MS = 500;
void gvm_hmi_draw_marquee_text(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                               int32_t background, int size_code, int slot);
void gvm_hmi_marquee_reset();
void gvm_hmi_marquee_stop();
void gvm_hmi_marquee_start();
void gvm_hmi_marquee_tick();
// For tests: the marquee's scroll state.
struct gvm_marquee_view {
    int16_t direction, offset, pause, started;
    int8_t tick;
    int32_t x;
};
gvm_marquee_view gvm_hmi_marquee_state();
