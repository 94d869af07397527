// Seam: the fix handler, the announcements and the traffic download are not
// built yet.
// No prompt is ever composed and the traffic switch stays off, so these only
// keep what the shell hands them.
#include "device/device_services.h"

#include "engine/base/seam_trace.h"

uint16_t gvm_snd_guidance_hold = 0;

void gvm_gps_on_fix() { gvm_seam_note("gps_on_fix"); }

void gvm_snd_play_startup_prompt() { gvm_seam_note("snd_play_startup_prompt"); }
void gvm_snd_announce_traffic_status(int status) {
    gvm_seam_note(status ? "snd_announce_traffic_status 1" : "snd_announce_traffic_status 0");
}
int gvm_snd_build_camera_alert(void*, int, int) { return 0; }

void gvm_tmc_age_tick(int) { gvm_seam_note("tmc_age_tick"); }
int gvm_tmc_get_state() { return gvm_seam_answer("tmc_get_state", 0); }
void gvm_tmc_notify_customer_tick() {}
void gvm_tmc_clear_events() {}
void gvm_tmc_apply_display_mode() { gvm_seam_note("tmc_apply_display_mode"); }
