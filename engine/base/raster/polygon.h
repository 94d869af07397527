#pragma once
// Filled and outlined polygons on the surface slots: a four-pass
// Sutherland-Hodgman clipper, the edge-table scan-line filler (even-odd rule),
// the convex filler, and the shapes built on them (boxes, wide lines,
// circles).  Points are i32 pairs x0, y0, x1, y1, ...
#include <cstdint>

#include "engine/base/raster/surface.h"

// The borders along which a caller cut a polygon out of a larger one.  An
// outline edge lying on one of them is drawn 1 pixel wide in the fill colour,
// so the cut does not show as an outline.
struct gvm_gdi_polygon_seam {
    int32_t x_a;
    int32_t x_b;
    int32_t y_a;
    int32_t y_b;
};

// Clips to [xmin, xmax] x [ymin, ymax], borders inside, into out (capacity
// i32 words).  Returns the point count of the closed result (last point =
// first), 0 when the polygon vanishes or does not fit.
int gvm_geo_clip_polygon(int xmin, int ymin, int xmax, int ymax, int count, const int32_t* points, int capacity,
                         int32_t* out);
void gvm_geo_cross_horizontal_line(int y, int px, int py, int qx, int qy, int* out_x, int* out_y);
void gvm_geo_cross_vertical_line(int x, int px, int py, int qx, int qy, int* out_x, int* out_y);

// The clipper's inside tests: a value against a border (`at_most` chooses
// <= or >=), and the two-bit code first-inside * 2 + second-inside of an
// edge.  With `border_inside` 0 a value on the border counts as outside.
int gvm_geo_inside_border(int value, int border, int at_most);
int gvm_geo_inside_border_strict(int value, int border, int at_most);
int gvm_geo_edge_inside_code(int a, int b, int border, int at_most);
int gvm_geo_edge_inside_code_strict(int a, int b, int border, int at_most);

// Fill colour 0xFFFFFFFF: no fill; outline colour negative (as i32): no
// outline; a pattern (pointer set, both sizes >= 1) fills instead of the fill
// colour.  The seam, when given, says along which borders the caller cut.
void gvm_gdi_fill_polygon(const int32_t* points, int count, uint32_t outline_colour, int outline_width,
                          uint32_t fill_colour, int pattern_width, int pattern_height, const uint16_t* pattern,
                          int slot, const gvm_gdi_polygon_seam* seam = nullptr);
void gvm_gdi_fill_polygon_plain(const int32_t* points, int count, uint32_t outline_colour, int outline_width,
                                uint32_t fill_colour, int slot);
void gvm_gdi_fill_convex_polygon(const int32_t* points, int count, uint32_t outline_colour, int outline_width,
                                 uint32_t fill_colour, int alternate, int slot);
void gvm_gdi_draw_box(int x0, int y0, int x1, int y1, int outline_width, uint32_t outline_colour, uint32_t fill_colour,
                      int slot);
void gvm_gdi_draw_wide_line(int x0, int y0, int x1, int y1, uint32_t outline_colour, uint32_t fill_colour,
                            int outline_width, int line_width, int slot);
void gvm_gdi_draw_circle(int cx, int cy, int radius, uint32_t outline_colour, uint32_t fill_colour, int outline_width,
                         int slot);

// The single work area: 0 after taking it, -1 when it is in use.
int gvm_gdi_acquire_work_area(gvm_gdi_surface_table* table);
void gvm_gdi_release_work_area(gvm_gdi_surface_table* table, int index);

// Scan-line workers over the work area (points already clipped).
void gvm_gdi_build_edge_table(const int32_t* points, int count, gvm_gdi_polygon_work_area& work);
void gvm_gdi_activate_edges(int y, gvm_gdi_polygon_work_area& work);
void gvm_gdi_fill_edge_spans(int y, uint32_t colour, const gvm_gdi_polygon_work_area& work,
                             const gvm_gdi_surface_slot& s);
void gvm_gdi_step_active_edges(gvm_gdi_polygon_work_area& work);
void gvm_gdi_sort_active_edges(gvm_gdi_polygon_work_area& work);
void gvm_gdi_scan_fill(const int32_t* points, int count, uint32_t colour, gvm_gdi_polygon_work_area& work,
                       const gvm_gdi_surface_slot& s);

// Convex workers.
void gvm_gdi_walk_convex_edge(int x0, int y0, int x1, int y1, int column, int skip, int* position);
void gvm_gdi_fill_convex_spans(const int32_t* points, int n, uint32_t colour, const gvm_gdi_surface_slot& s);

// Wide-line corner steps.
void gvm_gdi_offset_end_point(int x0, int y0, int x1, int y1, int h, int* out_x, int* out_y);
void gvm_gdi_mirror_corner(int ax, int ay, int ex, int ey, int h, int* out_x, int* out_y);
