// Positioning per fix without a map (acceptance, fits, publication), and the
// save and load of an 8192-item route in the saved route format.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/map_set.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace {

// A drive on a gentle curve, one fix a second at 54 km/h.
std::vector<gvm_gps_fix> drive(size_t n) {
    // Builds n fixes by walking a point along a circle. Each step turns 0.01 radian and advances
    // 480 units, so the radius is 480 / 0.01 = 48000 units and 4096 fixes go round about six and a
    // half times.
    std::vector<gvm_gps_fix> fixes(n);
    // The position is kept in doubles and truncated only when stored in a fix, so the fractions of
    // a unit are not lost from step to step.
    double x = 419000000, y = 143000000, heading = 0;
    for (size_t i = 0; i < n; ++i) {
        heading += 0.01;
        x += 480 * std::cos(heading);
        y += 480 * std::sin(heading);
        gvm_gps_fix& f = fixes[i];
        const int32_t s = static_cast<int32_t>(i % 86400);
        f.x = static_cast<int32_t>(x);
        f.y = static_cast<int32_t>(y);
        // Packs the second of the day as hhmmss: second 3725 gives 10000 + 200 + 5 = 10205, that
        // is 01:02:05.
        f.utc_hhmmss = s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
        f.speed = 54000;
        f.course = static_cast<uint16_t>(static_cast<int32_t>(90 - heading * 57.3 + 720) % 360);
        f.satellites = 8;
        f.flags = GVM_FIX_SOURCE_ACTIVE | GVM_FIX_SENSOR_SPEED;
    }
    return fixes;
}

void BM_PositioningPerFix(benchmark::State& state) {
    // 64-bit words give the state 8-byte alignment, and the extra word covers a size that is not a
    // multiple of 8.
    std::vector<uint64_t> block(gvm_loc_state_size() / 8 + 1);
    std::vector<uint8_t> view(64);
    gvm_nav_state nav{};
    gvm_app_context ctx{};
    ctx.positioning_state = block.data();
    ctx.view_state = view.data();
    ctx.nav = &nav;
    ctx.car = &nav.car;
    gvm_sys_set_app_context(&ctx);
    gvm_loc_init(&ctx);
    const std::vector<gvm_gps_fix> fixes = drive(4096);
    size_t i = 0;
    for (auto _ : state) {
        // The entry takes a pointer to a fix it may change, so it gets a copy and the next round
        // starts from the same data.
        gvm_gps_fix f = fixes[i];
        gvm_loc_treat_signal(&f);
        // Positioning starts afresh with the first fix, so the end of the list is not followed by
        // a jump back to its start. This restart is inside the timing, once in 4096 fixes.
        if (++i == fixes.size()) {
            i = 0;
            gvm_loc_init(&ctx);
        }
    }
    benchmark::DoNotOptimize(nav.car);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    // The installed context points at locals of this function, so it must be taken out before they
    // go.
    gvm_sys_set_app_context(nullptr);
}
BENCHMARK(BM_PositioningPerFix);

// Four legs of 2048 items each (memory mode 2: 8192 items).
std::vector<uint8_t> big_route() {
    tb_route r;
    for (int leg = 0; leg < 4; ++leg) {
        tb_route_leg l;
        for (int i = 0; i < 2048; ++i) {
            tb_route_item it;
            it.link = static_cast<uint16_t>(i);
            it.length = 50;
            it.level = 1;
            it.x = 419000000 + i * 500;
            it.y = 143000000;
            // The parcel is computed from the item's own point at level 1, so the two agree along
            // the whole leg.
            it.parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, it.x, it.y));
            l.items.push_back(it);
        }
        r.legs.push_back(l);
    }
    return tb_write_route(r);
}

void BM_RouteSaveAndLoad(benchmark::State& state) {
    bench_map_set set(mapbuild_demo_model(), "bench_route", 1u << 20);
    if (!set.ok()) {
        state.SkipWithError("map set not built");
        return;
    }
    std::vector<uint64_t> block(GVM_RP_STATE_SIZE / 8 + 1);
    gvm_app_context ctx{};
    ctx.route_state = block.data();
    ctx.engine_memory_class = 2;
    gvm_sys_set_app_context(&ctx);
    if (gvm_rp_init(&ctx) != GVM_RP_OK) {
        state.SkipWithError("route state not started");
        return;
    }
    const std::vector<uint8_t> route = big_route();
    std::vector<uint8_t> out(route.size());
    const bool load = state.range(0) == 1;
    // Loaded once before the timing, so that the save variant has a route to write.
    gvm_rp_load_route(&ctx, 0, -1, route.data(), static_cast<uint32_t>(route.size()), nullptr);
    for (auto _ : state) {
        uint32_t n = 0;
        // Argument 1 times the load and argument 0 the save, on the same route and state.
        const int32_t r = load ? gvm_rp_load_route(&ctx, 0, -1, route.data(), static_cast<uint32_t>(route.size()), &n)
                               : gvm_rp_save_route(&ctx, 0, out.data(), static_cast<uint32_t>(out.size()), &n);
        if (r != GVM_RP_OK) state.SkipWithError("route refused");
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * route.size()));
    state.SetLabel(load ? "load 8192 items" : "save 8192 items");
    gvm_rp_release(&ctx);
    gvm_sys_set_app_context(nullptr);
}
BENCHMARK(BM_RouteSaveAndLoad)->Arg(0)->Arg(1);

}  // namespace
