#pragma once
// The nearby-search places of the demo city: around one point in its
// north-west, the POIs of every category of the nearby search at 999 m,
// 1000 m, 1050 m, 1999 m and 12345 m (as the nearby search measures), more
// toilets, filling stations, shopping centres, service areas and rest areas
// than the toilet search keeps of each between 600 and 950 m, a few of each
// and fast-food restaurants with and without a chain's name within 500 m.
#include <vector>

#include "tools/mapbuild/lib/poi_index_builder.h"

// The point the places stand around, km from the city's centre.
constexpr double MAPBUILD_NEARBY_EAST_KM = -5;
constexpr double MAPBUILD_NEARBY_NORTH_KM = 5;
// The distances of each category's measured places, in metres.
constexpr int MAPBUILD_NEARBY_DISTANCES[] = {999, 1000, 1050, 1999, 12345};

std::vector<mapbuild_poi> mapbuild_demo_nearby_pois();
