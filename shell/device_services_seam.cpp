// Seam: back-light, rotation and the day and night switch are not built yet.
// Nothing rotates and the mode never switches.
#include "engine/base/seam_trace.h"
#include "shell/device_services.h"

void gvm_hmi_backlight_power_on() { gvm_seam_note("backlight_power_on"); }
void gvm_hmi_backlight_power_off() { gvm_seam_note("backlight_power_off"); }
void gvm_hmi_save_backlight_timeouts() { gvm_seam_note("save_backlight_timeouts"); }

void gvm_hmi_set_backlight_timeouts(int running, uint32_t, uint32_t) {
    gvm_seam_note(running ? "set_backlight_timeouts" : "restore_backlight_timeouts");
}

int gvm_hmi_rotate_display(int, int) {
    gvm_seam_note("rotate_display");
    return 1;
}
int gvm_hmi_day_night_check() { return gvm_seam_answer("day_night_check", 0); }
void gvm_hmi_debug_overlay(int) {}
