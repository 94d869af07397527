/*
 * Shifts a polyline sideways by a signed distance and thins a polyline with the Douglas-Peucker
 * method. The offset moves one segment at a time and joins neighbours where the shifted segments
 * meet, or by a straight link across the gap where they do not. Simplification writes the kept
 * points to the front of the array it is still reading, which works because the output never gets
 * ahead of the points yet to be read. Intermediate products are formed in 64 bits, 128 bits or
 * double, and results are brought back to the 32-bit range.
 */
#include "engine/base/geometry/polyline_offset.h"

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The tests are negated so that NaN also fails the first one and gives INT32_MIN. A cast of NaN or
// of an out-of-range value would be undefined.
int32_t round_double(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(v + 0.5);
}

// Zero counts as positive, so the result is 1 or -1 and a product of two signs is never 0.
int sign_of(double v) { return v >= 0 ? 1 : -1; }

}  // namespace

// Treats point 1 as the origin of a frame whose first axis runs towards point 2: u is measured
// along it and w across it. Vertical and horizontal directions are exact; two equal points fall
// into the vertical case and count as pointing to larger y.
void gvm_geo_local_offset_point(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t u, int32_t w, gvm_point* out) {
    if (x1 == x2) {
        *out = y1 > y2 ? gvm_point{clamp32(int64_t{x1} + w), clamp32(int64_t{y1} - u)}
                       : gvm_point{clamp32(int64_t{x1} - w), clamp32(int64_t{y1} + u)};
        return;
    }
    if (y1 == y2) {
        *out = x1 > x2 ? gvm_point{clamp32(int64_t{x1} - u), clamp32(int64_t{y1} - w)}
                       : gvm_point{clamp32(int64_t{x1} + u), clamp32(int64_t{y1} + w)};
        return;
    }
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    const int64_t L = std::max<int64_t>(gvm_geo_planar_distance(x1, y1, x2, y2), 1);
    // The shift is worked out in tenths, then 5 is added before the last digit is cut off. With u
    // = 0, w = 8, dx = 3 and L = 5 the y shift is 48 tenths, and 53 / 10 gives 5.
    out->x = clamp32(x1 + ((dx * u - dy * w) * 10 / L + 5) / 10);
    out->y = clamp32(y1 + ((dx * w + dy * u) * 10 / L + 5) / 10);
}

// The far end is computed looking back along the segment, which swaps the sides, so w is negated
// to stay on the same one. For (0,0)-(10,0) and w = 3 the results are (0,3) and (10,3). The
// negation is done in 64 bits because -INT32_MIN does not fit in 32.
void gvm_geo_offset_segment(int32_t w, int32_t x1, int32_t y1, int32_t x2, int32_t y2, gvm_point* a, gvm_point* b) {
    gvm_geo_local_offset_point(x1, y1, x2, y2, 0, w, a);
    gvm_geo_local_offset_point(x2, y2, x1, y1, 0,
                               static_cast<int32_t>(std::clamp<int64_t>(-int64_t{w}, INT32_MIN, INT32_MAX)), b);
}

int gvm_geo_segments_touch(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                           int32_t y4) {
    // Segments whose bounding boxes are apart cannot meet, which settles many pairs without any
    // products.
    if (std::max(x1, x2) < std::min(x3, x4) || std::max(x3, x4) < std::min(x1, x2) ||
        std::max(y1, y2) < std::min(y3, y4) || std::max(y3, y4) < std::min(y1, y2))
        return 0;
    const double X1 = x1, Y1 = y1, X2 = x2, Y2 = y2, X3 = x3, Y3 = y3, X4 = x4, Y4 = y4;
    const int s3 = sign_of((X3 - X1) * (Y2 - Y1) - (Y3 - Y1) * (X2 - X1));
    const int s4 = sign_of((Y4 - Y1) * (X2 - X1) - (X4 - X1) * (Y2 - Y1));
    if (s3 * s4 < 0) return 0;
    const int s1 = sign_of((X1 - X3) * (Y4 - Y3) - (Y1 - Y3) * (X4 - X3));
    const int s2 = sign_of((Y2 - Y3) * (X4 - X3) - (X2 - X3) * (Y4 - Y3));
    return s1 * s2 >= 0 ? 1 : 0;
}

