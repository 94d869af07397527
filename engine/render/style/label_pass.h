#pragma once
// The label drawing pass: after the layers of a frame, the placed labels
// are drawn in one walk over the lists (point names with their icons, then
// route-number shields, then road names, on a plate in the perspective
// view), repeating two tests at drawing time: a text already drawn in this
// pass is not drawn again, and a box overlapping a label drawn before it
// (shrunk a pixel on every side) is left out, though it stays in its list.
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_app_context;
struct gvm_view_record;
struct gvm_view_state;
struct gvm_screen_rect_record;
struct gvm_label_record;
struct gvm_size_pair;

// The screens' route-number shield: the text centred in the box in the
// road class's style; negative when it drew nothing.
using gvm_md_shield_text_fn = int32_t (*)(const char16_t* text, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                          int32_t road_class, int32_t size_code, int16_t slot);
void gvm_md_set_shield_text_hook(gvm_md_shield_text_fn fn);

// Told of every label the pass draws, with its box on the surface (reports
// and tests check the boxes; null removes it).  The pass's counts of drawn
// and dropped labels are in the label lists (gvm_label_counts).
using gvm_md_label_drawn_fn = void (*)(const gvm_label_record* label, const gvm_rect* box, int16_t slot);
void gvm_md_set_label_drawn_hook(gvm_md_label_drawn_fn fn);

// Draws every label into the slot.  The view's centre and the screen
// rectangle give the drawing origin of the label boxes; with perspective 1
// no shield is drawn.
void gvm_md_draw_labels(gvm_app_context* ctx, const gvm_view_record* view, const gvm_screen_rect_record* screen,
                        int16_t slot, int32_t perspective);

// The text at (x, y) ringed by its halo colour (eight one-pixel offsets);
// a halo equal to the text colour becomes its complement.
void gvm_md_draw_halo_text(int32_t x, int32_t y, const char16_t* text, uint32_t colour, uint32_t background,
                           uint32_t halo, int32_t size_code, int32_t slot);
// Icon box for drawing: flat views the view state's icon size (16 x 16
// unset), perspective the label style block's of the band.
void gvm_md_label_icon_size(gvm_size_pair* out, const gvm_view_state* st, const gvm_view_record* view, int32_t band);
// 0 free, else 1 + the walk index of the first drawn label blocking box.
int32_t gvm_md_label_blocked(const gvm_rect* box, const gvm_view_record* view, int32_t ox, int32_t oy, int32_t kind);
// A road name's text position on its plate: the plate drawer's result (>= 0
// drawn) or -1 with the box's corner.
int32_t gvm_md_place_plate_text(const gvm_view_state* st, const gvm_label_record* label, const gvm_rect* box,
                                int32_t* x, int32_t* y, int32_t slot);
// 1 when a label before index i that was drawn in this pass has the text.
int32_t gvm_md_label_drawn_before(const char16_t* text, int32_t index);
void gvm_md_reset_drawn_flags();
// The POI icon code of a class: class / 100 from 100000, class / 10 from
// 10000, else the class.
uint32_t gvm_md_icon_code(uint32_t class_code);
