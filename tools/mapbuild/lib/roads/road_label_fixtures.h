#pragma once
// Small road sets for the label and road-layer tests, laid out in pixels of
// a north-up test view (its map units per pixel across and down given) around the middle of one level-1
// cell: two named roads crossing, a two-point road with a route number, a
// road of four equal segments with a route number, roads of 19 x 19 and
// 21 x 21 pixels, a road with a 10-character route number, a hidden road
// and one of label level 3.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

// The middle of the level-1 cell of (x, y): where the fixtures are centred.
mapbuild_xy mapbuild_label_fixture_centre(int32_t x, int32_t y);

std::vector<mapbuild_road> mapbuild_road_label_roads(mapbuild_xy centre, int32_t units_x, int32_t units_y);

// The demo model with only these roads in data class 1.  0, or -1 with the
// reason.
int32_t mapbuild_road_label_model(mapbuild_xy centre, int32_t units_x, int32_t units_y, mapbuild_model* model,
                                  std::string* error);
