// The map window of the map screens and the map refresh.
#include "hmi/screens/map/map_window.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "device/fix/fix_handling.h"
#include "device/traffic/traffic_download.h"
#include "engine/base/records/app_records.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/map_view.h"
#include "engine/render/view/view_convert.h"
#include "engine/render/view/view_state.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/map/guide_line.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_scale.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/settings/gps_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Works out where the map lies on the screen, decides whether a frame needs a full redraw, and
// draws the map with the marks on top of it. A refresh compares the centre, level and view mode
// with the last ones, sets the engine's perspective, fills this shared view record, renders
// through it and then lays the markers, car or centre mark over the scene. The projecting helpers
// read the same record, so marks land correctly only after the record has been filled for the
// frame being drawn. The preview and the view-argument query work on records of their own and
// leave this one alone.
gvm_screen_view g_view{};
int16_t g_follows_car = 1;

// What the refresh remembers between frames.
struct refresh_state {
    // Centre, level and mode are those last seen by the redraw check, which compares each new
    // frame with them and then overwrites them.
    int32_t centre_x = 0, centre_y = 0;
    int32_t level = 0;
    uint32_t mode = 0;
    int changed = 0;  // the map-view-changed flag
    // Whether the last refresh ran during a pan; only a change of this value forces a redraw, not
    // the pan itself.
    int pan_marker = 0;
    // The distance-line setting as it was at the last full redraw, which may lag behind the
    // settings until the next one.
    uint8_t guide_line = 0;
};
refresh_state g_refresh;

constexpr uint32_t k_image_key = 0xFF0000;  // the key colour the map screens hand the image drawing
constexpr int32_t k_code_entry_screen = 891125;
constexpr int32_t k_rotation_screen = 300680;

const gvm_layout_set& layout() { return gvm_hmi_layout_set(); }

bool landscape_setting() { return gvm_hmi_config().orientation == 1; }

// Clamps the stored level to 0..GVM_SCALE_LEVELS - 1 so that it can index the scale table; a
// negative level counts as 0.
int32_t current_level(const gvm_settings& s) {
    return s.scale_level < 0 ? 0 : s.scale_level >= GVM_SCALE_LEVELS ? GVM_SCALE_LEVELS - 1 : s.scale_level;
}

// The flat views' scale of the current level: the context's table of the
// view mode plus the automatic zoom's offset.
int32_t flat_scale(const gvm_app_context& ctx, const gvm_settings& s) {
    return static_cast<int32_t>(ctx.scale_table[current_level(s)]) + gvm_hmi_auto_zoom_state().scale_offset;
}

// The drawing call must be told where a handle lives: layout bitmaps are in memory, all others
// come from the pack.
int image_source(uint32_t handle) { return gvm_hmi_is_layout_bitmap(handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK; }

// A skin image centred on a screen point.
void draw_centred(const gvm_skin_image& image, int x, int y) {
    // Handle 0 means the skin has no such image, and nothing is drawn.
    if (image.handle == 0) return;
    gvm_hmi_draw_bitmap(x - image.width / 2, y - image.height / 2, image.width, image.height, image.handle, k_image_key,
                        gvm_hmi_screen_slot(), image_source(image.handle));
}

// The car image of the view mode centred on (x, y).
void draw_car_at(int x, int y) {
    // The engine turns the map in the heading-up mode, so the car always uses direction image 0
    // there; north up, the map stands still and the car image turns instead.
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->settings || !ctx->nav) return;
    switch (ctx->settings->view_mode) {
        case GVM_VIEW_MODE_NORTH_UP:
        case GVM_VIEW_MODE_HEADING_UP: {
            // One image per 5 degrees, counted from heading 90: heading 90 gives 0, heading 0
            // gives 90 / 5 = 18, heading 180 gives 270 / 5 = 54.
            const int index =
                ctx->settings->view_mode == GVM_VIEW_MODE_NORTH_UP ? ((450 - ctx->nav->car.heading) % 360) / 5 : 0;
            // Width and height come from the first direction image and only the handle is swapped,
            // so all direction images have to share one size for the centring to hold.
            gvm_skin_image car = gvm_hmi_skin_image(GVM_DIRECTION_FIRST);
            car.handle = gvm_hmi_skin_tables().direction[static_cast<size_t>(index) % GVM_DIRECTIONS];
            draw_centred(car, x, y);
            break;
        }
        default:
            draw_centred(gvm_hmi_skin_image(GVM_SKIN_CAR_3D), x, y);
            break;
    }
}

