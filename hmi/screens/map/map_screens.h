#pragma once
// Services of the map and route screens that the shell calls.
#include <atomic>
#include <cstdint>

#include "hmi/screens/map/main_map.h"
#include "hmi/screens/map/map_buttons.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_pan.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_scale.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/map/extras/plugin_points.h"
#include "hmi/screens/map/extras/road_choice.h"
#include "hmi/toolkit/skins/skin_loaders.h"  // gvm_hmi_is_portrait

struct gvm_input_event;
struct gvm_sys_polled_event;
using gvm_polled_event = gvm_sys_polled_event;
struct gvm_md_view_args;
struct gvm_view_record;
struct gvm_app_context;
struct gvm_hmi_display_values;
struct gvm_md_screen_view;

// The map's volume and zoom bars: shown, and the tick of their last touch
// (0 none).
struct gvm_map_bars {
    uint16_t volume_shown;
    uint16_t zoom_shown;
    uint32_t volume_time;
    uint32_t zoom_time;
};
gvm_map_bars& gvm_hmi_map_bars();
// The demonstration drive's browse flag: 1 while the drive is paused for
// browsing the map by hand (its worker reads it).
std::atomic<uint16_t>& gvm_hmi_map_browse_word();
uint16_t& gvm_hmi_simulated_receiver_word();
uint32_t& gvm_hmi_replay_interpolation_counter();
// 1 while a safety-camera warning is current (the voice output's gate reads
// it).
uint16_t& gvm_hmi_camera_ahead_word();

// Plans the route to the settings record's destination: the screen to show.
int32_t gvm_hmi_plan_route(int32_t from, int32_t param);
// 1 while a map preview has a chosen point; the count of POIs found at the
// map cursor.
uint16_t& gvm_hmi_map_preview_point_set();
int32_t& gvm_hmi_cursor_poi_count();
// The name of a map point into name (20 units, zero-ended): the nearest
// road unless a named place lies nearer; 0 when the named-place search ran,
// 1 when it failed (then the road's name, else "...附近").
int32_t gvm_hmi_point_to_name(int32_t x, int32_t y, char16_t* name);
void gvm_hmi_point_map_enter_from(int32_t from, int32_t param);
void gvm_hmi_route_detail_enter_from(int32_t from, int32_t param);
void gvm_hmi_route_detail_free();
void gvm_hmi_clear_map_return_words();
// Back to the main map from `current`: the map's return words and the
// route detail are cleared first.
int32_t gvm_hmi_return_to_map(int32_t current);
// Whether the current screen redraws on every position fix.
int gvm_hmi_redraws_on_fix();
// What the position-fix handler asks of the map screens besides the
// re-route phrase and the overspeed limit (map_pan.h, map_cursor.h): the
// road-choice prompt 760082 (extras/road_choice.h), the warning while a
// history track is followed.
void gvm_hmi_track_off_warning();
// Called after the map of a preview is drawn; nothing to add yet.
void gvm_hmi_map_overlay_stub(int surface);
// 0 while the name search keeps its text field undrawn (its redraw flag
// clear); otherwise clears the flag and gives 1.
int gvm_hmi_edit_reset_wanted();
void gvm_hmi_clear_location_caches();
void gvm_hmi_stop_demo_drive();
void gvm_hmi_stop_track_replay();
int gvm_hmi_next_replay_point(int step, int interpolate, int32_t* x, int32_t* y, int32_t* aux);
void gvm_hmi_replay_position(int32_t* x, int32_t* y);
int gvm_hmi_demo_speed();
int gvm_hmi_demo_step_advance();
void gvm_hmi_reset_facility_focus();
// What the common keys ask of the map screens besides the zoom and the
// bars (map_buttons.h) and the pan (map_pan.h): the map browse screen's
// hold flag (the browse flag: the main-menu, back-to-map and name-search
// keys do nothing while it is set) and the zoom key mode.
std::atomic<uint16_t>& gvm_hmi_map_browse_hold_flag();
int gvm_hmi_map_browse_held();
uint16_t& gvm_hmi_zoom_key_mode();
int gvm_hmi_zoom_key_mode_value();

// Callbacks that start-up installs in the map view and guidance.
int gvm_hmi_draw_event_icon(int surface, int type, int x, int y, int level);
int gvm_hmi_draw_traffic_hook(int16_t surface, const gvm_view_record* view, int32_t layer);
int gvm_hmi_view_hook_stub(void* feature, int cls, int x, int y);
// Opens the map browse screen 650500 as the demonstration drive of the
// current route, from `caller` (the parameter is not used).
void gvm_hmi_map_browse_enter_from(int32_t caller, int32_t param);
// The road label of a link for spoken names (guidance option 302): its route
// number joined with its name, into out (capacity units, terminated).
int gvm_hmi_road_label_text(uint32_t parcel, int32_t link, char16_t* out, int32_t capacity);
// The name of a route point (65535 the start, the route's last leg the
// destination, any other index the via point after that leg) into buffer
// (size bytes, UTF-16, terminated); -1 when there is none.
int32_t gvm_hmi_get_route_point_name(int32_t index, void* buffer, int32_t size);

// What the 3D side reads of the map screens besides the map window
// (map_window.h): the four display values (the configuration may overwrite
// them) and the sky band over the perspective map.
gvm_hmi_display_values* gvm_hmi_display_values_record();
