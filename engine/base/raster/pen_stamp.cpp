// Disc pen stamp, end tag and cross-section runs of the thick lines.
#include "engine/base/raster/line_raster.h"

#include <algorithm>

namespace {

// One run on one axis of the pixel buffer: positions are columns of a row
// (horizontal) or rows of a column (vertical).
struct Axis {
    // px is the whole pixel buffer, and at() maps a position to base + p * step. Column 7 of row 2
    // on a 320 wide surface has base 640, step 1 and index 647; on the vertical axis the same
    // pixel has base 7, step 320 and position 2.
    uint16_t* px;
    int64_t base;
    int64_t step;
    int32_t low;   // clip low bound
    int32_t high;  // clip high bound (first outside)
    int32_t c;     // centre position
    // Bounds after clipping. They can be equal, and fill_run treats that empty run as a case of
    // its own.
    int64_t start;
    int64_t end;  // exclusive

    uint16_t& at(int64_t p) const { return px[base + p * step]; }
};

// Fails when the buffer is null or the centre is outside the clip, so such a run is dropped whole
// even if part of it would reach inside. On success with a width of 0 or more, start lies between
// low and the centre, so callers index it without another test.
bool make_axis(const gvm_canvas* cv, uint16_t* px, int32_t x, int32_t y, int32_t orientation, int32_t width, Axis& a) {
    const gvm_clip_box b = gvm_canvas_clip_exclusive(cv);
    if (px == nullptr || x < b.left || x >= b.right || y < b.top || y >= b.bottom) return false;
    const int64_t stride = cv->surface_width;
    if (orientation == GVM_RUN_VERTICAL) {
        a = {px, x, stride, b.top, b.bottom, y, 0, 0};
    } else {
        a = {px, static_cast<int64_t>(y) * stride, 1, b.left, b.right, x, 0, 0};
    }
    // An even width puts its extra position before the centre. With the centre at 10, width 5
    // covers 8 to 12 and width 4 covers 8 to 11. The sums are 64-bit so that a large width cannot
    // overflow.
    const int64_t lo = static_cast<int64_t>(a.c) - (width >> 1);
    const int64_t hi = static_cast<int64_t>(a.c) + ((static_cast<int64_t>(width) + 1) >> 1);
    a.start = std::max<int64_t>(lo, a.low);
    // The exclusive end is held at high - 1, so a filled run stops at position high - 2. A run of
    // width 1 centred on high - 1 therefore comes out empty.
    a.end = std::min<int64_t>(hi, static_cast<int64_t>(a.high) - 1);
    return true;
}

// Outline before a plain run: stops at the edge of the buffer, not at the clip.
void outline_before(const Axis& a, int64_t from, int32_t n, uint16_t pen, uint16_t outline) {
    for (int64_t k = 1; k <= n; ++k) {
        const int64_t p = from - k;
        if (p < 0) break;
        // Pixels already in the pen colour are kept, so the outline of one run does not cut into
        // the body of a neighbouring run drawn earlier.
        if (a.at(p) != pen) a.at(p) = outline;
    }
}

void outline_after(const Axis& a, int64_t from, int32_t n, uint16_t pen, uint16_t outline) {
    for (int64_t k = 1; k <= n; ++k) {
        // The test looks one position past the pixel being written: with high at 100 the last
        // pixel touched is 98, which agrees with the cap that make_axis puts on the run end.
        if (from + k >= a.high) break;
        uint16_t& px = a.at(from + k - 1);
        if (px != pen) px = outline;
    }
}

// Only style 3 varies across the run, by the distance from the centre on either side; the other
// styles are flat pen colour.
uint16_t run_colour(int32_t style, uint16_t pen, int32_t width, int64_t p, int32_t c) {
    if (style != 3) return pen;
    return gvm_gdi_rgb565_shade(pen, width >> 1, static_cast<int32_t>(p > c ? p - c : c - p));
}

// Fills [from, to) and gives the position after it: one further when
// nothing was drawn, where the outline after the run then starts.
int64_t fill_run(const Axis& a, int64_t from, int64_t to, int32_t style, uint16_t pen, int32_t width) {
    int64_t p = from;
    for (; p < to; ++p) a.at(p) = run_colour(style, pen, width, p, a.c);
    // For width 0 at centre 10, start and end are both 10, nothing is filled and 11 is returned.
    // The outline then surrounds the centre pixel without painting it.
    return from >= to ? from + 1 : p;
}

// Draws the antialiased outline ahead of a run, from the run outwards. For n of 3 the first pixel
// mixes inner and side, the second is plain side and the third mixes the background with side. An
// n of 0 or less draws nothing.
void side_before(const Axis& a, int64_t s, int32_t n, uint16_t pen, uint16_t inner, uint16_t side, int32_t t) {
    if (n == 1) {
        // A single outline pixel has no room for separate inner and outer blends, so it mixes the
        // background straight with the inner colour.
        if (s - 1 >= a.low && a.at(s - 1) != pen) a.at(s - 1) = gvm_gdi_rgb565_blend(a.at(s - 1), inner, t);
        return;
    }
    for (int64_t k = 0; k < n; ++k) {
        const int64_t p = s - 1 - k;
        if (p < a.low) break;
        uint16_t& px = a.at(p);
        if (px == pen) continue;
        if (k == 0)
            px = gvm_gdi_rgb565_blend(inner, side, 128 - t);
        else if (k == n - 1)
            px = gvm_gdi_rgb565_blend(px, side, t);
        else
            px = side;
    }
}

// Mirror of side_before with t and 128 - t exchanged. The two weights add up to 128, so what one
// side of the line gains in coverage the other side loses.
void side_after(const Axis& a, int64_t e, int32_t n, uint16_t pen, uint16_t inner, uint16_t side, int32_t t) {
    if (n == 1) {
        if (e < a.high && a.at(e) != pen) a.at(e) = gvm_gdi_rgb565_blend(a.at(e), inner, 128 - t);
        return;
    }
    for (int64_t k = 0; k < n; ++k) {
        const int64_t p = e + k;
        if (p + 1 >= a.high) break;
        uint16_t& px = a.at(p);
        if (px == pen) continue;
        if (k == 0)
            px = gvm_gdi_rgb565_blend(inner, side, t);
        else if (k == n - 1)
            px = gvm_gdi_rgb565_blend(px, side, 128 - t);
        else
            px = side;
    }
}

// Styles 2 and 3 derive the side before the run from the pen colour, and second_side_colour gives
// 0 for the side after it. The other styles use the canvas outline colour on both sides.
uint16_t first_side_colour(const gvm_canvas* c, int32_t style) {
    if (style == 2) return gvm_gdi_rgb565_lighten(c->pen_colour);
    if (style == 3) return gvm_gdi_rgb565_darken(c->pen_colour);
    return c->outline_colour;
}

uint16_t second_side_colour(const gvm_canvas* c, int32_t style) {
    return style == 2 || style == 3 ? 0 : c->outline_colour;
}

// Colour of the run where it meets the outline. For style 3 this is the shade at distance width >>
// 1, the one run_colour gives to the first pixel of an unclipped run, so the blend continues the
// gradient.
uint16_t inner_colour(const gvm_canvas* c, int32_t style, int32_t width) {
    return style == 3 ? gvm_gdi_rgb565_shade(c->pen_colour, width >> 1, width >> 1) : c->pen_colour;
}

// The shaded run with an optional shortening: part 0 keeps the start and
// stops count early, part 1 starts count late and keeps the end, part -1
// is the full run.
void shaded_run(gvm_canvas* c, uint16_t* pixels, int32_t style, int32_t x, int32_t y, int32_t orientation,
                int32_t width, int32_t t, int32_t part, int64_t count) {
    Axis a;
    if (width < 1 || !make_axis(c, pixels, x, y, orientation, width, a)) return;
    const int32_t n = c->outline_width;
    const uint16_t pen = c->pen_colour;
    int64_t from = a.start, to = a.end;
    if (part == 0) to -= count;
    if (part == 1) from += count;
    if (part != 1) {
        if (n < 1) {
            // Without an outline the first pixel is blended with what lies beneath, and from moves
            // past it so that fill_run does not overwrite the blend with solid colour.
            if (a.at(from) != pen) a.at(from) = gvm_gdi_rgb565_blend(a.at(from), pen, t);
            ++from;
        } else {
            // The side colour is stored in the canvas and stays there after the call. A full run
            // in style 2 or 3 leaves outline_colour at 0, so a caller that needs its own outline
            // colour later has to set it again.
            c->outline_colour = first_side_colour(c, style);
            side_before(a, from, n, pen, inner_colour(c, style, width), c->outline_colour, t);
        }
    }
    const int64_t after = fill_run(a, from, to, style, pen, width);
    // Part 0 was cut short before its real end, so it gets no outline or blend there.
    if (part == 0) return;
    if (n > 0) {
        c->outline_colour = second_side_colour(c, style);
        side_after(a, after, n, pen, inner_colour(c, style, width), c->outline_colour, t);
    } else if (to < a.high && to >= a.low) {
        // Blends the pixel just past the run with the complementary weight. A run of width 1 at 10
        // without outline thus touches 10 with t and 11 with 128 - t.
        if (a.at(to) != pen) a.at(to) = gvm_gdi_rgb565_blend(a.at(to), pen, 128 - t);
    }
}

}  // namespace