// Works on the infinite lines through the two pairs, so the point may lie outside both segments.
// Vertical lines are handled first because they have no slope to divide out.
int gvm_geo_line_intersection(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                              int32_t y4, gvm_point* out) {
    if ((x1 == x2 && y1 == y2) || (x3 == x4 && y3 == y4)) return 0;
    if (x2 == x3 && y2 == y3) {
        *out = {x2, y2};
        return -1;
    }
    if (x1 == x2) {
        if (x3 != x4) {
            const int64_t y = ((int64_t{x3} - x1) * y4 - (int64_t{x4} - x1) * y3) / (int64_t{x3} - x4);
            *out = {x1, clamp32(y)};
            return -1;
        }
        if (x2 == x3) {
            *out = {x2, y2};
            return -1;
        }
        return 1;
    }
    if (x3 == x4) {
        const int64_t y = ((int64_t{x1} - x3) * y2 - (int64_t{x2} - x3) * y1) / (int64_t{x1} - x2);
        *out = {x3, clamp32(y)};
        return -1;
    }
    const double k1 = (double(y2) - y1) / (double(x2) - x1), k2 = (double(y4) - y3) / (double(x4) - x3);
    // Slopes closer than 1e-4 count as parallel, which also keeps the divisor below away from
    // zero.
    if (std::fabs(k1 - k2) >= 1e-4) {
        const double x = (double(y3) - y1 + k1 * x1 - k2 * x3) / (k1 - k2);
        const double y = (x - x1) * k1 + y1;
        *out = {round_double(x), round_double(y)};
        return -1;
    }
    if (std::fabs(k1) < 1e-4 && y2 == y3) {
        *out = {x2, y2};
        return -1;
    }
    // Parallel sloping lines are the same line when they cross the x axis at the same place. Both
    // slopes are tested first because they are divisors here.
    if (std::fabs(k1) >= 1e-4 && std::fabs(k2) >= 1e-4 && std::fabs((x1 - y1 / k1) - (x3 - y3 / k2)) < 1e-4) {
        *out = {x2, y2};
        return -1;
    }
    return 1;
}

// The touch test must come first: it limits the infinite-line result to the segments themselves.
int gvm_geo_segment_intersection_point(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                                       int32_t x4, int32_t y4, gvm_point* out) {
    if (!gvm_geo_segments_touch(x1, y1, x2, y2, x3, y3, x4, y4)) return 0;
    return gvm_geo_line_intersection(x1, y1, x2, y2, x3, y3, x4, y4, out) == -1 ? 1 : 0;
}

// A-B is the last accepted shifted segment and C-D the next one. For (0,0), (10,0), (10,10), w = 3
// gives (0,3), (7,3), (7,10), while w = -3 opens a gap and gives (0,-3), (10,-3), (13,0), (13,10).
// *out_count is written only on success.
int gvm_geo_offset_polyline(int32_t w, const gvm_point* p, int32_t count, gvm_point* out, int32_t* out_count) {
    if (count < 2 || p == nullptr || out == nullptr) return 0;
    gvm_point A, B;
    gvm_geo_offset_segment(w, p[0].x, p[0].y, p[1].x, p[1].y, &A, &B);
    int32_t n = 0;
    out[n++] = A;
    for (int32_t i = 2; i < count; ++i) {
        gvm_point C, D, X;
        gvm_geo_offset_segment(w, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, &C, &D);
        if (gvm_geo_segment_intersection_point(A.x, A.y, B.x, B.y, C.x, C.y, D.x, D.y, &X)) {
            // The join would use up the whole next segment, so that segment is dropped and A-B is
            // tested against the one after it.
            if (gvm_geo_planar_distance(C.x, C.y, D.x, D.y) <= gvm_geo_planar_distance(X.x, X.y, C.x, C.y)) continue;
            out[n++] = X;
        } else {
            out[n++] = B;
            out[n++] = C;
        }
        A = C;
        B = D;
    }
    out[n++] = B;
    *out_count = n;
    return 1;
}

