// Anti-aliased wide polylines: segment quadrilaterals whose corners sit on
// the rim of a round brush of the same radius, bodies swept (2D) or filled
// through the row span table (perspective), round brushes at the vertices.
#include "engine/base/raster/aa_raster.h"

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/raster/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

int16_t to_i16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

bool is_overlay(const gvm_canvas* c, uint16_t p) {
    // At most ten overlay colours are compared, however large overlay_count is.
    for (int i = 0; i < std::min<int>(c->overlay_count, 10); ++i)
        if (c->overlay_colours[i] == p) return true;
    return false;
}

// Channels of a brush blend; a coverage byte of 129 weighs the base by -1,
// so the result is kept within 0..255 before it loses its low bits.
uint16_t brush_blend(uint16_t base, uint16_t target, int32_t m, uint16_t old) {
    // The weight m counts in 128ths of the target. With b = 0, t = 248 and m = 64 the result is
    // 15872 >> 7 = 124, which the mask then lowers to 120.
    auto ch = [&](int32_t b, int32_t t) { return std::clamp(((128 - m) * b + m * t) >> 7, 0, 255); };
    const int32_t r = ch((base >> 8) & 0xF8, (target >> 8) & 0xF8);
    const int32_t g = ch((base >> 3) & 0xFC, (target >> 3) & 0xFC);
    const int32_t b = ch((base << 3) & 0xF8, (target << 3) & 0xF8);
    // Packs back to 5-6-5, but blue loses its lowest bit, and that bit is taken from the old pixel
    // instead. Bit 0 is the edge mark read by the span flush, so a blend must not change it.
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xF8) >> 3 & 0x1E) | (old & 1));
}

struct Clipped {
    gvm_end_record a;
    gvm_end_record b;
};

// Works on copies of the points, so the caller's polyline keeps its coordinates. The result is
// written only on success; the fields ahead of the coordinates start at zero, and
// gvm_gdi_wide_end_widths sets the widths later.
bool clip_to_canvas(const gvm_canvas* c, gvm_screen_point p, gvm_screen_point q, Clipped& out) {
    const gvm_clip_box b = gvm_canvas_clip_inclusive(c);
    // End records hold 16-bit coordinates.
    const int32_t right = std::min(b.right, int32_t{INT16_MAX}), bottom = std::min(b.bottom, int32_t{INT16_MAX});
    if (b.left > right || b.top > bottom) return false;
    if (!gvm_geo_clip_segment(&p.x, &p.y, &q.x, &q.y, b.left, b.top, right, bottom)) return false;
    out.a = {0, 0, 0, 0, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)};
    out.b = {0, 0, 0, 0, static_cast<int16_t>(q.x), static_cast<int16_t>(q.y)};
    return true;
}

// Needs a segment already through gvm_gdi_wide_segment_setup, since widths and corners are read
// here. The flat path obeys start_brush and the perspective path obeys continuing; both serve to
// leave out the brush at a start point that an earlier segment may already have stamped.
void draw_record(gvm_canvas* c, uint16_t* px, gvm_wide_segment& seg, bool start_brush, bool continuing,
                 int32_t arrow_direction, gvm_span_table* spans) {
    const uint16_t P = c->pen_colour, O = c->outline_colour;
    if (!c->perspective) {
        if (start_brush) gvm_gdi_brush_stamp(c, px, O, P, seg.start.x, seg.start.y, seg.start.width / 2);
        gvm_gdi_brush_stamp(c, px, O, P, seg.end.x, seg.end.y, seg.end.width / 2);
        gvm_gdi_aa_wide_segment(c, &seg.start, &seg.end, &seg, px, O, P);
        gvm_gdi_draw_oneway_arrows(c, c->arrow_slot, seg.start.width, seg.start.x, seg.start.y, seg.end.x, seg.end.y,
                                   arrow_direction, 1);
        return;
    }
    gvm_point_record quad[4];
    gvm_gdi_wide_quad_sides(&seg.start, &seg.end, &seg, quad);
    gvm_gdi_wide_quad_fill(c, &seg.start, &seg.end, continuing ? 1 : 0, quad, 4, P, O, px, spans);
    gvm_gdi_draw_oneway_arrows(c, c->arrow_slot, seg.start.width, seg.start.x, seg.start.y, seg.end.x, seg.end.y,
                               arrow_direction, 0);
}

}  // namespace

