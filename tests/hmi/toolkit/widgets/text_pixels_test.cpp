// Text boxes drawn on a real surface with fonts written by the font builder.
// Every glyph of the fixture fonts is one dot in the middle row of its cell,
// at column (code mod cell width), so each drawn character shows as one pixel
// (a 2 x 2 block in the doubled sizes) whose place says which character it
// is and whose colour says how it was drawn.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/raster.h"
#include "engine/base/raster/surface.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "platform/platform.h"
#include "shell/start/records.h"
#include "tests/engine/base/fonts/font_fixture.h"
#include "tools/fontbuild/lib/font_writer.h"

namespace {

constexpr int k_w = 320, k_h = 120, k_slot = 2;
constexpr uint32_t k_ink = 0x0000C0, k_key = 0x00C000, k_halo = 0xC00000, k_fill = 0x808080;

bool dot_source(char16_t code, int w, int h, bool, uint8_t* cell) {
    if (code == u' ') return false;
    cell[(h / 2) * w + code % w] = 255;
    return true;
}

using point = std::pair<int, int>;  // x, y

class TextPixels : public font_test::FontFolder {
  protected:
    void SetUp() override {
        FontFolder::SetUp();
        if (HasFatalFailure()) return;
        gvm_fontbuild::build_options o;
        o.cjk = {0x5BFC, 0x5C0E, 0x822A, 0x53BB, 0x7AD9, 0x4E2D};
        o.prf_first = 0x4E00;
        o.prf_last = 0x4E3F;
        o.symbols = {0x25A1};
        build(o, dot_source);
        if (HasFatalFailure()) return;
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_w, k_h, nullptr);
        gvm_gdi_startup();
        // Only the bitmap font: every size then draws 1-bit dots.
        gvm_gdi_free_prf_fonts();
        ASSERT_NE(gvm_gdi_get_surface_pixels(k_slot), nullptr);
        ASSERT_EQ(gvm_hmi_alloc_app_context(), 0);
        gvm_hmi_set_resolution_class(1);
        gvm_hmi_marquee_stop();
        clear();
    }
    void TearDown() override {
        gvm_hmi_marquee_stop();
        gvm_hmi_set_drawn_text_conversion(nullptr);
        gvm_hmi_set_resolution_class(1);
        gvm_hmi_free_module_blocks();
        gvm_hmi_free_settings();
        gvm_gdi_shutdown();
        FontFolder::TearDown();
    }

    static void clear() { gvm_gdi_fill_surface(0xFF, 0xFF, 0xFF, k_slot); }
    static uint16_t at(int x, int y) { return gvm_gdi_get_surface_pixels(k_slot)[y * k_w + x]; }
    // The pixels of one colour.
    static std::set<point> pixels_of(uint32_t colour) {
        const uint16_t c = gvm_gdi_rgb_to_565(colour);
        std::set<point> out;
        for (int y = 0; y < k_h; ++y)
            for (int x = 0; x < k_w; ++x)
                if (at(x, y) == c) out.insert({x, y});
        return out;
    }
    static std::set<point> ink() { return pixels_of(k_ink); }
    // The dots of a line drawn from (x, y) with the 14-pixel bitmap font.
    static std::vector<point> dots(int x, int y, std::u16string_view text) {
        std::vector<point> out;
        for (char16_t c : text) {
            const int advance = c < 0x80 ? 7 : 14;
            out.push_back({x + c % advance, y + 7});
            x += advance;
        }
        return out;
    }
};

