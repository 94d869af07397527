/*
 * Ties timers to the main window, reducing the platform's result to 1 or 0, and announces new
 * fixes to that window by message.
 */
#include "platform/platform.h"
#include "shell/config.h"
#include "shell/device_services.h"
#include "shell/screens.h"

int gvm_hmi_set_timer(uint32_t id, uint32_t period_ms, gvm_timer_callback callback) {
    return plat_set_timer(gvm_hmi_get_main_window(), id, period_ms, callback) ? 1 : 0;
}

int gvm_hmi_kill_timer(uint32_t id) { return plat_kill_timer(gvm_hmi_get_main_window(), id) ? 1 : 0; }

void gvm_hmi_notify_gps_fix() {
    if (gvm_hmi_config().fast_tick == 1 && gvm_hmi_get_current_screen() == GVM_SCREEN_GPS_STATUS) return;
    intptr_t result = 0;
    // A send that fails makes the caller pause 100 ms before returning.
    if (!plat_send_message_timeout(gvm_hmi_get_main_window(), PLAT_WM_COMMAND, PLAT_CMD_NEW_FIX, 0, 3500, &result))
        plat_sleep(100);
}
