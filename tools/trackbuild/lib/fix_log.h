#pragma once
// The sensor fix log: the fixes of a sensor-aided source as text, one line a
// second, written by the track builder and read by the replay.
//
//   HHMMSS X Y SPEED COURSE SATELLITES GYRO PULSES FLAGS
//   HHMMSS none SPEED COURSE SATELLITES GYRO PULSES FLAGS
//
// X and Y the raw position in map units (before the fix conversion), or
// "none" without one; SPEED in metres per hour; COURSE in degrees clockwise
// from north; GYRO in hundredths of a degree turned clockwise over the
// second; PULSES the odometer pulses over it; FLAGS the fix flags as a
// decimal number (bits 0 to 2 set for a sensor-aided source, bit 3 exactly
// when the position is "none").  Lines go through the track builder's line
// reader ("#" comments, blank lines skipped).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/records/gps_fix.h"
#include "tools/trackbuild/lib/line_reader.h"
#include "tools/trackbuild/lib/track_builder.h"

struct tb_log_fix {
    int32_t hhmmss = 0;
    bool has_position = false;
    int32_t x = 0, y = 0;
    uint32_t speed = 0;  // metres per hour
    uint16_t course = 0;
    int16_t satellites = 0;
    int32_t gyro = 0;
    int32_t pulses = 0;
    uint32_t flags = 0;
};

// The flags of a fix of the log: sensor speed and sensor-aided, bit 3 without
// a position.
constexpr uint32_t TB_SENSOR_FLAGS = GVM_FIX_SOURCE_ACTIVE | GVM_FIX_SENSOR_SPEED | GVM_FIX_SENSOR_AIDED;

// The log of built fixes, with the course the receiver reports (the heading
// noise drawn as the NMEA text draws it).
std::string tb_fix_log(const tb_track& track, const std::vector<tb_fix>& fixes);
// Reads a log; false with the line and the reason in *error.
bool tb_read_fix_log(std::string_view text, std::vector<tb_log_fix>* fixes, tb_error* error);
// The fix record the replay hands on.
gvm_gps_fix tb_gps_fix_of(const tb_log_fix& f);
