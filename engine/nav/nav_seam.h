#pragma once
// The parts of positioning and route planning that are not built yet, as
// positioning calls them: the level-2 link-chain test of the route link
// expansion and the sensor-aided fix dispatch.
#include <cstdint>

struct gvm_app_context;
struct gvm_gps_fix;

// 1 when the level-1 chain of the link runs from the level-2 link's start
// node, or when either cannot be read.
int32_t gvm_rp_chain_agrees_with_level2(uint32_t parcel, int32_t link, uint32_t level2_parcel, int32_t level2_link);

// The fix dispatch of a sensor-aided fix: 0 drop, 1 or 2 go on to matching.
int32_t gvm_loc_dispatch_sensor_fix(gvm_app_context* ctx, gvm_gps_fix* fix);
