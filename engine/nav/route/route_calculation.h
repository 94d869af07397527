#pragma once
// The route calculation: the legs of a route request planned one after
// another from the start through the via points to the destination, and
// the re-route from the car (re-plan to the next target, or rejoin the old
// route when that target lies far away) with a backup of the old route.
//
// Results: 0 success (or nothing to do); 3 out of memory; 4 no road near a
// leg's destination; 5 no road near a leg's start; 26 no route or
// cancelled; -1 a re-route with no open leg; GVM_RP_BUFFER_TOO_SMALL the
// items past the item capacity; GVM_RP_BAD_ARGUMENT no route request;
// GVM_RP_HEAP_FULL the node heap full; other planner and map codes.
//
// Progress codes (through the route state's progress hook): 1 start, 3 a
// leg's search starts, 9 its upper-level search, 6 ends attached, 8 top
// search begins, 7 top search done, 5 assembly, 4 a leg ended, 10 no route
// (26), 2 success, 0 another failure.
#include <cstdint>

struct gvm_app_context;
struct gvm_route_request;
struct gvm_rp_state;

// Calculations and re-routes work on the installed application context.
int32_t gvm_rp_calculate_route(gvm_route_request* request);
int32_t gvm_rp_reroute();
int32_t gvm_rp_reroute_to_rejoin();
int32_t gvm_rp_reroute_mode(int32_t mode);

// After a rejoin at item `rejoin` of the new leg 0: the old leg 0's items
// past it, read from the backup, appended to the new leg.
int32_t gvm_rp_append_old_leg_tail(gvm_app_context* ctx, const void* backup, uint16_t is_file, uint32_t size,
                                   uint32_t rejoin);
