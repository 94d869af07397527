#pragma once
// The records that the shell, the engine modules and the screens all read:
// types only.  The shell owns the instances and hands the application
// context to each module when it starts it.  The navigation state block,
// the settings record and the GPS connection block are stored whole in the
// main parameter file, so their byte layout is a file format: packed,
// little-endian, sizes and offsets pinned below.  The application context
// lives only in memory and holds real (64-bit) pointers.
#include <cstddef>
#include <cstdint>

#include "engine/base/gps_fix.h"
#include "engine/base/host_transform.h"
#include "engine/base/types.h"

// ---------------------------------------------------------------------------
// Route point slot: start, destination, via and avoid points.
#pragma pack(push, 1)
struct gvm_route_point_slot {
    int32_t x;
    int32_t y;
    char16_t name[20];
    uint16_t set;  // 1 when the slot holds a point
    uint16_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(gvm_route_point_slot) == 52);
static_assert(offsetof(gvm_route_point_slot, set) == 48);

// ---------------------------------------------------------------------------
// Car state: the matched car, written only by positioning (and restored by
// the shell); stored inside the navigation state block.
#pragma pack(push, 1)
struct gvm_car_state {
    int32_t x;  // map units
    int32_t y;
    uint16_t link;         // link of the current road, 65535 none
    uint16_t level2_link;  // its level-2 link number
    uint32_t parcel;       // parcel of that link, 0 none
    uint16_t link_kind;    // bits 12-15 of the link's packed attribute word
    uint16_t heading;      // whole degrees counter-clockwise from east
    uint32_t flags;        // GVM_CAR_*
    uint32_t reserved24;   // always 0
    uint32_t speed;        // metres per hour of the newest history fix
    uint32_t time;         // its time stamp, ms since midnight UTC
    int16_t shape_index;   // of the car on its link
    uint16_t reserved38;   // left as it was
    int32_t offroad_x;     // where the off-road count started
    int32_t offroad_y;
    uint32_t offroad_link;  // link index there, 0xFFFFFFFF none
    int32_t offroad_point;  // shape-point index there
    uint32_t offroad_parcel;
    int32_t offroad_distance;       // map units
    uint32_t odometer_calibration;  // metres per 1000 pulses x 1000, 0 not calibrated
    int32_t gyro_zero;              // zero offset x 100
    int32_t gyro_scale;             // scale x 100
};
#pragma pack(pop)
static_assert(sizeof(gvm_car_state) == 76);
static_assert(offsetof(gvm_car_state, link) == 8);
static_assert(offsetof(gvm_car_state, level2_link) == 10);
static_assert(offsetof(gvm_car_state, parcel) == 12);
static_assert(offsetof(gvm_car_state, link_kind) == 16);
static_assert(offsetof(gvm_car_state, heading) == 18);
static_assert(offsetof(gvm_car_state, flags) == 20);
static_assert(offsetof(gvm_car_state, reserved24) == 24);
static_assert(offsetof(gvm_car_state, speed) == 28);
static_assert(offsetof(gvm_car_state, time) == 32);
static_assert(offsetof(gvm_car_state, shape_index) == 36);
static_assert(offsetof(gvm_car_state, offroad_x) == 40);
static_assert(offsetof(gvm_car_state, offroad_y) == 44);
static_assert(offsetof(gvm_car_state, offroad_link) == 48);
static_assert(offsetof(gvm_car_state, offroad_point) == 52);
static_assert(offsetof(gvm_car_state, offroad_parcel) == 56);
static_assert(offsetof(gvm_car_state, offroad_distance) == 60);
static_assert(offsetof(gvm_car_state, odometer_calibration) == 64);
static_assert(offsetof(gvm_car_state, gyro_zero) == 68);
static_assert(offsetof(gvm_car_state, gyro_scale) == 72);

