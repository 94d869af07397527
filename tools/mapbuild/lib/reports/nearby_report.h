#pragma once
// What `--where` adds about a point's surroundings (the nearest POIs with
// their distances, the POI kinds around, the nearest named point, the point
// objects such as cameras) and what `--crossings` prints (a road found by
// name in the crossing index of the point's province and its crossings).
#include <cstdint>
#include <ostream>
#include <string>

int32_t mapbuild_nearby_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out);
int32_t mapbuild_crossings_report(const std::string& folder, int32_t x, int32_t y, const std::string& road,
                                  std::ostream& out);
