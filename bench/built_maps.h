#pragma once
// Map data sets the benchmarks share, built once by the project's own
// builders and kept under the build folder beside the benchmarks (or
// GVM_BENCH_DATA): the country networks of a number of level-1 links (seed
// 1) and the demo city (links 0).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/country.h"
#include "tools/mapbuild/lib/roads/road_list.h"

inline std::filesystem::path bench_data_folder() {
    if (const char* d = std::getenv("GVM_BENCH_DATA")) return d;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::temp_directory_path() / "gvm-bench" : exe.parent_path() / ".." / ".." / "countries";
}

// A map folder, built when it is not there yet ("" on failure).
inline std::string bench_built_map(const std::string& name, int64_t links) {
    const auto dir = bench_data_folder() / name;
    if (!std::filesystem::exists(dir / "complete")) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ostringstream out;
        std::string error;
        int32_t r = 0;
        if (links > 0) {
            r = mapbuild_write_country_set(dir.string(), links, 1, out, &error);
        } else {
            mapbuild_report report;
            r = mapbuild_write_city_set(dir.string(), &report, &error);
        }
        if (r != 0) return "";
        std::FILE* f = std::fopen((dir / "complete").c_str(), "w");
        if (f) std::fclose(f);
    }
    return dir.string();
}

// The OpenStreetMap road lists of the shared test data (GVM_SHARED_DIR, else
// the folder beside the source tree): a list imported once into a map
// folder as navi-mapbuild --import does ("" when the list is absent or does
// not import).
inline std::filesystem::path bench_shared_folder() {
    if (const char* d = std::getenv("GVM_SHARED_DIR")) return d;
#ifdef GVM_BENCH_SOURCE_DIR
    return std::filesystem::path(GVM_BENCH_SOURCE_DIR) / ".." / "shared";
#else
    return "shared";
#endif
}

inline std::string bench_osm_map(const std::string& list) {
    const auto file = bench_shared_folder() / "testdata" / "osm" / (list + ".roads");
    if (!std::filesystem::exists(file)) return "";
    const auto dir = bench_data_folder() / ("osm-" + list);
    if (!std::filesystem::exists(dir / "complete")) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ostringstream out, err;
        if (mapbuild_import_road_list(file.string(), dir.string(), out, err) != 0) return "";
        std::FILE* f = std::fopen((dir / "complete").c_str(), "w");
        if (f) std::fclose(f);
    }
    return dir.string();
}

// The OpenStreetMap road lists of the shared test data that the real-graph
// benchmarks run on.
inline constexpr const char* GVM_BENCH_ROAD_LISTS[] = {"andorra", "north-bayreuth", "krems", "monaco", "campo-grande"};

// Registers the benchmark `name` once for each road list the shared data
// holds, with the list's index and each value of `second` (named
// `second_name`) as its arguments, one timed pass each.  The lists that are
// not there are named in one line on stderr instead of ending in errors, as
// the tests skip without the shared data.
inline bool bench_register_road_lists(const char* name, void (*fn)(benchmark::State&), const char* second_name,
                                      const std::vector<int64_t>& second) {
    const auto folder = bench_shared_folder() / "testdata" / "osm";
    std::string missing;
    for (int64_t i = 0; i < static_cast<int64_t>(std::size(GVM_BENCH_ROAD_LISTS)); ++i) {
        const std::string list = GVM_BENCH_ROAD_LISTS[i];
        if (!std::filesystem::exists(folder / (list + ".roads"))) {
            missing += (missing.empty() ? "" : ", ") + list;
            continue;
        }
        benchmark::RegisterBenchmark(name, fn)
            ->ArgNames({"list", second_name})
            ->ArgsProduct({{i}, second})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    if (!missing.empty())
        std::fprintf(stderr, "%s skipped on %s: no road list in %s (GVM_SHARED_DIR names the shared data)\n", name,
                     missing.c_str(), folder.string().c_str());
    return true;
}
