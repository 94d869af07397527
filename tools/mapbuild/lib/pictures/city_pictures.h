#pragma once
// The demo city's junction pictures: its image index and image sets (set 1
// for 800 x 480, set 2 for 480 x 272, set 3 for 400 x 240 only as its
// alternate file), display-mode keys 0 (day) and 1 (night).
#include <cstdint>
#include <string>

#include "tools/mapbuild/lib/map_builder.h"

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

// Puts the image index and the image sets into the model.  0, or -1 with
// the reason in error.
int32_t mapbuild_add_city_pictures(mapbuild_model* model, std::string* error);
