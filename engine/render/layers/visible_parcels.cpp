// Parcel lists of a view and the layers' visibility tests.
#include "engine/render/layers/visible_parcels.h"

#include <algorithm>
#include <array>

#include "engine/base/records/app_records.h"
#include "engine/base/records/types.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/places/parcel_coverage.h"
#include "engine/render/view/view_state.h"

namespace {

// Tested before the view's mode, so it forces level 1 on flat and perspective views alike.
constexpr uint32_t k_level1_switch = 0x2;  // bit 1 of the arrow spacing word
constexpr int32_t k_quad_points = 5;
constexpr int32_t k_max_threshold_levels = 32;

// Without a view state a perspective view falls back to level 1. The view is read unchecked, so
// callers test it first.
int32_t list_level(const gvm_view_state* st, const gvm_view_record* view) {
    if (st && (st->arrow_spacing & k_level1_switch)) return 1;
    if (view->mode == GVM_VIEW_PERSPECTIVE) return st ? st->detail_level : 1;
    // Starting at 1 leaves a usable level should the scale lookup write none, as its result is not
    // looked at here.
    int32_t level = 1;
    gvm_mdb_level_of_scale(view->scale, &level);
    return level;
}

// The database lists the parcels it has cached first.  Layers draw in list
// order and elements of neighbouring parcels overlap at their seam (a line
// over a block's edge), so the list is put in id order: the same view gives
// the same picture whatever earlier frames left in the cache.
int32_t finish(int32_t result, uint32_t* list, int32_t* count) {
    // A failed search may leave a count behind; zeroing it folds failure and an empty result into
    // one code.
    if (result < 0) *count = 0;
    if (*count <= 0) return GVM_MD_NO_PARCELS;
    std::sort(list, list + *count);
    return 0;
}

int32_t list_parcels(int16_t data_class, const gvm_view_record* view, const gvm_rect& rect, uint32_t* list,
                     int32_t* count) {
    if (!view || !list || !count) return GVM_MD_NO_PARCELS;
    // The count is the list's capacity on entry, so zero or less leaves no room. These early
    // returns leave *count as it came: the result must be checked before any id is read.
    if (*count <= 0) return GVM_MD_NO_PARCELS;
    const gvm_view_state* st = gvm_md_current_view_state();
    const int32_t level = list_level(st, view);
    if (view->mode == GVM_VIEW_PERSPECTIVE) {
        std::array<gvm_point, k_quad_points> quad{};
        for (int32_t i = 0; i < k_quad_points; ++i) quad[static_cast<size_t>(i)] = view->quad[i];
        return finish(gvm_mdb_parcels_in_polygon(data_class, level, k_quad_points, quad.data(), count, list), list,
                      count);
    }
    return finish(gvm_mdb_parcels_in_rect(data_class, level, rect.left, rect.top, rect.right, rect.bottom, count, list),
                  list, count);
}

}  // namespace

int32_t gvm_md_list_view_parcels(int16_t data_class, const gvm_view_record* view, uint32_t* list, int32_t* count) {
    if (!view) return GVM_MD_NO_PARCELS;
    return list_parcels(data_class, view, view->visible, list, count);
}

// Shares list_level with the search, so the answer matches the listed ids as long as the view
// state has not changed in between.
int32_t gvm_md_view_road_level(const gvm_view_record* view) {
    return view ? list_level(gvm_md_current_view_state(), view) : 1;
}

int32_t gvm_md_list_rect_parcels(int16_t data_class, const gvm_view_record* view, const int32_t* rect, uint32_t* list,
                                 int32_t* count) {
    if (!view || !rect) return GVM_MD_NO_PARCELS;
    return list_parcels(data_class, view, gvm_rect{rect[0], rect[1], rect[2], rect[3]}, list, count);
}

int32_t gvm_md_layer_kind_visible(gvm_app_context* ctx, int32_t kind) {
    // This list can hide a kind of any number, while the bits below reach only the four kinds the
    // switch names.
    if (ctx && ctx->hidden_classes) {
        for (uint32_t i = 0; i < ctx->hidden_class_count; ++i)
            if (ctx->hidden_classes[i] == static_cast<uint32_t>(kind)) return 0;
    }
    // Missing display settings count as no bits set.
    const uint8_t hide = ctx && ctx->display ? ctx->display->class_hide : 0;
    switch (kind) {
        case 1:
            return (hide & GVM_HIDE_AREAS) ? 0 : 1;
        case 3:
            return (hide & GVM_HIDE_POIS) ? 0 : 1;
        case 4:
            return (hide & GVM_HIDE_NAMES) ? 0 : 1;
        case 5:
            return (hide & GVM_HIDE_ROADS) ? 0 : 1;
        default:
            return 1;
    }
}

int32_t gvm_md_road_class_visible(gvm_app_context* ctx, int32_t class_code, int32_t style_level) {
    if (!ctx || !ctx->class_thresholds) return 1;
    // Two limits guard the table index, the context's own count and the fixed cap of 32; the
    // smaller one decides.
    if (style_level < 0 || style_level >= ctx->scale_level_count || style_level >= k_max_threshold_levels) return 1;
    const int32_t minimum = ctx->class_thresholds[style_level];
    if (minimum == 0) return 1;
    // Class 473 gives 73, then 23, so a threshold of 20 shows it and 30 hides it; class 423 ranks
    // the same.
    return ((class_code % 100) % 50) >= minimum ? 1 : 0;
}

int32_t gvm_md_scale_band_visible(uint16_t mask, int32_t scale) {
    static constexpr std::array<int32_t, 14> k_band_ends = {2500,    5000,     10000,    20000,   50000,
                                                            100000,  200000,   500000,   1000000, 2000000,
                                                            5000000, 10000000, 20000000, 50000000};
    // Stands for scales beyond the last band end; the 14 bands themselves use bits 1 to 14.
    uint32_t bit = 0x8000;
    for (size_t i = 0; i < k_band_ends.size(); ++i) {
        // The ends ascend and are inclusive, so the first match is the band: 20000 stops at index
        // 3 and tests 0x10, 20001 goes on to index 4 and tests 0x20.
        if (scale <= k_band_ends[i]) {
            bit = 0x2u << i;
            break;
        }
    }
    return (mask & bit) ? 1 : 0;
}
