/*
 * Checks anti-aliased line drawing on small 16-bit frames, from the single blend up to whole wide
 * polylines. The stages talk to one another through the pixels: bit 0 marks a blended edge pixel,
 * the plain pen colour marks a body, and the pen colour minus 2 marks the centre of a brush stamp.
 * Later strokes read these marks to decide what they may blend over, so many expectations are
 * exact pixel values. Span tables carry the left and right limits of rows from the edge calls to
 * the flush that fills them. The last test compares axis-aligned segments with the same picture
 * built column by column or row by row.
 */
#include "frame.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint16_t k_aa_bg = 0x8410;  // bit 0 clear, so edge tags show
// The pen has bit 0 clear, so 0xF800 (body), 0xF801 (edge) and 0xF7FE (brush centre) are three
// distinct values. The outline 0x001F already has the bit set, so k_aa_out | 1 is the same colour.
constexpr uint16_t k_aa_pen = 0xF800, k_aa_out = 0x001F;

// Gives a test its own 64 x 64 frame with known colours and no outline; tests that need an outline
// or a pen width set it themselves.
class AA : public ::testing::Test {
  protected:
    Frame f{64, 64, k_aa_bg};
    void SetUp() override {
        f.canvas->pen_colour = k_aa_pen;
        f.canvas->outline_colour = k_aa_out;
        f.canvas->outline_width = 0;
    }
    // Saves the frame only after a failure, under the suite and test name, so that the wrong
    // pixels can be looked at.
    void TearDown() override {
        if (!HasFailure()) return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        f.save(std::string(info->test_suite_name()) + "." + info->name());
    }
    // Builds a segment by hand instead of through gvm_gdi_wide_segment_setup, so the edge rows are
    // exactly the ones given. s1 and s2 are the top and bottom corners at the start, e1 and e2
    // those at the end. Coordinates must fit in 16 bits.
    gvm_wide_segment horizontal(int x0, int x1, int y, int top, int bottom) {
        gvm_wide_segment s{};
        s.start = {0, 0, 0, 5, static_cast<int16_t>(x0), static_cast<int16_t>(y)};
        s.end = {0, 0, 0, 5, static_cast<int16_t>(x1), static_cast<int16_t>(y)};
        s.s1 = {0, 0, 0, static_cast<int16_t>(x0), static_cast<int16_t>(top)};
        s.s2 = {0, 0, 0, static_cast<int16_t>(x0), static_cast<int16_t>(bottom)};
        s.e1 = {0, 0, 0, static_cast<int16_t>(x1), static_cast<int16_t>(top)};
        s.e2 = {0, 0, 0, static_cast<int16_t>(x1), static_cast<int16_t>(bottom)};
        return s;
    }
};

}  // namespace

TEST_F(AA, BlendEnds) {
    // The weight runs from 0 (second colour) to 1024 (first colour), and the result has bit 0 set
    // even at the ends: 0x8410 becomes 0x8411.
    EXPECT_EQ(gvm_gdi_aa_blend(0x1234, 0x8410, 0), 0x8411);
    EXPECT_EQ(gvm_gdi_aa_blend(0x1234, 0x8410, 1024), 0x1235);
}

TEST_F(AA, WuLineAtFortyFiveDegrees) {
    gvm_gdi_aa_line_guarded(f.canvas.get(), 10, 10, 30, 30, k_aa_pen, k_aa_out, f.px.data());
    for (int x = 10; x <= 30; ++x) {
        ASSERT_EQ(f.at(x, x), k_aa_pen | 1) << x;
        // A column gets a pair of pixels. At 45 degrees the line hits (x, x) exactly, so its
        // partner below has weight 0: it keeps the background colour and gains only the tag.
        ASSERT_EQ(f.at(x, x + 1), k_aa_bg | 1) << x;
    }
    EXPECT_EQ(f.at(10, 9), k_aa_bg);
    Frame g(64, 64, k_aa_bg);
    // Drawn backwards and without the guard, the line must give the same picture, since nothing
    // here needs sparing.
    gvm_gdi_aa_line(g.canvas.get(), 30, 30, 10, 10, k_aa_pen, g.px.data());
    EXPECT_EQ(g.px, f.px);
}

