/*
 * Prints what lies around one map point and, separately, the crossings of a road found by name.
 * Both entry points open the data set through mapbuild_open_set for the length of the call; the
 * engine calls take no handle to it, so they belong inside that object's lifetime. The nearby
 * report runs four independent printers, whose failures appear in the text but not in the return
 * value. The crossings report goes from point to district to crossing index to name search, and
 * each step relies on the one before.
 */
#include "tools/mapbuild/lib/reports/nearby_report.h"

#include <vector>

#include "engine/mapdb/places/named_points.h"
#include "engine/mapdb/places/point_objects.h"
#include "engine/mapdb/search/crossing_index.h"
#include "engine/mapdb/search/proximity.h"
#include "tools/mapbuild/lib/reports/report_set.h"

namespace {

constexpr int32_t k_poi_radius_m = 1000;
constexpr int32_t k_pois_shown = 5;
constexpr int32_t k_kinds_radius_m = 3000;
constexpr int32_t k_named_radius_m = 5000;
constexpr int32_t k_objects_radius_m = 10000;
constexpr int32_t k_objects_shown = 3;
constexpr int32_t k_crossings_shown = 50;

void print_pois(int32_t x, int32_t y, std::ostream& out) {
    std::vector<gvm_srch_result> r(k_pois_shown);
    // Goes in as the capacity of r and is read back as the number of results, so it must not start
    // larger than the vector; both take their size from k_pois_shown.
    int32_t n = k_pois_shown;
    const int32_t code = gvm_srch_poi_nearby(x, y, k_poi_radius_m, 0, nullptr, nullptr, 2, 1, &n, r.data());
    out << "nearest POIs within " << k_poi_radius_m << " m (" << code << "): " << n << "\n";
    for (int32_t i = 0; i < n; ++i)
        out << "  " << r[static_cast<size_t>(i)].distance << " m  " << mapbuild_utf8(r[static_cast<size_t>(i)].name)
            << " | kind " << r[static_cast<size_t>(i)].id << " district " << r[static_cast<size_t>(i)].district << "\n";
}

void print_kinds(int32_t x, int32_t y, std::ostream& out) {
    uint32_t kinds[64];
    int32_t n = 64;
    const int32_t code = gvm_srch_poi_kinds_nearby(x, y, k_kinds_radius_m, &n, kinds);
    out << "POI kinds within " << k_kinds_radius_m << " m (" << code << "):";
    for (int32_t i = 0; i < n; ++i) out << " " << kinds[i];
    out << "\n";
}

void print_named_point(int32_t x, int32_t y, std::ostream& out) {
    char16_t text[32];
    int32_t d = 0;
    // The radius goes through a 16-bit cast: 5000 fits, but a constant above 32767 would change
    // value here while the messages still printed it in full. text and d are read only when the
    // call returns 0.
    const int32_t code = gvm_mdb_nearest_road_point(x, y, static_cast<int16_t>(k_named_radius_m), 32, text, &d);
    if (code != 0) {
        out << "no named point within " << k_named_radius_m << " m (" << code << ")\n";
        return;
    }
    out << "nearest named point: " << mapbuild_utf8(text, 32) << ", " << d << " map units away\n";
}

void print_objects(int32_t x, int32_t y, std::ostream& out) {
    std::vector<gvm_point_object> r(k_objects_shown);
    const int32_t n = gvm_mdb_point_objects_nearby(x, y, k_objects_radius_m, r.data(), k_objects_shown);
    // A negative n is an error code; it is printed as 0 objects, and the loop below then does not
    // run.
    out << "point objects within " << k_objects_radius_m << " m: " << (n < 0 ? 0 : n) << "\n";
    for (int32_t i = 0; i < n; ++i) {
        const gvm_point_object& o = r[static_cast<size_t>(i)];
        out << "  " << o.distance << " m  " << mapbuild_utf8(o.name, 32) << " | kind " << o.kind << " limit " << o.value
            << " direction " << o.direction << " attributes " << o.attributes << " at " << o.x << " " << o.y << "\n";
    }
}

}  // namespace

int32_t mapbuild_nearby_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out) {
    mapbuild_open_set set(folder);
    if (set.result() != 0) {
        out << "cannot open the data set in " << folder << " (" << set.result() << ")\n";
        return set.result();
    }
    print_pois(x, y, out);
    print_kinds(x, y, out);
    print_named_point(x, y, out);
    print_objects(x, y, out);
    return 0;
}

int32_t mapbuild_crossings_report(const std::string& folder, int32_t x, int32_t y, const std::string& road,
                                  std::ostream& out) {
    mapbuild_open_set set(folder);
    int32_t district = -1;
    // Also reports a data set that failed to open, so set needs no check of its own here. After a
    // 0 the district is not negative, and the unsigned cast below keeps its value.
    if (const int32_t r = mapbuild_report_district(set, folder, x, y, out, &district); r != 0) return r;
    gvm_srch_query query;
    query.district = static_cast<uint32_t>(district);
    query.max_hits = k_crossings_shown;
    const int32_t opened = gvm_srch_open_crossing_index(&query);
    if (opened != 0) {
        out << "no crossing index for district " << district << " (" << opened << ")\n";
        return opened;
    }
    // UTF-16 never needs more units than the UTF-8 form has bytes (a three-byte character becomes
    // one unit), so the byte count plus a terminator is enough.
    std::vector<char16_t> wide(road.size() + 1);
    gvm_sys_utf8_to_utf16(road.c_str(), wide.size(), wide.data());
    const int32_t hits = gvm_srch_road_keyword(wide.data(), 0, 0, nullptr);
    out << "roads named like " << road << " in the province of district " << district << ": " << hits << "\n";
    // At most five hits are listed, though the line above gives the full count; a hit that cannot
    // be read is skipped and its number is missing from the list.
    for (int32_t i = 0; i < hits && i < 5; ++i) {
        gvm_srch_result r{};
        if (gvm_srch_road_result(i, &r) != 0) continue;
        out << "  " << i << ": " << mapbuild_utf8(r.name, 32) << " | district " << r.district << " at " << r.x << " "
            << r.y << "\n";
    }
    if (hits > 0) {
        // Only hit 0 is followed, so the crossings belong to the first road listed even when
        // several names match.
        const int32_t n = gvm_srch_crossing_roads(0, nullptr, 0);
        out << "crossings of road 0: " << n;
        if (n < 0)
            out << " ("
                << (n == GVM_SRCH_CROSS_NO_INDEX    ? "no index open"
                    : n == GVM_SRCH_CROSS_BAD_HIT   ? "no such road hit"
                    : n == GVM_SRCH_CROSS_NOT_ROADS ? "the open index is not the road index"
                                                    : "the road's crossings cannot be read")
                << ")";
        out << "\n";
        // A negative n was explained above and gives no passes here.
        for (int32_t i = 0; i < n; ++i) {
            gvm_srch_result r{};
            if (gvm_srch_crossing_result(i, &r) != 0) continue;
            out << "  " << mapbuild_utf8(r.name, 32) << " at " << r.x << " " << r.y << "\n";
        }
    }
    // Reached on each path after a successful open, and before set goes out of scope and releases
    // the buffer.
    gvm_srch_close_index();
    // Finding no road counts as success; only a negative search result is returned. A failure to
    // read the crossings is printed but still ends in 0.
    return hits >= 0 ? 0 : hits;
}
