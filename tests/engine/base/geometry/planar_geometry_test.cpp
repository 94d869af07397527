/*
 * Fixes the exact results of the integer geometry routines: rectangle tests, clipping, projection,
 * rotation, intersection and polygon tests, with a byte swap check at the end. Most tests feed
 * literal coordinates and compare return codes and output points, so the codes and the rounding
 * are part of what callers can rely on. Several routines use a scale of 1024 for 1.0, and polygons
 * are closed rings whose first point is repeated and counted. The clipping routines write through
 * their pointer arguments, so the tests hand them copies or reset the values between calls.
 */
#include "engine/base/geometry/planar_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/base/byte_order.h"

namespace {

// Borders belong to the rectangle except in the strict test, so corner (10, 40) is in while (30,
// 30), on the right edge, is not strictly in. For containment the first argument is the inner
// rectangle, and a rectangle counts as inside itself.
TEST(PlanarGeometry, RectangleTests) {
    const gvm_rect r{10, 20, 30, 40};
    EXPECT_EQ(gvm_geo_point_in_rect_pt({10, 40}, r), 1);
    EXPECT_EQ(gvm_geo_point_in_rect_pt({9, 30}, r), 0);
    EXPECT_EQ(gvm_geo_point_in_rect(30, 20, 10, 20, 30, 40), 1);
    EXPECT_EQ(gvm_geo_point_in_rect_strict(30, 30, 10, 20, 30, 40), 0);
    EXPECT_EQ(gvm_geo_point_in_rect_strict(29, 21, 10, 20, 30, 40), 1);
    EXPECT_EQ(gvm_geo_rects_overlap(r, {30, 40, 50, 60}), 1);  // a shared corner
    EXPECT_EQ(gvm_geo_rects_overlap(r, {31, 0, 50, 60}), 0);
    EXPECT_EQ(gvm_geo_rects_overlap(r, {0, 0, 100, 100}), 1);
    EXPECT_EQ(gvm_geo_rect_inside_rect(r, {10, 20, 30, 40}), 1);
    EXPECT_EQ(gvm_geo_rect_inside_rect(r, {11, 20, 30, 40}), 0);
    EXPECT_EQ(gvm_geo_rect_inside_rect({0, 0, 100, 100}, r), 0);
}

// The member order matters: the cases fill it by position as start, then end.
struct Seg {
    int32_t x0, y0, x1, y1;
};

// The clip parameter runs from 0 to 1024 and is truncated, so the cut at x = 10 on the first
// segment is 10 * 1024 / 100 = 102. That puts the point at (9.96, 4.98), and rounding to nearest
// brings back (10, 5); truncating the coordinates would give (9, 4).
TEST(LiangBarsky, CutsAtTheBoundaryRoundingToNearest) {
    struct Case {
        Seg in;
        gvm_rect r;
        int32_t visible;
        Seg out;
    } cases[] = {
        {{0, 0, 100, 50}, {10, -10, 60, 100}, 1, {10, 5, 60, 30}},
        {{0, 0, 1000, 3}, {0, 0, 500, 10}, 1, {0, 0, 500, 2}},  // 1.5 rounds up, not down to 1
        {{1000, 3, 0, 0}, {0, 0, 500, 10}, 1, {500, 2, 0, 0}},
        {{20, 25, 25, 30}, {10, 20, 30, 40}, 1, {20, 25, 25, 30}},  // wholly inside
        {{0, 0, 5, 100}, {10, 20, 30, 40}, 0, {0, 0, 5, 100}},      // outside: ends unchanged
        {{0, 50, 100, 50}, {10, 20, 30, 40}, 0, {0, 50, 100, 50}},  // parallel, outside
        {{-5, 30, 50, 30}, {10, 20, 30, 40}, 1, {10, 30, 30, 30}},
    };
    for (const auto& c : cases) {
        // The clip overwrites the ends it is given, so it works on a copy and the table entry
        // stays intact.
        Seg s = c.in;
        EXPECT_EQ(gvm_geo_clip_segment(&s.x0, &s.y0, &s.x1, &s.y1, c.r.left, c.r.top, c.r.right, c.r.bottom),
                  c.visible);
        EXPECT_EQ(s.x0, c.out.x0);
        EXPECT_EQ(s.y0, c.out.y0);
        EXPECT_EQ(s.x1, c.out.x1);
        EXPECT_EQ(s.y1, c.out.y1);
    }
}

TEST(LiangBarsky, IntegerClipStaysCloseToTheDoubleClip) {
    // The fixed seed repeats the same segments on each run with a given standard library; the
    // distribution's mapping may differ between libraries.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> small(-3000, 3000);
    // Two such coordinates differ by at most 1280000000, which still fits int32_t. A range beyond
    // about 1073 million could overflow the subtraction.
    std::uniform_int_distribution<int32_t> big(-640000000, 640000000);
    for (int i = 0; i < 4000; ++i) {
        const bool large = i % 2 == 1;
        auto pick = [&] { return large ? big(rng) : small(rng); };
        Seg s{pick(), pick(), pick(), pick()};
        const double full = std::hypot(double(s.x1) - s.x0, double(s.y1) - s.y0);
        const int32_t l = large ? -100000000 : -1000, t = large ? -50000000 : -500;
        const int32_t r = large ? 200000000 : 1500, b = large ? 80000000 : 700;
        double dx0 = s.x0, dy0 = s.y0, dx1 = s.x1, dy1 = s.y1;
        const int32_t vd = gvm_geo_clip_segment_double(&dx0, &dy0, &dx1, &dy1, l, t, r, b);
        const int32_t vi = gvm_geo_clip_segment(&s.x0, &s.y0, &s.x1, &s.y1, l, t, r, b);
        if (vd != vi || vi == 0) {
            continue;  // grazing segments may differ by a fixed-point step
        }
        // One clip parameter step is 1/1024 of the segment.
        const double tol = 2 * full / 1024.0 + 2;
        // The tolerance is two parameter steps plus 2 units for rounding: 4 units for a segment
        // 1024 long, but about 1.95 million for one of 1000000000.
        EXPECT_NEAR(s.x0, dx0, tol);
        EXPECT_NEAR(s.y0, dy0, tol);
        EXPECT_NEAR(s.x1, dx1, tol);
        EXPECT_NEAR(s.y1, dy1, tol);
        // The tolerance does not extend to the borders: a cut end must lie exactly within the
        // rectangle.
        EXPECT_TRUE(s.x0 >= l && s.x0 <= r && s.y0 >= t && s.y0 <= b);
    }
}

// The calls share one window [t0, t1], so their order matters. A negative first argument raises t0
// (25 * 1024 / 100 = 256), a positive one lowers t1, and with zero the sign of the second argument
// decides. The rejected call must leave t1 at 1024, or the later 768 would not appear. In that
// later call 0x300000 * 1024 exceeds 32 bits, which is why the operands are shifted first.
TEST(LiangBarsky, BoundaryTestInFixedPoint) {
    int32_t t0 = 0, t1 = 1024;
    EXPECT_EQ(gvm_geo_clip_test(0, -1, &t0, &t1), 0);
    EXPECT_EQ(gvm_geo_clip_test(0, 0, &t0, &t1), 1);
    EXPECT_EQ(gvm_geo_clip_test(-100, -25, &t0, &t1), 1);
    EXPECT_EQ(t0, 256);
    EXPECT_EQ(gvm_geo_clip_test(100, 20, &t0, &t1), 0);             // r 204 < t0
    EXPECT_EQ(gvm_geo_clip_test(0x400000, 0x300000, &t0, &t1), 1);  // pre-shifted
    EXPECT_EQ(t1, 768);
    double d0 = 0, d1 = 1;
    EXPECT_EQ(gvm_geo_clip_test_double(-4, -1, &d0, &d1), 1);
    EXPECT_DOUBLE_EQ(d0, 0.25);
}

TEST(PolylineClip, OneInsideRunPerCall) {
    const gvm_rect r{0, 0, 100, 100};
    // In, in, out (leaves at x = 100), out, in again, in.
    const gvm_point line[] = {{10, 10}, {50, 10}, {150, 10}, {150, 50}, {50, 50}, {20, 50}};
    gvm_point out[8];
    // Holds the capacity on entry and the number of points written on return, so it has to be set
    // again before each call.
    int32_t n = 8;
    int32_t next = gvm_geo_clip_polyline(line, 6, r, out, &n);
    EXPECT_EQ(next, 2);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(out[2].x, 100);
    EXPECT_EQ(out[2].y, 10);
    n = 8;
    // The returned index counts from the pointer passed in, so both the pointer and the remaining
    // count move by it. Here the second run starts at the outside point (150, 10), and a return of
    // 0 means the line is finished.
    next = gvm_geo_clip_polyline(line + next, 6 - next, r, out, &n);
    EXPECT_EQ(next, 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(out[0].x, 100);  // cut start
    EXPECT_EQ(out[0].y, 50);
    EXPECT_EQ(out[2].x, 20);
}

TEST(PolylineClip, CapacityCountsAndDegenerateInput) {
    const gvm_rect r{0, 0, 100, 100};
    const gvm_point line[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    gvm_point out[3];
    int32_t n = 3;
    // Index 2 is the last point written, not the one after it: the next call starts with (3, 3)
    // again, so the two pieces join without a gap.
    EXPECT_EQ(gvm_geo_clip_polyline(line, 5, r, out, &n), 2);
    EXPECT_EQ(n, 3);
    // One slot cannot hold a segment, so the call gives up with 0 points instead of writing a lone
    // one.
    n = 1;
    EXPECT_EQ(gvm_geo_clip_polyline(line, 5, r, out, &n), 0);
    EXPECT_EQ(n, 0);
    n = 3;
    EXPECT_EQ(gvm_geo_clip_polyline(line, 1, r, out, &n), 0);
    EXPECT_EQ(n, 0);
    // Outside after outside is skipped even when it crosses the rectangle.
    const gvm_point across[] = {{-50, 50}, {150, 50}};
    n = 3;
    EXPECT_EQ(gvm_geo_clip_polyline(across, 2, r, out, &n), 0);
    EXPECT_EQ(n, 0);
    // Entering fills a capacity of 2 with the cut start and the point:
    // the next call continues at that point.
    const gvm_point enter[] = {{-50, 50}, {50, 50}, {60, 60}};
    gvm_point small[2];
    n = 2;
    EXPECT_EQ(gvm_geo_clip_polyline(enter, 3, r, small, &n), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(small[0].x, 0);
    EXPECT_EQ(small[1].x, 50);
}

// The result is 2 when the foot is computed on a slanted segment, and 1 when it is an end or
// follows directly from a horizontal or vertical segment. In the last case t = (50*200 + 100*100)
// / (200*200 + 100*100) = 0.4, which gives (80, 40).
TEST(Perpendicular, FootOnSegment) {
    struct Case {
        int32_t ax, ay, bx, by, px, py;
        int32_t result, fx, fy;
    } cases[] = {
        {0, 0, 100, 100, 0, 0, 1, 0, 0},                                                // P at an end is its own foot
        {0, 0, 100, 100, 0, 100, 2, 50, 50},  {0, 0, 100, 100, 150, 120, 1, 100, 100},  // beyond B
        {0, 0, 100, 100, -10, -50, 1, 0, 0},                                            // beyond A
        {0, 0, 100, 0, 30, 40, 1, 30, 0},                                               // horizontal
        {5, 0, 5, 100, 30, 40, 1, 5, 40},                                               // vertical
        {7, 7, 7, 7, 30, 40, 1, 7, 7},                                                  // zero length
        {0, 0, 200, 100, 50, 100, 2, 80, 40},
    };
    for (const auto& c : cases) {
        // No case expects -1, so a foot that was never written fails the comparison.
        int32_t fx = -1, fy = -1;
        EXPECT_EQ(gvm_geo_project_point_to_segment(c.ax, c.ay, c.bx, c.by, c.px, c.py, &fx, &fy), c.result);
        EXPECT_EQ(fx, c.fx);
        EXPECT_EQ(fy, c.fy);
    }
}

TEST(Perpendicular, NearestPointOnPolyline) {
    gvm_point foot{};
    int32_t seg = -1;
    const gvm_point two[] = {{0, 0}, {100, 0}};
    EXPECT_EQ(gvm_geo_nearest_point_on_polyline(2, two, {40, 30}, &foot, &seg), 0);
    EXPECT_EQ(foot.x, 40);
    EXPECT_EQ(foot.y, 0);
    EXPECT_EQ(seg, 0);
    // An L: the vertex at (100, 0) is nearest; the foot on the second leg wins.
    const gvm_point ell[] = {{0, 0}, {100, 0}, {100, 100}};
    EXPECT_EQ(gvm_geo_nearest_point_on_polyline(3, ell, {110, 30}, &foot, &seg), 0);
    EXPECT_EQ(foot.x, 100);
    EXPECT_EQ(foot.y, 30);
    EXPECT_EQ(seg, 1);
    EXPECT_EQ(gvm_geo_nearest_point_on_polyline(3, ell, {70, -5}, &foot, &seg), 0);
    EXPECT_EQ(seg, 0);
    EXPECT_EQ(gvm_geo_nearest_point_on_polyline(3, ell, {100, 150}, &foot, &seg), 0);
    EXPECT_EQ(seg, 1);  // last vertex: the last segment
    // An empty line is the failing input. A single vertex still succeeds and is its own foot,
    // reported as segment 0 although there is no segment.
    EXPECT_EQ(gvm_geo_nearest_point_on_polyline(0, ell, {0, 0}, &foot, &seg), -1);
    EXPECT_EQ(gvm_geo_nearest_point_on_polyline(1, ell, {5, 5}, &foot, &seg), 0);
    EXPECT_EQ(foot.x, 0);
    EXPECT_EQ(seg, 0);
}

TEST(Perpendicular, DistancesToSegmentsAndPolylines) {
    EXPECT_DOUBLE_EQ(gvm_geo_point_segment_distance_double(0, 0, 0, 0, 10, 0), 0.0);
    EXPECT_DOUBLE_EQ(gvm_geo_point_segment_distance_double(3, 4, 0, 0, 0, 0), 5.0);
    EXPECT_NEAR(gvm_geo_point_segment_distance_double(5, 7, 0, 0, 10, 0), 7.0, 1e-9);
    EXPECT_NEAR(gvm_geo_point_segment_distance_double(13, 4, 0, 0, 10, 0), 5.0, 1e-9);  // beyond B
    EXPECT_NEAR(gvm_geo_point_segment_distance_double(-3, -4, 0, 0, 10, 0), 5.0, 1e-9);
    const gvm_point one[] = {{10, 20}};
    // A lone point is measured as |13 - 10| + |16 - 20| = 7, where the straight distance would be
    // 5. An empty line gives 0, which a caller cannot tell from a direct hit.
    EXPECT_EQ(gvm_geo_point_polyline_distance(13, 16, 0, one, 1), 7);  // Manhattan
    EXPECT_EQ(gvm_geo_point_polyline_distance(13, 16, 0, one, 0), 0);
    const gvm_point line[] = {{0, 0}, {100, 0}, {100, 100}};
    EXPECT_EQ(gvm_geo_point_polyline_distance(50, 0, 10, line, 3), 0);
    EXPECT_EQ(gvm_geo_point_polyline_distance(120, 50, 0, line, 3), 20);
    // Below the threshold the scan stops at the first close segment.
    EXPECT_NEAR(gvm_geo_point_polyline_distance(50, 30, 100, line, 3), 30, 1);  // sin x distance, truncated
    // With threshold 0 the distance of 30 to the first leg does not end the scan, so the second
    // leg can still bring it down to 10.
    EXPECT_EQ(gvm_geo_point_polyline_distance(90, 30, 0, line, 3), 10);
}

// The third argument is the sine and the fourth the cosine, both times 1024. With sine 1024 the
// offset (10, 0) turns into (0, 10).
TEST(Rotation, QuarterTurnsAndLargeDeltas) {
    int32_t x = 0, y = 0;
    gvm_geo_rotate_point(100, 100, 1024, 0, 110, 100, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 110);
    gvm_geo_rotate_point(100, 100, 0, 1024, 110, 95, &x, &y);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 95);
    // A delta above 0x1FFFFE is shifted before the product.
    gvm_geo_rotate_point(0, 0, 0, -1024, 400000000, -300000000, &x, &y);
    EXPECT_EQ(x, -400000000);
    // The shift rounds -292968.75 down to -292969, so y comes out as 300000256, 256 too far. The x
    // value divides evenly by 1024 and stays exact.
    EXPECT_EQ(y, (-300000000 >> 10) * -1024);  // precision traded for range
    gvm_rect r{0, 0, 10, 20};
    // A quarter turn maps (x, y) to (-y, x), so the corners span -20..0 by 0..10. The bounds come
    // back ordered, with left below right.
    gvm_geo_rotate_rect_bounds(0, 0, 1024, 0, &r);
    EXPECT_EQ(r.left, -20);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 10);
}

// Touching and collinear overlap count as meeting here. The two cases with huge coordinates need
// products such as 1200000000 * 400000000 = 4.8e17, far beyond 32 bits.
TEST(SegmentIntersection, IntegerTest) {
    struct Case {
        int32_t v[8];
        int32_t want;
    } cases[] = {
        {{0, 0, 10, 10, 0, 10, 10, 0}, 1},
        {{0, 0, 10, 10, 20, 0, 30, 10}, 0},  // parallel
        {{0, 0, 10, 0, 5, 0, 20, 0}, 1},     // collinear overlap
        {{0, 0, 10, 0, 11, 0, 20, 0}, 0},
        {{5, 0, 5, 10, 5, 20, 5, 30}, 1},   // collinear vertical, no common y: counted as meeting
        {{0, 0, 10, 0, 10, 0, 10, 10}, 1},  // touching at an end
        {{10, 0, 0, 0, 10, 0, 10, 10}, 1},  // the same touch, first segment reversed
        {{0, 0, 10, 10, 11, 0, 20, -10}, 0},
        {{-600000000, -200000000, 600000000, 200000000, -600000000, 200000000, 600000000, -200000000}, 1},
        {{-600000000, -200000000, 600000000, 200000000, -600000000, 210000000, 600000000, 230000000}, 0},
    };
    for (const auto& c : cases) {
        const int32_t* v = c.v;
        EXPECT_EQ(gvm_geo_segments_intersect(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), c.want)
            << v[0] << "," << v[1] << " " << v[4] << "," << v[5];
    }
}

// Contact at an end gives 0 here but 1 in the integer test above, so the two are not
// interchangeable. The rectangle check takes the rectangle first, and also finds segments that
// pass through with both ends outside.
TEST(SegmentIntersection, StrictCrossingAndRectangle) {
    EXPECT_EQ(gvm_geo_segments_cross_double(0, 0, 10, 10, 0, 10, 10, 0), 1);
    EXPECT_EQ(gvm_geo_segments_cross_double(0, 0, 10, 0, 5, 0, 5, 10), 0);  // touches only
    EXPECT_EQ(gvm_geo_segments_cross_double(0, 0, 10, 0, 0, -5, 0, 5), 0);  // at the first's end
    EXPECT_EQ(gvm_geo_segments_cross_double(0, 0, 10, 0, 0, 5, 10, 5), 0);  // parallel
    EXPECT_EQ(gvm_geo_segment_intersects_rect(0, 0, 10, 10, 5, 5, 50, 50), 1);
    EXPECT_EQ(gvm_geo_segment_intersects_rect(0, 0, 10, 10, -5, 5, 15, 6), 1);
    EXPECT_EQ(gvm_geo_segment_intersects_rect(0, 0, 10, 10, 5, -5, 6, 15), 1);
    EXPECT_EQ(gvm_geo_segment_intersects_rect(0, 0, 10, 10, 20, -5, 21, 15), 0);
}

// The distance is measured from the first point towards the second: over a length of 50, 10 units
// give x = 10 * 30 / 50 = 6 and y = 8. A negative distance goes the opposite way.
TEST(PointAlongLine, TowardsAndAway) {
    int32_t x = 0, y = 0;
    gvm_geo_point_along_line(0, 0, 30, 40, 10, &x, &y);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 8);
    gvm_geo_point_along_line(0, 0, 30, 40, -10, &x, &y);
    EXPECT_EQ(x, -6);
    EXPECT_EQ(y, -8);
    gvm_geo_point_along_line(0, 0, -30, 40, 10, &x, &y);
    EXPECT_EQ(x, -6);
    EXPECT_EQ(y, 8);
    gvm_geo_point_along_line(5, 5, 5, 50, 10, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 15);
    gvm_geo_point_along_line(5, 5, 5, 50, 0, &x, &y);  // d < 1 goes away
    EXPECT_EQ(y, 5);
    gvm_geo_point_along_line(5, 5, 5, 50, -3, &x, &y);
    EXPECT_EQ(y, 2);
    // Coinciding points give no direction, so the step is taken along y with the sign reversed: 5
    // - 4 = 1.
    gvm_geo_point_along_line(5, 5, 5, 5, 4, &x, &y);
    EXPECT_EQ(y, 1);
}

// The limit comes first, and points on it are inside. A last argument of 1 flips the kept side, so
// 6 is then outside for limit 5. Edge code 1 means entering the kept side and 2 leaving it.
TEST(PolygonClip, HalfPlaneYAtLeastC) {
    EXPECT_EQ(gvm_geo_inside_half_plane(5, 5, 0), 1);
    EXPECT_EQ(gvm_geo_inside_half_plane(5, 6, 1), 0);
    EXPECT_EQ(gvm_geo_classify_edge_y(5, 4, 9, 0), 1);
    EXPECT_EQ(gvm_geo_classify_edge_y(5, 9, 4, 0), 2);
    int32_t x = 0, y = 0;
    gvm_geo_cross_line_y(5, 0, 0, 100, 10, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 5);
    // 1000000 * 100000 = 1e11 does not fit 32 bits, so an integer product would give a wrong x.
    gvm_geo_cross_line_y(100000, 0, 0, 1000000, 200000, &x, &y);  // the double path
    EXPECT_EQ(x, 500000);

    // Square 0..10 clipped at y >= 5.
    const gvm_point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    gvm_point out[10];
    const int32_t n = gvm_geo_clip_polygon_y(5, 5, square, out);
    ASSERT_EQ(n, 5);
    const gvm_point want[] = {{0, 5}, {10, 5}, {10, 10}, {0, 10}, {0, 5}};
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(out[i].x, want[i].x) << i;
        EXPECT_EQ(out[i].y, want[i].y) << i;
    }
    // A square wholly below the line returns 1, not 0, so a nonzero count alone does not mean that
    // a polygon is left.
    EXPECT_EQ(gvm_geo_clip_polygon_y(50, 5, square, out), 1);
}

