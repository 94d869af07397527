// The maneuver map 660010: the current step of the route detail list on
// the map, stepping through the turn list (point_maps.h).
#include <cstring>

#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/previews/map_preview.h"
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/route/route_detail.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Shows the route detail list's current step on the preview map and lets the user walk the turn
// list, save the point or navigate to it. Input and frames run through the shared preview code,
// which calls back through k_preview and keeps its state in g. The step index is borrowed from the
// route detail list, so stepping here moves that list's step too. A step moves the map by writing
// the centre into the settings, and later actions compare that centre with the step to see whether
// the user has panned away.
constexpr int32_t k_self = GVM_SCREEN_MANEUVER_MAP;
// The one result of gvm_hmi_itinerary_step_text that is treated as failure here; other results
// count as success.
constexpr int32_t k_no_step = -10;
// The own buttons 0 to 10 are the preview bar.
static_assert(int{GVM_MANEUVER_PREVIOUS} == int{GVM_PREVIEW_BAR_PREVIOUS} &&
              int{GVM_MANEUVER_AVOID} == int{GVM_PREVIEW_BAR_AVOID});
// A step name is cut to this many characters for a destination or a point.
constexpr int k_step_name_units = 20;

struct maneuver_state {
    gvm_map_preview_state p;
};
// Outlives a visit: entering resets the focus, the pressed button and the interactive flag but not
// tool_bar_shown, so a hidden tool bar is still hidden next time.
maneuver_state g;

gvm_button& button(int i) { return *gvm_hmi_button(i); }
void draw_now() { gvm_hmi_maneuver_map_draw(nullptr); }
int32_t back();
void apply_tool_bar();

// With key0_first at -1 and no key0_focus, the confirm key starts at the first enabled button.
// With common_update_first set, apply_tool_bar runs after the common buttons' update and has the
// later word on their enabled flags.
constexpr gvm_map_preview k_preview{.id = k_self,
                                    .buttons = GVM_MANEUVER_BUTTONS,
                                    .common_start = GVM_MANEUVER_COMMON,
                                    .view_start = GVM_MANEUVER_VIEW,
                                    .key0_first = -1,
                                    .back_drops_focus = false,
                                    .balloon_opens = false,
                                    .draw = draw_now,
                                    .action = gvm_hmi_maneuver_map_action,
                                    .back = back,
                                    .tool_bar = apply_tool_bar,
                                    .common_update_first = true};

int16_t& step_index() { return gvm_hmi_route_detail_step_index(); }

void cursor_to_step() {
    gvm_settings* s = gvm_hmi_get_settings();
    int32_t x = 0, y = 0;
    if (s && gvm_hmi_get_maneuver_step_point(nullptr, &x, &y) == 0) {
        s->map_centre_x = x;
        s->map_centre_y = y;
        s->map_changed = 1;
    }
}

void step_states() {
    button(GVM_MANEUVER_PREVIOUS).state = step_index() == 0 ? GVM_BUTTON_DISABLED : GVM_BUTTON_NORMAL;
    button(GVM_MANEUVER_NEXT).state = gvm_hmi_route_detail_at_last_step() ? GVM_BUTTON_DISABLED : GVM_BUTTON_NORMAL;
}

// True while the map centre is still the step's point. The order of the && matters, because the
// call fills *x and *y before they are compared. They can be written even when the answer is
// false, so callers must not use them then.
bool cursor_at_step(const gvm_settings& s, int32_t* x, int32_t* y, char16_t* name) {
    return gvm_hmi_get_maneuver_step_point(name, x, y) == 0 &&
           gvm_hmi_is_same_point(s.map_centre_x, s.map_centre_y, *x, *y) != 0;
}

int32_t back() {
    // Turns the step index into a row on the list's page: with 6 rows, step 13 gives row 1. The
    // row count must not be zero.
    gvm_hmi_route_detail_selected_row() = step_index() % gvm_hmi_route_detail_rows();
    return gvm_hmi_goto_screen(k_self, g.p.caller);
}

void previous() {
    gvm_hmi_clear_pois_at_cursor();
    if (step_index() > 0) {
        --step_index();
        cursor_to_step();
    }
    // Tested after the move, so the button is disabled on arriving at step 0 and not one press
    // later.
    if (step_index() == 0) button(GVM_MANEUVER_PREVIOUS).state = GVM_BUTTON_DISABLED;
    button(GVM_MANEUVER_NEXT).state = GVM_BUTTON_NORMAL;
    g.p.focus = GVM_MANEUVER_PREVIOUS;
}

