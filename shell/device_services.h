#pragma once
// Device services of the shell: back-light and power, display rotation,
// timers, the day and night switch and the debug overlay.
#include <cstdint>

#include "shell/window.h"

void gvm_hmi_backlight_power_on();
void gvm_hmi_backlight_power_off();
void gvm_hmi_save_backlight_timeouts();
void gvm_hmi_set_backlight_timeouts(int running, uint32_t battery, uint32_t ac);
int gvm_hmi_rotate_display(int want_portrait, int remember);
int gvm_hmi_day_night_check();
void gvm_hmi_debug_overlay(int position);

// Timers of the main window, keyed by id (10 the main tick, the screens'
// timers by their screen id).  A null callback delivers WM_TIMER.
using gvm_timer_callback = void (*)(gvm_hwnd win, uint32_t msg, uintptr_t id, uint32_t tick);
int gvm_hmi_set_timer(uint32_t id, uint32_t period_ms, gvm_timer_callback callback);
int gvm_hmi_kill_timer(uint32_t id);

// From the GPS reception thread: run the fix handler on the UI thread.
void gvm_hmi_notify_gps_fix();

// The GPS port scan's hooks (busy indicator, serial port screen, UI texts
// 77 to 80), installed at start-up.
enum class gvm_gps_scan_text;
const char16_t* gvm_hmi_port_scan_text(gvm_gps_scan_text which);
void gvm_hmi_install_port_scan_hooks();
