#pragma once
// Lines drawn in a pattern instead of a plain stroke: the dash walk of line
// style 1 (5 pixels drawn, 5 left out, segment by segment with the canvas
// pen) and the patterned line of the styles above 1 (two-tone railways,
// style 20, and dashes one background pixel apart), drawn by the canvas's
// patterned-segment rasteriser.
#include <cstdint>

#include "engine/base/raster/line_raster.h"

struct gvm_app_context;
struct gvm_view_record;
struct gvm_line_symbol;

// Where the dash walk stands between two segments.
struct gvm_dash_walk_state {
    double carry;  // length still to go in the current dash or gap
    bool in_dash;
};

// Style 1: the dash walk with dash 5 and gap 5.  Nothing for fewer than 2
// points, a null symbol or another style.
void gvm_md_draw_dashed_line(int32_t slot, const gvm_view_record* view, int32_t count, const gvm_screen_point* points,
                             const gvm_line_symbol* symbol);
// Dashes of length a separated by gaps of b along the polyline, the phase
// carried across its vertices.  0, or -1 for fewer than 2 points.
int32_t gvm_md_draw_dash_walk(int32_t slot, const gvm_view_record* view, int32_t count, const gvm_screen_point* points,
                              double a, double b);
// One segment of the walk from a state; the state at its end.  Zero-length
// segments leave the state as it is.
gvm_dash_walk_state gvm_md_dash_walk_segment(int32_t slot, gvm_screen_point p, gvm_screen_point q, double a, double b,
                                             gvm_dash_walk_state state);
// The segment as a two-point polyline with the canvas pen.
void gvm_md_draw_screen_segment(int32_t slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The patterned line of a style above 1.  Leaves the canvas pen width at 1,
// an unset outline colour grey and the outline margin at least 1 (3 with a
// shaded display line style).
void gvm_md_draw_dashed_line_aa(int32_t slot, const gvm_view_record* view, int32_t count,
                                const gvm_screen_point* points, const gvm_line_symbol* symbol);
// Kind and colours of a line style's pattern (lengths set per segment).
void gvm_md_build_dash_pattern(const gvm_canvas* canvas, int32_t line_style, gvm_dash_pattern* out);
// The run lengths for one segment at a pen width.
void gvm_md_scale_dash_pattern(gvm_app_context* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pen_width,
                               gvm_dash_pattern* pattern);
