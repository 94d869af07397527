#pragma once
// The automatic zoom near a maneuver: its state, which the scale lookup
// (the scale offset), the zoom buttons and the zoom bar read and write, and
// its step and reset.  The step and the reset are answered by the map
// room's seam until the automatic zoom is built.
#include <cstdint>

struct gvm_auto_zoom_state {
    uint16_t active = 0;          // 1 while the two-stage schedule holds the zoom
    int16_t saved_level = -1;     // the level to restore (65535 none)
    int16_t approach_level = -1;  // the level when the approach flag came on (65535 none)
    int32_t last_distance = -1;
    uint16_t approach_state = 0;
    uint16_t first_run = 65535;
    uint16_t stage_one = 65535;
    uint16_t two_stage = 65535;
    int32_t scale_offset = 0;  // added to the scale of the current level
};
gvm_auto_zoom_state& gvm_hmi_auto_zoom_state();

// One step per frame (called by the map refresh).
void gvm_hmi_auto_zoom();
// Gives the zoom back to the user; -1.
int32_t gvm_hmi_auto_zoom_reset();
