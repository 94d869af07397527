/*
 * Plays a screen transition by putting two captured screens on faces of a box and moving the box
 * through keyframes with OpenGL ES. The entry at the end picks a setup and its textures, the
 * animation step builds the faces in one engine memory block, and the frame loop uploads, draws
 * and deletes the textures. Fixed-function devices keep projection and camera on their matrix
 * stacks, which must be loaded before the frames; programmable devices get one combined matrix per
 * frame. Device functions are reached through slots that may be null, so groups of slots are
 * tested before they are used.
 */
#include "engine/render/3d/box_transition.h"

#include <cstdint>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/3d/scene_api.h"
#include "engine/render/3d/transitions.h"
#include "platform/platform.h"

namespace {

// OpenGL ES values.
constexpr uint32_t k_color_buffer_bit = 0x4000, k_depth_buffer_bit = 0x0100;
constexpr uint32_t k_cull_face = 0x0B44, k_depth_test = 0x0B71, k_texture_2d = 0x0DE1;
constexpr uint32_t k_rgb = 0x1907, k_rgba = 0x1908, k_unsigned_byte = 0x1401, k_565 = 0x8363;
constexpr uint32_t k_min_filter = 0x2801, k_mag_filter = 0x2800, k_linear = 0x2601;
constexpr uint32_t k_projection = 0x1701, k_modelview = 0x1700;
constexpr uint32_t k_vertex_array = 0x8074, k_texture_coord_array = 0x8078;
constexpr uint32_t k_fixed = 0x140C, k_triangle_strip = 0x0005, k_texture0 = 0x84C0;
constexpr uint32_t k_array_buffer = 0x8892, k_element_array_buffer = 0x8893;

constexpr int32_t k_one = GVM_3D_FX_ONE;
constexpr int k_box_faces = 6;
constexpr int k_face_corners = 4;

// Whole number to 16.16 fixed point: 240 becomes 15728640. The shift is done unsigned so that
// negative values are well defined; values outside -32768 to 32767 do not fit.
int32_t fx(int v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16); }

bool programmable(const gvm_gl_device_header& h) { return h.gl_level >= GVM_GL_LEVEL_ES2; }

gvm_gl_device* device_of(gvm_app_context* ctx) {
    return ctx != nullptr ? static_cast<gvm_gl_device*>(ctx->gl_device) : nullptr;
}

bool translated(const gvm_3d_keyframe& k) {
    return k.translate[0] != 0.0f || k.translate[1] != 0.0f || k.translate[2] != 0.0f;
}
// A keyframe that does not scale must hold 1 on each axis. Zeros count as a scale and would
// flatten the box to nothing.
bool scaled(const gvm_3d_keyframe& k) { return k.scale[0] != 1.0f || k.scale[1] != 1.0f || k.scale[2] != 1.0f; }

// R := Rz x Ry x Rx, each only when its angle is not 0.  The number of
// rotations applied.
int keyframe_rotation(const gvm_3d_keyframe& k, gvm_fx_mat4* r) {
    int steps = 0;
    // Each turn is multiplied on the right, so a vertex is turned about x first and about z last.
    // Another order gives a different pose as soon as two angles are not 0.
    if (k.rotate[2] != 0.0f) gvm_3d_mat_rotate(k.rotate[2], 0, 0, k_one, r), ++steps;
    if (k.rotate[1] != 0.0f) gvm_3d_mat_rotate(k.rotate[1], 0, k_one, 0, r), ++steps;
    if (k.rotate[0] != 0.0f) gvm_3d_mat_rotate(k.rotate[0], k_one, 0, 0, r), ++steps;
    return steps;
}

// The slots the frames use on the device's pipeline.
bool frame_slots_present(const gvm_gl_device_header& h, bool buffers) {
    // Tested once before the first frame, so that the frame loop and fixed_keyframe can call these
    // slots without checks of their own.
    if (!h.gl_disable || !h.gl_clear || !h.gl_enable || !h.gl_get_error) return false;
    if (h.kind == GVM_GL_KIND_FINISH_PRESENT && !h.present) return false;
    if (buffers && !h.gl_bind_buffer) return false;
    if (programmable(h)) return h.gl_uniform4f && h.gl_clear_color && h.gl_uniform_matrix4fv;
    return h.gl_color4x && h.gl_clear_colorx && h.gl_push_matrix && h.gl_pop_matrix && h.gl_translatef && h.gl_scalef &&
           h.gl_mult_matrixx;
}

