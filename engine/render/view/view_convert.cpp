// Screen and map coordinate conversion for views described by their
// redraw arguments, and the screens' own lines on the map surfaces.
#include "engine/render/view/view_convert.h"

#include <vector>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/raster/canvas.h"
#include "engine/base/raster/line_raster.h"
#include "engine/base/raster/surface.h"
#include "engine/render/view/view_math.h"
#include "engine/render/view/view_state.h"

namespace {

// Converts between pixels and map coordinates by building a view record from the caller's values
// on each call and passing it to the projection routines. Single points share one helper that
// narrows the result to 16 bits; segments are cut in ground space for perspective views and in
// pixels for flat ones. Polyline drawing takes another path: it works on the current view state's
// canvas and changes its size, clip and pen.
int32_t to_screen(int32_t (*project)(const gvm_view_record*, int32_t, int32_t, int32_t*, int32_t*),
                  const gvm_view_record* view, int32_t x, int32_t y, int16_t* sx, int16_t* sy) {
    int32_t px = 0, py = 0;
    const int32_t r = project(view, x, y, &px, &py);
    // In a flat view a nonzero result leaves the outputs untouched. In perspective the pixel is
    // written even then, so the return value decides whether it counts.
    if (r == 0 || view->mode == GVM_VIEW_PERSPECTIVE) {
        *sx = static_cast<int16_t>(px);
        *sy = static_cast<int16_t>(py);
    }
    return r;
}

}  // namespace

void gvm_md_view_of_args(const gvm_md_view_args* a, gvm_view_record* out) {
    *out = {};
    const gvm_screen_rect_record screen{
        a->left, a->top, a->right, a->bottom, static_cast<int16_t>(a->screen_x), static_cast<int16_t>(a->screen_y)};
    // The builder reports the mode here as well; it is dropped because the record holds the same
    // value.
    uint16_t mode = 0;
    gvm_md_build_view_record(a->centre_x, a->centre_y, &screen, a->scale, a->angle, a->perspective, a->tilt, out,
                             &mode);
}

int32_t gvm_md_screen_to_world(const gvm_md_view_args* args, int16_t sx, int16_t sy, int32_t* x, int32_t* y) {
    gvm_view_record v;
    gvm_md_view_of_args(args, &v);
    return gvm_md_unproject_point(&v, sx, sy, x, y);
}

int32_t gvm_md_screen_to_world_precise(const gvm_md_view_args* args, int16_t sx, int16_t sy, int32_t* x, int32_t* y) {
    gvm_view_record v;
    gvm_md_view_of_args(args, &v);
    return gvm_md_unproject_point_precise(&v, sx, sy, x, y);
}

int32_t gvm_md_world_to_screen(const gvm_md_view_args* args, int32_t x, int32_t y, int16_t* sx, int16_t* sy) {
    gvm_view_record v;
    gvm_md_view_of_args(args, &v);
    return to_screen(gvm_md_project_point, &v, x, y, sx, sy);
}

int32_t gvm_md_world_to_screen_precise(const gvm_md_view_args* args, int32_t x, int32_t y, int16_t* sx, int16_t* sy) {
    gvm_view_record v;
    gvm_md_view_of_args(args, &v);
    return to_screen(gvm_md_project_point_precise, &v, x, y, sx, sy);
}

int32_t gvm_md_view_world_to_screen(const gvm_view_record* view, int32_t x, int32_t y, int16_t* sx, int16_t* sy) {
    // Without a record the outputs stay as the caller left them.
    if (!view) return -1;
    return to_screen(gvm_md_project_point_precise, view, x, y, sx, sy);
}

