// Drawing text from builder-made fonts, pixel by pixel against the glyphs
// the synthetic source made: every size code, the fall-backs, the GBK entry,
// clipping, backgrounds and measuring.
#include <algorithm>
#include <string>

#include "engine/base/raster/raster.h"
#include "engine/base/raster/surface.h"
#include "font_fixture.h"

using namespace font_test;
using namespace gvm_font;

namespace {

constexpr int k_slot = 2;
constexpr int k_w = 320, k_h = 240;
constexpr uint32_t k_white = 0xFFFFFF;
constexpr uint32_t k_orange = 0x0080FF;  // r 0xFF, g 0x80, b 0
constexpr uint16_t k_fill = 0x001F;      // blue
const char16_t k_symbol0 = 0x25A1;
// One character for each way through the drawing: ASCII, a CJK code the grey fonts hold, a symbol,
// ASCII again, and U+6587, which the bitmap font has and the grey range does not.
const std::u16string k_text{u'A', k_zhong, k_comma, u'g', k_wen};

class TextDraw : public FontFolder {
  protected:
    void SetUp() override {
        FontFolder::SetUp();
        // A failed ASSERT in the base class returns from that function alone, so the failure has
        // to be asked for here before anything is built.
        if (HasFatalFailure()) return;
        // The files are written but not yet loaded, so a test can patch or remove them before it
        // calls start().
        build();
    }
    // The graphics start-up, which loads the fonts from the program folder.
    void start() {
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_w, k_h, nullptr);
        gvm_gdi_startup();
        ASSERT_NE(gvm_gdi_get_surface_pixels(k_slot), nullptr);
        fill();
    }
    void TearDown() override {
        // The picture is written before the shutdown below, while the slot still has its pixels,
        // and just for a failed test with GVM_TEST_OUT set.
        if (HasFailure() && gvm_gdi_get_surface_pixels(k_slot)) {
            const char* out = std::getenv("GVM_TEST_OUT");
            if (out && *out) {
                fs::create_directories(out);
                std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
                plat_write_png_rgb565((std::string(out) + "/fonts_" + name + ".png").c_str(),
                                      gvm_gdi_get_surface_pixels(k_slot), k_w, k_h, k_w * 2);
            }
        }
        gvm_gdi_shutdown();
        FontFolder::TearDown();
    }
    void fill(int slot = k_slot) {
        uint16_t* p = gvm_gdi_get_surface_pixels(slot);
        std::fill(p, p + k_w * k_h, k_fill);
    }
    uint16_t px(int x, int y, int slot = k_slot) const { return gvm_gdi_get_surface_pixels(slot)[y * k_w + x]; }
};

// ---------------------------------------------------------------------------
// What the drawing should give, computed from the synthetic glyphs.

// Bitmap path: 1 set, 0 clear inside the line box, -1 outside it.
int bitmap_expect(const std::u16string& t, int h, bool doubled, int X, int Y, bool symbols) {
    int scale = doubled ? 2 : 1, a = h / 2;
    if (Y < 0 || Y >= h * scale || X < 0) return -1;
    int p = 0;
    for (char16_t c : t.substr(0, 256)) {
        // At height 12 doubled, an ASCII character advances by 12 pixels and another one by 24.
        int adv = (c < 0x80 ? a : 2 * a) * scale;
        if (X < p + adv) {
            // Dividing by the scale maps a doubled pixel back to its glyph column: with scale 2,
            // pixels 6 and 7 both come from column 3.
            int col = (X - p) / scale, row = Y / scale;
            if (c < 0x80) return col < a && synthetic_bit(c, col, row, a, h);
            char16_t g = c;
            // Without a symbol font, a code that is not CJK shows the glyph of the last CJK code.
            // With one, a code the font lacks shows symbol 0.
            if (!is_cjk(c)) g = !symbols ? k_cjk_last : (c == k_comma || c == k_arrow ? c : k_symbol0);
            return synthetic_bit(g, col, row, h, h);
        }
        p += adv;
    }
    return -1;
}

