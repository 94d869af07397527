// The planner's node heap: pushes, re-keys and pops of N open labels, from
// the 4000 entries that live in the route state to heaps that grow into the
// arena; the link cost and turn penalty of one step; parcel loads and the
// build of the synthetic country network.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/app_records.h"
#include "engine/mapdb/map_dataset.h"
#include "engine/mapdb/parcel_grid.h"
#include "engine/mapdb/road_net_view.h"
#include "engine/nav/route/link_cost.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_state.h"
#include "engine/nav/route/search_storage.h"
#include "tools/mapbuild/lib/country.h"
#include "tools/mapbuild/lib/demo_city.h"

namespace {

// Labels spread over parcels of at most 25000 connections (a parcel's label
// count is 16 bits).
constexpr int32_t k_parcel_labels = 25000;

// A planner with an arena of its own and enough cached parcels to supply the wanted number of
// labels. The parcels are cached once; labels_end keeps the arena mark behind them, so that
// reset() can drop what a heap took beyond it and leave the labels in place.
struct heap_run {
    std::unique_ptr<gvm_rp_planner> p = std::make_unique<gvm_rp_planner>();
    std::vector<uint64_t> arena;
    uint32_t labels_end = 0;
    // Counted in uint64_t so that the arena is aligned to 8 bytes: 16 MiB / 8 = 2097152 elements,
    // the same 16 MiB that arena_size states in bytes.
    explicit heap_run(int32_t labels) : arena((size_t{16} << 20) / 8) {
        p->arena = reinterpret_cast<uint8_t*>(arena.data());
        p->arena_size = 16u << 20;
        gvm_rp_heap_init(p->heap, p->heap_entries, GVM_RP_HEAP_START);
        // Parcel ids start at 1, and each parcel gets one label more than the run uses, because
        // ref() numbers labels from 1. 100000 labels make four parcels of 25001; 4000 make one of
        // 4001.
        for (int32_t first = 0; first < labels; first += k_parcel_labels)
            gvm_rp_cache_parcel(*p, static_cast<uint32_t>(1 + first / k_parcel_labels),
                                std::min(k_parcel_labels, labels - first) + 1);
        labels_end = p->arena_used;
    }
    void reset() {
        // Both steps belong together: once the arena is rewound, space a grown heap took there is
        // free again, so the heap has to go back to the planner's own entries.
        p->arena_used = labels_end;
        gvm_rp_heap_init(p->heap, p->heap_entries, GVM_RP_HEAP_START);
    }
    // Label i (0-based) of the run.
    uint32_t ref(int32_t i) const {
        // Label 24999 is number 25000 of parcel 1, and label 25000 is number 1 of parcel 2.
        return gvm_rp_label_ref(gvm_rp_find_cached_slot(*p, static_cast<uint32_t>(1 + i / k_parcel_labels)),
                                1 + i % k_parcel_labels);
    }
};

// N labels pushed with random costs, a quarter of them lowered once, then
// everything popped: the items processed are pushes plus pops.
void BM_NodeHeap(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    heap_run h(n);
    // The fixed seed gives the same costs in every run, which keeps the timings comparable.
    std::mt19937 rng(7);
    std::vector<uint32_t> costs(static_cast<size_t>(n));
    for (auto& c : costs) c = rng() % 1000000;
    std::vector<uint32_t> refs(static_cast<size_t>(n));
    std::vector<gvm_rp_label*> labels(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        refs[static_cast<size_t>(i)] = h.ref(i);
        labels[static_cast<size_t>(i)] = gvm_rp_label_at(*h.p, refs[static_cast<size_t>(i)]);
    }
    for (auto _ : state) {
        h.reset();
        // The last pass halved a quarter of the costs and closed the labels it popped, so cost and
        // state are written afresh before each push.
        for (int32_t i = 0; i < n; ++i) {
            *labels[static_cast<size_t>(i)] = {costs[static_cast<size_t>(i)], GVM_LABEL_OPEN};
            gvm_rp_heap_push(*h.p, refs[static_cast<size_t>(i)], 100);
        }
        for (int32_t i = 0; i < n; i += 4) {
            // The label's cost changes first and the heap is told afterwards, the same order as
            // for a push.
            labels[static_cast<size_t>(i)]->cost /= 2;
            gvm_rp_heap_decrease(*h.p, refs[static_cast<size_t>(i)], 100);
        }
        // A pop returns 0 as long as it delivers an entry; any other result ends the pass.
        gvm_rp_heap_entry e{};
        while (gvm_rp_heap_pop(*h.p, &e) == 0) gvm_rp_label_at(*h.p, e.label)->bits = GVM_LABEL_CLOSED;
    }
    // For n = 4000 this counts (4000 + 1000) * 2 = 10000 items a pass: a re-key is counted like a
    // push, and each of them is counted again for the pops.
    state.SetItemsProcessed(state.iterations() * (n + n / 4) * 2);
}
BENCHMARK(BM_NodeHeap)->Arg(4000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_LinkCostAndTurn(benchmark::State& state) {
    gvm_app_context* ctx = nullptr;
    // Shifts bind tighter than |, so 2 | 0 << 3 is 2. The second word holds 850 above five low
    // bits, and the third holds 10 from bit 16 and 100 from bit 24.
    const gvm_link_entry a{2 | 0 << 3, 850u << 5, 0 | 10u << 16 | 100u << 24};
    const gvm_link_entry b{3 | 0 << 3, 420u << 5, 0 | 45u << 16 | 130u << 24};
    const gvm_connection ca{2, 0, 1, 1, 1}, cb{3, 0, 2, 2, 2};
    uint32_t option = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gvm_rp_link_cost(ctx, &b, nullptr, option) +
                                 gvm_rp_turn_penalty(ca, a, cb, b, option, 0));
        // Alternates between options 1 and 16, so the figure is the mean of the two.
        option = option == 1 ? 16 : 1;
    }
}
BENCHMARK(BM_LinkCostAndTurn);

}  // namespace

