// The map view lists the parcels under a tilted screen every frame and the
// route planner weighs the network of every stage: measure the polygon
// listing (level 1 with the data-class resolution, and level 2), the stored
// size of one parcel and the network size of a rectangle.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/map_set.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/places/parcel_coverage.h"
#include "tools/mapbuild/lib/data_set_builder.h"

namespace {

constexpr int32_t k_x = 419187240;
constexpr int32_t k_y = 143673120;

// The builder's complete model (one level-2 cell split for roads), opened
// over a 2 MB pool for the length of one benchmark.
struct opened_set : bench_map_set {
    opened_set() : bench_map_set(mapbuild_complete_model(0), "bench_coverage", 2u << 20) {}
};

// A screen quadrilateral seen in perspective: narrow near the car, wide far
// off, about 2 x 1.2 level-2 cells.
std::vector<gvm_point> screen_ring() {
    return {{k_x - 200000, k_y - 100000},
            {k_x + 200000, k_y - 100000},
            {k_x + 600000, k_y + 300000},
            {k_x - 600000, k_y + 300000},
            {k_x - 200000, k_y - 100000}};
}

void BM_ParcelsInPolygon(benchmark::State& state) {
    opened_set set;
    if (!set.ok()) state.SkipWithError("set not built");
    const auto level = static_cast<int32_t>(state.range(0));
    const std::vector<gvm_point> ring = screen_ring();
    uint32_t ids[256];
    for (auto _ : state) {
        int32_t count = 256;
        benchmark::DoNotOptimize(
            gvm_mdb_parcels_in_polygon(1, level, static_cast<int32_t>(ring.size()), ring.data(), &count, ids));
    }
}
BENCHMARK(BM_ParcelsInPolygon)->Arg(1)->Arg(2);

void BM_DataSize(benchmark::State& state) {
    opened_set set;
    if (!set.ok()) state.SkipWithError("set not built");
    const auto east = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, k_x + 450000, k_y));
    for (auto _ : state) benchmark::DoNotOptimize(gvm_mdb_data_size(east, 3));
}
BENCHMARK(BM_DataSize);

void BM_NetworkSizeInRect(benchmark::State& state) {
    opened_set set;
    if (!set.ok()) state.SkipWithError("set not built");
    const auto level = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        int32_t total = 0;
        int32_t count = 0;
        gvm_mdb_network_size_in_rect(level, k_x - 900000, k_y - 600000, k_x + 1350000, k_y + 600000, &total, &count);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_NetworkSizeInRect)->Arg(1)->Arg(2);

}  // namespace
