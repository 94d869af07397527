// Seam: the route link expansion and dead reckoning are not built yet.  The
// link-chain test answers that the chains agree (its answer when a link
// cannot be read); sensor-aided fixes are dropped.
#include "engine/nav/nav_seam.h"

#include "engine/nav/positioning/fix_track.h"

int32_t gvm_rp_chain_agrees_with_level2(uint32_t, int32_t, uint32_t, int32_t) { return 1; }

int32_t gvm_loc_dispatch_sensor_fix(gvm_app_context* ctx, gvm_gps_fix*) {
    if (gvm_loc_state* st = gvm_loc_state_of(ctx)) st->verdict = static_cast<uint32_t>(gvm_loc_verdict::no_kind);
    return 0;
}
