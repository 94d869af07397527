#pragma once
// Start-up and shutdown of the 3D side: the configuration, the OpenGL ES
// entry library and its GL device, the frame buffers, the readiness and
// map-mode predicates, the detail level per zoom level, the configured
// scene options and the 3D frame step of the map refresh.  When the
// configuration or the library is missing the program runs without 3D
// models and without transitions.
#include <cstddef>
#include <cstdint>

#include "engine/base/records/gl_device.h"
#include "engine/render/3d/config_3d.h"

struct gvm_app_context;
struct plat_library;

// The state of the 3D side (one instance).
struct gvm_3d_module {
    int16_t ready;
    gvm_app_context* ctx;  // handed over at start-up
    plat_library* library;
    gvm_pxl_set_surface_fn set_surface;  // or null
    gvm_gl_window window;                // the variable the device points at
    // Read-back buffer (a screen at 32 bits a pixel) and the two capture
    // buffers of the transitions (a screen at 16 bits, at least a 512 x 256
    // texture and its 400 x 240 working copy), sized from the screen.
    uint8_t* readback;
    size_t readback_size;
    uint16_t* capture_a;
    uint16_t* capture_b;
    size_t capture_size;  // bytes each
    gvm_3d_config config;
    bool config_loaded;
    int32_t pending_kind;     // the transition to run at the next presentation
    int32_t last_cube_setup;  // the rotating box's last set-up
};
gvm_3d_module& gvm_3d_state();

// The ten screens on which the map is drawn in 3D.
constexpr uint32_t GVM_3D_MAP_SCREENS[10] = {660001, 660300, 660400, 660500, 660600,
                                             660700, 776655, 680004, 770503, 660010};

int32_t gvm_3d_init(gvm_app_context* ctx);
void gvm_3d_shutdown();
int16_t gvm_3d_is_ready();
// Why the last start-up left the 3D side not ready ("" while ready, or
// before any start-up): the file and what is wrong with it, or the step
// that failed.
const char* gvm_3d_not_ready_reason();
// The settings' transition switch as the user left it, when the last
// start-up cleared it because the 3D side could not start (0 otherwise).
// The run goes without transitions; the parameter file keeps this choice,
// so a repaired configuration brings them back.
uint8_t gvm_3d_cleared_transition();
// The user set the switch after that: their choice is what the file keeps.
void gvm_3d_forget_cleared_transition();
int gvm_3d_is_map_screen();
int gvm_3d_map_mode_active();
// For levels 0..3 below the detail table's count: the scene's maximum model
// detail level from the table; else 0 and nothing changes.
int32_t gvm_3d_set_detail_level(int32_t level);
void gvm_3d_reset_renderer();
// The 3D frame step of the map refresh: the sky band, then the scene
// composed onto the screen in the 3D map at scale levels up to 3.
int32_t gvm_3d_blit_scene_to_screen(int32_t sky_argument);

int gvm_3d_load_config();
int gvm_3d_load_renderer();
int32_t gvm_3d_apply_scene_options();
// The device of the context, or null.
gvm_gl_device* gvm_3d_device();
