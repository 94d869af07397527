/*
 * Draws dashed segments into a plain pixel buffer and one-way arrows into a surface slot, then
 * probes single pixels to see where each dash or head landed. The dash tests carry two values from
 * call to call, the current phase and the length left in it, which together let a polyline
 * continue its pattern over its corners. The arrow tests use the frame's canvas only for its
 * settings and paint into the slot that ArrowSurface sets up. That surface table is shared by the
 * whole process, so one ArrowSurface at a time may be alive.
 */
#include "frame.h"

#include "engine/base/raster/gdi.h"

namespace {

constexpr uint16_t k_dash_bg = 0xFFFF, k_a = 0xF800, k_b = 0x001F, k_c = 0x07E0;

// Kind 0 alternates between entries 0 and 1, with no gaps. A length of n lasts n + 1 steps.
gvm_dash_pattern two_colour(uint16_t len0, uint16_t len1) {
    gvm_dash_pattern p{};
    p.kind = 0;
    p.entries[0] = {k_a, k_a, len0};
    p.entries[1] = {k_b, k_b, len1};
    return p;
}

// Slot 2 of a surface table of the given size, cleared to black, with a
// red pen and a green fill for the arrow heads.
struct ArrowSurface {
    static constexpr int k_slot = 2;
    int width;
    // Layout and display size are set before startup, and clearing and styling need the started
    // surface. Both style colours are non-zero, so a pixel of either differs from the black
    // background.
    ArrowSurface(int w, int h) : width(w) {
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(static_cast<uint16_t>(w), static_cast<uint16_t>(h), nullptr);
        gvm_gdi_startup();
        gvm_gdi_clear_surface(0, 0, 0, k_slot);
        gvm_gdi_set_draw_style(0x0000FF, 0x00FF00, 1, k_slot);
    }
    ~ArrowSurface() { gvm_gdi_shutdown(); }
    // Coordinates are not checked. An x outside 0 to width - 1 would read a pixel of a
    // neighbouring row.
    bool painted(int x, int y) const {
        return gvm_gdi_get_surface_pixels(k_slot)[static_cast<size_t>(y) * width + x] != 0;
    }
    // Scans only rows 0 to 19. Callers draw the arrows they expect to be missing along y = 10, so
    // heads drawn farther down by the same test don't disturb the answer.
    bool blank() const {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < width; ++x)
                if (painted(x, y)) return false;
        return true;
    }
};

using Dash = FrameTest;
using Arrows = FrameTest;

}  // namespace

TEST_F(Dash, PhaseAdvance) {
    gvm_dash_pattern p{};
    p.kind = 1;
    for (int i = 0; i < 5; ++i) p.entries[i].length = static_cast<uint16_t>(10 + i);
    uint32_t phase = 0;
    // A kind 1 pattern cycles through phases 0, 3, 2, 4 and back to 0, and the call returns the
    // length of the phase just entered. Phase 1 is not part of the cycle: it returns 0 and stays
    // where it is.
    const uint32_t order[] = {3, 2, 4, 0};
    for (uint32_t next : order) {
        EXPECT_EQ(gvm_gdi_dash_pattern_next(&p, &phase), static_cast<int32_t>(10 + next));
        EXPECT_EQ(phase, next);
    }
    phase = 1;
    EXPECT_EQ(gvm_gdi_dash_pattern_next(&p, &phase), 0);
    EXPECT_EQ(phase, 1u);
}

