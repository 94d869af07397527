// The nearby searches over the map's POI layers: the parcels around the
// point nearest first, the POI elements inside the search square, the name
// filter, and for the POIs a result list either in the order met or sorted
// by distance with a radius that shrinks to its last result once full.
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/places/parcel_distance.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/search/keyword_search.h"
#include "engine/mapdb/search/proximity.h"
#include "engine/mapdb/sorted_insert.h"

namespace {

constexpr int32_t k_name_units = 31;

// The search square and the factors of the point.
struct around {
    int32_t x, y;
    int32_t kx, ky;  // 1024 x map units per metre
    int32_t x1, y1, x2, y2;
    bool holds(int32_t px, int32_t py) const { return px >= x1 && px <= x2 && py >= y1 && py <= y2; }
};

bool around_of(int32_t x, int32_t y, int32_t radius, around* a) {
    double mx = 0, my = 0;
    if (gvm_geo_latitude_factors(x, y, &mx, &my) != 0 || mx <= 0 || my <= 0) return false;
    const auto hx = static_cast<int32_t>(radius / mx);
    const auto hy = static_cast<int32_t>(radius / my);
    *a = {x, y, static_cast<int32_t>(1024.0 / mx), static_cast<int32_t>(1024.0 / my), x - hx, y - hy, x + hx, y + hy};
    return true;
}

// The parcels holding the POIs of the square (its level-1 cells resolved
// to the parcels that hold their data, each once), nearest first: their
// number, or -1 when none or more than the search takes.  (Counting the
// grid's cells instead would refuse every wide radius on a fine grid, though
// a few parcels hold all its POIs.)  ids holds one entry more than that.
int32_t parcels_around(const around& a, uint32_t* ids) {
    int32_t n = GVM_SRCH_NEARBY_PARCELS + 1;
    if (gvm_mdb_parcels_in_rect(2, 1, a.x1, a.y1, a.x2, a.y2, &n, ids) < 0 || n < 1 || n > GVM_SRCH_NEARBY_PARCELS)
        return -1;
    gvm_mdb_sort_parcels_by_distance(a.x, a.y, n, ids);
    return n;
}

// A name in the data set at `at`, cut to the data set: UTF-16 (units 2,
// `max` characters) or GBK (units 1).  False when it starts outside.
// The POI parcels within radius of (x, y) into `parcels`: GVM_MDB_OK with
// the area and the count, GVM_MDB_NO_MEMORY without a list, or
// GVM_MDB_NOT_FOUND outside the grid.
int32_t nearby_parcels(int32_t x, int32_t y, int32_t radius, const gvm_road_parcel_list& parcels, around* a,
                       int32_t* n) {
    if (!parcels.ids) return GVM_MDB_NO_MEMORY;
    if (!around_of(x, y, radius, a)) return GVM_MDB_NOT_FOUND;
    *n = parcels_around(*a, parcels.ids);
    return *n < 0 ? GVM_MDB_NOT_FOUND : GVM_MDB_OK;
}

bool wide_at(const gvm_mdb_block& b, int64_t at, char16_t* out, int32_t max) {
    if (at < 0 || at >= b.size) return false;
    int32_t i = 0;
    for (; i < max && at + 2 <= b.size; ++i, at += 2) {
        const auto c = static_cast<char16_t>(gvm_get_u16(b.data + at));
        if (!c) break;
        out[i] = c;
    }
    out[i] = 0;
    return true;
}
bool narrow_at(const gvm_mdb_block& b, int64_t at, char* out, int32_t max) {
    if (at < 0 || at >= b.size) return false;
    int32_t i = 0;
    for (; i < max && at < b.size && b.data[at]; ++i, ++at) out[i] = static_cast<char>(b.data[at]);
    out[i] = 0;
    return true;
}

// Where a POI element's UTF-16 name starts in the data set, or -1.
int64_t name_offset(const gvm_mdb_block& b, const gvm_srch_poi_record& r) {
    if (!b.text_area) return -1;
    return (b.text_area - b.data) + int64_t{r.detail_offset} + r.name_offset;
}

// The keyword filter of the POI search.
struct name_filter {
    const void* keyword;
    int32_t kind;
    bool empty() const {
        if (!keyword) return true;
        if (kind == GVM_SRCH_MATCH_WIDE) return static_cast<const char16_t*>(keyword)[0] == 0;
        return static_cast<const char*>(keyword)[0] == 0;
    }