// Marks a line end by storing the colour less one, for example 0xF7FF for 0xF800.
// gvm_gdi_canvas_stamp_pen looks for that value at its centre and then leaves the disc out. Colour
// 0 is stored as 0 and does not wrap to 0xFFFF.
int gvm_gdi_canvas_tag_pixel(const gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, uint16_t colour) {
    const gvm_clip_box b = gvm_canvas_clip_exclusive(c);
    if (pixels == nullptr || x < b.left || x >= b.right || y < b.top || y >= b.bottom) return 0;
    pixels[static_cast<int64_t>(y) * c->surface_width + x] = colour == 0 ? 0 : static_cast<uint16_t>(colour - 1);
    return 1;
}

// Plain run in flat pen colour, whatever style the line has. Width 0 is accepted here, unlike in
// the part and shaded runs, and draws only the outline pixels.
void gvm_gdi_canvas_run(gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t orientation, int32_t width) {
    Axis a;
    if (!make_axis(c, pixels, x, y, orientation, width, a)) return;
    const int32_t n = c->outline_width;
    if (n > 0) outline_before(a, a.start, n, c->pen_colour, c->outline_colour);
    const int64_t after = fill_run(a, a.start, a.end, 0, c->pen_colour, width);
    if (n > 0) outline_after(a, after, n, c->pen_colour, c->outline_colour);
}

