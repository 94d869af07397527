// Seam: the guidance engine is not built yet: there is never a maneuver to
// follow or a simulated drive to run.
#include "engine/nav/guidance_seam.h"

#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"

int gvm_rg_restart(gvm_app_context*) { return GVM_RG_FAILED; }
int gvm_rg_recompute(gvm_app_context*) { return GVM_RG_NO_ROUTE; }

int gvm_rg_demo_start() { return gvm_seam_answer("rg_demo_start", GVM_RG_DEMO_NO_ROUTE); }
int gvm_rg_demo_step(int, int, int32_t*) { return gvm_seam_answer("rg_demo_step", 0); }
int gvm_rg_demo_stop() { return 0; }

// Guidance holds no maneuver: no slot, no junction view, no compound
// maneuver; the simulated drive is idle.
int32_t gvm_rg_get_maneuver_count(gvm_app_context*) { return 0; }
int32_t gvm_rg_get_maneuver(gvm_app_context*, int32_t, gvm_rg_maneuver_summary*) { return -1; }
int32_t gvm_rg_get_next_maneuver_index(gvm_app_context*, int16_t*) { return -1; }
int32_t gvm_rg_get_next_maneuver(gvm_app_context*, const void**) { return -1; }
int32_t gvm_rg_get_junction_view_mode(gvm_app_context*) { return 0; }
int32_t gvm_rg_get_incoming_road(gvm_app_context*, gvm_rg_incoming_road*) { return -1; }

int32_t gvm_rg_get_maneuver_sign_name(const void*, int32_t, int32_t capacity, char16_t* out) {
    if (out && capacity > 0) out[0] = 0;
    return 0;
}

int32_t gvm_rg_get_compound_range(gvm_app_context*, int32_t, int32_t*, int32_t*) { return -1; }

int32_t gvm_rg_get_compound_maneuvers(gvm_app_context*, int32_t, int32_t* count, gvm_rg_maneuver_summary*) {
    if (count) *count = 0;
    return -1;
}

int32_t gvm_rg_demo_get_progress(gvm_app_context* ctx, int32_t* speed_band, int32_t* leg, int32_t* item) {
    if (!ctx || !speed_band || !leg || !item) return -1;
    *speed_band = GVM_RG_DEMO_IDLE;
    *leg = 0;
    *item = 0;
    return 0;
}
