// Index look-ups and stored-block reads on the demo map data set.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/map_set.h"
#include "engine/mapdb/blocks/stored_block.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/dataset/parcel_index.h"
#include "tools/mapbuild/lib/map_builder.h"

namespace {

// Times cell look-ups and block reads on a demo data set that each benchmark builds for itself.
// The builder's report supplies the inputs: class and parcel for the look-ups, offset and sizes
// for the reads. The set is constructed before the engine state is fetched and stays alive through
// the timed loop.
struct demo_set : bench_map_set {
    demo_set() : bench_map_set(mapbuild_demo_model(), "bench_mapdb", 1u << 20) {}
};

// Cells of one page one after another: the page stays loaded.
void BM_IndexCellLookups(benchmark::State& state) {
    demo_set set;
    gvm_mdb_state* s = gvm_mdb_current_state();
    std::vector<std::pair<int32_t, uint32_t>> cells;
    // Filtering happens here, outside the timing; parcels below level 2 are left out.
    for (const auto& b : set.report().blocks)
        if (gvm_mdb_grid_level_of_id(b.parcel) >= 2) cells.emplace_back(b.data_class, b.parcel);
    size_t i = 0;
    for (auto _ : state) {
        const auto& [c, id] = cells[i++ % cells.size()];
        gvm_mdb_cell_entry cell{};
        benchmark::DoNotOptimize(gvm_mdb_index_parcel_cell(s, c, id, &cell));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexCellLookups);

// Read, descramble and inflate stored blocks.
void BM_ReadStoredBlocks(benchmark::State& state) {
    demo_set set;
    gvm_mdb_state* s = gvm_mdb_current_state();
    // Both buffers hold 65,536 bytes, so neither the stored nor the unpacked size of a demo block
    // may exceed that.
    std::vector<uint8_t> scratch(1 << 16), data(1 << 16);
    size_t i = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        const auto& b = set.report().blocks[i++ % set.report().blocks.size()];
        gvm_mdb_file* f = s->class_files[static_cast<size_t>(b.data_class)];
        benchmark::DoNotOptimize(gvm_mdb_read_block(s, f, b.offset, data.data(), b.data, scratch.data(), b.stored));
        // Counts unpacked bytes, not the stored size.
        bytes += b.data;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadStoredBlocks);

}  // namespace
