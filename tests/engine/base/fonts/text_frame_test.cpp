// A frame of real text: fonts rendered with FreeType from WenQuanYi Zen Hei
// for the characters of one line, drawn in every size code, written as PNG
// for a person to look at ("fonts_every_size.png" in GVM_TEST_OUT).
#include <set>
#include <string>

#include "engine/base/fonts/font_format.h"
#include "engine/base/raster/raster.h"
#include "engine/base/raster/surface.h"
#include "engine/base/text/text_encoding.h"
#include "font_fixture.h"
#include "tools/fontbuild/lib/freetype_glyphs.h"

using namespace font_test;

namespace {

constexpr int k_frame_w = 480, k_frame_h = 360, k_frame_slot = 2;

using TextFrame = FontFolder;

std::u16string utf16(const char* utf8) {
    char16_t buf[256];
    gvm_sys_utf8_to_utf16(utf8, 256, buf);
    return buf;
}

// The smallest box around the pixels that differ from `back` in rows
// [y0, y1); width 0 when there are none.
struct box {
    int x0 = k_frame_w, x1 = -1, y0 = k_frame_h, y1 = -1;
    int width() const { return x1 < x0 ? 0 : x1 - x0 + 1; }
    int height() const { return y1 < y0 ? 0 : y1 - y0 + 1; }
};
box ink(uint16_t back, int ya, int yb) {
    box b;
    const uint16_t* p = gvm_gdi_get_surface_pixels(k_frame_slot);
    for (int y = ya; y < yb; ++y)
        for (int x = 0; x < k_frame_w; ++x)
            if (p[y * k_frame_w + x] != back) {
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
    return b;
}

TEST_F(TextFrame, EverySizeCodeFromWenQuanYi) {
    std::string ttc = gvm_fontbuild::find_system_font("wqy-zenhei.ttc");
    if (ttc.empty()) GTEST_SKIP() << "wqy-zenhei.ttc not installed (Debian package fonts-wqy-zenhei)";
    gvm_fontbuild::freetype_glyphs ft;
    std::string error;
    ASSERT_TRUE(ft.open(ttc, &error)) << error;

    const std::u16string line = utf16("导航：前方500米右转 → Navi 2.0");
    gvm_fontbuild::build_options o;
    std::set<char16_t> cjk;
    for (char16_t c : line)
        if (gvm_font::is_cjk(c)) cjk.insert(c);
    o.cjk.assign(cjk.begin(), cjk.end());
    o.prf_first = *cjk.begin();
    o.prf_last = *cjk.rbegin();
    o.preferred = o.cjk;
    ASSERT_TRUE(gvm_fontbuild::write_all_fonts(root_.string(), ft.source(), o, &error)) << error;

    gvm_gdi_set_surface_layout("2110");
    gvm_gdi_set_display(k_frame_w, k_frame_h, nullptr);
    gvm_gdi_startup();
    ASSERT_NE(gvm_gdi_get_surface_pixels(k_frame_slot), nullptr);
    ASSERT_NE(gvm_gdi_prf_font(0), nullptr);
    ASSERT_GT(gvm_gdi_symbol_count(), 100);
    gvm_gdi_fill_surface(0xFF, 0xFF, 0xFF, k_frame_slot);
    const uint16_t white = 0xFFFF;

    struct row {
        int size;
        const char* label;
    };
    const row rows[] = {{1, "1"}, {2, "2"}, {3, "3"}, {5, "5"}, {10, "10"}, {20, "20"}, {30, "30"}, {7, "7"}};
    int y = 4;
    for (const row& r : rows) {
        int w = 0, h = 0;
        gvm_gdi_text_extent(r.size, line.c_str(), &w, &h);
        std::u16string label = utf16(r.label);
        gvm_gdi_draw_text(4, y, label.c_str(), 0x0000C0, GVM_GDI_NO_COLOUR, 1, k_frame_slot);
        gvm_gdi_draw_text(28, y, line.c_str(), 0x202020, GVM_GDI_NO_COLOUR, r.size, k_frame_slot);
        // The ink of the line stays in the box the measuring gives and
        // fills most of its width.
        box b = ink(white, y, y + h);
        b.x0 = std::max(b.x0, 28);
        EXPECT_GE(b.x0, 28) << "size code " << r.size;
        EXPECT_LE(b.x1, 28 + w - 1) << "size code " << r.size;
        EXPECT_GT(b.width(), w * 3 / 4) << "size code " << r.size;
        EXPECT_GT(b.height(), h / 2) << "size code " << r.size;
        y += h + 6;
    }
    EXPECT_EQ(ink(white, y, k_frame_h).width(), 0);

    const char* out = std::getenv("GVM_TEST_OUT");
    if (out && *out) {
        fs::create_directories(out);
        std::string path = std::string(out) + "/fonts_every_size.png";
        EXPECT_TRUE(plat_write_png_rgb565(path.c_str(), gvm_gdi_get_surface_pixels(k_frame_slot), k_frame_w, k_frame_h,
                                          k_frame_w * 2));
    }
    gvm_gdi_shutdown();
}

// The reader advances an ASCII character by half the cell height, so a
// glyph wider than that half-width cell is either cut or overprints its
// neighbour ("HOME" read "HCVE" at 12 px).  Each printable ASCII glyph of
// every size the kit builds, drawn into a cell three times as wide, is at
// most w columns wide, and the glyph the font files get holds all of it.
// The 1-bit glyphs also keep their last column clear, so that neighbours
// never touch ("7H").
TEST(LatinCells, EveryAsciiGlyphFitsItsHalfWidthCell) {
    std::string ttc = gvm_fontbuild::find_system_font("wqy-zenhei.ttc");
    if (ttc.empty()) GTEST_SKIP() << "wqy-zenhei.ttc not installed (Debian package fonts-wqy-zenhei)";
    std::string latin = gvm_fontbuild::find_system_font(gvm_fontbuild::k_latin_font);
    if (latin.empty()) GTEST_SKIP() << gvm_fontbuild::k_latin_font << " not installed (Debian package fonts-dejavu-core)";
    gvm_fontbuild::freetype_glyphs ft;
    std::string error;
    ASSERT_TRUE(ft.open(ttc, &error)) << error;
    ASSERT_TRUE(ft.open_latin(latin, &error)) << error;

    struct size_case {
        int h;
        bool mono;
    };
    std::vector<size_case> sizes;
    for (int h : gvm_font::k_bitmap_heights) sizes.push_back({h, true});
    for (int h : gvm_font::k_prf_sizes) sizes.push_back({h, false});
    // The columns holding ink, first and last (first > last: none).
    auto columns = [](const std::vector<uint8_t>& g, int w, int h) {
        std::pair<int, int> c{w, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (g[size_t(y) * w + x]) c = {std::min(c.first, x), std::max(c.second, x)};
        return c;
    };
    for (const size_case& s : sizes) {
        const int w = s.h / 2;
        for (char16_t c = 0x21; c < 0x7F; ++c) {
            std::vector<uint8_t> cell(size_t(w) * s.h, 0), wide(size_t(3 * w) * s.h, 0);
            ASSERT_TRUE(ft.render(c, w, s.h, s.mono, cell.data()));
            ASSERT_TRUE(ft.render(c, 3 * w, s.h, s.mono, wide.data()));
            const auto [c0, c1] = columns(cell, w, s.h);
            const auto [w0, w1] = columns(wide, 3 * w, s.h);
            const char letter = char(c);
            const int room = s.mono ? w - 1 : w;
            ASSERT_LE(w0, w1) << "'" << letter << "' at " << s.h << " px is blank";
            EXPECT_LE(w1 - w0 + 1, room) << "'" << letter << "' at " << s.h << " px is too wide for its cell";
            EXPECT_LT(c1, room) << "'" << letter << "' at " << s.h << " px touches the next character";
            // Same ink, shifted by at most the move that keeps it inside.
            int differ = 0;
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < 3 * w; ++x) {
                    int cx = x - w0 + c0;
                    uint8_t in_cell = cx >= 0 && cx < w ? cell[size_t(y) * w + cx] : 0;
                    differ += in_cell != wide[size_t(y) * 3 * w + x];
                }
            EXPECT_EQ(differ, 0) << "'" << letter << "' at " << s.h << " px is cut in its cell";
        }
    }
}

}  // namespace
