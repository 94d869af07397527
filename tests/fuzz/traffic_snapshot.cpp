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
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/trafficbuild/lib/traffic_feed.h"
#include "tools/trafficbuild/lib/trafficbuild.h"

namespace {

// The host's canvas and the drawn rectangle share this size; the rectangle's right and bottom are
// the last pixels, 319 and 239, and its centre is (160, 120).
constexpr uint16_t k_width = 320;
constexpr uint16_t k_height = 240;

std::filesystem::path g_dir;
maprender_host* g_host = nullptr;
std::vector<uint8_t> g_sample;
// Held as 64-bit words so that the state block is 8-byte aligned. The context keeps a raw pointer
// to it, so it must not be resized after set-up.
std::vector<uint64_t> g_overlay(GVM_TMC_OVERLAY_STATE_SIZE / 8);
std::vector<uint8_t> g_table;
gvm_car_state g_car{};
int32_t g_cx = 0, g_cy = 0;

// Hook run after a map layer: it draws the traffic only once the roads are down, so that the
// overlay lies on top of them. Other layers and a null view pass through.
int draw_traffic(int16_t slot, const gvm_view_record* view, int32_t layer) {
    if (view && layer == GVM_MD_LAYER_ROADS) gvm_tmc_draw_overlay(gvm_sys_app_context(), view, slot);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = std::filesystem::temp_directory_path() / ("fuzz_snapshot_" + std::to_string(::getpid()));
    mapbuild_report report;
    std::string error;
    if (mapbuild_write_city_set(g_dir.string(), &report, &error) != 0) return 1;
    fuzz_map::open(g_dir.string(), 4u << 20);
    g_host = new maprender_host(k_width, k_height);
    // atexit takes a plain function, so the lambda captures nothing and works on the globals. It
    // is registered before the later steps that can fail, so their early returns clean up too. The
    // download module is reset while the host still exists.
    std::atexit([] {
        gvm_tmc_reset_download_module();
        delete g_host;
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    trafficbuild_data data;
    if (trafficbuild_collect(&data, &error) != 0) return 1;
    const std::string path = (g_dir / "TRAFFIC").string();
    {
        // The inner block closes the stream, so the whole file is on disk before the location file
        // is opened below.
        const std::vector<uint8_t> file = trafficbuild_encode(data, &error);
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    // Needs the open data set. This one position centres the jams, the car, the drawn map and the
    // lookup, so that they all meet in the same place.
    gvm_mdb_default_position(&g_cx, &g_cy);
    trafficbuild_snapshot_contents contents;
    contents.events = trafficbuild_jams(data, 60, 1, g_cx, g_cy);
    contents.descriptors = {{1, 2, "Ring"}, {2, 2, "Centre"}};
    g_sample = trafficbuild_snapshot(contents);
    gvm_app_context* ctx = g_host->context();
    // The state must be attached before the overlay is initialised through the context.
    ctx->traffic_overlay = g_overlay.data();
    gvm_tmc_init_overlay(ctx);
    gvm_tmc_init_overlay_levels();
    gvm_md_view_state(ctx)->after_layer = draw_traffic;
    g_table = trafficbuild_zone_table(2, 5);
    gvm_put_u32(g_table.data() + GVM_TMC_ZT_AT_ROUTE_SWITCH, 1);
    ctx->traffic_service = g_table.data();
    g_car.x = g_cx;
    g_car.y = g_cy;
    ctx->car = &g_car;
    gvm_tmc_clear_events();
    if (gvm_tmc_open_location_file(ctx, path.c_str()) != 0) return 1;
    return gvm_mdb_current_state() && g_host->ok() && !g_sample.empty() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > GVM_TMC_HTTP_BUFFER_SIZE) return 0;
    gvm_mdb_state* s = gvm_mdb_current_state();
    gvm_app_context* ctx = g_host->context();
    if (!s || !ctx->settings) return 0;
    std::vector<uint8_t> reply;
    if (data[0] & 1) {
        reply.assign(data + 1, data + size);
    } else {
        reply = g_sample;
        // A trailing group of fewer than four bytes is ignored: 10 input bytes leave 9 after the
        // first, so two pokes.
        const size_t pokes = std::min<size_t>((size - 1) / 4, 64);
        for (size_t i = 0; i < pokes; ++i) {
            const uint8_t* p = data + 1 + 4 * i;
            // The offset is little-endian and wraps at the reply's end: bytes 10 27 00 FF (hex)
            // give 10000, which in a 3000-byte reply sets byte 1000 to FF. An empty sample would
            // divide by zero here.
            reply[(p[0] | (p[1] << 8) | (p[2] << 16)) % reply.size()] = p[3];
        }
        // The CRC in the first four bytes covers everything after them, so it is computed after
        // the pokes and replaces any that hit those four bytes.
        if ((data[0] & 2) && reply.size() > 4)
            gvm_put_u32(reply.data(),
                        static_cast<uint32_t>(crc32(0, reply.data() + 4, static_cast<uInt>(reply.size() - 4))));
    }
    gvm_tmc_on_download_finished(reply.data(), static_cast<uint32_t>(reply.size()), GVM_HTTP_STATUS_DATA);
    // Counted after the callback, so blocks taken while accepting the reply belong to the baseline
    // and only later growth or loss aborts.
    const int held = fuzz_map::held_engine_blocks(s);
    const gvm_screen_rect_record r{0, 0, k_width - 1, k_height - 1, k_width / 2, k_height / 2};
    for (const int32_t scale : {5000, 20000}) {
        gvm_md_render_map(ctx, g_cx, g_cy, &r, scale, 0, 1, 2, 1);
        if (fuzz_map::held_engine_blocks(s) != held) std::abort();
    }
    gvm_tmc_lookup_link_events(g_cx, g_cy);
    gvm_tmc_apply_to_route();
    // Checked before the restore below, which could hide a count that ran over.
    if (ctx->avoid_count > GVM_TMC_ROUTE_EVENTS) std::abort();
    gvm_tmc_restore_route_event_count();
    for (int32_t i = 0, n = gvm_tmc_count_area_records(2); i < n; ++i) gvm_tmc_area_record_name(2, i);
    gvm_tmc_format_update_time();
    // Covers the lookup, the route and the name lists, which the check inside the drawing loop has
    // not seen.
    if (fuzz_map::held_engine_blocks(s) != held) std::abort();
    return 0;
}
