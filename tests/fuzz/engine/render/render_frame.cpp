// Fuzzes the renderer over background and road data sets that pass the load
// check.  A small map is built and opened once, with a view state and
// surfaces of a 320 x 240 screen.  Each input is a data set of block type 0
// (areas and lines), 1 (names) or 2 (roads, with their names and route
// numbers for the labels) of the parcel at the centre: raw bytes or a built
// sample set with byte patches.  When the check accepts it, it replaces the
// parcel's own set in the cache, and frames are drawn in the three view
// modes around a point of the parcel the input chooses: everything the check lets through must be safe to draw, and
// every frame must give its memory back.  The set also holds the junction
// kit's road network: the input then picks a kit junction, whose route
// guidance takes into its ring, one of the maneuvers there, a rectangle,
// day or night and the force flag, and may patch the level-1 network data
// of the junction's parcel; the vector or compound junction view is drawn
// over it and must give back every block.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/mem_pool.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/render/junction/junction_view.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/view/view_state.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"
#include "tools/maprender/lib/junction_views.h"
#include "tools/maprender/lib/maprender.h"

namespace {

constexpr int32_t k_x = 419187240;  // the demo map's default position
constexpr int32_t k_y = 143673120;
constexpr uint16_t k_width = 320;
constexpr uint16_t k_height = 240;

std::filesystem::path g_dir;
std::vector<std::vector<uint8_t>> g_samples;
uint32_t g_centre = 0;
maprender_host* g_host = nullptr;
// The kit junctions' saved routes, and the network data set of each one's
// level-1 parcel (with the parcel) as built.
struct kit_route {
    std::vector<uint8_t> route;
    uint32_t parcel = 0;
    std::vector<uint8_t> network;
};
std::vector<kit_route> g_routes;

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
        // The labels the frame placed (names and route numbers of the input).
        gvm_md_draw_labels(ctx, &st->main_view, &r, 2, v.perspective);
    }
}

// The junction view of a kit junction the input picks, over its parcel's
// network data set as built or patched by the input.
void junction_view(const uint8_t* data, size_t size) {
    if (g_routes.empty() || size < 8) return;
    const kit_route& k = g_routes[data[1] % g_routes.size()];
    gvm_app_context* ctx = g_host->context();
    std::string error;
    const maprender_junction_run run(ctx, k.route, "kit route", &error);
    if (!run.ok() || run.maneuvers().empty()) return;
    gvm_mdb_state* s = gvm_mdb_current_state();
    bool patched = false;
    if ((data[0] & 8) && !k.network.empty()) {
        const std::vector<uint8_t> set = fuzz_map::data_set(GVM_KIND_NETWORK, k.network, data + 3, size - 3);
        patched = !set.empty() && fuzz_map::hold(s, k.parcel, GVM_KIND_NETWORK, set);
    }
    gvm_md_view_state(ctx)->display_mode = data[2] & 1;
    const int held = fuzz_map::held_engine_blocks(s);
    const size_t m = (data[2] >> 1) % run.maneuvers().size();
    // 2 x 2 up to the whole screen.
    const int32_t w = 2 + data[size - 3] % (k_width - 1), h = 2 + data[size - 4] % (k_height - 1);
    for (const int16_t force : {int16_t{1}, static_cast<int16_t>(data[2] >> 7)}) run.draw(m, w, h, force);
    if (fuzz_map::held_engine_blocks(s) != held) std::abort();
    gvm_md_view_state(ctx)->display_mode = 0;
    if (patched) {
        gvm_mdb_cache_release(s, k.parcel, GVM_KIND_NETWORK);
        if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, k.parcel, GVM_KIND_NETWORK)) gvm_mdb_cache_give_up(s, e);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto dir = std::filesystem::temp_directory_path() / ("fuzz_render_" + std::to_string(::getpid()));
    g_dir = dir;
    std::filesystem::create_directories(dir);
    // The demo model with the junction kit's roads in place of its level-1 ones.
    const mapbuild_junction_kit kit = mapbuild_make_junction_kit();
    const mapbuild_road_network net = mapbuild_build_road_network(kit.roads, kit.options);
    mapbuild_model model = mapbuild_demo_model();
    model.classes[1].parcels.clear();
    std::string error;
    if (!net.error.empty() || mapbuild_add_road_network(kit.roads, net, &model, &error) != 0) return 1;
    mapbuild_report report;
    mapbuild_write(model, dir.string(), &report);
    fuzz_map::open(dir.string(), 4u << 20);
    g_host = new maprender_host(k_width, k_height);
    for (const mapbuild_kit_junction& j : kit.junctions) {
        const tb_route r = mapbuild_kit_route(kit, j, net);
        if (r.legs.empty()) continue;
        kit_route k;
        k.route = tb_write_route(r);
        gvm_road_net_view v;
        if (v.open(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, j.at.x, j.at.y)), GVM_BLOCK_NETWORK) == 0) {
            k.parcel = v.b.parcel_id;
            if (const gvm_mdb_cache_entry* e = gvm_mdb_cache_find(gvm_mdb_current_state(), k.parcel, GVM_KIND_NETWORK);
                e && e->data)
                k.network.assign(e->data, e->data + e->size);
        }
        g_routes.push_back(std::move(k));
    }
    std::atexit([] {
        delete g_host;
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    g_centre = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, k_x, k_y));
    for (int32_t kind : {0, 1, 2})
        g_samples.push_back(mapbuild_data_set_bytes(mapbuild_sample_data_set(g_centre, kind, 1)));
    return gvm_mdb_current_state() && g_host->ok() && !g_routes.empty() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s) return 0;
    const int32_t kind = ((data[0] >> 1) & 3) % 3;  // 0, 1 background, 2 road geometry
    const std::vector<uint8_t> set = fuzz_map::data_set(kind, g_samples[static_cast<size_t>(kind)], data, size);
    if (set.empty()) return 0;
    if (!fuzz_map::hold(s, g_centre, kind, set)) return 0;
    gvm_mdb_cache_release(s, g_centre, kind);

    const int held = fuzz_map::held_engine_blocks(s);
    frames(static_cast<uint16_t>(data[size - 1] << 8 | data[size / 2]), static_cast<uint16_t>(data[size - 2] << 8));
    if (fuzz_map::held_engine_blocks(s) != held) std::abort();
    if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, g_centre, kind)) gvm_mdb_cache_give_up(s, e);
    junction_view(data, size);
    return 0;
}
