// The traffic layer: the events of the view's parcels drawn along their
// locations, one pen per speed level, through the renderer's primitives.
#include <algorithm>
#include <array>
#include <cstring>

#include "device/traffic/overlay_state.h"
#include "device/traffic/traffic_event.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/polyline_offset.h"
#include "engine/base/geometry/sorting.h"
#include "engine/base/raster/aa_raster.h"
#include "engine/base/raster/canvas.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/layers/dashed_lines.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr int32_t k_side_scale = 10000;  // lines beside their road only above 1:10000
constexpr int32_t k_simplify_tolerance = 1;
// How many location and style pairs draw_parcel remembers for one parcel.
constexpr int32_t k_drawn_slots = 64;

// Counts for the latest gvm_tmc_draw_overlay call, which clears them before anything else.
gvm_tmc_draw_counts g_counts{};

// The pool memory of one line: projected points, then room for their offset.
struct line_points {
    gvm_point* p = nullptr;
    // Room for 3 * n points of 8 bytes: the first n take the projected line, the other 2 * n its
    // offset copy. p stays null when the pool has no room, so the user must test it.
    explicit line_points(int32_t n) { p = static_cast<gvm_point*>(gvm_mdb_alloc(n * 3 * 8)); }
    ~line_points() {
        if (p) gvm_mdb_free(p);
    }
    // A copy would free the same pool memory twice.
    line_points(const line_points&) = delete;
    line_points& operator=(const line_points&) = delete;
};

// Outline is null when the render record switches it off or its symbol is not found.
struct pen {
    const gvm_line_symbol* line = nullptr;
    const gvm_line_symbol* outline = nullptr;
};

// The pen of a speed value: the style's render record, its line and
// outline symbols.  No line symbol: null line.
pen set_pen(gvm_app_context* ctx, gvm_view_state* st, int32_t speed) {
    pen p;
    const gvm_render_record* r = gvm_md_find_render_record(ctx, 0, gvm_tmc_level_style(ctx, speed), 0, 1);
    if (!r) return p;
    p.line = gvm_md_line_symbol(ctx, r->line_symbol);
    p.outline = r->outline_switch != 0 ? gvm_md_line_symbol(ctx, r->outline_symbol) : nullptr;
    if (!p.line) return p;
    // Changes the pen of the view's canvas as a side effect, so it has to run before the lines of
    // its event are drawn. Without an outline the colour is -1 and the width 0.
    gvm_gdi_canvas_set_pen(&st->canvas, static_cast<uint16_t>(p.line->colour), p.line->width,
                           static_cast<uint16_t>(p.line->style), p.outline ? p.outline->colour : -1,
                           p.outline ? p.outline->width : 0);
    return p;
}

// What stays the same during one draw of the overlay. It owns nothing, and its pointers are meant
// for that one call.
struct layer {
    gvm_app_context* ctx;
    gvm_view_state* st;
    const gvm_view_record* view;
    int16_t slot;
    int32_t scale_class;
    const gvm_tmc_overlay_block* b;
    const gvm_tmc_module* m;
};

// An index outside the style table, or a table that is not loaded, counts as no side flag.
int32_t side_flag(const layer& l, int16_t style_index) {
    if (style_index < 0 || static_cast<uint32_t>(style_index) >= l.b->style_count || !l.m->style_records) return 0;
    return l.m->style_records[style_index * GVM_TMC_STYLE_RECORD_SIZE + GVM_TMC_STYLE_AT_SIDE] == 1 ? 1 : 0;
}

// Every record of (parcel, location) from `at` on that the view's class and
// bounds admit.
void draw_location(const layer& l, const gvm_tmc_location_block& head, int32_t at, int32_t end, const pen& p) {
    // Read before the loop tests anything, so `at` must be a valid record, as the search in
    // draw_parcel ensures.
    const uint8_t* first = head.records + int64_t{at} * GVM_TMC_LOCATION_RECORD_SIZE;
    const uint32_t parcel = gvm_get_u32(first + 4), location = gvm_get_u32(first);
    for (int32_t k = at; k < end; ++k) {
        const gvm_tmc_location_record r =
            gvm_tmc_read_location_record(head.records + int64_t{k} * GVM_TMC_LOCATION_RECORD_SIZE);
        // Records of one location are neighbours in the sorted block, so the first different one
        // ends the run.
        if (r.parcel_id != parcel || r.location_id != location) break;
        // The point test also drops records that check_record left without points.
        if (r.min_scale_class > l.scale_class || r.point_count < 2) continue;
        if (r.first_point + int64_t{r.point_count} > head.point_count) continue;
        if (!gvm_geo_rects_overlap(gvm_rect{r.x0, r.y0, r.x1, r.y1}, l.view->visible)) continue;
        // When there is an outline, its symbol decides the side offset and the choice between
        // solid and dashed; otherwise the line symbol does.
        const int32_t d = gvm_tmc_draw_event_line(l.slot, l.view, p.outline ? p.outline : p.line,
                                                  head.points + int64_t{r.first_point} * GVM_TMC_POINT_SIZE,
                                                  r.point_count, side_flag(l, r.style_index));
        // Lines that were too short or found no memory are counted in neither total.
        if (d == 0) ++g_counts.lines;
        if (d == GVM_TMC_LINE_TOO_LONG) ++g_counts.refused;
    }
}

