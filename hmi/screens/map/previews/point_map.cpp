// The point map 660001 and what both point maps share (point_maps.h).
#include <cstring>
#include <iterator>
#include <utility>

#include "engine/base/records/app_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/previews/map_preview.h"
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/route/route_result.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/name_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Runs a map screen whose buttons act on the point under the map cursor. The enter and resume
// handlers lay out the buttons and reset the input state, then input and draw go to the shared map
// preview code with k_preview, which holds the callbacks into this screen. The state in g lasts
// between openings, so the caller and the route result word written by
// gvm_hmi_point_map_enter_from still decide later where back() leads. A handler answers with the
// id of the screen to show next, and k_self means staying here.
constexpr int32_t k_self = GVM_SCREEN_POINT_MAP;
constexpr int32_t k_track_list = 770602;
constexpr int32_t k_code_entry = 891125;
constexpr int32_t k_disclaimer = 870000;
constexpr int32_t k_main_menu = 770000;
constexpr int32_t k_name_search = 770016;
constexpr int32_t k_nearby_search = 770642;
constexpr int32_t k_no_return = -1;
constexpr int k_effect_menu = 1;

// Skin images of the own buttons 9 to 19.
constexpr int k_images[GVM_POINT_MAP_VIEW] = {0,     0,     0,    0,     0,     0,    0,    0,    0,     11472,
                                              11504, 11536, 6968, 11280, 11752, 6744, 6776, 6808, 25248, 25280};

struct point_map_state {
    gvm_map_preview_state p;
    // Set when the route result screen opens this one, and kept until back() returns there or
    // gvm_hmi_clear_map_return_words resets it.
    int32_t route_result_return = k_no_return;
    // 1 while the map shows the whole route at a borrowed scale level, which has to be swapped
    // back on leaving.
    int16_t overview = 0;
};
point_map_state g;

// The pointer is dereferenced directly, so i has to be an index gvm_hmi_button has an entry for.
gvm_button& button(int i) { return *gvm_hmi_button(i); }

void draw_now() { gvm_hmi_point_map_draw(nullptr); }
int32_t back();
void apply_tool_bar();

// The callbacks through which the shared preview code reaches this screen. draw_now stands in for
// the draw handler because that one takes a screen record, which it ignores.
constexpr gvm_map_preview k_preview{.id = k_self,
                                    .buttons = GVM_POINT_MAP_BUTTONS,
                                    .common_start = GVM_POINT_MAP_COMMON,
                                    .view_start = GVM_POINT_MAP_VIEW,
                                    .key0_first = GVM_POINT_MAP_NAVIGATE,
                                    .back_drops_focus = true,
                                    .balloon_opens = true,
                                    .draw = draw_now,
                                    .action = gvm_hmi_point_map_action,
                                    .back = back,
                                    .tool_bar = apply_tool_bar};

bool route_present() {
    const gvm_rp_state* st = gvm_rp_state_of(gvm_hmi_get_app_context());
    return st && gvm_rp_route_present(*st);
}

// The exchange is its own inverse: level 3 with 8 saved becomes 8 with 3 saved, and a second call
// brings 3 back. Calls therefore have to stay paired, which is what g.overview keeps track of.
void swap_scale_level() {
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        std::swap(s->scale_level, gvm_hmi_whole_route_saved_level());
        s->map_changed = 1;
    }
}

// The route result comes before the ordinary caller, but is a valid target only while a route is
// present; without one the way leads to the map. The word is cleared before going there, so a
// later back() uses the caller again.
int32_t back() {
    if (g.route_result_return == GVM_SCREEN_ROUTE_RESULT) {
        if (!route_present()) return gvm_hmi_return_to_map(k_self);
        g.route_result_return = k_no_return;
        return gvm_hmi_goto_screen(k_self, GVM_SCREEN_ROUTE_RESULT);
    }
    // The code entry screen is not returned to: a point map opened from it goes back to the main
    // map.
    return gvm_hmi_goto_screen(k_self, g.p.caller == k_code_entry ? GVM_SCREEN_MAIN_MAP : g.p.caller);
}

// The recalculation flag is cleared before the shared navigate step starts, and the route points
// are prepared through the callback handed to it.
int32_t navigate() {
    gvm_hmi_recalculation_flag() = 0;
    return gvm_hmi_preview_navigate(k_self, gvm_hmi_prepare_route_from_car, k_self);
}

// The null name leaves the point without a name from this screen. Without settings there is no
// cursor to save, and the screen stays.
int32_t save_point() {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return k_self;
    s->map_changed = 1;
    return gvm_hmi_preview_save_point(k_self, s->map_centre_x, s->map_centre_y, nullptr);
}

// Taken from the skin image, so the toggle's offset follows the height of the tool bar in the
// current skin.
int tool_bar_drop() { return gvm_hmi_skin_image(GVM_SKIN_TOOL_BAR_GROUPS).height; }

void place_toggle() {
    const auto& L = gvm_hmi_layout_set().PointMapLayout;
    gvm_hmi_place_preview_toggle(button(GVM_POINT_MAP_TOOL_BAR), L.button_x[GVM_POINT_MAP_TOOL_BAR],
                                 L.button_y[GVM_POINT_MAP_TOOL_BAR], tool_bar_drop(), g.p.tool_bar_shown != 0);
}

