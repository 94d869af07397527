// Seam: the junction views and the 3D scene renderer are not built yet.
// The junction views draw nothing; the scene draws nothing.
#include "engine/render/render_seam.h"

#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/gl_device.h"
#include "engine/base/seam_trace.h"
#include "engine/render/3d/scene_api.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/render_hooks.h"
#include "engine/render/style/label_styles.h"
#include "engine/render/view/view_record.h"
#include "engine/render/view/view_services.h"
#include "engine/render/view/view_state.h"

// The scene renderer is not built yet.  Its set-up makes the library's
// context current, applies the defaults and, on OpenGL ES 2, builds and
// uses the scene's program (the rotating box draws with it); its options
// are range-checked and kept; a frame draws nothing and composes nothing
// (-1), so only the sky band shows.
namespace {
constexpr size_t k_scene_state_size = 13348;  // the scene state behind the device header
gvm_3d_scene_options g_scene_options{GVM_3D_READBACK_RGB565, 0, 10000, GVM_3D_DEFAULT_MAX_DETAIL};

gvm_gl_device* device_of(gvm_app_context* ctx) { return ctx ? static_cast<gvm_gl_device*>(ctx->gl_device) : nullptr; }

// The scene's program on OpenGL ES 2: positions through the matrix, the
// draw colour, times the texture where one is used.
constexpr const char* k_vertex_source =
    "attribute vec4 a_position; attribute vec2 a_tex_coord; uniform mat4 u_matrix; varying vec2 v_tex_coord;\n"
    "void main() { gl_Position = u_matrix * a_position; v_tex_coord = a_tex_coord; }\n";
constexpr const char* k_fragment_source =
    "precision mediump float; uniform vec4 u_colour; uniform sampler2D u_texture; uniform int u_use_texture;\n"
    "varying vec2 v_tex_coord;\n"
    "void main() { gl_FragColor = u_use_texture != 0 ? u_colour * texture2D(u_texture, v_tex_coord) : u_colour; }\n";
gvm_3d_scene_program g_program{};
const gvm_gl_device* g_program_device = nullptr;

bool has_program_slots(const gvm_gl_device_header& h) {
    return h.gl_create_shader && h.gl_shader_source && h.gl_compile_shader && h.gl_get_shaderiv &&
           h.gl_create_program && h.gl_attach_shader && h.gl_link_program && h.gl_get_programiv && h.gl_use_program &&
           h.gl_delete_shader && h.gl_delete_program && h.gl_get_uniform_location && h.gl_get_attrib_location;
}

uint32_t compile(gvm_gl_device* d, uint32_t kind, const char* source) {
    constexpr uint32_t k_compile_status = 0x8B81;
    gvm_gl_device_header& h = d->header;
    const uint32_t shader = h.gl_create_shader(d, kind);
    h.gl_shader_source(d, shader, 1, &source, nullptr);
    h.gl_compile_shader(d, shader);
    int32_t ok = 0;
    h.gl_get_shaderiv(d, shader, k_compile_status, &ok);
    if (ok == 0) {
        h.gl_delete_shader(d, shader);
        return 0;
    }
    return shader;
}

void build_program(gvm_gl_device* d) {
    constexpr uint32_t k_vertex_shader = 0x8B31, k_fragment_shader = 0x8B30, k_link_status = 0x8B82;
    gvm_gl_device_header& h = d->header;
    if (h.gl_level < GVM_GL_LEVEL_ES2 || !has_program_slots(h)) return;
    const uint32_t vs = compile(d, k_vertex_shader, k_vertex_source);
    const uint32_t fs = compile(d, k_fragment_shader, k_fragment_source);
    const uint32_t program = vs && fs ? h.gl_create_program(d) : 0;
    int32_t linked = 0;
    if (program != 0) {
        h.gl_attach_shader(d, program, vs);
        h.gl_attach_shader(d, program, fs);
        h.gl_link_program(d, program);
        h.gl_get_programiv(d, program, k_link_status, &linked);
    }
    if (vs) h.gl_delete_shader(d, vs);
    if (fs) h.gl_delete_shader(d, fs);
    if (linked == 0) {
        if (program != 0) h.gl_delete_program(d, program);
        return;
    }
    h.gl_use_program(d, program);
    g_program = {program,
                 h.gl_get_uniform_location(d, program, "u_matrix"),
                 h.gl_get_uniform_location(d, program, "u_colour"),
                 h.gl_get_uniform_location(d, program, "u_texture"),
                 h.gl_get_uniform_location(d, program, "u_use_texture"),
                 h.gl_get_attrib_location(d, program, "a_position"),
                 h.gl_get_attrib_location(d, program, "a_tex_coord")};
    g_program_device = d;
}

void release_program(gvm_gl_device* d) {
    if (g_program_device != d) return;
    if (d->header.gl_use_program) d->header.gl_use_program(d, 0);
    if (d->header.gl_delete_program) d->header.gl_delete_program(d, g_program.program);
    g_program = {};
    g_program_device = nullptr;
}

void scene_defaults(gvm_gl_device* d) {
    g_scene_options = {GVM_3D_READBACK_RGB565, 0, 10000, GVM_3D_DEFAULT_MAX_DETAIL};
    gvm_gl_device_header& h = d->header;
    constexpr uint32_t k_depth_test = 0x0B71, k_lequal = 0x0203;
    if (!h.gl_enable || !h.gl_depth_func || !h.gl_viewport) return;
    if (h.gl_level >= GVM_GL_LEVEL_ES2) {
        if (h.gl_clear_color) h.gl_clear_color(d, 1.0f, 1.0f, 1.0f, 0.0f);
    } else if (h.gl_clear_colorx) {
        h.gl_clear_colorx(d, 65536, 65536, 65536, 0);
    }
    h.gl_enable(d, k_depth_test);
    h.gl_depth_func(d, k_lequal);
    h.gl_viewport(d, 0, 0, h.frame_width, h.frame_height);
    build_program(d);
}
}  // namespace

