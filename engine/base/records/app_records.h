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

#include "engine/base/records/gps_fix.h"
#include "engine/base/records/host_transform.h"
#include "engine/base/records/types.h"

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

// Route request handed to the planner, filled by the route screens.  Its
// penalty-table pointer is a 32-bit slot of the stored layout: the file keeps
// 0 there and the real pointer lives in the application context
// (`route_area_table`).
#pragma pack(push, 1)
struct gvm_route_point {
    int32_t x;
    int32_t y;
};
struct gvm_route_request {
    int32_t start_x;
    int32_t start_y;
    int16_t point_count;         // further points: 1 to 3 (via 1, via 2, destination)
    int16_t penalty_count;       // link penalty records in the table
    uint32_t area_table_stored;  // always 0 in memory and in files
    gvm_route_point points[3];   // in travel order
    uint32_t route_option;       // GVM_ROUTE_OPTION_* flags
    uint32_t avoid_flags;        // GVM_AVOID_*
    uint32_t times_three;        // non-zero while the route option is 16
    uint32_t reserved_word;      // handed to a check that allows everything
    uint8_t reserved[64];
};
#pragma pack(pop)
static_assert(sizeof(gvm_route_request) == 120);
static_assert(offsetof(gvm_route_request, point_count) == 8);
static_assert(offsetof(gvm_route_request, penalty_count) == 10);
static_assert(offsetof(gvm_route_request, area_table_stored) == 12);
static_assert(offsetof(gvm_route_request, points) == 16);
static_assert(offsetof(gvm_route_request, route_option) == 40);
static_assert(offsetof(gvm_route_request, avoid_flags) == 44);
static_assert(offsetof(gvm_route_request, times_three) == 48);
static_assert(offsetof(gvm_route_request, reserved_word) == 52);

// Route option flags, tested in this order to pick the cost row.
constexpr uint32_t GVM_ROUTE_OPTION_1 = 1;
constexpr uint32_t GVM_ROUTE_OPTION_2 = 2;
constexpr uint32_t GVM_ROUTE_OPTION_4 = 4;
constexpr uint32_t GVM_ROUTE_OPTION_NO_TURNS = 8;
constexpr uint32_t GVM_ROUTE_OPTION_TIME = 16;
constexpr uint32_t GVM_ROUTE_OPTION_WALKING = 32;
// Avoid flags.
constexpr uint32_t GVM_AVOID_FLAG14_LINKS = 1;  // links with link flag 14 are not taken
constexpr uint32_t GVM_AVOID_KIND4_NODES = 2;   // no link is left from a node of node kind 4

// A link penalty (the avoid-area list and the traffic feed write them; the
// planner reads them when it loads a parcel): the link on levels 1, 2, 4 and
// 5, a factor and the directions it applies to.
#pragma pack(push, 1)
struct gvm_link_penalty {
    uint32_t parcel[4];  // levels 1, 2, 4, 5; the level-4 and -5 ids 0 or -1 until the planner fills them
    uint16_t link[4];
    uint8_t unread[40];
    int16_t factor;      // low 3 bits: 0 none, 1-6 the length doubled that often, 7 closed
    uint16_t direction;  // 0 along the link, 1 against it, 2 both
};
#pragma pack(pop)
static_assert(sizeof(gvm_link_penalty) == 68);
static_assert(offsetof(gvm_link_penalty, link) == 16);
static_assert(offsetof(gvm_link_penalty, factor) == 64);
static_assert(offsetof(gvm_link_penalty, direction) == 66);
// The pair of a penalty record (and of an avoid record) that a road-network
// level selects: levels 1, 2, 4 and 5 in that order, -1 for another.
constexpr int32_t gvm_link_penalty_slot(uint32_t level) {
    return level == 1 ? 0 : level == 2 ? 1 : level == 4 ? 2 : level == 5 ? 3 : -1;
}

