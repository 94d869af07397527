// Opening blocks is on the renderer's and the route planner's every path:
// measure an open on a cache hit, an open on a miss (read, descramble,
// inflate and check included) and a scan of every element of 100 parcels.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/map_set.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/data_set_builder.h"

namespace {

constexpr int32_t k_x = 419187240;
constexpr int32_t k_y = 143673120;
constexpr int32_t k_parcels = 100;

uint32_t extra(int32_t k) {
    return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, k_x + 450000 * (2 + k % 40), k_y + 300000 * (k / 40)));
}

// A built set of 100 extra parcels (about 4 KB of background each), opened
// over an 8 MB map-data buffer.
struct bench_set : bench_map_set {
    bench_set() : bench_map_set(mapbuild_complete_model(k_parcels, 4000), "bench_blocks", 8u << 20) {}
};

void BM_OpenBlockHit(benchmark::State& state) {
    bench_set set;
    gvm_mdb_block b{};
    if (!set.ok() || gvm_mdb_open_block(extra(0), 0, &b) != 0) state.SkipWithError("set not built");
    gvm_mdb_close_block(&b);
    for (auto _ : state) {
        gvm_mdb_open_block(extra(0), 0, &b);
        benchmark::DoNotOptimize(b.data);
        gvm_mdb_close_block(&b);
    }
}
BENCHMARK(BM_OpenBlockHit);

void BM_OpenBlockMiss(benchmark::State& state) {
    bench_set set;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!set.ok()) state.SkipWithError("set not built");
    gvm_mdb_block b{};
    int64_t bytes = 0;
    for (auto _ : state) {
        if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, extra(0), 0)) gvm_mdb_cache_give_up(s, e);
        gvm_mdb_open_block(extra(0), 0, &b);
        benchmark::DoNotOptimize(b.data);
        bytes += b.size;
        gvm_mdb_close_block(&b);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OpenBlockMiss);

void BM_ScanElementsOf100Parcels(benchmark::State& state) {
    bench_set set;
    if (!set.ok()) state.SkipWithError("set not built");
    int64_t elements = 0;
    for (auto _ : state) {
        for (int32_t k = 0; k < k_parcels; ++k) {
            gvm_mdb_block b{};
            if (gvm_mdb_open_block(extra(k), 0, &b) != 0) continue;
            int32_t layers = 0;
            gvm_mdb_layer_count(&b, &layers);
            for (int32_t i = 0; i < layers; ++i) {
                gvm_mdb_select_layer(i, &b);
                for (uint8_t* e = gvm_mdb_next_element(&b); e; e = gvm_mdb_next_element(&b)) {
                    int32_t x = 0, y = 0;
                    gvm_mdb_decode_point(&b, static_cast<uint16_t>(e[4] | e[5] << 8),
                                         static_cast<uint16_t>(e[6] | e[7] << 8), &x, &y);
                    benchmark::DoNotOptimize(x + y);
                    ++elements;
                }
            }
            gvm_mdb_close_block(&b);
        }
    }
    state.SetItemsProcessed(elements);
}
BENCHMARK(BM_ScanElementsOf100Parcels);

}  // namespace