// The tool bar and the interactive flag decide which buttons take input.
void apply_tool_bar() {
    // The order matters, as later lines override earlier ones. First every button follows the
    // interactive flag, then buttons 9 to 12 follow the tool bar alone, and last the toggle is
    // enabled in any case, since a hidden bar could not be brought back without it.
    const uint8_t f = g.p.interactive ? 1 : 0;
    for (int i = 0; i < GVM_POINT_MAP_BUTTONS; ++i) button(i).enabled = f;
    for (int i = GVM_POINT_MAP_MENU; i <= GVM_POINT_MAP_ROUTE_OPTIONS; ++i)
        button(i).enabled = g.p.tool_bar_shown ? 1 : 0;
    button(GVM_POINT_MAP_TOOL_BAR).enabled = 1;
    // The menu is barred when the track list opened this screen. Otherwise only a leftover
    // disabled state is reset, so that a different state the button has at this moment survives.
    gvm_button& menu = button(GVM_POINT_MAP_MENU);
    if (g.p.caller == k_track_list)
        menu.state = GVM_BUTTON_DISABLED;
    else if (menu.state == GVM_BUTTON_DISABLED)
        menu.state = GVM_BUTTON_NORMAL;
    place_toggle();
    gvm_hmi_update_via_avoid_buttons(gvm_hmi_button(0), GVM_POINT_MAP_VIA, GVM_POINT_MAP_AVOID, f);
}

// Shared by the buttons that just open another screen: the target's enter handler runs here with
// this screen as its caller, and the returned id then makes the switch.
int32_t open(int32_t id, void (*enter_from)(int32_t, int32_t)) {
    gvm_3d_request_transition(k_effect_menu);
    enter_from(k_self, 0);
    return id;
}

}  // namespace

void gvm_hmi_clear_map_return_words() { g.route_result_return = k_no_return; }

int32_t gvm_hmi_point_map_get_caller() { return g.p.caller; }

// The destination is set before the start is copied, because setting it can also place the start
// at the car. Without settings the copy is left empty rather than holding the start of an earlier
// route.
void gvm_hmi_prepare_route_from_car() {
    gvm_hmi_clear_via_avoid_points();
    gvm_hmi_set_destination_at_cursor();
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_route_point_state& points = gvm_hmi_route_points();
    points.start_copy = {};
    if (s) points.start_copy = s->start;
}

// Moves the start and, where there is one, the car record to the cursor. Without a context or
// settings nothing is changed and the current screen's id is returned.
int32_t gvm_hmi_set_start_at_cursor(const char16_t* name) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = gvm_hmi_get_settings();
    if (!ctx || !s) return gvm_hmi_get_current_screen();
    // The old route, the map matching and the guidance all belong to the former position, so they
    // are dropped before the car is moved.
    if (gvm_rp_state* st = gvm_rp_state_of(ctx)) st->view.present = 0;
    gvm_loc_reset_match_state();
    gvm_rg_restart(ctx);
    s->map_changed = 1;
    gvm_hmi_clear_via_avoid_points();
    // The whole record is emptied first, so nothing of the former start remains beside the new
    // point and name.
    s->start = {};
    s->start.set = 1;
    s->start.x = s->map_centre_x;
    s->start.y = s->map_centre_y;
    if (ctx->car) {
        ctx->car->x = s->map_centre_x;
        ctx->car->y = s->map_centre_y;
    }
    if (name)
        gvm_hmi_copy_point_name(s->start.name, static_cast<int>(std::size(s->start.name)), name);
    else
        gvm_hmi_point_to_name(s->start.x, s->start.y, s->start.name);
    return gvm_hmi_ask_recalculate_route();
}

// Clearing comes first, so button states set earlier have to be applied again after a layout. The
// return value is the number of buttons laid out.
int gvm_hmi_point_map_layout() {
    gvm_hmi_clear_buttons();
    gvm_hmi_layout_common_map_buttons(k_self, GVM_POINT_MAP_COMMON);
    const auto& L = gvm_hmi_layout_set().PointMapLayout;
    for (int i = GVM_POINT_MAP_MENU; i <= GVM_POINT_MAP_AVOID; ++i) {
        int x = L.button_x[i], y = L.button_y[i];
        // The back button continues the column of the point buttons, one
        // step under the avoid button.
        if (i == GVM_POINT_MAP_BACK)
            gvm_hmi_preview_back_place(L.button_x, L.button_y, GVM_POINT_MAP_VIA, GVM_POINT_MAP_AVOID, &x, &y);
        gvm_hmi_place_preview_button(button(i), x, y, k_images[i]);
    }
    gvm_button& back_b = button(GVM_POINT_MAP_BACK);
    back_b.images[3] = back_b.images[0];
    // The loop has put the toggle at its plain layout place; this puts it where the shown or
    // hidden tool bar needs it.
    place_toggle();
    gvm_hmi_layout_view_buttons(GVM_POINT_MAP_VIEW);
    gvm_hmi_set_view_control_button_indices(GVM_POINT_MAP_ROUTE_OPTIONS, GVM_POINT_MAP_TOOL_BAR);
    return GVM_POINT_MAP_BUTTONS;
}

