#pragma once
// What the route screens give the other screens: the via and avoid points
// cleared, the route options 836766.
#include <cstdint>

// Via count 0 and the via slots zeroed, avoid count 0 and the avoid point
// and avoided roads' slots zeroed.
void gvm_hmi_clear_via_avoid_points();
void gvm_hmi_route_options_enter_from(int32_t caller, int32_t param);
