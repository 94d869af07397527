#pragma once
// The map point queries at one point of a kit's map data set, as the
// command `navi-maprender --query X Y [--route FILE]` prints them: the
// nearest road of the main view (800 x 480 at 1:5000 centred on the point)
// with its name and distance, the roads within 100 m, and with a saved
// route the distance to it.
#include <cstdint>
#include <string>

// 0, or -1 with the reason in *error (the map data set or the route file
// cannot be read).
int32_t maprender_query(const std::string& kit, int32_t x, int32_t y, const std::string& route_file, std::string* log,
                        std::string* error);