uint16_t blend_channelwise(uint16_t d, uint32_t colour, int v) {
    // The colour has red in its low byte. The shifts put the channels where they sit in a 565
    // pixel, so the mixing below needs no unpacking.
    int32_t R = int32_t(colour & 0xF8) << 8, G = int32_t((colour >> 8) & 0xFC) << 3,
            B = int32_t(colour >> 16 & 0xFF) >> 3;
    int32_t r = d & 0xF800, g = d & 0x07E0, b = d & 0x1F;
    // The masks drop the fractions. For d 0x001F, k_orange and v 128, red is 0x7C00 cut to 0x7800,
    // green 0x0200 and blue 31 - 16 = 15, together 0x7A0F. Blue loses 16 and not 15 because the
    // shift rounds the negative product -3968 / 256 downwards.
    return uint16_t(((r + (((R - r) * v) >> 8)) & 0xF800) | ((g + (((G - g) * v) >> 8)) & 0x07E0) |
                    ((b + (((B - b) * v) >> 8)) & 0x1F));
}

// Grey path: the coverage of pixel (X, Y) of the line, -1 outside it.
int grey_expect(const std::u16string& t, int size, int X, int Y, bool symbols) {
    if (Y < 0 || Y >= size || X < 0) return -1;
    int p = 0;
    for (char16_t c : t) {
        bool in_range = c >= 0x4E00 && c <= 0x4E3F;
        int w = (!in_range && c < 0x80) ? size / 2 : size;
        if (X < p + w) {
            int col = X - p;
            if (in_range) return synthetic(c, col, Y, size, size);
            if (c < 0x80) return synthetic(c, col, Y, size / 2, size);
            // Coverage 0 and not -1: the character keeps its width inside the line and just shows
            // nothing.
            if (!symbols) return 0;
            // A CJK code outside the font's range ends up here too, so on this path U+6587 is
            // expected as symbol 0 and not as its own glyph.
            return synthetic(c == k_comma || c == k_arrow ? c : k_symbol0, col, Y, size, size);
        }
        p += w;
    }
    return -1;
}

struct size_case {
    int size;
    int prf_size;  // 0: bitmap path
    int height;    // bitmap glyph height
    bool doubled;
};

// Draws k_text at (x0, y0) in white on an opaque black background over blue
// and counts pixels that differ from the model (all of the slot).
int bitmap_mismatches(int size, int h, bool doubled, int x0, int y0, bool symbols) {
    int bad = 0;
    const uint16_t* p = gvm_gdi_get_surface_pixels(k_slot);
    for (int y = 0; y < k_h; ++y)
        for (int x = 0; x < k_w; ++x) {
            int e = bitmap_expect(k_text, h, doubled, x - x0, y - y0, symbols);
            uint16_t want = e < 0 ? k_fill : e ? 0xFFFF : 0x0000;
            bad += p[y * k_w + x] != want;
        }
    (void)size;
    return bad;
}

int grey_mismatches(int size, int x0, int y0, bool symbols) {
    int bad = 0;
    const uint16_t* p = gvm_gdi_get_surface_pixels(k_slot);
    for (int y = 0; y < k_h; ++y)
        for (int x = 0; x < k_w; ++x) {
            int v = grey_expect(k_text, size, x - x0, y - y0, symbols);
            uint16_t want = k_fill;
            // Coverage from 254 up gives the plain text colour and 2 to 253 a blend. 0, 1 and the
            // -1 from outside the line leave the fill as it was.
            if (v >= 254)
                want = gvm_gdi_rgb_to_565(k_orange);
            else if (v >= 2)
                want = blend_channelwise(k_fill, k_orange, v);
            bad += p[y * k_w + x] != want;
        }
    return bad;
}

// ---------------------------------------------------------------------------

