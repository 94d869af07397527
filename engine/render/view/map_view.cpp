// The map screens' redraw: render the map only when the view changed or the
// window left the rendered image, copy the visible window onto the map
// display surface, run the overlay passes and hand the frame to the 3D
// scene.  A pan that keeps the window inside the render surface costs one
// rectangle copy.
#include "engine/render/view/map_view.h"

#include <algorithm>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/render/junction/junction_view.h"
#include "engine/render/layers/overlay_hooks.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/render_hooks.h"
#include "engine/render/render_results.h"
#include "engine/render/view/view_math.h"
#include "engine/render/view/view_services.h"

namespace {

// Slot numbers copied out of the context at the start of a step. Two roles may share one number,
// and the code below branches on that: render equal to display means pixels move inside one
// surface, render equal to junction means the caller's screen centre is kept as it is.
struct slots {
    int render;
    int display;
    int junction;
};

slots slots_of(const gvm_app_context* ctx) { return {ctx->render_slot, ctx->display_slot, ctx->junction_slot}; }

// The hook is optional. It gets id 8 once the window is on the display surface, 0 when the frame
// is complete and -1 when the frame was cancelled.
void after_layer(const gvm_view_state* st, int display, int32_t id) {
    if (st->after_layer) st->after_layer(static_cast<int16_t>(display), nullptr, id);
}

// The canvas reads these through its own copies.
void sync_canvas(gvm_app_context* ctx, gvm_view_state* st) {
    // Must run before any rendering, because the renderer would otherwise see the line settings of
    // an earlier frame.
    st->canvas.line_mode = static_cast<uint16_t>(st->line_mode);
    if (ctx->display) st->canvas.display_line_style = ctx->display->line_style;
}

// The view mode the renderer hands on to the road layer and the label
// carry-over.
int16_t road_name_mode(const gvm_app_context* ctx) {
    return ctx->display ? static_cast<int16_t>(gvm_display_road_name_mode(*ctx->display)) : 0;
}

// Compares against the record of the last rendered view, so the angle has to be passed through
// gvm_view_reduce_angle first; an unreduced one could differ from the stored value for the same
// direction.
bool view_changed(const gvm_view_state* st, int32_t scale, int16_t angle) {
    return !gvm_md_view_unchanged(&st->main_view, scale, angle, st->perspective, st->display_mode, st->camera_tilt,
                                  st->field_of_view);
}

// Reports nothing back: callers have to look at st->cancel afterwards to learn whether the picture
// was completed.
void render(gvm_app_context* ctx, int32_t cx, int32_t cy, const gvm_screen_rect_record* w, int32_t scale, int16_t angle,
            int slot) {
    gvm_md_render_map(ctx, cx, cy, w, scale, angle, road_name_mode(ctx), static_cast<int16_t>(slot), 1);
}

// Shows what the render surface holds, but skips the overlays and the scene. The redraw flag is
// not touched here, so a raised flag is not lowered by a cancelled frame.
int32_t cancelled(gvm_view_state* st, int32_t cx, int32_t cy, const gvm_rect& window, int16_t sx, int16_t sy,
                  int display) {
    gvm_md_present_cancelled_window(cx, cy, &window, sx, sy);
    after_layer(st, display, -1);
    return GVM_MD_CANCELLED;
}

// Steps shared by the flat and the perspective frame once the render surface
// holds the picture.
int32_t finish_frame(gvm_app_context* ctx, gvm_view_state* st, int32_t cx, int32_t cy, const gvm_screen_rect_record& r,
                     int32_t scale, int16_t angle, bool lower_flag) {
    const slots s = slots_of(ctx);
    const gvm_rect window{r.left, r.top, r.right, r.bottom};
    // The copy has to come first: the overlay passes draw on the display surface, and a later copy
    // would wipe them out.
    gvm_md_present_map_window(cx, cy, &window, r.centre_x, r.centre_y);
    after_layer(st, s.display, 8);
    if (lower_flag) st->redraw = 0;
    gvm_md_overlay_tracks(ctx, cx, cy, &r, scale, angle, static_cast<int16_t>(s.display), 1);
    gvm_md_overlay_maneuvers(ctx, cx, cy, &r, scale, angle, static_cast<int16_t>(s.display), 1);
    gvm_md_overlay_labels(ctx, cx, cy, &r, scale, angle, static_cast<int16_t>(s.display), 1);
    gvm_scene_view summary{};
    // The summary lives on this stack frame, so the hook must copy whatever it wants to keep after
    // it returns.
    if (st->scene && gvm_md_build_scene_view(ctx, cx, cy, &st->main_view, &r, &summary) == 0) st->scene(ctx, &summary);
    after_layer(st, s.display, 0);
    return 0;
}

// The render rectangle: the render surface's bounds, with the map centre where
// the window's centre would sit if the window were centred on the surface.
gvm_screen_rect_record render_rect(int render, int junction, const gvm_screen_rect_record& r) {
    gvm_rect b{};
    gvm_md_get_surface_rect32(&b, render);
    gvm_screen_rect_record w{b.left, b.top, b.right, b.bottom, r.centre_x, r.centre_y};
    if (render != junction) {
        // Example: a surface spanning 0..999 and a window 0..799 with its centre at 400 give 499 -
        // 399 + 400 = 500, which leaves about 100 columns on either side for panning without a new
        // render.
        w.centre_x = static_cast<int16_t>(((b.left + b.right) >> 1) - ((r.left + r.right) >> 1) + r.centre_x);
        w.centre_y = static_cast<int16_t>(((b.top + b.bottom) >> 1) - ((r.top + r.bottom) >> 1) + r.centre_y);
    }
    return w;
}

// Where the caller's window lies on the render surface, and whether it fits.
bool window_fits(const gvm_view_state* st, int32_t cx, int32_t cy, const gvm_screen_rect_record& r, const slots& s) {
    // The new centre is projected through the record of the last render, so the result says where
    // the window would lie on the picture already drawn.
    gvm_rect p{};
    gvm_md_window_rect(&p, cx, cy, &st->main_view, &r);
    gvm_rect b{};
    gvm_md_get_surface_rect32(&b, s.render);
    if (!gvm_geo_rect_inside_rect(p, b)) return false;
    // With one slot in both roles the picture is shown where it was drawn, so fitting is not
    // enough: the projected window must sit exactly at the caller's position, and any pan leads to
    // a new render.
    return s.render != s.display || (p.left == r.left && p.top == r.top);
}

void present(int32_t cx, int32_t cy, const gvm_rect* window, int16_t sx, int16_t sy) {
    gvm_app_context* ctx = gvm_sys_app_context();
    const gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !window) return;
    const slots s = slots_of(ctx);
    const gvm_screen_rect_record r{window->left, window->top, window->right, window->bottom, sx, sy};
    gvm_rect p{};
    gvm_md_window_rect(&p, cx, cy, &st->main_view, &r);
    gvm_rect src{}, dst{};
    gvm_md_get_surface_rect32(&src, s.render);
    gvm_md_get_surface_rect32(&dst, s.display);
    const int32_t x0 = std::max(p.left, src.left), y0 = std::max(p.top, src.top);
    const int32_t x1 = std::min(p.right, src.right), y1 = std::min(p.bottom, src.bottom);
    // The bounds are inclusive, and one more row and column is added. A window 0..799 thus asks
    // for 801 columns, which a display surface of 800 columns cuts back to 800.
    int64_t w = std::min<int64_t>(static_cast<int64_t>(r.right) - r.left + 1, static_cast<int64_t>(x1) - x0 + 1) + 1;
    int64_t h = std::min<int64_t>(static_cast<int64_t>(r.bottom) - r.top + 1, static_cast<int64_t>(y1) - y0 + 1) + 1;
    w = std::min<int64_t>(w, static_cast<int64_t>(dst.right) - dst.left + 1);
    h = std::min<int64_t>(h, static_cast<int64_t>(dst.bottom) - dst.top + 1);
    const int64_t render_height = static_cast<int64_t>(src.bottom) - src.top + 1;
    // Takes back the extra row where it would pass the bottom of the render surface. A 600-row
    // window starting at row 20 of a 600-row surface has 580 rows left, 581 with the extra one; 20
    // + 581 exceeds 600, so 580 are copied.
    if (y0 + h > render_height) h = render_height - y0;
    if (w < 1 || h < 1) return;
    // Source and target may overlap inside one surface, which needs the move that chooses its row
    // order.
    if (s.render == s.display)
        gvm_md_move_surface_rect(s.render, x0, y0, static_cast<int32_t>(w), static_cast<int32_t>(h), r.left, r.top,
                                 s.display);
    else
        gvm_gdi_copy_surface_rect(s.render, x0, y0, static_cast<int>(w), static_cast<int>(h), r.left, r.top, s.display);
}

}  // namespace

