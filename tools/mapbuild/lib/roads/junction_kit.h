#pragma once
// The junction kit: small known-answer junctions for guidance, all in one
// road network (each in a level-1 cell of its own, two of them on parcel
// borders), each with the route through it and what guidance should make
// of it: its arms with their turn classes, and the maneuver.
//
// Turn classes follow the road network's headings: a turn angle is the
// arm's heading at the junction minus the arrival direction (the arrival
// arm's heading minus 180), 0 straight on, small positive angles to the
// left; classes 0 straight, 1 slight right, 2 right, 3 sharp right, 4 sharp
// left, 5 left, 6 slight left.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/roads/road_network_builder.h"
#include "tools/trackbuild/lib/route_writer.h"

// One arm as guidance lists it: the road whose link leaves the junction,
// with the node at that link's far end, and its basic turn class.
struct mapbuild_kit_arm {
    int32_t road = 0;    // index into the kit's roads
    mapbuild_xy toward;  // the far node of the arm's link
    int32_t turn_class = 0;
    mapbuild_xy from{};  // the arm's node when not the junction's (a connector's or a roundabout's)
};

// What guidance makes at the junction.  -1 in a field: not stated.
struct mapbuild_kit_maneuver {
    int32_t type = -1;  // maneuver type; -1 none is made here
    int32_t sub_type = 0;
    int32_t turn_class = -1;
    int32_t fork_code = -1;     // the fork picture code 0-5, -1 no fork picture
    int32_t exit_ordinal = -1;  // kind-10 junction complexes: the exit taken, counted from 1 along the ring
    int32_t analysis = 0;       // the junction analysis's result: 0, or 12 the destination on a short connector
};

struct mapbuild_kit_junction {
    std::string name;
    mapbuild_xy at;                 // the junction node (on a border: the node of the arrival's parcel)
    std::vector<mapbuild_xy> path;  // the nodes the route passes, in order (a repeated node turns back)
    // A via point on a link's middle shape point, between path[via_after]
    // and path[via_after + 1]; via_after -1: none.
    int32_t via_after = -1;
    mapbuild_xy via{};
    // Arrival first, exit second, the others in no particular order; a
    // divided road counts once, by the carriageway listed.
    std::vector<mapbuild_kit_arm> arms;
    mapbuild_kit_maneuver maneuver;
};

struct mapbuild_junction_kit {
    std::vector<mapbuild_road> roads;
    mapbuild_road_options options;
    std::vector<mapbuild_kit_junction> junctions;
    // The junction of a name, null when none.
    const mapbuild_kit_junction* find(const std::string& name) const;
};

mapbuild_junction_kit mapbuild_make_junction_kit();

// The kit's makings, for other sets of junctions built the same way: the
// point metres from o along a bearing (degrees counter-clockwise from
// east), and a two-way town street (kind 3, class 3, 50 km/h) or one of
// the link kind given.
mapbuild_xy mapbuild_kit_ray(const mapbuild_xy& o, double bearing, double metres);
mapbuild_road mapbuild_kit_street(std::vector<mapbuild_xy> points, std::u16string name,
                                  uint8_t link_kind = MAPBUILD_LINK_MAIN, uint8_t oneway = 0);

// The saved route of a junction through the built network: level-1 items,
// one leg (two with a via point), legs from the first node to the last.
// Empty (no legs) when a step of the path names no link of the network.
tb_route mapbuild_kit_route(const mapbuild_junction_kit& kit, const mapbuild_kit_junction& j,
                            const mapbuild_road_network& net);
