#pragma once
// The junction-view places: the junctions the junction views are shown and
// checked on, built as the junction kit's are (a road network of their own
// with, for each place, the route through it as a path of nodes), each in
// a level-1 cell of its own inside the level-2 cell south of the kit's, so
// that the two sets can share one map:
//   "compound"        a roundabout left after a quarter turn by a slip road
//                     that meets an avenue 80 m on, where the route turns
//                     left (two junctions within 150 m: one compound view);
//   "border"          a junction on the edge between two level-1 cells (its
//                     node has a twin), arrived at from the south-west, the
//                     route crossing the edge east;
//   "six-arm"         six roads meeting, the route leaving slightly right;
//   "long-link"       the route leaves the junction by a link of 600 points;
//   "destination-80"  the route ends at a node 80 m after the junction.
// The arrival of every other place is from the south, 500 m long.
#include "tools/mapbuild/lib/roads/junction_kit.h"

// Metres from the junction to the destination of "destination-80", and the
// shape points of the link "long-link" leaves by.
constexpr int32_t MAPBUILD_PLACES_DESTINATION_METRES = 80;
constexpr int32_t MAPBUILD_PLACES_LONG_LINK_POINTS = 600;

mapbuild_junction_kit mapbuild_junction_view_places();
