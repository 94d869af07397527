#pragma once
// The saved trips and their screens: the trip planning's working copy of
// the route points, the trip record as the parameter file RPParams and the
// exchange file RouteList keep it, the list of up to 500 trips, the trip
// planning 770400, the saved trips 770401, the trip import 770402 and the
// trip export 770403.  The shell's screen table holds their records with
// the tracks' (GVM_TRIPS_SCREEN_RECORDS, trips_screens.h).
#include <cstddef>
#include <cstdint>

#include "engine/base/records/app_records.h"
#include "hmi/toolkit/screens/screens.h"

struct gvm_input_event;

constexpr int32_t GVM_SCREEN_SAVED_TRIPS = 770401;
constexpr int32_t GVM_SCREEN_TRIP_IMPORT = 770402;
constexpr int32_t GVM_SCREEN_TRIP_EXPORT = 770403;
constexpr int32_t GVM_SCREEN_ROUTE_SETTINGS = 770702;
constexpr int GVM_TRIPS_MAX = 500;
constexpr int GVM_TRIP_VIAS = 10;    // via slots of a record (and of the settings record)
constexpr int GVM_TRIP_AVOIDS = 11;  // avoid slots the settings record counts
constexpr uint32_t GVM_SAVE_TRIPS = 128;
constexpr int16_t GVM_NO_TRIP = -1;  // the selection when none is
// Route modes of a trip: system recommendation, highways first, shortest
// path, fewest tolls.
constexpr uint16_t GVM_TRIP_MODE_RECOMMENDED = 1;
constexpr uint16_t GVM_TRIP_MODE_HIGHWAYS = 2;
constexpr uint16_t GVM_TRIP_MODE_SHORTEST = 8;
constexpr uint16_t GVM_TRIP_MODE_FEWEST_TOLLS = 16;

// ---- the trip record --------------------------------------------------------

// One saved trip, 1244 bytes little-endian: the same bytes in memory, in
// RPParams and in RouteList.
#pragma pack(push, 1)
struct gvm_trip_record {
    char16_t name[20];  // at most 19 characters, zero-terminated
    uint8_t reserved40[40];
    gvm_route_point_slot via[10];  // via 1 and via 2 filled
    int32_t via_count;
    gvm_route_point_slot start;  // set flag 0 when the car stood in for it
    gvm_route_point_slot dest;
    gvm_route_point_slot avoid[10];  // the avoid point first
    int32_t avoid_count;
    int32_t route_mode;
    uint8_t reserved1236[8];
};
#pragma pack(pop)
static_assert(sizeof(gvm_trip_record) == 1244);
static_assert(offsetof(gvm_trip_record, via) == 80 && offsetof(gvm_trip_record, via_count) == 600);
static_assert(offsetof(gvm_trip_record, start) == 604 && offsetof(gvm_trip_record, dest) == 656);
static_assert(offsetof(gvm_trip_record, avoid) == 708 && offsetof(gvm_trip_record, avoid_count) == 1228);
static_assert(offsetof(gvm_trip_record, route_mode) == 1232);

// A record as the screens may use it: the counts held within 0..10 (via)
// and 0..11 (avoid), every name ending within its 20 units, a route mode
// other than 1, 2, 8 or 16 read as 1.
gvm_trip_record gvm_hmi_trip_sanitized(const uint8_t* bytes);
// The mode a stored value stands for (1 for an unknown one).
uint16_t gvm_hmi_trip_mode_or_default(int32_t mode);

// ---- the trip list -----------------------------------------------------------

// The trip count within 0..500 (0 while the shell has no list).
int gvm_hmi_trip_count();
// Trip i read (sanitized); false out of range.
bool gvm_hmi_trip_get(int i, gvm_trip_record* out);
// Trip i's bytes (null out of range); its name for the name input.
uint8_t* gvm_hmi_trip_bytes(int i);
// Trip i := record (0 <= i < count).
void gvm_hmi_trip_put(int i, const gvm_trip_record& record);
// The record after the list's last; false when 500 trips are there.
bool gvm_hmi_trip_append(const gvm_trip_record& record);
// The first trip named exactly so (UTF-16 units), else -1.
int gvm_hmi_trip_find_name(const char16_t* name);
// The export's ticks (500 bytes, null while the shell has no list).
uint8_t* gvm_hmi_trip_ticks();
// The record at index 0, the others one down; with 500 trips the last is
// kept for the undo.  Nothing is saved.
void gvm_hmi_trip_insert_first(const gvm_trip_record& record);
// The name input reports every parameter save it makes, so that the undo
// knows whether the file holds the inserted trip.
void gvm_hmi_trip_note_save(uint32_t mask);
// The insertion accepted (the name input's OK): nothing is left to undo.
void gvm_hmi_trip_insert_done();