TEST_F(Dash, ColoursChangeEveryLengthPlusOneStepsAcrossSegments) {
    gvm_canvas* c = f.canvas.get();
    c->pen_width = 1;
    const gvm_dash_pattern p = two_colour(25, 25);
    uint32_t phase = 0;
    int32_t left = gvm_gdi_canvas_draw_patterned_segment(c, f.px.data(), 2, 20, 60, 20, 0, &p, 25, &phase);
    // The 58 steps split into 26, 26 and 6, so 6 steps of the third dash are used up and 25 - 6 =
    // 19 remain.
    EXPECT_EQ(left, 25 - (58 - 52));
    for (int x = 3; x <= 60; ++x) {
        const int step = x - 2;  // 1-based
        const uint16_t expect = step <= 26 ? k_a : step <= 52 ? k_b : k_a;
        ASSERT_EQ(f.at(x, 20), expect) << x;
    }
    // The same line in three pieces, carrying the phase and length along.
    Frame g(64, 64);
    g.canvas->pen_width = 1;
    phase = 0;
    int32_t rem = 25;
    // The pieces take 15, 23 and 20 steps. The length left goes 10, then 13 in the second colour,
    // then 19, the same as for the undivided line.
    rem = gvm_gdi_canvas_draw_patterned_segment(g.canvas.get(), g.px.data(), 2, 20, 17, 20, 0, &p, rem, &phase);
    rem = gvm_gdi_canvas_draw_patterned_segment(g.canvas.get(), g.px.data(), 17, 20, 40, 20, 0, &p, rem, &phase);
    rem = gvm_gdi_canvas_draw_patterned_segment(g.canvas.get(), g.px.data(), 40, 20, 60, 20, 0, &p, rem, &phase);
    EXPECT_EQ(rem, left);
    for (int x = 2; x <= 60; ++x) ASSERT_EQ(g.at(x, 20), f.at(x, 20)) << x;
}

TEST_F(Dash, GapsLeavePixelsUntouched) {
    gvm_canvas* c = f.canvas.get();
    c->pen_width = 3;
    gvm_dash_pattern p{};
    p.kind = 1;
    // Entries 0 and 2 are the dashes, 3 and 4 the gaps between them; entry 1 stays empty. Length 4
    // lasts 5 steps, so rows 3 to 7 are red, 8 to 12 bare, 13 to 17 green and 18 to 22 bare.
    p.entries[0] = {k_a, k_a, 4};
    p.entries[2] = {k_c, k_c, 4};
    p.entries[3].length = 4;
    p.entries[4].length = 4;
    uint32_t phase = 0;
    gvm_gdi_canvas_draw_patterned_segment(c, f.px.data(), 10, 2, 10, 60, 0, &p, 4, &phase);
    for (int y = 3; y <= 60; ++y) {
        const int cycle = ((y - 3) / 5) % 4;  // dash, gap, dash, gap
        const uint16_t expect = cycle == 0 ? k_a : cycle == 2 ? k_c : k_dash_bg;
        ASSERT_EQ(f.at(10, y), expect) << y;
        // Column 9 is the edge of the three-pixel pen, so the gap is checked over the width and
        // not just on the centre line.
        ASSERT_EQ(f.at(9, y), expect) << y;
    }
    // Phase 1 of a kind 1 pattern draws nothing and stays there.
    Frame g(64, 64);
    phase = 1;
    gvm_gdi_canvas_draw_patterned_segment(g.canvas.get(), g.px.data(), 5, 5, 50, 30, 0, &p, 3, &phase);
    EXPECT_EQ(phase, 1u);
    EXPECT_EQ(g.count(k_dash_bg), 64 * 64);
}

TEST_F(Dash, KindZeroCapsTakeTheDashColour) {
    gvm_canvas* c = f.canvas.get();
    c->pen_width = 7;
    const gvm_dash_pattern p = two_colour(9, 9);
    uint32_t phase = 1;
    gvm_gdi_canvas_draw_patterned_segment(c, f.px.data(), 10, 30, 50, 30, 0, &p, 9, &phase);
    // Caps of width 7 tag their centres in the colour of the dash there.
    EXPECT_EQ(f.at(10, 30), k_b - 1);
    EXPECT_EQ(f.at(7, 30), k_b) << "start cap in phase 1";
    EXPECT_EQ(phase, 1u) << "40 steps: 10 in phase 1, 10 in 0, 10 in 1, 10 in 0 -> back in 1";
    // The 40th step finishes a dash of phase 0 and moves on to phase 1, so the end cap takes the
    // colour of the dash about to start, not of the one just drawn.
    EXPECT_EQ(f.at(53, 30), k_b);
}

