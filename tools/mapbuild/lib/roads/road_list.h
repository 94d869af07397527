#pragma once
// Road lists: plain UTF-8 text naming nodes by position and the links
// between them,
//
//   node ID LON LAT
//   link ID FROM TO CLASS ONEWAY LENGTH_M [KIND] [SPEED] [NAME]
//
// read into a road model (links through a node where exactly two alike links
// meet are joined into one road), and written from one.  navi-mapbuild
// --import turns a list into a map data set with the networks of every
// level.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mapbuild/lib/roads/road_network_builder.h"

// Longest road name, in UTF-16 units (the readers' name buffers hold 64).
constexpr size_t MAPBUILD_LIST_NAME_UNITS = 63;

// A line of the list (1-based; 0 for the list as a whole) and what is wrong
// with it or what was changed on it.
struct mapbuild_list_note {
    int64_t line = 0;
    std::string text;
};

struct mapbuild_road_list {
    std::vector<mapbuild_road> roads;
    std::vector<int64_t> road_line;  // the line of each road's first link
    mapbuild_xy centre{};            // the middle of the linked nodes' extent
    int64_t nodes = 0, unused_nodes = 0, links = 0;
    std::vector<mapbuild_list_note> notes;  // lengths raised to 1 m, nodes moved apart or off a parcel border
    mapbuild_list_note error;               // text empty when the list was read
};

// Reads a list held in memory; false with out->error on the first bad line.
bool mapbuild_read_road_list(std::string_view text, mapbuild_road_list* out);

// navi-mapbuild --import LIST FOLDER: reads the list, builds the networks and
// writes the set, printing the adjustments and the levels to out and any
// failure to err.  0 written; 2 bad input or a capacity of the formats
// exceeded (nothing written); 1 the list could not be read or the set not
// written.
int32_t mapbuild_import_road_list(const std::string& list_file, const std::string& folder, std::ostream& out,
                                  std::ostream& err);

// Writes a road model as a list: a node at every distinct point, a link for
// every stretch between two points with its measured length, class, one-way
// code, kind, speed and name.  Banned turns, node kinds, route numbers, tolls
// and the other link flags are not part of a list.
void mapbuild_write_road_list(const std::vector<mapbuild_road>& roads, std::ostream& out);
