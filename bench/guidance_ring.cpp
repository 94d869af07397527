// The route-link ring on the demo route the planner makes in the demo city,
// over a warm block cache: the refill with its extension at the route's
// start (the figure to keep under 1 ms), the advance per fix as the car
// enters each next link (mean under 20 microseconds), and the route totals
// with the remaining length per leg (under 100 microseconds).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/demo_route.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

// The demo route with the ring's benchmarks' helpers.
struct ring_run : bench_demo_route {
    bool ok = false;
    explicit ring_run(const char* name) : bench_demo_route(name) { ok = planned; }
    gvm_rg_ring& ring() { return gvm_rg_state_of(&ctx)->ring; }
    // The car at the first point of the ring's entry i, as it enters the link.
    bool car_at(int16_t i) {
        const gvm_rg_ring_entry* e = gvm_rg_ring_at(&ring(), i);
        if (!e) return false;
        gvm_mdb_link_attr a{};
        if (gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), &a) != 0) return false;
        int32_t n = 0;
        int32_t* pts = gvm_rg_read_link_shape(&a, &n);
        if (!pts) return false;
        const bool along = gvm_rg_ring_direction(*e) == 0;
        const int32_t k = along ? 0 : n - 1;
        nav.car.x = pts[2 * k];
        nav.car.y = pts[2 * k + 1];
        gvm_mdb_free(pts);
        nav.car.parcel = a.parcel;
        nav.car.link = a.link;
        nav.car.flags = along ? GVM_CAR_DIRECTION : 0;
        nav.car.shape_index = static_cast<int16_t>(along ? 0 : (n > 1 ? n - 2 : 0));
        return true;
    }
};

void BM_RingRefillAtTheDemoRouteStart(benchmark::State& state) {
    ring_run run("bench_ring_refill");
    if (!run.ok || gvm_rg_ring_refill(&run.ctx, 1) != 0) {
        state.SkipWithError("cannot plan the demo route or fill its ring");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(gvm_rg_ring_refill(&run.ctx, 1));
    state.counters["links"] = run.ring().live_count;
}
BENCHMARK(BM_RingRefillAtTheDemoRouteStart)->Unit(benchmark::kMicrosecond);

// One fix per link along the whole route: the car enters the next link,
// the ring advances and is extended when it runs short.
void BM_RingAdvancePerFix(benchmark::State& state) {
    ring_run run("bench_ring_advance");
    if (!run.ok) {
        state.SkipWithError("cannot plan the demo route");
        return;
    }
    int64_t fixes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gvm_rp_state* st = gvm_rp_state_of(&run.ctx);
        for (uint32_t l = 0; l < st->view.header.leg_count; ++l)
            st->view.header.legs[l].packed &= ~GVM_RP_LEG_STATE_BITS;
        gvm_rg_ring_refill(&run.ctx, 1);
        state.ResumeTiming();
        while (run.ring().live_count > 1) {
            state.PauseTiming();
            run.car_at(1);
            state.ResumeTiming();
            int16_t n = 1;
            if (gvm_rg_ring_advance(&run.ctx, &n, nullptr, nullptr) != 0) break;
            const gvm_rg_ring& r = run.ring();
            if ((r.legs[r.leg_count - 1].span >> 30) == 0 &&
                r.total_length < gvm_rg_state_of(&run.ctx)->look_ahead + GVM_RG_EXTEND_MARGIN_M)
                gvm_rg_ring_extend(&run.ctx);
            ++fixes;
        }
    }
    state.counters["fixes"] = benchmark::Counter(static_cast<double>(fixes), benchmark::Counter::kAvgIterations);
    state.counters["per_fix_us"] =
        benchmark::Counter(static_cast<double>(fixes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RingAdvancePerFix)->Unit(benchmark::kMillisecond);

void BM_RouteTotalsAndLegRemaining(benchmark::State& state) {
    ring_run run("bench_ring_totals");
    if (!run.ok || gvm_rg_ring_refill(&run.ctx, 1) != 0) {
        state.SkipWithError("cannot plan the demo route or fill its ring");
        return;
    }
    for (auto _ : state) {
        gvm_rg_compute_route_totals(&run.ctx);
        gvm_rg_compute_leg_remaining(&run.ctx);
        benchmark::DoNotOptimize(gvm_rg_state_of(&run.ctx)->route_total_length);
    }
    state.counters["items"] = static_cast<double>(gvm_rp_count_route_items(&gvm_rp_state_of(&run.ctx)->view.header));
}
BENCHMARK(BM_RouteTotalsAndLegRemaining)->Unit(benchmark::kMicrosecond);

}  // namespace
