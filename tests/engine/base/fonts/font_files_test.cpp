// The font files as the builder writes them and the loader reads them back,
// and every kind of file the loader must refuse.
#include <algorithm>
#include <array>
#include <cstring>

#include "font_fixture.h"

using namespace font_test;
using namespace gvm_font;

namespace {

using FontFiles = FontFolder;

// The expected W x H coverage glyph of the grey-level fonts.
std::vector<uint8_t> grey_glyph(char16_t code, int w, int h) {
    // One byte a pixel without row padding: 24 x 24 gives 576 bytes. The false passed to the
    // source asks for grey values instead of just 0 and 255.
    std::vector<uint8_t> g(size_t(w) * h);
    synthetic_source(code, w, h, false, g.data());
    return g;
}

bool glyph_equals(const uint8_t* got, const std::vector<uint8_t>& want) {
    // Compares want.size() bytes, so got must hold at least that many. What lies behind the glyph
    // in a larger buffer is not looked at.
    return std::memcmp(got, want.data(), want.size()) == 0;
}

TEST_F(FontFiles, BitmapBlocksHoldTheBuiltGlyphsAtTheirOffsets) {
    build();
    ASSERT_EQ(gvm_gdi_load_bitmap_fonts("GVMFONT.BIN"), 0);
    EXPECT_EQ(fs::file_size(file("GVMFONT.BIN")), k_bitmap_file_size);
    for (int h : k_bitmap_heights) {
        const uint8_t* block = gvm_gdi_bitmap_block(h);
        ASSERT_NE(block, nullptr) << h;
        for (int y = 0; y < h; ++y) {
            uint8_t a = block[bitmap_ascii_offset(h, 'A') + size_t(y)];
            const uint8_t* z = block + bitmap_cjk_offset(h, k_zhong) + 2 * size_t(y);
            // Runs over all 16 bits of a row so that the padding is checked too: at height 12 the
            // ASCII byte holds 6 pixels and the CJK row 12, and the bits behind them must be
            // clear. The leftmost pixel is the high bit.
            for (int x = 0; x < 16; ++x) {
                if (x < 8) {
                    EXPECT_EQ(bool(a & (0x80 >> x)), x < h / 2 && synthetic_bit('A', x, y, h / 2, h));
                }
                EXPECT_EQ(bool(z[x / 8] & (0x80 >> (x % 8))), x < h && synthetic_bit(k_zhong, x, y, h, h));
            }
        }
        // A code the builder was not asked for stays blank.
        const uint8_t* blank = block + bitmap_cjk_offset(h, 0x4E40);
        EXPECT_TRUE(std::all_of(blank, blank + 2 * h, [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(FontFiles, BitmapLoadReportsMissingFileAndShortBlocks) {
    EXPECT_EQ(gvm_gdi_load_bitmap_fonts("GVMFONT.BIN"), 8);
    build();
    truncate("GVMFONT.BIN", bitmap_block_offset(2) + 100);  // block 3 cut short
    EXPECT_EQ(gvm_gdi_load_bitmap_fonts("GVMFONT.BIN"), -4);
    // A block that lies whole before the cut stays usable, so a load that reports an error may
    // still leave fonts behind.
    EXPECT_NE(gvm_gdi_bitmap_block(14), nullptr);
    EXPECT_EQ(gvm_gdi_bitmap_block(16), nullptr);
    // Now even the 12-pixel block is incomplete, and the return value differs from the one for a
    // cut third block.
    truncate("GVMFONT.BIN", 1000);
    EXPECT_EQ(gvm_gdi_load_bitmap_fonts("GVMFONT.BIN"), -7);
    EXPECT_EQ(gvm_gdi_bitmap_block(12), nullptr);
}

TEST_F(FontFiles, SymbolTableAndGlyphSets) {
    build();
    gvm_gdi_load_symbol_font("GVMFNSYM.BIN");
    ASSERT_EQ(gvm_gdi_symbol_count(), 3);
    EXPECT_EQ(gvm_gdi_symbol_index(k_comma), 1);
    EXPECT_EQ(gvm_gdi_symbol_index(k_arrow), 2);
    EXPECT_EQ(gvm_gdi_symbol_index(0x2460), 0);  // absent: symbol 0
    std::array<uint8_t, k_glyph_buffer_size> out{};
    for (int size : {20, 24, 28}) {
        ASSERT_EQ(gvm_gdi_symbol_glyph(k_arrow, size, out.data()), 0) << size;
        EXPECT_TRUE(glyph_equals(out.data(), grey_glyph(k_arrow, size, size))) << size;
    }
    EXPECT_EQ(gvm_gdi_symbol_glyph(k_arrow, 22, out.data()), -1);
    // Set 1 holds 1-bit glyphs of 14 x 14 with two bytes a row, hence the index 2 * y + x / 8
    // below.
    const uint8_t* g14 = gvm_gdi_symbol_set_glyph(k_comma, 1);
    ASSERT_NE(g14, nullptr);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x)
            EXPECT_EQ(bool(g14[2 * y + x / 8] & (0x80 >> (x % 8))), synthetic_bit(k_comma, x, y, 14, 14));
    gvm_gdi_free_symbol_font();
    // Index 0 is the answer both for an absent code and with no font loaded, so it cannot tell the
    // two apart. The -1 of the glyph call shows that the font is gone.
    EXPECT_EQ(gvm_gdi_symbol_index(k_comma), 0);
    EXPECT_EQ(gvm_gdi_symbol_glyph(k_arrow, 20, out.data()), -1);
}

// A symbol file is refused whole when a glyph set's bytes per glyph do not
// match its size, when its code table is empty or odd, or when it is shorter
// than its glyph sets.
TEST_F(FontFiles, SymbolFileRefused) {
    struct bad {
        const char* what;
        size_t offset;
        uint16_t value;
    };
    // 24 x 24 pixels of one byte are 576 bytes, not 600. A table of 5 bytes is no whole number of
    // two-byte codes, while 0xFFFE is even and is refused for its length alone.
    const bad cases[] = {
        {"set 4 with 24 x 24 glyphs named 600 bytes",
         k_sym_header_size + 4 * k_sym_set_record_size + k_sym_set_bytes_at, 600},
        {"set 0 of 1-bit glyphs named 12 bytes", k_sym_header_size + k_sym_set_bytes_at, 12},
        {"empty code table", k_sym_table_size_at, 0},
        {"odd code table size", k_sym_table_size_at, 5},
        {"code table larger than the file", k_sym_table_size_at, 0xFFFE},
    };
    for (const bad& c : cases) {
        // Writes the files anew, so a case carries its own patch and not those of the cases before
        // it.
        build();
        patch_u16("GVMFNSYM.BIN", c.offset, c.value);
        gvm_gdi_load_symbol_font("GVMFNSYM.BIN");
        EXPECT_EQ(gvm_gdi_symbol_count(), 0) << c.what;
        EXPECT_EQ(gvm_gdi_symbol_set_glyph(k_comma, 0), nullptr) << c.what;
    }
    build();
    truncate("GVMFNSYM.BIN", fs::file_size(file("GVMFNSYM.BIN")) - 1);
    gvm_gdi_load_symbol_font("GVMFNSYM.BIN");
    EXPECT_EQ(gvm_gdi_symbol_count(), 0) << "file one byte short";
}

TEST_F(FontFiles, GreyFontHeaderAsciiAndGlyphs) {
    build();
    gvm_gdi_load_prf_fonts("\\Storage Card\\");
    for (int i = 0; i < 3; ++i) {
        const gvm_gdi_font_record* f = gvm_gdi_prf_font(i);
        ASSERT_NE(f, nullptr) << i;
        int size = k_prf_sizes[size_t(i)];
        EXPECT_EQ(f->first, 0x4E00);
        EXPECT_EQ(f->last, 0x4E3F);
        EXPECT_EQ(f->width, size);
        EXPECT_EQ(f->height, size);
        std::array<uint8_t, k_glyph_buffer_size> out{};
        // The return value is the width of the glyph: the full size for a CJK code and half of it
        // for ASCII, such as 24 and 12.
        EXPECT_EQ(gvm_gdi_fetch_prf_glyph(f, k_zhong, out.data()), size);
        EXPECT_TRUE(glyph_equals(out.data(), grey_glyph(k_zhong, size, size)));
        EXPECT_EQ(gvm_gdi_fetch_prf_glyph(f, 'g', out.data()), size / 2);
        EXPECT_TRUE(glyph_equals(out.data(), grey_glyph('g', size / 2, size)));
        // No symbol font loaded: other codes are blank, full width.
        EXPECT_EQ(gvm_gdi_fetch_prf_glyph(f, k_arrow, out.data()), size);
        // The buffer still held the 'g' glyph, so zeros throughout show that a missing symbol
        // clears all of it instead of leaving the old pixels.
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; }));
    }
}

// The 64 codes of the small font all fit the preload; the cache holds them
// ascending; without the cache the same glyphs come from the font file.
TEST_F(FontFiles, PreloadFromCacheAndFromFontFileAgree) {
    build();
    gvm_gdi_load_prf_fonts("\\Storage Card\\");
    const gvm_gdi_font_record* f = gvm_gdi_prf_font(1);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->preload_count, 64);
    EXPECT_TRUE(std::is_sorted(f->preload_codes, f->preload_codes + 64));
    std::array<uint8_t, k_glyph_buffer_size> out{};
    ASSERT_EQ(gvm_gdi_find_preloaded_glyph(k_zhong, f, out.data()), 0);
    EXPECT_TRUE(glyph_equals(out.data(), grey_glyph(k_zhong, 24, 24)));
    EXPECT_EQ(gvm_gdi_find_preloaded_glyph(k_wen, f, out.data()), -1);

    gvm_gdi_free_prf_fonts();
    remove("GVMFNT24.PCH");
    gvm_gdi_load_prf_fonts("\\Storage Card\\");
    // The record from before the free must not be used any more, so the pointer is fetched again.
    f = gvm_gdi_prf_font(1);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->preload_count, 64);
    // U+4E3F is the last code of the font and U+4E40 the first one beyond it, so the two lookups
    // probe the upper end of the search.
    ASSERT_EQ(gvm_gdi_find_preloaded_glyph(0x4E3F, f, out.data()), 0);
    EXPECT_TRUE(glyph_equals(out.data(), grey_glyph(0x4E3F, 24, 24)));
    EXPECT_EQ(gvm_gdi_find_preloaded_glyph(0x4E40, f, out.data()), -1);
}

