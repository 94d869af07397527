// Seam: the map and route screens other than the map window, the common map
// buttons and the bars are not built yet.  Their state words are kept here;
// there is no track to replay, no junction panel, no guidance panel, and
// what they would draw over the map is noted, not drawn.
#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/map_screens.h"

#include "engine/base/fonts/font.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/base/seam_trace.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/guidance/announce/prompt_compose.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/view_convert.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/dpad.h"

namespace {
uint16_t g_map_browse = 0;
uint16_t g_simulated_receiver = 0;
uint32_t g_replay_interpolation = 0;
uint16_t g_browse_hold = 0;
uint16_t g_zoom_key_mode = 0;
gvm_hmi_display_values g_display_values{};
uint16_t g_facility_list_shown = 0;
gvm_rect g_ticker_rect{};
int16_t g_panel_width = 0;
gvm_map_preview_point g_preview_point{};

uint16_t rgb565(int r, int g, int b) { return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
}  // namespace

uint16_t& gvm_hmi_map_browse_word() { return g_map_browse; }
uint16_t& gvm_hmi_simulated_receiver_word() { return g_simulated_receiver; }
uint32_t& gvm_hmi_replay_interpolation_counter() { return g_replay_interpolation; }

void gvm_hmi_point_map_enter_from(int32_t from, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_POINT_MAP, from, param);
    gvm_placeholder_set_caller(GVM_SCREEN_POINT_MAP, from);
}
void gvm_hmi_route_detail_enter_from(int32_t from, int32_t) {
    gvm_placeholder_set_caller(GVM_SCREEN_ROUTE_DETAIL, from);
}
void gvm_hmi_route_detail_free() { gvm_seam_note("route_detail_free"); }
void gvm_hmi_clear_map_return_words() {}

// Nothing to ask or warn about until the screens exist: no road choice is
// prepared.
int gvm_hmi_check_road_choice() { return gvm_seam_answer("check_road_choice", 0); }
void gvm_hmi_track_off_warning() {}

void gvm_hmi_map_overlay_stub(int) {}
void gvm_hmi_gesture_create(void*) { gvm_seam_note("gesture_create"); }
void gvm_hmi_gesture_destroy() { gvm_seam_note("gesture_destroy"); }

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

uint16_t& gvm_hmi_map_browse_hold_flag() { return g_browse_hold; }
int gvm_hmi_map_browse_held() { return g_browse_hold; }
uint16_t& gvm_hmi_zoom_key_mode() { return g_zoom_key_mode; }
int gvm_hmi_zoom_key_mode_value() { return g_zoom_key_mode; }

int gvm_hmi_draw_event_icon(int, int, int, int, int) { return 0; }

gvm_hmi_display_values* gvm_hmi_display_values_record() { return &g_display_values; }

// What the map window and the buttons ask of the parts not built yet: the
// least each caller lives with.
void gvm_hmi_draw_volume_bar() {}
uint16_t& gvm_hmi_facility_list_shown() { return g_facility_list_shown; }
gvm_rect& gvm_hmi_ticker_hot_rect() { return g_ticker_rect; }
// No junction panel is due; a test may make one due with its width and
// the approach flag.
int gvm_hmi_prepare_junction_panel(int* approach) {
    const int panel = gvm_seam_answer("prepare_junction_panel", 0);
    if (approach) *approach = panel ? gvm_seam_answer("junction_approach", 0) : 0;
    g_panel_width = static_cast<int16_t>(panel ? gvm_seam_answer("junction_panel_width", 0) : 0);
    return panel;
}
int16_t& gvm_hmi_junction_panel_width() { return g_panel_width; }
gvm_map_preview_point& gvm_hmi_map_preview_point() { return g_preview_point; }

// What the main map draws over the map and asks of the parts not built
// yet: no junction panel, GPS clock or route status box is drawn (each
// noted); the gesture capture recognises nothing.
int gvm_hmi_draw_junction_panel(int32_t, int32_t, int enable, int) {
    if (enable == 0) g_panel_width = 0;
    gvm_seam_note("draw_junction_panel");
    return 0;
}
void gvm_hmi_draw_gps_clock() { gvm_seam_note("draw_gps_clock"); }
void gvm_hmi_draw_route_status_box() { gvm_seam_note("draw_route_status_box"); }
int gvm_hmi_gesture_capture() { return gvm_seam_answer("gesture_capture", 1); }
void gvm_hmi_gesture_screen_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_GESTURE, caller, param);
    gvm_placeholder_set_caller(GVM_SCREEN_GESTURE, caller);
}

