// Polygon clipping, the scan-line and convex fillers, boxes, wide lines and
// circles, checked pixel by pixel on a 64 x 64 surface.
#include <climits>
#include <cmath>
#include <vector>

#include "raster_fixture.h"

namespace {

using namespace raster_test;

using Points = std::vector<int32_t>;

// Points are flat x, y pairs, so the input count is half the vector size, while capacity counts
// int32_t words. The clipper returns a number of points, hence 2 * n values are kept. Output is
// prefilled with INT32_MIN so that a word counted but not written shows up in the comparison.
Points clip(const Points& in, int xmin, int ymin, int xmax, int ymax, int capacity = 256) {
    std::vector<int32_t> out(size_t(capacity), INT32_MIN);
    int n = gvm_geo_clip_polygon(xmin, ymin, xmax, ymax, int(in.size() / 2), in.data(), capacity, out.data());
    return Points(out.begin(), out.begin() + 2 * n);
}

// An open triangle of 3 points returns as 4, with the first repeated at the end; an input that is
// already closed gets no second closing point.
TEST(Clipper, PolygonInsideComesBackClosed) {
    const Points tri{10, 10, 20, 10, 15, 20};
    EXPECT_EQ(clip(tri, 0, 0, 63, 63), (Points{10, 10, 20, 10, 15, 20, 10, 10}));
    const Points closed{10, 10, 20, 10, 15, 20, 10, 10};
    EXPECT_EQ(clip(closed, 0, 0, 63, 63), (Points{10, 10, 20, 10, 15, 20, 10, 10}));
}

TEST(Clipper, CutsAtTheBordersInPassOrder) {
    const Points square{-10, -10, 10, -10, 10, 10, -10, 10};
    // The first input corner is cut away, and the result starts at (0, 10) instead. The comparison
    // is exact, so it fixes the order of the points as well as the shape.
    EXPECT_EQ(clip(square, 0, 0, 63, 63), (Points{0, 10, 0, 0, 10, 0, 10, 10, 0, 10}));
    const Points beyond{50, 50, 80, 50, 80, 80, 50, 80};  // bottom and right borders
    EXPECT_EQ(clip(beyond, 0, 0, 63, 63), (Points{50, 50, 63, 50, 63, 63, 50, 63, 50, 50}));
}

TEST(Clipper, PolygonOutsideVanishes) {
    EXPECT_TRUE(clip({100, 10, 120, 10, 110, 20}, 0, 0, 63, 63).empty());
    EXPECT_TRUE(clip({-30, -30, -20, -30, -25, -1}, 0, 0, 63, 63).empty());
}

TEST(Clipper, RefusesTooFewPointsOrTooLittleRoom) {
    EXPECT_TRUE(clip({1, 1, 5, 5}, 0, 0, 63, 63).empty());
    const Points tri{10, 10, 20, 10, 15, 20};
    EXPECT_TRUE(clip(tri, 0, 0, 63, 63, 11).empty()) << "capacity below 4 x count";
    // 12 words: the open triangle's working copy with its closing point
    // does not fit the second half.
    EXPECT_TRUE(clip(tri, 0, 0, 63, 63, 12).empty());
    // 16 words: the output of a pass reaches capacity / 4 points.
    EXPECT_TRUE(clip(tri, 0, 0, 63, 63, 16).empty());
    // With 20 words the limit is 20 / 4 = 5 points, which the closed triangle's 4 points stay
    // below. They come back as 8 values.
    EXPECT_EQ(clip(tri, 0, 0, 63, 63, 20).size(), 8u);
}

// The first argument is the position of the border line, followed by the two end points of the
// edge. Negative quotients tell truncation from rounding down: -15 / 7 is about -2.14, so the
// expected result is -2, where rounding down would give -3.
TEST(Clipper, CrossingsTruncateTowardZero) {
    int x = 0, y = 0;
    gvm_geo_cross_horizontal_line(0, 10, -10, 10, 10, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 0);
    gvm_geo_cross_horizontal_line(-5, 0, 0, -3, -7, &x, &y);  // -15 / 7
    EXPECT_EQ(x, -2);
    gvm_geo_cross_horizontal_line(-5, 0, 0, 3, -7, &x, &y);
    EXPECT_EQ(x, 2);
    gvm_geo_cross_vertical_line(-1, 0, 0, -7, 3, &x, &y);  // 3 / 7
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 0);
    gvm_geo_cross_vertical_line(-5, 0, 0, -7, -3, &x, &y);  // -15 / 7
    EXPECT_EQ(y, -2);
}

