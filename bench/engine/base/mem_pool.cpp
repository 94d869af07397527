#include "engine/base/mem_pool.h"

#include <benchmark/benchmark.h>

#include <vector>

// Allocate/free rate of the engine pool in the pattern of the map cache:
// data at the low end, short-lived scratch at the high end.
static void BM_PoolAllocFree(benchmark::State& state) {
    const int32_t size = 4 << 20;
    std::vector<uint64_t> area(size / 8);
    gvm_sys_pool_init(area.data(), size, 512);
    std::vector<void*> low;
    int32_t err = 0;
    for (auto _ : state) {
        void* scratch = gvm_sys_pool_alloc(area.data(), 3000, 1, 20083, &err);
        low.push_back(gvm_sys_pool_alloc(area.data(), static_cast<int32_t>(state.range(0)), 0, 20083, &err));
        gvm_sys_pool_free(area.data(), scratch, 20083);
        if (low.size() == 200) {
            for (auto it = low.rbegin(); it != low.rend(); ++it) gvm_sys_pool_free(area.data(), *it, 20083);
            low.clear();
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PoolAllocFree)->Arg(256)->Arg(8192);

// General engine memory: high blocks freed in random order, reusing holes.
static void BM_PoolHighReuse(benchmark::State& state) {
    const int32_t size = 4 << 20;
    std::vector<uint64_t> area(size / 8);
    gvm_sys_pool_init(area.data(), size, 512);
    std::vector<void*> blocks(400);
    int32_t err = 0;
    for (auto& b : blocks) b = gvm_sys_pool_alloc(area.data(), 512, 1, -1, &err);
    uint32_t x = 12345;
    for (auto _ : state) {
        x = x * 1103515245u + 12345u;
        auto& b = blocks[(x >> 8) % blocks.size()];
        gvm_sys_pool_free(area.data(), b, -1);
        b = gvm_sys_pool_alloc(area.data(), 500, 1, -1, &err);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PoolHighReuse);
