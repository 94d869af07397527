// Seam: the settings and information screens are not built yet.
#include "hmi/screens/settings_screens.h"

#include "device/customer.h"
#include "engine/base/seam_trace.h"
#include "hmi/toolkit/screens.h"

namespace {
uint16_t g_gps_status_fresh = 0;
}  // namespace

void gvm_hmi_disclaimer_enter() {
    gvm_seam_note("disclaimer_enter");
    gvm_hmi_customer_mode_init(GVM_SCREEN_DISCLAIMER, 0);
}

void gvm_hmi_sound_screen_set_mute(int) {}
uint16_t& gvm_hmi_gps_status_fresh() { return g_gps_status_fresh; }
