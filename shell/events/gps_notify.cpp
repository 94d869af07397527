// The shell's hook of GPS reception: the fix handler runs on the UI thread.
#include "hmi/toolkit/screens/screens.h"
#include "platform/platform.h"
#include "shell/params/config.h"
#include "shell/device/device_services.h"

void gvm_hmi_notify_gps_fix() {
    if (gvm_hmi_config().fast_tick == 1 && gvm_hmi_get_current_screen() == GVM_SCREEN_GPS_STATUS) return;
    intptr_t result = 0;
    if (!plat_send_message_timeout(gvm_hmi_get_main_window(), PLAT_WM_COMMAND, PLAT_CMD_NEW_FIX, 0, 3500, &result))
        plat_sleep(100);
}