int gvm_gdi_brush_masks_build(gvm_canvas* c) {
    gvm_brush_masks& m = c->brushes;
    uint32_t offset = 0;
    for (int r = 1; r <= GVM_BRUSH_MAX_RADIUS; ++r) {
        // The square spans the diameter 2r + 1 plus a ring one cell wide for the outer rim. Radius
        // 1 takes 25 bytes at offset 0, radius 2 takes 49 at offset 25, and radius 3 starts at 74.
        // If the sum passes the capacity, the build stops before any mask byte or the count is
        // written.
        const uint32_t size = static_cast<uint32_t>((2 * r + 3) * (2 * r + 3));
        if (offset + size > GVM_BRUSH_MASK_CAPACITY) return -1;
        m.dir[r] = {static_cast<uint16_t>(r), 0, offset};
        offset += size;
    }
    m.count = GVM_BRUSH_MAX_RADIUS;
    std::fill(m.bytes.begin(), m.bytes.end(), 0);
    for (int r = 1; r <= GVM_BRUSH_MAX_RADIUS; ++r) {
        uint8_t* mask = m.bytes.data() + m.dir[r].offset;
        const int32_t cc = r + 1, side = 2 * r + 3;
        auto put = [&](int32_t dx, int32_t dy, float cov, int inner) {
            gvm_gdi_brush_mask_put(mask, cc, cc, r, cc + dx, cc + dy, cov, inner);
        };
        // First pass, column by column: the solid part is filled with 1, then the cell at the rim
        // and the one beyond it share the fraction of the exact height. For r = 5 and dx = -2 the
        // height is 4.58, so the inner cell gets 0.42 and the outer 0.58.
        for (int dx = -r; dx <= 0; ++dx) {
            const float v = std::sqrt(static_cast<float>(r * r - dx * dx));
            const int h = static_cast<int>(v);
            const float f = v - static_cast<float>(h);
            for (int dy = -h; dy <= h; ++dy) {
                mask[(cc + dy) * side + cc + dx] = 1;
                mask[(cc + dy) * side + cc - dx] = 1;
            }
            put(dx, h, 1 - f, 1), put(dx, h + 1, f, 0);
            put(-dx, -h, 1 - f, 1), put(-dx, -h - 1, f, 0);
            put(dx, -h, 1 - f, 1), put(dx, -h - 1, f, 0);
            put(-dx, h, 1 - f, 1), put(-dx, h + 1, f, 0);
        }
        // Second pass, row by row, for the rows nearest the centre line. There the rim is steep,
        // so the fraction has to be measured along x; these cells replace what the first pass put
        // there.
        const int k = static_cast<int>(-static_cast<float>(r) / std::sqrt(2.0f));
        for (int dy = k; dy <= 0; ++dy) {
            const float v = std::sqrt(static_cast<float>(r * r - dy * dy));
            const int w = static_cast<int>(v);
            const float f = v - static_cast<float>(w);
            put(w, dy, 1 - f, 1), put(w + 1, dy, f, 0);
            put(-w, -dy, 1 - f, 1), put(-w - 1, -dy, f, 0);
            put(-w, dy, 1 - f, 1), put(-w - 1, dy, f, 0);
            put(w, -dy, 1 - f, 1), put(w + 1, -dy, f, 0);
        }
    }
    return 0;
}

