// The road layer: per road layer of the visible road blocks the scale and
// kind rules, the class's pens set once, and every road element drawn
// (dashed, patterned or plain by its symbol, one-way arrows below kind 59)
// with its name and shield offered to the label placement.
#include "engine/render/layers/road_layer.h"

#include <cstdint>

#include "engine/base/app_context.h"
#include "engine/base/raster/canvas.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_records.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/map_layers.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/style/label_lists.h"
#include "engine/render/style/road_labels.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"

namespace {

// Walks the road blocks of the parcels in view and draws their roads layer by layer. A layer must
// pass the scale, kind and class checks and yield a pen; that pen is set on the view state's
// canvas, and the element loop relies on it until the next accepted layer sets its own. Elements
// are read through the block's cursor, culled by their boxes, drawn from their stored points and
// then considered for labels. The cancel flag is polled per parcel, layer and element, and an open
// block is closed before every return.
constexpr int32_t k_cancelled = static_cast<int32_t>(GVM_MD_FRAME_CANCELLED);
constexpr uint32_t k_plain_perspective = 2;
constexpr int32_t k_drawing_flag_roads = 2;
constexpr uint16_t k_road_kind = 5;
constexpr int32_t k_symbol_kind_road = 5;
constexpr uint32_t k_hidden = 1;
constexpr int32_t k_first_plain_kind = 59;  // kinds from here draw no one-way arrows
constexpr uint32_t k_max_label_level = 3;

struct road_pen {
    const gvm_line_symbol* line = nullptr;
    const gvm_line_symbol* outline = nullptr;
    const gvm_line_symbol* perspective = nullptr;
};

bool pen_of(gvm_app_context* ctx, const gvm_view_state* st, const gvm_view_record* v, uint32_t cls, road_pen* out) {
    const gvm_render_record* r = gvm_md_find_render_record(ctx, static_cast<int32_t>(v->render_group_start),
                                                           gvm_md_road_style_code(ctx, st, v, cls),
                                                           static_cast<int32_t>(v->style_level), k_symbol_kind_road);
    if (!r) return false;
    const bool plain = (st->line_mode & k_plain_perspective) != 0;
    const auto sym = [ctx](int32_t i) {
        return i < 0 ? nullptr : static_cast<const gvm_line_symbol*>(gvm_md_get_symbol(ctx, k_symbol_kind_road, i));
    };
    out->line = sym(r->line_symbol);
    out->outline = r->outline_switch ? sym(r->outline_symbol) : nullptr;
    // Left null in plain mode, so that set_pen falls through to the line symbol's width and its
    // per-row widths.
    out->perspective = plain ? nullptr : sym(r->perspective_symbol);
    return out->line != nullptr;
}

void set_pen(gvm_view_state* st, const gvm_view_record* v, const road_pen& p) {
    gvm_canvas* c = &st->canvas;
    const auto colour = static_cast<uint16_t>(p.line->colour);
    const bool perspective = v->mode == GVM_VIEW_PERSPECTIVE;
    if (perspective && p.perspective) {
        const int32_t inner = p.perspective->width;
        // The outline's own width is ignored here: it is always 2 more than the inner width, so an
        // inner width of 5 gives an outline of 7. Colour -1 with width 0 stands for no outline.
        gvm_gdi_canvas_set_pen(c, colour, inner, 0, p.outline ? p.outline->colour : -1, p.outline ? inner + 2 : 0);
        return;
    }
    gvm_gdi_canvas_set_pen(c, colour, p.line->width, 0, p.outline ? p.outline->colour : -1,
                           p.outline ? p.outline->width : 0);
    // Reached in perspective only without a perspective symbol. Row widths are added just for
    // plain mode; otherwise the fixed widths set above remain.
    if (perspective && (st->line_mode & k_plain_perspective)) {
        const gvm_canvas_view cv{v->mode, v->bottom, v->top_row};
        gvm_gdi_canvas_set_row_widths(c, &cv, p.line->width, 0);
    }
}

// The stored points of a road (u16 pairs), when they lie inside the block
// on a 2-byte boundary; a damaged set may place them anywhere.
const uint8_t* stored_points(const gvm_mdb_block* b, const gvm_road_record& r) {
    if (!b->point_area || !b->data || r.point_count < 1) return nullptr;
    // first_point counts 16-bit units while a point takes 4 bytes. With the point area at offset
    // 100, first_point 6 and 3 points, the range is 112 up to 124, so the block needs at least 124
    // bytes. The 64-bit sums keep a large index from wrapping past the range test.
    const int64_t start = (b->point_area - b->data) + 2 * int64_t{r.first_point};
    const int64_t end = start + 4 * int64_t{r.point_count};
    if (start < 0 || end > b->size) return nullptr;
    const uint8_t* p = b->data + start;
    // The label placement receives these bytes as uint16_t, so an odd address is refused here.
    return reinterpret_cast<uintptr_t>(p) % alignof(uint16_t) == 0 ? p : nullptr;
}

// The level limit and names_off suppress names and shields alike. Without display settings shields
// count as off, and road_names and the level alone decide.
bool labels_wanted(const gvm_app_context* ctx, int32_t road_names, uint32_t attr) {
    const gvm_display_settings* d = ctx ? ctx->display : nullptr;
    const bool shields = d && gvm_display_field(*d, GVM_DISPLAY_SHIELDS) != 0;
    return (shields || road_names != 0) && gvm_road_kind(attr) < k_max_label_level && !(d && d->names_off);
}

}  // namespace

