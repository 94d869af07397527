#pragma once
// User-data files: the address book (user points, address groups, frequent
// places), the history tracks and the saved routes, their parameter files
// and their export files.  The records belong to the screens that edit
// them; these files store them byte for byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shell/params/param_container.h"

constexpr size_t GVM_USER_POINT_SIZE = 216;
constexpr size_t GVM_USER_POINTS_MAX = 2000;
constexpr size_t GVM_GROUP_SIZE = 44;
constexpr size_t GVM_GROUPS_MAX = 20;
constexpr size_t GVM_PLACE_SIZE = 88;
constexpr size_t GVM_PLACES = 4;
constexpr size_t GVM_TRACK_SIZE = 8044;
constexpr size_t GVM_TRACKS_MAX = 5;
constexpr size_t GVM_SAVED_ROUTE_SIZE = 1244;
constexpr size_t GVM_SAVED_ROUTES_MAX = 500;

// Address parameter file.
constexpr size_t GVM_ADDR_POINTS_OFFSET = 84;
constexpr size_t GVM_ADDR_GROUPS_OFFSET = 432084;
constexpr size_t GVM_ADDR_PLACES_OFFSET = 432964;
constexpr size_t GVM_ADDR_FILE_SIZE = GVM_ADDR_PLACES_OFFSET + GVM_PLACES * GVM_PLACE_SIZE;
// Track parameter file.
constexpr size_t GVM_TRACK_RECORDING_DESCRIPTOR = 40288;
constexpr size_t GVM_TRACK_RECORDING_OFFSET = 40308;
constexpr size_t GVM_TRACK_FILE_SIZE = GVM_TRACK_RECORDING_OFFSET + GVM_TRACK_SIZE;
// Saved-route parameter file.
constexpr size_t GVM_ROUTE_FILE_SIZE = GVM_PARAM_RECORDS_OFFSET + GVM_SAVED_ROUTES_MAX * GVM_SAVED_ROUTE_SIZE;

constexpr uint32_t GVM_VERSION_ADDR_PARAMS = 20081009;
constexpr uint32_t GVM_VERSION_TRACKS = 20070901;
constexpr uint32_t GVM_VERSION_ROUTES = 20080901;
constexpr uint32_t GVM_VERSION_EXPORT = 200601171;

// The user data in memory.  User points and stored tracks live in the
// work buffers of the screens (gvm_hmi_work_buffers()).
struct gvm_user_data {
    int16_t user_point_count = 0;
    std::array<uint8_t, GVM_GROUPS_MAX * GVM_GROUP_SIZE> groups{};
    int16_t group_count = 0;
    std::array<uint8_t, GVM_PLACES * GVM_PLACE_SIZE> places{};
    int16_t track_count = 0;
    std::array<uint8_t, GVM_TRACK_SIZE> recording_track{};
    std::array<uint8_t, GVM_TRACK_SIZE> displayed_track{};
    std::array<uint8_t, GVM_TRACKS_MAX> track_selected{};
    std::array<uint8_t, GVM_SAVED_ROUTES_MAX * GVM_SAVED_ROUTE_SIZE> routes{};
    int16_t route_count = 0;
    std::array<uint8_t, GVM_SAVED_ROUTES_MAX> route_selected{};
};
gvm_user_data& gvm_hmi_user_data();
uint8_t* gvm_hmi_user_points();    // 2000 records, null before the work buffers
uint8_t* gvm_hmi_stored_tracks();  // 5 records, null before the work buffers
// No user points, groups, places, tracks or saved routes: what a start holds
// before the parameter files are read.
void gvm_hmi_clear_user_data();

// Address parameters.
void gvm_hmi_default_frequent_places();
void gvm_hmi_default_address_groups();
void gvm_hmi_reset_address_data();
// Every function here answers GVM_PARAM_OK or a negative code (params.h).
// part: 0 all, 1 user points, 2 groups, 3 frequent places.
int gvm_hmi_save_addr_params(int part);
int gvm_hmi_load_addr_params();
int gvm_hmi_validate_addr_params();
void gvm_hmi_check_addr_params(int load_result);
void gvm_hmi_close_addr_params();

// Track parameters.
int gvm_hmi_save_stored_tracks();
int gvm_hmi_save_recording_track();
int gvm_hmi_save_track_title(int index);
int gvm_hmi_load_track_params();
void gvm_hmi_check_track_params(int load_result);
void gvm_hmi_close_track_params();

// Saved-route parameters.
int gvm_hmi_save_route_params();
int gvm_hmi_load_route_params();
void gvm_hmi_check_route_params(int load_result);
void gvm_hmi_close_route_params();

// Exports.
int gvm_hmi_write_addrbook_export();
int gvm_hmi_write_track_export();
int gvm_hmi_write_route_export();
// Imports: GVM_PARAM_OK when the file is usable (a file that does not fit
// its table is GVM_PARAM_DAMAGED).  The importing screen then takes the
// records through gvm_hmi_import_record and closes the import.
int gvm_hmi_open_addrbook_import();
int gvm_hmi_open_track_import();
int gvm_hmi_open_route_import();
const gvm_table_descriptor& gvm_hmi_import_descriptor();
// Records that pass the rules their parameter file's load applies (a user
// point's terminated name and group not negative, a track's point count
// 0..1000, with its name cut to 19 characters) are taken; the others are
// left out and counted.
uint32_t gvm_hmi_import_count();
uint32_t gvm_hmi_import_skipped();
// Accepted record i of the open import (0 .. gvm_hmi_import_count() - 1),
// null when out of range.
const uint8_t* gvm_hmi_import_record(uint32_t index);
void gvm_hmi_close_import();
