#pragma once
// The screens' route request: the route point slots made into the route
// request in use, the route calculated, the outcome told to the user, and
// on success matching and guidance restarted and the route copied out.
#include <cstdint>

// Where a planned route is copied (the route header, its items behind it):
// the shell hands its re-planning buffer over; without one nothing is copied.
void gvm_hmi_set_route_copy(uint8_t* buffer, uint32_t size);

// The message for a calculation's result, null for success.
const char16_t* gvm_hmi_route_result_text(int32_t result);

// Fills the request from the start (the car when the start slot is empty),
// up to two via slots and the destination slot, and calculates; the map is
// marked changed whatever the result.  The calculation's result
// (GVM_RP_BAD_ARGUMENT without a destination).
int32_t gvm_hmi_request_route();
// The result of the last request (0 before any), so a caller of
// gvm_hmi_plan_route can tell a route from a failure the user was told of.
int32_t gvm_hmi_last_route_result();
// The screens' route request (declared in map_screens.h):
// gvm_hmi_plan_route(from, param) makes the request above, tells the user
// of a failure, notes the request and its result on stderr, and returns the
// screen to show: the asking screen until the route screens are built.

struct gvm_link_penalty;
// The avoid record of the road at a map point (the nearest road of the
// main view): 1 with its links on levels 1, 2, 4 and 5, closed both ways; 0
// when its links cannot be read; the road pick's own result otherwise.
int32_t gvm_hmi_avoid_record_at_point(int32_t x, int32_t y, gvm_link_penalty* out);
