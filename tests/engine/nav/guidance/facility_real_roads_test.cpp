// Facility warnings on a real road graph: a route planned across Krems (the
// OpenStreetMap road list of the shared test data), cameras placed on it
// with the point-object builder, and the route driven every 10 m with the
// per-fix update and the voice output's ask after each fix: slot 4 takes
// the cameras in route order, and each is announced once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tools/cli_file.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/point_object_builder.h"
#include "tools/mapbuild/lib/roads/road_climb.h"
#include "tools/mapbuild/lib/roads/road_list.h"
#include "tools/routeplan/lib/route_follow.h"

namespace {

// Each call of the camera alert builder: the camera (by its limit) and the
// alert stage.
struct frr_alert {
    int32_t limit;
    int32_t stage;
};
std::vector<frr_alert> frr_alerts;
int32_t frr_record_alert(const gvm_point_object* camera, int32_t stage, gvm_prompt_item* items, int32_t capacity) {
    frr_alerts.push_back({camera->value, stage});
    if (capacity < 1) return 0;
    items[0] = gvm_prompt_phrase(203);
    return 1;
}

// A car position of the drive and the route metres travelled to it.
struct frr_fix {
    int32_t x, y;
    int32_t metres;
};

// The road list's roads (with the cameras) written as a map data set and
// opened, a route state and a guidance state installed, the route planned
// and guidance restarted at its start.
class frr_drive {
  public:
    frr_drive(const std::string& name, const std::vector<mapbuild_road>& roads, const mapbuild_road_network& net,
              const std::vector<mapbuild_point_object>& cameras, mapbuild_xy start, mapbuild_xy dest) {
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        EXPECT_EQ(mapbuild_add_road_network(roads, net, &m, &error), 0) << error;
        if (!cameras.empty()) {
            EXPECT_EQ(mapbuild_add_point_objects(cameras, &m, &error), 0) << error;
        }
        set_ = std::make_unique<blocks_test::blocks_set>(name, m, size_t{16} << 20);
        route_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        guidance_.assign(GVM_RG_STATE_SIZE / 8 + 1, 0);
        ctx_.route_state = route_.data();
        ctx_.guidance_state = guidance_.data();
        ctx_.route_request = &request_;
        ctx_.map_data_size = 12u << 20;
        ctx_.nav = &nav_;
        ctx_.car = &nav_.car;
        gvm_sys_set_app_context(&ctx_);
        if (gvm_rp_init(&ctx_) != 0 || gvm_rg_init(&ctx_) != 0) return;
        request_.start_x = start.x;
        request_.start_y = start.y;
        request_.point_count = 1;
        request_.points[0] = {dest.x, dest.y};
        request_.route_option = 1;
        if (gvm_rp_calculate_route(&request_) != 0) return;
        gvm_rg_set_option(&ctx_, 301, reinterpret_cast<intptr_t>(&frr_record_alert));
        nav_.car = {};
        planned_ = gvm_rg_restart(&ctx_) == 0;
    }
    ~frr_drive() {
        gvm_rp_release(&ctx_);
        gvm_sys_set_app_context(nullptr);
    }
    frr_drive(const frr_drive&) = delete;
    frr_drive& operator=(const frr_drive&) = delete;

    bool planned() const { return planned_; }
    gvm_app_context* ctx() { return &ctx_; }
    const gvm_car_state& car() const { return nav_.car; }

