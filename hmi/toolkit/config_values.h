#pragma once
// The configuration values that the program reads, set once at start-up by
// the shell's configuration reader (shell/params/config.h) from the system
// configuration file, and again by a settings reset.  Before the file is
// applied every value holds its start value below.
#include <cstddef>
#include <cstdint>

struct gvm_config {
    int field_count = 0;              // fields in the loaded file, 0 when missing
    int32_t field0 = 0;               // field 0: kept, unused
    int32_t device_code = 0;          // field 1
    int16_t volume_mode = 0;          // field 2 (i16 copy: apply the saved volume)
    int32_t volume_mode32 = 0;        // field 2 (i32 copy: 3 volume inside, 2 restore after the card); customer +40
    int16_t field3 = 0;               // field 3: kept, unused
    char gps_port[6] = {};            // field 4 (also in the GPS connection block)
    int32_t gps_baud = 0;             // field 5, rounded down to a multiple of 10
    uint8_t gps_port_entry_off = 0;   // field 5: 1 disables the GPS-port entry of the settings menu
    int32_t resolution_id = 100;      // field 6
    uint8_t field7[4] = {};           // field 7: kept, unused
    int32_t customer_44 = 0;          // field 8
    int32_t clock_mode = 0;           // field 9
    int8_t debug = 0;                 // field 11
    int32_t splash = 0;               // field 12
    int32_t external_control = 0;     // field 13
    int16_t customer_28 = 0;          // field 14
    int16_t customer_36 = 0;          // field 15 (1 when field 2 is 3)
    int16_t hourglass = 0;            // field 16
    int16_t nmea_flag_b = 0;          // field 17
    int16_t nmea_flag_a = 0;          // field 18
    int16_t preferred_city = 0;       // field 19
    int32_t preferred_city_code = 0;  // field 20
    char16_t preferred_city_name[80] = {};  // field 21
    int16_t gps_time_window = 0;            // field 22: at most 30
    int32_t disclaimer_busy = 0;            // field 23
    int16_t reroute_prompt = 0;             // field 24
    int32_t speech_available = 1;           // field 25
    int32_t point_x = 0;                    // field 26
    int32_t point_y = 0;                    // field 27
    char16_t point_name[80] = {};           // field 28
    int16_t menu_button8 = 0;               // field 29
    int32_t disclaimer_mode = 0;            // field 30
    int16_t map_data_mb = 4;                // field 31
    int16_t pen_pan_step = 1;               // field 32
    int32_t arrow_step = 1;                 // field 32 (i32 copy)
    int16_t button_pan_step = 1;            // field 33
    int16_t input_panel_ms = 500;           // field 34: the recognition delay
    int16_t field35 = 0;                    // field 35: kept, unused
    int16_t layout_variant = 0;             // field 36
    char param_folder[80] = {};             // field 37
    char data_folder[80] = {};              // field 38
    char16_t customer_text[64] = {};        // field 39: customer +92
    int32_t customer_8 = 0;                 // field 40
    int32_t customer_12 = 0;                // field 41
    int32_t customer_16 = 0;                // field 42
    int16_t gps_source = 0;                 // field 43
    int16_t text_input_variant = 0;         // field 44 (6 stored as 0)
    uint32_t keyboard_start_option = 0;     // field 45
    uint32_t settings_92 = 0;               // field 46
    uint8_t cursor_distance_line = 0;       // field 47
    int16_t settings_72 = 0;                // field 48
    int32_t map_view_option = 0;            // field 49
    int32_t strict_press = 0;               // field 50
    int32_t drain_pen = 0;                  // field 51
    int32_t field52 = 0;                    // field 52: kept, unused
    int32_t colour_depth = 0;               // field 53
    int16_t colour_depth16 = 0;             // field 53 (i16 copy)
    int16_t traditional_input = 0;          // field 54
    int16_t field55 = 0;                    // field 55: kept, unused
    int16_t draw_while_panning = 0;         // field 56
    int16_t immediate_save = 0;             // field 57
    int16_t category_flag = 0;              // field 58
    int16_t pen_down_is_tap = 0;            // field 59
    int32_t pan_interval = 200;             // field 60
    int32_t nmea_override = 0;              // field 61
    char16_t system_name[80] = {};          // field 62: empty = the table's own name
    char presets[3][41] = {};               // fields 64, 65, 66
    int32_t splash_ms = 0;                  // field 67
    int32_t demo_flag_a = 0;                // field 70
    int32_t demo_flag_b = 0;                // field 71
    int32_t demo_menu_variant = 0;          // from fields 70 and 71
    int16_t orientation = 1;                // field 72: 0 portrait, 1 landscape, -1 follow the screen
    int16_t auto_rotation = 0;              // set when field 72 is -1
    int16_t traffic = 0;                    // field 73: always 0
    int16_t deferred_saving = 0;            // field 74
    int16_t input_variant = 0;              // field 75
    int32_t speech_parameter = 0;           // field 76
    int32_t point2_x = 0;                   // field 77
    int32_t point2_y = 0;                   // field 78
    char16_t point2_name[40] = {};          // field 79 (80 bytes)
    int16_t memory_mode = 0;                // field 80
    int32_t signal_colour = 0xFF00;         // field 81
    int32_t window_position = 0;            // field 82: x * 1000 + y
    int32_t window_size = 0;                // field 83: width * 1000 + height, 0 = screen size
    int32_t volume_percent = 0;             // field 84
    int16_t single_step_pan = 0;            // field 85: the key pan stops after one step
    int16_t early_rotation = 0;             // field 86
    int16_t fixed_toolbar = 0;              // field 87
    int16_t history_export = 0;             // field 88
    int16_t nmea_parameter = 0;             // field 89
    int16_t input_panel_option = 0;         // field 90
    int16_t fast_tick = 0;                  // field 91
    int16_t calibration = 0;                // field 92
    int16_t road_filter = 0;                // field 93
    uint16_t key_codes[63] = {};            // fields 128..190
};

// The one set of configuration values.
gvm_config& gvm_hmi_config();

// Flags the display option string sets besides the guidance options.
struct gvm_option_flags {
    int voice = 0;              // character 3
    int camera_alert_a = 0;     // character 4
    int camera_alert_b = 0;     // character 5
    int map_text_speaking = 0;  // character 7
};
gvm_option_flags& gvm_hmi_option_flags();