int32_t gvm_md_project_segment(const gvm_md_view_args* args, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                               int32_t* sax, int32_t* say, int32_t* sbx, int32_t* sby) {
    *sax = *say = *sbx = *sby = 0;
    gvm_view_record v;
    gvm_md_view_of_args(args, &v);
    if (v.mode == GVM_VIEW_PERSPECTIVE) {
        gvm_point a{}, b{};
        gvm_md_map_to_ground(&v, ax, ay, &a.x, &a.y);
        gvm_md_map_to_ground(&v, bx, by, &b.x, &b.y);
        // In the ground rectangle, top is the near depth, which belongs to the bottom of the
        // picture.
        const int32_t near = v.ground.top;
        // Rejection looks at depth alone: a segment beyond the near depth but off to one side
        // still returns 0, with pixels that may lie outside the rectangle.
        if (a.y < near && b.y < near) return -1;
        // The same formula whichever end moves onto the near depth.
        const auto cut = [&](gvm_point* end) {
            // dv is not 0 here, because the cut runs when exactly one end is nearer than the near
            // depth.
            const int64_t dv = static_cast<int64_t>(b.y) - a.y;
            // From (0, 50) to (100, 150) with near 100, u is 0 + 50 * 100 / 100 = 50, so the end
            // moves to (50, 100).
            const int64_t u = a.x + (static_cast<int64_t>(near) - a.y) * (static_cast<int64_t>(b.x) - a.x) / dv;
            *end = {gvm_view_sat32(u), near};
        };
        if (a.y < near)
            cut(&a);
        else if (b.y < near)
            cut(&b);
        gvm_md_ground_to_screen(&v, a.x, a.y, sax, say);
        gvm_md_ground_to_screen(&v, b.x, b.y, sbx, sby);
        return 0;
    }
    int32_t px = 0, py = 0, qx = 0, qy = 0;
    gvm_md_project_point(&v, ax, ay, &px, &py);
    gvm_md_project_point(&v, bx, by, &qx, &qy);
    // Clipping in doubles keeps the fraction of a moved end until the final truncation.
    double x0 = px, y0 = py, x1 = qx, y1 = qy;
    // The outputs still hold the zeros set at the start when this returns -1.
    if (!gvm_geo_clip_segment_double(&x0, &y0, &x1, &y1, v.left, v.top, v.right, v.bottom)) return -1;
    *sax = gvm_view_trunc32(x0);
    *say = gvm_view_trunc32(y0);
    *sbx = gvm_view_trunc32(x1);
    *sby = gvm_view_trunc32(y1);
    return 0;
}

int32_t gvm_md_clip_segment(double* x0, double* y0, double* x1, double* y1, double xmin, double ymin, double xmax,
                            double ymax) {
    return gvm_geo_clip_segment_double(x0, y0, x1, y1, xmin, ymin, xmax, ymax) ? 1 : 0;
}

int32_t gvm_md_draw_screen_polyline(uint32_t colour, int32_t outline_colour, int16_t width, int16_t outline_width,
                                    const int32_t* points, int32_t count, int16_t slot) {
    gvm_view_state* st = gvm_md_current_view_state();
    // Having nothing to draw also returns 0, so the result does not tell whether a line was drawn.
    if (!st || !points || count < 2) return 0;
    gvm_canvas* c = &st->canvas;
    gvm_rect16 r{};
    gvm_gdi_get_surface_rect(&r, slot);
    // The surface rectangle includes its last column and row: left 0 and right 799 give a width of
    // 800.
    const uint32_t w = static_cast<uint32_t>(r.right - r.left + 1), h = static_cast<uint32_t>(r.bottom - r.top + 1);
    gvm_gdi_canvas_set_size(c, w, h);
    gvm_gdi_canvas_set_clip(c, 0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h));
    gvm_gdi_canvas_set_pen_rgb(c, colour, width, 0, outline_colour, outline_width);
    std::vector<gvm_screen_point> pts(static_cast<size_t>(count));
    // Point i takes values 2i and 2i + 1, so points must hold 2 * count integers.
    for (int32_t i = 0; i < count; ++i) pts[static_cast<size_t>(i)] = {points[2 * i], points[2 * i + 1]};
    gvm_gdi_canvas_draw_polyline(c, slot, pts.data(), count, 0);
    return 0;
}
