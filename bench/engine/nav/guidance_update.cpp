// The guidance engine over a warm block cache: the per-fix update on the
// demo route the planner makes in the demo city, the car put on the route
// every 10 m from its start to its destination (mean under 100 us, 99th
// percentile under 1 ms; split into the updates that searched for a new
// maneuver, added a far item or refilled the ring, and the others), and the
// restart at the start of the 140 km route along the G4 south of the city
// (under 5 ms); the facility search along the ring (under 50 us with the
// list of point objects kept, under 500 us with a new query) and the
// prompt decision of the voice output (under 20 us).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/demo_route.h"
#include "bench/latency_counters.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/guidance/facility_ahead.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "tools/routeplan/lib/route_follow.h"

namespace {

bool update_searched = false;
void update_trace(const char* line) {
    if (std::strncmp(line, "enter", 5) == 0 || std::strncmp(line, "car off", 7) == 0 ||
        std::strncmp(line, "far item type", 13) == 0)
        update_searched = true;
}

// The route's legs made unpassed again, so that a restart begins anew.
void reopen_legs(gvm_app_context* ctx) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    for (uint32_t l = 0; l < st->view.header.leg_count; ++l) st->view.header.legs[l].packed &= ~GVM_RP_LEG_STATE_BITS;
}

void BM_UpdatePerFixAlongTheDemoRoute(benchmark::State& state) {
    bench_demo_route run("bench_guidance_update");
    if (!run.planned) {
        state.SkipWithError("cannot plan the demo route");
        return;
    }
    std::vector<double> all, searched, plain;
    gvm_rg_set_trace(update_trace);
    for (auto _ : state) {
        reopen_legs(&run.ctx);
        run.nav.car = {};
        if (gvm_rg_restart(&run.ctx) != 0) {
            state.SkipWithError("guidance did not restart");
            break;
        }
        double total = 0;
        while (routeplan_car_ahead(&run.ctx, 10)) {
            update_searched = false;
            const auto t0 = std::chrono::steady_clock::now();
            const int32_t r = gvm_rg_update_on_position(&run.ctx);
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(r);
            total += us;
            all.push_back(us);
            (update_searched ? searched : plain).push_back(us);
        }
        state.SetIterationTime(total / 1e6);
    }
    gvm_rg_set_trace(nullptr);
    if (all.empty()) return;
    const auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0.0 : s / static_cast<double>(v.size());
    };
    std::vector<double> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    state.counters["fixes"] = benchmark::Counter(static_cast<double>(all.size()), benchmark::Counter::kAvgIterations);
    state.counters["mean_us"] = mean(all);
    state.counters["p99_us"] = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    state.counters["max_us"] = sorted.back();
    state.counters["searched_mean_us"] = mean(searched);
    state.counters["plain_mean_us"] = mean(plain);
    state.counters["searched_share"] = static_cast<double>(searched.size()) / static_cast<double>(all.size());
}
BENCHMARK(BM_UpdatePerFixAlongTheDemoRoute)->UseManualTime()->Unit(benchmark::kMillisecond);

// The route of the map renderer's example along the G4 (140 km south), its
// restart from the route's start: ring refill, list build, route totals.
void BM_RestartAtTheG4RouteStart(benchmark::State& state) {
    bench_demo_route run("bench_guidance_restart");
    if (!run.planned || !run.plan_g4_route()) {
        state.SkipWithError("cannot plan the G4 route");
        return;
    }
    run.nav.car = {};
    for (auto _ : state) benchmark::DoNotOptimize(gvm_rg_restart(&run.ctx));
    const gvm_rg_state* g = gvm_rg_state_of(&run.ctx);
    state.counters["km"] = g->route_total_length / 1000.0;
    state.counters["maneuvers"] = g->valid_count;
    state.counters["links"] = g->ring.live_count;
}
BENCHMARK(BM_RestartAtTheG4RouteStart)->Unit(benchmark::kMicrosecond);

// The camera alert builder the facility warnings need installed (its
// prompt is not timed here).
int32_t bench_camera_alert(const gvm_point_object*, int32_t, gvm_prompt_item* items, int32_t capacity) {
    if (capacity < 1) return 0;
    items[0] = gvm_prompt_phrase(1);
    return 1;
}

// The facility search along the ring from the car, every 100 m of the
// demo route: with the list of point objects kept (arg 0, under 50 us) and
// with a new query of the map (arg 1, under 500 us).
void BM_FacilityUpdateAlongTheDemoRoute(benchmark::State& state) {
    bench_demo_route run("bench_facility_update");
    if (!run.planned) {
        state.SkipWithError("cannot plan the demo route");
        return;
    }
    const bool query = state.range(0) == 1;
    gvm_rg_set_option(&run.ctx, 301, reinterpret_cast<intptr_t>(&bench_camera_alert));
    gvm_rg_state* g = gvm_rg_state_of(&run.ctx);
    std::vector<double> all;
    int32_t found = 0;
    for (auto _ : state) {
        reopen_legs(&run.ctx);
        run.nav.car = {};
        if (gvm_rg_restart(&run.ctx) != 0) {
            state.SkipWithError("guidance did not restart");
            break;
        }
        double total = 0;
        for (int32_t fix = 0; routeplan_car_ahead(&run.ctx, 10); ++fix) {
            gvm_rg_update_on_position(&run.ctx);
            if (fix % 10 != 0) continue;
            // A search from here, as after a passed camera.
            gvm_rg_facilities& f = g->facilities;
            std::memset(&f.camera, 0, sizeof f.camera);
            f.camera_distance = GVM_VG_CAMERA_NONE;
            f.pending = 0;
            g->warning_flags[0] = g->warning_flags[1] = 0;
            if (query) f.query_radius = 0;
            const auto t0 = std::chrono::steady_clock::now();
            const int32_t r = gvm_vg_update_facility_ahead(&run.ctx);
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(r);
            found += r == 0;
            total += us;
            all.push_back(us);
        }
        state.SetIterationTime(total / 1e6);
    }
    if (all.empty()) return;
    state.counters["searches"] =
        benchmark::Counter(static_cast<double>(all.size()), benchmark::Counter::kAvgIterations);
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
    bench_latency_counters(state, std::move(all));
}
BENCHMARK(BM_FacilityUpdateAlongTheDemoRoute)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Text-to-speech without synthesis: every phrase a short text.
int bench_tts_on() { return 1; }
uintptr_t bench_phrase_text(int) { return reinterpret_cast<uintptr_t>(u"前方路口"); }

