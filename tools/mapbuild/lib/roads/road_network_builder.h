#pragma once
// The road-network builder: from a model of roads (polylines with kind,
// class, one-way code, speed, name and route number) and banned turns it
// cuts the roads at the level-1 parcel borders and at junctions, chains the
// links of the main roads into the networks of levels 2, 4 and 5, numbers
// nodes and links per parcel, and writes each parcel's road geometry,
// network, link topology and link expansion data sets with twin border
// nodes at identical positions on every level.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"

// Which roads climb: a link of a kind below these goes up to that level.
constexpr int32_t MAPBUILD_LEVEL2_KINDS = 4;
constexpr int32_t MAPBUILD_LEVEL4_KINDS = 2;
constexpr int32_t MAPBUILD_LEVEL5_KINDS = 1;

struct mapbuild_road {
    std::vector<mapbuild_xy> points;
    uint8_t kind = 0;        // 0-7
    uint8_t road_class = 0;  // 0-7
    uint8_t oneway = 0;      // 0 both ways, 1 along, 2 against, 3 closed
    uint8_t speed = 0;       // km/h, 0 none
    std::u16string name;
    std::u16string route_no;
    bool toll = false;  // the link flag that avoiding tolls leaves out (word 0 bit 14)
    uint8_t minor = 0;  // 0-3, the road record's minor-road bits: non-zero keeps the road
                        // a fallback of the nearest-road search unless it is very near
    // The road class nibble guidance tells arms apart by (link entry word 0
    // bits 6-9; 3 is also barred to walking).
    uint8_t link_type = 0;
    // Link entry word 1 bits 0-4: the link kind 1-10 (MAPBUILD_LINK_...) and
    // the class-3 flag (MAPBUILD_LINK_CLASS3; also barred to walking).
    uint8_t link_flags = 0;
    // Stated lengths in metres of the stretches between consecutive points
    // (points - 1 values); empty: measured from the points.  A stretch cut
    // at cell edges shares its length in proportion to the pieces' extent.
    std::vector<double> lengths_m = {};
    bool hidden = false;  // kept in the network, never drawn (road flags bits 12-15 = 1)
    // A road drawn in pieces: the index of the road this piece continues
    // (any piece of it), -1 none.  Pieces of a two-way road may run either way.
    int32_t same_as = -1;
    // A road whose last point is its first stays one link with both ends at
    // that junction (a loop); otherwise such a piece is cut at its middle.
    bool loop = false;
    // Guidance data of each of the road's links, in the link's sign-table
    // entry: the sign text, a part per travel direction (stored joined by
    // "*"; each part "name(direction,direction);text"), the two sign values
    // (for the link's start and end node) and the branch number (0 none).
    std::vector<std::u16string> sign = {};
    int16_t sign_value_start = 0, sign_value_end = 0;
    uint16_t branch_no = 0;
    bool has_sign_entry() const { return !sign.empty() || sign_value_start || sign_value_end || branch_no; }
};

// Link kinds guidance tells apart (mapbuild_road::link_flags bits 0-3) and
// the class-3 flag (bit 4).
constexpr uint8_t MAPBUILD_LINK_MAIN = 1;         // main road
constexpr uint8_t MAPBUILD_LINK_MAIN_OTHER = 2;   // main road of a second rank
constexpr uint8_t MAPBUILD_LINK_RAMP = 3;         // ramp between roads, onto a main road
constexpr uint8_t MAPBUILD_LINK_CONNECTOR = 4;    // connector that guidance may pass over
constexpr uint8_t MAPBUILD_LINK_EXIT_RAMP = 5;    // ramp off a main road
constexpr uint8_t MAPBUILD_LINK_SIDE_ROAD = 6;    // road beside a main road, often of its name
constexpr uint8_t MAPBUILD_LINK_ACCESS = 7;       // access to a service area or toll station
constexpr uint8_t MAPBUILD_LINK_SLIP = 8;         // short slip lane or connector inside a junction
constexpr uint8_t MAPBUILD_LINK_ROUNDABOUT = 10;  // link of a roundabout (a junction complex)
constexpr uint8_t MAPBUILD_LINK_CLASS3 = 0x10;    // expressway: road class 3 whatever its speed

