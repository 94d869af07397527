// The back-light: kept on while the program runs, and the device's
// back-light time-outs replaced for the run and given back at the end.
#include "engine/base/seam_trace.h"
#include "platform/platform.h"
#include "shell/device/device_services.h"

namespace {
constexpr uint32_t k_three_minutes = 180;

struct backlight_state {
    bool held = false;
    uint32_t battery = 0;
    uint32_t ac = 0;
};
backlight_state g_light;

// The registry has the back-light key when it holds either value.
bool key_present() {
    uint32_t v = 0;
    return plat_registry_get_u32(GVM_BACKLIGHT_BATTERY_KEY, &v) || plat_registry_get_u32(GVM_BACKLIGHT_AC_KEY, &v);
}

// A saved time-out of 180 s goes back as the running value.
uint32_t restored(uint32_t saved) { return saved == k_three_minutes ? GVM_BACKLIGHT_RUNNING : saved; }
}  // namespace

void gvm_hmi_backlight_power_on() {
    gvm_seam_note("backlight_power_on");
    plat_keep_screen_on(true);
    g_light.held = true;
}

void gvm_hmi_backlight_power_off() {
    gvm_seam_note("backlight_power_off");
    if (!g_light.held) return;
    plat_keep_screen_on(false);
    g_light.held = false;
}

void gvm_hmi_save_backlight_timeouts() {
    gvm_seam_note("save_backlight_timeouts");
    g_light.battery = 0;
    g_light.ac = 0;
    plat_registry_get_u32(GVM_BACKLIGHT_BATTERY_KEY, &g_light.battery);
    plat_registry_get_u32(GVM_BACKLIGHT_AC_KEY, &g_light.ac);
}

void gvm_hmi_set_backlight_timeouts(int running, uint32_t battery, uint32_t ac) {
    gvm_seam_note(running ? "set_backlight_timeouts" : "restore_backlight_timeouts");
    if (key_present()) {
        plat_registry_set_u32(GVM_BACKLIGHT_BATTERY_KEY, running ? GVM_BACKLIGHT_RUNNING : restored(battery));
        plat_registry_set_u32(GVM_BACKLIGHT_AC_KEY, running ? GVM_BACKLIGHT_RUNNING : restored(ac));
    }
    plat_signal_named_event(GVM_BACKLIGHT_EVENT);
}

uint32_t gvm_hmi_saved_battery_timeout() { return g_light.battery; }
uint32_t gvm_hmi_saved_ac_timeout() { return g_light.ac; }
