// The route result screen 698068.
#include "hmi/screens/route/route_result.h"

#include <algorithm>
#include <cmath>

#include "engine/base/geometry/projections.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Shows the seven route result buttons over the map and carries out the one chosen. Entry stores
// the calling screen and its parameter in the shared state g and lays the buttons out. Input then
// goes to the common button-screen handler, which calls the action function, and its return value
// is the screen to show next. The rest works out the map centre and scale level for the whole
// route, which the point map shows using the request flag and saved level kept in g.
constexpr int32_t k_screen = GVM_SCREEN_ROUTE_RESULT;
// Skin images: the panel behind the buttons and each button's normal image
// (focused, pressed and disabled follow it).
constexpr int k_panel_image = 18520;
// Indexed by gvm_route_result_button, so the order here must follow the enum.
constexpr int k_button_images[GVM_ROUTE_RESULT_BUTTONS] = {18656, 18528, 18560, 18592, 18624, 20352, 20384};
constexpr uint32_t k_image_key = 0xFF0000;  // pure blue
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({14, 55, 56, 57, 58});
// Mask bit handed to gvm_hmi_screens_save; 4 belongs to the settings record, where the route
// points are kept.
constexpr uint32_t k_save_route = 4;
constexpr int k_last_level = GVM_SCALE_LEVELS - 1;

// One static instance outlives each visit to the screen. The references handed out further down
// point into it, so other screens change these fields directly.
struct result_state {
    gvm_button_list list{0, nullptr};
    int focus = GVM_ROUTE_RESULT_MAP;
    int pressed = -1;
    int32_t caller = GVM_SCREEN_MAIN_MAP;
    int32_t param = 0;
    uint16_t whole_route = 0;
    int16_t saved_level = 0;
    uint8_t gesture = 0;
};
result_state g;

void draw_now() { gvm_hmi_route_result_draw(nullptr); }

bool route_present() {
    const gvm_rp_state* st = gvm_rp_state_of(gvm_hmi_get_app_context());
    return st && gvm_rp_route_present(*st);
}

// Drops the route and the points it was planned from. The pressed button is drawn and waited for
// first, so the user sees the press before the slower work. Matching and guidance restart after
// the route is marked absent, and the save comes last so that it stores the emptied start and
// destination.
void delete_route() {
    gvm_hmi_set_button_state(&g.list, GVM_ROUTE_RESULT_DELETE, GVM_BUTTON_PRESSED);
    gvm_hmi_draw_current_and_wait();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (gvm_rp_state* st = gvm_rp_state_of(ctx)) st->view.present = 0;
    gvm_loc_reset_match_state();
    gvm_rg_restart(ctx);
    gvm_settings* s = gvm_hmi_get_settings();
    if (s) s->map_changed = 1;
    gvm_hmi_clear_via_avoid_points();
    if (s) {
        s->start.set = 0;
        s->dest.set = 0;
    }
    gvm_hmi_screens_save(k_save_route);
}

int32_t whole_route() {
    g.whole_route = 1;
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->view_mode = GVM_VIEW_MODE_NORTH_UP;
        // The level must be kept before the fit, which writes its result into scale_level.
        g.saved_level = s->scale_level;
        gvm_hmi_fit_route_points(&s->map_centre_x, &s->map_centre_y, &s->scale_level);
        s->map_changed = 1;
    }
    gvm_hmi_point_map_enter_from(k_screen, 0);
    return GVM_SCREEN_POINT_MAP;
}

// A visit opened by a gesture returns to the map and uses its flag up. Otherwise the caller is
// next, or the route-mode choice when the settings ask for it and the caller was not the route
// options. Only this second path raises the recalculation flag.
int32_t back() {
    if (g.gesture == 1) {
        g.gesture = 0;
        return gvm_hmi_return_to_map(GVM_SCREEN_ROUTE_OPTIONS);
    }
    const gvm_settings* s = gvm_hmi_get_settings();
    int32_t target = g.caller;
    if (s && s->ask_route_mode == 1 && g.caller != GVM_SCREEN_ROUTE_OPTIONS) target = GVM_SCREEN_ROUTE_MODE;
    gvm_hmi_recalculation_flag() = 1;
    return gvm_hmi_goto_screen(k_screen, target);
}

