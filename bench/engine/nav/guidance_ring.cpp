// The route-link ring over a warm block cache: on the demo route the
// planner makes in the demo city, the refill with its extension at the
// route's start (the figure to keep under 1 ms) and the advance per fix as
// the car enters each next link (mean under 20 microseconds); on a 300 km
// route planned on the synthetic country network of 10^5 links, the refill
// at its start (under 2 ms); and the route totals with the remaining length
// per leg of the demo route and of a route of 8192 items (under 100
// microseconds).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/built_maps.h"
#include "bench/demo_route.h"
#include "bench/map_set.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/routeplan/lib/route_explain.h"
#include "tools/trackbuild/lib/route_writer.h"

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

// A route of about 300 km planned on the country network of 10^5 links
// (built once under the benchmarks' data folder, as the planner's
// benchmarks build it), with a guidance state beside the route state.
struct country_ring {
    std::vector<uint64_t> buffer, route_block, guidance_block;
    gvm_nav_state nav{};
    gvm_route_request request{};
    gvm_app_context ctx{};
    bool ok = false;
    std::string why;
    double km = 0;

    country_ring() {
        const std::string folder = bench_built_map("country-100000", 100000);
        if (folder.empty()) {
            why = "cannot build the country network";
            return;
        }
        buffer.resize((gvm_mdb_fixed_size() + (size_t{24} << 20)) / 8 + 2);
        const gvm_mdb_context m{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        if (gvm_mdb_open(&m) != 0) {
            why = "cannot open the country network";
            return;
        }
        route_block.resize(GVM_RP_STATE_SIZE / 8 + 1);
        guidance_block.resize(GVM_RG_STATE_SIZE / 8 + 1);
        ctx.route_state = route_block.data();
        ctx.guidance_state = guidance_block.data();
        ctx.route_request = &request;
        ctx.nav = &nav;
        ctx.car = &nav.car;
        ctx.map_data_size = 24u << 20;
        ctx.engine_memory_class = 2;
        gvm_sys_set_app_context(&ctx);
        if (gvm_rp_init(&ctx) != 0 || gvm_rg_init(&ctx) != 0) {
            why = "cannot set up the route and guidance states";
            return;
        }
        // The first leg of 285 to 315 km the planner routes (picked as
        // navi-route --random picks them).
        std::mt19937 rng(7);
        for (int32_t tries = 0; tries < 10 && !ok; ++tries) {
            routeplan_leg leg;
            if (!routeplan_pick_leg(rng, 285, 315, &leg)) break;
            request = {};
            request.start_x = leg.start_x;
            request.start_y = leg.start_y;
            request.point_count = 1;
            request.points[0] = {leg.dest_x, leg.dest_y};
            request.route_option = 1;
            ok = gvm_rp_calculate_route(&request) == 0 && gvm_rg_ring_refill(&ctx, 1) == 0;
        }
        if (!ok) {
            why = "no 300 km route planned and filled on the country network";
            return;
        }
        gvm_rg_compute_route_totals(&ctx);
        km = gvm_rg_state_of(&ctx)->route_total_length / 1000.0;
    }
    ~country_ring() {
        gvm_rp_release(&ctx);
        gvm_sys_set_app_context(nullptr);
        gvm_mdb_release_buffer();
    }
    country_ring(const country_ring&) = delete;
    country_ring& operator=(const country_ring&) = delete;
};

void BM_RingRefillAtACountryRouteStart(benchmark::State& state) {
    country_ring run;
    if (!run.ok) {
        state.SkipWithError(run.why.c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(gvm_rg_ring_refill(&run.ctx, 1));
    const gvm_rg_ring& r = gvm_rg_state_of(&run.ctx)->ring;
    state.counters["links"] = r.live_count;
    state.counters["ring_m"] = r.total_length;
    state.counters["route_km"] = run.km;
    state.counters["items"] = static_cast<double>(gvm_rp_count_route_items(&gvm_rp_state_of(&run.ctx)->view.header));
}
BENCHMARK(BM_RingRefillAtACountryRouteStart)->Unit(benchmark::kMicrosecond);

// The totals of a route of 8192 items in 11 legs (a saved route loaded into
// a route state of the largest memory class; the items need no map), the
// ring's last entry on the first leg's first item so that the remaining
// length of every leg is summed over all the items.
void BM_RouteTotalsAndLegRemainingOf8192Items(benchmark::State& state) {
    bench_map_set set(mapbuild_demo_model(), "bench_ring_totals_8192", size_t{4} << 20);
    std::vector<uint64_t> route_block(GVM_RP_STATE_SIZE / 8 + 1), guidance_block(GVM_RG_STATE_SIZE / 8 + 1);
    gvm_app_context ctx{};
    ctx.route_state = route_block.data();
    ctx.guidance_state = guidance_block.data();
    ctx.engine_memory_class = 2;
    gvm_sys_set_app_context(&ctx);
    tb_route route;
    constexpr int32_t k_items = 8192, k_legs = 11;
    for (int32_t l = 0; l < k_legs; ++l) {
        tb_route_leg leg;
        const int32_t n = k_items / k_legs + (l < k_items % k_legs ? 1 : 0);
        for (int32_t i = 0; i < n; ++i) {
            tb_route_item it;
            it.link = static_cast<uint16_t>(1 + i % 200);
            it.node = static_cast<uint16_t>(1 + i % 150);
            it.length = 100 + static_cast<uint32_t>((i * 37 + l) % 900);
            it.time = it.length * 36 / 60;
            it.level = 1 + static_cast<uint32_t>(i % 2);
            it.x = MAPBUILD_CITY_X + i * 100;
            it.y = MAPBUILD_CITY_Y + l * 100;
            it.parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(static_cast<int32_t>(it.level), it.x, it.y));
            leg.items.push_back(it);
        }
        leg.start_length = leg.items.front().length / 2;
        leg.end_length = leg.items.back().length / 3;
        route.legs.push_back(std::move(leg));
    }
    const std::vector<uint8_t> bytes = tb_write_route(route);
    uint32_t read = 0;
    if (!set.ok() || gvm_rp_init(&ctx) != 0 || gvm_rg_init(&ctx) != 0 ||
        gvm_rp_load_route(&ctx, 0, -1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read) != 0) {
        state.SkipWithError("cannot load a route of 8192 items");
        gvm_rp_release(&ctx);
        gvm_sys_set_app_context(nullptr);
        return;
    }
    gvm_rg_ring_fields f{};
    f.length = 40;
    f.speed = 60;
    const gvm_rg_ring_entry e = gvm_rg_ring_pack(f);
    gvm_rg_ring& ring = gvm_rg_state_of(&ctx)->ring;
    gvm_rg_ring_push(&ring, &e);
    ring.item_remainder = 30;
    ring.leg_count = k_legs;
    for (auto _ : state) {
        gvm_rg_compute_route_totals(&ctx);
        gvm_rg_compute_leg_remaining(&ctx);
        benchmark::DoNotOptimize(gvm_rg_state_of(&ctx)->route_total_length);
        benchmark::DoNotOptimize(gvm_rg_state_of(&ctx)->leg_remaining_length[k_legs - 1]);
    }
    state.counters["items"] = static_cast<double>(gvm_rp_count_route_items(&gvm_rp_state_of(&ctx)->view.header));
    state.counters["route_km"] = gvm_rg_state_of(&ctx)->route_total_length / 1000.0;
    gvm_rp_release(&ctx);
    gvm_sys_set_app_context(nullptr);
}
BENCHMARK(BM_RouteTotalsAndLegRemainingOf8192Items)->Unit(benchmark::kMicrosecond);

}  // namespace