// ---- the trip working copy and the trip planning 770400 ----------------------

// The trip planning's working copy of the route points: the previews write
// a point picked for one of its slots here, the route settings its mode,
// the saved trips a trip loaded into it.
struct gvm_trip_working_copy {
    gvm_route_point_slot start;
    gvm_route_point_slot via1;
    gvm_route_point_slot via2;  // kept and saved, not shown or chosen
    gvm_route_point_slot avoid;
    gvm_route_point_slot dest;
    int16_t via_count;
    int16_t avoid_count;
    uint16_t route_mode;
};
gvm_trip_working_copy& gvm_hmi_trip_working_copy();
// The working copy's route mode.
uint16_t& gvm_hmi_trip_route_mode();
// The settings record's route points into the working copy (the start, when
// not set, named from the car without setting it); and back.
void gvm_hmi_trip_load_route_points();
void gvm_hmi_trip_store_route_points();
// The working copy's destination marked as not set (the route was deleted).
void gvm_hmi_trip_clear_destination();
// The working copy loaded from a trip.
void gvm_hmi_trip_use(const gvm_trip_record& record);
// The name input's cancel of a trip just inserted by the save as trip: the
// list (and, when it was saved meanwhile, the file) as before.
void gvm_hmi_trip_undo_insert();

// Buttons of 770400.
enum : int {
    GVM_TRIP_PLAN_START,
    GVM_TRIP_PLAN_DELETE,
    GVM_TRIP_PLAN_BACK,
    GVM_TRIP_PLAN_MAP,
    GVM_TRIP_PLAN_START_ROW,
    GVM_TRIP_PLAN_VIA_ROW,
    GVM_TRIP_PLAN_VIA2_ROW,
    GVM_TRIP_PLAN_AVOID_ROW,
    GVM_TRIP_PLAN_DEST_ROW,
    GVM_TRIP_PLAN_VIA_MARK,
    GVM_TRIP_PLAN_VIA2_MARK,
    GVM_TRIP_PLAN_START_MARK,
    GVM_TRIP_PLAN_AVOID_MARK,
    GVM_TRIP_PLAN_DEST_MARK,
    GVM_TRIP_PLAN_SAVE,
    GVM_TRIP_PLAN_TRIPS,
    GVM_TRIP_PLAN_MODE,
    GVM_TRIP_PLAN_BUTTONS,
};
// Closer than this (map units, plain coordinate distance) to the start, the
// destination or a via point, the avoid point stops the calculation.
constexpr double GVM_TRIP_AVOID_MIN_UNITS = 8000.0;

void gvm_hmi_trip_plan_enter_from(int32_t caller, int32_t param);
void gvm_hmi_trip_plan_enter();
void gvm_hmi_trip_plan_resume(int32_t from);
int gvm_hmi_trip_plan_layout();
void gvm_hmi_trip_plan_draw(const gvm_screen* record);
int32_t gvm_hmi_trip_plan_input(gvm_input_event* ev);
int32_t gvm_hmi_trip_plan_action(int button);
// The avoid check: null when the points may be planned, else its message.
const char16_t* gvm_hmi_trip_avoid_check(const gvm_trip_working_copy& t);
struct gvm_trip_plan_view {
    int32_t caller;
    int focus;
    int16_t choosing;  // 0 none, 1 start, 2 via 1, 3 via 2, 4 avoid, 5 destination
    int16_t selected;  // 9, 10 or 12; -1 none
};
gvm_trip_plan_view gvm_hmi_trip_plan_view();

// ---- the saved trips 770401 ----------------------------------------------------

enum : int {
    GVM_TRIPS_BACK,
    GVM_TRIPS_MAP,
    GVM_TRIPS_USE,
    GVM_TRIPS_DELETE,
    GVM_TRIPS_RENAME,
    GVM_TRIPS_IMPORT,
    GVM_TRIPS_EXPORT,
    GVM_TRIPS_CLEAR,
    GVM_TRIPS_LIST,
};
// Without text entry the delete key takes the rename key's place raised by
// this many pixels.
constexpr int GVM_TRIPS_DELETE_RAISE = 6;

