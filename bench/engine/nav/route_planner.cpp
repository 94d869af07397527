// The planner's node heap: pushes, re-keys and pops of N open labels, from
// the 4000 entries that live in the route state to heaps that grow into the
// arena; the link cost and turn penalty of one step; parcel loads and the
// build of the synthetic country network.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "bench/built_maps.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/nav/route/link_cost.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "engine/nav/route/search_storage.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/country.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/routeplan/lib/route_batch.h"
#include "tools/routeplan/lib/route_explain.h"
#include "tools/routeplan/lib/route_oracle.h"

namespace {

// Labels spread over parcels of at most 25000 connections (a parcel's label
// count is 16 bits).
constexpr int32_t k_parcel_labels = 25000;

// A planner with N labels cached in its arena and a heap to fill. The labels are laid out once in
// the constructor; reset() then empties the heap between rounds without touching them.
struct heap_run {
    std::unique_ptr<gvm_rp_planner> p = std::make_unique<gvm_rp_planner>();
    std::vector<uint64_t> arena;
    uint32_t labels_end = 0;
    explicit heap_run(int32_t labels) : arena((size_t{16} << 20) / 8) {
        p->arena = reinterpret_cast<uint8_t*>(arena.data());
        p->arena_size = 16u << 20;
        gvm_rp_heap_init(p->heap, p->heap_entries, GVM_RP_HEAP_START);
        // Splits the labels over parcels numbered from 1: 100000 labels make parcels 1 to 4 with
        // 25000 each. Each parcel gets one label more than it uses, because ref() numbers labels
        // from 1 and leaves label 0 alone.
        for (int32_t first = 0; first < labels; first += k_parcel_labels)
            gvm_rp_cache_parcel(*p, static_cast<uint32_t>(1 + first / k_parcel_labels),
                                std::min(k_parcel_labels, labels - first) + 1);
        // Everything in the arena below this mark is labels; what a growing heap takes comes after
        // it.
        labels_end = p->arena_used;
    }
    void reset() {
        // Gives back the arena space the heap grew into but keeps the labels, so references and
        // label pointers taken earlier stay valid. The heap then starts again on the entries
        // inside the planner.
        p->arena_used = labels_end;
        gvm_rp_heap_init(p->heap, p->heap_entries, GVM_RP_HEAP_START);
    }
    // Label i (0-based) of the run.
    uint32_t ref(int32_t i) const {
        // Label 24999 is entry 25000 of parcel 1, and label 25000 is entry 1 of parcel 2.
        return gvm_rp_label_ref(gvm_rp_find_cached_slot(*p, static_cast<uint32_t>(1 + i / k_parcel_labels)),
                                1 + i % k_parcel_labels);
    }
};

// N labels pushed with random costs, a quarter of them lowered once, then
// everything popped: the items processed are pushes plus pops.
void BM_NodeHeap(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    heap_run h(n);
    // The fixed seed gives the same costs in every run, so timings can be compared.
    std::mt19937 rng(7);
    std::vector<uint32_t> costs(static_cast<size_t>(n));
    for (auto& c : costs) c = rng() % 1000000;
    // References and label pointers are looked up before the timing, so the loop does not pay for
    // finding the parcel slot of each label.
    std::vector<uint32_t> refs(static_cast<size_t>(n));
    std::vector<gvm_rp_label*> labels(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        refs[static_cast<size_t>(i)] = h.ref(i);
        labels[static_cast<size_t>(i)] = gvm_rp_label_at(*h.p, refs[static_cast<size_t>(i)]);
    }
    for (auto _ : state) {
        h.reset();
        // The push receives no cost, only the label's reference, so the label must be filled
        // first. Writing it again also undoes the halved cost and the closed mark of the previous
        // iteration.
        for (int32_t i = 0; i < n; ++i) {
            *labels[static_cast<size_t>(i)] = {costs[static_cast<size_t>(i)], GVM_LABEL_OPEN};
            gvm_rp_heap_push(*h.p, refs[static_cast<size_t>(i)], 100);
        }
        // Every fourth label gets half its cost, and only then is the heap told to move it.
        for (int32_t i = 0; i < n; i += 4) {
            labels[static_cast<size_t>(i)]->cost /= 2;
            gvm_rp_heap_decrease(*h.p, refs[static_cast<size_t>(i)], 100);
        }
        // Pops until the heap reports that it is empty, closing each label as it comes out.
        gvm_rp_heap_entry e{};
        while (gvm_rp_heap_pop(*h.p, &e) == 0) gvm_rp_label_at(*h.p, e.label)->bits = GVM_LABEL_CLOSED;
    }
    state.SetItemsProcessed(state.iterations() * (n + n / 4) * 2);
}
BENCHMARK(BM_NodeHeap)->Arg(4000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_LinkCostAndTurn(benchmark::State& state) {
    gvm_app_context* ctx = nullptr;
    const gvm_link_entry a{2 | 0 << 3, 850u << 5, 0 | 10u << 16 | 100u << 24};
    const gvm_link_entry b{3 | 0 << 3, 420u << 5, 0 | 45u << 16 | 130u << 24};
    const gvm_connection ca{2, 0, 1, 1, 1}, cb{3, 0, 2, 2, 2};
    uint32_t option = 1;
    for (auto _ : state) {
        // Both results go into one sum that is kept, so neither call can be optimised away.
        benchmark::DoNotOptimize(gvm_rp_link_cost(ctx, &b, nullptr, option) +
                                 gvm_rp_turn_penalty(ca, a, cb, b, option, 0));
        // Alternates between options 1 and 16, so the time is an average over both.
        option = option == 1 ? 16 : 1;
    }
}
BENCHMARK(BM_LinkCostAndTurn);

}  // namespace

// The maps of the planner benchmarks, one open at a time: the country
// networks (10^5 and 10^6 links) and the demo city (bench/built_maps.h).

namespace {

// One open map with a route state on top of it, for as long as the object lives. The constructor
// opens the map database, installs the context and starts the route state; ok is set only when all
// of that worked, so callers must test it before planning.
struct map_run {
    std::string folder;
    uint32_t buffer_mb = 0;
    std::vector<uint64_t> buffer;
    std::vector<uint64_t> block;
    gvm_route_request request{};
    gvm_app_context ctx{};
    bool ok = false;

