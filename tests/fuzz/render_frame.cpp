// Fuzzes the renderer over background data sets that pass the load check.
// A small map is built and opened once, with a view state and surfaces of a
// 320 x 240 screen.  Each input is a data set of block type 0 (areas and
// lines) or 1 (names) of the parcel at the centre: raw bytes or a built
// sample set with byte patches.  When the check accepts it, it replaces the
// parcel's own set in the cache, and frames are drawn in the three view
// modes around a point of the parcel the input chooses: everything the check lets through must be safe to draw, and
// every frame must give its memory back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/mem_pool.h"
#include "engine/mapdb/block_cache.h"
#include "engine/mapdb/map_dataset.h"
#include "engine/mapdb/parcel_grid.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/view/view_state.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/maprender/lib/maprender.h"

namespace {

constexpr int32_t k_x = 419187240;  // the demo map's default position
constexpr int32_t k_y = 143673120;
constexpr uint16_t k_width = 320;
constexpr uint16_t k_height = 240;

std::vector<uint64_t> g_buffer;
std::filesystem::path g_dir;
std::vector<std::vector<uint8_t>> g_samples;
uint32_t g_centre = 0;
maprender_host* g_host = nullptr;

int held_engine_blocks(const gvm_mdb_state* s) {
    const gvm_pool_header* h = gvm_sys_pool_header(s->pool);
    const gvm_pool_record* r = gvm_sys_pool_records(s->pool);
    int n = 0;
    for (int32_t i = 0; i < h->count; ++i) n += r[i].state == GVM_POOL_USED && r[i].tag == -1;
    return n;
}

// The view's centre anywhere in the centre parcel, chosen by the input.
void frames(uint16_t at_x, uint16_t at_y) {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    gvm_mdb_grid_parcel_rect(g_centre, &x0, &y0, &x1, &y1);
    const auto cx = static_cast<int32_t>(x0 + (int64_t{x1 - x0} * at_x >> 16));
    const auto cy = static_cast<int32_t>(y0 + (int64_t{y1 - y0} * at_y >> 16));
    gvm_app_context* ctx = g_host->context();
    gvm_view_state* st = gvm_md_view_state(ctx);
    const gvm_screen_rect_record r{0, 0, k_width - 1, k_height - 1, k_width / 2, k_height / 2};
    struct view {
        int32_t scale;
        int16_t angle;
        uint8_t perspective;
    };
    // Scales whose parcel lists reach level 2 (flat 10001..50000, perspective up to 2700).
    for (const view& v : {view{20000, 0, 0}, view{20000, 37, 0}, view{2000, 0, 1}}) {
        st->perspective = v.perspective;
        st->camera_tilt = 50;
        gvm_md_render_map(ctx, cx, cy, &r, v.scale, v.angle, 1, 2, 1);
        if (st->frame.area_scratch) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto dir = std::filesystem::temp_directory_path() / ("fuzz_render_" + std::to_string(::getpid()));
    g_dir = dir;
    std::filesystem::create_directories(dir);
    mapbuild_report report;
    mapbuild_write(mapbuild_demo_model(), dir.string(), &report);
    g_buffer.resize((gvm_mdb_fixed_size() + (2u << 20)) / 8);
    static std::string folder = dir.string();
    gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(g_buffer.data()), g_buffer.size() * 8, folder.c_str()};
    gvm_mdb_open(&ctx);
    g_host = new maprender_host(k_width, k_height);
    std::atexit([] {
        delete g_host;
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    g_centre = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, k_x, k_y));
    for (int32_t kind : {0, 1})
        g_samples.push_back(mapbuild_data_set_bytes(mapbuild_sample_data_set(g_centre, kind, 1)));
    return gvm_mdb_current_state() && g_host->ok() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s) return 0;
    const int32_t kind = (data[0] >> 1) & 1;
    std::vector<uint8_t> set;
    if (data[0] & 1) {
        set.assign(data + 1, data + size);
    } else {
        set = g_samples[static_cast<size_t>(kind)];
        for (size_t i = 1; i + 2 < size; i += 3) set[(data[i] | (data[i + 1] << 8)) % set.size()] = data[i + 2];
    }
    if (set.empty() || gvm_mdb_check_data_set(kind, set.data(), static_cast<int32_t>(set.size())) != 0) return 0;

    if (gvm_mdb_cache_entry* old = gvm_mdb_cache_find(s, g_centre, kind)) gvm_mdb_cache_give_up(s, old);
    uint8_t* dest = nullptr;
    uint8_t* scratch = nullptr;
    int32_t own = 0;
    if (!gvm_mdb_cache_insert(s, g_centre, kind, static_cast<int32_t>(set.size()), 1, &dest, &scratch, &own)) return 0;
    if (own) gvm_sys_pool_free(s->pool, scratch, GVM_CACHE_TAG_DATA);
    std::memcpy(dest, set.data(), set.size());
    gvm_mdb_cache_release(s, g_centre, kind);

    const int held = held_engine_blocks(s);
    frames(static_cast<uint16_t>(data[size - 1] << 8 | data[size / 2]), static_cast<uint16_t>(data[size - 2] << 8));
    if (held_engine_blocks(s) != held) std::abort();
    if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, g_centre, kind)) gvm_mdb_cache_give_up(s, e);
    return 0;
}
