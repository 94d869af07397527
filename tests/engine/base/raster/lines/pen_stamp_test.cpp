/*
 * Checks the two ways a thick line puts down pixels: round stamps for its caps, and straight runs
 * across its direction for its body. Stamps get their colours as arguments, while runs read pen
 * and outline from the canvas. Both leave pixels that already hold the pen colour untouched by the
 * outline, so overlapping pieces of one line don't cut into each other. Every test starts from a
 * new white frame of 64 by 64.
 */
#include "frame.h"

namespace {

constexpr uint16_t k_stamp_bg = 0xFFFF, k_stamp_pen = 0x07E0, k_stamp_out = 0x001F;

using PenStamp = FrameTest;
class Runs : public FrameTest {
  protected:
    void SetUp() override { f.canvas->pen_colour = k_stamp_pen; }
};

// Counts disc table cells by their stored radius. Callers pass a lo of 1 or more, since 0 marks
// cells outside the disc.
int disc_cells(const gvm_canvas* c, int lo, int hi) {
    int n = 0;
    for (const auto& row : c->disc)
        for (uint8_t v : row) n += v >= lo && v <= hi;
    return n;
}

}  // namespace

TEST_F(PenStamp, WidthOneWithAndWithoutOutline) {
    gvm_canvas* c = f.canvas.get();
    int half = -1;
    EXPECT_EQ(gvm_gdi_canvas_stamp_pen(c, f.px.data(), 20, 20, 1, 0, 0, &half, k_stamp_out, k_stamp_pen, k_stamp_pen),
              1);
    EXPECT_EQ(half, 0);
    EXPECT_EQ(f.at(20, 20), k_stamp_pen);
    EXPECT_EQ(f.count(k_stamp_bg), 64 * 64 - 1);

    c->outline_width = 2;
    gvm_gdi_canvas_stamp_pen(c, f.px.data(), 40, 40, 1, 0, 0, &half, k_stamp_out, k_stamp_pen, k_stamp_pen);
    EXPECT_EQ(f.at(40, 40), k_stamp_pen) << "the centre already holds the pen colour";
    EXPECT_EQ(f.at(41, 40), k_stamp_out);
    EXPECT_EQ(f.at(42, 40), k_stamp_out);
    // The outline reaches radius 2, so it covers the cells with values 1 and 2, less the centre,
    // which has value 1 but keeps the pen colour.
    EXPECT_EQ(f.count(k_stamp_out), disc_cells(c, 1, 2) - 1);
}

TEST_F(PenStamp, TaggedCentreIsNotCappedAgain) {
    gvm_canvas* c = f.canvas.get();
    // A centre holding the pen colour minus one marks a cap already drawn there. The call still
    // succeeds and reports the half width 9 / 2 = 4, but the seeded pixel remains the only one
    // that isn't background.
    f.at(30, 30) = k_stamp_pen - 1;
    int half = -1;
    EXPECT_EQ(gvm_gdi_canvas_stamp_pen(c, f.px.data(), 30, 30, 9, 0, 0, &half, k_stamp_out, k_stamp_pen, k_stamp_pen),
              1);
    EXPECT_EQ(half, 4);
    EXPECT_EQ(f.count(k_stamp_bg), 64 * 64 - 1);
}

TEST_F(PenStamp, DiscLimit) {
    Frame big(200, 200);
    gvm_canvas* c = big.canvas.get();
    // Half the width plus the outline may reach 64 at most: 129 / 2 + 1 and 127 / 2 + 2 are both
    // 65 and refused, while 64 + 0 and 63 + 1 pass. Width 0 is refused as well.
    const struct {
        int width, outline, result;
    } cases[] = {{129, 1, 0}, {127, 2, 0}, {129, 0, 1}, {127, 1, 1}, {0, 0, 0}};
    for (const auto& t : cases) {
        // The centre tag left by an earlier stamp would suppress the next one at the same place.
        std::fill(big.px.begin(), big.px.end(), k_stamp_bg);
        c->outline_width = static_cast<int16_t>(t.outline);
        int half = 0;
        EXPECT_EQ(gvm_gdi_canvas_stamp_pen(c, big.px.data(), 100, 100, t.width, 0, 0, &half, k_stamp_out, k_stamp_pen,
                                           k_stamp_pen),
                  t.result)
            << t.width << "/" << t.outline;
        // A refused stamp must not have touched a single pixel.
        EXPECT_EQ(big.count(k_stamp_bg) < 200 * 200, t.result == 1);
    }
}

TEST_F(PenStamp, WindowStopsAtBufferEdgeAndClipRight) {
    gvm_canvas* c = f.canvas.get();
    // The disc spans columns -3 to 7. Without the cut at column 0 its left part would land at the
    // end of the previous rows.
    gvm_gdi_canvas_stamp_pen(c, f.px.data(), 2, 20, 11, 0, 0, nullptr, k_stamp_out, k_stamp_pen, k_stamp_pen);  // R = 5
    EXPECT_EQ(f.at(0, 20), k_stamp_pen);
    gvm_gdi_canvas_set_clip(c, 0, 0, 50, 64);  // right 49: first column outside for thick lines
    gvm_gdi_canvas_stamp_pen(c, f.px.data(), 46, 40, 11, 0, 0, nullptr, k_stamp_out, k_stamp_pen, k_stamp_pen);
    // The disc would reach column 51 but ends at 48.
    EXPECT_EQ(f.at(48, 40), k_stamp_pen);
    EXPECT_EQ(f.at(49, 40), k_stamp_bg);
}

