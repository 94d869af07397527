#pragma once
// A volume slider's track: the volume (0..65535) and a position along the
// track, either way along an axis.  `zero` is where volume 0 lies, `full`
// where 65535 lies (across on the sound settings, up the map's volume bar);
// a track of n pixels steps 65535 / n volume units a pixel.  The sound
// settings' thumb, the map's knob, their pen taps and the drag of either
// read the track here.
#include <cstdint>

constexpr int32_t GVM_VOLUME_MAX = 65535;

// Volume units a pixel; 0 for a track of no length or one longer than
// GVM_VOLUME_MAX pixels (no slider then).
int32_t gvm_hmi_volume_track_step(int zero, int full);
// The knob's position for a volume: volume / step pixels from `zero`
// towards `full`, held on the track (`zero` without a step).
int gvm_hmi_volume_knob_at(int64_t volume, int zero, int full);
// The volume at a position: 0 at or before `zero`, 65535 at or past
// `full`, else the pixels from `zero` times the step.  0 without a step.
int32_t gvm_hmi_volume_at(int pos, int zero, int full);