TEST_F(TextDraw, EverySizeCodeDrawsTheBuiltGlyphsExactly) {
    start();
    // Codes 0 and 7 draw the 14-pixel glyphs like code 2, and 30 is the 16-pixel font doubled to
    // 32. Codes 5, 10 and 20 select the grey fonts of 20, 24 and 28 pixels.
    const size_case cases[] = {
        {1, 0, 12, false}, {2, 0, 14, false}, {3, 0, 16, false},  {30, 0, 16, true},  {7, 0, 14, false},
        {0, 0, 14, false}, {5, 20, 0, false}, {10, 24, 0, false}, {20, 28, 0, false},
    };
    for (const size_case& c : cases) {
        fill();
        if (c.prf_size) {
            gvm_gdi_draw_text(11, 7, k_text.c_str(), k_orange, GVM_GDI_NO_COLOUR, c.size, k_slot);
            EXPECT_EQ(grey_mismatches(c.prf_size, 11, 7, true), 0) << "size code " << c.size;
        } else {
            gvm_gdi_draw_text(11, 7, k_text.c_str(), k_white, 0, c.size, k_slot);
            EXPECT_EQ(bitmap_mismatches(c.size, c.height, c.doubled, 11, 7, true), 0) << "size code " << c.size;
        }
    }
}

TEST_F(TextDraw, MissingGreyFontsFallBackToTheBitmapFont) {
    for (const char* n : k_prf_names) remove(n);
    start();
    const size_case cases[] = {{5, 0, 14, false}, {10, 0, 12, true}, {20, 0, 14, true}};
    for (const size_case& c : cases) {
        fill();
        gvm_gdi_draw_text(3, 40, k_text.c_str(), k_white, 0, c.size, k_slot);
        EXPECT_EQ(bitmap_mismatches(c.size, c.height, c.doubled, 3, 40, true), 0) << "size code " << c.size;
    }
}

TEST_F(TextDraw, RefusedGreyFontFallsBackAndMissingSymbolsShowTheirStandIns) {
    patch_u16("GVMFNT24.PRF", k_prf_width_at, 48);  // 48 x 24 glyphs: more than the glyph buffer
    remove("GVMFNSYM.BIN");
    start();
    EXPECT_EQ(gvm_gdi_prf_font(1), nullptr);
    gvm_gdi_draw_text(0, 0, k_text.c_str(), k_white, 0, 10, k_slot);
    // The comma and the absent symbols show U+9FA5's glyph on the bitmap path.
    EXPECT_EQ(bitmap_mismatches(10, 12, true, 0, 0, false), 0);
    fill();
    // ... and nothing on the grey path.
    gvm_gdi_draw_text(0, 0, k_text.c_str(), k_orange, GVM_GDI_NO_COLOUR, 20, k_slot);
    // The 28-pixel font was not patched and still loads. The codes it lacks keep their 28 columns,
    // so the characters after them stay in place.
    EXPECT_EQ(grey_mismatches(28, 0, 0, false), 0);
}

TEST_F(TextDraw, GbkAndUtf16DrawTheSamePixels) {
    start();
    // "A", U+4E2D, full-width comma, "g", U+6587 in GBK.
    const char gbk[] = "A\xD6\xD0\xA3\xACg\xCE\xC4";
    for (int size : {1, 2, 3, 30, 5, 10, 20}) {
        fill(2);
        fill(3);
        gvm_gdi_draw_text(5, 9, k_text.c_str(), k_orange, 0x80000000u, size, 2);
        gvm_gdi_draw_text_gbk(5, 9, gbk, k_orange, 0x80000000u, size, 3);
        EXPECT_TRUE(std::equal(gvm_gdi_get_surface_pixels(2), gvm_gdi_get_surface_pixels(2) + k_w * k_h,
                               gvm_gdi_get_surface_pixels(3)))
            << "size code " << size;
    }
}

TEST_F(TextDraw, BackgroundsOnTheBitmapPath) {
    start();
    const char16_t ab[] = u"Ab";
    gvm_gdi_draw_text(20, 30, ab, k_white, 0, 1, k_slot);
    // An opaque background paints the whole 12 x 12 line box, nothing else.
    for (int y = 0; y < k_h; ++y)
        for (int x = 0; x < k_w; ++x) {
            // 'A' and 'b' take 6 columns each at height 12, so the box spans columns 20 to 31.
            bool in_box = x >= 20 && x < 32 && y >= 30 && y < 42;
            ASSERT_EQ(px(x, y) != k_fill, in_box) << x << "," << y;
        }
    fill();
    gvm_gdi_draw_text(20, 30, ab, k_white, GVM_GDI_NO_COLOUR, 1, k_slot);
    for (int y = 0; y < k_h; ++y)
        for (int x = 0; x < k_w; ++x) {
            int e = bitmap_expect(u"Ab", 12, false, x - 20, y - 30, true);
            ASSERT_EQ(px(x, y), e == 1 ? 0xFFFF : k_fill) << x << "," << y;
        }
}

