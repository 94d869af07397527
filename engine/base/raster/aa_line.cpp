// One-pixel anti-aliased (Wu) lines and the anti-aliased polygon edge walker
// that records each row's span for the span flush.
#include "engine/base/raster/aa_raster.h"

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The canvas, its pixel buffer and the inclusive clip box, handed together to the edge walkers.
// at() does no range check, so callers test in() or the box first. The row offset is formed in 64
// bits, so y times the surface width cannot overflow.
struct Pix {
    const gvm_canvas* c;
    uint16_t* px;
    gvm_clip_box b;  // inclusive
    uint16_t& at(int32_t x, int32_t y) const { return px[static_cast<int64_t>(y) * c->surface_width + x]; }
    bool in(int32_t x, int32_t y) const { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; }
};

// Line body has two values: F itself, and F - 2, which gvm_gdi_brush_stamp leaves at a brush
// centre. Both must count, or edges would blend over a marked centre.
bool body(uint16_t p, uint16_t F) { return p == F || p == static_cast<uint16_t>(F - 2); }

int16_t to_i16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Fraction step of a Wu walk: f stays the fractional part of the exact
// minor position, m its whole part.
void wu_step(int32_t& f, int32_t g, int32_t& m) {
    // One correction is enough because |g| is at most 1024 and f starts within 0..1023. With f =
    // 1000 and g = 100 the sum 1100 becomes 76 and m goes up; with f = 50 and g = -100 the sum -50
    // becomes 974 and m goes down.
    f += g;
    if (f >= 1024) {
        f -= 1024;
        ++m;
    } else if (f < 0) {
        f += 1024;
        --m;
    }
}

void thin_line(const gvm_canvas* c, int32_t ax, int32_t ay, int32_t bx, int32_t by, uint16_t F, uint16_t* pixels,
               bool guarded) {
    if (pixels == nullptr) return;
    const Pix P{c, pixels, gvm_canvas_clip_inclusive(c)};
    // The walks below step one pixel at a time; a line reaching far beyond
    // the 16-bit screen range is cut to the clip rectangle first.
    const auto far = [](int32_t v) { return v < INT16_MIN || v > INT16_MAX; };
    if (far(ax) || far(ay) || far(bx) || far(by)) {
        if (P.b.left > P.b.right || P.b.top > P.b.bottom) return;
        if (!gvm_geo_clip_segment(&ax, &ay, &bx, &by, P.b.left, P.b.top, P.b.right, P.b.bottom)) return;
    }
    // Tested after the cut, because clipping can leave two equal coordinates. It also keeps both
    // deltas non-zero for the divisions below.
    if (ax == bx || ay == by) {
        gvm_gdi_canvas_axis_line(c, ax, ay, bx, by, F, pixels);
        return;
    }
    const int32_t dx = bx - ax, dy = by - ay;
    auto pair = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t f) {
        if (guarded) {
            // Guarded mode takes both references unchecked, so the two walks call it only when
            // both pixels are inside the clip box. If either pixel already holds line body, the
            // whole pair is left as it is.
            uint16_t &p0 = P.at(x0, y0), &p1 = P.at(x1, y1);
            if (body(p0, F) || body(p1, F)) return;
            p0 = gvm_gdi_aa_blend(F, p0, 1024 - f);
            p1 = gvm_gdi_aa_blend(F, p1, f);
            return;
        }
        // Each pixel is tested by itself, so a line running along the clip border still draws the
        // half that is inside.
        if (P.in(x0, y0)) P.at(x0, y0) = gvm_gdi_aa_blend(F, P.at(x0, y0), 1024 - f);
        if (P.in(x1, y1)) P.at(x1, y1) = gvm_gdi_aa_blend(F, P.at(x1, y1), f);
    };
    if (std::abs(dx) < std::abs(dy)) {
        int32_t x = ay < by ? ax : bx, y = std::min(ay, by);
        const int32_t y_end = std::max(ay, by);
        // Slope in 1/1024 pixel per row, positive when x grows downwards. From (0,0) to (3,10) g
        // is 3072 / 10 = 307; at row 4 the sum 1228 has become x = 1 and f = 204, so column 1 gets
        // weight 820 and column 2 gets 204.
        const int32_t g = (std::abs(dx) * 1024 / std::abs(dy)) * ((dx > 0) == (dy > 0) ? 1 : -1);
        int32_t f = 0;
        for (; y <= y_end; ++y) {
            // Rows outside the clip box are not drawn but still step f and x, so the line enters
            // the box at the right position.
            if (y >= P.b.top && y <= P.b.bottom) {
                if (!guarded || (x >= P.b.left && x + 1 <= P.b.right)) pair(x, y, x + 1, y, f);
            }
            wu_step(f, g, x);
        }
        return;
    }
    int32_t y = ax < bx ? ay : by, x = std::min(ax, bx);
    const int32_t x_end = std::max(ax, bx);
    const int32_t g = (std::abs(dy) * 1024 / std::abs(dx)) * ((dx > 0) == (dy > 0) ? 1 : -1);
    int32_t f = 0;
    for (; x <= x_end; ++x) {
        // y moves one way only, so once it has left the box on the far side nothing more can show.
        // Unguarded upward lines go on one row longer, because at y = top - 1 the lower pixel of
        // the pair is still visible.
        if (guarded ? ((g > 0 && y > P.b.bottom) || (g < 0 && y < P.b.top))
                    : ((g > 0 && y > P.b.bottom) || (g < 0 && y + 1 < P.b.top)))
            break;
        if (x >= P.b.left && x <= P.b.right) {
            if (!guarded || (y >= P.b.top && y + 1 <= P.b.bottom)) pair(x, y, x, y + 1, f);
        }
        wu_step(f, g, y);
    }
}

