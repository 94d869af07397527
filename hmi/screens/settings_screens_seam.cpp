// Seam: the settings and information screens are not built yet.
#include "hmi/screens/settings_screens.h"

#include "engine/base/seam_trace.h"
#include "shell/customer.h"

namespace {
uint16_t g_gps_status_fresh = 0;
int g_demo_hit_mask = 0;
}  // namespace

void gvm_hmi_disclaimer_enter() {
    gvm_seam_note("disclaimer_enter");
    gvm_hmi_customer_mode_init(870000, 0);
}

void gvm_hmi_sound_screen_set_mute(int) {}
uint16_t& gvm_hmi_gps_status_fresh() { return g_gps_status_fresh; }
int gvm_hmi_demo_page_uses_hit_mask() { return g_demo_hit_mask; }
void gvm_hmi_set_demo_page_hit_mask(int on) { g_demo_hit_mask = on; }
