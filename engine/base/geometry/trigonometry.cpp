#include "engine/base/geometry/trigonometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/geometry/geo_tables.h"

namespace {

constexpr int32_t k_tan90 = INT32_MIN;
constexpr int32_t k_tan89 = 58664;
constexpr int32_t k_half_degree = 1800000;
constexpr int32_t k_quarter_degree = 900000;

// |a - b| of two signed 32-bit values; the difference is formed in 64 bits
// so that far-apart values cannot overflow.
uint32_t magnitude(int32_t a, int32_t b) {
    const int64_t d = static_cast<int64_t>(a) - b;
    return static_cast<uint32_t>(d < 0 ? -d : d);
}

int32_t clamp_to_i32(uint32_t v) { return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX)); }

// The integer root on an unsigned value as the Newton steps from n give it:
// the floor of the root, except k for k^2 - 1 (where the steps stop one
// high).  Found from the floating root and set right by whole steps, as a
// Newton loop from n takes some thirty divisions and runs for every A* estimate
// of the route search.
uint32_t isqrt_u32(uint32_t n) {
    if (n == 0) {
        return 0;
    }
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) {
        --r;
    }
    while ((r + 1) * (r + 1) <= n) {
        ++r;
    }
    return static_cast<uint32_t>((r + 1) * (r + 1) - 1 == n ? r + 1 : r);
}

// Root of the sum of the pre-shifted squares, shifted back; far-apart
// points beyond the 32-bit range give at most INT32_MAX.
int32_t shifted_root(uint64_t dx, uint64_t dy, int shift) {
    const uint64_t a = dx >> shift;
    const uint64_t b = dy >> shift;
    const uint64_t sum = a * a + b * b;
    const uint64_t root = static_cast<uint64_t>(isqrt_u32(static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX))))
                          << shift;
    return static_cast<int32_t>(std::min<uint64_t>(root, INT32_MAX));
}

// Index of the half-degree row for the integer look-up.
int64_t int_latitude_index(int32_t y) {
    const int64_t l = y > 0 ? static_cast<int64_t>(y) : k_quarter_degree - static_cast<int64_t>(y);
    return l / k_half_degree;
}

// Index of the nearest half-degree row for the double look-ups.
int64_t nearest_latitude_index(int32_t y) { return (static_cast<int64_t>(y) + k_quarter_degree) / k_half_degree; }

bool index_in_table(int64_t index) { return index >= 0 && index < GVM_GEO_LATITUDE_COUNT; }

// Row used by the ground distances when the latitude is outside the table
// (a coordinate off the map or in the south for the double path): the
// nearest half degree of the absolute latitude, at most the pole.
const gvm_latitude_factor& fallback_row(int32_t y) {
    const int64_t a = std::llabs(static_cast<int64_t>(y));
    return gvm_geo_latitude_table[std::min<int64_t>((a + k_quarter_degree) / k_half_degree,
                                                    GVM_GEO_LATITUDE_COUNT - 1)];
}

uint32_t difference_to_metres(uint32_t d, uint32_t f) {
    const uint64_t dd = d;
    if (d > 0x10000000u) {
        return static_cast<uint32_t>(((dd >> 13) * f) >> 4);
    }
    if (d > 0x800000u) {
        return static_cast<uint32_t>(((dd >> 10) * f) >> 7);
    }
    if (d <= 0x40000u) {
        return static_cast<uint32_t>((dd * f) >> 17);
    }
    return static_cast<uint32_t>(((dd >> 5) * f) >> 12);
}

}  // namespace

int32_t gvm_geo_sin_deg(int16_t angle) {
    const int r = std::abs(static_cast<int>(angle)) % 360;
    const int32_t* t = gvm_geo_sine_table;
    if (r <= 90) return t[r];
    if (r <= 180) return t[180 - r];
    if (r <= 270) return -t[r - 180];
    return -t[360 - r];
}

int32_t gvm_geo_cos_deg(int16_t angle) {
    const int r = std::abs(static_cast<int>(angle)) % 360;
    const int32_t* t = gvm_geo_sine_table;
    if (r <= 90) return t[90 - r];
    if (r <= 180) return -t[r - 90];
    if (r <= 270) return -t[270 - r];
    return t[r - 270];
}

int32_t gvm_geo_tan_deg(int16_t angle) {
    const int a = std::abs(static_cast<int>(angle));
    if (a == 90) {
        return k_tan90;
    }
    return gvm_geo_tangent_table[a % 90];
}

int32_t gvm_geo_atan_deg(int32_t dx, int32_t dy) {
    if (dy == dx) {
        return 45;
    }
    if (dx < 4) {
        return 90;
    }
    // Formed in 64 bits: a steep vector gives a large t (and 90) instead
    // of a wrapped, negative one.
    const int64_t t = dy < 0x200000 ? static_cast<int64_t>(dy) * 1024 / dx : static_cast<int64_t>(dy / dx) * 1024;
    int lo = 0;
    int hi = 89;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (t < gvm_geo_tan_deg(static_cast<int16_t>(mid))) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
            if (t < gvm_geo_tan_deg(static_cast<int16_t>(lo))) {
                return mid;
            }
        }
    }
    return 90;
}

