#pragma once
// The GPS port scan: finds the serial port and rate on which a receiver
// talks NMEA, for the serial port screen.  COM1 to COM9 are probed at 4800,
// then at 9600, then at 38400, then each port at the other fifteen rates of
// the rate table (a port that cannot be opened is left after its first).
//
// Threads: start and stop run on the user-interface thread.  The scan runs on
// a thread of its own (with the probe's reader thread) and reaches the screen
// only through the hooks below, each run on the user-interface thread: the
// scan sends worker request 2028 (PLAT_WM_APP_REQUEST to the main window)
// with a gvm_gps_scan_request and waits; the window procedure hands it to
// gvm_gps_answer_scan_request.
#include <cstdint>

#include "device/gps/gps_port_probe.h"

// The UI texts the scan shows.
enum class gvm_gps_scan_text { scanning, baud_rate_is, scan_done_port_is, none_found };

// How the shell meets the scan.  Any pointer may be null.
struct gvm_gps_scan_hooks {
    void (*show_busy)();
    void (*hide_busy)();
    // The serial port screen's status line (gvm_hmi_gps_set_port_name).
    void (*set_port_name)(const char16_t* text);
    // Redraws the port screen with its status line (request 2028).
    void (*redraw)();
    // Positions the screen's lists on a port ("COM%d:") and a rate.
    void (*sync_lists)(const char* port, uint32_t baud);
    // Applies the screen's choice as its apply button does (which saves it,
    // restarts reception and stops the scan).
    int (*apply)();
    // A UI text as UTF-16; read by the start.
    const char16_t* (*ui_text)(gvm_gps_scan_text which);
    // After every probe: its answer (GVM_GPS_PROBE_...) and duration.
    void (*probe_done)(int port, uint32_t baud, int32_t result, uint32_t ms);
};

// Worker request code of every scan request.  A request without a record
// is a plain redraw.
constexpr uint16_t GVM_GPS_SCAN_REQUEST = 2028;

enum class gvm_gps_scan_step : int32_t { show_busy, hide_busy, status_text, redraw, sync_lists, apply, probe_done };

// The record a scan request carries; the answer fills result (apply).
struct gvm_gps_scan_request {
    gvm_gps_scan_step step;
    int32_t port;
    uint32_t baud;
    int32_t result;
    uint32_t ms;
    char port_name[8];
    char16_t text[64];
};

// Result of the last scan.
enum : int32_t {
    GVM_GPS_SCAN_FOUND = 0,        // found, and the apply ran
    GVM_GPS_SCAN_NONE_FOUND = -1,  // every probe failed
    GVM_GPS_SCAN_STOPPED = 1,      // stopped before its end (or before the apply ran), or never run
    GVM_GPS_SCAN_RUNNING = 2,
};

void gvm_gps_set_scan_hooks(const gvm_gps_scan_hooks& hooks);
// Probe time, poll slice and the port opener; read by the next start.
void gvm_gps_set_scan_settings(const gvm_gps_probe_settings& settings);
const gvm_gps_probe_settings& gvm_gps_scan_settings();

// Stops a scan that runs, then starts one: 1, or 0 when its events or its
// thread cannot be made (nothing is left then).
int gvm_gps_start_port_scan();
// Stops the scan and releases its thread, port and events, and hides the
// busy indicator the scan showed.  Called from inside the scan's own request
// (the apply stops the scan), it only marks the scan stopping: the scan
// thread ends by itself and the next start or stop joins it.
void gvm_gps_stop_port_scan();
// On the user-interface thread, for request 2028 (record may be null).
void gvm_gps_answer_scan_request(void* record);

// GVM_GPS_SCAN_...; the port and rate found (when port or baud are given).
int32_t gvm_gps_port_scan_result(int32_t* port, uint32_t* baud);
// True while a scan thread exists that has not been joined.
bool gvm_gps_port_scan_active();
// True until the scan thread has ended (found, not found or stopped).
bool gvm_gps_port_scan_running();

// The scan thread's procedure.
void gvm_gps_port_scan_thread(plat_thread* self, void* arg);

// Stops any scan and forgets the hooks and settings (tests, shutdown).
void gvm_gps_reset_port_scan();
