#include "tools/mapbuild/lib/demo/demo_city.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/render/style/road_kinds.h"
#include "tools/mapbuild/lib/demo/demo_background.h"
#include "tools/mapbuild/lib/demo/demo_downtown.h"
#include "tools/mapbuild/lib/demo/demo_pieces.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace {

// Map units per kilometre at the city's latitude (about 22.5 degrees north).
constexpr double k_units_per_km_y = 3600000.0 / 111.31949;
const double k_units_per_km_x = k_units_per_km_y / std::cos(MAPBUILD_CITY_Y / 3600000.0 * 3.14159265358979 / 180.0);

const char16_t* const k_name_parts[] = {u"人民", u"解放", u"建设", u"中山", u"东风", u"胜利", u"和平", u"新华",
                                        u"文化", u"光明", u"朝阳", u"友谊", u"青年", u"长江", u"黄河", u"振兴"};
// Where the expressway south runs (km east of the centre) and where its town lies.
constexpr double k_g4_km = 4.5;
constexpr double k_town_km = -140;
// How far south of the ring the G4 ends at its interchange, and where its
// toll station and service area lie (km north of the centre).
constexpr double k_ramp_km = 0.4;
constexpr double k_toll_km = -20;
constexpr double k_service_km = -30;

const char16_t* const k_suffix[] = {u"高速", u"大道", u"路", u"街"};

std::u16string road_name(int32_t index, int32_t road_class, const char16_t* direction) {
    std::u16string n = k_name_parts[index % 16];
    n += direction;
    n += k_suffix[std::min(road_class, 3)];
    return n;
}

// A coordinate off the level-1 cell edges, so that no road runs along one.
int32_t off_edge(int64_t v, int64_t origin, int64_t size) {
    if ((v - origin) % size == 0) v += 37;
    return static_cast<int32_t>(v);
}

mapbuild_xy at_km(double x, double y) {
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(1, &w, &h);
    return {off_edge(MAPBUILD_CITY_X + std::llround(x * k_units_per_km_x), GVM_GRID_MIN_X, w),
            off_edge(MAPBUILD_CITY_Y + std::llround(y * k_units_per_km_y), GVM_GRID_MIN_Y, h)};
}

// Road kinds (engine/render/style/road_kinds.h): expressways climb to level
// 5, arterials to level 4, collectors to level 2; local streets stay on
// level 1.

mapbuild_road make(std::vector<mapbuild_xy> pts, uint8_t cls, uint8_t oneway, uint8_t speed, std::u16string name,
                   std::u16string route = u"") {
    mapbuild_road r;
    r.points = std::move(pts);
    r.road_class = cls;
    r.kind = GVM_ROAD_KIND_OF_CLASS[cls];
    r.oneway = oneway;
    r.speed = speed;
    r.name = std::move(name);
    r.route_no = std::move(route);
    r.toll = cls == 0;  // expressways charge tolls
    return r;
}

