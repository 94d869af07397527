/*
 * Planar predicates, clipping, projection, distance and rotation on integer map coordinates, with
 * some double variants. Integer code widens differences to 64 bits, and many results are saturated
 * on the way back to 32. Segment clipping narrows a parameter interval one boundary at a time, and
 * polyline clipping applies it to segments that enter or leave the rectangle. Polygon routines
 * walk consecutive point pairs, so a closed outline must repeat its first point at the end. The
 * functions share no state; results go out through return codes and pointers.
 */
#include "engine/base/geometry/planar_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/geometry/trigonometry.h"

namespace {

constexpr double k_two_pi = 6.28318530718;
constexpr double k_pi = 3.14159265359;
constexpr double k_half_pi = 1.570796326795;

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// NaN becomes 0 and out-of-range values are clamped first, since converting either directly is
// undefined. The fraction is cut toward zero: 4.9 gives 4 and -4.9 gives -4.
int32_t saturate_double(double v) {
    if (!(v == v)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// One boundary test on 64-bit inputs; the clip parameters stay in 0..1024.
bool clip_test64(int64_t p, int64_t q, int32_t* t0, int32_t* t1) {
    // Shifting both values nearly preserves their ratio. p keeps a magnitude of at least 2048
    // here, so the shift cannot turn it into zero.
    if (std::llabs(p) > 0x200000) {
        p >>= 10;
        q >>= 10;
    }
    // The segment runs parallel to this boundary: q >= 0 means it lies on the inner side or on the
    // border, and the interval stays unchanged.
    if (p == 0) {
        return q >= 0;
    }
    // The crossing in 1/1024 of the segment: p = 100 and q = 50 give 512, the midpoint. The
    // rejections below bound r before it is narrowed to 32 bits.
    const int64_t r = q * 1024 / p;
    // Negative p means the segment comes in across this boundary, which can only raise t0;
    // positive p means it goes out, which can only lower t1. The segment is lost once the two
    // would pass each other.
    if (p < 0) {
        if (r > *t1) {
            return false;
        }
        *t0 = static_cast<int32_t>(std::max<int64_t>(*t0, r));
    } else {
        if (r < *t0) {
            return false;
        }
        *t1 = static_cast<int32_t>(std::min<int64_t>(*t1, r));
    }
    return true;
}

double len(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// Direction of a vector as acos(dx / length), mirrored for negative y.
double direction(double dx, double dy) {
    // Rounding can push the quotient slightly beyond 1, where acos would return NaN. The vector
    // must not have zero length; the projection below rules that out before calling.
    const double a = std::acos(std::clamp(dx / len(dx, dy), -1.0, 1.0));
    return dy < 0 ? k_two_pi - a : a;
}

// Reduces the difference of two directions in 0..2 pi to the angle between them, 0..pi: 350 and 10
// degrees differ by 340, which folds to 20.
double fold(double diff) {
    diff = std::fabs(diff);
    return diff > k_pi ? k_two_pi - diff : diff;
}

}  // namespace

int32_t gvm_geo_point_in_rect_pt(const gvm_point& p, const gvm_rect& r) {
    return gvm_geo_point_in_rect(p.x, p.y, r.left, r.top, r.right, r.bottom);
}

// Borders count as inside, and the corners must be ordered (x0 <= x1, y0 <= y1) or nothing
// matches.
int32_t gvm_geo_point_in_rect(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 ? 1 : 0;
}

int32_t gvm_geo_point_in_rect_strict(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return x > x0 && x < x1 && y > y0 && y < y1 ? 1 : 0;
}

// Rectangles that merely share an edge or a corner count as overlapping.
int32_t gvm_geo_rects_overlap(const gvm_rect& a, const gvm_rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom ? 1 : 0;
}

int32_t gvm_geo_rect_inside_rect(const gvm_rect& a, const gvm_rect& b) {
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom ? 1 : 0;
}

int32_t gvm_geo_clip_test(int32_t p, int32_t q, int32_t* t0, int32_t* t1) { return clip_test64(p, q, t0, t1) ? 1 : 0; }

// Returns 0 and leaves the endpoints untouched when the segment misses the rectangle, otherwise 1
// with the endpoints cut. The rectangle must have left <= right and top <= bottom, as std::clamp
// requires.
int32_t gvm_geo_clip_segment(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t left, int32_t top,
                             int32_t right, int32_t bottom) {
    int32_t t0 = 0;
    int32_t t1 = 1024;
    // Differences and products in 64 bits: map coordinates far apart
    // would overflow 32.
    const int64_t ax = *x0;
    const int64_t ay = *y0;
    const int64_t dx = static_cast<int64_t>(*x1) - ax;
    const int64_t dy = static_cast<int64_t>(*y1) - ay;
    if (!clip_test64(-dx, ax - left, &t0, &t1) || !clip_test64(dx, right - ax, &t0, &t1) ||
        !clip_test64(-dy, ay - top, &t0, &t1) || !clip_test64(dy, bottom - ay, &t0, &t1)) {
        return 0;
    }
    // One step of 1/1024 is about 977 units on a segment 1000000 long, so a computed cut may miss
    // the border; the clamp at the end puts it inside the rectangle.
    int64_t nx0 = ax, ny0 = ay, nx1 = *x1, ny1 = *y1;
    // Both cuts are measured from the original start, so neither depends on the other. Adding 512
    // rounds to nearest: for dx = 100 and t1 = 512, (51200 + 512) >> 10 is 50.
    if (t1 < 1024) {
        nx1 = ax + ((dx * t1 + 512) >> 10);
        ny1 = ay + ((dy * t1 + 512) >> 10);
    }
    if (t0 > 0) {
        nx0 = ax + ((dx * t0 + 512) >> 10);
        ny0 = ay + ((dy * t0 + 512) >> 10);
    }
    *x0 = static_cast<int32_t>(std::clamp<int64_t>(nx0, left, right));
    *y0 = static_cast<int32_t>(std::clamp<int64_t>(ny0, top, bottom));
    *x1 = static_cast<int32_t>(std::clamp<int64_t>(nx1, left, right));
    *y1 = static_cast<int32_t>(std::clamp<int64_t>(ny1, top, bottom));
    return 1;
}

// The same interval test as the integer one, but with exact fractions: the caller starts with t0 =
// 0 and t1 = 1, and no scaling is needed.
int32_t gvm_geo_clip_test_double(double p, double q, double* t0, double* t1) {
    if (p == 0) {
        return q >= 0 ? 1 : 0;
    }
    const double r = q / p;
    if (p < 0) {
        if (r > *t1) {
            return 0;
        }
        *t0 = std::max(*t0, r);
    } else {
        if (r < *t0) {
            return 0;
        }
        *t1 = std::min(*t1, r);
    }
    return 1;
}

int32_t gvm_geo_clip_segment_double(double* x0, double* y0, double* x1, double* y1, double xmin, double ymin,
                                    double xmax, double ymax) {
    double t0 = 0;
    double t1 = 1;
    const double ax = *x0;
    const double ay = *y0;
    const double dx = *x1 - ax;
    const double dy = *y1 - ay;
    if (!gvm_geo_clip_test_double(-dx, ax - xmin, &t0, &t1) || !gvm_geo_clip_test_double(dx, xmax - ax, &t0, &t1) ||
        !gvm_geo_clip_test_double(-dy, ay - ymin, &t0, &t1) || !gvm_geo_clip_test_double(dy, ymax - ay, &t0, &t1)) {
        return 0;
    }
    // The saved start and difference are used for both ends, so overwriting *x1 and *y1 does not
    // affect the start's cut. The clamp afterwards removes rounding beyond the border.
    if (t1 < 1) {
        *x1 = ax + dx * t1;
        *y1 = ay + dy * t1;
    }
    if (t0 > 0) {
        *x0 = ax + dx * t0;
        *y0 = ay + dy * t0;
    }
    *x0 = std::clamp(*x0, xmin, xmax);
    *y0 = std::clamp(*y0, ymin, ymax);
    *x1 = std::clamp(*x1, xmin, xmax);
    *y1 = std::clamp(*y1, ymin, ymax);
    return 1;
}

// Extracts one connected run of the polyline per call. count_io brings the capacity of out and
// returns the number of points written. The result is 0 when the input is used up or unusable, -1
// when a cut fails, otherwise the index of the point from which the caller can continue with the
// remaining points.
int32_t gvm_geo_clip_polyline(const gvm_point* points, int32_t count, const gvm_rect& r, gvm_point* out,
                              int32_t* count_io) {
    const int32_t capacity = *count_io;
    *count_io = 0;
    if (points == nullptr || out == nullptr || count < 2 || capacity < 2) {
        return 0;
    }
    int32_t n = 0;
    bool prev_in = gvm_geo_point_in_rect_pt(points[0], r) != 0;
    if (prev_in) {
        out[n++] = points[0];
    }
    for (int32_t i = 1; i < count; ++i) {
        const bool cur_in = gvm_geo_point_in_rect_pt(points[i], r) != 0;
        // Segments with both ends outside add nothing. For x and y in 0..10, the points (-10,5),
        // (5,5), (20,5) give (0,5), (5,5), (10,5).
        if (prev_in || cur_in) {
            gvm_point a = points[i - 1];
            gvm_point b = points[i];
            // A segment wholly inside is copied without clipping. In a cut one, the inside end
            // keeps its coordinates, because its parameter stays at 0 or 1024.
            if (!(prev_in && cur_in) &&
                gvm_geo_clip_segment(&a.x, &a.y, &b.x, &b.y, r.left, r.top, r.right, r.bottom) == 0) {
                return -1;
            }
            if (!prev_in) {
                // Entering: the cut start, then the point itself.
                out[n++] = a;
                if (n == capacity) {
                    *count_io = n;
                    return i;
                }
            }
            out[n++] = b;
            if (!cur_in) {
                // Leaving: the run ends at the exit point.
                *count_io = n;
                // Points after the exit may start another run, so their index is handed back
                // unless this was the last point.
                return i == count - 1 ? 0 : i;
            }
            // The buffer is full and its last entry is points[i]; continuing from i repeats that
            // point, so the two pieces join.
            if (n == capacity) {
                *count_io = n;
                return i;
            }
        }
        prev_in = cur_in;
    }
    if (n >= 2) {
        *count_io = n;
    }
    return 0;
}

// Finds the point of segment AB nearest to P. Returns 2 when the foot had to be computed on a
// slanted segment, and 1 when it is an end or follows directly from a horizontal or vertical
// segment.
int32_t gvm_geo_project_point_to_segment(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py,
                                         int32_t* out_x, int32_t* out_y) {
    // Besides being a shortcut, this keeps the vector from the nearer end to P from having zero
    // length, for which no direction exists.
    if ((px == ax && py == ay) || (px == bx && py == by)) {
        *out_x = px;
        *out_y = py;
        return 1;
    }
    const double dx = static_cast<double>(bx) - ax;
    const double dy = static_cast<double>(by) - ay;
    if (len(dx, dy) < 0.0001) {
        *out_x = ax;
        *out_y = ay;
        return 1;
    }
    const double pa = len(static_cast<double>(px) - ax, static_cast<double>(py) - ay);
    const double pb = len(static_cast<double>(px) - bx, static_cast<double>(py) - by);
    // Seen from the nearer end, the foot can lie at most halfway along the segment, so only
    // overshooting this end has to be checked.
    const bool at_a = pa < pb;
    const double ex = at_a ? ax : bx;
    const double ey = at_a ? ay : by;
    // At B the segment vector is reversed, so both directions start from the same end.
    const double seg_dir = at_a ? direction(dx, dy) : direction(-dx, -dy);
    const double p_dir = direction(px - ex, py - ey);
    // At a right angle or more the perpendicular misses the segment's interior, and the end itself
    // is nearest.
    if (fold(seg_dir - p_dir) >= k_half_pi) {
        *out_x = static_cast<int32_t>(ex);
        *out_y = static_cast<int32_t>(ey);
        return 1;
    }
    if (ay == by) {
        *out_x = px;
        *out_y = ay;
        return 1;
    }
    if (ax == bx) {
        *out_x = ax;
        *out_y = py;
        return 1;
    }
    // Intersects the line with its perpendicular through P. The cases above guarantee that dx and
    // dy are nonzero. For A (0,0), B (10,10) and P (2,6), x = (2 + 0 + 6) / 2 = 4 and y = 4.
    const double x = (px * dx / dy + ax * dy / dx - (static_cast<double>(ay) - py)) / (dx / dy + dy / dx);
    const double y = (x - ax) * dy / dx + ay;
    *out_x = saturate_double(x);
    *out_y = saturate_double(y);
    return 2;
}

// Finds the nearest vertex first, then looks for the foot on just the one or two segments meeting
// there. segment receives the index of the segment's first point. Empty or null input returns -1
// and writes nothing.
int32_t gvm_geo_nearest_point_on_polyline(int32_t count, const gvm_point* points, const gvm_point& p, gvm_point* foot,
                                          int32_t* segment) {
    if (count < 1 || points == nullptr) {
        return -1;
    }
    if (count == 1) {
        *foot = points[0];
        *segment = 0;
        return 0;
    }
    int32_t best = 0;
    int32_t best_d = gvm_geo_planar_distance(p.x, p.y, points[0].x, points[0].y);
    for (int32_t i = 1; i < count; ++i) {
        const int32_t d = gvm_geo_planar_distance(p.x, p.y, points[i].x, points[i].y);
        // The strict comparison keeps the lower index when two vertices are equally far away.
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    auto foot_on = [&](int32_t s, gvm_point* f) {
        gvm_geo_project_point_to_segment(points[s].x, points[s].y, points[s + 1].x, points[s + 1].y, p.x, p.y, &f->x,
                                         &f->y);
    };
    // An end vertex belongs to one segment only; for the last vertex that is segment count - 2.
    if (best == 0 || best == count - 1) {
        const int32_t s = best == 0 ? 0 : count - 2;
        foot_on(s, foot);
        *segment = s;
        return 0;
    }
    gvm_point before{};
    gvm_point after{};
    foot_on(best - 1, &before);
    foot_on(best, &after);
    // When both feet are equally far, the earlier segment wins.
    if (gvm_geo_planar_distance(p.x, p.y, after.x, after.y) < gvm_geo_planar_distance(p.x, p.y, before.x, before.y)) {
        *foot = after;
        *segment = best;
    } else {
        *foot = before;
        *segment = best - 1;
    }
    return 0;
}

// Takes the nearer end, the angle there between the segment and P, and the distance d to P. For P
// (3,4), A (0,0) and B (10,0), d is 5 and the sine 0.8, which gives 4. Beyond a right angle the
// distance to the end itself applies.
double gvm_geo_point_segment_distance_double(double px, double py, double ax, double ay, double bx, double by) {
    if ((px == ax && py == ay) || (px == bx && py == by)) {
        return 0.0;
    }
    const double pa = len(px - ax, py - ay);
    // A segment without length has no direction, so the distance to its single point is returned.
    if (ax == bx && ay == by) {
        return pa;
    }
    const double pb = len(px - bx, py - by);
    const bool at_a = pa < pb;
    const double ex = at_a ? ax : bx;
    const double ey = at_a ? ay : by;
    const double ox = at_a ? bx : ax;
    const double oy = at_a ? by : ay;
    double seg_dir = std::atan2(oy - ey, ox - ex);
    double p_dir = std::atan2(py - ey, px - ex);
    if (seg_dir < 0) seg_dir += k_two_pi;
    if (p_dir < 0) p_dir += k_two_pi;
    const double angle = fold(seg_dir - p_dir);
    const double d = at_a ? pa : pb;
    return angle > k_half_pi ? d : std::sin(angle) * d;
}

// Gives the distance to the nearest segment, cut to an integer, unless the threshold ends the
// search early. Empty or null input yields 0, the same value as a point on the line.
int32_t gvm_geo_point_polyline_distance(int32_t x, int32_t y, int32_t threshold, const gvm_point* points,
                                        int32_t count) {
    if (count < 1 || points == nullptr) {
        return 0;
    }
    if (count == 1) {
        // A single point is measured as |dx| + |dy|, so an offset of (3,4) gives 7, not 5.
        return saturate(std::llabs(static_cast<int64_t>(x) - points[0].x) +
                        std::llabs(static_cast<int64_t>(y) - points[0].y));
    }
    double best = 99999999999.0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const double d =
            gvm_geo_point_segment_distance_double(x, y, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
        best = std::min(best, d);
        if (best <= 1e-5) {
            return 0;
        }
        // Once below the threshold the search stops, so the result proves closeness but need not
        // be the minimum. A threshold of 0 or less forces the full scan.
        if (best < threshold) {
            break;
        }
    }
    return saturate_double(best);
}

namespace {

// (delta x sc) >> 10; a large delta is shifted first so that the product
// stays within 32 bits, as the rest of the engine expects of the result.
int64_t scaled(int64_t delta, int32_t sc) {
    // Shifting first drops the low ten bits of delta, so the result can be off by up to about |sc|
    // units.
    if (std::llabs(delta) > 0x1FFFFE) {
        return (delta >> 10) * sc;
    }
    return (delta * sc) >> 10;
}

}  // namespace

// sin and cos are scaled so that 1024 means 1.0. With sin = 1024 and cos = 0, the point (10,0)
// turns around the origin to (0,10).
void gvm_geo_rotate_point(int32_t cx, int32_t cy, int32_t sin, int32_t cos, int32_t x, int32_t y, int32_t* out_x,
                          int32_t* out_y) {
    const int64_t dx = static_cast<int64_t>(x) - cx;
    const int64_t dy = static_cast<int64_t>(y) - cy;
    *out_x = saturate(cx + scaled(dx, cos) - scaled(dy, sin));
    *out_y = saturate(cy + scaled(dx, sin) + scaled(dy, cos));
}

void gvm_geo_rotate_rect_bounds(int32_t cx, int32_t cy, int32_t sin, int32_t cos, gvm_rect* r) {
    const gvm_point corners[4] = {{r->left, r->top}, {r->right, r->top}, {r->right, r->bottom}, {r->left, r->bottom}};
    // The box starts inverted, so the first rotated corner sets all four sides. The corners were
    // copied beforehand, which lets *r serve as input and output.
    gvm_rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const auto& c : corners) {
        gvm_point q{};
        gvm_geo_rotate_point(cx, cy, sin, cos, c.x, c.y, &q.x, &q.y);
        box.left = std::min(box.left, q.x);
        box.top = std::min(box.top, q.y);
        box.right = std::max(box.right, q.x);
        box.bottom = std::max(box.bottom, q.y);
    }
    *r = box;
}

namespace {

// A numerator passes when it lies between 0 and D (either sign of D).
bool within(int64_t value, int64_t d) { return d > 0 ? value >= 0 && value <= d : value <= 0 && value >= d; }

}  // namespace

int32_t gvm_geo_segments_intersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                                   int32_t y4) {
    // 64-bit products: map coordinates overflow 32-bit cross products.
    const int64_t ax = static_cast<int64_t>(x2) - x1, ay = static_cast<int64_t>(y2) - y1;
    const int64_t bx = static_cast<int64_t>(x4) - x3, by = static_cast<int64_t>(y4) - y3;
    const int64_t cx = static_cast<int64_t>(x1) - x3, cy = static_cast<int64_t>(y1) - y3;
    // na / d and nb / d are the positions of the crossing along the first and second segment;
    // comparing with d avoids the division. For (0,0)-(10,10) and (0,10)-(10,0), d = -200 and na =
    // nb = -100, so they meet halfway. Shared end points count.
    const int64_t d = ax * by - ay * bx;
    const int64_t na = bx * cy - by * cx;
    const int64_t nb = ax * cy - ay * cx;
    if (d != 0) {
        return within(na, d) && within(nb, d) ? 1 : 0;
    }
    // Parallel directions with a nonzero na mean two separate lines.
    if (na != 0) {
        return 0;
    }
    const int32_t lo = std::min(x1, x2);
    const int32_t hi = std::max(x1, x2);
    return (x3 >= lo && x3 <= hi) || (x4 >= lo && x4 <= hi) ? 1 : 0;
}

// Unlike the integer test, this one wants a real crossing: parallel segments and contacts at an
// end of either segment return 0.
int32_t gvm_geo_segments_cross_double(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                      double y4) {
    const double d = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
    if (std::fabs(d) < 1e-7) {
        return 0;
    }
    const double ua = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / d;
    const double ub = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / d;
    return ua > 0 && ua < 1 && ub >= 1e-7 && ub <= 1 - 1e-7 ? 1 : 0;
}

int32_t gvm_geo_segment_intersects_rect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x0,
                                        int32_t y0, int32_t x1, int32_t y1) {
    // An end inside or on the border settles it, which also covers a segment lying wholly inside.
    // Otherwise the strict crossing test against the four edges decides.
    if (gvm_geo_point_in_rect(x0, y0, left, top, right, bottom) ||
        gvm_geo_point_in_rect(x1, y1, left, top, right, bottom)) {
        return 1;
    }
    const int32_t edges[4][4] = {
        {left, top, left, bottom}, {right, top, right, bottom}, {left, top, right, top}, {left, bottom, right, bottom}};
    for (const auto& e : edges) {
        if (gvm_geo_segments_cross_double(x0, y0, x1, y1, e[0], e[1], e[2], e[3])) {
            return 1;
        }
    }
    return 0;
}

void gvm_geo_point_along_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t d, int32_t* out_x,
                              int32_t* out_y) {
    const bool towards = d >= 1;
    const double ad = std::fabs(static_cast<double>(d));
    // A vertical line has no finite slope, so only y is moved.
    if (x1 == x2) {
        const bool up = (y2 > y1) == towards;
        *out_x = x1;
        *out_y = saturate(static_cast<int64_t>(y1) + (up ? 1 : -1) * static_cast<int64_t>(ad));
        return;
    }
    const double k = (static_cast<double>(y2) - y1) / (static_cast<double>(x2) - x1);
    const bool right = (x2 > x1) == towards;
    const double x = x1 + (right ? 1 : -1) * ad / std::sqrt(k * k + 1);
    *out_x = saturate_double(x);
    *out_y = saturate_double((x - x1) * k + y1);
}

