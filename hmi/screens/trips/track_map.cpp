// The track map 650200: the map following the car with one history track
// shown on it (the map window draws the track and the guide line from its
// start), a reduced main map whose tool bar (back and nearby search; the
// main menu and route options drawn but out of reach) hides 10 s after the
// last input.  No panning.
#include <algorithm>

#include "device/voice/announcements.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/guide_line.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

constexpr int32_t k_self = GVM_SCREEN_TRACK_MAP;
constexpr int32_t k_nearby_search = 770642;
// Passed alike to the layout, action, update and zoom-bar calls for the common map buttons, which
// have to agree on it.
constexpr int k_common = 0;
// The tool bar's back key (the other three are the main map's).
constexpr int k_back_group = 11720;

struct screen_state {
    int32_t caller = 0;
    int32_t param = 0;
    int focus = -1;
};
screen_state g;
// 1 while this map is in use: set on entry and resume, cleared by the back and nearby search
// actions. Other files reach it through gvm_hmi_track_map_flag.
uint16_t g_track_map = 0;

gvm_button_list list() { return {GVM_TRACK_MAP_BUTTONS, gvm_hmi_button(0)}; }
gvm_button& button(int i) { return *gvm_hmi_button(i); }

void redraw() { gvm_hmi_track_map_draw(nullptr); }

// Looks at the low 16 bits alone: 0x00001 means a route, 0x10000 does not. No context or no route
// view counts as no route.
bool route_exists() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const auto* v = ctx ? static_cast<const gvm_rp_route_view*>(ctx->route_view) : nullptr;
    return v && (v->present & 0xFFFF) != 0;
}

// The screen number doubles as the timer's id, so arm and kill_timer mean the same timer.
void kill_timer() { gvm_hmi_kill_timer(static_cast<uint32_t>(k_self)); }
void timer_fired(gvm_hwnd, uint32_t, uintptr_t, uint32_t) { gvm_hmi_track_map_timeout(); }

// Ends a running timer first, so the full time counts from the latest input.
void arm() {
    kill_timer();
    gvm_hmi_set_timer(static_cast<uint32_t>(k_self), GVM_TOOL_BAR_MS, timer_fired);
}

// For the tool bar keys, enabled decides whether they are there, while state decides how they
// look. The hidden flag must change together with enabled, as layout and drawing read the flag.
void show_tool_bar() {
    for (int i = GVM_TRACK_MAP_MENU; i <= GVM_TRACK_MAP_ROUTE_OPTIONS; ++i) button(i).enabled = 1;
    gvm_hmi_tool_bar_hidden() = 0;
}

// Changes flags but draws nothing; the timeout redraws afterwards.
void hide_tool_bar() {
    for (int i = GVM_TRACK_MAP_MENU; i <= GVM_TRACK_MAP_ROUTE_OPTIONS; ++i) button(i).enabled = 0;
    gvm_hmi_tool_bar_hidden() = 1;
    gvm_hmi_hide_volume_bar();
    gvm_hmi_set_full_redraw(1);
}

// Stops the timer so that the tool bar does not vanish while an input is handled. Input arms it
// again if the screen stays.
void touch() {
    kill_timer();
    show_tool_bar();
    gvm_hmi_set_full_redraw(1);
}

void focus_look() {
    if (g.focus < 0) return;
    gvm_button_list l = list();
    gvm_hmi_set_focus(&l, g.focus, gvm_hmi_screen_slot());
}

// Buttons 9 to 14: the tool bar, then the repeat picture and the strip at
// the main map's places; the main menu and route options keys are drawn in
// their disabled state.
void layout_own_buttons() {
    const auto& S = gvm_hmi_layout_set().ShortcutMapLayout;
    const auto& M = gvm_hmi_layout_set().MainMapLayout;
    // One picture group for each tool bar key, in button order. The third lies two groups past the
    // first: with a base of 8000 and 16 bytes a group that is 8032. The second is replaced by this
    // screen's back key.
    const int groups[4] = {GVM_SKIN_TOOL_BAR_GROUPS, k_back_group, GVM_SKIN_TOOL_BAR_GROUPS + 2 * GVM_SKIN_GROUP_BYTES,
                           GVM_SKIN_ROUTE_OPTIONS_GROUP};
    for (int i = GVM_TRACK_MAP_MENU; i <= GVM_TRACK_MAP_ROUTE_OPTIONS; ++i) {
        const int group = groups[i - GVM_TRACK_MAP_MENU];
        // The positions are indexed by the button number itself, the groups by the distance from
        // the first tool bar key.
        gvm_hmi_place_button(&button(i), S.button_x[i], S.button_y[i], group);
        gvm_hmi_set_button_group(&button(i), group);
        button(i).enabled = 1;
    }
    // Set after the loop: the two keys stay enabled, so they are drawn, but in the disabled look.
    button(GVM_TRACK_MAP_MENU).state = GVM_BUTTON_DISABLED;
    button(GVM_TRACK_MAP_ROUTE_OPTIONS).state = GVM_BUTTON_DISABLED;
    gvm_button& repeat = button(GVM_TRACK_MAP_REPEAT);
    gvm_hmi_place_button(&repeat, M.button_x[GVM_MAIN_MAP_REPEAT], M.button_y[GVM_MAIN_MAP_REPEAT],
                         GVM_SKIN_REPEAT_GROUP);
    gvm_hmi_set_button_group(&repeat, GVM_SKIN_REPEAT_GROUP);
    repeat.enabled = 1;
    repeat.state = GVM_BUTTON_DISABLED;
    gvm_button& strip = button(GVM_TRACK_MAP_DECORATION);
    gvm_hmi_place_button(&strip, M.button_x[GVM_MAIN_MAP_STATUS], M.button_y[GVM_MAIN_MAP_STATUS],
                         GVM_SKIN_STATUS_STRIP);
    const uint32_t image = gvm_hmi_skin_image(GVM_SKIN_STATUS_STRIP).handle;
    // The same image for the four states, so the strip looks alike whatever its state.
    gvm_hmi_set_button_group_images(&strip, image, image, image, image);
    strip.enabled = 1;
    strip.state = GVM_BUTTON_DISABLED;
    strip.always_redraw = 1;
}

