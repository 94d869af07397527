#pragma once
// Roads of the demo city drawn in pieces of both directions, as surveyed
// data often has them: the expressway south (G4) and the expressway ring (G15).  The
// road-network builder chains the pieces back into one road on levels 2, 4
// and 5, taking the pieces drawn the other way against their digitisation.
#include <vector>

#include "tools/mapbuild/lib/roads/road_network_builder.h"

// Cuts the road at the given fractions of its length (ascending, inside
// 0..1) into pieces appended after the last road; every second piece is
// drawn backwards.  The first piece keeps the road's place.  False when the
// road has fewer than two points.
bool mapbuild_draw_in_pieces(std::vector<mapbuild_road>& roads, size_t road, const std::vector<double>& cuts);

// The demo city's pieces: the G4 and the ring.
void mapbuild_demo_draw_in_pieces(std::vector<mapbuild_road>& roads);
