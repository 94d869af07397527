// The models of a 3D frame: the query of the visible area, classification
// by depth band, texture resolution through the texture cache, the buffer
// objects and the shader program of the programmable pipeline, and the
// two-pass drawing of one model (opaque groups, then RGBA groups blended)
// on either pipeline.  Every offset a model's sets give is checked before
// it reaches GL: a group outside the set or naming a vertex past the
// vertex count is skipped, a texture whose pixels pass its part draws grey.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/3d/matrices.h"
#include "engine/render/3d/scene_state.h"

namespace {

// These values are fixed by the GL standard and must stay as they are. GL itself is reached
// through function pointers in the device header, which is why the functions below test the
// pointers they need and answer -6 when one is absent.
constexpr uint32_t k_cull_face = 0x0B44, k_back = 0x0405, k_depth_test = 0x0B71, k_blend = 0x0BE2;
constexpr uint32_t k_texture_2d = 0x0DE1, k_texture0 = 0x84C0;
constexpr uint32_t k_src_alpha = 0x0302, k_one_minus_src_alpha = 0x0303;
constexpr uint32_t k_triangles = 0x0004, k_unsigned_short = 0x1403, k_fixed = 0x140C;
constexpr uint32_t k_vertex_array = 0x8074, k_texture_coord_array = 0x8078;
constexpr uint32_t k_array_buffer = 0x8892, k_element_array_buffer = 0x8893, k_dynamic_draw = 0x88E8;
constexpr uint32_t k_rgb = 0x1907, k_rgba = 0x1908, k_unsigned_byte = 0x1401, k_unsigned_short_565 = 0x8363;
constexpr uint32_t k_min_filter = 0x2801, k_mag_filter = 0x2800, k_linear = 0x2601, k_nearest = 0x2600;
constexpr uint32_t k_vertex_shader = 0x8B31, k_fragment_shader = 0x8B30;
constexpr uint32_t k_compile_status = 0x8B81, k_link_status = 0x8B82, k_info_log_length = 0x8B84;

// The built-in shaders of the programmable pipeline.
constexpr char k_vertex_source[] =
    "uniform mat4 u_mvpMatrix;\n"
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord0;\n"
    "varying vec2 v_texCoord0;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = u_mvpMatrix * a_position;\n"
    "    v_texCoord0 = a_texCoord0;\n"
    "}\n";
// GLSL ES gives floats no default precision in a fragment shader, so the precision line is
// required. The uniform, attribute and varying names must match the vertex source and the strings
// looked up in gvm_3d_build_program.
constexpr char k_fragment_source[] =
    "precision mediump float;\n"
    "uniform sampler2D s_texture0;\n"
    "uniform int u_useTexture;\n"
    "uniform vec4 u_color;\n"
    "varying vec2 v_texCoord0;\n"
    "void main()\n"
    "{\n"
    "    if (u_useTexture == 0)\n"
    "        gl_FragColor = vec4(u_color.x, u_color.y, u_color.z, u_color.w);\n"
    "    else\n"
    "        gl_FragColor = texture2D(s_texture0, v_texCoord0);\n"
    "}\n";

// The one test that picks the pipeline: buffer objects and uniforms when true, client arrays and
// the matrix stack when false.
bool programmable(const gvm_gl_device_header& h) { return h.gl_level >= GVM_GL_LEVEL_ES2; }

int32_t fx(float v) { return gvm_3d_fx_from_float(v); }

// What of a geometry set may reach GL: its header, and its group table,
// index and vertex arrays inside the set.
struct geometry {
    // Borrowed from the loaded model, not owned: it is good only while the model's reference is
    // held, so until gvm_3d_release_model.
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    gvm_3d_geometry_header h{};
    // Stays false until every check has passed. Readers must test it before they follow an offset
    // in h.
    bool usable = false;
};

// Validates the layout of the geometry set, not the indices inside it; those are checked per group
// by group_usable. A missing or too short set comes back with null data and usable false.
geometry check_geometry(const gvm_3d_loaded_model* m) {
    geometry g;
    if (!m->geometry || m->geometry_size < GVM_3D_GEOMETRY_HEADER_SIZE) return g;
    g.data = m->geometry;
    g.size = m->geometry_size;
    g.h = gvm_3d_read_geometry_header(m->geometry);
    const uint64_t size = m->geometry_size;
    // A negative count becomes 0 here so that the cast cannot turn it into a huge number; the next
    // statement still rejects it by its sign.
    const uint64_t groups = g.h.group_count < 0 ? 0 : static_cast<uint64_t>(g.h.group_count);
    // The sums run in 64 bits so that large offsets cannot wrap round and pass. Indices are
    // 16-bit, hence the even offset, and vertex fields are 32-bit fixed point, hence the multiple
    // of 4. The end of the index array is left open here because the header gives only its start.
    g.usable = g.h.group_count >= 0 && g.h.group_offset + groups * GVM_3D_GROUP_SIZE <= size &&
               g.h.index_offset <= size && g.h.index_offset % 2 == 0 && g.h.vertex_offset % 4 == 0 &&
               g.h.vertex_count <= GVM_3D_MAX_VERTICES &&
               g.h.vertex_offset + uint64_t{g.h.vertex_count} * GVM_3D_VERTEX_SIZE <= size;
    return g;
}

// Does no range check: g must be usable and i must lie from 0 to below group_count.
gvm_3d_group group_at(const geometry& g, int32_t i) {
    return gvm_3d_read_group(g.data + g.h.group_offset + GVM_3D_GROUP_SIZE * static_cast<size_t>(i));
}

// The group's indices lie in the set and name vertices below the count.
bool group_usable(const geometry& g, const gvm_3d_group& gr) {
    if (gr.index_count < 1 || gr.first_index < 0) return false;
    // The signs were tested above, so the casts only widen. With an index offset of 100, a first
    // index of 6 and 3 indices, the end is 100 + 2 * 9 = 118, and the set must hold at least 118
    // bytes.
    const uint64_t end = g.h.index_offset + 2 * (uint64_t(uint16_t(gr.first_index)) + uint16_t(gr.index_count));
    if (end > g.size) return false;
    const uint8_t* ix = g.data + g.h.index_offset + 2 * static_cast<size_t>(gr.first_index);
    for (int32_t k = 0; k < gr.index_count; ++k)
        if (gvm_get_u16(ix + 2 * k) >= g.h.vertex_count) return false;
    return true;
}

// The texture record of a part whose pixels lie inside the part (GL reads
// rows padded to 4 bytes), or null.
const uint8_t* usable_texture(const gvm_3d_part_slot& slot) {
    if (!slot.data || slot.size < GVM_3D_TEXTURE_RECORD_SIZE) return nullptr;
    const gvm_3d_texture_record r = gvm_3d_read_texture_record(slot.data);
    if (r.width == 0 || r.height == 0) return nullptr;
    if (r.format > GVM_3D_TEX_RGB565) return slot.data;  // counted, never uploaded
    const uint64_t bpp = gvm_3d_texture_pixel_bytes(r.format);
    // GL's default unpack alignment pads each row to 4 bytes, but the last row needs no padding.
    // For 3 bytes a pixel, 5 wide and 4 high, a row is 15 bytes and is padded to 16, so GL reads 3
    // * 16 + 15 = 63 bytes although the pixels alone take 60.
    const uint64_t row = r.width * bpp;
    const uint64_t need = (uint64_t(r.height) - 1) * ((row + 3) & ~uint64_t{3}) + row;
    // Two separate limits: the record's own size must cover the unpadded pixels, and what GL will
    // really read, padding included, must end inside the part.
    if (r.size < r.width * bpp * r.height || uint64_t{r.pixel_offset} + need > slot.size) return nullptr;
    return slot.data;
}

// On the programmable pipeline the uniform goes to the program in use, which has to be the
// scene's, because the location was read from that program.
void colour(gvm_gl_device* d, float r, float g, float b, float a) {
    gvm_gl_device_header& h = d->header;
    if (programmable(h)) {
        h.gl_uniform4f(d, gvm_3d_scene_of(d)->program.colour, r, g, b, a);
    } else {
        h.gl_color4x(d, fx(r), fx(g), fx(b), fx(a));
    }
}

// Serves shaders and programs alike, the flag choosing the matching pair of queries. It must run
// before the object is deleted.
void log_info(gvm_gl_device* d, uint32_t object, bool program) {
    gvm_gl_device_header& h = d->header;
    int32_t length = 0;
    (program ? h.gl_get_programiv : h.gl_get_shaderiv)(d, object, k_info_log_length, &length);
    // The reported length counts the terminating zero, so 1 means an empty log.
    if (length <= 1) return;
    auto* log = static_cast<char*>(gvm_mdb_alloc(length));
    if (!log) return;
    auto get = program ? h.gl_get_program_info_log : h.gl_get_shader_info_log;
    if (get) get(d, object, length, nullptr, log);
    // This system keeps no diagnostic output: the log is read and dropped.
    gvm_mdb_free(log);
}

}  // namespace

