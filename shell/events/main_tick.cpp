// The main tick (timer 10): the periodic duties of the program, in order.
#include "device/customer/customer.h"
#include "device/device_services.h"
#include "device/traffic/traffic_settings.h"
#include "engine/base/seam_trace.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"
#include "shell/device/device_services.h"
#include "shell/params/config.h"
#include "shell/params/params.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"

namespace {
void full_redraw() {
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_redraw_screen();
}

// Seconds the receiver has gone without a valid fix while traffic is on.
uint32_t g_traffic_no_fix_s = 0;

// The download runs while the receiver has a fix: started at the first
// valid fix (again after a pause), paused (state 6) once there was none
// for twice the update period.  A service that works without a fix runs
// it all the time.
void traffic_download_duty(uint16_t fix) {
    const uint8_t* table = gvm_tmc_zone_table();
    if (!table) return;
    if (fix == GVM_GPS_STATUS_VALID || gvm_tmc_works_without_fix()) {
        g_traffic_no_fix_s = 0;
        if (!gvm_tmc_download_started()) gvm_tmc_start_download();
        return;
    }
    g_traffic_no_fix_s += gvm_hmi_shell().tick_period / 1000;
    const uint64_t limit = uint64_t{2} * 60 * gvm_tmc_zt_word(table, GVM_TMC_ZT_AT_PERIOD);
    if (!gvm_tmc_download_started() || g_traffic_no_fix_s <= limit) return;
    gvm_tmc_notify_customer_tick();
    gvm_tmc_pause_download();
    gvm_tmc_set_state(GVM_TMC_PAUSED);
    gvm_tmc_age_tick(static_cast<int32_t>(g_traffic_no_fix_s));
}

bool idle_return_allowed(int32_t id) {
    return id != GVM_SCREEN_MAIN_MAP && id != GVM_SCREEN_TRACK_MAP && id != GVM_SCREEN_MAP_BROWSE &&
           id != GVM_SCREEN_DISCLAIMER;
}
}  // namespace

void gvm_hmi_main_tick(uint16_t timer, intptr_t lparam) {
    const gvm_config& cfg = gvm_hmi_config();
    gvm_seam_note("tmc_age_tick");
    gvm_tmc_age_tick(0);
    if (const gvm_settings* fs = gvm_hmi_get_settings()) traffic_download_duty(fs->fix_status);
    gvm_hmi_run_pending_save();
    gvm_seam_note("idle_timer_reset");  // the platform never suspends a running program
    if (gvm_hmi_day_night_check()) {
        full_redraw();
        return;
    }
    if (gvm_hmi_customer().gvm_timer) gvm_hmi_customer().gvm_timer(timer, lparam, 0);
    int32_t cur = gvm_hmi_get_current_screen();
    if (gvm_hmi_idle_return_to_map_due() && idle_return_allowed(cur)) {
        gvm_hmi_end_text_input();
        gvm_hmi_set_current_screen(gvm_hmi_return_to_map(cur));
        gvm_hmi_redraw_screen();
    }
    if (gvm_hmi_get_current_screen() == GVM_SCREEN_GPS_STATUS && cfg.fast_tick == 1) {
        gvm_hmi_gps_status_fresh() = 1;
        gvm_hmi_redraw_screen();
        return;
    }
    if (gvm_hmi_volume_bar_auto_hide()) {
        full_redraw();
        return;
    }
    if (gvm_hmi_zoom_bar_auto_hide()) full_redraw();
    gvm_settings* s = gvm_hmi_get_settings();
    uint16_t fix = s ? s->fix_status : GVM_GPS_STATUS_NO_FIX;
    if (gvm_hmi_get_current_screen() != GVM_SCREEN_MAP_BROWSE && fix == GVM_GPS_STATUS_VALID) {
        int state = gvm_tmc_get_state();
        if (state == GVM_TMC_LOADED)
            gvm_snd_announce_traffic_status(0);
        else if (state == GVM_TMC_LOADED_OTHER)
            gvm_snd_announce_traffic_status(1);
        else if (state == GVM_TMC_FINISHED && !gvm_tmc_requested_is_current())
            gvm_snd_announce_traffic_status(2);
    }
    if (fix != GVM_GPS_STATUS_VALID) {
        int state = gvm_tmc_get_state();
        if (state == GVM_TMC_RECEIVING || state == GVM_TMC_RECEIVING_OTHER) full_redraw();
    }
}
