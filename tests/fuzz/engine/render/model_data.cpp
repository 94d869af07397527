// libFuzzer target: 3D model data over damaged bytes.  The input gives a
// geometry set, a texture set and a parcel's model entry set (each taken
// whole or as a built sample with byte pokes), placed in the block cache in
// place of a small model set's own; then a frame of the scene is drawn
// through the model query, the loads, the texture cache and both passes of
// the model drawing on a surfaceless OpenGL ES 2 context, and composited.
// Nothing may be read outside a set or handed to GL past one.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/geometry/fixed_point3d.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/gl_device.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/map_keys.h"
#include "engine/render/3d/matrices.h"
#include "engine/render/3d/scene_state.h"
#include "engine/render/view/view_state.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/models/model_files.h"

namespace {

constexpr uint32_t k_geometry = 11, k_texture = 12;
constexpr int32_t k_x = 410600000, k_y = 81160000;
const float k_unit = GVM_3D_FX_UNIT;

std::string g_folder;
uint32_t g_parcel = 0;
std::vector<uint8_t> g_geometry, g_parts, g_entries;
std::unique_ptr<uint64_t[]> g_device;
gvm_app_context g_ctx{};

std::string program_folder() {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string p(path, n > 0 ? static_cast<size_t>(n) : 0);
    return p.substr(0, p.rfind('/'));
}

// A box with walls in slot 0, a roof in slot 2 (RGBA, the second pass) and
// a group in slot -1.
mapbuild_mesh3d sample_mesh() {
    mapbuild_mesh3d m;
    const auto v = [](float x, float y, float z, float s, float t) { return mapbuild_vertex3d{x, y, z, s, t}; };
    const float x[4] = {-20, 20, 20, -20}, y[4] = {-20, -20, 20, 20};
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        m.groups.push_back({static_cast<int16_t>(i == 3 ? -1 : 0), {}});
        m.quad(m.groups.size() - 1, v(x[i], y[i], 0, 0, 0), v(x[j], y[j], 0, 1, 0), v(x[j], y[j], 40, 1, 1),
               v(x[i], y[i], 40, 0, 1));
    }
    m.groups.push_back({2, {}});
    m.quad(m.groups.size() - 1, v(x[0], y[0], 40, 0, 0), v(x[1], y[1], 40, 1, 0), v(x[2], y[2], 40, 1, 1),
           v(x[3], y[3], 40, 0, 1));
    return m;
}

// A texture set as the loader lays it out: parts 1 (RGB565) and 3 (RGBA).
std::vector<uint8_t> sample_parts() {
    mapbuild_texture3d a{2, 4, 4, std::vector<uint8_t>(32, 0x5A)};
    mapbuild_texture3d b{1, 2, 2, std::vector<uint8_t>(16, 0x80)};
    const auto pa = mapbuild_texture_bytes(a), pb = mapbuild_texture_bytes(b);
    std::vector<uint8_t> set(GVM_MODEL_PARTS_HEADER, 0);
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) set[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 2);
    put(4, 1);
    put(8, static_cast<uint32_t>(pa.size()));
    put(12, 3);
    put(16, static_cast<uint32_t>(pb.size()));
    set.insert(set.end(), pa.begin(), pa.end());
    set.insert(set.end(), pb.begin(), pb.end());
    return set;
}

