// The saved trip screens at 800x480 over the demo city, in a run of the
// program: the saved trips 770401 opened over 500 trips and drawn (its
// first frame; goal: under 20 ms) and the import of 500 trips from the
// exchange file RouteList, every one clashing by name with a trip of the
// list and overwritten ("overwrite all" from the first), with the save of
// the list (goal: under 100 ms).  GVM_BENCH_KIT names a demo kit to use;
// without it one is made first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/hmi/map_bench_run.h"
#include "bench/latency_counters.h"
#include "hmi/screens/trips/trip_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "shell/params/user_data.h"

namespace {

constexpr int32_t k_x = 410600000, k_y = 81160000;
constexpr int16_t k_level = 3;  // 1:20000
constexpr int k_rounds = 50;

const std::string& trips_kit() { return bench_demo_kit("trips"); }

// 500 trips "行程1" .. "行程500" from the city centre eastwards.
void put_trips() {
    gvm_user_data& d = gvm_hmi_user_data();
    for (int i = 0; i < GVM_TRIPS_MAX; ++i) {
        gvm_trip_record r{};
        char16_t name[20] = u"行程";
        const std::string n = std::to_string(i + 1);
        for (size_t k = 0; k < n.size(); ++k) name[2 + k] = static_cast<char16_t>(n[k]);
        std::memcpy(r.name, name, sizeof name);
        r.start = {k_x, k_y, {}, 1, 0};
        r.dest = {k_x + 3000 * (i + 1), k_y, {}, 1, 0};
        r.route_mode = GVM_TRIP_MODE_RECOMMENDED;
        std::memcpy(d.routes.data() + sizeof r * static_cast<size_t>(i), &r, sizeof r);
    }
    d.route_count = GVM_TRIPS_MAX;
}

void BM_SavedTripsFirstFrame(benchmark::State& state) {
    if (trips_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bench_on_the_main_map(trips_kit(), k_level, [&] {
        put_trips();
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            gvm_hmi_set_current_screen(GVM_SCREEN_SAVED_TRIPS);
            gvm_hmi_trip_list_enter_from(GVM_SCREEN_TRIP_PLANNING, 0);
            gvm_hmi_trip_list_draw(nullptr);
            us.push_back(bench_us_since(t0));
        }
    });
    state.counters["median_ms"] = bench_median(us) / 1000;
    bench_latency_counters(state, us);
    state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_SavedTripsFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(k_rounds);

void BM_ImportFiveHundredTrips(benchmark::State& state) {
    if (trips_kit().empty()) return state.SkipWithError("no demo kit");
    std::vector<double> us;
    bench_on_the_main_map(trips_kit(), k_level, [&] {
        put_trips();
        std::fill_n(gvm_hmi_user_data().route_selected.data(), GVM_TRIPS_MAX, 1);
        if (gvm_hmi_write_route_export() != 0) return state.SkipWithError("no exchange file");
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            if (gvm_hmi_open_route_import() != 0) return state.SkipWithError("the exchange file did not open");
            gvm_hmi_set_current_screen(GVM_SCREEN_TRIP_IMPORT);
            gvm_hmi_trip_import_enter_from(GVM_SCREEN_SAVED_TRIPS, 0);
            gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_ALL);
            // The first trip clashes; "overwrite all" answers it and the
            // other 499 clashes, then the list is saved.
            gvm_hmi_trip_import_action(GVM_TRIP_TRANSFER_RUN);
            gvm_hmi_trip_import_overwrite_all(0);
            const int32_t next = gvm_hmi_trip_import_run();
            us.push_back(bench_us_since(t0));
            if (next != GVM_SCREEN_SAVED_TRIPS) return state.SkipWithError("the import did not finish");
            gvm_hmi_close_import();
        }
    });
    state.counters["median_ms"] = bench_median(us) / 1000;
    bench_latency_counters(state, us);
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_ImportFiveHundredTrips)->Unit(benchmark::kMillisecond)->Iterations(k_rounds);

}  // namespace