// Display settings: what the map drawing reads of the user's display choices.
// The first word holds 4-bit fields (GVM_DISPLAY_*); the label options are
// the low half of the second word.
#pragma pack(push, 1)
struct gvm_display_settings {
    uint32_t fields;           // 0: GVM_DISPLAY_* fields
    uint16_t label_options;    // 4: bits 0-1 no background fill, bits 8-11 label priority mode
    uint8_t byte6;             // 6: set to 1 at start-up
    uint8_t byte7;             // 7: set to 1 at start-up
    uint8_t poi_mode;          // 8: 1 or 4 every POI category, 2 none, 3 the shown list
    uint8_t line_style;        // 9: 0 plain lines, 1 to 3 shaded lines
    uint8_t distance_unit;     // 10: GVM_DISTANCE_UNIT_*; 7 at start-up, 0 after guidance starts
    uint8_t route_line_style;  // 11: the route's line style
    uint8_t class_hide;        // 12: GVM_HIDE_* bits
    uint8_t halo;              // 13: bit 0 around point names, bit 1 around road names and shields
    uint8_t names_off;         // 14: nonzero: no road labels placed, no point labels drawn
    uint8_t poi_labels;        // 15: POI names drawn
};
#pragma pack(pop)
static_assert(sizeof(gvm_display_settings) == 16);
static_assert(offsetof(gvm_display_settings, label_options) == 4);
static_assert(offsetof(gvm_display_settings, poi_mode) == 8);
static_assert(offsetof(gvm_display_settings, distance_unit) == 10);
static_assert(offsetof(gvm_display_settings, halo) == 13);

// Fields of the first word: (value >> shift) & 0xF.
constexpr uint32_t GVM_DISPLAY_ROAD_NAMES = 0;        // road-name mode handed to the renderer (1: labels on)
constexpr uint32_t GVM_DISPLAY_SHIELDS = 4;           // 1: route-number shields on
constexpr uint32_t GVM_DISPLAY_FOLLOW_CAR = 8;        // 1: the route is drawn from the car on
constexpr uint32_t GVM_DISPLAY_JUNCTION_FOLLOW = 12;  // the same for the junction view
constexpr uint32_t GVM_DISPLAY_CONTINUOUS = 16;       // 0 pieces, 1 one polyline, other: no route
constexpr uint32_t GVM_DISPLAY_JUNCTION_CONTINUOUS = 20;
inline uint32_t gvm_display_field(const gvm_display_settings& d, uint32_t shift) { return (d.fields >> shift) & 0xF; }
inline uint32_t gvm_display_road_name_mode(const gvm_display_settings& d) {
    return gvm_display_field(d, GVM_DISPLAY_ROAD_NAMES);
}

// The distance unit the user sees and hears distances in (the unit codes of
// the geometry module's length table).  Kept in one byte: the route line
// style follows it at byte 11.
constexpr uint16_t GVM_DISTANCE_UNIT_METRES = 0;
constexpr uint16_t GVM_DISTANCE_UNIT_FEET = 6;
constexpr uint16_t GVM_DISTANCE_UNIT_KILOMETRES = 7;
constexpr uint16_t GVM_DISTANCE_UNIT_YARDS = 8;
inline uint16_t gvm_display_distance_unit(const gvm_display_settings& d) { return d.distance_unit; }

constexpr uint16_t GVM_LABEL_NO_BACKGROUND = 0x0003;
constexpr uint16_t GVM_LABEL_PRIORITY_MODE = 0x0F00;

