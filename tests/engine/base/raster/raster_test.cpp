// Colour packing, blending, image copies, bitmaps, spans and thick lines,
// checked pixel by pixel on a 64 x 64 surface.
#include <climits>
#include <cstring>

#include "raster_fixture.h"

namespace {

using namespace raster_test;

// Draws with known colours, images and coordinates and compares pixels, counts or ASCII pictures
// with results worked out by hand. The Colour tests need no surface; the Surface tests run on
// RasterTest, which starts a fresh 64 x 64 table for each of them, so pixels begin at 0. Within a
// test the drawings add up until a fill with 0 clears them, and the counts from painted depend on
// that order. Functions that want a slot's record instead of its number get it from rec, which
// reads the live table and so works only after startup.
const gvm_gdi_surface_slot& rec(int slot = k_slot) { return gvm_gdi_surface_table_get()->slots[slot]; }

// Red sits in the low byte of a colour but in the top bits of a pixel. 0x808080 keeps 0x10 of red
// and blue and 0x20 of green: 0x8000 | 0x0400 | 0x0010 = 0x8410.
TEST(Colour, PacksToRgb565) {
    struct {
        uint32_t colour;
        uint16_t packed;
    } cases[] = {
        {0x0000FF, 0xF800},   {0xFF0000, 0x001F}, {0x00FF00, 0x07E0},
        {0xFFFFFF, 0xFFFF},   {0x808080, 0x8410}, {0x070307, 0x0000},  // low bits dropped
        {0xFF0000FF, 0xF800},                                          // the opacity byte does not pack
    };
    for (auto c : cases) EXPECT_EQ(gvm_gdi_rgb_to_565(c.colour), c.packed) << std::hex << c.colour;
}

TEST(Colour, FiveBitBlendRoundsDown) {
    EXPECT_EQ(gvm_gdi_blend_565(0x1234, 0xFFFF, 0), 0x1234);
    EXPECT_EQ(gvm_gdi_blend_565(0x1234, 0xABCD, 32), 0xABCD);
    EXPECT_EQ(gvm_gdi_blend_565(0x0000, 0x001F, 16), 0x000F);  // 31 * 16 / 32 = 15.5
    EXPECT_EQ(gvm_gdi_blend_565(0xFFFF, 0x0000, 16), 0x7BEF);  // every channel falls to half, rounded down
    EXPECT_EQ(gvm_gdi_blend_565(0x0000, 0xF800, 8), 0x3800);   // 31 * 8 / 32 = 7.75
    // The weight comes from the opacity byte, and 0xFF has to reach the full 32; merely dropping
    // the low three bits would stop at 31. 0x06 lies below the first step and gives 0.
    EXPECT_EQ(gvm_gdi_colour_weight(0xFF000000), 32u);
    EXPECT_EQ(gvm_gdi_colour_weight(0x80000000), 16u);
    EXPECT_EQ(gvm_gdi_colour_weight(0x06000000), 0u);
}

TEST(Colour, ExpandsTo24Bit) {
    // Channels are widened by shifting, with the low bits left 0: 31 becomes 0xF8 and green's 63
    // becomes 0xFC. Both pixels read the same in either byte order, so the order itself is checked
    // below with pure red.
    const uint16_t src[2] = {0xFFFF, 0xF81F};
    uint8_t rgb[6], bgr[6];
    gvm_gdi_565_to_24bit(rgb, src, 2, 1, 1);
    gvm_gdi_565_to_24bit(bgr, src, 2, 1, 0);
    const uint8_t want_rgb[6] = {0xF8, 0xFC, 0xF8, 0xF8, 0x00, 0xF8};
    const uint8_t want_bgr[6] = {0xF8, 0xFC, 0xF8, 0xF8, 0x00, 0xF8};
    EXPECT_EQ(0, memcmp(rgb, want_rgb, 6));
    EXPECT_EQ(0, memcmp(bgr, want_bgr, 6));
    const uint16_t red = 0xF800;
    gvm_gdi_565_to_rgb888(rgb, &red, 1, 1);
    gvm_gdi_565_to_bgr888(bgr, &red, 1, 1);
    EXPECT_EQ(rgb[0], 0xF8);
    EXPECT_EQ(rgb[2], 0x00);
    EXPECT_EQ(bgr[0], 0x00);
    EXPECT_EQ(bgr[2], 0xF8);
}

using Surface = RasterTest;

TEST_F(Surface, FillWritesEveryVisiblePixelAndNoGuardRow) {
    gvm_gdi_fill_surface(255, 0, 0, k_slot);
    EXPECT_EQ(pixels_equal(0xF800).size(), size_t(W * H));
    // pixels points at the top guard rows, so the visible area starts 2 * 64 = 128 words in and
    // the bottom guard rows start at word 66 * 64 = 4224.
    const uint16_t* buf = rec().pixels;
    for (int i = 0; i < 2 * W; ++i) EXPECT_EQ(buf[i], 0) << "top guard " << i;
    for (int i = 0; i < 2 * W; ++i) EXPECT_EQ(buf[(2 + H) * W + i], 0) << "bottom guard " << i;
    EXPECT_EQ(px(0, 0, 3), 0) << "other slots untouched";
    gvm_gdi_clear_surface(0, 0, 255, 3);
    EXPECT_EQ(px(63, 63, 3), 0x001F);
}

TEST_F(Surface, KeyedBlitSkipsTransparentAndClipsAtEachEdge) {
    const uint16_t K = 0xF81F;                                         // 0xFF00FF packed
    const uint16_t img[12] = {1, 2, 3, 4, 5, K, 7, 8, 9, 10, 11, 12};  // 4 x 3
    // The key is given as a 24-bit colour and matched as the packed pixel K. Image pixel (1, 1) is
    // K, so (11, 21) keeps its 0.
    gvm_gdi_blit_keyed(10, 20, 4, 3, img, 0xFF00FF, k_slot);
    EXPECT_EQ(px(10, 20), 1);
    EXPECT_EQ(px(13, 20), 4);
    EXPECT_EQ(px(11, 21), 0) << "transparent pixel skipped";
    EXPECT_EQ(px(13, 22), 12);
    gvm_gdi_draw_image(30, 20, 4, 3, img, -1, k_slot);
    EXPECT_EQ(px(31, 21), K) << "no transparent colour: every pixel copied";

    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    // Column 0 and rows 0 and 1 of the image fall off, so the rest of its last row, 10 11 12,
    // lands at (0, 0).
    gvm_gdi_blit_keyed(-1, -2, 4, 3, img, -1, k_slot);  // top-left corner
    EXPECT_EQ(ascii(0, 0, 3, 1), picture({
                                     "###.",
                                     "....",
                                 }));
    EXPECT_EQ(px(0, 0), 10);
    gvm_gdi_blit_keyed(62, 62, 4, 3, img, -1, k_slot);  // bottom-right corner
    EXPECT_EQ(px(62, 62), 1);
    EXPECT_EQ(px(63, 63), K);
    EXPECT_EQ(painted(), 3 + 4);
    gvm_gdi_blit_keyed(64, 0, 4, 3, img, -1, k_slot);
    gvm_gdi_blit_keyed(0, -3, 4, 3, img, -1, k_slot);
    gvm_gdi_blit_keyed(0, 0, 0, 3, img, -1, k_slot);
    EXPECT_EQ(painted(), 7) << "images wholly outside or empty draw nothing";
}

TEST_F(Surface, ScaledBlitSamplesNearestPixel) {
    const uint16_t img[4] = {1, 2, 3, 4};  // 2 x 2
    uint16_t dst[5 * 4] = {};
    // 150 and 200 are percentages: 2 x 2 grows to 3 x 4 at (1, 0). Target column i reads source
    // column i * 100 / 150 rounded down, which gives 0, 0, 1.
    gvm_gdi_scale_blit(1, 0, 2, 2, img, -1, 150, 200, 5, 4, dst);
    // 3 x 4: columns 0 0 1, rows 0 0 1 1.
    const uint16_t want[20] = {0, 1, 1, 2, 0, 0, 1, 1, 2, 0, 0, 3, 3, 4, 0, 0, 3, 3, 4, 0};
    EXPECT_EQ(0, memcmp(dst, want, sizeof dst));
    uint16_t clipped[4] = {};
    // Target columns 0 and 1 show columns 1 and 2 of the enlarged copy, which read source columns
    // 0 and 1. Rows go the same way, so the source comes out unchanged.
    gvm_gdi_scale_blit(-1, -1, 2, 2, img, -1, 200, 200, 2, 2, clipped);
    const uint16_t want_clipped[4] = {1, 2, 3, 4};  // the lower-right 2 x 2 of a 4 x 4 copy
    EXPECT_EQ(0, memcmp(clipped, want_clipped, sizeof clipped));

    gvm_gdi_blit_scaled_keyed(0, 0, 2, 2, img, -1, 300, k_slot);
    EXPECT_EQ(ascii(0, 0, 6, 6),
              picture({"######.", "######.", "######.", "######.", "######.", "######.", "......."}));
    EXPECT_EQ(px(5, 5), 4);
    EXPECT_EQ(px(2, 3), 3);
}

TEST_F(Surface, ScaleSurfaceShrinksIntoCallerBuffer) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) set_px(x, y, uint16_t(y * 64 + x));
    std::vector<uint16_t> half(32 * 32, 0xAAAA);
    EXPECT_EQ(gvm_gdi_scale_surface(k_slot, 32, 32, half.data()), half.data());
    for (int r : {0, 7, 31})
        for (int c : {0, 13, 31}) EXPECT_EQ(half[r * 32 + c], uint16_t(2 * r * 64 + 2 * c));
    std::vector<uint16_t> none(4, 0xAAAA);
    // Slot 4 has no pixels in this layout. The buffer pointer comes back all the same, so the
    // return value does not tell whether anything was copied.
    EXPECT_EQ(gvm_gdi_scale_surface(4, 2, 2, none.data()), none.data());
    EXPECT_EQ(none[0], 0xAAAA) << "a slot without pixels writes nothing";
}