TEST_F(AA, WuLineSparesLineBodies) {
    for (int y = 0; y < 64; ++y) f.at(20, y) = k_aa_pen;
    // The line covers (25, 25) and (25, 26) as one pair. If either is a body pixel or a brush
    // centre the whole pair is skipped, not just the occupied pixel.
    f.at(25, 26) = k_aa_pen;
    f.at(30, 31) = k_aa_pen - 2;
    gvm_gdi_aa_line_guarded(f.canvas.get(), 5, 5, 40, 40, k_aa_pen, k_aa_out, f.px.data());
    for (int y = 0; y < 64; ++y) ASSERT_EQ(f.at(20, y), k_aa_pen) << y;
    EXPECT_EQ(f.at(25, 25), k_aa_bg) << "pair partner of a body pixel";
    EXPECT_EQ(f.at(30, 30), k_aa_bg) << "pair partner of a brush centre";
    EXPECT_EQ(f.at(30, 31), k_aa_pen - 2);
    EXPECT_EQ(f.at(24, 24), k_aa_pen | 1);
}

TEST_F(AA, AxisLinesArePlain) {
    gvm_gdi_aa_line_guarded(f.canvas.get(), 5, 5, 5, 30, k_aa_pen, k_aa_out, f.px.data());
    gvm_gdi_aa_line(f.canvas.get(), 10, 40, 50, 40, k_aa_pen, f.px.data());
    // Rows 5 to 30 give 26 pixels and columns 10 to 50 give 41. Neither line needs blending, so no
    // edge tag may appear.
    EXPECT_EQ(f.count(k_aa_pen), 26 + 41);
    EXPECT_EQ(f.count(k_aa_pen | 1), 0);
}

TEST_F(AA, PolygonEdgeCapModeOnlyRecordsSpans) {
    gvm_span_table spans;
    // A row must start as unset on both sides, or old limits would widen the new span.
    for (auto& e : spans.rows) e = {GVM_SPAN_UNSET, GVM_SPAN_UNSET, 0};
    spans.first_row = 4;
    spans.last_row = 40;
    spans.count = 0;
    gvm_point_record a{0, 2, 1, 10, 5}, b{0, 2, 1, 20, 35};
    gvm_gdi_aa_polygon_edge(f.canvas.get(), &a, &b, 1, 0, f.px.data(), k_aa_out | 1, k_aa_pen, &spans);
    EXPECT_EQ(f.count(k_aa_bg), 64 * 64);
    // The table is indexed by y minus first_row, so the vertex at y 5 is entry 1. On row 20,
    // halfway from 5 to 35, the left limit is 10 + 10 / 2 = 15.
    EXPECT_EQ(spans.rows[5 - 4].left, 10);
    EXPECT_EQ(spans.rows[35 - 4].left, 20);
    EXPECT_EQ(spans.rows[20 - 4].left, 15);
    EXPECT_EQ(spans.rows[20 - 4].right, GVM_SPAN_UNSET);
}

TEST_F(AA, SpanRecordWidensOutwardsWithinVisitLimit) {
    gvm_span_table spans;
    for (auto& e : spans.rows) e = {GVM_SPAN_UNSET, GVM_SPAN_UNSET, 0};
    spans.first_row = 0;
    spans.count = 0;
    gvm_point_record a{0, 2, 1, 10, 5}, b{0, 2, 1, 30, 50};
    // The third argument picks the side, 1 for left and 0 for right. The left limit keeps the
    // smallest x (12, 15, 11 gives 11) and the right one the largest (30, 25 gives 30), so the
    // order of calls does not matter on an ordinary row.
    gvm_gdi_span_record(12, 20, 1, &a, &b, &spans);
    gvm_gdi_span_record(15, 20, 1, &a, &b, &spans);
    gvm_gdi_span_record(11, 20, 1, &a, &b, &spans);
    gvm_gdi_span_record(30, 20, 0, &a, &b, &spans);
    gvm_gdi_span_record(25, 20, 0, &a, &b, &spans);
    EXPECT_EQ(spans.rows[20].left, 11);
    EXPECT_EQ(spans.rows[20].right, 30);
    // The vertex row takes two recordings; the third is dropped.
    gvm_gdi_span_record(9, 5, 1, &a, &b, &spans);
    gvm_gdi_span_record(40, 5, 0, &a, &b, &spans);
    // An x of 2 would widen the left limit from 9, so its absence shows that the visit limit
    // stopped the call.
    gvm_gdi_span_record(2, 5, 1, &a, &b, &spans);
    EXPECT_EQ(spans.rows[5].left, 9);
    EXPECT_EQ(spans.rows[5].right, 40);
    EXPECT_EQ(a.visits, 2);
    // Rows outside the table are dropped.
    gvm_gdi_span_record(9, 5000, 1, &a, &b, &spans);
    gvm_gdi_span_record(9, -7, 1, &a, &b, &spans);
}

