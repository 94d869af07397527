// The nearest stations over a package of 65,535 points spread over 60 x 60
// km, radius 30 km: the scan the nearby station search runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "engine/mapdb/places/point_data.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/point_data_builder.h"

namespace {

// Writes one package of points into a per-process temporary folder, opens it through a context
// that carries that folder and a caller-owned state block, then times only gvm_mdb_pt_nearest. The
// benchmark argument, 0 or 1, goes to the search as its kind. The fixed seed gives repeated runs
// the same points, and the package is closed before its folder is deleted.
void BM_NearestOverFullPackage(benchmark::State& state) {
    bench_map_set set(mapbuild_demo_model(), "bench_points_map", 1u << 20);
    const auto folder = std::filesystem::temp_directory_path() / ("bench_points_" + std::to_string(::getpid()));
    mapbuild_pt_set points;
    points.packages.push_back({MAPBUILD_CITY_X, u"基准", "bench.brv"});
    std::mt19937 rng(122);
    std::uniform_real_distribution<double> km(-30, 30);
    // The first field alternates 1, 2, 1 and so on, so 32,768 points carry 1 and 32,767 carry 2.
    for (uint32_t i = 0; i < 65535; ++i)
        points.packages[0].points.push_back(
            {static_cast<int16_t>(1 + i % 2), mapbuild_city_km(km(rng), km(rng)), i, u"基准公交站"});
    std::string error;
    // Rounds the byte size up to whole 8-byte words: a size of 20 would give 3 words, 24 bytes.
    // ctx holds raw pointers to this block and to pt_folder, so both must live until
    // gvm_mdb_pt_close.
    std::array<uint64_t, (GVM_MDB_PT_STATE_SIZE + 7) / 8> block{};
    const std::string pt_folder = folder.string();
    gvm_mdb_context ctx{nullptr, 0, pt_folder.c_str(), block.data()};
    if (!set.ok() || mapbuild_write_point_data(points, pt_folder, &error) != 0 || gvm_mdb_pt_init(&ctx) != 0) {
        state.SkipWithError("the package did not build");
        return;
    }
    const int32_t kind = static_cast<int32_t>(state.range(0));
    std::vector<gvm_mdb_pt_result> results(32);
    int32_t found = 0;
    for (auto _ : state) {
        found = gvm_mdb_pt_nearest(MAPBUILD_CITY_X, MAPBUILD_CITY_Y, 30000, nullptr, results.data(), 32, kind);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    gvm_mdb_pt_close(&ctx);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_NearestOverFullPackage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