TEST_F(TextPixels, KeywordHighlightColoursOnlyTheMatchInThePiece) {
    struct row {
        const char16_t* text;
        std::u16string keyword;
        int right;            // of the box {0, 0, right, 20}
        const char* colours;  // per character of the drawn piece: . text, K keyword
        int rest;             // index of the rest, -1 for none
    };
    const row k_rows[] = {
        {u"abXYcd", u"xy", 200, "..KK..", -1},
        {u"ABab", u"ab", 200, "KK..", -1},
        {u"去导航站", u"導航", 200, ".KK.", -1},  // searched as simplified
        {u"abcdef", u"zz", 200, "......", -1},
        {u"abcdef", u"", 200, "......", -1},
        {u"abcdefghijklmnop", u"kl", 100, "..........KK", 12},
        {u"abcdefghijklmnop", u"lmn", 100, "...........K", 12},  // cut by the piece's end
        {u"abcdefghijklmnop", u"mn", 100, "............", 12},   // after the piece
    };
    for (const row& r : k_rows) {
        clear();
        const std::u16string keyword_before = r.keyword;
        std::u16string keyword = r.keyword;
        const gvm_rect box{0, 0, r.right, 20};
        const char16_t* rest =
            gvm_hmi_draw_text_highlighted(0, &box, r.text, keyword.c_str(), k_ink, -1, k_key, 2, k_slot);
        EXPECT_EQ(rest ? rest - r.text : -1, r.rest) << std::string(r.colours);
        EXPECT_EQ(keyword, keyword_before) << "the caller's keyword stays as it was";
        const std::u16string piece = std::u16string(r.text).substr(0, std::string(r.colours).size());
        const std::vector<point> expected = dots(2, 1, piece);
        std::set<point> want_ink, want_key;
        for (size_t i = 0; i < expected.size(); ++i) (r.colours[i] == 'K' ? want_key : want_ink).insert(expected[i]);
        EXPECT_EQ(ink(), want_ink) << std::string(r.colours);
        EXPECT_EQ(pixels_of(k_key), want_key) << std::string(r.colours);
    }
}

// The halo is the text moved to each of its eight neighbours: around every
// pixel of the text a full ring, corners included; on classes 4, 5 and 10
// it is drawn with size 10 (the 12-pixel font doubled) whatever the code.
TEST_F(TextPixels, HaloRingsTheTextAtTheHaloSize) {
    struct row {
        int cls, code;
        int height;  // of the bitmap font drawn
        bool doubled;
    };
    constexpr row k_rows[] = {
        {1, 2, 14, false}, {9, 3, 16, false}, {4, 2, 12, true}, {5, 3, 12, true}, {10, 1, 12, true}};
    const gvm_rect box{20, 20, 300, 100};
    for (const row& r : k_rows) {
        clear();
        gvm_hmi_set_resolution_class(r.cls);
        gvm_hmi_draw_text_halo(0, &box, u"ab", k_ink, k_halo, -1, r.code, k_slot);
        std::set<point> text;
        int x = box.left + 2;
        const int y = box.top + 1;
        for (char16_t c : u"ab") {
            if (!c) break;
            const int col = c % (r.height / 2), row = r.height / 2;
            if (r.doubled) {
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) text.insert({x + 2 * col + dx, y + 2 * row + dy});
                x += r.height;
            } else {
                text.insert({x + col, y + row});
                x += r.height / 2;
            }
        }
        EXPECT_EQ(ink(), text) << "class " << r.cls;
        std::set<point> ring;
        for (const point& p : text)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (!text.count({p.first + dx, p.second + dy})) ring.insert({p.first + dx, p.second + dy});
        EXPECT_EQ(pixels_of(k_halo), ring) << "class " << r.cls;
    }
    // The box is filled first when a fill colour is given.
    clear();
    gvm_hmi_set_resolution_class(1);
    gvm_hmi_draw_text_halo(0, &box, u"ab", k_ink, k_halo, static_cast<int32_t>(k_fill), 2, k_slot);
    EXPECT_EQ(at(200, 60), gvm_gdi_rgb_to_565(k_fill));
    EXPECT_EQ(at(10, 10), 0xFFFF);
    EXPECT_EQ(ink().size(), 2u);
}

