// A route planned from the screens on the demo city (the demo route: start,
// via point, destination) against the planner alone on the same request:
// the screens' checks, the avoid-area list filled to its 64 records, the
// request, the guidance restart, the route copy and the destination history
// add under 5 ms to the planner's own time.  The fixed avoid points lie
// outside the demo city, so roads of the city away from the route, listed
// by the same query, stand in for theirs (20 a point, as there).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/demo_route.h"
#include "engine/base/records/route_records.h"
#include "engine/nav/guidance.h"
#include "engine/render/view/map_queries.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"

namespace {

// Roads avoided away from the demo route (a route cannot start or end on
// a closed road).
constexpr gvm_route_point k_elsewhere{410540000, 81200000};
gvm_route_point g_near{};  // where the stand-in roads are listed

int32_t roads_near_the_start(int32_t, int32_t, int32_t, gvm_md_road_hit* out, int32_t capacity) {
    return gvm_md_list_roads_in_radius(g_near.x, g_near.y, 400, out, capacity);
}

void put(gvm_route_point_slot& slot, mapbuild_xy at) {
    slot = {};
    slot.x = at.x;
    slot.y = at.y;
    slot.name[0] = u'点';
    slot.set = GVM_SLOT_SET_POINT;
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void BM_PlanFromTheScreens(benchmark::State& state) {
    bench_demo_route run("bench_plan_request");
    if (!run.planned) {
        state.SkipWithError("cannot plan the demo route");
        return;
    }
    gvm_settings settings{};
    std::vector<uint8_t> copy(GVM_RP_HEADER_SIZE + 0x40000);
    run.ctx.settings = &settings;
    run.ctx.route_area_table = run.ctx.avoid;
    gvm_hmi_set_app_context(&run.ctx);
    gvm_hmi_set_route_copy(copy.data(), static_cast<uint32_t>(copy.size()));
    const mapbuild_demo_route_points d = mapbuild_demo_route();
    put(settings.start, d.start);
    put(settings.via[0], d.via);
    put(settings.dest, d.destination);
    settings.via_count = 1;
    // Four avoided roads of the user's beside the 60 fixed ones: 64.
    g_near = {k_elsewhere.x, k_elsewhere.y};
    std::vector<gvm_md_road_hit> hits(4);
    const int32_t users = gvm_md_list_roads_in_radius(k_elsewhere.x, k_elsewhere.y + 6000, 400, hits.data(), 4);
    for (int32_t i = 0; i < users; ++i) {
        gvm_route_point_slot& s = settings.avoid[1 + i];
        s.x = static_cast<int32_t>(hits[i].parcel);
        s.y = hits[i].attribute_index;
        s.set = GVM_SLOT_SET_ROAD;
    }
    settings.avoid_count = static_cast<uint16_t>(1 + users);
    settings.show_route_overview = 0;
    gvm_hmi_route_engine().list_roads = roads_near_the_start;

    double planner_ms = 0, screens_ms = 0;
    int32_t areas = 0;
    for (auto _ : state) {
        // The planner alone on the request the screens build.
        const gvm_route_request request = run.request;
        auto t = std::chrono::steady_clock::now();
        run.request = request;
        if (const int32_t r = gvm_rp_calculate_route(&run.request); r != 0) {
            state.SkipWithError(("the planner failed: " + std::to_string(r)).c_str());
            break;
        }
        planner_ms += ms_since(t);
        t = std::chrono::steady_clock::now();
        const int32_t next = gvm_hmi_plan_route(GVM_SCREEN_MAIN_MAP, 0);
        if (next != GVM_SCREEN_MAIN_MAP) {
            state.SkipWithError("the screens' plan failed");
            break;
        }
        screens_ms += ms_since(t);
        areas = run.ctx.avoid_count;
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["planner_ms"] = planner_ms / n;
        state.counters["screens_ms"] = screens_ms / n;
        state.counters["added_ms"] = (screens_ms - planner_ms) / n;
        state.counters["avoid_records"] = areas;
    }
    gvm_hmi_reset_route_engine();
    gvm_hmi_set_route_copy(nullptr, 0);
    gvm_hmi_set_app_context(nullptr);
}
BENCHMARK(BM_PlanFromTheScreens)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
