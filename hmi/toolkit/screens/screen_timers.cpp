// The timers of the main window that the screens and widgets set.
#include "hmi/toolkit/screens/screens.h"
#include "platform/platform.h"

int gvm_hmi_set_timer(uint32_t id, uint32_t period_ms, gvm_timer_callback callback) {
    return plat_set_timer(gvm_hmi_get_main_window(), id, period_ms, callback) ? 1 : 0;
}

int gvm_hmi_kill_timer(uint32_t id) { return plat_kill_timer(gvm_hmi_get_main_window(), id) ? 1 : 0; }