// Every UTF-16 drawing hands its text to gvm_hmi_text_as_drawn: with a
// conversion that blanks every character, none of them leaves ink, and the
// caller's text is untouched.
TEST_F(TextPixels, EveryWideDrawingPassesTextAsDrawn) {
    char16_t text[] = u"ab";
    char16_t keyword[] = u"b";
    const gvm_rect box{10, 10, 200, 60};
    const std::pair<const char*, std::function<void()>> k_draws[] = {
        {"aligned", [&] { gvm_hmi_draw_text_aligned(0, &box, text, k_ink, -1, 2, k_slot); }},
        {"in box", [&] { gvm_hmi_draw_text_in_box(3, &box, text, k_ink, -1, 2, k_slot); }},
        {"outlined", [&] { gvm_hmi_draw_text_outlined(0, &box, text, k_ink, -1, 2, k_slot); }},
        {"shadowed", [&] { gvm_hmi_draw_text_shadowed(0, &box, text, k_ink, -1, 2, k_slot, 4, k_halo); }},
        {"halo", [&] { gvm_hmi_draw_text_halo(0, &box, text, k_ink, k_halo, -1, 2, k_slot); }},
        {"highlighted", [&] { gvm_hmi_draw_text_highlighted(0, &box, text, keyword, k_ink, -1, k_ink, 2, k_slot); }},
        {"lines", [&] { gvm_hmi_draw_text_lines(k_slot, text, 2, k_ink, -1, 0, &box); }},
        {"lines spaced", [&] { gvm_hmi_draw_text_lines_spaced(k_slot, text, 2, k_ink, -1, 0, &box, 20); }},
        {"callout", [&] { gvm_hmi_draw_callout(100, 80, text, 2, k_ink, k_halo, k_fill, 1, 0, k_slot); }},
        {"marquee", [&] { gvm_hmi_draw_marquee_text(0, &box, text, keyword, k_ink, -1, k_ink, 2, k_slot); }},
        {"clipped", [&] { gvm_hmi_draw_text_clipped_at(20, 0, &box, text, keyword, k_ink, -1, k_ink, 2, k_slot); }},
        {"gbk line", [&] { gvm_hmi_draw_gbk_line_in_box(0, &box, "ab", k_ink, -1, 2, k_slot); }},
    };
    for (const auto& [name, draw] : k_draws) {
        gvm_hmi_set_drawn_text_conversion(nullptr);
        clear();
        draw();
        EXPECT_FALSE(ink().empty()) << name;
        gvm_hmi_set_drawn_text_conversion([](char16_t* t) {
            for (; *t; ++t) *t = u' ';
        });
        clear();
        draw();
        EXPECT_TRUE(ink().empty()) << name;
        EXPECT_EQ(std::u16string(text), u"ab") << name;
        EXPECT_EQ(std::u16string(keyword), u"b") << name;
    }
}

// GBK one-line drawing: the aligned draw shows traditional characters only
// for script word 2; the line in a box draws its piece as UTF-16 (as it
// stands) except as GBK for script words 1 and 3.
TEST_F(TextPixels, GbkDrawingFollowsTheScriptWord) {
    const char* dao = "\xB5\xBC";  // 导, traditional 導
    const gvm_rect box{0, 0, 200, 20};
    struct row {
        bool line_in_box;
        uint16_t script;
        char16_t shown;
    };
    constexpr row k_rows[] = {{false, 0, 0x5BFC}, {false, 1, 0x5BFC}, {false, 2, 0x5C0E}, {false, 3, 0x5BFC},
                              {true, 0, 0x5BFC},  {true, 1, 0x5BFC},  {true, 2, 0x5BFC},  {true, 3, 0x5BFC}};
    for (const row& r : k_rows) {
        clear();
        gvm_hmi_get_settings()->script = r.script;
        if (r.line_in_box) {
            EXPECT_EQ(gvm_hmi_draw_gbk_line_in_box(0, &box, dao, k_ink, -1, 2, k_slot), nullptr);
        } else
            gvm_hmi_draw_gbk_text_aligned(0, &box, dao, k_ink, -1, 2, k_slot);
        const std::vector<point> d = dots(2, 1, std::u16string(1, r.shown));
        EXPECT_EQ(ink(), std::set<point>(d.begin(), d.end())) << r.line_in_box << " script " << r.script;
    }
    // The rest of a GBK line starts after the last whole character.
    gvm_hmi_get_settings()->script = 0;
    const std::string long_text = std::string("a") + std::string(20, '\xB5');  // 10 pairs after "a"
    const gvm_rect narrow{0, 0, 100, 20};                                      // 12 units
    const char* rest = gvm_hmi_draw_gbk_line_in_box(0, &narrow, long_text.c_str(), k_ink, -1, 2, k_slot);
    EXPECT_EQ(rest - long_text.c_str(), 13);
}

