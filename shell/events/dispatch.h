#pragma once
// Input dispatch of the window procedure: the current screen's pen hooks,
// the keys and map hot areas every screen shares (the volume control, the
// nearby shortcuts), then the screen's own input handler.
#include <cstdint>

#include "hmi/screens/search/nearby/nearby.h"
#include "hmi/toolkit/screens/screens.h"

int gvm_hmi_dispatch_input(gvm_input_event* ev);
int gvm_hmi_call_pen_down_hook(gvm_input_event* ev);
int gvm_hmi_call_pen_up_hook(gvm_input_event* ev);
int gvm_hmi_call_pen_move_hook(gvm_input_event* ev);
int gvm_hmi_handle_common_keys(gvm_input_event* ev);
void gvm_hmi_volume_control(gvm_input_event* ev);
// The nearby shortcut of keys 61 and 62 is the nearby screens'
// (gvm_hmi_open_nearby_shortcut).