// Joins a screen view with a world centre and a scale for the projection calls; the centre is the
// world point that appears at the view's car_x, car_y.
gvm_md_view_args args_of(const gvm_screen_view& v, int32_t centre_x, int32_t centre_y, int32_t scale) {
    gvm_md_view_args a{};
    a.centre_x = centre_x;
    a.centre_y = centre_y;
    a.left = v.left;
    a.top = v.top;
    a.right = v.right;
    a.bottom = v.bottom;
    a.screen_x = v.car_x;
    a.screen_y = v.car_y;
    a.scale = scale;
    a.perspective = static_cast<uint16_t>(v.perspective);
    a.tilt = v.camera;
    a.angle = v.angle;
    return a;
}

// Screens whose anchor may sit below the middle to show more road ahead. The browse screen counts
// only while its browse flag is 0, that is, while the map is not being moved by hand.
bool car_following_screen(int32_t id) {
    return id == GVM_SCREEN_MAIN_MAP || id == GVM_SCREEN_TRACK_MAP ||
           (id == GVM_SCREEN_MAP_BROWSE && gvm_hmi_map_browse_word() == 0);
}

}  // namespace

// The display values the 3D configuration may set (camera tilt, field of
// view, rotation step, sky repeat), read by the map window and the pan.
namespace {
// All zero until written through the pointer below; the refresh reads the tilt and field of view
// at each full redraw, so a change shows from the next one on.
gvm_hmi_display_values g_display_values{};
}  // namespace

gvm_hmi_display_values* gvm_hmi_display_values_record() { return &g_display_values; }

gvm_screen_view& gvm_hmi_screen_view() { return g_view; }

int32_t gvm_hmi_top_bar_height() {
    switch (gvm_hmi_resolution_class()) {
        case 4:
        case 5:
        case 10:
            return 40;
        default:
            // Classes 8 and 11 have no entry of their own: they keep the
            // small displays' strip.
            return 26;
    }
}

// The edges are inclusive: an 800 by 480 screen without panel or perspective gives 0, 0, 799, 479.
// A side panel narrows the map only under the landscape setting; otherwise the map keeps its full
// width. Without a context, right and bottom are -1, which makes the rectangle empty.
void gvm_hmi_get_map_rect(int32_t out[4], int side_panel, int perspective) {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    out[0] = side_panel && landscape_setting() ? layout().MapWindowLayout.column_width : 0;
    out[1] = perspective ? gvm_hmi_top_bar_height() : 0;
    out[2] = ctx ? ctx->screen_width - 1 : -1;
    out[3] = ctx ? ctx->screen_height - 1 : -1;
}

// The first parameter is not used. Unlike the map rectangle, right and bottom are left plus width
// and top plus height, with no 1 taken off.
void gvm_hmi_get_side_panel_rect(const gvm_screen_view*, int32_t out[4]) {
    const auto& W = layout().MapWindowLayout;
    if (landscape_setting()) {
        out[0] = 0;
        out[1] = 0;
        out[2] = W.column_width;
        out[3] = W.column_height;
        return;
    }
    const int32_t margin = gvm_hmi_layout_apart().MapViewLayout.panel_margin;
    out[0] = margin;
    out[1] = margin;
    out[2] = margin + W.panel_width;
    out[3] = margin + W.panel_height;
}

