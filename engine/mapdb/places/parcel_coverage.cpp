// Polygon coverage of the parcel grid and the stored sizes of parcel data.
#include "engine/mapdb/places/parcel_coverage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/map_patches.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/dataset/parcel_index.h"

namespace {

struct polygon_ref {
    int32_t count;
    const gvm_point* points;
};

// Every relation but "apart" counts.  A three-point ring is too short to
// have an inside (the relation answers -1): it counts every cell of its
// box, which lists too much rather than too little.
bool cell_meets_polygon(const void* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const auto* p = static_cast<const polygon_ref*>(context);
    return gvm_geo_rect_polygon_relation(x0, y0, x1, y1, p->count, p->points) != 0;
}

void put(int32_t* out, int32_t v) {
    if (out) *out = v;
}

// The stored size of a kind that the class's parcel index gives, under the
// lock: *size 0 when the index has no entry (a level-1 parcel of an unsplit
// level-2 cell has none), -1 when the kind's slot of a split level-2 cell
// holds the sub-page of the level-1 cells instead of data (points of
// interest of a split cell are always kept per level-1 cell).  Returns 0, or
// the error of loading the parcel's index page.
int32_t indexed_size(gvm_mdb_state* s, uint32_t parcel, int32_t kind, int32_t* size) {
    *size = 0;
    const gvm_mdb_kind_source src = gvm_mdb_kind_source_of(kind);
    if (src.data_class < 0) return GVM_MDB_ABSENT;
    auto& area = s->classes[static_cast<size_t>(src.data_class)];
    gvm_mdb_file* file = s->class_files[static_cast<size_t>(src.data_class)];
    if (!file) return GVM_MDB_ABSENT;
    const int32_t r = gvm_mdb_index_locate(s, parcel, file, &area);
    if (r != GVM_MDB_OK) return r;
    const int32_t level = gvm_mdb_grid_level_of_id(parcel);
    gvm_mdb_cell_entry cell{};
    if (level == 1) {
        if (gvm_mdb_index_level1_cell(s, src.data_class, parcel, &cell) != GVM_MDB_OK) return GVM_MDB_OK;
    } else {
        if (gvm_mdb_index_parcel_cell(s, src.data_class, parcel, &cell) != GVM_MDB_OK) return GVM_MDB_OK;
        if (level == 2 && cell.split) {
            const gvm_mdb_page_entry page = gvm_mdb_read_page_entry(area.cursor.page_entry);
            if (kind == GVM_KIND_POI || src.slot == page.slots - 1) {
                *size = -1;
                return GVM_MDB_OK;
            }
        }
    }
    *size = std::max(cell.stored[src.slot], 0);
    return GVM_MDB_OK;
}

}  // namespace

int32_t gvm_mdb_parcels_in_polygon(int32_t data_class, int32_t level, int32_t point_count, const gvm_point* points,
                                   int32_t* count, uint32_t* ids) {
    const bool listing = count && ids;
    int32_t capacity = 0;
    if (listing) {
        capacity = *count;
        if (capacity < 1) return -1;
        std::memset(ids, 0, sizeof(uint32_t) * static_cast<size_t>(capacity));
        *count = 0;
    }
    if (level == 2 && data_class == 2) level = 1;
    if (level < 1 || level > GVM_GRID_LEVELS) return -1;
    if (!points || point_count < GVM_MDB_POLYGON_MIN_POINTS || point_count > GVM_MDB_POLYGON_MAX_POINTS) return -1;
    int32_t min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
    for (int32_t i = 1; i < point_count; ++i) {
        min_x = std::min(min_x, points[i].x);
        max_x = std::max(max_x, points[i].x);
        min_y = std::min(min_y, points[i].y);
        max_y = std::max(max_y, points[i].y);
    }
    if (min_x >= max_x || min_y >= max_y) return -1;
    gvm_mdb_state* state = gvm_mdb_current_state();
    if (!state || gvm_mdb_lock(state) != GVM_MDB_OK) return -1;
    const polygon_ref polygon{point_count, points};
    const int32_t n = gvm_mdb_walk_cells(state, data_class, level, min_x, min_y, max_x, max_y, cell_meets_polygon,
                                         &polygon, listing ? ids : nullptr, capacity);
    if (listing) *count = n;
    gvm_mdb_unlock(state);
    return n;
}