// On an upright display the strip moves down by the tool bar's height while
// the tool bar is hidden.
void place_strip() {
    if (!gvm_hmi_is_portrait()) return;
    // Measured from the layout position, not from the strip's present top, so repeated calls do
    // not push it further down. With y 700, a height of 40 and a tool bar of 60, it lies at 760 to
    // 800 while the bar is hidden and at 700 to 740 otherwise.
    const int16_t y = gvm_hmi_layout_set().MainMapLayout.button_y[GVM_MAIN_MAP_STATUS];
    gvm_button& b = button(GVM_TRACK_MAP_DECORATION);
    const int16_t height = static_cast<int16_t>(b.bottom - b.top);
    const int drop = gvm_hmi_tool_bar_hidden() ? gvm_hmi_skin_image(GVM_SKIN_TOOL_BAR_GROUPS).height : 0;
    b.top = static_cast<int16_t>(y + drop);
    b.bottom = static_cast<int16_t>(b.top + height);
}

// Buttons that are drawn but never acted on; the pen handlers and the enter key ask this before
// they act.
bool unreachable(int index) {
    return index == GVM_TRACK_MAP_MENU || index == GVM_TRACK_MAP_ROUTE_OPTIONS || index == GVM_TRACK_MAP_REPEAT ||
           index == GVM_TRACK_MAP_DECORATION;
}

// Sets the focus and shows the press; the action waits for the pen to lift.
int32_t pen_down(gvm_input_event* ev) {
    gvm_button_list l = list();
    const int index = gvm_hmi_hit_test_buttons(&l, ev);
    if (index >= 0 && !unreachable(index)) {
        g.focus = index;
        gvm_hmi_press_button(index, &l);
    }
    return k_self;
}

int32_t pen_up(gvm_input_event* ev) {
    gvm_button_list l = list();
    const int index = gvm_hmi_hit_test_buttons(&l, ev);
    // The pen must lift on the button it went down on, so sliding off cancels the press.
    if (g.focus >= 0 && index == g.focus && !unreachable(index)) {
        const int32_t next = gvm_hmi_track_map_action(index);
        // Returns without touching the focus, because the next screen may already have placed its
        // own buttons in the shared set.
        if (next != k_self) return next;
    }
    focus_look();
    return k_self;
}

int32_t key(gvm_input_event* ev) {
    gvm_button_list l = list();
    switch (ev->key) {
        case 0: {
            // With nothing focused, the first press gives the focus a place and does no more.
            if (g.focus < 0) {
                g.focus = GVM_TRACK_MAP_MENU;
                return k_self;
            }
            if (button(g.focus).state == GVM_BUTTON_DISABLED || unreachable(g.focus)) return k_self;
            gvm_hmi_press_button_redraw(g.focus, &l);
            const int32_t next = gvm_hmi_track_map_action(g.focus);
            if (next == k_self) focus_look();
            return next;
        }
        // Acts as the back key wherever the focus is, and drops the zoom bar first.
        case 1:
            gvm_hmi_map_bars().zoom_shown = 0;
            return gvm_hmi_track_map_action(GVM_TRACK_MAP_BACK);
        case 11:
        case 12:
        case 16:
        case 17:
            return gvm_hmi_handle_common_key(k_self, 0, ev->key, redraw);
        default:
            break;
    }
    if (ev->key >= 2 && ev->key <= 9) {
        if (g.focus < 0) return k_self;
        // A negative answer means no button lies that way, and the focus stays.
        const int found = gvm_hmi_next_focus(g.focus, gvm_hmi_key_to_direction(ev->key), &l);
        if (found >= 0) g.focus = found;
        button(g.focus).state = GVM_BUTTON_FOCUSED;
        gvm_hmi_check_zoom_bar_button(k_common, g.focus);
        return k_self;
    }
    if (ev->key >= 55 && ev->key <= 59) return gvm_hmi_handle_common_key(k_self, 0, ev->key, redraw);
    return k_self;
}

}  // namespace

