#pragma once
// A map data set that holds only a road network: the networks of every
// level built from a road model and written with the demo model's other
// classes, around a default position.  The synthetic country and the
// road-list import both write through it.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

enum mapbuild_road_set_result : int32_t {
    MAPBUILD_ROAD_SET_WRITTEN = 0,
    MAPBUILD_ROAD_SET_NOT_BUILT = 1,    // the networks break a capacity of the formats; nothing written
    MAPBUILD_ROAD_SET_NOT_WRITTEN = 2,  // the folder or a file could not be written
};

// Builds the networks into *net, lays out their data sets and only then
// creates the folder (when missing) and writes the set.  The reason of a
// failure goes to *error.  With progress, each phase is told there as it
// starts, with the seconds since the call.
mapbuild_road_set_result mapbuild_write_road_set(const std::string& folder, const std::vector<mapbuild_road>& roads,
                                                 const mapbuild_road_options& options, mapbuild_xy centre,
                                                 mapbuild_road_network* net, std::string* error,
                                                 std::ostream* progress = nullptr);
