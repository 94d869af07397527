#pragma once
// The demo city's downtown places and point objects: more places beside the
// named streets within 1.6 km of the centre, of kinds the city-wide places
// do not have (so that the centre at 1:20000 shows a few hundred POIs of
// more than twenty categories), and the point objects of the city (speed
// and red-light cameras at the crossings of the avenues and collectors,
// and along the ring; cameras of further kinds along the demo route).
#include <vector>

#include "tools/mapbuild/lib/poi_index_builder.h"
#include "tools/mapbuild/lib/point_object_builder.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

// Within this many kilometres of the centre (each way) the downtown places lie.
constexpr double MAPBUILD_DOWNTOWN_KM = 1.6;

std::vector<mapbuild_poi> mapbuild_demo_downtown_pois(const std::vector<mapbuild_road>& roads);

// Point-object kinds (the camera alert speaks kinds 1 to 9 with a phrase of
// its own, kinds 10 and above with a text or a sound file of the kind).
constexpr uint32_t MAPBUILD_SPEED_CAMERA = 1;
constexpr uint32_t MAPBUILD_RED_LIGHT_CAMERA = 2;
constexpr uint32_t MAPBUILD_TRAFFIC_CAMERA = 3;
constexpr uint32_t MAPBUILD_RED_LIGHT_PHOTO_CAMERA = 10;
constexpr uint32_t MAPBUILD_FIXED_SPEED_CAMERA = 11;
constexpr uint32_t MAPBUILD_RADAR_SPEED_CAMERA = 13;
std::vector<mapbuild_point_object> mapbuild_demo_city_point_objects(double half_km = 7.5);