// Car state flag bits.
constexpr uint32_t GVM_CAR_OFFROAD = 1u << 24;      // off-road confirmed
constexpr uint32_t GVM_CAR_MATCH_CLASS_SHIFT = 25;  // 2 bits
constexpr uint32_t GVM_CAR_MATCH_CLASS = 3u << 25;
constexpr uint32_t GVM_CAR_PHASE_SHIFT = 27;  // 2 bits: matching phase
constexpr uint32_t GVM_CAR_PHASE = 3u << 27;
constexpr uint32_t GVM_CAR_DIRECTION = 1u << 29;   // travel direction on the link
constexpr uint32_t GVM_CAR_ROUTE_ITEM = 1u << 30;  // the link has a route item
constexpr uint32_t GVM_CAR_CHAIN = 1u << 31;       // level-2 chain agreement

// Route request handed to the planner.  Its area-table pointer is a 32-bit
// slot of the stored layout: the file keeps 0 there and the real pointer
// lives in the application context (`route_area_table`).
#pragma pack(push, 1)
struct gvm_route_request {
    uint8_t reserved0[12];
    uint32_t area_table_stored;  // always 0 in memory and in files
    uint8_t reserved1[104];
};
#pragma pack(pop)
static_assert(sizeof(gvm_route_request) == 120);
static_assert(offsetof(gvm_route_request, area_table_stored) == 12);

// Display settings: a word of 4-bit fields (bits 0-3 the view mode: 0 north
// up, 1 heading up, 2 perspective; bits 16-19 and 20-23 the continuous-route
// fields), then option bytes owned by the map view.
#pragma pack(push, 1)
struct gvm_display_settings {
    uint32_t fields;
    uint8_t reserved0[2];
    uint8_t byte6;
    uint8_t byte7;
    uint8_t byte8;
    uint8_t reserved1;
    uint8_t byte10;  // set to 7 at start-up
    uint8_t reserved2[2];
    uint8_t map_view_option;  // byte 13
    uint8_t reserved3[2];
};
#pragma pack(pop)
static_assert(sizeof(gvm_display_settings) == 16);
static_assert(offsetof(gvm_display_settings, byte10) == 10);
static_assert(offsetof(gvm_display_settings, map_view_option) == 13);

constexpr uint32_t GVM_VIEW_MODE_3D = 2;
inline uint32_t gvm_display_view_mode(const gvm_display_settings& d) { return d.fields & 0xF; }

// ---------------------------------------------------------------------------
// Navigation state block: 1696 bytes shared by the HMI and the engine.
#pragma pack(push, 1)
struct gvm_nav_state {
    uint8_t engine_words[120];
    uint32_t guidance_option_word;    // 120
    uint32_t guidance_flags;          // 124; its byte at 126 is 0x46 after start-up
    uint16_t speech;                  // 128
    uint8_t screen_words[6];          // 130
    gvm_route_request route_request;  // 136
    gvm_gps_fix gps_fix;              // 256
    gvm_car_state car;                // 304
    uint32_t route_option;            // 380
    gvm_display_settings display;     // 384
    uint8_t simulation;               // 400: GVM_SIM_*
    uint8_t further[1295];            // 401
};
#pragma pack(pop)
static_assert(sizeof(gvm_nav_state) == 1696);
static_assert(offsetof(gvm_nav_state, guidance_flags) == 124);
static_assert(offsetof(gvm_nav_state, speech) == 128);
static_assert(offsetof(gvm_nav_state, route_request) == 136);
static_assert(offsetof(gvm_nav_state, route_request) + offsetof(gvm_route_request, area_table_stored) == 148);
static_assert(offsetof(gvm_nav_state, gps_fix) == 256);
static_assert(offsetof(gvm_nav_state, gps_fix) + offsetof(gvm_gps_fix, speed) == 272);
static_assert(offsetof(gvm_nav_state, gps_fix) + offsetof(gvm_gps_fix, satellites) == 278);
static_assert(offsetof(gvm_nav_state, gps_fix) + offsetof(gvm_gps_fix, flags) == 288);
static_assert(offsetof(gvm_nav_state, car) == 304);
static_assert(offsetof(gvm_nav_state, car) + offsetof(gvm_car_state, heading) == 322);
static_assert(offsetof(gvm_nav_state, route_option) == 380);
static_assert(offsetof(gvm_nav_state, display) == 384);
static_assert(offsetof(gvm_nav_state, display) + offsetof(gvm_display_settings, byte10) == 394);
static_assert(offsetof(gvm_nav_state, car) + offsetof(gvm_car_state, odometer_calibration) == 368);
static_assert(offsetof(gvm_nav_state, simulation) == 400);