void next() {
    gvm_hmi_clear_pois_at_cursor();
    if (!gvm_hmi_route_detail_at_last_step()) {
        ++step_index();
        cursor_to_step();
        if (gvm_hmi_route_detail_at_last_step()) button(GVM_MANEUVER_NEXT).state = GVM_BUTTON_DISABLED;
    }
    button(GVM_MANEUVER_PREVIOUS).state = GVM_BUTTON_NORMAL;
    // The shared input code draws the focus look on this index once the action has returned
    // k_self.
    g.p.focus = GVM_MANEUVER_NEXT;
}

int32_t navigate() {
    return gvm_hmi_preview_navigate(k_self, gvm_hmi_set_destination_at_maneuver, GVM_SCREEN_MAIN_MAP);
}

int32_t save_point() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return k_self;
    int32_t x = 0, y = 0;
    char16_t name[k_step_name_units] = {};
    // After a pan the centre is no longer the step, so the centre itself is saved, with a null
    // name in place of the step's text.
    if (!cursor_at_step(*s, &x, &y, name))
        return gvm_hmi_preview_save_point(k_self, s->map_centre_x, s->map_centre_y, nullptr);
    name[k_step_name_units - 1] = 0;
    return gvm_hmi_preview_save_point(k_self, x, y, name);
}

void place_toggle() {
    const auto& R = gvm_hmi_layout_set().ResultMapLayout;
    const int at = GVM_PREVIEW_BAR_PLACE + GVM_PREVIEW_BAR_TOOL_BAR;
    // While the bar is hidden on a portrait layout, the toggle moves down by the height of the
    // previous button's image.
    const int drop = gvm_hmi_skin_image(GVM_PREVIEW_BAR_IMAGES[GVM_PREVIEW_BAR_PREVIOUS]).height;
    gvm_hmi_place_preview_toggle(button(GVM_MANEUVER_TOOL_BAR), R.button_x[at], R.button_y[at], drop,
                                 g.p.tool_bar_shown != 0);
}

// Runs in each frame, also in those drawn during a pan, when interactive is 0. Back follows the
// interactive flag alone, the stepping buttons follow the tool bar alone, and navigate, start and
// save need both. The toggle stays enabled throughout, or a hidden bar could not be brought back.
void apply_tool_bar() {
    const uint8_t f = g.p.interactive ? 1 : 0;
    const bool shown = g.p.tool_bar_shown != 0;
    button(GVM_MANEUVER_BACK).enabled = f;
    gvm_hmi_enable_common_map_buttons(GVM_MANEUVER_COMMON, f);
    for (int i : {GVM_MANEUVER_PREVIOUS, GVM_MANEUVER_NEXT, GVM_MANEUVER_ROUTE_OPTIONS, GVM_MANEUVER_MAIN_MAP})
        button(i).enabled = shown ? 1 : 0;
    for (int i : {GVM_MANEUVER_NAVIGATE, GVM_MANEUVER_START, GVM_MANEUVER_SAVE}) button(i).enabled = shown ? f : 0;
    button(GVM_MANEUVER_TOOL_BAR).enabled = 1;
    // Set after the frame has applied the focus look, so the button stays disabled even with the
    // focus on it, and confirm_key ignores it.
    button(GVM_MANEUVER_ROUTE_OPTIONS).state = GVM_BUTTON_DISABLED;
    place_toggle();
    gvm_hmi_update_via_avoid_buttons(gvm_hmi_button(0), GVM_MANEUVER_VIA, GVM_MANEUVER_AVOID, shown && f ? 1 : 0);
}

}  // namespace

// Each pointer may be null. A name buffer must hold k_step_name_units units, the last of which
// becomes the terminator: 19 characters of text at most.
int32_t gvm_hmi_get_maneuver_step_point(char16_t* name, int32_t* x, int32_t* y) {
    char16_t text[GVM_STEP_TEXT_UNITS] = {};
    gvm_rg_itinerary_step step{};
    const int32_t r = gvm_hmi_itinerary_step_text(step_index(), text, &step);
    // Written before the result is checked, from a step that starts zeroed, so callers have to
    // test the return value and not the coordinates.
    if (x) *x = step.x;
    if (y) *y = step.y;
    if (r == k_no_step) return k_no_step;
    if (name) {
        std::memcpy(name, text, sizeof(char16_t) * k_step_name_units);
        name[k_step_name_units - 1] = 0;
    }
    return 0;
}

