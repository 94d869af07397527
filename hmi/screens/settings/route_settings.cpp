// The route settings 770702: the route mode the planner computes routes by
// (recommended 1, shortest 8, motorways first 2, fewest tolls 16), the
// current one or, opened from trip planning 770400, the trip's.  OK stores
// the mode in both, plans an existing route again and saves with mask 1.
#include <iterator>

#include "engine/nav/route/route_state.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// The option buttons only change a working mode held in the shared state g; the navigation state
// and the trip's mode stay as they were until OK runs the apply step. Entering from a caller lays
// out the buttons, then loads the starting mode. Input passes through the common button-screen
// handler, which calls the action function with a button index and takes back the screen to show
// next. Drawing derives the marks from the working mode each time, so a choice needs no further
// bookkeeping to become visible.
constexpr int32_t k_screen = 770702;
constexpr int k_button_count = 10;
constexpr int k_modes = 4;
// Labels take buttons 0 to 3 and their marks 4 to 7, both in the order of k_mode_of, so an index
// modulo 4 gives the mode for either kind.
constexpr int k_first_mark = 4;
constexpr int k_ok = 8, k_cancel = 9;
// The modes in button order.
constexpr uint16_t k_mode_of[k_modes] = {1, 8, 2, 16};
constexpr int k_label_image[k_modes] = {16648, 16680, 16712, 16744};
constexpr int k_mark_image = 14864;
constexpr int32_t k_effect_close = 5;
constexpr uint32_t k_save_settings = 1;

struct page_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_cancel;
    int pressed = -1;
    uint16_t mode = 0;
    bool trip = false;
};
page_state g;

void draw_now() { gvm_hmi_route_settings_draw(nullptr); }

// True when the low 16 bits of the view's present field are exactly 1, or when the map preview
// point is set. Without a route state only the second test counts.
bool route_exists() {
    const gvm_rp_state* st = gvm_rp_state_of(gvm_hmi_get_app_context());
    return (st && (st->view.present & 0xFFFF) == 1) || gvm_hmi_map_preview_point_set() == 1;
}

}  // namespace

// Rebuilds the whole button table, because clearing drops whatever the previous screen placed
// there. It leaves the working mode and the focus alone, which lets resume call it as well.
int gvm_hmi_route_settings_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_button_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().RouteSettingsLayout;
    for (int i = 0; i < k_modes; ++i) {
        gvm_hmi_place_skin_button(gvm_hmi_button(i), L.option_label[i].x, L.option_label[i].y, k_label_image[i]);
        gvm_hmi_place_skin_button(gvm_hmi_button(k_first_mark + i), L.option_mark[i].x, L.option_mark[i].y,
                                  k_mark_image);
        gvm_hmi_button(k_first_mark + i)->state = GVM_BUTTON_DISABLED;
    }
    gvm_hmi_place_skin_button(gvm_hmi_button(k_ok), L.ok.x, L.ok.y, 9408);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_cancel), L.cancel.x, L.cancel.y, 9440);
    return k_button_count;
}

void gvm_hmi_route_settings_enter() {
    g.focus = k_cancel;
    gvm_hmi_route_settings_layout();
}

void gvm_hmi_route_settings_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_route_settings_enter();
    g.trip = caller == GVM_SCREEN_TRIP_PLANNING;
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // Loaded after the layout, which does not read it. Without a navigation state the mode is 0,
    // which matches none of the four, so no mark shows until one is picked.
    g.mode = g.trip ? gvm_hmi_trip_route_mode() : nav ? nav->route_option : 0;
}

// The working mode is kept, so a choice not yet confirmed survives a return to this page.
void gvm_hmi_route_settings_resume(int32_t) { gvm_hmi_route_settings_layout(); }

void gvm_hmi_route_settings_apply() {
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!nav) return;
    // Read once before anything is stored or planned, so that both uses below act on the same
    // answer.
    const bool replan = route_exists();
    if (g.trip && replan) gvm_hmi_trip_store_route_points();
    // Both copies are written before planning starts, so the new route is computed with the mode
    // just chosen.
    nav->route_option = g.mode;
    gvm_hmi_trip_route_mode() = g.mode;
    // Planning returns the screen to show next, which becomes the current one; the OK action reads
    // it back from there.
    if (replan) gvm_hmi_set_current_screen(gvm_hmi_plan_route(k_screen, 0));
    if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_settings);
}

int32_t gvm_hmi_route_settings_action(int button) {
    if (button >= 0 && button < k_first_mark + k_modes) {
        // Label and mark act alike: button 2 and button 6 both give index 2, which is mode 2. The
        // page stays open and nothing is stored yet.
        g.mode = k_mode_of[button % k_modes];
        return k_screen;
    }
    if (button == k_ok) {
        gvm_3d_request_transition(k_effect_close);
        gvm_hmi_route_settings_apply();
        // If planning moved on to another screen, that one is returned and the caller is skipped.
        // Without a route the current screen is still this one, and the page closes to its caller.
        const int32_t current = gvm_hmi_get_current_screen();
        if (current != k_screen) return current;
        return gvm_hmi_goto_screen(k_screen, g.caller);
    }
    if (button == k_cancel) {
        gvm_3d_request_transition(k_effect_close);
        // The working mode is simply left behind; the next entry from a caller loads it afresh.
        return gvm_hmi_goto_screen(k_screen, g.caller);
    }
    return k_screen;
}

int32_t gvm_hmi_route_settings_key(gvm_input_event* ev) {
    gvm_button_screen_choices c;
    c.first_entry = 2;
    c.back_button = k_cancel;
    c.key0_needs_enabled = true;
    c.common_keys = GVM_COMMON_KEYS_SETTINGS;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_route_settings_action, ev);
}

int32_t gvm_hmi_route_settings_input(gvm_input_event* ev) { return gvm_hmi_route_settings_key(ev); }

void gvm_hmi_route_settings_draw(const gvm_screen*) {
    // Covers a draw before any layout, such as after a reset, which leaves the list without a
    // first button.
    if (!g.list.first) gvm_hmi_route_settings_layout();
    gvm_hmi_set_full_redraw(1);
    // A stored mode outside the four shows no mark.
    for (int i = 0; i < k_modes; ++i) gvm_hmi_set_switch_mark(k_first_mark + i, g.mode == k_mode_of[i], 1);
    gvm_hmi_draw_settings_page(GVM_SKIN_ROUTE_SETTINGS_TITLE, &g.list, g.focus);
    gvm_hmi_present_settings_page();
}

uint16_t gvm_hmi_route_settings_working_mode() { return g.mode; }

// Puts back the defaults: focus on cancel, nothing pressed, mode 0 and an empty button list.
void gvm_hmi_reset_route_settings() { g = {}; }