TEST_F(TextDraw, BlendedBackgroundOnTheGreyPath) {
    start();
    const char16_t one[] = {k_zhong, 0};
    gvm_gdi_draw_text(0, 0, one, k_orange, 0x80000000u, 5, k_slot);  // black at weight 16
    // The background is laid first and the glyph blended over it, so the model mixes with this
    // value and not with the blue fill.
    uint16_t half = gvm_gdi_blend_565(k_fill, 0, 16);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            int v = synthetic(k_zhong, x, y, 20, 20);
            uint16_t want = v >= 254 ? gvm_gdi_rgb_to_565(k_orange)
                            : v >= 2 ? blend_channelwise(half, k_orange, v)
                                     : half;
            ASSERT_EQ(px(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(px(20, 0), k_fill);
}

TEST_F(TextDraw, SizeThirtyDrawsA32PixelSquarePerCjkCharacter) {
    start();
    const char16_t one[] = {k_zhong, 0};
    gvm_gdi_draw_text(100, 100, one, k_white, 0, 30, k_slot);
    // The bounds start inside out, so the first painted pixel sets all four. The opaque background
    // paints the whole cell, which makes the result independent of the glyph's own pixels.
    int x0 = k_w, x1 = -1, y0 = k_h, y1 = -1;
    for (int y = 0; y < k_h; ++y)
        for (int x = 0; x < k_w; ++x)
            if (px(x, y) != k_fill) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    EXPECT_EQ(x0, 100);
    EXPECT_EQ(y0, 100);
    EXPECT_EQ(x1 - x0 + 1, 32);
    EXPECT_EQ(y1 - y0 + 1, 32);
}

// 300 characters: only the first 256 are laid out; the line is placed so
// that its end falls inside the surface.
TEST_F(TextDraw, LongLinesStopAt256Characters) {
    start();
    std::u16string t(300, u'A');
    int w = 0, h = 0;
    gvm_gdi_text_extent(1, t.c_str(), &w, &h);
    EXPECT_EQ(w, 256 * 6);
    int x = 100 - w;  // the 256th character ends at column 99
    gvm_gdi_draw_text(x, 0, t.c_str(), k_white, 0, 1, k_slot);
    // The line is 256 * 6 = 1536 pixels wide and starts at -1436. A 257th character would paint
    // from column 100 on, where the fill must still show.
    for (int c = 0; c < k_w; ++c) ASSERT_EQ(px(c, 5) != k_fill, c < 100) << c;

    fill();
    std::string gbk(300, 'A');
    gvm_gdi_draw_text_gbk(x, 0, gbk.c_str(), k_white, 0, 1, k_slot);
    for (int c = 0; c < k_w; ++c) ASSERT_EQ(px(c, 5) != k_fill, c < 100) << c;
}

TEST_F(TextDraw, GreyTextClipsAtEveryEdge) {
    start();
    // Left and top: drawn from the first visible column and row.
    gvm_gdi_draw_text(-13, -5, k_text.c_str(), k_orange, GVM_GDI_NO_COLOUR, 10, k_slot);
    // 'A' is 12 pixels wide and ends at column -2, so the first pixels to be seen are column 1 of
    // U+4E2D, from row 5 down.
    EXPECT_EQ(grey_mismatches(24, -13, -5, true), 0);
    // Right and bottom: the glyph crossing the edge is cut, the next one
    // starts beyond it and is not drawn.
    fill();
    gvm_gdi_draw_text(k_w - 30, k_h - 10, k_text.c_str(), k_orange, GVM_GDI_NO_COLOUR, 10, k_slot);
    // 'A' covers columns 290 to 301 and U+4E2D 302 to 325, of which those up to 319 are drawn. The
    // comma would start at 326. Of the 24 rows the upper 10 are visible.
    EXPECT_EQ(grey_mismatches(24, k_w - 30, k_h - 10, true), 0);
    // Far outside: nothing.
    fill();
    gvm_gdi_draw_text(-100000, 1 << 30, k_text.c_str(), k_orange, 0, 20, k_slot);
    gvm_gdi_draw_text(k_w, 0, k_text.c_str(), k_orange, 0, 20, k_slot);
    // With the model's text placed at the lower right corner no pixel belongs to it, so this
    // counts whatever is not the fill.
    EXPECT_EQ(grey_mismatches(28, k_w, k_h, true), 0);
}

TEST_F(TextDraw, NothingForBadSlotsOrNoFonts) {
    for (const char* n : k_prf_names) remove(n);
    remove("GVMFONT.BIN");
    start();
    for (int size : {1, 5, 10, 20, 30}) gvm_gdi_draw_text(0, 0, k_text.c_str(), k_white, 0, size, k_slot);
    EXPECT_EQ(bitmap_mismatches(1, 12, false, k_w, k_h, true), 0);
    // Slots without pixels: nothing anywhere.
    build();
    // The fonts are read at start-up, so the graphics are restarted to pick up the files just
    // built. With fonts loaded, an untouched surface can be put down to the slot number alone.
    gvm_gdi_shutdown();
    start();
    fill(3);
    for (int slot : {-1, 0, 4, 5}) {
        gvm_gdi_draw_text(0, 0, k_text.c_str(), k_white, 0, 1, slot);
        gvm_gdi_draw_text(0, 0, k_text.c_str(), k_white, 0, 5, slot);
    }
    for (int slot : {2, 3}) {
        const uint16_t* p = gvm_gdi_get_surface_pixels(slot);
        EXPECT_TRUE(std::all_of(p, p + k_w * k_h, [](uint16_t v) { return v == k_fill; })) << "slot " << slot;
    }
}

TEST_F(TextDraw, MeasuringMixedText) {
    start();
    const std::u16string mixed{u'N', u'o', u'.', k_zhong, k_wen, k_comma, k_arrow, u'7'};  // 4 ASCII, 4 others
    struct want {
        int size, width, height;
    };
    // Widths are four ASCII cells plus four full ones: code 10 gives 4 * 12 + 4 * 24 = 144.
    const want with_grey[] = {{1, 4 * 6 + 4 * 12, 12},   {2, 4 * 7 + 4 * 14, 14},  {3, 4 * 8 + 4 * 16, 16},
                              {30, 4 * 16 + 4 * 32, 32}, {9, 4 * 7 + 4 * 14, 14},  {5, 4 * 10 + 4 * 20, 20},
                              {10, 4 * 12 + 4 * 24, 24}, {20, 4 * 14 + 4 * 28, 28}};
    for (const want& c : with_grey) {
        // Starts from -1, which no expected size equals, so a call that leaves the results unset
        // is noticed.
        int w = -1, h = -1;
        gvm_gdi_text_extent(c.size, mixed.c_str(), &w, &h);
        EXPECT_EQ(w, c.width) << "size code " << c.size;
        EXPECT_EQ(h, c.height) << "size code " << c.size;
    }
    int w = 0, h = 0;
    gvm_gdi_gbk_text_extent(10, "No.\xD6\xD0\xCE\xC4\xA3\xAC", &w, &h);
    // Two GBK bytes make one full-width character: the 9 bytes are 3 ASCII and 3 others, 36 + 72 =
    // 108 pixels.
    EXPECT_EQ(w, 3 * 12 + 3 * 24);
    // With the grey fonts gone, code 10 is measured on the doubled 12-pixel font, and the line
    // keeps the extent it had before.
    gvm_gdi_free_prf_fonts();
    gvm_gdi_text_extent(10, mixed.c_str(), &w, &h);
    EXPECT_EQ(w, 4 * 12 + 4 * 24);  // bitmap 12 px doubled
    EXPECT_EQ(h, 24);
}

}  // namespace
