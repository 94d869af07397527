/*
 * Turns coordinate differences, regression sums and courses into directions, and finds the point
 * of a segment or polyline nearest to a given point. Directions run counterclockwise from the
 * positive x axis, in radians inside the trigonometric helpers and in degrees in the regression
 * and angle routines. The regression combines a fitted line with the chord of the travelled
 * points, which supplies the sense of travel. The polyline projection runs the segment projection
 * on one segment after another and keeps the nearest result. Nothing here holds state between
 * calls.
 */
#include "engine/nav/positioning/geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/base/sys_port.h"

namespace {

// In radians.
constexpr double k_right_angle_tolerance = 0.00001;
// Compared with a regression denominator built from thousandths. For two points that is their x
// difference squared, so 3 units give 0.000009 and count as vertical, while 4 give 0.000016 and do
// not.
constexpr double k_flat_denominator = 0.00001;
constexpr double k_chord_preference = 5.0;

// Truncation toward zero, held inside the i32 range.
int32_t trunc_i32(double v) {
    // The negated comparisons also catch NaN, which ends up as INT32_MIN instead of reaching the
    // cast, where it would be undefined.
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// The quadrant of an angle r in 0..pi/2 by the signs of its x and y.
double in_quadrant(double r, bool x_negative, bool y_negative) {
    // For an r of 30 degrees the results are 150 with x negative, 210 with both negative and 330
    // with y negative.
    if (x_negative) return y_negative ? GVM_LOC_PI + r : GVM_LOC_PI - r;
    return y_negative ? GVM_LOC_TWO_PI - r : r;
}

// The direction of E->Q by the arc cosine of its x part over its length,
// turned below the axis when E lies above Q.
double direction_by_acos(double ex, double ey, double qx, double qy, double length) {
    // Rounding can push the quotient slightly past 1, where acos would return NaN. The length must
    // not be zero; the projection answers coinciding points before it gets here.
    const double theta = std::acos(std::clamp((qx - ex) / length, -1.0, 1.0));
    return ey > qy ? GVM_LOC_TWO_PI - theta : theta;
}

// The foot of P on the line through A and B (not parallel to an axis).
void sloped_foot(double px, double py, double ax, double ay, double bx, double by, double* fx, double* fy) {
    // Intersects the line with the perpendicular of slope -1/m through P. For A (0,0), B (10,10)
    // and P (0,10), m is 1, x is 10 / 2 = 5 and y is 5.
    const double m = (by - ay) / (bx - ax);
    *fx = (m * ax + px / m - (ay - py)) / (m + 1.0 / m);
    *fy = m * (*fx - ax) + ay;
}

}  // namespace

double gvm_loc_direction_of_delta(int32_t dx, int32_t dy) {
    // Two equal points give 0, which a caller cannot tell from a step along positive x.
    if (dx == 0) {
        if (dy == 0) return 0.0;
        return dy > 0 ? GVM_LOC_HALF_PI : GVM_LOC_THREE_HALF_PI;
    }
    const double r = std::atan2(std::fabs(static_cast<double>(dy)), std::fabs(static_cast<double>(dx)));
    return in_quadrant(r, dx < 0, dy < 0);
}

double gvm_loc_direction_of_ratio(double num, double den, int32_t sx, int32_t sy) {
    // A near-zero denominator means almost no spread in x, so the ratio is useless and the signs
    // of the chord decide, y first.
    if (std::fabs(den) < k_flat_denominator) {
        if (sy < 0) return GVM_LOC_THREE_HALF_PI;
        if (sy > 0) return GVM_LOC_HALF_PI;
        return sx < 0 ? GVM_LOC_PI : 0.0;
    }
    const double r = std::atan2(std::fabs(num), std::fabs(den));
    return in_quadrant(r, sx <= 0, sy < 0);
}

int32_t gvm_loc_regression_direction(int32_t n, double sx, double sy, double sxx, double sxy, double /*syy*/,
                                     int32_t chord_dx, int32_t chord_dy) {
    // For the points (0,0), (1,1) and (2,2) both this and the denominator are 3 * 5 - 3 * 3 = 6,
    // which gives 45 degrees.
    const double num = n * sxy - sx * sy;
    const double den = n * sxx - sx * sx;
    const double line = gvm_loc_direction_of_ratio(num, den, chord_dx, chord_dy) * GVM_LOC_DEGREES_PER_RADIAN;
    const double chord = gvm_loc_direction_of_delta(chord_dx, chord_dy) * GVM_LOC_DEGREES_PER_RADIAN;
    // The plain difference is enough here: a line at 359 against a chord at 1 just selects the
    // chord. This also rescues short steps whose denominator counted as flat, since their line of
    // 90 or 270 degrees gives way to the real chord.
    return trunc_i32(std::fabs(chord - line) > k_chord_preference ? chord : line);
}

// For angles within 0..360 the result is the shorter way round: 350 and 10 differ by 340, which
// becomes 20.
int16_t gvm_loc_angle_difference(int16_t a, int16_t b) {
    auto d = static_cast<int16_t>(a - b);
    if (d < 0) d = static_cast<int16_t>(-d);
    return d > 180 ? static_cast<int16_t>(360 - d) : d;
}

int16_t gvm_loc_normalize_angle(int16_t degrees) {
    const int32_t a = degrees;
    // 360 itself is kept, so the result range is 0..360 with both ends possible: 725 gives 5, -30
    // gives 330 and -360 gives 360.
    if (a > 360) return static_cast<int16_t>(a - 360 * (a / 360));
    if (a >= 0) return degrees;
    return static_cast<int16_t>(a + 360 * (1 - a / 360));
}

double gvm_loc_normalize_angle_double(double degrees) {
    // Whole turns are counted on the truncated degrees, so the fraction survives: 725.5 gives 5.5
    // and -0.5 gives 359.5.
    const double q = std::trunc(std::trunc(degrees) / 360.0);
    if (degrees > 360.0) return degrees - 360.0 * q;
    if (degrees < 0.0) return degrees - 360.0 * q + 360.0;
    return degrees;
}

int16_t gvm_loc_course_to_direction(int16_t degrees) {
    // Amounts to 90 minus the input, normalized: a clockwise angle from the y axis becomes a
    // counterclockwise one from the x axis. 0 gives 90 and 180 gives 270.
    int32_t h = int32_t{degrees} - 90;
    if (h <= 360) h += 360;
    return gvm_loc_normalize_angle(static_cast<int16_t>(360 - h));
}

int32_t gvm_loc_round(double x) {
    const int32_t i = trunc_i32(x);
    // An exact half is not rounded up: 2.5 gives 2 and 2.6 gives 3.
    return x - i > 0.5 ? i + 1 : i;
}

double gvm_loc_point_distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const auto dx = static_cast<double>(int64_t{x1} - x0);
    const auto dy = static_cast<double>(int64_t{y1} - y0);
    return std::sqrt(dx * dx + dy * dy);
}

