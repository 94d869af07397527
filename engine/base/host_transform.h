#pragma once
// The host's GPS-to-map coordinate transform (host parameter word 0), kept
// in the application context for positioning.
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