uint16_t& gvm_hmi_track_map_flag() { return g_track_map; }

int gvm_hmi_track_map_layout() {
    gvm_hmi_clear_buttons();
    gvm_hmi_layout_common_map_buttons(k_self, k_common);
    layout_own_buttons();
    gvm_hmi_layout_view_buttons(GVM_TRACK_MAP_VIEW);
    // Placing the own buttons has enabled the tool bar keys, so a hidden bar has to be switched
    // off again here.
    if (gvm_hmi_tool_bar_hidden())
        for (int i = GVM_TRACK_MAP_MENU; i <= GVM_TRACK_MAP_ROUTE_OPTIONS; ++i) button(i).enabled = 0;
    return GVM_TRACK_MAP_BUTTONS;
}

void gvm_hmi_track_map_enter() {
    // Before the layout, which reads this flag.
    gvm_hmi_tool_bar_hidden() = 0;
    gvm_hmi_clear_location_caches();
    gvm_hmi_track_map_layout();
    gvm_hmi_map_follows_car_flag() = 1;
    g.focus = GVM_TRACK_MAP_MENU;
    arm();
    g_track_map = 1;
}

void gvm_hmi_track_map_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_track_map_enter();
    // After the entry, which puts the focus on the main menu key; opened from another screen, the
    // focus starts on back instead.
    g.focus = GVM_TRACK_MAP_BACK;
}

// Lays the buttons out again, since the screen in between used the same set. Unlike an entry it
// keeps the focus and the location caches.
void gvm_hmi_track_map_resume(int32_t) {
    gvm_hmi_track_map_layout();
    gvm_hmi_map_follows_car_flag() = 1;
    arm();
    touch();
    g_track_map = 1;
}

// Hides the bar if this screen is still the current one. The timer is ended in either case, so it
// fires once for each arming.
void gvm_hmi_track_map_timeout() {
    if (gvm_hmi_get_current_screen() == k_self) {
        hide_tool_bar();
        redraw();
    }
    kill_timer();
}

int32_t gvm_hmi_track_map_action(int index) {
    const int32_t common = gvm_hmi_common_map_button_action(index, k_common, k_self);
    // -2 means that the index is not one of the common map buttons; another value is the next
    // screen and is passed on.
    if (common != -2) return common;
    switch (index) {
        case GVM_TRACK_MAP_BACK:
            g_track_map = 0;
            // Goes to the track list whatever caller was stored on entry.
            return gvm_hmi_goto_screen(k_self, GVM_SCREEN_TRACK_LIST);
        case GVM_TRACK_MAP_NEARBY:
            g_track_map = 0;
            gvm_hmi_nearby_search_enter_from(k_self, 0);
            return k_nearby_search;
        default:
            return k_self;
    }
}

int32_t gvm_hmi_track_map_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    // Before the event is handled, so the tool bar keys are enabled when the hit test runs.
    touch();
    int32_t next = k_self;
    switch (ev->type) {
        case GVM_INPUT_KEY:
            // A key taken by the volume bar goes no further, yet still counts as input for the
            // timer.
            if (gvm_hmi_volume_bar_key(ev)) break;
            next = key(ev);
            break;
        case GVM_INPUT_PEN_DOWN:
            next = pen_down(ev);
            break;
        case GVM_INPUT_PEN_UP:
            next = pen_up(ev);
            break;
        default:
            break;
    }
    // Not armed when leaving, so no timer of this screen runs on into the next.
    if (next == k_self) arm();
    return next;
}

void gvm_hmi_track_map_draw(const gvm_screen*) {
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!nav) return;
    const int32_t car_x = nav->car.x, car_y = nav->car.y;
    int32_t entered = 0;
    const char16_t* location = gvm_hmi_describe_location(car_x, car_y, 1, &entered);
    // The strip's place depends on whether the tool bar is hidden, which may have changed since
    // the last drawing.
    place_strip();
    focus_look();
    // The map comes first; the bars, buttons and panels are painted over it.
    gvm_hmi_map_refresh(car_x, car_y, 0, 0);
    if (!gvm_hmi_tool_bar_hidden()) gvm_hmi_draw_map_bottom_bar();
    gvm_hmi_update_common_map_buttons(k_common);
    gvm_button_list l = list();
    gvm_hmi_draw_buttons(&l);
    gvm_snd_announce_nearby_user_point();
    // Spoken when the lookup reports an entered place, not at each redraw. A missing text is
    // replaced by an empty one, so the speech call gets no null.
    if (entered) {
        const char16_t* texts[1] = {location ? location : u""};
        gvm_snd_speak_map_text(1, 1, texts);
    }
    gvm_hmi_draw_guidance_panels(1, 0, 0);
    gvm_hmi_draw_traffic_ticker(1, 0, 0, 1);
    if (route_exists()) gvm_hmi_draw_remaining_box(1);
    gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
}

gvm_track_map_view gvm_hmi_track_map_view() { return {g.caller, g.focus, gvm_hmi_tool_bar_hidden()}; }