// A last argument of 1 puts the inside at or below the border value, 0 at or above it; the strict
// forms exclude the border itself. In the edge codes, 2 means that the edge leaves the inside and
// 1 that it enters: from 4 to 6 across border 5 with flag 1 gives 2.
TEST(Clipper, InsideTests) {
    EXPECT_EQ(gvm_geo_inside_border(5, 5, 1), 1);
    EXPECT_EQ(gvm_geo_inside_border(5, 5, 0), 1);
    EXPECT_EQ(gvm_geo_inside_border_strict(5, 5, 1), 0);
    EXPECT_EQ(gvm_geo_inside_border(6, 5, 1), 0);
    EXPECT_EQ(gvm_geo_edge_inside_code(4, 6, 5, 1), 2);
    EXPECT_EQ(gvm_geo_edge_inside_code(6, 4, 5, 1), 1);
    EXPECT_EQ(gvm_geo_edge_inside_code(5, 4, 5, 0), 2);
    EXPECT_EQ(gvm_geo_edge_inside_code_strict(5, 6, 5, 0), 1);
}

using Fill = RasterTest;

const std::string k_triangle = picture({
    ".............",  // row 9
    ".###########.",  // row 10: columns 10..20
    "..##########.", "..#########..", "...########..", "...#######...", "....######...", "....#####....",
    ".....####....", ".....###.....",
    "......##.....",  // row 19
    ".............",  // row 20: nothing
});

TEST_F(Fill, TriangleRowsByHand) {
    const int32_t tri[] = {10, 10, 20, 10, 15, 20};
    gvm_gdi_fill_polygon_plain(tri, 3, GVM_GDI_NO_COLOUR, 1, 0xFFFFFF, k_slot);
    EXPECT_EQ(ascii(9, 9, 21, 20), k_triangle);
}

TEST_F(Fill, ClosingPointChangesNothing) {
    const int32_t tri[] = {10, 10, 20, 10, 15, 20, 10, 10};
    gvm_gdi_fill_polygon_plain(tri, 4, GVM_GDI_NO_COLOUR, 1, 0xFFFFFF, k_slot);
    EXPECT_EQ(ascii(9, 9, 21, 20), k_triangle);
}

TEST_F(Fill, ConvexFillerGivesTheSamePixels) {
    const int32_t tri[] = {10, 10, 20, 10, 15, 20};
    gvm_gdi_fill_convex_polygon(tri, 3, GVM_GDI_NO_COLOUR, 1, 0xFFFFFF, 0, k_slot);
    EXPECT_EQ(ascii(9, 9, 21, 20), k_triangle);
    // Without this clear, the pixels of the first triangle would satisfy the second comparison
    // even if the reversed winding drew nothing.
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    const int32_t reversed[] = {15, 20, 20, 10, 10, 10};  // other winding
    gvm_gdi_fill_convex_polygon(reversed, 3, GVM_GDI_NO_COLOUR, 1, 0xFFFFFF, 0, k_slot);
    EXPECT_EQ(ascii(9, 9, 21, 20), k_triangle);
}

