// The projections of a view record in both directions, the visible point
// test, screen bounds of map rectangles and the perspective polyline.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/raster/surface.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/render/view/view_math.h"
#include "engine/render/view/view_record.h"

namespace {

// c x d / units, scaled down by 1024; a large offset is shifted first.
int64_t turn(int64_t d, int32_t sc, int32_t units) {
    // The sines and cosines are scaled by 1024. Example: d = 1000, sc = 512 and units = 10 give
    // 51200 >> 10 = 50 pixels. Shifting first keeps the product small but drops the offset's low
    // ten bits.
    if (std::llabs(d) > GVM_VIEW_SHIFT_LIMIT) return (d >> 10) * sc / units;
    return (sc * d / units) >> 10;
}

// The four terms of a turned map offset: a, b from dx; e, g from dy.
struct turned {
    int64_t a, b, e, g;
};

// Shared by the rotated projection and the ground mapping, which both use a - g as the offset
// across and e + b as the offset ahead. Units of 0 would divide by zero, so the record must be
// filled in before.
turned turn_offset(const gvm_view_record* v, int32_t x, int32_t y) {
    const int64_t dx = gvm_view_floor_offset(x, v->centre_x, v->units_x);
    const int64_t dy = gvm_view_floor_offset(y, v->centre_y, v->units_y);
    return {turn(dx, v->angle_cos, v->units_x), turn(dx, v->angle_sin, v->units_x), turn(dy, v->angle_cos, v->units_y),
            turn(dy, v->angle_sin, v->units_y)};
}

// Gives callers that ignore the -1 a point off the window: bounds 0..799 by 0..479 yield (1598,
// -479).
int32_t far_outside(const gvm_view_record* v, int32_t* sx, int32_t* sy) {
    *sx = gvm_view_sat32(2 * static_cast<int64_t>(v->right));
    *sy = gvm_view_sat32(static_cast<int64_t>(v->top) - v->bottom);
    return -1;
}

bool valid_mode(const gvm_view_record* v) {
    return v && v->mode >= GVM_VIEW_NORTH_UP && v->mode <= GVM_VIEW_PERSPECTIVE;
}

// Writes screen points into the caller's buffer by runs, never past either
// capacity.
struct run_writer {
    // A run is opened by its first point, so closing one with nothing after it leaves no empty run
    // behind. The lengths of the opened runs add up to used, and points needs room for two values
    // per point of capacity.
    const gvm_view_record* view;
    int32_t* points;
    int32_t capacity;
    uint16_t* lengths;
    uint16_t run_capacity;
    int32_t used = 0;
    uint16_t runs = 0;  // runs opened
    bool open = false;  // the last run takes more points
    bool full = false;

    bool add(int32_t u, int32_t v) {
        // An open run needs space for the point alone, a closed one also a free length entry. Once
        // full is set the polyline loop ends, keeping what was written so far.
        if (used >= capacity || (!open && runs >= run_capacity)) {
            full = true;
            return false;
        }
        if (!open) {
            lengths[runs++] = 0;
            open = true;
        }
        int32_t sx = 0, sy = 0;
        // The result is ignored on purpose of the count: a point with a zero divisor is stored at
        // the far outside position, not dropped.
        gvm_md_ground_to_screen(view, u, v, &sx, &sy);
        points[2 * used] = sx;
        points[2 * used + 1] = sy;
        ++used;
        ++lengths[runs - 1];
        return true;
    }
    void close() { open = false; }
};

// The point where segment (p, q) crosses the depth `near`.
gvm_point crossing(const gvm_point& p, const gvm_point& q, int32_t near) {
    // Linear interpolation in 64 bits. From (0, -10) to (20, 30) with near = 0: 10 * 20 / 40 = 5,
    // so the crossing is (5, 0). A segment of constant depth returns p's x instead of dividing by
    // zero.
    const int64_t dv = static_cast<int64_t>(q.y) - p.y;
    const int64_t du = static_cast<int64_t>(q.x) - p.x;
    const int64_t u = p.x + (dv == 0 ? 0 : (static_cast<int64_t>(near) - p.y) * du / dv);
    return {gvm_view_sat32(u), near};
}

}  // namespace

int32_t gvm_md_project_north_up(const gvm_view_record* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
    // The x offset is added and the y offset subtracted, because screen rows count downwards while
    // map y grows upwards.
    const int64_t dx = gvm_view_floor_offset(x, v->centre_x, v->units_x);
    const int64_t dy = gvm_view_floor_offset(y, v->centre_y, v->units_y);
    *sx = gvm_view_sat32(dx / v->units_x + v->screen_centre_x);
    *sy = gvm_view_sat32(v->screen_centre_y - dy / v->units_y);
    return 0;
}

