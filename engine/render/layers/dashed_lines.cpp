/*
 * Draws screen polylines as dashes in two ways, both on the canvas of the current view state. The
 * dash walk measures along each segment in floating point, draws every dash as a separate
 * two-point polyline and hands a small state on to the next segment. The patterned way clips each
 * segment, sets the run lengths for its slope and lets the rasteriser alternate two coloured runs,
 * with the remaining length and phase carried between calls. A pattern has to be built before it
 * is scaled, because scaling reads its kind.
 */
#include "engine/render/layers/dashed_lines.h"

#include <cmath>
#include <cstdlib>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/raster/surface.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/style/style_tables.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr double k_dash = 5.0;
constexpr double k_gap = 5.0;
constexpr double k_shortest = 0.00001;
constexpr int32_t k_two_tone_style = 20;
constexpr uint16_t k_unset_colour = 0xFFFF;
constexpr uint16_t k_mid_grey = 0x8410;
constexpr int32_t k_merge_pixels = 2;
// Runs of the patterns in pixels for a pen width of one: ten in the pen
// colour, then ten in the outline colour (two-tone) or one of background.
constexpr int32_t k_dash_run = 10;

// Null when there is no current view state; the callers test for it or fall back.
gvm_canvas* canvas() {
    gvm_view_state* st = gvm_md_current_view_state();
    return st ? &st->canvas : nullptr;
}

// The rasteriser draws a run of length n over n + 1 steps: runs are kept in
// its terms so the pixels come out as the pattern says.
uint16_t run_steps(int32_t pixels) { return static_cast<uint16_t>(pixels > 0 ? pixels - 1 : 0); }

// A segment seen from its start p along the unit direction (ux, uy). The half added before the
// cast rounds to the nearest pixel for coordinates from zero up: p.x = 10, ux = 0.6 and t = 5 give
// 13.
struct walker {
    int32_t slot;
    gvm_screen_point p;
    double ux, uy;
    gvm_screen_point at(double t) const {
        return {static_cast<int32_t>(p.x + ux * t + 0.5), static_cast<int32_t>(p.y + uy * t + 0.5)};
    }
    void dash(gvm_screen_point a, gvm_screen_point b) const { gvm_md_draw_screen_segment(slot, a.x, a.y, b.x, b.y); }
};

}  // namespace

void gvm_md_draw_screen_segment(int32_t slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    gvm_canvas* c = canvas();
    if (!c) return;
    const gvm_screen_point pts[2] = {{x0, y0}, {x1, y1}};
    gvm_gdi_canvas_draw_polyline(c, slot, pts, 2, 0);
}

// A carry of 0 means that a new dash starts here, whatever in_dash says. With a = b = 5 and a
// fresh state, a segment of 12 draws 0 to 5 and 10 to 12 and returns {3, true}. A following
// segment of 4 draws its first 3 pixels and returns {4, false}.
gvm_dash_walk_state gvm_md_dash_walk_segment(int32_t slot, gvm_screen_point p, gvm_screen_point q, double a, double b,
                                             gvm_dash_walk_state s) {
    const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
    const double L = std::sqrt(dx * dx + dy * dy);
    // Returning early keeps the division by L below away from zero.
    if (L < k_shortest) return s;
    const walker w{slot, p, dx / L, dy / L};
    double t = 0;
    // First finishes the dash left open by the previous segment. If the segment ends inside the
    // gap after it, only the rest of that gap is handed on; otherwise t moves to the start of the
    // next dash.
    if (s.carry > 0 && s.in_dash) {
        if (L < s.carry) {
            w.dash(p, q);
            return {s.carry - L, true};
        }
        w.dash(p, w.at(s.carry));
        const double r = L - s.carry;
        if (r <= b) return {b - r, false};
        // The open dash and its whole gap are behind, so the regular pattern resumes here.
        t = s.carry + b;
    } else if (s.carry > 0) {
        if (L < s.carry) return {s.carry - L, false};
        t = s.carry;
    }
    const double period = a + b;
    // Whole periods that fit after t. A zero period gives none instead of dividing by zero, and
    // what is left after the loop is shorter than one period.
    const double k = period > 0 ? std::floor((L - t) / period) : 0;
    for (double i = 0; i < k; ++i, t += period) w.dash(w.at(t), w.at(t + a));
    const double rem = L - t;
    if (rem <= a) {
        w.dash(w.at(t), q);
        return {a - rem, true};
    }
    w.dash(w.at(t), w.at(t + a));
    // The rest covers a full dash and part of a gap: with a = b = 5 and 8 pixels left, 5 are
    // drawn, 3 belong to the gap and 2 are carried.
    return {b - (rem - a), false};
}

int32_t gvm_md_draw_dash_walk(int32_t slot, const gvm_view_record*, int32_t count, const gvm_screen_point* points,
                              double a, double b) {
    if (count < 2 || !points) return -1;
    // The line opens with a full dash at its first point.
    gvm_dash_walk_state s{0, true};
    for (int32_t i = 0; i + 1 < count; ++i) s = gvm_md_dash_walk_segment(slot, points[i], points[i + 1], a, b, s);
    return 0;
}

void gvm_md_draw_dashed_line(int32_t slot, const gvm_view_record* view, int32_t count, const gvm_screen_point* points,
                             const gvm_line_symbol* symbol) {
    if (count < 2 || !symbol || symbol->style != 1) return;
    gvm_md_draw_dash_walk(slot, view, count, points, k_dash, k_gap);
}

