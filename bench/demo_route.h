#pragma once
// The demo city's roads opened with a route state and a guidance state, and
// the demo route planned from its start through its via point: what the
// guidance benchmarks run on.
#include <cstdint>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_downtown_pois.h"

struct bench_demo_route {
    bench_map_set set;
    std::vector<uint64_t> route_block, guidance_block;
    gvm_nav_state nav{};
    gvm_route_request request{};
    gvm_app_context ctx{};
    bool planned = false;

    explicit bench_demo_route(const std::string& name)
        : set(city_model(), name, pool_bytes),
          route_block(GVM_RP_STATE_SIZE / 8 + 1),
          guidance_block(GVM_RG_STATE_SIZE / 8 + 1) {
        if (!set.ok()) return;
        ctx.route_state = route_block.data();
        ctx.guidance_state = guidance_block.data();
        ctx.nav = &nav;
        ctx.car = &nav.car;
        ctx.route_request = &request;
        ctx.map_data_size = 12u << 20;
        gvm_sys_set_app_context(&ctx);
        if (gvm_rp_init(&ctx) != 0 || gvm_rg_init(&ctx) != 0) return;
        const mapbuild_demo_route_points d = mapbuild_demo_route();
        request.start_x = d.start.x;
        request.start_y = d.start.y;
        request.point_count = 2;
        request.points[0] = {d.via.x, d.via.y};
        request.points[1] = {d.destination.x, d.destination.y};
        request.route_option = 1;
        planned = gvm_rp_calculate_route(&request) == 0;
    }
    // Plans instead the route of the map renderer's example: 140 km south
    // along the G4 from the demo city.
    bool plan_g4_route() {
        request = {};
        request.start_x = 410757568;
        request.start_y = 80933625;
        request.point_count = 1;
        request.points[0] = {410757568, 76664830};
        request.route_option = 1;
        return gvm_rp_calculate_route(&request) == 0;
    }
    ~bench_demo_route() {
        gvm_rp_release(&ctx);
        gvm_sys_set_app_context(nullptr);
    }
    bench_demo_route(const bench_demo_route&) = delete;
    bench_demo_route& operator=(const bench_demo_route&) = delete;

  private:
    static constexpr size_t pool_bytes = size_t{16} << 20;
    static mapbuild_model city_model() {
        mapbuild_model m;
        std::string error;
        mapbuild_demo_city_model(&m, &error);
        mapbuild_add_point_objects(mapbuild_demo_city_point_objects(), &m, &error);
        return m;
    }
};