TEST_F(Runs, FullRunCoversWidthPositions) {
    gvm_canvas* c = f.canvas.get();
    gvm_gdi_canvas_run(c, f.px.data(), 10, 5, GVM_RUN_HORIZONTAL, 5);
    // A run starts half its width before the centre: 10 - 5 / 2 = 8. An even width therefore has
    // its extra pixel in front, so width 4 at 20 covers 18 to 21.
    for (int x = 0; x < 20; ++x) EXPECT_EQ(f.at(x, 5), x >= 8 && x <= 12 ? k_stamp_pen : k_stamp_bg) << x;
    gvm_gdi_canvas_run(c, f.px.data(), 10, 20, GVM_RUN_VERTICAL, 4);
    for (int y = 15; y < 25; ++y) EXPECT_EQ(f.at(10, y), y >= 18 && y <= 21 ? k_stamp_pen : k_stamp_bg) << y;
}

TEST_F(Runs, RunStopsBeforeClipBound) {
    gvm_canvas* c = f.canvas.get();
    gvm_gdi_canvas_set_clip(c, 0, 0, 41, 41);  // right = bottom = 40
    gvm_gdi_canvas_run(c, f.px.data(), 38, 5, GVM_RUN_HORIZONTAL, 9);
    EXPECT_EQ(f.at(38, 5), k_stamp_pen);
    // Width 9 would cover 34 to 42. With the bound at 40 the last pixel drawn is 38, so a run ends
    // one pixel earlier than the bound alone suggests.
    EXPECT_EQ(f.at(39, 5), k_stamp_bg);
    gvm_gdi_canvas_run(c, f.px.data(), 5, 39, GVM_RUN_VERTICAL, 1);
    EXPECT_EQ(f.at(5, 39), k_stamp_bg);
}

TEST_F(Runs, OutlineNeverOverwritesPenColour) {
    gvm_canvas* c = f.canvas.get();
    c->pen_colour = k_stamp_pen;
    c->outline_colour = k_stamp_out;
    c->outline_width = 2;
    // The pen covers 8 to 12 and the outline 6, 7, 13 and 14. Seeding 7 and 13 with the pen colour
    // imitates a neighbouring part of the line.
    f.at(7, 5) = k_stamp_pen;
    f.at(13, 5) = k_stamp_pen;
    gvm_gdi_canvas_run(c, f.px.data(), 10, 5, GVM_RUN_HORIZONTAL, 5);
    EXPECT_EQ(f.at(6, 5), k_stamp_out);
    EXPECT_EQ(f.at(7, 5), k_stamp_pen);
    EXPECT_EQ(f.at(13, 5), k_stamp_pen);
    EXPECT_EQ(f.at(14, 5), k_stamp_out);
    EXPECT_EQ(f.at(15, 5), k_stamp_bg);
}

TEST_F(Runs, ShadedRunEndsCarryCoverage) {
    gvm_canvas* c = f.canvas.get();
    c->pen_colour = 0xF800;
    c->outline_width = 0;
    gvm_gdi_canvas_run_shaded(c, f.px.data(), 1, 10, 5, GVM_RUN_HORIZONTAL, 5, 32);
    // The two ends share one pixel of coverage: 32/128 before and 96/128 after. With the four full
    // pixels 9 to 12 they add up to the width of 5.
    EXPECT_EQ(f.at(8, 5), gvm_gdi_rgb565_blend(k_stamp_bg, 0xF800, 32));
    EXPECT_EQ(f.at(9, 5), 0xF800);
    EXPECT_EQ(f.at(12, 5), 0xF800);
    EXPECT_EQ(f.at(13, 5), gvm_gdi_rgb565_blend(k_stamp_bg, 0xF800, 96));
}

TEST_F(Runs, StyleTwoOutlineIsLightBeforeAndBlackAfter) {
    gvm_canvas* c = f.canvas.get();
    c->pen_colour = 0x8410;
    c->outline_colour = k_stamp_out;
    c->outline_width = 3;
    gvm_gdi_canvas_run_shaded(c, f.px.data(), 2, 20, 5, GVM_RUN_HORIZONTAL, 5, 64);
    // The pen covers 18 to 22, so the outline bands are 15 to 17 and 23 to 25, and the probes are
    // their middles.
    EXPECT_EQ(f.at(16, 5), gvm_gdi_rgb565_lighten(0x8410)) << "middle of the band before the run";
    EXPECT_EQ(f.at(24, 5), 0) << "middle of the band after the run";
    // The call changes the canvas itself, so the outline colour set before it is gone afterwards.
    EXPECT_EQ(c->outline_colour, 0);
}

TEST_F(Runs, OutlineSetAsNoneDrawsWhite) {
    // The outline under test is white and would not show on the usual white background.
    Frame black(64, 64, 0);
    gvm_canvas* c = black.canvas.get();
    gvm_gdi_canvas_set_pen_rgb(c, 0x00FF00, 3, 0, -1, 1);
    gvm_gdi_canvas_run(c, black.px.data(), 10, 5, GVM_RUN_HORIZONTAL, 3);
    EXPECT_EQ(black.at(8, 5), 0xFFFF);
    EXPECT_EQ(black.at(12, 5), 0xFFFF);
}
