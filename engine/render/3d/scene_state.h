#pragma once
// The scene state of the 3D scene renderer: it follows the GL device header
// in the device block (the header's scene pointer points at it), and holds
// the camera of the last frame, the options, the texture cache, the shader
// program and buffer objects of the model drawing, and the frame's model
// list.  Pointers are full width; the record is sized by sizeof.
#include <cstdint>

#include "engine/base/geometry/fixed_point3d.h"
#include "engine/base/records/gl_device.h"
#include "engine/render/3d/model_data.h"
#include "engine/render/3d/scene_api.h"

constexpr int32_t GVM_3D_TEXTURE_CACHE_SIZE = 256;
constexpr uint32_t GVM_3D_TEXTURE_BUDGET = 20971520;  // 20 MiB
constexpr int32_t GVM_3D_MODEL_LIST_SIZE = 100;
constexpr int32_t GVM_3D_MAX_RESOLVED = 128;  // texture names resolved per model
constexpr uint32_t GVM_3D_BUFFER_ELEMENTS = 65536;

// One GL texture of the cache, keyed by the model's texture set and the
// group's slot (a pair, so no two keys meet).
struct gvm_3d_cached_texture {
    uint8_t used;  // used in the current frame
    uint8_t unused;
    uint16_t format;
    uint16_t width;
    uint16_t height;
    uint32_t set_id;
    int32_t slot;
    uint32_t name;
    uint32_t bytes;  // what the entry added to the bytes in use
};

struct gvm_3d_texture_cache {
    uint16_t count;
    uint32_t bytes;
    uint32_t budget;
    gvm_3d_cached_texture entries[GVM_3D_TEXTURE_CACHE_SIZE];
};

struct gvm_3d_buffer {
    uint32_t name;
    uint32_t capacity;  // elements
    uint32_t in_use;
};

// What the last frame did (for the tools and the benchmark).
struct gvm_3d_frame_stats {
    int32_t listed;     // models the query listed
    int32_t drawn;      // models drawn
    int32_t shadowed;   // of them, drawn as silhouettes
    int32_t skipped;    // listed but not drawn (detail, class, load, texture or geometry)
    int32_t list_full;  // 1 when the list was full (the query answered 208)
    int32_t textures_made;
    int32_t textures_purged;
    int32_t draw_calls;
    int64_t readback_us;  // of the last composite
    int64_t blend_us;
};

struct gvm_3d_scene {
    uint8_t frame_valid;
    uint16_t band;  // the depth band N, metres
    uint16_t width;
    uint16_t height;
    float colour[4];  // the draw colour of untextured groups
    float fixed_factor;
    gvm_fx_mat4 modelview;
    gvm_fx_mat4 projection;
    uint16_t viewport[4];
    uint16_t viewport_copy[4];
    float field_of_view;
    float aspect;
    float focal;
    float camera_height;
    float far_distance;
    gvm_fx_vec3 eye, centre, up;
    uint8_t projection_kind;
    int16_t sin_tilt, cos_tilt, sin_angle, cos_angle;  // times 1024
    int32_t centre_x, centre_y;
    int32_t scale;
    int32_t tilt, angle;         // 16.16 degrees
    int32_t ground_u, ground_v;  // 16.16 metres
    float units_x, units_y;      // map units per pixel
    float metres_x, metres_y;    // metres per pixel
    int32_t bounds[4];           // visible bounds
    int32_t query[4];            // query rectangle
    // Options.
    uint8_t depth_bands;
    uint8_t projection_filter;
    uint8_t readback_format;
    uint8_t linear_filter;
    uint8_t shade[4];  // r, g, b, alpha
    uint8_t buffers;   // buffer objects in use
    uint8_t builtin_shaders;
    uint8_t max_detail;
    int32_t largest_scale;
    gvm_3d_scene_options in_force;  // the options as gvm_3d_scene_options_in_force hands them out
    gvm_3d_texture_cache textures;
    gvm_3d_scene_program program;
    gvm_3d_buffer vertices;
    gvm_3d_buffer indices;
    uint16_t drawn_models;
    int32_t model_count;
    gvm_3d_model_entry models[GVM_3D_MODEL_LIST_SIZE];
    gvm_3d_frame_stats stats;
};

