// The itinerary and the simulated drive over a warm block cache: the whole
// itinerary of the 140 km route along the G4 south of the demo city built
// forward to its destination and back to its start (under 5 ms), and one
// step of the demonstration drive along the demo route at 50 km/h and 10 m
// with the guidance update it runs and the prompt decision of the voice
// output after it (mean under 150 us, 99th percentile under 2 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "bench/demo_route.h"
#include "bench/latency_counters.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "engine/nav/guidance/drive/sim_drive.h"
#include "engine/nav/guidance/guidance_engine.h"

namespace {

void BM_ItineraryOfTheG4RouteForwardAndBack(benchmark::State& state) {
    bench_demo_route run("bench_itinerary_g4");
    if (!run.planned || !run.plan_g4_route()) {
        state.SkipWithError("cannot plan the G4 route");
        return;
    }
    run.nav.car = {};
    if (gvm_rg_restart(&run.ctx) != 0) {
        state.SkipWithError("guidance did not restart");
        return;
    }
    int32_t steps = 0;
    for (auto _ : state) {
        gvm_rg_itinerary_cursor* c = nullptr;
        if (gvm_rg_open_itinerary(&run.ctx, 1, &c) != 0) {
            state.SkipWithError("the itinerary did not open");
            break;
        }
        gvm_rg_itinerary_step s{};
        int16_t i = 0;
        while (gvm_rg_get_itinerary_step(c, i, &s) == 0) ++i;
        steps = i + 1;
        while (i > 0) gvm_rg_get_itinerary_step(c, --i, &s);
        benchmark::DoNotOptimize(s);
        gvm_rg_close_itinerary(c);
    }
    state.counters["steps"] = steps;
}
BENCHMARK(BM_ItineraryOfTheG4RouteForwardAndBack)->Unit(benchmark::kMillisecond);

void BM_SimulatedStepAlongTheDemoRoute(benchmark::State& state) {
    bench_demo_route run("bench_simulated_step");
    if (!run.planned) {
        state.SkipWithError("cannot plan the demo route");
        return;
    }
    run.nav.simulation = GVM_SIM_DRIVE;
    std::vector<double> all;
    for (auto _ : state) {
        gvm_rp_state* st = gvm_rp_state_of(&run.ctx);
        for (uint32_t l = 0; l < st->view.header.leg_count; ++l)
            st->view.header.legs[l].packed &= ~GVM_RP_LEG_STATE_BITS;
        run.nav.car = {};
        if (gvm_rg_restart(&run.ctx) != 0 || gvm_rg_demo_start() != 0) {
            state.SkipWithError("the drive did not start");
            break;
        }
        double total = 0;
        int32_t r = 0;
        while (r == 0) {
            int32_t band = 0;
            gvm_prompt_item items[16];
            int16_t slot = -1;
            const auto t0 = std::chrono::steady_clock::now();
            r = gvm_rg_demo_step(50, 10, &band);
            const int32_t n = gvm_vg_get_current_prompt(&run.ctx, 0, 16, items, &slot);
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(n);
            total += us;
            all.push_back(us);
        }
        gvm_rg_demo_stop();
        state.SetIterationTime(total / 1e6);
    }
    if (all.empty()) return;
    state.counters["steps"] = benchmark::Counter(static_cast<double>(all.size()), benchmark::Counter::kAvgIterations);
    bench_latency_counters(state, std::move(all));
}
BENCHMARK(BM_SimulatedStepAlongTheDemoRoute)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
