#pragma once
// Services of the settings and information screens that the shell calls.
#include <cstdint>

#include "engine/base/records/app_records.h"

void gvm_hmi_disclaimer_enter();
// Enter the main menu 770000 and the settings menu 770700 from a caller.
void gvm_hmi_main_menu_enter_from(int32_t caller, int32_t param);
void gvm_hmi_settings_menu_enter_from(int32_t caller, int32_t param);
// Enter the GPS status screen 770606 and the traffic settings 503.
void gvm_hmi_gps_status_enter_from(int32_t caller, int32_t param);
void gvm_hmi_traffic_settings_enter_from(int32_t caller, int32_t param);
void gvm_hmi_sound_screen_set_mute(int flag);
uint16_t& gvm_hmi_gps_status_fresh();
// Picture i of the open help pack: its packed (zlib) data with its width,
// height and packed length; null for an index past the pack's pictures.
const uint8_t* gvm_hmi_help_get_image(int index, uint16_t* width, uint16_t* height, uint32_t* length);

// What the settings screens ask of the shell, installed at the start of
// every run: the GPS connection block the shell owns and the parameter save.
struct gvm_settings_screen_hooks {
    gvm_gps_connection* gps_connection = nullptr;
    int (*save_params)(uint32_t mask) = nullptr;  // gvm_hmi_save_params
};
void gvm_hmi_set_settings_screen_hooks(const gvm_settings_screen_hooks& hooks);

// The serial port screen 800004 as the GPS port scan meets it.
// The status line: the whole text when it is at most 50 display units wide
// (a character above U+00FF counts two), else its first 25 characters.
void gvm_hmi_gps_set_port_name(const char16_t* text);
const char16_t* gvm_hmi_gps_port_name();
// Positions the port list on a port "COM1:".."COM9:" (any letter case) and
// the rate list on a rate of the rate table; anything else leaves that list.
void gvm_hmi_gps_port_sync_lists(const char* port, uint32_t baud);
// Applies the lists' choice to the GPS connection block as the apply button
// does (port reset, save mask 0x100, reception restarted, scan stopped);
// without a choice the status line says so and nothing is applied.
int gvm_hmi_gps_port_apply();
