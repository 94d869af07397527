#pragma once
// Screen and map coordinate conversion for the map screens, which keep no
// view records: they describe the view by the values they hand the redraw,
// and every call builds a temporary view record from them (with the view
// state's field of view and trim).  Building a perspective record also sets
// the view state's 3D detail level and size bands.
#include <cstdint>

#include "engine/render/view/view_record.h"

// The view as twelve values, in the redraw's order.
struct gvm_md_view_args {
    int32_t centre_x;  // map units
    int32_t centre_y;
    int32_t left;  // pixels, bounds included
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t screen_x;  // where the centre is drawn; low 16 bits used
    int32_t screen_y;
    int32_t scale;
    uint16_t perspective;  // 1 with a tilt above 0: the perspective view
    int16_t tilt;
    int16_t angle;
};

// The temporary view record of the arguments.
void gvm_md_view_of_args(const gvm_md_view_args* args, gvm_view_record* out);

int32_t gvm_md_screen_to_world(const gvm_md_view_args* args, int16_t sx, int16_t sy, int32_t* x, int32_t* y);
int32_t gvm_md_screen_to_world_precise(const gvm_md_view_args* args, int16_t sx, int16_t sy, int32_t* x, int32_t* y);
// The pixel cut to 16 bits; -1 for a perspective point behind the camera.
int32_t gvm_md_world_to_screen(const gvm_md_view_args* args, int32_t x, int32_t y, int16_t* sx, int16_t* sy);
int32_t gvm_md_world_to_screen_precise(const gvm_md_view_args* args, int32_t x, int32_t y, int16_t* sx, int16_t* sy);
// 0 with the screen segment (clipped to the rectangle in flat views, cut at
// the near depth in the perspective view), or -1 when nothing of it is
// visible (outputs 0).
int32_t gvm_md_project_segment(const gvm_md_view_args* args, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                               int32_t* sax, int32_t* say, int32_t* sbx, int32_t* sby);

// With a record a layer callback received.
int32_t gvm_md_view_world_to_screen(const gvm_view_record* view, int32_t x, int32_t y, int16_t* sx, int16_t* sy);
// 1 with the ends moved onto the rectangle, 0 when nothing of it is inside.
int32_t gvm_md_clip_segment(double* x0, double* y0, double* x1, double* y1, double xmin, double ymin, double xmax,
                            double ymax);
// Draws a polyline of screen points (i32 pairs) on the slot with the canvas
// pen: colour and outline colour 0x00BBGGRR (outline -1 none).  0.
int32_t gvm_md_draw_screen_polyline(uint32_t colour, int32_t outline_colour, int16_t width, int16_t outline_width,
                                    const int32_t* points, int32_t count, int16_t slot);
