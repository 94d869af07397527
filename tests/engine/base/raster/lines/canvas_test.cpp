/*
 * Checks how the canvas setters turn their arguments into stored state, and what the colour,
 * coverage and lookup-table helpers return. Results are read straight from the fields, so no pixel
 * buffer is needed. Tests that need a canvas take a fresh, initialised one from make_canvas and
 * change it freely. Draw styles are different: they are fetched by slot without a canvas, so the
 * test that sets one resets them before it ends.
 */
#include "engine/base/raster/canvas.h"
#include "engine/base/raster/gdi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<gvm_canvas> make_canvas() {
    auto c = std::make_unique<gvm_canvas>();
    gvm_gdi_canvas_init(c.get());
    return c;
}

}  // namespace

TEST(Canvas, InitSetsDefaults) {
    auto c = make_canvas();
    EXPECT_EQ(c->clip_left, 0);
    EXPECT_EQ(c->clip_top, 0);
    EXPECT_EQ(c->clip_right, 240);
    EXPECT_EQ(c->clip_bottom, 320);
    EXPECT_EQ(c->outline_colour, 0xFFFF);
    EXPECT_EQ(c->area_fill_colour, 0xDFFFFEu);
    EXPECT_EQ(c->brushes.count, 40);
}

TEST(Canvas, PenWidthsAreOddAndOutlineFollowsOuterWidth) {
    auto c = make_canvas();
    const uint32_t palette[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    c->palette = palette;
    c->palette_size = 3;
    // Even widths go up to the next odd number so that the line has a centre pixel: 2 becomes 3
    // and 4 becomes 5. Width 0 still gives a one-pixel pen.
    const struct { int32_t w, expect; } widths[] = {{0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 5}};
    for (const auto& t : widths) {
        gvm_gdi_canvas_set_pen_rgb(c.get(), 0, t.w, 0, -1, 0);
        EXPECT_EQ(c->pen_width, t.expect) << t.w;
    }
    // The last argument here is the outer width, and the outline gets half of what the pen leaves
    // over: (9 - 5) / 2 = 2 on each side. An outer width equal to the pen leaves 0. Palette
    // entries hold red in the low byte, so 0x0000FF turns into 0xF800.
    gvm_gdi_canvas_set_pen(c.get(), 0, 5, 0, 1, 9);
    EXPECT_EQ(c->outline_width, 2);
    EXPECT_EQ(c->pen_colour, 0xF800);
    EXPECT_EQ(c->outline_colour, 0x07E0);
    gvm_gdi_canvas_set_pen(c.get(), 0, 5, 0, 1, 5);
    EXPECT_EQ(c->outline_width, 0);
    // Index -1 means no outline colour; the field then holds white rather than a palette entry.
    gvm_gdi_canvas_set_pen(c.get(), 0, 5, 0, -1, 0);
    EXPECT_EQ(c->outline_width, 0);
    EXPECT_EQ(c->outline_colour, 0xFFFF);
}

TEST(Canvas, PerspectiveLineStyleRaisesOutline) {
    auto c = make_canvas();
    // Under line_mode 2, display style 2 lifts even a zero outline to 3. Style 1 lifts only
    // outlines that are already there: 1 and 2 become 3, while 0 and 4 stay. With line_mode 0 the
    // width passes through unchanged.
    c->line_mode = 2;
    c->display_line_style = 2;
    gvm_gdi_canvas_set_pen_rgb(c.get(), 0, 5, 0, 0, 0);
    EXPECT_EQ(c->outline_width, 3);
    c->display_line_style = 1;
    const struct { int32_t in, out; } cases[] = {{0, 0}, {1, 3}, {2, 3}, {4, 4}};
    for (const auto& t : cases) {
        gvm_gdi_canvas_set_pen_rgb(c.get(), 0, 5, 0, 0, t.in);
        EXPECT_EQ(c->outline_width, t.out) << t.in;
    }
    c->line_mode = 0;
    gvm_gdi_canvas_set_pen_rgb(c.get(), 0, 5, 0, 0, 2);
    EXPECT_EQ(c->outline_width, 2);
}

TEST(Canvas, FillStyleKeepsOutlineApartFromFill) {
    auto c = make_canvas();
    // An outline equal to the fill is moved by one so that the two stay distinguishable: 1 is
    // stored as 2, and 0x123456 as 0x123455.
    gvm_gdi_canvas_set_fill_style(c.get(), 0, 1, 1, 1);
    EXPECT_EQ(c->area_outline_colour, 2u);
    gvm_gdi_canvas_set_fill_style(c.get(), 0, 0x123456, 0x123456, 1);
    EXPECT_EQ(c->area_outline_colour, 0x123455u);
    gvm_gdi_canvas_set_fill_style(c.get(), 3, 0x00FFFFFF, 0, 4);
    // The stored fill loses one bit of its high byte, which is blue. 0xFF >> 3 is 31 but 0xF7 >> 3
    // is 30, so the RGB565 form of the fill ends in a 0 bit, as checked below.
    EXPECT_EQ(c->area_fill_colour, 0x00F7FFFFu);
    const gvm_gdi_draw_style st = gvm_gdi_get_draw_style(3);
    EXPECT_EQ(st.fill_colour, 0x00F7FFFFu);
    EXPECT_EQ(st.pen_colour, 0u);
    EXPECT_EQ(st.pen_width, 4);
    EXPECT_EQ(gvm_gdi_colour_to_rgb565(st.fill_colour) & 1, 0);
    // The style in slot 3 would outlive this canvas and be seen by later tests.
    gvm_gdi_reset_draw_styles();
}

TEST(Canvas, ColourArithmetic) {
    EXPECT_EQ(gvm_gdi_rgb565_scale(0xFFFF, 50), 0xFFFF);
    // Per channel, 0x8410 is 16, 32, 16 and becomes 22, 44, 22. Darkening white takes 31, 63, 31
    // to 23, 48, 23.
    EXPECT_EQ(gvm_gdi_rgb565_lighten(0x8410), 0xB596);
    EXPECT_EQ(gvm_gdi_rgb565_darken(0xFFFF), 0xBE17);
    // The weight is that of the second colour, out of 128. At 64 a channel of 31 gives 15; at 32
    // white over black keeps 96/128, so 31 gives 23 and 63 gives 47.
    EXPECT_EQ(gvm_gdi_rgb565_blend(0xF800, 0x001F, 64), 0x780F);
    EXPECT_EQ(gvm_gdi_rgb565_blend(0xFFFF, 0, 32), 0xBDF7);
    EXPECT_EQ(gvm_gdi_rgb565_shade(0x1234, 3, 0), 0x1234);
    EXPECT_EQ(gvm_gdi_rgb565_shade(0x8410, 0, 1), gvm_gdi_rgb565_scale(0x8410, -30));
    EXPECT_EQ(gvm_gdi_colour_to_rgb565(0x0000FF), 0xF800);
}

TEST(Canvas, EdgeCoverage) {
    // Positions are whole steps against an exact value in 1/1024 pixel, and coverage runs from 0
    // to 128 with 64 for an exact hit. Half a pixel (512) shifts it by 64, in a direction chosen
    // by sign. A step of -1 gives the same result as 1, so its size counts and not its direction.
    const struct {
        int32_t steps, exact, sign, expect;
    } cases[] = {{0, 0, 1, 64}, {1, 1024, 1, 64}, {0, 512, 1, 0}, {0, 512, -1, 128}, {-1, 1024, 1, 64}};
    for (const auto& t : cases)
        EXPECT_EQ(gvm_gdi_edge_coverage(t.steps, t.exact, t.sign), t.expect) << t.steps << " " << t.exact;
}

TEST(Canvas, DiscTable) {
    auto c = make_canvas();
    const auto& d = c->disc;
    // The centre holds 1 and not its distance 0, because 0 marks cells outside the disc.
    EXPECT_EQ(d[64][64], 1);
    EXPECT_EQ(d[63][64], 1);
    EXPECT_EQ(d[65][64], 1);
    EXPECT_EQ(d[64][63], 1);
    EXPECT_EQ(d[64][65], 1);
    EXPECT_EQ(d[64][1], 63);
    EXPECT_EQ(d[64][127], 63);
    EXPECT_EQ(d[1][64], 63);
    EXPECT_EQ(d[127][64], 63);
    EXPECT_EQ(d[0][64], 0);
    EXPECT_EQ(d[64][0], 0);
    EXPECT_EQ(d[0][0], 0);
    for (int i = 0; i < 128; ++i)
        for (int j = 0; j < 128; ++j) {
            const double dist = std::hypot(i - 64, j - 64);
            // Cells nearer the rim than this may be either inside or outside, so only the interior
            // is compared. The tolerance of 1 covers rounding and the centre cell; 1e-9 absorbs
            // floating-point error.
            if (dist < 62) {
                ASSERT_NE(d[i][j], 0) << i << "," << j;
                ASSERT_LE(std::fabs(d[i][j] - dist), 1.0 + 1e-9) << i << "," << j;
            }
        }
}

TEST(Canvas, CotangentTable) {
    auto c = make_canvas();
    // The cotangent of 45 degrees is 1, so the length comes back unchanged. At 0 degrees the
    // cotangent has no finite value and the table holds 0.
    EXPECT_EQ(c->cot[45][10], 10);
    EXPECT_EQ(c->cot[0][5], 0);
    EXPECT_EQ(gvm_canvas_cot(c.get(), 45, 100), 100);
    EXPECT_EQ(gvm_canvas_cot(c.get(), 30, 63), c->cot[30][63]);
}

TEST(Canvas, ClipIsCutToSurface) {
    auto c = make_canvas();
    gvm_gdi_canvas_set_size(c.get(), 240, 320);
    // The right and bottom edges are stored as one less than the cut value: 100 becomes 99, and
    // 500 is first cut to 320 and then stored as 319. Size must be set first, since the clip is
    // cut against it.
    EXPECT_EQ(gvm_gdi_canvas_set_clip(c.get(), -5, 10, 100, 500), 1);
    EXPECT_EQ(c->clip_left, 0);
    EXPECT_EQ(c->clip_top, 10);
    EXPECT_EQ(c->clip_right, 99);
    EXPECT_EQ(c->clip_bottom, 319);
}

TEST(Canvas, RowWidthsInPerspective) {
    auto c = make_canvas();
    gvm_canvas_view v{2, 319, 100};
    gvm_gdi_canvas_set_row_widths(c.get(), &v, 6, 0);
    EXPECT_EQ(c->perspective, 1);
    // Rows down to the horizon at 100 have width 1; below it the width grows to 11 on row 319,
    // nearly twice the 6 asked for.
    EXPECT_EQ(c->row_widths[0], 1);
    EXPECT_EQ(c->row_widths[99], 1);
    EXPECT_EQ(c->row_widths[100], 1);
    EXPECT_EQ(c->row_widths[319], 11);
    v.mode = 0;
    gvm_gdi_canvas_set_row_widths(c.get(), &v, 7, 0);
    // Outside the perspective mode the whole table is filled with the flat width, up to its last
    // row, 1023.
    EXPECT_EQ(c->perspective, 0);
    EXPECT_EQ(c->row_widths[1023], 7);
    // Views taller than the table and horizons beyond it stay inside it.
    gvm_canvas_view tall{2, 5000, 3000};
    gvm_gdi_canvas_set_row_widths(c.get(), &tall, 6, 1);
    EXPECT_EQ(c->row_widths[1023], 1);
}

TEST(Canvas, MercatorBlock) {
    gvm_mercator_scale m{};
    m.mercator_mode = 1;
    EXPECT_EQ(gvm_gdi_canvas_init_mercator(&m, 256), 0);
    // Metres per pixel at the equator when the world is 256 pixels wide: 2 * pi * 6378137 / 256.
    // The call returns 0 although it has filled the block, and it leaves the mode set beforehand
    // alone.
    EXPECT_DOUBLE_EQ(m.top_resolution, 156543.03392804097);
    EXPECT_EQ(m.scale_divisor, 4000u);
    EXPECT_EQ(m.colour_word, 0xFF0000u);
    EXPECT_EQ(m.mercator_mode, 1u);
}