TEST_F(Surface, CopyRectLimitsToBothSlots) {
    // Counting from 1 gives each pixel its own value and keeps 0 free to mean not copied in slot
    // 3.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) set_px(x, y, uint16_t(1 + y * 64 + x));
    gvm_gdi_copy_surface_rect(k_slot, 60, 10, 10, 3, 5, 62, 3);
    // 4 columns (source width) and 2 rows (destination height).
    EXPECT_EQ(ascii(3, 61, 10, 63, 3), picture({"........", "..####..", "..####.."}));
    EXPECT_EQ(px(5, 62, 3), 1 + 10 * 64 + 60);
    EXPECT_EQ(px(8, 63, 3), 1 + 11 * 64 + 63);
    int before = painted(3);
    gvm_gdi_copy_rect(k_slot, 64, 0, 4, 4, 0, 0, 3);  // x outside the source
    // A negative destination drops the whole copy; it is not clipped as a blit is.
    gvm_gdi_copy_rect(k_slot, 0, 0, 4, 4, -1, 0, 3);  // negative destination
    gvm_gdi_copy_rect(k_slot, 0, 0, 0, 4, 0, 0, 3);
    gvm_gdi_copy_rect(k_slot, 0, 0, 4, 4, 0, 0, 4);  // slot without pixels
    gvm_gdi_copy_rect(0, 0, 0, 4, 4, 0, 0, 3);
    EXPECT_EQ(painted(3), before);
}

