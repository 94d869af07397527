// Junction analysis and the detector chain on the demo route the planner
// makes in the demo city, over a warm block cache: at the five-arm junction
// by the centre, the interchange where the route takes the ramp onto the
// G4, and the roundabout of the G4's town (under 50 microseconds each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/demo_route.h"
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

// The demo route, its ring filled up to the junction nearest a place.
struct junction_run : bench_demo_route {
    const gvm_rg_ring_entry* entry = nullptr;
    junction_run(const char* name, const char* place) : bench_demo_route(name) {
        mapbuild_xy at{};
        if (planned && mapbuild_city_place(place, &at)) find(at);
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
