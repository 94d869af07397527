// Polylines and line elements: projection (every point in the flat views,
// runs cut at the near depth in the perspective view) and the choice of
// rasteriser: dashed or patterned by the symbol, plain or anti-aliased by
// the view state's line mode, wide segments for the route when the wide
// lines are on; the route's joined polylines with their direction arrows.
#include <algorithm>
#include <array>

#include "engine/base/byte_order.h"
#include "engine/base/raster/aa_raster.h"
#include "engine/base/raster/line_raster.h"
#include "engine/base/raster/polygon.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/render/layers/direction_arrows.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/view/view_state.h"

namespace {

// Turns the point lists of line elements and routes into strokes on a canvas slot.
// gvm_md_draw_line_element admits an element by its box and count and hands its stored points on;
// the stored and map entries differ in how they read points, then share draw_perspective or
// draw_flat. The projected pairs go into the caller's screen buffer, which the next call
// overwrites. Colours and widths of ordinary strokes come from the canvas pen, which has to be set
// before these calls because nothing here sets it.
constexpr uint32_t k_plain_flat = 1;         // line mode bit: flat views drawn plain
constexpr uint32_t k_plain_perspective = 2;  // the same for the perspective view
constexpr int32_t k_min_screen_extent = 3;

gvm_md_layer_stats* stats(gvm_view_state* st) { return gvm_md_active_stats(st->frame); }

void count_points(gvm_view_state* st, int32_t n) {
    if (gvm_md_layer_stats* s = stats(st)) s->points += static_cast<uint32_t>(n);
}

void draw_run(gvm_view_state* st, int16_t slot, const int32_t* pts, int32_t n, int32_t style, bool perspective) {
    if (n < 2) return;
    // The cast relies on gvm_screen_point having the layout of the projected pairs: x, then y,
    // both 32 bits.
    const auto* sp = reinterpret_cast<const gvm_screen_point*>(pts);
    // Each kind of view has its own bit: a line mode of 1 draws flat views plain and the
    // perspective view through the wide polyline, 2 does the reverse, and 3 draws both plain.
    const uint32_t plain_bit = perspective ? k_plain_perspective : k_plain_flat;
    if (st->line_mode & plain_bit)
        gvm_gdi_canvas_draw_polyline(&st->canvas, slot, sp, n, style);
    else
        gvm_gdi_draw_wide_polyline(&st->canvas, sp, n, slot, style, &st->spans);
}

int32_t capacity(const gvm_view_record* view) {
    // A record without a positive capacity gets the default, so the screen buffer passed with such
    // a record must hold that many points.
    const int32_t c = view->screen_point_capacity;
    return c > 0 ? c : GVM_MD_SCREEN_POINT_CAPACITY;
}

// Perspective: runs cut at the near depth, each drawn on its own.
int32_t draw_perspective(gvm_view_state* st, int16_t slot, const gvm_view_record* view, const gvm_mdb_block* block,
                         const void* points, int32_t count, uint16_t encoded, int32_t* screen, int32_t line_style,
                         const gvm_line_symbol* symbol) {
    // A dashed line is drawn as one plain stroke here (the style is no
    // direction to mark with arrows).
    const bool dashed = symbol && symbol->style == 1;
    // One length per run. The value in runs goes in as the size of this array and is read
    // afterwards as the number of runs found.
    std::array<uint16_t, GVM_MD_MAX_RUNS> lengths{};
    uint16_t runs = GVM_MD_MAX_RUNS;
    // The projection takes a 16-bit count. Without the clamp a count of 40000 would wrap to
    // -25536.
    const int32_t n = std::min<int32_t>(count, INT16_MAX);
    gvm_md_project_polyline_perspective(view, block, points, static_cast<int16_t>(n), encoded, screen, capacity(view),
                                        lengths.data(), &runs);
    // Counts the points handed to the projection, not those left after the cut.
    count_points(st, n);
    int32_t at = 0;
    for (uint16_t r = 0; r < runs; ++r) {
        const int32_t len = lengths[r];
        // Runs lie back to back in the buffer. With lengths 5 and 3 the second run starts at point
        // 5, which is screen[10].
        const int32_t* run = screen + 2 * at;
        // The route's wide segments are not considered in this view; its line style goes to
        // draw_run like any other.
        if (symbol && symbol->style > 1)
            gvm_md_draw_patterned_polyline(slot, view, run, len, symbol);
        else
            draw_run(st, slot, run, len, dashed ? 0 : line_style, true);
        at += len;
    }
    return 0;
}

// The route's wide lines: every segment a wide line with its outline.
void draw_wide_segments(const gvm_view_state* st, int16_t slot, const int32_t* pts, int32_t n) {
    const gvm_md_wide_lines& w = st->route_drawing.wide;
    // Neighbouring segments share a point, so n points give n - 1 segments and a single point
    // gives none.
    for (int32_t i = 0; i + 1 < n; ++i)
        gvm_gdi_draw_wide_line(pts[2 * i], pts[2 * i + 1], pts[2 * i + 2], pts[2 * i + 3], w.outline_colour,
                               w.fill_colour, w.outline_width, w.line_width, slot);
}

bool wide_lines_on(const gvm_view_state* st) { return st->route_drawing.wide.on == 1; }

int32_t draw_flat(gvm_view_state* st, int16_t slot, const gvm_view_record* view, int32_t* screen, int32_t n,
                  int32_t line_style, const gvm_line_symbol* symbol) {
    count_points(st, n);
    // The symbol is asked first: a style of 1 or more wins over the route's wide lines, which are
    // reached only with no symbol or a style below 1.
    if (symbol && symbol->style == 1) return gvm_md_draw_dashed_polyline(slot, view, screen, n, symbol);
    if (symbol && symbol->style > 1) return gvm_md_draw_patterned_polyline(slot, view, screen, n, symbol);
    if (line_style == GVM_MD_ROUTE_LINE_STYLE && wide_lines_on(st)) {
        draw_wide_segments(st, slot, screen, n);
        return 0;
    }
    draw_run(st, slot, screen, n, line_style, false);
    return 0;
}

}  // namespace