int32_t gvm_geo_inside_half_plane(int32_t c, int32_t v, int32_t mode) { return (mode == 0 ? v >= c : v <= c) ? 1 : 0; }

// Packs both sides into two bits: 0 is wholly outside, 1 enters, 2 leaves and 3 stays inside. A
// point exactly on c counts as inside in either mode.
int32_t gvm_geo_classify_edge_y(int32_t c, int32_t ya, int32_t yb, int32_t mode) {
    return 2 * gvm_geo_inside_half_plane(c, ya, mode) + gvm_geo_inside_half_plane(c, yb, mode);
}

void gvm_geo_cross_line_y(int32_t c, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t* out_x, int32_t* out_y) {
    *out_y = c;
    if (ya == yb) {
        // A horizontal edge has no single crossing; callers only pass
        // edges that change sides.
        *out_x = xa;
        return;
    }
    const int64_t dx = static_cast<int64_t>(xb) - xa;
    const int64_t dc = static_cast<int64_t>(c) - ya;
    // Small differences are multiplied as integers; larger ones use double, where the product
    // cannot overflow 64 bits.
    if (std::llabs(dx) < 32768 && std::llabs(dc) < 32768) {
        *out_x = saturate(xa + dx * dc / (static_cast<int64_t>(yb) - ya));
    } else {
        *out_x =
            saturate_double(xa + static_cast<double>(dx) * static_cast<double>(dc) / (static_cast<double>(yb) - ya));
    }
}