  private:
    std::unique_ptr<blocks_test::blocks_set> set_;
    std::vector<uint64_t> route_, guidance_;
    gvm_nav_state nav_{};
    gvm_route_request request_{};
    gvm_app_context ctx_{};
    bool planned_ = false;
};

// Degrees counter-clockwise from east from a to b, at the latitude of a.
double frr_bearing(const frr_fix& a, const frr_fix& b) {
    const double lat = a.y / 3600000.0 * 3.14159265358979 / 180.0;
    const double deg = std::atan2(b.y - a.y, (b.x - a.x) * std::cos(lat)) * 180.0 / 3.14159265358979;
    return deg < 0 ? deg + 360 : deg;
}
double frr_turn(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

TEST(FacilityRealRoads, CamerasAlongARouteAcrossKremsAreAnnouncedOnceEachInRouteOrder) {
    const char* env = std::getenv("GVM_SHARED_DIR");
    const std::filesystem::path list_file =
        std::filesystem::path(env ? env : GVM_SHARED_DIR) / "testdata" / "osm" / "krems.roads";
    if (!std::filesystem::exists(list_file))
        GTEST_SKIP() << "no road list at " << list_file << " (shared test data absent)";
    std::string text;
    ASSERT_EQ(gvm_cli_file_problem(list_file.string(), &text), "");
    mapbuild_road_import list;
    ASSERT_TRUE(mapbuild_read_road_list(text, &list)) << list.error.text;
    // Built as navi-mapbuild --import builds it.
    mapbuild_climb_roads(list.roads, {});
    mapbuild_road_options options;
    options.split_links = MAPBUILD_CITY_SPLIT_LINKS;
    const mapbuild_road_network net = mapbuild_build_road_network(list.roads, options);
    ASSERT_TRUE(net.error.empty()) << net.error;
    // Across the town from its south-west to its north-east (about 5 km).
    const mapbuild_xy start{56233317, 174136287}, dest{56078509, 174289465};

    // The route driven once without cameras: where the car is every 10 m.
    std::vector<frr_fix> fixes;
    {
        frr_drive d("facility_real_plain", list.roads, net, {}, start, dest);
        ASSERT_TRUE(d.planned());
        int32_t metres = 0;
        while (routeplan_car_ahead(d.ctx(), 10) && fixes.size() < 5000) {
            metres += 10;
            gvm_rg_update_on_position(d.ctx());
            fixes.push_back({d.car().x, d.car().y, metres});
        }
    }
    ASSERT_GT(fixes.size(), 200u) << "a route of a few km";

    // Three cameras on straight stretches from a third, a half and four
    // fifths of the way on: limits 50, 70 and 90, the first and the last
    // watching the travel direction, the middle one any direction.
    std::vector<mapbuild_point_object> cameras;
    std::vector<int32_t> sites;
    const uint16_t limits[] = {50, 70, 90};
    const double shares[] = {0.33, 0.5, 0.8};
    for (int32_t c = 0; c < 3; ++c) {
        size_t i = static_cast<size_t>(static_cast<double>(fixes.size()) * shares[c]);
        for (; i + 3 < fixes.size(); ++i) {
            const double in = frr_bearing(fixes[i - 3], fixes[i]), out = frr_bearing(fixes[i], fixes[i + 3]);
            if (frr_turn(in, out) < 5) break;
        }
        ASSERT_LT(i + 3, fixes.size()) << "no straight stretch after " << shares[c];
        mapbuild_point_object o;
        o.kind = 1;
        o.at = {fixes[i].x, fixes[i].y};
        o.direction = c == 1 ? -1 : static_cast<int32_t>(std::lround(frr_bearing(fixes[i - 3], fixes[i + 3]))) % 360;
        o.value = limits[c];
        o.attributes = limits[c];
        o.name = u"测速";
        cameras.push_back(o);
        sites.push_back(fixes[i].metres);
    }
    ASSERT_LT(sites[0], sites[1]);
    ASSERT_LT(sites[1], sites[2]);

    // Driven again with the cameras, the voice output asking after each fix.
    frr_alerts.clear();
    std::vector<int32_t> held;  // the camera slot 4 holds, on each change
    {
        frr_drive d("facility_real_cameras", list.roads, net, cameras, start, dest);
        ASSERT_TRUE(d.planned());
        const gvm_rg_state* g = gvm_rg_state_of(d.ctx());
        int32_t steps = 0;
        while (routeplan_car_ahead(d.ctx(), 10) && steps++ < 5000) {
            gvm_rg_update_on_position(d.ctx());
            gvm_prompt_item items[10];
            int16_t slot = -1;
            gvm_vg_get_current_prompt(d.ctx(), 0, 10, items, &slot);
            if (gvm_rg_is_camera(&g->slots[GVM_RG_SLOT_CAMERA]) &&
                (held.empty() || held.back() != g->facilities.camera.value))
                held.push_back(g->facilities.camera.value);
        }
    }
    const std::vector<int32_t> in_order(std::begin(limits), std::end(limits));
    EXPECT_EQ(held, in_order) << "cameras at " << sites[0] << ", " << sites[1] << " and " << sites[2] << " m";
    // The announcements before each camera (stages 0 and 2; stage 1 is the
    // final one as it is passed): exactly one of each, in route order.
    std::vector<int32_t> announced;
    for (const frr_alert& a : frr_alerts)
        if (a.stage != 1) announced.push_back(a.limit);
    EXPECT_EQ(announced, in_order);
}

}  // namespace
