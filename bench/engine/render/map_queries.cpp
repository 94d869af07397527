// The map point queries and the road-choice list on the demo city: a tap's
// nearest road, its name and the road pick at 800 x 480 downtown at 1:5000
// and 1:20000, the roads within 50 m and 200 m, the distance to a route
// along the 140 km expressway south, and the candidate roads beside the
// ring.  Each must stay under 1 ms so that a tap never delays a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/positioning/road_choice.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/view/map_queries.h"
#include "engine/render/view/view_state.h"
#include "shell/start/route_readers.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/nmea-replay/lib/city_drive.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace {

constexpr size_t k_pool = size_t{8} << 20;

struct city {
    mapbuild_model model;
    std::vector<mapbuild_road> roads;
    mapbuild_road_network net;
    city() {
        std::string error;
        mapbuild_demo_city_model(&model, &error, 7.5, &net);
        roads = mapbuild_demo_city();
    }
};
const city& the_city() {
    static const city c;
    return c;
}

// Tap points downtown: 5 m beside the avenues and collectors (points of
// segments within 1.5 km of the centre; the streets below them are not in
// the road blocks of 1:20000), as a finger lands near a road.
std::vector<gvm_point> taps() {
    std::vector<gvm_point> out;
    const mapbuild_xy lo = mapbuild_city_km(-1.5, -1.5), hi = mapbuild_city_km(1.5, 1.5);
    const int32_t off = (mapbuild_city_km(0.005, 0).x - mapbuild_city_km(0, 0).x);
    for (const mapbuild_road& r : the_city().roads) {
        if (r.road_class > 2) continue;
        for (size_t k = 0; k + 1 < r.points.size() && out.size() < 64; ++k) {
            const mapbuild_xy a = r.points[k], b = r.points[k + 1];
            const gvm_point m{static_cast<int32_t>((int64_t{a.x} + b.x) / 2) + off,
                              static_cast<int32_t>((int64_t{a.y} + b.y) / 2) + off};
            if (m.x > lo.x && m.x < hi.x && m.y > lo.y && m.y < hi.y) out.push_back(m);
        }
    }
    if (out.empty()) out.push_back({MAPBUILD_CITY_X, MAPBUILD_CITY_Y});
    return out;
}

// The frame host (view state and surfaces) with the main view downtown.
struct view_run {
    maprender_host host{800, 480};
    explicit view_run(int32_t scale) {
        gvm_view_state* vs = gvm_md_current_view_state();
        if (vs) vs->main_view = host.view(MAPBUILD_CITY_X, MAPBUILD_CITY_Y, scale, 0, 0, 0);
    }
};

