// One frame of the 2D map: set-up, row widths, background, then the layers
// in their fixed order with the layer callbacks and cancel checks between
// them.  The two frame buffers are held by one owner that gives them back
// to the engine pool on every way out.
#include "engine/render/layers/render_frame.h"

#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/map_layers.h"
#include "engine/render/layers/overlay_hooks.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr uint32_t k_route_style_key = 10001;
constexpr uint8_t k_poi_all = 4;
constexpr uint8_t k_poi_chosen = 3;

// Both pointers start as null, so a frame that fails between the two allocations frees only what
// it got. Copying is deleted because two owners would free the same buffers twice.
struct frame_buffers {
    void* parcels = nullptr;
    void* points = nullptr;
    frame_buffers() = default;
    frame_buffers(const frame_buffers&) = delete;
    frame_buffers& operator=(const frame_buffers&) = delete;
    ~frame_buffers() {
        if (points) gvm_mdb_free(points);
        if (parcels) gvm_mdb_free(parcels);
    }
};

// The frame's arguments bundled for the layer steps. It owns nothing; its const methods still
// change the view state through the pointer.
struct frame {
    gvm_app_context* ctx;
    gvm_view_state* st;
    gvm_view_record* view;
    int16_t slot;
    uint16_t main_view;

    void after(int32_t layer) const {
        if (st->after_layer) st->after_layer(slot, view, layer);
    }
    bool cancelled() const { return st->cancel != 0; }
    // Must come before the layer's draw call, since the layers look up their statistics record
    // from st->frame when they start.
    void count(gvm_md_stat_layer layer) const { st->frame.active = layer; }
};

bool route_present(const gvm_app_context* ctx) {
    // The route data starts with a 16-bit word that is above 0 when there is a route, and the
    // points handed to gvm_md_draw_route begin at byte 4, so anything shorter counts as no route.
    if (!ctx->route_view || ctx->route_view_size < 4) return false;
    uint16_t present = 0;
    std::memcpy(&present, ctx->route_view, sizeof present);
    return present > 0;
}

void styled_lines(const frame& f) {
    f.count(GVM_MD_STAT_STYLED_LINES);
    gvm_md_draw_styled_lines(f.ctx, f.main_view, f.view, f.slot);
    f.after(GVM_MD_LAYER_STYLED_LINES);
}

void roads(const frame& f, int16_t view_mode) {
    f.count(GVM_MD_STAT_ROADS);
    gvm_md_draw_road_layer(f.ctx, f.main_view, f.view, 2, view_mode, f.slot);
    f.after(GVM_MD_LAYER_ROADS);
}