void gvm_gdi_brush_mask_put(uint8_t* mask, int32_t cx, int32_t cy, int32_t radius, int32_t x, int32_t y, float coverage,
                            int32_t inner) {
    if (radius < 1 || radius > GVM_BRUSH_MAX_RADIUS) return;
    // Offsets are measured from the given centre but the index is not, so cx and cy must be radius
    // + 1 for every accepted cell to fall inside the mask.
    if (std::abs(x - cx) > radius + 1 || std::abs(y - cy) > radius + 1) return;
    const int32_t side = 2 * radius + 3;
    uint8_t& cell = mask[y * side + x];
    const int32_t q = static_cast<int32_t>(coverage * 128.0f);
    // Cell values: 0 is untouched, 1 solid, odd values above 1 the inner rim and even values the
    // outer rim. A coverage of 1/128 therefore becomes 2 or 3, while an inner cell with none
    // becomes 1, solid. An outer write to a solid cell is stored as inner, so the cell stays part
    // of the disc.
    if (cell != 1 && !inner)
        cell = static_cast<uint8_t>(q == 1 ? 2 : (q & ~1));
    else
        cell = static_cast<uint8_t>(q == 1 ? 3 : (q | 1));
}

const uint8_t* gvm_gdi_brush_mask(const gvm_canvas* c, int32_t radius) {
    if (radius < 1 || radius > GVM_BRUSH_MAX_RADIUS || c->brushes.count < radius) return nullptr;
    // Points into the canvas's own storage, so the caller must not free it, and building the masks
    // again changes the bytes behind it.
    return c->brushes.bytes.data() + c->brushes.dir[radius].offset;
}

int gvm_gdi_brush_stamp(const gvm_canvas* c, uint16_t* pixels, uint16_t O, uint16_t P, int32_t x, int32_t y,
                        int32_t radius) {
    const int32_t ow = c->outline_width;
    if (radius < 1 || ow + radius > GVM_BRUSH_MAX_RADIUS) return -1;
    if (pixels == nullptr) return -1;
    const uint16_t target = ow > 0 ? O : P;
    // Each pass is one ring wider than the last, and the first also lays down the pen disc.
    // Outline width 3 gives two passes, at radius and radius + 1; with no outline there is a
    // single pass in the pen colour.
    const int32_t passes = ow > 0 ? ow - 1 : 1;
    const gvm_clip_box b = gvm_canvas_clip_inclusive(c);
    const int64_t stride = c->surface_width;
    const bool centre_in = x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
    const uint16_t tagged = static_cast<uint16_t>(P - 2);
    // A marked centre means a brush already sits here. The mark is turned back into the plain pen
    // colour and nothing is blended a second time, which would darken or thicken the rim.
    if (centre_in && pixels[y * stride + x] == tagged) {
        pixels[y * stride + x] = P;
        return 0;
    }
    for (int32_t k = 0; k < passes; ++k) {
        const int32_t r = radius + k;
        const uint8_t* mask = gvm_gdi_brush_mask(c, r);
        if (mask == nullptr) break;
        const int32_t side = 2 * r + 3;
        const int64_t x0 = static_cast<int64_t>(x) - (r + 1), y0 = static_cast<int64_t>(y) - (r + 1);
        for (int64_t j = std::max<int64_t>(0, b.top - y0); j < side && y0 + j < b.bottom; ++j) {
            for (int64_t i = std::max<int64_t>(0, b.left - x0); i < side && x0 + i < b.right; ++i) {
                const int32_t m = mask[j * side + i];
                if (m == 0) continue;
                uint16_t& p = pixels[(y0 + j) * stride + (x0 + i)];
                if (m == 1 && k == 0) {
                    p = P;
                    continue;
                }
                // Overlay colours and finished body are left alone by the rim. Pixels with the
                // edge mark are also kept in perspective or at outline width 2, so a cap does not
                // blend over a segment edge.
                if (is_overlay(c, p) || p == P || p == tagged) continue;
                if ((p & 1) && (c->perspective || ow == 2)) continue;
                // On the first pass an inner rim cell mixes the target with the pen, because the
                // disc lies beneath it. Outer cells, and later passes, mix with the pixel already
                // on the surface.
                const uint16_t base = ((m & 1) && k == 0) ? P : p;
                p = brush_blend(base, target, m, p);
            }
        }
    }
    // Comes after the passes, because the first one writes the plain pen colour at the centre and
    // would wipe out the mark.
    if (centre_in) pixels[y * stride + x] = tagged;
    return 0;
}

