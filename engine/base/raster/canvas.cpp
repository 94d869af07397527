/*
 * Keeps the drawing state that the line and brush rasterisers read: surface size, clip, pens, row
 * widths and lookup tables. Initialisation comes first because it wipes the whole struct before
 * building the tables, and the size must precede the clip, which is cut to it. The pen setters
 * resolve palette and style rules once and store RGB565 results, so a pen reflects the palette
 * present at that call. The colour helpers work on values alone, while the clip, row-width and
 * cotangent readers bound their inputs before use.
 */
#include "engine/base/raster/canvas.h"

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/raster/aa_raster.h"
#include "engine/base/raster/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int k_disc_radius = 64;

// Mirrors one octant point into all eight. A cell keeps its first value, so with rings plotted in
// ascending order a cell shared by two rings holds the smaller radius.
void plot_ring(uint8_t disc[128][128], int a, int b, uint8_t q) {
    const int r = k_disc_radius;
    const int cells[8][2] = {{r + a, r + b}, {r + a, r - b}, {r - a, r + b}, {r - a, r - b},
                             {r + b, r + a}, {r + b, r - a}, {r - b, r + a}, {r - b, r - a}};
    for (const auto& cell : cells) {
        uint8_t& v = disc[cell[0]][cell[1]];
        if (v == 0) v = q;
    }
}

// Perspective line-style rule shared by both pen setters: the display's
// shaded styles need an outline wide enough to show both sides.
void apply_line_style_rule(gvm_canvas* c) {
    if ((c->line_mode & 2) == 0) return;
    // Style 2 forces the width to 3 whatever it was, even 0. Style 1 widens only 1 or 2, so a pen
    // without an outline stays without one.
    if (c->display_line_style == 2) {
        c->outline_width = 3;
    } else if (c->display_line_style == 1 && (c->outline_width == 1 || c->outline_width == 2)) {
        c->outline_width = 3;
    }
}

// Before a palette is installed every index is black; once one is, an index
// outside it takes the palette's own outside colour (white at night).
uint16_t palette_rgb565(const gvm_canvas* c, int32_t index) {
    if (c->palette == nullptr) return 0;
    if (index < 0 || static_cast<uint32_t>(index) >= c->palette_size)
        return gvm_gdi_colour_to_rgb565(c->palette_outside);
    return gvm_gdi_colour_to_rgb565(c->palette[index]);
}

// Rounds an even width up so that the line has a centre pixel: 4 becomes 5, 5 stays 5 and 0
// becomes 1.
uint16_t make_odd(int32_t w) { return static_cast<uint16_t>((w & ~1) + 1); }

}  // namespace

void gvm_gdi_disc_table_build(uint8_t disc[128][128]) {
    std::memset(disc, 0, 128 * 128);
    const int r = k_disc_radius;
    disc[r][r] = 1;
    for (int q = 1; q < r; ++q) {
        // Integer midpoint circle: the sign of d decides whether b steps inwards as a advances.
        // For q = 1 it plots (0,1), then d = 0 moves b down and it plots (1,0).
        int a = 0, b = q, d = 1 - q;
        plot_ring(disc, a, b, static_cast<uint8_t>(q));
        while (a < b) {
            ++a;
            if (d >= 0) {
                --b;
                d += 2 * (a - b) + 1;
            } else {
                d += 2 * a + 1;
            }
            plot_ring(disc, a, b, static_cast<uint8_t>(q));
        }
    }
    // Rounded rings leave gaps between them. A gap copies its neighbour in the row further from
    // the centre, hence the change of direction at row 64. Corners beyond the largest ring find
    // only zeros there and stay 0.
    for (int row = 1; row <= 126; ++row)
        for (int col = 1; col <= 126; ++col)
            if (disc[row][col] == 0) disc[row][col] = row < 64 ? disc[row - 1][col] : disc[row + 1][col];
}

