// Seam: the junction views are not built yet; they draw nothing.
#include "engine/render/render_seam.h"

#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/gl_device.h"
#include "engine/base/seam_trace.h"
#include "engine/render/3d/scene_api.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/render_hooks.h"
#include "engine/render/style/label_styles.h"
#include "engine/render/view/view_record.h"
#include "engine/render/view/view_services.h"
#include "engine/render/view/view_state.h"

// Answers 0 for every mode, screen and picture and leaves the surface slot untouched; the
// parameters are unnamed because none is read.
int32_t gvm_md_draw_vector_junction_view(gvm_app_context*, int32_t, const gvm_screen_rect_record*, int16_t, int16_t,
                                         int16_t) {
    return 0;
}
// The same answer whatever the force value, so the result tells a caller nothing about its
// arguments.
int32_t gvm_md_draw_compound_junction_view(gvm_app_context*, int32_t, const gvm_screen_rect_record*, int16_t, int16_t) {
    return 0;
}
