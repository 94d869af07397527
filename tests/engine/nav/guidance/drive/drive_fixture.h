#pragma once
// Routes for the itinerary and simulated-drive tests: made-up road networks
// whose routes go through a path of nodes (a staircase of named streets,
// one road under one name with a short connector), and the demo city with
// its demo route planned.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "engine/nav/guidance/drive/sim_drive.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/route/route_calculation.h"
#include "tests/demo_city_folder.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"

namespace drive_test {

// A network of roads with one route along a path of its nodes (a via point
// on a middle shape point when via_after is set).
struct path_network {
    mapbuild_junction_kit kit;
    std::unique_ptr<guidance_test::network_set> set;
    mapbuild_kit_junction route;

    path_network(const std::string& name, std::vector<mapbuild_road> roads, std::vector<mapbuild_xy> path,
                 int32_t via_after = -1, mapbuild_xy via = {}) {
        kit.roads = std::move(roads);
        set = std::make_unique<guidance_test::network_set>(name, kit.roads, kit.options);
        route.name = name;
        route.path = std::move(path);
        route.via_after = via_after;
        route.via = via;
    }
    tb_route saved() const { return mapbuild_kit_route(kit, route, set->net()); }
};

// A staircase of `steps` streets of 80 m, east and north in turn, each of
// its own name (or all of one name), the route up it, all in one level-1
// cell; with a via point in the middle of the street `via_street`, which
// then has three points.
constexpr double k_stair_m = 80;
inline std::unique_ptr<path_network> staircase(const std::string& name, int32_t steps, bool one_name = false,
                                               int32_t via_street = -1) {
    const guidance_test::cell_grid g;
    mapbuild_xy p = guidance_test::ray({g.x0 + 3000, g.y0 + 3000}, 0, 0);
    std::vector<mapbuild_road> roads;
    std::vector<mapbuild_xy> path{p};
    mapbuild_xy via{};
    for (int32_t i = 0; i < steps; ++i) {
        const double bearing = i % 2 == 0 ? 0 : 90;
        const mapbuild_xy q = guidance_test::ray(p, bearing, k_stair_m);
        std::vector<mapbuild_xy> pts{p, q};
        if (i == via_street) {
            via = guidance_test::ray(p, bearing, k_stair_m / 2);
            pts = {p, via, q};
        }
        std::u16string n = one_name ? u"长街" : u"街" + std::u16string(1, static_cast<char16_t>(u'甲' + i));
        roads.push_back(guidance_test::street(pts, n, MAPBUILD_LINK_MAIN));
        path.push_back(q);
        p = q;
    }
    return std::make_unique<path_network>(name, roads, path, via_street, via);
}

// The cursor's steps from 0 until the destination (at most `limit`).
inline std::vector<gvm_rg_itinerary_step> forward_steps(gvm_rg_itinerary_cursor* c, int32_t limit = 200) {
    std::vector<gvm_rg_itinerary_step> out;
    for (int16_t i = 0; i < limit; ++i) {
        gvm_rg_itinerary_step s{};
        const int32_t r = gvm_rg_get_itinerary_step(c, i, &s);
        if (r < 0) break;
        out.push_back(s);
        if (r == GVM_RG_ITINERARY_DESTINATION) break;
    }
    return out;
}

inline bool same_step(const gvm_rg_itinerary_step& a, const gvm_rg_itinerary_step& b) {
    return std::memcmp(a.name, b.name, sizeof a.name) == 0 && a.turn_code == b.turn_code &&
           a.link_kind == b.link_kind && a.x == b.x && a.y == b.y && a.distance == b.distance && a.kind == b.kind &&
           a.turn_class == b.turn_class && a.first_leg == b.first_leg && a.first_item == b.first_item &&
           a.last_leg == b.last_leg && a.last_item == b.last_item && a.connector_length == b.connector_length;
}

// The demo city written once per test program (its folder removed at the
// program's end), opened per test with the demo route planned (start, via
// point, destination).
inline const gvm_test::demo_city_folder& the_city() {
    static const gvm_test::demo_city_folder f("drive_city_");
    return f;
}

class city_suite : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(the_city().written) << the_city().error;
        buffer_.assign((gvm_mdb_fixed_size() + (16u << 20)) / 8, 0);
        const std::string f = the_city().path.string();
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, f.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        route_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        guidance_.assign(GVM_RG_STATE_SIZE / 8 + 1, 0);
        ctx_.route_state = route_.data();
        ctx_.guidance_state = guidance_.data();
        ctx_.route_request = &request_;
        ctx_.map_data = reinterpret_cast<uint8_t*>(buffer_.data());
        ctx_.map_data_size = 12u << 20;
        ctx_.nav = &nav_;
        ctx_.car = &nav_.car;
        gvm_sys_set_app_context(&ctx_);
        ASSERT_EQ(gvm_rp_init(&ctx_), 0);
        ASSERT_EQ(gvm_rg_init(&ctx_), 0);
        const mapbuild_demo_route_points d = mapbuild_demo_route();
        request_.start_x = d.start.x;
        request_.start_y = d.start.y;
        request_.point_count = 2;
        request_.points[0] = {d.via.x, d.via.y};
        request_.points[1] = {d.destination.x, d.destination.y};
        request_.route_option = 1;
        ASSERT_EQ(gvm_rp_calculate_route(&request_), 0);
        nav_.simulation = GVM_SIM_DRIVE;
        ASSERT_EQ(gvm_rg_restart(&ctx_), 0);
    }
    void TearDown() override {
        gvm_rp_release(&ctx_);
        gvm_sys_set_app_context(nullptr);
        gvm_mdb_release_buffer();
    }
    gvm_rg_state& g() { return *gvm_rg_state_of(&ctx_); }
    const gvm_rp_route_header& header() { return gvm_rp_state_of(&ctx_)->view.header; }

    std::vector<uint64_t> buffer_, route_, guidance_;
    gvm_route_request request_{};
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
};

}  // namespace drive_test