void gvm_gdi_cot_table_build(int16_t cot[90][64]) {
    std::memset(cot, 0, sizeof(int16_t) * 90 * 64);
    for (int a = 1; a <= 89; ++a) {
        // The angles stop short of 0 and 90 because the tangent is a divisor here. Row 0 stays
        // zero from the memset.
        const int32_t t = gvm_geo_tan_deg(a);
        for (int i = 0; i < 64; ++i) cot[a][i] = static_cast<int16_t>(i * 1024 / t);
    }
}

void gvm_gdi_canvas_init(gvm_canvas* c) {
    // Clears the palette pointer and surface size too, so colours resolve to black and the
    // inclusive clip is empty until both are set.
    std::memset(static_cast<void*>(c), 0, sizeof(*c));
    c->clip_left = 0;
    c->clip_top = 0;
    c->clip_right = 240;
    c->clip_bottom = 320;
    c->outline_colour = 0xFFFF;
    c->area_fill_colour = 0xDFFFFE;
    gvm_gdi_disc_table_build(c->disc);
    gvm_gdi_cot_table_build(c->cot);
    gvm_gdi_brush_masks_build(c);
}

void gvm_gdi_canvas_set_size(gvm_canvas* c, uint32_t width, uint32_t height) {
    c->surface_width = width;
    c->surface_height = height;
}

int gvm_gdi_canvas_set_clip(gvm_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int64_t left = std::max(x, 0), top = std::max(y, 0);
    c->clip_left = static_cast<int32_t>(left);
    c->clip_top = static_cast<int32_t>(top);
    // The stored right and bottom are the last column and row inside: x = 10 and w = 20 give
    // 10..29 on a wide enough surface.
    c->clip_right = static_cast<int32_t>(std::min<int64_t>(left + w, c->surface_width) - 1);
    c->clip_bottom = static_cast<int32_t>(std::min<int64_t>(top + h, c->surface_height) - 1);
    return 1;
}

// The perspective flag is also written by the row-width setter, so the later of the two calls
// decides it.
void gvm_gdi_canvas_set_target(gvm_canvas* c, const gvm_canvas_view* view, uint16_t slot) {
    c->perspective = view->mode == 2 ? 1 : 0;
    c->arrow_slot = slot;
}

void gvm_gdi_canvas_set_row_widths(gvm_canvas* c, const gvm_canvas_view* view, int32_t width, int32_t mode) {
    int64_t n = static_cast<int64_t>(view->last_row) + 1;
    const int64_t h = std::max(view->horizon_row, 0);
    // With no rows, both the table and the perspective flag keep their earlier values.
    if (n < 1) return;
    c->perspective = 0;
    n = std::min<int64_t>(n, 1024);
    if (view->mode != 2) {
        std::memset(c->row_widths, width & 0xFF, sizeof(c->row_widths));
        return;
    }
    c->perspective = 1;
    const int64_t w = static_cast<uint16_t>(mode == 1 ? width + 4 : width + 6);
    if (w <= 2) {
        for (int64_t y = 0; y < n; ++y) c->row_widths[y] = static_cast<uint8_t>(w);
        return;
    }
    // A horizon at or below the last row leaves no rows for the widening
    // part; rows past the table are not stored.
    for (int64_t y = 0; y < std::min<int64_t>(h, 1024); ++y) c->row_widths[y] = 1;
    const int64_t m = n - h;
    for (int64_t k = 0; k < m && h + k < 1024; ++k) {
        // Grows linearly from w/41 at the horizon to just under w at the last row. With w = 10 and
        // m = 100, k = 0 gives 0, stored as 1, k = 50 gives 5 and k = 99 gives 9. When m is not
        // positive the loop never runs, so the division cannot see a zero.
        uint8_t v = static_cast<uint8_t>((w * m + k * 40 * w) / (41 * m));
        c->row_widths[h + k] = v == 0 ? 1 : v;
    }
}

