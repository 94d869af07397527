#include "tools/nmea-replay/lib/city_drive.h"

#include <cmath>
#include <cstdlib>

#include "engine/base/geometry/trigonometry.h"

#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

// The path's corners in kilometres east and north of the city's centre.
struct corner {
    double east, north;
};
constexpr corner k_corners[] = {
    {-1.5, -6.46},  // the west end of the service road beside the ring
    {0, -6.46},     // along it to the avenue it crosses
    {0, -6.5},      // 40 m south onto the ring
    {3, -6.5},      // east along the ring
    {3, -4.5},      // north up an avenue
    {1.5, -4.5},    // west along a collector
    {1.5, -1.5},    // north up the one-way collector
    {0, -1.5},      // west
    {0, 0},         // north to the five-arm junction
    {1.8, 0.9},     // along the diagonal street to the one-way street south
    {1.8, -0.75},   // south on it to a local street
    {2.1, -0.75},   // east to the T-junction
    {2.1, -1.5},    // south down the side street into the collector
    {3, -1.5},      // east to the avenue
    {3, -6.5},      // south to the ring
    {4.5, -6.5},    // east along the ring to the expressway south
};

// The road vertex nearest to a point.
gvm_point vertex_near(const std::vector<mapbuild_road>& roads, mapbuild_xy p) {
    gvm_point best{};
    int64_t best_d = -1;
    for (const mapbuild_road& r : roads)
        for (const mapbuild_xy& q : r.points) {
            const int64_t d = std::llabs(int64_t{q.x} - p.x) + std::llabs(int64_t{q.y} - p.y);
            if (best_d < 0 || d < best_d) {
                best_d = d;
                best = {q.x, q.y};
            }
        }
    return best;
}

}  // namespace

std::vector<gvm_point> gvm_city_drive_path() {
    const std::vector<mapbuild_road> roads = mapbuild_demo_city();
    std::vector<gvm_point> path;
    for (const corner& c : k_corners) path.push_back(vertex_near(roads, mapbuild_city_km(c.east, c.north)));
    return path;
}

tb_track gvm_city_drive_track(uint32_t seed) {
    gvm_city_drive_options opt;
    opt.seed = seed;
    return gvm_city_drive_track(opt);
}

tb_track gvm_city_drive_track(const gvm_city_drive_options& opt) {
    tb_track t;
    t.seed = opt.seed;
    t.noise = GVM_CITY_DRIVE_NOISE_M;
    t.noise_time = GVM_CITY_DRIVE_NOISE_TIME;
    t.heading_noise = GVM_CITY_DRIVE_COURSE_NOISE;
    t.points = gvm_city_drive_path();
    // Where the path turns, metres from its start.
    std::vector<double> turns;
    double at = 0;
    for (size_t i = 0; i + 1 < t.points.size(); ++i) {
        const gvm_point a = t.points[i], b = t.points[i + 1];
        at += gvm_geo_distance_double(a.x, a.y, b.x, b.y);
        if (i + 2 >= t.points.size()) break;
        const gvm_point c = t.points[i + 2];
        const double d1 = std::atan2(double(b.y) - a.y, double(b.x) - a.x);
        const double d2 = std::atan2(double(c.y) - b.y, double(c.x) - b.x);
        double turn = std::fabs(d2 - d1) * 180.0 / 3.14159265358979;
        if (turn > 180) turn = 360 - turn;
        if (turn >= GVM_CITY_DRIVE_SLOW_TURN) turns.push_back(at);
    }
    if (opt.sensors) {
        t.gyro_bias = GVM_CITY_DRIVE_GYRO_BIAS;
        t.gyro_scale_error = GVM_CITY_DRIVE_GYRO_SCALE_ERROR;
        t.gyro_noise = GVM_CITY_DRIVE_GYRO_NOISE;
        t.metres_per_pulse = GVM_CITY_DRIVE_METRES_PER_PULSE;
    }
    if (opt.outage_at >= 0 && opt.outage_seconds > 0) t.outages.push_back({opt.outage_at, opt.outage_seconds, 0});
    // Second by second, as the builder moves the car: slower near a turn,
    // standing at the chosen turns (the profile runs on while it stands).
    const double length = at;
    double metres = 0;
    size_t next_stop = 0;
    constexpr size_t k_stops = sizeof GVM_CITY_DRIVE_STOP_TURNS / sizeof GVM_CITY_DRIVE_STOP_TURNS[0];
    int32_t second = 0;
    while (metres < length) {
        if (opt.sensors && next_stop < k_stops &&
            static_cast<size_t>(GVM_CITY_DRIVE_STOP_TURNS[next_stop]) < turns.size() &&
            metres >= turns[static_cast<size_t>(GVM_CITY_DRIVE_STOP_TURNS[next_stop])]) {
            t.standstills.push_back({second, GVM_CITY_DRIVE_STOP_SECONDS, 0});
            t.speeds.push_back({GVM_CITY_DRIVE_TURN_KMH, GVM_CITY_DRIVE_STOP_SECONDS});
            second += GVM_CITY_DRIVE_STOP_SECONDS;
            ++next_stop;
        }
        ++second;
        bool near = false;
        for (double m : turns) near = near || std::fabs(m - metres) <= GVM_CITY_DRIVE_SLOW_M;
        const double kmh = near ? GVM_CITY_DRIVE_TURN_KMH : GVM_CITY_DRIVE_KMH;
        if (!t.speeds.empty() && t.speeds.back().kmh == kmh)
            ++t.speeds.back().seconds;
        else
            t.speeds.push_back({kmh, 1});
        metres += kmh / 3.6;
    }
    return t;
}

bool gvm_city_drive(uint32_t seed, std::vector<tb_fix>* fixes, std::string* nmea, std::string* error) {
    const tb_track t = gvm_city_drive_track(seed);
    tb_error e;
    if (!tb_build_track(t, fixes, &e)) {
        if (error) *error = e.reason;
        return false;
    }
    if (nmea) *nmea = tb_track_nmea(t, *fixes);
    return true;
}
