#pragma once
// What the route screens give the other screens, and what they call of
// the trip planning (its working copy reloaded, its destination cleared).
#include <cstdint>

#include "hmi/screens/trips/trip_screens.h"

// Via count 0 and the ten via slots zeroed, avoid count 0 and the avoid
// point and nine avoided roads' slots zeroed; the no-signal continuation
// ended and the avoid-area list cleared.
void gvm_hmi_clear_via_avoid_points();
void gvm_hmi_route_options_enter_from(int32_t caller, int32_t param);
// The demonstration drive 650500.
void gvm_hmi_demo_drive_enter_from(int32_t caller, int32_t param);
// Route planning's announcement flag (the voice output speaks the
// route-start phrase once and clears it) and the arrival-time restart
// flag of the distance and time texts.
uint16_t& gvm_hmi_route_start_announcement_flag();
uint16_t& gvm_hmi_arrival_time_restart_flag();