void create_face_textures(gvm_gl_device* d, gvm_3d_face_list* list) {
    gvm_gl_device_header& h = d->header;
    // With a slot missing the faces keep texture -1 and are drawn untextured; the transition still
    // runs.
    if (!h.gl_gen_textures || !h.gl_bind_texture || !h.gl_tex_image_2d) return;
    if (!h.gl_tex_parameterx && !h.gl_tex_parameteri) return;
    for (int i = 0; i < list->count; ++i) {
        gvm_3d_face& f = list->faces[i];
        if (f.pixels == nullptr || (f.format != GVM_3D_PIXELS_RGBA && f.format != GVM_3D_PIXELS_565)) continue;
        uint32_t name = 0;
        h.gl_gen_textures(d, 1, &name);
        f.texture = static_cast<int32_t>(name);
        h.gl_bind_texture(d, k_texture_2d, name);
        if (f.format == GVM_3D_PIXELS_565) {
            h.gl_tex_image_2d(d, k_texture_2d, 0, static_cast<int32_t>(k_rgb), f.texture_width, f.texture_height, 0,
                              k_rgb, k_565, f.pixels);
        } else {
            h.gl_tex_image_2d(d, k_texture_2d, 0, static_cast<int32_t>(k_rgba), f.texture_width, f.texture_height, 0,
                              k_rgba, k_unsigned_byte, f.pixels);
        }
        // Only level 0 is uploaded, while the default minifying filter expects mipmaps. Without
        // this setting the texture would be incomplete and would not be sampled.
        for (const uint32_t filter : {k_min_filter, k_mag_filter}) {
            if (h.gl_tex_parameterx) {
                h.gl_tex_parameterx(d, k_texture_2d, filter, static_cast<int32_t>(k_linear));
            } else {
                h.gl_tex_parameteri(d, k_texture_2d, filter, static_cast<int32_t>(k_linear));
            }
        }
    }
}

void delete_face_textures(gvm_gl_device* d, gvm_3d_face_list* list) {
    gvm_gl_device_header& h = d->header;
    for (int i = 0; i < list->count; ++i) {
        gvm_3d_face& f = list->faces[i];
        if (f.texture < 0) continue;
        const auto name = static_cast<uint32_t>(f.texture);
        if (h.gl_delete_textures) h.gl_delete_textures(d, 1, &name);
        // Marks the face as having no texture, so a second call skips it and a later draw does not
        // bind a deleted name.
        f.texture = -1;
    }
}

// The fixed-function model-view step of a keyframe, on the camera that the
// matrix stack holds.
void fixed_keyframe(gvm_gl_device* d, const gvm_3d_keyframe& k) {
    gvm_gl_device_header& h = d->header;
    // Saves the camera. The caller pops after drawing the faces, otherwise each keyframe would
    // build on the one before and the stack would fill up.
    h.gl_push_matrix(d);
    if (translated(k)) h.gl_translatef(d, k.translate[0], k.translate[1], k.translate[2]);
    gvm_fx_mat4 r{};
    gvm_3d_mat_identity(&r);
    keyframe_rotation(k, &r);
    h.gl_mult_matrixx(d, r.m);
    // Translate, rotate, scale is the same order as in gvm_3d_keyframe_transform; change both
    // together, or the two kinds of device show different motion.
    if (scaled(k)) h.gl_scalef(d, k.scale[0], k.scale[1], k.scale[2]);
}

}  // namespace

// The depth is chosen so that the face with the new screen has the size of the screen. Faces 4 and
// 5 measure width by depth, so a depth of 480 makes them 800 x 480; faces 2 and 3 measure depth by
// height, so they need a depth of 800.
const gvm_3d_cube_setup GVM_3D_CUBE_SETUPS[4] = {
    {800, 480, 480, 256, GVM_3D_TEXTURE_PLAIN, 4, 1},
    {800, 480, 480, 256, GVM_3D_TEXTURE_FLIPPED, 5, 0},
    {800, 480, 800, 512, GVM_3D_TEXTURE_MIRRORED, 3, 2},
    {800, 480, 800, 512, GVM_3D_TEXTURE_PLAIN, 2, 3},
};