// The bounding box of the route points, widened by a ten-thousandth of
// each bound, and the 1:N scale at which it fills the screen.
void fit_points(const gvm_settings& s, const gvm_app_context& ctx, int32_t* cx, int32_t* cy, int32_t* scale) {
    // The bounds start inverted, so min_x stays above max_x exactly when no point has been taken.
    int32_t min_x = INT32_MAX, min_y = INT32_MAX, max_x = INT32_MIN, max_y = INT32_MIN;
    auto take = [&](const gvm_route_point_slot& p) {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
    };
    // A stored count above the slot number must not run past the via array.
    const int vias = std::min<int>(s.via_count, static_cast<int>(GVM_VIA_SLOTS));
    for (int i = 0; i < vias; ++i) take(s.via[i]);
    if (s.start.set) take(s.start);
    if (s.dest.set) take(s.dest);
    // Without points the current map centre is kept. Scale 0 lies below a positive first table
    // entry and so gives level 0.
    if (min_x > max_x) {
        *cx = s.map_centre_x;
        *cy = s.map_centre_y;
        *scale = 0;
        return;
    }
    // The margin depends on the coordinate, not on the size of the box: 1000000 becomes 999900 as
    // a lower and 1000100 as an upper bound. This also gives a single point a box with some width.
    // Values below 10000 get no margin, as the product truncates to 0.
    auto widen = [](int32_t v, int sign) {
        return static_cast<int32_t>(v + sign * static_cast<int32_t>(std::trunc(v * 0.0001)));
    };
    min_x = widen(min_x, -1);
    min_y = widen(min_y, -1);
    max_x = widen(max_x, 1);
    max_y = widen(max_y, 1);
    *cx = static_cast<int32_t>((int64_t{min_x} + max_x) >> 1);
    *cy = static_cast<int32_t>((int64_t{min_y} + max_y) >> 1);
    // Width is measured along the middle row and height along the middle column of the box.
    const double width_m = gvm_geo_gk_distance_xian80(min_x, *cy, max_x, *cy);
    const double height_m = gvm_geo_gk_distance_xian80(*cx, min_y, *cx, max_y);
    const int dpi_x = std::max<int>(1, ctx.view_size[0]), dpi_y = std::max<int>(1, ctx.view_size[1]);
    // Screen size in tenths of a millimetre, 254 to the inch: 800 pixels at 160 per inch give
    // 1270. The lower limits of 1 keep the divisions here and below from dividing by zero.
    const int32_t w = std::max<int32_t>(1, ctx.screen_width * 254 / dpi_x);
    const int32_t h = std::max<int32_t>(1, ctx.screen_height * 254 / dpi_y);
    // 12700 m over 1270 tenths of a millimetre give 100, and the factor 1000 below makes that
    // 1:100000. The larger of the two scales is used so that both directions fit; the result moves
    // in steps of 1000.
    const int64_t sx = static_cast<int64_t>(std::trunc(width_m)) * 10 / w;
    const int64_t sy = static_cast<int64_t>(std::trunc(height_m)) * 10 / h;
    *scale = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, 1000 * std::max(sx, sy)));
}

}  // namespace

uint16_t& gvm_hmi_whole_route_request() { return g.whole_route; }
int16_t& gvm_hmi_whole_route_saved_level() { return g.saved_level; }
uint8_t& gvm_hmi_route_result_gesture_flag() { return g.gesture; }

// The table must ascend. With entries 1000, 2000 and 5000, scale 2000 gives level 1 and 2001 gives
// level 2: rounding goes to the coarser level so the area still fits. Comparing as 64-bit values
// avoids mixing signed and unsigned numbers.
int16_t gvm_hmi_level_of_scale(const uint32_t* table, int32_t scale) {
    if (scale < static_cast<int64_t>(table[0])) return 0;
    if (scale > static_cast<int64_t>(table[k_last_level])) return k_last_level;
    for (int i = 0; i < k_last_level; ++i) {
        if (static_cast<int64_t>(table[i]) == scale) return static_cast<int16_t>(i);
        if (static_cast<int64_t>(table[i]) < scale && scale < static_cast<int64_t>(table[i + 1]))
            return static_cast<int16_t>(i + 1);
    }
    // Reached when the scale equals the last entry, which the loop does not compare for equality.
    return k_last_level;
}

// With a null argument, or without context or settings, the outputs stay untouched.
void gvm_hmi_fit_route_points(int32_t* x, int32_t* y, int16_t* level) {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!ctx || !s || !x || !y || !level) return;
    int32_t cx = 0, cy = 0, scale = 0;
    // The route's own extent is preferred; the point slots serve when there is no route or its fit
    // does not answer 1.
    if (!route_present() || gvm_hmi_fit_route_view(&cx, &cy, &scale) != 1) fit_points(*s, *ctx, &cx, &cy, &scale);
    *x = cx;
    *y = cy;
    *level = gvm_hmi_level_of_scale(ctx->scale_table, scale);
}