TEST_F(Arrows, RefusedDirectionsAndWidths) {
    ArrowSurface t(320, 100);
    const gvm_canvas* c = f.canvas.get();
    // Directions 1 and 2 are the ones that draw; 0 and 3 are refused. Width 4 is refused even with
    // a valid direction.
    EXPECT_EQ(gvm_gdi_draw_oneway_arrows(c, t.k_slot, 6, 0, 10, 300, 10, 0, 1), 0);
    EXPECT_EQ(gvm_gdi_draw_oneway_arrows(c, t.k_slot, 6, 0, 10, 300, 10, 3, 1), 0);
    EXPECT_EQ(gvm_gdi_draw_oneway_arrows(c, t.k_slot, 4, 0, 10, 300, 10, 1, 1), 0);
    EXPECT_TRUE(t.blank());
}

TEST_F(Arrows, HorizontalPlacement) {
    const gvm_canvas* c = f.canvas.get();
    ArrowSurface t(320, 100);
    EXPECT_EQ(gvm_gdi_draw_oneway_arrows(c, t.k_slot, 6, 0, 50, 300, 50, 1, 1), 1);
    EXPECT_EQ(gvm_gdi_draw_oneway_arrows(c, t.k_slot, 6, 0, 80, 300, 80, 2, 1), 1);
    // Heads sit 60 pixels from the start and then every 120. Direction 2 counts from the other
    // end, so 300 - 60 = 240 comes first and 120 next. The probe lies 6 pixels ahead of the
    // centre, inside the head, and its sign follows the way the arrow points.
    for (int x : {60, 180}) EXPECT_TRUE(t.painted(x + 6, 50)) << x;
    for (int x : {120, 240, 300}) EXPECT_FALSE(t.painted(x + 6, 50)) << x;
    for (int x : {240, 120}) EXPECT_TRUE(t.painted(x - 6, 80)) << x;
    for (int x : {60, 180}) EXPECT_FALSE(t.painted(x - 6, 80)) << x;
    gvm_gdi_draw_oneway_arrows(c, t.k_slot, 6, 0, 10, 119, 10, 1, 1);
    EXPECT_TRUE(t.blank()) << "shorter than 120 pixels: no arrow";
    // From two billion pixels away only the arrows near the slot are placed.
    const int32_t x0 = -1999999980;
    // C++ gives a negative remainder for a negative number, hence the second modulo to bring it
    // into 0 to 119. Here -1999999920 is a multiple of 120, so heads fall at 0, 120 and so on,
    // with none at 60.
    const int first = static_cast<int>(((static_cast<int64_t>(x0) + 60) % 120 + 120) % 120);
    gvm_gdi_draw_oneway_arrows(c, t.k_slot, 6, x0, 30, 300, 30, 1, 1);
    EXPECT_TRUE(t.painted(first + 6, 30));
    EXPECT_TRUE(t.painted(first + 126, 30));
    EXPECT_FALSE(t.painted(first + 66, 30));
}

TEST_F(Arrows, HeadsAtThirtyNinetyAndHundredFiftyDegrees) {
    const gvm_canvas* c = f.canvas.get();
    const struct {
        int dx, dy;
        gvm_screen_point pts[4];  // tip, first corner, notch, second corner around (100, 100)
    } cases[] = {
        {173, 100, {{111, 106}, {98, 103}, {103, 102}, {102, 97}}},
        {0, 200, {{100, 112}, {97, 100}, {100, 103}, {103, 100}}},
        {-173, 100, {{89, 106}, {98, 97}, {97, 102}, {102, 103}}},
    };
    for (const auto& t : cases) {
        int32_t s = 0, co = 0;
        // Sine and cosine come back scaled by 1024, the form that the head functions take. The
        // vectors are chosen for their angle: 100 / 173 is close to the tangent of 30 degrees.
        gvm_gdi_segment_direction(c, 0, 0, t.dx, t.dy, &s, &co);
        gvm_screen_point p[5];
        gvm_gdi_arrow_head_points(100, 100, 6, 12, s, co, p);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p[i].x, t.pts[i].x) << t.dx << " point " << i;
            EXPECT_EQ(p[i].y, t.pts[i].y) << t.dx << " point " << i;
        }
        // The fifth point repeats the tip to close the outline.
        EXPECT_EQ(p[4].x, p[0].x);
        ArrowSurface surf(200, 200);
        gvm_gdi_draw_arrow_head(100, 100, 6, 12, s, co, surf.k_slot);
        // Halfway from the centre to the tip is past the notch and so inside the head. For the
        // downward arrow that is (100, 106), between the notch at y = 103 and the tip at y = 112.
        EXPECT_TRUE(surf.painted((p[0].x + 100) / 2, (p[0].y + 100) / 2));
    }
    gvm_screen_point thin[5];
    gvm_gdi_arrow_head_points(0, 0, 3, 6, 1024, 0, thin);
    EXPECT_EQ(thin[0].y, 10) << "width 3 is drawn with width 5 and length 10";
}