TEST_F(AA, SpanFlushFillsUntaggedAndClearsTags) {
    gvm_span_table spans;
    for (auto& e : spans.rows) e = {GVM_SPAN_UNSET, GVM_SPAN_UNSET, 0};
    spans.first_row = 9;
    spans.last_row = 11;
    spans.count = 0;
    // Entry 1 is row 10, filled from 5 to 15 inclusive. Entry 2 is row 11 and has only a left
    // limit, so just its tag is cleared.
    spans.rows[1] = {5, 15, 0};
    spans.rows[2] = {20, GVM_SPAN_UNSET, 0};
    f.at(5, 10) = 0x1235;
    f.at(8, 10) = k_aa_pen - 2;
    f.at(20, 11) = 0x4321;
    EXPECT_EQ(gvm_gdi_span_flush(f.canvas.get(), f.px.data(), k_aa_pen, &spans), 11);
    // A tagged pixel keeps its blended colour and loses only bit 0; filling it would destroy the
    // smooth edge. The brush centre at (8, 10) is spared as well.
    EXPECT_EQ(f.at(5, 10), 0x1234);
    EXPECT_EQ(f.at(8, 10), k_aa_pen - 2);
    EXPECT_EQ(f.at(6, 10), k_aa_pen);
    EXPECT_EQ(f.at(15, 10), k_aa_pen);
    EXPECT_EQ(f.at(16, 10), k_aa_bg);
    EXPECT_EQ(f.at(20, 11), 0x4320);
    // The flush leaves the rows unset again, ready for the next shape.
    EXPECT_EQ(spans.rows[1].left, GVM_SPAN_UNSET);
    EXPECT_EQ(spans.rows[2].left, GVM_SPAN_UNSET);
}

TEST_F(AA, BrushMasksOfRadiusOneAndTwo) {
    const uint8_t* m1 = gvm_gdi_brush_mask(f.canvas.get(), 1);
    const uint8_t r1[25] = {0, 0, 0, 0, 0, 0, 0, 129, 0, 0, 0, 129, 1, 129, 0, 0, 0, 129, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 25; ++i) EXPECT_EQ(m1[i], r1[i]) << i;
    const uint8_t* m2 = gvm_gdi_brush_mask(f.canvas.get(), 2);
    // A mask is a square with 2 * radius + 3 entries a side: 5 for radius 1 and 7 for radius 2.
    // Only the upper four rows are listed, as rows 4 to 6 mirror rows 2 to 0.
    const uint8_t rows[4][7] = {
        {0, 0, 0, 0, 0, 0, 0}, {0, 0, 92, 129, 92, 0, 0}, {0, 92, 35, 1, 35, 92, 0}, {0, 129, 1, 1, 1, 129, 0}};
    for (int r = 0; r < 7; ++r)
        for (int col = 0; col < 7; ++col) EXPECT_EQ(m2[r * 7 + col], rows[r < 4 ? r : 6 - r][col]) << r << "," << col;
    // The masks lie back to back from radius 1. Radius 40 has a side of 83, and the squares of 5,
    // 7, 9 and so on up to 83 add up to 98760.
    EXPECT_EQ(f.canvas->brushes.dir[40].offset + 83u * 83u, 98760u);
}