// Layers from the areas to the point objects; false when the cancel byte
// stopped the frame.
bool draw_layers(const frame& f, int16_t view_mode, const gvm_screen_rect_record* screen) {
    gvm_app_context* ctx = f.ctx;
    f.count(GVM_MD_STAT_AREAS);
    gvm_md_DrawMajorVSN(ctx, f.main_view, f.view, f.slot);
    f.after(GVM_MD_LAYER_AREAS);
    if (f.cancelled()) return false;
    f.count(GVM_MD_STAT_NAMES);
    // Names have no after-layer call and no cancel check of their own; the next check follows the
    // styled lines or the roads, whichever comes first.
    gvm_md_draw_name_layer(ctx, f.main_view, f.view, f.slot);
    // Later layers paint over earlier ones, so line_order 1 puts the styled lines on top of the
    // roads and any other value puts them beneath. The route comes after both.
    const bool lines_last = f.st->line_order == 1;
    if (!lines_last) {
        styled_lines(f);
        if (f.cancelled()) return false;
    }
    roads(f, view_mode);
    if (f.cancelled()) return false;
    if (lines_last) {
        styled_lines(f);
        if (f.cancelled()) return false;
    }
    if (route_present(ctx)) {
        f.count(GVM_MD_STAT_ROUTE);
        gvm_md_draw_route(ctx, static_cast<const uint8_t*>(ctx->route_view) + 4, k_route_style_key, f.view, f.slot);
    }
    if (f.cancelled()) return false;
    const gvm_display_settings* d = ctx->display;
    const uint8_t poi_mode = d ? d->poi_mode : 0;
    const uint16_t chosen = ctx->nav ? ctx->nav->poi_category_count : 0;
    const uint8_t point_objects = ctx->nav ? ctx->nav->point_objects : 0;
    // Mode 3 with an empty list skips the walk, because no category could pass the test.
    if ((poi_mode == k_poi_chosen && chosen > 0) || poi_mode == k_poi_all) {
        f.count(GVM_MD_STAT_POIS);
        gvm_md_draw_poi_layer(ctx, f.main_view, f.view, f.slot);
        // With point objects switched on, this call waits until they are drawn too, so the screens
        // hear of GVM_MD_LAYER_POIS once and not twice.
        if (point_objects == 0) f.after(GVM_MD_LAYER_POIS);
        // The layer's own result is not used; a cancel that ended its walk is noticed by reading
        // the cancel byte again.
        if (f.cancelled()) return false;
    }
    if (point_objects == 1) {
        f.count(GVM_MD_STAT_POINT_OBJECTS);
        gvm_md_draw_point_objects(ctx, f.main_view, f.view, f.slot);
        f.after(GVM_MD_LAYER_POIS);
        if (f.cancelled()) return false;
    }
    // The layers with statistics are done, so what the hooks below draw is not booked to the last
    // one.
    f.st->frame.active = -1;
    gvm_md_overlay_empty(ctx, f.view, screen, f.slot);
    if (f.cancelled()) return false;
    gvm_md_overlay_route_points(ctx, f.view, f.slot);
    f.after(GVM_MD_LAYER_ROUTE_POINTS);
    return true;
}

}  // namespace

uint32_t gvm_md_render_map(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y,
                           const gvm_screen_rect_record* screen, int32_t scale, int16_t angle, int16_t view_mode,
                           int16_t slot, uint16_t main_view) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    // Nothing is drawn without a view state or a rectangle, yet the result is 0, as for a finished
    // frame.
    if (!st || !screen) return 0;
    std::memset(st->frame.stats, 0, sizeof st->frame.stats);
    st->frame.active = -1;
    gvm_view_record view{};
    gvm_md_prepare_frame_view(ctx, slot, centre_x, centre_y, screen, scale, angle, view_mode, main_view, &view);
    if (view.mode == GVM_VIEW_PERSPECTIVE) gvm_md_build_row_width_table(ctx, &view);
    // Comes before the allocations, so a frame that runs out of memory has already had its
    // background step.
    gvm_md_draw_background(ctx, slot);

    // Declared before the first allocation so that every return below frees what was taken. The
    // view's buffer pointers are therefore valid only until this function returns.
    frame_buffers buffers;
    buffers.parcels = gvm_mdb_alloc(GVM_MD_PARCEL_LIST_BYTES);
    if (!buffers.parcels) return GVM_MD_FRAME_NO_MEMORY;
    buffers.points = gvm_mdb_alloc(GVM_MD_POINT_BUFFER_BYTES);
    if (!buffers.points) return GVM_MD_FRAME_NO_MEMORY;
    view.parcel_list = static_cast<uint32_t*>(buffers.parcels);
    view.map_points = static_cast<int32_t*>(buffers.points);
    // The screen points start after 2 * 2000 = 4000 values, which is the 16000 bytes of the map
    // points. With 2256 screen points of 8 bytes the buffer comes to 34048 bytes.
    view.screen_points = static_cast<int32_t*>(buffers.points) + 2 * GVM_MD_MAX_ELEMENT_POINTS;
    view.screen_point_capacity = static_cast<uint16_t>(GVM_MD_SCREEN_POINT_CAPACITY);

    if (st->before_layers) st->before_layers(slot, &view, 0);
    const frame f{ctx, st, &view, slot, main_view};
    const bool done = draw_layers(f, view_mode, screen);
    // Reset here as well because a cancelled frame leaves draw_layers with its last layer still
    // active.
    st->frame.active = -1;
    if (!done) return GVM_MD_FRAME_CANCELLED;
    // Reached only when all layers ran, so the sort sees the frame's full list of point labels; a
    // cancelled frame leaves it unsorted.
    gvm_md_sort_point_labels(ctx);
    return 0;
}
