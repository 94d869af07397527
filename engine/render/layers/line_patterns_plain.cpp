// Dashed and patterned polylines drawn as plain strokes of the canvas pen
// until the dash walk is built.
#include "engine/base/line_raster.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/view/view_state.h"

namespace {

int32_t stroke(int16_t slot, const int32_t* points, int32_t count) {
    gvm_view_state* st = gvm_md_current_view_state();
    if (!st || !points || count < 2) return 0;
    gvm_gdi_canvas_draw_polyline(&st->canvas, slot, reinterpret_cast<const gvm_screen_point*>(points), count, 0);
    return 0;
}

}  // namespace

int32_t gvm_md_draw_dashed_polyline(int16_t slot, const gvm_view_record*, const int32_t* points, int32_t count,
                                    const gvm_line_symbol*) {
    return stroke(slot, points, count);
}

int32_t gvm_md_draw_patterned_polyline(int16_t slot, const gvm_view_record*, const int32_t* points, int32_t count,
                                       const gvm_line_symbol*) {
    return stroke(slot, points, count);
}
