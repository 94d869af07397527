/*
 * Checks integer polyline geometry: shifting a line sideways by a distance, and thinning out
 * points that lie near a chord. Offset cases go through a helper that sizes the output and trims
 * it to the reported count; simplify cases rewrite their array in place and use one count as input
 * and output. Coordinates are compared exactly, so rounding is pinned too.
 */
#include "engine/base/polyline_offset.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<gvm_point> offset(int32_t w, std::vector<gvm_point> in) {
    // Two end points plus up to two points for each middle one make 2 + 2(n - 2) = 2n - 2 slots.
    // The input must not be empty, or the unsigned size wraps.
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
    gvm_geo_local_offset_point(0, 0, 0, -10, 3, 5, &p);  // going up (y falls)
    EXPECT_TRUE(same(p, {5, -3}));
    gvm_geo_local_offset_point(0, 0, 10, 0, 3, 5, &p);
    EXPECT_TRUE(same(p, {3, 5}));
    // The exact offset is (-8, 6); adding one half and cutting the fraction gives the expected -7
    // and 6.
    gvm_geo_local_offset_point(0, 0, 30, 40, 0, 10, &p);  // length 50: across is (-40, 30) / 50
    EXPECT_TRUE(same(p, {-7, 6})) << "halves round towards zero";
}

TEST(PolylineOffset, StraightLineKeepsThreePoints) {
    const auto out = offset(5, {{0, 0}, {50, 0}, {100, 0}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(same(out[0], {0, 5}));
    EXPECT_TRUE(same(out[1], {50, 5}));
    EXPECT_TRUE(same(out[2], {100, 5}));
}

TEST(PolylineOffset, ConvexAndConcaveTurns) {
    // Right, then down on a y-down screen: the offset side (+y) is outside.
    const auto convex = offset(5, {{0, 0}, {50, 0}, {50, -50}});
    // The second segment runs towards smaller y, so its offset lies at x = 55. The outer corner is
    // cut with two points, (50, 5) and (55, 0), not one mitre at (55, 5).
    ASSERT_EQ(convex.size(), 4u);
    EXPECT_TRUE(same(convex[1], {50, 5}));
    EXPECT_TRUE(same(convex[2], {55, 0}));
    const auto concave = offset(5, {{0, 0}, {50, 0}, {50, 50}});
    ASSERT_EQ(concave.size(), 3u);
    EXPECT_TRUE(same(concave[1], {45, 5}));
}

TEST(PolylineOffset, ShortSegmentInsideSharpTurnIsDropped) {
    // The turn back at (100, 0) is so sharp that the offset of the short
    // segment to (102, 3) lies wholly behind the mitre of its neighbours.
    const auto out = offset(10, {{0, 0}, {100, 0}, {102, 3}, {-50, 30}});
    // The last segment's across offset (-1.75, -9.85) becomes (-1, -9), so its shifted line runs
    // from (101, -6) to (-51, 21). That line meets y = 10 at x = 10.9, which rounds to 11.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(same(out[0], {0, 10}));
    EXPECT_TRUE(same(out[1], {11, 10}));
    EXPECT_TRUE(same(out[2], {-51, 21}));
}

TEST(PolylineOffset, FewerThanTwoPoints) {
    gvm_point in[1] = {{1, 2}}, out[2];
    int32_t n = 7;
    EXPECT_EQ(gvm_geo_offset_polyline(5, in, 1, out, &n), 0);
}

TEST(Simplify, KeepsEndsAndRespectsTolerance) {
    std::vector<gvm_point> line = {{0, 0}, {10, 1}, {20, -1}, {30, 8}, {40, 0}, {50, 0}};
    int32_t n = static_cast<int32_t>(line.size());
    EXPECT_EQ(gvm_geo_simplify_polyline(line.data(), &n, 3), 1);
    // (10, 1) lies 1.5 from the chord to (20, -1); (40, 0) lies 3.6 from
    // the chord (30, 8) to (50, 0).
    const gvm_point kept[] = {{0, 0}, {20, -1}, {30, 8}, {40, 0}, {50, 0}};
    ASSERT_EQ(n, 5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(same(line[i], kept[i])) << i;
    n = 6;
    // The first call overwrote the array, so it is filled again.
    line = {{0, 0}, {10, 1}, {20, -1}, {30, 8}, {40, 0}, {50, 0}};
    gvm_geo_simplify_polyline(line.data(), &n, 4);
    EXPECT_EQ(n, 4) << "(40, 0) goes at tolerance 4";

    std::vector<gvm_point> straight = {{0, 0}, {5, 5}, {10, 10}};
    n = 3;
    gvm_geo_simplify_polyline(straight.data(), &n, 0);
    ASSERT_EQ(n, 2);
    EXPECT_TRUE(same(straight[1], {10, 10}));

    // With (5, 1) kept, (10, 0) is about 0.5 from the chord to (15, 0). Its square, 0.25, is 0 as
    // a whole number, so that point goes.
    std::vector<gvm_point> bent = {{0, 0}, {5, 1}, {10, 0}, {15, 0}};
    n = 4;
    gvm_geo_simplify_polyline(bent.data(), &n, 0);
    EXPECT_EQ(n, 3) << "tolerance 0 keeps every point off the line";

    gvm_point two[2] = {{1, 1}, {2, 2}};
    n = 2;
    gvm_geo_simplify_polyline(two, &n, 5);
    EXPECT_EQ(n, 2);
}

TEST(Simplify, FarthestPoint) {
    const gvm_point p[] = {{0, 0}, {5, 3}, {7, -4}, {10, 0}};
    int32_t idx = -1, value = 0;
    gvm_geo_farthest_point(p, 0, 3, &idx, &value);
    EXPECT_EQ(idx, 2);
    // The value is a squared distance: 4 * 4 = 16 beats 3 * 3 = 9.
    EXPECT_EQ(value, 16);
    gvm_geo_farthest_point(p, 0, 1, &idx, &value);
    // No point lies between neighbours 0 and 1, which is reported as -1.
    EXPECT_EQ(value, -1);
}
