#pragma once
// Parameter and user-data files: saving by mask, loading at start-up, the
// write test of the parameter folder and the traffic state file.  Every
// function of these files (params.h, param_container.h, main_params.h,
// user_data.h) answers 0 or one of the negative codes below.
#include <cstdint>
#include <vector>

enum : int {
    GVM_PARAM_OK = 0,
    GVM_PARAM_NO_FILE = -1,        // nothing stored yet (or no such export)
    GVM_PARAM_DAMAGED = -2,        // too short, foreign, wrong check value or implausible
    GVM_PARAM_UNREADABLE = -3,     // the file is there but cannot be read: kept as it is, never saved over
    GVM_PARAM_WRITE_FAILED = -4,   // the new content is not in place (the old file is unchanged)
    GVM_PARAM_NAME_TOO_LONG = -5,  // a file name does not fit its buffer
    GVM_PARAM_BAD_RECORDS = -6,    // the records in memory are missing or out of their bounds
    GVM_PARAM_FOLDER_IN_WAY = -7,  // a folder has the file's name: neither read, set aside nor saved
};
// A load's result that makes the file go aside as damaged.  A file that
// cannot be read is not known to be damaged (its permissions may be wrong):
// it stays where it is, and no save of the run replaces it.
constexpr bool gvm_param_set_aside(int load_result) { return load_result == GVM_PARAM_DAMAGED; }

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
// deferred), else the code of the first that failed.
int gvm_hmi_save_params(uint32_t mask);
// The main tick's part of deferred saving: saves the pending mask unless the
// program is busy.  The mask stays pending until its save succeeds; after a
// failure the ticks between tries double from 1 up to
// GVM_SAVE_RETRY_MAX_TICKS, so storage that refuses writes is not tried on
// every tick.
constexpr uint16_t GVM_SAVE_RETRY_MAX_TICKS = 16;
void gvm_hmi_run_pending_save();
int gvm_hmi_save_all_params();
// 0 when the parameter folder is writable, else a code (after a message).
int gvm_hmi_test_param_folder();
// Start-up load of every parameter file; returns the saved-route result.
int gvm_hmi_load_all_params();
void gvm_hmi_close_all_params();
// The defaults of the address data, set before the files are loaded.
void gvm_hmi_default_place_names();

// Traffic state file "TMC.brv": does nothing while there is no traffic state
// record (the traffic switch is off: GVM_PARAM_BAD_RECORDS).
void gvm_hmi_open_tmc_file();
int gvm_hmi_save_tmc_file();
int gvm_hmi_load_tmc_file();
void gvm_hmi_close_tmc_file();
void gvm_hmi_Reset_TMC();
// The file's bytes for a zone table of GVM_TRAFFIC_SERVICE_SIZE bytes (the
// header, then the table); the data builder writes a kit's file with it.
inline constexpr char GVM_PARAM_TMC_FILE[] = "TMC.brv";
std::vector<uint8_t> gvm_hmi_tmc_file_image(const uint8_t* table);
