#pragma once
// The planned route as the map view reads it.  Route planning lies beside
// the map view, so the shell installs its readers at start-up; without them
// the map view sees no route.
#include <cstdint>

#include "engine/base/types.h"

struct gvm_app_context;

struct gvm_md_route_hooks {
    // Legs of the current route; 0 when no route is present.
    int32_t (*leg_count)(gvm_app_context* ctx) = nullptr;
    // A leg's start on its first link, its end on its last link and its
    // number of items: 0, or -1 when there is no such leg.
    int32_t (*leg_ends)(gvm_app_context* ctx, int32_t leg, gvm_point* start, gvm_point* end, int32_t* items) = nullptr;
    // The node point of an item of a leg: 0, or -1 when there is none.
    int32_t (*item_node)(gvm_app_context* ctx, int32_t leg, int32_t item, gvm_point* node) = nullptr;
};
void gvm_md_set_route_hooks(const gvm_md_route_hooks& hooks);
const gvm_md_route_hooks& gvm_md_route();
