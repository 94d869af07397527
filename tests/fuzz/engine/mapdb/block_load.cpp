// Fuzzes the check a data set passes at load and the block layer over what
// passes.  A complete set is built and opened once.  Each input is a data set
// of one kind: either raw bytes or a built sample set with byte patches.
// When the check accepts it, it is put into the cache in place of the
// parcel's own set, opened with its block type and walked in full: every
// layer, element, point, name, attribute text, extra value and table the
// handle points at, and for road networks the sign-table entries, sign texts
// and node texts through the road network view; then the searches that read
// such sets around the parcel run over it (nearby POIs and their result records, named points, point
// objects).  Anything the check lets through must be safe to walk.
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
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/places/named_points.h"
#include "engine/mapdb/places/point_objects.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/search/proximity.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/data_set_builder.h"

namespace {

std::filesystem::path g_dir;
std::vector<std::vector<uint8_t>> g_samples;
uint32_t g_centre = 0;
uint32_t g_level3 = 0;
volatile uint32_t g_sink = 0;

constexpr int32_t k_kinds[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr uint32_t k_type_of_kind[9] = {0, 1, 2, 4, 6, 5, 3, 8, 7};

void touch(const uint8_t* p, int64_t n) {
    uint32_t s = 0;
    for (int64_t i = 0; p && i < n; ++i) s += p[i];
    g_sink = g_sink + s;
}

void touch_text(const char16_t* t) {
    for (; t && *t; ++t) g_sink = g_sink + *t;
}

void walk(gvm_mdb_block& b) {
    int32_t layers = 0;
    gvm_mdb_layer_count(&b, &layers);
    for (int32_t i = 0; i < layers; ++i) {
        if (gvm_mdb_select_layer(i, &b) != 0) continue;
        for (uint8_t* e = gvm_mdb_next_element(&b); e; e = gvm_mdb_next_element(&b)) {
            int32_t pts[128];
            int32_t n = 64;
            gvm_mdb_element_points(&b, &n, pts);
            touch_text(gvm_mdb_element_name(&b));
            touch_text(gvm_mdb_element_attr_text(&b));
            char16_t route[16];
            int32_t len = sizeof route;
            gvm_mdb_element_route_no(&b, route, &len);
            g_sink = g_sink + static_cast<uint32_t>(gvm_mdb_element_extra_value(&b));
            const int64_t step = gvm_mdb_element_step(b.layer_kind, e, b.size - (e - b.data));
            touch(e, step > 0 ? step : 1);
        }
    }
    if (b.link_table) touch(b.link_table, 12 * (int64_t{b.record_count} + 1));
    if (b.node_table) touch(b.node_table, 16 * (int64_t{b.node_count} + 1));
    if (b.border_table) touch(b.border_table, 2 * (int64_t{b.node_count} + 1));
    if (b.node_text_table) touch(b.node_text_table, 4 * (int64_t{b.node_count} + 1));
    if (b.road_table && b.type == GVM_BLOCK_ROADS) touch(b.road_table, 24 * (int64_t{b.record_count} + 1));
    if (b.expansion_heads) touch(b.expansion_heads, 8 * (int64_t{b.record_count} + 1));
    if (b.picture_count > 0) touch(b.picture_table, 16 * (int64_t{b.picture_count} + 1));
    for (int32_t r = 1; b.type == GVM_BLOCK_ROADS && r <= b.record_count; ++r) {
        char16_t route[8];
        int32_t len = sizeof route;
        gvm_mdb_road_route_no(b.parcel_id, r, route, &len);
    }
}

// The searches around the parcel's centre that read the kind's sets; the
// input's first bytes pick radii and buffer sizes.
void searches(gvm_mdb_block& b, int32_t kind, const uint8_t* data, size_t size) {
    const int32_t x = 419187240 + (data[size - 1] << 6), y = 143673120 - (data[size / 2] << 6);
    const int32_t radius = (data[size - 1] | data[0] << 8) % 30000;
    if (kind == 6) {
        int32_t layers = 0;
        gvm_mdb_layer_count(&b, &layers);
        for (int32_t i = 0; i < layers; ++i) {
            if (gvm_mdb_select_layer(i, &b) != 0 || b.layer_kind != GVM_ELEM_POI) continue;
            while (const uint8_t* e = gvm_mdb_next_element(&b)) {
                gvm_srch_result r{};
                gvm_srch_result_from_poi_element(&b, e, &r);
                touch_text(r.name);
            }
        }
        gvm_srch_result results[4];
        int32_t n = 1 + data[size - 1] % 4;
        const char16_t keyword[] = {static_cast<char16_t>(data[size - 1] | data[0] << 8), 0};
        gvm_srch_poi_nearby(x, y, radius, 0, nullptr, (data[0] & 2) ? keyword : nullptr, 2, data[0] & 4, &n, results);
        n = 1 + data[size - 1] % 4;
        uint32_t kinds[4];
        gvm_srch_poi_kinds_nearby(x, y, radius, &n, kinds);
    } else if (kind == 1) {
        char16_t text[40];
        const auto units = static_cast<int16_t>(1 + data[size - 1] % 40);
        int32_t d = 0;
        gvm_mdb_nearest_road_point(x, y, static_cast<int16_t>(radius), units, text, &d);
        touch_text(text);
    } else if (kind == 8) {
        gvm_point_object objects[3];
        const int32_t n = gvm_mdb_point_objects_nearby(x, y, radius, objects, 1 + data[size - 1] % 3);
        for (int32_t i = 0; i < n; ++i) touch_text(objects[i].name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto dir = std::filesystem::temp_directory_path() / ("fuzz_blocks_" + std::to_string(::getpid()));
    g_dir = dir;
    std::filesystem::create_directories(dir);
    mapbuild_report report;
    mapbuild_write(mapbuild_complete_model(0), dir.string(), &report);
    fuzz_map::open(dir.string(), 1u << 20);
    // Close the set before the buffer holding its state goes away.
    std::atexit([] {
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    const gvm_mdb_state* s = gvm_mdb_current_state();
    const int32_t x = 419187240, y = 143673120;
    g_centre = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, x, y));
    g_level3 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(3, x, y));
    for (int32_t kind : k_kinds)
        g_samples.push_back(
            mapbuild_data_set_bytes(mapbuild_sample_data_set(kind == 4 ? g_level3 : g_centre, kind, 1)));
    return s ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s) return 0;
    const size_t k = (data[0] >> 1) % 9;
    const int32_t kind = k_kinds[k];
    const std::vector<uint8_t> set = fuzz_map::data_set(kind, g_samples[k], data, size);
    if (set.empty()) return 0;

    const uint32_t id = kind == 4 ? g_level3 : g_centre;
    if (!fuzz_map::hold(s, id, kind, set)) return 0;

    gvm_mdb_block b{};
    if (gvm_mdb_open_block(id, k_type_of_kind[k], &b) == 0) {
        walk(b);
        searches(b, kind, data, size);
        gvm_mdb_close_block(&b);
    }
    if (kind == 2 || kind == 3 || kind == 5) {
        if (gvm_mdb_open_block(id, GVM_BLOCK_ROAD_NETWORK, &b) == 0) {
            walk(b);
            if (b.topology_table) touch(b.topology_table, 24);
            gvm_mdb_close_block(&b);
        }
        // What guidance reads: sign-table entries, sign texts, node texts.
        gvm_road_net_view v;
        if (v.open(id) == 0) {
            int32_t units = 0;
            for (int32_t n = 1; n <= v.link_count(); ++n) {
                gvm_link_detail d{};
                if (v.sign(n, &d)) g_sink = g_sink + d.text_offset + static_cast<uint16_t>(d.value4);
                touch(v.sign_text_at(n, &units), 2 * int64_t{units});
                g_sink = g_sink + static_cast<uint32_t>(gvm_mdb_link_branch_no(id, n));
            }
            for (int32_t n = 1; n <= v.node_count(); ++n) touch(v.node_text_at(n, &units), 2 * int64_t{units});
        }
    }
    gvm_mdb_cache_release(s, id, kind);
    if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, id, kind)) gvm_mdb_cache_give_up(s, e);
    return 0;
}