// Where segments of two roads meet, both get the meeting point as a vertex,
// so the builder finds the junction in each.
void add_junctions(std::vector<mapbuild_road>& roads) {
    std::vector<std::vector<std::vector<std::pair<double, mapbuild_xy>>>> extra(roads.size());
    for (size_t i = 0; i < roads.size(); ++i) extra[i].resize(roads[i].points.size());
    for (size_t i = 0; i < roads.size(); ++i)
        for (size_t j = i + 1; j < roads.size(); ++j)
            for (size_t a = 0; a + 1 < roads[i].points.size(); ++a)
                for (size_t b = 0; b + 1 < roads[j].points.size(); ++b) {
                    const mapbuild_xy p = roads[i].points[a], q = roads[i].points[a + 1];
                    const mapbuild_xy r = roads[j].points[b], s = roads[j].points[b + 1];
                    const double dx1 = q.x - p.x, dy1 = q.y - p.y, dx2 = s.x - r.x, dy2 = s.y - r.y;
                    const double den = dx1 * dy2 - dy1 * dx2;
                    if (den == 0) continue;
                    const double t = ((r.x - p.x) * dy2 - (r.y - p.y) * dx2) / den;
                    const double u = ((r.x - p.x) * dy1 - (r.y - p.y) * dx1) / den;
                    if (t < 0 || t > 1 || u < 0 || u > 1) continue;
                    const mapbuild_xy m{static_cast<int32_t>(std::lround(p.x + t * dx1)),
                                        static_cast<int32_t>(std::lround(p.y + t * dy1))};
                    extra[i][a].emplace_back(t, m);
                    extra[j][b].emplace_back(u, m);
                }
    for (size_t i = 0; i < roads.size(); ++i) {
        std::vector<mapbuild_xy> out;
        for (size_t a = 0; a < roads[i].points.size(); ++a) {
            if (out.empty() || out.back() != roads[i].points[a]) out.push_back(roads[i].points[a]);
            auto& e = extra[i][a];
            std::sort(e.begin(), e.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
            for (const auto& [t, m] : e)
                if (out.back() != m) out.push_back(m);
        }
        roads[i].points = std::move(out);
    }
}

// Link kinds and the class-3 flag of the city's roads, by road class.
void add_link_kinds(std::vector<mapbuild_road>& roads) {
    for (mapbuild_road& r : roads) {
        if (r.link_flags != 0) continue;  // set where the road was made
        if (r.road_class == 0)
            r.link_flags = MAPBUILD_LINK_MAIN | MAPBUILD_LINK_CLASS3;
        else
            r.link_flags = r.road_class == 1 ? MAPBUILD_LINK_MAIN : MAPBUILD_LINK_MAIN_OTHER;
    }
}

mapbuild_road ramp(std::vector<mapbuild_xy> pts, uint8_t link_kind, std::vector<std::u16string> sign) {
    mapbuild_road r = make(std::move(pts), 1, 1, 60, u"");
    r.link_flags = link_kind;
    r.sign = std::move(sign);
    return r;
}

// The G15/G4 interchange: the G4 ends at the interchange node just south
// of the ring; an exit ramp (kind 5) leaves the ring where the G4's line
// meets it (where the city drive ends) and swings west to that node, an
// entry ramp (kind 3) swings east from it onto the ring.
void add_interchange(std::vector<mapbuild_road>& roads, double ring) {
    const mapbuild_xy node = at_km(k_g4_km, -ring - k_ramp_km);
    roads.push_back(ramp({at_km(k_g4_km, -ring), at_km(k_g4_km - 0.2, -ring - 0.2), node}, MAPBUILD_LINK_EXIT_RAMP,
                         {u"京港澳高速(石家庄,广州);石家庄", u"京港澳高速(广州,石家庄);广州"}));
    roads.push_back(ramp({node, at_km(k_g4_km + 0.2, -ring - 0.2), at_km(k_g4_km + 0.4, -ring)}, MAPBUILD_LINK_RAMP,
                         {u"绕城高速(城东,城北);城东", u"绕城高速(城北,城东);城北"}));
}

// On the G4: a toll station (a short office road makes its node) and a
// service area (an access loop leaves and rejoins the expressway).
void add_g4_facilities(std::vector<mapbuild_road>& roads) {
    mapbuild_road office = make({at_km(k_g4_km, k_toll_km), at_km(k_g4_km + 0.1, k_toll_km)}, 3, 0, 20, u"");
    office.link_flags = MAPBUILD_LINK_ACCESS;
    roads.push_back(std::move(office));
    mapbuild_road access = make({at_km(k_g4_km, k_service_km), at_km(k_g4_km + 0.2, k_service_km - 0.2),
                                 at_km(k_g4_km + 0.2, k_service_km - 0.6), at_km(k_g4_km, k_service_km - 0.8)},
                                3, 1, 30, u"");
    access.link_flags = MAPBUILD_LINK_ACCESS;
    roads.push_back(std::move(access));
}

// In the town: a roundabout (kind 10) of five exits east of the main
// street, a divided avenue with a kind-6 road of its name beside it, and a
// kind-8 slip lane across the corner of the main street and the east road.
void add_town_junctions(std::vector<mapbuild_road>& roads) {
    const double cx = k_g4_km + 2.5, cy = k_town_km, radius = 0.05;
    const double bearings[5] = {180, 252, 324, 36, 108};
    mapbuild_xy node[5];
    for (int32_t i = 0; i < 5; ++i) {
        const double b = bearings[i] * 3.14159265358979 / 180;
        node[i] = at_km(cx + radius * std::cos(b), cy + radius * std::sin(b));
    }
    for (int32_t i = 0; i < 5; ++i) {
        const double b = bearings[i] * 3.14159265358979 / 180;
        // The west approach continues the main street.
        const mapbuild_xy far =
            i == 0 ? at_km(k_g4_km + 1, k_town_km) : at_km(cx + 0.4 * std::cos(b), cy + 0.4 * std::sin(b));
        std::u16string name = k_name_parts[(i + 3) % 16];
        roads.push_back(make({far, node[i]}, 3, 0, 30, name + u"环路"));
        const double m = (bearings[i] + 36) * 3.14159265358979 / 180;
        mapbuild_road piece =
            make({node[i], at_km(cx + radius * std::cos(m), cy + radius * std::sin(m)), node[(i + 1) % 5]}, 3, 1, 20,
                 u"镇东环岛");
        piece.link_flags = MAPBUILD_LINK_ROUNDABOUT;
        roads.push_back(std::move(piece));
    }
    // The divided avenue south of the main street: two one-way
    // carriageways 20 m apart, joined at both ends.
    const double ay = k_town_km - 0.5;
    const mapbuild_xy west = at_km(k_g4_km - 1.6, ay - 0.01), east = at_km(k_g4_km + 1.6, ay - 0.01);
    roads.push_back(make({west, at_km(k_g4_km - 1.5, ay), at_km(k_g4_km + 1.5, ay), east}, 1, 1, 60, u"镇南大道"));
    roads.push_back(
        make({east, at_km(k_g4_km + 1.5, ay - 0.02), at_km(k_g4_km - 1.5, ay - 0.02), west}, 1, 1, 60, u"镇南大道"));
    // Beside the westbound carriageway, 40 m south of it, the kind-6 road.
    mapbuild_road side = make({at_km(k_g4_km - 1.2, ay - 0.02), at_km(k_g4_km - 1.1, ay - 0.06),
                               at_km(k_g4_km - 0.5, ay - 0.06), at_km(k_g4_km - 0.4, ay - 0.02)},
                              2, 0, 40, u"镇南大道");
    side.link_flags = MAPBUILD_LINK_SIDE_ROAD;
    roads.push_back(std::move(side));
    // The slip lane from the main street north onto the east road.
    mapbuild_road slip = make({at_km(k_g4_km + 0.6, k_town_km), at_km(k_g4_km + 0.7, k_town_km + 0.1)}, 3, 1, 30, u"");
    slip.link_flags = MAPBUILD_LINK_SLIP;
    roads.push_back(std::move(slip));
}

}  // namespace