// A pointed top: its own row is left out by the convex filler, as are the
// rows below the bottom point.
TEST_F(Fill, ConvexDiamond) {
    const int32_t diamond[] = {20, 10, 24, 14, 20, 18, 16, 14};
    gvm_gdi_fill_convex_polygon(diamond, 4, GVM_GDI_NO_COLOUR, 1, 0xFFFFFF, 0, k_slot);
    EXPECT_EQ(ascii(15, 10, 25, 18), picture({
                                         "...........",
                                         "....###....",
                                         "...#####...",
                                         "..#######..",
                                         ".#########.",
                                         "..#######..",
                                         "...#####...",
                                         "....###....",
                                         "...........",
                                     }));
}

TEST_F(Fill, RectangleFillAndOutline) {
    const int32_t rect[] = {0, 0, 9, 0, 9, 4, 0, 4};
    gvm_gdi_fill_polygon_plain(rect, 4, GVM_GDI_NO_COLOUR, 1, 0xFFFFFF, k_slot);
    EXPECT_EQ(ascii(0, 0, 10, 5),
              picture({"##########.", "##########.", "##########.", "##########.", "...........", "..........."}));
    // Colours carry red in the low byte, so 0x0000FF reads back as 0xF800. The outline also paints
    // row 4, which the fill alone leaves empty: the shape is now 10 x 5 = 50 pixels, 26 in the
    // ring and 8 x 3 = 24 inside.
    gvm_gdi_fill_polygon_plain(rect, 4, 0x0000FF, 1, 0xFFFFFF, k_slot);
    EXPECT_EQ(ascii(0, 0, 10, 5),
              picture({"##########.", "##########.", "##########.", "##########.", "##########.", "..........."}));
    EXPECT_EQ(pixels_equal(0xF800).size(), 26u) << "the outline ring";
    EXPECT_EQ(pixels_equal(k_white).size(), 24u) << "the inside";
}

// The clipper cuts one pixel beyond the surface, so edges made by the cut
// draw their outline out of sight.
TEST_F(Fill, CutEdgesDoNotShowAsOutline) {
    const int32_t rect[] = {-5, -5, 9, -5, 9, 4, -5, 4};
    gvm_gdi_fill_polygon_plain(rect, 4, 0x0000FF, 1, 0xFFFFFF, k_slot);
    EXPECT_EQ(px(0, 0), k_white);
    EXPECT_EQ(px(5, 0), k_white);
    EXPECT_EQ(px(0, 2), k_white);
    EXPECT_EQ(px(9, 2), 0xF800);
    EXPECT_EQ(px(3, 4), 0xF800);
}

// Each row is filled between pairs of crossings: a part the outline winds
// around twice stays empty.
TEST_F(Fill, SelfCrossingPolygonUsesEvenOdd) {
    // Row 25 is crossed at columns 10, 20, 30 and 40. Pairing them fills 10..20 and 30..40 and
    // leaves columns 21..29 empty, where the outline winds around twice.
    const int32_t pts[] = {10, 10, 40, 10, 40, 30, 20, 30, 20, 20, 30, 20, 30, 40, 10, 40};
    gvm_gdi_fill_polygon_plain(pts, 8, GVM_GDI_NO_COLOUR, 1, 0xFFFFFF, k_slot);
    EXPECT_EQ(ascii(9, 15, 41, 15), picture({".###############################."}));
    EXPECT_EQ(ascii(9, 25, 41, 25), picture({".###########.........###########."}));
    EXPECT_EQ(ascii(9, 35, 41, 35), picture({".#####################..........."}));
    EXPECT_EQ(px(25, 25), 0);
    // Three bands of ten rows: 10..19 with 31 pixels each, 20..29 with 22 and 30..39 with 21. Row
    // 40 is the bottom row and stays empty.
    EXPECT_EQ(painted(), 10 * 31 + 10 * 22 + 10 * 21);
}