// The result preview shows its tool bar until the screen is built; a test
// may hide it.
int gvm_hmi_result_map_tool_bar_shown() { return gvm_seam_answer("result_map_tool_bar_shown", 1); }
int32_t gvm_hmi_point_map_get_caller() { return gvm_seam_answer("point_map_get_caller", -1); }
void gvm_hmi_rotation_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_MAP_ROTATION, caller, param);
    gvm_placeholder_set_caller(GVM_SCREEN_MAP_ROTATION, caller);
}

// The junction panel's facility pictures, pictograms of ours until the
// panel is built: a road running to the horizon under two sign boards,
// with a mark of the facility kind (0 a fork both ways, 1 an exit ramp, 2
// an entrance ramp, 3 a toll station, 4 and 5 a service area), by day and
// by night.  Each is half the screen wide and half as high, made when first
// asked for (again when the screen size changed).
namespace {

constexpr int k_facility_kinds = 6;
constexpr uint16_t k_key_colour = 0xF81F;  // transparent: left as the slot holds it

struct facility_picture {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    void fill(int x0, int y0, int x1, int y1, uint16_t c) {
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) pixels[static_cast<size_t>(y) * width + x] = c;
    }
    // A band between two lines from the bottom edge (centres bx, half widths
    // bw) to the row top (centre tx, half width tw).
    void band(int top, double tx, double tw, double bx, double bw, uint16_t c) {
        for (int y = std::max(top, 0); y < height; ++y) {
            const double t = height - 1 > top ? static_cast<double>(y - top) / (height - 1 - top) : 1.0;
            const double cx = tx + (bx - tx) * t, hw = tw + (bw - tw) * t;
            fill(static_cast<int>(cx - hw), y, static_cast<int>(cx + hw) + 1, y + 1, c);
        }
    }
};
std::unique_ptr<facility_picture> g_facility[k_facility_kinds][2];

// Where the two names go: the sign boards over the road's two sides.
struct name_box {
    int x, y, width, height;
};
name_box facility_name_box(const facility_picture& p, int which) {
    return {which == 0 ? 0 : p.width / 2, p.height / 16, p.width / 2, p.height / 6};
}

facility_picture make_facility_picture(int kind, bool night, int width, int height) {
    facility_picture p{width, height, std::vector<uint16_t>(static_cast<size_t>(width) * height)};
    const int horizon = height * 2 / 5;
    const double mid = width / 2.0;
    p.fill(0, 0, width, horizon, night ? rgb565(16, 24, 56) : rgb565(150, 200, 240));
    p.fill(0, horizon, width, height, night ? rgb565(24, 40, 24) : rgb565(120, 170, 100));
    const uint16_t road = night ? rgb565(70, 70, 80) : rgb565(110, 110, 115);
    const uint16_t paint = night ? rgb565(200, 200, 160) : rgb565(255, 255, 255);
    // The branches a kind leaves by or joins from, under the main road: a
    // fork both ways, an exit and a service area to the right, an entrance
    // from the left.
    const bool right = kind == 0 || kind == 1 || kind == 4 || kind == 5, left = kind == 0 || kind == 2;
    if (right) p.band(horizon, mid + width * 0.3, width * 0.03, mid + width * 0.28, width * 0.16, road);
    if (left) p.band(horizon, mid - width * 0.3, width * 0.03, mid - width * 0.28, width * 0.16, road);
    p.band(horizon, mid, width * 0.04, mid, width * 0.32, road);
    // The centre line, dashed.
    for (int y = horizon; y < height; ++y)
        if (((y - horizon) * 8 / std::max(height - horizon, 1)) % 2 == 0) {
            const double t = static_cast<double>(y - horizon) / std::max(height - 1 - horizon, 1);
            const int w = std::max(1, static_cast<int>(width * 0.008 * (0.3 + t)));
            p.fill(static_cast<int>(mid) - w, y, static_cast<int>(mid) + w + 1, y + 1, paint);
        }
    // The two sign boards on their posts.
    const uint16_t board = kind >= 4 ? rgb565(30, 80, 170) : rgb565(20, 120, 60);
    const uint16_t post = night ? rgb565(90, 90, 90) : rgb565(60, 60, 60);
    for (int which = 0; which < 2; ++which) {
        const name_box b = facility_name_box(p, which);
        const int pad = std::max(2, b.width / 20);
        p.fill(b.x + b.width / 2 - 2, b.y + b.height, b.x + b.width / 2 + 2, horizon, post);
        p.fill(b.x + pad, b.y, b.x + b.width - pad, b.y + b.height, board);
        p.fill(b.x + pad + 2, b.y + 2, b.x + b.width - pad - 2, b.y + 3, paint);
    }
    const int sy = horizon + (height - horizon) / 3;
    switch (kind) {
        case 3: {  // a canopy over three booths across the road
            const int y0 = horizon + (height - horizon) / 5;
            p.fill(static_cast<int>(mid - width * 0.3), y0, static_cast<int>(mid + width * 0.3), y0 + height / 20,
                   rgb565(230, 120, 30));
            for (int i = -1; i <= 1; ++i) {
                const int bx = static_cast<int>(mid + i * width * 0.18);
                p.fill(bx - width / 40, y0 + height / 20, bx + width / 40, y0 + height / 7, rgb565(240, 240, 240));
            }
            break;
        }
        case 4:
        case 5: {  // a blue square with a white letter P (4) or a pump (5) by the branch
            const int x0 = static_cast<int>(mid + width * 0.32), s = height / 6;
            p.fill(x0, sy - s, x0 + s, sy, rgb565(30, 80, 170));
            const uint16_t w = rgb565(255, 255, 255);
            if (kind == 4) {
                p.fill(x0 + s / 4, sy - s * 5 / 6, x0 + s / 4 + s / 8, sy - s / 6, w);
                p.fill(x0 + s / 4, sy - s * 5 / 6, x0 + s * 3 / 4, sy - s * 5 / 6 + s / 8, w);
                p.fill(x0 + s * 5 / 8, sy - s * 5 / 6, x0 + s * 3 / 4, sy - s / 2, w);
                p.fill(x0 + s / 4, sy - s / 2 - s / 8, x0 + s * 3 / 4, sy - s / 2, w);
            } else {
                p.fill(x0 + s / 4, sy - s * 5 / 6, x0 + s * 5 / 8, sy - s / 6, w);
                p.fill(x0 + s * 5 / 8, sy - s * 2 / 3, x0 + s * 3 / 4, sy - s / 6, w);
            }
            break;
        }
        default:
            break;
    }
    return p;
}

