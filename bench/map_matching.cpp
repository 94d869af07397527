// Map matching per fix: the city drive through the demo city (the figure to
// keep under 50 microseconds a fix), a downtown search among about 100 near
// links, and tracking along the expressway ring.  Each reports the map reads
// per fix: link records and shapes read (each opens its road block) and
// near-link and node queries (each opens the blocks of its parcels).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "bench/positioning_run.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/nav/positioning/map_matcher.h"
#include "engine/nav/positioning/positioning.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"
#include "tools/nmea-replay/lib/city_drive.h"

namespace {

constexpr size_t k_pool = size_t{8} << 20;

gvm_gps_fix fix_of(int32_t x, int32_t y, int32_t second, double kmh, int32_t course) {
    gvm_gps_fix f{};
    f.x = x;
    f.y = y;
    const int32_t s = (12 * 3600 + second) % 86400;
    f.utc_hhmmss = s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
    f.speed = static_cast<int32_t>(kmh * 1000);
    f.course = static_cast<uint16_t>(course);
    f.satellites = 8;
    f.flags = GVM_FIX_SOURCE_ACTIVE | GVM_FIX_SENSOR_SPEED;
    return f;
}

void report_reads(benchmark::State& state, const gvm_loc_match_stats& s) {
    using C = benchmark::Counter;
    state.counters["shape_reads/fix"] = C(s.link_reads, C::kAvgIterations);
    state.counters["link_queries/fix"] = C(s.link_queries, C::kAvgIterations);
    state.counters["near_links_full"] = s.near_links_full;
    state.counters["segments_full"] = s.segments_full;
    state.counters["candidates_full"] = s.candidates_full;
}

mapbuild_model city_model() {
    mapbuild_model m;
    std::string error;
    mapbuild_demo_city_model(&m, &error);
    return m;
}

// Feeds the fixes one per iteration, starting the drive over from a fresh
// positioning state when they run out, and reports the reads per fix.
void replay_fixes(benchmark::State& state, const std::vector<gvm_gps_fix>& fixes) {
    positioning_run run;
    gvm_loc_reset_match_statistics();
    size_t i = 0;
    for (auto _ : state) {
        gvm_gps_fix f = fixes[i];
        gvm_loc_treat_signal(&f);
        if (++i == fixes.size()) {
            state.PauseTiming();
            i = 0;
            gvm_loc_init(&run.ctx);
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(run.nav.car);
    report_reads(state, gvm_loc_match_statistics());
}

// Each fix of the city drive through the per-fix entry; positioning starts
// again at the end of the drive.
void BM_MatchCityDrive(benchmark::State& state) {
    bench_map_set set(city_model(), "bench_match_city", k_pool);
    std::vector<tb_fix> drive;
    std::string error;
    if (!set.ok() || !gvm_city_drive(1, &drive, nullptr, &error)) {
        state.SkipWithError("cannot build the demo city or its drive");
        return;
    }
    std::vector<gvm_gps_fix> fixes;
    for (const tb_fix& f : drive) fixes.push_back(fix_of(f.reported_x, f.reported_y, f.second, f.kmh, f.true_course));
    replay_fixes(state, fixes);
}
BENCHMARK(BM_MatchCityDrive)->Unit(benchmark::kMicrosecond);

// Downtown: a grid of streets 500 units apart, about 220 links in the
// search box, of which the near-link list keeps 100; the search step alone.
void BM_MatchDowntownSearch(benchmark::State& state) {
    int32_t ox = 0, oy = 0;
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, MAPBUILD_CITY_X, MAPBUILD_CITY_Y)), &ox,
                             &oy, nullptr, nullptr);
    std::vector<mapbuild_road> roads;
    for (int32_t k = 0; k < 10; ++k) {
        mapbuild_road ew, ns;
        for (int32_t j = 0; j < 10; ++j) {
            ew.points.push_back({ox + 20000 + 500 * j, oy + 20000 + 500 * k});
            ns.points.push_back({ox + 20000 + 500 * k, oy + 20000 + 500 * j});
        }
        ew.kind = ns.kind = 4;
        ew.road_class = ns.road_class = 3;
        roads.push_back(ew);
        roads.push_back(ns);
    }
    const mapbuild_road_network net = mapbuild_build_road_network(roads);
    mapbuild_model m = mapbuild_demo_model();
    m.classes[1].parcels.clear();
    std::string error;
    if (!net.error.empty() || mapbuild_add_road_network(roads, net, &m, &error) != 0) {
        state.SkipWithError("cannot build the downtown grid");
        return;
    }
    bench_map_set set(m, "bench_match_downtown", k_pool);
    if (!set.ok()) {
        state.SkipWithError("cannot open the downtown grid");
        return;
    }
    positioning_run run;
    gvm_loc_state& st = run.st();
    st.source = GVM_LOC_KIND_GPS;
    gvm_loc_reset_match_statistics();
    int32_t n = 0;
    for (auto _ : state) {
        st.matching_state = GVM_LOC_SEARCHING;
        st.good_x = ox + 22130 + (n % 7) * 10;
        st.good_y = oy + 22070;
        st.fitted_heading = static_cast<int16_t>((n++ % 4) * 90 + 3);
        gvm_loc_match_search(&run.ctx);
    }
    benchmark::DoNotOptimize(run.nav.car);
    state.counters["near_links"] = st.near_link_count;
    report_reads(state, gvm_loc_match_statistics());
}
BENCHMARK(BM_MatchDowntownSearch)->Unit(benchmark::kMicrosecond);

// Tracking north along the ring's east side at 100 km/h, with a few metres
// of noise; positioning starts again after 3 km.
void BM_MatchExpresswayTracking(benchmark::State& state) {
    bench_map_set set(city_model(), "bench_match_ring", k_pool);
    if (!set.ok()) {
        state.SkipWithError("cannot build the demo city");
        return;
    }
    std::vector<gvm_gps_fix> fixes;
    const gvm_point from = {mapbuild_city_km(6.5, -4).x, mapbuild_city_km(6.5, -4).y};
    for (int32_t s = 0; s < 108; ++s) {
        const int32_t wobble = static_cast<int32_t>(std::lround(90 * std::sin(s * 0.7)));
        fixes.push_back(fix_of(from.x + wobble, from.y + 895 * s, s, 100, 0));
    }
    replay_fixes(state, fixes);
}
BENCHMARK(BM_MatchExpresswayTracking)->Unit(benchmark::kMicrosecond);

}  // namespace
