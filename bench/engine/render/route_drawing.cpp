// The planned route in the renderer's frame (gvm_md_render_map, 800 x 480,
// north-up): the demo city with the planner's route along the G4 (about
// 140 km, from the town in the south up the expressway into the city) and
// the country network of 10^5 links with a route of about 300 km, drawn
// from a car on the route (follow-car 1) halfway along it or near its end
// (in the city, in a town), the view centred on the car, at 5000, 20000,
// 200000 and 1000000, the route drawn direct and joined, with an empty
// expanded-link cache before every frame (cold) and with the cache kept
// from the frame before (warm), and the same frames without a route: the
// frame time less the frame without a route is the route layer's share.
// Counters per frame: the route layer's time (from the layer before it to
// the route-points callback), the drawing's pieces, points, polylines,
// entries, cache asks and refusals and blocks, the cache's entries in use,
// and the route layer's share measured directly (share_ms: the same frame
// with and without the route, alternately).  And a drive along the route
// (the car a quarter of the screen further each frame, the cache kept):
// the cache's asks against the entries added, its hit rate.
//
// Goal: with a warm cache the route layer adds at most 1 ms and the frame
// stays under 8 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/built_maps.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/route/link_cache.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/view/view_state.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/maprender/lib/route_frames.h"
#include "tools/maprender/lib/route_host.h"
#include "tools/routeplan/lib/route_batch.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int64_t k_country_links = 100000;
constexpr int32_t k_country_km = 300;
constexpr size_t k_pool_bytes = size_t{16} << 20;
// The car's place near the route's end: 98 % along it, before the end
// point on the last link.
constexpr int64_t k_near_end = 98;

enum cache_mode : int64_t { k_cold = 0, k_warm = 1, k_no_route = 2 };

// The route layer's time: from the callback of the layer before it to the
// route-points callback.
clock_type::time_point g_last;
double g_route_ms = 0;
int on_before(int16_t, const gvm_view_record*, int32_t) {
    g_last = clock_type::now();
    return 0;
}
int on_after(int16_t, const gvm_view_record* view, int32_t layer) {
    if (!view || layer == GVM_MD_LAYER_ROAD_ELEMENT) return 0;
    const clock_type::time_point now = clock_type::now();
    if (layer == GVM_MD_LAYER_ROUTE_POINTS)
        g_route_ms += std::chrono::duration<double, std::milli>(now - g_last).count();
    g_last = now;
    return 0;
}

// Plans the route of a pair (or a random pair of min_km..max_km, trying a
// few seeds) on the map of the folder into the file; true when one was
// routed.
bool plan_route(const std::string& folder, const std::vector<routeplan_pair>& pairs, int32_t km,
                const std::string& file) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        routeplan_batch_options o;
        o.map = folder;
        o.pairs = pairs;
        if (pairs.empty()) {
            o.random = 1;
            o.min_km = km * 9 / 10;
            o.max_km = km * 11 / 10;
            o.seed = seed;
        }
        o.save_file = file;
        std::ostringstream out, err;
        if (routeplan_batch(o, out, err) == 0) return true;
        if (!pairs.empty()) return false;
    }
    return false;
}

// A map with its route loaded into a frame host, a car halfway along the
// route; one open at a time.
struct route_scene {
    std::string folder;
    std::vector<uint64_t> buffer;
    std::unique_ptr<maprender_host> host;
    std::unique_ptr<maprender_route_host> route;
    gvm_car_state middle{}, near_end{};
    std::vector<gvm_point> points;
    bool opened = false;
    bool ok = false;

