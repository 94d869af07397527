// The road layer drawn plainly: the scale rules, the class styles and pens
// of each road layer, and every road element as one polyline of the pen,
// without dash patterns, direction arrows or labels (those come with the
// road element drawer of the label placement).
#include "engine/base/app_records.h"
#include "engine/base/canvas.h"
#include "engine/mapdb/block_layer.h"
#include "engine/mapdb/map_dataset.h"
#include "engine/mapdb/road_records.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/map_layers.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"

namespace {

// Draws the roads of the parcels in view as solid polylines, keeping to the same layer checks as
// road_layer.cpp. It defines the same gvm_md_draw_road_layer, so a program can link only one of
// the two. For each accepted layer the pen is looked up and set on the canvas, and draw_road then
// decodes each element into the view's shared map point buffer and draws it with that pen. The
// points are valid only until the next element is decoded.
constexpr int32_t k_cancelled = static_cast<int32_t>(GVM_MD_FRAME_CANCELLED);
constexpr uint32_t k_plain_perspective = 2;
constexpr int32_t k_drawing_flag_roads = 2;
constexpr uint16_t k_road_kind = 5;

// The scale rules of road kinds (class mod 100).
bool kind_shown(int32_t k, int32_t scale, uint8_t road_filter) {
    // At 40000 and above, kinds 59, 60 and those from 63 up remain. Between 10000 and 40000, kinds
    // 58 and 62 join them, while 61 shows only at 10000 or below.
    if (scale >= 40000) return !(k < 59 || k == 61 || k == 62);
    if (scale > 10000) return !(k < 58 || k == 61);
    return !(road_filter == 0 && scale > 5000 && k == 55);
}

struct road_pen {
    const gvm_line_symbol* line = nullptr;
    const gvm_line_symbol* outline = nullptr;
    const gvm_line_symbol* perspective = nullptr;
};

// The style code is worked out here as well: outside plain perspective it is the class id itself.
// On false the pen may lack its line symbol and must not reach set_pen.
bool pen_of(gvm_app_context* ctx, const gvm_view_state* st, const gvm_view_record* v, uint32_t cls, road_pen* out) {
    const bool perspective = v->mode == GVM_VIEW_PERSPECTIVE;
    const bool plain = (st->line_mode & k_plain_perspective) != 0;
    const int32_t k = static_cast<int32_t>(cls) % 100;
    auto code = static_cast<int32_t>(cls);
    if (perspective && !plain) {
        const int32_t level = static_cast<int32_t>(v->style_level);
        const uint32_t scale = level >= 0 && level < GVM_SCALE_LEVELS ? ctx->scale_table[level] : 0;
        // Class 259 at a scale of map level 3 gives 359, so classes of the same kind share one
        // style per map level.
        code = 100 * gvm_mdb_level_of_scale(static_cast<int32_t>(scale), nullptr) + k;
    }
    const gvm_render_record* r = gvm_md_find_render_record(ctx, static_cast<int32_t>(v->render_group_start), code,
                                                           static_cast<int32_t>(v->style_level), 5);
    if (!r) return false;
    const auto sym = [ctx](int32_t i) {
        // A negative index means the record names no symbol, so none is looked up.
        return i < 0 ? nullptr : static_cast<const gvm_line_symbol*>(gvm_md_get_symbol(ctx, 5, i));
    };
    out->line = sym(r->line_symbol);
    out->outline = r->outline_switch ? sym(r->outline_symbol) : nullptr;
    out->perspective = plain ? nullptr : sym(r->perspective_symbol);
    return out->line != nullptr;
}

// Needs p.line to be set, even when the perspective symbol supplies the width, because the colour
// is taken from the line symbol in both cases.
void set_pen(gvm_view_state* st, const gvm_view_record* v, const road_pen& p) {
    gvm_canvas* c = &st->canvas;
    const auto colour = static_cast<uint16_t>(p.line->colour);
    if (v->mode == GVM_VIEW_PERSPECTIVE && p.perspective) {
        const int32_t inner = p.perspective->width;
        // The outline follows the perspective width and not its own: an inner width of 3 gives 5.
        gvm_gdi_canvas_set_pen(c, colour, inner, 0, p.outline ? p.outline->colour : -1, p.outline ? inner + 2 : 0);
        return;
    }
    gvm_gdi_canvas_set_pen(c, colour, p.line->width, 0, p.outline ? p.outline->colour : -1,
                           p.outline ? p.outline->width : 0);
    // In perspective, a pen without a perspective symbol gets its widths per row here, whether
    // that is due to plain mode or to the record. The pen must be set first, as in the calls
    // above.
    if (v->mode == GVM_VIEW_PERSPECTIVE) {
        const gvm_canvas_view cv{v->mode, v->bottom, v->top_row};
        gvm_gdi_canvas_set_row_widths(c, &cv, p.line->width, 0);
    }
}

// One road element as a plain polyline.
void draw_road(gvm_view_state* st, int16_t slot, gvm_mdb_block* b, gvm_view_record* v) {
    gvm_md_layer_stats* s = gvm_md_active_stats(st->frame);
    const gvm_road_record r = gvm_read_road_record(b->element);
    // Hidden roads and roads with fewer than two points are both counted as skipped, since neither
    // yields a line.
    if (((r.attr >> 12) & 0xF) == 1 || r.point_count < 2) {
        if (s) ++s->skipped;
        return;
    }
    // The count is checked before decoding, so an oversized road is left out whole instead of
    // being drawn cut off at the buffer's limit.
    if (r.point_count > GVM_MD_MAX_ELEMENT_POINTS) {
        if (s) ++s->over_limit;
        return;
    }
    gvm_rect box{};
    gvm_mdb_decode_point(b, r.x1, r.y1, &box.left, &box.top);
    gvm_mdb_decode_point(b, r.x2, r.y2, &box.right, &box.bottom);
    const gvm_rect& vis = v->visible;
    // This box test in map coordinates is the only culling done here, in perspective too.
    if (box.right < vis.left || box.left > vis.right || box.bottom < vis.top || box.top > vis.bottom) {
        if (s) ++s->skipped;
        return;
    }
    // Goes in as the buffer's room and comes back as the number of points decoded. It is tested
    // again because the record's own count does not prove that two points could be read.
    int32_t n = GVM_MD_MAX_ELEMENT_POINTS;
    gvm_mdb_element_points(b, &n, v->map_points);
    if (n < 2) {
        if (s) ++s->skipped;
        return;
    }
    if (s) ++s->drawn;
    // Line style 0 and a null symbol leave the look of the road to the pen alone.
    gvm_md_draw_map_polyline(slot, v, b, v->map_points, n, v->screen_points, 0, nullptr);
}

}  // namespace

