// Seam: the map and route screens are not built yet.  Their state words are
// kept here; there is no route, no track to replay and no hot area on the
// placeholder map, and the bars are never shown.
#include <algorithm>

#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/map_screens.h"

#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/base/seam_trace.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/view_convert.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/layout_vars.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/dpad.h"

namespace {
gvm_map_bars g_bars{};
uint16_t g_map_browse = 0;
uint16_t g_simulated_receiver = 0;
uint32_t g_replay_interpolation = 0;
uint16_t g_camera_ahead = 0;
uint16_t g_browse_hold = 0;
uint16_t g_zoom_key_mode = 0;
gvm_hmi_display_values g_display_values{};

uint16_t rgb565(int r, int g, int b) { return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
}  // namespace

gvm_map_bars& gvm_hmi_map_bars() { return g_bars; }
uint16_t& gvm_hmi_map_browse_word() { return g_map_browse; }
uint16_t& gvm_hmi_simulated_receiver_word() { return g_simulated_receiver; }
uint32_t& gvm_hmi_replay_interpolation_counter() { return g_replay_interpolation; }
uint16_t& gvm_hmi_camera_ahead_word() { return g_camera_ahead; }

void gvm_hmi_main_map_enter_from(int32_t from, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_MAIN_MAP, from, param);
    gvm_placeholder_set_caller(GVM_SCREEN_MAIN_MAP, from);
}
void gvm_hmi_point_map_enter_from(int32_t, int32_t) {}
void gvm_hmi_route_detail_enter_from(int32_t from, int32_t) {
    gvm_placeholder_set_caller(GVM_SCREEN_ROUTE_DETAIL, from);
}
void gvm_hmi_route_detail_free() { gvm_seam_note("route_detail_free"); }
void gvm_hmi_clear_map_return_words() {}
int gvm_hmi_hit_test_map_hot_areas(const gvm_input_event*) { return 0; }
void gvm_hmi_volume_drag(gvm_input_event*, int, int, uint32_t*) {}
void gvm_hmi_volume_save_and_beep() {}
int gvm_hmi_map_follows_car() { return 1; }
int gvm_hmi_dpad_button_index() { return gvm_hmi_dpad_button_slot(); }

// The placeholder map fills the screen, centred, in the flat view.
void gvm_hmi_get_map_view(gvm_md_view_args* view) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    *view = {};
    view->right = ctx ? ctx->screen_width - 1 : 0;
    view->bottom = ctx ? ctx->screen_height - 1 : 0;
    view->screen_x = view->right / 2;
    view->screen_y = view->bottom / 2;
}

void gvm_hmi_map_overlay_stub(int) {}
void gvm_hmi_gesture_create(void*) { gvm_seam_note("gesture_create"); }
void gvm_hmi_gesture_destroy() { gvm_seam_note("gesture_destroy"); }
int gvm_hmi_idle_return_to_map_due() { return gvm_seam_answer("idle_return_to_map_due", 0); }
void gvm_hmi_mark_user_activity() {}
void gvm_hmi_play_beep() { gvm_seam_note("play_beep"); }
int gvm_hmi_edit_reset_wanted() { return 1; }
void gvm_hmi_init_search_options(uint8_t*) {}
void gvm_hmi_init_view_step_table() {}
void gvm_hmi_apply_orientation_to_engine() {}
void gvm_hmi_clear_location_caches() {}

void gvm_hmi_load_plugin_points() { gvm_seam_note("load_plugin_points"); }
void gvm_hmi_free_plugin_points() { gvm_seam_note("free_plugin_points"); }
void gvm_hmi_stop_demo_drive() { gvm_seam_note("stop_demo_drive"); }
void gvm_hmi_stop_track_replay() { gvm_seam_note("stop_track_replay"); }
int gvm_hmi_next_replay_point(int, int, int32_t*, int32_t*, int32_t* aux) {
    if (aux) *aux = 0;
    return gvm_seam_answer("next_replay_point", 1);
}

void gvm_hmi_replay_position(int32_t* x, int32_t* y) {
    *x = 0;
    *y = 0;
}

int gvm_hmi_demo_speed() { return 0; }
int gvm_hmi_demo_step_advance() { return 0; }
void gvm_hmi_reset_facility_focus() {}
int gvm_hmi_volume_bar_auto_hide() { return gvm_seam_answer("volume_bar_auto_hide", 0); }
int gvm_hmi_zoom_bar_auto_hide() { return gvm_seam_answer("zoom_bar_auto_hide", 0); }