// A silhouette is opaque black whatever its groups hold. For a textured group the colour is white
// because the fixed pipeline, in its default mode, multiplies texels by it; the built-in fragment
// shader ignores the colour when it samples a texture.
void gvm_3d_set_draw_colour(gvm_gl_device* d, bool untextured, int32_t model_class) {
    const gvm_3d_scene* s = gvm_3d_scene_of(d);
    if (model_class == GVM_3D_CLASS_SILHOUETTE)
        colour(d, 0, 0, 0, 1.0f);
    else if (untextured)
        colour(d, s->colour[0], s->colour[1], s->colour[2], s->colour[3]);
    else
        colour(d, 1.0f, 1.0f, 1.0f, 1.0f);
}

// Gives the model's offset from the scene centre in metres and its class. The offset is written
// even for a hidden model. Only null arguments give a non-zero result.
int32_t gvm_3d_classify_model(const gvm_3d_scene* s, const gvm_3d_model_entry* e, gvm_3d_model_class* out) {
    if (!s || !e || !out) return -2;
    const double px = (static_cast<double>(e->x) - s->centre_x) / s->units_x;
    const double py = (static_cast<double>(e->y) - s->centre_y) / s->units_y;
    out->x = static_cast<float>(px * s->metres_x);
    out->y = static_cast<float>(py * s->metres_y);
    // The comparisons are strict, so a model exactly on the edge of the query box is kept.
    if (e->x < s->query[0] || e->x > s->query[2] || e->y < s->query[1] || e->y > s->query[3]) {
        out->model_class = GVM_3D_CLASS_HIDDEN;
        return 0;
    }
    // Without tilt the depth bands do not apply, and every model inside the box is drawn in full.
    if (s->tilt == 0) {
        out->model_class = GVM_3D_CLASS_TEXTURED;
        return 0;
    }
    const double ahead = (s->cos_angle * py + s->sin_angle * px) / 1024.0;
    // The offset ahead has already been divided by 1024 once and is divided again here, while the
    // ground shift and the camera height are divided once. The divisors belong together: changing
    // one alone would move the models against the bands.
    const double depth = ((ahead * s->metres_y + s->ground_v * static_cast<double>(s->fixed_factor)) * s->sin_tilt +
                          s->cos_tilt * static_cast<double>(s->camera_height)) /
                         1024.0;
    // The near test comes first and wins where the bands overlap. With focal 100, band 50 and far
    // distance 1000, a depth below 150 gives a silhouette, 150 to 900 gives a textured model, and
    // anything beyond 900 is hidden.
    if (depth - s->focal < s->band)
        out->model_class = GVM_3D_CLASS_SILHOUETTE;
    else if (s->far_distance - depth >= 2.0 * s->band)
        out->model_class = GVM_3D_CLASS_TEXTURED;
    else
        out->model_class = GVM_3D_CLASS_HIDDEN;
    return 0;
}

