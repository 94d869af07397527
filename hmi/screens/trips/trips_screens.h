#pragma once
// The history tracks and their screens: how a finished recording enters
// the list of the last five tracks and under which name, the track list
// 770602, the track map 650200, the track export 770603 and the track
// import 770621.  The shell's screen table holds their records
// (GVM_TRIPS_SCREEN_RECORDS) in place of placeholders.
#include <array>
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"

struct gvm_gps_track;
struct gvm_input_event;

constexpr int32_t GVM_SCREEN_TRACK_EXPORT = 770603;
constexpr int32_t GVM_SCREEN_TRACK_IMPORT = 770621;
constexpr int GVM_HISTORY_TRACKS = 5;
constexpr int16_t GVM_NO_TRACK = 5;  // the selected track when none is
// Parameter save masks of the tracks: the track being recorded, the history
// tracks, both.
constexpr uint32_t GVM_SAVE_RECORDING = 16;
constexpr uint32_t GVM_SAVE_HISTORY_TRACKS = 32;
constexpr uint32_t GVM_SAVE_BOTH_TRACKS = 48;

// ---- the history track list ------------------------------------------------

// What the track screens keep between their calls: the shown flags (the
// list screen's working copy of the tracks' flag words), the recording
// flag (its copy of the recording track's flag word), the selected track
// (GVM_NO_TRACK: none), the track the track map shows, the name buffers.
struct gvm_track_list_state {
    std::array<uint8_t, GVM_HISTORY_TRACKS> shown{};
    uint16_t recording = 0;
    int16_t selected = GVM_NO_TRACK;
    int16_t current = 0;
    int focus = 6;  // the list screen's focused button (its back button)
    char16_t rename[20] = {};
    char16_t new_name[20] = {};
};
gvm_track_list_state& gvm_hmi_track_state();
void gvm_hmi_reset_track_screens();

// The stored tracks (null before the shell's buffers exist) and their count
// within 0..5.
gvm_gps_track* gvm_hmi_history_track(int index);
int gvm_hmi_history_track_count();
gvm_gps_track* gvm_hmi_recording_track();

// Stores the track being recorded (nothing when it has no point) under its
// default name, or under the given one; the list is saved by the callers.
void gvm_hmi_track_save_current();
void gvm_hmi_track_save_current_as(const char16_t* name);
// The default name of a stopped recording, in the new-track name buffer.
void gvm_hmi_default_track_name();
// The delete question's answer: track i leaves the list (a stale index does
// nothing); its neighbour is shown.
void gvm_hmi_track_delete(uint16_t index);
// The shown flags and the recording flag into the track records; saves 48.
void gvm_hmi_track_write_shown();
// The name input's OK: the rename buffer becomes the selected track's name.
void gvm_hmi_track_rename_apply();

// Screen 770602.
void gvm_hmi_track_list_enter_from(int32_t caller, int32_t param);
void gvm_hmi_track_list_enter();
void gvm_hmi_track_list_resume(int32_t from);
int gvm_hmi_track_list_layout();
void gvm_hmi_track_list_draw(const gvm_screen* record);
int32_t gvm_hmi_track_list_input(gvm_input_event* ev);
int32_t gvm_hmi_track_list_action(int button);
// Its buttons.
enum : int {
    GVM_TRACKS_SHOW,
    GVM_TRACKS_DELETE,
    GVM_TRACKS_RENAME,
    GVM_TRACKS_START,
    GVM_TRACKS_IMPORT,
    GVM_TRACKS_EXPORT,
    GVM_TRACKS_BACK,
    GVM_TRACKS_MAP,
    GVM_TRACKS_RECORD,
    GVM_TRACKS_LIST,
};
struct gvm_track_list_view {
    int32_t caller;
    int focus;
    int item_count;
    int first_visible;
};
gvm_track_list_view gvm_hmi_track_list_view();

// ---- the track map 650200 ------------------------------------------------