TEST_F(Fill, PointCountLimits) {
    // The cast to int32_t cuts the fractions off, so with thousands of points on a radius of 20
    // many neighbours coincide. The fill must cope with such zero-length edges.
    auto ring = [](int n) {
        Points p;
        for (int i = 0; i < n; ++i) {
            double a = 2 * M_PI * i / n;
            p.push_back(int32_t(32 + 20 * std::cos(a)));
            p.push_back(int32_t(32 + 20 * std::sin(a)));
        }
        return p;
    };
    Points big = ring(4097);
    gvm_gdi_fill_polygon_plain(big.data(), 4097, 0x0000FF, 1, 0xFFFFFF, k_slot);
    EXPECT_EQ(painted(), 0) << "4097 points draw nothing";
    // 4095 open points are 4096 once closed by the clipper: the most a fill takes.
    Points most = ring(4095);
    gvm_gdi_fill_polygon_plain(most.data(), 4095, 0x0000FF, 1, 0xFFFFFF, k_slot);
    // A disc of radius 20 covers about 1256 pixels, so the bound leaves room for the truncated
    // coordinates.
    EXPECT_GT(painted(), 1000);
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    const int32_t two[] = {1, 1, 20, 20};
    gvm_gdi_fill_polygon_plain(two, 2, 0x0000FF, 1, 0xFFFFFF, k_slot);
    gvm_gdi_fill_convex_polygon(two, 2, 0x0000FF, 1, 0xFFFFFF, 0, k_slot);
    EXPECT_EQ(painted(), 0);
}

TEST_F(Fill, ShapesOutsideOrOnBadSlotsDrawNothing) {
    const int32_t far[] = {100, 100, 120, 100, 110, 130};
    gvm_gdi_fill_polygon_plain(far, 3, 0x0000FF, 3, 0xFFFFFF, k_slot);
    gvm_gdi_fill_convex_polygon(far, 3, 0x0000FF, 3, 0xFFFFFF, 0, k_slot);
    const int32_t tri[] = {10, 10, 20, 10, 15, 20};
    // One count after the loop covers all calls, including the two with the distant triangle, so a
    // shape redirected from a bad slot to the tested surface would show.
    for (int slot : {-1, 0, 4, 5}) {
        gvm_gdi_fill_polygon_plain(tri, 3, 0x0000FF, 1, 0xFFFFFF, slot);
        gvm_gdi_draw_circle(20, 20, 5, 0x0000FF, 0xFFFFFF, 1, slot);
        gvm_gdi_draw_box(1, 1, 5, 5, 1, 0x0000FF, 0xFFFFFF, slot);
    }
    EXPECT_EQ(painted(), 0);
}

TEST_F(Fill, SeamEdgesTakeTheFillColour) {
    const int32_t rect[] = {0, 10, 20, 10, 20, 30, 0, 30};
    gvm_gdi_fill_polygon_plain(rect, 4, 0x0000FF, 3, 0xFF0000, k_slot);
    EXPECT_EQ(px(0, 20), 0xF800) << "no seam: the left edge is outlined";
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    // The first value names a column and the last one a row; edges lying on them are treated as
    // seams. INT32_MIN matches no edge of this rectangle, so here only the edge at x = 0 is
    // affected.
    const gvm_gdi_polygon_seam seam{0, INT32_MIN, INT32_MIN, INT32_MIN};
    gvm_gdi_fill_polygon(rect, 4, 0x0000FF, 3, 0xFF0000, 0, 0, nullptr, k_slot, &seam);
    EXPECT_EQ(px(0, 20), 0x001F);
    EXPECT_EQ(px(1, 20), 0x001F);
    EXPECT_EQ(px(20, 20), 0xF800) << "other edges keep the outline";
    // Without a fill the cut edge stays undrawn.
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    gvm_gdi_fill_polygon(rect, 4, 0x0000FF, 1, GVM_GDI_NO_COLOUR, 0, 0, nullptr, k_slot, &seam);
    EXPECT_EQ(px(0, 20), 0);
    EXPECT_EQ(px(20, 20), 0xF800);
    const gvm_gdi_polygon_seam rows{INT32_MIN, INT32_MIN, INT32_MIN, 30};
    gvm_gdi_fill_polygon(rect, 4, 0x0000FF, 1, 0xFF0000, 0, 0, nullptr, k_slot, &rows);
    // The fill stops at row 29, so the fill colour in row 30 comes from the seam edge being drawn
    // in it.
    EXPECT_EQ(px(10, 30), 0x001F);
    EXPECT_EQ(px(10, 10), 0xF800);
}

