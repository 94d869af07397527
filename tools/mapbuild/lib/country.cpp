#include "tools/mapbuild/lib/country.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/reports/road_report.h"
#include "tools/mapbuild/lib/roads/road_set.h"

namespace {

constexpr int32_t k_towns_x = 8, k_towns_y = 6;
constexpr double k_width_km = 1500, k_height_km = 1000;
constexpr double k_street_km = 0.5;
constexpr double k_units_per_km_y = 3600000.0 / 111.31949;
// Level-1 links the joining roads give (about), and per street line.
constexpr int64_t k_joining_links = 5000;

double units_per_km_x() { return k_units_per_km_y / std::cos(MAPBUILD_CITY_Y / 3600000.0 * 3.14159265358979 / 180.0); }

int32_t off_edge(int64_t v, int64_t origin, int64_t size) {
    if ((v - origin) % size == 0) v += 37;
    return static_cast<int32_t>(v);
}

mapbuild_xy at_km(double x, double y) {
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(1, &w, &h);
    return {off_edge(MAPBUILD_CITY_X + std::llround(x * units_per_km_x()), GVM_GRID_MIN_X, w),
            off_edge(MAPBUILD_CITY_Y + std::llround(y * k_units_per_km_y), GVM_GRID_MIN_Y, h)};
}

mapbuild_road road(std::vector<mapbuild_xy> pts, uint8_t cls, uint8_t kind, uint8_t oneway, uint8_t speed) {
    mapbuild_road r;
    r.points = std::move(pts);
    r.road_class = cls;
    r.kind = kind;
    r.oneway = oneway;
    r.speed = speed;
    r.toll = cls == 0;
    return r;
}

// A slanting road can cross a cell edge so near a corner that the piece
// between the two cuts lies along the edge; such a road is bent a little
// further at its middle vertex until it crosses cleanly.
bool crosses_cleanly(const mapbuild_road& r) {
    return mapbuild_build_road_network({r}).error.find("along a parcel border") == std::string::npos;
}

// Junctions along a joining road every k_junction_km or so: a vertex where
// a short county road (class 3, kind 3) branches off, so that the road's
// links on the upper levels end there too and a search can join it
// between the towns.
constexpr double k_junction_km = 25;
constexpr double k_spur_km = 1.5;

void add_junctions(std::vector<mapbuild_road>& roads, mapbuild_road& r) {
    const double km_x = units_per_km_x(), km_y = k_units_per_km_y;
    std::vector<mapbuild_xy> pts{r.points.front()};
    std::vector<mapbuild_xy> spurs;
    for (size_t s = 0; s + 1 < r.points.size(); ++s) {
        const mapbuild_xy p = r.points[s], q = r.points[s + 1];
        const double dx = (q.x - p.x) / km_x, dy = (q.y - p.y) / km_y;
        const double km = std::hypot(dx, dy);
        const auto n = static_cast<int32_t>(km / k_junction_km);
        for (int32_t k = 1; k < n; ++k) {
            const double f = static_cast<double>(k) / n;
            mapbuild_xy v{static_cast<int32_t>(p.x + (q.x - p.x) * f), static_cast<int32_t>(p.y + (q.y - p.y) * f)};
            int32_t w = 0, h = 0;
            gvm_mdb_grid_cell_size(1, &w, &h);
            v = {off_edge(v.x, GVM_GRID_MIN_X, w), off_edge(v.y, GVM_GRID_MIN_Y, h)};
            pts.push_back(v);
            spurs.push_back(v);
        }
        pts.push_back(q);
    }
    mapbuild_road joined = r;
    joined.points = pts;
    if (spurs.empty() || !crosses_cleanly(joined)) return;
    r.points = std::move(pts);
    for (const mapbuild_xy v : spurs) {
        for (int32_t side = 0; side < 8; ++side) {
            const double a = side * 0.785398 + 0.3;
            const mapbuild_xy e{static_cast<int32_t>(v.x + std::cos(a) * k_spur_km * km_x),
                                static_cast<int32_t>(v.y + std::sin(a) * k_spur_km * km_y)};
            mapbuild_road spur = road({v, e}, 3, 3, 0, 40);
            if (!crosses_cleanly(spur)) continue;
            roads.push_back(std::move(spur));
            break;
        }
    }
}

struct town {
    double x, y;                           // km from the centre
    int32_t centre_h = -1, centre_v = -1;  // road indexes of its arterials
    int32_t centre_v_north = -1;           // the north-south arterial is two roads, met at the centre
};

// A town's street grid: `lines` lines each way, k_street_km apart, each line a
// vertex at every crossing.  The two middle lines are arterials; others are
// collectors, streets or lanes; every third street is one-way.  An arterial
// carries the road kind of the joining roads at its ends, so that the
// expressways and national roads run on through the towns on their levels.
void add_town(std::vector<mapbuild_road>& roads, town& t, int32_t lines, std::mt19937& rng, const uint8_t kinds[2]) {
    const double half = (lines - 1) * k_street_km / 2;
    const int32_t mid = lines / 2;
    for (int32_t dir = 0; dir < 2; ++dir) {
        for (int32_t k = 0; k < lines; ++k) {
            std::vector<mapbuild_xy> pts;
            const double c = -half + k * k_street_km;
            for (int32_t j = 0; j < lines; ++j) {
                const double along = -half + j * k_street_km;
                pts.push_back(dir == 0 ? at_km(t.x + along, t.y + c) : at_km(t.x + c, t.y + along));
            }
            uint8_t cls = 2, kind = kinds[dir], oneway = 0, speed = 50;
            if (k != mid) {
                const int32_t d = std::abs(k - mid);
                cls = d % 4 == 0 ? 3 : static_cast<uint8_t>(4 + rng() % 4);
                kind = cls == 3 ? 3 : (cls == 7 ? 6 : 4);
                speed = static_cast<uint8_t>(cls == 3 ? 40 : 30 - 3 * (cls - 4));
                if (d % 3 == 0 && cls >= 4) oneway = static_cast<uint8_t>(1 + (k + dir) % 2);
            }
            if (k == mid && dir == 1) {
                // Split at the centre, so that the banned turn there is
                // from the north arm only: traffic from the south may turn.
                std::vector<mapbuild_xy> north(pts.begin() + mid, pts.end());
                pts.resize(static_cast<size_t>(mid) + 1);
                t.centre_v = static_cast<int32_t>(roads.size());
                roads.push_back(road(std::move(pts), cls, kind, oneway, speed));
                t.centre_v_north = static_cast<int32_t>(roads.size());
                roads.push_back(road(std::move(north), cls, kind, oneway, speed));
                continue;
            }
            if (k == mid) t.centre_h = static_cast<int32_t>(roads.size());
            roads.push_back(road(std::move(pts), cls, kind, oneway, speed));
        }
    }
}

}  // namespace

