#pragma once
// The traffic settings as the settings screens change them: the switch, the
// zone list and the current zone, the update interval, the route-planning
// option, whether the service works without a position fix, and a download
// now.  They live in the traffic zone table ("TMC.brv") as the download
// reads it; the callers save it (the traffic parameter group).
#include <cstddef>
#include <cstdint>

// Traffic switched on: the zone table exists and its off flag is 0.
bool gvm_tmc_is_on();
// Switches traffic on or off (the off flag); off also stops the periodic
// download.  False without a zone table.
bool gvm_tmc_switch(bool on);

// The number of known zones (0..100) and the current zone's index (-1:
// none, or an index outside the list).
int32_t gvm_tmc_zone_count();
int32_t gvm_tmc_current_zone_index();
// The current zone's name, a terminated copy of at most capacity - 1
// bytes; empty (and false) without a current zone.
bool gvm_tmc_current_zone_name(char* out, size_t capacity);

// Stepping through the zone list.  A step that is not possible (no list,
// no current zone, the end of the list in that direction) changes nothing.
enum gvm_tmc_step_answer : int32_t {
    GVM_TMC_STEP_NOT_POSSIBLE = 0,
    GVM_TMC_STEP_MOVED = 1,       // moved, and a step further is possible
    GVM_TMC_STEP_FIRST_ZONE = 2,  // moved to the first zone
    GVM_TMC_STEP_LAST_ZONE = 3,   // moved to the last zone
};
gvm_tmc_step_answer gvm_tmc_step_zone(int direction);  // -1 previous, +1 next
// Which steps are possible from the current zone.
enum : uint32_t { GVM_TMC_CAN_STEP_PREVIOUS = 1, GVM_TMC_CAN_STEP_NEXT = 2 };
uint32_t gvm_tmc_possible_steps();

// The update interval in minutes and the route-planning option.
uint32_t gvm_tmc_update_interval();
void gvm_tmc_set_update_interval(uint32_t minutes);
bool gvm_tmc_route_option();
void gvm_tmc_set_route_option(bool on);

// Whether the service works without a position fix: the periodic download
// runs without one and the zone stays the one chosen in the list (no
// choice by position).  A setting of the program (off by default).
void gvm_tmc_set_works_without_fix(bool on);
bool gvm_tmc_works_without_fix();

// A download now is gvm_tmc_start_download (traffic_download.h): the current
// zone's snapshot at once, the periodic download re-armed with the stored
// interval.
