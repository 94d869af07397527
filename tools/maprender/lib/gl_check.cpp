/*
 * Starts the 3D side on a headless platform layer, reports how long that took and what device came
 * out of it, then draws one test rectangle on two devices of its own and writes what it reads back
 * as PNG files. The drawing function works on a device that is already current and picks
 * matrix-stack or shader calls from the device's GL level. The check hands its own context to the
 * engine as a global pointer, so the platform and the filled context come before the 3D start, and
 * teardown runs in the opposite direction. A 3D side that is not ready skips the boxes but still
 * passes through the log and the teardown.
 */
#include "tools/maprender/lib/gl_check.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/gl_device.h"
#include "engine/render/3d/matrices.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/view/view_state.h"
#include "platform/platform.h"
#include "tools/maprender/lib/maprender.h"

namespace {

constexpr int k_w = 800, k_h = 480;
constexpr uint32_t k_color_buffer_bit = 0x4000, k_depth_buffer_bit = 0x0100;
constexpr uint32_t k_rgba = 0x1908, k_unsigned_byte = 0x1401, k_fixed = 0x140C, k_triangle_strip = 0x0005;
constexpr uint32_t k_projection = 0x1701, k_modelview = 0x1700, k_vertex_array = 0x8074;
constexpr uint32_t k_vertex_shader = 0x8B31, k_fragment_shader = 0x8B30;
constexpr uint32_t k_scales_3d[13] = {450,   850,   1500,  2700,   4800,   8500,  15200,
                                      27000, 48000, 85500, 152200, 271000, 482400};
// Kept at namespace scope because its address is what gets bound, and the binding can outlast the
// drawing function that made it.
const float k_unit = GVM_3D_FX_UNIT;

// Corners in 16.16 fixed point, in strip order: lower left, lower right, upper left, upper right.
// The two triangles share the middle pair, so swapping the last two corners would fold the
// rectangle into a bow tie.
const int32_t k_face[12] = {-200 * 65536, -120 * 65536, 0, 200 * 65536, -120 * 65536, 0,
                            -200 * 65536, 120 * 65536,  0, 200 * 65536, 120 * 65536,  0};

// readlink adds no terminator, so the string is built from the returned length. On failure the
// length is taken as 0, no slash is found, and the result is an empty string.
std::string program_folder() {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string p(path, n > 0 ? static_cast<size_t>(n) : 0);
    return p.substr(0, p.rfind('/'));
}

// The null length array makes GL read the source up to its terminating zero. The compile status is
// not asked for here: a program built from a shader that did not compile does not link, and using
// it raises a GL error.
uint32_t shader(gvm_gl_device* d, uint32_t kind, const char* source) {
    const uint32_t s = d->header.gl_create_shader(d, kind);
    d->header.gl_shader_source(d, s, 1, &source, nullptr);
    d->header.gl_compile_shader(d, s);
    return s;
}

// Turns each slot index into its position in the header and adds 1 where the pointer there is not
// null.
int filled_slots(const gvm_gl_device_header& h) {
    int n = 0;
    for (size_t i = 0; i < GVM_GL_SLOT_COUNT; ++i) n += *gvm_gl_slot_at(h, gvm_gl_slot_position(i)) != nullptr;
    return n;
}

}  // namespace