// Moving a block down inside one slot must not read rows it has already
// overwritten.
TEST_F(Surface, CopyRectWithinOneSlotOverlapping) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) set_px(x, y, uint16_t(1 + y * 64 + x));
    // Rows 12 to 15 are both read and written, so they must be read before they are overwritten,
    // for instance by copying from the last row up. The upward move below needs the opposite
    // order.
    gvm_gdi_copy_rect(k_slot, 0, 10, 8, 6, 2, 12, k_slot);  // down and right
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) ASSERT_EQ(px(2 + c, 12 + r), 1 + (10 + r) * 64 + c) << r << "," << c;
    gvm_gdi_copy_rect(k_slot, 5, 40, 8, 6, 3, 37, k_slot);  // up and left
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) ASSERT_EQ(px(3 + c, 37 + r), 1 + (40 + r) * 64 + 5 + c) << r << "," << c;
}

TEST_F(Surface, MonoBitmapBackgrounds) {
    EXPECT_EQ(gvm_gdi_mono_row_bytes(1), 2);
    EXPECT_EQ(gvm_gdi_mono_row_bytes(9), 2);
    EXPECT_EQ(gvm_gdi_mono_row_bytes(16), 2);
    EXPECT_EQ(gvm_gdi_mono_row_bytes(17), 4);
    // 9 x 2: row 0 = 1.1.1.1.1, row 1 = .1.1.1.1.
    const uint8_t bits[4] = {0xAA, 0x80, 0x55, 0x00};
    gvm_gdi_fill_surface(255, 255, 255, k_slot);
    gvm_gdi_draw_mono_bitmap(2, 3, 9, 2, bits, 0x0000FF, GVM_GDI_NO_COLOUR, k_slot);
    gvm_gdi_draw_mono_bitmap(2, 6, 9, 2, bits, 0x0000FF, 0x000000, k_slot);
    gvm_gdi_draw_mono_bitmap(2, 9, 9, 2, bits, 0x0000FF, 0x80FF0000, k_slot);
    // Bits are read from the top of each byte: 0xAA 0x80 gives nine pixels that start set, 0x55
    // 0x00 nine that start clear.
    std::string row_fg, row_keep, row_bg, row_blend;
    for (int x = 2; x < 11; ++x) {
        row_fg += px(x, 3) == 0xF800 ? 'R' : px(x, 3) == k_white ? 'w' : '?';
        row_keep += px(x, 4) == 0xF800 ? 'R' : px(x, 4) == k_white ? 'w' : '?';
        row_bg += px(x, 7) == 0xF800 ? 'R' : px(x, 7) == 0 ? 'k' : '?';
        row_blend += px(x, 10) == 0xF800 ? 'R' : px(x, 10) == gvm_gdi_blend_565(k_white, 0x001F, 16) ? 'b' : '?';
    }
    EXPECT_EQ(row_fg, "RwRwRwRwR");
    EXPECT_EQ(row_keep, "wRwRwRwRw");
    EXPECT_EQ(row_bg, "kRkRkRkRk");
    EXPECT_EQ(row_blend, "bRbRbRbRb");
    EXPECT_EQ(px(11, 3), k_white) << "no column past the width";
}