// The scene state of a device, or null.
inline gvm_3d_scene* gvm_3d_scene_of(gvm_gl_device* d) {
    return d ? static_cast<gvm_3d_scene*>(d->header.scene_state) : nullptr;
}

// Model classes of a frame.
enum : int32_t {
    GVM_3D_CLASS_TEXTURED = 0,
    GVM_3D_CLASS_SILHOUETTE = 1,
    GVM_3D_CLASS_HIDDEN = 2,
};

struct gvm_3d_model_class {
    int32_t model_class;
    float x;  // metres east of the view centre
    float y;  // metres north
};

// The model drawing (model_drawing.cpp).
int32_t gvm_3d_draw_models(gvm_gl_device* d, const int32_t bounds[4], const gvm_fx_mat4& p, const gvm_fx_mat4& m);
int32_t gvm_3d_classify_model(const gvm_3d_scene* s, const gvm_3d_model_entry* e, gvm_3d_model_class* out);
int32_t gvm_3d_resolve_model_textures(gvm_gl_device* d, const gvm_3d_loaded_model* m,
                                      uint32_t names[GVM_3D_MAX_RESOLVED]);
int32_t gvm_3d_find_cached_texture(gvm_3d_scene* s, uint32_t set_id, int32_t slot, uint16_t format, uint16_t width,
                                   uint16_t height);
int32_t gvm_3d_create_texture(gvm_gl_device* d, uint32_t set_id, int32_t slot, const uint8_t* record, uint32_t* name);
int32_t gvm_3d_purge_textures(gvm_gl_device* d);
void gvm_3d_delete_all_textures(gvm_gl_device* d);
int32_t gvm_3d_create_vertex_buffer(gvm_gl_device* d, gvm_3d_buffer* b, uint32_t capacity);
int32_t gvm_3d_upload_vertices(gvm_gl_device* d, gvm_3d_buffer* b, uint32_t count, const void* vertices);
int32_t gvm_3d_delete_vertex_buffer(gvm_gl_device* d, gvm_3d_buffer* b);
int32_t gvm_3d_create_index_buffer(gvm_gl_device* d, gvm_3d_buffer* b, uint32_t capacity);
int32_t gvm_3d_upload_indices(gvm_gl_device* d, gvm_3d_buffer* b, uint32_t count, const void* indices);
int32_t gvm_3d_delete_index_buffer(gvm_gl_device* d, gvm_3d_buffer* b);
int32_t gvm_3d_build_program(gvm_gl_device* d, gvm_3d_scene_program* program);
uint32_t gvm_3d_link_program(gvm_gl_device* d, const char* vertex, int32_t vertex_length, const char* fragment,
                             int32_t fragment_length, bool precompiled);
uint32_t gvm_3d_compile_shader(gvm_gl_device* d, uint32_t type, const char* text, int32_t length);
uint32_t gvm_3d_load_precompiled_shader(gvm_gl_device* d, uint32_t type, const void* data, int32_t length);
int32_t gvm_3d_draw_model(gvm_gl_device* d, const gvm_3d_loaded_model* m, int32_t resolved, const uint32_t* names,
                          int32_t model_class);
void gvm_3d_set_draw_colour(gvm_gl_device* d, bool untextured, int32_t model_class);

// The scene renderer (scene_renderer.cpp).
int32_t gvm_3d_scene_camera(gvm_3d_scene* s, const gvm_scene_view* view);
void gvm_3d_scene_projection(gvm_gl_device* d, gvm_fx_mat4* p);
void gvm_3d_scene_modelview(gvm_gl_device* d, gvm_fx_mat4* m);
// Blends h rows of w read-back pixels (bottom-up) into the target at its
// window's top-left corner.
void gvm_3d_blend_rgb565(const gvm_3d_scene* s, const gvm_3d_composite_target* t, int32_t w, int32_t h,
                         const uint16_t* pixels);
void gvm_3d_blend_rgba(const gvm_3d_scene* s, const gvm_3d_composite_target* t, int32_t w, int32_t h,
                       const uint8_t* pixels);
// The last frame's statistics, or null without a scene.
const gvm_3d_frame_stats* gvm_3d_scene_stats(gvm_app_context* ctx);