bool maprender_draw_test_box(gvm_gl_device* d) {
    gvm_gl_device_header& h = d->header;
    if (!h.gl_clear || !h.gl_viewport || !h.gl_draw_arrays || !h.gl_get_error) return false;
    gvm_geo_fx_bind_unit_factor(&k_unit);
    gvm_fx_mat4 p{}, v{}, m{};
    gvm_3d_mat_identity(&p);
    // A field of view of 90 degrees with aspect 1 reaches 400 units to each side at distance 400.
    // The scale then multiplies y by 800/480, so the vertical reach becomes 240 units and the
    // picture is not stretched on the wide frame.
    gvm_3d_mat_perspective(&p, 90.0f, 1.0f, 20.0f, 5000.0f);
    gvm_3d_mat_scale({65536, k_w * 65536 / k_h, 65536}, &p);
    gvm_3d_mat_identity(&v);
    // The eye sits at z = 400, half the frame width, so before the turn one unit on the plane z =
    // 0 covers one pixel.
    gvm_3d_mat_look_at(&v, 0, 0, (k_w / 2) * 65536, 0, 0, 0, 0, 65536, 0);
    gvm_3d_mat_identity(&m);
    gvm_3d_mat_rotate(30.0f, 65536, 65536, 0, &m);
    h.gl_viewport(d, 0, 0, k_w, k_h);
    // Below the ES 2 level the matrices go through GL's matrix stacks; from there on a small
    // shader program does the same work.
    if (h.gl_level < GVM_GL_LEVEL_ES2) {
        if (!h.gl_clear_colorx || !h.gl_matrix_mode || !h.gl_load_identity || !h.gl_mult_matrixx || !h.gl_color4x ||
            !h.gl_enable_client_state || !h.gl_vertex_pointer || !h.gl_disable_client_state) {
            return false;
        }
        h.gl_clear_colorx(d, 65536, 65536, 65536, 65536);
        h.gl_clear(d, k_color_buffer_bit | k_depth_buffer_bit);
        gvm_fx_mat4 vm = v;
        // The multiplication puts the new matrix on the right of the target, giving view times
        // model. A vertex is therefore turned first and moved into camera space afterwards; the
        // other order would swing the camera's offset too.
        gvm_3d_mat_mul(m, &vm);
        h.gl_matrix_mode(d, k_projection);
        h.gl_load_identity(d);
        h.gl_mult_matrixx(d, p.m);
        h.gl_matrix_mode(d, k_modelview);
        h.gl_load_identity(d);
        h.gl_mult_matrixx(d, vm.m);
        h.gl_color4x(d, 0, 0, 65536, 65536);
        h.gl_enable_client_state(d, k_vertex_array);
        // Stride 0 means tightly packed corners. GL reads this client memory at the draw call, so
        // the array has to be valid until then.
        h.gl_vertex_pointer(d, 3, k_fixed, 0, k_face);
        h.gl_draw_arrays(d, k_triangle_strip, 0, 4);
        h.gl_disable_client_state(d, k_vertex_array);
    } else {
        if (!h.gl_clear_color || !h.gl_create_program || !h.gl_create_shader || !h.gl_use_program) return false;
        h.gl_clear_color(d, 1, 1, 1, 1);
        h.gl_clear(d, k_color_buffer_bit | k_depth_buffer_bit);
        const uint32_t vs = shader(d, k_vertex_shader,
                                   "attribute vec4 pos; uniform mat4 mvp; void main() { gl_Position = mvp * pos; }");
        const uint32_t fs =
            shader(d, k_fragment_shader,
                   "precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }");
        const uint32_t program = h.gl_create_program(d);
        h.gl_attach_shader(d, program, vs);
        h.gl_attach_shader(d, program, fs);
        h.gl_link_program(d, program);
        h.gl_use_program(d, program);
        gvm_fx_mat4 mvp = p;
        // The shader has one matrix, so projection, view and model are folded into it in that
        // order, each multiplied on from the right.
        gvm_3d_mat_mul(v, &mvp);
        gvm_3d_mat_mul(m, &mvp);
        float f[16];
        // The shader's uniforms are floats, so the fixed-point product is converted here; the
        // corners stay fixed point and GL converts them itself.
        gvm_3d_mat_to_float(mvp, f);
        // Uniforms go to the program in use, which is why gl_use_program comes first. ES 2 accepts
        // no transposing here, so that argument stays 0.
        h.gl_uniform_matrix4fv(d, h.gl_get_uniform_location(d, program, "mvp"), 1, 0, f);
        h.gl_uniform4f(d, h.gl_get_uniform_location(d, program, "colour"), 0, 0, 1, 1);
        const auto pos = static_cast<uint32_t>(h.gl_get_attrib_location(d, program, "pos"));
        h.gl_enable_vertex_attrib_array(d, pos);
        // Three components feed a vec4: GL fills in w as 1, which the matrix needs for its
        // translation part. Values are not normalised, so 65536 arrives as 1.0.
        h.gl_vertex_attrib_pointer(d, pos, 3, k_fixed, 0, 0, k_face);
        h.gl_draw_arrays(d, k_triangle_strip, 0, 4);
        h.gl_disable_vertex_attrib_array(d, pos);
        // A program still in use would merely be marked for deletion, so it is unbound first.
        // Deleting the program also detaches the shaders, and they can then go at once.
        h.gl_use_program(d, 0);
        h.gl_delete_program(d, program);
        h.gl_delete_shader(d, vs);
        h.gl_delete_shader(d, fs);
    }
    // GL holds an error until it is asked for, so this one query covers the calls above.
    const bool ok = h.gl_get_error(d) == 0;
    // The factor stays bound while the 3D side is up; otherwise the binding is cleared.
    gvm_geo_fx_bind_unit_factor(gvm_3d_is_ready() ? &k_unit : nullptr);
    return ok;
}

