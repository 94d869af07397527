#pragma once
// The last steps every import shares (road lists, OpenStreetMap extracts):
// which roads climb, the networks of every level built with the import's
// banned turns and headings, the set written, and what was done printed.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "tools/mapbuild/lib/roads/road_table.h"

// How far --shift-east may move a network, in degrees either way.
constexpr double MAPBUILD_MAX_SHIFT_EAST = 360;

// Raises the roads that climb (road_climb.h), builds the networks and
// writes the set to folder; prints to out the link kinds, the forms and
// turn restrictions held, the changes made to the source (each with its
// line when the source has lines), the levels and the time since
// `started`, and any failure to err, naming `source`.  0 written; 2 a
// capacity of the formats exceeded (nothing written); 1 the set could not
// be written.
int32_t mapbuild_write_import(const std::string& source, mapbuild_road_import& roads, const std::string& folder,
                              std::chrono::steady_clock::time_point started, std::ostream& out, std::ostream& err);
