#pragma once
// The area the map data and the program serve, in map units: positions
// outside it (a fix, a saved centre, a point of an external command) are
// taken as faulty.
#include <cstdint>

constexpr int32_t GVM_SERVICE_MIN_X = 216000000;
constexpr int32_t GVM_SERVICE_MAX_X = 561600000;
constexpr int32_t GVM_SERVICE_MIN_Y = 4800000;
constexpr int32_t GVM_SERVICE_MAX_Y = 235200000;

constexpr bool gvm_in_service_area(int64_t x, int64_t y) {
    return x >= GVM_SERVICE_MIN_X && x <= GVM_SERVICE_MAX_X && y >= GVM_SERVICE_MIN_Y && y <= GVM_SERVICE_MAX_Y;
}
