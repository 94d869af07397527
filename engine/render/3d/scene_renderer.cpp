// The 3D scene renderer: the scene state's set-up, release and options, the
// camera that matches the map view, the frame, and the compositing of the
// read-back frame into the map picture (white stays transparent, black
// becomes shadow, other pixels replace or blend with the map).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/render/3d/matrices.h"
#include "engine/render/3d/scene_state.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr uint32_t k_depth_test = 0x0B71, k_lequal = 0x0203;
constexpr uint32_t k_color_buffer_bit = 0x4000, k_depth_buffer_bit = 0x0100;
constexpr uint32_t k_projection = 0x1701, k_modelview = 0x1700;
constexpr uint32_t k_rgb = 0x1907, k_rgba = 0x1908, k_unsigned_byte = 0x1401, k_unsigned_short_565 = 0x8363;
constexpr float k_near = 20.0f;
// A projection_filter of 3 admits each projection kind and 4 none; another value admits only the
// kind equal to it, as the default 2 does.
constexpr uint8_t k_filter_any = 3, k_filter_never = 4;

gvm_gl_device* device_of(gvm_app_context* ctx) { return ctx ? static_cast<gvm_gl_device*>(ctx->gl_device) : nullptr; }

bool programmable(const gvm_gl_device_header& h) { return h.gl_level >= GVM_GL_LEVEL_ES2; }

// Turns a number into 16.16, rounded and held to the 32-bit range: 1.5 gives 98304, while 40000 is
// too large and gives 2147483647.
int32_t fx(double v) {
    const double f = std::round(v * 65536.0);
    return static_cast<int32_t>(std::clamp(f, -2147483648.0, 2147483647.0));
}

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Has to follow each change of the four options, since gvm_3d_scene_options_in_force hands out
// this copy.
void sync_options(gvm_3d_scene* s) {
    s->in_force = {s->readback_format, s->linear_filter, s->largest_scale, s->max_detail};
}

// Sets the state's own fields first, so they hold even if a GL function is missing and the GL part
// is left out. On the shader path the scene's program must already be in use, because the uniform
// call writes to the current program.
void apply_defaults(gvm_gl_device* d, gvm_3d_scene* s) {
    gvm_gl_device_header& h = d->header;
    const bool es2 = programmable(h);
    s->depth_bands = 10;
    s->projection_filter = 2;
    s->readback_format = GVM_3D_READBACK_RGB565;
    s->linear_filter = 0;
    s->shade[0] = s->shade[1] = s->shade[2] = s->shade[3] = 128;
    s->largest_scale = 10000;
    s->max_detail = GVM_3D_DEFAULT_MAX_DETAIL;
    if (!es2) s->buffers = 0;
    sync_options(s);
    s->colour[0] = s->colour[1] = s->colour[2] = 0.5f;
    s->colour[3] = 1.0f;
    s->textures.budget = GVM_3D_TEXTURE_BUDGET;
    if (!h.gl_enable || !h.gl_depth_func || !h.gl_viewport) return;
    if (es2) {
        if (!h.gl_clear_color || !h.gl_uniform4f) return;
        // White with alpha 0: untouched background reads back as 0xFFFF, which the compositing
        // skips, so the map stays visible there.
        h.gl_clear_color(d, 1.0f, 1.0f, 1.0f, 0.0f);
        h.gl_uniform4f(d, s->program.colour, s->colour[0], s->colour[1], s->colour[2], s->colour[3]);
    } else {
        if (!h.gl_clear_colorx || !h.gl_color4x) return;
        h.gl_clear_colorx(d, GVM_3D_FX_ONE, GVM_3D_FX_ONE, GVM_3D_FX_ONE, 0);
        h.gl_color4x(d, fx(s->colour[0]), fx(s->colour[1]), fx(s->colour[2]), fx(s->colour[3]));
    }
    h.gl_enable(d, k_depth_test);
    // Less-or-equal lets a later surface at the same depth draw over the earlier one.
    h.gl_depth_func(d, k_lequal);
    h.gl_viewport(d, 0, 0, s->width, s->height);
    s->viewport[0] = s->viewport[1] = 0;
    s->viewport[2] = s->width;
    s->viewport[3] = s->height;
    std::memcpy(s->viewport_copy, s->viewport, sizeof s->viewport);
}