void gvm_geo_append_point(gvm_point* points, int32_t* count, int32_t index) {
    points[*count] = points[index];
    ++*count;
}

namespace {

// The point of i+1 .. j-1 farthest from the chord i-j (the first of equal
// ones), as twice the triangle area `best` and the chord's squared length.
struct farthest_result {
    int32_t index = -1;
    // Starts below any area, so the first point is taken even when it lies on the chord.
    int64_t best = -1;
    int64_t chord2 = 0;
};

farthest_result farthest(const gvm_point* p, int32_t i, int32_t j) {
    farthest_result r;
    // a*x + b*y + c is zero on the chord's line, and its size elsewhere is the distance times the
    // chord length.
    const int64_t a = int64_t{p[i].y} - p[j].y, b = int64_t{p[j].x} - p[i].x;
    const int64_t c = int64_t{p[j].y} * p[i].x - int64_t{p[j].x} * p[i].y;
    for (int32_t k = i + 1; k < j; ++k) {
        const int64_t v = std::llabs(p[k].x * a + p[k].y * b + c);
        if (v > r.best) {
            r.best = v;
            r.index = k;
        }
    }
    r.chord2 = a * a + b * b;
    return r;
}

// distance^2 = best^2 / chord^2 <= tolerance^2, without rounding the
// distance: a point less than a pixel off the chord still counts at
// tolerance 0.
bool within_tolerance(const farthest_result& r, int32_t tolerance) {
    using u128 = unsigned __int128;
    // The squares can exceed 64 bits. For the chord (0,0)-(10,0) and the point (5,2), best is 20
    // and chord2 is 100: 400 <= 100 fails at tolerance 1, and 400 <= 400 holds at tolerance 2.
    const auto best = static_cast<u128>(r.best);
    const auto tol = static_cast<u128>(std::llabs(int64_t{tolerance}));
    return best * best <= tol * tol * static_cast<u128>(r.chord2);
}

}  // namespace

// The value is the squared distance rounded down, saturated where it would
// not fit (not where its 32-bit square would overflow: a long chord makes a
// large area a short distance).
void gvm_geo_farthest_point(const gvm_point* p, int32_t i, int32_t j, int32_t* out_index, int32_t* out_value) {
    *out_value = -1;
    // With no point between i and j the value stays -1 and *out_index is left untouched.
    if (i + 1 >= j) return;
    const farthest_result r = farthest(p, i, j);
    *out_index = r.index;
    if (r.chord2 == 0) {
        *out_value = 0;
        return;
    }
    using u128 = unsigned __int128;
    const u128 d2 = static_cast<u128>(r.best) * static_cast<u128>(r.best) / static_cast<u128>(r.chord2);
    *out_value = d2 > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(d2);
}

// Appends the kept points strictly between i and j and returns j, which the caller must append
// itself. The split point m lies strictly inside the range, so both halves are shorter and the
// recursion ends.
int32_t gvm_geo_simplify_range(gvm_point* points, int32_t* count, int32_t tolerance, int32_t i, int32_t j) {
    if (i + 1 >= j) return j;
    const farthest_result f = farthest(points, i, j);
    if (within_tolerance(f, tolerance)) return j;  // a chord of no length too: its areas are all 0
    const int32_t m = f.index;
    const int32_t r = gvm_geo_simplify_range(points, count, tolerance, i, m);
    // This has to happen before the second half is processed, as it keeps the output in order.
    // Here r equals m, and *count is at most m, so no unread point is overwritten.
    gvm_geo_append_point(points, count, r);
    return gvm_geo_simplify_range(points, count, tolerance, m, j);
}

int gvm_geo_simplify_polyline(gvm_point* points, int32_t* count, int32_t tolerance) {
    if (points == nullptr || *count < 3) return 1;
    const int32_t n = *count;
    *count = 0;
    // Copies the first point onto itself and sets the count to 1; the end point follows after the
    // recursion.
    gvm_geo_append_point(points, count, 0);
    const int32_t r = gvm_geo_simplify_range(points, count, tolerance, 0, n - 1);
    gvm_geo_append_point(points, count, r);
    return 1;
}
