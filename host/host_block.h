#pragma once
// The host parameter block handed to GVM_DLL_MAIN: an array of words owned by
// the host, read once on entry.  Words are pointer-sized (on the handheld they
// were 32 bits, like its pointers).
#include <cstddef>
#include <cstdint>

constexpr int GVM_HOST_BLOCK_WORDS = 16;
constexpr int GVM_HOST_TRANSFORM = 0;      // gvm_host_transform_fn
constexpr int GVM_HOST_INSTANCE = 1;       // instance handle (an opaque non-zero value)
constexpr int GVM_HOST_SECOND_HANDLE = 2;  // not read
constexpr int GVM_HOST_COMMAND_LINE = 3;   // not read (the launcher's options travel in GVM_ variables)
constexpr int GVM_HOST_SHOW_COMMAND = 4;   // passed to plat_show_window
constexpr int GVM_HOST_VOICE_A = 14;       // voice buffer A, GVM_HOST_VOICE_BUFFER_SIZE bytes
constexpr int GVM_HOST_VOICE_B = 15;       // voice buffer B
constexpr size_t GVM_HOST_VOICE_BUFFER_SIZE = 0x60000;

// The host's GPS-to-map coordinate transform.  mode 0 initialises, 1
// converts; x and y are fix coordinates (map units) times 1.024, and the
// results are in the same scaled unit.  Returns 0 on success.
using gvm_host_transform_fn = int32_t (*)(uint32_t mode, int32_t x, int32_t y, int32_t altitude, int32_t week,
                                          int32_t utc_hhmmss, uint32_t* out_x, uint32_t* out_y);

// Positioning adds these offsets (map units) to the scaled-back result of
// the transform; a host whose map is in the GPS datum removes them again.
constexpr int32_t GVM_HOST_OFFSET_X = 333700;
constexpr int32_t GVM_HOST_OFFSET_Y = 237300;

// The default transform for maps in WGS-84 map units: the identity, less the
// offsets positioning adds afterwards (in the scaled unit), so a fix lands
// on the map where it was measured.
inline int32_t gvm_host_identity_transform(uint32_t mode, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                                           uint32_t* out_x, uint32_t* out_y) {
    if (mode == 0) return 0;
    if (mode != 1 || !out_x || !out_y) return -1;
    // offset * 1.024, rounded: 341708.8 and 242995.2
    constexpr int64_t dx = (static_cast<int64_t>(GVM_HOST_OFFSET_X) * 1024 + 500) / 1000;
    constexpr int64_t dy = (static_cast<int64_t>(GVM_HOST_OFFSET_Y) * 1024 + 500) / 1000;
    int64_t rx = static_cast<int64_t>(x) - dx, ry = static_cast<int64_t>(y) - dy;
    if (rx < 0 || ry < 0 || rx > UINT32_MAX || ry > UINT32_MAX)
        return -1;  // the result is unsigned: west or south of the offsets it cannot be told
    *out_x = static_cast<uint32_t>(rx);
    *out_y = static_cast<uint32_t>(ry);
    return 0;
}