TEST_F(FontFiles, FontWithoutCodeTableReadsEveryGlyphFromTheFile) {
    auto o = small_options();
    o.prf_table = false;
    o.caches = false;
    build(o);
    gvm_gdi_load_prf_fonts("\\Storage Card\\");
    const gvm_gdi_font_record* f = gvm_gdi_prf_font(2);
    ASSERT_NE(f, nullptr);
    // Without a code table and a cache nothing is preloaded, yet the font itself counts as loaded:
    // the lookup gives -1 and the fetch still finds the glyph.
    EXPECT_EQ(f->preload_count, 0);
    std::array<uint8_t, k_glyph_buffer_size> out{};
    EXPECT_EQ(gvm_gdi_find_preloaded_glyph(k_zhong, f, out.data()), -1);
    EXPECT_EQ(gvm_gdi_fetch_prf_glyph(f, k_zhong, out.data()), 28);
    EXPECT_TRUE(glyph_equals(out.data(), grey_glyph(k_zhong, 28, 28)));
}

// A grey-level font is refused (its size falls back to the bitmap font) when
// its glyph would not fit the 1024-byte glyph buffer, its range is reversed,
// a code of its table lies outside its range, or the file is too short.
TEST_F(FontFiles, GreyFontRefused) {
    struct bad {
        const char* what;
        size_t offset;
        uint16_t value;
    };
    // 40 x 28 is 1120 bytes, 96 more than the buffer holds, while the real 28 x 28 takes 784.
    // Raising the last code to U+9FA5 claims 20902 codes for a file with the glyphs of 64.
    const bad cases[] = {
        {"40 x 28 glyph larger than the buffer", k_prf_width_at, 40},
        {"28 x 1000 glyph", k_prf_height_at, 1000},
        {"zero width", k_prf_width_at, 0},
        {"last code below the first", k_prf_last_at, 0x4DFF},
        {"range beyond the file", k_prf_last_at, 0x9FA5},
        {"table code outside the range", k_prf_header_size + 2 * 5, 0x9000},
    };
    for (const bad& c : cases) {
        build();
        patch_u16("GVMFNT28.PRF", c.offset, c.value);
        gvm_gdi_load_prf_fonts("\\Storage Card\\");
        // The refusal touches this one font: the one at index 1 still loads from the same folder.
        EXPECT_EQ(gvm_gdi_prf_font(2), nullptr) << c.what;
        EXPECT_NE(gvm_gdi_prf_font(1), nullptr) << c.what;
        gvm_gdi_free_prf_fonts();
    }
    build();
    truncate("GVMFNT28.PRF", fs::file_size(file("GVMFNT28.PRF")) - 1);
    gvm_gdi_load_prf_fonts("\\Storage Card\\");
    EXPECT_EQ(gvm_gdi_prf_font(2), nullptr) << "file one byte short";
}

