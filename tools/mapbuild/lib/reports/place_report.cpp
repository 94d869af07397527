/*
 * Describes a point by its administrative districts, position code and nearby stations, and lists
 * districts or categories by code and keyword. The point report passes its data along: the
 * district chain yields the city code, and that code picks the point-data package the stations
 * come from. Each entry point holds a mapbuild_open_set while it prints, since the engine's
 * district calls take no handle. The point-data package has a context of its own, which
 * print_stations opens and closes within one call.
 */
#include "tools/mapbuild/lib/reports/place_report.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "engine/base/geometry/trigonometry.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/places/point_data.h"
#include "engine/mapdb/search/district_search.h"
#include "engine/mapdb/search/name_match.h"
#include "engine/mapdb/search/position_code.h"
#include "tools/mapbuild/lib/reports/report_set.h"

namespace {

constexpr int32_t k_station_radius = 1500;
constexpr int32_t k_stations = 8;
constexpr int32_t k_list_max = 200;

using open_set = mapbuild_open_set;

std::string utf8(const char16_t* text, size_t units = 64) { return mapbuild_utf8(text, units); }

void print_info(const gvm_district_info& info, std::ostream& out) {
    out << info.code << "  " << utf8(info.name, 32) << "  (level " << info.level << ", " << info.child_count
        << " children, parent " << info.parent << ")";
}

// The district under the point and its parents; the city's code or 0.
uint32_t print_districts(int32_t x, int32_t y, std::ostream& out) {
    int32_t code = -1;
    const int32_t r = gvm_mdb_district_at_point(x, y, &code);
    // Two cases end here: an error code, which is added to the message, and a successful call that
    // leaves the code negative, which prints no number.
    if (r != 0 || code < 0) {
        out << "no district at " << x << " " << y << (r != 0 ? " (" + std::to_string(r) + ")" : "") << "\n";
        return 0;
    }
    uint32_t city = 0;
    const char* lead = "district ";
    // A sound chain climbs a level each step; a damaged file may loop.
    constexpr int k_max_steps = 16;
    int step = 0;
    // Goes from the district to its parents until a parent code of 0, a record of level 1 or
    // lower, or a failed lookup. For a point in a level 3 district this prints three lines, levels
    // 3, 2 and 1, and the code of the middle one is returned.
    for (uint32_t c = static_cast<uint32_t>(code); c != 0; ++step) {
        // Tested before the lookup, so exactly 16 districts are printed before the cut.
        if (step == k_max_steps) {
            out << "  parent chain cut after " << k_max_steps << " districts: the district file loops\n";
            break;
        }
        gvm_district_info info;
        // A failed lookup ends the chain but not the report: a level 2 code found on an earlier
        // step is still returned.
        if (const int32_t ri = gvm_mdb_district_info(c, &info); ri != 0) {
            out << lead << c << ": " << (ri == GVM_MDB_NOT_FOUND ? "not found" : "damaged record") << " (" << ri
                << ")\n";
            break;
        }
        out << lead;
        print_info(info, out);
        int32_t cx = 0, cy = 0;
        if (gvm_mdb_district_centre(c, &cx, &cy) == 0) out << " centre " << cx << " " << cy;
        out << "\n";
        // Level 2 is what the station lookup treats as the city; without such a record in the
        // chain the result stays 0.
        if (info.level == 2) city = info.code;
        lead = "  in ";
        if (info.level <= 1) break;
        c = info.parent;
    }
    return city;
}

void print_position_code(int32_t x, int32_t y, std::ostream& out) {
    char code[GVM_SRCH_POSITION_CODE_LENGTH + 1];
    gvm_srch_map_to_position_code(x, y, code);
    // The code is shown in three groups of three characters, so this relies on it having at least
    // nine.
    out << "position code " << std::string(code, 3) << " " << std::string(code + 3, 3) << " "
        << std::string(code + 6, 3);
    // Converts the code back and prints the offset from the original point, which shows how much
    // the round trip loses: a point at x 1000 that comes back as 1004 prints 4.
    int32_t bx = 0, by = 0;
    if (gvm_srch_position_code_to_map(code, &bx, &by) == 0)
        out << " -> " << bx << " " << by << " (" << bx - x << ", " << by - y << " units)";
    out << "\n";
}

void print_stations(const std::string& folder, uint32_t city, int32_t x, int32_t y, std::ostream& out) {
    // Working memory for the point data, kept as 64-bit words for alignment; the size is rounded
    // up, so 17 bytes would take three words. It must outlive ctx, which points into it, as it
    // does into pt_folder.
    std::array<uint64_t, (GVM_MDB_PT_STATE_SIZE + 7) / 8> block{};
    const std::string pt_folder = folder + "/" + GVM_PT_FOLDER;
    gvm_mdb_context ctx{nullptr, 0, pt_folder.c_str(), block.data()};
    if (gvm_mdb_pt_init(&ctx) != 0) {
        out << "no point data in " << pt_folder << "\n";
        // The context is closed on each way out, including after a failed init.
        gvm_mdb_pt_close(&ctx);
        return;
    }
    int32_t chosen = -1;
    // Packages are opened by their position in the list, not by their id, so the id is searched
    // for first. If several packages carried the same id, the last would be chosen.
    for (int32_t i = 0; i < gvm_mdb_pt_package_count(&ctx); ++i) {
        gvm_mdb_pt_package p;
        if (gvm_mdb_pt_package_info(&ctx, i, &p) == 0 && p.id == city) chosen = i;
    }
    if (chosen < 0 || gvm_mdb_pt_open_package(chosen) != 0) {
        out << "no point-data package for city " << city << "\n";
        gvm_mdb_pt_close(&ctx);
        return;
    }
    std::vector<gvm_mdb_pt_result> found(k_stations);
    const int32_t n = gvm_mdb_pt_nearest(x, y, k_station_radius, nullptr, found.data(), k_stations, 0);
    out << "nearest stations within " << k_station_radius << " m (package " << chosen << " of city " << city
        << "): " << n << "\n";
    for (int32_t i = 0; i < n; ++i) {
        const gvm_mdb_pt_result& s = found[static_cast<size_t>(i)];
        // Zeroed beforehand because the result of the read is not checked; if nothing is written,
        // the name prints as empty. The size passed on is in bytes, not in UTF-16 units.
        char16_t name[GVM_MDB_PT_NAME_SIZE / 2] = {};
        gvm_mdb_pt_read_record(static_cast<int32_t>(s.number), name, sizeof name);
        out << "  " << utf8(name) << "  " << (s.kind == GVM_PT_KIND_METRO ? "metro" : "bus") << "  "
            << gvm_geo_distance(x, y, s.x, s.y) << " m  lines";
        for (int32_t k = 0; k < s.count; ++k) out << " " << s.entries[k].value_a;
        out << "\n";
    }
    gvm_mdb_pt_close(&ctx);
}

}  // namespace