void gvm_gdi_wide_end_widths(const gvm_canvas* c, gvm_end_record* start, gvm_end_record* end) {
    // An outline adds one pixel on each side of the pen.
    const int64_t w = static_cast<int64_t>(c->pen_width) + (c->outline_width > 0 ? 2 : 0);
    // End widths are signed bytes; wider pens are held at 127, whose caps
    // the brush masks do not reach anyway.
    auto width_at = [&](int16_t row) -> int8_t {
        int64_t v = w;
        if (c->perspective) {
            const int64_t f = c->perspective_width_factors[std::clamp<int32_t>(row, 0, 1023)];
            // The factor for the end's own row counts in sixteenths, rounded to nearest, so the
            // two ends may differ. A width of 10 with factor 12 gives (120 + 8) >> 4 = 8. The
            // result is held at 2 or more, so a distant end does not vanish.
            v = std::max<int64_t>((w * f + 8) >> 4, 2);
        }
        return static_cast<int8_t>(std::min<int64_t>(v, 127));
    };
    start->width = width_at(start->y);
    end->width = width_at(end->y);
}

void gvm_gdi_wide_end_corners(const gvm_canvas* c, int32_t angle, int32_t s, int32_t co, int32_t width,
                              const gvm_end_record* end, gvm_point_record* first, gvm_point_record* second) {
    // Half the width after dropping an odd pixel, so 7 gives 3. The cap of 63 keeps the searches
    // below, which start at 64 - h, inside the disc table.
    const int32_t h = std::clamp((width & ~1) / 2, 0, 63);
    const int32_t x = end->x, y = end->y;
    auto set = [](gvm_point_record* p, int64_t px, int64_t py) {
        p->x = to_i16(px);
        p->y = to_i16(py);
    };
    if (angle == 90 || angle == 270) {
        set(first, x - h, y);
        set(second, x + h, y);
        return;
    }
    if (angle == 0 || angle == 180) {
        set(first, x, y - h);
        set(second, x, y + h);
        return;
    }
    const int32_t as = std::abs(s), ac = std::abs(co);
    int32_t ox = 0, oy = 0;
    // The segment runs mostly along x here, so the corner offset is mostly along y. oy comes from
    // the cosine, scaled by 1024 and rounded: h = 10 and 724 give 7752 >> 10 = 7. ox is then the
    // farthest cell in that line of the disc that holds h, with the sine as fallback. The other
    // branch swaps the axes.
    if (angle < 46 || (angle >= 135 && angle < 226) || angle >= 315) {
        oy = (h * ac + 512) >> 10;
        ox = -1;
        for (int row = 64 - h; row <= 64; ++row)
            if (c->disc[row][64 - oy] == h) {
                ox = 64 - row;
                break;
            }
        if (ox < 0) ox = (h * as + 512) >> 10;
    } else {
        ox = (h * as + 512) >> 10;
        oy = -1;
        for (int col = 64 - h; col <= 64; ++col)
            if (c->disc[64 - ox][col] == h) {
                oy = 64 - col;
                break;
            }
        if (oy < 0) oy = (h * ac + 512) >> 10;
    }
    // The offset has to be perpendicular to the segment, so its diagonal depends on whether sine
    // and cosine agree in sign. first never lies to the right of second, whichever way the segment
    // runs.
    if ((s >= 0) == (co >= 0)) {
        set(first, x - ox, y + oy);
        set(second, x + ox, y - oy);
    } else {
        set(first, x - ox, y - oy);
        set(second, x + ox, y + oy);
    }
}