TEST_F(AA, BrushStampLimitsAndJointBlendedOnce) {
    gvm_canvas* c = f.canvas.get();
    c->outline_width = 3;
    // A size of 38 with an outline of 3, and a size of 0, are both refused before a pixel is
    // touched.
    EXPECT_EQ(gvm_gdi_brush_stamp(c, f.px.data(), k_aa_out, k_aa_pen, 20, 20, 38), -1);
    EXPECT_EQ(gvm_gdi_brush_stamp(c, f.px.data(), k_aa_out, k_aa_pen, 20, 20, 0), -1);
    EXPECT_EQ(f.count(k_aa_bg), 64 * 64);
    c->outline_width = 2;
    EXPECT_EQ(gvm_gdi_brush_stamp(c, f.px.data(), k_aa_out | 1, k_aa_pen, 30, 30, 4), 0);
    EXPECT_EQ(f.at(30, 30), k_aa_pen - 2);
    std::vector<uint16_t> once = f.px;
    EXPECT_EQ(gvm_gdi_brush_stamp(c, f.px.data(), k_aa_out | 1, k_aa_pen, 30, 30, 4), 0);
    // The centre left by the first stamp tells the second that this joint is already drawn. The
    // rim is therefore not blended twice, which would darken it, and the centre returns to the
    // plain pen colour.
    once[30 * 64 + 30] = k_aa_pen;
    EXPECT_EQ(f.px, once) << "a second stamp only restores the centre";
}

TEST_F(AA, HorizontalBodyWithoutOutline) {
    const gvm_wide_segment s = horizontal(10, 40, 12, 10, 14);
    gvm_gdi_aa_wide_segment(f.canvas.get(), &s.start, &s.end, &s, f.px.data(), k_aa_out, k_aa_pen);
    for (int x = 10; x <= 40; ++x) {
        ASSERT_EQ(f.at(x, 9), k_aa_bg) << x;
        // The edges fall on whole rows, so the top pair (10, 11) has its full weight on row 10,
        // and the lower pair (14, 15) leaves row 15 with the background plus a tag.
        ASSERT_EQ(f.at(x, 10), k_aa_pen | 1) << x;
        for (int y = 11; y <= 14; ++y) ASSERT_EQ(f.at(x, y), k_aa_pen) << x << "," << y;
        ASSERT_EQ(f.at(x, 15), k_aa_bg | 1) << x;
        ASSERT_EQ(f.at(x, 16), k_aa_bg) << x;
    }
    // The segment stops exactly at its end columns; it adds no caps of its own.
    EXPECT_EQ(f.at(9, 12), k_aa_bg);
    EXPECT_EQ(f.at(41, 12), k_aa_bg);
}

TEST_F(AA, HorizontalBodyWithOutlineSparesBodies) {
    f.canvas->outline_width = 2;
    f.at(20, 10) = k_aa_pen;  // a road drawn before
    const gvm_wide_segment s = horizontal(10, 40, 12, 10, 14);
    gvm_gdi_aa_wide_segment(f.canvas.get(), &s.start, &s.end, &s, f.px.data(), k_aa_out, k_aa_pen);
    // The outline takes its room from inside the same rows 10 to 14 instead of making the body
    // taller, so row 15 is the same as without an outline.
    EXPECT_EQ(f.at(30, 10), k_aa_out | 1);
    EXPECT_EQ(f.at(30, 11), k_aa_pen | 1);
    EXPECT_EQ(f.at(30, 12), k_aa_pen);
    EXPECT_EQ(f.at(30, 14), k_aa_out | 1);
    EXPECT_EQ(f.at(30, 15), k_aa_bg | 1);
    EXPECT_EQ(f.at(20, 10), k_aa_pen);
    EXPECT_EQ(f.at(20, 11), k_aa_bg) << "band partner of a body pixel is not blended";
}