int64_t micros_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
}

// A channel of an RGB565 value as an 8-bit value, and back.
struct rgb8 {
    int32_t r, g, b;
};
// The low bits stay zero, so white gives 248, 252, 248, and pack565 turns that back into exactly
// 0xFFFF.
rgb8 split565(uint16_t p) { return {(p >> 8) & 0xF8, (p >> 3) & 0xFC, (p & 31) * 8}; }
uint16_t pack565(const rgb8& c) {
    return static_cast<uint16_t>(((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | ((c.b & 0xFF) >> 3));
}

// One model pixel p (RGB565; the 8-bit channels m for the RGBA read-back)
// over the target pixel.
uint16_t blend_pixel(const gvm_3d_scene* s, uint8_t a, uint16_t p, const rgb8& m, uint16_t target) {
    if (p == 0xFFFF) return target;
    const rgb8 t = split565(target);
    if (p == 0) {
        // The shade is mixed in with the weight shade[3]. With the defaults of 128, a target
        // channel of 248 becomes (128 * 128 + 248 * 127) >> 8 = 187.
        const int32_t sa = s->shade[3];
        return pack565({(s->shade[0] * sa + t.r * (255 - sa)) >> 8, (s->shade[1] * sa + t.g * (255 - sa)) >> 8,
                        (s->shade[2] * sa + t.b * (255 - sa)) >> 8});
    }
    // Here a is the target's share. With a = 128, a model channel of 200 over a target channel of
    // 100 gives (200 * 127 + 100 * 128) >> 8 = 149. The shares add up to 255 and the shift divides
    // by 256, so no channel exceeds 254.
    if (a == 0) return p;
    return pack565(
        {(m.r * (255 - a) + t.r * a) >> 8, (m.g * (255 - a) + t.g * a) >> 8, (m.b * (255 - a) + t.b * a) >> 8});
}

}  // namespace

// One block holds the header and, directly behind it, the scene state; gvm_3d_scene_init relies on
// this layout when it sets scene_state.
size_t gvm_3d_device_block_size() { return sizeof(gvm_gl_device_header) + sizeof(gvm_3d_scene); }

// Answers 0, -2 without a device or its init function, -1 if the program or a buffer cannot be
// made, -6 if the program cannot be put in use, or else the non-zero result of the device's own
// init. The scene fields are set before that call, while the pipeline is asked for only after it.
int32_t gvm_3d_scene_init(gvm_app_context* ctx) {
    gvm_gl_device* d = device_of(ctx);
    if (d == nullptr) return -2;
    gvm_gl_device_header& h = d->header;
    if (h.scene_state == nullptr) h.scene_state = reinterpret_cast<uint8_t*>(d) + sizeof(gvm_gl_device_header);
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    s->width = h.frame_width;
    s->height = h.frame_height;
    s->aspect = s->height ? static_cast<float>(s->width) / static_cast<float>(s->height) : 0.0f;
    s->fixed_factor = GVM_3D_FX_UNIT;
    if (h.init == nullptr) return -2;
    if (const int32_t r = h.init(d)) return r;
    if (programmable(h)) {
        s->builtin_shaders = h.precompiled ? 0 : 1;
        if (gvm_3d_build_program(d, &s->program) != 0) return -1;
        if (!h.gl_use_program) return -6;
        // Must come before apply_defaults, which sets the draw colour as a uniform of the program
        // in use.
        h.gl_use_program(d, s->program.program);
        s->buffers = 1;
    }
    if (s->buffers) {
        if (gvm_3d_create_vertex_buffer(d, &s->vertices, GVM_3D_BUFFER_ELEMENTS) != 0 ||
            gvm_3d_create_index_buffer(d, &s->indices, GVM_3D_BUFFER_ELEMENTS) != 0)
            return -1;
    }
    apply_defaults(d, s);
    return 0;
}

// Deletes the buffers, textures and program while the device still works; its own release comes
// last.
int32_t gvm_3d_scene_release(gvm_app_context* ctx) {
    gvm_gl_device* d = device_of(ctx);
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    if (s == nullptr) return -2;
    gvm_gl_device_header& h = d->header;
    if (s->buffers) {
        gvm_3d_delete_vertex_buffer(d, &s->vertices);
        gvm_3d_delete_index_buffer(d, &s->indices);
    }
    gvm_3d_delete_all_textures(d);
    if (programmable(h) && s->program.program != 0) {
        if (!h.gl_delete_program) return -6;
        // GL only marks a program for deletion while it is in use, so it is taken out of use
        // first.
        if (h.gl_use_program) h.gl_use_program(d, 0);
        h.gl_delete_program(d, s->program.program);
        // Cleared so that a second release skips the program and gvm_3d_scene_program_of answers
        // null.
        s->program = {};
    }
    if (h.release) h.release(d);
    return 0;
}

// The device block and scene_state stay where they are; the options return to their defaults, so
// the caller has to set its own again.
int32_t gvm_3d_scene_reset(gvm_app_context* ctx) {
    gvm_3d_scene_release(ctx);
    return gvm_3d_scene_init(ctx);
}

// The first refused value stops the options after it. With the filter and scale bits set, a filter
// of 1 and a scale of 0, the filter is changed, the scale is kept and the answer is -1.
int32_t gvm_3d_set_scene_options(gvm_app_context* ctx, const gvm_3d_scene_options* o, uint32_t mask) {
    gvm_3d_scene* s = gvm_3d_scene_of(device_of(ctx));
    if (s == nullptr || o == nullptr) return -2;
    int32_t result = 0;
    if (mask & GVM_3D_OPT_READBACK_FORMAT) {
        if (o->readback_format != GVM_3D_READBACK_RGBA && o->readback_format != GVM_3D_READBACK_RGB565) result = -1;
        if (result == 0) s->readback_format = o->readback_format;
    }
    if (result == 0 && (mask & GVM_3D_OPT_LINEAR_FILTER)) {
        if (o->linear_filter > 1) result = -1;
        if (result == 0) s->linear_filter = o->linear_filter;
    }
    if (result == 0 && (mask & GVM_3D_OPT_LARGEST_SCALE)) {
        if (o->largest_scale < 1) result = -1;
        if (result == 0) s->largest_scale = o->largest_scale;
    }
    if (result == 0 && (mask & GVM_3D_OPT_MAX_DETAIL)) {
        if (o->max_detail < 1 || o->max_detail > 6) result = -1;
        if (result == 0) s->max_detail = o->max_detail;
    }
    // Runs after a refusal too, because options from lower bits may have changed by then.
    sync_options(s);
    return result;
}

// The pointer leads into the device block: later option changes show through it, and it ends with
// gvm_3d_shutdown.
const gvm_3d_scene_options* gvm_3d_scene_options_in_force(gvm_app_context* ctx) {
    gvm_3d_scene* s = gvm_3d_scene_of(device_of(ctx));
    return s ? &s->in_force : nullptr;
}

const gvm_3d_scene_program* gvm_3d_scene_program_of(gvm_app_context* ctx) {
    gvm_gl_device* d = device_of(ctx);
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    return s && programmable(d->header) && s->program.program != 0 ? &s->program : nullptr;
}

bool gvm_3d_scene_uses_buffers(gvm_app_context* ctx) {
    gvm_3d_scene* s = gvm_3d_scene_of(device_of(ctx));
    return s && s->buffers;
}

const gvm_3d_frame_stats* gvm_3d_scene_stats(gvm_app_context* ctx) {
    gvm_3d_scene* s = gvm_3d_scene_of(device_of(ctx));
    return s ? &s->stats : nullptr;
}

// Takes the map view over into the scene state. A view that is too large in scale or of a
// projection not admitted also answers 0, but leaves frame_valid at 0 and the earlier camera
// values in place; gvm_3d_compose_scene then answers -1.
int32_t gvm_3d_scene_camera(gvm_3d_scene* s, const gvm_scene_view* v) {
    s->frame_valid = 0;
    if (v->scale > s->largest_scale || s->projection_filter == k_filter_never ||
        (s->projection_filter != k_filter_any && s->projection_filter != v->projection))
        return 0;
    s->projection_kind = v->projection;
    s->sin_tilt = static_cast<int16_t>(gvm_geo_sin_deg(v->tilt));
    s->cos_tilt = static_cast<int16_t>(gvm_geo_cos_deg(v->tilt));
    s->sin_angle = static_cast<int16_t>(gvm_geo_sin_deg(v->angle));
    s->cos_angle = static_cast<int16_t>(gvm_geo_cos_deg(v->angle));
    // Whole degrees become 16.16: 45 gives 2949120. gvm_3d_scene_modelview turns the angle back
    // into degrees.
    s->tilt = v->tilt * GVM_3D_FX_ONE;
    s->angle = v->angle * GVM_3D_FX_ONE;
    s->ground_u = fx(static_cast<double>(v->ground_u) * v->metres_x);
    s->ground_v = fx(static_cast<double>(v->ground_v) * v->metres_y);
    s->units_x = v->units_x;
    s->units_y = v->units_y;
    s->metres_x = v->metres_x;
    s->metres_y = v->metres_y;
    s->centre_x = v->centre_x;
    s->centre_y = v->centre_y;
    s->scale = v->scale;
    s->field_of_view = static_cast<float>(v->field_of_view);
    // The sign is turned for these three values: a far_value of -1000 at 0.5 metres_x gives a
    // far_distance of 500.
    s->focal = -static_cast<float>(v->focal) * v->metres_x;
    s->camera_height = -static_cast<float>(v->camera_height) * v->metres_x;
    s->far_distance = -static_cast<float>(v->far_value) * v->metres_x;
    // The depth band, in 64 bits and clamped to its 16 bits.
    const double span = static_cast<double>(s->far_distance) - s->focal;
    // A tenth of the span serves when depth_bands is 0, which avoids the division. With the
    // default 10 bands, a span of 5000 gives 500; a result that is not finite gives 0.
    const double band = s->depth_bands ? span / s->depth_bands : span * 0.1;
    s->band = static_cast<uint16_t>(std::isfinite(band) ? std::clamp(band, 0.0, 65535.0) : 0.0);
    s->bounds[0] = v->visible.left;
    s->bounds[1] = v->visible.top;
    s->bounds[2] = v->visible.right;
    s->bounds[3] = v->visible.bottom;
    // Looking straight down, the query rectangle is the visible one moved by the band in map
    // units, its size unchanged. With units_x at 2.6 and a band of 500, the factor rounds to 3 and
    // both left and right grow by 1500. The sums are made in 64 bits and then clamped.
    if (v->tilt == 0) {
        const auto kx = static_cast<int64_t>(static_cast<double>(v->units_x) + 0.5) * s->band;
        const auto ky = static_cast<int64_t>(static_cast<double>(v->units_y) + 0.5) * s->band;
        s->query[0] = clamp32(int64_t{s->bounds[0]} + kx);
        s->query[1] = clamp32(int64_t{s->bounds[1]} + ky);
        s->query[2] = clamp32(int64_t{s->bounds[2]} + kx);
        s->query[3] = clamp32(int64_t{s->bounds[3]} + ky);
    } else {
        std::memcpy(s->query, s->bounds, sizeof s->query);
    }
    const int32_t height = fx(s->camera_height);
    // The eye stands above the origin and looks at the ground point height * tan(tilt) along y. At
    // tilt 0 that point is right below the eye; where sine and cosine are equal it is as far away
    // as the eye is high. A cosine of 0 has no tangent and counts as 0.
    const double t = s->cos_tilt != 0 ? static_cast<double>(s->sin_tilt) / s->cos_tilt : 0.0;
    s->eye = {0, 0, height};
    // Two 16.16 factors give 32 fraction bits, so the product is made in 64 bits and shifted back
    // by 16.
    s->centre = {0, clamp32((int64_t{height} * fx(t)) >> 16), 0};
    s->up = {0, GVM_3D_FX_ONE, 0};
    // Set only now that the whole camera is filled in, since gvm_3d_compose_scene relies on it.
    s->frame_valid = 1;
    return 0;
}

// On the fixed-function pipeline this leaves GL in projection mode with an identity loaded.
// gvm_3d_draw_scene has to multiply the matrix in before gvm_3d_scene_modelview changes the mode.
// The near plane is fixed at k_near; the far one comes from the camera.
void gvm_3d_scene_projection(gvm_gl_device* d, gvm_fx_mat4* p) {
    gvm_gl_device_header& h = d->header;
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    if (!programmable(h)) {
        if (!h.gl_matrix_mode || !h.gl_load_identity) return;
        h.gl_matrix_mode(d, k_projection);
        h.gl_load_identity(d);
    }
    gvm_3d_mat_perspective(p, s->field_of_view, s->aspect, k_near, s->far_distance);
    s->projection = *p;
}

void gvm_3d_scene_modelview(gvm_gl_device* d, gvm_fx_mat4* m) {
    gvm_gl_device_header& h = d->header;
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    const bool es1 = !programmable(h);
    if (es1) {
        if (!h.gl_matrix_mode || !h.gl_load_identity || !h.gl_mult_matrixx || !h.gl_rotatex || !h.gl_load_matrixx)
            return;
        h.gl_matrix_mode(d, k_modelview);
        h.gl_load_identity(d);
    }
    gvm_3d_mat_look_at(m, s->eye.x, s->eye.y, s->eye.z, s->centre.x, s->centre.y, s->centre.z, s->up.x, s->up.y,
                       s->up.z);
    // The ground offset and the turn about the vertical axis do not commute, so their order must
    // stay as it is.
    gvm_3d_mat_translate({s->ground_u, s->ground_v, 0}, m);
    gvm_3d_mat_rotate(static_cast<float>(s->angle) * GVM_3D_FX_UNIT, 0, 0, GVM_3D_FX_ONE, m);
    s->modelview = *m;
    // Unlike the projection, this matrix is handed to GL here; the shader path gets it through
    // gvm_3d_draw_models.
    if (es1) h.gl_mult_matrixx(d, m->m);
}

// Draws into the GL frame only; gvm_3d_compose_scene brings the result onto the map later. The
// frame is cleared even when the camera refuses the view, so no earlier picture stays in it.
int gvm_3d_draw_scene(gvm_app_context* ctx, const gvm_scene_view* view) {
    gvm_gl_device* d = device_of(ctx);
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    if (s == nullptr || view == nullptr) return -2;
    gvm_gl_device_header& h = d->header;
    gvm_3d_scene_camera(s, view);
    if (!h.gl_clear) return -6;
    h.gl_clear(d, k_color_buffer_bit | k_depth_buffer_bit);
    gvm_fx_mat4 p{};
    gvm_3d_mat_identity(&p);
    gvm_3d_scene_projection(d, &p);
    if (!programmable(h)) {
        if (!h.gl_mult_matrixx) return -6;
        h.gl_mult_matrixx(d, p.m);
    }
    gvm_fx_mat4 m{};
    gvm_3d_mat_identity(&m);
    gvm_3d_scene_modelview(d, &m);
    return gvm_3d_draw_models(d, s->bounds, p, m);
}

// Answers 0 when done or when no model was drawn, which leaves the map as it is and saves the
// read-back. Otherwise -2 means a missing argument or scene, -1 no valid frame, -6 a missing GL
// function, -3 an unfit window, reference point or format, -4 too small a buffer, and a positive
// value is a GL error.
int32_t gvm_3d_compose_scene(gvm_app_context* ctx, const gvm_3d_composite_target* t, size_t buffer_size, void* buffer) {
    gvm_gl_device* d = device_of(ctx);
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    if (s == nullptr || t == nullptr || buffer == nullptr || t->pixels == nullptr) return -2;
    if (!s->frame_valid) return -1;
    if (s->drawn_models == 0) return 0;
    gvm_gl_device_header& h = d->header;
    if (!h.gl_read_pixels || !h.gl_get_error) return -6;
    const int32_t left = t->window[0], top = t->window[1], right = t->window[2], bottom = t->window[3];
    if (t->reference_x < left || t->reference_x > right || t->reference_y < top || t->reference_y > bottom) return -3;
    // The window must lie inside the target: a window past its rows or
    // columns would be written outside them.
    if (left < 0 || top < 0 || right < left || bottom < top || right >= t->width || bottom >= t->height) return -3;
    // Finds the frame column that belongs at the window's left edge. For a frame 800 wide,
    // reference_x 500 and left 200 this is 399 - 500 + 200 = 99, so the centre column 399 lands on
    // 500.
    const auto gx = static_cast<int16_t>(((s->width - 1) >> 1) - t->reference_x + left);
    // GL counts rows from the bottom: in a frame 480 high, a window bottom of 399 starts at row
    // 80.
    const auto gy = static_cast<int16_t>(s->height - bottom - 1);
    const int32_t w = right - left + 1, hgt = bottom - top + 1;
    if (w > t->width || hgt > t->height) return -3;
    const bool rgba = s->readback_format == GVM_3D_READBACK_RGBA;
    if (buffer_size < static_cast<size_t>(w) * static_cast<size_t>(hgt) * (rgba ? 4u : 2u)) return -4;
    // Done before the clock starts, so the wait for drawing is not counted in readback_us.
    if (h.kind == GVM_GL_KIND_FINISH_PRESENT && h.finish) h.finish(d);
    const auto t0 = std::chrono::steady_clock::now();
    h.gl_read_pixels(d, std::max<int16_t>(gx, 0), std::max<int16_t>(gy, 0), w, hgt, rgba ? k_rgba : k_rgb,
                     rgba ? k_unsigned_byte : k_unsigned_short_565, buffer);
    // GL keeps an error until it is asked for, so this may also report one from an earlier call.
    if (const uint32_t e = h.gl_get_error(d); e != 0) return static_cast<int32_t>(e);
    s->stats.readback_us = micros_since(t0);
    if (t->format != 2) return -3;
    const auto t1 = std::chrono::steady_clock::now();
    if (rgba)
        gvm_3d_blend_rgba(s, t, w, hgt, static_cast<const uint8_t*>(buffer));
    else
        gvm_3d_blend_rgb565(s, t, w, hgt, static_cast<const uint16_t*>(buffer));
    s->stats.blend_us = micros_since(t1);
    return 0;
}

void gvm_3d_blend_rgb565(const gvm_3d_scene* s, const gvm_3d_composite_target* t, int32_t w, int32_t h,
                         const uint16_t* pixels) {
    if (t->blend == 255) return;
    for (int32_t row = 0; row < h; ++row) {
        // The read-back has its bottom row first, so the rows are taken in reverse: of 240 rows,
        // target row 0 gets source row 239.
        const uint16_t* src = pixels + static_cast<size_t>(h - 1 - row) * static_cast<size_t>(w);
        uint16_t* dst = t->pixels + static_cast<size_t>(t->window[1] + row) * static_cast<size_t>(t->width) +
                        static_cast<size_t>(t->window[0]);
        for (int32_t c = 0; c < w; ++c) {
            const uint16_t p = src[c];
            if (p == 0xFFFF) continue;
            dst[c] = blend_pixel(s, t->blend, p, split565(p), dst[c]);
        }
    }
}

void gvm_3d_blend_rgba(const gvm_3d_scene* s, const gvm_3d_composite_target* t, int32_t w, int32_t h,
                       const uint8_t* pixels) {
    if (t->blend == 255) return;
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* src = pixels + static_cast<size_t>(h - 1 - row) * static_cast<size_t>(w) * 4;
        uint16_t* dst = t->pixels + static_cast<size_t>(t->window[1] + row) * static_cast<size_t>(t->width) +
                        static_cast<size_t>(t->window[0]);
        for (int32_t c = 0; c < w; ++c) {
            const uint8_t* q = src + 4 * c;
            // The white and black tests work on the RGB565 value, so near values count too: 248,
            // 252, 248 is transparent and 7, 3, 7 is shadow. The full 8-bit channels are used only
            // for mixing, and the alpha byte is not used.
            const auto p = static_cast<uint16_t>(((q[0] >> 3) << 11) | ((q[1] & 0xFC) << 3) | (q[2] >> 3));
            if (p == 0xFFFF) continue;
            dst[c] = blend_pixel(s, t->blend, p, {q[0], q[1], q[2]}, dst[c]);
        }
    }
}