bool set_up() {
    g_folder = (std::filesystem::temp_directory_path() / ("fuzz_models_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(g_folder);
    mapbuild_report report;
    if (mapbuild_write(mapbuild_demo_model(), g_folder, &report) != 0) return false;
    mapbuild_model_files files;
    mapbuild_model_entry e;
    e.geometry_id = k_geometry;
    e.texture_id = k_texture;
    e.x = k_x;
    e.y = k_y;
    e.x0 = k_x - 800;
    e.y0 = k_y - 800;
    e.x1 = k_x + 800;
    e.y1 = k_y + 800;
    files.entries.push_back(e);
    g_geometry = mapbuild_geometry_bytes(sample_mesh());
    files.records.push_back({k_geometry, 1, 0, 0, 0, 2, g_geometry});
    std::string error;
    if (mapbuild_write_model_files(files, g_folder, GVM_MDB_SCRAMBLE_DEFAULT_MODE, &error) != 0) return false;
    g_parts = sample_parts();
    g_parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, k_x, k_y));
    mapbuild_data_set set;
    gvm_mdb_grid_parcel_rect(g_parcel, &set.min_x, &set.min_y, &set.max_x, &set.max_y);
    set.records = mapbuild_model_entry_bytes(e);
    set.record_count = 1;
    g_entries = mapbuild_data_set_bytes(set);
    if (fuzz_map::open(g_folder, 8u << 20) != 0 || gvm_3d_open_model_file(0, 0) != 0) return false;
    std::atexit([] {
        gvm_mdb_release_buffer();
        std::filesystem::remove_all(g_folder);
    });
    // A surfaceless OpenGL ES 2 context of the entry library beside the target.
    void* library = dlopen((program_folder() + "/libgvmgles.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto enable = library ? reinterpret_cast<gvm_pxl_enable_fn>(dlsym(library, "pxl_enable")) : nullptr;
    if (!enable) return false;
    const size_t bytes = gvm_3d_device_block_size();
    g_device = std::make_unique<uint64_t[]>(bytes / 8 + 1);
    std::memset(g_device.get(), 0, bytes);
    auto* d = reinterpret_cast<gvm_gl_device*>(g_device.get());
    d->header.param_a = 2;
    d->header.param_b = 32;
    d->header.frame_width = 96;
    d->header.frame_height = 64;
    enable(d);
    g_ctx.gl_device = d;
    gvm_geo_fx_bind_unit_factor(&k_unit);
    if (!d->header.init || gvm_3d_scene_init(&g_ctx) != 0) {
        g_device.reset();
        return false;
    }
    // Registered after the library made its context, so the scene goes
    // before the library's own clean-up at exit.
    std::atexit([] {
        if (g_device) gvm_3d_scene_release(&g_ctx);
    });
    gvm_3d_scene_options o{GVM_3D_READBACK_RGBA, 1, 10000, 6};
    gvm_3d_set_scene_options(&g_ctx, &o, GVM_3D_OPT_READBACK_FORMAT | GVM_3D_OPT_LINEAR_FILTER);
    return true;
}

gvm_scene_view view() {
    gvm_scene_view v{};
    v.projection = 2;
    v.field_of_view = 40;
    v.focal = -100;
    v.camera_height = -150;
    v.far_value = -900;
    v.tilt = 45;
    v.ground_v = 150;
    v.centre_x = k_x;
    v.centre_y = k_y;
    v.scale = 1500;
    v.units_x = 35.0f;
    v.units_y = 32.4f;
    v.metres_x = v.metres_y = 1.0f;
    v.visible = {k_x - 20000, k_y - 20000, k_x + 20000, k_y + 20000};
    return v;
}

// Splits the input into three parts by its first two bytes.
void split(const uint8_t* data, size_t size, std::vector<uint8_t> parts[3]) {
    const size_t a = size > 2 ? data[0] % (size - 1) : 0, b = size > 2 ? data[1] % (size - 1) : 0;
    const size_t lo = std::min(a, b) + 2, hi = std::max(a, b) + 2;
    parts[0].assign(data + 2, data + std::min(lo, size));
    parts[1].assign(data + std::min(lo, size), data + std::min(hi, size));
    parts[2].assign(data + std::min(hi, size), data + size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready) {
        // Without the map, the model files or an OpenGL ES context nothing
        // would be exercised: stop rather than run empty.
        std::fprintf(stderr, "fuzz_model_data: cannot set up the map, the model files or the OpenGL ES context\n");
        std::abort();
    }
    if (size < 3) return 0;
    std::vector<uint8_t> parts[3];
    split(data, size, parts);
    gvm_mdb_state* s = gvm_mdb_current_state();
    const int32_t kinds[3] = {GVM_KIND_MODEL_DATA1, GVM_KIND_MODEL_PARTS, GVM_KIND_MODEL_INDEX};
    const uint32_t ids[3] = {k_geometry, k_texture, g_parcel};
    const std::vector<uint8_t>* samples[3] = {&g_geometry, &g_parts, &g_entries};
    bool held[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (parts[i].empty()) continue;
        const std::vector<uint8_t> set = fuzz_map::data_set(kinds[i], *samples[i], parts[i].data(), parts[i].size());
        if (!set.empty()) held[i] = fuzz_map::hold(s, ids[i], kinds[i], set);
    }
    const gvm_scene_view v = view();
    gvm_3d_draw_scene(&g_ctx, &v);
    std::vector<uint16_t> screen(96 * 64, 0xFFFF);
    std::vector<uint8_t> buffer(96 * 64 * 4);
    gvm_3d_composite_target t{};
    t.format = 2;
    t.width = 96;
    t.height = 64;
    t.reference_x = 47;
    t.reference_y = 32;
    t.window[2] = 95;
    t.window[3] = 63;
    t.pixels = screen.data();
    gvm_3d_compose_scene(&g_ctx, &t, buffer.size(), buffer.data());
    for (int i = 0; i < 3; ++i) {
        if (!held[i]) continue;
        gvm_mdb_cache_release(s, ids[i], kinds[i]);
        if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, ids[i], kinds[i])) gvm_mdb_cache_give_up(s, e);
    }
    return 0;
}