// Returns 0 in every case, so a caller cannot tell failure from the result; without context,
// settings or navigation state the record is all zero. The call also clears the facility-list flag
// when no side panel is asked for, so it is not a pure query.
int32_t gvm_hmi_get_map_view(gvm_screen_view* record, int side_panel) {
    *record = {};
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->settings || !ctx->nav) return 0;
    const int32_t height = layout().DisplayLayout.height;
    const int32_t top_bar = gvm_hmi_top_bar_height();
    // Turns the heading into the map's rotation: heading 90 gives 0, heading 0 gives 90, heading
    // 180 gives 270. The north-up mode resets it to 0 below.
    record->angle = static_cast<int16_t>(std::abs(450 - static_cast<int32_t>(ctx->nav->car.heading)) % 360);
    int32_t lowered = height / 2;
    switch (ctx->settings->view_mode) {
        case GVM_VIEW_MODE_3D: {
            uint32_t on = 0;
            uint16_t camera = 0, field_of_view = 0, trim = 0;
            // The perspective is read back from the engine and not from the settings, so the
            // refresh has to set it before it asks for the view.
            gvm_md_get_perspective(&on, &camera, &field_of_view, &trim);
            record->perspective = static_cast<int16_t>(on);
            record->camera = static_cast<int16_t>(camera);
            // Five eighths down the part below the top bar: with height 480 and a bar of 26 this
            // is 26 + 454 * 5 / 8 = 309. The heading-up mode takes five eighths of the full
            // height, 300.
            lowered = top_bar + (height - top_bar) * 5 / 8;
            break;
        }
        case GVM_VIEW_MODE_HEADING_UP:
            lowered = height * 5 / 8;
            break;
        default:
            record->angle = 0;
            break;
    }
    int32_t rect[4];
    // Must follow the switch, because the top edge depends on the perspective found there.
    gvm_hmi_get_map_rect(rect, side_panel, record->perspective);
    record->left = rect[0];
    record->top = rect[1];
    record->right = rect[2];
    record->bottom = rect[3];
    const int32_t zoom_in_width = gvm_hmi_skin_image(GVM_SKIN_ZOOM_IN).width;
    const int32_t middle = record->left + ((record->right - record->left) >> 1);
    if (side_panel) {
        const auto& W = layout().MapWindowLayout;
        const int32_t margin = gvm_hmi_layout_apart().MapViewLayout.panel_margin;
        if (landscape_setting()) {
            record->panel_x = W.column_width / 2;
            record->panel_y = W.column_height / 2;
        } else {
            record->panel_x = margin + W.panel_width / 2;
            record->panel_y = margin + W.panel_height / 2;
        }
        // Moves the anchor to the middle of the space left between the panel, with a margin on
        // both sides, and a strip as wide as the zoom image at the right edge. Margin 10, zoom
        // image 40 and panel 200 give (20 - 40 + 200) / 2 = 90. Under the landscape setting the
        // rectangle already leaves the panel out, so no shift is needed.
        const int32_t shift = landscape_setting() ? 0 : (2 * margin - zoom_in_width + W.panel_width) / 2;
        record->car_x = gvm_hmi_is_portrait() ? middle : middle + shift;
    } else {
        record->panel_x = -1;
        record->panel_y = -1;
        record->car_x = (record->left + record->right) >> 1;
        // The flag works once: it shifts the anchor for this call and is cleared through the
        // reference, so the next call centres normally unless the flag is set again.
        if (uint16_t& shown = gvm_hmi_facility_list_shown(); shown) {
            const int32_t row = gvm_hmi_skin_image(GVM_SKIN_FACILITY_ROW).width;
            // Centres between the list rows and the zoom image: edges 0 and 799, rows 200 and zoom
            // image 40 wide give 200 + 299 - 20 = 479.
            record->car_x = record->left + row + ((record->right - row - record->left) >> 1) - zoom_in_width / 2;
            shown = 0;
        }
    }
    // Screens that do not follow the car use the middle of the rectangle, so the lowered value
    // worked out above counts only for the others. Adding 1 makes up for the inclusive bottom: 0
    // and 479 give 240.
    record->car_y =
        car_following_screen(gvm_hmi_get_current_screen()) ? lowered : (record->top + record->bottom + 1) >> 1;
    return 0;
}

