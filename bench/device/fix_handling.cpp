// A fix through the position-fix handler over a drive along the demo route
// (the whole route at its roads' speeds, built by the track builder with
// its receiver error): the NMEA epoch fed on the user-interface thread, the
// handler's conversion, positioning and map matching, the guidance update,
// track recording, the speed checks and the off-route check, then the voice
// output's prompt decision (gvm_vg_get_current_prompt).  Mean under 200 us,
// 99th percentile under 2 ms per fix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "bench/demo_route.h"
#include "bench/latency_counters.h"
#include "device/fix/fix_handling.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/records/host_transform.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/render/view/view_state.h"
#include "tools/routeplan/lib/route_track.h"
#include "tools/trackbuild/lib/track_builder.h"

namespace {

int32_t main_map() { return 650100; }
int takes_fixes() { return 1; }

// The NMEA text cut into epochs, each ending with its RMC sentence.
std::vector<std::string> epochs_of(const std::string& nmea) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < nmea.size()) {
        const size_t rmc = nmea.find("RMC,", from);
        if (rmc == std::string::npos) break;
        size_t end = nmea.find('\n', rmc);
        end = end == std::string::npos ? nmea.size() : end + 1;
        out.push_back(nmea.substr(from, end - from));
        from = end;
    }
    return out;
}

void BM_FixAlongTheDemoRoute(benchmark::State& state) {
    bench_demo_route run("bench_fix_handling");
    if (!run.planned) {
        state.SkipWithError("cannot plan the demo route");
        return;
    }
    std::vector<uint64_t> positioning((gvm_loc_state_size() + 7) / 8);
    std::vector<uint8_t> view(gvm_md_state_size());
    gvm_settings settings{};
    run.ctx.positioning_state = positioning.data();
    run.ctx.view_state = view.data();
    run.ctx.settings = &settings;
    run.ctx.transform = &gvm_host_identity_transform;

    // The drive: the route as a path, at its kinds' speeds.
    std::vector<routeplan_path_point> path;
    std::vector<gvm_point> ends;
    std::string error;
    if (gvm_rg_restart(&run.ctx) != 0 || !routeplan_route_path(&run.ctx, &path, &error, &ends) || ends.empty()) {
        state.SkipWithError(("no path along the route: " + error).c_str());
        return;
    }
    // The walk leaves the ring at the route's end: guidance starts anew.
    if (gvm_rg_init(&run.ctx) != 0) {
        state.SkipWithError("guidance did not start");
        return;
    }
    const tb_track track = routeplan_path_track(path, 1);
    std::vector<tb_fix> fixes;
    tb_error tb{};
    if (!tb_build_track(track, &fixes, &tb)) {
        state.SkipWithError("the drive does not build");
        return;
    }
    const std::vector<std::string> epochs = epochs_of(tb_track_nmea(track, fixes));

    gvm_gps_reset_module();
    gvm_gps_ui_hooks hooks{nullptr, gvm_gps_on_fix, nullptr};
    hooks.current_screen = main_map;
    hooks.is_position_screen = takes_fixes;
    gvm_gps_set_ui_hooks(hooks);
    // As after a receiver start: a fix source is active.
    run.nav.gps_fix.flags = GVM_FIX_AFTER_START;
    gvm_gps_attach_simulated(&run.nav.gps_fix, &settings.fix_status);
    gvm_loc_set_date_source(gvm_gps_get_date);

    // The route as planned (its end marks the legs passed and may drop it).
    const gvm_rp_route_view planned = gvm_rp_state_of(&run.ctx)->view;
    std::vector<double> all;
    double positioned = 0, prompts = 0, reroutes = 0, runs = 0;
    for (auto _ : state) {
        gvm_rp_state_of(&run.ctx)->view = planned;
        run.ctx.start_x = ends.front().x;
        run.ctx.start_y = ends.front().y;
        gvm_loc_init(&run.ctx);
        // Guidance starts anew from the route's start.
        run.nav.car = {};
        if (gvm_rg_init(&run.ctx) != 0 || gvm_rg_restart(&run.ctx) != 0) {
            state.SkipWithError("guidance did not restart");
            break;
        }
        gvm_gps_reset_handler();
        double total = 0;
        for (const std::string& e : epochs) {
            const auto t0 = std::chrono::steady_clock::now();
            gvm_gps_feed_nmea(e.data(), static_cast<int32_t>(e.size()));
            gvm_prompt_item items[16];
            int16_t slot = -1;
            const int32_t n = gvm_vg_get_current_prompt(&run.ctx, 0, 16, items, &slot);
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(items);
            total += us;
            all.push_back(us);
            positioned += gvm_gps_handler().fate == gvm_gps_fix_fate::positioned;
            prompts += n > 0;
        }
        reroutes += gvm_gps_handler().reroutes;
        runs += 1;
        state.SetIterationTime(total / 1e6);
    }
    gvm_loc_set_date_source(nullptr);
    gvm_gps_reset_module();
    gvm_gps_reset_handler();
    if (all.empty()) return;
    state.counters["fixes"] = static_cast<double>(epochs.size());
    state.counters["positioned"] = positioned / runs;
    state.counters["prompts"] = prompts / runs;
    state.counters["reroutes"] = reroutes / runs;
    bench_latency_counters(state, std::move(all));
}
BENCHMARK(BM_FixAlongTheDemoRoute)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
