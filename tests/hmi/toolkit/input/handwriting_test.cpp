// The handwriting window and its panels on the virtual clock: ink capture
// (the filter, the smoothing, the lift point, the 1024-point bound), the
// stroke step and the recognition (raw and processed ink, the character
// filter, the candidate maximum), the commit after the delay into either
// field, the second panel committing the pending character, the panel's
// paint, and the handwritten test ink through the real recogniser.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/packs/memory_pictures.h"
#include "tests/hmi/toolkit/input/handwriting_fixture.h"

namespace {

using hw_test::g_rec;
using hw_test::raw_ink;
using ink = std::vector<std::pair<int, int>>;

class Handwriting : public hw_test::HandwritingScreen {};

// What one stroke leaves in the raw ink (panel coordinates; the area starts
// at y 100, panel 0 at x 0).
TEST_F(Handwriting, InkCaptureTable) {
    begin();
    struct row {
        const char* what;
        std::vector<std::pair<uint32_t, std::pair<int, int>>> events;
        ink raw;
    };
    const uint32_t D = PLAT_WM_LBUTTONDOWN, M = PLAT_WM_MOUSEMOVE, U = PLAT_WM_LBUTTONUP;
    const std::vector<row> rows = {
        {"a still pen: one point and the stroke's end", {{D, {10, 110}}, {U, {10, 110}}}, {{10, 10}, {-1, -1}}},
        {"moves under 4 pixels on both axes add none; the lift point differs",
         {{D, {10, 110}}, {M, {12, 113}}, {M, {13, 112}}, {U, {13, 112}}},
         {{10, 10}, {13, 12}, {-1, -1}}},
        {"a move of 4 on one axis counts",
         {{D, {10, 110}}, {M, {14, 111}}, {U, {14, 111}}},
         {{10, 10}, {11, 10}, {14, 11}, {-1, -1}}},
        {"smoothing: M = (P + A) / 2, Q = (M + B) / 2",
         {{D, {0, 100}}, {M, {20, 100}}, {M, {40, 100}}, {U, {40, 100}}},
         {{0, 0}, {5, 0}, {15, 0}, {40, 0}, {-1, -1}}},
        {"the lift point equal to the last stored one is not stored again",
         {{D, {0, 100}}, {M, {20, 100}}, {U, {5, 100}}},
         {{0, 0}, {5, 0}, {-1, -1}}},
        {"left of and above the panel: clamped to 0 (the capture holds)",
         {{D, {20, 120}}, {M, {-30, 60}}, {U, {-30, 60}}},
         {{20, 20}, {15, 15}, {0, 0}, {-1, -1}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        gvm_hmi_reset_ink();
        for (const auto& [msg, p] : r.events) pen(msg, p.first, p.second);
        EXPECT_EQ(raw_ink(), r.raw);
        EXPECT_EQ(plat_get_capture(), nullptr);
        EXPECT_EQ(gvm_hmi_handwriting().stroke_count, 1);
    }
}

// The raw ink holds 1024 points and the stroke's end; further pen input is
// ignored until the ink is reset, and the recogniser reads the ink up to
// the last stroke end at or before point 800.
TEST_F(Handwriting, RawInkStopsAt1024Points) {
    begin();
    pen(PLAT_WM_LBUTTONDOWN, 0, 100);
    for (int k = 1; k < 1100; ++k) pen(PLAT_WM_MOUSEMOVE, 5 * k, 100 + (k % 2) * 8, false);
    pen(PLAT_WM_LBUTTONUP, 5 * 1100, 100);
    const gvm_handwriting_state& s = gvm_hmi_handwriting();
    ASSERT_EQ(s.raw_count, GVM_HW_RAW_POINTS + 1) << "1024 points and the stroke's end, no lift point";
    EXPECT_EQ(s.raw[GVM_HW_RAW_POINTS].x, -1);
    EXPECT_EQ(s.raw[GVM_HW_RAW_POINTS + 1].x, -2) << "the ink's end after it, within the ink's room";
    ASSERT_FALSE(g_rec.inks.empty());
    EXPECT_EQ(hw_test::xy(g_rec.inks.back()), (ink{{-2, -2}})) << "no stroke ends by point 800";
    pen(PLAT_WM_LBUTTONDOWN, 30, 130);
    EXPECT_FALSE(s.pen_down);
    pen(PLAT_WM_LBUTTONUP, 30, 130);
    EXPECT_EQ(s.raw_count, GVM_HW_RAW_POINTS + 1);
    EXPECT_EQ(s.stroke_count, 1);
}

// Short strokes then a long one crossing point 800: the recogniser reads
// the short strokes whole and nothing of the long one.
TEST_F(Handwriting, RecognisedRawInkEndsAtAStrokeEnd) {
    begin();
    hw_test::HandwritingScreen::stroke({{10, 110}, {50, 110}});
    pen(PLAT_WM_LBUTTONDOWN, 0, 100);
    for (int k = 1; k < 900; ++k) pen(PLAT_WM_MOUSEMOVE, 5 * k, 100 + (k % 2) * 8, false);
    pen(PLAT_WM_LBUTTONUP, 5 * 900, 100);
    EXPECT_EQ(hw_test::xy(g_rec.inks.back()), (ink{{10, 10}, {20, 10}, {50, 10}, {-1, -1}, {-2, -2}}));
    // The ink itself stays whole: its paint walks on past point 800.
    EXPECT_GT(gvm_hmi_handwriting().raw_count, 900);
    EXPECT_NE(gvm_hmi_handwriting().raw[800].x, -2);
}

// Each stroke goes through the stroke step; with five strokes the raw ink
// is recognised, from the sixth on the processed ink.
TEST_F(Handwriting, ProcessedInkFromTheSixthStroke) {
    begin();
    ink processed;
    for (int i = 0; i < 6; ++i) {
        const int y = 105 + 20 * i;
        stroke({{10, y}, {30, y}, {60, y}});
        processed.push_back({10, y - 100});
        processed.push_back({60, y - 100});
        processed.push_back({-1, 7});
        ASSERT_EQ(g_rec.strokes.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(hw_test::xy(g_rec.strokes.back()).front(), (std::pair<int, int>{10, y - 100}));
        const ink read = hw_test::xy(g_rec.inks.back());
        if (i < 5) {
            EXPECT_EQ(read.size(), static_cast<size_t>(raw_ink().size() + 1)) << "the raw ink, stroke " << i + 1;
        } else {
            ink want = processed;
            want.push_back({-2, -2});
            EXPECT_EQ(read, want) << "the stroke step's answers, each ended by x -1";
        }
    }
}

// Codes outside printable ASCII, U+4E00..U+9FA5 and U+3007 never become
// candidates; at most the description's candidate count do; the answer is
// read within its count and at most the 17 asked.
TEST_F(Handwriting, RecognitionKeepsTheCharacterRangesAndTheMaximum) {
    struct row {
        std::vector<int16_t> answer;
        int max;
        std::u16string want;
    };
    auto c = [](char16_t v) { return static_cast<int16_t>(v); };
    const std::vector<row> rows = {
        {{9, c(u' '), c(u'A'), c(0x7F), c(0x3006), c(0x3007), c(0x4DFF), c(0x4E00), c(0x9FA5), c(0x9FA6)},
         8,
         u"A\u3007\u4E00\u9FA5"},
        {{5, c(u'!'), c(u'~'), c(u'中'), c(u'文'), c(u'字')}, 3, u"!~中"},
        {{3, c(u'一'), c(u'二'), c(u'三'), c(u'四')}, 8, u"一二三"},  // read within its count
        {{-4, c(u'一')}, 8, u""},
    };
    for (const row& r : rows) {
        desc_.candidate_count = static_cast<int16_t>(r.max);
        begin();
        g_rec.answer = r.answer;
        stroke({{10, 110}, {40, 110}});
        EXPECT_EQ(candidates(), r.want);
        gvm_hmi_end_text_input();
    }
    // Past the 17 asked.
    desc_.candidate_count = 15;
    begin();
    g_rec.answer = {20};
    for (int i = 0; i < 20; ++i) g_rec.answer.push_back(static_cast<int16_t>(u'一' + i));
    stroke({{10, 110}, {40, 110}});
    EXPECT_EQ(candidates().size(), 15u);
    desc_.candidate_count = 8;
}

// The commit comes with the recognition delay (field 34), not before; the
// panels are cleared and the ink reset.
TEST_F(Handwriting, CommitsAfterTheDelay) {
    gvm_hmi_config().input_panel_ms = 600;
    begin();
    stroke({{10, 110}, {40, 110}});
    EXPECT_EQ(candidates(), u"十");
    EXPECT_TRUE(gvm_hmi_handwriting().writing);
    wait(590);
    EXPECT_EQ(field(), u"");
    wait(20);
    EXPECT_EQ(field(), u"十");
    EXPECT_FALSE(gvm_hmi_handwriting().writing);
    EXPECT_TRUE(gvm_hmi_handwriting().committed);
    EXPECT_EQ(gvm_hmi_handwriting().raw_count, 0);
    wait(2000);
    EXPECT_EQ(field(), u"十") << "one commit";
    // A stroke within the delay restarts it.
    stroke({{10, 110}, {40, 110}});
    wait(400);
    stroke({{10, 130}, {40, 130}});
    wait(400);
    EXPECT_EQ(field(), u"十");
    wait(250);
    EXPECT_EQ(field(), u"十十");
}

// Writing into the second panel commits the first panel's character at
// once; the new ink starts empty.
TEST_F(Handwriting, SecondPanelCommitsThePendingCharacter) {
    begin();
    stroke({{10, 110}, {40, 110}});
    g_rec.answer = {1, static_cast<int16_t>(u'人')};
    pen(PLAT_WM_LBUTTONDOWN, 200, 150);
    EXPECT_EQ(field(), u"十");
    EXPECT_EQ(raw_ink(), (ink{{40, 50}}));
    pen(PLAT_WM_LBUTTONUP, 200, 150);
    wait(600);
    EXPECT_EQ(field(), u"十人");
    // Back to the first panel after the commit: nothing pending to commit.
    stroke({{10, 110}, {40, 110}});
    wait(600);
    EXPECT_EQ(field(), u"十人人");
}

// With the edit window the best candidate is typed into the focused window.
TEST_F(Handwriting, CommitTypesIntoTheEditWindow) {
    begin(true, 1);
    ASSERT_NE(gvm_hmi_edit_window(), nullptr);
    stroke({{10, 110}, {40, 110}});
    wait(600);
    char16_t text[32] = {};
    plat_send_message(gvm_hmi_edit_window(), PLAT_WM_GETTEXT, 32, reinterpret_cast<intptr_t>(text));
    EXPECT_EQ(std::u16string(text), u"十");
}

// Without a recogniser the ink still shows and nothing is proposed; the
// unload releases the recogniser before its memory goes.
TEST_F(Handwriting, WithoutRecogniserInkShowsAndUnloadReleases) {
    begin();
    gvm_hmi_use_handwriting_recognizer(nullptr);
    EXPECT_EQ(g_rec.released, 1);
    stroke({{10, 110}, {60, 110}, {60, 150}});
    EXPECT_EQ(candidates(), u"");
    EXPECT_EQ(raw_ink().size(), 5u);
    wait(600);
    EXPECT_EQ(field(), u"");
}

// The current panel shows its ink (20, 20, 20), 2 pixels wide, 3 for ink
// styles 4 and 5, over light grey.
TEST_F(Handwriting, PanelPaintsItsInk) {
    for (int style : {1, 4}) {
        desc_.ink_style = static_cast<int16_t>(style);
        begin();
        stroke({{20, 150}, {120, 150}});
        pump();
        const gvm_handwriting_state& s = gvm_hmi_handwriting();
        int w = 0, h = 0;
        const uint16_t* px = gvm_hmi_picture_pixels(s.panel_pictures[0], &w, &h);
        ASSERT_NE(px, nullptr);
        const uint16_t ink_colour = gvm_gdi_rgb_to_565(0x141414), grey = gvm_gdi_rgb_to_565(0xC8C8C8);
        int thick = 0;
        for (int y = 40; y < 60; ++y) thick += px[y * w + 70] == ink_colour;
        EXPECT_EQ(thick, style == 4 ? 3 : 2) << style;
        EXPECT_EQ(px[10 * w + 10], grey);
        std::vector<uint16_t> frame;
        int fw = 0, fh = 0;
        ASSERT_TRUE(plat_get_frame(&frame, &fw, &fh));
        EXPECT_EQ(frame[150 * fw + 70], ink_colour) << "the panel shows over the main picture";
        if (const char* out = std::getenv("GVM_TEST_OUT"))
            plat_save_frame_png((std::string(out) + "/handwriting_panel_" + std::to_string(style) + ".png").c_str());
        gvm_hmi_end_text_input();
    }
}

// The handwritten test ink through the real recogniser and the panel's
// filter and smoothing: each character becomes the field's text; 北 in one
// panel and 京 in the other give "北京".
TEST_F(Handwriting, RecognisesTheTestInkThroughTheRealRecogniser) {
    if (!std::filesystem::exists(hw_test::k_model))
        GTEST_SKIP() << "no handwriting model at " << hw_test::k_model << " (tegaki-zinnia-simplified-chinese)";
    begin(false);
    ASSERT_TRUE(gvm_hmi_handwriting().ready) << "the recogniser library of the program folder";
    const int sizes[] = {70, 100, 130};
    int n = 0;
    for (const test_ink_character& c : test_ink_table()) {
        const int size = sizes[n++ % 3];
        gvm_hmi_edit_clear();
        write(c, 10, 105, size);
        wait(600);
        const std::u16string got = field();
        EXPECT_TRUE(got == std::u16string(1, c.character) || (c.alike && got == std::u16string(1, c.alike)))
            << "U+" << std::hex << int(c.character) << " at " << std::dec << size;
    }
    gvm_hmi_edit_clear();
    write(*test_ink_find(u'北'), 15, 105, 120);
    EXPECT_EQ(candidates().substr(0, 1), u"北");
    write(*test_ink_find(u'京'), 175, 105, 120);
    wait(600);
    EXPECT_EQ(field(), u"北京");
}

}  // namespace
