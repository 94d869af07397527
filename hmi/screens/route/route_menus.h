#pragma once
// The two small menus around route calculation: the route-mode choice
// 99999905 (one of the four route modes, the ask-again switch; OK places
// the pending point and plans) and the route options 836766 (demonstration,
// delete the route, frequent places, track recording, the route detail
// list, start and destination exchanged).
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"

struct gvm_button_list;

// The route modes of buttons 0 to 3 (the navigation state's route option).
constexpr uint16_t GVM_ROUTE_MODES[4] = {1, 8, 2, 16};

enum gvm_route_mode_button : int {
    GVM_MODE_RECOMMENDED,
    GVM_MODE_SHORTEST,
    GVM_MODE_HIGHWAY,
    GVM_MODE_FEWEST_TOLLS,
    GVM_MODE_ASK_AGAIN,
    GVM_MODE_OK,
    GVM_MODE_BACK,
    GVM_MODE_MARK,  // four marks, one per mode
    GVM_MODE_ASK_MARK = GVM_MODE_MARK + 4,
    GVM_MODE_BUTTONS,
};

enum gvm_route_options_button : int {
    GVM_OPTIONS_DEMO,
    GVM_OPTIONS_DELETE,
    GVM_OPTIONS_FAVOURITES,
    GVM_OPTIONS_RECORDING,
    GVM_OPTIONS_DETAIL,
    GVM_OPTIONS_EXCHANGE,
    GVM_OPTIONS_MAP,
    GVM_OPTIONS_BACK,
    GVM_OPTIONS_BUTTONS,
};

// The frequent places' caller id when they ask for a route.
constexpr int32_t GVM_FAVOURITES_CALLER = 100000000;

// 99999905 (its enter-from is declared in route_points.h).
void gvm_hmi_route_mode_enter();
void gvm_hmi_route_mode_resume(int32_t caller);
void gvm_hmi_route_mode_draw(const gvm_screen* record);
int32_t gvm_hmi_route_mode_input(gvm_input_event* ev);
int gvm_hmi_route_mode_layout();
int32_t gvm_hmi_route_mode_action(int button);
gvm_screen gvm_hmi_route_mode_record();

// 836766 (its enter-from is declared in route_screens.h).
void gvm_hmi_route_options_enter();
void gvm_hmi_route_options_resume(int32_t caller);
void gvm_hmi_route_options_draw(const gvm_screen* record);
int32_t gvm_hmi_route_options_input(gvm_input_event* ev);
int gvm_hmi_route_options_layout();
int32_t gvm_hmi_route_options_action(int button);
gvm_screen gvm_hmi_route_options_record();

struct gvm_route_mode_view {
    int32_t caller;
    int32_t param;
    int focus;
    int16_t mode;
    uint16_t ask;
};
gvm_route_mode_view gvm_hmi_route_mode_view();

struct gvm_route_options_view {
    int32_t caller;
    int32_t param;
    int focus;
    uint8_t recording;
};
gvm_route_options_view gvm_hmi_route_options_view();