// Linear search; -1 when nothing matches. Format and size are part of the key, so an entry of the
// same set and slot but of another shape is not reused. The index holds only until a purge, which
// moves entries.
int32_t gvm_3d_find_cached_texture(gvm_3d_scene* s, uint32_t set_id, int32_t slot, uint16_t format, uint16_t width,
                                   uint16_t height) {
    for (int32_t i = 0; i < s->textures.count; ++i) {
        const gvm_3d_cached_texture& e = s->textures.entries[i];
        if (e.set_id == set_id && e.slot == slot && e.format == format && e.width == width && e.height == height)
            return i;
    }
    return -1;
}

// Uploads the texture and records it in the cache, which then owns the GL name. The record must
// have passed usable_texture, as the pixel offset is followed unchecked here. On -4 (no room) or
// -6 nothing was created and *name is untouched.
int32_t gvm_3d_create_texture(gvm_gl_device* d, uint32_t set_id, int32_t slot, const uint8_t* record, uint32_t* name) {
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    gvm_gl_device_header& h = d->header;
    const gvm_3d_texture_record r = gvm_3d_read_texture_record(record);
    gvm_3d_texture_cache& c = s->textures;
    // The sum is taken in 64 bits so it cannot wrap below the budget. A texture that fills the
    // budget exactly is still accepted.
    if (c.count >= GVM_3D_TEXTURE_CACHE_SIZE || uint64_t{c.bytes} + r.size > c.budget) return -4;
    if (!h.gl_bind_texture || !h.gl_tex_image_2d || !h.gl_gen_textures ||
        (!h.gl_tex_parameterx && !h.gl_tex_parameteri))
        return -6;
    uint32_t n = 0;
    h.gl_gen_textures(d, 1, &n);
    h.gl_bind_texture(d, k_texture_2d, n);
    const uint8_t* pixels = record + r.pixel_offset;
    if (r.format == GVM_3D_TEX_RGB)
        h.gl_tex_image_2d(d, k_texture_2d, 0, k_rgb, r.width, r.height, 0, k_rgb, k_unsigned_byte, pixels);
    else if (r.format == GVM_3D_TEX_RGB565)
        h.gl_tex_image_2d(d, k_texture_2d, 0, k_rgb, r.width, r.height, 0, k_rgb, k_unsigned_short_565, pixels);
    else if (r.format == GVM_3D_TEX_RGBA)
        h.gl_tex_image_2d(d, k_texture_2d, 0, k_rgba, r.width, r.height, 0, k_rgba, k_unsigned_byte, pixels);
    const uint32_t filter = s->linear_filter == 1 ? k_linear : k_nearest;
    // Both filters must be set: GL's default minifying filter expects mipmaps, and with only level
    // 0 uploaded the texture would count as incomplete and not be sampled properly.
    for (uint32_t which : {k_min_filter, k_mag_filter}) {
        if (h.gl_tex_parameterx)
            h.gl_tex_parameterx(d, k_texture_2d, which, static_cast<int32_t>(filter));
        else
            h.gl_tex_parameteri(d, k_texture_2d, which, static_cast<int32_t>(filter));
    }
    c.entries[c.count++] = {1, 0, r.format, r.width, r.height, set_id, slot, n, r.size};
    c.bytes += r.size;
    s->stats.textures_made += 1;
    *name = n;
    return 0;
}

