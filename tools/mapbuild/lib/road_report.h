#pragma once
// Prints, for a point of a map data set, the nearest road with its name, the
// links at its start node and the walk along its road.
#include <cstdint>
#include <ostream>
#include <string>

// 0, 1 when no road lies near the point, or an error code of the map database.
int32_t mapbuild_road_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out);
