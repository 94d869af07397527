// The dash walk of style-1 lines and the patterned lines of the styles
// above 1, read back from the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/layers/dashed_lines.h"
#include "engine/render/style/style_tables.h"
#include "tests/engine/render/layers/line_fixture.h"

namespace {

using namespace line_test;

class DashWalk : public LineTest {};

// Dash 5 and gap 5 along a polyline turning at x = 10 + L: the dashes of
// the first leg, and how the second leg (downwards) goes on with the phase.
TEST_F(DashWalk, DashesCarryAcrossVertices) {
    struct Case {
        const char* what;
        int first_leg;
        std::vector<int> row;     // painted x - 10 on the first leg
        std::vector<int> column;  // painted y - 10 on the second leg, first 16 pixels
    };
    const Case cases[] = {
        {"23 px: the last dash is 3 px in and ends 2 px down the next leg", 23,
         join({span(0, 5), span(10, 15), span(20, 23)}), join({span(1, 2), span(7, 12)})},
        {"22 px: the last dash is 2 px in and runs 3 px down", 22, join({span(0, 5), span(10, 15), span(20, 22)}),
         join({span(1, 3), span(8, 13)})},
        {"18 px: ends 3 px into a gap, the next dash 2 px down", 18, join({span(0, 5), span(10, 15)}),
         join({span(2, 7), span(12, 16)})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear();
        const int x1 = 10 + k.first_leg;
        const gvm_screen_point pts[3] = {{10, 10}, {x1, 10}, {x1, 60}};
        ASSERT_EQ(gvm_md_draw_dash_walk(k_slot, nullptr, 3, pts, 5, 5), 0);
        std::vector<int> row = painted_row(10, 10, x1);
        for (int& x : row) x -= 10;
        std::vector<int> column = painted_column(x1, 11, 26);
        for (int& y : column) y -= 10;
        EXPECT_EQ(row, k.row);
        EXPECT_EQ(column, k.column);
    }
}

TEST_F(DashWalk, AZeroLengthSegmentKeepsThePhase) {
    const gvm_screen_point plain[3] = {{10, 10}, {33, 10}, {33, 60}};
    const gvm_screen_point doubled[4] = {{10, 10}, {33, 10}, {33, 10}, {33, 60}};
    gvm_md_draw_dash_walk(k_slot, nullptr, 3, plain, 5, 5);
    const std::vector<int> want = painted_column(33, 0, 70);
    clear();
    gvm_md_draw_dash_walk(k_slot, nullptr, 4, doubled, 5, 5);
    EXPECT_EQ(painted_column(33, 0, 70), want);
    EXPECT_EQ(gvm_md_draw_dash_walk(k_slot, nullptr, 1, plain, 5, 5), -1);
}

TEST_F(DashWalk, OnlyStyleOneIsDashed) {
    const gvm_screen_point pts[2] = {{10, 10}, {60, 10}};
    const gvm_line_symbol solid{1, 1, 0, -1}, dashed{1, 1, 1, -1};
    gvm_md_draw_dashed_line(k_slot, nullptr, 2, pts, &solid);
    gvm_md_draw_dashed_line(k_slot, nullptr, 2, pts, nullptr);
    EXPECT_TRUE(painted_row(10, 0, 100).empty());
    gvm_md_draw_dashed_line(k_slot, nullptr, 2, pts, &dashed);
    EXPECT_EQ(painted_row(10, 10, 24), join({span(10, 15), span(20, 24)}));
}

class Patterned : public LineTest {
  protected:
    // Lengths of the colour runs along row y from x0 on, as {colour, length}.
    std::vector<std::pair<uint16_t, int>> runs(int y, int x0, int x1) {
        std::vector<std::pair<uint16_t, int>> out;
        for (int x = x0; x <= x1; ++x) {
            const uint16_t p = at(x, y);
            if (!out.empty() && out.back().first == p)
                ++out.back().second;
            else
                out.push_back({p, 1});
        }
        return out;
    }
};

// Whole runs in the middle of a long horizontal line: style 20 alternates
// ten pixels of pen and outline colour, style 7 ten of pen colour and one
// of the map background; the first run is half a run.
TEST_F(Patterned, RunsReadFromThePixels) {
    struct Case {
        int16_t style;
        uint16_t second;
        int second_length;
    };
    const uint16_t map_background = 0x07E0;
    for (const Case k : {Case{20, k_outline565, 10}, Case{7, map_background, 1}}) {
        SCOPED_TRACE(k.style);
        clear();
        gvm_gdi_canvas_set_pen_rgb(c, k_pen, 3, 0, static_cast<int32_t>(k_outline), 1);
        c->background_colour = map_background;
        const gvm_screen_point pts[2] = {{10, 40}, {300, 40}};
        const gvm_line_symbol symbol{1, 3, k.style, -1};
        gvm_md_draw_dashed_line_aa(k_slot, nullptr, 2, pts, &symbol);
        const auto r = runs(40, 11, 299);
        ASSERT_GE(r.size(), 6u);
        EXPECT_EQ(r[0], std::make_pair(k_pen565, 5)) << "half a run first";
        for (size_t i = 1; i + 1 < r.size(); ++i) {
            const bool pen = i % 2 == 0;
            EXPECT_EQ(r[i], std::make_pair(pen ? k_pen565 : k.second, pen ? 10 : k.second_length)) << i;
        }
    }
}

TEST_F(Patterned, PenAfterwardsAndMergedVertices) {
    gvm_gdi_canvas_set_pen_rgb(c, k_pen, 5, 0, -1, 0);
    c->outline_colour = 0xFFFF;
    c->outline_width = 0;
    const gvm_line_symbol symbol{1, 5, 20, -1};
    // The vertex at (12, 41) is within 2 pixels of the start: one segment.
    const gvm_screen_point merged[3] = {{10, 40}, {12, 41}, {110, 40}};
    gvm_md_draw_dashed_line_aa(k_slot, nullptr, 3, merged, &symbol);
    EXPECT_EQ(c->pen_width, 1);
    EXPECT_EQ(c->outline_colour, 0x8410);
    EXPECT_EQ(c->outline_width, 1);
    std::vector<uint16_t> once(pixels(k_slot), pixels(k_slot) + 800 * 480);
    clear();
    const gvm_screen_point straight[2] = {{10, 40}, {110, 40}};
    gvm_md_draw_dashed_line_aa(k_slot, nullptr, 2, straight, &symbol);
    EXPECT_TRUE(std::equal(once.begin(), once.end(), pixels(k_slot))) << "the vertex near the start is merged";
    // A shaded display line style widens the outline margin to 3.
    c->display_line_style = 1;
    gvm_md_draw_dashed_line_aa(k_slot, nullptr, 3, merged, &symbol);
    EXPECT_EQ(c->outline_width, 3);
}

}  // namespace