TEST_F(AA, ClippedColumnsAreSkipped) {
    // The clip is x, y, width, height, so columns 20 to 63 remain. The segment starts far left of
    // it at -100 and must still begin exactly at column 20.
    gvm_gdi_canvas_set_clip(f.canvas.get(), 20, 0, 44, 64);
    const gvm_wide_segment s = horizontal(-100, 40, 12, 10, 14);
    gvm_gdi_aa_wide_segment(f.canvas.get(), &s.start, &s.end, &s, f.px.data(), k_aa_out, k_aa_pen);
    EXPECT_EQ(f.at(19, 12), k_aa_bg);
    EXPECT_EQ(f.at(20, 12), k_aa_pen);
    EXPECT_EQ(f.at(40, 12), k_aa_pen);
}

TEST_F(AA, HalfSlopeEdgesAlternateWeights) {
    gvm_canvas* c = f.canvas.get();
    c->pen_width = 5;
    gvm_wide_segment s{};
    s.start = {0, 0, 0, 0, 6, 10};
    s.end = {0, 0, 0, 0, 56, 35};
    // Here the setup call derives the corners from the pen width, so it must run after pen_width
    // is set and before the segment is drawn.
    gvm_gdi_wide_segment_setup(c, &s);
    gvm_gdi_aa_wide_segment(c, &s.start, &s.end, &s, f.px.data(), k_aa_out, k_aa_pen);
    const uint16_t half = gvm_gdi_aa_blend(k_aa_pen, k_aa_bg, 512);
    int full_tops = 0, half_tops = 0;
    // Stays ten columns away from both ends, where the slanted end edges would disturb the
    // profile.
    for (int x = 16; x <= 46; ++x) {
        int top = 0;
        while (top < 64 && f.at(x, top) == k_aa_bg) ++top;
        // Leaves room for the pixel below, which the search for the lower edge starts from.
        ASSERT_LT(top, 63) << x;
        int bottom = top + 1;
        while (bottom < 64 && f.at(x, bottom) == k_aa_pen) ++bottom;
        const uint16_t t = f.at(x, top), b = f.at(x, bottom);
        // At slope 1/2 the edge falls on a whole row in one column and midway between rows in the
        // next. A full top pixel goes with an empty lower one; otherwise both have weight 512 of
        // 1024.
        if (t == (k_aa_pen | 1)) {
            ++full_tops;
            EXPECT_EQ(b, k_aa_bg | 1) << x;
        } else {
            ++half_tops;
            EXPECT_EQ(t, half) << x;
            EXPECT_EQ(b, half) << x;
        }
    }
    // The 31 columns should split about evenly, so more than 10 of both kinds proves that the
    // weights really alternate.
    EXPECT_GT(full_tops, 10);
    EXPECT_GT(half_tops, 10);
}

TEST_F(AA, WidePolylineJointKeepsOneTag) {
    gvm_canvas* c = f.canvas.get();
    gvm_gdi_canvas_set_pen_rgb(c, 0x0000FF, 7, 0, 0xFF0000, 0);
    gvm_span_table spans{};
    const gvm_screen_point pts[] = {{5, 10}, {30, 12}, {35, 40}, {58, 50}};
    EXPECT_EQ(gvm_gdi_draw_wide_polyline_pixels(c, f.px.data(), pts, 4, 0, &spans), 0);
    const uint16_t P = c->pen_colour;
    EXPECT_EQ(P & 1, 0);
    // An inner point is stamped as the end of one segment and again as the start of the next, so
    // it is back at P. The two outer points are stamped once and keep P - 2.
    EXPECT_EQ(f.at(35, 40), P) << "joint restored by the second stamp";
    EXPECT_EQ(f.at(58, 50), P - 2);
    EXPECT_EQ(f.at(5, 10), P - 2);
    // A missing pixel buffer or span table is an error, while a single point is valid input with
    // no segment to draw.
    EXPECT_EQ(gvm_gdi_draw_wide_polyline_pixels(c, nullptr, pts, 4, 0, &spans), -1);
    EXPECT_EQ(gvm_gdi_draw_wide_polyline_pixels(c, f.px.data(), pts, 4, 0, nullptr), -1);
    EXPECT_EQ(gvm_gdi_draw_wide_polyline_pixels(c, f.px.data(), pts, 1, 0, &spans), 0);
}

