#pragma once
// The roads of an import (a road list, an OpenStreetMap extract) as a table
// of links between numbered nodes, and the road model made from it: nodes
// placed off the level-1 cell edges and apart from one another, links
// joined into roads through nodes where exactly two alike links meet, the
// link kinds guidance reads (from the classes and the forms), exit numbers,
// and the banned turns at junctions.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mapbuild/lib/roads/road_network_builder.h"

// Longest road name and route number, in UTF-16 units (the readers' name
// buffers hold 64).
constexpr size_t MAPBUILD_IMPORT_NAME_UNITS = 63;

// How a link is used beside its class: the forms map makers mark.
enum mapbuild_link_form : uint8_t {
    MAPBUILD_FORM_ROAD = 0,
    MAPBUILD_FORM_ROUNDABOUT = 1,  // a link of a roundabout
    MAPBUILD_FORM_RAMP = 2,        // a ramp to or from a motorway or trunk road
    MAPBUILD_FORM_SLIP = 3,        // a slip road between two other roads
};

struct mapbuild_table_node {
    int64_t id = 0;
    int64_t line = 0;  // the list line, 0 none
    mapbuild_xy at{};
    int32_t links = 0;     // links with an end here
    uint16_t exit_no = 0;  // the exit number of a motorway junction, 0 none
};

struct mapbuild_table_link {
    int64_t id = 0;
    int64_t line = 0;
    int32_t from = -1, to = -1;  // node indexes
    double length_m = 0;         // stated length (mapbuild_road_table::stated_lengths)
    uint8_t road_class = 0, oneway = 0, kind = 0, speed = 0;
    uint8_t form = MAPBUILD_FORM_ROAD;
    uint8_t minor = 0;
    int32_t name = 0, ref = 0;  // indexes into the table's texts, 0 none
    int32_t sign = 0;           // index into the table's signs, 0 none
};

// A turn restriction at a node: from a link into a link, each with an end
// at the node; `only`: the one turn allowed from that link there.
struct mapbuild_table_restriction {
    int32_t from = -1, node = -1, to = -1;
    bool only = false;
    int64_t id = 0;  // the source's id, for notes
};

struct mapbuild_road_table {
    std::vector<mapbuild_table_node> nodes;
    std::vector<mapbuild_table_link> links;
    std::vector<std::u16string> texts{u""};              // names and route numbers
    std::vector<std::vector<std::u16string>> signs{{}};  // sign parts per travel direction
    std::vector<mapbuild_table_restriction> restrictions;
    bool stated_lengths = false;  // links state their lengths; otherwise measured
};

// A line of the source (1-based; 0 for the source as a whole) and what is
// wrong with it or what was changed on it.
struct mapbuild_import_note {
    int64_t line = 0;
    std::string text;
};

// What the road model holds of guidance's forms and the turn restrictions.
struct mapbuild_import_counts {
    int64_t roundabout_roads = 0, ramp_roads = 0, slip_roads = 0, exit_numbers = 0;
    int64_t divided_pairs = 0;  // one-way carriageways of one road paired
    int64_t restrictions = 0, restrictions_held = 0, bans = 0;
    // Restrictions the map cannot hold: a turn back into the same road, at
    // a node that is no junction of both, or past the bans a node holds.
    int64_t u_turns = 0, not_at_junction = 0, over_node_bans = 0;
};

// The roads of an import, ready for the networks.
struct mapbuild_road_import {
    std::vector<mapbuild_road> roads;
    std::vector<int64_t> road_line;  // the line of each road's first link
    std::vector<mapbuild_turn_ban> bans;
    mapbuild_xy centre{};  // the middle of the linked nodes' extent
    int64_t nodes = 0, unused_nodes = 0, links = 0;
    mapbuild_import_counts counts;
    std::vector<mapbuild_import_note> notes;  // changes made, with their lines
    mapbuild_import_note error;               // text empty when the source was read
};

// Counts the links at every node; false with the node and the link that
// went over when more meet at one node than a node holds.
bool mapbuild_table_count_links(mapbuild_road_table& t, int32_t* node, int32_t* link);

constexpr double MAPBUILD_UNITS_PER_DEGREE = 3600000.0;
// A WGS-84 position in map units (rounded), moved shift_east degrees east
// by a whole number of units, so that every distance and heading between
// positions stays as it was; false when it lies off the map grid (strictly
// inside, so that a node on the grid's edge could be moved off it).
bool mapbuild_grid_position(double lon, double lat, double shift_east, mapbuild_xy* at);
inline constexpr char MAPBUILD_GRID_EXTENT[] = "(longitude -180 to 180, latitude -80 to 80)";

// Moves linked nodes onto positions of their own off every level-1 cell
// edge (a node on an edge one unit off it, one on another node's position
// one unit east), noting each move.  Nodes without links are counted.
void mapbuild_table_place_nodes(mapbuild_road_table& t, mapbuild_road_import* out);

// Joins the table's links into roads, gives each its link kind (from its
// class and form), its exit number and sign, and turns the restrictions
// into banned turns between roads; fills out's roads, bans, centre, counts.
void mapbuild_table_roads(const mapbuild_road_table& t, mapbuild_road_import* out);

// The link kind and class-3 flag (mapbuild_road::link_flags) of a road by
// its class, for roads of no particular form: class 0 (motorways) a main
// road of class 3, classes 1 to 3 main roads, the others main roads of the
// second rank.
uint8_t mapbuild_link_flags_of_class(uint8_t road_class);

// Strict UTF-8 to UTF-16 (surrogate pairs above U+FFFF); false for any
// malformed, overlong or surrogate sequence.
bool mapbuild_utf8_to_utf16(std::string_view s, std::u16string* out);
