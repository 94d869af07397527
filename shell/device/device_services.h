#pragma once
// Device services of the shell: the link to the customer library adapter
// and the card watch, back-light and power, display rotation, the clock
// from GPS time, the day and night switch and the debug overlay.
#include <cstdint>

#include "hmi/toolkit/skins/skin_loaders.h"  // gvm_hmi_warning_box

// Hands the configuration and the records to the device services (after
// the configuration is applied), and installs the card-removal hooks.
void gvm_hmi_link_device_services();
void gvm_hmi_install_card_watch_hooks();
// The end of the program after a card removal: saves what is still
// reachable, then leaves the message loop (see device/card/card_watch.h).
void gvm_hmi_end_after_card_removal();

// Back-light.  The time-outs live in the registry under these names; the
// running program sets both to GVM_BACKLIGHT_RUNNING.
inline constexpr const char* GVM_BACKLIGHT_BATTERY_KEY = "HKEY_CURRENT_USER\\ControlPanel\\Backlight\\BatteryTimeout";
inline constexpr const char* GVM_BACKLIGHT_AC_KEY = "HKEY_CURRENT_USER\\ControlPanel\\Backlight\\ACTimeout";
inline constexpr const char* GVM_BACKLIGHT_EVENT = "BackLightChangeEvent";
constexpr uint32_t GVM_BACKLIGHT_RUNNING = 61439;
void gvm_hmi_backlight_power_on();
void gvm_hmi_backlight_power_off();
void gvm_hmi_save_backlight_timeouts();
// running != 0: both time-outs := 61439; else battery and ac go back (a
// saved 180 as 61439).  Nothing is written when the registry has neither
// value (no back-light key).
void gvm_hmi_set_backlight_timeouts(int running, uint32_t battery, uint32_t ac);
// What the start saved (0 when nothing was read).
uint32_t gvm_hmi_saved_battery_timeout();
uint32_t gvm_hmi_saved_ac_timeout();

// Rotation.
int gvm_hmi_is_portrait_display();
int gvm_hmi_rotation_supported();
int gvm_hmi_current_rotation();
int gvm_hmi_natural_portrait();
int gvm_hmi_rotate_display(int want_portrait, int remember);

// The clock from GPS time (the sync_clock hook of GPS reception, on the
// user-interface thread): at most once a run, by configuration field 9.
void gvm_hmi_sync_clock_from_gps();
// The try and done flags (a new run starts with 1 and 0).
struct gvm_clock_state {
    uint32_t try_again;
    uint32_t done;
};
gvm_clock_state& gvm_hmi_clock_state();

int gvm_hmi_day_night_check();
void gvm_hmi_debug_overlay(int position);
void gvm_hmi_debug_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// From the GPS reception thread: run the fix handler on the UI thread.
void gvm_hmi_notify_gps_fix();
// The hooks of GPS reception and of the position-fix handler, as start-up
// installs them (after the configuration is applied).
struct gvm_gps_ui_hooks;
gvm_gps_ui_hooks gvm_hmi_gps_ui_hooks();

// The GPS port scan's hooks (busy indicator, serial port screen, UI texts
// 77 to 80) and the settings screens' (GPS connection block, save).
enum class gvm_gps_scan_text;
const char16_t* gvm_hmi_port_scan_text(gvm_gps_scan_text which);
void gvm_hmi_install_port_scan_hooks();
