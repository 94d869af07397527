#pragma once
// What the 3D set-up calls in the model data and the scene renderer: the
// model file, the scene's set-up, release, options, drawing and compositing.
// The scene renderer lays out the scene state that follows the device header.
#include <cstddef>
#include <cstdint>

#include "engine/render/3d/model_data.h"

struct gvm_app_context;
struct gvm_scene_view;

// Scene option bits (the mask of gvm_3d_set_scene_options), processed from
// the lowest up.
constexpr uint32_t GVM_3D_OPT_READBACK_FORMAT = 0x04;  // 1 RGBA, 2 RGB565
constexpr uint32_t GVM_3D_OPT_LINEAR_FILTER = 0x08;    // 0, 1
constexpr uint32_t GVM_3D_OPT_LARGEST_SCALE = 0x20;    // 1 or more
constexpr uint32_t GVM_3D_OPT_MAX_DETAIL = 0x100;      // 1 .. 6
constexpr uint8_t GVM_3D_READBACK_RGBA = 1;
constexpr uint8_t GVM_3D_READBACK_RGB565 = 2;
constexpr uint8_t GVM_3D_DEFAULT_MAX_DETAIL = 6;

struct gvm_3d_scene_options {
    uint8_t readback_format;
    uint8_t linear_filter;
    int32_t largest_scale;
    uint8_t max_detail;
};

// Where a frame is composed: an RGB565 target.
struct gvm_3d_composite_target {
    uint8_t blend;   // 0: model pixels replace the map
    uint8_t format;  // 2: RGB565
    uint16_t reserved;
    int16_t width;  // row stride in pixels
    int16_t height;
    int16_t reference_x;  // the frame's horizontal centre goes here (the car point)
    int16_t reference_y;
    int32_t window[4];  // left, top, right, bottom, inclusive
    uint16_t* pixels;
};

// The GL device block: the header and the scene state behind it.
size_t gvm_3d_device_block_size();
int32_t gvm_3d_scene_init(gvm_app_context* ctx);
int32_t gvm_3d_scene_release(gvm_app_context* ctx);
int32_t gvm_3d_scene_reset(gvm_app_context* ctx);
// 0, -1 a value out of range (the lower bits already applied), -2 missing.
int32_t gvm_3d_set_scene_options(gvm_app_context* ctx, const gvm_3d_scene_options* options, uint32_t mask);
// The scene options in force (for the checks of the 3D set-up).
const gvm_3d_scene_options* gvm_3d_scene_options_in_force(gvm_app_context* ctx);
int gvm_3d_draw_scene(gvm_app_context* ctx, const gvm_scene_view* view);
int32_t gvm_3d_compose_scene(gvm_app_context* ctx, const gvm_3d_composite_target* target, size_t buffer_size,
                             void* buffer);

// The scene's shader program on the programmable pipeline: its name and the
// locations of its uniforms (the model-view-projection matrix, the draw
// colour, the sampler and the use-texture switch) and of its attributes
// (position, texture coordinates).  The program is in use while the scene
// is set up.
struct gvm_3d_scene_program {
    uint32_t program;
    int32_t matrix;
    int32_t colour;
    int32_t sampler;
    int32_t use_texture;
    int32_t position;
    int32_t tex_coord;
};
// Null on the fixed-function pipeline or when the scene has no program.
const gvm_3d_scene_program* gvm_3d_scene_program_of(gvm_app_context* ctx);
// Whether the scene draws from buffer objects (what draws from memory
// unbinds them first).
bool gvm_3d_scene_uses_buffers(gvm_app_context* ctx);
