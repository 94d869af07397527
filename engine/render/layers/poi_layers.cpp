// The POI and point-object layers.
#include "engine/render/layers/poi_layers.h"

#include <algorithm>
#include <array>

#include "engine/base/app_context.h"
#include "engine/base/fonts/font.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/blocks/block_points.h"
#include "engine/mapdb/places/point_objects.h"
#include "engine/render/layers/frame_state.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/map_layers.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/style/label_lists.h"
#include "engine/render/style/text_measure.h"
#include "engine/render/view/view_services.h"
#include "engine/render/view/view_state.h"

namespace {

// The frame's code is an unsigned value with its top bit set; as int32_t it is negative, so it can
// never be mistaken for the 0 of a finished walk.
constexpr int32_t k_cancelled = static_cast<int32_t>(GVM_MD_FRAME_CANCELLED);
// Modes 1 and 4 admit the same categories and differ only in drawing: gvm_md_draw_poi_layer places
// names as point labels in mode 4 and draws them at once in the others.
constexpr uint8_t k_every_category = 1, k_every_category_too = 4, k_no_category = 2;

// What one layer walk passes to its test and its visitor. stats may be null and is tested before
// each use; st and view are used untested by walk_points, so both layer entries check them first.
struct walk {
    gvm_app_context* ctx;
    gvm_view_state* st;
    gvm_view_record* view;
    gvm_md_layer_stats* stats;
};

// The parcel ids are read back from view->parcel_list, so the frame must have lent the view that
// buffer before a layer runs.
int32_t list_parcels(const walk& w, int32_t* count) {
    return gvm_md_list_frame_parcels(GVM_MD_DATA_POINTS, w.view, w.stats, count);
}

// The element visitor of a layer walk: (walk, block) -> nothing.
using element_fn = void (*)(const walk& w, gvm_mdb_block& b, int16_t slot);
// Layers of the kind that the test admits (by class id and kind).
using layer_test_fn = bool (*)(const walk& w, const gvm_mdb_block& b);

// The walk both layers share: parcels, their blocks of the type, the layers
// the test admits and their elements, the cancel byte before each.
int32_t walk_points(const walk& w, uint32_t type, int16_t slot, layer_test_fn admit, element_fn visit) {
    int32_t parcels = 0;
    // A non-zero result of the listing ends the walk before any block is open and goes to the
    // caller unchanged.
    if (const int32_t r = list_parcels(w, &parcels); r != 0) return r;
    for (int32_t p = 0; p < parcels; ++p) {
        gvm_mdb_block b{};
        // A parcel whose block of this type does not open is passed over and the walk goes on;
        // there is nothing to close yet.
        if (gvm_mdb_open_block(w.view->parcel_list[p], type, &b) != GVM_MDB_OK) continue;
        if (w.stats) ++w.stats->blocks;
        // Closes the open block itself, because each caller returns straight away. Together with
        // the close at the end of the loop body this gives one close for each opened block.
        const auto cancelled = [&] {
            if (!w.st->cancel) return false;
            gvm_mdb_close_block(&b);
            return true;
        };
        if (cancelled()) return k_cancelled;
        const int32_t layers = gvm_md_block_layer_count(b);
        for (int32_t i = 0; i < layers; ++i) {
            if (cancelled()) return k_cancelled;
            // The order matters: admit reads the layer's kind, id and value, so it may run only
            // after the layer was selected, and it is not asked about empty layers.
            if (gvm_mdb_select_layer(i, &b) != GVM_MDB_OK || b.element_count == 0 || !admit(w, b)) continue;
            for (;;) {
                // Tested before the step to the next element, so a cancel during a long layer
                // takes effect after at most one more element.
                if (cancelled()) return k_cancelled;
                if (!gvm_mdb_next_element(&b)) break;
                visit(w, b, slot);
            }
        }
        gvm_mdb_close_block(&b);
    }
    return 0;
}

// The statistics record is looked up once for the whole walk; draw_layers sets frame.active before
// it calls a layer. Null st or view is carried along for the caller to test.
walk walk_of(gvm_app_context* ctx, gvm_view_record* view) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    return {ctx, st, view, st ? gvm_md_active_stats(st->frame) : nullptr};
}

}  // namespace

