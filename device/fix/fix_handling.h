#pragma once
// Position-fix handling: the per-fix work on the user-interface thread
// after every RMC sentence (WM_COMMAND 777, or the feed's direct call).  It
// decides whether the fix reaches positioning and guidance, moves the car
// along the route while the signal is lost (the no-signal continuation),
// records the history track, keeps the speed window of the overspeed
// warning and the average speed of the arrival-time estimate, starts the
// automatic re-route when the car has left the route, and redraws.
//
// It reads the application context's records (navigation state block,
// settings record, car state, route) directly and asks the user interface
// through the hooks of GPS reception (gvm_gps_ui_hooks, gps_receiver.h).
// Everything here runs on the user-interface thread and takes no lock.
#include <cstdint>

#include "engine/base/records/gps_fix.h"
#include "engine/base/records/types.h"

// The fix acceptance box: raw positions (before conversion) from 60 to 156
// degrees east and 1 1/3 to 65 1/3 degrees north, both ends included.
constexpr int32_t GVM_GPS_BOX_WEST = 216000000;
constexpr int32_t GVM_GPS_BOX_EAST = 561600000;
constexpr int32_t GVM_GPS_BOX_SOUTH = 4800000;
constexpr int32_t GVM_GPS_BOX_NORTH = 235200000;
bool gvm_gps_in_acceptance_box(int32_t x, int32_t y);

// The continuation's timer id (its step acts only for it) and its reach.
constexpr uint32_t GVM_GPS_CONTINUATION_TIMER = 821218;
constexpr int32_t GVM_GPS_CONTINUATION_STEP = 630;        // map units, the step without a speed
constexpr int32_t GVM_GPS_CONTINUATION_GOOD_FIXES = 6;    // good fixes that end it
constexpr uint32_t GVM_GPS_CONTINUATION_SPEED = 10000;    // speed word of a continuation fix
constexpr int16_t GVM_GPS_CONTINUATION_SATELLITES = 6;

// The off-route check's thresholds.
constexpr int32_t GVM_GPS_OFFROAD_DISTANCE = 2500;  // car state off-road distance, map units
constexpr uint32_t GVM_GPS_REROUTE_PAUSE_MS = 5000;
constexpr int32_t GVM_GPS_FULL_REROUTE_EVERY = 4;  // every fourth automatic re-route re-plans fully

// Screens the handler names.
constexpr int32_t GVM_GPS_SCREEN_TRACK_MAP = 650200;    // the map view with the shortcut bar
constexpr int32_t GVM_GPS_SCREEN_ROUTE_DETAIL = 701000;  // no automatic re-route while it is shown
constexpr int32_t GVM_GPS_SCREEN_ROAD_CHOICE = 760082;   // the road-choice prompt
constexpr int32_t GVM_GPS_SCREEN_GPS_STATUS = 770606;

// Phrases.
constexpr int GVM_GPS_PHRASE_REROUTE = 181;         // before an automatic re-route (configuration field 24)
constexpr int GVM_GPS_PHRASE_OVERSPEED = 162;       // 3 % and more above the limit
constexpr int GVM_GPS_PHRASE_FAR_OVERSPEED = 163;   // half the limit and more above it
inline constexpr const char16_t* GVM_GPS_SIGNAL_TEXT = u"GPS信号正常";
inline constexpr const char16_t* GVM_GPS_REROUTE_NOTICE = u"正在重算路径,请稍候...";

// Parameter groups the handler saves (gvm_gps_ui_hooks::save_params).
constexpr uint32_t GVM_GPS_SAVE_AFTER_REROUTE = 5;  // settings and route
constexpr uint32_t GVM_GPS_SAVE_RECORDING_TRACK = 16;

// The track record (8044 bytes): the track being recorded, and each stored
// history track.
constexpr int16_t GVM_GPS_TRACK_POINTS = 1000;
constexpr int32_t GVM_GPS_TRACK_STEP_M = 50;  // a point at least this far from the last
constexpr int16_t GVM_GPS_TRACK_SAVE_EVERY = 100;
#pragma pack(push, 1)
struct gvm_gps_track {
    int16_t count;   // 0..1000
    uint16_t flag;   // recording track: 1 while recording is on; stored track: shown on the map
    char16_t name[20];
    gvm_point points[GVM_GPS_TRACK_POINTS];
};
#pragma pack(pop)
static_assert(sizeof(gvm_gps_track) == 8044);

// The speed window's plausible speeds (km/h) and its gap.
constexpr int32_t GVM_GPS_WINDOW_SIZE = 5;
constexpr int32_t GVM_GPS_WINDOW_MIN_KMH = 21;
constexpr int32_t GVM_GPS_WINDOW_MAX_KMH = 300;
constexpr uint32_t GVM_GPS_WINDOW_GAP_MS = 3000;
// Overspeed: ratios and the pauses between warnings.
constexpr uint32_t GVM_GPS_OVERSPEED_PAUSE_MS = 60000;
constexpr uint32_t GVM_GPS_SLIGHT_OVERSPEED_PAUSE_MS = 180000;