int32_t gvm_md_draw_map_view(int32_t cx, int32_t cy, int32_t left, int32_t top, int32_t right, int32_t bottom,
                             int16_t sx, int16_t sy, int32_t scale, int16_t angle, int16_t force) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !st->drawing_enabled) return GVM_MD_NOT_ENABLED;
    // The screen centre may lie on the window's edge but not beyond it. The test comes before the
    // drawing claim, so a refused call changes no state.
    if (sx < left || sx > right || sy < top || sy > bottom) return GVM_MD_NO_WINDOW;
    const gvm_screen_rect_record r{left, top, right, bottom, sx, sy};
    // The object lives until this function returns, so it also spans the perspective frame, which
    // makes no claim of its own.
    gvm_md_drawing_claim claim(ctx);
    sync_canvas(ctx, st);
    if (st->perspective == 1 && st->camera_tilt > 0)
        return gvm_md_draw_map_view_3d(ctx, cx, cy, &r, scale, angle, force);
    const slots s = slots_of(ctx);
    const gvm_screen_rect_record w = render_rect(s.render, s.junction, r);
    const int16_t a = gvm_view_reduce_angle(angle);
    const gvm_rect window{left, top, right, bottom};
    // The reason to render is kept in the view state rather than in a local, so it outlasts a call
    // that ends before finish_frame lowers it.
    if (force != 0 || st->redraw != 0 || view_changed(st, scale, a)) st->redraw = 1;
    if (st->redraw) render(ctx, cx, cy, &w, scale, a, s.render);
    if (st->cancel) return cancelled(st, cx, cy, window, sx, sy, s.display);
    if (!window_fits(st, cx, cy, r, s)) {
        // The picture was just rendered around this very centre, so rendering again with the same
        // arguments could not make the window fit. Without a fresh render the window has merely
        // been panned off the old picture, and one render around the new centre follows.
        if (st->redraw) {
            st->redraw = 0;
            return GVM_MD_NO_WINDOW;
        }
        render(ctx, cx, cy, &w, scale, a, s.render);
    }
    // Asked a second time because the render after a pan can be cancelled as well.
    if (st->cancel) return cancelled(st, cx, cy, window, sx, sy, s.display);
    return finish_frame(ctx, st, cx, cy, r, scale, a, true);
}

