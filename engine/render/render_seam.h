#pragma once
// The parts of the map view and rendering that are not built yet, as the
// map view and the shell call them (see render_seam.cpp): the junction
// views.  The renderer's own steps (layers/frame_steps.h), the planned route
// among them, are all built.
#include <cstdint>

// Result codes of the map view's files and pictures.
enum : int {
    GVM_MD_OK = 0,
    GVM_MD_ABSENT = 205,        // no such file or picture
    GVM_MD_BAD_ARGUMENT = 210,  // a size or value out of range
};

struct gvm_app_context;
struct gvm_screen_rect_record;
struct gvm_view_record;

int32_t gvm_md_draw_vector_junction_view(gvm_app_context* ctx, int32_t mode, const gvm_screen_rect_record* screen,
                                         int16_t force, int16_t picture, int16_t slot);
int32_t gvm_md_draw_compound_junction_view(gvm_app_context* ctx, int32_t mode, const gvm_screen_rect_record* screen,
                                           int16_t force, int16_t slot);
