// Road-arm records and route links for guidance, over a warm block cache:
// a six-link road arm of the junction kit (the figure to keep under 10
// microseconds), every arm of the demo city's five-arm junction, interchange
// and roundabout (under 50 microseconds each junction), and the next route
// link at the five-arm node (under 5 microseconds).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/road_classes.h"
#include "engine/nav/route/route_state.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace {

// Times guidance calls at junctions found by position. Each benchmark opens a map set, and arms_at
// turns a place into a node and the links leaving it within one parcel; those links then feed
// gvm_rg_build_road_arm, or a small two-item route for gvm_rg_next_route_link. The route benchmark
// also sets the application context and initialises the route state before loading, and undoes
// both at its end. Building, searching and loading happen before the timed loops.
constexpr size_t k_pool = size_t{8} << 20;

mapbuild_model city_model() {
    mapbuild_model m;
    std::string error;
    mapbuild_demo_city_model(&m, &error);
    return m;
}

// A link at a node and the direction in which it leaves the node.
struct arm_start {
    uint32_t parcel;
    int32_t link;
    // 0 leaves from the link's start node, 1 from its end node.
    uint16_t direction;
};

// The node nearest a point (of the nearest road) and the links leaving it.
bool arms_at(int32_t x, int32_t y, gvm_mdb_node_pos* node, std::vector<arm_start>* arms) {
    int16_t link = -1;
    uint32_t parcel = 0;
    if (gvm_mdb_nearest_road_stepped(1, x, y, 175000, &link, &parcel) != 0) return false;
    gvm_mdb_link_attr a{};
    if (gvm_mdb_read_link_attributes(parcel, link, &a) != 0) return false;
    gvm_mdb_node_pos s{}, e{};
    gvm_rg_get_node(parcel, a.start_node, &s);
    gvm_rg_get_node(parcel, a.end_node, &e);
    const auto apart = [&](const gvm_mdb_node_pos& p) {
        // Widened to 64 bits before subtracting, so that coordinates far apart cannot overflow.
        // The sum of the two axis distances is enough to choose the nearer end.
        return std::llabs(int64_t{p.x} - x) + std::llabs(int64_t{p.y} - y);
    };
    // A tie goes to the start node.
    const bool at_end = apart(e) < apart(s);
    *node = at_end ? e : s;
    const uint16_t number = at_end ? a.end_node : a.start_node;
    gvm_mdb_link_ref refs[16];
    int32_t count = 0;
    if (gvm_mdb_links_at_node(parcel, number, 16, &count, refs) != 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        gvm_mdb_link_attr l{};
        // Links of another parcel are dropped: number belongs to this parcel, so comparing it with
        // their start_node would not tell which way they leave.
        if (gvm_mdb_read_link_attributes(refs[i].parcel, refs[i].link, &l) != 0 || refs[i].parcel != parcel) continue;
        // A link that starts here gets 0; otherwise the node is its end and it gets 1. A link with
        // both ends at the node gets 0.
        arms->push_back({refs[i].parcel, refs[i].link, static_cast<uint16_t>(l.start_node == number ? 0 : 1)});
    }
    return !arms->empty();
}