    // Tells one map_run from the next even when a new one lands at the address of the old.
    // country() uses it to see that its setup belongs to a map since closed.
    const int32_t serial = next_serial();
    static int32_t next_serial() {
        static int32_t n = 0;
        return ++n;
    }

    map_run(std::string dir, uint32_t mb) : folder(std::move(dir)), buffer_mb(mb) {
        // An empty folder means the map could not be had; the object then exists with ok false.
        if (folder.empty()) return;
        // The database needs its fixed part besides the map-data buffer, so the requested
        // megabytes come on top of it. The context below is told only the map-data part.
        const size_t size = gvm_mdb_fixed_size() + (size_t{mb} << 20);
        buffer.resize(size / 8 + 2);
        gvm_mdb_context m{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        if (gvm_mdb_open(&m) != 0) return;
        block.resize(GVM_RP_STATE_SIZE / 8 + 1);
        ctx.route_state = block.data();
        ctx.route_request = &request;
        ctx.map_data_size = mb << 20;
        // The context is installed, with its state block and request already set, before the route
        // state starts.
        gvm_sys_set_app_context(&ctx);
        ok = gvm_rp_init(&ctx) == 0;
    }
    ~map_run() {
        // Taken down in the reverse order of the set-up: the route state first, then the context,
        // and the map database last. The vectors are freed only after this body has run.
        gvm_rp_release(&ctx);
        gvm_sys_set_app_context(nullptr);
        gvm_mdb_release_buffer();
    }
    map_run(const map_run&) = delete;
    map_run& operator=(const map_run&) = delete;
};

// The map open now; another folder or buffer closes it first.
map_run& use_map(const std::string& name, int64_t links, uint32_t mb) {
    // Both statics outlive a single benchmark, so runs on the same map share one open database and
    // each map is built or imported once. A reference returned earlier is dead once another map or
    // buffer size has been asked for.
    static std::unique_ptr<map_run> current;
    static std::map<std::string, std::string> folders;
    if (!folders.count(name)) {
        current.reset();  // building opens no map, but keep one owner of the map database
        // A name such as "osm-x" imports the road list "x" and ignores links; other names are
        // built with that many links. An empty result is remembered too, so a failed build is not
        // tried again.
        folders[name] = name.rfind("osm-", 0) == 0 ? bench_osm_map(name.substr(4)) : bench_built_map(name, links);
    }
    if (!current || current->folder != folders[name] || current->buffer_mb != mb) {
        // The old map must be closed before the new one is constructed. With the assignment alone,
        // the new one would open first, and the old one's destructor would then remove the new
        // context and release the database buffer under it.
        current.reset();
        current = std::make_unique<map_run>(folders[name], mb);
    }
    return *current;
}

// Parcel loads of the level-2 stage on the 10^5 country: misses into a
// fresh cache, and hits on parcels the stage holds already.
struct country_run {
    gvm_app_context* context = nullptr;
    std::vector<uint32_t> parcels;
    bool ok = false;
};

country_run& country() {
    static country_run run;
    // Serial of the map the planner was set up for. Serials start at 1, so 0 means none.
    static int32_t set_up = 0;
    map_run& m = use_map("country-100000", 100000, 24);
    run.context = &m.ctx;
    if (m.ok && set_up != m.serial) {
        // The setup returns nonzero on success. After a failure the mark goes back to 0, so the
        // next call tries again.
        set_up = gvm_rp_planner_setup(&m.ctx) != 0 ? m.serial : 0;
        run.parcels.clear();
        uint32_t ids[128];
        int32_t count = 128;
        // The rectangle is centred on the city and measures 4r by 2r, here 12,000,000 by 6,000,000
        // units. At most 128 parcels fit in ids.
        const int32_t r = 3000000;
        const int32_t n = gvm_mdb_parcels_in_rect(1, 2, MAPBUILD_CITY_X - 2 * r, MAPBUILD_CITY_Y - r,
                                                  MAPBUILD_CITY_X + 2 * r, MAPBUILD_CITY_Y + r, &count, ids);
        for (int32_t i = 0; i < n; ++i) {
            gvm_road_net_view v;
            // Keeps only parcels whose core block opens, so the load benchmarks do not time
            // parcels without one.
            if (gvm_rp_open_core_block(ids[i], v) == 0) run.parcels.push_back(ids[i]);
        }
    }
    run.ok = m.ok && set_up == m.serial && !run.parcels.empty();
    return run;
}

void BM_ParcelLoadMiss(benchmark::State& state) {
    country_run& c = country();
    if (!c.ok) {
        state.SkipWithError("no country network");
        return;
    }
    gvm_road_net_view v;
    for (auto _ : state) {
        // Emptying the storage in each iteration makes every load below a miss. The reset is part
        // of the measured time.
        gvm_rp_reset_search_storage(c.context, 1);
        for (uint32_t id : c.parcels) {
            int32_t slot = -1;
            benchmark::DoNotOptimize(gvm_rp_load_parcel(c.context, 2, id, GVM_STAGE_LEVEL2, v, &slot));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.parcels.size()));
    state.counters["parcels"] = static_cast<double>(c.parcels.size());
}
BENCHMARK(BM_ParcelLoadMiss)->Unit(benchmark::kMicrosecond);

void BM_ParcelLoadHit(benchmark::State& state) {
    country_run& c = country();
    if (!c.ok) {
        state.SkipWithError("no country network");
        return;
    }
    gvm_road_net_view v;
    // Starts from an empty cache and loads each parcel once before the timing, so the timed loop
    // asks again for parcels already loaded.
    gvm_rp_reset_search_storage(c.context, 1);
    int32_t slot = -1;
    for (uint32_t id : c.parcels) gvm_rp_load_parcel(c.context, 2, id, GVM_STAGE_LEVEL2, v, &slot);
    for (auto _ : state)
        for (uint32_t id : c.parcels)
            benchmark::DoNotOptimize(gvm_rp_load_parcel(c.context, 2, id, GVM_STAGE_LEVEL2, v, &slot));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.parcels.size()));
}
BENCHMARK(BM_ParcelLoadHit)->Unit(benchmark::kMicrosecond);

// Generating and building the country's networks (no files).
void BM_CountryBuild(benchmark::State& state) {
    for (auto _ : state) {
        // Generating the roads and building the network are timed together; the benchmark runs a
        // single iteration per size.
        const mapbuild_country c = mapbuild_country_roads(state.range(0), 1);
        const mapbuild_road_network net = mapbuild_build_road_network(c.roads, c.options);
        benchmark::DoNotOptimize(net.stored.data());
    }
}
BENCHMARK(BM_CountryBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Whole legs planned by the route calculation on a 4 MiB map-data buffer
// (an arena of 838,860 bytes, memory class 0): legs of about 5, 50, 100,
// 300 and 1500 km on the 10^5 and 10^6 link countries, and legs of 2 to 8
// km in the demo city.  Per leg: labels popped, the heap's and the arena's
// high-water marks, parcels loaded and refused, block opens, the share of
// legs routed; once per set of legs, outside the timing, the oracle's
// cheapest routes give the planner's time over the oracle's and how far
// the planned routes lie from the cheapest.

namespace {

// The legs of one map and length with the results of a single untimed comparison against the
// oracle. The two times are sums over all pairs, while ratios has an entry only for pairs where
// both costs could be compared.
struct leg_set {
    std::vector<routeplan_pair> pairs;
    double planner_ms = 0, oracle_ms = 0;
    std::vector<double> ratios;
    int32_t oracle_connects = 0;
};

int32_t plan(map_run& m, const routeplan_pair& p, uint32_t option) {
    // Cleared first so that nothing of the previous request carries over. One destination point
    // makes a route of one leg, which callers then read as leg 0; 0 is returned on success.
    m.request = {};
    m.request.start_x = p.start_x;
    m.request.start_y = p.start_y;
    m.request.point_count = 1;
    m.request.points[0] = {p.dest_x, p.dest_y};
    m.request.route_option = option;
    return gvm_rp_calculate_route(&m.request);
}

const leg_set& legs_of(map_run& m, const std::string& key, int32_t km, int32_t count) {
    // The benchmark library may call a benchmark function several times to settle its iteration
    // count; keeping the sets by key makes the slow oracle pass run once. The count is not in the
    // key, so a key must always come with the same count.
    static std::map<std::string, leg_set> sets;
    auto it = sets.find(key);
    if (it != sets.end()) return it->second;
    // References into a std::map survive later insertions, so the set handed out stays valid when
    // others are added.
    leg_set& s = sets[key];
    std::mt19937 rng(7);
    // A window of about 10 % either side in whole kilometres: 50 gives 45 to 55. Integer division
    // makes short legs coarser, 5 giving 4 to 5 and 2 giving 1 to 2, and hi is kept at least one
    // above lo.
    const int32_t lo = std::max(1, km * 9 / 10), hi = std::max(lo + 1, km * 11 / 10);
    for (int32_t i = 0; i < count; ++i) {
        routeplan_leg leg;
        // A map without enough legs of this length leaves the set shorter, possibly empty, which
        // the caller checks.
        if (!routeplan_pick_leg(rng, lo, hi, &leg)) break;
        routeplan_pair p;
        p.start_x = leg.start_x;
        p.start_y = leg.start_y;
        p.dest_x = leg.dest_x;
        p.dest_y = leg.dest_y;
        s.pairs.push_back(p);
    }
    route_oracle oracle(&m.ctx);
    gvm_rp_state& st = *gvm_rp_state_of(&m.ctx);
    for (const routeplan_pair& p : s.pairs) {
        auto t0 = std::chrono::steady_clock::now();
        const int32_t r = plan(m, p, 1);
        s.planner_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        t0 = std::chrono::steady_clock::now();
        const route_oracle_result best = oracle.shortest(p.start_x, p.start_y, p.dest_x, p.dest_y, 1, 0);
        s.oracle_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (best.connected) ++s.oracle_connects;
        // A ratio needs a planned route and an oracle route, and a nonzero oracle cost to divide
        // by. The times and the connected count above include the pair all the same.
        if (r != 0 || !best.connected || best.cost == 0 || !gvm_rp_route_present(st)) continue;
        const gvm_rp_item* items = gvm_rp_leg_items(st, 0);
        // The planned items are priced again by the oracle, so both costs are on the same scale: a
        // ratio of 1.03 is a route 3 % dearer than the cheapest.
        const route_oracle_result mine =
            oracle.recost(items, static_cast<int32_t>(gvm_rp_leg_item_count(st.view.header.legs[0])), 1);
        if (mine.connected) s.ratios.push_back(static_cast<double>(mine.cost) / static_cast<double>(best.cost));
    }
    return s;
}

void BM_PlanLeg(benchmark::State& state) {
    const int64_t links = state.range(0);
    const auto km = static_cast<int32_t>(state.range(1));
    // Zero links stands for the demo city.
    const std::string name = links > 0 ? "country-" + std::to_string(links) : "demo-city";
    map_run& m = use_map(name, links, 4);
    if (!m.ok) {
        state.SkipWithError("no map");
        return;
    }
    // Runs before the timed loop. Legs of 1000 km and more use 10 pairs, shorter ones 20.
    const leg_set& s = legs_of(m, name + "/" + std::to_string(km), km, km >= 1000 ? 10 : 20);
    if (s.pairs.empty()) {
        state.SkipWithError("no legs of that length on the map");
        return;
    }
    gvm_rp_state& st = *gvm_rp_state_of(&m.ctx);
    gvm_rp_run_totals totals{};
    int64_t legs = 0, routed = 0;
    for (auto _ : state) {
        for (const routeplan_pair& p : s.pairs) {
            // Cleared before each leg so that the planner's totals describe that leg alone. Counts
            // are then added up over all legs, while the heap and arena marks keep the highest
            // value of any leg.
            st.planner.totals = {};
            routed += plan(m, p, 1) == 0 ? 1 : 0;
            ++legs;
            const gvm_rp_stage_stats& a = st.planner.totals.stats;
            totals.stats.popped += a.popped;
            totals.stats.parcels_loaded += a.parcels_loaded;
            totals.stats.refused_limit += a.refused_limit;
            totals.stats.refused_memory += a.refused_memory;
            totals.stats.block_opens += a.block_opens;
            totals.stats.heap_dropped += a.heap_dropped;
            totals.stats.set_full += a.set_full;
            totals.stats.heap_high = std::max(totals.stats.heap_high, a.heap_high);
            totals.stats.arena_high = std::max(totals.stats.arena_high, a.arena_high);
            totals.items_full += st.planner.totals.items_full;
        }
    }
    // The divisor is at least 1, so no legs gives 0 instead of a division by zero.
    const auto per_leg = [&](uint32_t v) {
        return static_cast<double>(v) / static_cast<double>(std::max<int64_t>(legs, 1));
    };
    state.SetItemsProcessed(legs);
    state.counters["legs"] = static_cast<double>(s.pairs.size());
    state.counters["routed%"] = 100.0 * static_cast<double>(routed) / static_cast<double>(std::max<int64_t>(legs, 1));
    state.counters["popped"] = per_leg(totals.stats.popped);
    state.counters["heap_high"] = totals.stats.heap_high;
    state.counters["arena_high"] = totals.stats.arena_high;
    state.counters["parcels"] = per_leg(totals.stats.parcels_loaded);
    state.counters["refused"] = per_leg(totals.stats.refused_limit + totals.stats.refused_memory);
    state.counters["heap_drop"] = per_leg(totals.stats.heap_dropped);
    state.counters["set_full"] = per_leg(totals.stats.set_full);
    state.counters["items_full"] = per_leg(totals.items_full);
    state.counters["opens"] = per_leg(totals.stats.block_opens);
    // Both times come from the single pass in legs_of, not from the timed loop above.
    state.counters["time/oracle"] = s.oracle_ms > 0 ? s.planner_ms / s.oracle_ms : 0;
    state.counters["oracle_connects"] = s.oracle_connects;
    if (!s.ratios.empty()) {
        const auto within = [&](double limit) {
            // The small margin lets a route as cheap as the oracle's count as within 1.0 despite
            // rounding. The share is taken of the compared routes only, so unrouted legs do not
            // lower it. The number in the counter's name is the limit on the ratio, and its value
            // is the percentage.
            return 100.0 *
                   static_cast<double>(
                       std::count_if(s.ratios.begin(), s.ratios.end(), [&](double r) { return r <= limit + 1e-9; })) /
                   static_cast<double>(s.ratios.size());
        };
        state.counters["<=1.00%"] = within(1.0);
        state.counters["<=1.03%"] = within(1.03);
        state.counters["<=1.10%"] = within(1.10);
        state.counters["ratio_max"] = *std::max_element(s.ratios.begin(), s.ratios.end());
    }
}
BENCHMARK(BM_PlanLeg)
    ->ArgNames({"links", "km"})
    ->Args({0, 2})
    ->Args({0, 8})
    ->Args({100000, 5})
    ->Args({100000, 50})
    ->Args({100000, 100})
    ->Args({100000, 300})
    ->Args({100000, 1500})
    ->Args({1000000, 5})
    ->Args({1000000, 50})
    ->Args({1000000, 100})
    ->Args({1000000, 300})
    ->Args({1000000, 1500})
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Legs on the real road graphs (the OpenStreetMap road lists of the shared
// test data, imported as navi-mapbuild --import does): 200 pairs 2 to 20 km
// apart picked as navi-route --random 200 --km 2:20 --seed 1 picks them,
// planned with the default option (1) or the time option (16).  Counters:
// pairs the oracle connects and those of them left unrouted, the median and
// the slowest query, the share of routes within 1 % and 3 % of the oracle's
// cost (each route measured from the start point to the destination point,
// route_oracle::recost_from) and the worst ratio.

namespace {

// The pairs of one road list with their quality against the oracle and their query times. Quality
// is found once per call before the timing; the times come from the timed loop.
struct real_run {
    std::vector<routeplan_pair> pairs;
    std::vector<double> ms;  // per routed pair, last timed pass
    std::vector<double> ratios;
    int32_t connects = 0, unrouted_connectable = 0;
};

void BM_PlanLegRealGraph(benchmark::State& state) {
    const std::string list = GVM_BENCH_ROAD_LISTS[state.range(0)];
    const auto option = static_cast<uint32_t>(state.range(1));
    state.SetLabel(list);
    map_run& m = use_map("osm-" + list, 0, 4);
    if (!m.ok) {
        state.SkipWithError("no road list (GVM_SHARED_DIR) or it does not import");
        return;
    }
    real_run r;
    // The same seed and range give the same pairs for both options, so their figures can be
    // compared.
    std::mt19937 rng(1);
    routeplan_leg_picker picker(rng, 2, 20);
    for (int32_t i = 0; i < 200; ++i) {
        routeplan_leg leg;
        if (!picker.next(&leg)) break;
        r.pairs.push_back({leg.start_x, leg.start_y, {}, leg.dest_x, leg.dest_y});
    }
    gvm_rp_state& st = *gvm_rp_state_of(&m.ctx);
    {
        // The block ends the oracle's life before the timed loop starts.
        route_oracle oracle(&m.ctx);
        for (const routeplan_pair& p : r.pairs) {
            const int32_t code = plan(m, p, option);
            const route_oracle_result best = oracle.shortest(p.start_x, p.start_y, p.dest_x, p.dest_y, option, 0);
            // A pair the oracle cannot connect is no fault of the planner, so it counts neither as
            // connected nor as unrouted.
            if (!best.connected) continue;
            ++r.connects;
            if (code != 0 || !gvm_rp_route_present(st)) {
                ++r.unrouted_connectable;
                continue;
            }
            // Read before the next plan() call, which puts another route into the same state.
            const route_oracle_result mine = oracle.recost_from(
                gvm_rp_leg_items(st, 0), static_cast<int32_t>(gvm_rp_leg_item_count(st.view.header.legs[0])), option,
                p.start_x, p.start_y, p.dest_x, p.dest_y);
            if (mine.connected && best.cost > 0)
                r.ratios.push_back(static_cast<double>(mine.cost) / static_cast<double>(best.cost));
        }
    }
    int64_t legs = 0;
    for (auto _ : state) {
        // Starts the list again in each pass, so the median and the maximum describe the last pass
        // only.
        r.ms.clear();
        for (const routeplan_pair& p : r.pairs) {
            // Each query has its own clock because the library's time covers the whole pass over
            // the pairs.
            const auto t0 = std::chrono::steady_clock::now();
            const int32_t code = plan(m, p, option);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            // Failed queries are left out of the times but still count as legs.
            if (code == 0) r.ms.push_back(ms);
            ++legs;
        }
    }
    state.SetItemsProcessed(legs);
    // The median and the maximum below are read by position, so the times must be in order.
    std::sort(r.ms.begin(), r.ms.end());
    const auto within = [&](double limit) {
        return r.ratios.empty() ? 0.0
                                : 100.0 *
                                      static_cast<double>(std::count_if(r.ratios.begin(), r.ratios.end(),
                                                                        [&](double x) { return x <= limit + 1e-9; })) /
                                      static_cast<double>(r.ratios.size());
    };
    state.counters["pairs"] = static_cast<double>(r.pairs.size());
    state.counters["oracle_connects"] = r.connects;
    state.counters["unrouted"] = r.unrouted_connectable;
    // With an even number of times this takes the upper of the middle two: entry 100 of 200,
    // counted from 0.
    state.counters["median_ms"] = r.ms.empty() ? 0 : r.ms[r.ms.size() / 2];
    state.counters["max_ms"] = r.ms.empty() ? 0 : r.ms.back();
    state.counters["<=1.01%"] = within(1.01);
    state.counters["<=1.03%"] = within(1.03);
    state.counters["ratio_max"] = r.ratios.empty() ? 0 : *std::max_element(r.ratios.begin(), r.ratios.end());
}
// The initialiser registers the benchmark for options 1 and 16 before main runs; the constant
// itself is never read.
[[maybe_unused]] const bool k_real_graphs =
    bench_register_road_lists("BM_PlanLegRealGraph", BM_PlanLegRealGraph, "option", {1, 16});

}  // namespace
