// Seam: the announcements are not built yet.
// No prompt is ever composed, so these only keep what the shell hands them.
#include "device/device_services.h"

#include "engine/base/seam_trace.h"

uint16_t gvm_snd_guidance_hold = 0;

void gvm_snd_play_startup_prompt() { gvm_seam_note("snd_play_startup_prompt"); }
void gvm_snd_announce_traffic_status(int status) {
    static const char* const k_notes[] = {"snd_announce_traffic_status 0", "snd_announce_traffic_status 1",
                                          "snd_announce_traffic_status 2"};
    if (status >= 0 && status <= 2) gvm_seam_note(k_notes[status]);
}
int32_t gvm_snd_build_camera_alert(const gvm_point_object*, int32_t, gvm_prompt_item*, int32_t) { return 0; }