// What happened to the last fix handed over (for the replay's report).
enum class gvm_gps_fix_fate : uint8_t {
    none,            // not handled yet
    no_screen,       // no current screen
    first,           // the first hand-over: redraw only
    continued,       // a continuation step instead of the fix
    stopped,         // the continuation waits at the route's end
    paused,          // a simulated drive is ending
    positioned,      // handed to positioning (and guidance)
    no_position,     // handed over without a position (bit 3)
    outside_box,     // raw position outside the acceptance box
    not_converted,   // the conversion failed
    simulated,       // a simulated drive's fix handed over
    not_taken,       // the current screen takes no fixes, or no fix is present
};
const char* gvm_gps_fix_fate_name(gvm_gps_fix_fate fate);

// The handler's state, for tests and the replay's report (read-only).
struct gvm_gps_handler_state {
    gvm_gps_fix work{};  // the work copy handed to positioning
    // No-signal continuation.
    bool continuing = false;
    bool continuation_stopped = false;
    int32_t continuation_step = GVM_GPS_CONTINUATION_STEP;
    int32_t good_fixes = 0;
    int32_t losses = 0;
    double last_good_kmh = 0;
    // Automatic re-route.
    bool rerouting = false;
    int32_t reroute_counter = 0;  // 0..3
    bool rerouted = false;        // at least one automatic re-route was made
    uint32_t last_reroute_ms = 0;
    int32_t last_reroute_result = 0;
    bool last_reroute_full = false;
    uint32_t reroutes = 0;  // re-routes run (automatic or asked)
    // Once-flags.
    bool first_seen = false;
    bool signal_announcement_pending = true;
    bool first_overspeed_pending = true;
    uint32_t last_overspeed_ms = 0;
    int last_overspeed_phrase = 0;  // 162, 163, or 0 before any
    // Speed window, oldest first, and the tick of its newest entry.
    int32_t window[GVM_GPS_WINDOW_SIZE]{};
    uint32_t window_ms = 0;
    // Average speed.
    double average_kmh = 0;
    double speed_sum = 0;
    int32_t speed_count = 0;
    // The last fix.
    gvm_gps_fix_fate fate = gvm_gps_fix_fate::none;
};
const gvm_gps_handler_state& gvm_gps_handler();
// The next accepted fix announces the signal again ("GPS信号正常" when the
// GPS-signal voice switch is on): the GPS port screens set it when they
// restart reception.
void gvm_gps_rearm_signal_announcement();
// The work copy of the last fix cleared (the demonstration drive's stop).
void gvm_gps_clear_work_fix();
// Back to the state of a new run (tests; the shell's restart in the same
// process).
void gvm_gps_reset_handler();

// The per-fix entry (no arguments).
void gvm_gps_on_fix();
// The work copy := the GPS fix record, converted to map units (positioning's
// conversion, mode 1); 0 on success.
int32_t gvm_gps_convert_fix();
void gvm_gps_update_signal_state();
// The continuation: begun when the signal is lost while moving, ended after
// good fixes or by a route change (route planning, clearing via points, the
// demonstration drive call the end first).  The step is timer-shaped (two
// ignored words and a timer id): it acts only for GVM_GPS_CONTINUATION_TIMER
// and returns that id for any other; the handler steps once per fix handed
// over, no timer is set.
void gvm_gps_begin_dead_reckoning();
void gvm_gps_end_dead_reckoning();
uint32_t gvm_gps_dead_reckoning_step(uint32_t unused1, uint32_t unused2, uint32_t id);
// 1 while the continuation is active (also while it waits at the route's
// end), else 0.
int gvm_gps_dead_reckoning_active();
// The off-route check of each fix (simulation state 0): a re-route when the
// car is off the published route and the last one is 5 s old.
void gvm_gps_check_off_route();
// The automatic re-route (also the road-choice prompt's); the planner's
// result (nothing on the route-detail screen: 0).
int32_t gvm_gps_reroute();
// The time of the last re-route when a screen ran one itself (the
// road-choice prompt's answer): the next automatic one waits 5 s from it.
void gvm_gps_note_reroute_time(uint32_t ms);
// Called by the main map's drawing: the notice box while a re-route runs.
void gvm_gps_draw_reroute_notice();

// Track recording: a point of the track being recorded (the history-track
// screens), and the same storing the track under a name (the name input).
void gvm_gps_record_track_point();
void gvm_gps_record_track_point_named(const char16_t* name);
// 1 when the newest stored track begins with the recording track's first
// point.
int gvm_gps_track_is_saved();
// "%d_%d_%d_%d_%d_%d" (year, month, day, hour, minute, second) of the fix
// time as local time (UTC+8), in a buffer of the module.
const char16_t* gvm_gps_format_local_time_name();

// The speed window: 1 when all five entries lie in 21..300 km/h.
int gvm_gps_speed_window(double kmh);
void gvm_gps_overspeed_prompt();
void gvm_gps_average_speed();
// The kept average speed (km/h, 0 before one is known).
double gvm_gps_kept_average_speed();