int maprender_gl_check(const std::string& kit, const std::string& out, std::string* log, std::string* error) {
    // The process id in the name keeps runs going on at the same time out of each other's folder.
    const std::filesystem::path run =
        std::filesystem::temp_directory_path() / ("gvm-gl-check-" + std::to_string(::getpid()));
    std::filesystem::create_directories(run);
    plat_config c;
    c.backend = "headless";
    c.data_dir = kit;
    c.program_dir = program_folder();
    c.runtime_dir = run.string();
    c.frame_dir = run.string();
    if (plat_init(&c) != 0) {
        *error = "the platform layer did not start";
        return -1;
    }
    auto ctx = std::make_unique<gvm_app_context>();
    auto settings = std::make_unique<gvm_settings>();
    // Allocated as 64-bit words for 8-byte alignment; make_unique also zeroes them.
    auto view = std::make_unique<uint64_t[]>(GVM_MD_STATE_SIZE / 8);
    std::strcpy(ctx->data_folder, "\\Storage Card");
    ctx->screen_width = k_w;
    ctx->screen_height = k_h;
    ctx->settings = settings.get();
    ctx->view_state = view.get();
    std::copy(std::begin(k_scales_3d), std::end(k_scales_3d), ctx->scale_table_3d);
    // Switched on before the start and read again for the report, so the log shows whether the 3D
    // start left it on.
    settings->transition_effects = 1;
    gvm_sys_set_app_context(ctx.get());
    gvm_md_init_state(ctx.get());

    const auto start = std::chrono::steady_clock::now();
    gvm_3d_init(ctx.get());
    const double load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto* device = static_cast<gvm_gl_device*>(ctx->gl_device);
    char line[512];
    char versions[256] = "no context";
    plat_library* lib = plat_load_library("gvmgles.dll");
    const auto describe = lib ? reinterpret_cast<void (*)(const gvm_gl_device*, char*, size_t)>(
                                    plat_library_symbol(lib, "gvmgles_describe"))
                              : nullptr;
    // Without the library, its symbol or a device, the text stays "no context".
    if (describe && device) describe(device, versions, sizeof versions);
    std::snprintf(line, sizeof line,
                  "3D start: %.1f ms, ready %d, transitions %s\n%s\nkind %d, GL level %d, filled slots %d of %zu\n",
                  load_ms, gvm_3d_is_ready(), settings->transition_effects ? "on" : "off", versions,
                  device ? device->header.kind : 0, device ? device->header.gl_level : 0,
                  device ? filled_slots(device->header) : 0, GVM_GL_SLOT_COUNT);
    *log += line;
    int result = gvm_3d_is_ready() == 1 ? 0 : -1;
    if (result != 0) *error = maprender_3d_not_ready();

    // The test box on each pipeline, in a frame of its own.
    const auto enable = lib ? reinterpret_cast<gvm_pxl_enable_fn>(plat_library_symbol(lib, "pxl_enable")) : nullptr;
    // Holds the device records until the function returns, so their memory outlives both the 3D
    // shutdown and the release of the library.
    std::vector<std::unique_ptr<gvm_gl_device>> boxes;
    for (int es : {1, 2}) {
        // A missing entry point ends the loop without changing the result, which then reflects the
        // 3D start alone.
        if (result != 0 || enable == nullptr) break;
        auto d = std::make_unique<gvm_gl_device>();
        std::memset(d.get(), 0, sizeof *d);
        d->header.param_a = static_cast<uint32_t>(es);
        d->header.param_b = 32;
        d->header.frame_width = k_w;
        d->header.frame_height = k_h;
        enable(d.get());
        // The order matters: the entry point has to have filled init, and init has to succeed,
        // before the box is drawn.
        if (d->header.init == nullptr || d->header.init(d.get()) != 0 || !maprender_draw_test_box(d.get())) {
            *error = "the test box could not be drawn on OpenGL ES " + std::to_string(es);
            result = -1;
            break;
        }
        std::vector<uint8_t> rgba(static_cast<size_t>(k_w) * k_h * 4);
        // The time covers the finish call as well as the read, so it includes drawing still
        // pending at that point.
        const auto t0 = std::chrono::steady_clock::now();
        d->header.finish(d.get());
        d->header.gl_read_pixels(d.get(), 0, 0, k_w, k_h, k_rgba, k_unsigned_byte, rgba.data());
        const double read_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::vector<uint16_t> rows(static_cast<size_t>(k_w) * k_h);
        for (int y = 0; y < k_h; ++y) {
            // GL returns the bottom row first and the PNG wants the top row first, so y = 0 takes
            // source row 479.
            const uint8_t* src = rgba.data() + static_cast<size_t>(k_h - 1 - y) * k_w * 4;
            for (int x = 0; x < k_w; ++x) {
                const uint8_t* px = src + 4 * x;
                // Keeps the top 5, 6 and 5 bits: the box's blue (0, 0, 255) becomes 0x001F and the
                // white ground 0xFFFF.
                rows[static_cast<size_t>(y) * k_w + x] =
                    static_cast<uint16_t>(((px[0] >> 3) << 11) | ((px[1] >> 2) << 5) | (px[2] >> 3));
            }
        }
        const std::string png = out + "/gl_box_es" + std::to_string(es) + ".png";
        plat_write_png_rgb565(png.c_str(), rows.data(), k_w, k_h, static_cast<size_t>(k_w) * 2);
        std::snprintf(line, sizeof line, "test box on OpenGL ES %d: read back in %.2f ms, %s\n", es, read_ms,
                      png.c_str());
        *log += line;
        d->header.release(d.get());
        boxes.push_back(std::move(d));
    }
    gvm_3d_shutdown();
    if (lib) plat_free_library(lib);
    // The context is owned by this function, so the global pointer to it is cleared before the
    // return frees it.
    gvm_sys_set_app_context(nullptr);
    plat_shutdown();
    std::error_code ec;
    // The error_code form does not throw on a file system error, so a folder that cannot be
    // removed does not change the result.
    std::filesystem::remove_all(run, ec);
    return result;
}