// The marquee draws the whole label from its scroll place, keyword
// highlighted, and shows only what lies inside the box.
TEST_F(TextPixels, MarqueeScrollsTheKeywordIntoTheBox) {
    const gvm_rect box{40, 10, 140, 30};
    const std::u16string label = std::u16string(24, u'a') + u"KEY" + std::u16string(4, u'a');
    const char16_t keyword[] = u"key";
    gvm_hmi_draw_marquee_text(0, &box, label.c_str(), keyword, k_ink, -1, k_key, 2, k_slot);
    EXPECT_TRUE(pixels_of(k_key).empty()) << "the keyword lies past the first piece";
    plat_sleep(3001);
    gvm_hmi_draw_marquee_text(0, &box, label.c_str(), keyword, k_ink, -1, k_key, 2, k_slot);
    ASSERT_EQ(gvm_hmi_marquee_state().started, 1);
    for (int i = 0; i < 60 && gvm_hmi_marquee_state().pause == 0; ++i) {
        clear();
        gvm_hmi_draw_marquee_text(0, &box, label.c_str(), keyword, k_ink, -1, k_key, 2, k_slot);
        for (const point& p : ink()) {
            ASSERT_GE(p.first, box.left);
            ASSERT_LT(p.first, box.right);
        }
    }
    ASSERT_GT(gvm_hmi_marquee_state().pause, 0) << "the end of the label came into view";
    // Drawn from x, vertically centred: the whole label's dots, cut to the box.
    const int x = gvm_hmi_marquee_state().x;
    const int y = box.top + (box.bottom - box.top - 14) / 2;
    std::set<point> want_ink, want_key;
    const std::vector<point> d = dots(x + 2, y, label);
    for (size_t i = 0; i < d.size(); ++i)
        if (d[i].first >= box.left && d[i].first < box.right) (i >= 24 && i < 27 ? want_key : want_ink).insert(d[i]);
    EXPECT_EQ(want_key.size(), 3u);
    EXPECT_EQ(pixels_of(k_key), want_key);
    EXPECT_EQ(ink(), want_ink);
    EXPECT_EQ(std::u16string(keyword), u"key");
}

// Clipped drawing shows the whole text from x only between the box's left
// and right - 1.  A box whose rows beside it would not fit the 51200-byte
// clip buffer gets the text as one line in the box instead.
TEST_F(TextPixels, ClippedDrawingKeepsThePixelsBesideTheBox) {
    const std::u16string text = u"abcdefghijklmnopqrstuvwxyz";
    struct row {
        gvm_rect box;
        int x;
        bool clipped;
    };
    const row k_rows[] = {
        {{100, 20, 200, 40}, 60, true},  // 21 rows x 220 pixels beside
        {{100, 20, 200, 40}, -30, true},
        {{0, 0, 100, 119}, -100, false},  // 120 rows x 220 pixels: too many
    };
    for (const row& r : k_rows) {
        clear();
        gvm_hmi_draw_text_clipped_at(r.x, 0, &r.box, text.c_str(), u"klm", k_ink, -1, k_key, 2, k_slot);
        // Clipped: from x + 2, vertically centred, cut to the box.  Else the
        // first 12 units in place (left + 2, top + 1).
        const int x = r.clipped ? r.x + 2 : r.box.left + 2;
        const int y = r.clipped ? r.box.top + (r.box.bottom - r.box.top - 14) / 2 : r.box.top + 1;
        const std::vector<point> d = dots(x, y, r.clipped ? text : text.substr(0, 12));
        std::set<point> want_ink, want_key;
        for (size_t i = 0; i < d.size(); ++i)
            if (d[i].first >= r.box.left && d[i].first < r.box.right)
                (i >= 10 && i < 13 ? want_key : want_ink).insert(d[i]);
        EXPECT_EQ(ink(), want_ink) << r.x;
        EXPECT_EQ(pixels_of(k_key), want_key) << r.x;
    }
}

}  // namespace
