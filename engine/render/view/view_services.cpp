// The drawing flag, the unchanged-view test, the perspective size band and
// the surface bounds as i32.
#include "engine/render/view/view_services.h"

#include "engine/base/raster/surface.h"
#include "engine/render/view/view_state.h"

int32_t gvm_md_enter_drawing(gvm_app_context* ctx) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return 1;
    if (st->drawing_flag != 0) return 0;
    st->drawing_flag = 1;
    return 1;
}

int32_t gvm_md_leave_drawing(gvm_app_context* ctx) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (st && st->drawing_flag > 0) --st->drawing_flag;
    return 1;
}

int32_t gvm_md_view_unchanged(const gvm_view_record* view, int32_t scale, int16_t angle, uint16_t perspective,
                              uint16_t display_mode, int16_t tilt, int16_t field_of_view) {
    if (!view) return 0;
    // The centre is not compared, so a record built for another map position still counts as
    // unchanged. The tilt is skipped for a flat request because it does not affect a flat picture.
    const bool same = view->scale == scale && view->angle == angle && view->perspective_switch == perspective &&
                      view->display_mode == display_mode && view->field_of_view == field_of_view &&
                      (perspective != 1 || view->camera_tilt == tilt);
    return same ? 1 : 0;
}

int32_t gvm_md_perspective_band(const gvm_view_state* state, const gvm_view_record* view, int32_t, int32_t y) {
    if (!state || !view) return 2;
    const gvm_size_bands& b = state->bands;
    const int32_t top = view->top_row;
    // Each end is exclusive. With top row 100, band0_end 40 and band1_end 120, mode 2 puts y 139
    // in band 0, y 140 to 219 in band 1 and y 220 in band 2. Mode 1 never reads band0_end.
    if (b.mode == 1) return y < top + b.band1_end ? 1 : 2;
    if (b.mode == 2 || b.mode == 3) {
        if (y < top + b.band0_end) return 0;
        return y < top + b.band1_end ? 1 : 2;
    }
    return 2;
}

void gvm_md_get_surface_rect32(gvm_rect* out, int slot) {
    if (!out || slot < 0 || slot >= GVM_GDI_SLOT_COUNT) return;
    // The surface call fills 16-bit bounds, so they are fetched into a local and widened
    // afterwards.
    gvm_rect16 r{};
    gvm_gdi_get_surface_rect(&r, slot);
    *out = {r.left, r.top, r.right, r.bottom};
}
