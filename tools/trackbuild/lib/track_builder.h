#pragma once
// The track builder: a drive along a polyline of map points with a speed
// profile becomes NMEA text (GGA, the satellites in view (GSV), then RMC,
// once a second) and the true position of every fix.  Seeded Gaussian position noise and heading error,
// dropouts, standstills, jumps and satellite counts shape the fixes.
//
// Text description, one record per line:
//   seed N                        noise seed (default 1)
//   start YYYY-MM-DD HH:MM:SS     UTC time of the first fix (default 2008-03-15 12:00:00)
//   noise METRES                  standard deviation of the position noise, each axis
//   noise-time SECONDS            correlation time of that noise (default 0: each fix errs
//                                 on its own); receivers' errors drift slowly
//   heading-noise DEGREES         standard deviation of the reported course
//   satellites N                  satellites in use (default 8)
//   point X Y                     a point of the polyline, map units (at least two)
//   speed KMH SECONDS             drive at KMH for SECONDS; the profile's entries run in
//                                 order and the last one holds to the end of the polyline
//   standstill AT SECONDS         stand still from second AT
//   dropout AT SECONDS            no position from second AT (status V)
//   jump AT METRES                the fix of second AT lies METRES east of the car
//   sats AT SECONDS COUNT         satellites in use from second AT
//   gyro-bias DEG_PER_S           the gyro's zero offset (default 0)
//   gyro-scale-error PERCENT      the gyro reads this much more than the turn (default 0)
//   gyro-noise DEG                standard deviation of each gyro reading (default 0)
//   metres-per-pulse M            the odometer's pulse length (default 0.4)
//   outage AT SECONDS             no GPS position from second AT (flag bit 3, status V)
//                                 while the gyro and the odometer go on
//
// Sensor values, per fix, over the second that ends with it: the gyro in
// hundredths of a degree turned clockwise (times 1 + the scale error, plus
// the bias and the noise), the odometer pulses counted (the pulses the
// distance driven since the start crossed).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/records/types.h"
#include "tools/trackbuild/lib/line_reader.h"

// The odometer's pulse length when a description names none.
constexpr double TB_METRES_PER_PULSE = 0.4;

struct tb_span {
    int32_t at = 0;       // second of the drive
    int32_t seconds = 0;  // length
    double value = 0;     // metres of a jump, satellites of a count span
};

struct tb_speed_step {
    double kmh = 0;
    int32_t seconds = 0;
};

struct tb_track {
    uint32_t seed = 1;
    int32_t year = 2008, month = 3, day = 15;
    int32_t hour = 12, minute = 0, second = 0;
    double noise = 0;          // metres
    double noise_time = 0;     // seconds; 0 white noise
    double heading_noise = 0;  // degrees
    int32_t satellites = 8;
    std::vector<gvm_point> points;
    std::vector<tb_speed_step> speeds;
    std::vector<tb_span> standstills, dropouts, jumps, sats, outages;
    double gyro_bias = 0;         // degrees a second
    double gyro_scale_error = 0;  // percent
    double gyro_noise = 0;        // degrees
    double metres_per_pulse = TB_METRES_PER_PULSE;
};

// One fix of the built track: the truth and what the NMEA text says.
struct tb_fix {
    int32_t second = 0;  // of the drive
    int32_t utc_hhmmss = 0;
    int32_t true_x = 0, true_y = 0;
    int32_t true_course = 0;  // degrees clockwise from north
    double kmh = 0;
    bool has_position = true;
    int32_t reported_x = 0, reported_y = 0;
    int32_t satellites = 0;
    bool outage = false;  // no position while the sensors go on
    int32_t gyro = 0;     // hundredths of a degree, clockwise, over the second up to this fix
    int32_t pulses = 0;   // odometer pulses over that second
};

// The longest drive, in fixes.
constexpr int32_t TB_MAX_FIXES = 86400;

bool tb_parse_track(std::string_view text, tb_track* track, tb_error* error);
// The description of a track, one record per line, which tb_parse_track
// reads back to the same track (numbers with up to 6 decimals).
std::string tb_track_text(const tb_track& track);
// Builds the fixes; false with *error when the drive would not end (no
// speed above 0) or runs past TB_MAX_FIXES.
bool tb_build_track(const tb_track& track, std::vector<tb_fix>* fixes, tb_error* error);
// The course the receiver reports for each fix (degrees clockwise from
// north, with the heading noise).
std::vector<double> tb_reported_courses(const tb_track& track, const std::vector<tb_fix>& fixes);
// The NMEA text of the fixes (GGA, GSV and RMC per fix, checksummed, CR LF):
// the satellites in use are the satellites in view, with a signal while
// the fix has a position and none while it has not.
std::string tb_track_nmea(const tb_track& track, const std::vector<tb_fix>& fixes);
// One line per fix: "second hhmmss x y course kmh position|none satellites".
std::string tb_track_truth(const std::vector<tb_fix>& fixes);
// The truth of a sensor drive: comment lines with the sensors' true values
// and the outages, then the lines of tb_track_truth.
//   # sensors gyro-bias B gyro-scale-error E gyro-noise N metres-per-pulse M
//   # outage AT SECONDS
std::string tb_sensor_truth(const tb_track& track, const std::vector<tb_fix>& fixes);
