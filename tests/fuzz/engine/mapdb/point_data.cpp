// Fuzzes the point-data index and its packages.  A small map data set is
// opened once for engine memory; each input replaces the index "ptdata.brv"
// or the package file (raw bytes, or the built file with byte patches) in a
// memory-backed folder, then the set is opened and every package, point,
// name and link is read and a few nearest searches run.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/point_data.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/demo/demo_places.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/point_data_builder.h"

namespace {

std::string g_map_folder;
std::string g_pt_folder;
std::map<std::string, std::vector<uint8_t>> g_files;

void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(g_pt_folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void walk(const gvm_mdb_context& ctx) {
    const int32_t packages = gvm_mdb_pt_package_count(&ctx);
    for (int32_t p = 0; p < packages && p < 8; ++p) {
        gvm_mdb_pt_package info{};
        gvm_mdb_pt_package_info(&ctx, p, &info);
        if (gvm_mdb_pt_open_package(p) != 0) continue;
        const int32_t n = gvm_mdb_pt_record_count(&ctx);
        gvm_mdb_pt_result r{};
        char16_t name[22];
        for (int32_t i = 0; i < n && i < 48; ++i) {
            gvm_mdb_pt_read_point(i, &r);
            gvm_mdb_pt_read_record(i, name, sizeof name);
        }
        gvm_mdb_pt_read_point(n - 1, &r);
        std::array<gvm_mdb_pt_result, 40> found{};
        gvm_mdb_pt_nearest(410600000, 81160000, 30000, nullptr, found.data(), 40, 0);
        gvm_mdb_pt_nearest(410600000, 81160000, 2000, u"站", found.data(), 8, 1);
        gvm_mdb_pt_nearest(info.id, static_cast<int32_t>(info.id), 50000, nullptr, found.data(), 4, 2);
    }
    gvm_mdb_pt_open_package(-1);
    gvm_mdb_pt_open_package(0x7FFF);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string pid = std::to_string(::getpid());
    g_map_folder = (std::filesystem::temp_directory_path() / ("fuzz_ptmap_" + pid)).string();
    const std::filesystem::path shm = std::filesystem::exists("/dev/shm") ? "/dev/shm" : g_map_folder;
    g_pt_folder = (shm / ("fuzz_ptdata_" + pid)).string();
    std::filesystem::create_directories(g_map_folder);
    std::filesystem::create_directories(g_pt_folder);
    mapbuild_report report;
    mapbuild_write(mapbuild_demo_model(), g_map_folder, &report);
    std::string error;
    // The demo stations, and a second package in the same file.
    mapbuild_pt_set set = mapbuild_demo_city_stations();
    set.packages.push_back({990200, u"二", set.packages[0].file});
    set.packages.back().points.push_back({1, {410600000, 81160000}, 1, u"站"});
    mapbuild_point_data(set, &g_files, &error);
    fuzz_map::open(g_map_folder, 1u << 20);
    // Close the set before the buffer holding its state goes away.
    std::atexit([] {
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(g_map_folder, ec);
        std::filesystem::remove_all(g_pt_folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || g_files.size() < 2) return 0;
    const bool index = data[0] & 1;
    auto it = g_files.begin();
    if (it->first == GVM_PT_INDEX_FILE) ++it;
    const std::string name = index ? std::string(GVM_PT_INDEX_FILE) : it->first;
    for (const auto& [n, bytes] : g_files) write_file(n, n == name ? fuzz_files::damaged(bytes, data, size) : bytes);
    std::array<uint64_t, (GVM_MDB_PT_STATE_SIZE + 7) / 8> block{};
    gvm_mdb_context ctx{nullptr, 0, g_pt_folder.c_str(), block.data()};
    if (gvm_mdb_pt_init(&ctx) == 0) walk(ctx);
    gvm_mdb_pt_close(&ctx);
    return 0;
}