// The pair of an anti-aliased polygon edge: p0 before p1 along the minor
// axis; the outer pixel is the one outside the polygon.
void edge_pair(uint16_t& p0, uint16_t& p1, bool outer_first, int32_t n, int32_t f, uint16_t O, uint16_t F) {
    // The low bit marks an edge pixel for gvm_gdi_span_flush, which keeps the colour of a marked
    // pixel where it would otherwise write the pen. Beside existing body the pair is not blended
    // again; the pixel that is not body is just marked.
    if (body(p0, F) || body(p1, F)) {
        if (!body(p0, F)) p0 |= 1;
        if (!body(p1, F)) p1 |= 1;
        return;
    }
    if (outer_first) {
        // With an outline, the outer pixel mixes the outline with what is already there and the
        // inner one mixes it with the pen. Without one, only the outer pixel is blended, and the
        // inner one is left for the span fill.
        if (n > 0) {
            p0 = gvm_gdi_aa_blend(O, p0, 1024 - f);
            p1 = gvm_gdi_aa_blend(O, F, f);
        } else {
            p0 = gvm_gdi_aa_blend(F, p0, 1024 - f);
        }
    } else {
        if (n > 0) {
            p0 = gvm_gdi_aa_blend(O, F, 1024 - f);
            p1 = gvm_gdi_aa_blend(O, p1, f);
        } else {
            p1 = gvm_gdi_aa_blend(F, p1, f);
        }
    }
}

void axis_edge(const Pix& P, gvm_point_record* a, gvm_point_record* b, int32_t s, int32_t aa, uint16_t O, uint16_t F,
               gvm_span_table* spans) {
    const int32_t n = P.c->outline_width;
    auto paint = [&](int32_t x, int32_t y) {
        uint16_t& p = P.at(x, y);
        if (n >= 1) {
            if (!body(p, F)) p = O | 1;
        } else {
            p = F | 1;
        }
    };
    // A horizontal edge records no span: the edges that meet it supply the ends of its row. A
    // vertical edge records its rows even when x is outside the clip box, as the flush clamps x
    // later.
    if (a->y == b->y) {
        const int32_t y = a->y;
        if (aa != 1 || y < P.b.top || y > P.b.bottom) return;
        for (int32_t x = std::max<int32_t>(std::min(a->x, b->x), P.b.left); x <= std::max(a->x, b->x) && x <= P.b.right;
             ++x)
            paint(x, y);
        return;
    }
    const int32_t x = a->x;
    for (int32_t y = std::max<int32_t>(std::min(a->y, b->y), P.b.top); y <= std::max(a->y, b->y) && y <= P.b.bottom;
         ++y) {
        if (aa == 1 && x >= P.b.left && x <= P.b.right) paint(x, y);
        gvm_gdi_span_record(x, y, s, a, b, spans);
    }
}

