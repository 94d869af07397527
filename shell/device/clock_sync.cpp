// Setting the device clock from GPS time, once a run, by configuration
// field 9: units digit 1 sets the system time, 2 the local time; the tens
// add hours.  The clock is set only on a UTC+8 device, and only where the
// platform lets the program set it (the launcher's --set-clock): NMEA text
// can come from outside the program, so by default nothing it says moves
// the clock, and the program stops trying for the run.
#include "device/customer/customer.h"
#include "device/gps/gps_clock.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "platform/platform.h"
#include "shell/device/device_services.h"

namespace {
constexpr int k_min_fix_quality = 3;
constexpr int32_t k_home_zone_bias = -480;  // minutes: UTC+8
constexpr int32_t k_library_handled = 1;
constexpr int32_t k_library_handled_stop = 2;
constexpr int32_t k_library_stop_now = 3;

gvm_clock_state g_clock{1, 0};

void stop_trying() { g_clock.try_again = 0; }

void set_done() {
    g_clock.done = 1;
    g_clock.try_again = 0;
}
}  // namespace

gvm_clock_state& gvm_hmi_clock_state() { return g_clock; }

void gvm_hmi_sync_clock_from_gps() {
    const int32_t m = gvm_hmi_config().clock_mode;
    const int32_t how = m % 10;
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (how == 0 || g_clock.try_again == 0 || g_clock.done == 1) return;
    if (!nav || nav->gps_fix.satellites < k_min_fix_quality) return;
    if (auto set_time = gvm_hmi_customer().set_sys_time) {
        const int32_t r = set_time(0, 0, 0, 0, 0, 0, 0);
        if (r == k_library_handled) return;
        if (r == k_library_stop_now) {
            set_done();
            return;
        }
        if (r == k_library_handled_stop) set_done();
    }
    if (plat_time_zone_bias_minutes() != k_home_zone_bias) {
        stop_trying();
        return;
    }
    gvm_gps_local_time t{};
    int32_t valid = 0;
    gvm_hmi_get_gps_local_time(&t, &valid);
    if (!valid) return;
    int32_t year = t.year, month = t.month, day = t.day, hour = t.hour;
    gvm_hmi_add_hours(&year, &month, &day, &hour, m / 10);
    plat_local_time when{};
    when.year = static_cast<uint16_t>(year);
    when.month = static_cast<uint16_t>(month);
    when.day = static_cast<uint16_t>(day);
    when.hour = static_cast<uint16_t>(hour);
    when.minute = t.minute;
    when.second = t.second;
    plat_clock_result r = plat_clock_result::disabled;
    if (how == 1)
        r = plat_set_system_time(when);
    else if (how == 2)
        r = plat_set_local_time(when);
    switch (r) {
        case plat_clock_result::set:
            set_done();
            break;
        case plat_clock_result::failed:
            g_clock.try_again = 1;
            break;
        case plat_clock_result::disabled:
            stop_trying();
            break;
    }
}
