// Seam: the image sets, the junction views and
// the 3D side are not built yet.  The junction views draw nothing; no image set
// opens;
// the 3D renderer never starts, so the transitions stay off, but its
// set-up still builds the label styles.
#include "engine/render/render_seam.h"

#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/render_hooks.h"
#include "engine/render/style/label_styles.h"
#include "engine/render/view/view_record.h"
#include "engine/render/view/view_services.h"
#include "engine/render/view/view_state.h"

gvm_md_seam_state& gvm_md_seam() {
    static gvm_md_seam_state s;
    return s;
}

int gvm_3d_init(gvm_app_context* ctx) {
    gvm_seam_note("3d_init");
    gvm_md_seam().ctx = ctx;
    gvm_md_seam().ready_3d = false;
    if (ctx && ctx->settings) ctx->settings->transition = 0;
    gvm_md_set_label_styles();
    return 0;
}

int gvm_3d_is_ready() { return gvm_md_seam().ready_3d ? 1 : 0; }

int gvm_3d_map_mode_active() {
    const gvm_app_context* ctx = gvm_md_seam().ctx;
    const gvm_settings* s = ctx ? ctx->settings : nullptr;
    const gvm_md_ui_hooks& ui = gvm_md_ui();
    return gvm_3d_is_ready() && s && gvm_settings_view_mode(*s) == GVM_VIEW_MODE_3D && ui.is_map_screen &&
           ui.is_map_screen();
}

void gvm_3d_run_transition() {}
void gvm_3d_shutdown() {
    gvm_seam_note("3d_shutdown");
    gvm_md_seam().ready_3d = false;
}

int gvm_md_open_image_file(int width, int height) {
    if (width < 1 || height < 1) return GVM_MD_BAD_ARGUMENT;
    gvm_md_seam().image_width = width;
    gvm_md_seam().image_height = height;
    const std::string name = "open_image_file " + std::to_string(width) + "x" + std::to_string(height);
    return gvm_seam_answer(name.c_str(), GVM_MD_ABSENT);
}

int32_t gvm_md_draw_vector_junction_view(gvm_app_context*, int32_t, const gvm_screen_rect_record*, int16_t, int16_t,
                                         int16_t) {
    return 0;
}
int32_t gvm_md_draw_compound_junction_view(gvm_app_context*, int32_t, const gvm_screen_rect_record*, int16_t, int16_t) {
    return 0;
}
