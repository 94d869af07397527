/*
 * Lines the demo city's roads with made-up POIs and derives a small patch from such a list. Road
 * points are turned back into kilometres and walked segment by segment, with a place every 120 m
 * on alternating sides. One counter runs through all the roads and picks names, types and extras
 * by remainders, so equal roads give equal POIs, but a change to one road can shift everything
 * after it.
 */
#include "tools/mapbuild/lib/demo/demo_pois.h"

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_downtown.h"
#include "tools/mapbuild/lib/demo/demo_places.h"

namespace {

const char16_t* const k_places[] = {u"金城", u"银河", u"翠湖", u"明珠", u"华庭", u"龙园", u"锦绣", u"阳光",
                                    u"万福", u"星海", u"紫荆", u"凤凰", u"玉兰", u"嘉禾", u"康乐", u"永安"};

// Kinds of the category table with the type words their names end in.
struct poi_type {
    uint32_t kind;
    const char16_t* word;
};
const poi_type k_types[] = {
    {1101, u"酒家"}, {1105, u"快餐店"}, {1106, u"咖啡厅"}, {1201, u"加油站"},   {1202, u"停车场"},
    {1403, u"超市"}, {1409, u"便利店"}, {1504, u"大酒店"}, {1509, u"快捷酒店"}, {1701, u"医院"},
    {1703, u"药店"}, {1801, u"银行"},   {2004, u"小学"},   {2308, u"公园"},     {2401, u"邮局"},
};

std::u16string number(uint32_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

std::vector<mapbuild_poi> mapbuild_demo_city_pois(const std::vector<mapbuild_road>& roads) {
    const std::vector<mapbuild_category> districts = mapbuild_demo_city_districts();
    const mapbuild_xy origin = mapbuild_city_km(0, 0);
    const double ux = mapbuild_city_km(1, 0).x - origin.x;  // map units per km
    const double uy = mapbuild_city_km(0, 1).y - origin.y;
    constexpr double k_step_km = 0.12;
    constexpr double k_side_km = 0.03;
    // The places follow the city's own roads as they were before the
    // downtown grid crossed them: its junction points are left out.
    std::set<mapbuild_xy> downtown;
    // Gathered over all roads before any place is set, since a downtown road may stand after one
    // it crosses.
    for (const mapbuild_road& road : roads)
        if (mapbuild_is_downtown_road(road)) downtown.insert(road.points.begin(), road.points.end());
    std::vector<mapbuild_poi> pois;
    uint32_t n = 0;
    for (const mapbuild_road& road : roads) {
        if (road.road_class == 0 || road.name.empty()) continue;  // expressways have no places beside them
        if (mapbuild_is_downtown_road(road)) continue;
        // End points stay even where a downtown road touches them; only inner ones go, which
        // rejoins the segments a crossing split.
        std::vector<mapbuild_xy> points;
        for (size_t i = 0; i < road.points.size(); ++i)
            if (i == 0 || i + 1 == road.points.size() || !downtown.count(road.points[i]))
                points.push_back(road.points[i]);
        for (size_t s = 0; s + 1 < points.size(); ++s) {
            const double x0 = (points[s].x - origin.x) / ux, y0 = (points[s].y - origin.y) / uy;
            const double x1 = (points[s + 1].x - origin.x) / ux, y1 = (points[s + 1].y - origin.y) / uy;
            const double len = std::hypot(x1 - x0, y1 - y0);
            if (len < k_step_km) continue;
            const double dx = (x1 - x0) / len, dy = (y1 - y0) / len;
            // A segment of 0.5 km gets places at 0.06, 0.18, 0.30 and 0.42. n also counts places
            // dropped for want of a district.
            for (double t = k_step_km / 2; t < len; t += k_step_km, ++n) {
                const double side = n % 2 ? k_side_km : -k_side_km;
                const mapbuild_xy at = mapbuild_city_km(x0 + dx * t - dy * side, y0 + dy * t + dx * side);
                const mapbuild_category* d = mapbuild_demo_district_at(districts, at);
                if (!d) continue;
                // 7 shares no factor with the 15 types, so consecutive n run through all of them:
                // entries 0, 7, 14, 6 and so on for s = 0.
                const poi_type& type = k_types[(n * 7 + s) % std::size(k_types)];
                mapbuild_poi p;
                p.kind = type.kind;
                p.at = at;
                p.district = d->code;
                p.name = std::u16string(k_places[n % 16]) + k_places[(n / 16) % 16] + type.word;
                if (n % 5 == 0) p.name += u"(" + road.name + u"店)";
                if (n % 4 != 3) p.phone = "0755-8" + std::to_string(1000000 + (n * 7919) % 9000000);
                // t is in km, so house numbers rise by one every 20 m and start again with each
                // segment.
                p.address = d->name + road.name + number(1 + static_cast<uint32_t>(t * 50)) + u"号";
                if (n % 6 == 1) p.extra1 = u"营业时间 8:00-22:00";
                if (n % 9 == 4) p.extra2 = u"设有停车位" + number(20 + n % 80) + u"个";
                if (n % 10 == 7) {
                    p.has_item = true;
                    p.item = n;
                }
                pois.push_back(std::move(p));
            }
        }
    }
    return pois;
}

std::vector<mapbuild_poi_patch> mapbuild_demo_city_poi_patch(const std::vector<mapbuild_poi>& pois) {
    if (pois.empty()) return {};
    // The last chunk of the index, so that its first chunks show the index's own POIs.
    uint32_t district = 0, kind = 0;
    // Finds the greatest pair of district and kind, compared by district first.
    for (const auto& p : pois)
        if (std::make_pair(p.district, p.kind) > std::make_pair(district, kind))
            std::tie(district, kind) = std::tie(p.district, p.kind);
    mapbuild_poi_patch rewritten{district, kind, 0, {}}, added{district, kind, 1, {}};
    // Takes at most the first 256 POIs of that pair. The pair occurs in the list, so at least one
    // is found and rewritten.pois[0] below exists.
    for (const auto& p : pois)
        if (p.district == district && p.kind == kind && rewritten.pois.size() < 256) rewritten.pois.push_back(p);
    for (size_t i = 0; i < rewritten.pois.size() && i < 2; ++i) {
        rewritten.pois[i].name += u"(新址)";
        rewritten.pois[i].extra1 = u"已迁至新址";
    }
    for (int i = 0; i < 2; ++i) {
        // Copied from the POI just rewritten, so district and kind fit the chunk whatever the new
        // name says. Only name and extra1 are replaced, and x moves by 900 or 1800 map units.
        mapbuild_poi p = rewritten.pois[0];
        p.name = std::u16string(k_places[i + 3]) + u"新开" + (i ? u"超市" : u"酒家");
        p.at.x += 900 * (i + 1);
        p.extra1 = u"新开业";
        added.pois.push_back(p);
    }
    return {rewritten, added};
}
