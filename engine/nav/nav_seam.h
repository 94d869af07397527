#pragma once
// The parts of positioning that are not built yet, as positioning calls
// them: the sensor-aided fix dispatch.  The level-2 link-chain test lives
// with the route link expansion.
#include <cstdint>

#include "engine/nav/route/link_expansion.h"

struct gvm_app_context;
struct gvm_gps_fix;

// The fix dispatch of a sensor-aided fix: 0 drop, 1 or 2 go on to matching.
int32_t gvm_loc_dispatch_sensor_fix(gvm_app_context* ctx, gvm_gps_fix* fix);
