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
#include <type_traits>

#include "engine/base/records/gps_fix.h"
#include "engine/base/records/host_transform.h"
#include "engine/base/records/types.h"

// Pins a field of a stored record: its offset and its type (and so its width).
#define GVM_RECORD_FIELD(record, field, offset, type)                                                           \
    static_assert(                                                                                              \
        offsetof(record, field) == (offset) && std::is_same_v<std::remove_cv_t<decltype(record::field)>, type>, \
        #record "::" #field " is not a " #type " at " #offset)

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
    uint8_t reserved[48];
    int32_t route_mode;  // 104: the screens' copy of the navigation state's route mode
    uint8_t reserved108[4];
    int32_t fewest_tolls;  // 112: 1 when the route mode is 16, else 0 (cleared by a settings reset)
    uint8_t reserved116[4];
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
GVM_RECORD_FIELD(gvm_route_request, route_mode, 104, int32_t);
GVM_RECORD_FIELD(gvm_route_request, fewest_tolls, 112, int32_t);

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
// The same fields as the settings pages name them: `render_option_flag` (0
// or 1) is the road-name mode; `full_map_redraw` (0 or 1: while set, every
// refresh of the main map and of the map browse screen redraws the whole
// map) is the follow-car field.
constexpr uint32_t GVM_DISPLAY_RENDER_OPTION = GVM_DISPLAY_ROAD_NAMES;
constexpr uint32_t GVM_DISPLAY_FULL_MAP_REDRAW = GVM_DISPLAY_FOLLOW_CAR;
inline uint32_t gvm_display_field(const gvm_display_settings& d, uint32_t shift) { return (d.fields >> shift) & 0xF; }
inline void gvm_display_set_field(gvm_display_settings& d, uint32_t shift, uint32_t value) {
    d.fields = (d.fields & ~(0xFu << shift)) | ((value & 0xFu) << shift);
}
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
// Fields the settings pages name inside the display settings word (offset
// 384) are 4-bit fields of it: `render_option_flag` is GVM_DISPLAY_RENDER_OPTION
// and `full_map_redraw` GVM_DISPLAY_FULL_MAP_REDRAW; their `poi_display_mode`
// is display.poi_mode (392).
#pragma pack(push, 1)
struct gvm_nav_state {
    uint8_t engine_words[120];
    uint32_t guidance_option_word;    // 120
    uint32_t guidance_flags;          // 124; its byte at 126 is 0x46 after start-up
    int16_t tts_voice;                // 128: 1 prompts by the synthesized voice, 0 recorded phrases
    uint8_t screen_words[6];          // 130
    gvm_route_request route_request;  // 136
    gvm_gps_fix gps_fix;              // 256
    gvm_car_state car;                // 304
    uint16_t route_option;            // 380: route mode 1, 2, 8 or 16 (GVM_ROUTE_OPTION_*)
    uint8_t r382[2];
    gvm_display_settings display;  // 384
    uint8_t simulation;            // 400: GVM_SIM_*
    uint8_t point_objects;         // 401: 1 draws the point-object layer
    uint16_t poi_category_count;   // 402: POI categories shown in POI mode 3
    uint32_t poi_categories[200];  // 404: their codes, ascending
    uint8_t further0[4];           // 1204
    uint8_t label_priority_count;  // 1208: classes the user ranks first
    uint8_t further1[3];           // 1209
    uint32_t label_priority[16];   // 1212: their class codes, highest first
    uint8_t further2[420];         // 1276
};
#pragma pack(pop)
static_assert(sizeof(gvm_nav_state) == 1696);
static_assert(offsetof(gvm_nav_state, guidance_flags) == 124);
GVM_RECORD_FIELD(gvm_nav_state, tts_voice, 128, int16_t);
static_assert(offsetof(gvm_nav_state, route_request) == 136);
static_assert(offsetof(gvm_nav_state, route_request) + offsetof(gvm_route_request, area_table_stored) == 148);
static_assert(offsetof(gvm_nav_state, route_request) + offsetof(gvm_route_request, route_mode) == 240);
static_assert(offsetof(gvm_nav_state, route_request) + offsetof(gvm_route_request, fewest_tolls) == 248);
static_assert(offsetof(gvm_nav_state, gps_fix) == 256);
static_assert(offsetof(gvm_nav_state, gps_fix) + offsetof(gvm_gps_fix, speed) == 272);
static_assert(offsetof(gvm_nav_state, gps_fix) + offsetof(gvm_gps_fix, satellites) == 278);
static_assert(offsetof(gvm_nav_state, gps_fix) + offsetof(gvm_gps_fix, flags) == 288);
static_assert(offsetof(gvm_nav_state, car) == 304);
static_assert(offsetof(gvm_nav_state, car) + offsetof(gvm_car_state, heading) == 322);
GVM_RECORD_FIELD(gvm_nav_state, route_option, 380, uint16_t);
static_assert(offsetof(gvm_nav_state, display) == 384);
static_assert(offsetof(gvm_nav_state, display) + offsetof(gvm_display_settings, poi_mode) == 392);
static_assert(offsetof(gvm_nav_state, display) + offsetof(gvm_display_settings, distance_unit) == 394);
static_assert(offsetof(gvm_nav_state, car) + offsetof(gvm_car_state, odometer_calibration) == 368);
GVM_RECORD_FIELD(gvm_nav_state, simulation, 400, uint8_t);
GVM_RECORD_FIELD(gvm_nav_state, point_objects, 401, uint8_t);
GVM_RECORD_FIELD(gvm_nav_state, poi_category_count, 402, uint16_t);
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
// Route point slots of the settings record: ten via slots (via 1 and via 2
// are routed, the others only cleared), then start, destination, and eleven
// avoid slots: the avoid point and ten avoided roads (set flag 2: x holds
// the parcel id and y the link index of the road's link).
constexpr size_t GVM_VIA_SLOTS = 10;
constexpr size_t GVM_AVOID_SLOTS = 11;
constexpr uint16_t GVM_SLOT_SET_POINT = 1;
constexpr uint16_t GVM_SLOT_SET_ROAD = 2;

// Destination history entry (52 bytes): the points earlier route
// calculations used, newest first.
#pragma pack(push, 1)
struct gvm_history_entry {
    uint32_t reserved;  // not written by the history
    int32_t x;          // map units
    int32_t y;
    char16_t name[19];  // UTF-16, at most 18 characters and a terminating 0
    uint8_t name_end;   // 0
    char kind;          // GVM_HISTORY_*
};
#pragma pack(pop)
static_assert(sizeof(gvm_history_entry) == 52);
GVM_RECORD_FIELD(gvm_history_entry, x, 4, int32_t);
GVM_RECORD_FIELD(gvm_history_entry, name_end, 50, uint8_t);
GVM_RECORD_FIELD(gvm_history_entry, kind, 51, char);
constexpr size_t GVM_HISTORY_ENTRIES = 100;
constexpr char GVM_HISTORY_START = 'S';
constexpr char GVM_HISTORY_VIA = 'P';
constexpr char GVM_HISTORY_DEST = 'G';

// The stored set-up record of a POI or crossing index search (36 bytes;
// the engine's own form is gvm_srch_query).
constexpr size_t GVM_SEARCH_QUERY_SIZE = 36;

// ---------------------------------------------------------------------------
// Settings record: 22020 bytes of user settings and persistent HMI state.
// Bytes not named here are kept as stored.  Dates are packed as
// year << 16 | month << 8 | day; 0 is no date, 0xFFFFFFFF never.
// Where the screens name a field two ways, the name of the page that edits
// it is used: offset 0 is also the guidance panels' facility-list switch.
#pragma pack(push, 1)
struct gvm_settings {
    uint8_t show_next_maneuvers;  // 0: symbols and distances of up to three coming maneuvers; 1 at start-up and reset
    uint8_t r1[3];
    uint8_t cursor_distance_line;  // 4: a line from the car to the map cursor (start value: field 47)
    uint8_t r5;
    uint8_t gps_signal_voice;  // 6: announce the first fix (display option 9)
    uint8_t auto_day_night;    // 7
    uint8_t r8;
    uint8_t byte9;     // 9: 1 at start-up
    uint8_t portrait;  // 10: 1 portrait wanted
    uint8_t r11;
    uint8_t nearby_search_range;  // 12: 0..5: 500 m, 1 km, 2 km, 5 km, 10 km, 20 km
    uint8_t user_point_alert;     // 13: 1 nearby user points are announced
    uint8_t r14[2];
    uint8_t night_mode;  // 16: 0 day, 1 night
    uint8_t r17[2];
    uint8_t mute;  // 19: 1 sound off
    uint8_t r20[2];
    int16_t history_count;  // 22: destination history entries, 0..100
    uint8_t r24[2];
    uint16_t script;  // 26: GVM_SCRIPT_*
    uint8_t r28[4];
    uint16_t overspeed_all_off;  // 32: display option 8
    uint8_t r34[2];
    uint16_t overspeed_off_low;         // 36: no alert on road kinds 7 to 15
    uint16_t overspeed_off_high;        // 38: no alert on road kinds 0 to 2 and outside 3 to 15
    uint16_t overspeed_off_mid;         // 40: no alert on road kinds 3 to 6
    int16_t overspeed_limit_low;        // 42: km/h
    int16_t overspeed_limit_high;       // 44
    int16_t overspeed_limit_mid;        // 46
    int16_t sim_interval;               // 48: ms
    uint16_t fix_status;                // 50: GVM_GPS_STATUS_* (gps_fix.h)
    uint16_t via_count;                 // 52
    uint16_t avoid_count;               // 54: counts the avoid point slot too
    uint16_t map_changed;               // 56: 1 asks the map screens to redraw the whole map
    int16_t user_point_alert_distance;  // 58: metres; the alert looks 33 times this far (map units)
    uint16_t road_name_district;        // 60: the road name line shows "%s(%s)" with the district
    uint16_t search_city_follows_car;   // 62: the name search takes the district at the car
    uint16_t skin;                      // 64: 1..3
    uint16_t map_style;                 // 66: style pack 0..2
    uint16_t ask_route_mode;            // 68: 1 the route mode screen comes before planning
    int16_t tts_dialect;                // 70: 0..3
    uint16_t cfg48;                     // 72
    uint16_t camera_alert;              // 74: 1 cameras and speed limits are announced
    uint16_t junction_photo_option;     // 76: with 78 at 0 the junction photograph is offered
    uint16_t junction_partner_option;   // 78: 1 no junction photograph; read by the automatic zoom
    uint16_t auto_zoom_at_maneuvers;    // 80
    uint16_t show_route_overview;       // 82: the route result screen follows a calculation
    uint32_t ask_resume_navigation;     // 84: the main map asks to resume the last route
    uint32_t keyboard_start_option;     // 88: low 16 bits the keyboard's visibility; 1 lets the name-search hint show
    uint32_t cfg46;                     // 92
    uint32_t search_city;               // 96: 10000 unset
    uint8_t r100[4];
    uint32_t name_search_hint;  // 104: 1 the hint screen opens over the name search
    uint32_t saved_heading;     // 108
    int32_t saved_x;            // 112
    int32_t saved_y;            // 116
    uint8_t r120[8];
    int32_t volume;               // 128: 0..65535
    uint16_t day_start_hour;      // 132
    uint16_t day_start_minute;    // 134
    uint16_t night_start_hour;    // 136
    uint16_t night_start_minute;  // 138
    int32_t map_centre_x;         // 140: the map cursor
    int32_t map_centre_y;         // 144
    int16_t scale_level;          // 148
    uint16_t view_mode;           // 150: GVM_VIEW_MODE_*
    uint32_t name_input_method;   // 152: the name input's own input method (0..3; another value reads as 1)
    uint8_t r156[8];
    gvm_route_point_slot via[GVM_VIA_SLOTS];         // 164
    gvm_route_point_slot start;                      // 684
    gvm_route_point_slot dest;                       // 736
    gvm_route_point_slot avoid[GVM_AVOID_SLOTS];     // 788: the avoid point, then ten avoided roads
    uint8_t search_query[GVM_SEARCH_QUERY_SIZE];     // 1360
    gvm_history_entry history[GVM_HISTORY_ENTRIES];  // 1396: entry 0 first
    uint8_t r6596[21028 - 6596];
    uint8_t settings_text[21068 - 21028];  // 21028
    uint16_t route_present;                // 21068: a stored route follows the records in the file
    uint16_t demo_drive_repeat;            // 21070: the demonstration drive starts over at the end
    int32_t poi_copy_count;                // 21072: POI categories of the settings' copy
    uint32_t poi_copy_has_1210;            // 21076
    uint32_t poi_copy_codes[200];          // 21080: their codes, ascending
    uint32_t display_preset;               // 21880: 1..3
    char option_string[40];                // 21884: '0' or '1' each
    int32_t prompt_distance_km;            // 21924: 2, 5 or 10 (guidance option 1)
    uint32_t last_map_patch;               // 21928: newest map patch seen
    uint32_t last_gps_date;                // 21932: of the last RMC that carried one
    uint32_t reminder_date;                // 21936: the start-up reminder shows from this date on
    uint8_t transition_effects;            // 21940: 3D screen transitions on
    uint8_t r21941[22020 - 21941];
};
#pragma pack(pop)
static_assert(sizeof(gvm_settings) == 22020);
GVM_RECORD_FIELD(gvm_settings, show_next_maneuvers, 0, uint8_t);
GVM_RECORD_FIELD(gvm_settings, cursor_distance_line, 4, uint8_t);
GVM_RECORD_FIELD(gvm_settings, gps_signal_voice, 6, uint8_t);
GVM_RECORD_FIELD(gvm_settings, auto_day_night, 7, uint8_t);
GVM_RECORD_FIELD(gvm_settings, byte9, 9, uint8_t);
GVM_RECORD_FIELD(gvm_settings, portrait, 10, uint8_t);
GVM_RECORD_FIELD(gvm_settings, nearby_search_range, 12, uint8_t);
GVM_RECORD_FIELD(gvm_settings, user_point_alert, 13, uint8_t);
GVM_RECORD_FIELD(gvm_settings, night_mode, 16, uint8_t);
GVM_RECORD_FIELD(gvm_settings, mute, 19, uint8_t);
GVM_RECORD_FIELD(gvm_settings, history_count, 22, int16_t);
GVM_RECORD_FIELD(gvm_settings, script, 26, uint16_t);
GVM_RECORD_FIELD(gvm_settings, overspeed_all_off, 32, uint16_t);
GVM_RECORD_FIELD(gvm_settings, overspeed_off_low, 36, uint16_t);
GVM_RECORD_FIELD(gvm_settings, overspeed_off_high, 38, uint16_t);
GVM_RECORD_FIELD(gvm_settings, overspeed_off_mid, 40, uint16_t);
GVM_RECORD_FIELD(gvm_settings, overspeed_limit_low, 42, int16_t);
GVM_RECORD_FIELD(gvm_settings, overspeed_limit_high, 44, int16_t);
GVM_RECORD_FIELD(gvm_settings, overspeed_limit_mid, 46, int16_t);
GVM_RECORD_FIELD(gvm_settings, sim_interval, 48, int16_t);
GVM_RECORD_FIELD(gvm_settings, fix_status, 50, uint16_t);
GVM_RECORD_FIELD(gvm_settings, via_count, 52, uint16_t);
GVM_RECORD_FIELD(gvm_settings, avoid_count, 54, uint16_t);
GVM_RECORD_FIELD(gvm_settings, map_changed, 56, uint16_t);
GVM_RECORD_FIELD(gvm_settings, user_point_alert_distance, 58, int16_t);
GVM_RECORD_FIELD(gvm_settings, road_name_district, 60, uint16_t);
GVM_RECORD_FIELD(gvm_settings, search_city_follows_car, 62, uint16_t);
GVM_RECORD_FIELD(gvm_settings, skin, 64, uint16_t);
GVM_RECORD_FIELD(gvm_settings, map_style, 66, uint16_t);
GVM_RECORD_FIELD(gvm_settings, ask_route_mode, 68, uint16_t);
GVM_RECORD_FIELD(gvm_settings, tts_dialect, 70, int16_t);
GVM_RECORD_FIELD(gvm_settings, cfg48, 72, uint16_t);
GVM_RECORD_FIELD(gvm_settings, camera_alert, 74, uint16_t);
GVM_RECORD_FIELD(gvm_settings, junction_photo_option, 76, uint16_t);
GVM_RECORD_FIELD(gvm_settings, junction_partner_option, 78, uint16_t);
GVM_RECORD_FIELD(gvm_settings, auto_zoom_at_maneuvers, 80, uint16_t);
GVM_RECORD_FIELD(gvm_settings, show_route_overview, 82, uint16_t);
GVM_RECORD_FIELD(gvm_settings, ask_resume_navigation, 84, uint32_t);
GVM_RECORD_FIELD(gvm_settings, keyboard_start_option, 88, uint32_t);
GVM_RECORD_FIELD(gvm_settings, cfg46, 92, uint32_t);
GVM_RECORD_FIELD(gvm_settings, search_city, 96, uint32_t);
GVM_RECORD_FIELD(gvm_settings, name_search_hint, 104, uint32_t);
GVM_RECORD_FIELD(gvm_settings, saved_heading, 108, uint32_t);
GVM_RECORD_FIELD(gvm_settings, saved_x, 112, int32_t);
GVM_RECORD_FIELD(gvm_settings, saved_y, 116, int32_t);
GVM_RECORD_FIELD(gvm_settings, volume, 128, int32_t);
GVM_RECORD_FIELD(gvm_settings, day_start_hour, 132, uint16_t);
GVM_RECORD_FIELD(gvm_settings, day_start_minute, 134, uint16_t);
GVM_RECORD_FIELD(gvm_settings, night_start_hour, 136, uint16_t);
GVM_RECORD_FIELD(gvm_settings, night_start_minute, 138, uint16_t);
GVM_RECORD_FIELD(gvm_settings, map_centre_x, 140, int32_t);
GVM_RECORD_FIELD(gvm_settings, map_centre_y, 144, int32_t);
GVM_RECORD_FIELD(gvm_settings, scale_level, 148, int16_t);
GVM_RECORD_FIELD(gvm_settings, view_mode, 150, uint16_t);
GVM_RECORD_FIELD(gvm_settings, name_input_method, 152, uint32_t);
static_assert(offsetof(gvm_settings, via) == 164);
static_assert(offsetof(gvm_settings, via) + sizeof(gvm_route_point_slot) == 216);
static_assert(offsetof(gvm_settings, start) == 684);
static_assert(offsetof(gvm_settings, dest) == 736);
static_assert(offsetof(gvm_settings, avoid) == 788);
static_assert(offsetof(gvm_settings, avoid) + sizeof(gvm_route_point_slot) == 840);
static_assert(offsetof(gvm_settings, search_query) == 1360);
static_assert(offsetof(gvm_settings, history) == 1396);
static_assert(offsetof(gvm_settings, settings_text) == 21028);
GVM_RECORD_FIELD(gvm_settings, route_present, 21068, uint16_t);
GVM_RECORD_FIELD(gvm_settings, demo_drive_repeat, 21070, uint16_t);
GVM_RECORD_FIELD(gvm_settings, poi_copy_count, 21072, int32_t);
GVM_RECORD_FIELD(gvm_settings, poi_copy_has_1210, 21076, uint32_t);
static_assert(offsetof(gvm_settings, poi_copy_codes) == 21080);
GVM_RECORD_FIELD(gvm_settings, display_preset, 21880, uint32_t);
static_assert(offsetof(gvm_settings, option_string) == 21884 && sizeof(gvm_settings::option_string) == 40);
GVM_RECORD_FIELD(gvm_settings, prompt_distance_km, 21924, int32_t);
GVM_RECORD_FIELD(gvm_settings, last_map_patch, 21928, uint32_t);
GVM_RECORD_FIELD(gvm_settings, last_gps_date, 21932, uint32_t);
GVM_RECORD_FIELD(gvm_settings, reminder_date, 21936, uint32_t);
GVM_RECORD_FIELD(gvm_settings, transition_effects, 21940, uint8_t);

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
    // The map data's service-pack number: 0 in this system, whose data sets
    // carry none (start-up sets it; tests set others).
    uint32_t map_service_pack;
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
