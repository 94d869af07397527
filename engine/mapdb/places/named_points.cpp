// The nearest named point: the parcels around the point nearest first, each
// one's background block, and a search box that shrinks to the best point
// so far.
#include "engine/mapdb/places/named_points.h"

#include <cmath>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/places/parcel_distance.h"
#include "engine/mapdb/roads/road_net_view.h"

namespace {

constexpr int32_t k_parcels = 100;

// Both ends belong to the box, so a point or parcel that just touches an edge still counts.
struct box {
    int32_t x1, y1, x2, y2;
    bool holds(int32_t x, int32_t y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    bool meets(int32_t a1, int32_t b1, int32_t a2, int32_t b2) const {
        return a2 >= x1 && a1 <= x2 && b2 >= y1 && b1 <= y2;
    }
};

// found is kept apart from d because 0 metres is a real answer.
struct best_point {
    bool found = false;
    int32_t d = 0;
};

}  // namespace

int32_t gvm_mdb_nearest_point_at_level(int32_t level, int32_t x, int32_t y, int32_t radius, char16_t* text,
                                       int32_t text_bytes, int32_t* out_x, int32_t* out_y) {
    if (text && text_bytes > 0) std::memset(text, 0, static_cast<size_t>(text_bytes));
    if (out_x) *out_x = -1;
    if (out_y) *out_y = -1;
    const gvm_road_parcel_list parcels(k_parcels);
    if (!parcels.ids) return GVM_MDB_NO_MEMORY;
    double mx = 0, my = 0;
    if (gvm_geo_latitude_factors(x, y, &mx, &my) != 0 || mx <= 0 || my <= 0) return GVM_MDB_NOT_FOUND;
    // mx and my are metres per map unit, so kx and ky are 1024 times the units per metre, as
    // gvm_mdb_dist_metres takes them. With mx 0.5, kx is 2048 and a radius of 100 metres gives hx
    // = 2048 * 100 >> 10 = 200 units.
    const auto kx = static_cast<int32_t>(1024.0 / mx);
    const auto ky = static_cast<int32_t>(1024.0 / my);
    const int32_t r = radius < 1 ? 1 : radius;
    const auto hx = static_cast<int32_t>((int64_t{kx} * r) >> 10);
    const auto hy = static_cast<int32_t>((int64_t{ky} * r) >> 10);
    box b{x - hx, y - hy, x + hx, y + hy};
    int32_t n = k_parcels;
    if (gvm_mdb_parcels_in_rect(0, level, b.x1, b.y1, b.x2, b.y2, &n, parcels.ids) < 0) n = 0;
    gvm_mdb_sort_parcels_by_distance(x, y, n, parcels.ids);
    best_point best;
    for (int32_t p = 0; p < n; ++p) {
        int32_t px1 = 0, py1 = 0, px2 = 0, py2 = 0;
        gvm_mdb_grid_parcel_rect(parcels.ids[p], &px1, &py1, &px2, &py2);
        // The box may have shrunk since the listing. Parcels are sorted by their centres, so one
        // that misses the box does not rule out the later ones.
        if (!b.meets(px1, py1, px2, py2)) continue;
        gvm_mdb_block blk{};
        if (gvm_mdb_open_block(parcels.ids[p], GVM_BLOCK_BACKGROUND2, &blk) != GVM_MDB_OK) continue;
        int32_t layers = 0;
        gvm_mdb_layer_count(&blk, &layers);
        for (int32_t l = 0; l < layers; ++l) {
            if (gvm_mdb_select_layer(l, &blk) != GVM_MDB_OK || blk.layer_kind != GVM_ELEM_NAMED_POINT) continue;
            while (const uint8_t* e = gvm_mdb_next_element(&blk)) {
                // A negative tail, or one past the data set, names nothing.
                const int64_t at = e - blk.data;
                // An element has a fixed head of 12 bytes: position at 4 and 6, text length at 8,
                // text from 12 on. A head past the block's end stops the layer, while a bad length
                // skips just that element.
                if (at + 12 > blk.size) break;
                const int16_t tail = gvm_get_i16(e + 8);
                if (tail < 0 || at + 12 + tail > blk.size) continue;
                int32_t ex = 0, ey = 0;
                gvm_mdb_decode_point(&blk, gvm_get_u16(e + 4), gvm_get_u16(e + 6), &ex, &ey);
                if (!b.holds(ex, ey)) continue;
                const int32_t d = gvm_mdb_dist_metres(x, y, ex, ey, kx, ky);
                if (best.found && d >= best.d) continue;
                best = {true, d};
                if (text && text_bytes > 0) {
                    std::memset(text, 0, static_cast<size_t>(text_bytes));
                    // The buffer is all zero here, so cutting a longer text to text_bytes - 2
                    // leaves its last unit 0: with text_bytes 20 and a tail of 30, 18 bytes are
                    // copied.
                    const int32_t bytes = tail < text_bytes ? tail : text_bytes - 2;
                    if (bytes > 0) std::memcpy(text, e + 12, static_cast<size_t>(bytes));
                }
                if (out_x) *out_x = ex;
                if (out_y) *out_y = ey;
                // Nearer points lie within the answer's distance on each axis
                // (a box of the answer's own offsets would miss a nearer point
                // off its axis).
                const auto ax = static_cast<int32_t>((int64_t{kx} * (int64_t{d} + 1)) >> 10);
                const auto ay = static_cast<int32_t>((int64_t{ky} * (int64_t{d} + 1)) >> 10);
                // d is in whole metres, so the box reaches d + 1: with kx 2048 and d 49, ax is 100
                // units. A point in a corner of the box can be farther off than the box's half
                // width, and the test then keeps the box from growing.
                if (ax < b.x2 - x) b = {x - ax, y - ay, x + ax, y + ay};
            }
        }
        gvm_mdb_close_block(&blk);
    }
    return best.found ? GVM_MDB_OK : GVM_MDB_NOT_FOUND;
}

// Level 2 is tried after any failure of level 1, lack of memory included, and its result is the
// one returned. The point is picked by metres, but *distance is in map units: offsets of 300 and
// 400 give 500.
int32_t gvm_mdb_nearest_road_point(int32_t x, int32_t y, int16_t radius, int16_t text_units, char16_t* text,
                                   int32_t* distance) {
    if (distance) *distance = GVM_MDB_NO_DISTANCE;
    if (radius < 0 || radius > GVM_MDB_NAMED_POINT_RADIUS_MAX) return GVM_MDB_BAD_ARGUMENT;
    const int32_t bytes = text_units > 0 ? 2 * int32_t{text_units} : 0;
    int32_t px = -1, py = -1;
    int32_t r = gvm_mdb_nearest_point_at_level(1, x, y, radius, text, bytes, &px, &py);
    if (r != GVM_MDB_OK) r = gvm_mdb_nearest_point_at_level(2, x, y, radius, text, bytes, &px, &py);
    if (r != GVM_MDB_OK) return r;
    if (distance) {
        const double dx = static_cast<double>(px) - x, dy = static_cast<double>(py) - y;
        *distance = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
    }
    return GVM_MDB_OK;
}
