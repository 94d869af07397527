#pragma once
// Integer helpers the view record and its projections share.
#include <cmath>
#include <cstdint>

// A 64-bit intermediate cut to the 32-bit range.
inline int32_t gvm_view_sat32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// A double truncated toward zero, cut to the 32-bit range (0 for NaN).
inline int32_t gvm_view_trunc32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// An angle reduced to 0..359.
inline int16_t gvm_view_reduce_angle(int32_t angle) {
    int32_t a = angle % 360;
    if (a < 0) a += 360;
    return static_cast<int16_t>(a);
}

// The offset of a coordinate from the centre, taken so that its quotient by
// the units per pixel rounds toward minus infinity: a coordinate below the
// centre is first moved down by units - 1.
inline int64_t gvm_view_floor_offset(int32_t value, int32_t centre, int32_t units) {
    int64_t v = value;
    if (value < centre) v = v - units + 1;
    return v - centre;
}
