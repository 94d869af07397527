#pragma once
// The demo city's POIs: about four thousand places beside its roads, named
// from a place part and a type word (no brand), with synthetic telephones,
// addresses "district + road + number 号" and some extra texts; and the POI
// patch that replaces one chunk and adds POIs.
#include <vector>

#include "tools/mapbuild/lib/poi_index_builder.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

std::vector<mapbuild_poi> mapbuild_demo_city_pois(const std::vector<mapbuild_road>& roads);

// The patch of the demo city: the index's last chunk rewritten (block 0,
// two of its POIs renamed) and two new POIs of that chunk (block 1).
std::vector<mapbuild_poi_patch> mapbuild_demo_city_poi_patch(const std::vector<mapbuild_poi>& pois);
