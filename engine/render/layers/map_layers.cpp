// The area/line, class-49 line and name layers: one walk over the visible
// parcels (data class 0), their blocks of the layer's type, the layers of
// each block and their elements; styles resolved once per layer (per
// element only for class 49).
#include "engine/render/layers/map_layers.h"

#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"

namespace {

// Draws the map's background in separate passes: areas with plain lines, then per-element styled
// lines, then names. A pass builds a layer_walk, fills the view's parcel list, and for each parcel
// opens a block, selects its layers by index, steps through the elements and closes the block. A
// layer has to be selected before its elements are read, and the pen set before its lines are
// drawn. The passes share the view's parcel list and screen point buffer, so they cannot run at
// the same time on one view.
constexpr int32_t k_cancelled = static_cast<int32_t>(GVM_MD_FRAME_CANCELLED);

// What a pass hands to its helpers. The state may be null, so each pass tests it before going on;
// stats is null when no layer is being counted.
struct layer_walk {
    gvm_app_context* ctx;
    gvm_view_state* st;
    gvm_view_record* view;
    int16_t slot;
    gvm_md_layer_stats* stats;
};

int32_t list_parcels(const layer_walk& w, int32_t* count) {
    return gvm_md_list_frame_parcels(GVM_MD_DATA_BACKGROUND, w.view, w.stats, count);
}

// Opens the parcel's block of the type; false when it has none.
bool open_block(const layer_walk& w, uint32_t parcel, uint32_t type, gvm_mdb_block* b) {
    *b = {};
    // After false the callers move on without closing anything; after true they must close the
    // block on every way out.
    if (gvm_mdb_open_block(parcel, type, b) != GVM_MDB_OK) return false;
    if (w.stats) ++w.stats->blocks;
    return true;
}

// The line, outline and perspective symbols of a class at the view's style
// level; false without a line symbol.
struct line_style {
    const gvm_line_symbol* line = nullptr;
    // Optional. Its colour is used in every view, its width only where no perspective symbol takes
    // over.
    const gvm_line_symbol* outline = nullptr;
    // Optional. In the perspective view its width replaces that of the line symbol.
    const gvm_line_symbol* perspective = nullptr;
};

bool line_style_of(const layer_walk& w, int32_t cls, line_style* out) {
    int32_t line = 0, outline = 0, perspective = 0;
    gvm_md_lookup_render_symbols(w.ctx, 0, cls, static_cast<int32_t>(w.view->style_level), GVM_SYMBOL_LINE, &line,
                                 &outline, &perspective);
    // An index of -1 means no symbol and becomes null, while 0 is looked up like any other index.
    out->line = line == -1 ? nullptr : gvm_md_line_symbol(w.ctx, line);
    out->outline = outline == -1 ? nullptr : gvm_md_line_symbol(w.ctx, outline);
    out->perspective = perspective == -1 ? nullptr : gvm_md_line_symbol(w.ctx, perspective);
    return out->line != nullptr;
}

// Needs a line symbol, so it may be called only after line_style_of returned true.
void set_line_pen(const layer_walk& w, const line_style& s) {
    gvm_canvas* c = &w.st->canvas;
    const bool perspective = w.view->mode == GVM_VIEW_PERSPECTIVE;
    if (perspective) {
        const gvm_canvas_view cv{w.view->mode, w.view->bottom, w.view->top_row};
        // The row widths are built from the line symbol's width, even when the perspective symbol
        // sets the pen's width below.
        gvm_gdi_canvas_set_row_widths(c, &cv, s.line->width, 1);
    }
    const auto colour = static_cast<uint16_t>(s.line->colour);
    const auto style = static_cast<uint16_t>(s.line->style);
    if (perspective && s.perspective) {
        const int32_t inner = s.perspective->width;
        // The outline is the inner width plus 2, so a width of 4 gets an outline of 6 whatever the
        // outline symbol's own width. Colour -1 with width 0 stands for no outline.
        gvm_gdi_canvas_set_pen(c, colour, inner, style, s.outline ? s.outline->colour : -1, s.outline ? inner + 2 : 0);
    } else {
        gvm_gdi_canvas_set_pen(c, colour, s.line->width, style, s.outline ? s.outline->colour : -1,
                               s.outline ? s.outline->width : 0);
    }
}

void draw_areas(const layer_walk& w, gvm_mdb_block* b, uint8_t* scratch) {
    const gvm_area_symbol* symbol = gvm_md_area_symbol_for_key(w.ctx, b->layer_id);
    while (gvm_mdb_next_element(b))
        gvm_md_draw_area_element(w.slot, b, w.view, symbol, b->layer_id, w.view->screen_points, scratch);
}

void draw_lines(const layer_walk& w, gvm_mdb_block* b) {
    line_style s;
    // A class without a line symbol drops the whole layer, and its elements are not counted as
    // skipped.
    if (!line_style_of(w, static_cast<int32_t>(b->layer_id), &s)) return;
    // All elements of the layer have one class, so the pen set here serves the whole loop.
    set_line_pen(w, s);
    while (gvm_mdb_next_element(b)) gvm_md_draw_line_element(w.slot, b, w.view, s.line, w.view->screen_points);
}

// Owns the area scratch and its publication in the view state.
struct area_scratch {
    gvm_view_state* st;
    // Null when the allocation failed; the owner has to test it before drawing.
    uint8_t* bytes;
    explicit area_scratch(gvm_view_state* s)
        : st(s), bytes(static_cast<uint8_t*>(gvm_mdb_alloc(GVM_MD_AREA_SCRATCH_BYTES))) {
        // The constructor writes through the state pointer, so the state must have been tested for
        // null before.
        st->frame.area_scratch = bytes;
    }
    ~area_scratch() {
        if (bytes) gvm_mdb_free(bytes);
        st->frame.area_scratch = nullptr;
    }
    // A copy would free the same bytes a second time.
    area_scratch(const area_scratch&) = delete;
    area_scratch& operator=(const area_scratch&) = delete;
};

layer_walk walk_of(gvm_app_context* ctx, gvm_view_record* view, int16_t slot) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    return {ctx, st, view, slot, st ? gvm_md_active_stats(st->frame) : nullptr};
}

}  // namespace

