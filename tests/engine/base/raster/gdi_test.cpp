// Graphics entry points and per-slot draw styles.
#include "raster_fixture.h"

namespace {

using namespace raster_test;

using Styles = RasterTest;

// Spans columns 0 to 9 and rows 0 to 4. A fill covers 10 x 4 = 40 pixels because row 4 is left
// out, and a one-pixel outline covers 2 * 10 + 2 * 3 = 26.
const int32_t k_rect[] = {0, 0, 9, 0, 9, 4, 0, 4};

TEST_F(Styles, NoLineBeforeAWidthIsSet) {
    gvm_gdi_draw_line(0, 0, 20, 20, k_slot);
    const int32_t pts[] = {0, 5, 30, 5, 30, 30};
    gvm_gdi_draw_polyline(pts, 3, k_slot);
    EXPECT_EQ(painted(), 0);
    gvm_gdi_set_draw_style(0xFFFFFF, GVM_GDI_NO_COLOUR, 1, k_slot);
    gvm_gdi_draw_line(0, 0, 20, 20, k_slot);
    // The diagonal from 0 to 20 has 21 points but 20 are counted, so one of them stays unpainted;
    // the level line in EachSlotKeepsItsOwnStyle counts all 21.
    EXPECT_EQ(painted(), 20);
    gvm_gdi_draw_polyline(pts, 3, k_slot);
    EXPECT_EQ(px(30, 30), k_white);
}

TEST_F(Styles, LinesWithAPenOfNoColourDrawNothing) {
    const int32_t pts[] = {0, 5, 30, 5, 30, 30};
    for (uint16_t width : {1, 2, 5}) {
        gvm_gdi_set_draw_style(GVM_GDI_NO_COLOUR, 0x00FF00, width, k_slot);
        gvm_gdi_draw_line(0, 0, 20, 20, k_slot);
        gvm_gdi_draw_polyline(pts, 3, k_slot);
        EXPECT_EQ(painted(), 0) << "width " << width;
    }
}

TEST_F(Styles, EachSlotKeepsItsOwnStyle) {
    gvm_gdi_set_draw_style(0x0000FF, GVM_GDI_NO_COLOUR, 3, k_slot);
    gvm_gdi_set_draw_style(0xFF0000, GVM_GDI_NO_COLOUR, 1, 3);
    gvm_gdi_draw_line(0, 10, 20, 10, k_slot);
    gvm_gdi_draw_line(0, 10, 20, 10, 3);
    // Colours go in as 0x00BBGGRR, so 0x0000FF reads back as 565 red. Width 3 gives three rows of
    // 21 pixels, with nothing added at the ends.
    EXPECT_EQ(pixels_equal(0xF800).size(), 21u * 3);
    EXPECT_EQ(pixels_equal(0x001F, 3).size(), 21u);
}

TEST_F(Styles, SlotRangeForStyles) {
    gvm_gdi_set_draw_style(0x0000FF, 0x00FF00, 2, 5);
    gvm_gdi_set_draw_style(0x0000FF, 0x00FF00, 2, -1);
    // Slots 5 and -1 are outside the range, so both calls must be dropped without reaching a
    // neighbouring slot: the pen widths all stay 0.
    for (int s = 0; s < GVM_GDI_SLOT_COUNT; ++s) EXPECT_EQ(gvm_gdi_get_draw_style(s).pen_width, 0) << s;
    gvm_gdi_set_draw_style(0x0000FF, 0x00FF00, 2, 0);
    EXPECT_EQ(gvm_gdi_get_draw_style(0).pen_colour, 0x0000FFu);
    EXPECT_EQ(gvm_gdi_get_draw_style(0).fill_colour, 0x00FF00u);
    gvm_gdi_draw_line(0, 0, 20, 20, 0);
    gvm_gdi_draw_polygon(k_rect, 4, 0);
    gvm_gdi_draw_line(0, 0, 20, 20, 5);
    // Slot 0 accepts a style, yet drawing to it, or to slot 5, leaves the counted surface empty.
    EXPECT_EQ(painted(), 0);
}

TEST_F(Styles, PolygonPenAndFillRules) {
    gvm_gdi_set_draw_style(GVM_GDI_NO_COLOUR, 0xFFFFFF, 1, k_slot);
    gvm_gdi_draw_polygon(k_rect, 4, k_slot);
    EXPECT_EQ(painted(), 40) << "no pen: filled rows 0..3 only";
    // Wipes the surface between cases, otherwise the counts would add up.
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    gvm_gdi_set_draw_style(0x0000FF, GVM_GDI_NO_COLOUR, 1, k_slot);
    gvm_gdi_draw_polygon(k_rect, 4, k_slot);
    EXPECT_EQ(pixels_equal(0xF800).size(), 26u) << "no fill: the outline only";
    EXPECT_EQ(painted(), 26);
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    gvm_gdi_set_draw_style(0xFFFFFF, 0xFFFFFF, 1, k_slot);
    gvm_gdi_draw_polygon(k_rect, 4, k_slot);
    // With an outline the count would be 50, as row 4 would be painted too.
    EXPECT_EQ(painted(), 40) << "pen equal to the fill: filled only, row 4 stays empty";
}

TEST_F(Styles, PatternFillOutlineNeedsANonBlackPen) {
    const uint16_t pat[4] = {0x1111, 0x2222, 0x3333, 0x4444};  // 2 x 2
    gvm_gdi_set_draw_style(0x000000, 0x00FF00, 1, k_slot);
    gvm_gdi_fill_polygon_pattern(k_rect, 4, 2, 2, pat, k_slot);
    EXPECT_EQ(painted(), 40);
    // This corner lies on the outline, so finding the pattern here shows that the black pen drew
    // none. The pattern index is (y % 2) * 2 + x % 2: pixel (9, 3) gives 3, hence 0x4444.
    EXPECT_EQ(px(0, 0), 0x1111);
    EXPECT_EQ(px(1, 0), 0x2222);
    EXPECT_EQ(px(0, 1), 0x3333);
    EXPECT_EQ(px(9, 3), 0x4444);
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    gvm_gdi_set_draw_style(0x0000FF, GVM_GDI_NO_COLOUR, 1, k_slot);
    gvm_gdi_fill_polygon_pattern(k_rect, 4, 2, 2, pat, k_slot);
    EXPECT_EQ(pixels_equal(0xF800).size(), 26u);
    EXPECT_EQ(px(4, 2), 0x1111);
}

TEST_F(Styles, ForwardingEntries) {
    gvm_gdi_clear_surface(0, 255, 0, k_slot);
    EXPECT_EQ(pixels_equal(0x07E0).size(), size_t(W * H));
    const uint16_t img[4] = {1, 2, 3, 4};
    gvm_gdi_draw_image(10, 10, 2, 2, img, -1, k_slot);
    EXPECT_EQ(px(11, 11), 4);
    gvm_gdi_copy_surface_rect(k_slot, 10, 10, 2, 2, 0, 0, 3);
    EXPECT_EQ(px(0, 0, 3), 1);
    EXPECT_EQ(px(1, 1, 3), 4);
    gvm_gdi_draw_rect(20, 20, 30, 25, 1, 0x0000FF, GVM_GDI_NO_COLOUR, k_slot);
    // Both corners are inclusive: 11 columns for the top and bottom, and 4 rows for the sides once
    // the corners are taken off, 30 in all.
    EXPECT_EQ(pixels_equal(0xF800).size(), size_t(2 * 11 + 2 * 4));
    // No fill colour means the inside keeps the green of the clear.
    EXPECT_EQ(px(25, 22), 0x07E0);
    EXPECT_EQ(gvm_gdi_surface_pixels(k_slot), gvm_gdi_get_surface_pixels(k_slot));
}

}  // namespace
