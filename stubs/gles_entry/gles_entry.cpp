// "gvmgles.dll": the OpenGL ES entry library over EGL and Mesa.  pxl_enable
// makes a headless display (the surfaceless platform), a pbuffer of the
// device's frame size and a context: parameter A 1 asks for OpenGL ES 1.1,
// anything else for 2.0; parameter B 16 for an exact RGB565 frame, anything
// else for RGBA 8888; C is not used.  It fills the device header (kind 1, GL
// level 5 or 6, no precompiled shaders, no enum translation) and every slot
// that the context's API has with a thunk that drops the device and calls
// the function that EGL resolves.  Without EGL or a context the header stays
// empty and the program runs without 3D.
//
// init makes the context current (dithering off), release makes it not
// current; the contexts are destroyed when the library is unloaded, the
// display and EGL stay for the process.
// present reads the frame back and hands it, as RGB565 rows top down, to the
// program's window record.  The off-surface entries only record their calls:
// the frame and the display are the same pbuffer here.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "engine/base/records/gl_device.h"

#define GLES_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int k_es1 = 1;
constexpr int k_es2 = 2;
constexpr int k_both = k_es1 | k_es2;

constexpr uint32_t k_gl_dither = 0x0BD0;
constexpr uint32_t k_gl_rgba = 0x1908;
constexpr uint32_t k_gl_rgb = 0x1907;
constexpr uint32_t k_gl_unsigned_byte = 0x1401;
constexpr uint32_t k_gl_unsigned_short_565 = 0x8363;
constexpr uint32_t k_gl_read_type = 0x8B9A;
constexpr uint32_t k_gl_read_format = 0x8B9B;
constexpr uint32_t k_gl_pack_alignment = 0x0D05;

// What the library keeps per device (in the header's library bytes).
struct context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext egl = EGL_NO_CONTEXT;
    int es = 2;
    bool rgb565 = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> read;
    std::vector<uint16_t> rows;
};

struct library {
    std::mutex lock;
    EGLDisplay display = EGL_NO_DISPLAY;
    std::vector<context*> contexts;
    int32_t off_surface = -1;  // the last pxl_EnableOffSurface flag, -1 none
    int32_t surface = -1;      // the last pxl_SetSurface value, -1 none
    int32_t surface_calls = 0;

    ~library() {
        for (context* c : contexts) {
            if (eglGetCurrentContext() == c->egl)
                eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(c->display, c->egl);
            eglDestroySurface(c->display, c->surface);
            delete c;
        }
        // The display stays: EGL and its driver stay loaded for the process
        // (pinned at the first load), so what the driver keeps is still
        // reachable when the process ends.
    }
};

library& lib() {
    static library l;
    return l;
}

// Functions outside the slot table.
using finish_fn = void (*)();
using get_integerv_fn = void (*)(uint32_t, int32_t*);
using read_pixels_fn = void (*)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
using pixel_store_fn = void (*)(uint32_t, int32_t);
using enable_fn = void (*)(uint32_t);
finish_fn g_finish = nullptr;
get_integerv_fn g_get_integerv = nullptr;
read_pixels_fn g_read_pixels = nullptr;
pixel_store_fn g_pixel_store = nullptr;
enable_fn g_disable = nullptr;

// One thunk per slot: the resolved function is kept per slot (the same for
// every context: EGL hands out dispatch entries).
template <size_t I, typename Slot>
struct thunk;
template <size_t I, typename R, typename... A>
struct thunk<I, R (*)(gvm_gl_device*, A...)> {
    static inline R (*fn)(A...) = nullptr;
    static R call(gvm_gl_device*, A... a) { return fn(a...); }
};

template <size_t I, typename Slot>
void fill(Slot* slot, const char* name, int apis, int es) {
    *slot = nullptr;
    if ((apis & es) == 0) return;
    const auto p = eglGetProcAddress(name);
    if (p == nullptr) return;
    using t = thunk<I, Slot>;
    t::fn = reinterpret_cast<decltype(t::fn)>(p);
    *slot = &t::call;
}

#define SLOT(member, name, apis) fill<__COUNTER__>(&h.member, name, apis, es)