// Listing comes before the scratch allocation, so a failed listing allocates nothing. From then on
// the scratch is released by its destructor on each return. A parcel without the block, or a layer
// that cannot be selected, is passed over and the walk goes on.
int32_t gvm_md_DrawMajorVSN(gvm_app_context* ctx, uint16_t, gvm_view_record* view, int16_t slot) {
    const layer_walk w = walk_of(ctx, view, slot);
    if (!w.st || !view) return GVM_MD_NO_PARCELS;
    int32_t parcels = 0;
    if (const int32_t r = list_parcels(w, &parcels); r != 0) return r;
    const area_scratch scratch(w.st);
    if (!scratch.bytes) return GVM_MD_NO_PARCELS;
    for (int32_t p = 0; p < parcels; ++p) {
        gvm_mdb_block b{};
        if (!open_block(w, view->parcel_list[p], GVM_BLOCK_BACKGROUND1, &b)) continue;
        const int32_t layers = gvm_md_block_layer_count(b);
        for (int32_t i = 0; i < layers; ++i) {
            if (gvm_mdb_select_layer(i, &b) != GVM_MDB_OK) continue;
            // Class 49 is left to gvm_md_draw_styled_lines, which walks the same blocks; drawing
            // it here too would draw those lines twice.
            if (b.element_count == 0 || b.layer_id == GVM_MD_STYLED_LINE_CLASS) continue;
            if (!gvm_md_layer_kind_visible(ctx, b.layer_kind)) continue;
            if (b.layer_kind == GVM_ELEM_AREA)
                draw_areas(w, &b, scratch.bytes);
            else if (b.layer_kind == GVM_ELEM_LINE)
                draw_lines(w, &b);
        }
        gvm_mdb_close_block(&b);
    }
    return 0;
}

