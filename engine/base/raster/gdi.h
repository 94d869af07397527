#pragma once
// The graphics entry points of the engine: per-slot draw styles for lines,
// polylines and polygons, and flat entries for the other drawing operations.
// Slots outside 0..4 are ignored; drawing happens only on slots 1..4 with
// pixels.
#include <cstdint>

#include "engine/base/raster/polygon.h"
#include "engine/base/raster/raster.h"
#include "engine/base/raster/surface.h"

struct gvm_gdi_draw_style {
    uint32_t pen_colour;   // 0xFFFFFFFF: none
    uint32_t fill_colour;  // 0xFFFFFFFF: none
    uint16_t pen_width;
};

void gvm_gdi_set_draw_style(uint32_t pen_colour, uint32_t fill_colour, uint16_t pen_width, int slot);
// The stored style of slot 0..4; a zero style for any other slot.
gvm_gdi_draw_style gvm_gdi_get_draw_style(int slot);
// Puts every slot's style back to zero (black pen and fill, width 0).
void gvm_gdi_reset_draw_styles();

void gvm_gdi_draw_line(int x0, int y0, int x1, int y1, int slot);
void gvm_gdi_draw_polyline(const int32_t* points, int count, int slot);
void gvm_gdi_draw_polygon(const int32_t* points, int count, int slot);
void gvm_gdi_fill_polygon_pattern(const int32_t* points, int count, int pattern_width, int pattern_height,
                                  const uint16_t* pattern, int slot);

void gvm_gdi_clear_surface(uint8_t r, uint8_t g, uint8_t b, int slot);
void gvm_gdi_draw_image(int x, int y, int w, int h, const uint16_t* pixels, int32_t transparent, int slot);
void gvm_gdi_copy_surface_rect(int src_slot, int x, int y, int w, int h, int dx, int dy, int dst_slot);
void gvm_gdi_draw_rect(int x0, int y0, int x1, int y1, int outline_width, uint32_t outline_colour, uint32_t fill_colour,
                       int slot);