void fill_slots(gvm_gl_device_header& h, int es) {
    SLOT(gl_clear_colorx, "glClearColorx", k_es1);
    SLOT(gl_color4x, "glColor4x", k_es1);
    SLOT(gl_mult_matrixx, "glMultMatrixx", k_es1);
    SLOT(gl_rotatex, "glRotatex", k_es1);
    SLOT(gl_tex_parameterx, "glTexParameterx", k_es1);
    SLOT(gl_load_matrixx, "glLoadMatrixx", k_es1);
    SLOT(gl_bind_texture, "glBindTexture", k_both);
    SLOT(gl_blend_func, "glBlendFunc", k_both);
    SLOT(gl_clear, "glClear", k_both);
    SLOT(gl_clear_color, "glClearColor", k_es2);
    SLOT(gl_cull_face, "glCullFace", k_both);
    SLOT(gl_delete_textures, "glDeleteTextures", k_both);
    SLOT(gl_depth_func, "glDepthFunc", k_both);
    SLOT(gl_disable, "glDisable", k_both);
    SLOT(gl_draw_arrays, "glDrawArrays", k_both);
    SLOT(gl_draw_elements, "glDrawElements", k_both);
    SLOT(gl_enable, "glEnable", k_both);
    SLOT(gl_gen_textures, "glGenTextures", k_both);
    SLOT(gl_get_error, "glGetError", k_both);
    SLOT(gl_read_pixels, "glReadPixels", k_both);
    SLOT(gl_tex_image_2d, "glTexImage2D", k_both);
    SLOT(gl_tex_parameteri, "glTexParameteri", k_both);
    SLOT(gl_viewport, "glViewport", k_both);
    SLOT(gl_disable_client_state, "glDisableClientState", k_es1);
    SLOT(gl_enable_client_state, "glEnableClientState", k_es1);
    SLOT(gl_load_identity, "glLoadIdentity", k_es1);
    SLOT(gl_matrix_mode, "glMatrixMode", k_es1);
    SLOT(gl_pop_matrix, "glPopMatrix", k_es1);
    SLOT(gl_push_matrix, "glPushMatrix", k_es1);
    SLOT(gl_scalef, "glScalef", k_es1);
    SLOT(gl_tex_coord_pointer, "glTexCoordPointer", k_es1);
    SLOT(gl_translatef, "glTranslatef", k_es1);
    SLOT(gl_vertex_pointer, "glVertexPointer", k_es1);
    SLOT(gl_active_texture, "glActiveTexture", k_es2);
    SLOT(gl_bind_buffer, "glBindBuffer", k_both);
    SLOT(gl_buffer_data, "glBufferData", k_both);
    SLOT(gl_buffer_sub_data, "glBufferSubData", k_both);
    SLOT(gl_delete_buffers, "glDeleteBuffers", k_both);
    SLOT(gl_gen_buffers, "glGenBuffers", k_both);
    SLOT(gl_attach_shader, "glAttachShader", k_es2);
    SLOT(gl_compile_shader, "glCompileShader", k_es2);
    SLOT(gl_create_program, "glCreateProgram", k_es2);
    SLOT(gl_create_shader, "glCreateShader", k_es2);
    SLOT(gl_delete_shader, "glDeleteShader", k_es2);
    SLOT(gl_delete_program, "glDeleteProgram", k_es2);
    SLOT(gl_disable_vertex_attrib_array, "glDisableVertexAttribArray", k_es2);
    SLOT(gl_enable_vertex_attrib_array, "glEnableVertexAttribArray", k_es2);
    SLOT(gl_get_attrib_location, "glGetAttribLocation", k_es2);
    SLOT(gl_get_programiv, "glGetProgramiv", k_es2);
    SLOT(gl_get_program_info_log, "glGetProgramInfoLog", k_es2);
    SLOT(gl_get_shaderiv, "glGetShaderiv", k_es2);
    SLOT(gl_get_shader_info_log, "glGetShaderInfoLog", k_es2);
    SLOT(gl_get_uniform_location, "glGetUniformLocation", k_es2);
    SLOT(gl_link_program, "glLinkProgram", k_es2);
    SLOT(gl_shader_binary, "glShaderBinary", k_es2);
    SLOT(gl_shader_source, "glShaderSource", k_es2);
    SLOT(gl_uniform1i, "glUniform1i", k_es2);
    SLOT(gl_uniform4f, "glUniform4f", k_es2);
    SLOT(gl_uniform_matrix4fv, "glUniformMatrix4fv", k_es2);
    SLOT(gl_use_program, "glUseProgram", k_es2);
    SLOT(gl_vertex_attrib_pointer, "glVertexAttribPointer", k_es2);
}

#undef SLOT