// Deletes the textures not marked used and closes the gaps, keeping the order of the rest. Marks
// are cleared at the start of a frame that lists models, so textures found in the cache for
// earlier models of the frame survive.
int32_t gvm_3d_purge_textures(gvm_gl_device* d) {
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    gvm_gl_device_header& h = d->header;
    if (!h.gl_delete_textures) return -6;
    gvm_3d_texture_cache& c = s->textures;
    int32_t kept = 0;
    for (int32_t i = 0; i < c.count; ++i) {
        const gvm_3d_cached_texture e = c.entries[i];
        if (e.used) {
            c.entries[kept++] = e;
            continue;
        }
        h.gl_delete_textures(d, 1, &e.name);
        // The min keeps the unsigned total from wrapping: taking 400 from 300 leaves 0 rather than
        // a number near the top of the range, which would block all later uploads.
        c.bytes -= std::min(c.bytes, e.bytes);
        s->stats.textures_purged += 1;
    }
    c.count = static_cast<uint16_t>(kept);
    return 0;
}

// Unlike the purge, this ignores the used marks, so no texture name resolved earlier may be drawn
// with afterwards.
void gvm_3d_delete_all_textures(gvm_gl_device* d) {
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    gvm_gl_device_header& h = d->header;
    gvm_3d_texture_cache& c = s->textures;
    for (int32_t i = 0; i < c.count && h.gl_delete_textures; ++i) h.gl_delete_textures(d, 1, &c.entries[i].name);
    c.count = 0;
    c.bytes = 0;
}

// Fills one texture name per group, 0 meaning that the group is drawn in the scene colour. The
// result is how many leading groups were settled, or a negative code. When the cache has no room
// it stops and returns the current index, and gvm_3d_draw_model treats the groups from there on as
// untextured.
int32_t gvm_3d_resolve_model_textures(gvm_gl_device* d, const gvm_3d_loaded_model* m,
                                      uint32_t names[GVM_3D_MAX_RESOLVED]) {
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    if (!s || !m) return -2;
    const geometry g = check_geometry(m);
    if (!g.usable) return 0;
    const int32_t groups = std::min<int32_t>(g.h.group_count, GVM_3D_MAX_RESOLVED);
    for (int32_t i = 0; i < groups; ++i) {
        // Set before the checks, so a group skipped by any of them has a defined name of 0.
        names[i] = 0;
        const gvm_3d_group gr = group_at(g, i);
        if (gr.index_count < 1 || gr.slot < 0 || gr.slot >= GVM_MODEL_MAX_PARTS) continue;
        const gvm_3d_part_slot& part = m->slots[gr.slot];
        // Slot k must describe part k + 1; a slot that says otherwise does not hold this part.
        if (part.index != static_cast<uint32_t>(gr.slot) + 1) continue;
        const uint8_t* record = usable_texture(part);
        if (!record) continue;
        bool shared = false;
        // Groups sharing a slot share one texture. An earlier group with indices and the same slot
        // went through the same checks, so its name can be copied without another cache search.
        for (int32_t k = 0; k < i && !shared; ++k)
            if (group_at(g, k).slot == gr.slot && group_at(g, k).index_count >= 1) {
                names[i] = names[k];
                shared = true;
            }
        if (shared) continue;
        const gvm_3d_texture_record r = gvm_3d_read_texture_record(record);
        const int32_t found = gvm_3d_find_cached_texture(s, m->texture_id, gr.slot, r.format, r.width, r.height);
        if (found >= 0) {
            s->textures.entries[found].used = 1;
            names[i] = s->textures.entries[found].name;
            continue;
        }
        // Makes room before trying the upload. The test is >= where gvm_3d_create_texture uses >,
        // so a texture that would just fit also triggers a purge: with a budget of 1000, 600 in
        // use and 400 wanted, the purge runs, though the upload would be accepted either way.
        if (s->textures.count >= GVM_3D_TEXTURE_CACHE_SIZE ||
            uint64_t{s->textures.bytes} + r.size >= s->textures.budget)
            gvm_3d_purge_textures(d);
        const int32_t made = gvm_3d_create_texture(d, m->texture_id, gr.slot, record, &names[i]);
        // No room even after the purge is not an error: the textures gathered so far are used.
        // Other failures are passed on, and the caller skips the model.
        if (made == -4) return i;
        if (made != 0) return made;
    }
    return groups;
}

// Reserves storage without filling it; the null data pointer means only the size counts. Capacity
// is in vertices, not bytes, and the buffer stays bound on return.
int32_t gvm_3d_create_vertex_buffer(gvm_gl_device* d, gvm_3d_buffer* b, uint32_t capacity) {
    gvm_gl_device_header& h = d->header;
    if (!b) return -2;
    if (!h.gl_gen_buffers || !h.gl_bind_buffer || !h.gl_buffer_data || !h.gl_buffer_sub_data) return -6;
    h.gl_gen_buffers(d, 1, &b->name);
    h.gl_bind_buffer(d, k_array_buffer, b->name);
    h.gl_buffer_data(d, k_array_buffer, static_cast<intptr_t>(capacity) * GVM_3D_VERTEX_SIZE, nullptr, k_dynamic_draw);
    b->capacity = capacity;
    b->in_use = 0;
    return 0;
}

