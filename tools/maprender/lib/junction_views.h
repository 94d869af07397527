#pragma once
// The junction views along a saved route (the kit's demo route without
// one): at every node of three or more links the route passes (two within
// 150 m: one compound view), the view drawn by day and by night on
// rectangles of 400 x 240 and 800 x 480, written as
// junction_NN_KIND_WxH_(day|night).png into out, with one line per view in
// *log (its kind, result, parcel and node, scale, roads drawn per pass,
// route links read, blocks opened and time).  0, or -1 with the reason in
// *error.
#include <cstdint>
#include <string>

int32_t maprender_junction_views(const std::string& kit, const std::string& route_file, const std::string& out,
                                 std::string* log, std::string* error);