TEST_F(Surface, MonoBitmapClipsNegativeOrigin) {
    const uint8_t bits[4] = {0xFF, 0x80, 0xFF, 0x80};  // 9 x 2, all set
    // Row 0 and the first five columns fall off. The four pixels left start in the middle of the
    // first byte and end in the second.
    gvm_gdi_draw_mono_bitmap(-5, -1, 9, 2, bits, 0xFFFFFF, GVM_GDI_NO_COLOUR, k_slot);
    EXPECT_EQ(ascii(0, 0, 5, 1), picture({"####..", "......"}));
    gvm_gdi_draw_mono_bitmap(60, 63, 9, 2, bits, 0xFFFFFF, GVM_GDI_NO_COLOUR, k_slot);
    EXPECT_EQ(ascii(58, 63, 63, 63), picture({"..####"}));
    EXPECT_EQ(painted(), 8);
}

// Origins and sizes at the ends of the int range are clipped without
// overflow (UBSan reports any) and paint nothing off the surface.
TEST_F(Surface, MonoBitmapExtremeOriginsAndWidths) {
    // 2147483647 pixels need 134217728 words of 16 bits, or 268435456 bytes. Adding 15 to the
    // width before dividing would overflow an int.
    EXPECT_EQ(gvm_gdi_mono_row_bytes(INT32_MAX), 268435456);
    const uint8_t bits[4] = {0xFF, 0x80, 0xFF, 0x80};
    const int cases[][2] = {{INT32_MIN, 0}, {0, INT32_MIN}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {0, INT32_MAX}};
    for (const auto& c : cases) gvm_gdi_draw_mono_bitmap(c[0], c[1], 9, 2, bits, 0xFFFFFF, GVM_GDI_NO_COLOUR, k_slot);
    EXPECT_EQ(painted(), 0);
    // A huge width reaching onto the surface from far left: row 0's bits are
    // read at the columns that land on it, here none past the 2 bytes given.
    std::vector<uint8_t> wide(size_t(gvm_gdi_mono_row_bytes(70)) * 1, 0xFF);
    // 70 pixels take 10 bytes a row. From column -6, bits 6 to 69 land on columns 0 to 63 and fill
    // the row.
    gvm_gdi_draw_mono_bitmap(-6, 0, 70, 1, wide.data(), 0xFFFFFF, GVM_GDI_NO_COLOUR, k_slot);
    EXPECT_EQ(painted(), 64);
}

