#pragma once
// A car driven along a route for guidance runs (navi-route --follow, the
// guidance benchmark and tests): the car state put ahead of where guidance
// last saw the car, matched and on the route, on the ring's links as
// positioning would publish it (link, direction flag, shape segment).  No
// simulated drive: the next position is measured from the ring's front.
#include <cstdint>

struct gvm_app_context;

// Puts the car `metres` of route length (the links' stored lengths) past the
// car position of the ring's front.  Where a link's shape is shorter or
// longer than its stored length the step is scaled to the shape.  A via
// point is passed like any point of the route.  False when the ring ends
// before (the car then stays where it was) or a link cannot be read.
bool routeplan_car_ahead(gvm_app_context* ctx, int32_t metres);
