#pragma once
// The map scale of a level, the centre and scale at which the planned route
// fits the screen, and the road under the map cursor: whether it lies on the
// route, its highlight, and which of a map preview's via and avoid buttons
// are usable for it.
#include <cstdint>

#include "engine/base/records/app_records.h"

struct gvm_button;

// The scale of level 0..12 from the flat or the perspective table plus the
// automatic zoom's offset; 0 for another level.
int32_t gvm_hmi_scale_of_level(int32_t level, int32_t perspective);
// Puts the scales of the current view mode into the context.
void gvm_hmi_init_view_step_table();
// The centre and scale at which the route fits the screen: 1, or 0 with
// nothing to fit.
int32_t gvm_hmi_fit_route_view(int32_t* centre_x, int32_t* centre_y, int32_t* scale);

// The road under the map cursor, as an avoid record (levels 1, 2, 4, 5).
gvm_link_penalty& gvm_hmi_cursor_road();
void gvm_hmi_clear_cursor_road();
// 0 no road or a road off the route, 1 a road on the route, 2 no route, 3
// scale level 4 or more.
constexpr int GVM_CURSOR_ROAD_OFF_ROUTE = 0;
constexpr int GVM_CURSOR_ROAD_ON_ROUTE = 1;
constexpr int GVM_CURSOR_ROAD_NO_ROUTE = 2;
constexpr int GVM_CURSOR_ROAD_COARSE = 3;
int gvm_hmi_cursor_road_state();
void gvm_hmi_draw_cursor_road(int32_t x, int32_t y, int32_t unused1, int32_t unused2);
// The via and avoid buttons of a map preview for the cursor road.
void gvm_hmi_update_via_avoid_buttons(gvm_button* buttons, int via, int avoid, int enable);
