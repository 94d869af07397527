#pragma once
// Anti-aliased rasterisers of the map renderer: one-pixel Wu lines, polygon
// edges that record row spans, the wide segment body, round brushes and the
// wide polyline driver.  The clip rectangle is applied inclusively here.
//
// Tags left in the pixels: bit 0 marks an edge pixel blended by the line
// being drawn (the driver keeps bit 0 of the pen colour clear and of the
// outline colour set); the pen colour minus 2 marks a stamped brush centre.
// Pixels holding the pen colour F or F - 2 are never blended over.
#include "engine/base/raster/canvas.h"
#include "engine/base/raster/line_raster.h"

#include <cstdint>

struct gvm_end_record {
    uint8_t visits;
    uint8_t visit_limit;
    uint8_t reserved;
    int8_t width;
    int16_t x;
    int16_t y;
};
static_assert(sizeof(gvm_end_record) == 8);

struct gvm_point_record {
    uint8_t visits;
    uint8_t visit_limit;
    int16_t side;  // 1: the edge leaving this vertex bounds rows on the left
    int16_t x;
    int16_t y;
};
static_assert(sizeof(gvm_point_record) == 8);

struct gvm_wide_segment {
    int16_t reserved;
    int16_t angle;  // 0 along +x, 90 along +y
    gvm_end_record start;
    gvm_end_record end;
    gvm_point_record s1;  // first corner of the start
    gvm_point_record e1;  // first corner of the end
    gvm_point_record s2;  // second corner of the start
    gvm_point_record e2;  // second corner of the end
};

constexpr int16_t GVM_SPAN_UNSET = -10000;
constexpr int32_t GVM_SPAN_ROWS = 2048;

struct gvm_span_entry {
    int16_t left;
    int16_t right;
    uint32_t link;
};

struct gvm_span_table {
    int16_t first_row;
    int16_t last_row;
    int32_t count;
    gvm_span_entry rows[GVM_SPAN_ROWS];
};

// Lines and polygon edges.
// `colour` over `pixel` weighted w / 1024 (clamped), bit 0 set: a blended
// edge pixel.  Inline: the wide segment's outline bands call it per pixel.
inline uint16_t gvm_gdi_aa_blend(uint16_t colour, uint16_t pixel, int32_t w) {
    w = w < 0 ? 0 : (w > 1024 ? 1024 : w);
    const auto ch = [w](int32_t pc, int32_t cc) { return (pc * (1024 - w) + cc * w) >> 10; };
    const int32_t r = ch((pixel >> 8) & 0xF8, (colour >> 8) & 0xF8);
    const int32_t g = ch((pixel >> 3) & 0xFC, (colour >> 3) & 0xFC);
    const int32_t b = ch((pixel << 3) & 0xFF, (colour << 3) & 0xFF);
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3) | 1);
}
void gvm_gdi_canvas_axis_line(const gvm_canvas* c, int32_t ax, int32_t ay, int32_t bx, int32_t by, uint16_t colour,
                              uint16_t* pixels);
void gvm_gdi_aa_line_guarded(const gvm_canvas* c, int32_t ax, int32_t ay, int32_t bx, int32_t by, uint16_t colour,
                             uint16_t outline_colour, uint16_t* pixels);
void gvm_gdi_aa_line(const gvm_canvas* c, int32_t ax, int32_t ay, int32_t bx, int32_t by, uint16_t colour,
                     uint16_t* pixels);
void gvm_gdi_aa_polygon_edge(const gvm_canvas* c, gvm_point_record* a, gvm_point_record* b, int32_t side,
                             int32_t anti_alias, uint16_t* pixels, uint16_t outline_colour, uint16_t pen_colour,
                             gvm_span_table* spans);
void gvm_gdi_span_record(int32_t x, int32_t y, int32_t side, gvm_point_record* a, gvm_point_record* b,
                         gvm_span_table* spans);

// Wide segment body.
void gvm_gdi_aa_wide_segment(const gvm_canvas* c, const gvm_end_record* a, const gvm_end_record* b,
                             const gvm_wide_segment* seg, uint16_t* pixels, uint16_t outline_colour,
                             uint16_t pen_colour);
void gvm_gdi_aa_run_left_end(const gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t w);
void gvm_gdi_aa_run_right_end(const gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t w);
void gvm_gdi_aa_run_top_end(const gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t w);
void gvm_gdi_aa_run_bottom_end(const gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t w);

// Wide polylines and brushes.
// Into the pixels of a surface slot (-1 when it has none or no span table is
// given), or into a caller's buffer of the canvas surface size.
int gvm_gdi_draw_wide_polyline(gvm_canvas* c, const gvm_screen_point* points, int32_t count, int slot,
                               int32_t arrow_direction, gvm_span_table* spans);
int gvm_gdi_draw_wide_polyline_pixels(gvm_canvas* c, uint16_t* pixels, const gvm_screen_point* points, int32_t count,
                                      int32_t arrow_direction, gvm_span_table* spans);
void gvm_gdi_wide_segment_setup(const gvm_canvas* c, gvm_wide_segment* seg);
void gvm_gdi_wide_end_widths(const gvm_canvas* c, gvm_end_record* start, gvm_end_record* end);
void gvm_gdi_wide_end_corners(const gvm_canvas* c, int32_t angle, int32_t sine, int32_t cosine, int32_t width,
                              const gvm_end_record* end, gvm_point_record* first, gvm_point_record* second);
int gvm_gdi_wide_quad_sides(const gvm_end_record* start, const gvm_end_record* end, const gvm_wide_segment* seg,
                            gvm_point_record out[4]);
int gvm_gdi_wide_quad_fill(gvm_canvas* c, const gvm_end_record* start, const gvm_end_record* end, int32_t continuing,
                           gvm_point_record* vertices, int32_t count, uint16_t pen_colour, uint16_t outline_colour,
                           uint16_t* pixels, gvm_span_table* spans);
int gvm_gdi_quad_reset_visits(gvm_point_record* vertices, int32_t count);
int32_t gvm_gdi_span_flush(const gvm_canvas* c, uint16_t* pixels, uint16_t pen_colour, gvm_span_table* spans);
int gvm_gdi_brush_masks_build(gvm_canvas* c);
void gvm_gdi_brush_mask_put(uint8_t* mask, int32_t cx, int32_t cy, int32_t radius, int32_t x, int32_t y, float coverage,
                            int32_t inner);
int gvm_gdi_brush_stamp(const gvm_canvas* c, uint16_t* pixels, uint16_t outline_colour, uint16_t pen_colour, int32_t x,
                        int32_t y, int32_t radius);
// The mask of one radius (1..40), or null.
const uint8_t* gvm_gdi_brush_mask(const gvm_canvas* c, int32_t radius);