// Paints nothing and only records where the edge crosses each row, which is all an edge without
// anti-aliasing contributes.
void bresenham_spans(const Pix& P, gvm_point_record* a, gvm_point_record* b, int32_t s, gvm_span_table* spans) {
    const int32_t dx = std::abs(b->x - a->x), dy = std::abs(b->y - a->y);
    if (dx < dy) {
        const gvm_point_record* up = a->y < b->y ? a : b;
        const gvm_point_record* lo = a->y < b->y ? b : a;
        const int32_t sx = lo->x > up->x ? 1 : -1;
        int32_t x = up->x, err = 2 * dx - dy;
        for (int32_t y = up->y; y <= lo->y && y <= P.b.bottom; ++y) {
            gvm_gdi_span_record(x, y, s, a, b, spans);
            if (err >= 0) {
                x += sx;
                err += 2 * (dx - dy);
            } else {
                err += 2 * dx;
            }
        }
        return;
    }
    const gvm_point_record* l = a->x < b->x ? a : b;
    const gvm_point_record* r = a->x < b->x ? b : a;
    const int32_t sy = r->y > l->y ? 1 : -1;
    int32_t y = l->y, prev = y, err = 2 * dy - dx;
    for (int32_t x = l->x; x <= r->x; ++x) {
        if ((sy > 0 && y > P.b.bottom) || (sy < 0 && y < P.b.top)) break;
        // A shallow edge covers several columns per row, and the span needs the outermost one: the
        // first for a left edge, the last for a right edge. From (0,0) to (4,2) the rows hold
        // columns 0, 1..2 and 3..4, so side 1 records 0, 1, 3 and the other side records 0, 2, 4.
        if (s == 1) {
            if (x == l->x || y != prev) gvm_gdi_span_record(x, y, s, a, b, spans);
        } else {
            if (y != prev) gvm_gdi_span_record(x - 1, prev, s, a, b, spans);
            if (x == r->x) gvm_gdi_span_record(x, y, s, a, b, spans);
        }
        prev = y;
        if (err >= 0) {
            y += sy;
            err += 2 * (dy - dx);
        } else {
            err += 2 * dy;
        }
    }
}

void aa_steep_edge(const Pix& P, gvm_point_record* a, gvm_point_record* b, int32_t s, uint16_t O, uint16_t F,
                   gvm_span_table* spans) {
    const int32_t n = P.c->outline_width;
    const int32_t dx = b->x - a->x, dy = b->y - a->y;
    const gvm_point_record* up = a->y < b->y ? a : b;
    const gvm_point_record* lo = a->y < b->y ? b : a;
    const int32_t g = (std::abs(dx) * 1024 / std::abs(dy)) * ((dx > 0) == (dy > 0) ? 1 : -1);
    int32_t x = up->x, f = 0;
    for (int32_t y = up->y; y <= lo->y; ++y) {
        if (y >= P.b.top && y <= P.b.bottom && x >= P.b.left && x + 1 <= P.b.right)
            edge_pair(P.at(x, y), P.at(x + 1, y), s == 1, n, f, O, F);
        // The span reaches out to the outer pixel, x on the left and x + 1 on the right. It is
        // recorded even when the pair is clipped, because the flush needs both ends of a row to
        // fill its visible part.
        gvm_gdi_span_record(s == 1 ? x : x + 1, y, s, a, b, spans);
        wu_step(f, g, x);
    }
}

void aa_shallow_edge(const Pix& P, gvm_point_record* a, gvm_point_record* b, int32_t s, uint16_t O, uint16_t F,
                     gvm_span_table* spans) {
    const int32_t n = P.c->outline_width;
    const int32_t dx = b->x - a->x, dy = b->y - a->y;
    const gvm_point_record* l = a->x < b->x ? a : b;
    const gvm_point_record* r = a->x < b->x ? b : a;
    const int32_t g = (std::abs(dy) * 1024 / std::abs(dx)) * ((dx > 0) == (dy > 0) ? 1 : -1);
    // Tells whether the lower pixel of the pair is the outer one. A left edge that falls to the
    // right has the polygon above it, and so does a right edge that climbs to the right; in both
    // cases the pixel below is outside.
    const bool outer_p1 = (s == 1 && g > 0) || (s == 0 && g < 0);
    int32_t y = l->y, f = 0, last = l->y;
    bool new_row = true;
    for (int32_t x = l->x; x <= r->x; ++x) {
        if ((g > 0 && y > P.b.bottom) || (g < 0 && y < P.b.top)) break;
        if (x >= P.b.left && x <= P.b.right && y >= P.b.top && y + 1 <= P.b.bottom)
            edge_pair(P.at(x, y), P.at(x, y + 1), !outer_p1, n, f, O, F);
        if (s == 0) {
            // The pair covers rows y and y + 1, so a step finishes one row, and x - 1 is its last
            // column. Climbing, that is the lower row, last + 1; falling, it is the upper row,
            // last. The final column closes both rows still open.
            if (y != last) {
                gvm_gdi_span_record(x - 1, g <= 0 ? last + 1 : last, s, a, b, spans);
                last = y;
            }
            if (x == r->x) {
                gvm_gdi_span_record(x, y, s, a, b, spans);
                gvm_gdi_span_record(x, y + 1, s, a, b, spans);
            }
        } else if (new_row) {
            // On the left side a row counts from the column where the pair first enters it: y when
            // climbing, y + 1 when falling. The first column opens the other row of the pair as
            // well.
            const bool first = x == l->x;
            if (g <= 0) {
                if (first) gvm_gdi_span_record(x, y + 1, s, a, b, spans);
                gvm_gdi_span_record(x, y, s, a, b, spans);
            } else {
                if (first) gvm_gdi_span_record(x, y, s, a, b, spans);
                gvm_gdi_span_record(x, y + 1, s, a, b, spans);
            }
        }
        const int32_t before = y;
        wu_step(f, g, y);
        new_row = y != before;
    }
}

}  // namespace

