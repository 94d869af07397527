// Thick polylines: one cross-section run per Bresenham step, widened by the
// slope, trimmed square under round caps at the ends.
#include "engine/base/raster/line_raster.h"

#include "engine/base/raster/gdi.h"

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Target and style shared by the runs of one segment, so that plain and shaded lines go through
// the same draw_segment code.
struct SegmentPen {
    gvm_canvas* c;
    uint16_t* px;
    int32_t style;  // 0 plain, 1..3 shaded
};

// In perspective each end takes the width of its own row, so the two caps of one segment can
// differ in size.
int32_t cap_width(const gvm_canvas* c, gvm_screen_point p) {
    return c->perspective ? gvm_canvas_row_width(c, p.y) : c->pen_width;
}

void full_run(const SegmentPen& s, int32_t x, int32_t y, int32_t orientation, int32_t w, int32_t coverage) {
    if (s.style == 0)
        gvm_gdi_canvas_run(s.c, s.px, x, y, orientation, w);
    else
        gvm_gdi_canvas_run_shaded(s.c, s.px, s.style, x, y, orientation, w, coverage);
}

void part_run(const SegmentPen& s, int32_t x, int32_t y, int32_t orientation, int32_t w, int32_t coverage, int32_t part,
              int64_t count) {
    if (s.style == 0)
        gvm_gdi_canvas_run_part(s.c, s.px, 0, x, y, orientation, w, 0, part, count);
    else
        gvm_gdi_canvas_run_shaded_part(s.c, s.px, s.style, x, y, orientation, w, coverage, part, count);
}

// The run of one step near an end: shortened so that the body ends on the
// line through the end point perpendicular to the segment.  Returns false
// when the run lies wholly beyond that line.
bool trimmed_count(int64_t h, int64_t tau, int64_t m, bool before_end, int64_t w, int64_t& count) {
    // Here count is what is cut off the run, and h + tau + m is the distance from the trimmed side
    // of the run to the cut. With w = 10, h = 5, tau = 2 and m = 1, a step past the end point
    // loses 8 pixels and one the same distance inside loses 2. With tau = 4 and m = 2 the first
    // sum is 11, more than the run holds, so the step is skipped.
    if (before_end) {
        count = h + tau + m;
        return count <= w;
    }
    count = std::max<int64_t>(0, h - tau - m);
    return true;
}