int32_t gvm_md_poi_category_shown(uint32_t category) {
    const gvm_app_context* ctx = gvm_sys_app_context();
    // Without a context or display settings the mode is 0, which is none of the named modes and so
    // falls through to the chosen list.
    const uint8_t mode = ctx && ctx->display ? ctx->display->poi_mode : 0;
    if (mode == k_every_category || mode == k_every_category_too) return 1;
    if (mode == k_no_category || !ctx || !ctx->nav) return 0;
    const gvm_nav_state& nav = *ctx->nav;
    // The stored count is capped at the array's size, so the search cannot read past
    // poi_categories.
    const int32_t n = std::min<int32_t>(nav.poi_category_count, static_cast<int32_t>(std::size(nav.poi_categories)));
    if (n < 1) return 0;
    // The search compares signed values, so the list must ascend as int32_t. With the list {5, 12,
    // 40} category 12 gives 1 and category 13 gives 0.
    const auto* first = reinterpret_cast<const int32_t*>(nav.poi_categories);
    return std::binary_search(first, first + n, static_cast<int32_t>(category)) ? 1 : 0;
}

int32_t gvm_md_draw_poi_layer(gvm_app_context* ctx, uint16_t main_view, gvm_view_record* view, int16_t slot) {
    if (!main_view) return 0;
    const walk w = walk_of(ctx, view);
    if (!w.st || !view) return GVM_MD_NO_PARCELS;
    return walk_points(
        w, GVM_BLOCK_POI, slot,
        [](const walk& lw, const gvm_mdb_block& b) {
            // The layer id serves as the category, so a whole layer is admitted or dropped here
            // and its elements need no test of their own.
            return b.layer_kind == GVM_ELEM_POI && gvm_md_poi_category_shown(b.layer_id) == 1 &&
                   gvm_md_layer_kind_visible(lw.ctx, b.layer_kind) == 1;
        },
        [](const walk& lw, gvm_mdb_block& b, int16_t s) {
            const gvm_display_settings* d = lw.ctx->display;
            const uint8_t names = d ? d->poi_labels : 0;
            // Every category with names (mode 4) shows the most POIs: their
            // names take part in the labels' overlap test, and a layer's
            // scale band says down to which scale its names show (in flat
            // views; 0 is every scale).
            if (d && d->poi_mode == k_every_category_too) {
                const auto band = static_cast<uint16_t>(b.layer_value);
                const bool named = names && (band == 0 || lw.view->mode == GVM_VIEW_PERSPECTIVE ||
                                             gvm_md_scale_band_visible(band, lw.view->scale) != 0);
                // With names placed, no icon slot is reserved for the icon; a layer outside its
                // band passes 0 and still gets its icons, without names.
                gvm_md_draw_poi(s, &b, lw.view, GVM_MD_POI_NAMES_PLACED, named ? 1 : 0, GVM_MD_POI_TEXT_COLOUR,
                                0xFFFFFFFFu, GVM_MD_POI_SIZE_CODE);
                return;
            }
            gvm_md_draw_poi(s, &b, lw.view, 0, names, GVM_MD_POI_TEXT_COLOUR, 0xFFFFFFFFu, GVM_MD_POI_SIZE_CODE);
        });
}

int32_t gvm_md_draw_point_objects(gvm_app_context* ctx, uint16_t main_view, gvm_view_record* view, int16_t slot) {
    if (!main_view) return 0;
    const walk w = walk_of(ctx, view);
    if (!w.st || !view) return GVM_MD_NO_PARCELS;
    return walk_points(
        w, GVM_BLOCK_POINT_OBJECTS, slot,
        [](const walk&, const gvm_mdb_block& b) { return b.layer_kind == GVM_ELEM_POINT_OBJECT; },
        [](const walk& lw, gvm_mdb_block& b, int16_t s) {
            int32_t x = 0, y = 0;
            // An unreadable element counts only as skipped; one outside the view counts in points
            // and in skipped.
            if (gvm_mdb_element_point_object(&b, nullptr, &x, &y) != 0) {
                if (lw.stats) ++lw.stats->skipped;
                return;
            }
            const gvm_point map{x, y};
            gvm_point at{};
            if (lw.stats) ++lw.stats->points;
            // Inside the visible bounds, edges included, and on the screen.
            if (!gvm_md_project_visible_point(lw.view, &map, &at)) {
                if (lw.stats) ++lw.stats->skipped;
                return;
            }
            if (lw.stats) ++lw.stats->drawn;
            if (lw.ctx->draw_debug_marker) lw.ctx->draw_debug_marker(at.x, at.y, s);
        });
}