// A sign name as the panel shows it: its first direction when it has one,
// else the whole text, up to the first ';', without brackets.
void facility_label(const char16_t* text, char16_t* out, size_t capacity) {
    out[0] = 0;
    if (!text) return;
    gvm_vg_sign_text split{};
    const char16_t* from = text;
    if (gvm_vg_split_sign_text(text, &split) == 0 && split.direction_count >= 1 && split.directions[0][0])
        from = split.directions[0];
    size_t i = 0;
    for (; i + 1 < capacity && from[i] && from[i] != u';'; ++i) out[i] = from[i];
    out[i] = 0;
    gvm_hmi_strip_brackets(out);
}

}  // namespace

const void* gvm_hmi_get_facility_image(int32_t kind) {
    if (kind < 0 || kind >= k_facility_kinds) return nullptr;
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx) return nullptr;
    const int night = ctx->settings && ctx->settings->night_mode ? 1 : 0;
    const int w = std::max(ctx->screen_width / 2, 64), h = std::max(ctx->screen_height / 2, 48);
    std::unique_ptr<facility_picture>& p = g_facility[kind][night];
    if (!p || p->width != w || p->height != h)
        p = std::make_unique<facility_picture>(make_facility_picture(kind, night != 0, w, h));
    return p.get();
}

void gvm_hmi_draw_junction_road_names(const void* image, const char16_t* name0, const char16_t* name1, int16_t slot) {
    const auto* p = static_cast<const facility_picture*>(image);
    uint16_t* px = gvm_gdi_get_surface_pixels(slot);
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!p || !px || !s) return;
    const int w = std::min<int>(p->width, s->width), h = std::min<int>(p->height, s->height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint16_t c = p->pixels[static_cast<size_t>(y) * p->width + x];
            if (c != k_key_colour) px[static_cast<size_t>(y) * s->width + x] = c;
        }
    const int cls = gvm_hmi_resolution_class();
    const int size = cls == 4 || cls == 9 ? 10 : cls == 8 ? 3 : 2;
    const char16_t* names[2] = {name0, name1};
    for (int which = 0; which < 2; ++which) {
        char16_t label[64];
        facility_label(names[which], label, std::size(label));
        if (!label[0]) continue;
        const name_box b = facility_name_box(*p, which);
        int tw = 0, th = 0;
        gvm_gdi_text_extent(size, label, &tw, &th);
        gvm_gdi_draw_text(b.x + std::max(0, (b.width - tw) / 2), b.y + std::max(0, (b.height - th) / 2), label,
                          0x00FFFFFF, static_cast<uint32_t>(-1), size, slot);
    }
}

namespace {
uint16_t g_preview_point_set = 0;
int32_t g_cursor_poi_count = 0;
}  // namespace

uint16_t& gvm_hmi_map_preview_point_set() { return g_preview_point_set; }
int32_t& gvm_hmi_cursor_poi_count() { return g_cursor_poi_count; }

// The map browse screen opens as a placeholder that goes back to its
// caller until the demonstration drive is built.
void gvm_hmi_map_browse_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_MAP_BROWSE, caller, param);
    gvm_placeholder_set_caller(GVM_SCREEN_MAP_BROWSE, caller);
}