// The road grade of a road's links (link topology flags bits 0-3), which
// map matching hands on as the car's road kind: 0 the main line of an
// expressway (a main-road link with the class-3 flag, or a road of class 0
// without link flags); it is what puts the map into its highway view
// (the facility list instead of the next turn), and what the speed-camera
// rules and the road-choice question take for an expressway.  Every other
// road is graded by its speed into the over-speed alert's three groups:
// 2 from 90 km/h (the high limit), 4 from 61 km/h (the middle one), 8 for
// slower roads and roads without a speed (the low one).  A side road keeps
// its link kind 6 (MAPBUILD_LINK_SIDE_ROAD) there whatever its speed: it is
// the kind positioning lists for the road-choice question (side road or
// main road), and it falls in the middle over-speed group.
constexpr uint8_t MAPBUILD_GRADE_EXPRESSWAY = 0;
constexpr uint8_t MAPBUILD_GRADE_FAST = 2;
constexpr uint8_t MAPBUILD_GRADE_MIDDLE = 4;
constexpr uint8_t MAPBUILD_GRADE_SLOW = 8;
constexpr uint8_t MAPBUILD_GRADE_SIDE_ROAD = MAPBUILD_LINK_SIDE_ROAD;
uint8_t mapbuild_road_grade(const mapbuild_road& r);

// A node type (0-15) and text for the junction at a position.
struct mapbuild_node_kind {
    mapbuild_xy at;
    uint8_t kind = 0;
    std::u16string text = {};  // the node's name (node-text table), empty none
};

// Node types guidance tells apart (mapbuild_node_kind::kind).
constexpr uint8_t MAPBUILD_NODE_FORK_RAMP = 3;  // fork of a class-3 road towards a ramp
constexpr uint8_t MAPBUILD_NODE_SPECIAL = 4;    // special node, named (a toll station)
constexpr uint8_t MAPBUILD_NODE_FORK_EXIT = 5;  // fork of a class-3 road towards an exit ramp
constexpr uint8_t MAPBUILD_NODE_FACILITY = 7;   // class-3 facility, named (a service area)

// Minor-road bits the builders give (any non-zero value reads the same).
constexpr uint8_t MAPBUILD_MINOR_SERVICE = 1;  // service road: car parks, yards, petrol stations
constexpr uint8_t MAPBUILD_MINOR_ALLEY = 2;    // alley between houses

// A banned turn: from any arm of one road into any arm of another at the
// junction where both meet.
struct mapbuild_turn_ban {
    mapbuild_xy at;
    int32_t from_road = 0;  // indexes into the model's roads
    int32_t to_road = 0;
};

// How far along a road a link's headings are measured (each from its node
// into the link): 0 along the link's first and last stretch; otherwise
// towards the road's first point at least this many metres from the node
// along it (past the link's far node when the road goes on), or the road's
// far end when it is shorter.  Imports take 20 m: the direction of a
// road's first 20-30 m, where real data places a point every few metres on
// bends and a junction's first stretch is often a few metres long and
// askew.
constexpr double MAPBUILD_IMPORT_HEADING_M = 20;

struct mapbuild_road_options {
    // Level-2 cells holding at least this many level-1 links are split into
    // level-1 parcels under a level-2 network of the main roads; the others
    // hold every road once, as level 1 and level 2 at the same time.
    int32_t split_links = 1;
    std::vector<mapbuild_turn_ban> bans;
    std::vector<mapbuild_node_kind> node_kinds;  // every other node has kind 0
    double heading_m = 0;                        // 0: the first and last stretch
};