int32_t gvm_md_draw_styled_lines(gvm_app_context* ctx, uint16_t, gvm_view_record* view, int16_t slot) {
    const layer_walk w = walk_of(ctx, view, slot);
    if (!w.st || !view) return GVM_MD_NO_PARCELS;
    int32_t parcels = 0;
    if (const int32_t r = list_parcels(w, &parcels); r != 0) return r;
    for (int32_t p = 0; p < parcels; ++p) {
        gvm_mdb_block b{};
        if (!open_block(w, view->parcel_list[p], GVM_BLOCK_BACKGROUND1, &b)) continue;
        const int32_t layers = gvm_md_block_layer_count(b);
        for (int32_t i = 0; i < layers; ++i) {
            if (gvm_mdb_select_layer(i, &b) != GVM_MDB_OK) continue;
            if (b.element_count == 0 || b.layer_id != GVM_MD_STYLED_LINE_CLASS) continue;
            if (!gvm_md_layer_kind_visible(ctx, b.layer_kind) || b.layer_kind != GVM_ELEM_LINE) continue;
            while (gvm_mdb_next_element(&b)) {
                // The class comes from the element, not from the layer, so neighbours in one layer
                // can differ in style.
                const int32_t cls = gvm_mdb_element_extra_value(&b);
                line_style s;
                // A negative class or one without a line symbol costs only this element, which is
                // counted as skipped.
                if (cls < 0 || !line_style_of(w, cls, &s)) {
                    if (w.stats) ++w.stats->skipped;
                    continue;
                }
                // Set again for each element, because the one before may have left the pen of
                // another class.
                set_line_pen(w, s);
                gvm_md_draw_line_element(slot, &b, view, s.line, view->screen_points);
            }
        }
        gvm_mdb_close_block(&b);
    }
    return 0;
}

int32_t gvm_md_draw_name_layer(gvm_app_context* ctx, uint16_t, gvm_view_record* view, int16_t slot) {
    const layer_walk w = walk_of(ctx, view, slot);
    if (!w.st || !view) return GVM_MD_NO_PARCELS;
    // With names switched off the pass ends as a success, before any parcels are listed.
    if (ctx->display && ctx->display->names_off) return 0;
    int32_t parcels = 0;
    if (const int32_t r = list_parcels(w, &parcels); r != 0) return r;
    const bool flat = view->mode != GVM_VIEW_PERSPECTIVE;
    for (int32_t p = 0; p < parcels; ++p) {
        gvm_mdb_block b{};
        if (!open_block(w, view->parcel_list[p], GVM_BLOCK_BACKGROUND2, &b)) continue;
        // Cancel is tested per block, per layer and per element, so a redraw can stop soon. Each
        // exit closes the open block first.
        if (w.st->cancel) {
            gvm_mdb_close_block(&b);
            return k_cancelled;
        }
        const int32_t layers = gvm_md_block_layer_count(b);
        for (int32_t i = 0; i < layers; ++i) {
            if (w.st->cancel) {
                gvm_mdb_close_block(&b);
                return k_cancelled;
            }
            if (gvm_mdb_select_layer(i, &b) != GVM_MDB_OK || b.element_count == 0) continue;
            // The layer value is read as a scale band, and only in flat views; the perspective
            // view takes layers of any band.
            if (flat && !gvm_md_scale_band_visible(static_cast<uint16_t>(b.layer_value), view->scale)) continue;
            if (!gvm_md_layer_kind_visible(ctx, b.layer_kind) || b.layer_kind != GVM_ELEM_NAMED_POINT) continue;
            // Starts as the missing value, so the symbol lookup gets a defined index even if the
            // call below leaves it unchanged.
            int32_t index = GVM_POINT_SYMBOL_MISSING;
            gvm_md_point_symbol_index(ctx, b.layer_id, &index);
            const auto* symbol = static_cast<const gvm_point_symbol*>(gvm_md_get_symbol(ctx, GVM_SYMBOL_POINT, index));
            while (gvm_mdb_next_element(&b)) {
                if (w.st->cancel) {
                    gvm_mdb_close_block(&b);
                    return k_cancelled;
                }
                gvm_md_draw_point_name(slot, &b, view, symbol, 1);
            }
        }
        gvm_mdb_close_block(&b);
    }
    return 0;
}

int32_t gvm_md_list_frame_parcels(int16_t data_class, const gvm_view_record* view, gvm_md_layer_stats* stats,
                                  int32_t* count) {
    *count = GVM_MD_PARCEL_CAPACITY;
    if (!view->parcel_list) return GVM_MD_NO_PARCELS;
    // The count goes in as the capacity of the list and comes back as the number of parcels.
    const int32_t r = gvm_md_list_view_parcels(data_class, view, view->parcel_list, count);
    // A list that is exactly full cannot be told from one that was cut, so both are counted.
    if (r == 0 && *count >= GVM_MD_PARCEL_CAPACITY && stats) ++stats->lists_cut;
    return r;
}

int32_t gvm_md_block_layer_count(const gvm_mdb_block& block) {
    int32_t n = 0;
    gvm_mdb_layer_count(&block, &n);
    // A count out of range gives 0 rather than a shortened walk: 3000 layers are all drawn, 3001
    // give none.
    return n >= 1 && n <= GVM_MD_MAX_BLOCK_LAYERS ? n : 0;
}
