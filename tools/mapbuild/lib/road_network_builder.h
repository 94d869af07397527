#pragma once
// The road-network builder: from a model of roads (polylines with kind,
// class, one-way code, speed, name and route number) it cuts the roads at
// the level-1 parcel borders and at junctions, numbers nodes and links per
// parcel, and writes each parcel's road geometry, network and link topology
// data sets with twin border nodes at identical positions.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"

struct mapbuild_xy {
    int32_t x;
    int32_t y;
    bool operator==(const mapbuild_xy&) const = default;
    auto operator<=>(const mapbuild_xy&) const = default;
};

struct mapbuild_road {
    std::vector<mapbuild_xy> points;
    uint8_t kind = 0;        // 0-7
    uint8_t road_class = 0;  // 0-7
    uint8_t oneway = 0;      // 0 both ways, 1 along, 2 against, 3 closed
    uint8_t speed = 0;       // km/h, 0 none
    std::u16string name;
    std::u16string route_no;
};

// One link of the built network, as the reader should see it.
struct mapbuild_net_link {
    int32_t road = 0;  // index into the model's roads; road id = index + 1
    int32_t start_node = 0, end_node = 0;
    std::vector<mapbuild_xy> points;
    uint32_t length_m = 0;
    int32_t heading_start = 0, heading_end = 0;  // 2-degree units
};
struct mapbuild_net_node {
    mapbuild_xy at{};
    bool border = false;
    int32_t side = 0;  // 0 north, 1 east, 2 south, 3 west
    uint16_t twin = 0;
    std::vector<int32_t> links;  // signed: -n when the node is link n's end node
};
struct mapbuild_net_parcel {
    uint32_t parcel = 0;
    std::vector<mapbuild_net_link> links;  // entry 0 unused
    std::vector<mapbuild_net_node> nodes;  // entry 0 unused
};

struct mapbuild_road_network {
    std::vector<mapbuild_net_parcel> parcels;
    std::string error;  // a capacity of the formats exceeded; empty when built
};

// Cuts and numbers the level-1 network of the roads.
mapbuild_road_network mapbuild_build_road_network(const std::vector<mapbuild_road>& roads);

// Adds the network's data sets to class 1 of the model (level-1 parcels
// split their level-2 cells).  0, or -1 when a data set cannot be laid out.
int32_t mapbuild_add_road_network(const std::vector<mapbuild_road>& roads, const mapbuild_road_network& net,
                                  mapbuild_model* model, std::string* error);
