#pragma once
// External navigation commands: a "(TNC," command from another program of
// the user's (WM_COPYDATA through the outside-message socket) or from the
// request file "dest.brv" in the install folder, read once after the
// start-up disclaimer.  A command sets the destination, up to two via points
// and one avoid point and plans the route, or moves the map centre.
#include <cstdint>

#include "engine/base/records/app_records.h"

struct plat_copydata;

// Parse results.
enum : int32_t {
    GVM_NAV_CMD_ROUTE = 0,    // route points set
    GVM_NAV_CMD_CENTRE = -1,  // map centre set
    GVM_NAV_CMD_NOT_TNC = 3,  // not beginning with "(" and "TNC"
    GVM_NAV_CMD_NO_TEXT = 4,
    GVM_NAV_CMD_BAD_MODE = 5,    // route mode above 4, or not a whole decimal number
    GVM_NAV_CMD_BAD_POINT = 6,   // not 22 hexadecimal digits, or outside the service area
    GVM_NAV_CMD_BAD_VIAS = 7,    // via count field not 2 decimal digits
    GVM_NAV_CMD_BAD_AVOIDS = 8,  // avoid count field not 2 decimal digits
};

// Pending request kinds.
enum : uint8_t {
    GVM_NAV_PENDING_NONE = 0,
    GVM_NAV_PENDING_COPYDATA = 2,
};

// Command buffers: 1023 bytes of text.
constexpr int32_t GVM_NAV_CMD_MAX = 1023;
// What WM_COPYDATA and the request file keep of a command.
constexpr int32_t GVM_NAV_COPYDATA_MAX = 1022;
constexpr int32_t GVM_NAV_DEST_FILE_MAX = 499;

// The route points a command replaces, kept to restore them when it fails.
struct gvm_route_backup {
    uint16_t ask_route_mode;
    uint16_t via_count;
    uint16_t avoid_count;
    gvm_route_point_slot start;
    gvm_route_point_slot dest;
    gvm_route_point_slot via[GVM_VIA_SLOTS];
    gvm_route_point_slot avoid[GVM_AVOID_SLOTS];
    uint16_t route_option;  // the navigation state's, which a command sets first
};

int32_t gvm_hmi_parse_nav_command(const char* text);
void gvm_hmi_backup_route_points(gvm_route_backup* backup);
void gvm_hmi_restore_route_points(const gvm_route_backup* backup);
// Runs a command: the screen to show.
int32_t gvm_hmi_run_nav_command(const char16_t* text);
// Keeps a WM_COPYDATA command (data word 1) as the pending request: the
// pending kind (2), else 0.
int32_t gvm_hmi_store_copydata_command(const plat_copydata* data);
// WM_COPYDATA with external control on: the screen to show.
int32_t gvm_hmi_on_copydata_command(uintptr_t wparam, const plat_copydata* data);
// Runs the pending command when kind is 2: the screen to show.
int32_t gvm_hmi_run_copydata_request(int32_t kind);
// Runs (and consumes) the request file of the install folder: the screen to show.
int32_t gvm_hmi_run_dest_file_request(const char* folder);

// The ready flag (set when the start-up screens hand over to the map) and
// the pending request's kind; the start-up screens reach them through
// gvm_settings_screen_hooks.
int8_t& gvm_hmi_nav_command_ready();
uint8_t& gvm_hmi_nav_command_pending();
