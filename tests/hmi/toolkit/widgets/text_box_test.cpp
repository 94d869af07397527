#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/raster/draw_log.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "platform/platform.h"

namespace {

class TextBox : public ::testing::Test {
  protected:
    void SetUp() override { gvm_hmi_set_resolution_class(1); }
    void TearDown() override { gvm_hmi_set_resolution_class(1); }
};

TEST_F(TextBox, PixelSizesPerClass) {
    struct row {
        int cls, code, px;
    };
    constexpr row k_rows[] = {{1, 2, 14}, {1, 3, 16},  {1, 1, 12},  {1, 10, 12}, {4, 2, 28}, {4, 3, 28},
                              {5, 1, 24}, {10, 0, 24}, {4, 10, 48}, {9, 10, 24}, {9, 2, 14}};
    for (const row& r : k_rows) {
        gvm_hmi_set_resolution_class(r.cls);
        EXPECT_EQ(gvm_hmi_font_pixel_size(r.code), r.px) << "class " << r.cls << " code " << r.code;
    }
}

TEST_F(TextBox, UnitsWidthsAndLines) {
    EXPECT_EQ(gvm_hmi_units_in_width(100, 2), 12);  // (100 - 4) / 7 - 1
    EXPECT_EQ(gvm_hmi_units_in_width(0, 2), 0);
    gvm_hmi_set_resolution_class(10);
    EXPECT_EQ(gvm_hmi_units_in_width(100, 2), 6);  // (100 - 4) / 14, no minus one
    gvm_hmi_set_resolution_class(1);
    EXPECT_EQ(gvm_hmi_lines_in_height(48, 2), 3);
    EXPECT_EQ(gvm_hmi_lines_in_height(-5, 2), 0);
    EXPECT_EQ(gvm_hmi_text_units(u"ab中文\u00e9"), 7);  // 129..255 counts one when measuring
    int w = 0, h = 0;
    EXPECT_EQ(gvm_hmi_text_extent(2, u"ab中", &w, &h), 1);
    EXPECT_EQ(w, 4 * 14 / 2);
    EXPECT_EQ(h, 14);
}

TEST_F(TextBox, CuttingPieces) {
    std::array<char16_t, 16> buf{};
    const char16_t* text = u"ab中文字体";
    const char16_t* rest = gvm_hmi_copy_text_piece(text, buf.data(), 5, 0);
    EXPECT_EQ(std::u16string(buf.data()), u"ab中文");
    EXPECT_EQ(rest, text + 4);
    // The rest fits: whole, and the end of the text is reported as null.
    EXPECT_EQ(gvm_hmi_copy_text_piece(text, buf.data(), 12, 2), nullptr);
    EXPECT_EQ(std::u16string(buf.data()), u"中文字体");
    // A character of 129..255 counts two units when cut.
    EXPECT_NE(gvm_hmi_copy_text_piece(u"\u00e9\u00e9\u00e9\u00e9x", buf.data(), 4, 0), nullptr);
    EXPECT_EQ(std::u16string(buf.data()), u"\u00e9\u00e9");
    EXPECT_EQ(gvm_hmi_copy_text_piece(text, buf.data(), 0, 0), nullptr);
    EXPECT_EQ(gvm_hmi_copy_text_piece(text, buf.data(), 4, 10), nullptr);
    // Fitting whole texts or their first n / 2 characters.
    EXPECT_EQ(gvm_hmi_copy_text_fit(u"abc", buf.data(), 5), 3);
    EXPECT_EQ(gvm_hmi_copy_text_fit(u"中文字体", buf.data(), 5), 2);
    EXPECT_EQ(std::u16string(buf.data()), u"中文");
    EXPECT_EQ(gvm_hmi_copy_text_fit(nullptr, buf.data(), 5), 0);
    EXPECT_EQ(buf[0], 0);
}

// Where a character stops counting one unit: 128 when cutting, 255 when
// measuring.
TEST_F(TextBox, UnitLimitsOfCuttingAndMeasuring) {
    struct row {
        char16_t c;
        int measured, cut;  // units of four such characters
    };
    constexpr row k_rows[] = {{0x7F, 4, 4}, {0x80, 4, 4}, {0x81, 4, 8}, {0xFF, 4, 8}, {0x100, 8, 8}, {0x4E2D, 8, 8}};
    for (const row& r : k_rows) {
        const std::u16string text(4, r.c);
        EXPECT_EQ(gvm_hmi_text_units(text.c_str()), r.measured) << int(r.c);
        // Cut to the measured width: the piece is whole exactly when the
        // cutting units agree with the measuring.
        std::array<char16_t, 16> buf{};
        const char16_t* rest = gvm_hmi_copy_text_piece((text + u"z").c_str(), buf.data(), r.measured, 0);
        const size_t taken = std::u16string(buf.data()).size();
        EXPECT_EQ(taken, r.measured == r.cut ? 4u : 2u) << int(r.c);
        EXPECT_NE(rest, nullptr);
    }
    EXPECT_EQ(gvm_hmi_gbk_text_units("ab\xD6\xD0"), 4);
    int w = 0, h = 0;
    EXPECT_EQ(gvm_hmi_gbk_text_extent(2, "ab\xD6\xD0", &w, &h), 1);
    EXPECT_EQ(w, 4 * 14 / 2);
}

// GBK pieces stop after n bytes, but never inside a double-byte character.
TEST_F(TextBox, GbkPiecesNeverSplitACharacter) {
    const std::string zhong = "\xD6\xD0";  // 中
    const std::string kao = "\x81\x40";    // 丂: a trail byte below 0x80
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct row {
        std::string text;
        int n, start;
        size_t piece;  // bytes in the piece
        int rest;      // byte index of the rest, -1 for none
    };
    const row k_rows[] = {
        {repeat(zhong, 200), 128, 0, 128, 128},        {"a" + repeat(zhong, 200), 128, 0, 129, 129},
        {repeat(zhong, 200), 256, 0, 256, 256},        {"a" + repeat(zhong, 200), 256, 0, 257, 257},
        {"ab" + repeat(zhong, 200), 255, 0, 256, 256}, {"ab" + repeat(zhong, 200), 255, 1, 255, 256},
        {repeat(kao, 100), 127, 0, 128, 128},          {"a" + repeat(kao, 100), 128, 0, 129, 129},
        {repeat("x", 300), 128, 0, 128, 128},          {repeat(zhong, 10), 128, 0, 20, -1},
        {repeat(zhong, 10), 128, 20, 0, -1},           {repeat(zhong, 10), 0, 0, 0, -1},
    };
    for (const row& r : k_rows) {
        std::vector<char> buf(static_cast<size_t>(std::max(r.n, 0)) + 2, 'Z');
        const char* rest = gvm_hmi_copy_gbk_piece(r.text.c_str(), buf.data(), r.n, r.start);
        const std::string piece = r.n > 0 ? std::string(buf.data()) : std::string();
        EXPECT_EQ(piece.size(), r.piece) << r.n << " from " << r.start;
        EXPECT_EQ(piece, r.text.substr(static_cast<size_t>(r.start), r.piece));
        EXPECT_EQ(rest ? rest - r.text.c_str() : -1, r.rest) << r.n << " from " << r.start;
    }
}

TEST_F(TextBox, Ellipsis) {
    std::u16string text = u"abcdefghij";  // 10 units into 8 (width 56 at 14 px)
    gvm_hmi_ellipsize_text(text.data(), 56, 2);
    EXPECT_EQ(std::u16string(text.c_str()), u"abcde...");
    std::u16string fits = u"abcdefgh";
    gvm_hmi_ellipsize_text(fits.data(), 56, 2);
    EXPECT_EQ(fits, u"abcdefgh");
    std::u16string cjk = u"中文字体名称";  // 12 units into 8: 2 characters (4 units) fit with "..."
    gvm_hmi_ellipsize_text(cjk.data(), 56, 2);
    EXPECT_EQ(std::u16string(cjk.c_str()), u"中文...");
}

// The dots are written into the text's own characters: in buffers of
// exactly the text's size they never reach past its terminator.
TEST_F(TextBox, EllipsisStaysInsideTheText) {
    struct row {
        const char16_t* text;
        int width;  // at 14 px: 2 x width / 14 units fit
        const char16_t* expect;
    };
    const row rows[] = {
        {u"中中", 21, u".."},        // 4 units into 3: no room for three dots
        {u"ab中中", 35, u"a..."},    // 6 units into 5: "ab..." would need six characters
        {u"abc中中", 42, u"ab..."},  // 7 units into 6: "abc..." would need six
        {u"中中中", 28, u"..."},     // 6 units into 4
        {u"abcdefghij", 56, u"abcde..."},
    };
    for (const row& r : rows) {
        const std::u16string t(r.text);
        auto exact = std::make_unique<char16_t[]>(t.size() + 1);
        std::copy(t.begin(), t.end(), exact.get());
        gvm_hmi_ellipsize_text(exact.get(), r.width, 2);
        EXPECT_EQ(std::u16string(exact.get()), r.expect) << r.width;
    }
}

TEST_F(TextBox, LineInBoxReturnsTheRest) {
    const gvm_rect box{0, 0, 100, 20};  // 12 units at size code 2
    const char16_t* text = u"abcdefghijklmnop";
    EXPECT_EQ(gvm_hmi_draw_text_in_box(0, &box, text, 0, -1, 2, 2), text + 12);
    EXPECT_EQ(gvm_hmi_draw_text_in_box(0, &box, u"short", 0, -1, 2, 2), nullptr);
    const gvm_rect narrow{0, 0, 10, 20};
    EXPECT_EQ(gvm_hmi_draw_text_in_box(0, &narrow, text, 0, -1, 2, 2), text);
}

TEST_F(TextBox, WrapReturnValues) {
    const gvm_rect box{0, 0, 100, 48};  // 3 lines of 12 units
    const std::u16string five = std::u16string(12 * 4, u'a') + u"end";
    EXPECT_EQ(gvm_hmi_draw_text_lines(2, five.c_str(), 2, 0, -1, 0, &box), 4);  // filled with text left
    EXPECT_EQ(gvm_hmi_draw_text_lines(2, five.c_str(), 2, 0, -1, 1, &box), 3);
    const std::u16string two = std::u16string(12, u'a') + u"end";
    EXPECT_EQ(gvm_hmi_draw_text_lines(2, two.c_str(), 2, 0, -1, 0, &box), 2);
    EXPECT_EQ(gvm_hmi_draw_text_lines(2, two.c_str(), 2, 0, -1, -4, &box), 2);
    EXPECT_EQ(gvm_hmi_draw_text_lines(2, two.c_str(), 2, 0, -1, 5, &box), 0);
    EXPECT_EQ(gvm_hmi_draw_text_lines_spaced(2, two.c_str(), 2, 0, -1, 0, &box, 30), 2);
}

class Marquee : public ::testing::Test {
  protected:
    void SetUp() override {
        plat_config cfg;
        cfg.backend = "headless";
        ASSERT_EQ(plat_init(&cfg), 0);
        gvm_hmi_set_resolution_class(1);
        gvm_hmi_marquee_stop();
    }
    void TearDown() override {
        gvm_hmi_marquee_stop();
        plat_shutdown();
    }
};

TEST_F(Marquee, WaitsScrollsPausesAndTurns) {
    const gvm_rect box{0, 0, 100, 20};
    const std::u16string label(20, u'x');  // 140 px at size code 2: too wide
    // Before 3000 ms have passed nothing moves.
    gvm_hmi_draw_marquee_text(0, &box, label.c_str(), nullptr, 0, -1, 0, 2, 2);
    EXPECT_EQ(gvm_hmi_marquee_state().started, 0);
    plat_sleep(3001);
    gvm_hmi_draw_marquee_text(0, &box, label.c_str(), nullptr, 0, -1, 0, 2, 2);
    ASSERT_EQ(gvm_hmi_marquee_state().started, 1);
    // Every redraw from now on is a step of a quarter character (14 / 4 px).
    int steps = 0;
    while (gvm_hmi_marquee_state().pause == 0 && steps < 100) {
        gvm_hmi_draw_marquee_text(0, &box, label.c_str(), nullptr, 0, -1, 0, 2, 2);
        ++steps;
        if (steps == 1) {
            EXPECT_EQ(gvm_hmi_marquee_state().x, -3);
        }
    }
    // The end stays in view for four steps (2000 ms), then the label turns.
    const int16_t end_offset = gvm_hmi_marquee_state().offset;
    EXPECT_EQ(gvm_hmi_marquee_state().direction, 1);
    for (int i = 0; i < 3; ++i) gvm_hmi_draw_marquee_text(0, &box, label.c_str(), nullptr, 0, -1, 0, 2, 2);
    EXPECT_EQ(gvm_hmi_marquee_state().direction, 0);
    EXPECT_EQ(gvm_hmi_marquee_state().pause, 0);
    EXPECT_EQ(gvm_hmi_marquee_state().offset, end_offset + 1);
    gvm_hmi_draw_marquee_text(0, &box, label.c_str(), nullptr, 0, -1, 0, 2, 2);
    EXPECT_EQ(gvm_hmi_marquee_state().offset, end_offset);
    // A label that fits stops it at once.
    gvm_hmi_draw_marquee_text(0, &box, u"ok", nullptr, 0, -1, 0, 2, 2);
    EXPECT_EQ(gvm_hmi_marquee_state().started, 0);
}

// A label scrolls exactly when the one-line draw would cut it: a 100-pixel
// box at 14 px shows (100 - 4) / 7 - 1 = 12 units.
TEST_F(Marquee, ScrollsEveryLabelTheLineWouldCut) {
    const gvm_rect box{0, 0, 100, 20};
    struct row {
        std::u16string label;
        int started;
    };
    const row rows[] = {{std::u16string(12, u'x'), 0},
                        {std::u16string(13, u'x'), 1},  // 91 px: narrower than the box, yet cut
                        {std::u16string(6, u'中'), 0},
                        {std::u16string(6, u'中') + u"x", 1}};
    for (const row& r : rows) {
        gvm_hmi_marquee_stop();
        gvm_hmi_draw_marquee_text(0, &box, r.label.c_str(), nullptr, 0, -1, 0, 2, 2);
        plat_sleep(3001);
        gvm_hmi_draw_marquee_text(0, &box, r.label.c_str(), nullptr, 0, -1, 0, 2, 2);
        EXPECT_EQ(gvm_hmi_marquee_state().started, r.started) << r.label.size();
    }
}

// Before it scrolls, a label too wide shows its start and "..." inside the
// box, centred as asked; a label that fits is drawn whole.
TEST_F(Marquee, StillLabelShowsItsStartAndDots) {
    struct drawn {
        std::u16string text;
        gvm_rect at;
    };
    std::vector<drawn> texts;
    gvm_draw_recorder log{&texts,
                          [](void* u, int, const char16_t* t, const gvm_rect& at, const gvm_rect*) {
                              static_cast<std::vector<drawn>*>(u)->push_back({t, at});
                          },
                          nullptr, nullptr};
    gvm_draw_log = &log;
    const gvm_rect box{10, 0, 110, 20};  // 12 units at 14 px
    struct row {
        std::u16string label, shown;
    };
    const row rows[] = {{u"G15绕城高速(鹏城市东湖区)", u"G15绕城高..."},
                        {u"中中中中中中", u"中中中中中中"},
                        {u"abcdefghijklmn", u"abcdefghi..."}};
    for (const row& r : rows) {
        gvm_hmi_marquee_stop();
        texts.clear();
        gvm_hmi_draw_marquee_text(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, r.label.c_str(), nullptr, 0, -1, 0, 2,
                                  2);
        ASSERT_EQ(texts.size(), 1u) << static_cast<int>(r.label.size());
        EXPECT_EQ(texts[0].text, r.shown);
        EXPECT_GE(texts[0].at.left, box.left);
        EXPECT_LE(texts[0].at.right, box.right);
    }
    gvm_draw_log = nullptr;
}

// The marquee belongs to the screen that started it: its timer stops once
// another screen is current, and its scroll state starts over.
TEST_F(Marquee, StopsWhenTheScreenChanges) {
    const gvm_rect box{0, 0, 100, 20};
    const std::u16string label(20, u'x');
    gvm_hmi_set_current_screen(650100);
    gvm_hmi_draw_marquee_text(0, &box, label.c_str(), nullptr, 0, -1, 0, 2, 2);
    plat_sleep(3001);
    gvm_hmi_draw_marquee_text(0, &box, label.c_str(), nullptr, 0, -1, 0, 2, 2);
    gvm_hmi_draw_marquee_text(0, &box, label.c_str(), nullptr, 0, -1, 0, 2, 2);
    ASSERT_EQ(gvm_hmi_marquee_state().started, 1);
    ASSERT_NE(gvm_hmi_marquee_state().x, 0);
    gvm_hmi_set_current_screen(660001);
    gvm_hmi_marquee_tick();
    EXPECT_EQ(gvm_hmi_marquee_state().started, 0);
    EXPECT_EQ(gvm_hmi_marquee_state().x, 0);
    EXPECT_EQ(gvm_hmi_marquee_state().direction, 1);
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
}

}  // namespace
