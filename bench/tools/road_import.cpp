// Importing a road list of 10^6 links (read and join, build the networks of
// every level, write the set), building the synthetic country's networks
// of 10^6 level-1 links, and importing Malta's OpenStreetMap extract (a
// whole country) with its routes of 20-60 km planned on the map it makes:
// time, and the heap's high-water mark counted by this binary's allocation
// functions.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <regex>
#include <sstream>
#include <string>

#include "bench/built_maps.h"
#include "tools/mapbuild/lib/country.h"
#include "tools/mapbuild/lib/osm/osm_import.h"
#include "tools/mapbuild/lib/roads/road_list.h"
#include "tools/routeplan/lib/route_batch.h"

namespace {

std::atomic<int64_t> g_heap{0}, g_heap_peak{0};

void* counted(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const int64_t now = g_heap += static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = g_heap_peak.load();
    while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {}
    return p;
}

void uncounted(void* p) {
    if (!p) return;
    g_heap -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

// Starts a high-water measurement from what is held now; the bytes above it.
int64_t heap_mark() {
    g_heap_peak = g_heap.load();
    return g_heap.load();
}
double peak_mb_since(int64_t mark) { return static_cast<double>(g_heap_peak.load() - mark) / (1 << 20); }

}  // namespace

void* operator new(size_t size) { return counted(size); }
void* operator new[](size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }

namespace {

constexpr int64_t k_list_links = 1000000;

// The synthetic country written as a list and cut after its first 10^6
// links, kept under the temporary folder for later runs.
std::filesystem::path country_list() {
    const auto file = std::filesystem::temp_directory_path() / "gvm-bench-road-list-1000000-1.txt";
    if (std::filesystem::exists(file)) return file;
    std::ostringstream text;
    mapbuild_write_road_list(mapbuild_country_roads(2600000, 1).roads, text);
    const std::string all = text.str();
    size_t at = 0;
    int64_t links = 0;
    while (links < k_list_links && (at = all.find("\nlink ", at)) != std::string::npos) ++links, ++at;
    const size_t end = links == k_list_links ? all.find('\n', at) + 1 : all.size();
    const auto part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(all.data(), static_cast<std::streamsize>(end));
    }
    std::filesystem::rename(part, file);
    return file;
}

void BM_RoadListImport(benchmark::State& state) {
    const std::filesystem::path list = country_list();
    const auto dir = std::filesystem::temp_directory_path() / "gvm-bench-road-list-import";
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        std::ostringstream out, err;
        // The read alone, then the whole command.
        int64_t mark = heap_mark();
        auto t0 = std::chrono::steady_clock::now();
        {
            std::ifstream in(list, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            mapbuild_road_import roads;
            if (!mapbuild_read_road_list(text, &roads)) {
                state.SkipWithError(roads.error.text.c_str());
                return;
            }
            state.counters["links"] = static_cast<double>(roads.links);
            state.counters["roads"] = static_cast<double>(roads.roads.size());
        }
        state.counters["read_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["read_peak_MB"] = peak_mb_since(mark);
        mark = heap_mark();
        t0 = std::chrono::steady_clock::now();
        if (mapbuild_import_road_list(list.string(), dir.string(), out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        state.counters["import_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["import_peak_MB"] = peak_mb_since(mark);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RoadListImport)->Unit(benchmark::kMillisecond)->Iterations(1);

// Generating and building the country's networks of about 10^6 level-1
// links (no files).
void BM_CountryBuildMillion(benchmark::State& state) {
    for (auto _ : state) {
        const int64_t mark = heap_mark();
        const mapbuild_country c = mapbuild_country_roads(1000000, 1);
        const mapbuild_road_network net = mapbuild_build_road_network(c.roads, c.options);
        size_t level1 = 0;
        for (const mapbuild_net_parcel& P : net.parcels) level1 += P.links.size() - 1;
        state.counters["level1_links"] = static_cast<double>(level1);
        state.counters["peak_MB"] = peak_mb_since(mark);
    }
}
BENCHMARK(BM_CountryBuildMillion)->Unit(benchmark::kMillisecond)->Iterations(1);

// Malta's extract imported as navi-mapbuild --import-osm does (goal: under
// 10 s and 1 GB), then 200 random pairs of 20-60 km planned on its map
// with the oracle, as navi-route --random 200 --km 20:60 --seed 1 --oracle
// does (goal: median under 5 ms, every pair the oracle connects routed, at
// least 95 % within 3 % of it).
void BM_OsmImportMalta(benchmark::State& state) {
    const std::filesystem::path extract = bench_shared_folder() / "testdata" / "osm" / "extracts" / "malta.osm.pbf";
    if (!std::filesystem::exists(extract)) {
        state.SkipWithError("no Malta extract (GVM_SHARED_DIR)");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() / "gvm-bench-osm-malta";
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        std::ostringstream out, err;
        const int64_t mark = heap_mark();
        const auto t0 = std::chrono::steady_clock::now();
        if (mapbuild_import_osm(extract.string(), dir.string(), out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        state.counters["import_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["import_peak_MB"] = peak_mb_since(mark);
        routeplan_batch_options o;
        o.map = dir.string();
        o.random = 200;
        o.min_km = 20;
        o.max_km = 60;
        o.seed = 1;
        o.oracle = true;
        std::ostringstream routes, progress;
        if (routeplan_batch(o, routes, progress) != 0) {
            state.SkipWithError(progress.str().c_str());
            return;
        }
        const std::string text = routes.str();
        std::smatch m;
        if (std::regex_search(text, m, std::regex("routed (\\d+)/(\\d+) \\(oracle (\\d+)\\) ms median ([0-9.]+)"))) {
            state.counters["routed"] = std::stod(m[1]);
            state.counters["oracle_connects"] = std::stod(m[3]);
            state.counters["median_ms"] = std::stod(m[4]);
        }
        if (std::regex_search(text, m, std::regex("<=1\\.03 ([0-9.]+)%"))) state.counters["<=1.03%"] = std::stod(m[1]);
        int64_t refused = 0;
        const std::regex connects("oracle connects (\\d+)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), connects); it != std::sregex_iterator(); ++it)
            refused += std::stoll((*it)[1]);
        state.counters["unrouted_connectable"] = static_cast<double>(refused);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OsmImportMalta)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
