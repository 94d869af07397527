// The planner's node heap: pushes, re-keys and pops of N open labels, from
// the 4000 entries that live in the route state to heaps that grow into the
// arena; and the link cost and turn penalty of one step.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/nav/route/link_cost.h"
#include "engine/nav/route/search_storage.h"

namespace {

struct heap_run {
    std::unique_ptr<gvm_rp_planner> p = std::make_unique<gvm_rp_planner>();
    std::vector<uint64_t> arena;
    int32_t slot = -1;
    explicit heap_run(int32_t labels) : arena((size_t{16} << 20) / 8) {
        p->arena = reinterpret_cast<uint8_t*>(arena.data());
        p->arena_size = 16u << 20;
        gvm_rp_heap_init(p->heap, p->heap_entries, GVM_RP_HEAP_START);
        slot = gvm_rp_cache_parcel(*p, 1, labels + 1);
    }
    void reset() {
        const uint32_t keep = p->cache.entries[slot].label_offset + (p->cache.entries[slot].label_count) * 8u;
        p->arena_used = keep;
        gvm_rp_heap_init(p->heap, p->heap_entries, GVM_RP_HEAP_START);
    }
};

// N labels pushed with random costs, a quarter of them lowered once, then
// everything popped: the items processed are pushes plus pops.
void BM_NodeHeap(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    heap_run h(n);
    std::mt19937 rng(7);
    std::vector<uint32_t> costs(static_cast<size_t>(n) + 1);
    for (auto& c : costs) c = rng() % 1000000;
    gvm_rp_label* labels = gvm_rp_labels(*h.p, h.slot);
    for (auto _ : state) {
        h.reset();
        for (int32_t i = 1; i <= n; ++i) {
            labels[i] = {costs[static_cast<size_t>(i)], GVM_LABEL_OPEN};
            gvm_rp_heap_push(*h.p, gvm_rp_label_ref(h.slot, i), 100);
        }
        for (int32_t i = 1; i <= n; i += 4) {
            labels[i].cost /= 2;
            gvm_rp_heap_decrease(*h.p, gvm_rp_label_ref(h.slot, i), 100);
        }
        gvm_rp_heap_entry e{};
        while (gvm_rp_heap_pop(*h.p, &e) == 0) labels[gvm_rp_ref_index(e.label)].bits = GVM_LABEL_CLOSED;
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
        benchmark::DoNotOptimize(gvm_rp_link_cost(ctx, &b, nullptr, option) +
                                 gvm_rp_turn_penalty(ca, a, cb, b, option, 0));
        option = option == 1 ? 16 : 1;
    }
}
BENCHMARK(BM_LinkCostAndTurn);

}  // namespace
