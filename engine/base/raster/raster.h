#pragma once
// Raster primitives on the RGB565 surface slots: colour packing and blending,
// image copies, surface clears, 1-bit bitmaps, spans and thick lines.  Every
// operation writes only visible pixels of slots 1..4 that have a buffer;
// anything else draws nothing.
//
// A colour is u32 0x00BBGGRR.  Where an operation blends, a non-zero top byte
// t is an opacity of ((t + 1) >> 3) / 32.  0xFFFFFFFF (-1) means no colour.
#include <cstdint>

#include "engine/base/raster/surface.h"

constexpr uint32_t GVM_GDI_NO_COLOUR = 0xFFFFFFFFu;
constexpr int GVM_GDI_MAX_LINE_WIDTH = 17;

uint16_t gvm_gdi_rgb_to_565(uint32_t colour);
// The 5-bit blend of pixel d toward colour c with weight 0..32: both are
// spread into 32 bits (green high, red and blue low) so that one multiply
// and shift mixes the three fields.  Inline: image blits call it per pixel.
constexpr uint32_t GVM_GDI_SPLIT_565 = 0x07E0F81Fu;
inline uint16_t gvm_gdi_blend_565(uint16_t d, uint16_t c, uint32_t weight) {
    const uint32_t dd = (uint32_t(d) | (uint32_t(d) << 16)) & GVM_GDI_SPLIT_565;
    const uint32_t cc = (uint32_t(c) | (uint32_t(c) << 16)) & GVM_GDI_SPLIT_565;
    const uint32_t r = (dd + (((cc - dd) * weight) >> 5)) & GVM_GDI_SPLIT_565;
    return uint16_t(r | (r >> 16));
}
// The blend weight of a colour's top byte.
inline uint32_t gvm_gdi_colour_weight(uint32_t colour) { return ((colour >> 24) + 1) >> 3; }

void gvm_gdi_fill_surface(uint8_t r, uint8_t g, uint8_t b, int slot);
void gvm_gdi_565_to_rgb888(uint8_t* dst, const uint16_t* src, int width, int height);
void gvm_gdi_565_to_bgr888(uint8_t* dst, const uint16_t* src, int width, int height);
void gvm_gdi_565_to_24bit(uint8_t* dst, const uint16_t* src, int width, int height, int rgb_order);

// Image copies.  `pixels` holds w x h RGB565 values, rows following each
// other; transparent < 0 (as i32) copies every pixel, else source pixels equal
// to its packed value are skipped.
void gvm_gdi_blit_keyed(int x, int y, int w, int h, const uint16_t* pixels, int32_t transparent, int slot);
void gvm_gdi_scale_blit(int x, int y, int w, int h, const uint16_t* src, int32_t transparent, int xscale, int yscale,
                        int dst_width, int dst_height, uint16_t* dst);
uint16_t* gvm_gdi_scale_surface(int slot, int w, int h, uint16_t* dst);
void gvm_gdi_blit_scaled_keyed(int x, int y, int w, int h, const uint16_t* src, int32_t transparent, int scale,
                               int slot);
void gvm_gdi_copy_rect(int src_slot, int x, int y, int w, int h, int dx, int dy, int dst_slot);

// A 1-bit bitmap: rows of ((w + 7) >> 3) bytes rounded up to even, the most
// significant bit leftmost, a set bit the foreground.
int gvm_gdi_mono_row_bytes(int width);
void gvm_gdi_draw_mono_bitmap(int x, int y, int w, int h, const uint8_t* bits, uint32_t colour, uint32_t background,
                              int slot);

// Spans on one row, both ends included.
void gvm_gdi_blend_span(int xa, int xb, int y, uint32_t colour, const gvm_gdi_surface_slot& s);
void gvm_gdi_draw_horizontal_band(int xa, int xb, int y, uint32_t colour, int thickness, const gvm_gdi_surface_slot& s);
void gvm_gdi_pattern_span(int xa, int xb, int y, int pattern_width, int pattern_height, const uint16_t* pattern,
                          const gvm_gdi_surface_slot& s);

// Thick lines clipped to the surface; widths above 17 are drawn as 17.
void gvm_gdi_draw_thick_line(int x0, int y0, int x1, int y1, uint32_t colour, int width, int slot);
// points: x0, y0, x1, y1, ... for count points.
void gvm_gdi_draw_thick_polyline(const int32_t* points, int count, uint32_t colour, int width, int slot);
void gvm_gdi_draw_vertical_band(int ya, int yb, int x, uint32_t colour, int width, const gvm_gdi_surface_slot& s);
void gvm_gdi_stamp_square(int x, int y, int side, uint32_t colour, const gvm_gdi_surface_slot& s);

// Segment clipping against the visible area of a slot.
int gvm_gdi_region_code(int x, int y, const gvm_gdi_surface_slot& s);
int gvm_gdi_clip_segment(int* x0, int* y0, int* x1, int* y1, const gvm_gdi_surface_slot& s);
// The crossing of the segment with row y (respectively column x); 1 when it
// lies on that border inside the surface and between both end points.
int gvm_gdi_cross_horizontal_border(int x0, int y0, int x1, int y1, int y, const gvm_gdi_surface_slot& s, int* out_x);
int gvm_gdi_cross_vertical_border(int x0, int y0, int x1, int y1, int x, const gvm_gdi_surface_slot& s, int* out_y);
