// The 3D scene over the demo city's buildings on an 800 x 480 frame, in
// perspective at the 3D scales 450 to 2700 (tilt 67, the kit's camera),
// with the model list full (100 models): per frame the model query, the
// model loads (cached sets), the whole scene (query, classification,
// loads, textures, drawing), the read-back and the blend, on OpenGL ES 2
// (RGBA read-back) and ES 1 (RGB565 on a 5/6/5 frame); the first frame of
// a fresh scene (textures made, sets loaded) apart.  Run in a release
// build, with LP_NUM_THREADS=2 and with the default.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "engine/base/geometry/fixed_point3d.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/gl_device.h"
#include "engine/mapdb/map_keys.h"
#include "engine/render/3d/matrices.h"
#include "engine/render/3d/scene_state.h"
#include "engine/render/view/view_state.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/models/city_models.h"

namespace {

constexpr int k_w = 800, k_h = 480;
const float k_unit = GVM_3D_FX_UNIT;

std::string program_folder() {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string p(path, n > 0 ? static_cast<size_t>(n) : 0);
    return p.substr(0, p.rfind('/'));
}

// The city's models over the demo map, and a scene on a device of the entry
// library, for the length of one benchmark.
class city_scene {
  public:
    explicit city_scene(int es) : map_(mapbuild_demo_model(), "bench_scene_3d", size_t{16} << 20) {
        // llvmpipe frees and allocates large blocks on every state change.
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        std::string error;
        if (!map_.ok() ||
            mapbuild_write_model_files(mapbuild_city_models(), map_.folder(), GVM_MDB_SCRAMBLE_DEFAULT_MODE, &error) !=
                0 ||
            gvm_3d_open_model_file(0, 0) != 0)
            return;
        void* library = dlopen((program_folder() + "/libgvmgles.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto enable = library ? reinterpret_cast<gvm_pxl_enable_fn>(dlsym(library, "pxl_enable")) : nullptr;
        if (!enable) return;
        const size_t bytes = gvm_3d_device_block_size();
        block_ = std::make_unique<uint64_t[]>(bytes / 8 + 1);
        std::memset(block_.get(), 0, bytes);
        gvm_gl_device* d = device();
        d->header.param_a = static_cast<uint32_t>(es);
        d->header.param_b = es == 1 ? 16 : 32;
        d->header.frame_width = k_w;
        d->header.frame_height = k_h;
        enable(d);
        ctx_.gl_device = d;
        gvm_geo_fx_bind_unit_factor(&k_unit);
        ok_ = d->header.init && gvm_3d_scene_init(&ctx_) == 0;
        gvm_3d_scene_options o{static_cast<uint8_t>(es == 1 ? GVM_3D_READBACK_RGB565 : GVM_3D_READBACK_RGBA), 1, 2700,
                               6};
        gvm_3d_set_scene_options(&ctx_, &o,
                                 GVM_3D_OPT_READBACK_FORMAT | GVM_3D_OPT_LINEAR_FILTER | GVM_3D_OPT_LARGEST_SCALE);
        screen_.assign(static_cast<size_t>(k_w) * k_h, 0x7BEF);
        buffer_.resize(static_cast<size_t>(k_w) * k_h * 4);
    }
    ~city_scene() {
        if (ok_) gvm_3d_scene_release(&ctx_);
        gvm_geo_fx_bind_unit_factor(nullptr);
    }
    bool ok() const { return ok_; }
    gvm_gl_device* device() { return reinterpret_cast<gvm_gl_device*>(block_.get()); }
    gvm_app_context* ctx() { return &ctx_; }

    // The kit's camera at a 3D scale: the map centre 300 m south of the
    // city's centre, looking north.
    static gvm_scene_view view(int32_t scale) {
        const float mpp = static_cast<float>(scale) * 0.0001422f;
        const mapbuild_xy c = mapbuild_city_km(0, -0.3), one = mapbuild_city_km(0.001, -0.299);
        gvm_scene_view v{};
        v.projection = 2;
        v.field_of_view = 40;
        v.focal = -780;
        v.camera_height = -1000;
        v.far_value = -9000;
        v.tilt = 67;
        v.ground_v = 1750;
        v.centre_x = c.x;
        v.centre_y = c.y;
        v.scale = scale;
        v.units_x = static_cast<float>(one.x - c.x) * mpp;
        v.units_y = static_cast<float>(one.y - c.y) * mpp;
        v.metres_x = v.metres_y = mpp;
        const auto half = static_cast<int32_t>(v.units_x * 1200), ahead = static_cast<int32_t>(v.units_y * 9000);
        v.visible = {c.x - half, c.y - static_cast<int32_t>(v.units_y * 200), c.x + half, c.y + ahead};
        return v;
    }
    int draw(const gvm_scene_view& v) { return gvm_3d_draw_scene(&ctx_, &v); }
    int32_t compose() {
        gvm_3d_composite_target t{};
        t.format = 2;
        t.width = k_w;
        t.height = k_h;
        t.reference_x = k_w / 2;
        t.reference_y = 330;
        t.window[2] = k_w - 1;
        t.window[3] = k_h - 1;
        t.pixels = screen_.data();
        return gvm_3d_compose_scene(&ctx_, &t, buffer_.size(), buffer_.data());
    }

  private:
    bench_map_set map_;
    std::unique_ptr<uint64_t[]> block_;
    gvm_app_context ctx_{};
    bool ok_ = false;
    std::vector<uint16_t> screen_;
    std::vector<uint8_t> buffer_;
};

void counters(benchmark::State& state, const gvm_3d_frame_stats& s, double frames) {
    state.counters["listed"] = s.listed;
    state.counters["drawn"] = s.drawn;
    state.counters["draw_calls"] = s.draw_calls;
    state.counters["readback_ms"] = benchmark::Counter(static_cast<double>(s.readback_us) / 1000.0);
    state.counters["blend_ms"] = benchmark::Counter(static_cast<double>(s.blend_us) / 1000.0);
    (void)frames;
}

// A whole frame: the scene (query, loads, textures, drawing), then the
// read-back and the blend.
void BM_SceneFrame(benchmark::State& state) {
    city_scene scene(static_cast<int>(state.range(0)));
    if (!scene.ok()) return state.SkipWithError("no OpenGL ES context or model data");
    const gvm_scene_view v = city_scene::view(static_cast<int32_t>(state.range(1)));
    const auto t0 = std::chrono::steady_clock::now();
    scene.draw(v);
    scene.compose();
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    double scene_ms = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        scene.draw(v);
        scene_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
        benchmark::DoNotOptimize(scene.compose());
    }
    state.counters["scene_ms"] = benchmark::Counter(scene_ms, benchmark::Counter::kAvgIterations);
    counters(state, *gvm_3d_scene_stats(scene.ctx()), 1);
}

// The model query of a frame alone, and the loads of its listed models
// (sets cached).
void BM_SceneQueryAndLoads(benchmark::State& state) {
    city_scene scene(2);
    if (!scene.ok()) return state.SkipWithError("no OpenGL ES context or model data");
    const gvm_scene_view v = city_scene::view(static_cast<int32_t>(state.range(0)));
    scene.draw(v);
    const gvm_point ring[5] = {{v.visible.left, v.visible.top},
                               {v.visible.right, v.visible.top},
                               {v.visible.right, v.visible.bottom},
                               {v.visible.left, v.visible.bottom},
                               {v.visible.left, v.visible.top}};
    std::vector<gvm_3d_model_entry> list(GVM_3D_MODEL_LIST_SIZE);
    double query_ms = 0, load_ms = 0;
    for (auto _ : state) {
        int32_t n = GVM_3D_MODEL_LIST_SIZE;
        auto t = std::chrono::steady_clock::now();
        gvm_3d_query_models(5, ring, -1, &n, list.data());
        query_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
        t = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < n; ++i) {
            gvm_3d_loaded_model m{};
            if (gvm_3d_load_model(&list[static_cast<size_t>(i)], &m) == 0) gvm_3d_release_model(&m);
        }
        load_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    }
    state.counters["query_ms"] = benchmark::Counter(query_ms, benchmark::Counter::kAvgIterations);
    state.counters["load_ms"] = benchmark::Counter(load_ms, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_SceneFrame)
    ->ArgNames({"es", "scale"})
    ->ArgsProduct({{2, 1}, {450, 850, 1500, 2700}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SceneQueryAndLoads)->ArgName("scale")->Arg(450)->Arg(2700)->Unit(benchmark::kMillisecond)->UseRealTime();