// The simulation-state byte: where the car position comes from.
constexpr uint8_t GVM_SIM_LIVE = 0;    // the GPS receiver
constexpr uint8_t GVM_SIM_REPLAY = 1;  // a replayed track
constexpr uint8_t GVM_SIM_DRIVE = 2;   // the simulated drive along the route
constexpr uint8_t GVM_SIM_PAUSED = 255;

// Guidance flag bit of option 101 (on at start-up).
constexpr uint32_t GVM_GUIDANCE_FLAG_101 = 0x800;

// ---------------------------------------------------------------------------
// Settings record: 22020 bytes of user settings and persistent HMI state.
// Bytes not named here belong to the screens; their offsets are kept.
#pragma pack(push, 1)
struct gvm_settings {
    uint8_t started;  // 0: 1 at start-up and reset
    uint8_t r1[3];
    uint8_t cursor_distance_line;  // 4: a line from the car to the map cursor (start value: field 47)
    uint8_t r5;
    uint8_t gps_signal_voice;  // 6: announce the first fix (display option 9)
    uint8_t auto_day_night;    // 7
    uint8_t r8;
    uint8_t byte9;     // 9: 1 at start-up
    uint8_t portrait;  // 10: 1 portrait wanted
    uint8_t r11[5];
    uint8_t night;  // 16: 0 day, 1 night
    uint8_t r17[2];
    uint8_t mute;  // 19: 1 sound off
    uint8_t r20[6];
    uint16_t script;  // 26: GVM_SCRIPT_*
    uint8_t r28[4];
    uint16_t overspeed_all_off;  // 32: display option 8
    uint8_t r34[2];
    uint16_t overspeed_off[3];    // 36, 38, 40
    uint16_t overspeed_limit[3];  // 42, 44, 46
    uint16_t sim_interval;        // 48
    uint16_t fix_status;          // 50: GVM_GPS_STATUS_* (gps_fix.h)
    uint16_t via_count;           // 52
    uint16_t avoid_count;         // 54
    uint16_t full_map_redraw;     // 56
    uint8_t r58[6];
    uint16_t skin_index;        // 64 (1-based)
    uint16_t style_pack_index;  // 66
    uint16_t route_mode;        // 68
    int16_t speech_voice;       // 70
    uint16_t cfg48;             // 72
    uint8_t r74[14];
    uint32_t name_search_flag;  // 88: with the name-search hint on, the search opens its hint screen
    uint32_t cfg46;             // 92
    uint32_t search_city;       // 96: 10000 unset
    uint8_t r100[8];
    uint32_t saved_heading;  // 108
    int32_t saved_x;         // 112
    int32_t saved_y;         // 116
    uint8_t r120[8];
    int32_t volume;             // 128: 0..65535
    uint16_t day_start_hour;    // 132
    uint16_t day_start_minute;  // 134
    uint16_t day_end_hour;      // 136
    uint16_t day_end_minute;    // 138
    int32_t map_centre_x;       // 140
    int32_t map_centre_y;       // 144
    int16_t scale_level;        // 148
    uint8_t r150[14];
    gvm_route_point_slot via[10];    // 164
    gvm_route_point_slot start;      // 684
    gvm_route_point_slot dest;       // 736
    gvm_route_point_slot avoid[10];  // 788
    uint8_t r1308[52];
    uint8_t search_options[21028 - 1360];  // 1360
    uint8_t settings_text[21880 - 21028];  // 21028
    uint32_t display_preset;               // 21880
    char display_options[40];              // 21884
    uint32_t guidance_option1;             // 21924
    uint32_t newest_patch;                 // 21928
    uint32_t gps_date;                     // 21932: packed date of the last RMC
    uint8_t r21936[4];
    uint8_t transition;  // 21940: 3D screen transitions on
    uint8_t r21941[22020 - 21941];
};
#pragma pack(pop)
static_assert(sizeof(gvm_settings) == 22020);
static_assert(offsetof(gvm_settings, cursor_distance_line) == 4);
static_assert(offsetof(gvm_settings, gps_signal_voice) == 6);
static_assert(offsetof(gvm_settings, byte9) == 9);
static_assert(offsetof(gvm_settings, portrait) == 10);
static_assert(offsetof(gvm_settings, night) == 16);
static_assert(offsetof(gvm_settings, mute) == 19);
static_assert(offsetof(gvm_settings, script) == 26);
static_assert(offsetof(gvm_settings, overspeed_all_off) == 32);
static_assert(offsetof(gvm_settings, overspeed_off) == 36);
static_assert(offsetof(gvm_settings, overspeed_limit) == 42);
static_assert(offsetof(gvm_settings, sim_interval) == 48);
static_assert(offsetof(gvm_settings, fix_status) == 50);
static_assert(offsetof(gvm_settings, via_count) == 52);
static_assert(offsetof(gvm_settings, avoid_count) == 54);
static_assert(offsetof(gvm_settings, full_map_redraw) == 56);
static_assert(offsetof(gvm_settings, skin_index) == 64);
static_assert(offsetof(gvm_settings, style_pack_index) == 66);
static_assert(offsetof(gvm_settings, route_mode) == 68);
static_assert(offsetof(gvm_settings, speech_voice) == 70);
static_assert(offsetof(gvm_settings, cfg48) == 72);
static_assert(offsetof(gvm_settings, name_search_flag) == 88);
static_assert(offsetof(gvm_settings, cfg46) == 92);
static_assert(offsetof(gvm_settings, search_city) == 96);
static_assert(offsetof(gvm_settings, saved_heading) == 108);
static_assert(offsetof(gvm_settings, saved_x) == 112);
static_assert(offsetof(gvm_settings, saved_y) == 116);
static_assert(offsetof(gvm_settings, volume) == 128);
static_assert(offsetof(gvm_settings, day_start_hour) == 132);
static_assert(offsetof(gvm_settings, day_end_minute) == 138);
static_assert(offsetof(gvm_settings, map_centre_x) == 140);
static_assert(offsetof(gvm_settings, map_centre_y) == 144);
static_assert(offsetof(gvm_settings, scale_level) == 148);
static_assert(offsetof(gvm_settings, via) == 164);
static_assert(offsetof(gvm_settings, start) == 684);
static_assert(offsetof(gvm_settings, dest) == 736);
static_assert(offsetof(gvm_settings, avoid) == 788);
static_assert(offsetof(gvm_settings, search_options) == 1360);
static_assert(offsetof(gvm_settings, settings_text) == 21028);
static_assert(offsetof(gvm_settings, display_preset) == 21880);
static_assert(offsetof(gvm_settings, display_options) == 21884);
static_assert(offsetof(gvm_settings, guidance_option1) == 21924);
static_assert(offsetof(gvm_settings, newest_patch) == 21928);
static_assert(offsetof(gvm_settings, gps_date) == 21932);
static_assert(offsetof(gvm_settings, transition) == 21940);

