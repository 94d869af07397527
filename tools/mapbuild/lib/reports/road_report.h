#pragma once
// Prints, for a point of a map data set, the nearest road with its name, the
// links at its start node and the walk along its road; and a built road
// network's summary per level.
#include <cstdint>
#include <ostream>
#include <string>

#include "tools/mapbuild/lib/roads/road_network_builder.h"

// 0, 1 when no road lies near the point, or an error code of the map database.
int32_t mapbuild_road_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out);

// Parcels, links, nodes and banned turns of each stored level (level-2
// combined and upper parcels apart), and the split cells.
void mapbuild_road_summary(const mapbuild_road_network& net, std::ostream& out);