// Parcel loads of the level-2 stage on the country network (10^5 links,
// built once and kept under the temporary folder): misses into a fresh
// cache, and hits on parcels the stage holds already.

namespace {

// Opens the country set as a map and prepares a planner on it for both parcel benchmarks. ok is
// set in the constructor's last step, so every early return leaves it false and the benchmarks
// skip. The buffers, the request and the context are members because the map reader and the
// planner are handed pointers to them.
struct country_run {
    std::vector<uint64_t> buffer;
    std::vector<uint64_t> block;
    gvm_route_request request{};
    gvm_app_context ctx{};
    std::vector<uint32_t> parcels;
    bool ok = false;

    country_run() {
        const auto dir = std::filesystem::temp_directory_path() / "gvm-bench-country-100000-1";
        // The marker is created after the whole set was written. A folder from an interrupted run
        // therefore lacks it, and is removed and generated again.
        if (!std::filesystem::exists(dir / "complete")) {
            std::filesystem::remove_all(dir);
            std::ostringstream out;
            std::string error;
            if (mapbuild_write_country_set(dir.string(), 100000, 1, out, &error) != 0) return;
            std::FILE* f = std::fopen((dir / "complete").c_str(), "w");
            if (f) std::fclose(f);
        }
        // The fixed part plus 24 MiB; the + 2 below makes up for the division rounding down and
        // leaves at least one element over.
        const size_t size = gvm_mdb_fixed_size() + (24u << 20);
        buffer.resize(size / 8 + 2);
        const std::string folder = dir.string();
        gvm_mdb_context m{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        if (gvm_mdb_open(&m) != 0) return;
        block.resize(GVM_RP_STATE_SIZE / 8 + 1);
        ctx.route_state = block.data();
        ctx.route_request = &request;
        ctx.map_data_size = 16u << 20;
        gvm_sys_set_app_context(&ctx);
        // The two calls report success in opposite ways: gvm_rp_init by 0, gvm_rp_planner_setup by
        // a nonzero value.
        if (gvm_rp_init(&ctx) != 0 || gvm_rp_planner_setup(&ctx) == 0) return;
        uint32_t ids[128];
        int32_t count = 128;
        const int32_t r = 3000000;
        // With r = 3000000 the rectangle is 12000000 wide and 6000000 high around the city's
        // point. count goes in as the room in ids.
        const int32_t n = gvm_mdb_parcels_in_rect(1, 2, MAPBUILD_CITY_X - 2 * r, MAPBUILD_CITY_Y - r,
                                                  MAPBUILD_CITY_X + 2 * r, MAPBUILD_CITY_Y + r, &count, ids);
        for (int32_t i = 0; i < n; ++i) {
            gvm_road_net_view v;
            // Keeps just the parcels whose core block opens, so the timed loops have no ids that
            // fail here.
            if (gvm_rp_open_core_block(ids[i], v) == 0) parcels.push_back(ids[i]);
        }
        ok = !parcels.empty();
    }
    ~country_run() {
        // The planner is released while its context is still current, and the map buffer is given
        // up before the member vectors behind them are freed.
        gvm_rp_release(&ctx);
        gvm_sys_set_app_context(nullptr);
        gvm_mdb_release_buffer();
    }
};

country_run& country() {
    // Built at the first call, so a run that selects neither parcel benchmark does not pay for the
    // country set.
    static country_run run;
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
        // This reset is what makes the loads below miss. It sits inside the loop, so its own time
        // is part of the figure.
        gvm_rp_reset_search_storage(&c.ctx, 1);
        for (uint32_t id : c.parcels) {
            int32_t slot = -1;
            benchmark::DoNotOptimize(gvm_rp_load_parcel(&c.ctx, 2, id, GVM_STAGE_LEVEL2, v, &slot));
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
    gvm_rp_reset_search_storage(&c.ctx, 1);
    int32_t slot = -1;
    // An untimed round brings the parcels into the cache; without a reset between passes the timed
    // rounds can find them there.
    for (uint32_t id : c.parcels) gvm_rp_load_parcel(&c.ctx, 2, id, GVM_STAGE_LEVEL2, v, &slot);
    for (auto _ : state)
        for (uint32_t id : c.parcels)
            benchmark::DoNotOptimize(gvm_rp_load_parcel(&c.ctx, 2, id, GVM_STAGE_LEVEL2, v, &slot));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.parcels.size()));
}
BENCHMARK(BM_ParcelLoadHit)->Unit(benchmark::kMicrosecond);

// Generating and building the country's networks (no files).
void BM_CountryBuild(benchmark::State& state) {
    // Roads and network are created and destroyed within each pass, so the time covers freeing
    // them as well.
    for (auto _ : state) {
        const mapbuild_country c = mapbuild_country_roads(state.range(0), 1);
        const mapbuild_road_network net = mapbuild_build_road_network(c.roads, c.options);
        benchmark::DoNotOptimize(net.stored.data());
    }
}
BENCHMARK(BM_CountryBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
