// The map plug-in file's writer and the demo kit's points.
#include "tools/mapbuild/lib/plugin_points_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "hmi/screens/map/extras/plugin_file.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace {

// Stores v low byte first over four existing bytes. It never grows b, so the caller must have
// sized the buffer to at least at + 4.
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr int k_demo_points = 250;
constexpr double k_spacing_km = 0.15;

}  // namespace

std::vector<uint8_t> mapbuild_plugin_file_bytes(std::vector<mapbuild_plugin_province> provinces) {
    // The list is taken by value, so sorting and cutting it leave the caller's copy alone. As the
    // cut follows the sort, the provinces dropped are those with the highest codes.
    std::sort(provinces.begin(), provinces.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    if (provinces.size() > GVM_PLUGIN_PROVINCES) provinces.resize(GVM_PLUGIN_PROVINCES);
    std::vector<uint8_t> b(GVM_PLUGIN_HEADER_SIZE, 0);
    put_u32(b, GVM_PLUGIN_COUNT_AT, static_cast<uint32_t>(provinces.size()));
    for (size_t i = 0; i < provinces.size(); ++i) {
        const mapbuild_plugin_province& p = provinces[i];
        put_u32(b, GVM_PLUGIN_CODES_AT + 4 * i, p.code);
        put_u32(b, GVM_PLUGIN_COUNTS_AT + 4 * i, static_cast<uint32_t>(p.points.size()));
        // The size of b before this province's records are added is their absolute file position,
        // so this line must stay ahead of the loop below. The first province gets
        // GVM_PLUGIN_HEADER_SIZE.
        put_u32(b, GVM_PLUGIN_OFFSETS_AT + 4 * i, static_cast<uint32_t>(b.size()));
        for (const mapbuild_plugin_point& q : p.points) {
            const size_t at = b.size();
            // Zero filling the new record pads a short name, since only the units present are
            // written over it.
            b.resize(at + GVM_PLUGIN_RECORD_SIZE, 0);
            put_u32(b, at, static_cast<uint32_t>(q.x));
            put_u32(b, at + 4, static_cast<uint32_t>(q.y));
            const size_t units = std::min(q.name.size(), GVM_PLUGIN_NAME_UNITS);
            for (size_t k = 0; k < units; ++k) {
                b[at + GVM_PLUGIN_NAME_AT + 2 * k] = static_cast<uint8_t>(q.name[k] & 0xFF);
                b[at + GVM_PLUGIN_NAME_AT + 2 * k + 1] = static_cast<uint8_t>(q.name[k] >> 8);
            }
        }
    }
    return b;
}

std::vector<mapbuild_plugin_province> mapbuild_demo_plugin_provinces() {
    // A square grid around the centre, its points by distance from it.
    std::vector<std::pair<int, int>> cells;
    // 17 x 17 = 289 cells, which must stay at least k_demo_points because the loop below indexes
    // them without a check.
    for (int i = -8; i <= 8; ++i)
        for (int j = -8; j <= 8; ++j) cells.emplace_back(i, j);
    // Squared distances are enough for ordering. The stable sort keeps ties in the order made
    // above, so the numbering is repeatable: (0,0) is point 1, then (-1,0), (0,-1), (0,1) and
    // (1,0).
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return a.first * a.first + a.second * a.second < b.first * b.first + b.second * b.second;
    });
    mapbuild_plugin_province city{MAPBUILD_CITY_PROVINCE, {}};
    for (int n = 0; n < k_demo_points; ++n) {
        // Half a step off the grid of the streets, so the points stand
        // beside the roads.
        const mapbuild_xy at = mapbuild_city_km(MAPBUILD_PLUGIN_CENTRE_KM[0] + (cells[n].first + 0.5) * k_spacing_km,
                                                MAPBUILD_PLUGIN_CENTRE_KM[1] + (cells[n].second + 0.5) * k_spacing_km);
        std::string digits = std::to_string(n + 1);
        city.points.push_back({at.x, at.y, u"插件点" + std::u16string(digits.begin(), digits.end())});
    }
    mapbuild_plugin_province search{MAPBUILD_SEARCH_CITY, {}};
    for (int n = 0; n < 5; ++n) {
        // The five points lie 0.3 km apart on one line, from 13.8 to 15.0 km past the search
        // city's east offset.
        const mapbuild_xy at = mapbuild_city_km(MAPBUILD_SEARCH_CITY_EAST_KM + 13.8 + 0.3 * n, 7.5);
        std::string digits = std::to_string(n + 1);
        search.points.push_back({at.x, at.y, u"海川插件点" + std::u16string(digits.begin(), digits.end())});
    }
    return {city, search};
}

std::vector<uint8_t> mapbuild_damaged_plugin_file(mapbuild_plugin_damage damage) {
    // Each variant starts from the intact demo file and spoils one thing, so a test meets a single
    // kind of damage.
    std::vector<uint8_t> b = mapbuild_plugin_file_bytes(mapbuild_demo_plugin_provinces());
    switch (damage) {
        case mapbuild_plugin_damage::count_500:
            put_u32(b, GVM_PLUGIN_COUNT_AT, 500);
            break;
        case mapbuild_plugin_damage::offset_past_end:
            // Adding 4 selects the second offset slot, which belongs to the second province in
            // code order, not in the order the demo list gives them.
            put_u32(b, GVM_PLUGIN_OFFSETS_AT + 4, static_cast<uint32_t>(b.size()) + 1000);
            break;
        case mapbuild_plugin_damage::short_file:
            b.resize(GVM_PLUGIN_HEADER_SIZE / 2);
            break;
    }
    return b;
}

bool mapbuild_write_plugin_file(const std::string& folder, const std::vector<uint8_t>& bytes, std::string* error) {
    const std::string path = folder + "/" + GVM_PLUGIN_FILE;
    // The folder must already exist. A failed open leaves the stream in a failed state and write
    // then does nothing, so the test below reports that case too.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}