TEST_F(Arrows, PerspectiveSkipsThinRows) {
    gvm_canvas* c = f.canvas.get();
    c->perspective = 1;
    // The width argument of 8 would allow every head, but in perspective the row under the head
    // decides. Of the centres at y = 60 and 180, only the second lies on a row wide enough.
    for (int y = 0; y < 1024; ++y) c->row_widths[y] = y < 150 ? 3 : 8;
    ArrowSurface t(100, 400);
    EXPECT_EQ(gvm_gdi_draw_oneway_arrows(c, t.k_slot, 8, 50, 0, 50, 400, 1, 1), 1);
    EXPECT_FALSE(t.painted(50, 66)) << "row width 3 at y = 60";
    EXPECT_TRUE(t.painted(50, 186));
    EXPECT_EQ(gvm_gdi_draw_oneway_arrows(c, t.k_slot, 8, 0, 100, 90, 100, 1, 1), 0);
}

TEST_F(Dash, FarOffSurfaceStepsOnlyMoveThePattern) {
    // A steep segment from 3000 rows above the frame: its visible rows match
    // the same segment drawn wholly inside a tall frame.
    const gvm_dash_pattern p = two_colour(7, 4);
    Frame tall(64, 4100);
    uint32_t phase_tall = 0, phase = 0;
    gvm_canvas* ct = tall.canvas.get();
    ct->pen_width = 3;
    f.canvas->pen_width = 3;
    const int32_t rem_tall =
        gvm_gdi_canvas_draw_patterned_segment(ct, tall.px.data(), 5, 0, 57, 4000, 1, &p, 7, &phase_tall);
    const int32_t rem =
        gvm_gdi_canvas_draw_patterned_segment(f.canvas.get(), f.px.data(), 5, -3000, 57, 1000, 1, &p, 7, &phase);
    EXPECT_EQ(rem, rem_tall);
    EXPECT_EQ(phase, phase_tall);
    // Row and column 63 are left out: the frame's clip ends there, while the tall frame still
    // draws the matching row 3063.
    for (int y = 0; y < 63; ++y)
        for (int x = 0; x < 63; ++x) ASSERT_EQ(f.at(x, y), tall.at(x, y + 3000)) << x << "," << y;

    // A horizontal line from two billion pixels away takes no time and keeps
    // the dash count: step k is in phase 0 while (k - 1) mod 13 < 8.
    Frame g(64, 64);
    g.canvas->pen_width = 1;
    phase = 0;
    const int32_t x0 = -2000000000;
    gvm_gdi_canvas_draw_patterned_segment(g.canvas.get(), g.px.data(), x0, 10, 60, 10, 0, &p, 7, &phase);
    for (int x = 0; x <= 60; ++x) {
        // Length 7 lasts 8 steps and length 4 lasts 5, which makes a cycle of 13.
        const int64_t k = static_cast<int64_t>(x) - x0;
        ASSERT_EQ(g.at(x, 10), (k - 1) % 13 < 8 ? k_a : k_b) << x;
    }
}