void gvm_gdi_canvas_set_pen(gvm_canvas* c, uint16_t colour_index, int32_t inner_width, uint16_t style,
                            int32_t outline_index, int32_t outer_width) {
    c->pen_colour_index = colour_index;
    c->line_style = style;
    c->pen_width = make_odd(inner_width);
    c->pen_colour = palette_rgb565(c, colour_index);
    // Half the difference between the widths, rounded up, is the outline on each side: inner 5 and
    // outer 10 give 3. An outer width below the inner one clamps to 0.
    const int64_t ow = (static_cast<int64_t>(outer_width) - inner_width + 1) >> 1;
    c->outline_width = static_cast<int16_t>(std::clamp<int64_t>(ow, 0, INT16_MAX));
    c->outline_colour = outline_index == -1 ? 0xFFFF : palette_rgb565(c, outline_index);
    // Must follow the width assignment, since the rule overrides it.
    apply_line_style_rule(c);
}

// Takes the outline width per side, not as an outer total, and leaves pen_colour_index as the last
// indexed pen set it.
void gvm_gdi_canvas_set_pen_rgb(gvm_canvas* c, uint32_t colour, int32_t width, uint16_t style, int32_t outline_colour,
                                int32_t outline_width) {
    c->line_style = style;
    c->pen_width = make_odd(width);
    c->pen_colour = gvm_gdi_colour_to_rgb565(colour);
    c->outline_width = static_cast<int16_t>(std::clamp<int32_t>(outline_width, 0, INT16_MAX));
    c->outline_colour = outline_colour == -1 ? 0xFFFF : gvm_gdi_colour_to_rgb565(static_cast<uint32_t>(outline_colour));
    apply_line_style_rule(c);
}

void gvm_gdi_canvas_set_fill_style(gvm_canvas* c, int slot, int32_t colour, int32_t outline_colour, int32_t width) {
    // Moves an outline equal to the fill by one so the two differ: 5 gives 4, 0 gives 1 and 1
    // gives 2.
    if (outline_colour == colour) outline_colour = colour < 2 ? colour + 1 : colour - 1;
    c->area_fill_colour = static_cast<uint32_t>(colour) & 0xF7FFFF;
    c->area_outline_colour = static_cast<uint32_t>(outline_colour) & 0xF7FFFF;
    gvm_gdi_set_draw_style(c->area_outline_colour, c->area_fill_colour, static_cast<uint16_t>(width), slot);
}

int gvm_gdi_canvas_init_mercator(gvm_mercator_scale* m, uint32_t tile_size) {
    // The mode is the one field that survives the memset, so the caller must have set it
    // beforehand.
    const uint32_t mode = m->mercator_mode;
    std::memset(static_cast<void*>(m), 0, sizeof(*m));
    m->mercator_mode = mode;
    m->origin_shift = 20037508.342789244;
    // Web Mercator's full equator length over the tile size, in metres per pixel at the top level:
    // about 156543.03 for 256.
    m->top_resolution = tile_size == 0 ? 0.0 : 40075016.68557849 / tile_size;
    m->tile_size = tile_size;
    m->scale_divisor = 4000;
    m->colour_word = 0xFF0000;
    return 0;
}

// Red is in the low byte, so 0x0000FF becomes 0xF800 and 0xFF0000 becomes 0x001F. The top byte is
// ignored.
uint16_t gvm_gdi_colour_to_rgb565(uint32_t colour) {
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

namespace {

int32_t r8(uint16_t p) { return (p >> 8) & 0xF8; }
int32_t g8(uint16_t p) { return (p >> 3) & 0xFC; }
int32_t b8(uint16_t p) { return (p << 3) & 0xF8; }

uint16_t pack(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xFF) >> 3));
}

int32_t scale_channel(int32_t c, int32_t f) { return std::clamp((c * f) >> 7, 0, 255); }

}  // namespace