// The kinds shown do not simply grow by number: at 20000 kinds 58 and 62 show but 61 does not, and
// at 40000 both 58 and 62 are gone as well. At 10000 and below everything shows except kind 55,
// which needs the filter byte or a scale of 5000 or less.
bool gvm_md_road_kind_shown(int32_t k, int32_t scale, uint8_t road_filter) {
    if (scale >= 40000) return !(k < 59 || k == 61 || k == 62);
    if (scale > 10000) return !(k < 58 || k == 61);
    return !(road_filter == 0 && scale > 5000 && k == 55);
}

// The last two digits of the class code decide: class 158 takes the direction from attr as its
// line style, while class 159 gets 0 whatever its direction.
int32_t gvm_md_road_line_style(uint32_t class_code, uint32_t attr) {
    return static_cast<int32_t>(class_code % 100) < k_first_plain_kind ? static_cast<int32_t>(gvm_road_direction(attr))
                                                                       : 0;
}

int32_t gvm_md_road_style_code(gvm_app_context* ctx, const gvm_view_state* st, const gvm_view_record* v,
                               uint32_t class_id) {
    const int32_t k = static_cast<int32_t>(class_id) % 100;
    if (v->mode != GVM_VIEW_PERSPECTIVE || (st->line_mode & k_plain_perspective)) return static_cast<int32_t>(class_id);
    const int32_t level = static_cast<int32_t>(v->style_level);
    // A style level outside the table gives scale 0 instead of reading past its ends.
    const uint32_t scale = level >= 0 && level < GVM_SCALE_LEVELS ? ctx->scale_table[level] : 0;
    // For example, class 158 at a scale of map level 4 becomes 458: the hundreds are replaced and
    // the kind is kept.
    return 100 * gvm_mdb_level_of_scale(static_cast<int32_t>(scale), nullptr) + k;
}

// Works on the element the block's cursor stands on, so gvm_mdb_next_element must have succeeded
// first. It sets no pen of its own and draws with the one the caller left on the canvas.
int32_t gvm_md_draw_road_element(int16_t slot, gvm_mdb_block* b, const gvm_view_record* v,
                                 const gvm_line_symbol* symbol, int32_t road_names, uint32_t text_colour,
                                 uint32_t second_colour, int32_t size_code, uint32_t class_code,
                                 int32_t* screen_points) {
    if (!b || !b->element || !v) return -1;
    const gvm_road_record r = gvm_read_road_record(b->element);
    // Tested before the points, so a hidden road with unreadable points returns 0 and not -1.
    if (((r.attr >> 12) & 0xF) == k_hidden) return 0;
    const int32_t kind = static_cast<int32_t>(class_code % 100);
    const int32_t line_style = gvm_md_road_line_style(class_code, r.attr);
    if (r.point_count > GVM_MD_MAX_ELEMENT_POINTS) return GVM_MD_TOO_MANY_POINTS;
    if (r.point_count < 2) return -1;
    const uint8_t* pts = stored_points(b, r);
    if (!pts) return -1;
    gvm_rect box{};
    gvm_mdb_decode_point(b, r.x1, r.y1, &box.left, &box.top);
    gvm_mdb_decode_point(b, r.x2, r.y2, &box.right, &box.bottom);
    const gvm_rect& vis = v->visible;
    // The comparisons are strict, so a box that only touches the edge of the visible area is still
    // drawn.
    if (box.right < vis.left || box.left > vis.right || box.bottom < vis.top || box.top > vis.bottom) return 0;
    gvm_app_context* ctx = gvm_sys_app_context();
    if (v->mode == GVM_VIEW_PERSPECTIVE) {
        gvm_rect screen{};
        gvm_md_project_rect_bounds(v, &box, &screen);
        // The band test takes the lower edge of the projected box together with the kind, so a
        // road can be dropped here although its box meets the screen.
        if (!gvm_md_road_in_band(ctx, v, screen.bottom, kind)) return 0;
        if (screen.right < v->left || screen.left > v->right || screen.bottom < v->top || screen.top > v->bottom)
            return 0;
    }
    gvm_md_draw_stored_polyline(slot, v, b, pts, r.point_count, screen_points, line_style, symbol);
    if (labels_wanted(ctx, road_names, r.attr))
        gvm_md_place_road_label(v, b, gvm_mdb_element_name(b), reinterpret_cast<const uint16_t*>(pts), r.point_count,
                                &box, text_colour, second_colour, size_code, class_code);
    return 1;
}

