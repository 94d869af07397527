#pragma once
// The demo city's dense downtown: a street grid about every 150 m over the
// central 4 x 4 km but its north-east quarter, where the diagonal street
// runs (road kind 3, which climbs to level 2 and is drawn at 1:20000; every
// third street one-way, so the map shows its arrows), alleys (kind 5) in the blocks round the centre,
// and a hidden connector (kept in the network, never drawn or labelled).
#include <vector>

#include "tools/mapbuild/lib/road_network_builder.h"

// at(east_km, north_km) gives the map point of the city's frame.  Grid
// lines closer than 50 m to a parallel road already in roads are left out;
// nothing is added beyond inner_km from the centre.
void mapbuild_add_downtown(std::vector<mapbuild_road>& roads, double inner_km, mapbuild_xy (*at)(double, double));