// The placeholder map neither pans nor zooms nor shows its bars: the calls
// are noted.
void gvm_hmi_map_pan_loop(int32_t*, int32_t*, int, void (*)()) { gvm_seam_note("map_pan_loop"); }
void gvm_hmi_zoom_step_by_key(int) { gvm_seam_note("zoom_step_by_key"); }
void gvm_hmi_step_map_scale(int) { gvm_seam_note("step_map_scale"); }
void gvm_hmi_set_volume_bar_visible(int) { gvm_seam_note("set_volume_bar_visible"); }
void gvm_hmi_volume_bar_touched(int) { gvm_seam_note("volume_bar_touched"); }
uint16_t& gvm_hmi_map_browse_hold_flag() { return g_browse_hold; }
int gvm_hmi_map_browse_held() { return g_browse_hold; }
uint16_t& gvm_hmi_zoom_key_mode() { return g_zoom_key_mode; }
int gvm_hmi_zoom_key_mode_value() { return g_zoom_key_mode; }

int gvm_hmi_draw_event_icon(int, int, int, int, int) { return 0; }
int gvm_hmi_draw_vehicle_arrow(int, int, int, int, int, int, int) { return 1; }
int gvm_hmi_view_hook_stub(void*, int, int, int) { return 0; }

int gvm_hmi_map_data_is_listed() {
    const char* name = nullptr;
    return gvm_mdb_dataset_name(&name) == 0 && name ? 1 : 0;
}

int gvm_hmi_road_label_text(uint32_t, int32_t, char16_t* out, int32_t capacity) {
    if (out && capacity > 0) out[0] = 0;
    return 0;
}

// The settings slot's name: the start, the destination (the last leg's end)
// or the via point after leg `index`.
int32_t gvm_hmi_get_route_point_name(int32_t index, void* buffer, int32_t size) {
    if (!buffer || size < 2) return -1;
    auto* out = static_cast<char16_t*>(buffer);
    out[0] = 0;
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!s) return -1;
    const auto* view = ctx ? static_cast<const gvm_rp_route_view*>(ctx->route_view) : nullptr;
    const int32_t legs = view ? static_cast<int32_t>(view->header.leg_count) : 0;
    const gvm_route_point_slot* slot = nullptr;
    if (index == 65535)
        slot = &s->start;
    else if (index == legs - 1)
        slot = &s->dest;
    else if (index >= 0 && index < static_cast<int32_t>(std::size(s->via)))
        slot = &s->via[index];
    if (!slot) return -1;
    const int32_t room = std::min<int32_t>(size / 2 - 1, static_cast<int32_t>(std::size(slot->name)));
    int32_t i = 0;
    for (; i < room && slot->name[i]; ++i) out[i] = slot->name[i];
    out[i] = 0;
    return 0;
}

// No tracks are recorded, no user points or route points set yet.
void gvm_hmi_draw_tracks(const gvm_view_record*, const gvm_rect*, const gvm_screen_rect_record*, int32_t, int32_t,
                         int16_t) {}
void gvm_hmi_draw_user_points(const gvm_view_record*, const gvm_rect*, const gvm_screen_rect_record*, int32_t, int32_t,
                              int16_t) {}
void gvm_hmi_draw_route_point_markers(const gvm_view_record*, const gvm_rect*, const gvm_screen_rect_record*, int32_t,
                                      int32_t, int16_t) {}

gvm_hmi_display_values* gvm_hmi_display_values_record() { return &g_display_values; }

// The placeholder map's view: its rectangle, the car at its centre.
bool gvm_hmi_get_screen_view(gvm_md_screen_view* out) {
    gvm_md_view_args v{};
    gvm_hmi_get_map_view(&v);
    *out = {v.left, v.top, v.right, v.bottom, v.screen_x, v.screen_y};
    return true;
}

// In the 3D view a band of sky over the top sixth of the map, from a deep
// blue at the top edge to a pale blue at the horizon.
void gvm_hmi_draw_3d_sky(int32_t) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_settings* s = ctx ? ctx->settings : nullptr;
    if (s == nullptr || s->view_mode != GVM_VIEW_MODE_3D) return;
    uint16_t* px = gvm_gdi_get_surface_pixels(ctx->display_slot);
    if (px == nullptr) return;
    const int w = ctx->screen_width;
    const int band = ctx->screen_height / 6;
    for (int y = 0; y < band; ++y) {
        const int t = band > 1 ? 255 * y / (band - 1) : 255;
        const uint16_t c = rgb565(60 + 140 * t / 255, 110 + 110 * t / 255, 200 + 50 * t / 255);
        std::fill(px + static_cast<size_t>(y) * w, px + static_cast<size_t>(y + 1) * w, c);
    }
}

int32_t gvm_hmi_scale_of_level(int32_t level, int32_t perspective) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (ctx == nullptr || level < 0 || level >= GVM_SCALE_LEVELS) return 0;
    if (!perspective) return static_cast<int32_t>(ctx->scale_table[level]);
    if (gvm_3d_is_ready() == 1) gvm_3d_set_detail_level(level);
    return static_cast<int32_t>(ctx->scale_table_3d[level]);
}
