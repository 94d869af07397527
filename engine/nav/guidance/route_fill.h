#pragma once
// Filling the route-link ring from the planned route: rebuilt from the car
// or the route's start, extended up to the look-ahead distance (and always
// to the end of a leg once its last route item has begun), each leg's end
// cut exactly at its end point, and advanced as the car moves.
#include <cstdint>

struct gvm_app_context;

// The ring runs this far past the look-ahead distance before the extension stops.
constexpr int32_t GVM_RG_EXTEND_MARGIN_M = 1500;

// Rebuilds the ring: mode 0 from the car's position, else from the route's
// start.  0, 2 without a route, -1 on failure.
int32_t gvm_rg_ring_refill(gvm_app_context* ctx, uint16_t mode);
// Appends entries after the last one; 0, or -1 on failure (the entries
// pushed so far stay).
int32_t gvm_rg_ring_extend(gvm_app_context* ctx);
// Moves the front *n entries forward (n comes back one higher when a via
// point was passed) and recomputes the front's remaining length from the
// car; the travelled length and time (either may be null).  0 or -1.
int32_t gvm_rg_ring_advance(gvm_app_context* ctx, int16_t* n, int32_t* travelled_length, int32_t* travelled_time);