void gvm_gdi_canvas_axis_line(const gvm_canvas* c, int32_t ax, int32_t ay, int32_t bx, int32_t by, uint16_t colour,
                              uint16_t* pixels) {
    if (pixels == nullptr) return;
    const Pix P{c, pixels, gvm_canvas_clip_inclusive(c)};
    // Any line with ay != by is drawn as a column at ax and bx is ignored, so callers must pass an
    // axis-aligned line. The 64-bit counters let the loops end even at the top of the 32-bit
    // range.
    if (ay == by) {
        if (ay < P.b.top || ay > P.b.bottom) return;
        for (int64_t x = std::max(std::min(ax, bx), P.b.left); x <= std::max(ax, bx) && x <= P.b.right; ++x)
            P.at(static_cast<int32_t>(x), ay) = colour;
        return;
    }
    if (ax < P.b.left || ax > P.b.right) return;
    for (int64_t y = std::max(std::min(ay, by), P.b.top); y <= std::max(ay, by) && y <= P.b.bottom; ++y)
        P.at(ax, static_cast<int32_t>(y)) = colour;
}

void gvm_gdi_aa_line_guarded(const gvm_canvas* c, int32_t ax, int32_t ay, int32_t bx, int32_t by, uint16_t colour,
                             uint16_t outline_colour, uint16_t* pixels) {
    (void)outline_colour;
    thin_line(c, ax, ay, bx, by, colour, pixels, true);
}

void gvm_gdi_aa_line(const gvm_canvas* c, int32_t ax, int32_t ay, int32_t bx, int32_t by, uint16_t colour,
                     uint16_t* pixels) {
    thin_line(c, ax, ay, bx, by, colour, pixels, false);
}

void gvm_gdi_aa_polygon_edge(const gvm_canvas* c, gvm_point_record* a, gvm_point_record* b, int32_t side,
                             int32_t anti_alias, uint16_t* pixels, uint16_t outline_colour, uint16_t pen_colour,
                             gvm_span_table* spans) {
    if (pixels == nullptr || spans == nullptr) return;
    const Pix P{c, pixels, gvm_canvas_clip_inclusive(c)};
    // Must come first: the sloped walkers divide by the larger delta and pick their direction from
    // the signs, so neither delta may be zero. Edges with equal deltas go to the shallow walker,
    // with a step of exactly 1024 either way.
    if (a->x == b->x || a->y == b->y) {
        axis_edge(P, a, b, side, anti_alias, outline_colour, pen_colour, spans);
    } else if (anti_alias == 0) {
        bresenham_spans(P, a, b, side, spans);
    } else if (std::abs(b->x - a->x) < std::abs(b->y - a->y)) {
        aa_steep_edge(P, a, b, side, outline_colour, pen_colour, spans);
    } else {
        aa_shallow_edge(P, a, b, side, outline_colour, pen_colour, spans);
    }
}

void gvm_gdi_span_record(int32_t x, int32_t y, int32_t side, gvm_point_record* a, gvm_point_record* b,
                         gvm_span_table* spans) {
    if (spans->count >= GVM_SPAN_ROWS) return;
    const int64_t r = static_cast<int64_t>(y) - spans->first_row;
    if (r < 0 || r >= GVM_SPAN_ROWS) return;  // rows past the table are dropped
    // A record on the row of an end vertex uses up one of that vertex's visits, and is dropped
    // once the limit is reached. The counts live in vertices shared by neighbouring edges, so they
    // must be reset before each polygon.
    gvm_point_record* v = y == a->y ? a : y == b->y ? b : nullptr;
    if (v != nullptr) {
        if (v->visits >= v->visit_limit) return;
        ++v->visits;
    }
    gvm_span_entry& e = spans->rows[r];
    const int16_t xv = to_i16(x);
    // Several records for one row widen the span: side 1 keeps the smallest x, the other side the
    // largest.
    if (side == 1) {
        if (e.left == GVM_SPAN_UNSET || e.left > xv) e.left = xv;
    } else {
        if (e.right == GVM_SPAN_UNSET || e.right < xv) e.right = xv;
    }
}