// Keeps the part of a closed polygon with y >= c. An entering edge adds two points, so out may
// need more room than count: cutting one corner off a triangle of 4 stored points gives 5. out
// must be a separate array, since writing can overtake reading.
int32_t gvm_geo_clip_polygon_y(int32_t c, int32_t count, const gvm_point* points, gvm_point* out) {
    // Slot 0 stays free for the closing point. The square (0,0), (10,0), (10,10), (0,10), (0,0)
    // cut at c = 5 fills slots 1 to 4 with (10,5), (10,10), (0,10), (0,5).
    int32_t n = 1;
    for (int32_t i = 1; i < count; ++i) {
        const gvm_point& a = points[i - 1];
        const gvm_point& b = points[i];
        const int32_t cls = gvm_geo_classify_edge_y(c, a.y, b.y, 0);
        if (cls == 1 || cls == 2) {
            gvm_geo_cross_line_y(c, a.x, a.y, b.x, b.y, &out[n].x, &out[n].y);
            ++n;
        }
        if (cls == 1 || cls == 3) {
            out[n++] = b;
        }
    }
    // Copying the last point to the front closes the result again. A return value of 1 means
    // nothing was kept and out[0] was not written.
    if (n > 1) {
        out[0] = out[n - 1];
    }
    return n;
}

