#pragma once
// Device services of the shell: back-light and power, display rotation,
// the day and night switch and the debug overlay.
#include <cstdint>

void gvm_hmi_backlight_power_on();
void gvm_hmi_backlight_power_off();
void gvm_hmi_save_backlight_timeouts();
void gvm_hmi_set_backlight_timeouts(int running, uint32_t battery, uint32_t ac);
int gvm_hmi_rotate_display(int want_portrait, int remember);
int gvm_hmi_day_night_check();
void gvm_hmi_debug_overlay(int position);

// From the GPS reception thread: run the fix handler on the UI thread.
void gvm_hmi_notify_gps_fix();

// The GPS port scan's hooks (busy indicator, serial port screen, UI texts
// 77 to 80) and the settings screens' (GPS connection block, save).
enum class gvm_gps_scan_text;
const char16_t* gvm_hmi_port_scan_text(gvm_gps_scan_text which);
void gvm_hmi_install_port_scan_hooks();