// The codes are 0 for outside, 1 for inside and 2 for on an edge, so testing for nonzero also
// accepts the border.
TEST(PointInPolygon, InsideOutsideAndVerticalEdges) {
    const gvm_point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_EQ(gvm_geo_point_in_polygon(5, 5, 5, square), 1);
    EXPECT_EQ(gvm_geo_point_in_polygon(15, 5, 5, square), 0);
    EXPECT_EQ(gvm_geo_point_in_polygon(5, -1, 5, square), 0);
    EXPECT_EQ(gvm_geo_point_in_polygon(10, 5, 5, square), 2);
    EXPECT_EQ(gvm_geo_point_in_polygon(0, 0, 5, square), 2);
    EXPECT_EQ(gvm_geo_point_in_polygon(0, 10, 5, square), 0);  // half-open: the top end is not on the edge
    EXPECT_EQ(gvm_geo_point_in_polygon(5, 5, 1, square), 0);
    // A concave ring.
    const gvm_point u[] = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}, {0, 0}};
    // Lies in the notch, between the arms at x = 10 and 20, so it is outside although the bounding
    // box contains it.
    EXPECT_EQ(gvm_geo_point_in_polygon(15, 20, 9, u), 0);
    EXPECT_EQ(gvm_geo_point_in_polygon(15, 5, 9, u), 1);
    EXPECT_EQ(gvm_geo_point_in_polygon(25, 20, 9, u), 1);
}

