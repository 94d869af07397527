#pragma once
// Parameter and user-data files: saving by mask, loading at start-up, the
// write test of the parameter folder and the traffic state file.
#include <cstdint>

// Parameter save mask bits.
constexpr uint32_t GVM_SAVE_NAV_STATE = 0x001;
constexpr uint32_t GVM_SAVE_SETTINGS = 0x002;
constexpr uint32_t GVM_SAVE_ROUTE = 0x004;
constexpr uint32_t GVM_SAVE_USER_POINTS = 0x008;
constexpr uint32_t GVM_SAVE_RECORDING_TRACK = 0x010;
constexpr uint32_t GVM_SAVE_STORED_TRACKS = 0x020;
constexpr uint32_t GVM_SAVE_ADDRESS_GROUPS = 0x040;
constexpr uint32_t GVM_SAVE_SAVED_ROUTES = 0x080;
constexpr uint32_t GVM_SAVE_GPS = 0x100;
constexpr uint32_t GVM_SAVE_TRAFFIC = 0x200;
constexpr uint32_t GVM_SAVE_ALL = 0xFFFF;

// Save by mask: 0 when every group asked for was saved (or the save was
// deferred), -1 when any of them failed.
int gvm_hmi_save_params(uint32_t mask);
int gvm_hmi_save_all_params();
// 0 when the parameter folder is writable, 1 otherwise (after a message).
int gvm_hmi_test_param_folder();
// Start-up load of every parameter file; returns the saved-route result.
int gvm_hmi_load_all_params();
void gvm_hmi_close_all_params();
// The defaults of the address data, set before the files are loaded.
void gvm_hmi_default_place_names();

// Traffic state file "TMC.brv": does nothing while there is no traffic state
// record (the traffic switch is off).  Save and load return 1 when done.
void gvm_hmi_open_tmc_file();
int gvm_hmi_save_tmc_file();
int gvm_hmi_load_tmc_file();
void gvm_hmi_close_tmc_file();
void gvm_hmi_Reset_TMC();