int32_t gvm_md_project_rotated(const gvm_view_record* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
    // Example: with cosine 0 and sine 1024, a point 10 pixels' worth of units further along x has
    // b = 10 and the other terms 0, so it lands 10 rows above the screen centre.
    const turned t = turn_offset(v, x, y);
    *sx = gvm_view_sat32(v->screen_centre_x - t.g + t.a);
    *sy = gvm_view_sat32(v->screen_centre_y - t.e - t.b);
    return 0;
}

// The same turn as the rotated projection, but added to the ground origin and without flipping y,
// so gv grows with the distance ahead. This is the first half of the perspective projection;
// gvm_md_ground_to_screen is the second.
void gvm_md_map_to_ground(const gvm_view_record* v, int32_t x, int32_t y, int32_t* u, int32_t* gv) {
    const turned t = turn_offset(v, x, y);
    *u = gvm_view_sat32(v->ground_u - t.g + t.a);
    *gv = gvm_view_sat32(v->ground_v + t.e + t.b);
}

void gvm_md_map_to_ground_precise(const gvm_view_record* v, int32_t x, int32_t y, int32_t* u, int32_t* gv) {
    const double dx = static_cast<double>(gvm_view_floor_offset(x, v->centre_x, v->units_x));
    const double dy = static_cast<double>(gvm_view_floor_offset(y, v->centre_y, v->units_y));
    // Truncates once after summing instead of once per term. With dx = dy = 10, units of 10 and
    // sine and cosine 724, the integer version adds 0 + 0, while here 0.707 + 0.707 becomes 1.
    const double c = v->angle_cos, s = v->angle_sin;
    *u = gvm_view_trunc32(c * dx / v->units_x / 1024.0 - s * dy / v->units_y / 1024.0 + v->ground_u);
    *gv = gvm_view_trunc32(v->ground_v + c * dy / v->units_y / 1024.0 + s * dx / v->units_x / 1024.0);
}

// num is the height above the view axis and den the distance along it, both brought back from the
// 1024 scale. Example: tilt sine 0, cosine 1024, height 100, focal 500, u = 20 and gv = 50 give
// den = 100 and num = 50, so the point lies 100 columns right of the centre and 250 rows above
// centre_row.
int32_t gvm_md_ground_to_screen(const gvm_view_record* v, int32_t u, int32_t gv, int32_t* sx, int32_t* sy) {
    const int64_t ts = v->tilt_sin, tc = v->tilt_cos, h = v->camera_height, f = v->focal;
    const int64_t d = gv;
    int64_t num = 0, den = 0;
    if (std::llabs(d) > GVM_VIEW_SHIFT_LIMIT) {
        num = (d >> 10) * tc - ((ts * h) >> 10);
        den = ((tc * h) >> 10) + (d >> 10) * ts;
    } else {
        num = ((tc * d) >> 10) - ((ts * h) >> 10);
        den = ((tc * h) >> 10) + ((ts * d) >> 10);
    }
    // Only zero is caught here. Which depths may be passed in at all is for the caller to limit,
    // as gvm_md_project_perspective does with near_limit.
    if (den == 0) return far_outside(v, sx, sy);
    *sx = gvm_view_sat32(f * u / den + v->screen_centre_x);
    *sy = gvm_view_sat32(v->centre_row - f * num / den);
    return 0;
}

int32_t gvm_md_ground_to_screen_precise(const gvm_view_record* v, int32_t u, int32_t gv, int32_t* sx, int32_t* sy) {
    const double ts = v->tilt_sin, tc = v->tilt_cos, h = v->camera_height, f = v->focal;
    const double num = (tc * gv - ts * h) / 1024.0;
    const double den = (tc * h + ts * gv) / 1024.0;
    if (den == 0) return far_outside(v, sx, sy);
    const double w = 1.0 / den;
    *sx = gvm_view_sat32(static_cast<int64_t>(gvm_view_trunc32((f * u) * w)) + v->screen_centre_x);
    *sy = gvm_view_sat32(v->centre_row - static_cast<int64_t>(gvm_view_trunc32(f * w * num)));
    return 0;
}

