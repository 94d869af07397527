// Every rasteriser fed with random pens, clips and coordinates, many far
// outside the surface: the sanitizers check that nothing is written outside
// the pixel buffers and the tables.
#include "frame.h"

#include "engine/base/raster/gdi.h"

#include <algorithm>
#include <random>

namespace {

// Draws the test's values from one generator with a fixed seed, so a failing round comes back with
// the same inputs when the same build runs again. The draws form a single sequence: adding or
// removing a call to in() changes the values that follow.
struct Rng {
    std::mt19937 gen{20261214};
    int32_t in(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(gen); }
    // Of eight equally likely cases, one spans the full 32-bit range, where the difference of two
    // coordinates can exceed int32_t, one reaches 100000 either way, and six stay within -20..80,
    // close enough to the 61 x 47 frame for shapes to cross its edges.
    int32_t coord() {
        switch (in(0, 7)) {
            case 0:
                return in(INT32_MIN, INT32_MAX);
            case 1:
                return in(-100000, 100000);
            default:
                return in(-20, 80);
        }
    }
    gvm_screen_point point() { return {coord(), coord()}; }
};

// The direct field writes come after the pen call so that their values replace what it stored. One
// canvas serves the whole test, so state that is not written here carries over from round to
// round.
void random_canvas(Rng& r, gvm_canvas* c) {
    gvm_gdi_canvas_set_pen_rgb(c, static_cast<uint32_t>(r.in(0, 0xFFFFFF)),
                               r.in(0, 3) == 0 ? r.in(0, 300) : r.in(0, 64), 0, r.in(-1, 0xFFFFFF), r.in(-2, 12));
    if (r.in(0, 3) == 0) c->pen_width = static_cast<uint16_t>(r.in(0, 65535));
    if (r.in(0, 3) == 0) c->outline_width = static_cast<int16_t>(r.in(0, 70));
    c->display_line_style = static_cast<uint16_t>(r.in(0, 3));
    c->perspective = static_cast<uint16_t>(r.in(0, 1));
    c->background_colour = c->pen_colour;
    for (auto& w : c->row_widths) w = static_cast<uint8_t>(r.in(0, 255));
    for (auto& w : c->perspective_width_factors) w = static_cast<uint8_t>(r.in(0, 255));
    // One round in five stores raw clip edges, which may be inverted or far off the surface. The
    // others use the setter, still with edges such as -10 or 90 that lie outside the frame.
    if (r.in(0, 4) == 0) {
        c->clip_left = r.coord();
        c->clip_top = r.coord();
        c->clip_right = r.coord();
        c->clip_bottom = r.coord();
    } else {
        gvm_gdi_canvas_set_clip(c, r.in(-10, 40), r.in(-10, 30), r.in(0, 90), r.in(0, 70));
    }
}

}  // namespace

