#pragma once
// The demo city of the traffic fuzz targets: its map data set written to a
// folder of the process and opened, a frame host over it whose roads layer
// is followed by the traffic overlay, and everything taken down at exit.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/traffic/traffic_overlay.h"
#include "engine/base/app_context.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/view/view_state.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/maprender/lib/maprender.h"

namespace fuzz_traffic {

struct city {
    std::filesystem::path dir;
    maprender_host* host = nullptr;
    std::vector<uint64_t> overlay = std::vector<uint64_t>(GVM_TMC_OVERLAY_STATE_SIZE / 8);
    void (*before_exit)() = nullptr;  // what the target takes down first
};

inline city& the_city() {
    static city c;
    return c;
}

// The traffic layer drawn after the roads, as the map screens draw it.
inline int draw_traffic(int16_t slot, const gvm_view_record* view, int32_t layer) {
    if (view && layer == GVM_MD_LAYER_ROADS) gvm_tmc_draw_overlay(gvm_sys_app_context(), view, slot);
    return 0;
}

// Writes and opens the city (in a folder named from PREFIX and the process),
// makes the frame host of WIDTH x HEIGHT and its overlay; false when any
// step fails.
inline bool open_city(const std::string& prefix, uint16_t width, uint16_t height) {
    city& c = the_city();
    c.dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    mapbuild_report report;
    std::string error;
    if (mapbuild_write_city_set(c.dir.string(), &report, &error) != 0) return false;
    fuzz_map::open(c.dir.string(), 4u << 20);
    c.host = new maprender_host(width, height);
    std::atexit([] {
        city& t = the_city();
        if (t.before_exit) t.before_exit();
        delete t.host;
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(t.dir, ec);
    });
    gvm_app_context* ctx = c.host->context();
    ctx->traffic_overlay = c.overlay.data();
    gvm_tmc_init_overlay(ctx);
    gvm_tmc_init_overlay_levels();
    gvm_md_view_state(ctx)->after_layer = draw_traffic;
    return gvm_mdb_current_state() && c.host->ok();
}

// Writes BYTES to the file NAME in the city's folder; its path.
inline std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (the_city().dir / name).string();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace fuzz_traffic