uint16_t gvm_gdi_rgb565_scale(uint16_t p, int32_t k) {
    // The factor is in 128ths: k = 0 keeps the colour, and -128 or less gives black. Clamping k
    // keeps the channel products within 32 bits.
    const int32_t f = 128 + std::clamp(k, -1024, 1024);
    return pack(scale_channel(r8(p), f), scale_channel(g8(p), f), scale_channel(b8(p), f));
}

uint16_t gvm_gdi_rgb565_lighten(uint16_t p) { return gvm_gdi_rgb565_scale(p, 50); }
uint16_t gvm_gdi_rgb565_darken(uint16_t p) { return gvm_gdi_rgb565_scale(p, -30); }

uint16_t gvm_gdi_rgb565_shade(uint16_t p, int32_t n, int32_t d) {
    if (d == 0) return p;
    if (n == 0) n = 1;
    // Equal n and d give the same -30 as darken; n = 2 and d = 1 halve it to -15.
    return gvm_gdi_rgb565_scale(p, static_cast<int32_t>((-30LL * d) / n));
}

// t runs from 0 (all a) to 128 (all b) and is not clamped, so the caller must keep it in that
// range.
uint16_t gvm_gdi_rgb565_blend(uint16_t a, uint16_t b, int32_t t) {
    return pack((r8(a) * (128 - t) + r8(b) * t) >> 7, (g8(a) * (128 - t) + g8(b) * t) >> 7,
                (b8(a) * (128 - t) + b8(b) * t) >> 7);
}

// exact is in 1024ths of a step. An exact hit gives 64, half coverage, and each 8 units of
// difference moves it by one. Steps 3 with exact 3200 give 48, and steps -3 give the complement,
// 80. At zero steps, sign picks the side.
int32_t gvm_gdi_edge_coverage(int32_t steps, int32_t exact, int32_t sign) {
    const int64_t raw =
        ((std::llabs(static_cast<int64_t>(steps)) * 1024 - std::llabs(static_cast<int64_t>(exact))) >> 3) + 64;
    const int32_t c = static_cast<int32_t>(std::clamp<int64_t>(raw, 0, 128));
    const bool positive = steps > 0 || (steps == 0 && sign >= 0);
    return positive ? c : 128 - c;
}

gvm_clip_box gvm_canvas_clip_exclusive(const gvm_canvas* c) {
    const int64_t w = std::min<uint32_t>(c->surface_width, 1u << 30);
    const int64_t h = std::min<uint32_t>(c->surface_height, 1u << 30);
    return {std::max(c->clip_left, 0), std::max(c->clip_top, 0),
            static_cast<int32_t>(std::min<int64_t>(c->clip_right, w)),
            static_cast<int32_t>(std::min<int64_t>(c->clip_bottom, h))};
}

// Treats the stored right and bottom as the last pixel inside, so a 240-wide surface caps right at
// 239. The result can be empty, with left above right, so loops must allow for that. The 1 << 30
// cap keeps the unsigned sizes within int32_t.
gvm_clip_box gvm_canvas_clip_inclusive(const gvm_canvas* c) {
    const int64_t w = std::min<uint32_t>(c->surface_width, 1u << 30);
    const int64_t h = std::min<uint32_t>(c->surface_height, 1u << 30);
    return {std::max(c->clip_left, 0), std::max(c->clip_top, 0),
            static_cast<int32_t>(std::min<int64_t>(c->clip_right, w - 1)),
            static_cast<int32_t>(std::min<int64_t>(c->clip_bottom, h - 1))};
}

int32_t gvm_canvas_row_width(const gvm_canvas* c, int32_t y) { return c->row_widths[std::clamp(y, 0, 1023)]; }

int32_t gvm_canvas_cot(const gvm_canvas* c, int32_t angle, int32_t d) {
    if (angle < 1 || angle > 89) return 0;
    if (d >= 0 && d < 64) return c->cot[angle][d];
    // Same formula as the table, so results agree across the 64 limit; a negative d gives the
    // mirrored value.
    return static_cast<int32_t>(static_cast<int64_t>(d) * 1024 / gvm_geo_tan_deg(angle));
}
