// Fuzzes what the map view reads of points and roads around a point: a POI,
// point-object or road geometry data set that passes the load check takes
// the place of the centre parcel's own set in the cache, then the POI and
// point-object layers draw the centre and the five map point queries run
// there.  Names, details and points are read only through the block
// layer's checked accessors, so nothing the check lets through may be read
// outside its set.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/mem_pool.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/view/map_queries.h"
#include "engine/render/view/view_state.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/maprender/lib/maprender.h"

namespace {

constexpr int32_t k_x = 419187240, k_y = 143673120;
// Data kinds of the roads' geometry, the POIs and the point objects.
constexpr int32_t k_kinds[3] = {2, 6, 8};

std::filesystem::path g_dir;
std::vector<std::vector<uint8_t>> g_samples;
uint32_t g_centre = 0;
maprender_host* g_host = nullptr;
volatile uint32_t g_sink = 0;

int count_icon(int32_t x, int32_t y, int32_t code, int32_t band, int32_t) {
    g_sink = g_sink + static_cast<uint32_t>(x + y + code + band);
    return 1;
}
void count_marker(int32_t x, int32_t y, int16_t) { g_sink = g_sink + static_cast<uint32_t>(x + y); }

void draw_and_ask() {
    gvm_app_context* ctx = g_host->context();
    for (const int32_t scale : {5000, 20000}) {
        gvm_view_record view = g_host->view(k_x, k_y, scale, 0, 0, 0);
        gvm_md_view_state(ctx)->main_view = view;
        std::array<uint32_t, GVM_MD_PARCEL_CAPACITY> parcels{};
        view.parcel_list = parcels.data();
        for (const uint8_t labels : {0, 1}) {
            ctx->display->poi_labels = labels;
            gvm_md_draw_poi_layer(ctx, 1, &view, 2);
        }
        gvm_md_draw_point_objects(ctx, 1, &view, 2);
        gvm_md_road_hit hits[8];
        g_sink = g_sink + static_cast<uint32_t>(gvm_md_pick_road_by_class(k_x, k_y, 10, 0, nullptr, hits));
        g_sink = g_sink + static_cast<uint32_t>(gvm_md_list_roads_in_radius(k_x, k_y, 200, hits, 8));
        char16_t name[20];
        int32_t distance = 0;
        g_sink = g_sink + static_cast<uint32_t>(gvm_md_nearest_road_name(k_x, k_y, 40, name, &distance));
        uint32_t parcel = 0;
        uint16_t attribute = 0;
        g_sink = g_sink + static_cast<uint32_t>(gvm_md_nearest_road(k_x, k_y, 40, &parcel, &attribute, &distance));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = std::filesystem::temp_directory_path() / ("fuzz_map_points_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_dir);
    mapbuild_report report;
    mapbuild_write(mapbuild_complete_model(0), g_dir.string(), &report);
    fuzz_map::open(g_dir.string(), 2u << 20);
    g_host = new maprender_host(800, 480);
    g_host->context()->draw_poi_icon = count_icon;
    g_host->context()->draw_debug_marker = count_marker;
    g_host->context()->display->poi_mode = 4;
    std::atexit([] {
        delete g_host;
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    g_centre = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, k_x, k_y));
    for (const int32_t kind : k_kinds)
        g_samples.push_back(mapbuild_data_set_bytes(mapbuild_sample_data_set(g_centre, kind, 1)));
    return gvm_mdb_current_state() && g_host->ok() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s) return 0;
    const size_t k = (data[0] >> 1) % 3;
    const int32_t kind = k_kinds[k];
    const std::vector<uint8_t> set = fuzz_map::data_set(kind, g_samples[k], data, size);
    if (set.empty()) return 0;
    if (!fuzz_map::hold(s, g_centre, kind, set)) return 0;
    gvm_mdb_cache_release(s, g_centre, kind);
    draw_and_ask();
    if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, g_centre, kind)) gvm_mdb_cache_give_up(s, e);
    return 0;
}
