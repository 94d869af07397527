// One-way arrow heads along road segments and dash-patterned segments
// whose phase carries over from one segment to the next.
#include "engine/base/raster/line_raster.h"

#include "engine/base/raster/gdi.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Width of an arrow on row y, clamped to the 1024 table rows. Choice 1 takes the row's own width
// in perspective and w otherwise; other choices scale w by a factor in sixteenths, rounded: factor
// 24 and w 10 give (240 + 8) >> 4 = 15.
int32_t arrow_width(const gvm_canvas* c, int32_t w, int64_t y, int32_t choice) {
    const int32_t row = static_cast<int32_t>(std::clamp<int64_t>(y, 0, 1023));
    if (choice == 1) return c->perspective ? c->row_widths[row] : w;
    return static_cast<int32_t>((static_cast<int64_t>(c->perspective_width_factors[row]) * w + 8) >> 4);
}

// The head is twice as long as wide. In perspective a head narrower than 5 is dropped here,
// because gvm_gdi_arrow_head_points would otherwise enlarge it to 5 by 10.
void arrow_at(const gvm_canvas* c, int t, int32_t w, int64_t x, int64_t y, int32_t choice, int32_t s, int32_t co) {
    const int32_t a = arrow_width(c, w, y, choice);
    if (c->perspective && a < 5) return;
    gvm_gdi_draw_arrow_head(static_cast<int32_t>(x), static_cast<int32_t>(y), a, 2 * a, s, co, t);
}

// Kind 1 draws in phases 0 and 2, its phases 3 and 4 being gaps; the other kinds draw in both
// phases 0 and 1. The entry is set only when the result is true.
bool phase_draws(const gvm_dash_pattern* p, uint32_t phase, const gvm_dash_entry** entry) {
    if (p->kind == 1) {
        if (phase != 0 && phase != 2) return false;
    } else if (phase > 1) {
        return false;
    }
    *entry = &p->entries[phase];
    return true;
}

// Position in the dash pattern: k steps are done of a phase that ends once k exceeds L, so a phase
// entered at k = 0 lasts L + 1 steps. The phase itself belongs to the caller, which is how it
// carries over to the next segment.
struct DashWalk {
    gvm_canvas* c;
    uint16_t* px;
    const gvm_dash_pattern* pattern;
    uint32_t* phase;
    int32_t anti_alias;
    int64_t k = 0;
    int64_t L = 0;

    // Moves the pattern on by `count` steps that draw nothing.
    void skip(int64_t count) {
        bool at_phase_start = false;
        while (count > 0) {
            // Steps left in this phase, at least 1, because step() also spends one step on a phase
            // before testing its length.
            const int64_t left = std::max<int64_t>(L - k + 1, 1);
            if (count < left) {
                k += count;
                return;
            }
            count -= left;
            k = 0;
            const uint32_t before = *phase;
            L = gvm_gdi_dash_pattern_next(pattern, phase);
            // An unknown phase or kind yields length 0 and stays put, so further steps would
            // change nothing and the loop can stop.
            if (L == 0 && *phase == before) return;  // a phase that never changes
            if (!at_phase_start) {
                at_phase_start = true;
                // At a phase start, whole cycles lead back to the same state, so only the
                // remainder is walked. With lengths 5 and 3 a cycle is 6 + 4 = 10 steps, and 1003
                // steps shrink to 3. Once is enough, as the remainder is below one cycle.
                const int64_t cycle = cycle_length();
                if (cycle > 0) count %= cycle;
            }
        }
    }

    // Sums the phases in use, each one step longer than its stored length; kind 1 never visits
    // entry 1.
    int64_t cycle_length() const {
        const gvm_dash_entry* e = pattern->entries;
        if (pattern->kind == 1) return e[0].length + e[3].length + e[2].length + e[4].length + 4LL;
        return e[0].length + e[1].length + 2LL;
    }

