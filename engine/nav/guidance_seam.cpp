// Seam: the simulated drive is not built yet: there is never a drive to run.
#include "engine/nav/guidance_seam.h"

#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"

int gvm_rg_demo_start() { return gvm_seam_answer("rg_demo_start", GVM_RG_DEMO_NO_ROUTE); }
int gvm_rg_demo_step(int, int, int32_t*) { return gvm_seam_answer("rg_demo_step", 0); }
int gvm_rg_demo_stop() { return 0; }

int32_t gvm_rg_demo_get_progress(gvm_app_context* ctx, int32_t* speed_band, int32_t* leg, int32_t* item) {
    if (!ctx || !speed_band || !leg || !item) return -1;
    *speed_band = GVM_RG_DEMO_IDLE;
    *leg = 0;
    *item = 0;
    return 0;
}
