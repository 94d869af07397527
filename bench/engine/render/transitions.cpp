// The screen transitions on an 800 x 480 screen: one step of each software
// effect (a copy or a blend of the screen, and its presentation: a copy
// into a window picture), and a frame of the rotating box on OpenGL ES 1 and 2
// (six 512 x 256 textured faces drawn and read back), with the whole box
// of 20 keyframes at 20 frames a second on the real clock.  Nothing here
// starts the platform, whose headless clock would be virtual.  Run in a
// release build, with LP_NUM_THREADS=2 and with the default.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/map_set.h"
#include "engine/base/app_context.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/gl_device.h"
#include "engine/render/3d/box_transition.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/3d/scene_api.h"
#include "engine/render/3d/transitions.h"
#include "engine/render/render_hooks.h"
#include "tools/configbuild/lib/config3d_builder.h"

namespace {

constexpr int k_w = 800, k_h = 480, k_slot = 2, k_steps = 20;
const float k_unit = GVM_3D_FX_UNIT;

// The software side: the screen's surfaces, the capture buffers and the
// kit's configuration with 20-step tables.  A presentation copies the screen
// into a window picture of its size, as the headless window does (the
// platform is not started: its headless clock is virtual, and the box's
// pacing below wants the real one).
std::vector<uint16_t> g_window(static_cast<size_t>(k_w) * k_h);

class software_screen {
  public:
    software_screen() {
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_w, k_h, nullptr);
        gvm_gdi_create_surfaces(k_w, k_h);
        ctx_.screen_width = k_w;
        ctx_.screen_height = k_h;
        ctx_.display_slot = k_slot;
        ctx_.settings = &settings_;
        settings_.transition_effects = 1;
        gvm_sys_set_app_context(&ctx_);
        gvm_3d_module& st = gvm_3d_state();
        st.ctx = &ctx_;
        st.ready = 1;
        st.capture_size = static_cast<size_t>(k_w) * k_h * 2;
        st.capture_a = static_cast<uint16_t*>(std::malloc(st.capture_size));
        st.capture_b = static_cast<uint16_t*>(std::malloc(st.capture_size));
        const std::vector<uint8_t> bytes = configbuild_3d_bytes(configbuild_3d_kit());
        ok_ = gvm_gdi_get_surface_pixels(k_slot) != nullptr &&
              gvm_3d_config_parse(bytes.data(), bytes.size(), &st.config) == gvm_3d_config_status::ok;
        gvm_md_ui_hooks hooks;
        hooks.present_frame = [](int slot, int) {
            const uint16_t* px = gvm_gdi_get_surface_pixels(slot);
            std::memcpy(g_window.data(), px, g_window.size() * 2);
            benchmark::DoNotOptimize(g_window.data());
        };
        gvm_md_set_ui_hooks(hooks);
    }
    ~software_screen() {
        gvm_3d_module& st = gvm_3d_state();
        std::free(st.capture_a);
        std::free(st.capture_b);
        gvm_3d_config_release(&st.config);
        st = gvm_3d_module{};
        gvm_md_set_ui_hooks({});
        gvm_sys_set_app_context(nullptr);
        gvm_gdi_free_surfaces();
    }
    bool ok() const { return ok_; }
    static void paint(uint16_t seed) {
        uint16_t* px = gvm_gdi_get_surface_pixels(k_slot);
        for (int i = 0; i < k_w * k_h; ++i) px[i] = static_cast<uint16_t>(i * 31 + seed);
    }

  private:
    bool ok_ = false;
    gvm_app_context ctx_{};
    gvm_settings settings_{};
};

// One transition of the kind per iteration; the time per presented step.
void BM_SoftwareStep(benchmark::State& state) {
    software_screen screen;
    if (!screen.ok()) {
        state.SkipWithError("no screen surfaces");
        return;
    }
    const int kind = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        software_screen::paint(1);
        gvm_3d_request_transition(kind);
        software_screen::paint(2);
        state.ResumeTiming();
        gvm_3d_run_transition();
    }
    state.counters["step"] = benchmark::Counter(static_cast<double>(state.iterations()) * k_steps,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoftwareStep)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The box on a device of the entry library, set up as the scene does it,
