// Building the demo city's road networks on every level, and laying out
// their data sets (with and without the guidance data).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

namespace {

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
        mapbuild_model model;
        std::string error;
        benchmark::DoNotOptimize(mapbuild_add_road_network(roads, net, &model, &error));
    }
}
BENCHMARK(BM_CityNetworkDataSets)->Unit(benchmark::kMillisecond);

// The same without the guidance data (signs, branch numbers, node texts):
// the figure before they were written, beside the one above.
void BM_CityNetworkDataSetsWithoutGuidanceData(benchmark::State& state) {
    std::vector<mapbuild_road> roads = mapbuild_demo_city();
    for (mapbuild_road& r : roads) {
        r.sign.clear();
        r.sign_value_start = r.sign_value_end = 0;
        r.branch_no = 0;
    }
    mapbuild_road_options options = mapbuild_demo_city_options(roads);
    for (mapbuild_node_kind& k : options.node_kinds) k.text.clear();
    const mapbuild_road_network net = mapbuild_build_road_network(roads, options);
    for (auto _ : state) {
        mapbuild_model model;
        std::string error;
        benchmark::DoNotOptimize(mapbuild_add_road_network(roads, net, &model, &error));
    }
}
BENCHMARK(BM_CityNetworkDataSetsWithoutGuidanceData)->Unit(benchmark::kMillisecond);

}  // namespace