// Combines a freshly computed view with the centre last recorded by the redraw check, so before
// the first check the centre is 0, 0. Outside the map screens the result stays all zero.
void gvm_hmi_map_view_args(gvm_md_view_args* out) {
    *out = {};
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->settings || !gvm_hmi_is_map_screen()) return;
    gvm_screen_view v{};
    gvm_hmi_get_map_view(&v, 0);
    const int32_t level = current_level(*ctx->settings);
    *out = args_of(v, g_refresh.centre_x, g_refresh.centre_y, gvm_hmi_scale_of_level(level, v.perspective));
}

// Hands out the record of the last refresh without computing it anew, and returns true even if
// nothing has been drawn yet; the edges are then all zero.
bool gvm_hmi_get_screen_view(gvm_md_screen_view* out) {
    *out = {g_view.left, g_view.top, g_view.right, g_view.bottom, g_view.car_x, g_view.car_y};
    return true;
}

// The engine gets the portrait state as a value at the time of the call, so a later change of
// orientation needs another call.
void gvm_hmi_apply_orientation_to_engine() {
    const gvm_junction_view_metrics metrics{20, 24, static_cast<uint32_t>(gvm_hmi_is_portrait())};
    gvm_md_set_junction_view_metrics(&metrics);
}

// Decides between car image and centre mark. A set browse flag gives 0 for each screen, the main
// map included, unlike the anchor test above, which looks at the flag only for the browse screen.
int gvm_hmi_is_car_map_screen() {
    if (gvm_hmi_map_browse_word() != 0) return 0;
    switch (gvm_hmi_get_current_screen()) {
        case GVM_SCREEN_MAIN_MAP:
        case GVM_SCREEN_TRACK_MAP:
        case GVM_SCREEN_MAP_BROWSE:
        case GVM_SCREEN_TRACK_REPLAY:
        case 660200:
            return 1;
        default:
            return 0;
    }
}

int16_t& gvm_hmi_map_follows_car_flag() { return g_follows_car; }
int gvm_hmi_map_follows_car() { return g_follows_car; }

// Does more than answer: it records the new centre, level and mode, so a second call with the same
// values no longer sees a change. The result is the shared full-redraw flag, which may already
// have been set elsewhere, so 1 does not prove that the view moved.
int gvm_hmi_map_needs_full_redraw(int32_t centre_x, int32_t centre_y) {
    // Returns before anything is recorded, so a move made while the prompt is pending is still
    // noticed by the first check after it.
    if (gvm_hmi_resume_prompt_pending()) {
        gvm_hmi_set_full_redraw(1);
        return 1;
    }
    gvm_settings* s = gvm_hmi_get_settings();
    int changed = 0;
    // The tests are kept separate, not joined in one condition, so that each remembered value is
    // updated even when several change at once.
    if (centre_x != g_refresh.centre_x || centre_y != g_refresh.centre_y) {
        g_refresh.centre_x = centre_x;
        g_refresh.centre_y = centre_y;
        changed = 1;
    }
    if (s && s->scale_level != g_refresh.level) {
        g_refresh.level = s->scale_level;
        changed = 1;
    }
    if (s && s->view_mode != g_refresh.mode) {
        g_refresh.mode = s->view_mode;
        changed = 1;
    }
    if (s && s->map_changed == 1) changed = 1;
    // Stored before the next two tests: dead reckoning and traffic records force a redraw but do
    // not count as a change of the view.
    g_refresh.changed = changed;
    if (changed || gvm_gps_dead_reckoning_active()) gvm_hmi_set_full_redraw(1);
    if (gvm_tmc_get_record_count() != 0) gvm_hmi_set_full_redraw(1);
    return gvm_hmi_is_full_redraw();
}

int gvm_hmi_map_view_changed() { return g_refresh.changed; }
void gvm_hmi_set_map_view_changed(int value) { g_refresh.changed = value; }
uint8_t gvm_hmi_guide_line_copy() { return g_refresh.guide_line; }

