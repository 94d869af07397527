#pragma once
// The main parameter file "NaviParams.brv": settings record, GPS connection
// block, navigation state block and the current route; loading with its
// plausibility check, and the reset of the settings to their defaults.
#include <cstddef>
#include <cstdint>

#include "engine/nav/route/route_state.h"
#include "shell/params/params.h"

constexpr size_t GVM_MAIN_HEADER_SIZE = 128;
constexpr size_t GVM_MAIN_CHECK_OFFSET = 72;
constexpr size_t GVM_MAIN_SETTINGS_OFFSET = 128;
constexpr size_t GVM_MAIN_GPS_OFFSET = 22148;
constexpr size_t GVM_MAIN_NAV_OFFSET = 22408;
constexpr size_t GVM_MAIN_ROUTE_OFFSET = 24104;
constexpr uint32_t GVM_MAIN_CHECK_BASE = 23716;
// The largest file: a saved route holds its header, every leg's count and
// at most the largest item capacity a route state can have (an i16).
constexpr size_t GVM_MAIN_FILE_LARGEST =
    GVM_MAIN_ROUTE_OFFSET + GVM_RP_HEADER_SIZE + GVM_RP_MAX_LEGS * 4 + size_t{INT16_MAX} * GVM_RP_ITEM_SIZE;

// Mask that writes every part of the main file.
constexpr uint32_t GVM_MAIN_ALL = GVM_SAVE_NAV_STATE | GVM_SAVE_SETTINGS | GVM_SAVE_ROUTE | GVM_SAVE_GPS;

uint32_t gvm_hmi_main_params_check_value();
// Saves the parts of the mask; GVM_PARAM_OK when the file holds them.
int gvm_hmi_save_main_params(uint32_t mask);
// GVM_PARAM_OK loaded (into a staging copy), GVM_PARAM_NO_FILE, or why not.
int gvm_hmi_load_main_params();
// GVM_PARAM_OK when the staged values are plausible, else GVM_PARAM_DAMAGED.
int gvm_hmi_validate_main_params();
// Accepts the staged state, or sets a damaged file aside and resets.
// GVM_PARAM_OK when the file's state was taken, else why not.
int gvm_hmi_check_main_params(int load_result);
void gvm_hmi_apply_loaded_params();
void gvm_hmi_default_map_centre();
void gvm_hmi_reset_settings();
void gvm_hmi_close_main_params();