void gvm_gdi_wide_segment_setup(const gvm_canvas* c, gvm_wide_segment* seg) {
    const int32_t dx = seg->end.x - seg->start.x, dy = seg->end.y - seg->start.y;
    int32_t angle;
    // Angles grow from +x towards +y. Axis directions are set directly so that they match the
    // exact tests in gvm_gdi_wide_end_corners, and a segment of zero length counts as 90.
    if (dx == 0)
        angle = dy >= 0 ? 90 : 270;
    else if (dy == 0)
        angle = dx >= 0 ? 0 : 180;
    else
        angle = gvm_geo_bearing_deg(dy, dx) % 360;
    seg->angle = static_cast<int16_t>(angle);
    const int32_t s = gvm_geo_sin_deg(angle), co = gvm_geo_cos_deg(angle);
    // The widths must be set before the corners, which are built from them. Both ends use the same
    // angle, so s1 to e1 and s2 to e2 form the two long sides.
    gvm_gdi_wide_end_widths(c, &seg->start, &seg->end);
    gvm_gdi_wide_end_corners(c, angle, s, co, seg->start.width, &seg->start, &seg->s1, &seg->s2);
    gvm_gdi_wide_end_corners(c, angle, s, co, seg->end.width, &seg->end, &seg->e1, &seg->e2);
}

int gvm_gdi_wide_quad_sides(const gvm_end_record* start, const gvm_end_record* end, const gvm_wide_segment* seg,
                            gvm_point_record out[4]) {
    // The ring runs s1, e1, e2, s2, and each vertex carries the side of the edge leaving it: 0 and
    // 2 are the long sides, 1 and 3 the end and start caps. Side 1 bounds the span on the left,
    // side 0 on the right, and opposite edges get opposite values.
    out[0] = seg->s1;
    out[1] = seg->e1;
    out[2] = seg->e2;
    out[3] = seg->s2;
    const gvm_point_record &Q0 = out[0], &Q1 = out[1], &Q2 = out[2], &Q3 = out[3];
    const int32_t dx = end->x - start->x, dy = end->y - start->y;
    int16_t f0, f1, f2, f3;
    // In a steep segment the order in x settles the long sides and the order in y the caps; in a
    // shallow one it is the other way round. A vertical segment from (0,0) to (0,20) with h = 2
    // has s1 at x = -2 and s2 at x = 2, so side 0 is left and side 2 right.
    if (std::abs(dx) < std::abs(dy)) {
        if (Q0.x > Q3.x) {
            f0 = 0, f2 = 1;
            if (Q2.y < Q1.y && Q1.y <= Q0.y)
                f1 = 0, f3 = 1;
            else if (Q2.y <= Q1.y || Q1.y < Q0.y)
                f1 = 1, f3 = 0;
            else
                f1 = 0, f3 = 1;
        } else {
            f0 = 1, f2 = 0;
            if ((Q2.y < Q1.y && Q1.y <= Q0.y) || (Q2.y > Q1.y && Q1.y >= Q0.y))
                f1 = 1, f3 = 0;
            else
                f1 = 0, f3 = 1;
        }
    } else {
        if (Q0.x > Q1.x) {
            f3 = 0, f1 = 1;
            if (Q3.y < Q0.y && Q0.y <= Q1.y)
                f0 = 0, f2 = 1;
            else if (Q3.y <= Q0.y || Q0.y < Q1.y)
                f0 = 1, f2 = 0;
            else
                f0 = 0, f2 = 1;
        } else {
            f3 = 1, f1 = 0;
            if ((Q3.y < Q0.y && Q0.y <= Q1.y) || (Q3.y > Q0.y && Q0.y >= Q1.y))
                f0 = 1, f2 = 0;
            else
                f0 = 0, f2 = 1;
        }
    }
    out[0].side = f0;
    out[1].side = f1;
    out[2].side = f2;
    out[3].side = f3;
    return 4;
}

int gvm_gdi_quad_reset_visits(gvm_point_record* v, int32_t count) {
    if (count < 3) return -1;
    for (int32_t i = 0; i < count; ++i) {
        v[i].visits = 0;
        // Two edges meet at each vertex of the ring, hence two visits.
        v[i].visit_limit = 2;
    }
    return 0;
}

