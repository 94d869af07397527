#pragma once
// The rotating box: the old screen on the front face of a box, the new one
// on a side, top or bottom face, turned by the keyframes of the 3D
// configuration and drawn with OpenGL ES on the GL device (either
// pipeline), each frame presented by the library, paced to the configured
// frame rate.  It blocks the caller for about frame count x period.
#include <cstddef>
#include <cstdint>

#include "engine/base/records/gl_device.h"
#include "engine/render/3d/config_3d.h"
#include "engine/render/3d/matrices.h"

struct gvm_app_context;

// Pixel formats of a texture entry.
enum : uint8_t { GVM_3D_PIXELS_RGBA = 1, GVM_3D_PIXELS_565 = 2 };

// A texture for one face of the box.
struct gvm_3d_texture_entry {
    uint8_t face;    // the face index it belongs to
    uint8_t format;  // GVM_3D_PIXELS_*
    uint16_t reserved;
    uint16_t width;
    uint16_t height;
    const void* pixels;  // null: the face keeps no texture
};

// The box's size; shape 0 is the only shape.
struct gvm_3d_box {
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    uint16_t reserved;
    uint16_t shape;
};

struct gvm_3d_animation {
    uint16_t frame_count;
    uint16_t frames_per_second;
    const gvm_3d_keyframe* keyframes;
};

// One vertex of a face: position and texture coordinates in 16.16, 32
// bytes apart (the stride given to GL), the coordinates 24 bytes after the
// position.
struct gvm_3d_box_vertex {
    int32_t x, y, z;
    int32_t unused[3];
    int32_t s, t;
};
static_assert(sizeof(gvm_3d_box_vertex) == 32);
static_assert(offsetof(gvm_3d_box_vertex, s) == 24);

constexpr int GVM_3D_FACE_VERTICES = 6;
constexpr int GVM_3D_MAX_FACES = 12;

struct gvm_3d_face {
    int32_t texture;  // GL texture name, -1 none
    uint16_t vertex_count;
    gvm_3d_box_vertex vertices[GVM_3D_FACE_VERTICES];
    uint8_t texture_index;
    uint8_t format;
    uint16_t texture_width;
    uint16_t texture_height;
    const void* pixels;
};

struct gvm_3d_face_list {
    uint16_t count;
    gvm_3d_face faces[GVM_3D_MAX_FACES];
};

// Results of the box animation besides GL error codes.
enum : int32_t {
    GVM_3D_BOX_MISSING = -2,      // context, device, entries, animation, keyframes or scene state
    GVM_3D_BOX_BAD_SHAPE = -3,    // a shape other than 0, or neither shape nor depth
    GVM_3D_BOX_NO_MEMORY = -4,    // no face list from the engine pool
    GVM_3D_BOX_MISSING_SLOT = -6  // the library lacks a GL function the frames need
};

// One of the four set-ups of the box: box size, texture depth, the new
// screen's texture mode and face, and the keyframe set (0-based).
struct gvm_3d_cube_setup {
    uint16_t width, height, depth;
    uint16_t texture_depth;
    int texture_mode;
    uint8_t new_face;
    int keyframe_set;
};
extern const gvm_3d_cube_setup GVM_3D_CUBE_SETUPS[4];

// The set-up after `last` for a tick count: one of the three others,
// uniformly; 0 is never chosen after a last set-up of 0.
int gvm_3d_choose_cube_setup(uint32_t tick, int last);

// The GL part: size has the width in its low half and the height in its
// high half.  0, a GVM_3D_BOX_* code or the GL error that stopped it.
int32_t gvm_3d_animate_box(gvm_app_context* ctx, uint32_t size, uint16_t depth, uint16_t shape,
                           const gvm_3d_texture_entry* entries, int entry_count, const gvm_3d_animation* animation);

// The first entry whose face index is the face's texture index, or null.
const gvm_3d_texture_entry* gvm_3d_find_face_texture(const gvm_3d_texture_entry* entries, int count, int index);
// The texture coordinates s0, s1, t0, t1 in 16.16 of a face of fw x fh
// showing a texture of tw x th: the texture's centre part of the face's
// size, or of half its size when the face is larger than the texture; all
// 0 without pixels.
void gvm_3d_face_tex_coords(int fw, int fh, int tw, int th, bool has_pixels, int32_t out[4]);
// Six faces of four vertices (triangle strips) appended to list.
int32_t gvm_3d_build_box(int w, int h, int d, const gvm_3d_texture_entry* entries, int entry_count,
                         gvm_3d_face_list* list);

// Projection P and camera V of the box for a frame of width x height; on
// the fixed-function pipeline also loaded into GL.
void gvm_3d_box_projection(gvm_gl_device* d, int frame_width, int frame_height, gvm_fx_mat4* p);
void gvm_3d_box_camera(gvm_gl_device* d, int frame_width, gvm_fx_mat4* v);

// The pacing: the period of a frame rate (0 counts as 1) and the pause
// after a frame started at t0 (wrapping tick counts).
uint32_t gvm_3d_frame_period(uint32_t frames_per_second);
uint32_t gvm_3d_frame_pause(uint32_t period, uint32_t t0, uint32_t now);

// One keyframe's model transform: M := M x T x Rz x Ry x Rx x S, each step
// only when it is not neutral.  The number of steps applied.
int gvm_3d_keyframe_transform(const gvm_3d_keyframe& k, gvm_fx_mat4* m);

int32_t gvm_3d_play_box_frames(gvm_app_context* ctx, gvm_3d_face_list* list, const gvm_3d_animation* animation,
                               const gvm_fx_mat4& p, const gvm_fx_mat4& v);
void gvm_3d_draw_faces(gvm_app_context* ctx, int count, const gvm_3d_face* faces);