enum : int {
    GVM_TRACK_MAP_MENU = 9,
    GVM_TRACK_MAP_BACK = 10,
    GVM_TRACK_MAP_NEARBY = 11,
    GVM_TRACK_MAP_ROUTE_OPTIONS = 12,
    GVM_TRACK_MAP_REPEAT = 13,
    GVM_TRACK_MAP_DECORATION = 14,
    GVM_TRACK_MAP_VIEW = 15,
    GVM_TRACK_MAP_BUTTONS = 21,
};
// 1 while the track map is shown (the fix handling then runs the off-track
// warning).
uint16_t& gvm_hmi_track_map_flag();
void gvm_hmi_track_map_enter_from(int32_t caller, int32_t param);
void gvm_hmi_track_map_enter();
void gvm_hmi_track_map_resume(int32_t from);
int gvm_hmi_track_map_layout();
void gvm_hmi_track_map_draw(const gvm_screen* record);
int32_t gvm_hmi_track_map_input(gvm_input_event* ev);
int32_t gvm_hmi_track_map_action(int button);
void gvm_hmi_track_map_timeout();
struct gvm_track_map_view {
    int32_t caller;
    int focus;
    uint16_t tool_bar_hidden;
};
gvm_track_map_view gvm_hmi_track_map_view();

// ---- the track export 770603 and import 770621 ----------------------------

void gvm_hmi_track_export_enter_from(int32_t caller, int32_t param);
void gvm_hmi_track_export_enter();
void gvm_hmi_track_export_resume(int32_t from);
int gvm_hmi_track_export_layout();
void gvm_hmi_track_export_draw(const gvm_screen* record);
int32_t gvm_hmi_track_export_input(gvm_input_event* ev);
int32_t gvm_hmi_track_export_action(int button);
enum : int {
    GVM_TRACK_EXPORT_RUN = 0,
    GVM_TRACK_EXPORT_BACK = 2,
    GVM_TRACK_EXPORT_MAP = 3,
    GVM_TRACK_EXPORT_ALL = 4,
    GVM_TRACK_EXPORT_LIST = 5,
};

void gvm_hmi_track_import_enter_from(int32_t caller, int32_t param);
void gvm_hmi_track_import_enter();
void gvm_hmi_track_import_resume(int32_t from);
int gvm_hmi_track_import_layout();
void gvm_hmi_track_import_draw(const gvm_screen* record);
int32_t gvm_hmi_track_import_input(gvm_input_event* ev);
int32_t gvm_hmi_track_import_action(int button);
int32_t gvm_hmi_track_import_run();
void gvm_hmi_track_import_overwrite(uint16_t j);
void gvm_hmi_track_import_skip(uint16_t j);
void gvm_hmi_track_import_overwrite_all(uint16_t j);
void gvm_hmi_track_import_stop(uint16_t j);
enum : int {
    GVM_TRACK_IMPORT_BACK = 0,
    GVM_TRACK_IMPORT_MAP = 1,
    GVM_TRACK_IMPORT_ALL = 3,
    GVM_TRACK_IMPORT_RUN = 4,
    GVM_TRACK_IMPORT_UP = 5,
    GVM_TRACK_IMPORT_DOWN = 6,
};
struct gvm_track_import_view {
    int file_tracks;   // the tracks the file holds that were accepted
    int left_out;      // the file's tracks that were not
    int first_visible;
    int rows;
    int first_row;     // the button of the first row
    int policy;        // the duplicate policy of the running import
    const uint8_t* ticks;
};
gvm_track_import_view gvm_hmi_track_import_view();

// The records of the room's screens.
inline constexpr gvm_screen GVM_TRIPS_SCREEN_RECORDS[] = {
    gvm_hmi_screen_record(GVM_SCREEN_TRACK_LIST, gvm_hmi_track_list_draw, gvm_hmi_track_list_input,
                          gvm_hmi_track_list_enter, gvm_hmi_track_list_enter_from, gvm_hmi_track_list_resume,
                          [] { gvm_hmi_track_list_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_TRACK_MAP, gvm_hmi_track_map_draw, gvm_hmi_track_map_input,
                          gvm_hmi_track_map_enter, gvm_hmi_track_map_enter_from, gvm_hmi_track_map_resume,
                          [] { gvm_hmi_track_map_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_TRACK_EXPORT, gvm_hmi_track_export_draw, gvm_hmi_track_export_input,
                          gvm_hmi_track_export_enter, gvm_hmi_track_export_enter_from, gvm_hmi_track_export_resume,
                          [] { gvm_hmi_track_export_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_TRACK_IMPORT, gvm_hmi_track_import_draw, gvm_hmi_track_import_input,
                          gvm_hmi_track_import_enter, gvm_hmi_track_import_enter_from, gvm_hmi_track_import_resume,
                          [] { gvm_hmi_track_import_layout(); }),
};