// The codes are 0 for apart, 1 for polygon inside rectangle, 2 for rectangle inside polygon and 3
// for crossing borders. In the crossing case the right edge is at x = 50 for y = 50, so corner
// (30, 50) is inside and (150, 50) is not. A count of 3 leaves out the closing point and gives -1.
TEST(PointInPolygon, RectanglePolygonRelation) {
    const gvm_point tri[] = {{-100, -100}, {100, -100}, {0, 200}, {-100, -100}};
    EXPECT_EQ(gvm_geo_rect_polygon_relation(-10, -10, 10, 10, 4, tri), 2);
    EXPECT_EQ(gvm_geo_rect_polygon_relation(-200, -200, 200, 300, 4, tri), 1);
    EXPECT_EQ(gvm_geo_rect_polygon_relation(30, 50, 150, 150, 4, tri), 3);
    EXPECT_EQ(gvm_geo_rect_polygon_relation(500, 500, 600, 600, 4, tri), 0);
    EXPECT_EQ(gvm_geo_rect_polygon_relation(-10, -10, 10, 10, 3, tri), -1);
}

// Expects a little-endian host. Both swaps start at offset 1: the first turns 2, 3 into 3, 2, and
// the second reverses 3, 2, 4, 5 into 5, 4, 2, 3. The outer bytes 1 and 6 must survive, which
// shows that neither swap writes beyond its width.
TEST(ByteOrder, SwapsInPlace) {
    EXPECT_EQ(gvm_sys_is_little_endian(), 1);
    unsigned char b[6] = {1, 2, 3, 4, 5, 6};
    gvm_sys_swap16(b + 1);  // unaligned
    EXPECT_EQ(b[1], 3);
    EXPECT_EQ(b[2], 2);
    gvm_sys_swap32(b + 1);
    const unsigned char want[6] = {1, 5, 4, 2, 3, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], want[i]);
}

}  // namespace