int32_t gvm_md_project_perspective(const gvm_view_record* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
    int32_t u = 0, gv = 0;
    gvm_md_map_to_ground(v, x, y, &u, &gv);
    // Depths at the limit itself are refused too. The test has to precede the division, which
    // knows nothing of near_limit.
    if (gv <= v->near_limit) return far_outside(v, sx, sy);
    return gvm_md_ground_to_screen(v, u, gv, sx, sy);
}

int32_t gvm_md_project_perspective_precise(const gvm_view_record* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
    int32_t u = 0, gv = 0;
    gvm_md_map_to_ground_precise(v, x, y, &u, &gv);
    if (gv <= v->near_limit) return far_outside(v, sx, sy);
    return gvm_md_ground_to_screen_precise(v, u, gv, sx, sy);
}

int32_t gvm_md_project_point(const gvm_view_record* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
    // An invalid view leaves the outputs unwritten, so callers that ignore the result must
    // initialise them.
    if (!valid_mode(v)) return -1;
    if (v->mode == GVM_VIEW_NORTH_UP) return gvm_md_project_north_up(v, x, y, sx, sy);
    if (v->mode == GVM_VIEW_ROTATED) return gvm_md_project_rotated(v, x, y, sx, sy);
    return gvm_md_project_perspective(v, x, y, sx, sy);
}

int32_t gvm_md_project_point_precise(const gvm_view_record* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
    if (!valid_mode(v)) return -1;
    // Only the perspective view has a separate floating-point path; the flat modes share the
    // integer one.
    if (v->mode == GVM_VIEW_PERSPECTIVE) return gvm_md_project_perspective_precise(v, x, y, sx, sy);
    return gvm_md_project_point(v, x, y, sx, sy);
}

void gvm_md_unproject_north_up(const gvm_view_record* v, int32_t sx, int32_t sy, int32_t* x, int32_t* y) {
    *x = gvm_view_sat32(v->centre_x + static_cast<int64_t>(sx - v->screen_centre_x) * v->units_x);
    *y = gvm_view_sat32(v->centre_y + static_cast<int64_t>(v->screen_centre_y - sy) * v->units_y);
}

void gvm_md_unproject_rotated(const gvm_view_record* v, int32_t sx, int32_t sy, int32_t* x, int32_t* y) {
    const int64_t p = static_cast<int64_t>(sx) - v->screen_centre_x;
    const int64_t q = static_cast<int64_t>(v->screen_centre_y) - sy;
    const int64_t s = v->angle_sin, c = v->angle_cos;
    // The inverse turn, still scaled by 1024; adding 512 before the shift below rounds to the
    // nearest unit.
    const int64_t big_u = q * s + p * c, big_v = q * c - p * s;
    // The first form rounds the units before multiplying, which keeps the product smaller but is
    // coarser: 5000 units become 5 instead of 4.88, and units below 512 would become 0. Lowering
    // the threshold therefore costs accuracy.
    if (v->scale >= 2000000) {
        *x = gvm_view_sat32(v->centre_x + ((static_cast<int64_t>(v->units_x) + 512) >> 10) * big_u);
        *y = gvm_view_sat32(v->centre_y + ((static_cast<int64_t>(v->units_y) + 512) >> 10) * big_v);
    } else {
        *x = gvm_view_sat32(v->centre_x + ((big_u * v->units_x + 512) >> 10));
        *y = gvm_view_sat32(v->centre_y + ((big_v * v->units_y + 512) >> 10));
    }
}

int32_t gvm_md_unproject_perspective(const gvm_view_record* v, int32_t sx, int32_t sy, int32_t* x, int32_t* y) {
    const int64_t ts = v->tilt_sin, tc = v->tilt_cos, h = v->camera_height, f = v->focal;
    const int64_t r = static_cast<int64_t>(v->centre_row) - sy;
    // The depth's divisor is 0 on the horizon row and changes sign above it:
    // no ground point lies there.
    const int64_t den = tc * f - ts * r;
    if (den >= 0 || f == 0) return -1;
    int64_t depth = 0;
    // Large products use sines and divisor shifted by four bits alike, so the quotient keeps its
    // scale while the intermediate products stay smaller.
    if (std::llabs(h * r) > 2097152 || f * h > 2097152) {
        if ((den >> 4) == 0) return -1;
        depth = ((tc >> 4) * (h * r) + (ts >> 4) * (f * h)) / (den >> 4);
    } else {
        depth = ((ts * f + tc * r) * h) / den;
    }
    const int32_t gv = gvm_view_sat32(depth);
    // The shifted sum is the same distance along the view axis that the forward projection divides
    // by, so multiplying by it and dividing by the focal length undoes that step.
    const int64_t u = (((tc * h + ts * gv) >> 10) * (static_cast<int64_t>(sx) - v->screen_centre_x)) / f;
    int32_t gu = 0, gvv = 0;
    // The negated sine turns the ground point back about the ground origin; what remains is an
    // offset in pixels that the units convert to map distance.
    gvm_geo_rotate_point(v->ground_u, v->ground_v, -v->angle_sin, v->angle_cos, gvm_view_sat32(u), gv, &gu, &gvv);
    *x = gvm_view_sat32(v->centre_x + (static_cast<int64_t>(gu) - v->ground_u) * v->units_x);
    *y = gvm_view_sat32(v->centre_y + (static_cast<int64_t>(gvv) - v->ground_v) * v->units_y);
    return 0;
}

