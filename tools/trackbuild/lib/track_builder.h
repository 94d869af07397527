#pragma once
// The track builder: a drive along a polyline of map points with a speed
// profile becomes NMEA text (GGA, then RMC, once a second) and the true
// position of every fix.  Seeded Gaussian position noise and heading error,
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
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/records/types.h"
#include "tools/trackbuild/lib/line_reader.h"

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
    std::vector<tb_span> standstills, dropouts, jumps, sats;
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
};

// The longest drive, in fixes.
constexpr int32_t TB_MAX_FIXES = 86400;

bool tb_parse_track(std::string_view text, tb_track* track, tb_error* error);
// Builds the fixes; false with *error when the drive would not end (no
// speed above 0) or runs past TB_MAX_FIXES.
bool tb_build_track(const tb_track& track, std::vector<tb_fix>* fixes, tb_error* error);
// The NMEA text of the fixes (GGA and RMC per fix, checksummed, CR LF).
std::string tb_track_nmea(const tb_track& track, const std::vector<tb_fix>& fixes);
// One line per fix: "second hhmmss x y course kmh position|none satellites".
std::string tb_track_truth(const std::vector<tb_fix>& fixes);
