#pragma once
// Prints, for the node nearest a point of a map data set, the road-arm
// record guidance builds from each link at the node (kind, road class,
// class nibble, length, headings, branch number, both sign parts, far
// node), then the node's type and text as guidance reads them.
#include <cstdint>
#include <ostream>
#include <string>

// 0, 1 when no road lies near the point, or an error code of the map database.
int32_t mapbuild_arms_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out);