TEST(RandomInput, RasterisersStayInsideTheirBuffers) {
    Rng r;
    Frame f(61, 47);
    gvm_canvas* c = f.canvas.get();
    // The frame sits between two guard zones that must stay untouched.
    constexpr size_t k_guard = 4096;
    constexpr uint16_t k_sentinel = 0xA5A5;
    // The rasterisers draw into the middle of this block; f.px only supplies the size. A stray
    // write up to 4096 pixels before or after the surface lands in a guard zone.
    std::vector<uint16_t> memory(k_guard + f.px.size() + k_guard, k_sentinel);
    uint16_t* pixels = memory.data() + k_guard;
    int drawn = 0;
    // Arrow heads go to slot 2 of a small surface table.
    gvm_gdi_set_surface_layout("2110");
    gvm_gdi_set_display(30, 20, nullptr);
    gvm_gdi_startup();
    gvm_gdi_set_draw_style(0x0000FF, 0x00FF00, 1, 2);
    auto spans = std::make_unique<gvm_span_table>();
    for (int round = 0; round < 4000; ++round) {
        random_canvas(r, c);
        c->arrow_slot = static_cast<uint16_t>(r.in(0, 5));
        gvm_screen_point pts[6];
        const int n = r.in(1, 6);
        // After the first point, one in five repeats its predecessor, which produces zero-length
        // segments.
        for (int i = 0; i < n; ++i) pts[i] = r.in(0, 4) == 0 && i > 0 ? pts[i - 1] : r.point();
        const int dir = r.in(0, 3);
        // Starting from a single value lets the end of the round detect drawing by counting the
        // pixels that still hold it.
        std::fill(pixels, pixels + f.px.size(), 0x7BEF);
        switch (round % 6) {
            case 0:
                gvm_gdi_canvas_draw_polyline_pixels(c, pixels, pts, n, dir);
                break;
            case 1:
                gvm_gdi_draw_wide_polyline_pixels(c, pixels, pts, n, dir, spans.get());
                break;
            case 2: {
                gvm_dash_pattern p{};
                p.kind = static_cast<uint32_t>(r.in(0, 3));
                // Entry lengths include 0 and the remaining length passed below can be negative,
                // so the dash walk must also end when an entry covers no pixels.
                for (auto& e : p.entries)
                    e = {static_cast<uint16_t>(r.in(0, 0xFFFF)), static_cast<uint16_t>(r.in(0, 0xFFFF)),
                         static_cast<uint16_t>(r.in(0, 30))};
                uint32_t phase = static_cast<uint32_t>(r.in(0, 5));
                gvm_gdi_canvas_draw_patterned_segment(c, pixels, r.coord(), r.coord(), r.coord(), r.coord(), r.in(0, 1),
                                                      &p, r.in(-5, 30), &phase);
                break;
            }
            case 3:
                gvm_gdi_aa_line_guarded(c, pts[0].x, pts[0].y, pts[n - 1].x, pts[n - 1].y, c->pen_colour, 1, pixels);
                gvm_gdi_aa_line(c, pts[0].x, pts[0].y, pts[n - 1].x, pts[n - 1].y, c->pen_colour, pixels);
                // This call takes a slot instead of the pixel pointer, so the guard zones do not
                // watch its output.
                gvm_gdi_draw_oneway_arrows(c, 2, r.in(0, 40), r.coord(), r.coord(), r.coord(), r.coord(), dir,
                                           r.in(0, 1));
                break;
            case 4: {
                int32_t half = 0;
                gvm_gdi_canvas_stamp_pen(c, pixels, pts[0].x, pts[0].y, r.in(-5, 200), r.in(0, 1), r.in(0, 3), &half, 1,
                                         c->pen_colour, 2);
                gvm_gdi_brush_stamp(c, pixels, 3, c->pen_colour, pts[0].x, pts[0].y, r.in(-2, 45));
                gvm_gdi_canvas_run_shaded_part(c, pixels, r.in(1, 3), pts[0].x, pts[0].y, r.in(0, 1), r.in(-3, 300),
                                               r.in(0, 128), r.in(0, 1), r.in(0, 400));
                gvm_gdi_canvas_run_part(c, pixels, r.in(0, 3), pts[0].x, pts[0].y, r.in(0, 1), r.in(-3, 300),
                                        r.in(0, 128), r.in(0, 1), r.in(0, 400));
                break;
            }
            default: {
                // Hand-made records, as a caller might pass them.
                gvm_wide_segment s{};
                auto i16 = [&] { return static_cast<int16_t>(r.in(-200, 200)); };
                s.start = {0, 0, 0, static_cast<int8_t>(r.in(-128, 127)), i16(), i16()};
                s.end = {0, 0, 0, static_cast<int8_t>(r.in(-128, 127)), i16(), i16()};
                if (r.in(0, 1)) {
                    gvm_gdi_wide_segment_setup(c, &s);
                } else {
                    // Random corners need not fit the segment's ends, unlike those computed by the
                    // setup call in the other branch.
                    for (auto* p : {&s.s1, &s.s2, &s.e1, &s.e2}) *p = {0, 0, 0, i16(), i16()};
                }
                gvm_gdi_aa_wide_segment(c, &s.start, &s.end, &s, pixels, 1, c->pen_colour);
                gvm_point_record q[4];
                gvm_gdi_wide_quad_sides(&s.start, &s.end, &s, q);
                gvm_gdi_wide_quad_fill(c, &s.start, &s.end, r.in(0, 1), q, 4, c->pen_colour, 1, pixels, spans.get());
                break;
            }
        }
        for (size_t i = 0; i < k_guard; ++i) {
            ASSERT_EQ(memory[i], k_sentinel) << "round " << round;
            ASSERT_EQ(memory[k_guard + f.px.size() + i], k_sentinel) << "round " << round;
        }
        const bool changed = std::count(pixels, pixels + f.px.size(), 0x7BEF) != static_cast<long>(f.px.size());
        drawn += changed;
    }
    gvm_gdi_shutdown();
    // The bound is 800 rounds; it keeps the test from passing when nearly everything is clipped
    // away.
    EXPECT_GT(drawn, 4000 / 5) << "most rounds draw something";
}
