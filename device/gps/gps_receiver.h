#pragma once
// GPS reception: the NMEA feed that the customer library calls (or that the
// window procedure runs for message 5025), the receiver start and stop, and
// the hand-over of every RMC fix to the user-interface thread.
//
// Threads: the feed runs on whichever thread delivers the text and writes
// only its own working records.  Each fix is published as a copy; the
// registered fix record, the fix status word and the packed date word are
// written only on the user-interface thread, by gvm_gps_take_fix.
#include <cstddef>
#include <cstdint>

#include "device/gps/nmea.h"
#include "engine/base/records/gps_fix.h"

struct gvm_gps_track;

// How the shell meets the feed.  Any pointer may be null.
struct gvm_gps_ui_hooks {
    // From a thread other than the user-interface thread, and in feed mode 2:
    // ask the user-interface thread (WM_COMMAND 777, synchronous with the
    // 3500 ms time-out) to run gvm_gps_take_fix and then gvm_gps_on_fix.
    // Null: gvm_gps_send_fix_to_ui.
    void (*notify_fix)();
    // On the user-interface thread: the position-fix handler (gvm_gps_on_fix),
    // called directly after the feed has taken the fix itself.
    void (*run_fix_handler)();
    // On the user-interface thread, after a valid RMC once the GPS date is
    // known and the configuration sets the clock from GPS time.
    void (*sync_clock)();

    // What the position-fix handler (device/fix/fix_handling.h) asks of the
    // screens, on the user-interface thread.  A null entry answers 0 (no
    // screen: -1) and does nothing.
    int32_t (*current_screen)() = nullptr;  // the current screen's id, -1 none
    void (*redraw_screen)() = nullptr;
    int (*is_position_screen)() = nullptr;   // fixes feed the map on the current screen
    int (*redraws_on_fix)() = nullptr;       // the current screen is redrawn on each fix
    int (*track_map_in_use)() = nullptr;     // the map view with the shortcut bar (650200)
    void (*refresh_gps_status)() = nullptr;  // sets the GPS status screen's (770606) refresh flag
    // The re-route notice: a box with the text at the layout's place.
    void (*draw_reroute_notice)(const char16_t* text) = nullptr;
    // The nearest road or POI name of a point into 20 units.
    int32_t (*point_to_name)(int32_t x, int32_t y, char16_t* name) = nullptr;
    void (*save_params)(uint32_t mask) = nullptr;
    // The re-planning buffer (route header, then 0x40000 bytes of items), or null.
    uint8_t* (*replan_buffer)() = nullptr;
    // The track being recorded, the newest stored history track (null when
    // none), and storing the recording track under its own or the given name.
    gvm_gps_track* (*recording_track)() = nullptr;
    const gvm_gps_track* (*newest_stored_track)() = nullptr;
    void (*track_save_current)() = nullptr;
    void (*track_save_current_as)(const char16_t* name) = nullptr;
    // Non-zero when the road-choice prompt (760082) was prepared instead of
    // a re-route.
    int (*check_road_choice)() = nullptr;
    void (*play_reroute_prompt)() = nullptr;  // phrase 2 unless muted
    void (*track_off_warning)() = nullptr;    // while a history track is followed
    // The overspeed limit (km/h) and its switch (1 warns) of the current road.
    void (*overspeed_limit)(int32_t* limit, int32_t* on) = nullptr;
    int32_t reroute_phrase = 0;  // configuration field 24: phrase 181 before an automatic re-route
};
// The hooks as installed (user-interface thread).
const gvm_gps_ui_hooks& gvm_gps_get_ui_hooks();

// The customer library's optional procedures that reception uses; a null
// entry is a missing procedure and is skipped.
struct gvm_gps_customer_procs {
    void (*reset_gps_com)();          // the shell's reset (builds the block for CusDLL_RestGPSCom)
    int (*startup_gps_thread)(int);   // CusDLL_StartUpGPSThread
    int (*shutdown_gps_thread)(int);  // CusDLL_ShutDownGPSThread
};

// Installs the hooks; the calling thread becomes the user-interface thread.
void gvm_gps_set_ui_hooks(const gvm_gps_ui_hooks& hooks);
void gvm_gps_set_customer_procs(const gvm_gps_customer_procs& procs);
// Configuration fields 89 (feed mode), 22 (invalid-fix tolerance), 9 (clock).
void gvm_gps_set_config(const gvm_nmea_config& config);
// The settings record's packed GPS date word (offset 21932), or null.
void gvm_gps_set_date_word(uint32_t* packed_date);

// The receive procedure (its address goes to the customer library).
void gvm_gps_feed_nmea(const char* data, int32_t length);

// On the user-interface thread: registers the fix record and the status word,
// clears the satellite table, resets the port and starts the receiver thread.
void gvm_gps_start_receiver(gvm_gps_fix* fix, uint16_t* status);
// As the start, for fixes that come from elsewhere; no receiver is started.
void gvm_gps_attach_simulated(gvm_gps_fix* fix, uint16_t* status);
void gvm_gps_stop_receiver();

// Sends WM_COMMAND 777 to the main window and waits up to 3500 ms for the
// user-interface thread; pauses 100 ms when the send fails.  Nothing without
// a main window.
void gvm_gps_send_fix_to_ui();

// On the user-interface thread: copies the newest published fix into the
// registered records; 1 when there was a new one, else 0.
int gvm_gps_take_fix();

// The user-interface thread's copy of the satellite table, and the count of
// its satellites with signal.
const gvm_gps_satellites* gvm_gps_get_satellites();
int32_t gvm_gps_satellites_with_signal();
// Every satellite of that copy without signal (the GPS status screen, while
// there is no valid fix); the next fix brings the receiver's table again.
void gvm_gps_clear_satellite_signals();

// While the fix status word is 0: the GPS date and the date-seen flag as
// result; otherwise 1900-01-01 and 0.
int32_t gvm_gps_get_date(int32_t* year, int32_t* month, int32_t* day);

// The registered fix record's UTC time of day (hhmmss) and the fix status
// word, read under the hand-over's lock so that any thread may ask (the
// customer library's clock callback); 0 and status 1 while nothing is
// registered.
void gvm_gps_read_clock(int32_t* utc_hhmmss, uint16_t* status);

// Writes "%d%02d%02d_%02d%02d%02d.log" from the local time into a buffer of
// at least GVM_GPS_LOG_NAME_SIZE bytes and returns it.
constexpr size_t GVM_GPS_LOG_NAME_SIZE = 32;
char* gvm_gps_make_log_name(char* buffer);

// Forgets every registration and all feed state (tests, shutdown).
void gvm_gps_reset_module();