// Draws one half of a run: part 0 keeps the start and stops count pixels early, any other value
// starts count pixels late and keeps the end. Coverage matters only without an outline, because
// the outline is drawn solid here.
void gvm_gdi_canvas_run_part(gvm_canvas* c, uint16_t* pixels, int32_t style, int32_t x, int32_t y, int32_t orientation,
                             int32_t width, int32_t coverage, int32_t part, int64_t count) {
    Axis a;
    if (width < 1 || !make_axis(c, pixels, x, y, orientation, width, a)) return;
    const int32_t n = c->outline_width;
    const uint16_t pen = c->pen_colour;
    if (part == 0) {
        int64_t from = a.start;
        if (n > 0) {
            outline_before(a, from, n, pen, c->outline_colour);
        } else {
            if (a.at(from) != pen) a.at(from) = gvm_gdi_rgb565_blend(a.at(from), pen, coverage);
            // The blended pixel is excluded from the fill, as in shaded_run.
            ++from;
        }
        fill_run(a, from, a.end - count, style, pen, width);
        return;
    }
    const int64_t after = fill_run(a, a.start + count, a.end, style, pen, width);
    if (n > 0) {
        outline_after(a, after, n, pen, c->outline_colour);
    } else if (a.end < a.high && a.end >= a.low) {
        if (a.at(a.end) != pen) a.at(a.end) = gvm_gdi_rgb565_blend(a.at(a.end), pen, 128 - coverage);
    }
}

void gvm_gdi_canvas_run_shaded(gvm_canvas* c, uint16_t* pixels, int32_t style, int32_t x, int32_t y,
                               int32_t orientation, int32_t width, int32_t coverage) {
    shaded_run(c, pixels, style, x, y, orientation, width, coverage, -1, 0);
}

void gvm_gdi_canvas_run_shaded_part(gvm_canvas* c, uint16_t* pixels, int32_t style, int32_t x, int32_t y,
                                    int32_t orientation, int32_t width, int32_t coverage, int32_t part, int64_t count) {
    // Any part other than 0 becomes 1, so this entry cannot reach the full run that -1 selects.
    shaded_run(c, pixels, style, x, y, orientation, width, coverage, part == 0 ? 0 : 1, count);
}