int gvm_gdi_wide_quad_fill(gvm_canvas* c, const gvm_end_record* start, const gvm_end_record* end, int32_t continuing,
                           gvm_point_record* v, int32_t count, uint16_t P, uint16_t O, uint16_t* pixels,
                           gvm_span_table* spans) {
    if (count < 3 || count >= GVM_SPAN_ROWS || v == nullptr || spans == nullptr || pixels == nullptr) return -1;
    // Too narrow at both ends for a body: a one-pixel line replaces the quadrilateral, and the
    // span table is not touched.
    if (start->width < 3 && end->width < 3) {
        gvm_gdi_aa_line_guarded(c, start->x, start->y, end->x, end->y, P, O, pixels);
        return 0;
    }
    for (auto& e : spans->rows) e = {GVM_SPAN_UNSET, GVM_SPAN_UNSET, 0};
    spans->count = 0;
    gvm_gdi_quad_reset_visits(v, count);
    int32_t lo = v[0].y, hi = v[0].y;
    for (int32_t i = 1; i < count; ++i) {
        lo = std::min<int32_t>(lo, v[i].y);
        hi = std::max<int32_t>(hi, v[i].y);
    }
    // One spare row on each side, since an anti-aliased pair also reaches row y + 1. If the
    // topmost vertex is at row 10, the table starts at 9 and row 10 has index 1.
    spans->first_row = to_i16(lo - 1);
    spans->last_row = to_i16(hi + 1);
    // The edges in ring order from the last vertex: caps and sides alternate.
    for (int32_t i = 0; i < count; ++i) {
        gvm_point_record* a = &v[(i + count - 1) % count];
        gvm_point_record* b = &v[i];
        // The vertex before the edge holds its side. Even i are the caps, which only record spans
        // because the round brushes cover them; odd i are the long sides, drawn with
        // anti-aliasing.
        gvm_gdi_aa_polygon_edge(c, a, b, a->side, i % 2 == 0 ? 0 : 1, pixels, O, P, spans);
    }
    if (continuing == 0 && start->width >= 3)
        gvm_gdi_brush_stamp(c, pixels, O, P, start->x, start->y, start->width / 2);
    if (end->width >= 3) gvm_gdi_brush_stamp(c, pixels, O, P, end->x, end->y, end->width / 2);
    // Has to be last: the edges supply the row ends and the marks, and the brushes leave their
    // centres tagged, all of which the fill respects.
    gvm_gdi_span_flush(c, pixels, P, spans);
    return 0;
}

int32_t gvm_gdi_span_flush(const gvm_canvas* c, uint16_t* pixels, uint16_t P, gvm_span_table* spans) {
    const gvm_clip_box b = gvm_canvas_clip_inclusive(c);
    const int64_t stride = c->surface_width;
    const uint16_t tagged = static_cast<uint16_t>(P - 2);
    for (int32_t y = std::max<int32_t>(spans->first_row, b.top); y <= spans->last_row && y < b.bottom; ++y) {
        const int32_t r = y - spans->first_row;
        if (r < 0 || r >= GVM_SPAN_ROWS) break;
        gvm_span_entry& e = spans->rows[r];
        const bool has_l = e.left != GVM_SPAN_UNSET, has_r = e.right != GVM_SPAN_UNSET;
        uint16_t* row = pixels + y * stride;
        if (has_l && has_r) {
            for (int32_t x = std::max<int32_t>(e.left, b.left); x <= std::min<int32_t>(e.right, b.right); ++x) {
                // A marked pixel already has its blended edge colour, so only the mark is removed
                // and the next segment starts without it. Brush centres keep their tag, and
                // everything else between the ends becomes pen.
                if (row[x] & 1)
                    row[x] &= static_cast<uint16_t>(~1u);
                else if (row[x] != tagged)
                    row[x] = P;
            }
            e.left = e.right = GVM_SPAN_UNSET;
        } else if (has_l || has_r) {
            // With only one end there is no width to fill, but a mark left on that pixel would
            // still be taken for an edge later, so it is cleared.
            int16_t& end = has_l ? e.left : e.right;
            if (end >= b.left && end <= b.right && (row[end] & 1)) {
                row[end] &= static_cast<uint16_t>(~1u);
                end = GVM_SPAN_UNSET;
            }
        }
    }
    return spans->last_row;
}

