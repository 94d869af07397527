#pragma once
// The automatic zoom near a maneuver: its state, which the scale lookup
// (the scale offset), the zoom buttons and the zoom bar read and write, and
// its step and reset (auto_zoom.cpp).
//
// While the car approaches a maneuver the map zooms in by itself and zooms
// back out over the road after it.  Two schedules: three stages (500, 300
// and 100 m, levels 3, 2, 1) while the car approaches a junction of a fast
// road, else two stages (300 and 50 m, levels 2 and 1).  Between two stages
// the scale glides: the scale offset is added to the scale of the level.
#include <cstdint>

struct gvm_auto_zoom_state {
    uint16_t active = 0;          // 1 while the two-stage schedule holds the zoom
    int16_t saved_level = -1;     // the level to restore (65535 none)
    int16_t approach_level = -1;  // the level when the approach flag came on (65535 none)
    int32_t last_distance = -1;   // where the schedule's zoom-out started; -1 none
    uint16_t approach_state = 0;  // 1 while the approach flag is known to be set
    uint16_t first_run = 65535;   // 65535 until the first step after a reset
    uint16_t stage_one = 65535;   // 0 once the three-stage schedule started
    uint16_t two_stage = 65535;   // 0 once the two-stage schedule started
    int32_t scale_offset = 0;     // added to the scale of the current level
};
gvm_auto_zoom_state& gvm_hmi_auto_zoom_state();

// One step per frame (called by the map refresh).
void gvm_hmi_auto_zoom();
// Gives the zoom back to the user; -1.
int32_t gvm_hmi_auto_zoom_reset();
// The two schedules at a distance d (the display's small unit).
void gvm_hmi_auto_zoom_two_stage(int32_t d);
void gvm_hmi_auto_zoom_three_stage(int32_t d);
// The distances of up to three coming maneuvers into out (at least three
// entries; a compound maneuver by its first part): the number written + 1.
int32_t gvm_hmi_maneuver_distances(int32_t* out);
// The smallest of the n entries that is not -1 (-1 when none), also stored
// into entry 0.
int32_t gvm_hmi_min_distance(int32_t* entries, int32_t n);
// 0 with the distance of the first presented maneuver, -1 when none.
int32_t gvm_hmi_presented_distance(int32_t* out);