int gvm_3d_choose_cube_setup(uint32_t tick, int last) {
    int r = static_cast<int>(tick % 3);
    // Skips the setup played last by moving the picks from there on up by one. With last 1, the
    // remainders 0, 1 and 2 give 0, 2 and 3. The result stays within 0 to 3 for any value of last,
    // and a negative last gives 1 to 3.
    if (r >= last) ++r;
    return r;
}

const gvm_3d_texture_entry* gvm_3d_find_face_texture(const gvm_3d_texture_entry* entries, int count, int index) {
    if (entries == nullptr) return nullptr;
    for (int i = 0; i < count; ++i)
        if (entries[i].face == index) return &entries[i];
    return nullptr;
}

void gvm_3d_face_tex_coords(int fw, int fh, int tw, int th, bool has_pixels, int32_t out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!has_pixels || tw <= 0 || th <= 0) return;
    // A face larger than its texture in either direction is taken at half size in both, which
    // keeps its proportions. It is halved only once, so beyond twice the texture size the
    // coordinates leave the range 0 to 65536.
    if (fw > tw || fh > th) fw /= 2, fh /= 2;
    // The picture sits centred in the texture. An 800 x 480 face on a 512 x 256 texture is taken
    // as 400 x 240 with margins of 56 and 8, giving 7168, 58368, 2048 and 63488.
    const int left = (tw - fw) / 2, top = (th - fh) / 2;
    const auto coord = [](int v, int size) { return static_cast<int32_t>(static_cast<double>(v) / size * 65536.0); };
    out[0] = coord(left, tw);
    out[1] = coord(left + fw, tw);
    out[2] = coord(top, th);
    out[3] = coord(top + fh, th);
}

int32_t gvm_3d_build_box(int w, int h, int d, const gvm_3d_texture_entry* entries, int entry_count,
                         gvm_3d_face_list* list) {
    if (entries == nullptr || list == nullptr) return GVM_3D_BOX_MISSING;
    // Faces are appended at list->count, so the count must be set before the call. The test comes
    // before any write, and a full list is left unchanged.
    if (list->count + k_box_faces > GVM_3D_MAX_FACES) return GVM_3D_BOX_NO_MEMORY;
    // The box is centred on the origin. Halves are whole numbers, so an odd size loses one unit:
    // 481 gives 240 on each side.
    const int32_t hw = fx(w / 2), hh = fx(h / 2), hd = fx(d / 2);
    struct corner {
        int32_t x, y, z;
    };
    // The faces' corners in strip order, and the size the face is textured at.
    const corner corners[k_box_faces][k_face_corners] = {
        {{-hw, -hh, hd}, {hw, -hh, hd}, {-hw, hh, hd}, {hw, hh, hd}},
        {{-hw, -hh, -hd}, {hw, -hh, -hd}, {-hw, hh, -hd}, {hw, hh, -hd}},
        {{-hw, -hh, -hd}, {-hw, -hh, hd}, {-hw, hh, -hd}, {-hw, hh, hd}},
        {{hw, -hh, -hd}, {hw, -hh, hd}, {hw, hh, -hd}, {hw, hh, hd}},
        {{-hw, hh, hd}, {hw, hh, hd}, {-hw, hh, -hd}, {hw, hh, -hd}},
        {{-hw, -hh, hd}, {hw, -hh, hd}, {-hw, -hh, -hd}, {hw, -hh, -hd}},
    };
    // Rows match the corner table, and the row number is the face number that texture entries
    // refer to: 0 at +z, 1 at -z, 2 at -x, 3 at +x, 4 at +y, 5 at -y.
    const int sizes[k_box_faces][2] = {{w, h}, {w, h}, {d, h}, {d, h}, {w, d}, {w, d}};
    for (int i = 0; i < k_box_faces; ++i) {
        gvm_3d_face& f = list->faces[list->count++];
        f = gvm_3d_face{};
        // Must be -1, since drawing takes any value from 0 up as a texture name.
        f.texture = -1;
        f.texture_index = static_cast<uint8_t>(i);
        if (const gvm_3d_texture_entry* e = gvm_3d_find_face_texture(entries, entry_count, i)) {
            f.format = e->format;
            f.texture_width = e->width;
            f.texture_height = e->height;
            f.pixels = e->pixels;
        }
        int32_t tc[4];
        gvm_3d_face_tex_coords(sizes[i][0], sizes[i][1], f.texture_width, f.texture_height, f.pixels != nullptr, tc);
        // Corners 0 and 1 of the strip get the bottom edge of the picture and corners 2 and 3 the
        // top edge, so on the upright faces the first pixel row ends up at the top.
        const int32_t st[k_face_corners][2] = {{tc[0], tc[3]}, {tc[1], tc[3]}, {tc[0], tc[2]}, {tc[1], tc[2]}};
        f.vertex_count = k_face_corners;
        for (int c = 0; c < k_face_corners; ++c) {
            gvm_3d_box_vertex& v = f.vertices[c];
            v.x = corners[i][c].x;
            v.y = corners[i][c].y;
            v.z = corners[i][c].z;
            v.s = st[c][0];
            v.t = st[c][1];
        }
    }
    return 0;
}