int gvm_gdi_draw_wide_polyline(gvm_canvas* c, const gvm_screen_point* points, int32_t count, int slot,
                               int32_t arrow_direction, gvm_span_table* spans) {
    if (count < 2 || points == nullptr) return 0;
    uint16_t* pixels = gvm_gdi_canvas_slot_pixels(c, slot);
    const int r = gvm_gdi_draw_wide_polyline_pixels(c, pixels, points, count, arrow_direction, spans);
    // The surface is reported as updated only when drawing succeeded. Fewer than two points return
    // 0 earlier, without a report.
    if (r == 0) gvm_gdi_surface_updated(slot);
    return r;
}

int gvm_gdi_draw_wide_polyline_pixels(gvm_canvas* c, uint16_t* pixels, const gvm_screen_point* points, int32_t count,
                                      int32_t arrow_direction, gvm_span_table* spans) {
    if (count < 2 || points == nullptr) return 0;
    if (pixels == nullptr || spans == nullptr) return -1;
    // Frees bit 0 for use as the edge mark: pen colours are even, outline colours odd. These
    // changes stay in the canvas after the call.
    c->pen_colour &= static_cast<uint16_t>(~1u);
    c->outline_colour |= 1;
    // Steps by 2 to keep the pen colour even while making it differ from the background.
    if (c->pen_colour == (c->background_colour & 0xFFFF)) c->pen_colour = static_cast<uint16_t>(c->pen_colour - 2);
    // gvm_gdi_brush_stamp runs width - 1 passes, so a width of 1 would draw no disc at all.
    if (c->outline_width == 1 || (c->perspective && c->outline_width >= 1)) c->outline_width = 2;

    int32_t s = 0, e = 1;
    while (e < count) {
        // Points less than 3 pixels from the start on both axes are skipped, except the last, so
        // the polyline still reaches its end. The differences are taken in 64 bits because the
        // points are full 32-bit values.
        if (e != count - 1 && std::llabs(static_cast<int64_t>(points[e].x) - points[s].x) < 3 &&
            std::llabs(static_cast<int64_t>(points[e].y) - points[s].y) < 3) {
            ++e;
            continue;
        }
        Clipped cl;
        if (!clip_to_canvas(c, points[s], points[e], cl)) {
            s = e++;
            continue;
        }
        // A two-point line that shrinks to a single pixel after clipping draws nothing.
        if (count == 2 && cl.a.x == cl.b.x && cl.a.y == cl.b.y) break;
        gvm_wide_segment seg{};
        seg.start = cl.a;
        seg.end = cl.b;
        const bool thin = !c->perspective && c->pen_width == 1 && c->outline_width < 1;
        if (thin) {
            gvm_gdi_aa_line_guarded(c, seg.start.x, seg.start.y, seg.end.x, seg.end.y, c->pen_colour, c->outline_colour,
                                    pixels);
            s = e++;
            continue;
        }
        gvm_gdi_wide_segment_setup(c, &seg);
        gvm_wide_segment next{};
        bool has_next = false;
        // The following segment is prepared and drawn in the same round, without a start brush, as
        // this segment's end brush already covers the joint.
        if (e + 1 < count) {
            Clipped cn;
            if (clip_to_canvas(c, points[e], points[e + 1], cn)) {
                next.start = cn.a;
                next.end = cn.b;
                gvm_gdi_wide_segment_setup(c, &next);
                has_next = true;
            }
        }
        draw_record(c, pixels, seg, true, s != 0, arrow_direction, spans);
        if (has_next) draw_record(c, pixels, next, false, true, arrow_direction, spans);
        // Moves past both segments when two were drawn. With five points the first round draws 0-1
        // and 1-2, the second 2-3 and 3-4, and then e = 5 ends the loop.
        s = has_next ? e + 1 : e;
        e = s + 1;
    }
    return 0;
}
