#pragma once
// The demo city's junction pictures: its image index and image sets (set 1
// for 800 x 480, set 2 for 480 x 272, set 3 for 400 x 240 only as its
// alternate file), display-mode keys 0 (day) and 1 (night), and the
// junction picture tables of the junctions where the avenues and the G4
// meet the ring.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

// The picture-area sizes of the city's sets.
struct mapbuild_city_picture_set {
    uint32_t set_id;
    int32_t width;
    int32_t height;
    bool alternate;  // written only as "NAVIIMG%02dS.BRV"
};
constexpr mapbuild_city_picture_set MAPBUILD_CITY_PICTURE_SETS[] = {
    {1, 800, 480, false},
    {2, 480, 272, false},
    {3, 400, 240, true},
};
// The scramble key of the city's sets (their photographs).
constexpr uint32_t MAPBUILD_CITY_PICTURE_KEY = 0x000000C5u;

// One junction with pictures, as the builder laid it out.
struct mapbuild_city_junction {
    uint32_t parcel;
    int32_t node;
    mapbuild_xy at;
    uint32_t record;        // the junction entry's picture index record
    uint32_t drawn_record;  // the record of its drawn pictures (the same, or the linked one)
    bool photo;
    std::vector<uint32_t> keys;         // entry order
    std::vector<int32_t> arrow_codes;   // per key: 1 ahead, 2 exit
    std::vector<std::u16string> names;  // per key: the sign text "name@text" (entry or name entry)
    std::u16string ahead, exit;         // the boards' road names
};

// What the city's pictures hold, for tests and tools.
struct mapbuild_city_pictures {
    std::vector<mapbuild_city_junction> junctions;
    // Set id -> the pictures of that set (picture id = index + 1).
    std::vector<std::pair<uint32_t, std::vector<std::vector<uint8_t>>>> pictures;
    uint32_t default_variant = 120;
};

// Finds the junctions in the built network, draws their pictures and puts
// the image index, the image sets and the tables into the model.  0, or -1
// with the reason in error.
int32_t mapbuild_add_city_pictures(mapbuild_model* model, const std::vector<mapbuild_road>& roads,
                                   const mapbuild_road_network& net, std::string* error,
                                   mapbuild_city_pictures* out = nullptr);
