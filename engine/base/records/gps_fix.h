#pragma once
#include <cstddef>
#include <cstdint>

// The 48-byte GPS fix record, stored inside the navigation state block at
// offset 0x100 and written by the NMEA parser.  Positioning converts a copy
// of it to map units and keeps the values before conversion beside them.
struct gvm_gps_fix {
    int32_t x;           // longitude in map units, 0 while no valid position
    int32_t y;           // latitude in map units, 0 while no valid position
    int32_t altitude;    // whole metres
    int32_t utc_hhmmss;  // UTC time of day as hhmmss
    uint32_t speed;      // knots x 3600, or metres per hour with GVM_FIX_SENSOR_SPEED
    uint16_t course;     // whole degrees clockwise from north
    int16_t satellites;  // satellites in use
    int32_t gyro;        // hundredths of a degree per sample (0 from NMEA)
    int32_t pulses;      // odometer pulses per sample (0 from NMEA)
    uint32_t flags;      // GVM_FIX_*
    int32_t raw_x;       // x, y and altitude before the map conversion
    int32_t raw_y;
    int32_t raw_altitude;
};
static_assert(sizeof(gvm_gps_fix) == 48);
static_assert(offsetof(gvm_gps_fix, utc_hhmmss) == 12);
static_assert(offsetof(gvm_gps_fix, speed) == 16);
static_assert(offsetof(gvm_gps_fix, course) == 20);
static_assert(offsetof(gvm_gps_fix, satellites) == 22);
static_assert(offsetof(gvm_gps_fix, gyro) == 24);
static_assert(offsetof(gvm_gps_fix, pulses) == 28);
static_assert(offsetof(gvm_gps_fix, flags) == 32);
static_assert(offsetof(gvm_gps_fix, raw_x) == 36);
static_assert(offsetof(gvm_gps_fix, raw_y) == 40);
static_assert(offsetof(gvm_gps_fix, raw_altitude) == 44);

// Fix flags: bit 0 a fix source is active, bits 1-2 cleared by every RMC,
// bit 3 the last RMC had no valid position.
constexpr uint32_t GVM_FIX_SOURCE_ACTIVE = 1u << 0;
constexpr uint32_t GVM_FIX_CLEARED_BY_RMC = (1u << 1) | (1u << 2);
constexpr uint32_t GVM_FIX_NO_POSITION = 1u << 3;
// Set by sensor-aided fix sources, never by NMEA: the speed comes from a
// sensor (bit 1), and with bit 2 too the fix is dead-reckoned.
constexpr uint32_t GVM_FIX_SENSOR_SPEED = 1u << 1;
constexpr uint32_t GVM_FIX_SENSOR_AIDED = 1u << 2;
// A fix counts as present when any of bits 0 to 2 is set.
constexpr uint32_t GVM_FIX_PRESENT_MASK = 0x7;
// Flags right after a receiver start: a source is active, no position yet.
constexpr uint32_t GVM_FIX_AFTER_START = GVM_FIX_SOURCE_ACTIVE | GVM_FIX_NO_POSITION;

// The fix status word of the settings record (offset 50).
constexpr uint16_t GVM_GPS_STATUS_VALID = 0;     // a valid receiver fix
constexpr uint16_t GVM_GPS_STATUS_NO_FIX = 1;    // just started, or too many invalid RMC
constexpr uint16_t GVM_GPS_STATUS_REPLAYED = 2;  // demonstration drive or track replay
