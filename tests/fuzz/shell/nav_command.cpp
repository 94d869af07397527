// Fuzzes the external navigation commands: the command parser over the
// input's text (each "@" standing for a position inside the service area of
// the open data set, so that deep fields are reached), the UTF-16 run of a
// command, and the request file "dest.brv" with the input as its bytes
// (length word and text).  A demo data set is open for the positions; the
// settings and navigation records are allocated once.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/command_coords.h"
#include "hmi/toolkit/app_context.h"
#include "platform/platform.h"
#include "shell/events/external_commands.h"
#include "shell/start/records.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/map_builder.h"

namespace {

std::filesystem::path g_dir;
std::string g_position;  // a position text inside the service area

std::string expand(const uint8_t* data, size_t size) {
    std::string text;
    for (size_t i = 1; i < size && text.size() < 1100; ++i) {
        if (data[i] == '@')
            text += g_position;
        else
            text += static_cast<char>(data[i]);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path shm =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    g_dir = shm / ("fuzz_navcmd_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_dir);
    mapbuild_report report;
    mapbuild_write(mapbuild_demo_model(), g_dir.string(), &report);
    plat_config cfg;
    cfg.backend = "headless";
    cfg.data_dir = g_dir.string();
    plat_init(&cfg);
    gvm_hmi_alloc_app_context();
    fuzz_map::open(g_dir.string(), 1u << 20);
    std::ifstream in(g_dir / "NAVIMAP.BRV", std::ios::binary);
    std::vector<uint8_t> header(GVM_MDB_HEADER_SIZE);
    in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    char text[GVM_MDB_COORD_TEXT_DIGITS + 1];
    gvm_mdb_encode_coord_text(header.data(), GVM_NAV_COMMAND_CALLER, 77, 419187240, 143673120, text);
    g_position = text;
    std::atexit([] {
        gvm_mdb_release_buffer();
        gvm_hmi_free_settings();
        plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text = expand(data, size);
    gvm_route_backup backup{};
    gvm_hmi_backup_route_points(&backup);
    switch (data[0] % 3) {
        case 0:
            gvm_hmi_parse_nav_command(text.c_str());
            break;
        case 1: {
            std::u16string wide(text.begin(), text.end());
            gvm_hmi_run_nav_command(wide.c_str());
            break;
        }
        default: {
            std::ofstream out(g_dir / "dest.brv", std::ios::binary | std::ios::trunc);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            out.close();
            gvm_hmi_run_dest_file_request("\\Storage Card");
            break;
        }
    }
    gvm_hmi_restore_route_points(&backup);
    return 0;
}