// Stamps a round pen from the distance table in the canvas. Returns 1 when the stamp was drawn or
// the centre is already tagged, and 0 when pixels is null or the disc with its ring exceeds a
// radius of 64.
int gvm_gdi_canvas_stamp_pen(gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t width, int32_t split,
                             int32_t style, int32_t* out_half, uint16_t outline_colour, uint16_t pen_colour,
                             uint16_t keep_colour) {
    if (pixels == nullptr) return 0;
    const gvm_clip_box b = gvm_canvas_clip_exclusive(c);
    const bool centre_in = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
    const int64_t stride = c->surface_width;
    // Even widths drop to the odd width below, so the disc is symmetric about its centre pixel:
    // width 6 becomes 5 with a half width of 2.
    const int32_t w = width - ((width & 1) == 0 ? 1 : 0);
    // Widths below one and past the disc table give no stamp; the half
    // width is still reported as the 8-bit value it was.
    const int32_t half = w < 1 ? 255 : (w >> 1);
    if (out_half != nullptr) *out_half = half & 0xFF;
    if (centre_in) {
        const uint16_t p = pixels[y * stride + x];
        // The end is tagged with the pen or the keep colour, so the disc is left out. out_half has
        // already been written by then.
        if (p == static_cast<uint16_t>(pen_colour - 1) || p == static_cast<uint16_t>(keep_colour - 1)) return 1;
    }
    const int32_t n = c->outline_width;
    const int64_t ring = static_cast<int64_t>(half) + n;
    if (ring > 64) return 0;
    const int32_t R = static_cast<int32_t>(ring);
    // Table cell 64, 64 lies on the centre, so cell j maps to column x + j - 64. The low limits
    // stop at pixel 0 and the high limits at the clip: x 95 with a right bound of 100 gives j up
    // to 68, column 99. The cap of 127 matters when R is 64.
    const int64_t col0 = std::max<int64_t>(64 - R, 64 - static_cast<int64_t>(x));
    const int64_t col1 = std::min<int64_t>({64 + R, static_cast<int64_t>(b.right) - x + 63, 127});
    const int64_t row0 = std::max<int64_t>(64 - R, 64 - static_cast<int64_t>(y));
    const int64_t row1 = std::min<int64_t>({64 + R, static_cast<int64_t>(b.bottom) - y + 63, 127});
    // The loop skips table values below 1, so with a half width of 0 no cell would receive the pen
    // colour. The centre is painted here instead.
    if (half == 0 && centre_in)
        pixels[y * stride + x] = style == 3 ? gvm_gdi_rgb565_shade(pen_colour, (w + 1) >> 1, 1) : pen_colour;
    const uint16_t light = gvm_gdi_rgb565_lighten(pen_colour), dark = gvm_gdi_rgb565_darken(pen_colour);
    for (int64_t i = row0; i <= row1; ++i) {
        for (int64_t j = col0; j <= col1; ++j) {
            const int32_t v = c->disc[i][j];
            if (v < 1 || v > R) continue;
            uint16_t& px = pixels[(y + i - 64) * stride + (x + j - 64)];
            // Values up to half are the pen body and the rest up to R are the ring. With half 2
            // and an outline of 3, values 1 and 2 are pen, 3 mixes side and pen, 4 is plain side
            // and 5 mixes side with the background.
            if (v <= half) {
                if (style == 3)
                    px = gvm_gdi_rgb565_shade(pen_colour, (w + 1) >> 1, v);
                else if (px != keep_colour)
                    px = pen_colour;
                continue;
            }
            uint16_t colour = outline_colour;
            if (style >= 1 && style <= 3) {
                // A split of 0 divides the ring into left and right, any other value into top and
                // bottom. The centre column or row belongs to the first side, and the colours
                // match those the shaded runs use.
                const bool first = split == 0 ? j <= 64 : i <= 64;
                uint16_t side = outline_colour;
                if (style == 2) side = first ? light : 0;
                if (style == 3) side = first ? dark : 0;
                if (v == half + 1)
                    colour = gvm_gdi_rgb565_blend(side, pen_colour, 64);
                else if (v == R)
                    colour = gvm_gdi_rgb565_blend(px, side, 32);
                else
                    colour = side;
            }
            // A one pixel ring is both innermost and outermost, so style 3 replaces the colour
            // chosen above with a mix of background and pen.
            if (n == 1 && style == 3) colour = gvm_gdi_rgb565_blend(px, pen_colour, 32);
            // The ring yields to pixels in the pen or keep colour, which keeps a line body already
            // drawn under the stamp whole.
            if (px != pen_colour && px != keep_colour) px = colour;
        }
    }
    return 1;
}
