// The point objects around a point: the level-2 parcels around it nearest
// first, each one's point-object block, a list kept sorted by distance whose
// radius shrinks to its last record once it is full.
#include "engine/mapdb/places/point_objects.h"

#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/places/parcel_distance.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/sorted_insert.h"

namespace {

constexpr int32_t k_parcels = 100;
constexpr int32_t k_name_units = 31;

// The name at `offset` from the data set's start, cut to 31 characters and
// to the data set.
void copy_name(const gvm_mdb_block& b, uint32_t offset, char16_t* out) {
    // Writes no end mark, so out must be zeroed beforehand; stopping at 31 units leaves the last
    // of the record's 32 at zero. The position is held in 64 bits, so an offset near the top of
    // the 32-bit range cannot wrap round past the size test. An offset beyond the data set gives
    // an empty name.
    for (int64_t i = 0, at = offset; i < k_name_units && at + 2 <= b.size; ++i, at += 2) {
        const auto c = static_cast<char16_t>(gvm_get_u16(b.data + at));
        if (!c) break;
        out[i] = c;
    }
}

// Works directly in the caller's array. The first count records stay in ascending distance, and
// radius is the limit a new object must meet: the query radius at first, the last record's
// distance once count reaches capacity.
struct object_list {
    gvm_point_object* records;
    int32_t capacity;
    int32_t count = 0;
    int32_t radius;

    void offer(const gvm_mdb_block& b, const uint8_t* e, int32_t distance) {
        if (capacity < 1) return;
        const int32_t at = gvm_mdb_point_object_insert_pos(distance, records, count);
        const bool full = count >= capacity;
        // The slot the shift ends in: the free one behind the list, or the last one of a full
        // list, whose record is dropped. With capacity 3, three records and at = 1, last is 2, so
        // one record moves from 1 to 2 and the old third is lost.
        const int32_t last = full ? capacity - 1 : count;
        if (at < capacity && last > at)
            std::memmove(records + at + 1, records + at, sizeof(gvm_point_object) * static_cast<size_t>(last - at));
        if (at < capacity) {
            gvm_point_object& r = records[at];
            // After a shift this slot still holds the old record, and copy_name relies on zeros
            // behind the name.
            r = {};
            r.kind = gvm_get_u32(e);
            r.x = gvm_get_i32(e + 4);
            r.y = gvm_get_i32(e + 8);
            r.attributes = gvm_get_u32(e + 12);
            const uint16_t direction = gvm_get_u16(e + 16);
            r.direction = direction == GVM_MDB_POINT_OBJECT_ANY_DIRECTION ? -1 : direction;
            r.value = gvm_get_u16(e + 18);
            r.distance = distance;
            copy_name(b, gvm_get_u32(e + 20), r.name);
        }
        if (!full) ++count;
        if (count >= capacity) radius = records[capacity - 1].distance;
    }
};

}  // namespace

int32_t gvm_mdb_point_object_insert_pos(int32_t distance, const gvm_point_object* records, int32_t count) {
    if (!records) return 0;
    return gvm_mdb_sorted_insert_pos(distance, count, [records](int32_t i) { return records[i].distance; });
}

int32_t gvm_mdb_point_objects_nearby(int32_t x, int32_t y, int32_t radius, gvm_point_object* records,
                                     int32_t capacity) {
    if (!records || capacity < 1) return 0;
    std::memset(records, 0, sizeof(gvm_point_object) * static_cast<size_t>(capacity));
    const gvm_road_parcel_list parcels(k_parcels);
    if (!parcels.ids) return -1;
    if (radius < GVM_MDB_POINT_OBJECT_RADIUS_MIN) radius = GVM_MDB_POINT_OBJECT_RADIUS_MIN;
    if (radius > GVM_MDB_POINT_OBJECT_RADIUS_MAX) radius = GVM_MDB_POINT_OBJECT_RADIUS_MAX;
    double mx = 0, my = 0;
    if (gvm_geo_latitude_factors(x, y, &mx, &my) != 0 || mx <= 0 || my <= 0) return 0;
    // The factors are metres per coordinate unit; kx and ky are the inverse, units per metre
    // scaled by 1024. With mx = 0.5, kx is 2048, and a radius of 100 gives hx = (2048 * 100) >> 10
    // = 200 units.
    const auto kx = static_cast<int32_t>(1024.0 / mx);
    const auto ky = static_cast<int32_t>(1024.0 / my);
    const auto hx = static_cast<int32_t>((int64_t{kx} * radius) >> 10);
    const auto hy = static_cast<int32_t>((int64_t{ky} * radius) >> 10);
    const int32_t x1 = x - hx, y1 = y - hy, x2 = x + hx, y2 = y + hy;
    int32_t n = k_parcels;
    // A failed lookup counts as no parcels, so the caller gets 0 here; -1 is kept for the failed
    // allocation above.
    if (gvm_mdb_parcels_in_rect(0, 2, x1, y1, x2, y2, &n, parcels.ids) < 0) n = 0;
    // With near parcels first, the list fills early and its shrunken radius can rule out later
    // parcels before their blocks are opened.
    gvm_mdb_sort_parcels_by_distance(x, y, n, parcels.ids);
    object_list list{records, capacity, 0, radius};
    for (int32_t p = 0; p < n; ++p) {
        int32_t px1 = 0, py1 = 0, px2 = 0, py2 = 0;
        gvm_mdb_grid_parcel_rect(parcels.ids[p], &px1, &py1, &px2, &py2);
        if (!gvm_mdb_rect_within(x, y, list.radius, px1, py1, px2, py2, kx, ky)) continue;
        gvm_mdb_block b{};
        if (gvm_mdb_open_block(parcels.ids[p], GVM_BLOCK_POINT_OBJECTS, &b) != GVM_MDB_OK) continue;
        int32_t layers = 0;
        gvm_mdb_layer_count(&b, &layers);
        for (int32_t l = 0; l < layers; ++l) {
            if (gvm_mdb_select_layer(l, &b) != GVM_MDB_OK || b.layer_kind != GVM_ELEM_POINT_OBJECT) continue;
            while (const uint8_t* e = gvm_mdb_next_element(&b)) {
                const int32_t ex = gvm_get_i32(e + 4);
                const int32_t ey = gvm_get_i32(e + 8);
                // Cheap rejection against the box of the full query radius, before a distance is
                // computed; the test after it uses the current, possibly smaller, radius.
                if (ex < x1 || ex > x2 || ey < y1 || ey > y2) continue;
                const int32_t d = gvm_mdb_dist_metres(x, y, ex, ey, kx, ky);
                if (d > list.radius) continue;
                list.offer(b, e, d);
            }
        }
        // offer has copied the names out by now, so no record refers to the block after it closes.
        gvm_mdb_close_block(&b);
    }
    return list.count;
}