// Overwrites the buffer from its start, so it holds one model's vertices at a time. A count above
// the capacity is refused with -4 before GL is touched. The buffer is left bound, which
// gvm_3d_draw_model relies on.
int32_t gvm_3d_upload_vertices(gvm_gl_device* d, gvm_3d_buffer* b, uint32_t count, const void* vertices) {
    gvm_gl_device_header& h = d->header;
    if (!b) return -2;
    if (!h.gl_bind_buffer || !h.gl_buffer_sub_data) return -6;
    if (count > b->capacity) return -4;
    h.gl_bind_buffer(d, k_array_buffer, b->name);
    h.gl_buffer_sub_data(d, k_array_buffer, 0, static_cast<intptr_t>(count) * GVM_3D_VERTEX_SIZE, vertices);
    b->in_use = count;
    return 0;
}

// Clearing the struct after the deletion makes a second call harmless, as a zero name is not
// passed to GL.
int32_t gvm_3d_delete_vertex_buffer(gvm_gl_device* d, gvm_3d_buffer* b) {
    if (!b) return -2;
    if (!d->header.gl_delete_buffers) return -6;
    if (b->name) d->header.gl_delete_buffers(d, 1, &b->name);
    *b = {};
    return 0;
}

// The counterpart for indices: capacity counts 16-bit indices, so the byte size is twice that.
int32_t gvm_3d_create_index_buffer(gvm_gl_device* d, gvm_3d_buffer* b, uint32_t capacity) {
    gvm_gl_device_header& h = d->header;
    if (!b) return -2;
    if (!h.gl_gen_buffers || !h.gl_bind_buffer || !h.gl_buffer_data || !h.gl_buffer_sub_data) return -6;
    h.gl_gen_buffers(d, 1, &b->name);
    h.gl_bind_buffer(d, k_element_array_buffer, b->name);
    h.gl_buffer_data(d, k_element_array_buffer, static_cast<intptr_t>(capacity) * 2, nullptr, k_dynamic_draw);
    b->capacity = capacity;
    b->in_use = 0;
    return 0;
}

// Leaves the element buffer bound for the draw call that follows. Too many indices give -1 here,
// where the vertex upload gives -4.
int32_t gvm_3d_upload_indices(gvm_gl_device* d, gvm_3d_buffer* b, uint32_t count, const void* indices) {
    gvm_gl_device_header& h = d->header;
    if (!b) return -2;
    if (!h.gl_bind_buffer || !h.gl_buffer_sub_data) return -6;
    if (count > b->capacity) return -1;
    h.gl_bind_buffer(d, k_element_array_buffer, b->name);
    h.gl_buffer_sub_data(d, k_element_array_buffer, 0, static_cast<intptr_t>(count) * 2, indices);
    b->in_use = count;
    return 0;
}

// GL buffer names do not depend on the target they were bound to, so one deletion serves both
// kinds.
int32_t gvm_3d_delete_index_buffer(gvm_gl_device* d, gvm_3d_buffer* b) { return gvm_3d_delete_vertex_buffer(d, b); }

// Returns the shader's name, or 0 on any failure, which GL never uses for a real shader. The
// length is handed to GL, so the text needs no terminating zero.
uint32_t gvm_3d_compile_shader(gvm_gl_device* d, uint32_t type, const char* text, int32_t length) {
    gvm_gl_device_header& h = d->header;
    if (!h.gl_create_shader || !h.gl_shader_source || !h.gl_compile_shader || !h.gl_get_shaderiv ||
        !h.gl_get_shader_info_log || !h.gl_delete_shader)
        return 0;
    const uint32_t shader = h.gl_create_shader(d, type);
    if (shader == 0) return 0;
    h.gl_shader_source(d, shader, 1, &text, &length);
    h.gl_compile_shader(d, shader);
    int32_t ok = 0;
    h.gl_get_shaderiv(d, shader, k_compile_status, &ok);
    if (ok != 0) return shader;
    log_info(d, shader, false);
    h.gl_delete_shader(d, shader);
    return 0;
}

uint32_t gvm_3d_load_precompiled_shader(gvm_gl_device* d, uint32_t type, const void* data, int32_t length) {
    gvm_gl_device_header& h = d->header;
    if (!h.gl_create_shader || !h.gl_shader_binary || !h.gl_delete_shader || !h.gl_get_error) return 0;
    const uint32_t shader = h.gl_create_shader(d, type);
    if (shader == 0) return 0;
    h.gl_shader_binary(d, 1, &shader, 0, data, length);
    // Loading a binary returns nothing, so the GL error state is the only sign of failure here.
    if (h.gl_get_error(d) != 0) {
        h.gl_delete_shader(d, shader);
        return 0;
    }
    return shader;
}

