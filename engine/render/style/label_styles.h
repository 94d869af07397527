#pragma once
// The label style block of the perspective view, built by resolution class
// from the application context: 800 x 480 (class 5) takes the layout's 3D
// label colour, size code 5 near, 38-pixel boxes and the route-number
// plates; other classes a day or night road-name colour, size code 3 and
// 25-pixel (classes 3, 4, 6) or 16-pixel boxes, and no plates.
#include <cstdint>

struct gvm_app_context;
struct gvm_label_style_block;

// Fills the block for the context's resolution class and night setting.
void gvm_md_build_label_styles(const gvm_app_context* ctx, gvm_label_style_block* block);
// Builds the block for the installed context and hands it to the view
// state: 0, or -1 without a context.
int32_t gvm_md_set_label_styles();
