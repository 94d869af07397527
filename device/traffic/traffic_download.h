#pragma once
// Traffic download and traffic state: the traffic zone table, the state
// code and age, the loaded snapshot, the periodic download of the current
// zone's snapshot and its callbacks, look-ups of the events by place and
// near the route, the zone selection and the file list, and the
// notifications of the customer library.
//
// Traffic is on while the shell keeps the zone table (the application
// context's traffic_service); without it every call answers as for an empty
// state and nothing is allocated.  Everything runs on the user-interface
// thread except gvm_tmc_on_download_progress, which runs on the download
// worker and only stores the state code.  What the user interface must do
// (redraws, saves, the message box, the customer library) goes through the
// hooks the shell installs; nothing here includes shell/ or hmi/.
#include <cstddef>
#include <cstdint>

#include "engine/base/byte_order.h"

struct gvm_app_context;

// The traffic zone table (18424 bytes), saved as the traffic parameter file.
constexpr uint32_t GVM_TMC_ZONE_TABLE_SIZE = 18424;
constexpr int32_t GVM_TMC_MAX_ZONES = 100;
constexpr uint32_t GVM_TMC_ZONE_ENTRY_SIZE = 184;
enum : uint32_t {
    GVM_TMC_ZT_AT_OFF = 0,           // non-zero: traffic off for now (state reads 13)
    GVM_TMC_ZT_AT_PERIOD = 4,        // update period in minutes
    GVM_TMC_ZT_AT_ROUTE_SWITCH = 8,  // non-zero: congestion near the route goes to the planner
    GVM_TMC_ZT_AT_ZONE = 12,         // current zone id
    GVM_TMC_ZT_AT_ZONE_COUNT = 16,   // at most 100
    GVM_TMC_ZT_AT_ZONE_INDEX = 20,   // current zone index, -1 none
    GVM_TMC_ZT_AT_ENTRIES = 24,      // 100 entries of 184 bytes
    GVM_TMC_ZE_AT_ZONE = 0,          // u32 zone id (the first 68 bytes are a name entry)
    GVM_TMC_ZE_AT_NAME = 4,          // 64 bytes, zero-terminated
    GVM_TMC_ZE_AT_PROVIDER = 68,     // u32 provider id
};
static_assert(GVM_TMC_ZT_AT_ENTRIES + GVM_TMC_MAX_ZONES * GVM_TMC_ZONE_ENTRY_SIZE == GVM_TMC_ZONE_TABLE_SIZE);

// Traffic state codes.
enum : int32_t {
    GVM_TMC_IDLE = 0,
    GVM_TMC_STARTED = 1,
    GVM_TMC_RECEIVING = 2,
    GVM_TMC_LOADED = 3,
    GVM_TMC_FINISHED = 4,
    GVM_TMC_PAUSED = 6,
    GVM_TMC_RECEIVING_OTHER = 7,
    GVM_TMC_LOADED_OTHER = 8,
    GVM_TMC_UNAVAILABLE = 13,
};

constexpr int32_t GVM_TMC_STALE_AGE = 3600;
constexpr int32_t GVM_TMC_STALE_VALUE = 3604;
constexpr int32_t GVM_TMC_MAX_FAILURES = 10;
constexpr int32_t GVM_TMC_ROUTE_EVENTS = 564;  // entries of the route engine's event list
constexpr int32_t GVM_TMC_LINK_PAIRS = 20;
constexpr uint32_t GVM_TMC_NOTIFY_SIZE = 24;
constexpr int32_t GVM_TMC_NOTIFY_FAILED = 30;
// Screens during which the eleventh failure does not switch traffic off.
constexpr int32_t GVM_TMC_QUIET_SCREEN_1 = 800001;
constexpr int32_t GVM_TMC_QUIET_SCREEN_2 = 760083;
constexpr int32_t GVM_TMC_REDRAW_SCREEN = 503;

// The request: "http://" HOST PATH "?cdid=Z&cpid=P&verid=V&zlibcomp=1".
inline constexpr char GVM_TMC_DEFAULT_PATH[] = "/tmc/get_zone_traffic_snapshoot.ums";
inline constexpr char GVM_TMC_VERSION_TEXT[] = "GVMNAVI01.00";  // 12 characters
static_assert(sizeof GVM_TMC_VERSION_TEXT == 13);
// The failure message (%d: the download status).
constexpr const char16_t* GVM_TMC_FAILURE_TEXT =
    u"\u8fde\u63a5\u5931\u8d25,\u4ea4\u901a\u8def\u51b5\u81ea\u52a8\u5173\u95ed,\u8bf7\u7a0d\u540e\u518d\u8bd5.("
    u"\u9519\u8bef\u4ee3\u7801:%d)";

