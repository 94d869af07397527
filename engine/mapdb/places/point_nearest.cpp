// The points nearest to a position: one pass over the package's point
// records (in file order, so the read buffer serves it in large reads),
// rejecting by the square before any distance is formed, and keeping the
// nearest 32 candidates in order.
#include <algorithm>
#include <array>

#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/places/point_data_state.h"
#include "engine/mapdb/search/name_match.h"

namespace {

struct candidate {
    int32_t number;
    int64_t d2;  // squared distance in square metres
};

// The nearest candidates so far, ascending by distance; a new one that is
// nearer than the farthest of a full list takes its place.
struct nearest_list {
    std::array<candidate, GVM_MDB_PT_NEAREST_MAX> items;
    int32_t count = 0;

    void offer(candidate c) {
        if (count == GVM_MDB_PT_NEAREST_MAX && c.d2 >= items[count - 1].d2) return;
        auto end = items.begin() + count;
        auto at = std::upper_bound(items.begin(), end, c.d2, [](int64_t d, const candidate& e) { return d < e.d2; });
        if (count < GVM_MDB_PT_NEAREST_MAX) {
            ++count;
            ++end;
        }
        std::move_backward(at, end - 1, end);
        *at = c;
    }
};

bool name_holds(gvm_pt_state* s, int32_t n, const char16_t* keyword) {
    // Names lie apart from the points: read them directly, so that the
    // buffer keeps its place in the point table.
    uint8_t raw[GVM_MDB_PT_NAME_SIZE];
    if (!gvm_mdb_read_at(raw, s->package_file, gvm_pt_name_at(s, n), sizeof raw)) return false;
    char16_t name[GVM_MDB_PT_NAME_SIZE / 2];
    for (int32_t i = 0; i < 21; ++i) name[i] = static_cast<char16_t>(gvm_get_u16(raw + 2 * i));
    name[21] = 0;
    return gvm_srch_wkmp_find(name, keyword) >= 0;
}

bool missing(int16_t kind) { return kind == -1 || kind == -2; }

}  // namespace

int32_t gvm_mdb_pt_nearest(int32_t x, int32_t y, int32_t radius, const char16_t* keyword, gvm_mdb_pt_result* results,
                           int32_t maximum, int32_t kind) {
    gvm_pt_state* s = gvm_pt_current();
    if (radius > GVM_MDB_PT_RADIUS_MAX) radius = GVM_MDB_PT_RADIUS_MAX;
    if (!s || !s->open) return -2;
    if (maximum < 1 || !results || radius < 0) return 0;
    int32_t ux = 0, uy = 0;
    if (gvm_geo_units_per_meter(x, y, &ux, &uy) != 0 || ux < 1 || uy < 1) return 0;
    const int64_t h = int64_t{std::max(ux, uy)} * radius;
    const int64_t r2 = int64_t{radius} * radius;
    const bool by_name = keyword && keyword[0];
    nearest_list list;
    const int32_t points = gvm_pt_point_count(s);
    for (int32_t n = 0; n < points; ++n) {
        uint8_t rec[32];
        if (!gvm_pt_read(s, gvm_pt_point_at(s, n), rec, sizeof rec)) break;
        const int16_t k = gvm_get_i16(rec);
        if (kind != 0 && k != kind) continue;
        // Missing points never take a place a real one could have.
        if (s->filter && missing(k)) continue;
        const int64_t px = gvm_get_i32(rec + 24);
        const int64_t py = gvm_get_i32(rec + 28);
        if (!(x - h < px && px < x + h && y - h < py && py < y + h)) continue;
        const int64_t mx = (x - px) / ux;
        const int64_t my = (y - py) / uy;
        const int64_t d2 = mx * mx + my * my;
        if (d2 > r2) continue;
        if (by_name && !name_holds(s, n, keyword)) continue;
        list.offer({n, d2});
    }
    const int32_t wanted = std::min(list.count, maximum);
    int32_t found = 0;
    for (int32_t i = 0; i < wanted; ++i) {
        gvm_mdb_pt_result& r = results[found];
        if (!gvm_pt_load_point(s, list.items[static_cast<size_t>(i)].number, &r)) return 0;
        if (!(s->filter && missing(r.kind))) ++found;
    }
    return found;
}
