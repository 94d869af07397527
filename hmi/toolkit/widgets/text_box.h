#pragma once
// Text in boxes over a cell model: every character is one or two
// half-width units, a unit is half the font's pixel height.  Measuring never
// touches glyphs; the glyphs are drawn by the font module.
#include <cstddef>
#include <cstdint>

#include "engine/base/records/types.h"

constexpr int GVM_TEXT_CENTRE_X = 1;
constexpr int GVM_TEXT_CENTRE_Y = 2;

int gvm_hmi_font_pixel_size(int size_code);
// Units of a UTF-16 text: 1 below 256, else 2.  GBK texts: 1 a byte.
uint16_t gvm_hmi_text_units(const char16_t* text);
uint16_t gvm_hmi_gbk_text_units(const char* text);
// Pixel extent: units x pixel size / 2 wide, the pixel size high; returns 1.
int gvm_hmi_text_extent(int size_code, const char16_t* text, int* width, int* height);
int gvm_hmi_gbk_text_extent(int size_code, const char* text, int* width, int* height);
int gvm_hmi_units_in_width(int width, int size_code);
int gvm_hmi_lines_in_height(int height, int size_code);

// Clears n + 1 characters of buf; copies the text whole when it is at most
// n units (returns its units), else its first n / 2 characters (returns
// that count).
int gvm_hmi_copy_text_fit(const char16_t* text, char16_t* buf, int n);
// Copies the piece of about n units from character `start` into buf (room
// for n + 2 characters); returns the rest of the text, or null when the text
// ended within the piece.  Cutting counts 1 unit up to 128, else 2.
const char16_t* gvm_hmi_copy_text_piece(const char16_t* text, char16_t* buf, int n, int start);
// The same for GBK from byte `start`; a double-byte character is never
// split, so the piece may run one byte past n (buf needs n + 2 bytes).
const char* gvm_hmi_copy_gbk_piece(const char* text, char* buf, int n, int start);
// Shortens the text in place with "..." to fit the pixel width.
void gvm_hmi_ellipsize_text(char16_t* text, int width, int size_code);

// One line aligned in the box (flags GVM_TEXT_CENTRE_*), not clipped.
// Every UTF-16 text is drawn from a copy handed to gvm_hmi_text_as_drawn.
void gvm_hmi_draw_text_aligned(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                               int32_t background, int size_code, int slot);
// GBK: converted to traditional characters (and drawn as UTF-16) when the
// settings' script word is 2, else drawn as GBK unchanged.
void gvm_hmi_draw_gbk_text_aligned(int flags, const gvm_rect* box, const char* text, uint32_t colour,
                                   int32_t background, int size_code, int slot);
// Draws the part of the text that fits the box width; returns the rest of
// the text, or null when all of it was drawn (the text itself when the box
// holds no unit).
const char16_t* gvm_hmi_draw_text_in_box(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                                         int32_t background, int size_code, int slot);
// GBK: the piece is drawn as UTF-16, except as GBK when the settings' script
// word is 1 or 3.
const char* gvm_hmi_draw_gbk_line_in_box(int flags, const gvm_rect* box, const char* text, uint32_t colour,
                                         int32_t background, int size_code, int slot);
// One line with the keyword's first match (searched as simplified
// characters, 'A'..'Z' case ignored) in its own colour; the caller's keyword
// is left as it is.  Returns the rest of the text or null.
const char16_t* gvm_hmi_draw_text_highlighted(int flags, const gvm_rect* box, const char16_t* text,
                                              const char16_t* keyword, uint32_t colour, int32_t background,
                                              uint32_t keyword_colour, int size_code, int slot);
const char16_t* gvm_hmi_draw_text_outlined(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                                           int32_t background, int size_code, int slot);
const char16_t* gvm_hmi_draw_text_shadowed(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour,
                                           int32_t background, int size_code, int slot, int depth,
                                           uint32_t shadow_colour);
// The text in the halo colour at its eight neighbours, then in its own
// colour; the box is filled first when fill_colour is not negative.
void gvm_hmi_draw_text_halo(int flags, const gvm_rect* box, const char16_t* text, uint32_t colour, uint32_t halo_colour,
                            int32_t fill_colour, int size_code, int slot);
// Wraps the text over the box from line `first`; returns the lines used
// (see text_box.cpp).
int gvm_hmi_draw_text_lines(int slot, const char16_t* text, int size_code, uint32_t colour, int32_t background,
                            int first, const gvm_rect* box);
int gvm_hmi_draw_text_lines_spaced(int slot, const char16_t* text, int size_code, uint32_t colour, int32_t background,
                                   int first, const gvm_rect* box, int spacing);
// Speech bubble pointing at (x, y): flag 2 below the point, flag 1 tip at
// the left corner.
void gvm_hmi_draw_callout(int x, int y, const char16_t* text, int size_code, uint32_t colour, uint32_t pen_colour,
                          uint32_t fill_colour, int border, int flags, int slot);

// The marquee of a label too wide for its box.
constexpr uint32_t GVM_MARQUEE_TIMER = 4543567;
constexpr uint32_t GVM_MARQUEE_PERIOD_MS = 500;
// Called on every redraw of a screen showing the label; the keyword (may be
// null) is highlighted as by gvm_hmi_draw_text_highlighted.
void gvm_hmi_draw_marquee_text(int flags, const gvm_rect* box, const char16_t* text, const char16_t* keyword,
                               uint32_t colour, int32_t background, uint32_t keyword_colour, int size_code, int slot);
// The whole text from x, shown only between the box's left and right - 1.
// The pixels outside the box on its rows are kept in a 51200-byte clip
// buffer; a box whose rows need more is drawn as one highlighted line.
constexpr size_t GVM_MARQUEE_CLIP_BYTES = 51200;
void gvm_hmi_draw_text_clipped_at(int x, int flags, const gvm_rect* box, const char16_t* text, const char16_t* keyword,
                                  uint32_t colour, int32_t background, uint32_t keyword_colour, int size_code,
                                  int slot);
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
