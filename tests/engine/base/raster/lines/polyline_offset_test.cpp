/*
 * Checks two operations on integer polylines: shifting one sideways by a width, and dropping
 * points that lie close to the line. The offset writes to a separate array whose size the caller
 * must provide for the worst case. Simplification works in place, with the count passed in and
 * updated, so entries past the new count are leftovers. It rests on a search for the point
 * farthest from a chord, which is also tested alone.
 */
#include "engine/base/geometry/polyline_offset.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<gvm_point> offset(int32_t w, std::vector<gvm_point> in) {
    // Room for the worst case: one point for each end and two for each inner vertex, 2 + 2 * (n -
    // 2). Needs at least two input points.
    std::vector<gvm_point> out(2 * in.size() - 2);
    int32_t n = 0;
    EXPECT_EQ(gvm_geo_offset_polyline(w, in.data(), static_cast<int32_t>(in.size()), out.data(), &n), 1);
    out.resize(n);
    return out;
}

bool same(const gvm_point& a, const gvm_point& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

TEST(PolylineOffset, LocalOffsetSides) {
    gvm_point p;
    // The last two numbers are the distance along the segment and the distance across it. Across
    // is the direction (dx, dy) turned to (-dy, dx), so a segment going up has its positive side
    // at +x, and one going right has it at +y.
    gvm_geo_local_offset_point(0, 0, 0, -10, 3, 5, &p);  // going up (y falls)
    EXPECT_TRUE(same(p, {5, -3}));
    gvm_geo_local_offset_point(0, 0, 10, 0, 3, 5, &p);
    EXPECT_TRUE(same(p, {3, 5}));
    gvm_geo_local_offset_point(0, 0, 30, 40, 0, 10, &p);  // length 50: across is (-40, 30) / 50
    EXPECT_TRUE(same(p, {-7, 6})) << "halves round towards zero";
}

TEST(PolylineOffset, StraightLineKeepsThreePoints) {
    const auto out = offset(5, {{0, 0}, {50, 0}, {100, 0}});
    // The middle vertex has no turn, so it gives one point and not two.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(same(out[0], {0, 5}));
    EXPECT_TRUE(same(out[1], {50, 5}));
    EXPECT_TRUE(same(out[2], {100, 5}));
}

TEST(PolylineOffset, ConvexAndConcaveTurns) {
    // Right, then down on a y-down screen: the offset side (+y) is outside.
    const auto convex = offset(5, {{0, 0}, {50, 0}, {50, -50}});
    ASSERT_EQ(convex.size(), 4u);
    // The path bends away from the offset side, so the corner keeps two points: the end of the
    // first offset at (50, 5) and the start of the second at (55, 0).
    EXPECT_TRUE(same(convex[1], {50, 5}));
    EXPECT_TRUE(same(convex[2], {55, 0}));
    const auto concave = offset(5, {{0, 0}, {50, 0}, {50, 50}});
    ASSERT_EQ(concave.size(), 3u);
    // The path bends towards the offset side, and the corner is the single point where the offset
    // lines y = 5 and x = 45 cross.
    EXPECT_TRUE(same(concave[1], {45, 5}));
}

TEST(PolylineOffset, ShortSegmentInsideSharpTurnIsDropped) {
    // The turn back at (100, 0) is so sharp that the offset of the short
    // segment to (102, 3) lies wholly behind the mitre of its neighbours.
    const auto out = offset(10, {{0, 0}, {100, 0}, {102, 3}, {-50, 30}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(same(out[0], {0, 10}));
    // The offsets of the first and last segments meet here. From (-51, 21) the last one rises 27
    // for every 152 across, so y = 10 is reached about 62 further on, at x = 11.
    EXPECT_TRUE(same(out[1], {11, 10}));
    EXPECT_TRUE(same(out[2], {-51, 21}));
}

TEST(PolylineOffset, FewerThanTwoPoints) {
    gvm_point in[1] = {{1, 2}}, out[2];
    int32_t n = 7;
    // A single point has no segment to give a direction, so the call reports failure.
    EXPECT_EQ(gvm_geo_offset_polyline(5, in, 1, out, &n), 0);
}

TEST(Simplify, KeepsEndsAndRespectsTolerance) {
    std::vector<gvm_point> line = {{0, 0}, {10, 1}, {20, -1}, {30, 8}, {40, 0}, {50, 0}};
    int32_t n = static_cast<int32_t>(line.size());
    // The end-to-end chord has (30, 8) farthest away, at 8, so that point stays. On the chord from
    // (0, 0) to (30, 8), (20, -1) is then about 6 off and stays too.
    EXPECT_EQ(gvm_geo_simplify_polyline(line.data(), &n, 3), 1);
    // (10, 1) lies 1.5 from the chord to (20, -1); (40, 0) lies 3.6 from
    // the chord (30, 8) to (50, 0).
    const gvm_point kept[] = {{0, 0}, {20, -1}, {30, 8}, {40, 0}, {50, 0}};
    ASSERT_EQ(n, 5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(same(line[i], kept[i])) << i;
    // The previous call overwrote both the points and the count, so both are set again.
    n = 6;
    line = {{0, 0}, {10, 1}, {20, -1}, {30, 8}, {40, 0}, {50, 0}};
    gvm_geo_simplify_polyline(line.data(), &n, 4);
    EXPECT_EQ(n, 4) << "(40, 0) goes at tolerance 4";

    std::vector<gvm_point> straight = {{0, 0}, {5, 5}, {10, 10}};
    n = 3;
    gvm_geo_simplify_polyline(straight.data(), &n, 0);
    ASSERT_EQ(n, 2);
    EXPECT_TRUE(same(straight[1], {10, 10}));

    std::vector<gvm_point> bent = {{0, 0}, {5, 1}, {10, 0}, {15, 0}};
    n = 4;
    gvm_geo_simplify_polyline(bent.data(), &n, 0);
    EXPECT_EQ(n, 4) << "tolerance 0 keeps every point off the line, (10, 0) lies 0.5 off (5, 1)-(15, 0)";
    std::vector<gvm_point> kinked = {{0, 0}, {5, 1}, {10, 2}, {15, 0}};
    n = 4;
    gvm_geo_simplify_polyline(kinked.data(), &n, 0);
    EXPECT_EQ(n, 3) << "(5, 1) lies on the chord (0, 0)-(10, 2)";

    gvm_point two[2] = {{1, 1}, {2, 2}};
    n = 2;
    gvm_geo_simplify_polyline(two, &n, 5);
    EXPECT_EQ(n, 2);
}

// Points less than a pixel off their chord are still off the line: tolerance
// 0 keeps them, and a tolerance keeps exactly the points beyond it however
// long the chord.
TEST(Simplify, ToleranceComparesExactDistances) {
    struct row {
        std::vector<gvm_point> line;
        int32_t tolerance;
        int32_t kept;
        const char* what;
    };
    // In the second row (10, 1) lies exactly on the end-to-end chord, yet it stays: once (7, 1) is
    // kept, it is about 0.26 off the chord from there to (30, 3).
    const row rows[] = {
        {{{0, 0}, {10, 0}, {20, 1}}, 0, 3, "(10, 0) lies 0.5 off the chord (0, 0)-(20, 1)"},
        {{{0, 0}, {7, 1}, {10, 1}, {30, 3}}, 0, 4, "fractions of a pixel on both sides"},
        {{{0, 0}, {5, 5}, {10, 10}}, 0, 2, "collinear: on the line"},
        {{{0, 0}, {10, 0}, {20, 1}}, 1, 2, "0.5 is within 1"},
        {{{0, 0}, {500, 3}, {1000, 0}}, 3, 2, "exactly at the tolerance goes"},
        {{{0, 0}, {500, 4}, {1000, 0}}, 3, 3, "just beyond it stays"},
        {{{0, 0}, {2000, 50}, {4000, 0}}, 60, 2, "a long chord: 50 px off is within 60"},
        {{{0, 0}, {2000, 61}, {4000, 0}}, 60, 3, "and 61 px is not"},
    };
    for (const row& r : rows) {
        std::vector<gvm_point> line = r.line;
        int32_t n = static_cast<int32_t>(line.size());
        gvm_geo_simplify_polyline(line.data(), &n, r.tolerance);
        EXPECT_EQ(n, r.kept) << r.what;
        // The vector keeps its old size, so the last valid point is at n - 1 and not at the back.
        EXPECT_TRUE(same(line[static_cast<size_t>(n) - 1], r.line.back())) << r.what;
    }
    // The reported value is the squared distance rounded down, saturated
    // only when it does not fit.
    const gvm_point near[] = {{0, 0}, {10, 0}, {20, 1}};
    int32_t idx = -1, value = 0;
    gvm_geo_farthest_point(near, 0, 2, &idx, &value);
    EXPECT_EQ(idx, 1);
    // The squared distance is 100 / 401, about 0.25, which rounds down to 0. A value of 0
    // therefore doesn't mean that the point is on the chord; the index is still reported.
    EXPECT_EQ(value, 0);
    const gvm_point far[] = {{0, 0}, {2000, 50}, {4000, 0}};
    gvm_geo_farthest_point(far, 0, 2, &idx, &value);
    EXPECT_EQ(value, 2500);
    // The point is 2000000000 from the chord. Its square, 4e18, is far beyond 32 bits, so the
    // largest int32_t is returned.
    const gvm_point huge[] = {{0, 0}, {0, 2000000000}, {1, 0}};
    gvm_geo_farthest_point(huge, 0, 2, &idx, &value);
    EXPECT_EQ(value, 0x7FFFFFFF);
}

TEST(Simplify, FarthestPoint) {
    const gvm_point p[] = {{0, 0}, {5, 3}, {7, -4}, {10, 0}};
    int32_t idx = -1, value = 0;
    gvm_geo_farthest_point(p, 0, 3, &idx, &value);
    // Distances are compared without their side: 4 below the chord beats 3 above it, and 4 * 4 =
    // 16 is reported.
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(value, 16);
    gvm_geo_farthest_point(p, 0, 1, &idx, &value);
    // Neighbouring indices have no point between them, and -1 says so, since a squared distance
    // can't be negative.
    EXPECT_EQ(value, -1);
}
