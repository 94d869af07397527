// The road walk of the map queries: buffers, parcel lists and the element
// walk with its box test and early-exit distance.
#include "engine/render/view/road_search.h"

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_records.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/style/draw_utils.h"
#include "engine/render/view/view_state.h"

// Collects road elements for map queries in two stages: a view or rectangle is turned into a list
// of parcels, then the walk opens their blocks one at a time. Inside a block it selects the road
// layers, decodes each element into one shared point buffer, drops those whose box misses the
// search box, and hands the rest to a visitor with their distance. Both buffers come from the
// engine pool, and ok() must hold before either is used.
gvm_md_search_buffers::gvm_md_search_buffers() {
    parcels = static_cast<uint32_t*>(gvm_mdb_alloc(GVM_MD_QUERY_PARCELS * static_cast<int32_t>(sizeof(uint32_t))));
    // The second allocation is tried once the first succeeded, so a failure of either leaves
    // points null and ok() false.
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
    if (!rect) return gvm_md_list_view_parcels(GVM_MD_DATA_ROADS, &view, list, count);
    const int32_t r[4] = {rect->left, rect->top, rect->right, rect->bottom};
    return gvm_md_list_rect_parcels(GVM_MD_DATA_ROADS, &view, r, list, count);
}

int32_t gvm_md_element_points(const gvm_mdb_block* block, uint16_t kind, gvm_point* points, int32_t capacity,
                              gvm_rect* box) {
    if (!block || !block->element || kind != GVM_ELEM_ROAD || !points || capacity < 1) return 0;
    int32_t n = capacity;
    static_assert(sizeof(gvm_point) == 2 * sizeof(int32_t));
    // n goes in as the capacity and comes back as the number of points.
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
    // Clearing the whole buffer first leaves it terminated on each later exit, including a road
    // with no name.
    for (int32_t i = 0; i < units; ++i) name[i] = 0;
    const char16_t* text = gvm_mdb_element_name(block);
    if (!text) return;
    const auto* end = block->data + block->size;
    const auto* at = reinterpret_cast<const uint8_t*>(text);
    // Both bytes of a unit must lie inside the block. With 5 bytes left, units 0 and 1 end at
    // bytes 2 and 4 and are read; unit 2 would end at 6 and stops the loop.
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
        // A parcel that fails to open is skipped, and the walk goes on with the next.
        if (gvm_mdb_open_block(parcels[p], GVM_BLOCK_ROADS, &b) != GVM_MDB_OK) continue;
        bool stopped = false;
        int32_t layers = 0;
        gvm_mdb_layer_count(&b, &layers);
        for (int32_t l = 0; l < layers && !stopped; ++l) {
            if (gvm_mdb_select_layer(l, &b) != GVM_MDB_OK || b.layer_kind != GVM_ELEM_ROAD || b.element_count == 0)
                continue;
            // A nonzero count with a null list matches no layer.
            if (class_count != 0 && !gvm_md_class_in_list(b.layer_id, class_count, classes)) continue;
            while (!stopped && gvm_mdb_next_element(&b)) {
                gvm_rect bounds{};
                const int32_t n = gvm_md_element_points(&b, b.layer_kind, points, GVM_MD_QUERY_POINTS, &bounds);
                // *box is read afresh for each element, so a visitor that shrinks it spares later
                // elements the distance computation.
                if (n < 2 || !gvm_geo_rects_overlap(bounds, *box)) continue;
                const int32_t d = gvm_geo_point_polyline_distance(x, y, threshold, points, n);
                stopped = visit(context, {&b, b.element, d});
            }
        }
        // The block is closed before the stop is reported, so the visitor's block and record
        // pointers must not be kept after its call.
        gvm_mdb_close_block(&b);
        if (stopped) return true;
    }
    return false;
}