int32_t mapbuild_where_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out) {
    open_set set(folder);
    if (set.result() != 0) {
        out << "cannot open the map data set in " << folder << " (" << set.result() << ")\n";
        return set.result();
    }
    const uint32_t city = print_districts(x, y, out);
    print_position_code(x, y, out);
    print_stations(folder, city, x, y, out);
    return 0;
}

int32_t mapbuild_districts_report(const std::string& folder, const std::string& code_text, const std::string& keyword,
                                  std::ostream& out) {
    open_set set(folder);
    if (set.result() != 0) {
        out << "cannot open the map data set in " << folder << " (" << set.result() << ")\n";
        return set.result();
    }
    // The letter only selects the kind of listing; the number starts after it. "C-1" gives
    // categories with code -1, while "-1" gives districts with the same code. Text without a
    // number is read as 0.
    const bool categories = !code_text.empty() && (code_text[0] == 'C' || code_text[0] == 'c');
    const int32_t code = static_cast<int32_t>(std::strtol(code_text.c_str() + (categories ? 1 : 0), nullptr, 10));
    int32_t kind = GVM_SRCH_MATCH_NARROW;
    std::string narrow = keyword;
    // Only narrow loses the "^"; wide is made from the keyword as it was typed.
    if (!narrow.empty() && narrow[0] == '^') {
        kind = GVM_SRCH_MATCH_INITIALS;
        narrow.erase(0, 1);
    }
    std::vector<char16_t> wide(keyword.size() + 1);
    gvm_sys_utf8_to_utf16(keyword.c_str(), wide.size(), wide.data());
    // One byte outside ASCII switches to the wide match, as the bytes here are UTF-8 and not the
    // GBK that the narrow match compares with. It runs after the "^" test and so overrides it.
    for (unsigned char c : narrow)
        if (c >= 0x80) kind = GVM_SRCH_MATCH_WIDE;
    // The type of text behind key must agree with kind: UTF-16 for the wide match, bytes for the
    // two others. An empty keyword becomes null. Both buffers stay alive until the listing call
    // returns.
    const void* key = keyword.empty()               ? nullptr
                      : kind == GVM_SRCH_MATCH_WIDE ? static_cast<const void*>(wide.data())
                                                    : static_cast<const void*>(narrow.c_str());
    std::vector<gvm_district_info> infos(k_list_max);
    // In: the room in infos; out: the number of entries to print.
    int32_t n = k_list_max;
    const int32_t r = categories ? gvm_srch_district_children(code, key, kind, 0, &n, infos.data())
                                 : gvm_srch_districts_by_name(code, key, kind, 0, &n, infos.data());
    out << (categories ? "categories" : "districts") << " of " << code << ": " << n << "\n";
    for (int32_t i = 0; i < n; ++i) {
        out << "  ";
        print_info(infos[static_cast<size_t>(i)], out);
        // A nonzero score is printed as a character, the initial letter the entry is ranked under.
        if (infos[static_cast<size_t>(i)].score)
            out << " initial " << static_cast<char>(infos[static_cast<size_t>(i)].score);
        out << "\n";
    }
    if (r != 0) out << "result " << r << "\n";
    return r;
}
