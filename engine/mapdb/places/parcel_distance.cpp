/*
 * Measures distances from points to points, rectangles and polylines in metres, scaling map units
 * by the factors fx and fy, and point distances in plain map units too. Differences are widened to
 * 64 bits, then limited or halved before squaring, because the integer root is given a 32-bit sum.
 * The parcel sort uses map units and so needs no factors. A zero factor gives GVM_MDB_FAR, or
 * twice the radius for a polyline, instead of a division by zero.
 */
#include "engine/mapdb/places/parcel_distance.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/dataset/parcel_grid.h"

namespace {

// Coordinate differences are formed in 64 bits: two map points may lie a
// whole grid apart, which does not fit 32 bits once shifted.
int64_t metres(int64_t difference, int32_t factor) { return (difference * 1024) / factor; }

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

int32_t gvm_mdb_dist_metres(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fx, int32_t fy) {
    if (fx == 0 || fy == 0) return GVM_MDB_FAR;
    const int64_t dx = metres(int64_t{x2} - x1, fx);
    const int64_t dy = metres(int64_t{y2} - y1, fy);
    // Below 31600 on both axes the sum of squares stays under 2 * 31600 * 31600 = 1997120000,
    // which fits 32 bits.
    if (std::llabs(dx) >= 31600 || std::llabs(dy) >= 31600) return GVM_MDB_FAR;
    return gvm_geo_isqrt(static_cast<int32_t>(dx * dx + dy * dy));
}

// Beside the rectangle only the axis outside it counts. Off a corner the nearest corner is
// measured, and only there does the 31600 metre limit apply.
int32_t gvm_mdb_dist_point_rect(int32_t x, int32_t y, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                                int32_t fx, int32_t fy) {
    if (fx == 0 || fy == 0) return GVM_MDB_FAR;
    const bool in_x = x >= min_x && x <= max_x;
    const bool in_y = y >= min_y && y <= max_y;
    if (in_x && in_y) return 0;
    if (in_y) return clamp32(metres(x < min_x ? int64_t{min_x} - x : int64_t{x} - max_x, fx));
    if (in_x) return clamp32(metres(y < min_y ? int64_t{min_y} - y : int64_t{y} - max_y, fy));
    return gvm_mdb_dist_metres(x, y, x < min_x ? min_x : max_x, y < min_y ? min_y : max_y, fx, fy);
}

int32_t gvm_mdb_rect_within(int32_t x, int32_t y, int32_t radius, int32_t min_x, int32_t min_y, int32_t max_x,
                            int32_t max_y, int32_t fx, int32_t fy) {
    const int64_t ux = (int64_t{radius} * fx) >> 10;
    const int64_t uy = (int64_t{radius} * fy) >> 10;
    // A rectangle outside the radius box is refused without measuring. The comparison below is
    // strict: one exactly radius away gives 0, and so does radius 0 with the point inside.
    if (max_x < x - ux || min_x > x + ux || max_y < y - uy || min_y > y + uy) return 0;
    return gvm_mdb_dist_point_rect(x, y, min_x, min_y, max_x, max_y, fx, fy) < radius ? 1 : 0;
}

int32_t gvm_mdb_dist_units(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int64_t dx = std::llabs(int64_t{x2} - x1);
    int64_t dy = std::llabs(int64_t{y2} - y1);
    int32_t halvings = 0;
    // Halving to 32000 or less keeps the sum of squares within 2048000000, at the cost of low
    // bits: a difference of 100001 on one axis becomes 25000 after two halvings and returns as
    // 100000.
    while (std::max(dx, dy) > 32000) {
        dx /= 2;
        dy /= 2;
        ++halvings;
    }
    return clamp32(int64_t{gvm_geo_isqrt(static_cast<int32_t>(dx * dx + dy * dy))} << halvings);
}

void gvm_mdb_sort_parcels_by_distance(int32_t x, int32_t y, int32_t count, uint32_t* list) {
    if (!list || count < 2) return;
    auto distance = [x, y](uint32_t id) {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        gvm_mdb_grid_parcel_rect(id, &x0, &y0, &x1, &y1);
        return gvm_mdb_dist_units(x, y, static_cast<int32_t>((int64_t{x0} + x1) >> 1),
                                  static_cast<int32_t>((int64_t{y0} + y1) >> 1));
    };
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (int32_t i = 0; i + 1 < count; ++i) {
            // The strict comparison also ends the loop: swapping equal neighbours would set
            // exchanged on every pass.
            if (distance(list[i]) > distance(list[i + 1])) {
                std::swap(list[i], list[i + 1]);
                exchanged = true;
            }
        }
    }
}

double gvm_mdb_dist_point_polyline(int32_t x, int32_t y, int32_t expansion, int32_t radius, const gvm_point* points,
                                   int32_t count, int32_t fx, int32_t fy) {
    // Twice the radius is the answer when no segment is nearer, or when there are fewer than two
    // points.
    double d = 2.0 * radius;
    if (fx == 0 || fy == 0 || !points) return d;
    const int64_t grow = 2 * int64_t{expansion};
    for (int32_t i = 0; i + 1 < count; ++i) {
        const gvm_point& a = points[i];
        const gvm_point& b = points[i + 1];
        // expansion is in map units, unlike radius, and the segment's box grows by twice that on
        // each side.
        if (x < int64_t{std::min(a.x, b.x)} - grow || x > int64_t{std::max(a.x, b.x)} + grow ||
            y < int64_t{std::min(a.y, b.y)} - grow || y > int64_t{std::max(a.y, b.y)} + grow)
            continue;
        const double ax = static_cast<double>(metres(int64_t{a.x} - x, fx));
        const double ay = static_cast<double>(metres(int64_t{a.y} - y, fy));
        const double bx = static_cast<double>(metres(int64_t{b.x} - x, fx));
        const double by = static_cast<double>(metres(int64_t{b.y} - y, fy));
        d = std::min(d, gvm_geo_point_segment_distance_double(0.0, 0.0, ax, ay, bx, by));
    }
    return d;
}
