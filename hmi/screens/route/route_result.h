#pragma once
// The route result screen 698068: after a calculation, seven image buttons
// over the map: delete the route, to the map, the demonstration drive, the
// route detail list, the whole route on the point map, back, to the map.
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"

struct gvm_button_list;

// Buttons in their order.
enum gvm_route_result_button : int {
    GVM_ROUTE_RESULT_DELETE,
    GVM_ROUTE_RESULT_MAP,
    GVM_ROUTE_RESULT_DEMO,
    GVM_ROUTE_RESULT_DETAIL,
    GVM_ROUTE_RESULT_WHOLE,
    GVM_ROUTE_RESULT_BACK,
    GVM_ROUTE_RESULT_MAP2,
    GVM_ROUTE_RESULT_BUTTONS
};

void gvm_hmi_route_result_enter_from(int32_t caller, int32_t param);
void gvm_hmi_route_result_enter();
void gvm_hmi_route_result_resume(int32_t caller);
void gvm_hmi_route_result_draw(const gvm_screen* record);
int32_t gvm_hmi_route_result_input(gvm_input_event* ev);
int gvm_hmi_route_result_layout();
// A button's action: the next screen.
int32_t gvm_hmi_route_result_action(int button);
gvm_screen gvm_hmi_route_result_record();

// Read by the point map 660001 while it shows the whole route: the request
// flag and the scale level before it.
uint16_t& gvm_hmi_whole_route_request();
int16_t& gvm_hmi_whole_route_saved_level();
// Set by the gesture screen when a gesture opened the route result.
uint8_t& gvm_hmi_route_result_gesture_flag();

// The centre and scale level at which the route (or, without one, the
// route points) fits the screen.
void gvm_hmi_fit_route_points(int32_t* x, int32_t* y, int16_t* level);
// The scale level of a 1:N scale in the scale table: 0 below the first,
// 12 above the last, else the entry equal to it or the next above.
int16_t gvm_hmi_level_of_scale(const uint32_t* table, int32_t scale);

struct gvm_route_result_view {
    int32_t caller;
    int32_t param;
    int focus;
    gvm_button_list* list;
};
gvm_route_result_view gvm_hmi_route_result_view();