// A cache that is not its font's is refused; the preload is then built from
// the font file and holds the right glyphs.
TEST_F(FontFiles, CacheRefused) {
    struct bad {
        const char* what;
        size_t offset;
        uint16_t value;
    };
    // Entry 1 set to U+4E00 repeats entry 0, so equal neighbours count as out of order too. The
    // last row writes the count the file already has; what changes there is the cut to 4000 bytes,
    // where 64 glyphs of 576 bytes need 36864.
    const bad cases[] = {
        {"glyph size 20 x 24, not 24 x 24", k_pch_dim_a_at, 20},
        {"glyph size 24 x 48", k_pch_dim_b_at, 48},
        {"65 codes for a font of 64", k_pch_count_at, 65},
        {"2001 codes", k_pch_count_at, 2001},
        {"codes not ascending", k_pch_header_size + 2, 0x4E00},
        {"more glyphs than the file holds", k_pch_count_at, 64},  // with the file cut below
    };
    for (const bad& c : cases) {
        build();
        patch_u16("GVMFNT24.PCH", c.offset, c.value);
        // The cut is chosen by the start of the label, so rewording that label would leave the row
        // with an undamaged cache.
        if (std::string(c.what).starts_with("more glyphs")) truncate("GVMFNT24.PCH", 4000);
        gvm_gdi_load_prf_fonts("\\Storage Card\\");
        const gvm_gdi_font_record* f = gvm_gdi_prf_font(1);
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_EQ(f->preload_count, 64) << c.what;
        std::array<uint8_t, k_glyph_buffer_size> out{};
        ASSERT_EQ(gvm_gdi_find_preloaded_glyph(0x4E01, f, out.data()), 0) << c.what;
        EXPECT_TRUE(glyph_equals(out.data(), grey_glyph(0x4E01, 24, 24))) << c.what;
        gvm_gdi_free_prf_fonts();
    }
}