namespace {

int32_t bearing_base_angle(uint32_t adx, uint32_t ady) {
    const int64_t diff = static_cast<int64_t>(adx) - ady;
    if (diff > -2 && diff < 2 && ady > 100) {
        return 45;
    }
    const int64_t t = static_cast<int64_t>(adx) * 1024 / ady;
    if (t > k_tan89) {
        return 90;
    }
    const int32_t* table = gvm_geo_tangent_table;
    int lo = 0;
    int hi = GVM_GEO_TANGENT_COUNT - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (t < table[mid]) {
            hi = mid - 1;
        } else if (mid == GVM_GEO_TANGENT_COUNT - 1 || t < table[mid + 1]) {
            return mid;
        } else {
            lo = mid + 1;
        }
    }
    return 90;
}

}  // namespace

int32_t gvm_geo_bearing_deg(int32_t dx, int32_t dy) {
    if (dy == 0) {
        return dx > 0 ? 90 : 270;
    }
    if (dx == 0) {
        return dy > 0 ? 0 : 180;
    }
    const int32_t a = bearing_base_angle(magnitude(dx, 0), magnitude(dy, 0));
    if (dx > 0) {
        return dy < 0 ? 180 - a : a;
    }
    return dy <= 0 ? 180 + a : 360 - a;
}

int32_t gvm_geo_isqrt(int32_t n) {
    if (n < 1) {
        return 0;
    }
    return static_cast<int32_t>(isqrt_u32(static_cast<uint32_t>(n)));
}

int32_t gvm_geo_planar_distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const uint32_t dx = magnitude(x0, x1);
    const uint32_t dy = magnitude(y0, y1);
    const uint32_t m = std::max(dx, dy);
    int s = 0;
    if (m > 0x40000000u) {
        s = 20;
    } else if (m > 0x2000000u) {
        s = 15;
    } else if (m > 0x100000u) {
        s = 10;
    } else if (m > 32768u) {
        s = 5;
    }
    return shifted_root(dx, dy, s);
}

double gvm_geo_planar_distance_double(double x0, double y0, double x1, double y1) {
    return std::sqrt((x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1));
}

int32_t gvm_geo_distance_by_angle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t dx = clamp_to_i32(magnitude(x0, x1));
    const int32_t dy = clamp_to_i32(magnitude(y0, y1));
    const int32_t a = gvm_geo_atan_deg(dx, dy);
    if (a < 5) {
        return dx;
    }
    if (a > 85) {
        return dy;
    }
    const int64_t s = gvm_geo_sin_deg(static_cast<int16_t>(a));
    const int64_t d = dy >= 0x200000 ? (dy / s) * 1024 : static_cast<int64_t>(dy) * 1024 / s;
    return static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
}

int32_t gvm_geo_latitude_factors_int(int32_t, int32_t y, int32_t* fx, int32_t* fy) {
    const int64_t index = int_latitude_index(y);
    if (!index_in_table(index)) {
        return 1;
    }
    *fx = gvm_geo_latitude_table[index].x;
    *fy = gvm_geo_latitude_table[index].y;
    return 0;
}

int32_t gvm_geo_latitude_factors(int32_t, int32_t y, double* fx, double* fy) {
    const int64_t index = nearest_latitude_index(y);
    if (!index_in_table(index)) {
        return 1;
    }
    constexpr double k_scale = 1.0 / 131072.0;
    *fx = gvm_geo_latitude_table[index].x * k_scale;
    *fy = gvm_geo_latitude_table[index].y * k_scale;
    return 0;
}

int32_t gvm_geo_units_per_meter(int32_t, int32_t y, int32_t* ux, int32_t* uy) {
    const int64_t index = nearest_latitude_index(y);
    if (!index_in_table(index)) {
        return 1;
    }
    *ux = 131072 / gvm_geo_latitude_table[index].x;
    *uy = 131072 / gvm_geo_latitude_table[index].y;
    return 0;
}

namespace {

int32_t mean(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2); }

}  // namespace

int32_t gvm_geo_distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const uint32_t dx = magnitude(x0, x1);
    const uint32_t dy = magnitude(y0, y1);
    const int32_t my_lat = mean(y0, y1);
    int32_t fx = fallback_row(my_lat).x;
    int32_t fy = fallback_row(my_lat).y;
    gvm_geo_latitude_factors_int(mean(x0, x1), my_lat, &fx, &fy);
    const uint32_t mx = difference_to_metres(dx, static_cast<uint32_t>(fx));
    const uint32_t my = difference_to_metres(dy, static_cast<uint32_t>(fy));
    const uint32_t m = std::max(mx, my);
    int s = 0;
    if (m > 0x2000000u) {
        s = 15;
    } else if (m > 0x100000u) {
        s = 10;
    } else if (m > 0x80000u) {
        s = 5;
    } else if (m > 0x40000u) {
        s = 4;
    } else if (m > 0x20000u) {
        s = 3;
    } else if (m > 32768u) {
        s = 2;
    }
    return shifted_root(mx, my, s);
}

double gvm_geo_distance_double(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t my_lat = mean(y0, y1);
    constexpr double k_scale = 1.0 / 131072.0;
    double fx = fallback_row(my_lat).x * k_scale;
    double fy = fallback_row(my_lat).y * k_scale;
    gvm_geo_latitude_factors(mean(x0, x1), my_lat, &fx, &fy);
    const double ex = (static_cast<double>(x0) - x1) * fx;
    const double ey = (static_cast<double>(y0) - y1) * fy;
    return std::sqrt(ex * ex + ey * ey);
}

double gvm_geo_atan2_guarded(double y, double x) {
    if (std::fabs(x) < 1e-4 && std::fabs(y) < 1e-4) {
        return 0.0;
    }
    return std::atan2(y, x);
}