constexpr uint8_t GVM_HIDE_NAMES = 0x01;
constexpr uint8_t GVM_HIDE_AREAS = 0x02;
constexpr uint8_t GVM_HIDE_ROADS = 0x04;
constexpr uint8_t GVM_HIDE_POIS = 0x10;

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
    uint8_t point_objects;            // 401: 1 draws the point-object layer
    uint16_t poi_category_count;      // 402: POI categories shown in POI mode 3
    uint32_t poi_categories[200];     // 404: their codes, ascending
    uint8_t further0[4];              // 1204
    uint8_t label_priority_count;     // 1208: classes the user ranks first
    uint8_t further1[3];              // 1209
    uint32_t label_priority[16];      // 1212: their class codes, highest first
    uint8_t further2[420];            // 1276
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
static_assert(offsetof(gvm_nav_state, display) + offsetof(gvm_display_settings, distance_unit) == 394);
static_assert(offsetof(gvm_nav_state, car) + offsetof(gvm_car_state, odometer_calibration) == 368);
static_assert(offsetof(gvm_nav_state, simulation) == 400);
static_assert(offsetof(gvm_nav_state, point_objects) == 401);
static_assert(offsetof(gvm_nav_state, poi_category_count) == 402);
static_assert(offsetof(gvm_nav_state, poi_categories) == 404);
static_assert(offsetof(gvm_nav_state, label_priority_count) == 1208);
static_assert(offsetof(gvm_nav_state, label_priority) == 1212);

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
    uint8_t r11[2];
    uint8_t user_point_alert;  // 13: 1 nearby user points are announced
    uint8_t r14[2];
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
    int16_t user_point_range;     // 58: the user point alert looks 33 times this far (map units)
    uint8_t r60[4];
    uint16_t skin_index;        // 64 (1-based)
    uint16_t style_pack_index;  // 66
    uint16_t route_mode;        // 68
    int16_t speech_voice;       // 70
    uint16_t cfg48;             // 72
    uint16_t camera_alert;      // 74: 1 cameras and speed limits are announced
    uint8_t r76[12];
    uint32_t name_search_flag;  // 88: with the name-search hint on, the search opens its hint screen
    uint32_t cfg46;             // 92
    uint32_t search_city;       // 96: 10000 unset
    uint8_t r100[8];
    uint32_t saved_heading;  // 108
    int32_t saved_x;         // 112
    int32_t saved_y;         // 116
    uint8_t r120[8];
    int32_t volume;              // 128: 0..65535
    uint16_t day_start_hour;     // 132
    uint16_t day_start_minute;   // 134
    uint16_t day_end_hour;       // 136
    uint16_t day_end_minute;     // 138
    int32_t map_centre_x;        // 140
    int32_t map_centre_y;        // 144
    int16_t scale_level;         // 148
    uint16_t view_mode;          // 150: GVM_VIEW_MODE_*
    uint32_t name_input_method;  // 152: the name input's own input method (0..3; another value reads as 1)
    uint8_t r156[8];
    gvm_route_point_slot via[10];    // 164
    gvm_route_point_slot start;      // 684
    gvm_route_point_slot dest;       // 736
    gvm_route_point_slot avoid[10];  // 788
    uint8_t r1308[52];
    uint8_t search_options[21028 - 1360];  // 1360
    uint8_t settings_text[21070 - 21028];  // 21028
    uint16_t sim_repeat;                   // 21070: the simulated drive starts over at the end
    int32_t shown_poi_count;               // 21072: POI categories shown on the map
    uint32_t shown_poi_has_1210;           // 21076
    uint32_t shown_poi_codes[200];         // 21080: their codes, ascending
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
static_assert(offsetof(gvm_settings, user_point_alert) == 13);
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
static_assert(offsetof(gvm_settings, user_point_range) == 58);
static_assert(offsetof(gvm_settings, skin_index) == 64);
static_assert(offsetof(gvm_settings, style_pack_index) == 66);
static_assert(offsetof(gvm_settings, route_mode) == 68);
static_assert(offsetof(gvm_settings, speech_voice) == 70);
static_assert(offsetof(gvm_settings, cfg48) == 72);
static_assert(offsetof(gvm_settings, camera_alert) == 74);
static_assert(offsetof(gvm_settings, name_search_flag) == 88);
static_assert(offsetof(gvm_settings, cfg46) == 92);
static_assert(offsetof(gvm_settings, search_city) == 96);
static_assert(offsetof(gvm_settings, name_input_method) == 152);
static_assert(offsetof(gvm_settings, saved_heading) == 108);
static_assert(offsetof(gvm_settings, saved_x) == 112);
static_assert(offsetof(gvm_settings, saved_y) == 116);
static_assert(offsetof(gvm_settings, volume) == 128);
static_assert(offsetof(gvm_settings, day_start_hour) == 132);
static_assert(offsetof(gvm_settings, day_end_minute) == 138);
static_assert(offsetof(gvm_settings, map_centre_x) == 140);
static_assert(offsetof(gvm_settings, map_centre_y) == 144);
static_assert(offsetof(gvm_settings, scale_level) == 148);
static_assert(offsetof(gvm_settings, view_mode) == 150);
static_assert(offsetof(gvm_settings, via) == 164);
static_assert(offsetof(gvm_settings, start) == 684);
static_assert(offsetof(gvm_settings, dest) == 736);
static_assert(offsetof(gvm_settings, avoid) == 788);
static_assert(offsetof(gvm_settings, search_options) == 1360);
static_assert(offsetof(gvm_settings, settings_text) == 21028);
static_assert(offsetof(gvm_settings, shown_poi_count) == 21072);
static_assert(offsetof(gvm_settings, shown_poi_codes) == 21080);
static_assert(offsetof(gvm_settings, display_preset) == 21880);
static_assert(offsetof(gvm_settings, display_options) == 21884);
static_assert(offsetof(gvm_settings, guidance_option1) == 21924);
static_assert(offsetof(gvm_settings, newest_patch) == 21928);
static_assert(offsetof(gvm_settings, gps_date) == 21932);
static_assert(offsetof(gvm_settings, transition) == 21940);