void gvm_hmi_point_map_enter() {
    gvm_hmi_clear_pois_at_cursor();
    gvm_hmi_point_map_layout();
    g.p.interactive = 1;
    gvm_hmi_map_follows_car_flag() = 0;
    g.p.focus = -1;
    g.p.pressed = -1;
}

// Coming from the route result leaves caller and param alone, so the screen that opened the map
// before it is still known once the route result word is used up.
void gvm_hmi_point_map_enter_from(int32_t from, int32_t param) {
    gvm_hmi_trace_opened(k_self, from, param);
    if (from == GVM_SCREEN_ROUTE_RESULT) {
        g.route_result_return = GVM_SCREEN_ROUTE_RESULT;
    } else {
        g.p.caller = from;
        g.p.param = param;
    }
    gvm_hmi_point_map_enter();
    // Needs the route result word written above, and marks the whole-route view only if that view
    // was also requested.
    g.overview = g.route_result_return == GVM_SCREEN_ROUTE_RESULT && gvm_hmi_whole_route_request() != 0 ? 1 : 0;
    if (from == GVM_SCREEN_MAIN_MAP) {
        gvm_settings* s = gvm_hmi_get_settings();
        const gvm_nav_state* nav = gvm_hmi_get_nav_state();
        // With external control on, a param of -1 means the cursor was already placed by a
        // command, so it is not moved to the car.
        const bool placed_by_command = gvm_hmi_config().external_control != 0 && param == -1;
        if (s && nav && !placed_by_command) {
            s->map_centre_x = nav->car.x;
            s->map_centre_y = nav->car.y;
        }
    }
    // Replaced so that back() leads to the main map and not to the disclaimer again.
    if (from == k_disclaimer) g.p.caller = GVM_SCREEN_MAIN_MAP;
}

// Unlike entering, this keeps the caller, the cursor and the points found at it. If the route has
// gone meanwhile, the whole-route mark is dropped without a swap.
void gvm_hmi_point_map_resume(int32_t) {
    gvm_hmi_point_map_layout();
    g.p.interactive = 1;
    gvm_hmi_map_follows_car_flag() = 0;
    g.p.focus = -1;
    g.p.pressed = -1;
    if (g.overview == 0) return;
    if (route_present())
        swap_scale_level();
    else
        g.overview = 0;
}

int32_t gvm_hmi_point_map_action(int index) {
    switch (index) {
        case GVM_POINT_MAP_MENU:
            // The tool bar can enable the menu button while its state is disabled, so the state is
            // checked here as well.
            if (button(index).state == GVM_BUTTON_DISABLED) return k_self;
            return open(k_main_menu, gvm_hmi_main_menu_enter_from);
        case GVM_POINT_MAP_NAME_SEARCH:
            gvm_3d_request_transition(k_effect_menu);
            // Cleared before the name search is entered, which is why this case does not go
            // through open().
            gvm_hmi_pick_search_flag() = 0;
            gvm_hmi_name_search_enter_from(k_self, 0);
            return k_name_search;
        case GVM_POINT_MAP_NEARBY:
            return open(k_nearby_search, gvm_hmi_nearby_search_enter_from);
        case GVM_POINT_MAP_ROUTE_OPTIONS:
            return open(GVM_SCREEN_ROUTE_OPTIONS, gvm_hmi_route_options_enter_from);
        case GVM_POINT_MAP_TOOL_BAR:
            gvm_hmi_toggle_preview_tool_bar(g.p);
            return k_self;
        case GVM_POINT_MAP_BACK:
            return back();
        case GVM_POINT_MAP_NAVIGATE:
            return navigate();
        case GVM_POINT_MAP_START:
            return gvm_hmi_set_start_at_cursor();
        case GVM_POINT_MAP_SAVE:
            return save_point();
        case GVM_POINT_MAP_VIA:
            return gvm_hmi_set_via_point(k_self, 0);
        case GVM_POINT_MAP_AVOID:
            return gvm_hmi_set_avoid_point(k_self, 0);
        default:
            return k_self;
    }
}

// The swap waits until the shared input code has returned, so the button actions still run at the
// whole-route level. Clearing the mark keeps a second swap from undoing the first.
int32_t gvm_hmi_point_map_input(gvm_input_event* ev) {
    const int32_t next = gvm_hmi_map_preview_input(k_preview, g.p, ev);
    // Leaving the whole-route view gives the user's own scale level back.
    if (next != k_self && g.overview != 0) {
        swap_scale_level();
        g.overview = 0;
    }
    return next;
}

void gvm_hmi_point_map_draw(const gvm_screen*) { gvm_hmi_map_preview_draw(k_preview, g.p); }

// A copy of the state, so changing it has no effect on the screen.
gvm_point_map_view gvm_hmi_point_map_view() {
    return {g.p.caller, g.p.param, g.p.focus, g.p.tool_bar_shown, g.route_result_return, g.overview};
}
