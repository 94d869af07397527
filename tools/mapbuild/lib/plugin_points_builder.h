#pragma once
// The map plug-in file "NAVIPLUGIN.BRV" (hmi/screens/map/extras/plugin_file.h):
// named points by province, the demo kit's two provinces, and damaged
// variants for the tests.
#include <cstdint>
#include <string>
#include <vector>

struct mapbuild_plugin_point {
    int32_t x, y;
    std::u16string name;  // at most 20 units are kept
};
struct mapbuild_plugin_province {
    uint32_t code;  // a level-1 district code
    std::vector<mapbuild_plugin_point> points;
};

// The file's bytes: the provinces sorted by code (at most 200 are taken).
std::vector<uint8_t> mapbuild_plugin_file_bytes(std::vector<mapbuild_plugin_province> provinces);

// The demo kit's provinces: the demo city's province with 250 points on a
// grid of 150 m around a point 6 km west and 6 km north of the city's
// centre ("插件点1".."插件点250", nearest first), and five of the search
// city's code in its north-east corner (a province-level city: its
// districts name no level-1 ancestor, so they are never shown); both away
// from the places the other screens' frames show.
constexpr double MAPBUILD_PLUGIN_CENTRE_KM[2] = {-6, 6};
std::vector<mapbuild_plugin_province> mapbuild_demo_plugin_provinces();

enum class mapbuild_plugin_damage {
    count_500,        // the province count says 500
    offset_past_end,  // the second province's records begin past the end
    short_file,       // the file ends inside the header
};
std::vector<uint8_t> mapbuild_damaged_plugin_file(mapbuild_plugin_damage damage);

// Writes the demo file (or a damaged one) into folder; false with *error.
bool mapbuild_write_plugin_file(const std::string& folder, const std::vector<uint8_t>& bytes, std::string* error);