// The prepare step that navigate() hands to the shared code. With the centre on the step, the
// destination is rebuilt from it; otherwise s->dest keeps what it holds after
// gvm_hmi_prepare_route_from_car and is only marked as set.
void gvm_hmi_set_destination_at_maneuver() {
    gvm_hmi_prepare_route_from_car();
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    int32_t x = 0, y = 0;
    char16_t name[k_step_name_units] = {};
    if (cursor_at_step(*s, &x, &y, name)) {
        s->dest = {};
        s->dest.x = x;
        s->dest.y = y;
        name[k_step_name_units - 1] = 0;
        gvm_hmi_copy_point_name(s->dest.name, k_step_name_units, name);
    }
    s->dest.set = 1;
    gvm_hmi_route_points().start_copy = s->start;
}

int gvm_hmi_maneuver_map_layout() {
    gvm_hmi_clear_buttons();
    // Button index and bar role are the same number here, which the static_assert pins at both
    // ends of the bar. Placing makes a button enabled and normal, so the disabled state and the
    // toggle's own place have to come after the loop.
    for (int i = 0; i < GVM_MANEUVER_COMMON; ++i) gvm_hmi_place_preview_bar_button(button(i), i);
    button(GVM_MANEUVER_ROUTE_OPTIONS).state = GVM_BUTTON_DISABLED;
    place_toggle();
    gvm_hmi_layout_common_map_buttons(k_self, GVM_MANEUVER_COMMON);
    gvm_hmi_layout_view_buttons(GVM_MANEUVER_VIEW);
    gvm_hmi_set_view_control_button_indices(GVM_MANEUVER_ROUTE_OPTIONS, GVM_MANEUVER_TOOL_BAR);
    return GVM_MANEUVER_BUTTONS;
}

void gvm_hmi_maneuver_map_enter() {
    g.p.focus = -1;
    g.p.pressed = -1;
    gvm_hmi_clear_pois_at_cursor();
    gvm_hmi_map_follows_car_flag() = 0;
    cursor_to_step();
    gvm_hmi_maneuver_map_layout();
    // Has to follow the layout, which puts the buttons back to normal and would wipe a disabled
    // previous or next.
    step_states();
    g.p.interactive = 1;
}

void gvm_hmi_maneuver_map_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.p.caller = caller;
    g.p.param = param;
    gvm_hmi_maneuver_map_enter();
}

// Unlike entering, this neither moves the map to the step nor clears the POIs, so the centre stays
// as the settings hold it. The stored caller is kept for back().
void gvm_hmi_maneuver_map_resume(int32_t) {
    g.p.focus = -1;
    g.p.pressed = -1;
    gvm_hmi_map_follows_car_flag() = 0;
    gvm_hmi_maneuver_map_layout();
    g.p.interactive = 1;
    step_states();
}

// Gets the indexes that the common map buttons did not claim. Returning k_self means staying; an
// index without a case, such as route options, does nothing.
int32_t gvm_hmi_maneuver_map_action(int index) {
    switch (index) {
        case GVM_MANEUVER_PREVIOUS:
            previous();
            return k_self;
        case GVM_MANEUVER_NEXT:
            next();
            return k_self;
        case GVM_MANEUVER_TOOL_BAR:
            gvm_hmi_toggle_preview_tool_bar(g.p);
            g.p.focus = GVM_MANEUVER_TOOL_BAR;
            return k_self;
        case GVM_MANEUVER_MAIN_MAP:
            return gvm_hmi_return_to_map(k_self);
        case GVM_MANEUVER_BACK:
            return back();
        case GVM_MANEUVER_NAVIGATE:
            return navigate();
        case GVM_MANEUVER_START:
            return gvm_hmi_set_start_at_cursor();
        case GVM_MANEUVER_SAVE:
            return save_point();
        case GVM_MANEUVER_VIA:
            return gvm_hmi_set_via_point(k_self, 0);
        case GVM_MANEUVER_AVOID:
            return gvm_hmi_set_avoid_point(k_self, 0);
        default:
            return k_self;
    }
}

int32_t gvm_hmi_maneuver_map_input(gvm_input_event* ev) { return gvm_hmi_map_preview_input(k_preview, g.p, ev); }

void gvm_hmi_maneuver_map_draw(const gvm_screen*) { gvm_hmi_map_preview_draw(k_preview, g.p); }

gvm_maneuver_map_view gvm_hmi_maneuver_map_view() { return {g.p.caller, g.p.param, g.p.focus, g.p.tool_bar_shown}; }
