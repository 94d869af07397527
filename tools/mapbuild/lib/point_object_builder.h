#pragma once
// Point objects (cameras and other typed points) into the map's point-object
// class: one data set per level-2 parcel with a layer of kind 12.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"

struct mapbuild_point_object {
    uint32_t id = 0;  // the id word (its type in the sets this system builds)
    mapbuild_xy at{};
    uint32_t word = 0;
    uint16_t value1 = 0, value2 = 0;
    std::u16string name;
};

// Puts the objects into data class 3 (slot 0 of each level-2 parcel they
// lie in, replacing what the model held there).  0, or -1 with the reason.
int32_t mapbuild_add_point_objects(const std::vector<mapbuild_point_object>& objects, mapbuild_model* model,
                                   std::string* error);