// Wraps the engine's drawing call and passes its result on. Car position, angle and force are
// narrowed to 16 bits on the way.
int32_t gvm_hmi_render_map(int32_t centre_x, int32_t centre_y, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t car_x, int32_t car_y, int32_t scale, int32_t angle, int32_t force) {
    const gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // From level 9 on the detail option is off for the frame.
    const bool coarse = s && nav && s->scale_level >= 9;
    // The low four bits hold the option and are saved here: fields 0x123 is drawn as 0x120 and
    // ends as 0x123 again.
    const uint32_t kept = nav ? nav->display.fields & 0xF : 0;
    if (coarse) nav->display.fields &= ~0xFu;
    const int32_t result = gvm_md_draw_map_view(centre_x, centre_y, left, top, right, bottom,
                                                static_cast<int16_t>(car_x), static_cast<int16_t>(car_y), scale,
                                                static_cast<int16_t>(angle), static_cast<int16_t>(force));
    // Puts back only the low four bits, so a change made to the other bits during drawing
    // survives.
    if (coarse) nav->display.fields = (nav->display.fields & ~0xFu) | kept;
    return result;
}

// Draws one frame around the given centre. The steps before the redraw check may set map_changed,
// which the check reads, so they have to come first; without a needed redraw only the volume bar
// is drawn.
void gvm_hmi_map_refresh(int32_t centre_x, int32_t centre_y, int side_panel, int approach) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = ctx ? ctx->settings : nullptr;
    gvm_nav_state* nav = ctx ? ctx->nav : nullptr;
    if (!s || !nav) return;
    const int32_t screen = gvm_hmi_get_current_screen();
    // With drawing during a pan turned off, the start and the end of a pan each force one redraw;
    // the marker keeps the frames in between from forcing more.
    if (gvm_hmi_config().draw_while_panning == 0) {
        const bool panning = gvm_hmi_pan_loop_flag() != 0;
        if (panning != (g_refresh.pan_marker != 0)) {
            s->map_changed = 1;
            g_refresh.pan_marker = panning ? 1 : 0;
        }
    }
    // A non-zero value in bits 8 to 11 forces a redraw at each refresh of these two screens.
    if ((screen == GVM_SCREEN_MAIN_MAP || screen == GVM_SCREEN_MAP_BROWSE) && ((nav->display.fields >> 8) & 0xF) != 0)
        s->map_changed = 1;
    nav->display.line_style = s->scale_level < 4 ? 1 : 0;
    if (gvm_hmi_map_needs_full_redraw(centre_x, centre_y)) {
        // Runs before the scale is worked out, because the flat scale adds the offset of the
        // automatic zoom.
        gvm_hmi_auto_zoom();
        gvm_md_set_day_night(s->night_mode);
        const gvm_hmi_display_values* values = gvm_hmi_display_values_record();
        const auto trim = static_cast<int16_t>(gvm_hmi_top_bar_height());
        // Has to precede the call that fills the view, which reads the perspective back from the
        // engine. The flat views switch it off with tilt 0 but still pass the field of view and
        // the bar height.
        if (s->view_mode == GVM_VIEW_MODE_3D)
            gvm_md_set_perspective(1, static_cast<int16_t>(values->camera_tilt),
                                   static_cast<int16_t>(values->field_of_view), trim);
        else
            gvm_md_set_perspective(0, 0, static_cast<int16_t>(values->field_of_view), trim);
        gvm_hmi_get_map_view(&g_view, side_panel);
        // The perspective view takes its scale from the level function, the flat views from the
        // context's table, which must therefore match the current view mode.
        const int32_t scale =
            s->view_mode == GVM_VIEW_MODE_3D ? gvm_hmi_scale_of_level(current_level(*s), 1) : flat_scale(*ctx, *s);
        gvm_hmi_render_map(centre_x, centre_y, g_view.left, g_view.top, g_view.right, g_view.bottom, g_view.car_x,
                           g_view.car_y, scale, g_view.angle, s->map_changed);
        g_refresh.guide_line = s->cursor_distance_line;
        // The scene goes to the screen before the line, labels, markers and bars, which would
        // otherwise be covered by it.
        gvm_3d_blit_scene_to_screen(side_panel);
        if (screen != k_rotation_screen && s->cursor_distance_line) gvm_hmi_draw_guide_line(centre_x, centre_y);
        if (screen == GVM_SCREEN_POINT_MAP && gvm_hmi_point_map_get_caller() == k_code_entry_screen)
            gvm_hmi_draw_code_point_label();
        // Cleared only after the rendering, which passes it on as the force argument; left set, it
        // would make each later refresh a full redraw.
        s->map_changed = 0;
        gvm_hmi_draw_current_road_box(centre_x, centre_y, side_panel, approach);
        switch (screen) {
            case GVM_SCREEN_POINT_MAP:
            case 660010:
            case GVM_SCREEN_LIST_ITEM_PREVIEW:
            case 660400:
            case 770503:
                // The road is looked at afresh for each drawn frame, since the centre may have
                // moved; the state's return value is not needed here, but the order of clear,
                // state and draw matters.
                gvm_hmi_clear_cursor_road();
                gvm_hmi_cursor_road_state();
                gvm_hmi_draw_cursor_road(centre_x, centre_y, 0, 0);
                break;
            default:
                break;
        }
        gvm_hmi_draw_slot_markers(centre_x, centre_y);
        if (gvm_hmi_is_car_map_screen())
            gvm_hmi_draw_car_image();
        else if (screen != k_rotation_screen)
            gvm_hmi_draw_centre_mark();
        if (screen == GVM_SCREEN_MAIN_MAP || screen == GVM_SCREEN_MAP_BROWSE) gvm_hmi_draw_camera_bar();
    }
    // Outside the redraw branch, so the bar is handled at each refresh, even when the map itself
    // is unchanged.
    gvm_hmi_draw_volume_bar();
}

