// The junction-view places, one level-1 cell each in the level-2 cell south
// of the junction kit's.
#include "tools/mapbuild/lib/demo/junction_view_places.h"

#include <cmath>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

using ray_fn = mapbuild_xy (*)(const mapbuild_xy&, double, double);
constexpr ray_fn ray = mapbuild_kit_ray;

struct places_maker {
    mapbuild_junction_kit kit;
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    places_maker() {
        int32_t w2 = 0, h2 = 0;
        gvm_mdb_grid_cell_size(2, &w2, &h2);
        const auto south = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, MAPBUILD_CITY_X, MAPBUILD_CITY_Y - h2));
        gvm_mdb_grid_parcel_rect(south, &x0, &y0, nullptr, nullptr);
        gvm_mdb_grid_cell_size(1, &w, &h);
    }
    // Near the middle of level-1 cell (column, row), off its edges.
    mapbuild_xy centre(int32_t column, int32_t row) const {
        return {x0 + column * w + w / 2 + 37, y0 + row * h + h / 2 + 41};
    }
    int32_t add(mapbuild_road r) {
        kit.roads.push_back(std::move(r));
        return static_cast<int32_t>(kit.roads.size()) - 1;
    }
    // A place whose route arrives along the bearing (from the south), 500 m.
    mapbuild_kit_junction& place(std::string name, const mapbuild_xy& at, double from = 270) {
        add(mapbuild_kit_street({ray(at, from, 500), at}, u"来路"));
        mapbuild_kit_junction j;
        j.name = std::move(name);
        j.at = at;
        kit.junctions.push_back(std::move(j));
        return kit.junctions.back();
    }
};

void compound(places_maker& k, const mapbuild_xy& o) {
    // The ring: nodes at the four points of the compass, 40 m out, one way
    // counter-clockwise; the arrival reaches its south node.
    const double bearings[4] = {270, 0, 90, 180};
    mapbuild_xy node[4];
    for (int32_t i = 0; i < 4; ++i) node[i] = ray(o, bearings[i], 40);
    mapbuild_kit_junction& x = k.place("compound", node[0]);
    for (int32_t i = 0; i < 4; ++i)
        k.add(mapbuild_kit_street({node[i], ray(o, bearings[i] + 45, 40), node[(i + 1) % 4]}, u"",
                                  MAPBUILD_LINK_ROUNDABOUT, 1));
    k.add(mapbuild_kit_street({node[2], ray(node[2], 90, 500)}, u"北环路"));
    k.add(mapbuild_kit_street({node[3], ray(node[3], 180, 500)}, u"西环路"));
    // The slip road east, 80 m to the avenue running north and south.
    const mapbuild_xy meet = ray(node[1], 0, 80);
    k.add(mapbuild_kit_street({node[1], meet}, u"环岛东出口", MAPBUILD_LINK_SLIP));
    k.add(mapbuild_kit_street({ray(meet, 270, 500), meet, ray(meet, 90, 500)}, u"滨江大道"));
    x.path = {ray(node[0], 270, 500), node[0], node[1], meet, ray(meet, 90, 500)};
}

// Arriving from the south-west (a road along the edge would lie on it).
void border(places_maker& k, const mapbuild_xy& j) {
    mapbuild_kit_junction& x = k.place("border", j, 240);
    const mapbuild_xy w = ray(j, 180, 500), e = ray(j, 0, 500);
    k.add(mapbuild_kit_street({w, j, e}, u"界河路"));
    x.path = {ray(j, 240, 500), j, e};
}

void six_arm(places_maker& k, const mapbuild_xy& j) {
    mapbuild_kit_junction& x = k.place("six-arm", j);
    for (const double b : {330.0, 30.0, 90.0, 150.0, 210.0}) k.add(mapbuild_kit_street({j, ray(j, b, 500)}, u"六岔路"));
    x.path = {ray(j, 270, 500), j, ray(j, 30, 500)};
}

// The link east winds gently: 600 points a metre apart.
void long_link(places_maker& k, const mapbuild_xy& j) {
    mapbuild_kit_junction& x = k.place("long-link", j);
    k.add(mapbuild_kit_street({j, ray(j, 180, 500)}, u"西去路"));
    std::vector<mapbuild_xy> pts;
    for (int32_t i = 0; i < MAPBUILD_PLACES_LONG_LINK_POINTS; ++i)
        pts.push_back(ray(ray(j, 0, i), 90, i == 0 ? 0 : 6 * std::sin(i / 15.0)));
    const mapbuild_xy end = pts.back();
    k.add(mapbuild_kit_street(std::move(pts), u"弯弯路"));
    x.path = {ray(j, 270, 500), j, end};
}

// The destination is the node 80 m east of the junction, where a lane
// leaves north.
void destination(places_maker& k, const mapbuild_xy& j) {
    mapbuild_kit_junction& x = k.place("destination-80", j);
    const mapbuild_xy d = ray(j, 0, MAPBUILD_PLACES_DESTINATION_METRES);
    k.add(mapbuild_kit_street({ray(j, 180, 500), j, d, ray(d, 0, 500)}, u"终点路"));
    k.add(mapbuild_kit_street({d, ray(d, 90, 300)}, u"小巷"));
    x.path = {ray(j, 270, 500), j, d};
}

}  // namespace

mapbuild_junction_kit mapbuild_junction_view_places() {
    places_maker k;
    compound(k, k.centre(0, 1));
    border(k, {k.x0 + 2 * k.w, k.y0 + k.h + k.h / 2 + 41});
    six_arm(k, k.centre(0, 2));
    long_link(k, k.centre(1, 2));
    destination(k, k.centre(2, 2));
    k.kit.options.split_links = 24;
    return std::move(k.kit);
}