void gvm_3d_box_projection(gvm_gl_device* d, int frame_width, int frame_height, gvm_fx_mat4* p) {
    gvm_3d_mat_identity(p);
    gvm_3d_mat_perspective(p, 90.0f, 1.0f, 20.0f, 5000.0f);
    const int32_t aspect =
        frame_height > 0 ? static_cast<int32_t>((static_cast<int64_t>(frame_width) << 16) / frame_height) : k_one;
    // The perspective is built for a square, and y is then stretched by width over height: 800 x
    // 480 gives 109226, about 1.67. A frame height of 0 counts as square.
    gvm_3d_mat_scale({k_one, aspect, k_one}, p);
    // Programmable devices stop here with the matrix only in p, for the frame loop to combine. On
    // fixed-function devices the frame loop does not read p, so the projection has to be loaded
    // onto the stack below.
    if (d == nullptr || programmable(d->header)) return;
    gvm_gl_device_header& h = d->header;
    if (!h.gl_matrix_mode || !h.gl_load_identity || !h.gl_mult_matrixx) {
        gvm_3d_mat_identity(p);
        return;
    }
    h.gl_matrix_mode(d, k_projection);
    h.gl_load_identity(d);
    h.gl_mult_matrixx(d, p->m);
}

void gvm_3d_box_camera(gvm_gl_device* d, int frame_width, gvm_fx_mat4* v) {
    gvm_3d_mat_identity(v);
    // The eye stands half a frame width from the origin. With the 90 degree view, a face moved to
    // that distance fills the frame: at 400 units the view is 800 wide and, after the stretch in
    // y, 480 high.
    gvm_3d_mat_look_at(v, 0, 0, fx(frame_width / 2), 0, 0, 0, 0, k_one, 0);
    if (d == nullptr || programmable(d->header)) return;
    gvm_gl_device_header& h = d->header;
    if (!h.gl_matrix_mode || !h.gl_load_identity || !h.gl_mult_matrixx) return;
    // Model-view stays the current matrix mode, and the push, multiply and pop of each frame rely
    // on that. Call this after gvm_3d_box_projection, which leaves the projection mode selected.
    h.gl_matrix_mode(d, k_modelview);
    h.gl_load_identity(d);
    h.gl_mult_matrixx(d, v->m);
}

// A rate of 0 counts as 1 frame per second. The division rounds down, so 30 gives 33 ms, and rates
// above 1000 give 0, which means no pause.
uint32_t gvm_3d_frame_period(uint32_t frames_per_second) { return 1000 / (frames_per_second ? frames_per_second : 1); }

uint32_t gvm_3d_frame_pause(uint32_t period, uint32_t t0, uint32_t now) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms, which leaves 1 ms of a 33 ms period. A late frame gets no pause, and its delay is not
    // made up later.
    const uint32_t spent = now - t0;
    return spent < period ? period - spent : 0;
}

int gvm_3d_keyframe_transform(const gvm_3d_keyframe& k, gvm_fx_mat4* m) {
    // The steps are multiplied onto what m already holds, so the caller passes the camera or an
    // identity matrix. The count runs from 0, with m untouched, to 5 for a move, three turns and a
    // scale.
    int steps = 0;
    if (translated(k)) {
        gvm_3d_mat_translate({gvm_3d_fx_from_float(k.translate[0]), gvm_3d_fx_from_float(k.translate[1]),
                              gvm_3d_fx_from_float(k.translate[2])},
                             m);
        ++steps;
    }
    steps += keyframe_rotation(k, m);
    if (scaled(k)) {
        gvm_3d_mat_scale(
            {gvm_3d_fx_from_float(k.scale[0]), gvm_3d_fx_from_float(k.scale[1]), gvm_3d_fx_from_float(k.scale[2])}, m);
        ++steps;
    }
    return steps;
}

