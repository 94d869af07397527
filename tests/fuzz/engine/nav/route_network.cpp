// Plans across a small road network whose network data set comes from the
// fuzzer: the ladder of the planner tests is built and opened once; each
// input patches the bytes of its level-1 network set (or replaces them),
// and what passes the block check is planned over in both directions and
// under two route options.  Every outcome must be a result code.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/mem_pool.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

namespace {

std::vector<uint64_t> g_block(GVM_RP_STATE_SIZE / 8 + 1);
std::filesystem::path g_dir;
// Bytes of the stored network set, copied once at start-up. Each input is applied to this sample,
// not to the set left by the input before.
std::vector<uint8_t> g_sample;
uint32_t g_parcel = 0;
gvm_app_context g_ctx{};
gvm_route_request g_request{};
mapbuild_xy g_points[4];

mapbuild_road piece(mapbuild_xy a, mapbuild_xy b, uint8_t oneway) {
    mapbuild_road r;
    r.points = {a, b};
    r.road_class = 2;
    r.kind = 1;
    r.oneway = oneway;
    r.speed = 50;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = std::filesystem::temp_directory_path() / ("fuzz_route_network_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_dir);
    int32_t x0 = 0, y0 = 0;
    // The ladder is laid out from the corner of the level 2 parcel that contains the city's
    // reference point, so its coordinates are offsets from that corner.
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, MAPBUILD_CITY_X, MAPBUILD_CITY_Y)), &x0,
                             &y0, nullptr, nullptr);
    const auto at = [&](int32_t dx, int32_t dy) { return mapbuild_xy{x0 + dx, y0 + dy}; };
    // Two rows of three junctions: A, B, C at 60000 and D, E, F at 20000, with A above D, B above
    // E and C above F. The rungs join these pairs.
    const mapbuild_xy A = at(10000, 60000), B = at(50000, 60000), C = at(90000, 60000), D = at(10000, 20000),
                      E = at(50000, 20000), F = at(90000, 20000);
    // Only the middle rung, B to E, has a one-way value other than 0.
    const std::vector<mapbuild_road> roads = {piece(A, B, 0), piece(B, C, 0), piece(D, E, 0), piece(E, F, 0),
                                              piece(A, D, 0), piece(B, E, 2), piece(C, F, 0)};
    mapbuild_road_options o;
    o.split_links = 1;
    // The ban sits at E; 2 and 3 are the positions in roads of D to E and E to F, the two pieces
    // of the lower row that meet there.
    o.bans = {{E, 2, 3}};
    const mapbuild_road_network net = mapbuild_build_road_network(roads, o);
    mapbuild_model m = mapbuild_demo_model();
    // Emptied before the ladder is added, so that what the demo model held in this class does not
    // stay beside it.
    m.classes[1].parcels.clear();
    std::string error;
    if (!net.error.empty() || mapbuild_add_road_network(roads, net, &m, &error) != 0) return 1;
    mapbuild_report report;
    if (mapbuild_write(m, g_dir.string(), &report) != 0) return 1;
    if (fuzz_map::open(g_dir.string(), 4u << 20) != 0) return 1;
    // The order matters: the route state is released while the map buffer still exists, and the
    // folder is removed last, once the map is done with its files. The error code keeps a failed
    // removal from throwing during exit.
    std::atexit([] {
        gvm_rp_release(&g_ctx);
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    g_parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, E.x, E.y));
    {
        gvm_road_net_view v;
        if (v.open(g_parcel, GVM_BLOCK_NETWORK) != 0) return 1;
        // From here on the id reported by the opened view is used, since the cache lookups, the
        // hold and the release must all name the same parcel.
        g_parcel = v.b.parcel_id;
        const gvm_mdb_cache_entry* e = gvm_mdb_cache_find(gvm_mdb_current_state(), g_parcel, GVM_KIND_NETWORK);
        if (!e || !e->data) return 1;
        // Copied while the view is still open, as the bytes belong to the cache entry.
        g_sample.assign(e->data, e->data + e->size);
    }
    g_ctx.route_state = g_block.data();
    g_ctx.route_request = &g_request;
    g_ctx.map_data_size = 4u << 20;
    gvm_sys_set_app_context(&g_ctx);
    // Needs the state block and the context set above, and the map already open.
    if (gvm_rp_init(&g_ctx) != 0) return 1;
    // Each point lies half-way along a piece, not on a junction: A to B, E to F, C to F and A to
    // D. The first is at offset (30000, 60000).
    g_points[0] = {(A.x + B.x) / 2, A.y};
    g_points[1] = {(E.x + F.x) / 2, E.y};
    g_points[2] = {C.x, (C.y + F.y) / 2};
    g_points[3] = {D.x, (A.y + D.y) / 2};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 16384) return 0;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || g_sample.empty()) return 0;
    const std::vector<uint8_t> set = fuzz_map::data_set(GVM_KIND_NETWORK, g_sample, data, size);
    // A refused set ends the input here; nothing is held yet, so there is nothing to give back.
    if (set.empty() || !fuzz_map::hold(s, g_parcel, GVM_KIND_NETWORK, set)) return 0;
    for (int32_t k = 0; k < 2; ++k) {
        const mapbuild_xy from = g_points[k * 2 + (data[0] >> 1 & 1)], to = g_points[(k * 2 + 1) % 4];
        // Cleared for each plan, so no field of the previous request remains.
        g_request = {};
        g_request.start_x = from.x;
        g_request.start_y = from.y;
        g_request.point_count = 1;
        g_request.points[0] = {to.x, to.y};
        g_request.route_option = k == 0 ? 1 : 8;
        const int32_t r = gvm_rp_calculate_route(&g_request);
        gvm_rp_state& st = *gvm_rp_state_of(&g_ctx);
        // A plan that fails is a valid outcome on patched data; only a route reported as present
        // is checked.
        if (r == 0 && gvm_rp_route_present(st)) {
            // A planned route is whole: its items lie inside the buffer.
            const uint32_t n = gvm_rp_count_route_items(&st.view.header);
            // The count reached from the route header must agree with the state's own counter; a
            // difference traps.
            if (n != static_cast<uint32_t>(st.items_in_use)) __builtin_trap();
        }
    }
    // Each input that got its set held comes through here, as the loop has no early return. The
    // hold is dropped first, then the entry is given up if still cached, so the next input does
    // not meet these bytes.
    gvm_mdb_cache_release(s, g_parcel, GVM_KIND_NETWORK);
    if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, g_parcel, GVM_KIND_NETWORK)) gvm_mdb_cache_give_up(s, e);
    return 0;
}
