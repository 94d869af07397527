// Map matching per fix: the city drive through the demo city (the figure to
// keep under 50 microseconds a fix), a downtown search among about 100 near
// links, and tracking along the expressway ring.  Each reports the map reads
// per fix: link records and shapes read (each opens its road block) and
// near-link and node queries (each opens the blocks of its parcels).  Then
// drives on the real road graphs of the shared road lists: the share of
// fixes on their true link and on the true road, and the time per fix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/built_maps.h"
#include "bench/engine/nav/positioning_run.h"
#include "bench/map_set.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/nav/positioning/map_matcher.h"
#include "engine/nav/positioning/positioning.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"
#include "tools/nmea-replay/lib/city_drive.h"
#include "tools/nmea-replay/lib/nmea_replay.h"
#include "tools/routeplan/lib/route_batch.h"
#include "tools/trackbuild/lib/track_builder.h"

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

// A drive on an imported road list as navi-route --drive, navi-trackbuild
// and nmea-replay --truth make it: one random pair of 4 to 12 km (the
// seed's), planned, driven along its level-1 links at 40 km/h with a
// receiver error of 7 m per axis drifting over 30 s (the same seed), the
// NMEA text and the true positions in files under the map folder.  "" or
// the reason it cannot be had.
std::string make_real_drive(const std::string& map, uint32_t seed, std::string* nmea, std::string* truth) {
    const std::string base = map + "/drive-" + std::to_string(seed);
    routeplan_batch_options o;
    o.map = map;
    o.random = 1;
    o.min_km = 4;
    o.max_km = 12;
    o.seed = seed;
    o.drive_file = base + ".track";
    std::ostringstream out, err;
    if (routeplan_batch(o, out, err) != 0) return "the pair of this seed is not routed";
    std::ifstream in(o.drive_file);
    std::stringstream text;
    text << in.rdbuf();
    tb_track track;
    tb_error error;
    std::vector<tb_fix> fixes;
    if (!tb_parse_track(text.str(), &track, &error)) return "the drive does not read: " + error.reason;
    track.seed = seed;
    if (!tb_build_track(track, &fixes, &error)) return "the drive does not build: " + error.reason;
    *nmea = base + ".nmea";
    *truth = base + ".truth";
    std::ofstream(*nmea, std::ios::binary) << tb_track_nmea(track, fixes);
    std::ofstream(*truth, std::ios::binary) << tb_track_truth(fixes);
    return "";
}

// A drive (list, seed) through the GPS feed, positioning and the matcher,
// timed whole; the counters give the shares of fixes on their true link and
// on the true road (within 5 m of the true track), the longest run of fixes
// off it, and the per-fix entry's time (mean and 99th percentile).
void BM_MatchRealGraph(benchmark::State& state) {
    const std::string list = GVM_BENCH_ROAD_LISTS[state.range(0)];
    const auto seed = static_cast<uint32_t>(state.range(1));
    state.SetLabel(list);
    const std::string map = bench_osm_map(list);
    if (map.empty()) {
        state.SkipWithError("no road list (GVM_SHARED_DIR) or it does not import");
        return;
    }
    std::string nmea, truth;
    const std::string why = make_real_drive(map, seed, &nmea, &truth);
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    gvm_nmea_replay_options opt;
    opt.path = nmea;
    opt.map_dir = map;
    opt.truth = truth;
    std::vector<gvm_map_fix> fixes;
    for (auto _ : state) {
        std::FILE* sink = std::fopen("/dev/null", "w");
        const int rc = gvm_nmea_replay(opt, sink, &fixes);
        if (sink) std::fclose(sink);
        if (rc != 0) {
            state.SkipWithError("the replay failed");
            return;
        }
    }
    size_t judged = 0, right = 0, on_road = 0, off = 0, longest_off = 0;
    std::vector<double> us;
    for (const gvm_map_fix& f : fixes) {
        us.push_back(f.us);
        if (f.right < 0) continue;
        ++judged;
        right += f.right == 1;
        on_road += f.on_road == 1;
        off = f.on_road == 1 ? 0 : off + 1;
        longest_off = std::max(longest_off, off);
    }
    if (judged == 0) {
        state.SkipWithError("no fix judged");
        return;
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double u : us) sum += u;
    state.counters["fixes"] = static_cast<double>(judged);
    state.counters["right_link_%"] = 100.0 * static_cast<double>(right) / static_cast<double>(judged);
    state.counters["on_road_%"] = 100.0 * static_cast<double>(on_road) / static_cast<double>(judged);
    state.counters["longest_off_s"] = static_cast<double>(longest_off);
    state.counters["us/fix"] = sum / static_cast<double>(us.size());
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}
[[maybe_unused]] const bool k_real_graphs =
    bench_register_road_lists("BM_MatchRealGraph", BM_MatchRealGraph, "seed", {1, 2, 3, 4, 5});

}  // namespace
