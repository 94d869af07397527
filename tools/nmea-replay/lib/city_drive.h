#pragma once
// The city drive: a fixed path through the demo city (the ring, the service
// road beside it, an avenue, a collector, the one-way pair, the five-arm
// junction, a T-junction), driven at 45 km/h, slowing to 20 for the turns,
// and turned by the track
// builder into one fix a second with seeded Gaussian noise.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/records/types.h"
#include "tools/trackbuild/lib/track_builder.h"

// What the drive uses: noise per axis (typical errors 5 to 15 m) drifting
// over half a minute, course noise and speed.
constexpr double GVM_CITY_DRIVE_NOISE_M = 7.0;
constexpr double GVM_CITY_DRIVE_COURSE_NOISE = 3.0;
constexpr double GVM_CITY_DRIVE_KMH = 45.0;
// Within this many metres of a turn of at least this many degrees the car
// slows down to the turning speed.
constexpr double GVM_CITY_DRIVE_SLOW_M = 25.0;
constexpr double GVM_CITY_DRIVE_SLOW_TURN = 30.0;
constexpr double GVM_CITY_DRIVE_TURN_KMH = 20.0;
// Seconds over which the position error drifts, as a receiver's does.
constexpr double GVM_CITY_DRIVE_NOISE_TIME = 30.0;

// The sensor-aided drive: a gyro with a bias of 0.5 degrees a second, reading
// 2% high, with 0.1 degrees of noise; an odometer of 0.4 m a pulse; stops
// of 15 s at three junctions (the first, the fourth and the seventh turn),
// so that the gyro's zero offset is measured.
constexpr double GVM_CITY_DRIVE_GYRO_BIAS = 0.5;
constexpr double GVM_CITY_DRIVE_GYRO_SCALE_ERROR = 2.0;
constexpr double GVM_CITY_DRIVE_GYRO_NOISE = 0.1;
constexpr double GVM_CITY_DRIVE_METRES_PER_PULSE = 0.4;
constexpr int32_t GVM_CITY_DRIVE_STOP_SECONDS = 15;
constexpr int32_t GVM_CITY_DRIVE_STOP_TURNS[] = {0, 3, 6};

struct gvm_city_drive_options {
    uint32_t seed = 1;
    bool sensors = false;
    int32_t outage_at = -1;  // second of the drive; -1 none
    int32_t outage_seconds = 0;
};

// The path's map points, every one a vertex of the demo city's roads.
std::vector<gvm_point> gvm_city_drive_path();
// The drive as a track description.
tb_track gvm_city_drive_track(const gvm_city_drive_options& opt);
tb_track gvm_city_drive_track(uint32_t seed);
// Its fixes and NMEA text; false with the reason in *error.
bool gvm_city_drive(uint32_t seed, std::vector<tb_fix>* fixes, std::string* nmea, std::string* error);
