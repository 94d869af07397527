#pragma once
// The GPS screens of the settings room: the GPS source popup 800005, the
// serial port screen 800004 (with the port scan), the Bluetooth search
// 800003 and the GPS status screen 770606.  The functions the port scan and
// the map screens call (the status line, the list synchronisation, the apply,
// the status screen's enter-from and refresh flag) are in settings_screens.h.
#include <cstddef>
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"

struct gvm_button_list;

constexpr int32_t GVM_SCREEN_GPS_SOURCE = 800005;
constexpr int32_t GVM_SCREEN_SERIAL_PORT = 800004;
constexpr int32_t GVM_SCREEN_BLUETOOTH_SEARCH = 800003;

// Reception by the Bluetooth GPS switch (configuration field 43): on, the
// Bluetooth link; off, the receiver thread.  Starting fills the GPS fix
// record of the navigation state block and the settings' fix status word.
void gvm_hmi_gps_stop_reception();
void gvm_hmi_gps_start_reception();

// The GPS source popup 800005 over the settings menu.
void gvm_hmi_gps_source_layout();
void gvm_hmi_gps_source_enter();
void gvm_hmi_gps_source_enter_from(int32_t caller, int32_t param);
void gvm_hmi_gps_source_resume(int32_t from);
void gvm_hmi_gps_source_draw(const gvm_screen* record);
int32_t gvm_hmi_gps_source_input(gvm_input_event* ev);

// The serial port screen 800004.
void gvm_hmi_gps_port_layout();
void gvm_hmi_gps_port_enter();
void gvm_hmi_gps_port_enter_from(int32_t caller, int32_t param);
void gvm_hmi_gps_port_resume(int32_t from);
void gvm_hmi_gps_port_draw(const gvm_screen* record);
int32_t gvm_hmi_gps_port_input(gvm_input_event* ev);
int32_t gvm_hmi_gps_port_action(int button);
constexpr int GVM_GPS_PORT_COUNT = 9;
// One list of the screen: page top, row in the page, picked entry, page
// count, thumb length, thumb top and bottom.
struct gvm_gps_port_list {
    int16_t top = 0;
    int16_t row = 0;
    int16_t picked = 0;
    int16_t pages = 0;
    int16_t thumb_length = 0;
    int32_t thumb_top = 0;
    int32_t thumb_bottom = 0;
};
struct gvm_gps_port_view {
    int32_t caller;
    int focus;
    const gvm_gps_port_list* ports;
    const gvm_gps_port_list* rates;
    const gvm_button_list* list;
};
gvm_gps_port_view gvm_hmi_gps_port_view();

// The Bluetooth search 800003.
void gvm_hmi_bt_search_layout();
void gvm_hmi_bt_search_enter();
void gvm_hmi_bt_search_enter_from(int32_t caller, int32_t param);
void gvm_hmi_bt_search_resume(int32_t from);
void gvm_hmi_bt_search_draw(const gvm_screen* record);
int32_t gvm_hmi_bt_search_input(gvm_input_event* ev);
int32_t gvm_hmi_bt_search_action(int button);
struct gvm_bt_search_view {
    int32_t caller;
    int focus;
    int count;
    int top;
    int selected;
    const char16_t* status;
    const gvm_button_list* list;
};
gvm_bt_search_view gvm_hmi_bt_search_view();

// The GPS status screen 770606.
void gvm_hmi_gps_status_enter_from(int32_t caller, int32_t param);
uint16_t& gvm_hmi_gps_status_fresh();
void gvm_hmi_gps_status_layout();
void gvm_hmi_gps_status_enter();
void gvm_hmi_gps_status_resume(int32_t from);
void gvm_hmi_gps_status_draw(const gvm_screen* record);
int32_t gvm_hmi_gps_status_input(gvm_input_event* ev);
// The satellites with signal: labelled "卫星颗数:N" (the count as it is),
// else "N" with N at least 3 (the map's GPS button).  Returns N as written;
// `room` counts characters with the terminator.
int gvm_hmi_gps_satellite_count_text(char16_t* out, size_t room, bool labelled);
// The texts the status screen draws, as its last draw left them.
struct gvm_gps_status_view {
    int32_t caller;
    int focus;
    const char16_t* count;
    const char16_t* time;
    const char16_t* speed;
    const char16_t* code;
};
gvm_gps_status_view gvm_hmi_gps_status_view();
// Where a satellite stands on the plot: its symbol's centre.
struct gvm_sky_point {
    int x, y;
};
gvm_sky_point gvm_hmi_sky_plot_point(int plot_x, int plot_y, int plot_w, int plot_h, int elevation, int azimuth);
// UTC hhmmss to the shown hour, minute and second (UTC+8).
struct gvm_clock_time {
    int hour, minute, second;
};
gvm_clock_time gvm_hmi_gps_local_time(int32_t hhmmss);

// The state the four screens start a run with.
void gvm_hmi_reset_gps_screens();
void gvm_hmi_reset_gps_source();
void gvm_hmi_reset_serial_port();
void gvm_hmi_reset_bt_search();
void gvm_hmi_reset_gps_status();

inline constexpr gvm_screen GVM_GPS_SCREEN_RECORDS[] = {
    gvm_hmi_screen_record(GVM_SCREEN_GPS_SOURCE, gvm_hmi_gps_source_draw, gvm_hmi_gps_source_input,
                          gvm_hmi_gps_source_enter, gvm_hmi_gps_source_enter_from, gvm_hmi_gps_source_resume,
                          gvm_hmi_gps_source_layout),
    gvm_hmi_screen_record(GVM_SCREEN_SERIAL_PORT, gvm_hmi_gps_port_draw, gvm_hmi_gps_port_input,
                          gvm_hmi_gps_port_enter, gvm_hmi_gps_port_enter_from, gvm_hmi_gps_port_resume,
                          gvm_hmi_gps_port_layout),
    gvm_hmi_screen_record(GVM_SCREEN_BLUETOOTH_SEARCH, gvm_hmi_bt_search_draw, gvm_hmi_bt_search_input,
                          gvm_hmi_bt_search_enter, gvm_hmi_bt_search_enter_from, gvm_hmi_bt_search_resume,
                          gvm_hmi_bt_search_layout),
    gvm_hmi_screen_record(GVM_SCREEN_GPS_STATUS, gvm_hmi_gps_status_draw, gvm_hmi_gps_status_input,
                          gvm_hmi_gps_status_enter, gvm_hmi_gps_status_enter_from, gvm_hmi_gps_status_resume,
                          gvm_hmi_gps_status_layout),
};