TEST_F(Surface, BlendSpanWeightAndClipping) {
    // The ends may come in either order and both are included. Blue 31 at weight 16 over 0 gives
    // 31 * 16 / 32 = 15.
    gvm_gdi_blend_span(70, -3, 5, 0x80FF0000, rec());
    EXPECT_EQ(pixels_equal(0x000F).size(), size_t(W)) << "the whole row at weight 16: blue 15";
    gvm_gdi_blend_span(0, 10, 64, 0xFFFF0000, rec());
    gvm_gdi_blend_span(0, 10, -1, 0xFFFF0000, rec());
    gvm_gdi_blend_span(64, 70, 6, 0xFFFF0000, rec());
    EXPECT_EQ(painted(), W);
    gvm_gdi_blend_span(3, 1, 7, 0x01FFFFFF, rec());
    EXPECT_EQ(painted(), W) << "opacity byte 0x01 is weight 0";
}

TEST_F(Surface, HorizontalBandThickness) {
    // A band starts thickness / 2 rows above its row, so an even thickness has its extra row on
    // top: 4 at row 1 starts at 1 - 2 = -1, while 3 at row 10 covers 9 to 11.
    gvm_gdi_draw_horizontal_band(3, 1, 1, 0xFFFFFF, 4, rec());  // rows -1 .. 2, -1 dropped
    gvm_gdi_draw_horizontal_band(-5, 2, 10, 0xFFFFFF, 3, rec());
    gvm_gdi_draw_horizontal_band(62, 80, 63, 0xFFFFFF, 2, rec());  // rows 62, 63
    EXPECT_EQ(ascii(0, 0, 4, 3), picture({".###.", ".###.", ".###.", "....."}));
    EXPECT_EQ(ascii(0, 8, 3, 12), picture({"....", "###.", "###.", "###.", "...."}));
    EXPECT_EQ(ascii(61, 61, 63, 63), picture({"...", ".##", ".##"}));
    gvm_gdi_draw_horizontal_band(-9, -1, 20, 0xFFFFFF, 1, rec());
    EXPECT_EQ(painted(), 9 + 9 + 4);
}