template <typename F>
void resolve(F* f, const char* name) {
    *f = reinterpret_cast<F>(eglGetProcAddress(name));
}

EGLDisplay open_display() {
    library& l = lib();
    if (l.display != EGL_NO_DISPLAY) return l.display;
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) {
        const auto ext =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (ext != nullptr) d = ext(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) return EGL_NO_DISPLAY;
    l.display = d;
    // EGL and the driver it loaded stay for the process: a program may load
    // and unload this library more than once, and a driver unloaded with
    // state still inside it cannot be started cleanly again.
    dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    resolve(&g_finish, "glFinish");
    resolve(&g_get_integerv, "glGetIntegerv");
    resolve(&g_read_pixels, "glReadPixels");
    resolve(&g_pixel_store, "glPixelStorei");
    resolve(&g_disable, "glDisable");
    return d;
}

// The first pbuffer config of the API whose colour sizes are exactly the
// ones asked for (EGL lists deeper configs first).
bool choose_config(EGLDisplay d, int es, bool rgb565, EGLConfig* out) {
    const EGLint rgba[4] = {rgb565 ? 5 : 8, rgb565 ? 6 : 8, rgb565 ? 5 : 8, rgb565 ? 0 : 8};
    const EGLint attrs[] = {EGL_SURFACE_TYPE,
                            EGL_PBUFFER_BIT,
                            EGL_RENDERABLE_TYPE,
                            es == 1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT,
                            EGL_RED_SIZE,
                            rgba[0],
                            EGL_GREEN_SIZE,
                            rgba[1],
                            EGL_BLUE_SIZE,
                            rgba[2],
                            EGL_ALPHA_SIZE,
                            rgba[3],
                            EGL_DEPTH_SIZE,
                            16,
                            EGL_NONE};
    EGLConfig configs[64];
    EGLint n = 0;
    if (!eglChooseConfig(d, attrs, configs, 64, &n)) return false;
    for (EGLint i = 0; i < n; ++i) {
        EGLint v[4] = {};
        eglGetConfigAttrib(d, configs[i], EGL_RED_SIZE, &v[0]);
        eglGetConfigAttrib(d, configs[i], EGL_GREEN_SIZE, &v[1]);
        eglGetConfigAttrib(d, configs[i], EGL_BLUE_SIZE, &v[2]);
        eglGetConfigAttrib(d, configs[i], EGL_ALPHA_SIZE, &v[3]);
        if (v[0] == rgba[0] && v[1] == rgba[1] && v[2] == rgba[2] && v[3] == rgba[3]) {
            *out = configs[i];
            return true;
        }
    }
    return false;
}

context* context_of(gvm_gl_device* d) { return d ? static_cast<context*>(d->header.library_state) : nullptr; }

int32_t device_init(gvm_gl_device* d) {
    context* c = context_of(d);
    if (c == nullptr || !eglMakeCurrent(c->display, c->surface, c->surface, c->egl)) return -1;
    g_disable(k_gl_dither);
    return 0;
}

void device_release(gvm_gl_device* d) {
    context* c = context_of(d);
    if (c != nullptr && eglGetCurrentContext() == c->egl) {
        eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

void device_finish(gvm_gl_device*) { g_finish(); }

uint16_t to_565(const uint8_t* p) {
    return static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
}

// The frame as RGB565 rows top down: straight from GL when the context reads
// 5/6/5 itself, else from RGBA.
void device_present(gvm_gl_device* d, int32_t, int32_t) {
    context* c = context_of(d);
    if (c == nullptr || eglGetCurrentContext() != c->egl) return;
    const gvm_gl_window* w = d->header.window;
    const int width = c->width, height = c->height;
    c->rows.resize(static_cast<size_t>(width) * height);
    int32_t format = 0, type = 0;
    g_get_integerv(k_gl_read_format, &format);
    g_get_integerv(k_gl_read_type, &type);
    g_pixel_store(k_gl_pack_alignment, 1);
    if (static_cast<uint32_t>(format) == k_gl_rgb && static_cast<uint32_t>(type) == k_gl_unsigned_short_565) {
        c->read.resize(static_cast<size_t>(width) * height * 2);
        g_read_pixels(0, 0, width, height, k_gl_rgb, k_gl_unsigned_short_565, c->read.data());
        const auto* px = reinterpret_cast<const uint16_t*>(c->read.data());
        for (int y = 0; y < height; ++y) {
            const uint16_t* src = px + static_cast<size_t>(height - 1 - y) * width;
            std::copy(src, src + width, c->rows.begin() + static_cast<std::ptrdiff_t>(y) * width);
        }
    } else {
        c->read.resize(static_cast<size_t>(width) * height * 4);
        g_read_pixels(0, 0, width, height, k_gl_rgba, k_gl_unsigned_byte, c->read.data());
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = c->read.data() + static_cast<size_t>(height - 1 - y) * width * 4;
            uint16_t* dst = c->rows.data() + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) dst[x] = to_565(src + 4 * x);
        }
    }
    if (w != nullptr && w->present != nullptr) {
        w->present(w->window, 0, 0, width, height, c->rows.data(), static_cast<size_t>(width) * 2);
    }
}

}  // namespace

