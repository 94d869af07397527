#pragma once
// Following the planned route through a junction for the junction views:
// the road elements' stored points, the car's place on the route, and the
// walks from the junction backwards and forwards along the route, each at
// most 500 m of links, through the guidance hooks.
#include <cstdint>

#include "engine/mapdb/roads/road_records.h"

struct gvm_app_context;
struct gvm_mdb_block;

// The stored points (u16 pairs) of a road element, when they lie inside the
// block on a 2-byte boundary; null otherwise.
const uint8_t* gvm_md_junction_road_points(const gvm_mdb_block& block, const gvm_road_record& road);

// The car's place on the route (leg, item): 0, or -1 when the car's link is
// not on the route.  Leg and item 0 at the route's start or without a car
// link; -1 and -1 while the simulated drive runs at 100 km/h and above.
int32_t gvm_md_car_route_position(gvm_app_context* ctx, int32_t* leg, int32_t* item);

// The node where a walk continues after a node, stepping the route
// position: the next (forward 1) or previous link of the route, tried at
// the node and then at its twin across a parcel border.  0 none.
int32_t gvm_md_junction_next_link(const gvm_mdb_node_pos& node, const gvm_mdb_link_attr& current, int32_t forward,
                                  int32_t* leg, int32_t* item, gvm_mdb_link_attr* out, gvm_mdb_node_pos* at);

// Links the last route drawing read.
uint32_t gvm_md_junction_walk_links();
