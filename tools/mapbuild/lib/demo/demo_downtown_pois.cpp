#include "tools/mapbuild/lib/demo/demo_downtown_pois.h"

#include <cmath>
#include <string>

#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace {

// Kinds of the category table the city-wide places leave out.
struct poi_type {
    uint32_t kind;
    const char16_t* word;
};
const poi_type k_downtown_types[] = {
    {1102, u"西餐厅"}, {1103, u"火锅店"}, {1104, u"小吃店"},   {1107, u"茶馆"},   {1108, u"酒吧"},
    {1109, u"甜品店"}, {1110, u"面包店"}, {1401, u"购物中心"}, {1417, u"家电城"}, {1514, u"旅馆"},
    {1702, u"诊所"},   {1806, u"ATM"},    {1905, u"地铁站"},   {1919, u"公交站"}, {2407, u"公厕"},
};
const char16_t* const k_names[] = {u"东城", u"西街", u"南门", u"北里", u"中心", u"广场", u"新天地", u"老字号"};

std::u16string number(uint32_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

std::vector<mapbuild_poi> mapbuild_demo_downtown_pois(const std::vector<mapbuild_road>& roads) {
    const std::vector<mapbuild_category> districts = mapbuild_demo_city_districts();
    const mapbuild_xy origin = mapbuild_city_km(0, 0);
    const double ux = mapbuild_city_km(1, 0).x - origin.x;
    const double uy = mapbuild_city_km(0, 1).y - origin.y;
    // Every 200 m, sides taking turns, 20 m off the street (the city-wide
    // places stand 30 m off, every 120 m).
    constexpr double k_step_km = 0.2;
    constexpr double k_side_km = 0.02;
    std::vector<mapbuild_poi> pois;
    uint32_t n = 0;
    for (const mapbuild_road& road : roads) {
        if (road.road_class == 0 || road.name.empty()) continue;
        // Walked along the whole road, so that short pieces between
        // junctions do not break the spacing.
        double next = k_step_km / 2, walked = 0;
        for (size_t s = 0; s + 1 < road.points.size(); ++s) {
            const double x0 = (road.points[s].x - origin.x) / ux, y0 = (road.points[s].y - origin.y) / uy;
            const double x1 = (road.points[s + 1].x - origin.x) / ux, y1 = (road.points[s + 1].y - origin.y) / uy;
            const double len = std::hypot(x1 - x0, y1 - y0);
            if (len <= 0) continue;
            const double dx = (x1 - x0) / len, dy = (y1 - y0) / len;
            for (; next < walked + len; next += k_step_km) {
                const double t = next - walked;
                const double px = x0 + dx * t, py = y0 + dy * t;
                if (std::abs(px) > MAPBUILD_DOWNTOWN_KM || std::abs(py) > MAPBUILD_DOWNTOWN_KM) continue;
                const double side = n % 2 ? k_side_km : -k_side_km;
                const mapbuild_xy at = mapbuild_city_km(px - dy * side, py + dx * side);
                const mapbuild_category* d = mapbuild_demo_district_at(districts, at);
                if (!d) continue;
                const poi_type& type = k_downtown_types[(n * 5 + s) % std::size(k_downtown_types)];
                mapbuild_poi p;
                p.kind = type.kind;
                p.at = at;
                p.district = d->code;
                p.name = std::u16string(k_names[n % 8]) + type.word;
                p.address = d->name + road.name + number(1 + static_cast<uint32_t>(next * 40)) + u"号";
                if (n % 3 == 0) p.phone = "0755-6" + std::to_string(1000000 + (n * 4241) % 9000000);
                pois.push_back(std::move(p));
                ++n;
            }
            walked += len;
        }
    }
    // A few gas stations (the category a new navigator's map shows) near
    // the centre, beside the downtown streets.
    const double k_stations[][2] = {{0.45, 0.12}, {-0.5, -0.15}, {0.2, -0.35}, {-0.25, 0.42}};
    for (const auto& [x, y] : k_stations) {
        const mapbuild_xy at = mapbuild_city_km(x, y);
        const mapbuild_category* d = mapbuild_demo_district_at(districts, at);
        if (!d) continue;
        mapbuild_poi p;
        p.kind = 1210;
        p.at = at;
        p.district = d->code;
        p.name = std::u16string(k_names[n % 8]) + u"加气站";
        p.address = d->name + number(100 + n) + u"号";
        pois.push_back(std::move(p));
        ++n;
    }
    return pois;
}

std::vector<mapbuild_point_object> mapbuild_demo_city_point_objects(double half_km) {
    std::vector<mapbuild_point_object> out;
    const double ring = half_km - 1.0;
    // Red-light cameras at the crossings of the avenues (every 3 km) and the
    // collectors half-way between them, a few metres before the stop line
    // of the northbound carriageway, watching it.
    for (double x = -4.5; x <= 4.5; x += 1.5)
        for (double y = -4.5; y <= 4.5; y += 1.5) {
            if (std::abs(x) >= ring || std::abs(y) >= ring) continue;
            mapbuild_point_object o;
            o.kind = MAPBUILD_RED_LIGHT_CAMERA;
            o.at = mapbuild_city_km(x + 0.012, y - 0.02);
            o.direction = 90;
            o.name = u"闯红灯拍照";
            out.push_back(o);
        }
    // Speed cameras every 2 km along the ring (limit 100 km/h), watching the
    // ring's traffic in its drawn direction (counter-clockwise: east along
    // its south side, north along its east side, and so on).
    for (double t = -ring + 1; t < ring; t += 2) {
        const struct {
            mapbuild_xy at;
            int32_t direction;
        } sides[] = {{mapbuild_city_km(t, -ring), 0},
                     {mapbuild_city_km(ring, t), 90},
                     {mapbuild_city_km(-t, ring), 180},
                     {mapbuild_city_km(-ring, -t), 270}};
        for (const auto& side : sides) {
            mapbuild_point_object o;
            o.kind = MAPBUILD_SPEED_CAMERA;
            o.at = side.at;
            o.attributes = 100;
            o.direction = side.direction;
            o.value = 100;
            o.name = u"限速100";
            out.push_back(o);
        }
    }
    // Cameras of the other kinds along the demo route (south on the avenue
    // through the centre, east on the ring's south side, south on the G4 at
    // 4.5 km east, east on the town's divided avenue), each watching the
    // carriageway the route drives (the one on the ring applies either
    // way); the G4's kind-10 cameras at 100 and 90 km/h, either side of the
    // limit above which that kind is not announced.  Left out when the
    // ring's south side does not lie where the route meets it.
    if (ring == 6.5) {
        const struct {
            uint32_t kind;
            double x, y;
            int32_t direction;
            uint16_t limit;
            const char16_t* name;
        } k_route_cameras[] = {
            {MAPBUILD_RED_LIGHT_CAMERA, -0.012, -2.98, 270, 60, u"闯红灯拍照"},
            {MAPBUILD_SPEED_CAMERA, 0, -5.2, 270, 60, u"限速60"},
            {MAPBUILD_RADAR_SPEED_CAMERA, 1.5, -ring, -1, 80, u"雷达测速"},
            {MAPBUILD_RED_LIGHT_PHOTO_CAMERA, 4.5, -12.5, 270, 100, u"闯红灯照相"},
            {MAPBUILD_FIXED_SPEED_CAMERA, 4.5, -50, 270, 120, u"固定测速"},
            {MAPBUILD_RED_LIGHT_PHOTO_CAMERA, 4.5, -100, 270, 90, u"闯红灯照相"},
            {MAPBUILD_TRAFFIC_CAMERA, 4.7, -140.5, 0, 40, u"电子监控"},
        };
        for (const auto& c : k_route_cameras) {
            mapbuild_point_object o;
            o.kind = c.kind;
            o.at = mapbuild_city_km(c.x, c.y);
            o.attributes = c.limit;
            o.direction = c.direction;
            o.value = c.limit;
            o.name = c.name;
            out.push_back(o);
        }
    }
    return out;
}