void BM_NearestRoad(benchmark::State& state) {
    bench_map_set set(the_city().model, "bench_query_nearest", k_pool);
    view_run view(static_cast<int32_t>(state.range(0)));
    const std::vector<gvm_point> points = taps();
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const gvm_point p = points[i++ % points.size()];
        uint32_t parcel = 0;
        uint16_t attribute = 0;
        int32_t distance = 0;
        found += gvm_md_nearest_road(p.x, p.y, 10, &parcel, &attribute, &distance) == 0;
        benchmark::DoNotOptimize(distance);
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NearestRoad)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_NearestRoadName(benchmark::State& state) {
    bench_map_set set(the_city().model, "bench_query_name", k_pool);
    view_run view(static_cast<int32_t>(state.range(0)));
    const std::vector<gvm_point> points = taps();
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const gvm_point p = points[i++ % points.size()];
        char16_t name[20];
        int32_t distance = 0;
        found += gvm_md_nearest_road_name(p.x, p.y, 10, name, &distance);
        benchmark::DoNotOptimize(name);
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NearestRoadName)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Every road layer; a tap off the roads searches the whole view.
void BM_PickRoad(benchmark::State& state) {
    bench_map_set set(the_city().model, "bench_query_pick", k_pool);
    view_run view(static_cast<int32_t>(state.range(0)));
    const std::vector<gvm_point> points = taps();
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const gvm_point p = points[i++ % points.size()];
        gvm_md_road_hit hit;
        found += gvm_md_pick_road_by_class(p.x, p.y, 10, 0, nullptr, &hit) == 1;
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PickRoad)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_RoadsInRadius(benchmark::State& state) {
    bench_map_set set(the_city().model, "bench_query_radius", k_pool);
    const std::vector<gvm_point> points = taps();
    std::vector<gvm_md_road_hit> hits(64);
    size_t i = 0, listed = 0;
    for (auto _ : state) {
        const gvm_point p = points[i++ % points.size()];
        listed += static_cast<size_t>(
            gvm_md_list_roads_in_radius(p.x, p.y, static_cast<int32_t>(state.range(0)), hits.data(), 64));
    }
    state.counters["roads"] = benchmark::Counter(static_cast<double>(listed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RoadsInRadius)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// A route of the expressway's level-1 links from the ring to the town; the
// point lies beside the town end, so every segment is measured.
tb_route expressway_route() {
    const city& c = the_city();
    int32_t g4 = -1;
    for (size_t k = 0; k < c.roads.size(); ++k)
        if (c.roads[k].route_no == u"G4") g4 = static_cast<int32_t>(k);
    struct piece {
        std::vector<mapbuild_xy> points;
        tb_route_item item;
    };
    std::vector<piece> pieces;
    for (const mapbuild_net_parcel& p : c.net.stored) {
        if (p.level != 1 && p.role != MAPBUILD_NET_COMBINED) continue;
        for (size_t k = 1; k < p.links.size(); ++k) {
            const mapbuild_net_link& l = p.links[k];
            if (l.road != g4 || l.points.size() < 2) continue;
            // Southwards: the link runs along when its first point is the north end.
            const bool along = l.points.front().y > l.points.back().y;
            piece pc;
            pc.points = l.points;
            if (!along) std::reverse(pc.points.begin(), pc.points.end());
            pc.item.link = static_cast<uint16_t>(k);
            pc.item.length = std::max<uint32_t>(l.length_m, 1);
            pc.item.time = 100;
            pc.item.direction = along ? 0 : 1;
            pc.item.parcel = p.parcel;
            pc.item.x = pc.points.back().x;
            pc.item.y = pc.points.back().y;
            pieces.push_back(pc);
        }
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const piece& a, const piece& b) { return a.points.front().y > b.points.front().y; });
    tb_route r;
    if (pieces.empty()) return r;
    tb_route_leg leg;
    leg.start_x = pieces.front().points.front().x;
    leg.start_y = pieces.front().points.front().y;
    leg.end_x = pieces.back().points.back().x;
    leg.end_y = pieces.back().points.back().y;
    for (const piece& p : pieces) leg.items.push_back(p.item);
    r.legs.push_back(leg);
    return r;
}

void BM_DistanceToRoute(benchmark::State& state) {
    bench_map_set set(the_city().model, "bench_query_route", k_pool);
    view_run view(20000);
    gvm_app_context* ctx = gvm_sys_app_context();
    std::vector<uint64_t> block(GVM_RP_STATE_SIZE / 8 + 1);
    ctx->route_state = block.data();
    const tb_route route = expressway_route();
    const std::vector<uint8_t> bytes = tb_write_route(route);
    uint32_t read = 0;
    if (route.legs.empty() || gvm_rp_init(ctx) != GVM_RP_OK ||
        gvm_rp_load_route(ctx, 0, -1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read) != GVM_RP_OK) {
        state.SkipWithError("cannot load the expressway route");
        return;
    }
    gvm_hmi_install_route_hooks();
    const tb_route_leg& leg = route.legs.front();
    const int32_t x = leg.end_x + 3000, y = leg.end_y + 500;
    for (auto _ : state) benchmark::DoNotOptimize(gvm_md_distance_to_route(x, y, 0));
    state.counters["items"] = static_cast<double>(leg.items.size());
    gvm_hmi_remove_route_hooks();
    gvm_rp_release(ctx);
    ctx->route_state = nullptr;
}
BENCHMARK(BM_DistanceToRoute)->Unit(benchmark::kMicrosecond);

// The road-choice list on the service road beside the ring, the car settled
// there by the city drive's first fixes.
void BM_CandidateRoads(benchmark::State& state) {
    bench_map_set set(the_city().model, "bench_query_choice", k_pool);
    std::vector<tb_fix> drive;
    std::string error;
    if (!set.ok() || !gvm_city_drive(1, &drive, nullptr, &error) || drive.size() < 20) {
        state.SkipWithError("cannot build the city drive");
        return;
    }
    std::vector<uint64_t> block(gvm_loc_state_size() / 8 + 1);
    std::vector<uint8_t> view(64);
    gvm_nav_state nav{};
    gvm_app_context ctx{};
    ctx.positioning_state = block.data();
    ctx.view_state = view.data();
    ctx.nav = &nav;
    ctx.car = &nav.car;
    gvm_app_context* previous = gvm_sys_app_context();
    gvm_sys_set_app_context(&ctx);
    gvm_loc_init(&ctx);
    // Along the service road until the matcher has settled there.
    gvm_loc_road_choice_list list{};
    for (size_t i = 0; i < drive.size() && i < 120 && gvm_loc_list_candidate_roads(&ctx, &list) == 0; ++i) {
        gvm_gps_fix f{};
        f.x = drive[i].reported_x;
        f.y = drive[i].reported_y;
        const int32_t s = 12 * 3600 + drive[i].second;
        f.utc_hhmmss = s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
        f.speed = static_cast<int32_t>(drive[i].kmh * 1000);
        f.course = static_cast<uint16_t>(drive[i].true_course);
        f.satellites = 8;
        f.flags = GVM_FIX_SOURCE_ACTIVE | GVM_FIX_SENSOR_SPEED;
        gvm_loc_treat_signal(&f);
    }
    size_t listed = 0;
    for (auto _ : state) listed += static_cast<size_t>(gvm_loc_list_candidate_roads(&ctx, &list));
    state.counters["roads"] = benchmark::Counter(static_cast<double>(listed), benchmark::Counter::kAvgIterations);
    if (listed == 0) state.SkipWithError("the car never settled on the service road");
    gvm_sys_set_app_context(previous);
}
BENCHMARK(BM_CandidateRoads)->Unit(benchmark::kMicrosecond);

}  // namespace