size_t gvm_3d_device_block_size() { return sizeof(gvm_gl_device_header) + k_scene_state_size; }

int32_t gvm_3d_scene_init(gvm_app_context* ctx) {
    gvm_gl_device* d = device_of(ctx);
    if (d == nullptr) return -2;
    gvm_gl_device_header& h = d->header;
    if (h.scene_state == nullptr) h.scene_state = reinterpret_cast<uint8_t*>(d) + sizeof(gvm_gl_device_header);
    if (h.init == nullptr) return -2;
    if (const int32_t r = h.init(d)) return r;
    scene_defaults(d);
    return 0;
}

int32_t gvm_3d_scene_release(gvm_app_context* ctx) {
    gvm_gl_device* d = device_of(ctx);
    if (d == nullptr || d->header.scene_state == nullptr) return -2;
    release_program(d);
    if (d->header.release) d->header.release(d);
    return 0;
}

int32_t gvm_3d_scene_reset(gvm_app_context* ctx) {
    gvm_3d_scene_release(ctx);
    return gvm_3d_scene_init(ctx);
}

int32_t gvm_3d_set_scene_options(gvm_app_context* ctx, const gvm_3d_scene_options* o, uint32_t mask) {
    if (device_of(ctx) == nullptr || o == nullptr) return -2;
    if (mask & GVM_3D_OPT_READBACK_FORMAT) {
        if (o->readback_format != GVM_3D_READBACK_RGBA && o->readback_format != GVM_3D_READBACK_RGB565) return -1;
        g_scene_options.readback_format = o->readback_format;
    }
    if (mask & GVM_3D_OPT_LINEAR_FILTER) {
        if (o->linear_filter > 1) return -1;
        g_scene_options.linear_filter = o->linear_filter;
    }
    if (mask & GVM_3D_OPT_LARGEST_SCALE) {
        if (o->largest_scale < 1) return -1;
        g_scene_options.largest_scale = o->largest_scale;
    }
    if (mask & GVM_3D_OPT_MAX_DETAIL) {
        if (o->max_detail < 1 || o->max_detail > 6) return -1;
        g_scene_options.max_detail = o->max_detail;
    }
    return 0;
}

const gvm_3d_scene_options* gvm_3d_scene_options_in_force(gvm_app_context*) { return &g_scene_options; }

const gvm_3d_scene_program* gvm_3d_scene_program_of(gvm_app_context* ctx) {
    gvm_gl_device* d = device_of(ctx);
    return d != nullptr && d == g_program_device ? &g_program : nullptr;
}

// The stand-in scene keeps no buffer objects.
bool gvm_3d_scene_uses_buffers(gvm_app_context*) { return false; }

int gvm_3d_draw_scene(gvm_app_context* ctx, const gvm_scene_view*) { return device_of(ctx) ? 0 : -2; }

int32_t gvm_3d_compose_scene(gvm_app_context*, const gvm_3d_composite_target*, size_t, void*) { return -1; }

int32_t gvm_md_draw_vector_junction_view(gvm_app_context*, int32_t, const gvm_screen_rect_record*, int16_t, int16_t,
                                         int16_t) {
    return 0;
}
int32_t gvm_md_draw_compound_junction_view(gvm_app_context*, int32_t, const gvm_screen_rect_record*, int16_t, int16_t) {
    return 0;
}
