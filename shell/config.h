#pragma once
// The configuration values that the shell reads, set once at start-up from
// the system configuration file (and again by a settings reset).  Before the
// file is applied every value holds its start value below.
#include <cstdint>

struct gvm_config {
    int field_count = 0;            // fields in the loaded file, 0 when missing
    int32_t device_code = 0;        // field 1
    int16_t volume_mode = 0;        // field 2 (i16 copy: apply the saved volume)
    char gps_port[6] = {};          // field 4 (also in the GPS connection block)
    int32_t gps_baud = 0;           // field 5, rounded down to a multiple of 10
    int32_t clock_mode = 0;         // field 9
    int16_t gps_time_window = 0;    // field 22
    int32_t resolution_id = 100;    // field 6
    int8_t debug = 0;               // field 11
    int32_t splash = 0;             // field 12
    int32_t external_control = 0;   // field 13
    int32_t speech_available = 1;   // field 25
    int32_t point_x = 0;            // field 26
    int32_t point_y = 0;            // field 27
    char16_t point_name[80] = {};   // field 28
    int16_t map_data_mb = 4;        // field 31
    int32_t arrow_step = 1;         // field 32 (i32 copy)
    char param_folder[80] = {};     // field 37
    char data_folder[80] = {};      // field 38
    int16_t gps_source = 0;         // field 43
    int32_t map_view_option = 0;    // field 49
    int32_t strict_press = 0;       // field 50
    int32_t drain_pen = 0;          // field 51
    int32_t colour_depth = 0;       // field 53
    int16_t pen_down_is_tap = 0;    // field 59
    int32_t splash_ms = 0;          // field 67
    int16_t orientation = 1;        // field 72: 0 portrait, 1 landscape, -1 follow the screen
    int16_t auto_rotation = 0;      // set when field 72 is -1
    int16_t traffic = 0;            // field 73: always 0
    int16_t deferred_saving = 0;    // field 74
    int16_t input_variant = 0;      // field 75
    int16_t memory_mode = 0;        // field 80
    int32_t window_position = 0;    // field 82: x * 1000 + y
    int32_t window_size = 0;        // field 83: width * 1000 + height, 0 = screen size
    int32_t volume_percent = 0;     // field 84
    int16_t early_rotation = 0;     // field 86
    int16_t fixed_toolbar = 0;      // field 87
    int16_t fast_tick = 0;          // field 91
    int16_t nmea_parameter = 0;     // field 89
    int16_t road_filter = 0;        // field 93
};

// The one set of configuration values.
gvm_config& gvm_hmi_config();

// Configuration file and screen geometry (the configuration reader).
int gvm_hmi_load_config_file();
int gvm_hmi_apply_config();
int gvm_hmi_init_screen_geometry(int16_t* width, int16_t* height);
void gvm_hmi_apply_option_string(const char* options, int startup);
void gvm_hmi_release_config();