    bool matches(const gvm_mdb_block& b, const gvm_srch_poi_record& r) const {
        if (empty()) return true;
        const int64_t at = name_offset(b, r);
        if (kind != GVM_SRCH_MATCH_WIDE) {
            if (r.gbk_size < 1) return false;  // no GBK name to match
            char name[256];
            return narrow_at(b, at + r.name_size, name, 255) &&
                   gvm_srch_name_match(kind, name, keyword, nullptr, nullptr, nullptr, nullptr, nullptr) == 1;
        }
        // Names in Hong Kong and Macau are traditional: both sides folded.
        uint32_t fold = 0;
        gvm_srch_traditional_area(&r.district, 1, &fold);
        char16_t name[128];
        if (!wide_at(b, at, name, fold ? k_name_units : 127)) return false;
        if (!fold) return gvm_srch_name_match(kind, name, keyword, nullptr, nullptr, nullptr, nullptr, nullptr) == 1;
        char16_t key[k_name_units + 1] = {};
        const auto* k = static_cast<const char16_t*>(keyword);
        for (int32_t i = 0; i < k_name_units && k[i]; ++i) key[i] = k[i];
        gvm_sys_traditional_to_simplified(key);
        gvm_sys_traditional_to_simplified(name);
        return gvm_srch_name_match(kind, name, key, nullptr, nullptr, nullptr, nullptr, nullptr) == 1;
    }
};

bool kind_wanted(uint32_t kind, int32_t count, const uint32_t* kinds) {
    if (count <= 0 || !kinds) return true;
    for (int32_t i = 0; i < count; ++i)
        if (kinds[i] == kind) return true;
    return false;
}

// The POI search's list.
struct result_list {
    gvm_srch_result* results;
    int32_t capacity;
    bool by_distance;
    int32_t radius;
    int32_t count = 0;

    // False when a list without distances is full.
    bool offer(const gvm_mdb_block& b, const uint8_t* e, int32_t distance) {
        if (capacity < 1) return by_distance;
        if (!by_distance) {
            if (count >= capacity) return false;
            gvm_srch_result_from_poi_element(&b, e, &results[count++]);
            return true;
        }
        const int32_t at = gvm_srch_result_insert_pos(distance, results, count);
        const bool full = count >= capacity;
        const int32_t last = full ? capacity - 1 : count;
        if (at < capacity && last > at)
            std::memmove(results + at + 1, results + at, sizeof(gvm_srch_result) * static_cast<size_t>(last - at));
        if (at < capacity) {
            gvm_srch_result_from_poi_element(&b, e, &results[at]);
            results[at].distance = distance;
        }
        if (!full) ++count;
        if (count >= capacity) radius = results[capacity - 1].distance;
        return true;
    }
};

}  // namespace

void gvm_srch_result_from_poi_element(const gvm_mdb_block* b, const uint8_t* e, gvm_srch_result* out) {
    std::memset(out, 0, sizeof *out);
    const gvm_srch_poi_record r = gvm_srch_read_poi_record(e);
    out->id = r.kind;
    out->x = r.x;
    out->y = r.y;
    out->district = r.district;
    char16_t name[k_name_units + 1];
    if (wide_at(*b, name_offset(*b, r), name, k_name_units)) std::memcpy(out->name, name, sizeof name);
    out->locator_a = b->parcel_id;
    out->locator_b = static_cast<uint32_t>(e - b->data) << 4 | GVM_SRCH_RESULT_MAP;
}

int32_t gvm_srch_result_insert_pos(int32_t distance, const gvm_srch_result* results, int32_t count) {
    if (!results) return 0;
    return gvm_mdb_sorted_insert_pos(distance, count, [results](int32_t i) { return results[i].distance; });
}