int32_t gvm_md_unproject_point(const gvm_view_record* v, int32_t sx, int32_t sy, int32_t* x, int32_t* y) {
    if (!valid_mode(v)) return -1;
    if (v->mode == GVM_VIEW_NORTH_UP) {
        gvm_md_unproject_north_up(v, sx, sy, x, y);
        return 0;
    }
    if (v->mode == GVM_VIEW_ROTATED) {
        gvm_md_unproject_rotated(v, sx, sy, x, y);
        return 0;
    }
    return gvm_md_unproject_perspective(v, sx, sy, x, y);
}

int32_t gvm_md_unproject_point_precise(const gvm_view_record* v, int32_t sx, int32_t sy, int32_t* x, int32_t* y) {
    return gvm_md_unproject_point(v, sx, sy, x, y);
}

int32_t gvm_md_project_visible_point(const gvm_view_record* v, const gvm_point* p, gvm_point* out) {
    if (!valid_mode(v) || !p || !out) return 0;
    // The box test in map units comes first and spares most of the work. In perspective it is not
    // sufficient, so the ground rectangle is tested as well. On 0 the output is left as it was.
    if (!gvm_geo_point_in_rect_pt(*p, v->visible)) return 0;
    if (v->mode != GVM_VIEW_PERSPECTIVE) {
        gvm_md_project_point(v, p->x, p->y, &out->x, &out->y);
        return 1;
    }
    int32_t u = 0, gv = 0;
    gvm_md_map_to_ground(v, p->x, p->y, &u, &gv);
    if (u < v->ground.left || u > v->ground.right || gv < v->ground.top || gv > v->ground.bottom) return 0;
    gvm_md_ground_to_screen(v, u, gv, &out->x, &out->y);
    return 1;
}

void gvm_md_project_rect_bounds(const gvm_view_record* v, const gvm_rect* map, gvm_rect* out) {
    if (!valid_mode(v) || !map || !out) return;
    // Starts inverted, so the first point taken sets all four sides.
    gvm_rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const auto take = [&box](int32_t x, int32_t y) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
    };
    const int32_t outline[10] = {map->left,   map->top,   map->left, map->bottom, map->right,
                                 map->bottom, map->right, map->top,  map->left,   map->top};
    if (v->mode != GVM_VIEW_PERSPECTIVE) {
        // The fifth outline point repeats the first and is needed only for the closed polyline
        // below. In the flat modes straight edges stay straight, so the corners alone give the
        // bounds.
        for (int i = 0; i < 4; ++i) {
            int32_t sx = 0, sy = 0;
            gvm_md_project_point(v, outline[2 * i], outline[2 * i + 1], &sx, &sy);
            take(sx, sy);
        }
        *out = box;
        return;
    }
    int32_t screen[20];
    uint16_t lengths[5];
    uint16_t runs = 5;
    // Going through the polyline cuts the outline at the near depth; projecting corners singly
    // would mix far outside positions into the bounds.
    gvm_md_project_polyline_perspective(v, nullptr, outline, 5, 0, screen, 10, lengths, &runs);
    int32_t n = 0;
    for (uint16_t r = 0; r < runs; ++r) n += lengths[r];
    if (n == 0) {
        *out = *map;
        return;
    }
    for (int32_t i = 0; i < n; ++i) take(screen[2 * i], screen[2 * i + 1]);
    *out = box;
}