// The prompt decision of the voice output (gvm_vg_get_current_prompt,
// under 20 us) with recorded phrases (arg 0) or composed texts (arg 1).
// The demo route is driven once beforehand with the per-fix update, the
// voice output asking for its prompt after every fix as it does on the
// road; the states before the ask are kept at every fix where a prompt was
// due and at every 25th fix of the others.  Each iteration puts one kept
// state back (untimed) and times the one ask.
void BM_PromptDecisionAlongTheDemoRoute(benchmark::State& state) {
    bench_demo_route run("bench_prompt_decision");
    if (!run.planned) {
        state.SkipWithError("cannot plan the demo route");
        return;
    }
    const gvm_rg_hooks saved = gvm_rg_get_hooks();
    if (state.range(0) == 1) {
        gvm_rg_hooks h = saved;
        h.is_tts_voice = bench_tts_on;
        h.resolve_phrase = bench_phrase_text;
        gvm_rg_set_hooks(h);
    }
    gvm_rg_set_option(&run.ctx, 301, reinterpret_cast<intptr_t>(&bench_camera_alert));
    gvm_rg_state* g = gvm_rg_state_of(&run.ctx);
    gvm_rp_state* route = gvm_rp_state_of(&run.ctx);
    static_assert(std::is_trivially_copyable_v<gvm_rg_state> && std::is_trivially_copyable_v<gvm_nav_state>);
    struct kept {
        gvm_rg_state guidance;
        gvm_nav_state nav;
        uint32_t present;
        bool due;
    };
    std::vector<kept> states;
    reopen_legs(&run.ctx);
    run.nav.car = {};
    if (gvm_rg_restart(&run.ctx) != 0) {
        gvm_rg_set_hooks(saved);
        state.SkipWithError("guidance did not restart");
        return;
    }
    // As navi-route --follow drives it: a fix the update skipped leaves the
    // ring where it was (the next one goes that much further), and the
    // drive ends at the destination or past the route's length.
    int32_t fixes = 0, ahead = 10;
    int64_t travelled = 0;
    for (; fixes < 100000 && routeplan_car_ahead(&run.ctx, ahead); ++fixes) {
        const int32_t r = gvm_rg_update_on_position(&run.ctx);
        travelled += 10;
        ahead = r == 0 ? 10 : ahead + 10;
        kept k{*g, run.nav, route->view.present, false};
        gvm_prompt_item items[16];
        int16_t slot = -1;
        k.due = gvm_vg_get_current_prompt(&run.ctx, 0, 16, items, &slot) > 0;
        if (k.due || fixes % 25 == 0) states.push_back(k);
        if (r != 0 && g->ring.live_count <= 1) break;
        if (g->route_total_length > 0 && travelled > static_cast<int64_t>(g->route_total_length) + 1000) break;
    }
    if (states.empty()) {
        gvm_rg_set_hooks(saved);
        state.SkipWithError("no fix on the route");
        return;
    }
    std::vector<double> due, idle;
    size_t next = 0;
    for (auto _ : state) {
        const kept& k = states[next];
        *g = k.guidance;
        run.nav = k.nav;
        route->view.present = k.present;
        gvm_prompt_item items[16];
        int16_t slot = -1;
        const auto t0 = std::chrono::steady_clock::now();
        const int32_t n = gvm_vg_get_current_prompt(&run.ctx, 0, 16, items, &slot);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(items);
        benchmark::DoNotOptimize(n);
        state.SetIterationTime(us / 1e6);
        (k.due ? due : idle).push_back(us);
        next = (next + 1) % states.size();
    }
    gvm_rg_set_hooks(saved);
    const auto figures = [](std::vector<double> v, double* mean, double* p99, double* max) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v) sum += x;
        *mean = sum / static_cast<double>(v.size());
        *p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
        *max = v.back();
    };
    double due_mean = 0, due_p99 = 0, due_max = 0, idle_mean = 0, idle_p99 = 0, idle_max = 0;
    figures(due, &due_mean, &due_p99, &due_max);
    figures(idle, &idle_mean, &idle_p99, &idle_max);
    size_t due_states = 0;
    for (const kept& k : states) due_states += k.due;
    state.counters["fixes"] = fixes;
    state.counters["due_fixes"] = static_cast<double>(due_states);
    state.counters["due_mean_us"] = due_mean;
    state.counters["due_p99_us"] = due_p99;
    state.counters["due_max_us"] = due_max;
    state.counters["idle_mean_us"] = idle_mean;
    state.counters["idle_p99_us"] = idle_p99;
}
BENCHMARK(BM_PromptDecisionAlongTheDemoRoute)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
