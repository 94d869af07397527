#pragma once
// Small integer kit the line rasterisers rest on: 1024-scaled sine, cosine
// and tangent tables of whole degrees, the compass bearing, the integer
// Liang-Barsky clip and the planar distance.  Kept private to the
// rasterisers until the engine's shared trigonometry and geometry modules
// take their place; the values follow the same tables and rules.
#include <cstdint>

namespace gvm_line_kit {

int32_t sin_deg(int32_t angle);
int32_t cos_deg(int32_t angle);
// 0x80000000 (most negative 32-bit value) at exactly 90 degrees.
int32_t tan_deg(int32_t angle);
// Bearing of the vector (dx east, dy north), 0..360, clockwise from north.
int32_t bearing_deg(int32_t dx, int32_t dy);
int32_t isqrt(int64_t n);
int32_t planar_distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Clips the segment to the rectangle (bounds included); 1 visible with the
// ends moved, 0 outside with the ends unchanged.  Products are 64-bit so
// far-away coordinates clip as well as near ones.
int clip_segment(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1,
                 int32_t left, int32_t top, int32_t right, int32_t bottom);

} // namespace gvm_line_kit
