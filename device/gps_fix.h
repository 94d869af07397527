#pragma once
#include <cstddef>
#include <cstdint>

// The 48-byte GPS fix record, stored inside the navigation state block at
// offset 0x100 and written by the NMEA parser.
struct gvm_gps_fix {
    int32_t x;              // longitude in map units, 0 while no valid position
    int32_t y;              // latitude in map units, 0 while no valid position
    int32_t altitude;       // whole metres
    int32_t utc_hhmmss;     // UTC time of day as hhmmss
    uint32_t speed;         // knots x 3600
    uint16_t course;        // whole degrees
    int16_t satellites;     // satellites in use
    uint8_t reserved0[8];
    uint32_t flags;         // GVM_FIX_*
    int32_t reserved1[2];
    uint8_t reserved2[4];
};
static_assert(sizeof(gvm_gps_fix) == 48);
static_assert(offsetof(gvm_gps_fix, utc_hhmmss) == 12);
static_assert(offsetof(gvm_gps_fix, course) == 20);
static_assert(offsetof(gvm_gps_fix, satellites) == 22);
static_assert(offsetof(gvm_gps_fix, flags) == 32);

// Fix flags: bit 0 a fix source is active, bits 1-2 cleared by every RMC,
// bit 3 the last RMC had no valid position.
constexpr uint32_t GVM_FIX_SOURCE_ACTIVE = 1u << 0;
constexpr uint32_t GVM_FIX_NO_POSITION = 1u << 3;
