#pragma once
// Small services of the view that the redraw and the drawing parts share:
// the drawing flag, the unchanged-view test, the perspective size band of a
// screen point and a surface's bounds as four i32.
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_app_context;
struct gvm_view_record;
struct gvm_view_state;

// The drawing flag marks view work in progress on the user-interface
// thread; it is a plain word, not a lock, and nobody waits on it.
// 1 claimed (or no view state), 0 already held.
int32_t gvm_md_enter_drawing(gvm_app_context* ctx);
// Always 1; the flag is lowered when it is up.
int32_t gvm_md_leave_drawing(gvm_app_context* ctx);

// The drawing flag raised for the life of the claim (a redraw, a setter)
// and lowered on every way out.
struct gvm_md_drawing_claim {
    gvm_app_context* ctx;
    explicit gvm_md_drawing_claim(gvm_app_context* c) : ctx(c) { gvm_md_enter_drawing(ctx); }
    ~gvm_md_drawing_claim() { gvm_md_leave_drawing(ctx); }
    gvm_md_drawing_claim(const gvm_md_drawing_claim&) = delete;
    gvm_md_drawing_claim& operator=(const gvm_md_drawing_claim&) = delete;
};

// 1 when the record already holds the scale, angle, perspective switch,
// display mode and field of view, and (perspective switch 1 only) the tilt.
int32_t gvm_md_view_unchanged(const gvm_view_record* view, int32_t scale, int16_t angle, uint16_t perspective,
                              uint16_t display_mode, int16_t tilt, int16_t field_of_view);

// Size band of a screen point in the perspective view: 0 far, 1 middle, 2
// near, by the view state's band table and the record's top row.
int32_t gvm_md_perspective_band(const gvm_view_state* state, const gvm_view_record* view, int32_t x, int32_t y);

// The bounds {0, 0, width - 1, height - 1} of surface slot 0..4 as i32;
// nothing written for another slot.
void gvm_md_get_surface_rect32(gvm_rect* out, int slot);