// Both shaders take the same route, source text or binary, as the flag says. Returns the program's
// name, or 0 on failure.
uint32_t gvm_3d_link_program(gvm_gl_device* d, const char* vertex, int32_t vertex_length, const char* fragment,
                             int32_t fragment_length, bool precompiled) {
    gvm_gl_device_header& h = d->header;
    if (!h.gl_delete_shader || !h.gl_create_program || !h.gl_attach_shader || !h.gl_link_program ||
        !h.gl_get_programiv || !h.gl_get_program_info_log || !h.gl_delete_program)
        return 0;
    const auto make = [&](uint32_t type, const char* text, int32_t length) {
        return precompiled ? gvm_3d_load_precompiled_shader(d, type, text, length)
                           : gvm_3d_compile_shader(d, type, text, length);
    };
    const uint32_t vs = make(k_vertex_shader, vertex, vertex_length);
    if (vs == 0) return 0;
    const uint32_t fs = make(k_fragment_shader, fragment, fragment_length);
    if (fs == 0) {
        h.gl_delete_shader(d, vs);
        return 0;
    }
    const uint32_t program = h.gl_create_program(d);
    if (program == 0) return 0;
    h.gl_attach_shader(d, program, vs);
    h.gl_attach_shader(d, program, fs);
    h.gl_link_program(d, program);
    int32_t linked = 0;
    h.gl_get_programiv(d, program, k_link_status, &linked);
    if (linked != 0) {
        // Deleting an attached shader only marks it: GL keeps it until the program goes, so the
        // program stays usable and the shader names need not be stored.
        h.gl_delete_shader(d, vs);
        h.gl_delete_shader(d, fs);
        return program;
    }
    log_info(d, program, true);
    h.gl_delete_program(d, program);
    return 0;
}

// Links the program and looks up its locations; *p is written only on success. The scene chooses
// between the built-in sources and the binaries held in the device header.
int32_t gvm_3d_build_program(gvm_gl_device* d, gvm_3d_scene_program* p) {
    gvm_gl_device_header& h = d->header;
    if (!programmable(h)) return -3;
    if (!p) return -2;
    if (!h.gl_get_attrib_location || !h.gl_get_uniform_location) return -6;
    const gvm_3d_scene* s = gvm_3d_scene_of(d);
    const bool builtin = s->builtin_shaders != 0;
    const uint32_t program =
        builtin ? gvm_3d_link_program(d, k_vertex_source, sizeof k_vertex_source - 1, k_fragment_source,
                                      sizeof k_fragment_source - 1, false)
                : gvm_3d_link_program(d, static_cast<const char*>(h.vertex_shader), h.vertex_shader_length,
                                      static_cast<const char*>(h.fragment_shader), h.fragment_shader_length, true);
    if (program == 0) return -1;
    *p = {program,
          h.gl_get_uniform_location(d, program, "u_mvpMatrix"),
          h.gl_get_uniform_location(d, program, "u_color"),
          h.gl_get_uniform_location(d, program, "s_texture0"),
          h.gl_get_uniform_location(d, program, "u_useTexture"),
          h.gl_get_attrib_location(d, program, "a_position"),
          h.gl_get_attrib_location(d, program, "a_texCoord0")};
    return 0;
}