mapbuild_country mapbuild_country_roads(int64_t links, uint32_t seed) {
    mapbuild_country c;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.15, 0.15);
    const int32_t towns = k_towns_x * k_towns_y;
    // A grid of n lines each way makes about 2n(n - 1) links, plus the cuts
    // at cell edges.
    const double per_town = std::max<double>(8.0, static_cast<double>(links - k_joining_links) / towns);
    c.town_lines = std::clamp(static_cast<int32_t>(std::sqrt(per_town / 2.4)) + 1, 3, 400);
    c.towns = towns;
    const double dx = k_width_km / k_towns_x, dy = k_height_km / k_towns_y;
    std::vector<town> grid;
    for (int32_t j = 0; j < k_towns_y; ++j)
        for (int32_t i = 0; i < k_towns_x; ++i)
            grid.push_back(
                {-k_width_km / 2 + (i + 0.5 + jitter(rng)) * dx, -k_height_km / 2 + (j + 0.5 + jitter(rng)) * dy});
    // Joins of row j (east-west) and column i (north-south) are of line type
    // j % 3 and i % 3: expressways, national and provincial roads; the
    // provincial roads are of the regional network too (kind 1).
    const uint8_t line_kind[3] = {0, 1, 1};
    for (int32_t j = 0; j < k_towns_y; ++j)
        for (int32_t i = 0; i < k_towns_x; ++i) {
            const uint8_t kinds[2] = {line_kind[j % 3], line_kind[i % 3]};
            add_town(c.roads, grid[static_cast<size_t>(j * k_towns_x + i)], c.town_lines, rng, kinds);
        }
    // Joining roads from a town's arterial end to the neighbour's.
    const auto end_of = [&](int32_t road, bool last) {
        const auto& pts = c.roads[static_cast<size_t>(road)].points;
        return last ? pts.back() : pts.front();
    };
    for (int32_t j = 0; j < k_towns_y; ++j) {
        for (int32_t i = 0; i < k_towns_x; ++i) {
            const town& t = grid[static_cast<size_t>(j * k_towns_x + i)];
            const auto join = [&](const town& u, bool east, int32_t line) {
                const mapbuild_xy a = east ? end_of(t.centre_h, true) : end_of(t.centre_v_north, true);
                const mapbuild_xy b = east ? end_of(u.centre_h, false) : end_of(u.centre_v, false);
                mapbuild_road r = line % 3 == 0   ? road({a, a, b}, 0, 0, 0, 120)
                                  : line % 3 == 1 ? road({a, a, b}, 1, 1, 0, 80)
                                                  : road({a, a, b}, 3, 1, 0, 60);
                for (int32_t bend = 1; bend < 64; ++bend) {
                    r.points[1] = {static_cast<int32_t>((int64_t{a.x} + b.x) / 2 + 911 * bend),
                                   static_cast<int32_t>((int64_t{a.y} + b.y) / 2 + 577 * bend)};
                    if (crosses_cleanly(r)) break;
                }
                add_junctions(c.roads, r);
                c.roads.push_back(std::move(r));
            };
            if (i + 1 < k_towns_x) join(grid[static_cast<size_t>(j * k_towns_x + i + 1)], true, j);
            if (j + 1 < k_towns_y) join(grid[static_cast<size_t>((j + 1) * k_towns_x + i)], false, i);
        }
    }
    c.options.split_links = MAPBUILD_CITY_SPLIT_LINKS;
    for (const town& t : grid) {
        const mapbuild_xy centre =
            c.roads[static_cast<size_t>(t.centre_h)].points[static_cast<size_t>(c.town_lines / 2)];
        c.options.bans.push_back({centre, t.centre_v_north, t.centre_h});
    }
    return c;
}

int32_t mapbuild_write_country_set(const std::string& folder, int64_t links, uint32_t seed, std::ostream& out,
                                   std::string* error) {
    const auto started = std::chrono::steady_clock::now();
    out << "country: making about " << links << " links, seed " << seed << std::endl;
    const mapbuild_country c = mapbuild_country_roads(links, seed);
    mapbuild_road_network net;
    if (mapbuild_write_road_set(folder, c.roads, c.options, {MAPBUILD_CITY_X, MAPBUILD_CITY_Y}, &net, error, &out) !=
        MAPBUILD_ROAD_SET_WRITTEN)
        return -1;
    size_t level1 = 0;
    for (const mapbuild_net_parcel& P : net.parcels) level1 += P.links.size() - 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    out << "country: " << c.towns << " towns of " << c.town_lines << " x " << c.town_lines << " streets, "
        << c.roads.size() << " roads, " << level1 << " level-1 links, seed " << seed << "\n";
    mapbuild_road_summary(net, out);
    out << "built and written in " << seconds << " s to " << folder << "\n";
    return 0;
}
