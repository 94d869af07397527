#pragma once
// Map view, renderer and 3D services that the shell calls.  Until the map
// view is built these do the least the shell relies on (see view_seam.cpp).
#include <cstdint>

#include "engine/base/types.h"

// Result codes of the map view.
enum : int {
    GVM_MD_OK = 0,
    GVM_MD_ABSENT = 205,        // no such file or picture
    GVM_MD_BAD_ARGUMENT = 210,  // a size or value out of range
};

struct gvm_app_context;

// A map view given by its parameters, as the projections take it.
struct gvm_md_view_params {
    gvm_point centre;
    gvm_rect screen;  // screen rectangle, bounds included
    uint32_t scale;   // scale denominator
    int32_t angle;    // degrees
    int perspective;  // 1 for the 3D view
};

using gvm_md_layer_callback = int (*)(int surface, void* view, int layer);
using gvm_md_arrow_callback = int (*)(int surface, int x, int y, int dx, int dy);
using gvm_md_point_hook = int (*)(void* feature, int cls, int x, int y);

// What the map view asks of the screens above it, installed by the shell at
// start-up: whether the current screen shows the map.
struct gvm_md_ui_hooks {
    int (*is_map_screen)() = nullptr;
};
void gvm_md_set_ui_hooks(const gvm_md_ui_hooks& hooks);

int gvm_3d_init(gvm_app_context* ctx);
int gvm_3d_is_ready();
int gvm_3d_map_mode_active();
void gvm_3d_run_transition();
void gvm_3d_shutdown();

uint32_t gvm_md_state_size();
int gvm_md_init_state(gvm_app_context* ctx);
int gvm_md_load_style_files(const char* symbol_path, const char* render_path);
int gvm_md_open_image_file(int width, int height);
void gvm_md_set_layer_callbacks(gvm_md_layer_callback before, gvm_md_layer_callback after);
void gvm_md_set_map_arrow_callback(gvm_app_context* ctx, gvm_md_arrow_callback cb);
void gvm_md_set_junction_arrow_callback(gvm_app_context* ctx, gvm_md_arrow_callback cb);
void gvm_md_set_map_arrow_spacing(gvm_app_context* ctx, int spacing);
void gvm_md_set_junction_arrow_spacing(gvm_app_context* ctx, int spacing);
void gvm_md_set_point_draw_hook(gvm_app_context* ctx, gvm_md_point_hook hook);
void gvm_md_set_road_filter_flag(gvm_app_context* ctx, int value);
void gvm_md_world_to_screen(const gvm_md_view_params* v, gvm_point p, int* sx, int* sy);
// The map's default flag picture, anchored at its bottom centre on (x, y).
int gvm_md_draw_flag(int surface, int x, int y, int kind);
void gvm_md_screen_to_world_precise(const gvm_md_view_params* v, int sx, int sy, gvm_point* p);

// What the seam keeps of the hooks start-up installs (read by the tests).
struct gvm_md_seam_state {
    gvm_md_layer_callback before = nullptr;
    gvm_md_layer_callback after = nullptr;
    gvm_md_arrow_callback map_arrow = nullptr;
    gvm_md_arrow_callback junction_arrow = nullptr;
    int map_arrow_spacing = 0;
    int junction_arrow_spacing = 0;
    gvm_md_point_hook point_hook = nullptr;
    int road_filter = -1;
    int image_width = 0;
    int image_height = 0;
    bool ready_3d = false;
    gvm_app_context* ctx = nullptr;  // handed over by the view and 3D starts
    gvm_md_ui_hooks ui;
};
gvm_md_seam_state& gvm_md_seam();
