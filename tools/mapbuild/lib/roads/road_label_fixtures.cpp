/*
 * Builds a handful of roads at fixed pixel offsets around a centre and can put them into a copy of
 * the demo model. The pixel offsets are scaled by the caller's map units per pixel, so the roads
 * keep their size on screen only in a view of that same scale. The model function makes the roads
 * itself, builds their network and adds it to the model.
 */
#include "tools/mapbuild/lib/roads/road_label_fixtures.h"

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/data_set_builder.h"

namespace {

// Every fixture road gets class 2 and speed 40, so the roads differ only in shape, texts, kind and
// the hidden mark.
mapbuild_road road(std::vector<mapbuild_xy> pts, std::u16string name, std::u16string route = u"", uint8_t kind = 2) {
    mapbuild_road r;
    r.points = std::move(pts);
    r.kind = kind;
    r.road_class = 2;
    r.speed = 40;
    r.name = std::move(name);
    r.route_no = std::move(route);
    return r;
}

}  // namespace

mapbuild_xy mapbuild_label_fixture_centre(int32_t x, int32_t y) {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, x, y)), &x0, &y0, &x1, &y1);
    // Halving the difference instead of the sum keeps the arithmetic within the cell's size; an
    // odd width rounds towards the x0 side.
    return {x0 + (x1 - x0) / 2, y0 + (y1 - y0) / 2};
}

std::vector<mapbuild_road> mapbuild_road_label_roads(mapbuild_xy c, int32_t u, int32_t v) {
    // Screen y grows downwards and map y upwards, hence the minus: with v = 10, at(0, 100) lies
    // 1000 units below the centre's y.
    const auto at = [&](int32_t px, int32_t py) { return mapbuild_xy{c.x + px * u, c.y - py * v}; };
    std::vector<mapbuild_road> roads;
    // Pixel offsets from the centre, y down as on the screen.
    roads.push_back(road({at(-150, 0), at(150, 0)}, u"东西路"));
    roads.push_back(road({at(0, -100), at(0, 100)}, u"南北路"));
    roads.push_back(road({at(-300, 150), at(-60, 150)}, u"国道路", u"G4"));
    // Each of the four segments is 60 pixels long, turning right, down, right, down.
    roads.push_back(road({at(60, 150), at(120, 150), at(120, 210), at(180, 210), at(180, 270)}, u"四段路", u"S1"));
    roads.push_back(road({at(-300, -200), at(-281, -181)}, u"小路"));
    // 19 pixels of x units each way less a unit, so the stored corners stay
    // within 19 pixels as the label placement measures them.
    roads.back().points[1] = {roads.back().points[0].x + 19 * u - 1, roads.back().points[0].y - 19 * u + 1};
    roads.push_back(road({at(-250, -200), at(-229, -179)}, u"中路"));
    roads.push_back(road({at(200, -200), at(300, -200)}, u"长号路", u"G123456789"));
    roads.push_back(road({at(200, -150), at(300, -150)}, u"暗路"));
    roads.back().hidden = true;
    // The empty route number is passed only to reach the `kind` parameter behind it.
    roads.push_back(road({at(200, -100), at(300, -100)}, u"街巷路", u"", 3));
    return roads;
}

int32_t mapbuild_road_label_model(mapbuild_xy centre, int32_t units_x, int32_t units_y, mapbuild_model* model,
                                  std::string* error) {
    *model = mapbuild_demo_model();
    // Empties data class 1 of the demo's own parcels and leaves the other classes alone; it has to
    // happen before the new network is added.
    model->classes[1].parcels.clear();
    model->default_x = centre.x;
    model->default_y = centre.y;
    const std::vector<mapbuild_road> roads = mapbuild_road_label_roads(centre, units_x, units_y);
    return mapbuild_add_road_network(roads, mapbuild_build_road_network(roads), model, error);
}