// Blocks and layers that cannot be opened or selected are passed over without failing the call. A
// nonzero return means cancellation, missing parcels or a failed parcel listing, and roads drawn
// before a cancellation stay drawn.
int32_t gvm_md_draw_road_layer(gvm_app_context* ctx, uint16_t, gvm_view_record* view, int32_t flags, int16_t view_mode,
                               int16_t slot) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !view || !view->parcel_list) return GVM_MD_NO_PARCELS;
    gvm_md_layer_stats* stats = gvm_md_active_stats(st->frame);
    gvm_md_set_slot_area_style(slot, gvm_md_area_symbol_for_key(ctx, GVM_AREA_KEY_ROAD_LAYER));
    // Passed in as the room in the list and read back as the number of parcels; a full list is
    // counted as cut.
    int32_t parcels = GVM_MD_PARCEL_CAPACITY;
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
        // A count above the limit is not clamped: the whole block is skipped.
        if (layers > GVM_MD_MAX_BLOCK_LAYERS) layers = 0;
        for (int32_t i = 0; i < layers; ++i) {
            if (st->cancel) {
                gvm_mdb_close_block(&b);
                return k_cancelled;
            }
            if (gvm_mdb_select_layer(i, &b) != GVM_MDB_OK) continue;
            const auto mask = static_cast<uint16_t>(b.layer_value);
            if (b.element_count == 0 || mask == 0) continue;
            // Only flat views test the scale band; in perspective a nonzero mask is enough.
            if (flat && !gvm_md_scale_band_visible(mask, view->scale)) continue;
            if (!gvm_md_road_kind_shown(static_cast<int32_t>(b.layer_id) % 100, view->scale, st->road_filter)) continue;
            if (!gvm_md_layer_kind_visible(ctx, b.layer_kind) ||
                !gvm_md_road_class_visible(ctx, static_cast<int32_t>(b.layer_id),
                                           static_cast<int32_t>(view->style_level)) ||
                b.layer_kind != k_road_kind)
                continue;
            road_pen pen;
            if (!pen_of(ctx, st, view, b.layer_id, &pen) || !(flags & k_drawing_flag_roads)) continue;
            set_pen(st, view, pen);
            while (true) {
                if (st->cancel) {
                    gvm_mdb_close_block(&b);
                    return k_cancelled;
                }
                if (!gvm_mdb_next_element(&b)) break;
                // Runs before the element is drawn, and also for elements that then turn out
                // hidden or out of view.
                if (st->after_layer) st->after_layer(slot, view, GVM_MD_LAYER_ROAD_ELEMENT);
                // The drawer gets the outline symbol, which may be null; the line symbol acts only
                // through the pen set above.
                const int32_t r = gvm_md_draw_road_element(slot, &b, view, pen.outline, view_mode,
                                                           view->road_name_colour, view->road_name_second_colour,
                                                           view->road_name_size_code, b.layer_id, view->screen_points);
                if (!stats) continue;
                // Results 0 and -1 both count as skipped, so the statistics do not tell an
                // unreadable road from one out of view.
                if (r == 1)
                    ++stats->drawn;
                else if (r == GVM_MD_TOO_MANY_POINTS)
                    ++stats->over_limit;
                else
                    ++stats->skipped;
            }
        }
        gvm_mdb_close_block(&b);
    }
    return 0;
}