TEST_F(AA, PenOnBackgroundIsLowered) {
    gvm_canvas* c = f.canvas.get();
    c->background_colour = k_aa_bg;
    gvm_gdi_canvas_set_pen_rgb(c, 0x808080, 5, 0, 0, 0);
    // 0x808080 becomes 0x8410 in 565, the same as the background, so a body could not be told from
    // empty ground.
    ASSERT_EQ(c->pen_colour, k_aa_bg);
    gvm_span_table spans{};
    const gvm_screen_point pts[] = {{5, 30}, {58, 30}};
    gvm_gdi_draw_wide_polyline_pixels(c, f.px.data(), pts, 2, 0, &spans);
    // The canvas itself keeps the lowered colour, 0x840E. Taking off 2 rather than 1 leaves bit 0
    // clear, so the body does not look like an edge.
    EXPECT_EQ(c->pen_colour, k_aa_bg - 2);
    EXPECT_EQ(f.at(30, 30), k_aa_bg - 2);
}

TEST_F(AA, PerspectiveQuadFill) {
    gvm_canvas* c = f.canvas.get();
    c->perspective = 1;
    // Equal factors keep the width from depending on the position in the frame.
    std::fill(std::begin(c->perspective_width_factors), std::end(c->perspective_width_factors), 16);
    gvm_gdi_canvas_set_pen_rgb(c, 0x0000FF, 9, 0, 0xFF0000, 1);
    gvm_span_table spans{};
    const gvm_screen_point pts[] = {{8, 20}, {56, 44}};
    gvm_gdi_draw_wide_polyline_pixels(c, f.px.data(), pts, 2, 0, &spans);
    const uint16_t P = c->pen_colour;
    // Along the centre line the body is the pen colour.
    for (int x = 14; x <= 50; ++x) ASSERT_EQ(f.at(x, 20 + (x - 8) / 2), P) << x;
    EXPECT_EQ(f.at(40, 5), k_aa_bg);
}

TEST_F(AA, ThinPenUsesOnePixelLine) {
    gvm_canvas* c = f.canvas.get();
    gvm_gdi_canvas_set_pen_rgb(c, 0x0000FF, 1, 0, 0, 0);
    gvm_span_table spans{};
    const gvm_screen_point pts[] = {{10, 10}, {40, 40}};
    gvm_gdi_draw_wide_polyline_pixels(c, f.px.data(), pts, 2, 0, &spans);
    // The same pixel pair as in WuLineAtFortyFiveDegrees: a pen of width 1 has no body or stamps.
    EXPECT_EQ(f.at(25, 25), c->pen_colour | 1);
    EXPECT_EQ(f.at(25, 26), k_aa_bg | 1);
    EXPECT_EQ(f.at(25, 24), k_aa_bg);
}