TEST_F(Surface, PatternSpanIsAnchoredAtTheOrigin) {
    const uint16_t pat[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
    // The pattern is indexed by surface position, not from the start of the span, so neighbouring
    // spans fit together. Row 5 takes pattern row 5 % 2 = 1, and x = 2 reads pat[3 + 2] = 6.
    gvm_gdi_pattern_span(7, 2, 5, 3, 2, pat, rec());
    for (int x = 2; x <= 7; ++x) EXPECT_EQ(px(x, 5), pat[3 + x % 3]) << x;
    EXPECT_EQ(px(1, 5), 0);
    EXPECT_EQ(px(8, 5), 0);
    gvm_gdi_pattern_span(0, 5, 6, 0, 2, pat, rec());
    EXPECT_EQ(painted(), 6) << "an empty pattern draws nothing";
}

TEST_F(Surface, ThickHorizontalLinesSpreadAboutTheRow) {
    gvm_gdi_draw_thick_line(10, 10, 20, 10, 0xFFFFFF, 3, k_slot);
    EXPECT_EQ(ascii(9, 8, 21, 12),
              picture({".............", ".###########.", ".###########.", ".###########.", "............."}));
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    gvm_gdi_draw_thick_line(20, 10, 10, 10, 0xFFFFFF, 4, k_slot);
    EXPECT_EQ(ascii(10, 7, 10, 12), picture({".", "#", "#", "#", "#", "."}));
    EXPECT_EQ(painted(), 4 * 11);
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    // 17 rows reach from 30 - 8 = 22 to 38, on 31 columns because horizontal lines include both
    // ends.
    gvm_gdi_draw_thick_line(10, 30, 40, 30, 0xFFFFFF, 30, k_slot);  // drawn as 17
    EXPECT_EQ(painted(), 17 * 31);
    EXPECT_EQ(px(10, 22), k_white);
    EXPECT_EQ(px(10, 38), k_white);
    EXPECT_EQ(px(10, 21), 0);
}

TEST_F(Surface, ThickVerticalLines) {
    gvm_gdi_draw_thick_line(10, 20, 10, 10, 0xFFFFFF, 3, k_slot);
    gvm_gdi_draw_thick_line(0, 5, 0, 7, 0xFFFFFF, 4, k_slot);  // columns -2 .. 1
    EXPECT_EQ(ascii(8, 9, 12, 21), picture({".....", ".###.", ".###.", ".###.", ".###.", ".###.", ".###.", ".###.",
                                            ".###.", ".###.", ".###.", ".###.", "....."}));
    EXPECT_EQ(ascii(0, 4, 2, 8), picture({"...", "##.", "##.", "##.", "..."}));
}

TEST_F(Surface, BresenhamLeavesOutTheFarEnd) {
    // The walk starts at the smaller x whichever point is given first, so the end left out is (10,
    // 5), the first point of this call.
    gvm_gdi_draw_thick_line(10, 5, 0, 0, 0xFFFFFF, 1, k_slot);
    EXPECT_EQ(ascii(0, 0, 10, 5),
              picture({"#..........", ".##........", "...##......", ".....##....", ".......##..", ".........#."}));
    EXPECT_EQ(painted(), 10);
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    gvm_gdi_draw_thick_line(3, 0, 0, 6, 0xFFFFFF, 1, k_slot);  // y major, walked from the top
    EXPECT_EQ(ascii(0, 0, 3, 6), picture({"...#", "..#.", "..#.", ".#..", ".#..", "#...", "...."}));
}

TEST_F(Surface, ThickDiagonalStampsSquaresAQuarterWidthBack) {
    // Points (20, 20) and (21, 21) are stamped from 4 / 4 = 1 pixel up and left; the far end (22,
    // 22) is left out.
    gvm_gdi_draw_thick_line(20, 20, 22, 22, 0xFFFFFF, 4, k_slot);
    // Squares of side 4 at (19, 19) and (20, 20).
    EXPECT_EQ(ascii(18, 18, 24, 24),
              picture({".......", ".####..", ".#####.", ".#####.", ".#####.", "..####.", "......."}));
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    // A square that does not fit is left out whole: (0, 10) would start at
    // column -1, so the line starts with the square of (1, 11).
    gvm_gdi_draw_thick_line(0, 10, 3, 13, 0xFFFFFF, 5, k_slot);
    EXPECT_EQ(px(0, 9), 0);
    EXPECT_EQ(px(0, 10), k_white);
    EXPECT_EQ(ascii(0, 9, 7, 16), picture({"........", "#####...", "######..", "######..", "######..", "######..",
                                           ".#####..", "........"}));
}

TEST_F(Surface, LinesAreClippedAtEveryEdge) {
    gvm_gdi_draw_thick_line(-20, 5, -5, 30, 0xFFFFFF, 1, k_slot);
    // Clipping goes by the centre line: at row -1 it lies outside, and a thickness of 3 does not
    // bring the line onto the surface.
    gvm_gdi_draw_thick_line(0, -1, 63, -20, 0xFFFFFF, 3, k_slot);
    EXPECT_EQ(painted(), 0) << "lines wholly outside draw nothing";
    gvm_gdi_draw_thick_line(-10, 5, 10, 5, 0xFFFFFF, 1, k_slot);
    EXPECT_EQ(ascii(0, 5, 11, 5), picture({"###########."}));
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    // The clipped end takes the place of the far end and is left out in turn, so column 63 stays
    // empty.
    gvm_gdi_draw_thick_line(60, 10, 70, 20, 0xFFFFFF, 1, k_slot);  // right edge at (63, 13)
    EXPECT_EQ(pixels_equal(k_white), (std::vector<std::pair<int, int>>{{60, 10}, {61, 11}, {62, 12}}));
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    gvm_gdi_draw_thick_line(30, 60, 34, 68, 0xFFFFFF, 1, k_slot);  // bottom edge at (32, 63)
    EXPECT_EQ(pixels_equal(k_white), (std::vector<std::pair<int, int>>{{30, 60}, {31, 61}, {31, 62}}));
    gvm_gdi_fill_surface(0, 0, 0, k_slot);
    gvm_gdi_draw_thick_line(-4, 70, 70, -4, 0xFFFFFF, 1, k_slot);  // both ends outside
    // Clipped to (63, 3)-(3, 63) and walked from x = 3.
    EXPECT_EQ(painted(), 60);
    EXPECT_EQ(px(3, 63), k_white);
    EXPECT_EQ(px(62, 4), k_white);
    EXPECT_EQ(px(63, 3), 0) << "far end of the clipped segment not plotted";
}

// A segment from inside out through a corner crosses two borders at the same
// point; it keeps its inside part.
TEST_F(Surface, LineThroughACorner) {
    // Cut to (0, 0)-(5, 5) and walked from the smaller x, so the point left out is (5, 5), where
    // the call began.
    gvm_gdi_draw_thick_line(5, 5, -5, -5, 0xFFFFFF, 1, k_slot);
    EXPECT_EQ(pixels_equal(k_white), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
}

TEST_F(Surface, DegenerateLinesDrawNothing) {
    // Equal ends draw nothing even at thickness 3. Further down, slots 0 and 4 have no pixels and
    // slot 5 does not exist.
    gvm_gdi_draw_thick_line(5, 5, 5, 5, 0xFFFFFF, 3, k_slot);
    gvm_gdi_draw_thick_line(5, 5, 9, 9, 0xFFFFFF, 0, k_slot);
    gvm_gdi_draw_thick_line(5, 5, 9, 9, 0xFFFFFF, -2, k_slot);
    gvm_gdi_draw_thick_line(5, 5, 9, 9, 0xFFFFFF, 1, 0);
    gvm_gdi_draw_thick_line(5, 5, 9, 9, 0xFFFFFF, 1, 4);
    gvm_gdi_draw_thick_line(5, 5, 9, 9, 0xFFFFFF, 1, 5);
    EXPECT_EQ(painted(), 0);
}

TEST_F(Surface, ThickPolylineDrawsEachPair) {
    const int32_t pts[] = {2, 2, 12, 2, 12, 8};
    gvm_gdi_draw_thick_polyline(pts, 1, 0xFFFFFF, 1, k_slot);
    EXPECT_EQ(painted(), 0);
    gvm_gdi_draw_thick_polyline(pts, 3, 0xFFFFFF, 1, k_slot);
    // The vertical part covers rows 2 to 8, seven pixels, of which (12, 2) is already painted.
    EXPECT_EQ(painted(), 11 + 6);
    EXPECT_EQ(px(12, 8), k_white);
}

TEST_F(Surface, StampMayReachTheFirstBottomGuardRow) {
    // A square is drawn whole or not at all. One row of overhang at the bottom is allowed because
    // a guard row takes it; there is no guard column, and a pixel past the right edge would land
    // at the start of the next row.
    gvm_gdi_stamp_square(10, 62, 3, 0xFFFFFF, rec());  // rows 62..64
    EXPECT_EQ(px(10, 63), k_white);
    EXPECT_EQ(rec().pixels[(2 + 64) * W + 10], k_white);
    gvm_gdi_stamp_square(20, 63, 3, 0xFFFFFF, rec());  // would reach row 65
    gvm_gdi_stamp_square(62, 10, 3, 0xFFFFFF, rec());  // would pass the right edge
    gvm_gdi_stamp_square(5, 5, 20, 0xFFFFFF, rec());
    gvm_gdi_stamp_square(5, 5, 1, 0xFFFFFF, rec());
    // Only visible rows count: 62 and 63 with 3 pixels each. The squares with sides 20 and 1 add
    // nothing.
    EXPECT_EQ(painted(), 6);
}

}  // namespace