// A link of the level below that makes up an upper-level link.
struct mapbuild_net_part {
    uint32_t parcel = 0;
    int32_t link = 0;
    uint8_t end_flag = 0;
    bool operator==(const mapbuild_net_part&) const = default;
};

// One link of the built network, as the reader should see it.
struct mapbuild_net_link {
    int32_t road = 0;  // index into the model's roads; road id = index + 1
    int32_t start_node = 0, end_node = 0;
    std::vector<mapbuild_xy> points;
    uint32_t length_m = 0;
    int32_t heading_start = 0, heading_end = 0;      // 2-degree units (link entry)
    int32_t heading64_start = 0, heading64_end = 0;  // 1/64 degree (topology record)
    int32_t upper = 0;                               // the containing link one level up (link entry), 0 none
    int32_t level2 = 0, level4 = 0, level5 = 0;      // level-1 links: the containing links (topology record)
    std::vector<mapbuild_net_part> parts;            // levels 4 and 5: the links of the level below
};
// A banned turn at a node: from link to link, with the far nodes of both.
struct mapbuild_net_ban {
    int32_t from_link = 0, to_link = 0;
    int32_t from_node = 0, to_node = 0;
    bool operator==(const mapbuild_net_ban&) const = default;
};
struct mapbuild_net_node {
    mapbuild_xy at{};
    bool border = false;
    int32_t side = 0;  // 0 north, 1 east, 2 south, 3 west
    uint16_t twin = 0;
    std::vector<int32_t> links;  // signed: -n when the node is link n's end node
    // On a split side: the level-1 twin and its parcel (the split border table).
    uint16_t split_twin = 0;
    uint32_t split_parcel = 0;
    std::vector<mapbuild_net_ban> bans;
    uint8_t kind = 0;
    std::u16string text;
};

// How a parcel's network is stored.
enum mapbuild_net_role : int32_t {
    MAPBUILD_NET_DETAIL = 0,    // level 1 in a split level-2 cell
    MAPBUILD_NET_COMBINED = 1,  // level 2 holding every road as level 1 and level 2
    MAPBUILD_NET_UPPER = 2,     // the main roads of levels 2 (of a split cell), 4 and 5
};

struct mapbuild_net_parcel {
    uint32_t parcel = 0;
    std::vector<mapbuild_net_link> links;  // entry 0 unused
    std::vector<mapbuild_net_node> nodes;  // entry 0 unused
    int32_t level = 1;
    mapbuild_net_role role = MAPBUILD_NET_DETAIL;
    uint32_t neighbour[4] = {};
    bool side_split[4] = {};
};

struct mapbuild_road_network {
    // The level-1 network cut at every level-1 cell, one entry per cell.
    std::vector<mapbuild_net_parcel> parcels;
    // The networks as stored: level-1 detail parcels, combined and upper
    // level-2 parcels, level-4 and level-5 parcels.
    std::vector<mapbuild_net_parcel> stored;
    std::string error;        // a capacity of the formats exceeded; empty when built
    int32_t error_road = -1;  // the road the error is about, -1 none
    // The stored network of a parcel id, null when none.
    const mapbuild_net_parcel* find(uint32_t parcel) const;
};

// Cuts, chains and numbers the networks of the roads on every level.
mapbuild_road_network mapbuild_build_road_network(const std::vector<mapbuild_road>& roads,
                                                  const mapbuild_road_options& options = {});

// Adds the stored networks' data sets to class 1 of the model: level-1
// parcels split their level-2 cells, whose slot 2 is then the sub-page;
// levels 4 and 5 carry the link expansion in slot 2.  0, or -1 when a data
// set cannot be laid out.
// What the display-only road sets left out to fit (road_render_layers.h)
// is added to *fit when given.
struct mapbuild_road_set_fit;
int32_t mapbuild_add_road_network(const std::vector<mapbuild_road>& roads, const mapbuild_road_network& net,
                                  mapbuild_model* model, std::string* error, mapbuild_road_set_fit* fit = nullptr);
