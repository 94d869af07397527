#include "tools/mapbuild/lib/demo/demo_downtown.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr double k_half_km = 2.0;  // the grid covers the central 4 x 4 km
// The streets run in the gaps between the built-up blocks of the city's
// background (demo_background.cpp: 100 x 90 m blocks every 120 x 110 m
// from 2.7 km south-west of the centre).
constexpr double k_spacing_x_km = 0.12;
constexpr double k_spacing_y_km = 0.11;
constexpr double k_origin_x_km = -2.7 + 0.11;
constexpr double k_origin_y_km = -2.7 + 0.10;
constexpr double k_keep_clear_km = 0.05;
constexpr double k_diagonal_clear_km = 0.06;  // grid street ends short of the diagonal street
constexpr double k_alley_half_km = 0.6;       // alleys in the blocks of the central 1.2 x 1.2 km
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

bool mapbuild_is_downtown_road(const mapbuild_road& r) {
    return r.kind == k_grid_kind || r.kind == k_alley_kind || r.hidden;
}

void mapbuild_add_downtown(std::vector<mapbuild_road>& roads, const std::vector<mapbuild_road>& city, double inner_km,
                           mapbuild_xy (*at)(double, double)) {
    const double half = std::min(k_half_km, inner_km);
    if (half <= k_spacing_x_km) return;
    const int32_t clear_x = at(k_keep_clear_km, 0).x - at(0, 0).x;
    const int32_t clear_y = at(0, k_keep_clear_km).y - at(0, 0).y;
    const std::vector<mapbuild_road>& existing = city;
    const auto grid_x = [](int32_t i) { return k_origin_x_km + k_spacing_x_km * i; };
    const auto grid_y = [](int32_t i) { return k_origin_y_km + k_spacing_y_km * i; };
    const auto add = [&](mapbuild_xy a, mapbuild_xy b, const std::u16string& name, int32_t i) {
        roads.push_back(street({a, b}, k_grid_kind, name));
        // Every third grid street is one-way, the directions alternating.
        roads.back().oneway = static_cast<uint8_t>(i % 3 == 1 ? 1 + (i / 3) % 2 : 0);
    };
    // North-south streets; in the north-east quarter the grid stops short
    // of the diagonal street (y = x / 2) on both sides: no junction at a
    // sharp angle.
    int32_t named = 0;
    for (int32_t i = 0; grid_x(i) <= half; ++i) {
        const double c = grid_x(i);
        if (c < -half || near_parallel(existing, true, at(c, 0).x, clear_x)) continue;
        const std::u16string name = u"经" + number(++named) + u"街";
        if (c > 0) {
            add(at(c, -half), at(c, c / 2 - k_diagonal_clear_km), name, i);
            add(at(c, c / 2 + k_diagonal_clear_km), at(c, half), name, i);
        } else {
            add(at(c, -half), at(c, half), name, i);
        }
    }
    named = 0;
    for (int32_t i = 0; grid_y(i) <= half; ++i) {
        const double c = grid_y(i);
        if (c < -half || near_parallel(existing, false, at(0, c).y, clear_y)) continue;
        const std::u16string name = u"纬" + number(++named) + u"街";
        if (c > 0 && 2 * c < half) {
            add(at(-half, c), at(2 * c - k_diagonal_clear_km, c), name, i);
            add(at(2 * c + k_diagonal_clear_km, c), at(half, c), name, i);
        } else {
            add(at(-half, c), at(half, c), name, i);
        }
    }
    // Alleys through every other block near the centre, north-south from
    // one grid street to the next (not in the diagonal street's quarter).
    for (int32_t i = 0; grid_x(i) <= k_alley_half_km; i += 2)
        for (int32_t j = 0; grid_y(j) <= k_alley_half_km; ++j) {
            const double x = grid_x(i) + k_spacing_x_km / 2, y = grid_y(j);
            if (x < -k_alley_half_km || y < -k_alley_half_km || (x > 0 && y >= 0)) continue;
            mapbuild_road alley = street({at(x, y), at(x, grid_y(j + 1))}, k_alley_kind, u"");
            alley.minor = MAPBUILD_MINOR_ALLEY;
            roads.push_back(std::move(alley));
        }
    // A named connector that the map never shows (a closed passage), from
    // one grid street to the next south-west of the centre.
    const double hx = grid_x(17) + k_spacing_x_km / 2 + 0.03, hy = grid_y(19);
    mapbuild_road hidden = street({at(hx, hy), at(hx, grid_y(20))}, 2, u"暗道");
    hidden.hidden = true;
    roads.push_back(std::move(hidden));
}