int32_t gvm_loc_project_on_segment(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                                   int32_t* foot_x, int32_t* foot_y, double* distance, uint16_t* proj_case) {
    // The returned code names the foot: 1 for end A, 2 for end B, 3 for a point between them.
    auto answer = [&](int32_t fx, int32_t fy, double d, uint16_t c, int32_t r) {
        *foot_x = fx;
        *foot_y = fy;
        *distance = d;
        *proj_case = c;
        return r;
    };
    // These exits come first because the angles below divide by the distance to P and by the
    // segment length, which are nonzero only after them.
    if (px == ax && py == ay) return answer(ax, ay, 0.0, GVM_LOC_PROJ_AT_END, 1);
    if (px == bx && py == by) return answer(bx, by, 0.0, GVM_LOC_PROJ_AT_END, 2);
    const double da = gvm_loc_point_distance(px, py, ax, ay);
    if (ax == bx && ay == by) return answer(ax, ay, da, GVM_LOC_PROJ_AT_END, 1);
    const double db = gvm_loc_point_distance(px, py, bx, by);
    const double length = gvm_loc_point_distance(ax, ay, bx, by);
    // The nearer end E (a tie goes to B) and the other end F.
    const bool near_a = da < db;
    // Testing the angle at the nearer end is enough, since a foot beyond an end always lies on the
    // side of that end.
    const int32_t ex = near_a ? ax : bx, ey = near_a ? ay : by;
    const int32_t fx = near_a ? bx : ax, fy = near_a ? by : ay;
    const double de = near_a ? da : db;
    const double along = direction_by_acos(ex, ey, fx, fy, length);
    const double to_p = direction_by_acos(ex, ey, px, py, de);
    double delta = std::fabs(to_p - along);
    // Two directions either side of 0 can differ by nearly a full turn; the angle between them is
    // the remainder.
    if (delta > GVM_LOC_PI) delta = GVM_LOC_TWO_PI - delta;
    // A right angle belongs to the end even where the fixed pi/2, a little
    // above the true one, would put it inside.
    const bool right_angle = std::fabs(delta - GVM_LOC_HALF_PI) < k_right_angle_tolerance;
    if (delta >= GVM_LOC_HALF_PI || right_angle)
        return answer(ex, ey, de, right_angle ? GVM_LOC_PROJ_AT_END : GVM_LOC_PROJ_BEYOND_END, near_a ? 1 : 2);
    // Axis-parallel segments are settled here because the slope formula would divide by zero for
    // either of them.
    if (ay == by) return answer(px, ay, std::fabs(double(ay) - py), GVM_LOC_PROJ_INSIDE, 3);
    if (ax == bx) return answer(ax, py, std::fabs(double(ax) - px), GVM_LOC_PROJ_INSIDE, 3);
    double x = 0, y = 0;
    sloped_foot(px, py, ax, ay, bx, by, &x, &y);
    // Measured to the exact foot, before its coordinates become whole numbers.
    const double d = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
    return answer(trunc_i32(x + 0.5), trunc_i32(y + 0.5), d, GVM_LOC_PROJ_INSIDE, 3);
}

