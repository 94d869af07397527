#pragma once
// What the map window, the common map buttons and the bars call of the
// other map screens' parts, as those parts give it.  Until a part is built
// the map room's seam (map_screens_seam.cpp) answers with the least its
// callers live with and notes the call.
#include <cstdint>

#include "engine/base/records/types.h"

// Guidance and status panels: the volume bar over the map, the facility
// list's one-shot flag (the next map window shifts its car point), the
// traffic ticker's hot rectangle (an empty one never matches), the GPS
// button's refresh.
void gvm_hmi_draw_volume_bar();
uint16_t& gvm_hmi_facility_list_shown();
gvm_rect& gvm_hmi_ticker_hot_rect();

// Junction panel: 1 when a panel is due (its width set), the approach flag.
int gvm_hmi_prepare_junction_panel(int* approach);
int16_t& gvm_hmi_junction_panel_width();

// Junction panel over the map (1 when drawn); guidance panels, the next
// maneuver's panel and the traffic ticker over the map.
int gvm_hmi_draw_junction_panel(int32_t car_x, int32_t car_y, int enable, int approach);
void gvm_hmi_draw_guidance_panels(int unused1, int unused2, int list_flag);
// 3 (nothing drawn) when either argument is non-zero, else 0.
int gvm_hmi_draw_maneuver_panel(int hide, int hide_byte = 0);
// The GPS clock the guidance panels draw (the demonstration drive's room).
void gvm_hmi_draw_gps_clock();
void gvm_hmi_draw_traffic_ticker(int unused1, int suppress, int unused2, int unused3);

// Gestures: the stroke capture from a pen-down on the main map (it makes
// 660001 or 881111 current when it recognised a long press or a stroke),
// the gesture screen 881111: extras/gestures.h.

// Search-result preview 660400: its tool bar shown.
int gvm_hmi_result_map_tool_bar_shown();

// List-item preview: the current map preview point (its category the
// first word of a search result, 0 when the opener has none; its distance
// the result's), the preview item count and index (-1 no item) that every
// opener sets, and the preview 660300 itself.
struct gvm_map_preview_point {
    int32_t x;
    int32_t y;
    char16_t name[40];
    uint32_t category;
    uint32_t distance;
};
gvm_map_preview_point& gvm_hmi_map_preview_point();
int16_t& gvm_hmi_preview_item_count();
int16_t& gvm_hmi_preview_item_index();
void gvm_hmi_list_item_map_enter_from(int32_t from, int32_t param);
// Point map: the screen that opened the point map 660001.
int32_t gvm_hmi_point_map_get_caller();
// List-item and search-result previews: start and destination prepared for
// a route from the car to the item shown (the route-mode choice calls them
// for its callers 660300, 670300, 670100 and 660400, 661400, 660800).
void gvm_hmi_list_preview_prepare_route();
void gvm_hmi_result_preview_prepare_route();

// Sound settings: the volume knob dragged until the pen is up.
void gvm_hmi_volume_drag(struct gvm_input_event* ev, int bottom, int top, uint32_t* volume);

// Map rotation 300680 (its opener, the view options kept for the
// demonstration pages put back): extras/map_extras.h.
#include "hmi/screens/map/extras/map_extras.h"