// The events of one level-1 parcel of the block (records [first, first + n)).
void draw_parcel(const layer& l, const gvm_tmc_location_block& head, uint32_t parcel, int32_t first, int32_t n) {
    const auto* e = static_cast<const gvm_tmc_index_entry*>(
        gvm_sys_bsearch_ctx(&parcel, l.m->index, static_cast<int32_t>(l.b->index_count), sizeof(gvm_tmc_index_entry),
                            gvm_tmc_compare_index, nullptr));
    if (!e) return;
    const int64_t i = e - l.m->index;
    const uint32_t from = e->first_event;
    // A parcel's events end where the next entry's begin, and the last entry's end at event_count.
    // With first events 0 and 4 and 9 events in all, the first parcel has 0 to 3 and the second 4
    // to 8.
    const uint32_t to = i + 1 < l.b->index_count ? l.m->index[i + 1].first_event : l.b->event_count;
    // A location drawn again in the style it already has changes no pixel:
    // the pairs drawn in this parcel are remembered (while the table has room).
    std::array<uint64_t, k_drawn_slots> drawn{};
    int32_t drawn_count = 0;
    for (uint32_t k = from; k < to && k < l.b->event_count; ++k) {
        // Events come sorted from high to low speed, so the slower ones are drawn later and lie on
        // top where lines overlap.
        const gvm_tmc_event ev = gvm_tmc_read_event(l.m->events + int64_t{k} * GVM_TMC_EVENT_SIZE);
        const int32_t at = gvm_tmc_find_location_entry(&head, first, n, parcel, ev.location_id);
        if (at < 0) continue;
        const uint16_t style = gvm_tmc_level_style(l.ctx, ev.speed);
        // Built from the style, not the speed: with levels at 40 and 20, speeds 50 and 60 share a
        // style and give the same key for one location.
        const uint64_t key = (uint64_t{ev.location_id} << 16 | style) + 1;
        const auto seen = drawn.begin() + drawn_count;
        if (std::find(drawn.begin(), seen, key) != seen) {
            ++g_counts.events;
            continue;
        }
        // Once the table is full, further pairs are simply drawn, perhaps more than once; none is
        // lost.
        if (drawn_count < k_drawn_slots) drawn[static_cast<size_t>(drawn_count++)] = key;
        const pen p = set_pen(l.ctx, l.st, ev.speed);
        if (!p.line) return;
        ++g_counts.events;
        draw_location(l, head, at, first + n, p);
    }
}

// A block of a higher level holds the records of several level-1 parcels. Events are indexed by
// level-1 parcel, so each run of equal ids is drawn on its own.
void draw_block(const layer& l, const gvm_tmc_location_block& head) {
    for (int32_t k = 0; k < head.record_count;) {
        const uint32_t parcel = gvm_get_u32(head.records + int64_t{k} * GVM_TMC_LOCATION_RECORD_SIZE + 4);
        const int32_t start = k;
        while (k < head.record_count &&
               gvm_get_u32(head.records + int64_t{k} * GVM_TMC_LOCATION_RECORD_SIZE + 4) == parcel)
            ++k;
        draw_parcel(l, head, parcel, start, k - start);
    }
}

}  // namespace

gvm_tmc_draw_counts gvm_tmc_last_draw_counts() { return g_counts; }

// The first level whose scale reaches the given one decides: level 1 gives class 4, level 3 gives
// class 2. Answers -1 for a scale of 0 or less and for one beyond level 4.
int32_t gvm_tmc_scale_class(int32_t scale) {
    if (scale <= 0) return -1;
    for (int32_t level = 1; level <= 4; ++level) {
        int32_t d = 0;
        gvm_mdb_scale_of_level(level, &d);
        if (scale <= d) return 5 - level;
    }
    return -1;
}