    void step(int32_t x, int32_t y, int32_t orientation, int32_t coverage) {
        const gvm_dash_entry* e = nullptr;
        if (phase_draws(pattern, *phase, &e)) {
            // The run functions take their colours from the canvas, so the entry's colours are
            // swapped in for one run and the canvas pen is put back afterwards.
            const uint16_t pen = c->pen_colour, outline = c->outline_colour;
            c->pen_colour = e->pen_colour;
            c->outline_colour = e->outline_colour;
            if (anti_alias)
                gvm_gdi_canvas_run_shaded(c, px, 1, x, y, orientation, c->pen_width, coverage);
            else
                gvm_gdi_canvas_run(c, px, x, y, orientation, c->pen_width);
            c->pen_colour = pen;
            c->outline_colour = outline;
        }
        if (++k > L) {
            k = 0;
            L = gvm_gdi_dash_pattern_next(pattern, phase);
        }
    }
};

// Stamps an end cap in the colour of the dash at that end and hands over the other dash's colour
// as the one to keep. Both caps use the outline colour of entry 0.
void dash_cap(gvm_canvas* c, uint16_t* px, const gvm_dash_pattern* p, int32_t x, int32_t y, uint32_t phase,
              int32_t split, int32_t style) {
    const uint16_t pen0 = p->entries[0].pen_colour, pen1 = p->entries[1].pen_colour;
    const uint16_t pen = phase != 0 ? pen1 : pen0, keep = phase != 0 ? pen0 : pen1;
    int32_t half = 0;
    gvm_gdi_canvas_stamp_pen(c, px, x, y, c->pen_width, split, style, &half, p->entries[0].outline_colour, pen, keep);
    if (half >= 3) gvm_gdi_canvas_tag_pixel(c, px, x, y, pen);
}

}  // namespace

int gvm_gdi_segment_direction(const gvm_canvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* out_sine,
                              int32_t* out_cosine) {
    const int64_t dx = std::llabs(static_cast<int64_t>(x1) - x0), dy = std::llabs(static_cast<int64_t>(y1) - y0);
    // Sine and cosine are in 1/1024 units. A segment with no x extent, even one of zero length,
    // keeps this default and so points towards larger y unless y1 < y0.
    int32_t s = 1024, co = 0;
    if (dx != 0) gvm_gdi_angle_sin_cos(c, dy, dx, &s, &co);
    // The lookup works on absolute differences, so the signs are restored from the real direction
    // here.
    if (x1 < x0) co = -co;
    if (y1 < y0) s = -s;
    *out_sine = s;
    *out_cosine = co;
    return 1;
}

void gvm_gdi_arrow_head_points(int32_t x, int32_t y, int32_t w, int32_t length, int32_t s, int32_t co,
                               gvm_screen_point out[5]) {
    int64_t W = w, L = length;
    if (W < 5) {
        W = 5;
        L = 10;
    }
    // The bias for positive products and the flooring shift for negative ones both round away from
    // zero, so opposite headings give mirrored heads. At (100, 50), width 8, length 16, s = 0 and
    // co = 1024, the tip is (116, 50), the corners (100, 54) and (100, 46), and the notch (104,
    // 50).
    const int64_t tx = (L * co + (co >= 1 ? 1023 : 0)) >> 10;
    const int64_t ty = (L * s + (s >= 1 ? 1023 : 0)) >> 10;
    const int64_t fx = x - ((W * s + (s >= 1 ? 2046 : 0)) >> 11);
    const int64_t fy = y + ((W * co + (co >= 1 ? 2046 : 0)) >> 11);
    auto pt = [](int64_t px, int64_t py) {
        return gvm_screen_point{static_cast<int32_t>(std::clamp<int64_t>(px, INT32_MIN, INT32_MAX)),
                                static_cast<int32_t>(std::clamp<int64_t>(py, INT32_MIN, INT32_MAX))};
    };
    out[0] = pt(x + tx, y + ty);
    out[1] = pt(fx, fy);
    out[2] = pt(x + ((tx + 2) >> 2), y + ((ty + 2) >> 2));
    out[3] = pt(2LL * x - fx, 2LL * y - fy);
    out[4] = out[0];
}