// Counts the edges crossed when going from the point toward larger y; an odd count means inside
// (1). Returns 2 for a point found on a vertical edge.
int32_t gvm_geo_point_in_polygon(int32_t x, int32_t y, int32_t count, const gvm_point* points) {
    if (count < 2 || points == nullptr) {
        return 0;
    }
    int32_t inside = 0;
    const double px = x;
    const double py = y;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const double x1 = points[i].x, y1 = points[i].y;
        const double x2 = points[i + 1].x, y2 = points[i + 1].y;
        // A vertical edge would cause a division by zero below and is never counted as a crossing.
        if (x1 == x2) {
            if (px == x1 && py >= std::min(y1, y2) && py < std::max(y1, y2)) {
                return 2;
            }
            continue;
        }
        // The x range includes its lower end but not its upper one, so a vertex shared by two
        // edges running on in the same x direction is counted once.
        if (px >= std::min(x1, x2) && px < std::max(x1, x2) && py < (y2 - y1) * (px - x2) / (x2 - x1) + y2) {
            inside ^= 1;
        }
    }
    return inside;
}

// Returns 3 when outlines cross, 1 when a polygon vertex lies in the rectangle, 2 when all four
// corners lie in the polygon, 0 otherwise and -1 for unusable input. At least 4 points are needed,
// a closed triangle. The order matters: the later tests rely on crossings having been handled
// already.
int32_t gvm_geo_rect_polygon_relation(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t count,
                                      const gvm_point* points) {
    if (count < 4 || points == nullptr) {
        return -1;
    }
    const int32_t edges[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
    for (const auto& e : edges) {
        for (int32_t i = 0; i + 1 < count; ++i) {
            if (gvm_geo_segments_cross_double(e[0], e[1], e[2], e[3], points[i].x, points[i].y, points[i + 1].x,
                                              points[i + 1].y)) {
                return 3;
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (gvm_geo_point_in_rect(points[i].x, points[i].y, x0, y0, x1, y1)) {
            return 1;
        }
    }
    const gvm_point corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners) {
        // Result 2, a corner on a vertical edge, passes as inside; a single corner outside is
        // enough for 0.
        if (gvm_geo_point_in_polygon(c.x, c.y, count, points) == 0) {
            return 0;
        }
    }
    return 2;
}