int32_t gvm_srch_poi_nearby(int32_t x, int32_t y, int32_t radius, int32_t kind_count, const uint32_t* kinds,
                            const void* keyword, int32_t match_kind, int32_t distance_flag, int32_t* count,
                            gvm_srch_result* results) {
    if (!count) return GVM_MDB_BAD_ARGUMENT;
    const int32_t capacity = *count;
    *count = 0;
    if (radius < 0 || radius > GVM_SRCH_NEARBY_RADIUS_MAX) return GVM_MDB_BAD_ARGUMENT;
    if (!results && capacity > 0) return GVM_MDB_BAD_ARGUMENT;
    const gvm_road_parcel_list parcels(GVM_SRCH_NEARBY_PARCELS + 1);
    around a{};
    int32_t n = 0;
    if (const int32_t r = nearby_parcels(x, y, radius, parcels, &a, &n); r != GVM_MDB_OK) return r;
    if (capacity > 0) std::memset(results, 0, sizeof(gvm_srch_result) * static_cast<size_t>(capacity));
    const name_filter filter{keyword, match_kind};
    result_list list{results, capacity, distance_flag != 0, radius};
    int32_t answer = GVM_MDB_OK;
    for (int32_t p = 0; p < n && answer == GVM_MDB_OK; ++p) {
        int32_t px1 = 0, py1 = 0, px2 = 0, py2 = 0;
        gvm_mdb_grid_parcel_rect(parcels.ids[p], &px1, &py1, &px2, &py2);
        if (list.by_distance && !gvm_mdb_rect_within(x, y, list.radius, px1, py1, px2, py2, a.kx, a.ky)) continue;
        gvm_mdb_block b{};
        if (gvm_mdb_open_block(parcels.ids[p], GVM_BLOCK_POI, &b) != GVM_MDB_OK) continue;
        int32_t layers = 0;
        gvm_mdb_layer_count(&b, &layers);
        for (int32_t l = 0; l < layers && answer == GVM_MDB_OK; ++l) {
            if (gvm_mdb_select_layer(l, &b) != GVM_MDB_OK || b.layer_kind != GVM_ELEM_POI) continue;
            if (!kind_wanted(b.layer_id, kind_count, kinds)) continue;
            while (const uint8_t* e = gvm_mdb_next_element(&b)) {
                const gvm_srch_poi_record r = gvm_srch_read_poi_record(e);
                if (!a.holds(r.x, r.y) || !filter.matches(b, r)) continue;
                int32_t d = 0;
                if (list.by_distance) {
                    d = gvm_mdb_dist_metres(x, y, r.x, r.y, a.kx, a.ky);
                    if (d > list.radius) continue;
                }
                if (!list.offer(b, e, d)) {
                    answer = GVM_MDB_NO_MEMORY;
                    break;
                }
            }
        }
        gvm_mdb_close_block(&b);
    }
    *count = list.count;
    return answer;
}

int32_t gvm_srch_poi_kinds_nearby(int32_t x, int32_t y, int32_t radius, int32_t* count, uint32_t* kinds) {
    if (!count) return GVM_MDB_BAD_ARGUMENT;
    const int32_t capacity = *count;
    *count = 0;
    if (radius < 0 || radius > GVM_SRCH_NEARBY_RADIUS_MAX) return GVM_MDB_BAD_ARGUMENT;
    if (!kinds && capacity > 0) return GVM_MDB_BAD_ARGUMENT;
    const gvm_road_parcel_list parcels(GVM_SRCH_NEARBY_PARCELS + 1);
    around a{};
    int32_t n = 0;
    if (const int32_t r = nearby_parcels(x, y, radius, parcels, &a, &n); r != GVM_MDB_OK) return r;
    int32_t found = 0;
    int32_t answer = GVM_MDB_OK;
    const auto key_at = [kinds](int32_t i) { return kinds[i]; };
    for (int32_t p = 0; p < n && answer == GVM_MDB_OK; ++p) {
        gvm_mdb_block b{};
        if (gvm_mdb_open_block(parcels.ids[p], GVM_BLOCK_POI, &b) != GVM_MDB_OK) continue;
        int32_t layers = 0;
        gvm_mdb_layer_count(&b, &layers);
        for (int32_t l = 0; l < layers; ++l) {
            if (gvm_mdb_select_layer(l, &b) != GVM_MDB_OK || b.layer_kind != GVM_ELEM_POI) continue;
            const uint32_t kind = b.layer_id;
            const int32_t at = gvm_mdb_sorted_insert_pos(kind, found, key_at);
            // The position may name an equal code or follow one.
            if ((at < found && kinds[at] == kind) || (at > 0 && kinds[at - 1] == kind)) continue;
            bool present = false;
            while (const uint8_t* e = gvm_mdb_next_element(&b)) {
                const gvm_srch_poi_record r = gvm_srch_read_poi_record(e);
                if (a.holds(r.x, r.y) && gvm_mdb_dist_metres(x, y, r.x, r.y, a.kx, a.ky) <= radius) {
                    present = true;
                    break;
                }
            }
            if (!present) continue;
            if (found >= capacity) {
                answer = GVM_MDB_NO_MEMORY;
                break;
            }
            std::memmove(kinds + at + 1, kinds + at, sizeof(uint32_t) * static_cast<size_t>(found - at));
            kinds[at] = kind;
            ++found;
        }
        gvm_mdb_close_block(&b);
    }
    *count = found;
    return answer;
}