TEST_F(FontFiles, SecondLoaderSharesThe24CodesWithThe28Font) {
    build();
    gvm_gdi_reload_prf_fonts_24_28("\\Storage Card\\");
    // This loader brings in the 24 and 28 pixel fonts and leaves index 0 empty.
    EXPECT_EQ(gvm_gdi_prf_font(0), nullptr);
    const gvm_gdi_font_record* f24 = gvm_gdi_prf_font(1);
    const gvm_gdi_font_record* f28 = gvm_gdi_prf_font(2);
    ASSERT_NE(f24, nullptr);
    ASSERT_NE(f28, nullptr);
    ASSERT_EQ(f28->preload_count, f24->preload_count);
    EXPECT_TRUE(std::equal(f24->preload_codes, f24->preload_codes + f24->preload_count, f28->preload_codes));
    std::array<uint8_t, k_glyph_buffer_size> out{};
    // The codes are shared but the glyphs are not: the same lookup has to give 784 bytes from the
    // 28 font and 576 from the 24 font.
    ASSERT_EQ(gvm_gdi_find_preloaded_glyph(k_zhong, f28, out.data()), 0);
    EXPECT_TRUE(glyph_equals(out.data(), grey_glyph(k_zhong, 28, 28)));
    ASSERT_EQ(gvm_gdi_find_preloaded_glyph(k_zhong, f24, out.data()), 0);
    EXPECT_TRUE(glyph_equals(out.data(), grey_glyph(k_zhong, 24, 24)));
}

TEST(FontBuilder, CodeTableListsPreferredCodesFirstAndSymbolsStartWithTheMissingMark) {
    auto level1 = gvm_fontbuild::gb2312_level1();
    ASSERT_EQ(level1.size(), 3755u);
    EXPECT_EQ(level1.front(), 0x554A);  // the first character of GB2312 level 1
    auto sym = gvm_fontbuild::default_symbols();
    EXPECT_EQ(sym.front(), 0x25A1);
    // ASCII and CJK codes are drawn from glyphs outside the symbol font, so its list must not hold
    // them. The cast to int is needed because C++20 streams do not take a char16_t.
    for (char16_t c : sym) EXPECT_FALSE(c < 0x80 || is_cjk(c)) << std::hex << int(c);
}

}  // namespace
