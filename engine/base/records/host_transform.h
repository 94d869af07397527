#pragma once
// The host's GPS-to-map coordinate transform (host parameter word 0), kept
// in the application context for positioning.
#include <cstddef>
#include <cstdint>

// mode 0 initialises, 1 converts; x and y are fix coordinates (map units)
// times 1.024, and the results are in the same scaled unit; week is the GPS
// week number plus one.  Returns 0 on success.
using gvm_host_transform_fn = int32_t (*)(uint32_t mode, int32_t x, int32_t y, int32_t altitude, int32_t week,
                                          int32_t utc_hhmmss, uint32_t* out_x, uint32_t* out_y);

// Positioning adds these offsets (map units) to the scaled-back result of
// the transform; a host whose map is in the GPS datum removes them again.
constexpr int32_t GVM_HOST_OFFSET_X = 333700;
constexpr int32_t GVM_HOST_OFFSET_Y = 237300;

// The map view state's byte that keeps whether the transform has been
// initialised: positioning's, written and read only by its GPS-to-map
// conversion; the view state's start clears it with the rest of the block.
constexpr size_t GVM_VIEW_TRANSFORM_READY_OFFSET = 11;

// The default transform for maps in WGS-84 map units: the identity, less the
// offsets positioning adds afterwards (in the scaled unit), so a fix lands
// on the map exactly where it was measured.
//
// Positioning hands over trunc(v x 1.024) and takes trunc(r x 0.9765625 +
// offset) back.  The scaled value names v uniquely (ceil(s x 125 / 128)),
// and r = ceil((v - offset) x 128 / 125) is the least result that reads back
// as v; a plain subtraction of the rounded scaled offset would land one unit
// short.
inline bool gvm_host_identity_axis(int32_t scaled, int32_t offset, uint32_t* out) {
    if (scaled < 0) return false;
    const int64_t v = (static_cast<int64_t>(scaled) * 125 + 127) / 128;
    const int64_t rest = v - offset;
    if (rest < 0) return false;  // the result is unsigned: west or south of the offset it cannot be told
    const int64_t r = (rest * 128 + 124) / 125;
    if (r > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(r);
    return true;
}

inline int32_t gvm_host_identity_transform(uint32_t mode, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                                           uint32_t* out_x, uint32_t* out_y) {
    if (mode == 0) return 0;
    if (mode != 1 || !out_x || !out_y) return -1;
    uint32_t rx = 0, ry = 0;
    if (!gvm_host_identity_axis(x, GVM_HOST_OFFSET_X, &rx) || !gvm_host_identity_axis(y, GVM_HOST_OFFSET_Y, &ry))
        return -1;
    *out_x = rx;
    *out_y = ry;
    return 0;
}