int32_t gvm_md_draw_road_layer(gvm_app_context* ctx, uint16_t, gvm_view_record* view, int32_t flags, int16_t,
                               int16_t slot) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !view || !view->parcel_list) return GVM_MD_NO_PARCELS;
    gvm_md_layer_stats* stats = gvm_md_active_stats(st->frame);
    gvm_md_set_slot_area_style(slot, gvm_md_area_symbol_for_key(ctx, GVM_AREA_KEY_ROAD_LAYER));
    int32_t parcels = GVM_MD_PARCEL_CAPACITY;
    // A failed listing ends the call with its own code before any block is opened.
    if (const int32_t r = gvm_md_list_view_parcels(GVM_MD_DATA_ROADS, view, view->parcel_list, &parcels); r != 0)
        return r;
    if (stats && parcels >= GVM_MD_PARCEL_CAPACITY) ++stats->lists_cut;
    const bool flat = view->mode != GVM_VIEW_PERSPECTIVE;
    for (int32_t p = 0; p < parcels; ++p) {
        if (st->cancel) return k_cancelled;
        gvm_mdb_block b{};
        if (gvm_mdb_open_block(view->parcel_list[p], GVM_BLOCK_ROADS, &b) != GVM_MDB_OK) continue;
        if (stats) ++stats->blocks;
        int32_t layers = 0;
        gvm_mdb_layer_count(&b, &layers);
        // Too high a count drops all layers of the block, which is still closed below.
        if (layers > GVM_MD_MAX_BLOCK_LAYERS) layers = 0;
        for (int32_t i = 0; i < layers; ++i) {
            if (st->cancel) {
                gvm_mdb_close_block(&b);
                return k_cancelled;
            }
            if (gvm_mdb_select_layer(i, &b) != GVM_MDB_OK) continue;
            const auto mask = static_cast<uint16_t>(b.layer_value);
            if (b.element_count == 0 || mask == 0) continue;
            if (flat && !gvm_md_scale_band_visible(mask, view->scale)) continue;
            if (!kind_shown(static_cast<int32_t>(b.layer_id) % 100, view->scale, st->road_filter)) continue;
            if (b.layer_kind != k_road_kind || !gvm_md_layer_kind_visible(ctx, b.layer_kind) ||
                !gvm_md_road_class_visible(ctx, static_cast<int32_t>(b.layer_id),
                                           static_cast<int32_t>(view->style_level)))
                continue;
            road_pen pen;
            // Without the roads bit in flags no layer gets past this line, so the blocks are
            // walked but nothing is drawn.
            if (!pen_of(ctx, st, view, b.layer_id, &pen) || !(flags & k_drawing_flag_roads)) continue;
            set_pen(st, view, pen);
            while (true) {
                // Polled before each element so that a long layer can stop midway; the block must
                // be closed here because the return bypasses the close at the end of the loop.
                if (st->cancel) {
                    gvm_mdb_close_block(&b);
                    return k_cancelled;
                }
                if (!gvm_mdb_next_element(&b)) break;
                if (st->after_layer) st->after_layer(slot, view, GVM_MD_LAYER_ROAD_ELEMENT);
                draw_road(st, slot, &b, view);
            }
        }
        gvm_mdb_close_block(&b);
    }
    return 0;
}