// Draws the map around the car without the redraw check. It uses a local view and leaves
// map_changed set, so the next refresh still sees the pending change. The scale comes from the
// flat table in each view mode.
void gvm_hmi_draw_map_preview() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->settings || !ctx->nav) return;
    gvm_screen_view v{};
    gvm_hmi_get_map_view(&v, 0);
    gvm_md_set_day_night(ctx->settings->night_mode);
    gvm_hmi_render_map(ctx->nav->car.x, ctx->nav->car.y, v.left, v.top, v.right, v.bottom, v.car_x, v.car_y,
                       flat_scale(*ctx, *ctx->settings), v.angle, ctx->settings->map_changed);
    gvm_hmi_draw_3d_sky(0);  // the preview keeps its sky on a tall display too
    gvm_hmi_map_overlay_stub(gvm_hmi_screen_slot());
    draw_car_at(ctx->screen_width / 2, ctx->screen_height / 2);
}

// Uses the shared view with the centre given by the caller, which must be the one the map was
// drawn around for the point to match the picture. Callers take 0 as success and draw nothing
// otherwise. Without settings, level 0 is used.
int32_t gvm_hmi_project_to_screen(int32_t centre_x, int32_t centre_y, int32_t x, int32_t y, int16_t* sx, int16_t* sy) {
    const gvm_settings* s = gvm_hmi_get_settings();
    const int32_t level = s ? current_level(*s) : 0;
    const gvm_md_view_args a = args_of(g_view, centre_x, centre_y, gvm_hmi_scale_of_level(level, g_view.perspective));
    return gvm_md_world_to_screen_precise(&a, x, y, sx, sy);
}

void gvm_hmi_draw_car_image() {
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!nav) return;
    int16_t x = 0, y = 0;
    // The car is both centre and point, so it is projected to the view's anchor, whatever centre
    // the map was drawn with.
    if (gvm_hmi_project_to_screen(nav->car.x, nav->car.y, nav->car.x, nav->car.y, &x, &y) != 0) return;
    draw_car_at(x, y);
}

void gvm_hmi_draw_centre_mark() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    int16_t x = 0, y = 0;
    // Here too the centre is projected onto itself, which yields the anchor, this time from the
    // map centre in the settings.
    if (gvm_hmi_project_to_screen(s->map_centre_x, s->map_centre_y, s->map_centre_x, s->map_centre_y, &x, &y) != 0)
        return;
    draw_centred(gvm_hmi_skin_image(GVM_SKIN_CENTRE_MARK), x, y);
}

