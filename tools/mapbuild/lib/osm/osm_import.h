#pragma once
// OpenStreetMap extracts (.osm.pbf, .osm.gz, .osm.bz2, .osm), read with
// libosmium into a road table (roads/road_table.h): the ways of car roads
// with their full shape, class, one-way code, speed, name, route number,
// form (roundabout, ramp, slip road), minor-road bits and signposts; the
// exit numbers of motorway junctions; and the turn restrictions via a node.
// navi-mapbuild --import-osm turns an extract into a map data set.
#include <cstdint>
#include <ostream>
#include <string>

#include "tools/mapbuild/lib/roads/road_table.h"

// What an extract holds that the road model leaves out or changes.
struct mapbuild_osm_counts {
    int64_t ways = 0;                  // car ways taken
    int64_t closed = 0, areas = 0;     // car ways left out: access no or private, areas
    int64_t cut_ways = 0;              // ways naming nodes the extract lacks, kept where their nodes are
    int64_t missing_nodes = 0;         // the nodes they name
    int64_t names_cut = 0;             // names, route numbers cut to 63 characters
    int64_t bridges = 0, tunnels = 0;  // ways on bridges, in tunnels: the map has no such attribute
    // Turn restrictions left out before the road model: for other vehicles or
    // of an unknown kind, via a way (the map bans turns at a node), naming a
    // way or node the extract or its car roads lack, or whose ways do not end
    // at the node.
    int64_t restrictions_other = 0, restrictions_via_way = 0, restrictions_outside = 0;
    int64_t restrictions_not_ending = 0;
};

// Reads the extract's car roads into out (nodes moved shift_east degrees
// east); false with out->error when the file cannot be read (missing,
// truncated, damaged, of an unknown format), holds no car road or a node
// off the map grid.
bool mapbuild_read_osm(const std::string& file, double shift_east, mapbuild_road_import* out,
                       mapbuild_osm_counts* counts);

// navi-mapbuild --import-osm EXTRACT FOLDER [--shift-east DEG]: reads the
// extract, prints what it left out, builds the networks and writes the set
// (mapbuild_write_import).  0 written; 2 the extract cannot be read or a
// capacity of the formats is exceeded (nothing written); 1 the set could
// not be written.
int32_t mapbuild_import_osm(const std::string& file, const std::string& folder, std::ostream& out, std::ostream& err,
                            double shift_east = 0);
