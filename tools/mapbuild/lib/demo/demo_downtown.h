#pragma once
// The demo city's dense downtown: a street grid every 120 m (north-south
// streets) and 110 m (east-west) over the central 4 x 4 km, in the gaps
// between the background's built-up blocks (road kind 3, which climbs to
// level 2 and is drawn at 1:20000; every third street one-way, so the map
// shows its arrows), its streets stopping 60 m short of the diagonal
// street on both sides; alleys (kind 5) in the blocks round the centre,
// and a hidden connector (kept in the network, never drawn or labelled).
#include <vector>

#include "tools/mapbuild/lib/roads/road_network_builder.h"

// Appends the downtown to out.  at(east_km, north_km) gives the map point
// of the city's frame.  Grid lines closer than 50 m to a parallel road of
// city are left out; nothing is added beyond inner_km from the centre.
void mapbuild_add_downtown(std::vector<mapbuild_road>& out, const std::vector<mapbuild_road>& city, double inner_km,
                           mapbuild_xy (*at)(double, double));
// True for the roads the downtown adds (kinds 3 and 5, the hidden
// connector): the demo's places are laid out along the other roads only.
bool mapbuild_is_downtown_road(const mapbuild_road& r);
