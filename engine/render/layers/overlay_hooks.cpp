// The overlay passes of the redraw and the frame's overlay hooks.  Each
// pass starts from a copy of the main view record and works out where the
// view's picture lies relative to the window it draws on.
#include "engine/render/layers/overlay_hooks.h"

#include "engine/base/records/types.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/view_record.h"
#include "engine/render/view/view_state.h"

namespace {

// Passes the view record, its visible map area and the screen record on to the drawing hooks of
// gvm_md_ui, and calls the label and maneuver drawing directly. A hook that is not set is passed
// over. The track, label and maneuver passes shift their drawing by the negated origin from
// origin_of; the last drawing entries take the caller's view record as it is.
constexpr int32_t k_maneuver_scale_limit = 50000;

struct origin {
    int32_t ox = 0;
    int32_t oy = 0;
};

// Only the left and top of the offset rectangle matter. With left 30 and top -10 the passes hand
// on a shift of -30 and 10.
origin origin_of(const gvm_view_record& v, int32_t cx, int32_t cy, const gvm_screen_rect_record* screen, int16_t slot) {
    gvm_rect r{};
    gvm_md_surface_offset_rect(&r, cx, cy, &v, screen, slot);
    return {r.left, r.top};
}

}  // namespace

void gvm_md_overlay_tracks(gvm_app_context* ctx, int32_t cx, int32_t cy, const gvm_screen_rect_record* screen, int32_t,
                           int16_t, int16_t slot, int16_t) {
    const gvm_view_state* st = gvm_md_view_state(ctx);
    const auto draw = gvm_md_ui().draw_tracks;
    if (!st || !screen || !draw) return;
    // Held by value, so the hook sees one unchanged view for the whole call even if the state's
    // record is altered meanwhile.
    const gvm_view_record v = st->main_view;
    const origin o = origin_of(v, cx, cy, screen, slot);
    draw(&v, &v.visible, screen, -o.ox, -o.oy, slot);
}

int32_t gvm_md_overlay_labels(gvm_app_context* ctx, int32_t cx, int32_t cy, const gvm_screen_rect_record* screen,
                              int32_t, int16_t, int16_t slot, int16_t) {
    const gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !screen) return 0;
    const gvm_view_record v = st->main_view;
    // The order sets what lies on top: labels first, then whatever the after-layer callback draws,
    // then the user points.
    gvm_md_draw_labels(ctx, &v, screen, slot, v.mode == GVM_VIEW_PERSPECTIVE ? 1 : 0);
    if (st->after_layer) st->after_layer(slot, &v, GVM_MD_LAYER_LABELS);
    if (const auto draw = gvm_md_ui().draw_user_points) {
        const origin o = origin_of(v, cx, cy, screen, slot);
        draw(&v, &v.visible, screen, -o.ox, -o.oy, slot);
    }
    return 0;
}

int32_t gvm_md_overlay_maneuvers(gvm_app_context* ctx, int32_t cx, int32_t cy, const gvm_screen_rect_record* screen,
                                 int32_t scale, int16_t, int16_t slot, int16_t main_view) {
    const gvm_view_state* st = gvm_md_view_state(ctx);
    // The limit itself still draws: markers appear at scale 50000 and are gone at 50001.
    if (!st || !screen || scale > k_maneuver_scale_limit) return 0;
    // Any non-zero value picks the main view; 0 picks the second view's record.
    const gvm_view_record v = main_view ? st->main_view : st->second_view;
    const origin o = origin_of(v, cx, cy, screen, slot);
    gvm_rect window{};
    gvm_md_window_rect(&window, cx, cy, &v, screen);
    // Moves the window into the picture's coordinates. A window from 0 to 800 across with an
    // origin of 30 gives a clip from -30 to 770.
    const gvm_rect clip{window.left - o.ox, window.top - o.oy, window.right - o.ox, window.bottom - o.oy};
    gvm_md_draw_maneuver_markers(-o.ox, -o.oy, &v, slot, &clip);
    return 0;
}

void gvm_md_overlay_empty(gvm_app_context*, const gvm_view_record* view, const gvm_screen_rect_record* screen,
                          int16_t) {
    if (const auto draw = gvm_md_ui().empty_draw; draw && view) draw(view, &view->visible, screen);
}

void gvm_md_overlay_route_points(gvm_app_context*, const gvm_view_record* view, int16_t slot) {
    if (!view) return;
    // The screen record is built from the view's own edges and centre, which is why the hook gets
    // a shift of 0, 0.
    gvm_screen_rect_record screen{view->left,
                                  view->top,
                                  view->right,
                                  view->bottom,
                                  static_cast<int16_t>(view->screen_centre_x),
                                  static_cast<int16_t>(view->screen_centre_y)};
    if (const auto draw = gvm_md_ui().draw_route_point_markers) draw(view, &view->visible, &screen, 0, 0, slot);
}

int32_t gvm_md_overlay_none() { return 0; }