void gvm_3d_draw_faces(gvm_app_context* ctx, int count, const gvm_3d_face* faces) {
    gvm_gl_device* d = device_of(ctx);
    if (d == nullptr || faces == nullptr) return;
    gvm_gl_device_header& h = d->header;
    if (!programmable(h)) {
        if (!h.gl_enable_client_state || !h.gl_vertex_pointer || !h.gl_tex_coord_pointer || !h.gl_disable ||
            !h.gl_bind_texture || !h.gl_enable || !h.gl_draw_arrays || !h.gl_disable_client_state) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            const gvm_3d_face& f = faces[i];
            if (f.vertex_count == 0) continue;
            h.gl_enable_client_state(d, k_vertex_array);
            // The pointers lead straight into the face's vertices, with the stride stepping over
            // the interleaved texture coordinates. This needs array buffer 0 bound; with another
            // buffer bound, GL would take the address as an offset into it.
            h.gl_vertex_pointer(d, 3, k_fixed, sizeof(gvm_3d_box_vertex), &f.vertices[0].x);
            h.gl_enable_client_state(d, k_texture_coord_array);
            h.gl_tex_coord_pointer(d, 2, k_fixed, sizeof(gvm_3d_box_vertex), &f.vertices[0].s);
            if (f.texture >= 0) {
                h.gl_enable(d, k_texture_2d);
                h.gl_bind_texture(d, k_texture_2d, static_cast<uint32_t>(f.texture));
            } else {
                // The texture switch is device state that outlasts the draw, so an untextured face
                // has to turn it off or it would show the previous face's picture.
                h.gl_disable(d, k_texture_2d);
            }
            h.gl_draw_arrays(d, k_triangle_strip, 0, f.vertex_count);
        }
        h.gl_disable_client_state(d, k_vertex_array);
        h.gl_disable_client_state(d, k_texture_coord_array);
        return;
    }
    const gvm_3d_scene_program* sp = gvm_3d_scene_program_of(ctx);
    if (sp == nullptr || !h.gl_active_texture || !h.gl_uniform1i || !h.gl_enable_vertex_attrib_array ||
        !h.gl_vertex_attrib_pointer || !h.gl_bind_texture || !h.gl_draw_arrays || !h.gl_disable_vertex_attrib_array) {
        return;
    }
    const auto position = static_cast<uint32_t>(sp->position);
    const auto tex_coord = static_cast<uint32_t>(sp->tex_coord);
    h.gl_active_texture(d, k_texture0);
    // Points the sampler at texture unit 0, which the line before made active. Uniforms go to the
    // program in use, so the scene program must be current by now.
    h.gl_uniform1i(d, sp->sampler, 0);
    for (int i = 0; i < count; ++i) {
        const gvm_3d_face& f = faces[i];
        if (f.vertex_count == 0) continue;
        h.gl_enable_vertex_attrib_array(d, position);
        h.gl_vertex_attrib_pointer(d, position, 3, k_fixed, 0, sizeof(gvm_3d_box_vertex), &f.vertices[0].x);
        h.gl_enable_vertex_attrib_array(d, tex_coord);
        h.gl_vertex_attrib_pointer(d, tex_coord, 2, k_fixed, 0, sizeof(gvm_3d_box_vertex), &f.vertices[0].s);
        if (f.texture >= 0) {
            h.gl_bind_texture(d, k_texture_2d, static_cast<uint32_t>(f.texture));
            h.gl_uniform1i(d, sp->use_texture, 1);
        } else {
            // The attribute arrays stay the same for both kinds of face; this uniform alone tells
            // the program to do without the texture.
            h.gl_uniform1i(d, sp->use_texture, 0);
        }
        h.gl_draw_arrays(d, k_triangle_strip, 0, f.vertex_count);
    }
    h.gl_disable_vertex_attrib_array(d, position);
    h.gl_disable_vertex_attrib_array(d, tex_coord);
}

