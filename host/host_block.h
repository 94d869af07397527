#pragma once
// The host parameter block handed to GVM_DLL_MAIN: an array of words owned by
// the host, read once on entry.  Words are pointer-sized (on the handheld they
// were 32 bits, like its pointers).
#include <cstddef>
#include <cstdint>

#include "engine/base/host_transform.h"

constexpr int GVM_HOST_BLOCK_WORDS = 16;
constexpr int GVM_HOST_TRANSFORM = 0;      // gvm_host_transform_fn
constexpr int GVM_HOST_INSTANCE = 1;       // instance handle (an opaque non-zero value)
constexpr int GVM_HOST_SECOND_HANDLE = 2;  // not read
constexpr int GVM_HOST_COMMAND_LINE = 3;   // not read (the launcher's options travel in GVM_ variables)
constexpr int GVM_HOST_SHOW_COMMAND = 4;   // passed to plat_show_window
constexpr int GVM_HOST_VOICE_A = 14;       // voice buffer A, GVM_HOST_VOICE_BUFFER_SIZE bytes
constexpr int GVM_HOST_VOICE_B = 15;       // voice buffer B
constexpr size_t GVM_HOST_VOICE_BUFFER_SIZE = 0x60000;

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