// A body along an axis is its cross lines drawn one by one: on each column
// (or row) of the segment the near end, the far end, then the body between,
// as the run-end calls draw them.  Pixels start as a mix of background,
// pen, brush centres and outline, so the body checks of the bands are met;
// clips cut through the ends and the bands.
TEST(AAAxisBodies, EqualTheirCrossLinesDrawnOneByOne) {
    constexpr uint16_t pen = k_aa_pen, out = k_aa_out | 1, tagged = k_aa_pen - 2;
    // The background is listed three times, so about three pixels in seven are free ground and the
    // others exercise the checks.
    constexpr uint16_t palette[] = {k_aa_bg, k_aa_bg, k_aa_bg, pen, tagged, out, 0x07E0};
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        // A fixed seed makes a failing round repeatable. The low bits of such a generator have
        // short periods, so the lowest eight are dropped.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    int drawn = 0;
    for (int round = 0; round < 400; ++round) {
        const bool vertical = round % 2 == 1;
        const int width = static_cast<int>(next(5));
        Frame got(48, 40, k_aa_bg), want(48, 40, k_aa_bg);
        for (size_t i = 0; i < got.px.size(); ++i) got.px[i] = want.px[i] = palette[next(std::size(palette))];
        // The clip can reach past the 48 x 40 frame: x 19 with width 47 would end at 66.
        const int cx = static_cast<int>(next(20)), cy = static_cast<int>(next(16));
        const int cw = 4 + static_cast<int>(next(44)), ch = 4 + static_cast<int>(next(36));
        for (Frame* fr : {&got, &want}) {
            fr->canvas->pen_colour = pen;
            fr->canvas->outline_colour = out;
            fr->canvas->outline_width = width;
            gvm_gdi_canvas_set_clip(fr->canvas.get(), cx, cy, cw, ch);
        }
        // Along the major axis u, across it m (near side a, far side z).
        const int u0 = static_cast<int>(next(60)) - 6, u1 = static_cast<int>(next(60)) - 6;
        // The thickness z - a runs from 0 to 7, so bodies too thin to have any inside are covered
        // too.
        const int a = static_cast<int>(next(44)) - 2, z = a + static_cast<int>(next(8));
        gvm_wide_segment s{};
        const auto point = [vertical](int u, int m) {
            return vertical ? gvm_point_record{0, 0, 0, static_cast<int16_t>(m), static_cast<int16_t>(u)}
                            : gvm_point_record{0, 0, 0, static_cast<int16_t>(u), static_cast<int16_t>(m)};
        };
        const auto end = [vertical](int u, int m) {
            return vertical ? gvm_end_record{0, 0, 0, 5, static_cast<int16_t>(m), static_cast<int16_t>(u)}
                            : gvm_end_record{0, 0, 0, 5, static_cast<int16_t>(u), static_cast<int16_t>(m)};
        };
        s.start = end(u0, (a + z) / 2);
        // Start and end must differ, since equal points would leave the direction of the segment
        // open. The corners keep u1, so only the centre line is lengthened.
        s.end = end(u1 == u0 ? u0 + 1 : u1, (a + z) / 2);
        s.s1 = point(u0, a);
        s.s2 = point(u0, z);
        s.e1 = point(u1, a);
        s.e2 = point(u1, z);
        gvm_gdi_aa_wide_segment(got.canvas.get(), &s.start, &s.end, &s, got.px.data(), out, pen);

        const gvm_clip_box b = gvm_canvas_clip_inclusive(want.canvas.get());
        const int ulo = vertical ? b.top : b.left, uhi = vertical ? b.bottom : b.right;
        const int mlo = vertical ? b.left : b.top, mhi = vertical ? b.right : b.bottom;
        // Equal x means a vertical segment, so its extent is read from y. It is taken from s.end
        // and not from u1 to include the extra step above.
        const int last_u = s.end.x == s.start.x ? s.end.y : s.end.x;
        // The segment may run in either direction, and both of its ends are drawn.
        for (int u = std::max(std::min(u0, last_u), ulo); u <= std::min(std::max(u0, last_u), uhi); ++u) {
            if (vertical) {
                gvm_gdi_aa_run_left_end(want.canvas.get(), want.px.data(), a, u, 0);
                gvm_gdi_aa_run_right_end(want.canvas.get(), want.px.data(), z, u, 0);
            } else {
                gvm_gdi_aa_run_top_end(want.canvas.get(), want.px.data(), u, a, 0);
                gvm_gdi_aa_run_bottom_end(want.canvas.get(), want.px.data(), u, z, 0);
            }
            // The near end covers a and a + 1 and the far end z and z + 1, so the body is a + 2 to
            // z - 1. It is empty when z - a is below 3.
            for (int m = std::max(a + 2, mlo); m <= std::min(z - 1, mhi); ++m) {
                uint16_t& q = vertical ? want.at(m, u) : want.at(u, m);
                // Brush centres survive the body fill, or a later stamp could not recognise its
                // joint.
                if (q != tagged) q = pen;
            }
            ++drawn;
        }
        ASSERT_EQ(got.px, want.px) << "round " << round << (vertical ? " vertical" : " horizontal") << ", outline "
                                   << width << ", clip " << cx << "," << cy << " " << cw << "x" << ch << ", u " << u0
                                   << ".." << u1 << ", m " << a << ".." << z;
    }
    EXPECT_GT(drawn, 1000) << "the rounds hardly reached inside their clips";
}
