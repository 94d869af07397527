// Seam: dead reckoning is not built yet; sensor-aided fixes are dropped.
#include "engine/nav/nav_seam.h"

#include "engine/nav/positioning/fix_track.h"

int32_t gvm_loc_dispatch_sensor_fix(gvm_app_context* ctx, gvm_gps_fix*) {
    if (gvm_loc_state* st = gvm_loc_state_of(ctx)) st->verdict = static_cast<uint32_t>(gvm_loc_verdict::no_kind);
    return 0;
}
