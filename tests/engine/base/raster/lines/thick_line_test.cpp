/*
 * Draws thick segments and polylines on a 64 x 64 surface and compares the raw 16-bit pixels with
 * expected positions, counts and colours. The fixture sets a pen 3 wide and distinct pen, outline
 * and background values, so a pixel's value tells which part of the line painted it. Tests that
 * need another width or an outline change the canvas before drawing, because the draw calls take
 * these settings from it.
 */
#include "frame.h"

namespace {

constexpr uint16_t k_line_bg = 0xFFFF, k_line_pen = 0x07E0, k_line_out = 0x001F;

class ThickLine : public FrameTest {
  protected:
    void SetUp() override {
        f.canvas->pen_colour = k_line_pen;
        f.canvas->outline_colour = k_line_out;
        f.canvas->pen_width = 3;
    }
};

}  // namespace

TEST_F(ThickLine, HorizontalWidthThree) {
    gvm_canvas* c = f.canvas.get();
    EXPECT_EQ(gvm_gdi_canvas_draw_segment(c, f.px.data(), {10, 10}, {30, 10}, 0, 0), 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // The body starts one column after the start point; the cap supplies column 10 and the
            // single tip pixels at columns 9 and 31. Together they make 60 + 3 + 2 = 65 pixels.
            bool body = x >= 11 && x <= 30 && y >= 9 && y <= 11;
            bool cap = (x == 10 && y >= 9 && y <= 11) || (y == 10 && (x == 9 || x == 31));
            ASSERT_EQ(f.at(x, y), body || cap ? k_line_pen : k_line_bg) << x << "," << y;
        }
}

TEST_F(ThickLine, ZeroLengthDrawsOnlyTheCap) {
    gvm_canvas* c = f.canvas.get();
    c->pen_width = 5;
    EXPECT_EQ(gvm_gdi_canvas_draw_segment(c, f.px.data(), {20, 20}, {20, 20}, 0, 0), 1);
    int disc = 0;
    // Entries of 1 or 2 count as painted cells, so the expected size follows the canvas's own disc
    // instead of a fixed number.
    for (const auto& row : c->disc)
        for (uint8_t v : row) disc += v >= 1 && v <= 2;
    EXPECT_EQ(f.count(k_line_pen), disc);
}

TEST_F(ThickLine, OutsideClipDrawsNothing) {
    gvm_canvas* c = f.canvas.get();
    EXPECT_EQ(gvm_gdi_canvas_draw_segment(c, f.px.data(), {-50, -50}, {-10, -20}, 0, 0), 0);
    EXPECT_EQ(gvm_gdi_canvas_draw_segment(c, f.px.data(), {100, 10}, {200, 10}, 0, 0), 0);
    EXPECT_EQ(f.count(k_line_bg), 64 * 64);
}

TEST_F(ThickLine, FortyFiveDegreeRunWidth) {
    int32_t s = 0, co = 0;
    // The results are scaled by 1024: sin 45 is 0.7071, giving 724. For (100, 1) the true angle is
    // about 89.4 degrees, reported as 90.
    EXPECT_EQ(gvm_gdi_angle_sin_cos(f.canvas.get(), 20, 20, &s, &co), 45);
    EXPECT_EQ(s, 724);
    EXPECT_EQ(gvm_gdi_angle_sin_cos(f.canvas.get(), 100, 1, &s, &co), 90);
    EXPECT_EQ(s, 1024);
    EXPECT_EQ(co, 0);
    // Pen 5 at 45 degrees: runs of (5 x 1024 + 362) / 724 = 7 pixels per row.
    gvm_canvas* c = f.canvas.get();
    c->pen_width = 5;
    gvm_gdi_canvas_draw_segment(c, f.px.data(), {10, 10}, {40, 40}, 0, 0);
    int row = 0;
    // Row 25 lies midway between the ends, clear of both caps. The added 362 is half of 724, so
    // the division rounds to nearest.
    for (int x = 0; x < 64; ++x) row += f.at(x, 25) == k_line_pen;
    EXPECT_EQ(row, 7);
}

