#pragma once
// Writing the demo city's map data set: the one step the builder's command
// and the demo data kit share.
#include <cstdint>
#include <string>

#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/pictures/city_pictures.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

// Builds the demo city's model and writes its map data set into `folder`
// (created when missing), with its districts and categories, its POIs (the
// province's index in `folder`/POI_DATA, the map's POI layers and a POI
// patch table), its 3D models ("NAVI3D.BRV", "NAVI3DML"), and its stations into the point-data folder `folder`/PT_DATA.
// 0, or -1 with the reason in *error; `report` gets the files and blocks written, `network` (when given) the built road
// networks.
// What a set may leave out: the search city's venues (a kit without them
// shows the venue list instead of the venue page).
struct mapbuild_city_set_options {
    bool venues = true;
};
int32_t mapbuild_write_city_set(const std::string& folder, mapbuild_report* report, std::string* error,
                                mapbuild_road_network* network = nullptr, mapbuild_city_pictures* pictures = nullptr,
                                const mapbuild_city_set_options& set = {});
