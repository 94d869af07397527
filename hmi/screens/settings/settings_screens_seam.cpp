// Seam: the settings and information screens that are not built yet.  The
// serial port screen is reduced to what the GPS port scan needs of it: its
// status line, the choice its lists hold, and the apply.
#include "hmi/screens/settings/settings_screens.h"

#include <strings.h>

#include <cstdio>

#include "device/bluetooth.h"
#include "device/customer/customer.h"
#include "device/gps/gps_baud_rates.h"
#include "device/gps/gps_port_scan.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/seam_trace.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {
uint16_t g_gps_status_fresh = 0;
gvm_settings_screen_hooks g_hooks;

constexpr int k_status_units = 50;
constexpr int k_port_count = 9;
constexpr uint32_t k_save_gps_connection = 0x100;
constexpr int k_text_setting_failed = 81;

struct port_screen {
    char16_t status[k_status_units + 1] = {};
    int port_choice = -1;  // 0..8
    int rate_choice = -1;  // index in the rate table
};
port_screen g_port_screen;

void stop_reception() {
    if (gvm_hmi_config().gps_source != 0)
        gvm_hmi_bt_gps_close();
    else
        gvm_gps_stop_receiver();
}

void start_reception() {
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_settings* s = gvm_hmi_get_settings();
    if (!nav || !s) return;
    if (gvm_hmi_config().gps_source != 0) {
        gvm_gps_attach_simulated(&nav->gps_fix, &s->fix_status);
        gvm_hmi_bt_gps_open(&nav->gps_fix, &s->fix_status);
    } else {
        gvm_gps_start_receiver(&nav->gps_fix, &s->fix_status);
    }
}
}  // namespace

uint16_t& gvm_hmi_gps_status_fresh() { return g_gps_status_fresh; }

void gvm_hmi_set_settings_screen_hooks(const gvm_settings_screen_hooks& hooks) { g_hooks = hooks; }
const gvm_settings_screen_hooks& gvm_hmi_settings_screen_hooks() { return g_hooks; }

void gvm_hmi_gps_set_port_name(const char16_t* text) {
    char16_t* out = g_port_screen.status;
    out[0] = 0;
    if (!text) return;
    int keep = gvm_hmi_text_units(text) <= k_status_units ? k_status_units : k_status_units / 2;
    gvm_hmi_wcsncpy(out, text, keep);
}

const char16_t* gvm_hmi_gps_port_name() { return g_port_screen.status; }

void gvm_hmi_gps_port_sync_lists(const char* port, uint32_t baud) {
    for (int n = 1; port && n <= k_port_count; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "COM%c:", '0' + n);
        if (strcasecmp(port, name) != 0) continue;
        g_port_screen.port_choice = n - 1;
        break;
    }
    for (size_t j = 0; j < gvm_gps_baud_rates.size(); ++j) {
        if (gvm_gps_baud_rates[j] != baud) continue;
        g_port_screen.rate_choice = static_cast<int>(j);
        break;
    }
}

int gvm_hmi_gps_port_apply() {
    port_screen& p = g_port_screen;
    gvm_hmi_show_busy();
    stop_reception();
    gvm_gps_connection* gps = g_hooks.gps_connection;
    if (!gps || p.port_choice < 0 || p.port_choice >= k_port_count || p.rate_choice < 0 ||
        p.rate_choice >= static_cast<int>(gvm_gps_baud_rates.size())) {
        gvm_hmi_gps_set_port_name(gvm_hmi_ui_text(k_text_setting_failed));
        gvm_hmi_hide_busy();
        return gvm_hmi_get_current_screen();
    }
    std::snprintf(gps->port, sizeof gps->port, "COM%c:", '1' + p.port_choice);
    gps->baud = static_cast<int32_t>(gvm_gps_baud_rates[static_cast<size_t>(p.rate_choice)]);
    gvm_hmi_cus_reset_gps_com();
    if (g_hooks.save_params) g_hooks.save_params(k_save_gps_connection);
    start_reception();
    gvm_hmi_hide_busy();
    gvm_gps_stop_port_scan();
    return gvm_hmi_get_current_screen();
}

// The GPS status screen opens as a placeholder that goes back to its caller.
void gvm_hmi_gps_status_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_GPS_STATUS, caller, param);
    gvm_placeholder_set_caller(GVM_SCREEN_GPS_STATUS, caller);
}