void gvm_gdi_draw_arrow_head(int32_t x, int32_t y, int32_t width, int32_t length, int32_t sine, int32_t cosine,
                             int slot) {
    gvm_screen_point p[5];
    gvm_gdi_arrow_head_points(x, y, width, length, sine, cosine, p);
    int32_t flat[10];
    for (int i = 0; i < 5; ++i) {
        flat[2 * i] = p[i].x;
        flat[2 * i + 1] = p[i].y;
    }
    gvm_gdi_draw_polygon(flat, 5, slot);
}

// Places heads about 120 pixels apart, the first half a spacing from the start and none within 60
// of the end on the major axis. A vertical segment of 121 pixels gets one arrow, one of 120 none.
// Returns 0 when the direction, the width or a flat segment's perspective width rules arrows out,
// else 1, even if nothing was drawn.
int gvm_gdi_draw_oneway_arrows(const gvm_canvas* c, int t, int32_t w, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                               int32_t direction, int32_t choice) {
    if (direction != 1 && direction != 2) return 0;
    if (w < 5) return 0;
    // Direction 2 is handled by swapping the ends, so everything below runs from start to end.
    if (direction == 2) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t Dx = static_cast<int64_t>(x1) - x0, Dy = static_cast<int64_t>(y1) - y0;
    int32_t s = 0, co = 0;
    gvm_gdi_segment_direction(c, x0, y0, x1, y1, &s, &co);
    const int64_t adx = std::llabs(Dx), ady = std::llabs(Dy);
    int32_t flat_width = 0;
    // A nearly horizontal segment stays on about one row, so one width, taken at y0, serves all
    // its arrows.
    if (ady < 2) {
        flat_width = arrow_width(c, w, y0, choice);
        if (c->perspective && flat_width < 5) return 0;
    }
    // Arrows are placed only where they can reach the slot: a segment far
    // off the surface is not walked arrow by arrow.
    const gvm_gdi_surface_slot* slot = gvm_gdi_drawable_slot(t);
    if (slot == nullptr) return 1;
    // 255 is the largest value a byte of either width table can hold, so this bounds the width on
    // every row; the margin then covers a head's length of twice that.
    const int64_t widest = choice == 1 ? (c->perspective ? 255 : w) : (255LL * w + 8) >> 4;
    const int64_t margin = std::min<int64_t>(2 * widest + 2, 1 << 16);
    const bool along_y = ady >= 2 && (adx < 2 || ady >= adx);
    const int64_t lo = -margin, hi = (along_y ? slot->height : slot->width) + margin;
    // Arrow i sits at start + i x step along the major axis while `more`.
    auto place = [&](int64_t start, int64_t step, auto more, auto draw) {
        int64_t i = 0;
        // Rounds up to the first arrow at or past the near edge: start -1000, step 120 and lo -50
        // give i = 1069 / 120 = 8, which is position -40.
        if (step > 0 && start < lo) i = (lo - start + step - 1) / step;
        if (step < 0 && start > hi) i = (start - hi - step - 1) / -step;
        for (;; ++i) {
            const int64_t u = start + i * step;
            if ((step > 0 && u > hi) || (step < 0 && u < lo) || !more(u)) break;
            draw(u);
        }
    };
    if (ady >= 2 && adx >= 2) {
        // The 120 pixel spacing projected on the major axis; at 45 degrees, with a sine of 724, it
        // is 84.
        const int64_t q = ((along_y ? s : co) * 120LL) >> 10;
        const int64_t u0 = along_y ? y0 : x0, u1 = along_y ? y1 : x1;
        const int64_t v0 = along_y ? x0 : y0, Du = along_y ? Dy : Dx, Dv = along_y ? Dx : Dy;
        place(
            u0 + (q >> 1), q, [&](int64_t u) { return u1 >= u0 ? u < u1 - 60 : u > u1 + 60; },
            [&](int64_t u) {
                // Computed afresh from the start for each arrow, so rounding does not add up; the
                // product of two 33-bit differences needs more than 64 bits.
                const int64_t v = v0 + static_cast<int64_t>(static_cast<__int128>(u - u0) * Dv / Du);
                arrow_at(c, t, w, along_y ? v : u, along_y ? u : v, choice, s, co);
            });
    } else if (ady >= 2) {
        const int64_t step = y1 > y0 ? 120 : -120;
        place(
            y0 + step / 2, step, [&](int64_t y) { return y1 > y0 ? y < y1 - 60LL : y > y1 + 60LL; },
            [&](int64_t y) { arrow_at(c, t, w, x0, y, choice, s, co); });
    } else {
        const int64_t step = x1 <= x0 ? -120 : 120;
        place(
            x0 + step / 2, step, [&](int64_t x) { return x1 <= x0 ? x > x1 + 60LL : x < x1 - 60LL; },
            [&](int64_t x) {
                gvm_gdi_draw_arrow_head(static_cast<int32_t>(x), y0, flat_width, 2 * flat_width, s, co, t);
            });
    }
    return 1;
}

