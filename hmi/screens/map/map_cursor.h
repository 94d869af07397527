#pragma once
// Small services the map screens share: the pen test for the bare map,
// the POIs at the map cursor, the search city and its label, the idle
// return to the main map, the over-speed limit of the current road, the
// map data checks and the search query's defaults.
#include <cstdint>

#include "engine/mapdb/search/poi_index.h"

// A search city not set yet reads as this code.
constexpr uint32_t GVM_DEFAULT_SEARCH_CITY = 10000;
// Two map points this close in x and in y are the same point.
constexpr int32_t GVM_SAME_POINT_UNITS = 1500;
// The idle return: this long without input while faster than this.
constexpr uint32_t GVM_IDLE_RETURN_MS = 60000;
constexpr double GVM_IDLE_RETURN_SPEED_MS = 15.0;
// No POIs are looked up above this scale level.
constexpr int GVM_POI_LOOKUP_LEVELS = 4;
constexpr int GVM_POI_RESULTS = 200;
// The search query record: its size and fields.
constexpr int GVM_SEARCH_QUERY_BYTES = 36;

// 1 when the screen point is on the bare map, 0 on a panel or button area.
int gvm_hmi_is_bare_map_point(int x, int y);
int gvm_hmi_is_same_point(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The POIs of the shown categories at a map point (0 when none are shown);
// the first becomes the balloon's POI.
int32_t gvm_hmi_find_pois_at_point(int32_t x, int32_t y);
int32_t gvm_hmi_find_pois_at_cursor();
int16_t gvm_hmi_pois_at_cursor_count();
// Forgets them (a preview opens on a new point).
void gvm_hmi_clear_pois_at_cursor();
// The balloon's POI record (a search result), 96 bytes.
const uint8_t* gvm_hmi_balloon_poi();
// 1 when the point is in the POI balloon and a POI is known at the cursor.
int gvm_hmi_hit_poi_balloon(int x, int y);
// The balloon of that POI (one or several at the cursor) and its name in
// the road-name box; nothing in the perspective view or without a name.
void gvm_hmi_draw_poi_balloon(gvm_srch_result poi);

// The speed-camera approach bar of the car-following map screens: the
// camera's icon and how much of its warning window the car has driven
// (the map refresh draws it, the pan loops and the demonstration's stop
// reset it); whether the bar is up.
void gvm_hmi_reset_camera_bar();
void gvm_hmi_draw_camera_bar();
int gvm_hmi_camera_bar_shown();
// The bar's icon for a camera (type, speed limit km/h) on a road of the
// class: its index among the icons, or a camera not shown at all, or shown
// without an icon; how many of `count` segments a window `window` metres
// long fills when the nearest the car came is `smallest` metres.
constexpr int GVM_CAMERA_BAR_HIDDEN = -2;
constexpr int GVM_CAMERA_BAR_NO_ICON = -1;
int gvm_hmi_camera_bar_icon(uint32_t type, int32_t limit, int road_class);
int gvm_hmi_camera_bar_filled(int32_t smallest, double window, int count);

uint32_t gvm_hmi_get_search_city();
const char16_t* gvm_hmi_get_search_city_label();
// The label cut to `limit` characters: ".." and its last limit - 1.
const char16_t* gvm_hmi_format_search_city_label(int limit);
void gvm_hmi_init_search_options(uint8_t* record);

void gvm_hmi_mark_user_activity();
void gvm_hmi_clear_user_activity();
int gvm_hmi_idle_return_to_map_due();

// 0 (kinds 0..2 and 16 up), 1 (kinds 3..6), 2 (kinds 7..15) for the car's
// road; its limit (km/h) and whether the warning is on.
int gvm_hmi_current_road_class();
void gvm_hmi_get_overspeed_limit(int32_t* limit, int32_t* enabled);

int gvm_hmi_map_data_is_listed();
// Bytes 0..2 and 7..10 of the data set's name into out (7 bytes, no
// terminator); non-zero when written.
int gvm_hmi_get_map_data_version(char* out);
