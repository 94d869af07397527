#pragma once
// Map data sets the benchmarks share, built once by the project's own
// builders and kept under the build folder beside the benchmarks (or
// GVM_BENCH_DATA): the country networks of a number of level-1 links (seed
// 1) and the demo city (links 0).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/country.h"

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
