#pragma once
// The synthetic country network: towns on a perturbed grid over about
// 1500 x 1000 km around the demo city's position, joined by expressways
// (class 0, kind 0, toll), national roads (class 1, kind 1) and provincial
// roads (class 3, kind 1) that meet the towns' arterials at their ends (an
// arterial has the kind of the roads it joins, so the upper levels run on
// through the towns) and have junctions every 25 km or so, where short
// county roads (class 3, kind 3) branch off; each town is a grid of
// arterials, collectors, streets and lanes (classes 2 to 7, some one-way),
// with a banned turn at its central crossing (from the north arm of the
// north-south arterial into the east-west one).  Every junction is a shared
// vertex; no road runs along a level-1 cell edge.  The same link target and
// seed give the same roads.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

struct mapbuild_country {
    std::vector<mapbuild_road> roads;
    mapbuild_road_options options;
    int32_t towns = 0;
    int32_t town_lines = 0;  // street lines each way per town
};

// Roads for about `links` level-1 links (10^4 and up).
mapbuild_country mapbuild_country_roads(int64_t links, uint32_t seed);

// Builds the networks and writes the map data set into folder (created when
// missing); prints the levels and the build time.  0, or -1 with the reason.
int32_t mapbuild_write_country_set(const std::string& folder, int64_t links, uint32_t seed, std::ostream& out,
                                   std::string* error);