int32_t gvm_loc_project_on_polyline(void*, int32_t count, const gvm_point* points, int16_t first, int16_t last,
                                    int32_t px, int32_t py, int32_t* foot_x, int32_t* foot_y, uint16_t* point_index,
                                    uint16_t* kind, double* distance, uint16_t* inside) {
    *inside = 0;
    // On a refusal only inside has been written, so the other outputs may be read only after a
    // return of 1. A range without a segment, last <= first, also ends in 0.
    if (count <= last || !points || first < 0) return 0;
    bool found = false;
    int32_t best_x = 0, best_y = 0, best_r = 0, best_i = 0;
    double best_d = 0;
    uint16_t best_case = 0;
    for (int32_t i = first; i < last; ++i) {
        int32_t x = 0, y = 0;
        double d = 0;
        uint16_t c = 0;
        const int32_t r = gvm_loc_project_on_segment(px, py, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
                                                     &x, &y, &d, &c);
        // On a tie the earlier segment stays. A nearest vertex 3 is thus reported by segment 2 as
        // its end B, kind 2, with point index 3.
        if (found && !(d < best_d)) continue;
        found = true;
        best_x = x;
        best_y = y;
        best_d = d;
        best_r = r;
        best_case = c;
        // Otherwise the index is that of the segment's first point, also for a foot inside it.
        best_i = r == 2 ? i + 1 : i;
    }
    if (!found) return 0;
    *foot_x = best_x;
    *foot_y = best_y;
    *kind = static_cast<uint16_t>(best_r);
    *point_index = static_cast<uint16_t>(best_i);
    *inside = best_case == GVM_LOC_PROJ_INSIDE ? 1 : 0;
    *distance = best_d;
    return 1;
}

double gvm_loc_sqrt(double x) { return std::sqrt(x); }
double gvm_loc_acos(double x) { return std::acos(x); }
uint32_t gvm_loc_tick_count() { return gvm_sys_get_tick_count(); }