// What the user interface does for the traffic state.
struct gvm_tmc_hooks {
    int32_t (*current_screen)() = nullptr;
    int32_t (*is_map_screen)() = nullptr;
    void (*full_redraw)() = nullptr;                       // full repaint, then redraw the current screen
    void (*save_zone_table)() = nullptr;                   // the traffic parameter group (save mask 512)
    void (*show_message)(const char16_t* text) = nullptr;  // the message box over the current screen
    void (*notify)(const uint8_t* record) = nullptr;       // CusDLL_HMIReserve2; null when the library lacks it
    uint32_t tick_seconds = 3;                             // the main timer's period
};
void gvm_tmc_set_hooks(const gvm_tmc_hooks& hooks);

// Settings: the server ("host" or "host:port"; false when it does not
// read) and the request path ("/..."; false when it does not fit a request).
bool gvm_tmc_set_server(const char* host_port);
bool gvm_tmc_set_request_path(const char* path);
const char* gvm_tmc_server_host();
// The map-centre rule of the zone selection (on by default).
void gvm_tmc_set_centre_rule(bool on);

// The zone of a place: the level-2 district code of the district holding
// it, or -1.
int32_t gvm_tmc_zone_at(int32_t x, int32_t y);

// Zone table access (null without it).
uint8_t* gvm_tmc_zone_table();
inline uint32_t gvm_tmc_zt_word(const uint8_t* t, uint32_t at) { return gvm_get_u32(t + at); }

// The Part's calls.
void gvm_tmc_start_download();
int32_t gvm_tmc_get_state();
void gvm_tmc_set_state(int32_t code);
void gvm_tmc_age_tick(int32_t extra_seconds);
int32_t gvm_tmc_is_stale();
int32_t gvm_tmc_get_payload(const uint8_t** events, int32_t* count);
int32_t gvm_tmc_get_record_count();
int32_t gvm_tmc_get_record(int32_t index, const uint8_t** record);
int32_t gvm_tmc_lookup_link_events(int32_t x, int32_t y);
void gvm_tmc_apply_to_route();
void gvm_tmc_restore_route_event_count();
void gvm_tmc_clear_events();
const char* gvm_tmc_format_update_time();
int32_t gvm_tmc_read_file_list();
int32_t gvm_tmc_select_zone();
int32_t gvm_tmc_area_count();
int32_t gvm_tmc_area_entry(int32_t index, uint32_t* id, const char** name);
int32_t gvm_tmc_count_area_records(uint32_t group);
const char* gvm_tmc_area_record_name(uint32_t group, int32_t n);
uint32_t gvm_tmc_area_record_id(uint32_t group, int32_t n);
void gvm_tmc_notify_customer(int32_t code);
void gvm_tmc_notify_customer_tick();
void gvm_tmc_on_download_started();
void gvm_tmc_on_download_progress(const uint8_t* data, uint32_t total, uint32_t received);
void gvm_tmc_on_download_finished(const uint8_t* data, uint32_t length, int32_t status);
void gvm_tmc_show_failure(int32_t status);

// For the main tick: whether the periodic download was started, its pause
// (state 6: the timer stops until gvm_tmc_start_download), and whether the
// requested zone (the entry at the current index) is the current zone.
bool gvm_tmc_download_started();
void gvm_tmc_pause_download();
bool gvm_tmc_requested_is_current();

// The route engine's event list: 564 link penalties that become the route
// request's area table while traffic is on (gvm_tmc_clear_events makes it).
struct gvm_link_penalty;
gvm_link_penalty* gvm_tmc_route_events();

// Counts of consecutive failed downloads.
int32_t gvm_tmc_failure_count();
// Frees the snapshot buffers and the route event list (giving the context
// back its own avoid table) and forgets the state; hooks and settings stay.
void gvm_tmc_release_download(gvm_app_context* ctx);
// Also restores the hooks and settings (tests).
void gvm_tmc_reset_download_module();
