#pragma once
// Parallel offset of a screen polyline and Douglas-Peucker simplification
// in place, in integer screen coordinates.  A positive distance shifts to
// the left of the direction of travel in a y-up frame (the right-hand side
// on a y-down screen).
#include "engine/base/records/types.h"

#include <cstdint>

void gvm_geo_local_offset_point(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t u, int32_t w, gvm_point* out);
void gvm_geo_offset_segment(int32_t w, int32_t x1, int32_t y1, int32_t x2, int32_t y2, gvm_point* a, gvm_point* b);
int gvm_geo_segments_touch(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                           int32_t y4);
// -1 with the point, 1 parallel without a common point, 0 degenerate.
int gvm_geo_line_intersection(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                              int32_t y4, gvm_point* out);
int gvm_geo_segment_intersection_point(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                                       int32_t x4, int32_t y4, gvm_point* out);
// out must hold 2 x count - 2 points.
int gvm_geo_offset_polyline(int32_t w, const gvm_point* points, int32_t count, gvm_point* out, int32_t* out_count);
void gvm_geo_append_point(gvm_point* points, int32_t* count, int32_t index);
void gvm_geo_farthest_point(const gvm_point* points, int32_t i, int32_t j, int32_t* out_index, int32_t* out_value);
int32_t gvm_geo_simplify_range(gvm_point* points, int32_t* count, int32_t tolerance, int32_t i, int32_t j);
int gvm_geo_simplify_polyline(gvm_point* points, int32_t* count, int32_t tolerance);