int32_t gvm_3d_play_box_frames(gvm_app_context* ctx, gvm_3d_face_list* list, const gvm_3d_animation* animation,
                               const gvm_fx_mat4& p, const gvm_fx_mat4& v) {
    gvm_gl_device* d = device_of(ctx);
    if (d == nullptr || list == nullptr || animation == nullptr || animation->keyframes == nullptr) {
        return GVM_3D_BOX_MISSING;
    }
    gvm_gl_device_header& h = d->header;
    const bool es2 = programmable(h);
    const gvm_3d_scene_program* sp = es2 ? gvm_3d_scene_program_of(ctx) : nullptr;
    if (es2 && sp == nullptr) return GVM_3D_BOX_MISSING;
    const bool buffers = gvm_3d_scene_uses_buffers(ctx);
    const uint32_t period = gvm_3d_frame_period(animation->frames_per_second);
    // Last check before the first device call, so a refusal leaves the device state untouched.
    if (!frame_slots_present(h, buffers)) return GVM_3D_BOX_MISSING_SLOT;

    // Reading the error flag clears it: an error left from before the
    // transition does not stop the frames, only one they raise.
    h.gl_get_error(d);
    if (es2) {
        h.gl_uniform4f(d, sp->colour, 1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        h.gl_color4x(d, k_one, k_one, k_one, k_one);
    }
    if (buffers) {
        // Faces are drawn from client memory, so buffers left bound by the scene have to be
        // released first.
        h.gl_bind_buffer(d, k_array_buffer, 0);
        h.gl_bind_buffer(d, k_element_array_buffer, 0);
    }
    // Comes after the error flag is cleared, so an error from an upload is still pending when the
    // first frame reads the flag, and it ends the loop there.
    create_face_textures(d, list);
    // The corner table does not wind all faces the same way: seen from outside, faces 0 and 1 run
    // in opposite directions. Culling would drop some of the visible faces.
    h.gl_disable(d, k_cull_face);
    if (es2) {
        h.gl_clear_color(d, 0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        h.gl_clear_colorx(d, 0, 0, 0, 0);
    }

    uint32_t error = 0;
    for (int i = 0; i < animation->frame_count; ++i) {
        const gvm_3d_keyframe& k = animation->keyframes[i];
        const uint32_t t0 = plat_tick_ms();
        h.gl_clear(d, k_color_buffer_bit | k_depth_buffer_bit);
        // Faces are drawn in list order, not by distance, so the depth test decides which one is
        // in front.
        h.gl_enable(d, k_depth_test);
        if (es2) {
            // Builds projection x camera x keyframe. It starts from fresh copies of v and p, so
            // that nothing carries over from one frame to the next.
            gvm_fx_mat4 m = v;
            gvm_3d_keyframe_transform(k, &m);
            gvm_fx_mat4 mvp = p;
            gvm_3d_mat_mul(m, &mvp);
            float f[16];
            gvm_3d_mat_to_float(mvp, f);
            h.gl_uniform_matrix4fv(d, sp->matrix, 1, 0, f);
        } else {
            fixed_keyframe(d, k);
        }
        gvm_3d_draw_faces(ctx, list->count, list->faces);
        // Comes before the error test, so the matrix stack is back at its level when an error ends
        // the loop.
        if (!es2) h.gl_pop_matrix(d);
        if (h.kind == GVM_GL_KIND_FINISH_PRESENT) h.present(d, 0, 0);
        error = h.gl_get_error(d);
        if (error != 0) break;
        // The time spent drawing and presenting counts towards the period; only the rest is slept.
        const uint32_t pause = gvm_3d_frame_pause(period, t0, plat_tick_ms());
        if (pause > 0) plat_sleep(pause);
    }

    delete_face_textures(d, list);
    // The clear colour is set to opaque white, not to its earlier value. Culling stays off and the
    // depth test on, so later drawing has to set what it needs.
    if (es2) {
        h.gl_clear_color(d, 1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        h.gl_clear_colorx(d, k_one, k_one, k_one, k_one);
    }
    // The GL error code itself is the result. It is 0 when the frames ran through, and also when
    // there were none.
    return static_cast<int32_t>(error);
}

int32_t gvm_3d_animate_box(gvm_app_context* ctx, uint32_t size, uint16_t depth, uint16_t shape,
                           const gvm_3d_texture_entry* entries, int entry_count, const gvm_3d_animation* animation) {
    gvm_gl_device* d = device_of(ctx);
    if (d == nullptr || entries == nullptr || animation == nullptr || animation->keyframes == nullptr ||
        d->header.scene_state == nullptr) {
        return GVM_3D_BOX_MISSING;
    }
    if (shape == 0 && depth == 0) return GVM_3D_BOX_BAD_SHAPE;
    // Nothing to play counts as success and needs no memory. A box without depth has already been
    // refused, even with no frames.
    if (animation->frame_count == 0) return 0;
    // Engine memory is only 4-aligned once blocks of other sizes lie beside
    // it; the list holds pointers, so it starts at its own alignment inside.
    constexpr auto k_align = alignof(gvm_3d_face_list);
    void* block = gvm_mdb_alloc(static_cast<int32_t>(sizeof(gvm_3d_face_list) + k_align));
    if (block == nullptr) return GVM_3D_BOX_NO_MEMORY;
    // Rounds up to the next aligned address; with alignment 8, a block at 0x1004 gives a list at
    // 0x1008. The step is at most k_align - 1 bytes, which the extra k_align bytes of the block
    // cover.
    auto* list = reinterpret_cast<gvm_3d_face_list*>((reinterpret_cast<uintptr_t>(block) + k_align - 1) &
                                                     ~static_cast<uintptr_t>(k_align - 1));
    // Sets the face count to 0, where gvm_3d_build_box starts to append.
    std::memset(list, 0, sizeof *list);
    // Stands as the answer for shapes other than 0, which build nothing and skip the frames.
    int32_t result = GVM_3D_BOX_BAD_SHAPE;
    if (shape == 0) {
        result = gvm_3d_build_box(static_cast<int>(size & 0xFFFF), static_cast<int>(size >> 16), depth, entries,
                                  entry_count, list);
    }
    if (result == 0) {
        const int fw = d->header.frame_width, fh = d->header.frame_height;
        gvm_fx_mat4 p{}, v{};
        gvm_3d_box_projection(d, fw, fh, &p);
        gvm_3d_box_camera(d, fw, &v);
        result = gvm_3d_play_box_frames(ctx, list, animation, p, v);
    }
    // Free the address that the allocator gave, not list, which may lie a few bytes further on.
    gvm_mdb_free(block);
    return result;
}

void gvm_3d_run_cube_transition() {
    gvm_3d_module& st = gvm_3d_state();
    gvm_app_context* ctx = st.ctx != nullptr ? st.ctx : gvm_sys_app_context();
    gvm_gl_device* d = device_of(ctx);
    if (ctx == nullptr || d == nullptr || st.capture_a == nullptr || st.capture_b == nullptr) return;
    const int r = gvm_3d_choose_cube_setup(plat_tick_ms(), st.last_cube_setup);
    // Stored before playing, so a setup whose animation fails is also passed over next time.
    st.last_cube_setup = r;
    const gvm_3d_cube_setup& s = GVM_3D_CUBE_SETUPS[r];

    const uint16_t tw = GVM_3D_TEXTURE_W, th = GVM_3D_TEXTURE_H, td = s.texture_depth;
    gvm_3d_texture_entry entries[k_box_faces] = {
        {0, GVM_3D_PIXELS_565, 0, tw, th, st.capture_a}, {1, GVM_3D_PIXELS_565, 0, tw, th, nullptr},
        {2, GVM_3D_PIXELS_565, 0, td, th, nullptr},      {3, GVM_3D_PIXELS_565, 0, td, th, nullptr},
        {4, GVM_3D_PIXELS_565, 0, tw, td, nullptr},      {5, GVM_3D_PIXELS_565, 0, tw, td, nullptr},
    };
    // Face 0 shows the first capture and this face the second; the other four have no pixels and
    // stay untextured. The new face must not be 0, or it would replace the first capture.
    entries[s.new_face].pixels = st.capture_b;
    const gvm_3d_config& c = st.config;
    const gvm_3d_animation animation{c.keyframe_count[s.keyframe_set], c.block[GVM_3D_CFG_FRAME_RATE],
                                     c.keyframes[s.keyframe_set]};
    // Has to come before the animation, which uploads the pixels of capture_b.
    gvm_3d_make_screen_texture(st.capture_b, s.texture_mode);

    // Decided once, so the two surface calls always come as a pair, even when the animation fails;
    // its result is not looked at.
    const bool switch_surface = st.set_surface != nullptr && c.block[GVM_3D_CFG_OFF_SURFACE] != 0;
    if (switch_surface) st.set_surface(d, 0);
    gvm_3d_animate_box(ctx, static_cast<uint32_t>(s.width) | (static_cast<uint32_t>(s.height) << 16), s.depth, 0,
                       entries, k_box_faces, &animation);
    if (switch_surface) st.set_surface(d, 1);
    if (c.block[GVM_3D_CFG_RESET_AFTER_CUBE] != 0) gvm_3d_reset_renderer();
}
