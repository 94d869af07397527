#pragma once
// The map renderer's thick-line rasteriser and its pixel work: the disc pen
// stamp, the end tag, cross-section runs (plain and shaded), one-way arrows
// and dash-patterned segments.  All draw with the canvas pen into an RGB565
// buffer of the canvas surface size and treat the clip rectangle's right
// and bottom as the first column and row outside.
//
// Tags left in the pixels: a capped line end holds the pen colour minus 1,
// so a later cap on the same point is skipped.
#include "engine/base/raster/canvas.h"

#include <cstdint>

struct gvm_screen_point {
    int32_t x;
    int32_t y;
};

enum gvm_run_orientation : int32_t { GVM_RUN_HORIZONTAL = 0, GVM_RUN_VERTICAL = 1 };

// Pen stamp and runs.
int gvm_gdi_canvas_tag_pixel(const gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, uint16_t colour);
int gvm_gdi_canvas_stamp_pen(gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t width, int32_t split,
                             int32_t style, int32_t* out_half, uint16_t outline_colour, uint16_t pen_colour,
                             uint16_t keep_colour);
void gvm_gdi_canvas_run(gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t orientation, int32_t width);
void gvm_gdi_canvas_run_part(gvm_canvas* c, uint16_t* pixels, int32_t style, int32_t x, int32_t y, int32_t orientation,
                             int32_t width, int32_t coverage, int32_t part, int64_t count);
void gvm_gdi_canvas_run_shaded(gvm_canvas* c, uint16_t* pixels, int32_t style, int32_t x, int32_t y,
                               int32_t orientation, int32_t width, int32_t coverage);
void gvm_gdi_canvas_run_shaded_part(gvm_canvas* c, uint16_t* pixels, int32_t style, int32_t x, int32_t y,
                                    int32_t orientation, int32_t width, int32_t coverage, int32_t part, int64_t count);

// Thick lines.
int32_t gvm_gdi_angle_sin_cos(const gvm_canvas* c, int64_t dy, int64_t dx, int32_t* out_sine, int32_t* out_cosine);
// Draws into the pixels of a surface slot, or with the slot's draw style
// when the slot has none; the canvas size must match the slot's.
int gvm_gdi_canvas_draw_polyline(gvm_canvas* c, int slot, const gvm_screen_point* points, int32_t count,
                                 int32_t arrow_direction);
// The same into a caller's buffer of the canvas surface size.
int gvm_gdi_canvas_draw_polyline_pixels(gvm_canvas* c, uint16_t* pixels, const gvm_screen_point* points, int32_t count,
                                        int32_t arrow_direction);
// The pixels of a slot when the canvas addresses them correctly (same row
// length, no more rows than the slot has), else null.
uint16_t* gvm_gdi_canvas_slot_pixels(const gvm_canvas* c, int slot);
int gvm_gdi_canvas_draw_segment(gvm_canvas* c, uint16_t* pixels, gvm_screen_point a, gvm_screen_point b,
                                int32_t continuation, int32_t arrow_direction);
int gvm_gdi_canvas_draw_segment_shaded(gvm_canvas* c, uint16_t* pixels, gvm_screen_point a, gvm_screen_point b,
                                       int32_t continuation, int32_t style, int32_t arrow_direction);

// One-way arrows and dash patterns.
struct gvm_dash_entry {
    uint16_t outline_colour;
    uint16_t pen_colour;
    uint16_t length;
};

struct gvm_dash_pattern {
    uint32_t kind;  // 0 two colours with caps, 1 dash-gap-dash-gap, 2 two colours without caps
    uint16_t width_word;
    gvm_dash_entry entries[5];
};

int gvm_gdi_segment_direction(const gvm_canvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* out_sine,
                              int32_t* out_cosine);
// The five points (tip, first corner, notch, second corner, tip) of an
// arrow head.
void gvm_gdi_arrow_head_points(int32_t x, int32_t y, int32_t width, int32_t length, int32_t sine, int32_t cosine,
                               gvm_screen_point out[5]);
// Filled with the slot's fill colour and outlined with its pen.
void gvm_gdi_draw_arrow_head(int32_t x, int32_t y, int32_t width, int32_t length, int32_t sine, int32_t cosine,
                             int slot);
int gvm_gdi_draw_oneway_arrows(const gvm_canvas* c, int slot, int32_t width, int32_t x0, int32_t y0, int32_t x1,
                               int32_t y1, int32_t direction, int32_t row_width_choice);
int32_t gvm_gdi_dash_pattern_next(const gvm_dash_pattern* pattern, uint32_t* phase);
int32_t gvm_gdi_canvas_draw_patterned_segment(gvm_canvas* c, uint16_t* pixels, int32_t x0, int32_t y0, int32_t x1,
                                              int32_t y1, int32_t anti_alias, const gvm_dash_pattern* pattern,
                                              int32_t remaining, uint32_t* phase);
