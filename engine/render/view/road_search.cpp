// The road walk of the map queries: buffers, parcel lists and the element
// walk with its box test and early-exit distance.
#include "engine/render/view/road_search.h"

#include "engine/base/app_context.h"
#include "engine/base/planar_geometry.h"
#include "engine/mapdb/map_dataset.h"
#include "engine/mapdb/parcel_coverage.h"
#include "engine/mapdb/parcel_grid.h"
#include "engine/mapdb/road_records.h"
#include "engine/render/style/draw_utils.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr int32_t k_no_parcel = static_cast<int32_t>(0x80041003);
constexpr int16_t k_road_data = 1;
// Bit 1 of the view state's arrow spacing word: every parcel list at level 1.
constexpr uint32_t k_level1_switch = 2;

}  // namespace

gvm_md_search_buffers::gvm_md_search_buffers() {
    parcels = static_cast<uint32_t*>(gvm_mdb_alloc(GVM_MD_QUERY_PARCELS * static_cast<int32_t>(sizeof(uint32_t))));
    if (parcels)
        points = static_cast<gvm_point*>(gvm_mdb_alloc(GVM_MD_QUERY_POINTS * static_cast<int32_t>(sizeof(gvm_point))));
}

gvm_md_search_buffers::~gvm_md_search_buffers() {
    if (points) gvm_mdb_free(points);
    if (parcels) gvm_mdb_free(parcels);
}

const gvm_view_record* gvm_md_query_view() {
    const gvm_view_state* vs = gvm_md_current_view_state();
    if (!vs) return nullptr;
    const gvm_view_record& v = vs->main_view;
    return v.scale == 0 || v.units_x == 0 || v.units_y == 0 ? nullptr : &v;
}

int32_t gvm_md_query_parcels(const gvm_view_record& view, const gvm_rect* rect, uint32_t* list, int32_t* count) {
    const gvm_view_state* vs = gvm_md_current_view_state();
    const bool level1 = vs && (vs->arrow_spacing & k_level1_switch);
    int32_t r = -1;
    if (view.mode == GVM_VIEW_PERSPECTIVE) {
        const int32_t level = level1 ? 1 : (vs ? vs->detail_level : 1);
        r = gvm_mdb_parcels_in_polygon(k_road_data, level, 5, view.quad, count, list);
    } else {
        const gvm_rect& b = rect ? *rect : view.visible;
        int32_t level = 1;
        if (!level1) gvm_mdb_level_of_scale(view.scale, &level);
        r = gvm_mdb_parcels_in_rect(k_road_data, level, b.left, b.top, b.right, b.bottom, count, list);
    }
    if (r < 0 || *count <= 0) {
        *count = 0;
        return k_no_parcel;
    }
    return 0;
}

int32_t gvm_md_element_points(const gvm_mdb_block* block, uint16_t kind, gvm_point* points, int32_t capacity,
                              gvm_rect* box) {
    if (!block || !block->element || kind != GVM_ELEM_ROAD || !points || capacity < 1) return 0;
    int32_t n = capacity;
    static_assert(sizeof(gvm_point) == 2 * sizeof(int32_t));
    gvm_mdb_element_points(block, &n, reinterpret_cast<int32_t*>(points));
    if (n <= 0) return 0;
    if (box) {
        const gvm_road_record r = gvm_read_road_record(block->element);
        gvm_md_decode_bbox(block, r.x1, r.y1, r.x2, r.y2, box);
    }
    return n;
}

int32_t gvm_md_class_in_list(uint32_t value, int32_t count, const uint32_t* list) {
    if (!list) return 0;
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == value) return 1;
    return 0;
}

void gvm_md_copy_road_name(const gvm_mdb_block* block, char16_t* name, int32_t units) {
    if (!name || units < 1) return;
    for (int32_t i = 0; i < units; ++i) name[i] = 0;
    const char16_t* text = gvm_mdb_element_name(block);
    if (!text) return;
    const auto* end = block->data + block->size;
    const auto* at = reinterpret_cast<const uint8_t*>(text);
    for (int32_t i = 0; i < units - 1 && at + 2 * (i + 1) <= end; ++i) {
        const char16_t c = static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8));
        if (c == 0) break;
        name[i] = c;
    }
}

bool gvm_md_walk_roads(const uint32_t* parcels, int32_t parcel_count, int32_t class_count, const uint32_t* classes,
                       int32_t x, int32_t y, int32_t threshold, gvm_rect* box, gvm_point* points,
                       gvm_md_road_visit visit, void* context) {
    for (int32_t p = 0; p < parcel_count; ++p) {
        gvm_mdb_block b{};
        if (gvm_mdb_open_block(parcels[p], GVM_BLOCK_ROADS, &b) != GVM_MDB_OK) continue;
        bool stopped = false;
        int32_t layers = 0;
        gvm_mdb_layer_count(&b, &layers);
        for (int32_t l = 0; l < layers && !stopped; ++l) {
            if (gvm_mdb_select_layer(l, &b) != GVM_MDB_OK || b.layer_kind != GVM_ELEM_ROAD || b.element_count == 0)
                continue;
            if (class_count != 0 && !gvm_md_class_in_list(b.layer_id, class_count, classes)) continue;
            while (!stopped && gvm_mdb_next_element(&b)) {
                gvm_rect bounds{};
                const int32_t n = gvm_md_element_points(&b, b.layer_kind, points, GVM_MD_QUERY_POINTS, &bounds);
                if (n < 2 || !gvm_geo_rects_overlap(bounds, *box)) continue;
                const int32_t d = gvm_geo_point_polyline_distance(x, y, threshold, points, n);
                stopped = visit(context, {&b, b.element, d});
            }
        }
        gvm_mdb_close_block(&b);
        if (stopped) return true;
    }
    return false;
}
