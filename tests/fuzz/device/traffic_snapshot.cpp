// Fuzzes the traffic download's finished callback with server replies: raw
// bytes, or a snapshot of the demo city's jams with byte pokes (four bytes
// each: a three-byte offset and the value), its CRC made right again when
// the first byte asks for it, so the checks behind the CRC are reached.
// Whatever is accepted is drawn at 1:5000 and 1:20000, looked up at the
// city's centre, applied near the route and read through the name lists;
// every frame must give its memory back.
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/http/http_client.h"
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_overlay.h"
#include "device/traffic/traffic_snapshot.h"
#include "engine/base/app_context.h"
#include "engine/base/byte_order.h"
#include "engine/base/mem_pool.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/view/view_state.h"
#include "tests/fuzz/device/fuzz_traffic.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/trafficbuild/lib/traffic_feed.h"
#include "tools/trafficbuild/lib/trafficbuild.h"

namespace {

constexpr uint16_t k_width = 320;
constexpr uint16_t k_height = 240;

std::vector<uint8_t> g_sample;
std::vector<uint8_t> g_table;
gvm_car_state g_car{};
int32_t g_cx = 0, g_cy = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_traffic::the_city().before_exit = [] { gvm_tmc_reset_download_module(); };
    if (!fuzz_traffic::open_city("fuzz_snapshot_", k_width, k_height)) return 1;
    std::string error;
    trafficbuild_data data;
    if (trafficbuild_collect(&data, &error) != 0) return 1;
    const std::string path = fuzz_traffic::write_file("TRAFFIC", trafficbuild_encode(data, &error));
    gvm_mdb_default_position(&g_cx, &g_cy);
    trafficbuild_snapshot_contents contents;
    contents.events = trafficbuild_jams(data, 60, 1, g_cx, g_cy);
    contents.descriptors = {{1, 2, "Ring"}, {2, 2, "Centre"}};
    g_sample = trafficbuild_snapshot(contents);
    gvm_app_context* ctx = fuzz_traffic::the_city().host->context();
    g_table = trafficbuild_zone_table(2, 5);
    gvm_put_u32(g_table.data() + GVM_TMC_ZT_AT_ROUTE_SWITCH, 1);
    ctx->traffic_service = g_table.data();
    g_car.x = g_cx;
    g_car.y = g_cy;
    ctx->car = &g_car;
    gvm_tmc_clear_events();
    if (gvm_tmc_open_location_file(ctx, path.c_str()) != 0) return 1;
    return g_sample.empty() ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > GVM_TMC_HTTP_BUFFER_SIZE) return 0;
    gvm_mdb_state* s = gvm_mdb_current_state();
    gvm_app_context* ctx = fuzz_traffic::the_city().host->context();
    if (!s || !ctx->settings) return 0;
    std::vector<uint8_t> reply;
    if (data[0] & 1) {
        reply.assign(data + 1, data + size);
    } else {
        reply = g_sample;
        const size_t pokes = std::min<size_t>((size - 1) / 4, 64);
        for (size_t i = 0; i < pokes; ++i) {
            const uint8_t* p = data + 1 + 4 * i;
            reply[(p[0] | (p[1] << 8) | (p[2] << 16)) % reply.size()] = p[3];
        }
        if ((data[0] & 2) && reply.size() > 4)
            gvm_put_u32(reply.data(),
                        static_cast<uint32_t>(crc32(0, reply.data() + 4, static_cast<uInt>(reply.size() - 4))));
    }
    gvm_tmc_on_download_finished(reply.data(), static_cast<uint32_t>(reply.size()), GVM_HTTP_STATUS_DATA);
    const int held = fuzz_map::held_engine_blocks(s);
    const gvm_screen_rect_record r{0, 0, k_width - 1, k_height - 1, k_width / 2, k_height / 2};
    for (const int32_t scale : {5000, 20000}) {
        gvm_md_render_map(ctx, g_cx, g_cy, &r, scale, 0, 1, 2, 1);
        if (fuzz_map::held_engine_blocks(s) != held) std::abort();
    }
    gvm_tmc_lookup_link_events(g_cx, g_cy);
    gvm_tmc_apply_to_route();
    if (ctx->avoid_count > GVM_TMC_ROUTE_EVENTS) std::abort();
    gvm_tmc_restore_route_event_count();
    for (int32_t i = 0, n = gvm_tmc_count_area_records(2); i < n; ++i) gvm_tmc_area_record_name(2, i);
    gvm_tmc_format_update_time();
    if (fuzz_map::held_engine_blocks(s) != held) std::abort();
    return 0;
}