// Map view modes (settings view_mode).
constexpr uint16_t GVM_VIEW_MODE_NORTH_UP = 0;
constexpr uint16_t GVM_VIEW_MODE_HEADING_UP = 1;
constexpr uint16_t GVM_VIEW_MODE_3D = 2;
inline uint16_t gvm_settings_view_mode(const gvm_settings& s) { return s.view_mode; }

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
// (screen points as i32 pairs, count, outline colour, fill colour, width,
// area class, 0, surface slot) -> 1 when it filled the polygon itself.
using gvm_polygon_hook_fn = int (*)(const int32_t* points, int32_t count, uint32_t outline, uint32_t fill,
                                    int32_t width, int32_t area_class, int32_t reserved, int32_t slot);
// Drawing routines of the screens' toolkit that the map drawing uses.
// POI icon: (x, y, icon code, size band, surface slot) -> 1 drawn centred
// at (x, y), 0 when the code has no icon.  Route-number plate: (x, y, plate
// style, character count, surface slot) -> 1 drawn with its top-left corner
// at (x, y), -1 where the display has no plates.
using gvm_poi_icon_fn = int (*)(int32_t x, int32_t y, int32_t code, int32_t band, int32_t slot);
using gvm_shield_plate_fn = int (*)(int32_t x, int32_t y, int32_t style, int32_t chars, int32_t slot);
// Point-object marker: (screen x, screen y, surface slot).
using gvm_marker_fn = void (*)(int32_t x, int32_t y, int16_t slot);

constexpr int GVM_SCALE_LEVELS = 13;
constexpr int GVM_AVOID_AREAS = 64;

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
    // Slot 1 serves two roles: the map is rendered into it, and the screens
    // keep the picture under a popup there (the JPEG decoder's output too).
    union {
        int16_t render_slot;
        int16_t backup_slot;
    };
    uint16_t surface1_width;
    uint16_t surface1_height;
    int16_t display_slot;    // 2: every screen draws here (the map window too) and it is presented
    uint16_t junction_slot;  // 3: the junction view's surface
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
    int32_t* class_thresholds;         // per map level the smallest road class drawn (32 entries), or null
    gvm_polygon_hook_fn polygon_hook;  // fills patterned areas itself, or null
    gvm_host_transform_fn transform;   // may be null
    gvm_event_icon_fn event_icon;
    int16_t engine_memory_class;
    uint16_t avoid_count;
    gvm_link_penalty avoid[GVM_AVOID_AREAS];
    int32_t scale_level_count;
    uint32_t scale_table[GVM_SCALE_LEVELS];
    uint8_t reserved3[76];
    uint32_t scale_table_3d[GVM_SCALE_LEVELS];
    uint8_t reserved4[80];
    uint8_t* settings_text;
    // Widened from the stored route request's 32-bit area-table slot.
    void* route_area_table;
    int16_t resolution_class;                         // the shell's display class (5: 800 x 480)
    uint32_t label_colour_3d;                         // the layout's 3D label colour, 0x00BBGGRR
    gvm_poi_icon_fn draw_poi_icon;                    // may be null
    gvm_shield_plate_fn draw_road_shield_background;  // may be null
    gvm_marker_fn draw_debug_marker;                  // may be null
    // Shell-side extras kept beside the context.
    void* traffic_service;  // 18424 bytes while the traffic switch is on
};

constexpr uint32_t GVM_SETTINGS_SIZE = sizeof(gvm_settings);

// The HMI display values the 3D configuration may set: the camera tilt and
// field of view of the perspective map, the rotation step of the map
// rotation screen, the repeat factor of the sky band.
struct gvm_hmi_display_values {
    uint16_t camera_tilt = 67;
    uint16_t field_of_view = 35;
    uint16_t rotation_step = 2;
    uint16_t sky_repeat = 4;
};

// Default map position of start-up, map units.
constexpr int32_t GVM_DEFAULT_X = 410600000;
constexpr int32_t GVM_DEFAULT_Y = 81160000;
