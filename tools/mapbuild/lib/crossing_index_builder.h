#pragma once
// The road and crossing index of a province ("RDCRS%02d.BRV" in
// "POI_DATA"), written from the named roads of a road model: the roads of
// each district grouped by name into chunks and blocks (name records and
// 36-byte road entries, stored like map blocks), and for each road its
// crossing list (the meeting points with the other named roads, each with
// its UTF-16 and GBK name), read by the engine as it stands.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/mapdb/search/crossing_index.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

struct mapbuild_crossing_index_options {
    std::u16string title = u"RDCRS";
    int32_t scramble_mode = 0;
    int32_t block_roads = GVM_SRCH_ROAD_BLOCK_ROADS_MAX;  // fewer makes smaller blocks
};

// One road of the index: a name within a district, its vertices there, its
// crossings.
struct mapbuild_crossing {
    mapbuild_xy at;
    std::u16string name;
};
struct mapbuild_indexed_road {
    uint32_t district = 0;
    std::u16string name;
    mapbuild_xy at{};  // the road's position: its middle vertex in the district
    std::vector<mapbuild_crossing> crossings;
    uint16_t block = 0;  // where the writer put it
    uint8_t index = 0;
    uint32_t list_at = 0;  // its crossing list's file offset and size
    uint32_t list_size = 0;
};

struct mapbuild_crossing_index {
    std::vector<uint8_t> bytes;
    std::vector<mapbuild_indexed_road> roads;  // in file order
    int32_t chunks = 0;
    int32_t blocks = 0;
};

// "RDCRS" + the province (district code / 10000) in two digits + ".BRV".
std::string mapbuild_crossing_file_name(uint32_t district);

// The roads of a model as the index keeps them: every named road's vertices
// go to the district district_at gives (0: left out) under the road's name;
// a vertex shared with a road of another name is a crossing with it (once
// per name and point, in the order of the road's vertices).  Sorted by
// district, then name.
std::vector<mapbuild_indexed_road> mapbuild_indexed_roads(const std::vector<mapbuild_road>& roads,
                                                          const std::function<uint32_t(mapbuild_xy)>& district_at);

// Lays out the index of the roads (one province, sorted as above): 0, or -1
// with the reason in *error (a name longer than 126 characters, more than
// 32767 crossings on a road, more than 65534 blocks).
int32_t mapbuild_crossing_index_bytes(const std::vector<mapbuild_indexed_road>& roads,
                                      const mapbuild_crossing_index_options& options, mapbuild_crossing_index* out,
                                      std::string* error);

// The demo city's index (its named roads in its districts) among the
// model's province files.  0, or -1 with the reason in *error.
int32_t mapbuild_add_city_crossings(mapbuild_model* model, std::string* error);