int32_t gvm_md_element_box(const gvm_mdb_block* block, gvm_rect* out) {
    gvm_mdb_shape s{};
    if (!out || gvm_mdb_element_shape(block, &s) != 0) return -1;
    gvm_mdb_decode_point(block, s.box[0], s.box[1], &out->left, &out->top);
    gvm_mdb_decode_point(block, s.box[2], s.box[3], &out->right, &out->bottom);
    // Decoding may turn an axis round, so the corners are put in order here; the overlap test in
    // gvm_md_admit_element needs left <= right and top <= bottom.
    if (out->left > out->right) std::swap(out->left, out->right);
    if (out->top > out->bottom) std::swap(out->top, out->bottom);
    return 0;
}

// Tests run from cheap to costly, and a refused element raises exactly one counter, skipped or
// over_limit. An admitted one raises none here, so the caller has to count it as drawn.
gvm_md_element_admission gvm_md_admit_element(const gvm_mdb_block* block, const gvm_view_record* view,
                                              gvm_md_layer_stats* stats, gvm_mdb_shape* shape) {
    if (gvm_mdb_element_shape(block, shape) != 0 || shape->count == 0) {
        if (stats) ++stats->skipped;
        return gvm_md_element_admission::no_shape;
    }
    if (shape->count > GVM_MD_MAX_ELEMENT_POINTS) {
        if (stats) ++stats->over_limit;
        return gvm_md_element_admission::too_many_points;
    }
    gvm_rect box{};
    gvm_md_element_box(block, &box);
    const gvm_rect& v = view->visible;
    // The comparisons include the edges: a box whose right side equals the view's left side still
    // counts as seen.
    bool seen = box.right >= v.left && box.left <= v.right && box.bottom >= v.top && box.top <= v.bottom;
    if (seen && view->mode == GVM_VIEW_PERSPECTIVE) {
        gvm_rect sb{};
        gvm_md_project_rect_bounds(view, &box, &sb);
        // One side of 3 pixels is enough. A box of 40 by 1 is kept, one of 2 by 2 is dropped.
        seen = sb.right - sb.left >= k_min_screen_extent || sb.bottom - sb.top >= k_min_screen_extent;
    }
    if (seen) return gvm_md_element_admission::draw;
    if (stats) ++stats->skipped;
    return gvm_md_element_admission::out_of_view;
}

int32_t gvm_md_draw_stored_polyline(int16_t slot, const gvm_view_record* view, const gvm_mdb_block* block,
                                    const uint8_t* stored, int32_t count, int32_t* screen, int32_t line_style,
                                    const gvm_line_symbol* symbol) {
    gvm_view_state* st = gvm_md_current_view_state();
    if (!st || !view || !block || !stored || !screen || count < 1) return -1;
    // Admitted elements are already within the limit; for other callers a longer list loses its
    // tail instead of being refused.
    count = std::min(count, GVM_MD_MAX_ELEMENT_POINTS);
    // The 1 marks the points as still encoded in block coordinates; gvm_md_draw_map_polyline
    // passes 0 because its points are map coordinates already.
    if (view->mode == GVM_VIEW_PERSPECTIVE)
        return draw_perspective(st, slot, view, block, stored, count, 1, screen, line_style, symbol);
    for (int32_t i = 0; i < count; ++i) {
        int32_t x = 0, y = 0;
        // A stored point takes four bytes, x then y as 16-bit values: point 3 has x at byte 12 and
        // y at byte 14. The block is needed to turn them into map coordinates before projecting.
        gvm_mdb_decode_point(block, gvm_get_u16(stored + 4 * i), gvm_get_u16(stored + 4 * i + 2), &x, &y);
        gvm_md_project_point(view, x, y, &screen[2 * i], &screen[2 * i + 1]);
    }
    return draw_flat(st, slot, view, screen, count, line_style, symbol);
}