// Answers 0 when drawn, GVM_TMC_LINE_TOO_LONG, 3 without pool memory, and -1 when there is nothing
// to draw or no view state. Solid lines use the pen already set on the canvas, so set it first.
int32_t gvm_tmc_draw_event_line(int16_t slot, const gvm_view_record* view, const gvm_line_symbol* symbol,
                                const uint8_t* points, int32_t count, int32_t side) {
    // Tested before the allocation, so the cap also bounds its size.
    if (count > GVM_TMC_MAX_LINE_POINTS) return GVM_TMC_LINE_TOO_LONG;
    if (count < 2 || !view || !points || !symbol) return -1;
    gvm_view_state* st = gvm_md_current_view_state();
    if (!st) return -1;
    line_points mem(count);
    if (!mem.p) return 3;
    gvm_point* screen = mem.p;
    // The points are bytes of the block, so each coordinate is read through gvm_get_i32 rather
    // than by a cast.
    for (int32_t i = 0; i < count; ++i)
        gvm_md_project_point(view, gvm_get_i32(points + 8 * i), gvm_get_i32(points + 8 * i + 4), &screen[i].x,
                             &screen[i].y);
    int32_t n = count;
    gvm_geo_simplify_polyline(screen, &n, k_simplify_tolerance);
    // A line that shrinks to one spot on the screen is not drawn.
    if (n < 2 || (n == 2 && screen[0].x == screen[1].x && screen[0].y == screen[1].y)) return -1;
    gvm_point* out = mem.p + count;
    int32_t m = n;
    if (side && view->scale > k_side_scale) {
        // If the offset fails or leaves fewer than two points, the line is drawn on the road
        // itself instead of being dropped.
        if (gvm_geo_offset_polyline(symbol->width / 2, screen, n, out, &m) == 0 || m < 2) {
            std::memcpy(out, screen, sizeof(gvm_point) * static_cast<size_t>(n));
            m = n;
        }
    } else {
        std::memcpy(out, screen, sizeof(gvm_point) * static_cast<size_t>(n));
    }
    // Relies on gvm_point and gvm_screen_point having the same layout.
    const auto* sp = reinterpret_cast<const gvm_screen_point*>(out);
    if (symbol->style == 1)
        gvm_md_draw_dashed_line(slot, view, m, sp, symbol);
    else if (symbol->style != 0)
        gvm_md_draw_dashed_line_aa(slot, view, m, sp, symbol);
    else
        gvm_gdi_draw_wide_polyline(&st->canvas, sp, m, slot, 0, &st->spans);
    return 0;
}

int32_t gvm_tmc_draw_overlay(gvm_app_context* ctx, const gvm_view_record* view, int16_t slot) {
    g_counts = gvm_tmc_draw_counts{};
    const gvm_tmc_overlay_block* b = gvm_tmc_block_of(ctx);
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!b || !view || !st) return GVM_TMC_NO_EVENTS;
    // Perspective views get no traffic lines, and that is not reported as an error.
    if (view->mode == GVM_VIEW_PERSPECTIVE) return 0;
    const gvm_tmc_module& m = gvm_tmc_module_record();
    if (b->event_count == 0 || !m.events || !m.index || b->index_count == 0) return GVM_TMC_NO_EVENTS;
    const layer l{ctx, st, view, slot, gvm_tmc_scale_class(view->scale), b, &m};
    if (l.scale_class < 0) return 0;
    std::array<uint32_t, GVM_MD_PARCEL_CAPACITY> parcels{};
    int32_t count = GVM_MD_PARCEL_CAPACITY;
    const int32_t listed = gvm_md_list_view_parcels(GVM_MD_DATA_ROADS, view, parcels.data(), &count);
    if (listed != 0) return listed;
    // Listed parcels that share a block draw it once.
    std::array<uint32_t, GVM_MD_PARCEL_CAPACITY> done{};
    // In coarse views many listed parcels map to one parcel of a higher level; without this list
    // its lines would be drawn once for each.
    int32_t done_count = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Checked between blocks, so a cancelled draw may leave part of the layer on the canvas.
        if (st->cancel) return GVM_TMC_CANCELLED;
        const uint32_t id = gvm_tmc_block_parcel(parcels[static_cast<size_t>(i)], 5 - l.scale_class);
        if (std::find(done.begin(), done.begin() + done_count, id) != done.begin() + done_count) continue;
        done[static_cast<size_t>(done_count++)] = id;
        gvm_tmc_location_block head{};
        gvm_mdb_block block{};
        // A parcel without traffic data is normal and is skipped. A failed open has already closed
        // its block, so nothing needs closing here.
        if (gvm_tmc_open_location_block(ctx, id, l.scale_class, &head, &block) != 0) continue;
        if (head.record_count > 0) {
            ++g_counts.parcels;
            draw_block(l, head);
        }
        // Closed only after drawing, because the head points into the block's data.
        gvm_mdb_close_block(&block);
    }
    return 0;
}
