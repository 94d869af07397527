#pragma once
// The simulated drive: a virtual car moved along the planned route, step by
// step, writing the car state and running the per-fix guidance update as a
// matched fix would.  Below 100 km/h it follows the links of the route-link
// ring point by point; at 100 km/h and more it jumps from one itinerary step
// to the next.  The same machinery moves the car along the route while the
// GPS signal is lost (gvm_rg_advance_on_route).
//
// The operations without a context argument use the installed application
// context (gvm_sys_app_context).  The demonstration's start, step, stop and
// progress are declared with the other services the shell calls
// (engine/nav/guidance.h).
#include <cstdint>

#include "engine/base/records/guidance_records.h"

struct gvm_app_context;

// Speed bands: 0 below 30 km/h, 1 below 50, 2 below 100, 3 at 100 and more.
constexpr int32_t GVM_RG_DEMO_SPEED_MIN = 1;
constexpr int32_t GVM_RG_DEMO_SPEED_MAX = 600;
constexpr int32_t GVM_RG_DEMO_BAND_JUMP = 3;
// The move reached the route's end, or the advance left its stretch.
constexpr int32_t GVM_RG_DEMO_END = 13;

// Drive flags of a route item (bits 17-18 of its time word): 1 the car
// started on it, stopped at a via point or the destination in it, or jumped
// to it; 2 the car moved onto it along the ring or jumped past it.
constexpr uint32_t GVM_RG_DRIVE_FLAG_SHIFT = 17;
constexpr uint32_t GVM_RG_DRIVE_FLAG_BITS = 3u << 17;
constexpr uint32_t GVM_RG_DRIVE_STARTED = 1;
constexpr uint32_t GVM_RG_DRIVE_PASSED = 2;

// The no-signal advance, as the fix handling calls it: 7000 map units of
// reach at the begin, then 630 per tick unless the speed says otherwise.
constexpr int32_t GVM_RG_ADVANCE_BEGIN_REACH = 7000;
constexpr int32_t GVM_RG_ADVANCE_STEP = 630;
// The speed (km/h) the advance writes into the car state.
constexpr uint32_t GVM_RG_ADVANCE_SPEED = 60;

// The band of a speed in km/h (1..600); -1 outside.
int32_t gvm_rg_demo_speed_band(int32_t speed);

// Clears the drive state (band -1, leg and position -1, link 0, parcel -1)
// and every drive flag of the route (leg states and item flags back to 0).
void gvm_rg_demo_reset();

// Writes position, heading and speed (km/h, as the prompt selection reads
// it during a simulated drive) into the car state, matched to the route
// while the ring holds one.  Outside the jumping band the car is put on the
// drive's link and the per-fix guidance update runs.  1 without a context,
// else 0.
int32_t gvm_rg_demo_set_car(int32_t x, int32_t y, uint16_t heading, uint32_t speed);

// Whether the car may go on along a link of this kind travelled in this
// direction (0 along its digitised direction): non-zero yes.
using gvm_rg_advance_accept_fn = int32_t (*)(uint32_t link_kind, uint32_t direction);

// Advances the car along the route while no signal comes, distances in map
// units.  mode 1 begins at the car: the ring's front must be the car's
// link, and it or a link whose start lies within `distance` of the car must
// be accepted; the car's position comes back.  mode 0 moves `distance` on
// from (x, y) along the ring.  0 moved; 13 no route in the ring, the
// destination reached, or a refused link after an accepted one; -1
// otherwise (a missing out or callback, a front that is not the car's link,
// no accepted link within reach, an unreadable shape).
int32_t gvm_rg_advance_on_route(int32_t distance, uint16_t mode, int32_t* x, int32_t* y, uint16_t* heading,
                                gvm_rg_advance_accept_fn accept);

// Heading (degrees counter-clockwise from east, 0..359) of segment `segment`
// of a shape travelled in `direction` (0 from its first point).  0, or -1
// when the points, the out or two points are missing.
int32_t gvm_rg_segment_heading(const int32_t* points, int32_t count, uint16_t direction, int16_t segment,
                               uint16_t* out);
