// The district under a point: the bounding-box table is read whole, and the
// boundary block of each box that holds the point is tested ring by ring
// (outer ring first, then its holes).  The first district accepted wins; the
// builder lists the smallest districts first.
#include <cstring>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/districts.h"

namespace {

constexpr int32_t k_box_entry = 28;
constexpr int32_t k_boundary_buffer = 20480;
constexpr int32_t k_boundary_head = 40;
constexpr int32_t k_max_rings = 16;
constexpr int32_t k_point = 8;

struct box_entry {
    uint32_t code;
    int32_t min_x, min_y, max_x, max_y;
    uint32_t offset;
    uint32_t size;
};

box_entry read_box(uint8_t* p, bool swap) {
    if (swap)
        for (int32_t i = 0; i < 7; ++i) gvm_sys_swap32(p + 4 * i);
    return {gvm_get_u32(p),      gvm_get_i32(p + 4),  gvm_get_i32(p + 8), gvm_get_i32(p + 12),
            gvm_get_i32(p + 16), gvm_get_u32(p + 20), gvm_get_u32(p + 24)};
}

// Checks a boundary block (1 to 16 rings whose point counts add up to its
// total, all within its size) and turns its points into map points in
// place; the ring counts, or 0 when the block is unsound.
int32_t decode_boundary(uint8_t* block, uint32_t size, bool swap, int16_t* counts) {
    if (size < static_cast<uint32_t>(k_boundary_head)) return 0;
    if (swap) {
        gvm_sys_swap16(block);
        gvm_sys_swap16(block + 2);
        gvm_sys_swap32(block + 4);
        for (int32_t k = 0; k < k_max_rings; ++k) gvm_sys_swap16(block + 8 + 2 * k);
    }
    const int16_t rings = gvm_get_i16(block + 2);
    const uint32_t total = gvm_get_u32(block + 4);
    if (rings < 1 || rings > k_max_rings) return 0;
    if (total > (size - k_boundary_head) / k_point) return 0;
    uint32_t sum = 0;
    for (int32_t k = 0; k < rings; ++k) {
        counts[k] = gvm_get_i16(block + 8 + 2 * k);
        if (counts[k] < 0) return 0;
        sum += static_cast<uint32_t>(counts[k]);
    }
    if (sum != total) return 0;
    for (uint32_t i = 0; i < 2 * total; ++i) {
        uint8_t* p = block + k_boundary_head + 4 * i;
        if (swap) gvm_sys_swap32(p);
        const int32_t v = gvm_get_i32(p);
        std::memcpy(p, &v, 4);
    }
    return rings;
}

// Ring 0 must hold the point and no later ring (a hole) may; a ring of 3
// points or fewer rejects the district before ring 0 held the point and is
// skipped after.
bool rings_hold(const uint8_t* block, int32_t rings, const int16_t* counts, int32_t x, int32_t y) {
    const auto* points = reinterpret_cast<const gvm_point*>(block + k_boundary_head);
    bool held = false;
    for (int32_t k = 0; k < rings; ++k) {
        const int32_t n = counts[k];
        const gvm_point* ring = points;
        points += n;
        if (n <= 3) {
            if (!held) return false;
            continue;
        }
        const bool inside = gvm_geo_point_in_polygon(x, y, n, ring) != 0;
        if (k == 0) {
            if (!inside) return false;
            held = true;
        } else if (inside) {
            return false;
        }
    }
    return held;
}

int32_t search_boxes(gvm_mdb_state* s, uint8_t* boxes, int32_t entries, uint8_t* boundary, int32_t boundary_size,
                     int32_t x, int32_t y, int32_t* code) {
    const bool swap = s->byteswap != 0;
    for (int32_t i = 0; i < entries; ++i) {
        const box_entry b = read_box(boxes + k_box_entry * i, swap);
        if (x < b.min_x || x > b.max_x || y < b.min_y || y > b.max_y) continue;
        // A block too large for the buffer is passed over, not the search.
        if (b.size > static_cast<uint32_t>(boundary_size)) continue;
        if (!gvm_mdb_read_at(boundary, s->district_file, b.offset, static_cast<int32_t>(b.size)))
            return GVM_MDB_READ_FAILED;
        int16_t counts[k_max_rings];
        const int32_t rings = decode_boundary(boundary, b.size, swap, counts);
        if (rings > 0 && rings_hold(boundary, rings, counts, x, y)) {
            if (code) *code = static_cast<int32_t>(b.code);
            return GVM_MDB_OK;
        }
    }
    return GVM_MDB_OK;
}

}  // namespace

int32_t gvm_mdb_district_at_point(int32_t x, int32_t y, int32_t* code) {
    if (code) *code = -1;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || !s->district_file) return GVM_MDB_ABSENT;
    const auto h = gvm_mdb_read_district_header(s->district_header.data());
    const int64_t entries = h.box_size / k_box_entry;
    if (entries < 1) return GVM_MDB_OK;
    if (entries > INT32_MAX / k_box_entry) return GVM_MDB_NO_MEMORY;
    const auto box_bytes = static_cast<int32_t>(entries * k_box_entry);
    const int32_t boundary_size = box_bytes > k_boundary_buffer ? box_bytes : k_boundary_buffer;
    auto* boxes = static_cast<uint8_t*>(gvm_mdb_alloc(box_bytes));
    auto* boundary = static_cast<uint8_t*>(gvm_mdb_alloc(boundary_size));
    int32_t r = GVM_MDB_NO_MEMORY;
    if (boxes && boundary) {
        r = gvm_mdb_lock(s);
        if (r == GVM_MDB_OK) {
            r = gvm_mdb_read_at(boxes, s->district_file, h.box_offset, box_bytes)
                    ? search_boxes(s, boxes, static_cast<int32_t>(entries), boundary, boundary_size, x, y, code)
                    : GVM_MDB_READ_FAILED;
            gvm_mdb_unlock(s);
        }
    }
    gvm_mdb_free(boundary);
    gvm_mdb_free(boxes);
    return r;
}