// Draws caps first, then the body, then arrows. Returns 0 with nothing drawn when the clip box is
// empty or the segment misses it. Equal end points count as vertical and give caps without body
// runs.
int draw_segment(const SegmentPen& s, gvm_screen_point a, gvm_screen_point b, int32_t continuation,
                 int32_t arrow_direction) {
    gvm_canvas* c = s.c;
    const gvm_clip_box box = gvm_canvas_clip_exclusive(c);
    if (box.left > box.right || box.top > box.bottom) return 0;
    // Clipping moves the local copies of a and b, so caps, slope and arrows below all work from
    // the clipped ends.
    if (!gvm_geo_clip_segment(&a.x, &a.y, &b.x, &b.y, box.left, box.top, box.right, box.bottom)) return 0;
    const int32_t W = c->pen_width;
    const int32_t dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
    const int32_t sigma = static_cast<int64_t>(b.y - a.y) * (b.x - a.x) < 0 ? -1 : 1;
    const bool vertical = a.x == b.x, horizontal = !vertical && a.y == b.y;
    const bool steep = !vertical && !horizontal && dy > dx;
    int32_t sine = 1024, cosine = 0, angle = 90;
    if (!vertical && !horizontal) angle = gvm_gdi_angle_sin_cos(c, dy, dx, &sine, &cosine);
    const bool major_y = vertical || steep;
    gvm_screen_point S = a, E = b;
    // S is the end with the smaller major coordinate, so the loops only count upwards; a and b
    // keep the drawing direction for the arrows.
    if ((major_y && b.y < a.y) || (!major_y && b.x < a.x)) std::swap(S, E);

    const int32_t split = major_y ? 0 : 1;
    int32_t half = 0;
    const uint16_t pen = c->pen_colour;
    // A continuing segment starts where the previous one already stamped its cap, so only b gets
    // one. It must be b and not E, because the swap may have made b the start.
    if (continuation) {
        gvm_gdi_canvas_stamp_pen(c, s.px, b.x, b.y, cap_width(c, b), split, s.style, &half, c->outline_colour, pen,
                                 pen);
    } else {
        gvm_gdi_canvas_stamp_pen(c, s.px, S.x, S.y, cap_width(c, S), split, s.style, &half, c->outline_colour, pen,
                                 pen);
        gvm_gdi_canvas_stamp_pen(c, s.px, E.x, E.y, cap_width(c, E), split, s.style, &half, c->outline_colour, pen,
                                 pen);
    }

    int32_t last_w = W;
    if (vertical) {
        for (int32_t y = S.y + 1; y <= E.y; ++y) {
            last_w = c->perspective ? gvm_canvas_row_width(c, y) : W;
            full_run(s, S.x, y, GVM_RUN_HORIZONTAL, last_w, 0);
        }
    } else if (horizontal) {
        for (int32_t x = S.x + 1; x <= E.x; ++x) {
            last_w = c->perspective ? gvm_canvas_row_width(c, S.y) : W;
            full_run(s, x, S.y, GVM_RUN_VERTICAL, last_w, 0);
        }
    } else {
        // Steep segments step along y with horizontal runs, shallow ones
        // along x with vertical runs; u is the major axis, v the minor.
        const int32_t du = steep ? dy : dx, dv = steep ? dx : dy;
        const int32_t Su = steep ? S.y : S.x, Sv = steep ? S.x : S.y;
        const int32_t Eu = steep ? E.y : E.x, Ev = steep ? E.x : E.y;
        const int32_t t = gvm_geo_tan_deg(angle);
        const int32_t across = steep ? sine : cosine;  // projection of the width onto the run
        // A run parallel to an axis crosses a slanted line at an angle and must be longer than the
        // pen width: width 10 at 45 degrees gives (10240 + 362) / 724 = 14. The divisor cannot be
        // 0, since steep lines use the sine and shallow ones the cosine.
        const int64_t w2d = (static_cast<int64_t>(W) * 1024 + across / 2) / across;
        // The body is run e steps past both ends so that the square cut has full corners: width 10
        // at 45 degrees gives 7. With a minor extent under 4 pixels e is 0, and the trimming below
        // never applies.
        int64_t e = (static_cast<int64_t>(W) * (steep ? cosine : sine)) >> 10;
        if (dv < 4) e = 0;
        // Moves the minor coordinate back along the line to match u = Su - e. The loop steps
        // before it draws, which is why it begins one further on.
        int64_t v = steep ? Sv - sigma * ((e * 1024) / t) : Sv - sigma * ((static_cast<int64_t>(t) * e) >> 10);
        int64_t err = 2LL * dv - du;
        int64_t f = 0, nsteps = 0;
        const int32_t orient = steep ? GVM_RUN_HORIZONTAL : GVM_RUN_VERTICAL;
        const int32_t part_s = sigma < 0 ? 0 : 1;
        for (int64_t u = Su - e + 1; u <= Eu + e; ++u) {
            if (err < 0) {
                err += 2LL * dv;
            } else {
                v += sigma;
                nsteps += sigma;
                err += 2LL * (dv - du);
            }
            // f adds up the ideal minor movement in 1/1024 pixel while nsteps counts the whole
            // steps taken; shaded styles get their edge coverage from the two.
            f += (static_cast<int64_t>(dv) * 1024) / du;
            const int32_t x = static_cast<int32_t>(steep ? v : u), y = static_cast<int32_t>(steep ? u : v);
            const int64_t w = c->perspective ? gvm_canvas_row_width(c, y) : w2d;
            last_w = static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
            const int64_t h = (w + 1) >> 1;
            const int32_t cov =
                s.style ? gvm_gdi_edge_coverage(static_cast<int32_t>(nsteps),
                                                static_cast<int32_t>(std::min<int64_t>(f, INT32_MAX)), sigma)
                        : 0;
            if (u < Su + e || u > Eu - e) {
                const bool near_s = u < Su + e;
                const int64_t endu = near_s ? Su : Eu, endv = near_s ? Sv : Ev;
                const int64_t d = std::llabs(u - endu);
                // Along the run, the perpendicular through the end point moves away by d times the
                // tangent (steep) or cotangent (shallow). Capping at h keeps the value within half
                // a run.
                const int64_t tau =
                    steep ? std::min<int64_t>(h, (static_cast<int64_t>(t) * d) >> 10)
                          : std::min<int64_t>(
                                h, gvm_canvas_cot(c, angle, static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX))));
                // The centre line moves away from the end point in the opposite direction to the
                // perpendicular, so m adds to tau.
                const int64_t m = std::llabs(v - endv);
                const bool beyond = near_s ? u < Su : u > Eu;
                int64_t count = 0;
                if (!trimmed_count(h, tau, m, beyond, w, count)) continue;
                // The cut falls on opposite sides of the run at the two ends, and both sides swap
                // when the slope changes sign.
                const int32_t part = near_s ? part_s : 1 - part_s;
                part_run(s, x, y, orient, last_w, cov, part, count);
            } else {
                full_run(s, x, y, orient, last_w, cov);
            }
        }
    }
    // Done after the body, whose runs pass over E as well.
    if (half > 2) {
        gvm_gdi_canvas_tag_pixel(c, s.px, S.x, S.y, pen);
        gvm_gdi_canvas_tag_pixel(c, s.px, E.x, E.y, pen);
    }
    gvm_gdi_draw_oneway_arrows(c, c->arrow_slot, last_w, a.x, a.y, b.x, b.y, arrow_direction, 1);
    return 1;
}

}  // namespace

