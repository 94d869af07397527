#pragma once
#include <cstdint>

#include "engine/base/records/types.h"

// Planar geometry on map points or pixels: rectangle tests, Liang-Barsky
// clipping (integer clip parameters in 1/1024 of the segment), feet of
// perpendiculars, distances to segments and polylines, rotation by the
// 1024-scaled sine and cosine, segment intersections, the polygon
// half-plane clip and point-in-polygon.  Rectangles include their bounds
// unless a function says strictly.

int32_t gvm_geo_point_in_rect_pt(const gvm_point& p, const gvm_rect& r);
int32_t gvm_geo_point_in_rect(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t gvm_geo_point_in_rect_strict(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t gvm_geo_rects_overlap(const gvm_rect& a, const gvm_rect& b);
// 1 when a lies inside b.
int32_t gvm_geo_rect_inside_rect(const gvm_rect& a, const gvm_rect& b);

// One Liang-Barsky boundary test; 0 rejects the segment.
int32_t gvm_geo_clip_test(int32_t p, int32_t q, int32_t* t0, int32_t* t1);
// 1 with the ends moved onto the rectangle, 0 (ends unchanged) when
// nothing of the segment is inside.
int32_t gvm_geo_clip_segment(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t left, int32_t top,
                             int32_t right, int32_t bottom);
int32_t gvm_geo_clip_test_double(double p, double q, double* t0, double* t1);
int32_t gvm_geo_clip_segment_double(double* x0, double* y0, double* x1, double* y1, double xmin, double ymin,
                                    double xmax, double ymax);

// The first visible run of the polyline, cut at the rectangle.  *count
// brings the capacity of out and returns the number written.  Returns the
// index to continue from, 0 when the polyline is done, -1 on failure.
int32_t gvm_geo_clip_polyline(const gvm_point* points, int32_t count, const gvm_rect& r, gvm_point* out,
                              int32_t* count_io);

// Foot of the perpendicular from P on segment AB: 1 for an end point (or an
// axis-parallel segment), 2 for an interior foot.
int32_t gvm_geo_project_point_to_segment(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py,
                                         int32_t* out_x, int32_t* out_y);
// 0, or -1 when count < 1.  A one-point polyline gives that point, index 0.
int32_t gvm_geo_nearest_point_on_polyline(int32_t count, const gvm_point* points, const gvm_point& p, gvm_point* foot,
                                          int32_t* segment);
double gvm_geo_point_segment_distance_double(double px, double py, double ax, double ay, double bx, double by);
int32_t gvm_geo_point_polyline_distance(int32_t x, int32_t y, int32_t threshold, const gvm_point* points,
                                        int32_t count);

void gvm_geo_rotate_point(int32_t cx, int32_t cy, int32_t sin, int32_t cos, int32_t x, int32_t y, int32_t* out_x,
                          int32_t* out_y);
void gvm_geo_rotate_rect_bounds(int32_t cx, int32_t cy, int32_t sin, int32_t cos, gvm_rect* r);

// 1 when segments (1,2) and (3,4) meet.
int32_t gvm_geo_segments_intersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                                   int32_t y4);
// 1 when segment (3,4) crosses the inside of segment (1,2).
int32_t gvm_geo_segments_cross_double(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                      double y4);
int32_t gvm_geo_segment_intersects_rect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x0,
                                        int32_t y0, int32_t x1, int32_t y1);
// The point at distance |d| from (x1, y1) on the line through (x2, y2):
// towards it when d >= 1, away from it otherwise.
void gvm_geo_point_along_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t d, int32_t* out_x,
                              int32_t* out_y);

// Sutherland-Hodgman against the line y = c: inside is v >= c (mode 0) or
// v <= c (mode not 0).
int32_t gvm_geo_inside_half_plane(int32_t c, int32_t v, int32_t mode);
int32_t gvm_geo_classify_edge_y(int32_t c, int32_t ya, int32_t yb, int32_t mode);
void gvm_geo_cross_line_y(int32_t c, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t* out_x, int32_t* out_y);
// One pass against y >= c over a closed ring; out must hold 2 x count
// points.  Returns the output count (slot 0 closes the ring); 1 when no
// point is inside.
int32_t gvm_geo_clip_polygon_y(int32_t c, int32_t count, const gvm_point* points, gvm_point* out);

// 0 outside, 1 inside, 2 on a vertical edge.
int32_t gvm_geo_point_in_polygon(int32_t x, int32_t y, int32_t count, const gvm_point* points);
// -1 fewer than 4 ring points, 3 an edge crossing, 1 a polygon point in the
// rectangle, 2 the rectangle inside the polygon, 0 apart.
int32_t gvm_geo_rect_polygon_relation(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t count,
                                      const gvm_point* points);
