// Building the demo city's road networks on every level, and laying out
// their data sets.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

namespace {

// Times the two halves of one path apart: roads and options become a network in the first
// benchmark, and a finished network becomes data sets in the second. Both prepare their input
// ahead of the timed loop, so the second figure holds the layout alone, without the build it rests
// on.
void BM_BuildCityNetworks(benchmark::State& state) {
    const std::vector<mapbuild_road> roads = mapbuild_demo_city();
    const mapbuild_road_options options = mapbuild_demo_city_options(roads);
    for (auto _ : state) {
        mapbuild_road_network net = mapbuild_build_road_network(roads, options);
        benchmark::DoNotOptimize(net.stored.data());
    }
}
BENCHMARK(BM_BuildCityNetworks)->Unit(benchmark::kMillisecond);

void BM_CityNetworkDataSets(benchmark::State& state) {
    const std::vector<mapbuild_road> roads = mapbuild_demo_city();
    const mapbuild_road_network net = mapbuild_build_road_network(roads, mapbuild_demo_city_options(roads));
    for (auto _ : state) {
        // A new model in each pass, so that data sets do not pile up from one iteration to the
        // next.
        mapbuild_model model;
        std::string error;
        benchmark::DoNotOptimize(mapbuild_add_road_network(roads, net, &model, &error));
    }
}
BENCHMARK(BM_CityNetworkDataSets)->Unit(benchmark::kMillisecond);

}  // namespace
