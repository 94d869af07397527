#include "tools/mapbuild/lib/demo_downtown.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr double k_half_km = 2.0;      // the grid covers the central 4 x 4 km
constexpr double k_spacing_km = 0.15;  // between grid streets
constexpr double k_keep_clear_km = 0.05;
constexpr double k_alley_half_km = 0.6;  // alleys in the blocks of the central 1.2 x 1.2 km
constexpr uint8_t k_grid_kind = 3;
constexpr uint8_t k_alley_kind = 5;
constexpr uint8_t k_local_class = 3;

std::u16string number(int32_t n) {
    std::u16string s;
    do {
        s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n > 0);
    return s;
}

mapbuild_road street(std::vector<mapbuild_xy> pts, uint8_t kind, std::u16string name) {
    mapbuild_road r;
    r.points = std::move(pts);
    r.kind = kind;
    r.road_class = k_local_class;
    r.speed = kind == k_grid_kind ? 30 : 15;
    r.name = std::move(name);
    return r;
}

// True when a segment of roads runs along the line (vertical: x = v, else
// y = v) within the keep-clear distance.
bool near_parallel(const std::vector<mapbuild_road>& roads, bool vertical, int32_t v, int32_t clear) {
    for (const auto& r : roads)
        for (size_t i = 0; i + 1 < r.points.size(); ++i) {
            const mapbuild_xy p = r.points[i], q = r.points[i + 1];
            const bool along = vertical ? p.x == q.x : p.y == q.y;
            const int64_t at = vertical ? p.x : p.y;
            if (along && std::llabs(at - v) < clear) return true;
        }
    return false;
}

}  // namespace

void mapbuild_add_downtown(std::vector<mapbuild_road>& roads, double inner_km, mapbuild_xy (*at)(double, double)) {
    const double half = std::min(k_half_km, inner_km);
    if (half <= k_spacing_km) return;
    const int32_t clear_x = at(k_keep_clear_km, 0).x - at(0, 0).x;
    const int32_t clear_y = at(0, k_keep_clear_km).y - at(0, 0).y;
    const std::vector<mapbuild_road> existing = roads;
    const int32_t lines = static_cast<int32_t>(std::floor(2 * half / k_spacing_km));
    const double first = -k_spacing_km * lines / 2;
    int32_t north_south = 0, east_west = 0;
    for (int32_t i = 0; i <= lines; ++i) {
        const double c = first + k_spacing_km * i;
        // The north-east quarter keeps its diagonal street clear: the grid
        // streets there end at the avenues through the centre.
        const double end = c > 0 ? 0.0 : half;
        // Every third grid street is one-way, the directions alternating.
        const auto oneway = static_cast<uint8_t>(i % 3 == 1 ? 1 + (i / 3) % 2 : 0);
        if (!near_parallel(existing, true, at(c, 0).x, clear_x)) {
            roads.push_back(street({at(c, -half), at(c, end)}, k_grid_kind, u"经" + number(++north_south) + u"街"));
            roads.back().oneway = oneway;
        }
        if (!near_parallel(existing, false, at(0, c).y, clear_y)) {
            roads.push_back(street({at(-half, c), at(end, c)}, k_grid_kind, u"纬" + number(++east_west) + u"街"));
            roads.back().oneway = oneway;
        }
    }
    // Alleys half-way across every other block near the centre, north-south
    // from one grid street to the next.
    for (double x = -k_alley_half_km; x < k_alley_half_km; x += 2 * k_spacing_km)
        for (double y = -k_alley_half_km; y < k_alley_half_km; y += k_spacing_km) {
            const double ax = x + k_spacing_km / 2 + 0.013;
            if (ax > 0 && y >= 0) continue;  // no grid there
            mapbuild_road alley = street({at(ax, y), at(ax, y + k_spacing_km)}, k_alley_kind, u"");
            alley.minor = MAPBUILD_MINOR_ALLEY;
            roads.push_back(std::move(alley));
        }
    // A named connector that the map never shows (a closed passage).
    mapbuild_road hidden = street({at(-0.33, -0.45), at(-0.33, -0.30)}, 2, u"暗道");
    hidden.hidden = true;
    roads.push_back(std::move(hidden));
}