// The script word of the settings (offset 26): how texts are shown.
// Start-up sets simplified characters; traditional converts every shown
// text.  A GBK line is drawn as GBK under simplified and under word 3.
constexpr uint16_t GVM_SCRIPT_SIMPLIFIED = 1;
constexpr uint16_t GVM_SCRIPT_TRADITIONAL = 2;
constexpr bool gvm_script_draws_gbk(uint16_t script) { return script == GVM_SCRIPT_SIMPLIFIED || script == 3; }

// ---------------------------------------------------------------------------
// GPS connection block: 260 bytes, stored in the main parameter file.
#pragma pack(push, 1)
struct gvm_gps_connection {
    char port[8];  // "COM%d:"; a name whose sixth byte is not 0 is invalid
    int32_t baud;  // negative = invalid
    uint8_t reserved[240];
    uint8_t bt_address[8];
};
#pragma pack(pop)
static_assert(sizeof(gvm_gps_connection) == 260);
static_assert(offsetof(gvm_gps_connection, baud) == 8);
static_assert(offsetof(gvm_gps_connection, bt_address) == 252);

// ---------------------------------------------------------------------------
// Application context: one record shared by the HMI and the engine, in memory
// only.  Pointer fields are native pointers; the field order follows the
// original record.
struct gvm_app_context;
using gvm_event_icon_fn = int (*)(int surface, int type, int x, int y, int level);