// Draws one model whose placement the caller has already set. It needs the names and the count
// from gvm_3d_resolve_model_textures; a count of 0, as for silhouettes, draws all groups
// untextured. Nothing has been enabled yet when one of the early codes is returned.
int32_t gvm_3d_draw_model(gvm_gl_device* d, const gvm_3d_loaded_model* m, int32_t resolved, const uint32_t* names,
                          int32_t model_class) {
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    if (!s || !m) return -2;
    gvm_gl_device_header& h = d->header;
    const bool es2 = programmable(h);
    if (es2 ? (!h.gl_enable_vertex_attrib_array || !h.gl_vertex_attrib_pointer || !h.gl_blend_func ||
               !h.gl_active_texture || !h.gl_draw_elements || !h.gl_bind_texture || !h.gl_uniform1i ||
               !h.gl_disable_vertex_attrib_array || !h.gl_enable || !h.gl_disable)
            : (!h.gl_enable_client_state || !h.gl_vertex_pointer || !h.gl_enable || !h.gl_tex_coord_pointer ||
               !h.gl_blend_func || !h.gl_disable || !h.gl_disable_client_state || !h.gl_bind_texture ||
               !h.gl_draw_elements))
        return -6;
    const geometry g = check_geometry(m);
    if (!g.usable) return -3;
    const uint8_t* vertices = g.data + g.h.vertex_offset;
    const gvm_3d_scene_program& p = s->program;
    if (es2) {
        // The upload must come before the attribute pointers, because GL ties each pointer to the
        // array buffer bound at that moment. The pointers below are therefore byte offsets into
        // the buffer, null being its start.
        if (const int32_t r = gvm_3d_upload_vertices(d, &s->vertices, g.h.vertex_count, vertices)) return r;
        h.gl_enable_vertex_attrib_array(d, static_cast<uint32_t>(p.position));
        h.gl_vertex_attrib_pointer(d, static_cast<uint32_t>(p.position), 3, k_fixed, 0, GVM_3D_VERTEX_SIZE, nullptr);
        h.gl_enable_vertex_attrib_array(d, static_cast<uint32_t>(p.tex_coord));
        h.gl_vertex_attrib_pointer(d, static_cast<uint32_t>(p.tex_coord), 2, k_fixed, 0, GVM_3D_VERTEX_SIZE,
                                   reinterpret_cast<const void*>(GVM_3D_VERTEX_TEX_OFFSET));
        h.gl_active_texture(d, k_texture0);
        h.gl_uniform1i(d, p.sampler, 0);
    } else {
        h.gl_enable_client_state(d, k_vertex_array);
        // Without buffer objects GL reads straight from the cached set during the draw calls, so
        // the model may be released only after they return.
        h.gl_vertex_pointer(d, 3, k_fixed, GVM_3D_VERTEX_SIZE, vertices);
        h.gl_enable_client_state(d, k_texture_coord_array);
        h.gl_tex_coord_pointer(d, 2, k_fixed, GVM_3D_VERTEX_SIZE, vertices + GVM_3D_VERTEX_TEX_OFFSET);
    }
    h.gl_enable(d, k_depth_test);
    const auto draw = [&](const gvm_3d_group& gr) {
        const uint8_t* first = g.data + g.h.index_offset + 2 * static_cast<size_t>(gr.first_index);
        if (es2) {
            // Each group replaces the contents of the index buffer, hence the null offset in the
            // draw. A group too large for the buffer is left out and not counted as a draw call.
            if (gvm_3d_upload_indices(d, &s->indices, static_cast<uint32_t>(gr.index_count), first) != 0) return;
            h.gl_draw_elements(d, k_triangles, gr.index_count, k_unsigned_short, nullptr);
        } else {
            h.gl_draw_elements(d, k_triangles, gr.index_count, k_unsigned_short, first);
        }
        s->stats.draw_calls += 1;
    };
    // Groups past the resolved count get 0 and so fall back to the scene colour.
    const auto texture_of = [&](int32_t i, const gvm_3d_group& gr) -> uint32_t {
        if (gr.slot < 0 || i >= resolved || !names) return 0;
        return names[i];
    };
    // Indexes the slots without a range check. Call it only for a group with a non-zero name,
    // since a name is given only after the slot was found in range.
    const auto is_rgba = [&](const gvm_3d_group& gr) {
        const gvm_3d_part_slot& slot = m->slots[gr.slot];
        return slot.data && gvm_3d_read_texture_record(slot.data).format == GVM_3D_TEX_RGBA;
    };
    bool second_pass = false;
    for (int32_t i = 0; i < g.h.group_count; ++i) {
        const gvm_3d_group gr = group_at(g, i);
        if (!group_usable(g, gr)) continue;
        const uint32_t name = texture_of(i, gr);
        // Groups with alpha wait until all opaque groups of this model are drawn, so that they
        // blend over finished pixels; blended first, they would mix with the background and then
        // hide what lies behind them through the depth test.
        if (name != 0 && is_rgba(gr)) {
            second_pass = true;
            continue;
        }
        if (name != 0) {
            h.gl_disable(d, k_blend);
            if (!es2) h.gl_enable(d, k_texture_2d);
            h.gl_bind_texture(d, k_texture_2d, name);
            if (es2) h.gl_uniform1i(d, p.use_texture, 1);
        } else {
            if (!es2) h.gl_disable(d, k_texture_2d);
            if (es2) h.gl_uniform1i(d, p.use_texture, 0);
        }
        gvm_3d_set_draw_colour(d, name == 0, model_class);
        draw(gr);
    }
    // Repeats the same tests as the first pass, so each group is drawn in one pass at most.
    // Blended groups keep the order of the set and are not sorted by depth.
    for (int32_t i = 0; second_pass && i < g.h.group_count; ++i) {
        const gvm_3d_group gr = group_at(g, i);
        if (!group_usable(g, gr)) continue;
        const uint32_t name = texture_of(i, gr);
        if (name == 0 || !is_rgba(gr)) continue;
        h.gl_enable(d, k_blend);
        h.gl_blend_func(d, k_src_alpha, k_one_minus_src_alpha);
        if (!es2) h.gl_enable(d, k_texture_2d);
        h.gl_bind_texture(d, k_texture_2d, name);
        if (es2) h.gl_uniform1i(d, p.use_texture, 1);
        gvm_3d_set_draw_colour(d, false, model_class);
        draw(gr);
    }
    h.gl_disable(d, k_blend);
    if (es2) {
        h.gl_disable_vertex_attrib_array(d, static_cast<uint32_t>(p.position));
        h.gl_disable_vertex_attrib_array(d, static_cast<uint32_t>(p.tex_coord));
        s->vertices.in_use = 0;
        s->indices.in_use = 0;
    } else {
        h.gl_disable_client_state(d, k_texture_coord_array);
        h.gl_disable_client_state(d, k_vertex_array);
    }
    h.gl_disable(d, k_depth_test);
    return 0;
}