int32_t gvm_md_draw_map_polyline(int16_t slot, const gvm_view_record* view, const gvm_mdb_block* block,
                                 const int32_t* map_points, int32_t count, int32_t* screen, int32_t line_style,
                                 const gvm_line_symbol* symbol) {
    gvm_view_state* st = gvm_md_current_view_state();
    // The block is not required here, unlike for stored points, since map coordinates need no
    // decoding.
    if (!st || !view || !map_points || !screen || count < 1) return -1;
    count = std::min(count, GVM_MD_MAX_ELEMENT_POINTS);
    if (view->mode == GVM_VIEW_PERSPECTIVE)
        return draw_perspective(st, slot, view, block, map_points, count, 0, screen, line_style, symbol);
    for (int32_t i = 0; i < count; ++i)
        gvm_md_project_point(view, map_points[2 * i], map_points[2 * i + 1], &screen[2 * i], &screen[2 * i + 1]);
    return draw_flat(st, slot, view, screen, count, line_style, symbol);
}

int32_t gvm_md_draw_arrow_polyline(int16_t slot, const gvm_view_record* view, const int32_t* map_points, int32_t count,
                                   int32_t* screen, int32_t arrow_width) {
    gvm_view_state* st = gvm_md_current_view_state();
    if (!st || !view || !map_points || !screen) return -1;
    // Too short a line is not an error: it has no direction, so nothing is drawn and 0 is
    // returned.
    if (count < 2) return 0;
    count = std::min(count, GVM_MD_MAX_ELEMENT_POINTS);
    // Arrows are twice as long as wide: a width of 6 gives a length of 12.
    const int32_t length = 2 * arrow_width;
    if (view->mode == GVM_VIEW_PERSPECTIVE) {
        std::array<uint16_t, GVM_MD_MAX_RUNS> lengths{};
        uint16_t runs = GVM_MD_MAX_RUNS;
        gvm_md_project_polyline_perspective(view, nullptr, map_points, static_cast<int16_t>(count), 0, screen,
                                            capacity(view), lengths.data(), &runs);
        count_points(st, count);
        int32_t at = 0;
        for (uint16_t r = 0; r < runs; ++r) {
            const int32_t len = lengths[r];
            const auto* run = reinterpret_cast<const gvm_screen_point*>(screen + 2 * at);
            // Each run is stroked and stamped on its own, so no arrow is placed across the gap
            // between two runs. A run of one point is passed over, but its length still moves the
            // start of the next.
            if (len >= 2) {
                gvm_gdi_canvas_draw_polyline(&st->canvas, slot, run, len, 0);
                gvm_md_stamp_direction_arrows(slot, run, len, arrow_width, length, GVM_ARROWS_MAP);
            }
            at += len;
        }
        return 0;
    }
    for (int32_t i = 0; i < count; ++i)
        gvm_md_project_point(view, map_points[2 * i], map_points[2 * i + 1], &screen[2 * i], &screen[2 * i + 1]);
    count_points(st, count);
    const auto* sp = reinterpret_cast<const gvm_screen_point*>(screen);
    if (wide_lines_on(st))
        draw_wide_segments(st, slot, screen, count);
    else
        gvm_gdi_canvas_draw_polyline(&st->canvas, slot, sp, count, 0);
    // Stamped after the line, whichever way that was drawn, so that the arrows lie on top of it.
    gvm_md_stamp_direction_arrows(slot, sp, count, arrow_width, length, GVM_ARROWS_MAP);
    return 0;
}

int32_t gvm_md_draw_line_element(int16_t slot, gvm_mdb_block* block, const gvm_view_record* view,
                                 const gvm_line_symbol* symbol, int32_t* screen) {
    gvm_view_state* st = gvm_md_current_view_state();
    if (!st || !view) return -1;
    gvm_md_layer_stats* s = stats(st);
    gvm_mdb_shape shape{};
    // Only an unreadable or empty shape is reported as -1. An element out of view is a normal
    // result and gives 0, so callers can tell the two apart.
    switch (gvm_md_admit_element(block, view, s, &shape)) {
        case gvm_md_element_admission::draw:
            break;
        case gvm_md_element_admission::too_many_points:
            return GVM_MD_TOO_MANY_POINTS;
        case gvm_md_element_admission::out_of_view:
            return 0;
        case gvm_md_element_admission::no_shape:
            return -1;
    }
    // Counted before the stroke, so drawn means admitted, whatever the drawing call returns.
    if (s) ++s->drawn;
    return gvm_md_draw_stored_polyline(slot, view, block, shape.points, shape.count, screen, symbol ? symbol->style : 0,
                                       symbol);
}
