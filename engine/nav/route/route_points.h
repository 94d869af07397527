#pragma once
// The points of the current route for readers outside route planning (the
// map view's distance to the route): the legs, each leg's ends on its first
// and last link, and the node point of each route item.
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_app_context;

// Legs of the current route; 0 when no route is present.
int32_t gvm_rp_route_leg_count(gvm_app_context* ctx);
// 0 with the leg's start, end and item count; -1 when there is no such leg.
int32_t gvm_rp_route_leg_ends(gvm_app_context* ctx, int32_t leg, gvm_point* start, gvm_point* end, int32_t* items);
// 0 with the node point of the item; -1 when the leg or the item is missing.
int32_t gvm_rp_route_item_node(gvm_app_context* ctx, int32_t leg, int32_t item, gvm_point* node);