GLES_EXPORT void pxl_enable(gvm_gl_device* d) {
    if (d == nullptr) return;
    // llvmpipe frees and takes back large blocks at every state change; a
    // high trim threshold keeps them in the process.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    library& l = lib();
    std::lock_guard<std::mutex> hold(l.lock);
    gvm_gl_device_header& h = d->header;
    const int es = h.param_a == 1 ? 1 : 2;
    const bool rgb565 = h.param_b == 16;
    const EGLDisplay display = open_display();
    EGLConfig config = nullptr;
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API) || !choose_config(display, es, rgb565, &config)) {
        return;
    }
    const EGLint size[] = {EGL_WIDTH, h.frame_width > 0 ? h.frame_width : 1, EGL_HEIGHT,
                           h.frame_height > 0 ? h.frame_height : 1, EGL_NONE};
    const EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    if (surface == EGL_NO_SURFACE) return;
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, es, EGL_NONE};
    const EGLContext egl = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    if (egl == EGL_NO_CONTEXT) {
        eglDestroySurface(display, surface);
        return;
    }
    auto* c = new context;
    c->display = display;
    c->surface = surface;
    c->egl = egl;
    c->es = es;
    c->rgb565 = rgb565;
    c->width = size[1];
    c->height = size[3];
    l.contexts.push_back(c);

    h.library_state = c;
    h.kind = GVM_GL_KIND_FINISH_PRESENT;
    h.gl_level = es == 1 ? 5 : 6;
    h.precompiled = 0;
    h.vertex_shader_length = h.fragment_shader_length = 0;
    h.vertex_shader = h.fragment_shader = nullptr;
    h.finish = device_finish;
    h.present = device_present;
    h.init = device_init;
    h.release = device_release;
    h.translate_enum = nullptr;
    fill_slots(h, es == 1 ? k_es1 : k_es2);
}

GLES_EXPORT void pxl_EnableOffSurface(int32_t flag) {
    std::lock_guard<std::mutex> hold(lib().lock);
    lib().off_surface = flag;
}

GLES_EXPORT void pxl_SetSurface(gvm_gl_device*, int32_t n) {
    std::lock_guard<std::mutex> hold(lib().lock);
    lib().surface = n;
    ++lib().surface_calls;
}

// For the tests: what the off-surface entries were told.
GLES_EXPORT void gvmgles_recorded(int32_t* off_surface, int32_t* surface, int32_t* surface_calls) {
    std::lock_guard<std::mutex> hold(lib().lock);
    if (off_surface) *off_surface = lib().off_surface;
    if (surface) *surface = lib().surface;
    if (surface_calls) *surface_calls = lib().surface_calls;
}

// For the developer tools: the EGL version and the context's GL version and
// renderer, one line.
GLES_EXPORT void gvmgles_describe(gvm_gl_device* d, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    out[0] = 0;
    context* c = context_of(d);
    if (c == nullptr) return;
    using get_string_fn = const unsigned char* (*)(uint32_t);
    const auto get_string = reinterpret_cast<get_string_fn>(eglGetProcAddress("glGetString"));
    const char* egl = eglQueryString(c->display, EGL_VERSION);
    const bool current = eglGetCurrentContext() == c->egl;
    const auto* gl = current && get_string ? get_string(0x1F02) : nullptr;        // GL_VERSION
    const auto* renderer = current && get_string ? get_string(0x1F01) : nullptr;  // GL_RENDERER
    std::snprintf(out, size, "EGL %s; %s; %s", egl ? egl : "?", gl ? reinterpret_cast<const char*>(gl) : "?",
                  renderer ? reinterpret_cast<const char*>(renderer) : "?");
}