TEST_F(ThickLine, WideEndsAreTaggedAndJointCappedOnce) {
    gvm_canvas* c = f.canvas.get();
    c->pen_width = 7;
    const gvm_screen_point pts[] = {{10, 10}, {40, 10}, {40, 50}};
    gvm_gdi_canvas_draw_polyline_pixels(c, f.px.data(), pts, 3, 0);
    EXPECT_EQ(f.at(10, 10), k_line_pen - 1);
    EXPECT_EQ(f.at(40, 50), k_line_pen - 1);
    EXPECT_EQ(f.at(40, 10), k_line_pen - 1);
    // Width 5 caps report half width 2: no tag.
    Frame g(64, 64);
    g.canvas->pen_colour = k_line_pen;
    g.canvas->pen_width = 5;
    gvm_gdi_canvas_draw_segment(g.canvas.get(), g.px.data(), {10, 10}, {40, 10}, 0, 0);
    EXPECT_EQ(g.at(10, 10), k_line_pen);
    EXPECT_EQ(g.count(k_line_pen - 1), 0);
}

TEST_F(ThickLine, OutlineDoesNotCutEarlierRoad) {
    gvm_canvas* c = f.canvas.get();
    c->pen_width = 5;
    gvm_gdi_canvas_draw_segment(c, f.px.data(), {5, 30}, {60, 30}, 0, 0);
    std::vector<uint16_t> before = f.px;
    c->outline_width = 2;
    gvm_gdi_canvas_draw_segment(c, f.px.data(), {30, 5}, {30, 60}, 0, 0);
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == k_line_pen) {
            ASSERT_NE(f.px[i], k_line_out) << i % 64 << "," << i / 64;
        }
    }
    // The pen covers columns 28..32 around x = 30, so column 27 is the first outline column on the
    // left.
    EXPECT_EQ(f.at(27, 10), k_line_out);
}

TEST_F(ThickLine, SteepSegmentWithSmallDxHasNoTrim) {
    gvm_canvas* c = f.canvas.get();
    c->pen_width = 9;
    gvm_gdi_canvas_draw_segment(c, f.px.data(), {30, 10}, {33, 50}, 0, 0);
    // Every row between the ends is a full run of the slope-corrected width.
    for (int y = 11; y < 50; ++y) {
        int n = 0;
        for (int x = 0; x < 64; ++x) n += f.at(x, y) == k_line_pen;
        // The exact run is 9 x sqrt(1 + (3/40)^2), about 9.03 pixels, so a trimmed row would fall
        // below 9.
        ASSERT_GE(n, 9) << y;
    }
}

TEST_F(ThickLine, ShadedStyleTwoHasLightAndBlackSides) {
    gvm_canvas* c = f.canvas.get();
    c->pen_colour = 0x8410;
    c->pen_width = 5;
    c->outline_width = 3;
    gvm_gdi_canvas_draw_segment_shaded(c, f.px.data(), {5, 30}, {60, 30}, 0, 2, 0);
    // The body covers rows 28..32 and the 3-pixel outlines rows 25..27 and 33..35; rows 26 and 34
    // are their middles.
    EXPECT_EQ(f.at(30, 26), gvm_gdi_rgb565_lighten(0x8410));
    EXPECT_EQ(f.at(30, 34), 0);
    EXPECT_EQ(f.at(30, 30), 0x8410);
}

TEST_F(ThickLine, PolylineWithoutPixelsOrPoints) {
    gvm_canvas* c = f.canvas.get();
    const gvm_screen_point one[] = {{5, 5}};
    EXPECT_EQ(gvm_gdi_canvas_draw_polyline_pixels(c, f.px.data(), one, 1, 0), 1);
    EXPECT_EQ(gvm_gdi_canvas_draw_polyline_pixels(c, nullptr, one, 1, 0), 1);
    EXPECT_EQ(gvm_gdi_canvas_draw_polyline(c, 7, one, 1, 0), 1);
    EXPECT_EQ(f.count(k_line_bg), 64 * 64);
}