// The buttons come from a pool other screens use too, so it is cleared and filled again on each
// layout, and g.list points at its first entry.
int gvm_hmi_route_result_layout() {
    gvm_hmi_clear_buttons();
    g.list = {GVM_ROUTE_RESULT_BUTTONS, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().RouteResultLayout;
    for (int i = 0; i < GVM_ROUTE_RESULT_BUTTONS; ++i)
        gvm_hmi_place_skin_button(gvm_hmi_button(i), L.button_x[i], L.button_y[i], k_button_images[i]);
    return GVM_ROUTE_RESULT_BUTTONS;
}

void gvm_hmi_route_result_enter() {
    g.whole_route = 0;
    gvm_hmi_route_result_layout();
}

// The caller is stored before entering because the back and delete actions return to it.
void gvm_hmi_route_result_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_route_result_enter();
}

// The screen below is redrawn first and the layout follows, so the button pool ends up holding
// this screen's buttons. The argument is ignored in favour of the stored caller.
void gvm_hmi_route_result_resume(int32_t) {
    g.whole_route = 0;
    gvm_hmi_redraw_underlying_screen(k_screen, g.caller);
    gvm_hmi_route_result_layout();
}

int32_t gvm_hmi_route_result_action(int button) {
    // Any other action cancels an earlier whole-route request; whole_route sets the flag again
    // itself.
    g.whole_route = 0;
    switch (button) {
        case GVM_ROUTE_RESULT_DELETE:
            delete_route();
            return gvm_hmi_goto_screen(k_screen, g.caller);
        case GVM_ROUTE_RESULT_MAP:
        case GVM_ROUTE_RESULT_MAP2:
            return gvm_hmi_return_to_map(k_screen);
        case GVM_ROUTE_RESULT_DEMO:
            // Without a route there is nothing to drive, so the screen stays.
            if (!route_present()) return k_screen;
            gvm_hmi_goto_main_map();
            gvm_hmi_demo_drive_enter_from(k_screen, 0);
            return GVM_SCREEN_MAP_BROWSE;
        case GVM_ROUTE_RESULT_DETAIL:
            gvm_hmi_route_detail_enter_from(k_screen, 0);
            return GVM_SCREEN_ROUTE_DETAIL;
        case GVM_ROUTE_RESULT_WHOLE:
            return whole_route();
        case GVM_ROUTE_RESULT_BACK:
            return back();
        default:
            return k_screen;
    }
}

int32_t gvm_hmi_route_result_input(gvm_input_event* ev) {
    gvm_button_screen_choices c;
    c.first_entry = GVM_ROUTE_RESULT_DEMO;
    c.back_button = GVM_ROUTE_RESULT_BACK;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_route_result_action, ev);
}

// The panel is drawn only on a full redraw, the buttons on each call. The full-redraw flag is
// cleared last, after the frame has been presented, because the panel test depends on it.
void gvm_hmi_route_result_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_route_result_layout();
    const int slot = gvm_hmi_screen_slot();
    if (gvm_hmi_is_full_redraw()) {
        const auto& L = gvm_hmi_layout_set().RouteResultLayout;
        const gvm_skin_image panel = gvm_hmi_skin_image(k_panel_image);
        // The panel may be a bitmap held in memory or one from the resource pack, and the drawing
        // call has to be told which.
        const int source = gvm_hmi_is_layout_bitmap(panel.handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK;
        gvm_hmi_draw_bitmap(L.summary_x, L.summary_y, panel.width, panel.height, panel.handle, k_image_key, slot,
                            source);
    }
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_buttons(&g.list);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_screen gvm_hmi_route_result_record() {
    return gvm_hmi_screen_record(k_screen, gvm_hmi_route_result_draw, gvm_hmi_route_result_input,
                                 gvm_hmi_route_result_enter, gvm_hmi_route_result_enter_from,
                                 gvm_hmi_route_result_resume, [] { gvm_hmi_route_result_layout(); });
}

// The list pointer refers to the live state, while the other members are copies.
gvm_route_result_view gvm_hmi_route_result_view() { return {g.caller, g.param, g.focus, &g.list}; }
