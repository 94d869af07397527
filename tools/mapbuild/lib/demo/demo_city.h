#pragma once
// The synthetic demo city: a deterministic road model of about 15 x 15 km
// around the system's default position, with an expressway ring, arterial
// avenues, collector and local streets, a one-way pair and junctions of three
// to five arms, service roads and alleys (minor roads) in the centre blocks,
// named from a fixed list of name parts; an expressway runs
// about 140 km south to a small town, across level-4 and level-5 borders.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/roads/road_network_builder.h"

constexpr int32_t MAPBUILD_CITY_X = 410600000;
constexpr int32_t MAPBUILD_CITY_Y = 81160000;

// The map point east_km and north_km from the city's centre.
mapbuild_xy mapbuild_city_km(double east_km, double north_km);

// half_km: half the side of the city in kilometres (7.5 for the demo kit;
// tests may ask for less).
std::vector<mapbuild_road> mapbuild_demo_city(double half_km = 7.5);

// The demo city's named places for the tools (interchange, roundabout,
// service-area, toll, five-arm, divided, side-road, slip-lane, town,
// centre), of the full-size city: false for an unknown name.
bool mapbuild_city_place(const std::string& name, mapbuild_xy* at);
std::vector<std::string> mapbuild_city_place_names();

// The demo route's points: a start on the diagonal street near the centre,
// a via point on the divided avenue of the G4's town (between the G4 and the
// east road), the destination on the roundabout's northern exit; planned,
// it runs through the interchange onto the G4, past its toll station and
// service area to the town, the divided avenue and the roundabout.
struct mapbuild_demo_route_points {
    mapbuild_xy start, via, destination;
};
mapbuild_demo_route_points mapbuild_demo_route();

// Level-2 cells of the demo city with at least this many level-1 links are
// split (the centre cells).
constexpr int32_t MAPBUILD_CITY_SPLIT_LINKS = 40;

// The city's build options: the split threshold and three banned turns.
mapbuild_road_options mapbuild_demo_city_options(const std::vector<mapbuild_road>& roads);

// The demo map model with the city's road network in data class 1 (and a
// copy of the built network in network when given).  0, or -1 with the
// reason in error.
int32_t mapbuild_demo_city_model(mapbuild_model* model, std::string* error, double half_km = 7.5,
                                 mapbuild_road_network* network = nullptr);
