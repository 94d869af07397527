// Seam: the junction views, the 3D model data, the 3D scene renderer and
// the transitions are not built yet.  The junction views draw nothing; the
// model data never opens, the scene draws nothing and a presentation runs
// no transition.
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

// The transitions are not built yet: a presentation runs none.
void gvm_3d_run_transition() {}

// The model data is not built yet: it never opens.
uint32_t gvm_3d_open_model_file(uint32_t, uint32_t) { return GVM_MD_ABSENT; }

// The scene renderer is not built yet.  Its set-up makes the library's
// context current and applies the defaults; its options are range-checked
// and kept; a frame draws nothing and composes nothing (-1), so only the sky
// band shows.
namespace {
constexpr size_t k_scene_state_size = 13348;  // the scene state behind the device header
gvm_3d_scene_options g_scene_options{GVM_3D_READBACK_RGB565, 0, 10000, GVM_3D_DEFAULT_MAX_DETAIL};

gvm_gl_device* device_of(gvm_app_context* ctx) { return ctx ? static_cast<gvm_gl_device*>(ctx->gl_device) : nullptr; }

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

int gvm_3d_draw_scene(gvm_app_context* ctx, const gvm_scene_view*) { return device_of(ctx) ? 0 : -2; }

int32_t gvm_3d_compose_scene(gvm_app_context*, const gvm_3d_composite_target*, size_t, void*) { return -1; }

int32_t gvm_md_draw_vector_junction_view(gvm_app_context*, int32_t, const gvm_screen_rect_record*, int16_t, int16_t,
                                         int16_t) {
    return 0;
}
int32_t gvm_md_draw_compound_junction_view(gvm_app_context*, int32_t, const gvm_screen_rect_record*, int16_t, int16_t) {
    return 0;
}
