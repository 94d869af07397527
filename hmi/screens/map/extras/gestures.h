#pragma once
// Pen gestures on the main map: the stroke the pen draws from a pen-down on
// the bare map, its capture in a nested input loop, the recogniser that
// turns it into a gesture code, and what the gesture screen 881111 does
// with the code.
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"

// Gesture codes.
enum : int32_t {
    GVM_GESTURE_TOO_SMALL = -1,
    GVM_GESTURE_UNKNOWN = 0,
    GVM_GESTURE_HOME = 100,          // circle, counter-clockwise on the screen
    GVM_GESTURE_OFFICE = 101,        // circle, clockwise
    GVM_GESTURE_RETURN_TRIP = 102,   // check mark
    GVM_GESTURE_VOLUME_UP = 103,     // right
    GVM_GESTURE_ZOOM_OUT = 104,      // down
    GVM_GESTURE_VOLUME_DOWN = 105,   // left
    GVM_GESTURE_ZOOM_IN = 106,       // up
};

// How long a still pen is a tap, how far it moves before a stroke begins,
// and how long a stroke may last with the release-with-press switch.
constexpr uint32_t GVM_GESTURE_HOLD_MS = 400;
constexpr int32_t GVM_GESTURE_DRAG_PX = 20;
constexpr uint32_t GVM_GESTURE_TIMED_END_MS = 2000;
// The shortest chord a gesture needs, the smallest side of a circle.
constexpr int32_t GVM_GESTURE_MIN_CHORD = 70;
constexpr int32_t GVM_GESTURE_MIN_CIRCLE = 60;

// The stroke buffer the main map starts and the capture fills.
constexpr int GVM_STROKE_POINTS = 1025;
struct gvm_stroke_point {
    int32_t x;
    int32_t y;
};
struct gvm_stroke {
    gvm_stroke_point points[GVM_STROKE_POINTS];
    int16_t count;
    uint32_t pen_down_ms;
};
gvm_stroke& gvm_hmi_stroke();
// A new stroke at the pen-down point, timed from now.
void gvm_hmi_gesture_start_stroke(int32_t x, int32_t y);
// Appends a point when there is room and it differs from the last one.
void gvm_hmi_gesture_add_point(int32_t x, int32_t y);

// The recogniser object for the main window (null when it could not be
// made), created at start-up and destroyed at shutdown.
void gvm_hmi_gesture_create(void* window);
void gvm_hmi_gesture_destroy();
int gvm_hmi_gesture_exists();

// The stroke capture from the pen-down: a nested loop reading the pen until
// the release, which it dispatches; on the main map a still pen held past
// 400 ms makes the point map 660001 current and a move of 20 pixels the
// gesture screen 881111.  Returns 1.
int gvm_hmi_gesture_capture();
// 1 when some stroke point lies 20 pixels or more from the first in x or y.
int gvm_hmi_gesture_is_drag();
// The gesture code of the stroke.
int32_t gvm_hmi_gesture_recognise();
// The direction of k points by a least-squares line (degrees, 0 right, 90
// down, 180 left, 270 up; -1 for fewer than 2 points).
int32_t gvm_hmi_gesture_direction(const gvm_stroke_point* points, int32_t k);

// The gesture screen 881111.
void gvm_hmi_gesture_screen_enter_from(int32_t caller, int32_t param);
void gvm_hmi_gesture_screen_enter();
void gvm_hmi_gesture_screen_resume(int32_t caller);
void gvm_hmi_gesture_screen_draw(const gvm_screen* record);
int32_t gvm_hmi_gesture_screen_input(gvm_input_event* ev);
// The gesture just drawn carried out (recognised, its action done, its
// text chosen), and a pending route gesture run from the main map: the
// next screen (650100 when none is pending).
void gvm_hmi_gesture_carry_out();
int32_t gvm_hmi_gesture_run_route();

// For tests: the last code, the pending route flag, the item the gesture
// chose to say (its text, or the alert sound) and what was handed to the
// sound output after the stroke (its text, null none; the alert sound).
struct gvm_gesture_view {
    int32_t code;
    int32_t pending;
    const char16_t* spoken;
    bool clip;
    const char16_t* said;
    bool alerted;
};
gvm_gesture_view gvm_hmi_gesture_view();
