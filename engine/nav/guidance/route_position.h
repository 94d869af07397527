#pragma once
// Where the car, or the route's start, lies on the planned route (leg,
// route item, level-1 link), the far items of a class-3 road beyond the
// route-link ring, and the length and time of the whole route and of what
// remains to each leg's end.
#include <cstdint>

#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/base/records/types.h"
#include "engine/mapdb/roads/road_records.h"
#include "engine/nav/guidance/guidance_state.h"

struct gvm_app_context;

// A start point's foot on the route closer than this (map units) ends the
// route-start finder's walk at once.
constexpr int32_t GVM_RG_START_NEAR_UNITS = 350;
// A walk along the level-1 links of one route item gives up once the links
// walked exceed the item's length by this many metres, or after this many
// links (looping links in damaged data).
constexpr int32_t GVM_RG_ITEM_WALK_SLACK_M = 1000;
constexpr int32_t GVM_RG_ITEM_WALK_LINKS = 65536;

// Metres along the shape from the point (x, y) on segment `segment` to the
// link's end in the travel direction (0: towards the last point), to the
// nearest metre; 0 without points.
int32_t gvm_rg_distance_to_link_end(int32_t count, const int32_t* points, int32_t x, int32_t y, int32_t segment,
                                    uint32_t direction);

// The car on the route, searching from first_leg: the leg, the route item,
// the metres from the car to its link's end, the item's metres up to that
// link's end, the direction (0 along the link).  0 found; -1 not on the
// route or unreadable.
int32_t gvm_rg_locate_car_on_route(const gvm_car_state* car, const gvm_rp_route_header* route, int32_t first_leg,
                                   int32_t* leg, int32_t* item, int32_t* to_link_end, int32_t* item_to_link_end,
                                   uint16_t* direction);
// The level-1 link of route item `item` of leg `leg` that the leg's start
// point lies on: its record, direction, the start's foot point and segment,
// the metres from it to the link's end and the item's metres up to that
// link's end.  0 or -1.
int32_t gvm_rg_locate_route_start(const gvm_rp_route_header* route, int32_t leg, int32_t item, gvm_mdb_link_attr* link,
                                  uint16_t* direction, gvm_point* start, int16_t* segment, int32_t* to_link_end,
                                  int32_t* item_to_link_end);

// The level-1 links of a route item walked forward from a node on the
// item's side of a parcel border, as the ring's walks go: visit sees each
// link with its direction (0 along it) and answers false to stop.  True
// when the walk reached the item's end or was stopped; false on a read
// failure, a node without a link of the item, or a walk past the item's
// length and slack (a loop in damaged data ends so).
using gvm_rg_item_link_visit = bool (*)(void* user, const gvm_mdb_link_attr& link, uint16_t direction);
bool gvm_rg_walk_item_links(const gvm_rp_item& item, const gvm_mdb_node_pos& node, gvm_rg_item_link_visit visit,
                            void* user);

// The next far item of a class-3 road (mode 0: facilities, forks, exits
// and arrivals; mode 1: facilities and via arrivals) into out: 0 with one,
// -1 none.
int32_t gvm_rg_find_far_item(gvm_app_context* ctx, int32_t mode, gvm_rg_maneuver* out);
// The route's total length and time (both 0 when a leg's first or last item
// has length 0).
void gvm_rg_compute_route_totals(gvm_app_context* ctx);
// The remaining length and time to each leg's end from the ring's last entry.
void gvm_rg_compute_leg_remaining(gvm_app_context* ctx);

// Time of `part` metres of a route item, tenths of a second.
uint32_t gvm_rg_item_part_time(const gvm_rp_item& item, uint32_t part);