// The top byte of the fill colour is its opacity, while 0x00, as used by the other tests, means a
// plain opaque fill.
TEST_F(Fill, BlendedFillOpacity) {
    gvm_gdi_fill_surface(255, 255, 255, k_slot);
    const int32_t rect[] = {0, 0, 10, 0, 10, 10, 0, 10};
    gvm_gdi_fill_polygon_plain(rect, 4, GVM_GDI_NO_COLOUR, 1, 0x01000000, k_slot);
    EXPECT_EQ(pixels_equal(k_white).size(), size_t(W * H)) << "top byte 0x01: unchanged";
    gvm_gdi_fill_polygon_plain(rect, 4, GVM_GDI_NO_COLOUR, 1, 0xFF0000FF, k_slot);
    // 11 columns by 10 rows, because the bottom row is left out.
    EXPECT_EQ(pixels_equal(0xF800).size(), 110u) << "top byte 0xFF: the full colour";
    gvm_gdi_fill_convex_polygon(rect, 4, GVM_GDI_NO_COLOUR, 1, 0x80000000, 0, k_slot);
    // The surface is not cleared first, so black at about half opacity falls on red: the 5-bit red
    // value drops from 31 to 15, which is 0x7800.
    EXPECT_EQ(px(5, 5), 0x7800);
}

TEST_F(Fill, BusyWorkAreaDrawsNothing) {
    auto* t = gvm_gdi_surface_table_get();
    // The test takes the work area itself, so both fillers find it in use and must return without
    // drawing or waiting. The release passes the index that the successful acquire returned; the
    // failed acquire holds nothing and needs no release.
    ASSERT_EQ(gvm_gdi_acquire_work_area(t), 0);
    EXPECT_EQ(gvm_gdi_acquire_work_area(t), -1);
    const int32_t tri[] = {10, 10, 20, 10, 15, 20};
    gvm_gdi_fill_polygon_plain(tri, 3, 0x0000FF, 1, 0xFFFFFF, k_slot);
    gvm_gdi_fill_convex_polygon(tri, 3, 0x0000FF, 1, 0xFFFFFF, 0, k_slot);
    EXPECT_EQ(painted(), 0);
    gvm_gdi_release_work_area(t, 0);
    gvm_gdi_fill_polygon_plain(tri, 3, 0x0000FF, 1, 0xFFFFFF, k_slot);
    EXPECT_GT(painted(), 0);
    EXPECT_EQ(t->work_busy, 0u) << "released after drawing";
}

TEST_F(Fill, BoxFillAndOutline) {
    gvm_gdi_draw_box(5, 5, 15, 10, 1, GVM_GDI_NO_COLOUR, 0xFFFFFF, k_slot);
    EXPECT_EQ(painted(), 11 * 5) << "rows 5..9, columns 5..15";
    EXPECT_EQ(px(15, 9), k_white);
    EXPECT_EQ(px(5, 10), 0);
    gvm_gdi_draw_rect(5, 5, 15, 10, 1, 0x0000FF, 0xFFFFFF, k_slot);
    EXPECT_EQ(painted(), 11 * 6);
    // The box is 11 x 6 pixels. Its two full rows give 22 outline pixels, and the four rows
    // between them add 2 each, which makes 30.
    EXPECT_EQ(pixels_equal(0xF800).size(), size_t(2 * 11 + 2 * 4));
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    gvm_gdi_draw_box(5, 5, 15, 10, 1, 0xFFFFFF, 0xFFFFFF, k_slot);
    EXPECT_EQ(painted(), 11 * 5) << "outline equal to the fill: no outline";
}