constexpr int GVM_SCALE_LEVELS = 13;
constexpr int GVM_AVOID_AREAS = 64;

struct gvm_avoid_area {
    uint8_t bytes[68];
};

struct gvm_app_context {
    char data_folder[128];
    void* view_state;
    void* spare_module;
    void* guidance_state;
    void* positioning_state;
    void* route_state;
    void* ptdata_state;
    uint32_t reserved0[2];
    gvm_settings* settings;
    void* gl_device;
    void* traffic_overlay;
    gvm_nav_state* nav;
    uint16_t screen_width;
    uint16_t screen_height;
    uint16_t view_size[2];  // 180 on resolution ids 4 and 5, else 90
    int16_t backup_slot;    // 1: keeps the screen under popups; the JPEG decoder's output
    uint16_t surface1_width;
    uint16_t surface1_height;
    int16_t screen_slot;  // 2
    uint16_t map_slot;    // 3
    void* route_view;
    uint32_t route_view_size;
    gvm_car_state* car;
    // Start position group: positioning starts from here.
    uint32_t start_link;
    uint16_t start_heading;
    uint8_t start_reserved[2];
    int32_t start_x;
    int32_t start_y;
    uint32_t start_calibration;
    uint32_t view_word;  // 8000, set by the map view start
    uint8_t* map_data;
    uint32_t map_data_size;
    uint32_t reserved1[2];
    gvm_route_request* route_request;
    gvm_display_settings* display;
    uint32_t reserved2;
    uint32_t* hidden_classes;
    uint32_t hidden_class_count;
    gvm_host_transform_fn transform;  // may be null
    gvm_event_icon_fn event_icon;
    int16_t engine_memory_class;
    uint16_t avoid_count;
    gvm_avoid_area avoid[GVM_AVOID_AREAS];
    int32_t scale_level_count;
    uint32_t scale_table[GVM_SCALE_LEVELS];
    uint8_t reserved3[76];
    uint32_t scale_table_3d[GVM_SCALE_LEVELS];
    uint8_t reserved4[80];
    uint8_t* settings_text;
    // Widened from the stored route request's 32-bit area-table slot.
    void* route_area_table;
    // Shell-side extras kept beside the context.
    void* traffic_service;  // 18424 bytes while the traffic switch is on
};

constexpr uint32_t GVM_SETTINGS_SIZE = sizeof(gvm_settings);

// Default map position of start-up, map units.
constexpr int32_t GVM_DEFAULT_X = 410600000;
constexpr int32_t GVM_DEFAULT_Y = 81160000;