mapbuild_xy mapbuild_city_km(double east_km, double north_km) {
    return {static_cast<int32_t>(MAPBUILD_CITY_X + std::llround(east_km * k_units_per_km_x)),
            static_cast<int32_t>(MAPBUILD_CITY_Y + std::llround(north_km * k_units_per_km_y))};
}

mapbuild_demo_route_points mapbuild_demo_route() {
    const double exit_b = 108 * 3.14159265358979 / 180;  // the roundabout's northern exit
    return {at_km(0.6, 0.3), at_km(k_g4_km + 0.4, k_town_km - 0.5),
            at_km(k_g4_km + 2.5 + 0.3 * std::cos(exit_b), k_town_km + 0.3 * std::sin(exit_b))};
}

std::vector<mapbuild_road> mapbuild_demo_city(double half_km) {
    std::vector<mapbuild_road> roads;
    const double ring = half_km - 1.0;
    // The expressway ring, starting mid-way along its south side.
    roads.push_back(make({at_km(0, -ring), at_km(ring, -ring), at_km(ring, ring), at_km(-ring, ring),
                          at_km(-ring, -ring), at_km(0, -ring)},
                         0, 0, 100, u"绕城高速", u"G15"));
    // Arterial avenues every 3 km, crossing the ring.
    int32_t name = 0;
    for (double k = -6; k <= 6; k += 3) {
        if (std::abs(k) > ring) continue;
        roads.push_back(make({at_km(k, -half_km), at_km(k, half_km)}, 1, 0, 60, road_name(name++, 1, u"")));
        roads.push_back(make({at_km(-half_km, k), at_km(half_km, k)}, 1, 0, 60, road_name(name++, 1, u"")));
    }
    // Collectors half-way between the avenues, inside the ring; the one at
    // x = 1.5 km is a one-way pair with a street 300 m east of it.
    const double inner = std::floor(ring / 1.5) * 1.5;
    for (double k = -4.5; k <= 4.5; k += 3) {
        if (std::abs(k) >= inner) continue;
        roads.push_back(make({at_km(k, -inner), at_km(k, inner)}, 2, k == 1.5 ? 1 : 0, 50,
                             road_name(name++, 2, k == 1.5 ? u"北" : u"")));
        roads.push_back(make({at_km(-inner, k), at_km(inner, k)}, 2, 0, 50, road_name(name++, 2, u"")));
    }
    if (1.8 < inner)
        roads.push_back(make({at_km(1.8, -inner), at_km(1.8, inner)}, 2, 2, 50, road_name(name++, 2, u"南")));
    // Local streets: one east-west street through the middle of each block,
    // and a north-south street up to it in every other block (T junctions).
    for (double bx = -inner; bx < inner; bx += 1.5)
        for (double by = -inner; by < inner; by += 1.5) {
            const double mid = by + 0.75;
            roads.push_back(make({at_km(bx, mid), at_km(bx + 1.5, mid)}, 3, 0, 30, road_name(name++, 3, u"")));
            if (static_cast<int32_t>(std::lround((bx + by) / 1.5)) % 2 == 0)
                roads.push_back(make({at_km(bx + 0.6, by), at_km(bx + 0.6, mid)}, 3, 0, 30, road_name(name++, 3, u"")));
        }
    // Minor roads in the four centre blocks: a service road into each block
    // (a dead end off its street) and an alley from the street up to the
    // block's northern road in two of them.
    for (double bx = -1.5; bx < 1.5 && 1.5 < inner; bx += 1.5)
        for (double by = -1.5; by < 1.5; by += 1.5) {
            const double mid = by + 0.75;
            mapbuild_road service = make({at_km(bx + 1.1, mid), at_km(bx + 1.1, mid + 0.35)}, 3, 0, 20, u"");
            service.minor = MAPBUILD_MINOR_SERVICE;
            roads.push_back(std::move(service));
            if (by < 0) continue;
            std::u16string alley_name = k_name_parts[name++ % 16];
            mapbuild_road alley = make({at_km(bx + 0.3, mid), at_km(bx + 0.3, by + 1.5)}, 3, 0, 15, alley_name + u"巷");
            alley.minor = MAPBUILD_MINOR_ALLEY;
            roads.push_back(std::move(alley));
        }
    // A two-way service road 40 m inside the ring's south side for 3 km,
    // crossing the avenue at x = 0: close parallel roads for map matching.
    if (ring > 1.5) {
        mapbuild_road side = make({at_km(-1.5, -ring + 0.04), at_km(1.5, -ring + 0.04)}, 3, 0, 30, u"绕城辅路");
        side.minor = MAPBUILD_MINOR_SERVICE;
        roads.push_back(std::move(side));
    }
    // A diagonal street from the central crossing: junctions of five arms.
    roads.push_back(make({at_km(0, 0), at_km(3, 1.5)}, 2, 0, 40, u"斜街"));
    // The expressway south from the ring to a small town, across the
    // borders of the level-4 and level-5 parcels, and the town's streets.
    // Where the ring passes the G4's line, the two meet through an
    // interchange: the G4 ends short of the ring, ramps join them.
    const bool interchange = ring > k_g4_km + 0.6;
    const double g4_top = interchange ? -ring - k_ramp_km : -ring;
    roads.push_back(make({at_km(k_g4_km, g4_top), at_km(k_g4_km, -70), at_km(k_g4_km, k_town_km - 1)}, 0, 0, 120,
                         u"京港澳高速", u"G4"));
    roads.push_back(make({at_km(k_g4_km - 1, k_town_km), at_km(k_g4_km + 1, k_town_km)}, 3, 0, 30, u"镇中街"));
    roads.push_back(
        make({at_km(k_g4_km + 0.7, k_town_km - 0.8), at_km(k_g4_km + 0.7, k_town_km + 0.8)}, 2, 0, 40, u"镇东路"));
    if (interchange) add_interchange(roads, ring);
    add_g4_facilities(roads);
    add_town_junctions(roads);
    // Links are numbered in road order and the road geometry's layers follow
    // them: the downtown's lesser streets come first, so the city's roads
    // are drawn over them.
    std::vector<mapbuild_road> downtown;
    mapbuild_add_downtown(downtown, roads, inner, at_km);
    roads.insert(roads.begin(), downtown.begin(), downtown.end());
    add_junctions(roads);
    add_link_kinds(roads);
    mapbuild_demo_draw_in_pieces(roads);
    return roads;
}

