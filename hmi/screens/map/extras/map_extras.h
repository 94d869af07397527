#pragma once
// The map screens' extras: the map rotation screen 300680, the road-choice
// prompt 760082, the plug-in points drawn over the map, and the pen gestures
// of the main map with the gesture screen 881111.
#include <cstdint>

#include "hmi/screens/map/extras/gestures.h"
#include "hmi/screens/map/extras/road_choice.h"
#include "hmi/toolkit/screens/screens.h"

struct gvm_input_event;
struct gvm_view_record;
struct gvm_rect;
struct gvm_screen_rect_record;

constexpr int32_t GVM_SCREEN_ROAD_CHOICE = 760082;

// --- Map rotation 300680 ----------------------------------------------------
// Opens the rotation: direction 0 turns the view one way by the configured
// step per tick, any other direction the other way.  The opener returns
// 300680.
void gvm_hmi_rotate_screen_enter_from(int32_t from, int32_t direction);
void gvm_hmi_rotate_screen_enter();
void gvm_hmi_rotate_screen_resume(int32_t caller);
void gvm_hmi_rotate_screen_draw(const gvm_screen* record);
int32_t gvm_hmi_rotate_screen_input(gvm_input_event* ev);
void gvm_hmi_rotate_screen_layout();
// The view mode and scale level a demonstration page wants back when the
// rotation it opened ends (-1 each: nothing pending), and putting them back.
void gvm_hmi_set_pending_rotation_view(int16_t view_mode, int16_t scale_level);
void gvm_hmi_restore_pending_rotation_view();
// For tests: the caller, the step per tick and the pending view.
struct gvm_rotation_view {
    int32_t caller;
    int32_t step;
    int16_t pending_view_mode;
    int16_t pending_scale_level;
};
gvm_rotation_view gvm_hmi_rotation_view();

// The screen records of this room.
inline constexpr gvm_screen GVM_MAP_EXTRA_SCREEN_RECORDS[] = {
    gvm_hmi_screen_record(GVM_SCREEN_MAP_ROTATION, gvm_hmi_rotate_screen_draw, gvm_hmi_rotate_screen_input,
                          gvm_hmi_rotate_screen_enter, gvm_hmi_rotate_screen_enter_from, gvm_hmi_rotate_screen_resume,
                          gvm_hmi_rotate_screen_layout),
    gvm_hmi_screen_record(GVM_SCREEN_GESTURE, gvm_hmi_gesture_screen_draw, gvm_hmi_gesture_screen_input,
                          gvm_hmi_gesture_screen_enter, gvm_hmi_gesture_screen_enter_from,
                          gvm_hmi_gesture_screen_resume, nullptr),
    gvm_hmi_screen_record(GVM_SCREEN_ROAD_CHOICE, gvm_hmi_road_choice_draw, gvm_hmi_road_choice_input,
                          gvm_hmi_road_choice_enter, gvm_hmi_road_choice_enter_from, gvm_hmi_road_choice_resume,
                          gvm_hmi_road_choice_layout),
};