int32_t gvm_mdb_patch_data_size(gvm_mdb_state* state, uint32_t parcel_id, int32_t kind) {
    if (!state || state->patch_count < 1) return 0;
    const uint32_t size = gvm_mdb_patch_record_size(state, parcel_id, static_cast<uint32_t>(kind));
    return size > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
}

int32_t gvm_mdb_data_size(uint32_t parcel_id, int32_t kind) {
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s) return 0;
    if (gvm_mdb_lock(s) != GVM_MDB_OK) return -1;
    int32_t answer = gvm_mdb_patch_data_size(s, parcel_id, kind);
    // Without a patch the map file's index answers; a page that cannot be
    // loaded leaves the patches' answer of nothing.
    int32_t size = 0;
    if (answer <= 0 && kind >= 0 && kind <= GVM_KIND_POINT_OBJECTS &&
        indexed_size(s, parcel_id, kind, &size) == GVM_MDB_OK)
        answer = size;
    gvm_mdb_unlock(s);
    return answer;
}

int32_t gvm_mdb_network_size_in_rect(int32_t level, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                                     int32_t* total_bytes, int32_t* parcel_count) {
    put(total_bytes, 0);
    put(parcel_count, 0);
    if (level != 1 && level != 2 && level != 4 && level != 5) return GVM_MDB_BAD_ARGUMENT;
    if (min_x >= max_x || min_y >= max_y) return GVM_MDB_BAD_ARGUMENT;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s) return GVM_MDB_ABSENT;
    // The lock comes first and covers the listing too, so that a busy lock
    // is told as such and the list and the sizes come from one look at the
    // index and the patches.
    const int32_t lock = gvm_mdb_lock(s);
    if (lock != GVM_MDB_OK) return lock;
    const std::unique_ptr<uint32_t[], void (*)(void*)> ids(
        static_cast<uint32_t*>(
            gvm_mdb_alloc_locked(s, GVM_MDB_NETWORK_RECT_PARCELS * static_cast<int32_t>(sizeof(uint32_t)))),
        gvm_mdb_free);
    if (!ids) {
        gvm_mdb_unlock(s);
        return GVM_MDB_NO_MEMORY;
    }
    const int32_t listed = gvm_mdb_walk_cells(s, 1, level, min_x, min_y, max_x, max_y, nullptr, nullptr, ids.get(),
                                              GVM_MDB_NETWORK_RECT_PARCELS);
    int32_t r = listed > 0 ? GVM_MDB_OK : GVM_MDB_INDEX_BAD;
    int64_t total = 0;
    int32_t holding = 0;
    for (int32_t i = 0; i < listed; ++i) {
        const uint32_t id = ids[static_cast<size_t>(i)];
        int32_t size = gvm_mdb_patch_data_size(s, id, GVM_KIND_NETWORK);
        // A level-2 parcel listed for level-1 cells is there because its
        // cell is not split: the index holds no level-1 network for it.
        if (size <= 0 && s->class_files[1] && gvm_mdb_grid_level_of_id(id) == level) {
            const int32_t e = indexed_size(s, id, GVM_KIND_NETWORK, &size);
            if (e == GVM_MDB_ABSENT) {
                size = 0;  // no index page covers the parcel: no data there
            } else if (e != GVM_MDB_OK) {
                r = e;
                break;
            }
        }
        if (size > 0) {
            total += size;
            ++holding;
        }
    }
    gvm_mdb_unlock(s);
    if (r != GVM_MDB_OK) return r;
    put(total_bytes, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
    put(parcel_count, holding);
    return GVM_MDB_OK;
}