mapbuild_road_options mapbuild_demo_city_options(const std::vector<mapbuild_road>& roads) {
    mapbuild_road_options o;
    o.split_links = MAPBUILD_CITY_SPLIT_LINKS;
    // The facilities on the G4 and the fork where the exit ramp leaves the ring.
    o.node_kinds = {{at_km(k_g4_km, k_service_km), MAPBUILD_NODE_FACILITY, u"京港澳高速北山服务区"},
                    {at_km(k_g4_km, k_toll_km), MAPBUILD_NODE_SPECIAL, u"京港澳高速城南收费站"}};
    for (const mapbuild_road& r : roads)
        if (r.link_flags == MAPBUILD_LINK_EXIT_RAMP)
            o.node_kinds.push_back({r.points.front(), MAPBUILD_NODE_FORK_EXIT});
    const auto road = [&](const char16_t* name) {
        for (size_t i = 0; i < roads.size(); ++i)
            if (roads[i].name == name) return static_cast<int32_t>(i);
        return -1;
    };
    // The vertex two roads share nearest to a point (their junction there).
    const auto meeting = [&](int32_t a, int32_t b, mapbuild_xy near) {
        mapbuild_xy best{};
        int64_t best_d = -1;
        if (a < 0 || b < 0) return best;
        for (const auto& p : roads[static_cast<size_t>(a)].points)
            for (const auto& q : roads[static_cast<size_t>(b)].points) {
                if (p != q) continue;
                const int64_t d = std::llabs(int64_t{p.x} - near.x) + std::llabs(int64_t{p.y} - near.y);
                if (best_d < 0 || d < best_d) {
                    best_d = d;
                    best = p;
                }
            }
        return best;
    };
    const auto ban = [&](const char16_t* from, const char16_t* to, mapbuild_xy near) {
        // A smaller city (tests) may lack the roads; it then has fewer bans.
        const int32_t a = road(from), b = road(to);
        const mapbuild_xy at = meeting(a, b, near);
        if (a >= 0 && b >= 0 && at != mapbuild_xy{}) o.bans.push_back({at, a, b});
    };
    // Off the expressway ring into the expressway south (levels 1 to 5).
    ban(u"绕城高速", u"京港澳高速", at_km(k_g4_km, -6.5));
    // Between two avenues (levels 1 to 4) and from a collector into an avenue (levels 1 and 2).
    ban(road_name(2, 1, u"").c_str(), road_name(3, 1, u"").c_str(), at_km(-3, -3));
    ban(road_name(13, 2, u"").c_str(), road_name(4, 1, u"").c_str(), at_km(0, -1.5));
    return o;
}

