// Fuzzes the traffic overlay over location files: raw bytes, or the demo
// city's location file with byte pokes (four bytes each: a three-byte offset
// and the value).  The file is opened into the overlay; when it opens,
// events picked by the input among the city's locations (and parcels of its
// own) are set and the map is drawn at 1:5000 and 1:20000 with the traffic
// layer after the roads.  Whatever opens must be safe to read and draw,
// every frame must give its memory back, and the overlay must release all
// it took.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/traffic/traffic_overlay.h"
#include "engine/base/app_context.h"
#include "engine/base/mem_pool.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/style/label_pass.h"
#include "engine/render/view/view_state.h"
#include "tests/fuzz/device/fuzz_traffic.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/trafficbuild/lib/trafficbuild.h"

namespace {

constexpr uint16_t k_width = 320;
constexpr uint16_t k_height = 240;

trafficbuild_data g_data;
std::vector<uint8_t> g_sample;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!fuzz_traffic::open_city("fuzz_traffic_", k_width, k_height)) return 1;
    std::string error;
    if (trafficbuild_collect(&g_data, &error) != 0) return 1;
    g_sample = trafficbuild_encode(g_data, &error);
    return g_sample.empty() ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s) return 0;
    std::vector<uint8_t> file;
    size_t used = size;
    if (data[0] & 1) {
        file.assign(data + 1, data + size);
    } else {
        file = g_sample;
        const size_t pokes = std::min<size_t>((size - 1) / 4, 64);
        for (size_t i = 0; i < pokes; ++i) {
            const uint8_t* p = data + 1 + 4 * i;
            file[(p[0] | (p[1] << 8) | (p[2] << 16)) % file.size()] = p[3];
        }
        used = 1 + 4 * pokes;
    }
    const std::string path = fuzz_traffic::write_file("TRAFFIC", file);
    gvm_app_context* ctx = fuzz_traffic::the_city().host->context();
    const int held = fuzz_map::held_engine_blocks(s);
    if (gvm_tmc_open_location_file(ctx, path.c_str()) == 0) {
        // Events: the rest of the input picks locations (two bytes) and
        // speeds (one byte); every eighth names a parcel of its own.
        std::vector<gvm_tmc_event> events;
        for (size_t i = used; i + 2 < size && events.size() < 200; i += 3) {
            const trafficbuild_location& l = g_data.locations[(data[i] | (data[i + 1] << 8)) % g_data.locations.size()];
            const uint32_t parcel = (events.size() % 8 == 7) ? l.parcel_id + data[i + 2] : l.parcel_id;
            events.push_back({l.location_id, parcel, data[i + 2]});
        }
        if (events.empty()) events.push_back({g_data.locations[0].location_id, g_data.locations[0].parcel_id, 0});
        std::vector<uint8_t> bytes = trafficbuild_event_bytes(events);
        gvm_tmc_set_overlay_events(ctx, bytes.data(), static_cast<int32_t>(events.size()));
        int32_t cx = 0, cy = 0;
        gvm_mdb_default_position(&cx, &cy);
        const gvm_screen_rect_record r{0, 0, k_width - 1, k_height - 1, k_width / 2, k_height / 2};
        const int frame_held = fuzz_map::held_engine_blocks(s);
        for (const int32_t scale : {5000, 20000}) {
            gvm_md_render_map(ctx, cx, cy, &r, scale, 0, 1, 2, 1);
            if (fuzz_map::held_engine_blocks(s) != frame_held) std::abort();
        }
        gvm_tmc_set_overlay_events(ctx, nullptr, 0);
    }
    gvm_tmc_release_overlay(ctx);
    if (fuzz_map::held_engine_blocks(s) != held) std::abort();
    return 0;
}