// The offset turns the unit direction (ux, uy) into (uy, -ux), scales it and adds it to the second
// point: (0.6, 0.8) at distance 10 gives (30 + 8, 40 - 6) = (38, 34). Mirroring through that point
// gives (22, 46). Swapping the ends for the second pair puts the four corners in order around the
// outline, so the quadrilateral does not cross itself.
TEST_F(Fill, WideLineCorners) {
    int ax, ay, bx, by, cx, cy, dx, dy;
    gvm_gdi_offset_end_point(0, 50, 100, 50, 5, &ax, &ay);
    gvm_gdi_mirror_corner(ax, ay, 100, 50, 5, &bx, &by);
    gvm_gdi_offset_end_point(100, 50, 0, 50, 5, &cx, &cy);
    gvm_gdi_mirror_corner(cx, cy, 0, 50, 5, &dx, &dy);
    EXPECT_EQ((std::vector<int>{ax, ay, bx, by, cx, cy, dx, dy}), (std::vector<int>{100, 45, 100, 55, 0, 55, 0, 45}));
    gvm_gdi_offset_end_point(0, 0, 30, 40, 10, &ax, &ay);  // unit vector (0.6, 0.8)
    EXPECT_EQ(ax, 38);
    EXPECT_EQ(ay, 34);
    gvm_gdi_mirror_corner(ax, ay, 30, 40, 10, &bx, &by);
    EXPECT_EQ(bx, 22);
    EXPECT_EQ(by, 46);
}

TEST_F(Fill, WideLineOutlinesOnlyItsLongSides) {
    gvm_gdi_draw_wide_line(5, 30, 55, 30, 0x0000FF, 0xFFFFFF, 1, 10, k_slot);
    EXPECT_EQ(px(5, 30), k_white) << "no cap outline";
    EXPECT_EQ(px(55, 30), k_white);
    EXPECT_EQ(px(30, 25), 0xF800);
    EXPECT_EQ(px(30, 35), 0xF800);
    EXPECT_EQ(px(30, 36), 0);
    // Width 10 puts the long sides 5 rows from the centre, on rows 25 and 35, each spanning
    // columns 5..55. The nine rows between them hold only the fill.
    EXPECT_EQ(pixels_equal(0xF800).size(), 2u * 51);
    EXPECT_EQ(pixels_equal(k_white).size(), 9u * 51);
}

TEST_F(Fill, CircleFromTheTables) {
    gvm_gdi_draw_circle(32, 32, 10, GVM_GDI_NO_COLOUR, 0xFFFFFF, 1, k_slot);
    EXPECT_EQ(px(32, 32), k_white);
    EXPECT_EQ(px(23, 32), k_white);
    EXPECT_EQ(px(41, 32), k_white);
    EXPECT_EQ(px(21, 32), 0);
    EXPECT_EQ(px(43, 32), 0);
    EXPECT_EQ(px(32, 22), k_white);
    EXPECT_EQ(px(32, 21), 0);
    EXPECT_EQ(px(32, 41), k_white);
    // Row 42 is the centre plus the radius, so the circle follows the same bottom-row rule as the
    // polygon fills.
    EXPECT_EQ(px(32, 42), 0) << "the bottom row of the edges is not filled";
    int n = painted();
    EXPECT_GT(n, 280);  // pi * 10 * 10 = 314
    EXPECT_LT(n, 350);
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    // The farthest pixel, (63, 63), is about 89 from the centre and so inside the radius of 100.
    // Most of this circle lies off the surface and has to be clipped.
    gvm_gdi_draw_circle(0, 0, 100, GVM_GDI_NO_COLOUR, 0xFFFFFF, 1, k_slot);
    EXPECT_EQ(painted(), W * H) << "a circle larger than the surface covers it";
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    gvm_gdi_draw_circle(32, 32, 10, 0x0000FF, GVM_GDI_NO_COLOUR, 1, k_slot);
    EXPECT_EQ(px(32, 32), 0);
    // With no fill the centre stays empty, and the outline lies exactly 10 columns from it on both
    // sides.
    EXPECT_EQ(px(42, 32), 0xF800);
    EXPECT_EQ(px(22, 32), 0xF800);
}

}  // namespace