// Finds the whole degree whose tangent, times 1024, is the last one not above dy / dx. For dy =
// 100 and dx = 200, q is 512, between the tangents of 26 and 27 degrees, so the result is 26.
// Expects non-negative lengths; dx = 0 gives 90.
int32_t gvm_gdi_angle_sin_cos(const gvm_canvas* c, int64_t dy, int64_t dx, int32_t* out_sine, int32_t* out_cosine) {
    (void)c;
    int32_t angle = 90;
    if (dx > 0) {
        const int64_t q = dy * 1024 / dx;
        // Lengths differing by at most 1 count as a diagonal without a search, even very short
        // ones: 2 by 1 also gives 45.
        if (std::llabs(dy - dx) < 2) {
            angle = 45;
        } else {
            int lo = 0, hi = 89;
            while (lo <= hi) {
                const int mid = (lo + hi) >> 1;
                if (q < gvm_geo_tan_deg(mid)) {
                    hi = mid - 1;
                } else if (q < gvm_geo_tan_deg(mid + 1)) {
                    angle = mid;
                    break;
                } else {
                    lo = mid + 1;
                }
            }
        }
    }
    *out_sine = angle == 90 ? 1024 : gvm_geo_sin_deg(angle);
    *out_cosine = angle == 90 ? 0 : gvm_geo_cos_deg(angle);
    return angle;
}

int gvm_gdi_canvas_draw_segment(gvm_canvas* c, uint16_t* pixels, gvm_screen_point a, gvm_screen_point b,
                                int32_t continuation, int32_t arrow_direction) {
    if (pixels == nullptr) return 0;
    return draw_segment({c, pixels, 0}, a, b, continuation, arrow_direction);
}

int gvm_gdi_canvas_draw_segment_shaded(gvm_canvas* c, uint16_t* pixels, gvm_screen_point a, gvm_screen_point b,
                                       int32_t continuation, int32_t style, int32_t arrow_direction) {
    if (pixels == nullptr) return 0;
    return draw_segment({c, pixels, std::clamp(style, 1, 3)}, a, b, continuation, arrow_direction);
}

uint16_t* gvm_gdi_canvas_slot_pixels(const gvm_canvas* c, int slot) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    // Rows are addressed by width, so the widths must be equal; a canvas with fewer rows than the
    // slot still fits.
    if (s == nullptr || c->surface_width != s->width || c->surface_height > s->height) return nullptr;
    return gvm_gdi_surface_pixels(slot);
}

int gvm_gdi_canvas_draw_polyline(gvm_canvas* c, int slot, const gvm_screen_point* points, int32_t count,
                                 int32_t arrow_direction) {
    uint16_t* pixels = gvm_gdi_canvas_slot_pixels(c, slot);
    // Without a matching buffer the points go to the ordinary polyline routine as x, y pairs,
    // without the canvas or the arrow direction.
    if (pixels == nullptr) {
        if (points != nullptr && count > 0) {
            std::vector<int32_t> flat(static_cast<size_t>(count) * 2);
            for (int32_t i = 0; i < count; ++i) {
                flat[2 * i] = points[i].x;
                flat[2 * i + 1] = points[i].y;
            }
            gvm_gdi_draw_polyline(flat.data(), count, slot);
        }
        return 1;
    }
    gvm_gdi_canvas_draw_polyline_pixels(c, pixels, points, count, arrow_direction);
    gvm_gdi_surface_updated(slot);
    return 1;
}

int gvm_gdi_canvas_draw_polyline_pixels(gvm_canvas* c, uint16_t* pixels, const gvm_screen_point* points, int32_t count,
                                        int32_t arrow_direction) {
    if (pixels == nullptr || points == nullptr || count < 2) return 1;
    int32_t s = 0, continuation = 0;
    const int32_t style = c->display_line_style;
    for (int32_t i = 0; i <= count - 2; ++i) {
        const bool far = std::llabs(static_cast<int64_t>(points[s].x) - points[i + 1].x) > 2 ||
                         std::llabs(static_cast<int64_t>(points[s].y) - points[i + 1].y) > 2;
        // Points within 2 pixels of the last kept point on both axes are dropped, except at the
        // first and last segment. For (0,0), (10,0), (11,1), (14,1) the third is dropped and the
        // second segment runs from (10,0) to (14,1), leaving no gap.
        if (!(i == 0 || i == count - 2 || far)) continue;
        if (style >= 1 && style <= 3)
            gvm_gdi_canvas_draw_segment_shaded(c, pixels, points[s], points[i + 1], continuation, style,
                                               arrow_direction);
        else
            gvm_gdi_canvas_draw_segment(c, pixels, points[s], points[i + 1], continuation, arrow_direction);
        s = i + 1;
        continuation = 1;
    }
    return 1;
}
