#pragma once
// Point objects (cameras and other typed points) into the map's point-object
// class: one data set per level-2 parcel with a layer of kind 12; and named
// points (neighbourhoods, villages) into the background's second slot.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"

struct mapbuild_point_object {
    uint32_t kind = 0;  // camera or facility type
    mapbuild_xy at{};
    uint32_t attributes = 0;
    int32_t direction = -1;  // degrees counter-clockwise from east in which it applies (0-359); -1 any
    uint16_t value = 0;      // a camera's speed limit, km/h
    std::u16string name;
};

// Puts the objects into data class 3 (slot 0 of each level-2 parcel they
// lie in, replacing what the model held there).  0, or -1 with the reason.
int32_t mapbuild_add_point_objects(const std::vector<mapbuild_point_object>& objects, mapbuild_model* model,
                                   std::string* error);

struct mapbuild_named_point {
    mapbuild_xy at{};
    std::u16string name;
    uint32_t code = 0;   // the element's class code
    uint32_t extra = 0;  // the value at the end of its tail
};

// Puts the named points into data class 0, slot 1 of each parcel of the
// level (1 or 2) they lie in, one layer of kind 4 (replacing what the model
// held in that slot; slot 0 stays as it was, or empty).  A level-1 parcel
// splits its level-2 cell, whose own named points then are not read.  0, or
// -1 with the reason.
int32_t mapbuild_add_named_points(const std::vector<mapbuild_named_point>& points, int32_t level, mapbuild_model* model,
                                  std::string* error);
