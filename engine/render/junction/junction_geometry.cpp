// Geometry the junction views share: cutting a link at the car, trimming
// the route short of the destination, the arrow head's pose from the last
// points drawn and the head itself, and the edge test of the clipping
// rectangle.
#include <cstdlib>
#include <cstring>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/line_raster.h"
#include "engine/render/junction/junction_view.h"
#include "engine/render/style/draw_utils.h"
#include "engine/render/view/view_record.h"

namespace {

constexpr uint32_t k_no_pen = 0xFFFFFFFFu;

gvm_point* as_points(int32_t* p) { return reinterpret_cast<gvm_point*>(p); }

// The foot of (x, y) on the polyline and its segment; false when the
// segment is not one of 0..count-2.
bool foot_of(int32_t x, int32_t y, int32_t count, int32_t* points, gvm_point* foot, int32_t* s) {
    if (!points || count < 2) return false;
    if (gvm_geo_nearest_point_on_polyline(count, as_points(points), gvm_point{x, y}, foot, s) != 0) return false;
    return *s >= 0 && *s <= count - 2;
}

// Keeps the foot and the points after segment s (count - s points).
int32_t keep_after(int32_t count, int32_t* points, int32_t s, gvm_point foot) {
    const int32_t n = count - s;
    std::memmove(points + 2, points + 2 * (s + 1), sizeof(int32_t) * 2 * static_cast<size_t>(n - 1));
    points[0] = foot.x;
    points[1] = foot.y;
    return n;
}

// Keeps points 0..s and the foot (s + 2 points).
int32_t keep_before(int32_t* points, int32_t s, gvm_point foot) {
    points[2 * (s + 1)] = foot.x;
    points[2 * (s + 1) + 1] = foot.y;
    return s + 2;
}

int32_t towards_value(int32_t from, int32_t to, int32_t step) { return to >= from ? from + step : from - step; }

}  // namespace

int32_t gvm_md_cut_polyline_at_point(int32_t x, int32_t y, int32_t towards, int32_t count, int32_t* points) {
    gvm_point foot{};
    int32_t s = 0;
    if (!foot_of(x, y, count, points, &foot, &s)) return -1;
    return towards ? keep_after(count, points, s, foot) : keep_before(points, s, foot);
}

int32_t gvm_md_trim_route_at_destination(const gvm_view_record* view, int32_t x, int32_t y, int32_t away,
                                         int32_t margin, int32_t count, int32_t* points) {
    gvm_point foot{};
    int32_t s = 0;
    if (!view || !foot_of(x, y, count, points, &foot, &s)) return -1;
    const gvm_point a{points[2 * s], points[2 * s + 1]};
    const gvm_point b{points[2 * s + 2], points[2 * s + 3]};
    const auto bearing = static_cast<int16_t>(gvm_geo_bearing_deg(std::abs(b.x - a.x), std::abs(b.y - a.y)));
    const int32_t mx = static_cast<int32_t>((int64_t{view->units_x} * margin * gvm_geo_sin_deg(bearing)) >> 10);
    const int32_t my = static_cast<int32_t>((int64_t{view->units_y} * margin * gvm_geo_cos_deg(bearing)) >> 10);
    const auto clear_of = [&](const gvm_point& p) {
        return std::abs(p.x - foot.x) >= mx && std::abs(p.y - foot.y) >= my;
    };
    // The foot moves the margin towards the segment's other end, when the
    // segment leaves room for it; else the route ends at that end.
    if (away) {
        if (clear_of(a))
            return keep_before(points, s, {towards_value(foot.x, a.x, mx), towards_value(foot.y, a.y, my)});
        return s + 1;
    }
    if (clear_of(b))
        return keep_after(count, points, s, {towards_value(foot.x, b.x, mx), towards_value(foot.y, b.y, my)});
    const int32_t n = count - s - 1;
    std::memmove(points, points + 2 * (s + 1), sizeof(int32_t) * 2 * static_cast<size_t>(n));
    return n;
}

void gvm_md_junction_arrow_pose(const gvm_sample_ring* ring, int32_t* x, int32_t* y, int32_t* angle) {
    *angle = -1;
    if (!ring || ring->count < 2) return;
    gvm_screen_point last{}, before{};
    if (gvm_md_ring_get(ring, ring->count - 1, &last) != 0 || gvm_md_ring_get(ring, ring->count - 2, &before) != 0)
        return;
    *x = last.x;
    *y = last.y;
    if (last.x == before.x && last.y == before.y) {
        *angle = 90;
        return;
    }
    int32_t a = gvm_geo_bearing_deg(last.y - before.y, last.x - before.x);
    if (a < 0) a += 360;
    *angle = a;
}

void gvm_md_draw_junction_arrow_head(int16_t length, int16_t width, int32_t x, int32_t y, uint32_t colour,
                                     const gvm_view_record*, int32_t angle, int16_t slot) {
    const int32_t half = width / 2;
    int32_t pts[8] = {x + length, y, x, y - half, x, y + half, 0, 0};
    if (angle < 0) angle += 360;
    if (angle % 360 != 0) {
        const auto a = static_cast<int16_t>(angle % 360);
        const int32_t sn = gvm_geo_sin_deg(a), cs = gvm_geo_cos_deg(a);
        for (int i = 0; i < 3; ++i)
            gvm_geo_rotate_point(x, y, sn, cs, pts[2 * i], pts[2 * i + 1], &pts[2 * i], &pts[2 * i + 1]);
    }
    pts[6] = pts[0];
    pts[7] = pts[1];
    gvm_gdi_set_draw_style(k_no_pen, colour, 0, slot);
    gvm_gdi_draw_polygon(pts, 4, slot);
}

int32_t gvm_md_point_on_rect_edge(const gvm_point& p, const gvm_rect& r) {
    return p.x == r.left || p.x == r.right || p.y == r.top || p.y == r.bottom ? 1 : 0;
}