// Relies on the caller for the checked screen centre, the canvas copies and the drawing claim.
int32_t gvm_md_draw_map_view_3d(gvm_app_context* ctx, int32_t cx, int32_t cy, const gvm_screen_rect_record* r,
                                int32_t scale, int16_t angle, int16_t force) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !r) return GVM_MD_NOT_ENABLED;
    const slots s = slots_of(ctx);
    const int16_t a = gvm_view_reduce_angle(angle);
    if (force != 0 || st->redraw != 0 || view_changed(st, scale, a)) st->redraw = 1;
    // The flag stays up: every perspective frame is rendered anew until a
    // flat frame lowers it.
    if (st->redraw) render(ctx, cx, cy, r, scale, a, s.render);
    const gvm_rect window{r->left, r->top, r->right, r->bottom};
    if (st->cancel) return cancelled(st, cx, cy, window, r->centre_x, r->centre_y, s.display);
    return finish_frame(ctx, st, cx, cy, *r, scale, a, false);
}

void gvm_md_present_map_window(int32_t cx, int32_t cy, const gvm_rect* window, int16_t sx, int16_t sy) {
    present(cx, cy, window, sx, sy);
}

void gvm_md_present_cancelled_window(int32_t cx, int32_t cy, const gvm_rect* window, int16_t sx, int16_t sy) {
    present(cx, cy, window, sx, sy);
}

void gvm_md_move_surface_rect(int slot, int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx, int32_t dy,
                              int dst_slot) {
    if (slot != dst_slot || (x == dx && y == dy) || width < 1 || height < 1) return;
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    uint16_t* px = gvm_gdi_get_surface_pixels(slot);
    if (!s || !px) return;
    // The 64-bit parameters keep left + width from overflowing for positions near the int32
    // limits. Both rectangles must pass before a pixel is touched, so a move is done whole or not
    // at all.
    const auto inside = [s, width, height](int64_t left, int64_t top) {
        return left >= 0 && top >= 0 && left + width <= s->width && top + height <= s->height;
    };
    if (!inside(x, y) || !inside(dx, dy)) return;
    const size_t stride = s->width;
    // A rectangle as wide as the surface that passed the test must start at column 0, so its rows
    // are contiguous and one memmove handles any overlap.
    if (static_cast<size_t>(width) == stride) {
        std::memmove(px + dy * stride, px + y * stride, stride * height * sizeof(uint16_t));
    } else {
        const size_t bytes = static_cast<size_t>(width) * sizeof(uint16_t);
        // Moving down has to start with the last row. For y = 0, dy = 1 and three rows the order
        // is 2 to 3, 1 to 2, 0 to 1; from the top, row 1 would be overwritten before it was read.
        // Overlap within a row is left to memmove.
        const bool downward = dy > y;
        for (int32_t i = 0; i < height; ++i) {
            const int32_t row = downward ? height - 1 - i : i;
            std::memmove(px + (dy + row) * stride + dx, px + (y + row) * stride + x, bytes);
        }
    }
    gvm_gdi_surface_updated(slot);
}