// Each entry holds two colours and a length. Giving the second run the same colour twice makes it
// solid: outline colour for the two-tone style, background for the others, where it reads as a
// gap. The colours are copied, so the canvas colours must be settled before the call.
void gvm_md_build_dash_pattern(const gvm_canvas* c, int32_t line_style, gvm_dash_pattern* out) {
    *out = {};
    if (line_style == k_two_tone_style) {
        out->kind = 0;
        out->entries[0] = {c->outline_colour, c->pen_colour, 0};
        out->entries[1] = {c->outline_colour, c->outline_colour, 0};
    } else {
        const auto bg = static_cast<uint16_t>(c->background_colour);
        out->kind = 2;
        out->entries[0] = {c->outline_colour, c->pen_colour, 0};
        out->entries[1] = {bg, bg, 0};
    }
}

void gvm_md_scale_dash_pattern(gvm_app_context*, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w,
                               gvm_dash_pattern* pattern) {
    const int64_t dx = std::llabs(static_cast<int64_t>(x1) - x0), dy = std::llabs(static_cast<int64_t>(y1) - y0);
    int32_t scaled = w;
    // Horizontal and vertical segments keep the pen width as the scale. Slanted ones use the
    // larger direction component in 1/1024 units: at 45 degrees, about 724, a width of 4 gives (4
    // * 724 + 512) / 1024 = 3, a first run of 30 pixels stored as 29.
    if (dx != 0 && dy != 0) {
        if (w <= 2) {
            scaled = 1;
        } else {
            const gvm_canvas* c = canvas();
            int32_t s = 1024, co = 1024;
            if (c) gvm_gdi_angle_sin_cos(c, dy, dx, &s, &co);
            const int64_t f = dx < dy ? s : co;
            scaled = static_cast<int32_t>((static_cast<int64_t>(w) * f + 512) / 1024);
        }
    }
    pattern->entries[0].length = run_steps(k_dash_run * scaled);
    // Kind 0 has two runs of equal length; for the other kind the second run is only as long as
    // the scale.
    pattern->entries[1].length = run_steps(pattern->kind == 0 ? k_dash_run * scaled : scaled);
}

void gvm_md_draw_dashed_line_aa(int32_t slot, const gvm_view_record*, int32_t count, const gvm_screen_point* points,
                                const gvm_line_symbol* symbol) {
    gvm_canvas* c = canvas();
    if (count < 2 || !points || !symbol || !c) return;
    // Tested before the canvas is changed, so a slot without pixels leaves the pen and outline
    // settings alone.
    uint16_t* pixels = gvm_gdi_canvas_slot_pixels(c, slot);
    if (!pixels) return;
    // With this width every segment scales to 1: the first run is 10 pixels, stored as 9, and the
    // second is 10 for two-tone or 1 otherwise.
    c->pen_width = 1;
    // Has to come before the pattern is built, which copies the outline colour into its entries.
    if (c->outline_colour == k_unset_colour) c->outline_colour = k_mid_grey;
    if (c->outline_width <= 0) c->outline_width = 1;
    if (c->display_line_style != 0 && c->outline_width < 3) c->outline_width = 3;
    gvm_dash_pattern pattern;
    gvm_md_build_dash_pattern(c, symbol->style, &pattern);
    gvm_screen_point last = points[0];
    bool first = true;
    uint32_t phase = 0;
    int32_t remaining = 0;
    for (int32_t i = 1; i < count; ++i) {
        const gvm_screen_point q = points[i];
        // last stays put while points are skipped, so a chain of tiny steps adds up until it is
        // more than 2 pixels away on one axis.
        if (std::llabs(static_cast<int64_t>(q.x) - last.x) <= k_merge_pixels &&
            std::llabs(static_cast<int64_t>(q.y) - last.y) <= k_merge_pixels)
            continue;
        int32_t x0 = last.x, y0 = last.y, x1 = q.x, y1 = q.y;
        // Moved on before the clip, so a segment outside the clip still gives the next one its
        // proper start.
        last = q;
        if (!gvm_geo_clip_segment(&x0, &y0, &x1, &y1, c->clip_left, c->clip_top, c->clip_right, c->clip_bottom))
            continue;
        gvm_md_scale_dash_pattern(gvm_sys_app_context(), x0, y0, x1, y1, c->pen_width, &pattern);
        if (first) {
            first = false;
            phase = 0;
            // The first visible segment starts with half a run: a stored length of 9 gives 5
            // pixels, kept as 4 steps. Parts removed by the clip do not advance the pattern.
            remaining = run_steps(((pattern.entries[0].length + 1) / 2));
        }
        remaining = gvm_gdi_canvas_draw_patterned_segment(c, pixels, x0, y0, x1, y1, c->display_line_style != 0,
                                                          &pattern, remaining, &phase);
    }
    gvm_gdi_surface_updated(slot);
}

int32_t gvm_md_draw_dashed_polyline(int16_t slot, const gvm_view_record* view, const int32_t* points, int32_t count,
                                    const gvm_line_symbol* symbol) {
    // The cast relies on gvm_screen_point being two consecutive int32 values; count is in points,
    // not in integers.
    gvm_md_draw_dashed_line(slot, view, count, reinterpret_cast<const gvm_screen_point*>(points), symbol);
    return 0;
}

int32_t gvm_md_draw_patterned_polyline(int16_t slot, const gvm_view_record* view, const int32_t* points, int32_t count,
                                       const gvm_line_symbol* symbol) {
    gvm_md_draw_dashed_line_aa(slot, view, count, reinterpret_cast<const gvm_screen_point*>(points), symbol);
    return 0;
}