// Here x and y are the upper left corner, not the centre; a value outside 0..9 or a missing image
// draws nothing.
void gvm_hmi_draw_digit_image(int digit, int x, int y) {
    if (digit < 0 || digit > 9) return;
    // The digit images are 8 ids apart: digit 3 is found at GVM_SKIN_DIGITS + 24.
    const gvm_skin_image image = gvm_hmi_skin_image(GVM_SKIN_DIGITS + 8 * digit);
    if (image.handle == 0) return;
    gvm_hmi_draw_bitmap(x, y, image.width, image.height, image.handle, k_image_key, gvm_hmi_screen_slot(),
                        image_source(image.handle));
}

void gvm_hmi_draw_slot_marker(int32_t centre_x, int32_t centre_y, int slot, int kind) {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    // The slot number is an index into this list, and the kinds in the function below follow the
    // same order; change both together.
    const gvm_route_point_slot* slots[] = {&s->start, &s->dest, &s->avoid[0], &s->via[0], &s->via[1]};
    if (slot < 0 || slot >= static_cast<int>(std::size(slots)) || slots[slot]->set != 1) return;
    int16_t x = 0, y = 0;
    if (gvm_hmi_project_to_screen(centre_x, centre_y, slots[slot]->x, slots[slot]->y, &x, &y) != 0) return;
    const auto& D = layout().DisplayLayout;
    // A point outside the display is skipped, though the projection succeeded; the test uses the
    // whole display and not the map rectangle.
    if (x < 0 || x > D.width || y < 0 || y > D.height) return;
    gvm_hmi_draw_route_point_marker(x, y, kind, gvm_hmi_screen_slot());
}

void gvm_hmi_draw_slot_markers(int32_t centre_x, int32_t centre_y) {
    // Marker kind by slot: start 0, destination 2, avoid 3, vias 4 and 5. Kind 1 is not used here,
    // so the slot number cannot serve as the kind.
    static constexpr int k_kinds[] = {0, 2, 3, 4, 5};
    for (int slot = 0; slot < static_cast<int>(std::size(k_kinds)); ++slot)
        gvm_hmi_draw_slot_marker(centre_x, centre_y, slot, k_kinds[slot]);
}

void gvm_hmi_draw_code_point_label() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    // Refills the shared view without a side panel, so whatever is drawn later in the same frame
    // is projected with this view.
    gvm_hmi_get_map_view(&g_view, 0);
    const gvm_map_preview_point& point = gvm_hmi_map_preview_point();
    // The centre comes from the settings and not from the refresh's arguments; the two must agree
    // for the label to sit on its point.
    const gvm_md_view_args a = args_of(g_view, s->map_centre_x, s->map_centre_y,
                                       gvm_hmi_scale_of_level(current_level(*s), g_view.perspective));
    int16_t x = 0, y = 0;
    if (gvm_md_world_to_screen(&a, point.x, point.y, &x, &y) != 0) return;
    const auto& L = layout().UserPointLabelLayout;
    gvm_hmi_draw_callout(x, y, point.name, L.font_size, L.text_colour, L.bubble_colour1, L.bubble_colour2, 1, 0,
                         gvm_hmi_screen_slot());
}

void gvm_hmi_draw_satellite_count(int alternate) {
    const auto& D = layout().DisplayLayout;
    // The alternate place is used only on displays at least as wide as they are high.
    if (alternate && D.width < D.height) return;
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s || s->fix_status != GVM_GPS_STATUS_VALID) return;
    const auto& B = layout().MapButtonsLayout;
    // The text box starts to the right of the position, by half the width of image 18840 less 5
    // pixels: a width of 50 moves it by 20.
    const int x = (alternate ? B.gps_alt_x : B.gps_x) + gvm_hmi_skin_image(18840).width / 2 - 5;
    const int y = alternate ? B.gps_alt_y : B.gps_y;
    char16_t text[16] = {};
    gvm_hmi_gps_satellite_count_text(text, std::size(text), false);
    // The box edges are inclusive, hence the 1 taken off: x 100 and width 30 cover 100 to 129.
    const gvm_rect box{x, y, x + B.gps_text_width - 1, y + B.gps_text_height - 1};
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, B.gps_text_colour, -1, B.gps_text_size,
                              gvm_hmi_screen_slot());
}