// The tools' named places, in one place: where each lies (km from the
// centre); the interchange node and the facilities lie exactly on their
// nodes.
namespace {
struct city_place {
    const char* name;
    double east_km, north_km;
};
const city_place k_places[] = {
    {"centre", 0, 0},
    {"five-arm", 0, 0},
    {"interchange", k_g4_km, -6.5 - k_ramp_km},
    {"toll", k_g4_km, k_toll_km},
    {"service-area", k_g4_km, k_service_km},
    {"roundabout", k_g4_km + 2.5 - 0.05, k_town_km},
    {"divided", k_g4_km + 0.7, k_town_km - 0.51},
    {"side-road", k_g4_km - 1.2, k_town_km - 0.52},
    {"slip-lane", k_g4_km + 0.6, k_town_km},
    {"town", k_g4_km, k_town_km},
};
}  // namespace

bool mapbuild_city_place(const std::string& name, mapbuild_xy* at) {
    for (const city_place& p : k_places)
        if (name == p.name) {
            if (at) *at = at_km(p.east_km, p.north_km);
            return true;
        }
    return false;
}

std::vector<std::string> mapbuild_city_place_names() {
    std::vector<std::string> names;
    for (const city_place& p : k_places) names.emplace_back(p.name);
    return names;
}

int32_t mapbuild_demo_city_model(mapbuild_model* model, std::string* error, double half_km,
                                 mapbuild_road_network* network) {
    *model = mapbuild_demo_model();
    model->classes[1].parcels.clear();
    model->default_x = MAPBUILD_CITY_X;
    model->default_y = MAPBUILD_CITY_Y;
    model->districts = mapbuild_demo_city_districts();
    model->categories = mapbuild_demo_categories();
    const std::vector<mapbuild_road> roads = mapbuild_demo_city(half_km);
    const mapbuild_road_network net = mapbuild_build_road_network(roads, mapbuild_demo_city_options(roads));
    if (network) *network = net;
    const int32_t r = mapbuild_add_road_network(roads, net, model, error);
    return r != 0 ? r : mapbuild_add_background(mapbuild_demo_background(), model, error);
}