int32_t gvm_md_build_scene_view(gvm_app_context* ctx, int32_t cx, int32_t cy, const gvm_view_record* view,
                                const gvm_screen_rect_record* screen, gvm_scene_view* out) {
    if (!view || !out || !ctx || !screen) return -1;
    const slots s = slots_of(ctx);
    // In these two cases the view was rendered with the caller's rectangle and centre, so the
    // record's visible box already describes the window. Otherwise it covers the whole render
    // surface and the box is worked out below.
    const bool own_rect = view->mode == GVM_VIEW_PERSPECTIVE || s.render == s.junction;
    gvm_scene_view& o = *out;
    o.kind = 0;
    o.projection = static_cast<uint8_t>(view->mode == 0 ? 0 : view->mode == 1 ? 1 : 2);
    o.field_of_view = static_cast<uint16_t>(view->field_of_view);
    o.focal = view->focal;
    o.camera_height = view->camera_height;
    o.far_value = view->far_value;
    o.tilt = view->camera_tilt;
    o.angle = view->angle;
    if (view->mode == GVM_VIEW_PERSPECTIVE) {
        o.ground_u = static_cast<int16_t>(view->ground_u);
        o.ground_v = static_cast<int16_t>(view->ground_v);
    } else {
        const int32_t height = ctx->screen_height;
        const int32_t centre_y = s.render == s.junction ? view->screen_centre_y : screen->centre_y;
        o.ground_u = 0;
        // Offset of the centre from the middle row, negative when the centre is lower: height 480
        // and centre row 300 give 239 - 300 = -61.
        o.ground_v = static_cast<int16_t>(((height - 1) >> 1) - centre_y);
    }
    o.centre_x = cx;
    o.centre_y = cy;
    o.scale = view->scale;
    o.units_x = view->exact_units_x;
    o.units_y = view->exact_units_y;
    o.metres_x = static_cast<float>(view->metres_x);
    o.metres_y = static_cast<float>(view->metres_y);
    if (own_rect) {
        o.visible = view->visible;
    } else {
        const int64_t ux = view->units_x, uy = view->units_y;
        // Map y grows upwards, so the lowest y belongs to the window's bottom row. Example for x:
        // 10 units per pixel, left 0, centre 400 and right 799 give cx - 4000 to cx + 3990.
        const int64_t min_x = cx - (screen->centre_x - screen->left) * ux;
        const int64_t min_y = cy - (screen->bottom - screen->centre_y) * uy;
        o.visible = {gvm_view_sat32(min_x), gvm_view_sat32(min_y),
                     gvm_view_sat32(min_x + (screen->right - screen->left) * ux),
                     gvm_view_sat32(min_y + (screen->bottom - screen->top) * uy)};
    }
    return 0;
}

int32_t gvm_md_draw_junction_view(int32_t, int32_t, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                  int16_t sx, int16_t sy, int32_t, int16_t, int16_t force) {
    gvm_app_context* ctx = gvm_sys_app_context();
    if (!gvm_md_view_state(ctx)) return 0;
    // Without the guidance hook the mode is 0, which selects the vector view below. Bit 4 selects
    // the compound view; the full mode value is handed on in both cases.
    const int32_t mode = gvm_md_guidance().junction_view_mode ? gvm_md_guidance().junction_view_mode(ctx) : 0;
    const gvm_screen_rect_record r{left, top, right, bottom, sx, sy};
    gvm_md_drawing_claim claim(ctx);
    const slots s = slots_of(ctx);
    if (mode & 4)
        gvm_md_draw_compound_junction_view(ctx, mode, &r, force, static_cast<int16_t>(s.junction));
    else
        gvm_md_draw_vector_junction_view(ctx, mode, &r, force, 1, static_cast<int16_t>(s.junction));
    // Both drawing calls were given the junction slot, so the display surface shows nothing of the
    // view until this copy, which keeps the same coordinates.
    gvm_gdi_copy_surface_rect(s.junction, left, top, right - left, bottom - top, left, top, s.display);
    return 0;
}
