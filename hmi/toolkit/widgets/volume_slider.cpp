// The volume slider's track, shared by the sound settings and the map's
// volume bar.
#include "hmi/toolkit/widgets/volume_slider.h"

#include <algorithm>
#include <cstdlib>

int32_t gvm_hmi_volume_track_step(int zero, int full) {
    const int span = std::abs(full - zero);
    // Whole division: 100 pixels give a step of 655.
    return span > 0 && span <= GVM_VOLUME_MAX ? GVM_VOLUME_MAX / span : 0;
}

int gvm_hmi_volume_knob_at(int64_t volume, int zero, int full) {
    const int32_t step = gvm_hmi_volume_track_step(zero, full);
    if (step == 0) return zero;
    const int64_t along = std::clamp<int64_t>(volume, 0, GVM_VOLUME_MAX) / step;
    const int64_t at = full >= zero ? zero + along : zero - along;
    // The rounded-down step can overshoot: over 40000 pixels it is 1, so volume 65535 would land
    // 65535 pixels along without this clamp.
    return static_cast<int>(std::clamp<int64_t>(at, std::min(zero, full), std::max(zero, full)));
}

int32_t gvm_hmi_volume_at(int pos, int zero, int full) {
    const int32_t step = gvm_hmi_volume_track_step(zero, full);
    if (step == 0) return 0;
    // Widened before subtracting so that distant positions cannot overflow int.
    const int64_t along = full >= zero ? static_cast<int64_t>(pos) - zero : static_cast<int64_t>(zero) - pos;
    if (along <= 0) return 0;
    // Needed to reach the maximum: on a 100-pixel track, 100 * 655 is only 65500.
    if (along >= std::abs(full - zero)) return GVM_VOLUME_MAX;
    return static_cast<int32_t>(std::min<int64_t>(along * step, GVM_VOLUME_MAX));
}
