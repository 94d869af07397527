// The OpenGL ES base: a cold load of the entry library with its context, a
// 16.16 matrix product, the 800 x 480 read-back in RGBA and RGB565, and a
// frame of the test box on OpenGL ES 2 (clear, draw, read back).  Run in a
// release build, with LP_NUM_THREADS=2 and with the default.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/records/gl_device.h"
#include "engine/render/3d/matrices.h"

namespace {

// Times a fixed-point matrix product, pixel read-back and a small drawn frame. The GL calls go
// through function pointers in a device record that a library loaded at run time fills in. The
// read-back and frame benchmarks get their device from a helper that keeps one per colour depth,
// so the first to ask for a depth pays for its creation outside its own timed loop. They call init
// again before any GL work, and skip with an error when no device is returned.
constexpr int k_w = 800, k_h = 480;
constexpr uint32_t k_color_buffer_bit = 0x4000, k_depth_buffer_bit = 0x0100;
constexpr uint32_t k_rgba = 0x1908, k_rgb = 0x1907, k_unsigned_byte = 0x1401, k_565 = 0x8363;
constexpr uint32_t k_fixed = 0x140C, k_triangle_strip = 0x0005;
constexpr uint32_t k_vertex_shader = 0x8B31, k_fragment_shader = 0x8B30;

std::string program_folder() {
    char path[4096] = {};
    // readlink adds no terminator, so the string takes its length from the result; on failure the
    // folder is empty.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string p(path, n > 0 ? static_cast<size_t>(n) : 0);
    return p.substr(0, p.rfind('/'));
}

void* library() {
    // The static makes this one load attempt per process, and a null handle is kept too. RTLD_NOW
    // resolves the symbols here, not during a timed call.
    static void* h = dlopen((program_folder() + "/libgvmgles.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return h;
}

gvm_gl_device* device(int bits) {
    static std::unique_ptr<gvm_gl_device> made[2];
    // Slot 0 serves 16 bits and slot 1 any other depth; the statics own the records, so callers
    // must not free them.
    std::unique_ptr<gvm_gl_device>& d = made[bits == 16 ? 0 : 1];
    if (d) return d->header.init ? d.get() : nullptr;
    // Started before library(), so the first device's figure includes loading the library, while a
    // second depth finds it already loaded.
    const auto start = std::chrono::steady_clock::now();
    d = std::make_unique<gvm_gl_device>();
    // With the record zeroed, a null init after pxl_enable means that the table was not filled.
    std::memset(d.get(), 0, sizeof *d);
    d->header.param_a = 2;
    d->header.param_b = static_cast<uint8_t>(bits);
    d->header.frame_width = k_w;
    d->header.frame_height = k_h;
    const auto enable = library() ? reinterpret_cast<gvm_pxl_enable_fn>(dlsym(library(), "pxl_enable")) : nullptr;
    if (enable) enable(d.get());
    if (d->header.init == nullptr || d->header.init(d.get()) != 0) return nullptr;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("load with an OpenGL ES 2 context (%d bits): %.1f ms\n", bits, ms);
    return d.get();
}

void BM_MatrixProduct(benchmark::State& state) {
    gvm_fx_mat4 a{}, b{};
    // Entries run from -65536 to 65535, in 16.16 from -1.0 to just under 1.0: for i = 1, a gets
    // 7919 - 65536 = -57617, about -0.88.
    for (int i = 0; i < 16; ++i) a.m[i] = (i * 7919) % 131072 - 65536, b.m[i] = (i * 104729) % 131072 - 65536;
    for (auto _ : state) {
        gvm_fx_mat4 m = a;
        gvm_3d_mat_mul(b, &m);
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_MatrixProduct);

// bytes must match format and type, as it alone sizes the buffer: 800 x 480 x 4 = 1,536,000 for
// RGBA, half that for RGB565.
void read_back(benchmark::State& state, int bits, uint32_t format, uint32_t type, size_t bytes) {
    gvm_gl_device* d = device(bits);
    if (d == nullptr) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    d->header.init(d);
    std::vector<uint8_t> px(static_cast<size_t>(k_w) * k_h * bytes);
    for (auto _ : state) {
        d->header.gl_clear(d, k_color_buffer_bit);
        d->header.gl_read_pixels(d, 0, 0, k_w, k_h, format, type, px.data());
        benchmark::DoNotOptimize(px.data());
    }
}
void BM_ReadBackRgba(benchmark::State& state) { read_back(state, 32, k_rgba, k_unsigned_byte, 4); }
void BM_ReadBackRgb565(benchmark::State& state) { read_back(state, 16, k_rgb, k_565, 2); }
BENCHMARK(BM_ReadBackRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBackRgb565)->Unit(benchmark::kMillisecond);

uint32_t shader(gvm_gl_device* d, uint32_t kind, const char* source) {
    const uint32_t s = d->header.gl_create_shader(d, kind);
    d->header.gl_shader_source(d, s, 1, &source, nullptr);
    d->header.gl_compile_shader(d, s);
    return s;
}

void BM_TestBoxFrame(benchmark::State& state) {
    gvm_gl_device* d = device(32);
    if (d == nullptr) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    gvm_gl_device_header& h = d->header;
    h.init(d);
    // Static because the factor is bound by address; the last line of the function unbinds it.
    static const float unit = GVM_3D_FX_UNIT;
    gvm_geo_fx_bind_unit_factor(&unit);
    const uint32_t program = h.gl_create_program(d);
    h.gl_attach_shader(
        d, program,
        shader(d, k_vertex_shader, "attribute vec4 pos; uniform mat4 mvp; void main() { gl_Position = mvp * pos; }"));
    h.gl_attach_shader(d, program,
                       shader(d, k_fragment_shader,
                              "precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }"));
    h.gl_link_program(d, program);
    h.gl_use_program(d, program);
    gvm_fx_mat4 mvp{};
    gvm_3d_mat_identity(&mvp);
    gvm_3d_mat_perspective(&mvp, 90.0f, 1.0f, 20.0f, 5000.0f);
    // Multiplying before dividing keeps the fraction: 800 * 65536 / 480 = 109226, about 1.667,
    // where 800 / 480 alone would give 1.
    gvm_3d_mat_scale({65536, k_w * 65536 / k_h, 65536}, &mvp);
    // From 400 units away, a 90 degree field spans 800 units at the origin, one per pixel across
    // the width.
    gvm_3d_mat_look_at(&mvp, 0, 0, (k_w / 2) * 65536, 0, 0, 0, 0, 65536, 0);
    gvm_3d_mat_rotate(30.0f, 65536, 65536, 0, &mvp);
    float f[16];
    gvm_3d_mat_to_float(mvp, f);
    h.gl_uniform_matrix4fv(d, h.gl_get_uniform_location(d, program, "mvp"), 1, 0, f);
    h.gl_uniform4f(d, h.gl_get_uniform_location(d, program, "colour"), 0, 0, 1, 1);
    static const int32_t face[12] = {-200 * 65536, -120 * 65536, 0, 200 * 65536, -120 * 65536, 0,
                                     -200 * 65536, 120 * 65536,  0, 200 * 65536, 120 * 65536,  0};
    const auto pos = static_cast<uint32_t>(h.gl_get_attrib_location(d, program, "pos"));
    h.gl_enable_vertex_attrib_array(d, pos);
    // GL converts the 16.16 values itself, so 200 * 65536 reaches the shader as 200.0. It reads
    // face at draw time, so the array must outlive the loop.
    h.gl_vertex_attrib_pointer(d, pos, 3, k_fixed, 0, 0, face);
    h.gl_viewport(d, 0, 0, k_w, k_h);
    std::vector<uint8_t> px(static_cast<size_t>(k_w) * k_h * 4);
    for (auto _ : state) {
        h.gl_clear(d, k_color_buffer_bit | k_depth_buffer_bit);
        h.gl_draw_arrays(d, k_triangle_strip, 0, 4);
        h.finish(d);
        h.gl_read_pixels(d, 0, 0, k_w, k_h, k_rgba, k_unsigned_byte, px.data());
        benchmark::DoNotOptimize(px.data());
    }
    h.gl_disable_vertex_attrib_array(d, pos);
    // The device outlives this benchmark, so its state is undone; a program still in use would
    // only be marked for deletion.
    h.gl_use_program(d, 0);
    h.gl_delete_program(d, program);
    gvm_geo_fx_bind_unit_factor(nullptr);
}
BENCHMARK(BM_TestBoxFrame)->Unit(benchmark::kMillisecond);

}  // namespace
