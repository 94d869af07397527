// Seam: map matching, the route link expansion and dead reckoning are not
// built yet.  Without a matcher the car is shown where the accepted fixes put
// it, unmatched (quality 0) and on no link, exactly as the matcher does when
// no road is near; the link-chain test answers that the chains agree (its
// answer when a link cannot be read); sensor-aided fixes are dropped.
#include "engine/nav/nav_seam.h"

#include "engine/nav/positioning/fix_track.h"

namespace {
// The matcher's unmatched step: the car at the last good position with the
// fitted heading.
void show_unmatched(gvm_app_context* ctx) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st) return;
    gvm_loc_update_position(ctx, -1, 0xFFFF, -1, 0, 0, GVM_LOC_UNMATCHED, static_cast<uint16_t>(st->fitted_heading),
                            st->good_x, st->good_y, 0, -1);
}
}  // namespace

void gvm_loc_match_search(gvm_app_context* ctx) { show_unmatched(ctx); }
void gvm_loc_match_on_road(gvm_app_context* ctx) { show_unmatched(ctx); }
void gvm_loc_match_at_node(gvm_app_context* ctx) { show_unmatched(ctx); }
void gvm_loc_match_lost(gvm_app_context*) {}

int32_t gvm_rp_chain_agrees_with_level2(uint32_t, int32_t, uint32_t, int32_t) { return 1; }

int32_t gvm_loc_dispatch_sensor_fix(gvm_app_context* ctx, gvm_gps_fix*) {
    if (gvm_loc_state* st = gvm_loc_state_of(ctx)) st->verdict = static_cast<uint32_t>(gvm_loc_verdict::no_kind);
    return 0;
}
