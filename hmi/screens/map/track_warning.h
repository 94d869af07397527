#pragma once
// The off-track warning while the track map 650200 follows a stored history
// track (gvm_hmi_track_off_warning, declared in map_screens.h, is called by
// the fix handling's over-speed prompt on every accepted fix there).
#include <cstdint>

struct gvm_gps_track;

// Near: some point of the track within this many map units of the car (in
// x and in y, and as the crow flies); only the first points are compared.
constexpr int32_t GVM_TRACK_WARNING_UNITS = 5000;
constexpr int GVM_TRACK_WARNING_POINTS = 1000;
// After the first warning, at most one a minute; the phrase said.
constexpr uint32_t GVM_TRACK_WARNING_PAUSE_MS = 60000;
constexpr int GVM_TRACK_WARNING_PHRASE = 180;

// The warned-once flag is never cleared.
struct gvm_track_warning_state {
    uint32_t warned_once = 0;
    uint32_t last_ms = 0;
};
gvm_track_warning_state& gvm_hmi_track_warning_state();

bool gvm_hmi_near_track(const gvm_gps_track& track, int32_t x, int32_t y);
// For a car far from the track at tick `now`: whether to warn (then noted
// in the state).
bool gvm_hmi_track_warning_due(gvm_track_warning_state& state, uint32_t now);
