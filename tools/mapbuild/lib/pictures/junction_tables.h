#pragma once
// Junction picture tables (block type 8, data class 4): per parcel, an
// entry for every node number up to the last junction with pictures (entry
// 0 unused), then the picture entries of the junctions, then their names
// (UTF-16, zero-terminated, offsets from the start of the data set).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"

struct mapbuild_picture_entry {
    uint32_t key = 0;          // the road id of the link taken after the junction
    int32_t arrow_code = 0;    // arrow variant code
    std::u16string name;       // empty: offset 0 (no name)
    uint32_t name_id = 0;      // picture name entry
    int32_t name_offset = -1;  // when not -1, stored as it is (damage fixtures)
};

struct mapbuild_picture_junction {
    int32_t node = 0;           // junction index: the node number in the parcel's level-1 network
    uint32_t record = 0;        // picture index record
    uint8_t junction_byte = 0;  // copied, never interpreted
    std::vector<mapbuild_picture_entry> entries;
    int32_t entry_count = -1;  // stored count when not -1
    int32_t first_entry = -2;  // stored first entry index when not -2 (default: where the entries start)
};

// The data set of one parcel's table, laid out in the parcel's rectangle.
std::vector<uint8_t> mapbuild_junction_table(uint32_t parcel, const std::vector<mapbuild_picture_junction>& junctions);

// Puts the tables into data class 4 of the model (parcel -> junctions).
void mapbuild_add_junction_tables(const std::map<uint32_t, std::vector<mapbuild_picture_junction>>& tables,
                                  mapbuild_model* model);