// with an engine pool for the face list.
std::string program_folder() {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string p(path, n > 0 ? static_cast<size_t>(n) : 0);
    return p.substr(0, p.rfind('/'));
}

class box_device {
  public:
    explicit box_device(int es) : map_(mapbuild_demo_model(), "gvm-bench-box", size_t{1} << 20) {
        static void* library = dlopen((program_folder() + "/libgvmgles.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto enable = library ? reinterpret_cast<gvm_pxl_enable_fn>(dlsym(library, "pxl_enable")) : nullptr;
        block_.resize(gvm_3d_device_block_size() / 8 + 1);
        auto* d = reinterpret_cast<gvm_gl_device*>(block_.data());
        d->header.param_a = static_cast<uint32_t>(es);
        d->header.param_b = 32;
        d->header.frame_width = k_w;
        d->header.frame_height = k_h;
        window_ = {nullptr,
                   [](void*, int, int, int, int, const uint16_t* px, size_t) { benchmark::DoNotOptimize(px); }};
        d->header.window = &window_;
        ctx_.screen_width = k_w;
        ctx_.screen_height = k_h;
        ctx_.gl_device = d;
        if (enable) enable(d);
        gvm_geo_fx_bind_unit_factor(&k_unit);
        ok_ = map_.ok() && d->header.init != nullptr && gvm_3d_scene_init(&ctx_) == 0;
        for (auto& t : textures_) t.assign(512 * 256, 0x5AA5);
        for (int i = 0; i < 6; ++i)
            entries_[i] = {static_cast<uint8_t>(i), GVM_3D_PIXELS_565, 0, 512, 256, textures_[i].data()};
        keys_ = configbuild_3d_kit().keyframes[2];
    }
    ~box_device() {
        if (ok_) gvm_3d_scene_release(&ctx_);
        gvm_geo_fx_bind_unit_factor(nullptr);
    }
    bool ok() const { return ok_; }
    // 20 keyframes of the kit's third set at the frame rate.
    int32_t play(uint16_t fps) {
        gvm_3d_keyframe k[20];
        for (size_t i = 0; i < 20; ++i)
            k[i] = {{keys_[i][0], keys_[i][1], keys_[i][2]}, {keys_[i][3], keys_[i][4], keys_[i][5]}, {1, 1, 1}};
        const gvm_3d_animation animation{20, fps, k};
        return gvm_3d_animate_box(&ctx_, k_w | (k_h << 16), 800, 0, entries_, 6, &animation);
    }

  private:
    bench_map_set map_;
    std::vector<uint64_t> block_;
    gvm_gl_window window_{};
    gvm_app_context ctx_{};
    bool ok_ = false;
    std::vector<uint16_t> textures_[6];
    gvm_3d_texture_entry entries_[6]{};
    std::vector<std::array<float, 6>> keys_;
};

// Frames as fast as they go (a period of 1 ms never sleeps after a frame
// that took longer): the time per frame, the six texture uploads included.
void BM_BoxFrame(benchmark::State& state) {
    box_device box(static_cast<int>(state.range(0)));
    if (!box.ok()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    box.play(1000);  // the driver compiles its programs for the first frames
    for (auto _ : state) {
        if (box.play(1000) != 0) state.SkipWithError("a GL error stopped the frames");
    }
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 20,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoxFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole box as the configuration paces it: 20 keyframes at 20 frames a
// second should last one second.
void BM_BoxTransition(benchmark::State& state) {
    box_device box(static_cast<int>(state.range(0)));
    if (!box.ok()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    box.play(1000);
    for (auto _ : state) box.play(20);
}
BENCHMARK(BM_BoxTransition)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
