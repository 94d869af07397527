// Junction analysis and the detector chain on the demo route the planner
// makes in the demo city, over a warm block cache: at the five-arm junction
// by the centre, the interchange where the route takes the ramp onto the
// G4, and the roundabout of the G4's town (under 50 microseconds each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/junction_analysis.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

constexpr size_t k_pool = size_t{16} << 20;

mapbuild_model junction_city_model() {
    mapbuild_model m;
    std::string error;
    mapbuild_demo_city_model(&m, &error);
    return m;
}

// The demo city opened with a route state and a guidance state, the demo
// route planned and its ring filled up to the junction nearest a place.
struct junction_run {
    bench_map_set set;
    std::vector<uint64_t> route_block, guidance_block;
    gvm_nav_state nav{};
    gvm_route_request request{};
    gvm_app_context ctx{};
    const gvm_rg_ring_entry* entry = nullptr;
    junction_run(const char* name, const char* place)
        : set(junction_city_model(), name, k_pool),
          route_block(GVM_RP_STATE_SIZE / 8 + 1),
          guidance_block(GVM_RG_STATE_SIZE / 8 + 1) {
        mapbuild_xy at{};
        if (!set.ok() || !mapbuild_city_place(place, &at)) return;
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
        if (gvm_rp_calculate_route(&request) != 0) return;
        find(at);
    }
    ~junction_run() {
        gvm_rp_release(&ctx);
        gvm_sys_set_app_context(nullptr);
    }
    // The first ring entry whose far node lies within 150 m of the point,
    // the ring moved on window by window (1500 m kept after the entry).
    void find(const mapbuild_xy& at) {
        gvm_rg_state* g = gvm_rg_state_of(&ctx);
        gvm_rg_ring& r = g->ring;
        g->look_ahead = 65534;
        if (gvm_rg_ring_refill(&ctx, 1) != 0) return;
        for (int32_t windows = 0; windows < 100; ++windows) {
            const bool ends = (r.legs[r.leg_count - 1].span >> 30) == 1;
            int32_t before = 0;
            int16_t i = 0;
            for (; i < r.live_count; ++i) {
                const gvm_rg_ring_entry* e = gvm_rg_ring_at(&r, i);
                const auto length = static_cast<int32_t>(gvm_rg_ring_length(*e));
                if (!ends && r.total_length - before - length < 1500) break;
                before += length;
                gvm_mdb_link_attr a{};
                gvm_mdb_node_pos p{};
                if (gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), &a) != 0 ||
                    gvm_rg_get_node(a.parcel, gvm_rg_ring_direction(*e) ? a.start_node : a.end_node, &p) != 0)
                    continue;
                if (std::llabs(int64_t{p.x} - at.x) < 5000 && std::llabs(int64_t{p.y} - at.y) < 5000) {
                    entry = e;
                    return;
                }
            }
            if (ends || i == 0) return;
            for (; i > 0; --i) gvm_rg_ring_pop_front(&r);
            if (gvm_rg_ring_extend(&ctx) != 0) return;
        }
    }
};

void BM_JunctionAndChain(benchmark::State& state, const char* place) {
    junction_run run((std::string("bench_junctions_") + place).c_str(), place);
    if (!run.entry) {
        state.SkipWithError("cannot plan the demo route or find the junction on it");
        return;
    }
    int64_t arms_seen = 0, made = 0;
    for (auto _ : state) {
        gvm_rg_road_arm arms[GVM_RG_JUNCTION_ARMS]{};
        uint16_t count = 0, exit = 0, close = 0;
        const gvm_rg_ring_entry* x = nullptr;
        if (gvm_rg_analyse_junction(&run.ctx, run.entry, GVM_RG_JUNCTION_ARMS, arms, &count, &exit, &x, &close) != 0) {
            state.SkipWithError("the junction was not analysed");
            return;
        }
        gvm_rg_maneuver m{};
        m.tail.close_branch = close;
        if (gvm_rg_run_detector_chain(&run.ctx, GVM_RG_CHAIN_ENGINE, run.entry, x, arms, count, exit, 0, &m) == 0)
            ++made;
        arms_seen += count;
        benchmark::DoNotOptimize(m.head.type);
    }
    state.counters["arms"] = benchmark::Counter(static_cast<double>(arms_seen), benchmark::Counter::kAvgIterations);
    state.counters["made"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_JunctionAndChain, five_arm, "five-arm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_JunctionAndChain, interchange, "interchange")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_JunctionAndChain, roundabout, "roundabout")->Unit(benchmark::kMicrosecond);

}  // namespace
