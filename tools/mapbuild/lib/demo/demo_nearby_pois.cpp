#include "tools/mapbuild/lib/demo/demo_nearby_pois.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/places/parcel_distance.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace {

constexpr double k_pi = 3.14159265358979;

// The categories of the nearby search with the type words of their names.
struct category {
    uint32_t kind;
    const char16_t* word;
};
const category k_measured[] = {
    {1920, u"服务区"}, {1921, u"机场"},   {1101, u"酒家"},     {1201, u"加油站"}, {1401, u"购物中心"},
    {2101, u"街道办"}, {1923, u"汽修厂"}, {1703, u"大药房"},   {2407, u"公厕"},
};
const char16_t* const k_far_places[] = {u"西山", u"北岭", u"松林", u"竹溪", u"梅岗"};
const char16_t* const k_near_places[] = {u"青松", u"白桦", u"红枫", u"银杏", u"香樟", u"垂柳", u"翠竹", u"金桂"};

// The kinds the toilet search takes with limits, and how many stand in the
// ring between 600 and 950 m (more than each limit).
struct bulk {
    uint32_t kind;
    const char16_t* word;
    int count;
};
const bulk k_bulk[] = {
    {2407, u"公厕", 70},     {1201, u"加油站", 30}, {1210, u"加气站", 15},
    {1401, u"购物中心", 45}, {1920, u"服务区", 55}, {1912, u"停车区", 12},
};

// Fast-food restaurants within 500 m: chains (an equal name, a branch) and
// others (one holding a chain's name after its first character).
const char16_t* const k_restaurants[] = {u"肯德基",       u"肯德基(青松店)", u"麦当劳(白桦店)", u"必胜客",
                                         u"永和大王红枫店", u"真功夫",         u"红枫快餐店",     u"老肯德基快餐",
                                         u"白桦小食店"};

std::u16string number(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

struct centre {
    mapbuild_xy at;
    double mx, my;       // metres per map unit
    int32_t kx, ky;      // the nearby search's factors
};

centre centre_point() {
    centre c{mapbuild_city_km(MAPBUILD_NEARBY_EAST_KM, MAPBUILD_NEARBY_NORTH_KM), 0, 0, 0, 0};
    gvm_geo_latitude_factors(c.at.x, c.at.y, &c.mx, &c.my);
    c.kx = static_cast<int32_t>(1024.0 / c.mx);
    c.ky = static_cast<int32_t>(1024.0 / c.my);
    return c;
}

mapbuild_xy offset(const centre& c, double metres, double degrees) {
    const double a = degrees * k_pi / 180;
    return {static_cast<int32_t>(c.at.x + std::llround(metres * std::cos(a) / c.mx)),
            static_cast<int32_t>(c.at.y + std::llround(metres * std::sin(a) / c.my))};
}

// The point in that direction that the nearby search measures as exactly
// `metres` from the centre (the nearest one found stepping outward).
mapbuild_xy measured_at(const centre& c, int metres, double degrees) {
    for (double m = metres - 3; m < metres + 3; m += 0.02) {
        const mapbuild_xy p = offset(c, m, degrees);
        if (gvm_mdb_dist_metres(c.at.x, c.at.y, p.x, p.y, c.kx, c.ky) == metres) return p;
    }
    return offset(c, metres, degrees);
}

bool add(std::vector<mapbuild_poi>& pois, const std::vector<mapbuild_category>& districts, uint32_t kind,
         std::u16string name, mapbuild_xy at) {
    const mapbuild_category* d = mapbuild_demo_district_at(districts, at);
    if (!d) return false;
    mapbuild_poi p;
    p.kind = kind;
    p.at = at;
    p.district = d->code;
    p.address = d->name + name;
    p.name = std::move(name);
    pois.push_back(std::move(p));
    return true;
}

}  // namespace

std::vector<mapbuild_poi> mapbuild_demo_nearby_pois() {
    const std::vector<mapbuild_category> districts = mapbuild_demo_city_districts();
    const centre c = centre_point();
    std::vector<mapbuild_poi> pois;
    // Each category in its own direction of the south-east quarter, where
    // 12345 m stays inside the city.
    for (size_t i = 0; i < std::size(k_measured); ++i) {
        const double direction = -10.0 - 8.0 * static_cast<double>(i);
        for (size_t j = 0; j < std::size(MAPBUILD_NEARBY_DISTANCES); ++j)
            add(pois, districts, k_measured[i].kind, std::u16string(k_far_places[j]) + k_measured[i].word,
                measured_at(c, MAPBUILD_NEARBY_DISTANCES[j], direction));
    }
    // The ring: every kind spread round the centre between 600 and 950 m.
    int n = 0;
    for (size_t k = 0; k < std::size(k_bulk); ++k)
        for (int i = 0; i < k_bulk[k].count; ++i, ++n) {
            const double metres = 600 + (n * 37) % 350;
            const double degrees = n * 137.508;
            add(pois, districts, k_bulk[k].kind,
                std::u16string(k_near_places[i % 8]) + k_bulk[k].word + number(i + 1) + u"号",
                offset(c, metres, degrees));
        }
    // Within 500 m: two of each of those kinds and the restaurants.
    for (size_t k = 0; k < std::size(k_bulk); ++k)
        for (int i = 0; i < 2; ++i, ++n)
            add(pois, districts, k_bulk[k].kind, std::u16string(k_near_places[(k + i) % 8]) + k_bulk[k].word,
                offset(c, 150 + (n * 53) % 300, n * 137.508));
    for (const char16_t* name : k_restaurants) {
        add(pois, districts, 1105, name, offset(c, 100 + (n * 41) % 350, n * 137.508));
        ++n;
    }
    return pois;
}