void gvm_hmi_trip_list_enter_from(int32_t caller, int32_t param);
void gvm_hmi_trip_list_enter();
void gvm_hmi_resume_trip_list(int32_t from);
int gvm_hmi_layout_trip_list();
void gvm_hmi_trip_list_draw(const gvm_screen* record);
int32_t gvm_hmi_trip_list_input(gvm_input_event* ev);
int32_t gvm_hmi_trip_list_action(int button);
void gvm_hmi_trip_delete(uint16_t index);
void gvm_hmi_trip_clear_all(uint16_t unused = 0);
// The name a rename started from, which the name input puts back when the
// edit is abandoned.
const char16_t* gvm_hmi_trip_old_name();
// The import changed the list: the next resume counts the trips again.
void gvm_hmi_trip_list_refresh();
struct gvm_trip_list_view {
    int32_t caller;
    int focus;
    int16_t selected;
    int item_count;
    int first_visible;
};
gvm_trip_list_view gvm_hmi_trip_list_view();

// ---- the trip import 770402 and export 770403 ---------------------------------

enum : int {
    GVM_TRIP_TRANSFER_RUN = 0,
    GVM_TRIP_TRANSFER_BACK = 2,
    GVM_TRIP_TRANSFER_MAP = 3,
    GVM_TRIP_TRANSFER_ALL = 4,
    GVM_TRIP_TRANSFER_LIST = 5,
};

void gvm_hmi_trip_import_enter_from(int32_t caller, int32_t param);
void gvm_hmi_trip_import_enter();
void gvm_hmi_trip_import_resume(int32_t from);
int gvm_hmi_trip_import_layout();
void gvm_hmi_trip_import_draw(const gvm_screen* record);
int32_t gvm_hmi_trip_import_input(gvm_input_event* ev);
int32_t gvm_hmi_trip_import_action(int button);
int32_t gvm_hmi_trip_import_run();
void gvm_hmi_trip_import_overwrite(uint16_t j);
void gvm_hmi_trip_import_skip(uint16_t j);
void gvm_hmi_trip_import_overwrite_all(uint16_t j);
void gvm_hmi_trip_import_stop(uint16_t j);
struct gvm_trip_import_view {
    int file_trips;  // the trips of the file the shell accepted
    int left_out;    // the file's trips it did not
    int policy;      // the duplicate policy of the running import
    int first_tick;  // the button of the first tick box
    const uint8_t* ticks;
};
gvm_trip_import_view gvm_hmi_trip_import_view();

void gvm_hmi_trip_export_enter_from(int32_t caller, int32_t param);
void gvm_hmi_trip_export_enter();
void gvm_hmi_trip_export_resume(int32_t from);
int gvm_hmi_trip_export_layout();
void gvm_hmi_trip_export_draw(const gvm_screen* record);
int32_t gvm_hmi_trip_export_input(gvm_input_event* ev);
int32_t gvm_hmi_trip_export_action(int button);

// Every trip screen's state back to its start (a new run), and each
// screen's own.
void gvm_hmi_reset_trip_screens();
void gvm_hmi_reset_trip_plan();
void gvm_hmi_reset_trip_list();
void gvm_hmi_reset_trip_transfer();

inline constexpr gvm_screen GVM_TRIP_SCREEN_RECORDS[] = {
    gvm_hmi_screen_record(GVM_SCREEN_TRIP_PLANNING, gvm_hmi_trip_plan_draw, gvm_hmi_trip_plan_input,
                          gvm_hmi_trip_plan_enter, gvm_hmi_trip_plan_enter_from, gvm_hmi_trip_plan_resume,
                          [] { gvm_hmi_trip_plan_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_SAVED_TRIPS, gvm_hmi_trip_list_draw, gvm_hmi_trip_list_input,
                          gvm_hmi_trip_list_enter, gvm_hmi_trip_list_enter_from, gvm_hmi_resume_trip_list,
                          [] { gvm_hmi_layout_trip_list(); }),
    gvm_hmi_screen_record(GVM_SCREEN_TRIP_IMPORT, gvm_hmi_trip_import_draw, gvm_hmi_trip_import_input,
                          gvm_hmi_trip_import_enter, gvm_hmi_trip_import_enter_from, gvm_hmi_trip_import_resume,
                          [] { gvm_hmi_trip_import_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_TRIP_EXPORT, gvm_hmi_trip_export_draw, gvm_hmi_trip_export_input,
                          gvm_hmi_trip_export_enter, gvm_hmi_trip_export_enter_from, gvm_hmi_trip_export_resume,
                          [] { gvm_hmi_trip_export_layout(); }),
};
