// Seam: the renderer's layers, the image sets, the junction views and the
// 3D side are not built yet.  A frame builds its view record and canvas and
// calls the layer callbacks, which draw whatever the host draws; the
// overlay passes and the junction views draw nothing; no image set opens;
// the 3D renderer never starts, so the transitions stay off, but its
// set-up still builds the label styles.
#include "engine/render/render_seam.h"

#include "engine/base/app_records.h"
#include "engine/base/seam_trace.h"
#include "engine/base/surface.h"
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

int32_t gvm_md_prepare_frame_view(gvm_app_context* ctx, int16_t slot, int32_t centre_x, int32_t centre_y,
                                  const gvm_screen_rect_record* screen, int32_t scale, int16_t angle, int16_t,
                                  uint16_t main_view, gvm_view_record* out) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !screen || !out) return -1;
    const uint16_t perspective = main_view ? st->perspective : 0;
    const int16_t tilt = main_view ? st->camera_tilt : 0;
    *out = {};
    uint16_t mode = 0;
    gvm_md_build_view_record(centre_x, centre_y, screen, scale, angle, perspective, tilt, out, &mode);
    if (out->mode == GVM_VIEW_PERSPECTIVE) out->perspective_frame = 1;
    out->surface_slot = slot;
    (main_view ? st->main_view : st->second_view) = *out;
    gvm_rect b{};
    gvm_md_get_surface_rect32(&b, slot);
    const int32_t width = b.right - b.left + 1, height = b.bottom - b.top + 1;
    gvm_gdi_canvas_set_size(&st->canvas, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (out->mode == GVM_VIEW_PERSPECTIVE)
        gvm_gdi_canvas_set_clip(&st->canvas, 0, 0, ctx->screen_width, ctx->screen_height);
    else if (main_view)
        gvm_gdi_canvas_set_clip(&st->canvas, 0, 0, width, height);
    else
        gvm_gdi_canvas_set_clip(&st->canvas, screen->left, screen->top, screen->right + 1, screen->bottom + 1);
    const gvm_canvas_view cv{out->mode, out->bottom, out->top_row};
    gvm_gdi_canvas_set_target(&st->canvas, &cv, static_cast<uint16_t>(slot));
    return 0;
}

uint32_t gvm_md_render_map(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y,
                           const gvm_screen_rect_record* screen, int32_t scale, int16_t angle, int16_t view_mode,
                           int16_t slot, uint16_t main_view) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return 0;
    gvm_view_record view{};
    gvm_md_prepare_frame_view(ctx, slot, centre_x, centre_y, screen, scale, angle, view_mode, main_view, &view);
    if (st->before_layers) st->before_layers(slot, &view, 0);
    return st->cancel ? 0x80041005u : 0;
}

void gvm_md_overlay_tracks(gvm_app_context*, int32_t, int32_t, const gvm_screen_rect_record*, int32_t, int16_t, int16_t,
                           int16_t) {}
void gvm_md_overlay_maneuvers(gvm_app_context*, int32_t, int32_t, const gvm_screen_rect_record*, int32_t, int16_t,
                              int16_t, int16_t) {}
void gvm_md_overlay_labels(gvm_app_context*, int32_t, int32_t, const gvm_screen_rect_record*, int32_t, int16_t, int16_t,
                           int16_t) {}

int32_t gvm_md_draw_vector_junction_view(gvm_app_context*, int32_t, const gvm_screen_rect_record*, int16_t, int16_t,
                                         int16_t) {
    return 0;
}
int32_t gvm_md_draw_compound_junction_view(gvm_app_context*, int32_t, const gvm_screen_rect_record*, int16_t, int16_t) {
    return 0;
}