// Moves to the next phase and returns its length. Kind 1 runs 0, 3, 2, 4 and back to 0, the others
// alternate between 0 and 1. An unknown phase or kind returns 0 and leaves the phase alone.
int32_t gvm_gdi_dash_pattern_next(const gvm_dash_pattern* p, uint32_t* phase) {
    static constexpr uint32_t k_next2[2] = {1, 0};
    if (p->kind == 0 || p->kind == 2) {
        if (*phase > 1) return 0;
        *phase = k_next2[*phase];
        return p->entries[*phase].length;
    }
    if (p->kind == 1) {
        uint32_t next;
        switch (*phase) {
            case 0:
                next = 3;
                break;
            case 3:
                next = 2;
                break;
            case 2:
                next = 4;
                break;
            case 4:
                next = 0;
                break;
            default:
                return 0;
        }
        *phase = next;
        return p->entries[next].length;
    }
    return 0;
}

// Advances the pattern by exactly du steps, the longer extent, whether they are visible or not.
// Steps count from 1, so the start pixel is left to the previous segment or the cap. A null
// argument returns remaining with nothing changed.
int32_t gvm_gdi_canvas_draw_patterned_segment(gvm_canvas* c, uint16_t* pixels, int32_t x0, int32_t y0, int32_t x1,
                                              int32_t y1, int32_t anti_alias, const gvm_dash_pattern* pattern,
                                              int32_t remaining, uint32_t* phase) {
    if (pixels == nullptr || pattern == nullptr || phase == nullptr) return remaining;
    // Saved now because the walk overwrites the phase and the start cap needs the old one.
    const uint32_t first_phase = *phase;
    DashWalk walk{c, pixels, pattern, phase, anti_alias};
    walk.L = remaining;
    const int64_t Dx = static_cast<int64_t>(x1) - x0, Dy = static_cast<int64_t>(y1) - y0;
    const int64_t adx = std::llabs(Dx), ady = std::llabs(Dy);
    const int32_t sigma = Dx * Dy < 0 ? -1 : 1;
    const int32_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    const bool steep = ady > adx && adx > 0;
    const bool shallow = adx >= ady && ady > 0;
    // Only steps whose pixel lies within the clip rows (steep, vertical) or
    // columns (shallow, horizontal) can draw; the others only move the
    // pattern on, so a segment reaching far off the surface costs no more
    // than its visible part.
    const gvm_clip_box box = gvm_canvas_clip_exclusive(c);
    const bool major_y = steep || (adx == 0 && ady != 0);
    const int64_t du = major_y ? ady : adx, dv = major_y ? adx : ady;
    const int su = major_y ? sy : sx, sv = major_y ? sx : sy;
    const int64_t u0 = major_y ? y0 : x0, v0 = major_y ? x0 : y0;
    const int64_t lo = major_y ? box.top : box.left, hi = (major_y ? box.bottom : box.right) - 1;
    // First and last step inside the clip range. With columns 0 to 99, x0 = -50 and x1 = 200, kf
    // is 50 and kl 149: 49 steps are skipped, 100 walked and 101 skipped. An empty clip box or a
    // zero-length segment gives kf > kl.
    int64_t kf = su > 0 ? lo - u0 : u0 - hi, kl = su > 0 ? hi - u0 : u0 - lo;
    kf = std::max<int64_t>(kf, 1);
    kl = std::min<int64_t>(kl, du);
    if (kf > kl) {
        walk.skip(du);
    } else {
        walk.skip(kf - 1);
        const int32_t orient = major_y ? GVM_RUN_HORIZONTAL : GVM_RUN_VERTICAL;
        const bool slanted = steep || shallow;
        // Bresenham state after j = kf - 1 steps: the error stays within
        // [2dv - 2du, 2dv), which fixes the number of minor steps taken.
        const int64_t j = kf - 1;
        // With du = 10, dv = 4 and j = 3, m = (10 + 24) / 20 = 1 and the error is -2 + 24 - 20 =
        // 2, just as three single steps would leave it.
        const __int128 e0 = 2 * static_cast<__int128>(dv) - du, floor_e = 2 * static_cast<__int128>(dv) - 2 * du;
        const int64_t m =
            slanted ? static_cast<int64_t>((e0 + 2 * static_cast<__int128>(dv) * j - floor_e) / (2 * du)) : 0;
        int64_t err =
            slanted ? static_cast<int64_t>(e0 + 2 * static_cast<__int128>(dv) * j - 2 * static_cast<__int128>(du) * m)
                    : 0;
        int64_t v = v0 + sv * m, n = sv * m;
        // Exact minor advance per step in 1/1024 pixel, compared with the whole steps n to get the
        // edge coverage.
        const int64_t inc = slanted ? dv * 1024 / du : 0;
        int64_t f = static_cast<int64_t>(std::min<__int128>(static_cast<__int128>(inc) * j, INT32_MAX));
        for (int64_t k = kf; k <= kl; ++k) {
            const int64_t u = u0 + su * k;
            int32_t cov = 0;
            if (slanted) {
                if (err >= 0) {
                    v += sv;
                    err += 2 * (dv - du);
                    n += sv;
                } else {
                    err += 2 * dv;
                }
                if (anti_alias) {
                    f = std::min<int64_t>(f + inc, INT32_MAX);
                    cov = gvm_gdi_edge_coverage(
                        static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN / 2048, INT32_MAX / 2048)),
                        static_cast<int32_t>(f), sigma);
                }
            }
            walk.step(static_cast<int32_t>(major_y ? v : u), static_cast<int32_t>(major_y ? u : v), orient, cov);
        }
        walk.skip(du - kl);
    }
    // Caps go on after the runs. The end cap uses the phase the walk stopped in, which is already
    // the next dash's if the last step used up the old one.
    if (pattern->kind == 0) {
        const int32_t split = (steep || adx == 0) ? 0 : 1;
        dash_cap(c, pixels, pattern, x0, y0, first_phase, split, anti_alias);
        dash_cap(c, pixels, pattern, x1, y1, *phase, split, anti_alias);
    }
    // Passed back as remaining with the same phase, this resumes the dash exactly: L = 7 and k = 3
    // return 4, and both states have five steps left.
    return static_cast<int32_t>(walk.L - walk.k);
}
