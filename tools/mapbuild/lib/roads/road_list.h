#pragma once
// Road lists: plain UTF-8 text naming nodes by position and the links
// between them,
//
//   node ID LON LAT
//   link ID FROM TO CLASS ONEWAY LENGTH_M [KIND] [SPEED] [NAME]
//
// read into a road table and from it a road model (road_table.h), and
// written from one.  navi-mapbuild --import turns a list into a map data
// set with the networks of every level.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mapbuild/lib/roads/road_table.h"

// Reads a list held in memory, its nodes moved shift_east degrees east;
// false with out->error on the first bad line.
bool mapbuild_read_road_list(std::string_view text, mapbuild_road_import* out, double shift_east = 0);

// navi-mapbuild --import LIST FOLDER [--shift-east DEG]: reads the list,
// builds the networks and writes the set (mapbuild_write_import).  0
// written; 2 bad input or a capacity of the formats exceeded (nothing
// written); 1 the set could not be written.
int32_t mapbuild_import_road_list(const std::string& list_file, const std::string& folder, std::ostream& out,
                                  std::ostream& err, double shift_east = 0);

// Writes a road model as a list: a node at every distinct point, a link for
// every stretch between two points with its measured length, class, one-way
// code, kind, speed and name.  Banned turns, node kinds, route numbers, tolls
// and the other link flags are not part of a list.
void mapbuild_write_road_list(const std::vector<mapbuild_road>& roads, std::ostream& out);
