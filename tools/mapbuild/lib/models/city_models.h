#pragma once
// The demo city's buildings: about 500 models on the downtown blocks
// (towers, slabs, L-shapes and one landmark of 20,000 vertices), detail
// levels 1 (tallest) to 6 by height, facades of generated window grids
// (RGB565, day parts for selector A 0 and night parts for 2), 24-bit roofs
// or untextured ones, RGBA glass crowns, second sets on some models.
#include <cstdint>
#include <string>

#include "tools/mapbuild/lib/models/model_files.h"

// Ids of the demo city's sets: texture sets by facade style, geometry and
// second sets by building.
constexpr uint32_t MAPBUILD_CITY_TEXTURE_SET = 100;    // + style
constexpr uint32_t MAPBUILD_CITY_GEOMETRY_SET = 1000;  // + building
constexpr uint32_t MAPBUILD_CITY_SECOND_SET = 50000;   // + building
constexpr int32_t MAPBUILD_CITY_FACADE_STYLES = 12;
constexpr uint32_t MAPBUILD_CITY_LANDMARK_VERTICES = 20000;  // its walls

// Entries listed tallest first (detail 1 first), then nearest the centre,
// so that a view whose model list fills up keeps the skyline.
mapbuild_model_files mapbuild_city_models();
// Writes the city's "NAVI3D.BRV" and "NAVI3DML" into folder.  0 or -1.
int32_t mapbuild_write_city_models(const std::string& folder, int8_t scramble_mode, std::string* error);