// Cuts the line at the near depth into separate runs. Depths -10, 30, 40, -20, 50 with near = 0
// give a first run of crossing, 30, 40, crossing and a second of crossing, 50: lengths 4 and 2,
// result 2.
int16_t gvm_md_project_polyline_perspective(const gvm_view_record* v, const gvm_mdb_block* block, const void* points,
                                            int16_t count, uint16_t encoded, int32_t* out_points,
                                            int32_t point_capacity, uint16_t* run_lengths, uint16_t* run_count) {
    if (!run_count) return 0;
    // The count is the capacity on entry and the number of runs on return. It is read before being
    // cleared, so every refusal below reports zero runs.
    const uint16_t run_capacity = *run_count;
    *run_count = 0;
    if (!v || v->mode != GVM_VIEW_PERSPECTIVE || count < 2 || !points || !out_points || !run_lengths) return 0;
    if (encoded && !block) return 0;
    const auto ground = [&](int32_t i) {
        int32_t x = 0, y = 0;
        if (encoded) {
            const auto* p = static_cast<const uint16_t*>(points);
            gvm_mdb_decode_point(block, p[2 * i], p[2 * i + 1], &x, &y);
        } else {
            const auto* p = static_cast<const int32_t*>(points);
            x = p[2 * i];
            y = p[2 * i + 1];
        }
        gvm_point g{};
        gvm_md_map_to_ground(v, x, y, &g.x, &g.y);
        return g;
    };
    const int32_t near = v->ground.top;
    run_writer out{v, out_points, point_capacity, run_lengths, run_capacity};
    int32_t i = 0;
    gvm_point gi = ground(0);
    // Skips the leading points that lie before the near depth; a line that never reaches it yields
    // no runs.
    while (gi.y < near) {
        if (++i >= count) return 0;
        gi = ground(i);
    }
    if (i > 0) {
        const gvm_point c = crossing(ground(i - 1), gi, near);
        out.add(c.x, c.y);
    }
    out.add(gi.x, gi.y);
    gvm_point prev = gi;
    for (int32_t j = i + 1; j < count && !out.full; ++j) {
        const gvm_point gj = ground(j);
        if (prev.y <= near) {
            if (gj.y > near) out.add(gj.x, gj.y);
        } else if (gj.y < near) {
            const gvm_point c = crossing(prev, gj, near);
            out.add(c.x, c.y);
            out.close();
            if (out.runs >= run_capacity) break;
            int32_t k = j + 1;
            gvm_point gk{};
            for (; k < count; ++k) {
                gk = ground(k);
                if (gk.y >= near) break;
            }
            // The rest of the line stays before the near depth, so the run closed above was the
            // last one.
            if (k >= count) break;
            const gvm_point ck = crossing(ground(k - 1), gk, near);
            out.add(ck.x, ck.y);
            out.add(gk.x, gk.y);
            // The points up to k are dealt with; the loop's increment then goes on with the one
            // after it.
            j = k;
            prev = gk;
            continue;
        } else {
            out.add(gj.x, gj.y);
        }
        prev = gj;
    }
    uint16_t filled = 0;
    for (uint16_t r = 0; r < out.runs; ++r)
        if (run_lengths[r] > 0) ++filled;
    *run_count = filled;
    return static_cast<int16_t>(filled);
}

// Shifts the window by the distance between the projected centre and the screen centre, keeping
// its size. With a window 0..799, screen centre 400 and the map centre projected to column 500, it
// spans 100..899.
void gvm_md_window_rect(gvm_rect* out, int32_t centre_x, int32_t centre_y, const gvm_view_record* view,
                        const gvm_screen_rect_record* screen) {
    int32_t px = 0, py = 0;
    gvm_md_project_point(view, centre_x, centre_y, &px, &py);
    out->left = gvm_view_sat32(static_cast<int64_t>(screen->left) - screen->centre_x + px);
    out->top = gvm_view_sat32(static_cast<int64_t>(screen->top) - screen->centre_y + py);
    out->right = gvm_view_sat32(static_cast<int64_t>(out->left) + (screen->right - screen->left));
    out->bottom = gvm_view_sat32(static_cast<int64_t>(out->top) + (screen->bottom - screen->top));
}

// Unlike gvm_md_window_rect, the size comes from the surface slot, and the corner is the bare
// shift of the projected centre from the screen centre, without the window's own left and top.
void gvm_md_surface_offset_rect(gvm_rect* out, int32_t centre_x, int32_t centre_y, const gvm_view_record* view,
                                const gvm_screen_rect_record* screen, int slot) {
    int32_t px = 0, py = 0;
    gvm_md_project_point(view, centre_x, centre_y, &px, &py);
    gvm_rect16 s{};
    gvm_gdi_get_surface_rect(&s, slot);
    const int32_t dx = px - screen->centre_x, dy = py - screen->centre_y;
    *out = {dx, dy, dx + s.right - s.left, dy + s.bottom - s.top};
}