void BM_CityJunctionArms(benchmark::State& state, const char* place) {
    bench_map_set set(city_model(), std::string("bench_arms_") + place, k_pool);
    mapbuild_xy at{};
    gvm_mdb_node_pos node{};
    std::vector<arm_start> arms;
    // The checks run left to right: mapbuild_city_place fills at before arms_at reads it.
    if (!set.ok() || !mapbuild_city_place(place, &at) || !arms_at(at.x, at.y, &node, &arms)) {
        state.SkipWithError("cannot build the demo city or find its junction");
        return;
    }
    int64_t links = 0;
    for (auto _ : state) {
        // One iteration builds every arm found, so the time is for the junction and not for one
        // arm.
        for (const arm_start& s : arms) {
            gvm_rg_road_arm arm{};
            benchmark::DoNotOptimize(gvm_rg_build_road_arm(&arm, s.parcel, s.link, s.direction));
            links += arm.link_count;
        }
    }
    state.counters["arms"] = static_cast<double>(arms.size());
    // links adds up over the whole run and is divided by the iterations: 5 arms of 3 links would
    // show 15 however long the run.
    state.counters["links/junction"] =
        benchmark::Counter(static_cast<double>(links), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_CityJunctionArms, five_arm, "five-arm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CityJunctionArms, interchange, "interchange")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CityJunctionArms, roundabout, "roundabout")->Unit(benchmark::kMicrosecond);

// The kit's chain of six short links, built from its first link.
void BM_SixLinkArm(benchmark::State& state) {
    const mapbuild_junction_kit kit = mapbuild_make_junction_kit();
    const mapbuild_road_network net = mapbuild_build_road_network(kit.roads, kit.options);
    mapbuild_model m = mapbuild_demo_model();
    // Emptied before the kit's roads go in, so that the demo model's parcels of this class do not
    // stay beside them.
    m.classes[1].parcels.clear();
    std::string error;
    if (mapbuild_add_road_network(kit.roads, net, &m, &error) != 0) {
        state.SkipWithError("cannot build the junction kit");
        return;
    }
    bench_map_set set(m, "bench_arms_kit", k_pool);
    const mapbuild_kit_junction* j = kit.find("six-short-links");
    gvm_mdb_node_pos node{};
    std::vector<arm_start> arms;
    if (!set.ok() || !j || !arms_at(j->at.x, j->at.y, &node, &arms)) {
        state.SkipWithError("cannot open the kit or find its junction");
        return;
    }
    // The arm whose record merges the most links.
    arm_start best = arms[0];
    int32_t most = 0;
    for (const arm_start& s : arms) {
        gvm_rg_road_arm arm{};
        // A failed build is passed over, and only a larger count replaces best, so the first of
        // equals stays: with counts 2, 6, 6 the second arm is kept.
        if (gvm_rg_build_road_arm(&arm, s.parcel, s.link, s.direction) == 0 && arm.link_count > most) {
            most = arm.link_count;
            best = s;
        }
    }
    for (auto _ : state) {
        gvm_rg_road_arm arm{};
        benchmark::DoNotOptimize(gvm_rg_build_road_arm(&arm, best.parcel, best.link, best.direction));
    }
    state.counters["links"] = most;
}
BENCHMARK(BM_SixLinkArm)->Unit(benchmark::kMicrosecond);

// The next route link at the five-arm node, on a route of two items
// through it.
void BM_NextRouteLinkAtFiveArms(benchmark::State& state) {
    bench_map_set set(city_model(), "bench_arms_next", k_pool);
    mapbuild_xy at{};
    gvm_mdb_node_pos node{};
    std::vector<arm_start> arms;
    // At least two arms are needed, since the route comes in on one and goes out on another.
    if (!set.ok() || !mapbuild_city_place("five-arm", &at) || !arms_at(at.x, at.y, &node, &arms) || arms.size() < 2) {
        state.SkipWithError("cannot build the demo city or find its junction");
        return;
    }
    std::vector<uint64_t> block(GVM_RP_STATE_SIZE / 8 + 1);
    gvm_nav_state nav{};
    gvm_app_context ctx{};
    ctx.route_state = block.data();
    ctx.nav = &nav;
    ctx.car = &nav.car;
    // The context set here points to locals of this function, so each way out from here on clears
    // it before returning.
    gvm_sys_set_app_context(&ctx);
    gvm_rp_init(&ctx);
    // In on the first arm (towards the node), out on the last.
    const arm_start in = arms.front(), out = arms.back();
    tb_route r;
    tb_route_leg leg;
    for (const auto& [s, into] : {std::pair{in, true}, std::pair{out, false}}) {
        tb_route_item it;
        it.link = static_cast<uint16_t>(s.link);
        it.node = 1;
        it.length = 100;
        it.time = 100;
        // An arm's direction points away from the node. The route drives the first arm towards the
        // node, so its value flips, 0 to 1 or 1 to 0; the outgoing arm keeps its own.
        it.direction = into ? 1u - s.direction : s.direction;
        it.parcel = s.parcel;
        it.x = node.x;
        it.y = node.y;
        leg.items.push_back(it);
    }
    r.legs.push_back(leg);
    const std::vector<uint8_t> bytes = tb_write_route(r);
    uint32_t read = 0;
    gvm_mdb_link_attr current{};
    // Besides loading the route, this reads the attributes of the incoming link, which the timed
    // call takes as the current one.
    if (gvm_rp_load_route(&ctx, 0, -1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read) != 0 ||
        gvm_mdb_read_link_attributes(in.parcel, in.link, &current) != 0) {
        state.SkipWithError("cannot load the route");
        gvm_rp_release(&ctx);
        gvm_sys_set_app_context(nullptr);
        return;
    }
    // A reference into the route state, so it may be used only until gvm_rp_release.
    const gvm_rp_route_header& header = gvm_rp_state_of(&ctx)->view.header;
    int32_t found = 0;
    for (auto _ : state) {
        int32_t l = 0, i = 0;
        gvm_mdb_link_attr next{};
        found = gvm_rg_next_route_link(&header, 1, &node, &current, &l, &i, &next);
        benchmark::DoNotOptimize(next);
    }
    state.counters["result"] = found;
    state.counters["links_at_node"] = static_cast<double>(arms.size());
    // Released while the context is still set, in the same order as on the failure path above.
    gvm_rp_release(&ctx);
    gvm_sys_set_app_context(nullptr);
}
BENCHMARK(BM_NextRouteLinkAtFiveArms)->Unit(benchmark::kMicrosecond);

}  // namespace