// Draws the models within bounds (two corners, x before y). The matrices p and m serve the
// programmable pipeline only; on the fixed one the caller must have loaded the current matrix
// beforehand, as each model is just translated on top of it.
int32_t gvm_3d_draw_models(gvm_gl_device* d, const int32_t bounds[4], const gvm_fx_mat4& p, const gvm_fx_mat4& m) {
    gvm_3d_scene* s = gvm_3d_scene_of(d);
    if (!s || !bounds) return -2;
    gvm_gl_device_header& h = d->header;
    const bool es2 = programmable(h);
    if (!h.gl_enable || !h.gl_disable || !h.gl_cull_face) return -6;
    if (es2 ? (!h.gl_uniform4f || !h.gl_uniform_matrix4fv)
            : (!h.gl_color4x || !h.gl_push_matrix || !h.gl_pop_matrix || !h.gl_translatef))
        return -6;
    s->drawn_models = 0;
    s->model_count = 0;
    // Starts the counters afresh for this frame but carries over the two timings.
    s->stats = {0, 0, 0, 0, 0, 0, 0, 0, s->stats.readback_us, s->stats.blend_us};
    std::memset(static_cast<void*>(s->models), 0, sizeof s->models);
    const gvm_point ring[5] = {{bounds[0], bounds[1]},
                               {bounds[2], bounds[1]},
                               {bounds[2], bounds[3]},
                               {bounds[0], bounds[3]},
                               {bounds[0], bounds[1]}};
    // Capacity on the way in, number of entries on the way out. The query takes any detail level;
    // finer models are dropped in the loop and so show up as skipped.
    int32_t count = GVM_3D_MODEL_LIST_SIZE;
    const uint32_t q = gvm_3d_query_models(5, ring, -1, &count, s->models);
    // A list filled to its end is drawn: the nearest hundred rather than none.
    if (q == GVM_MDB_NO_MEMORY && count == GVM_3D_MODEL_LIST_SIZE) {
        s->stats.list_full = 1;
    } else if (q != 0) {
        // Returns before culling is enabled, with the model count still 0.
        return -5;
    }
    s->model_count = count;
    s->stats.listed = count;
    // Clears the marks so that a purge during this frame can drop what the frame has not asked
    // for. A frame without models leaves them alone.
    if (count > 0)
        for (int32_t i = 0; i < s->textures.count; ++i) s->textures.entries[i].used = 0;
    h.gl_enable(d, k_cull_face);
    h.gl_cull_face(d, k_back);
    int32_t drawn = 0;
    for (int32_t k = 0; k < count; ++k) {
        const gvm_3d_model_entry& e = s->models[k];
        gvm_3d_model_class c{};
        // Both tests need only the list entry, so a model that will not be drawn is never loaded.
        if (e.detail > s->max_detail || gvm_3d_classify_model(s, &e, &c) != 0 || c.model_class == GVM_3D_CLASS_HIDDEN) {
            s->stats.skipped += 1;
            continue;
        }
        gvm_3d_loaded_model lm{};
        if (gvm_3d_load_model(&e, &lm) != 0) {
            s->stats.skipped += 1;
            continue;
        }
        // From here on the loaded model holds references in the map cache, so every way out of
        // this iteration must release it.
        if (!check_geometry(&lm).usable) {
            gvm_3d_release_model(&lm);
            s->stats.skipped += 1;
            continue;
        }
        // Zeroed because the resolver does not write past the groups it settles.
        uint32_t names[GVM_3D_MAX_RESOLVED] = {};
        int32_t resolved = 0;
        if (c.model_class == GVM_3D_CLASS_TEXTURED) {
            resolved = gvm_3d_resolve_model_textures(d, &lm, names);
            if (resolved < 0) {
                gvm_3d_release_model(&lm);
                s->stats.skipped += 1;
                continue;
            }
        }
        if (es2) {
            // Works on copies, since m and p are needed unchanged for the next model. The position
            // is converted to fixed point for the matrix and the result back to float for the
            // uniform.
            gvm_fx_mat4 placed = m;
            gvm_3d_mat_translate({fx(c.x), fx(c.y), 0}, &placed);
            gvm_fx_mat4 mvp = p;
            gvm_3d_mat_mul(placed, &mvp);
            float f[16];
            gvm_3d_mat_to_float(mvp, f);
            h.gl_uniform_matrix4fv(d, s->program.matrix, 1, 0, f);
        } else {
            h.gl_push_matrix(d);
            h.gl_translatef(d, c.x, c.y, 0);
        }
        gvm_3d_draw_model(d, &lm, resolved, names, c.model_class);
        // Balances the push above; there is no way to leave the iteration between the two, or the
        // translations would pile up from model to model.
        if (!es2) h.gl_pop_matrix(d);
        ++drawn;
        s->stats.drawn += 1;
        if (c.model_class == GVM_3D_CLASS_SILHOUETTE) s->stats.shadowed += 1;
        gvm_3d_release_model(&lm);
    }
    h.gl_disable(d, k_cull_face);
    // A flag saying whether anything was drawn, not a count; the count is in the statistics.
    s->drawn_models = drawn > 0 ? 1 : 0;
    return 0;
}
