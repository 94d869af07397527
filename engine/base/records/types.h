#pragma once
#include <cstdint>

// A position on the map: x the longitude (east positive), y the latitude
// (north positive), both in 1/3,600,000 degree of WGS-84.  180 degrees is
// 648,000,000 units; longitudes wrap at plus or minus that value.
struct gvm_point {
    int32_t x;
    int32_t y;
};
static_assert(sizeof(gvm_point) == 8);

// Four bounds, both ends included unless a test says strictly.
struct gvm_rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(gvm_rect) == 16);

constexpr int32_t GVM_UNITS_PER_DEGREE = 3600000;
constexpr int32_t GVM_UNITS_180_DEGREES = 648000000;
