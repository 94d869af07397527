#pragma once
// The point map 660001 (the map browsed away from the car, acting on the
// map cursor) and the maneuver map 660010 (one step of the route detail
// list on the map, stepping to the previous or next one), both map
// previews (map_preview.h).
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"

struct gvm_input_event;

// Point map buttons (the common map buttons from 0, the view buttons from 20).
enum : int {
    GVM_POINT_MAP_COMMON = 0,
    GVM_POINT_MAP_MENU = 9,
    GVM_POINT_MAP_NAME_SEARCH = 10,
    GVM_POINT_MAP_NEARBY = 11,
    GVM_POINT_MAP_ROUTE_OPTIONS = 12,
    GVM_POINT_MAP_TOOL_BAR = 13,
    GVM_POINT_MAP_BACK = 14,
    GVM_POINT_MAP_NAVIGATE = 15,
    GVM_POINT_MAP_START = 16,
    GVM_POINT_MAP_SAVE = 17,
    GVM_POINT_MAP_VIA = 18,
    GVM_POINT_MAP_AVOID = 19,
    GVM_POINT_MAP_VIEW = 20,
    GVM_POINT_MAP_BUTTONS = 26,
};

// Maneuver map buttons (the common map buttons from 11, the view buttons
// from 20).
enum : int {
    GVM_MANEUVER_PREVIOUS = 0,
    GVM_MANEUVER_NEXT = 1,
    GVM_MANEUVER_TOOL_BAR = 2,
    GVM_MANEUVER_ROUTE_OPTIONS = 3,
    GVM_MANEUVER_MAIN_MAP = 4,
    GVM_MANEUVER_BACK = 5,
    GVM_MANEUVER_NAVIGATE = 6,
    GVM_MANEUVER_START = 7,
    GVM_MANEUVER_SAVE = 8,
    GVM_MANEUVER_VIA = 9,
    GVM_MANEUVER_AVOID = 10,
    GVM_MANEUVER_COMMON = 11,
    GVM_MANEUVER_VIEW = 20,
    GVM_MANEUVER_BUTTONS = 26,
};

// 660001 (the caller and the map return words are also declared in
// map_parts.h and map_screens.h).
void gvm_hmi_point_map_enter_from(int32_t from, int32_t param);
void gvm_hmi_point_map_enter();
void gvm_hmi_point_map_resume(int32_t caller);
void gvm_hmi_point_map_draw(const gvm_screen* record);
int32_t gvm_hmi_point_map_input(gvm_input_event* ev);
int gvm_hmi_point_map_layout();
int32_t gvm_hmi_point_map_action(int index);
// Clears the via and avoid points, puts the destination at the map cursor
// (the start at the car when needed) and keeps the start as the route-start
// copy.
void gvm_hmi_prepare_route_from_car();

// 660010.
void gvm_hmi_maneuver_map_enter_from(int32_t caller, int32_t param);
void gvm_hmi_maneuver_map_enter();
void gvm_hmi_maneuver_map_resume(int32_t caller);
void gvm_hmi_maneuver_map_draw(const gvm_screen* record);
int32_t gvm_hmi_maneuver_map_input(gvm_input_event* ev);
int gvm_hmi_maneuver_map_layout();
int32_t gvm_hmi_maneuver_map_action(int index);
// The destination for a route from the car: the maneuver's point and text,
// or the cursor when it was moved off the step.
void gvm_hmi_set_destination_at_maneuver();

// The map previews' "set as start": the map cursor becomes the start and
// the car's position, named `name` (null: the map's name of the point);
// the recalculation question follows.
int32_t gvm_hmi_set_start_at_cursor(const char16_t* name = nullptr);

struct gvm_point_map_view {
    int32_t caller;
    int32_t param;
    int focus;
    int16_t tool_bar_shown;
    int32_t route_result_return;
    int16_t overview;
};
gvm_point_map_view gvm_hmi_point_map_view();

struct gvm_maneuver_map_view {
    int32_t caller;
    int32_t param;
    int focus;
    int16_t tool_bar_shown;
};
gvm_maneuver_map_view gvm_hmi_maneuver_map_view();

inline constexpr gvm_screen GVM_POINT_MAP_SCREEN_RECORDS[] = {
    gvm_hmi_screen_record(660001, gvm_hmi_point_map_draw, gvm_hmi_point_map_input, gvm_hmi_point_map_enter,
                          gvm_hmi_point_map_enter_from, gvm_hmi_point_map_resume, [] { gvm_hmi_point_map_layout(); }),
    gvm_hmi_screen_record(660010, gvm_hmi_maneuver_map_draw, gvm_hmi_maneuver_map_input, gvm_hmi_maneuver_map_enter,
                          gvm_hmi_maneuver_map_enter_from, gvm_hmi_maneuver_map_resume,
                          [] { gvm_hmi_maneuver_map_layout(); }),
};