    explicit route_scene(int64_t links) {
        const std::string name = links > 0 ? "country-" + std::to_string(links) : "demo-city";
        folder = bench_built_map(name, links);
        if (folder.empty()) return;
        const std::string file = folder + "/bench.route";
        std::vector<routeplan_pair> pairs;
        if (links == 0) {
            const mapbuild_xy from = mapbuild_city_km(4.5, -139), to = mapbuild_city_km(3.4, -1.9);
            pairs.push_back({from.x, from.y, {}, to.x, to.y});
        }
        if (!plan_route(folder, pairs, k_country_km, file)) return;
        buffer.resize((gvm_mdb_fixed_size() + k_pool_bytes) / 8);
        const gvm_mdb_context m{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        opened = gvm_mdb_open(&m) == 0;
        if (!opened) {
            gvm_mdb_release_buffer();
            return;
        }
        host = std::make_unique<maprender_host>(800, 480);
        route = std::make_unique<maprender_route_host>(host->context());
        std::string error;
        gvm_app_context* ctx = host->context();
        ok = host->ok() && route->load(file, &error) && maprender_route_car(ctx, &middle, 0.5) &&
             maprender_route_car(ctx, &near_end, k_near_end / 100.0);
        points = maprender_route_nodes(ctx);
    }
    ~route_scene() {
        route.reset();
        host.reset();
        if (opened) {
            gvm_mdb_close();
            gvm_mdb_release_buffer();
        }
    }
    route_scene(const route_scene&) = delete;
    route_scene& operator=(const route_scene&) = delete;

    gvm_view_state* state() const { return gvm_md_view_state(host->context()); }
    gvm_rp_link_cache* cache() const { return reinterpret_cast<gvm_rp_link_cache*>(state()->link_cache); }
    uint32_t frame(int32_t x, int32_t y, int32_t scale) const {
        const gvm_screen_rect_record r{0, 0, 799, 479, 400, 240};
        return gvm_md_render_map(host->context(), x, y, &r, scale, 0, 1, 2, 1);
    }
};

route_scene& use_scene(int64_t links) {
    static std::unique_ptr<route_scene> current;
    static int64_t open = -1;
    if (!current || open != links) {
        current.reset();
        current = std::make_unique<route_scene>(links);
        open = links;
    }
    return *current;
}

// Sums of the drawing's counts over the frames of a run.
struct count_sums {
    double pieces = 0, points = 0, polylines = 0, entries = 0, asks = 0, refused = 0, blocks = 0;
    void add(const gvm_md_route_draw_counts& c) {
        pieces += c.pieces;
        points += c.points;
        polylines += c.polylines;
        entries += c.entries;
        asks += c.cache_asks;
        refused += c.cache_refused;
        blocks += c.blocks;
    }
    void report(benchmark::State& state, double frames) const {
        state.counters["pieces"] = pieces / frames;
        state.counters["points"] = points / frames;
        state.counters["polylines"] = polylines / frames;
        state.counters["entries"] = entries / frames;
        state.counters["cache_asks"] = asks / frames;
        state.counters["cache_refused"] = refused / frames;
        state.counters["route_blocks"] = blocks / frames;
    }
};

// The route layer's share of the frame: the same frame with the route
// and without it, alternately, the difference of the means.
double route_share_ms(const route_scene& s, const gvm_car_state& car, int32_t scale, bool cold) {
    constexpr int32_t k_pairs = 50;
    gvm_app_context* ctx = s.host->context();
    void* const view = ctx->route_view;
    double with = 0, without = 0;
    for (int32_t i = 0; i < k_pairs; ++i) {
        if (cold) gvm_rp_clear_link_cache(s.cache());
        clock_type::time_point t = clock_type::now();
        s.frame(car.x, car.y, scale);
        with += std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
        ctx->route_view = nullptr;
        t = clock_type::now();
        s.frame(car.x, car.y, scale);
        without += std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
        ctx->route_view = view;
    }
    return (with - without) / k_pairs;
}

const char* map_name(int64_t links) { return links > 0 ? "country" : "city"; }

// Args: map (0 the city, 10^5 the country), the car's place (percent of
// the route), scale, joined, cache mode.
void BM_RouteFrame(benchmark::State& state) {
    const int64_t links = state.range(0);
    const int64_t at = state.range(1);
    const auto scale = static_cast<int32_t>(state.range(2));
    const auto joined = static_cast<uint32_t>(state.range(3));
    const int64_t mode = state.range(4);
    route_scene& s = use_scene(links);
    if (!s.ok) {
        state.SkipWithError("no map or no route");
        return;
    }
    gvm_app_context* ctx = s.host->context();
    gvm_view_state* st = s.state();
    gvm_car_state car = at == 50 ? s.middle : s.near_end;
    ctx->car = &car;
    maprender_set_route_display(ctx, 1, joined);
    void* const route_view = ctx->route_view;
    if (mode == k_no_route) ctx->route_view = nullptr;
    gvm_md_set_layer_callbacks(on_before, on_after);
    gvm_rp_clear_link_cache(s.cache());
    // One frame first: the block cache holds the view's blocks from then on
    // (and, warm, the expanded-link cache the route's links).
    s.frame(car.x, car.y, scale);
    g_route_ms = 0;
    count_sums sums;
    for (auto _ : state) {
        if (mode == k_cold) {
            state.PauseTiming();
            gvm_rp_clear_link_cache(s.cache());
            state.ResumeTiming();
        }
        st->route_drawing.counts = {};
        benchmark::DoNotOptimize(s.frame(car.x, car.y, scale));
        sums.add(st->route_drawing.counts);
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["route_ms"] = g_route_ms / n;
    if (mode != k_no_route) state.counters["share_ms"] = route_share_ms(s, car, scale, mode == k_cold);
    sums.report(state, n);
    state.counters["cache_entries"] = gvm_rp_cache_entries_in_use(s.cache());
    state.SetLabel(std::string(map_name(links)) + (joined ? " joined" : " direct") +
                   (mode == k_cold   ? " cold"
                    : mode == k_warm ? " warm"
                                     : " no route"));
    gvm_md_set_layer_callbacks(nullptr, nullptr);
    ctx->route_view = route_view;
}

// A drive along the route: the car a quarter of the screen's width (200
// pixels) further on each frame, the route drawn from it, the view centred
// on it, the cache kept: the cache's asks against the entries it took in.
void BM_RouteDrive(benchmark::State& state) {
    const int64_t links = state.range(0);
    const auto scale = static_cast<int32_t>(state.range(1));
    route_scene& s = use_scene(links);
    if (!s.ok || s.points.size() < 2) {
        state.SkipWithError("no map or no route");
        return;
    }
    gvm_app_context* ctx = s.host->context();
    gvm_view_state* st = s.state();
    maprender_set_route_display(ctx, 1, 0);
    // The cars of the drive, placed before it starts.
    double length = 0;
    for (size_t i = 1; i < s.points.size(); ++i)
        length += std::hypot(static_cast<double>(s.points[i].x) - s.points[i - 1].x,
                             static_cast<double>(s.points[i].y) - s.points[i - 1].y);
    const double step = 200.0 * s.host->view(s.middle.x, s.middle.y, scale, 0, 0, 0).units_x;
    const auto count = static_cast<int32_t>(std::clamp(length / step, 2.0, 2000.0));
    std::vector<gvm_car_state> cars;
    for (int32_t i = 0; i < count; ++i) {
        gvm_car_state c{};
        if (maprender_route_car(ctx, &c, static_cast<double>(i) / count)) cars.push_back(c);
    }
    if (cars.empty()) {
        state.SkipWithError("no car on the route");
        return;
    }
    gvm_car_state car{};
    ctx->car = &car;
    gvm_rp_clear_link_cache(s.cache());
    count_sums sums;
    double added = 0;
    size_t at = 0;
    for (auto _ : state) {
        car = cars[at];
        at = (at + 1) % cars.size();
        st->route_drawing.counts = {};
        const int32_t before = gvm_rp_cache_entries_in_use(s.cache());
        benchmark::DoNotOptimize(s.frame(car.x, car.y, scale));
        added += std::max(0, gvm_rp_cache_entries_in_use(s.cache()) - before);
        sums.add(st->route_drawing.counts);
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    sums.report(state, n);
    state.counters["cars"] = static_cast<double>(cars.size());
    state.counters["entries_added"] = added / n;
    if (sums.asks > 0) state.counters["hit_rate%"] = 100.0 * (1.0 - added / sums.asks);
    state.SetLabel(map_name(links));
    ctx->car = nullptr;
}

void frame_args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"links", "at", "scale", "joined", "cache"});
    for (const int64_t links : {int64_t{0}, k_country_links})
        for (const int64_t at : {int64_t{50}, k_near_end})
            for (const int64_t scale : {5000, 20000, 200000, 1000000})
                for (const int64_t joined : {0, 1})
                    for (const int64_t mode : {k_cold, k_warm, k_no_route}) {
                        if (joined == 1 && mode == k_no_route) continue;  // the same frame as direct
                        b->Args({links, at, scale, joined, mode});
                    }
}

BENCHMARK(BM_RouteFrame)->Apply(frame_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteDrive)
    ->ArgNames({"links", "scale"})
    ->Args({0, 5000})
    ->Args({0, 20000})
    ->Args({0, 200000})
    ->Args({k_country_links, 5000})
    ->Args({k_country_links, 20000})
    ->Args({k_country_links, 200000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
