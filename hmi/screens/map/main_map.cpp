// The main map 650100: its buttons, drawing, input and keys, the tool bar
// and its timer, the resume prompt, the map patch check and the repeat.
#include "hmi/screens/map/main_map.h"

#include <algorithm>
#include <iterator>

#include "device/fix/fix_handling.h"
#include "device/voice/announcements.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/base/sys_port.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/map/guide_line.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

gvm_main_map_state g_map;
uint16_t g_tool_bar_hidden = 0;
int g_approach = 0;
bool g_notice_shown = false;                    // the re-route notice was over the last frame
// gvm_hmi_main_map_draw compares these with the current bars and asks for a full redraw when
// either differs.
uint16_t g_volume_shown = 0, g_zoom_shown = 0;  // the bars as last drawn

constexpr int32_t k_self = GVM_SCREEN_MAIN_MAP;
constexpr int32_t k_nearby_search = 770642;
constexpr int32_t k_route_options = 836766;
constexpr int k_repeat_items = 10;
constexpr int k_no_signal_opacity = 50;
constexpr uint32_t k_image_key = 0xFF0000;  // pure blue, the map screens' transparent colour
constexpr const char16_t* k_patch_loaded = u"数据更新包加载成功.";
constexpr const char16_t* k_resume_question = u"您是否要继续上次导航?";
constexpr uint32_t k_resume_seconds = 10;

// Built anew for each use over the shared button array, so it holds no state of its own.
gvm_button_list list() { return {GVM_MAIN_MAP_BUTTONS, gvm_hmi_button(0)}; }
gvm_button& button(int i) { return *gvm_hmi_button(i); }
const gvm_layout_set& layout() { return gvm_hmi_layout_set(); }

gvm_rp_route_view* route_view() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    return ctx ? static_cast<gvm_rp_route_view*>(ctx->route_view) : nullptr;
}

// Only the low 16 bits of present count as a route.
bool route_exists() {
    const gvm_rp_route_view* v = route_view();
    return v && (v->present & 0xFFFF) != 0;
}

void enable(int i, bool on) { button(i).enabled = on ? 1 : 0; }

bool no_signal_continuation() { return gvm_gps_handler().continuing; }

// The tool bar's height: its buttons' (the layout stands them on the
// bottom edge).
int tool_bar_height() { return gvm_hmi_skin_image(GVM_SKIN_TOOL_BAR_GROUPS).height; }

// One button serves two purposes. While the panel is wanted it takes the first image group at its
// normal place; while the panel is closed it takes the following group at the alternative x.
void place_panel_switch() {
    const auto& M = layout().MainMapLayout;
    gvm_button& b = button(GVM_MAIN_MAP_PANEL_SWITCH);
    const bool close = g_map.panel_wanted != 0;
    gvm_hmi_place_button(&b, close ? M.button_x[GVM_MAIN_MAP_PANEL_SWITCH] : M.button13_alt_x,
                         M.button_y[GVM_MAIN_MAP_PANEL_SWITCH], GVM_SKIN_PANEL_SWITCH_GROUPS);
    gvm_hmi_set_button_group(
        &b, close ? GVM_SKIN_PANEL_SWITCH_GROUPS : GVM_SKIN_PANEL_SWITCH_GROUPS + GVM_SKIN_GROUP_BYTES);
}

// The tool bar's image groups lie one after the other, so the third button's group starts 2 *
// GVM_SKIN_GROUP_BYTES after the first. The route options button is the exception and has a group
// of its own.
void layout_own_buttons() {
    const auto& M = layout().MainMapLayout;
    for (int i = GVM_MAIN_MAP_MENU; i <= GVM_MAIN_MAP_ROUTE_OPTIONS; ++i) {
        const int group = GVM_SKIN_TOOL_BAR_GROUPS + (i - GVM_MAIN_MAP_MENU) * GVM_SKIN_GROUP_BYTES;
        gvm_hmi_place_button(&button(i), M.button_x[i], M.button_y[i],
                             i == GVM_MAIN_MAP_ROUTE_OPTIONS ? GVM_SKIN_ROUTE_OPTIONS_GROUP : group);
        gvm_hmi_set_button_group(&button(i), i == GVM_MAIN_MAP_ROUTE_OPTIONS ? GVM_SKIN_ROUTE_OPTIONS_GROUP : group);
        enable(i, true);
    }
    place_panel_switch();
    // Off until gate_panel finds a junction panel to switch.
    button(GVM_MAIN_MAP_PANEL_SWITCH).enabled = 0;
    gvm_button& status = button(GVM_MAIN_MAP_STATUS);
    gvm_hmi_place_button(&status, M.button_x[GVM_MAIN_MAP_STATUS], M.button_y[GVM_MAIN_MAP_STATUS],
                         GVM_SKIN_STATUS_STRIP);
    const uint32_t strip = gvm_hmi_skin_image(GVM_SKIN_STATUS_STRIP).handle;
    // All four states share one image, so the strip looks the same whatever its state.
    gvm_hmi_set_button_group_images(&status, strip, strip, strip, strip);
    status.enabled = 1;
    // Key 0 does nothing on a button in this state, and gvm_hmi_main_map_button ignores the strip
    // as well.
    status.state = GVM_BUTTON_DISABLED;
    gvm_button& repeat = button(GVM_MAIN_MAP_REPEAT);
    gvm_hmi_place_button(&repeat, M.button_x[GVM_MAIN_MAP_REPEAT], M.button_y[GVM_MAIN_MAP_REPEAT],
                         GVM_SKIN_REPEAT_GROUP);
    gvm_hmi_set_button_group(&repeat, GVM_SKIN_REPEAT_GROUP);
    repeat.enabled = 1;
}

// The screen number doubles as the timer id, so this screen has one tool bar timer at a time.
void kill_tool_bar_timer() { gvm_hmi_kill_timer(static_cast<uint32_t>(k_self)); }

void tool_bar_timer_fired(gvm_hwnd, uint32_t, uintptr_t, uint32_t) { gvm_hmi_tool_bar_timeout(); }

// This stops the timer without starting it again; gvm_hmi_main_map_input arms it once the input is
// handled and the main map stays.
void show_tool_bar_again() {
    kill_tool_bar_timer();
    gvm_hmi_show_tool_bar();
}

// A focus of -1 means that no button has it, and then nothing is marked.
void focus_look() {
    if (g_map.focus < 0) return;
    gvm_button_list l = list();
    gvm_hmi_set_focus(&l, g_map.focus, gvm_hmi_screen_slot());
}

void no_signal_overlay() {
    if (!no_signal_continuation()) return;
    const gvm_skin_image image = gvm_hmi_skin_image(GVM_SKIN_NO_SIGNAL);
    if (image.handle == 0) return;
    gvm_hmi_draw_bitmap_blended(0, 0, image.width, image.height, image.handle, static_cast<int32_t>(k_image_key),
                                gvm_hmi_screen_slot(), gvm_hmi_is_layout_bitmap(image.handle) ? 0 : 1,
                                k_no_signal_opacity);
}

// Steps 21 to 23 of every frame: the announcements, the district entered,
// the no-signal mark.
void frame_voice_and_overlay(int entered, const char16_t* location) {
    // Runs at the end of a frame. In a normal frame it is reached only when no message, prompt or
    // reminder took the screen over.
    gvm_snd_announce_guidance();
    const char16_t* texts[1] = {location ? location : u""};
    gvm_snd_speak_map_text(entered, 1, texts);
    no_signal_overlay();
}

void present() { gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0); }

// The route stops being followed: matching and guidance start again on
// no route, the map is drawn anew.
void forget_route() {
    // From here on route_exists() answers false, which takes the remaining box and the navigation
    // badge off the next frames and disables the repeat button.
    if (gvm_rp_route_view* v = route_view()) v->present = 0;
    gvm_loc_reset_match_state();
    gvm_rg_restart(gvm_hmi_get_app_context());
    if (gvm_settings* s = gvm_hmi_get_settings()) s->map_changed = 1;
}

// Nothing is saved here: gvm_hmi_cancel_route adds the save, and the patch check saves in its
// second half. The start and destination keep their coordinates and only lose their set mark.
void cancel_route_unsaved() {
    forget_route();
    gvm_hmi_clear_via_avoid_points();
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->start.set = 0;
        s->dest.set = 0;
    }
}

// Gating of the junction panel by the user's choices (step 7).
int gate_panel(int panel) {
    const gvm_settings* s = gvm_hmi_get_settings();
    // Both options must agree, or the panel is refused, its switch is turned off and the wish for
    // it is dropped.
    const bool offered = s && s->junction_photo_option != 0 && s->junction_partner_option == 0;
    if (!offered) {
        enable(GVM_MAIN_MAP_PANEL_SWITCH, false);
        g_map.panel_wanted = 0;
        return 0;
    }
    // Between junctions the wish is set back to 1, so a panel the user closed at one junction
    // opens by itself at the next.
    if (panel == 0) {
        g_map.panel_wanted = 1;
        enable(GVM_MAIN_MAP_PANEL_SWITCH, false);
    } else {
        enable(GVM_MAIN_MAP_PANEL_SWITCH, true);
        // The tool bar gives way only to a panel of kind 1 that is really going to be shown.
        if (panel == 1 && g_map.panel_wanted) gvm_hmi_hide_tool_bar();
    }
    // A closed panel counts as 0 for the rest of the frame, while g_map.raw_panel still tells that
    // a junction is there.
    return g_map.panel_wanted ? panel : 0;
}

void full_screen_panel_frame() {
    gvm_hmi_set_common_buttons_enabled(GVM_MAIN_MAP_COMMON, GVM_MAIN_MAP_MENU, 0);
    for (int i = 0; i < 3; ++i) enable(GVM_MAIN_MAP_COMMON + GVM_MAP_BUTTON_ZOOM_STEP + i, false);
    // Over a picture across the whole display the close button stands at
    // the layout's full-width place (the left edge), off the picture's road.
    gvm_button& b = button(GVM_MAIN_MAP_PANEL_SWITCH);
    const auto& M = layout().MainMapLayout;
    gvm_hmi_place_button(&b, M.button13_alt_x, M.button_y[GVM_MAIN_MAP_PANEL_SWITCH], GVM_SKIN_PANEL_SWITCH_GROUPS);
    gvm_hmi_set_button_group(&b, GVM_SKIN_PANEL_SWITCH_GROUPS);
    // normal_frame_buttons turns the same numbers on again, so the two lists must stay equal; a
    // number only in this one would not be restored there.
    for (int i : {9, 10, 11, 12, 14, 15, 16, 17, 19, 20}) enable(i, false);
    gvm_button_list l = list();
    gvm_hmi_draw_buttons(&l);
    // The map was not refreshed in this frame, so its view is marked as changed.
    gvm_hmi_set_map_view_changed(1);
}

// Everything is enabled first and the update calls follow, because they take buttons off again,
// such as the tool bar's while it is hidden. In the other order the hidden buttons would come
// back.
void normal_frame_buttons(int panel) {
    for (int i : {9, 10, 11, 12, 14, 15, 16, 17, 19, 20}) enable(i, true);
    gvm_hmi_set_common_buttons_enabled(GVM_MAIN_MAP_COMMON, GVM_MAIN_MAP_MENU, 1);
    gvm_hmi_update_main_map_buttons();
    gvm_hmi_update_common_map_buttons(GVM_MAIN_MAP_COMMON);
    // In portrait an open panel also takes away the common buttons and the repeat button.
    if (gvm_hmi_is_portrait()) gvm_hmi_set_common_buttons_enabled(GVM_MAIN_MAP_COMMON, GVM_MAIN_MAP_REPEAT, panel == 0);
}

// Step 3: a newer map patch than the one stored drops the route.
void patch_check_first_half() {
    // This half runs before the map is drawn, so the frame no longer shows the old route. It only
    // compares; the number is stored in the second half, which ends the repeated cancelling.
    const gvm_settings* s = gvm_hmi_get_settings();
    if (s && static_cast<uint32_t>(gvm_hmi_screens_map_patch()) != s->last_map_patch) cancel_route_unsaved();
}

// Step 18: the patch number stored; a patch loaded is told.  1 when the
// message box took over.
bool patch_check_second_half() {
    gvm_settings* s = gvm_hmi_get_settings();
    const int patch = gvm_hmi_screens_map_patch();
    if (!s || static_cast<uint32_t>(patch) == s->last_map_patch) return false;
    // Stored before the message is shown, so that a later frame does not tell the same patch
    // again. A number of 0 or less is stored too, but without a message.
    s->last_map_patch = static_cast<uint32_t>(patch);
    if (patch <= 0) return false;
    // The message box becomes the current screen and is drawn at once, which is why the caller
    // must leave its frame without presenting it.
    gvm_hmi_set_current_screen(gvm_hmi_show_message(k_patch_loaded));
    gvm_hmi_redraw_screen();
    gvm_hmi_screens_save(1);
    gvm_hmi_screens_save(2);
    return true;
}

// The text cut to the field, always terminated.
void copy_text(char16_t* out, size_t capacity, const char16_t* text) {
    // capacity must be at least 1, since the terminator is written in any case. With capacity 4
    // the text "abcdef" becomes "abc".
    size_t i = 0;
    for (; i + 1 < capacity && text[i]; ++i) out[i] = text[i];
    out[i] = 0;
}

// Step 19.  1 when the prompt took over.
bool resume_prompt() {
    if (!g_map.resume_pending) return false;
    // Asked before the flag is cleared, because gvm_hmi_resume_prompt_pending tests that same
    // flag. Clearing it whatever the answer means the question comes up at most once per setting
    // of the flag.
    const bool show = gvm_hmi_resume_prompt_pending() != 0;
    g_map.resume_pending = 0;
    if (!show) return false;
    gvm_countdown_request r{};
    r.seconds = k_resume_seconds;
    r.return_screen = static_cast<uint32_t>(k_self);
    copy_text(r.text, std::size(r.text), k_resume_question);
    // Keeping the route needs no work, as it is still in place; cancelling drops it and saves.
    r.ok_callback = [] { gvm_hmi_keep_route(); };
    r.cancel_callback = gvm_hmi_cancel_route;
    gvm_hmi_show_countdown_popup(r);
    return true;
}

// The transition is requested before the target screen is entered. The returned id is what the
// input handler passes on as the next screen.
int32_t open(int32_t id, void (*enter_from)(int32_t, int32_t)) {
    gvm_3d_request_transition(1);
    enter_from(k_self, 0);
    return id;
}

// A long press on the bare map: the point map at the car.
int32_t long_press_to_point_map() {
    gvm_screen_view& v = gvm_hmi_screen_view();
    gvm_hmi_get_map_view(&v, 0);
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const gvm_settings* s = gvm_hmi_get_settings();
    if (nav && s) {
        // The stored level is forced into 0 to GVM_MAX_SCALE_LEVEL before a scale is taken from
        // it.
        const int level = std::clamp<int>(s->scale_level, 0, GVM_MAX_SCALE_LEVEL);
        gvm_hmi_render_map(nav->car.x, nav->car.y, v.left, v.top, v.right, v.bottom, v.car_x, v.car_y,
                           gvm_hmi_scale_of_level(level, v.perspective), v.angle, 1);
    }
    gvm_hmi_point_map_enter_from(k_self, 0);
    // With strict_press set and no pen-up seen yet, the point map is drawn here at once.
    if (gvm_hmi_config().strict_press != 0 && gvm_hmi_pen_up_seen == 0)
        if (const gvm_screen* point_map = gvm_hmi_get_screen_record(GVM_SCREEN_POINT_MAP); point_map && point_map->draw)
            point_map->draw(point_map);
    return GVM_SCREEN_POINT_MAP;
}

// A button under the pen comes first, then the gestures if they are switched on, then the long
// press on bare map. A button is only shown pressed here; its action waits for pen_up.
int32_t pen_down(gvm_input_event* ev) {
    gvm_button_list l = list();
    const int index = gvm_hmi_hit_test_buttons(&l, ev);
    if (index >= 0) {
        g_map.focus = index;
        gvm_hmi_press_button(index, &l);
        return k_self;
    }
    // raw_panel is tested rather than the gated value, so strokes stay off at a junction even when
    // the user has closed its panel.
    if (gvm_hmi_config().demo_flag_a == 1 && g_map.raw_panel == 0) {
        gvm_hmi_gesture_start_stroke(ev->x, ev->y);
        gvm_hmi_gesture_capture();
        // The capture reports its result through the current screen, so that is read afterwards to
        // learn where the stroke led.
        const int32_t now = gvm_hmi_get_current_screen();
        if (now == GVM_SCREEN_POINT_MAP) {
            gvm_hmi_point_map_enter_from(k_self, 0);
            return GVM_SCREEN_POINT_MAP;
        }
        if (now == GVM_SCREEN_GESTURE) {
            gvm_hmi_gesture_screen_enter_from(k_self, 0);
            return GVM_SCREEN_GESTURE;
        }
        return k_self;
    }
    if (!gvm_hmi_is_bare_map_point(ev->x, ev->y)) return k_self;
    show_tool_bar_again();
    // Getting this screen back means the press was not a long one, and the map simply stays.
    if (gvm_hmi_long_press_test(k_self, GVM_SCREEN_POINT_MAP, ev) == k_self) return k_self;
    return long_press_to_point_map();
}

int32_t pen_up(gvm_input_event* ev) {
    gvm_button_list l = list();
    // The hit test comes before the tool bar is shown again, so it sees the buttons as they were
    // when the user lifted the pen.
    const int index = gvm_hmi_hit_test_buttons(&l, ev);
    show_tool_bar_again();
    if (!gvm_hmi_is_bare_map_point(ev->x, ev->y) || index >= 0) {
        // The action runs only if the pen is lifted over the button that has the focus, so sliding
        // off a button before lifting cancels it.
        if (g_map.focus >= 0 && g_map.focus == index) {
            const int32_t next = gvm_hmi_main_map_button(index);
            // The focus look is restored only when the main map stays; after a change of screen it
            // is left alone.
            if (next == k_self) focus_look();
            return next;
        }
    }
    focus_look();
    return k_self;
}

int direction_of(uint16_t key) { return gvm_hmi_key_to_direction(key); }

}  // namespace

gvm_main_map_state& gvm_hmi_main_map_state() { return g_map; }
uint16_t& gvm_hmi_tool_bar_hidden() { return g_tool_bar_hidden; }

void gvm_hmi_reset_main_map() {
    g_map = {};
    g_tool_bar_hidden = 0;
    g_approach = 0;
    g_notice_shown = false;
    g_volume_shown = g_zoom_shown = 0;
}

// The lambdas without captures only fit this screen's functions to the signatures the screen
// record expects.
gvm_screen gvm_hmi_main_map_record() {
    return gvm_hmi_screen_record(
        static_cast<uint32_t>(k_self), [](const gvm_screen*) { gvm_hmi_main_map_draw(); }, gvm_hmi_main_map_input,
        gvm_hmi_main_map_enter, gvm_hmi_main_map_enter_from, gvm_hmi_main_map_resume,
        [] { gvm_hmi_layout_main_map(); });
}

// No button has the focus on entry, so the first direction key leads to the point map instead of
// moving a focus.
void gvm_hmi_main_map_enter() {
    gvm_hmi_layout_main_map();
    gvm_hmi_map_follows_car_flag() = 1;
    g_map.focus = -1;
    gvm_hmi_auto_zoom_reset();
    gvm_hmi_message_request().return_screen = static_cast<uint32_t>(k_self);
}

void gvm_hmi_main_map_enter_from(int32_t from, int32_t param) {
    gvm_hmi_trace_opened(k_self, from, param);
    gvm_hmi_main_map_enter();
    gvm_hmi_show_tool_bar();
    gvm_hmi_arm_tool_bar_timer();
}

// Unlike a fresh entry, this leaves the auto zoom and the return screen of the message box as they
// are.
void gvm_hmi_main_map_resume(int32_t) {
    gvm_hmi_layout_main_map();
    gvm_hmi_map_follows_car_flag() = 1;
    g_map.focus = -1;
    gvm_hmi_show_tool_bar();
    gvm_hmi_arm_tool_bar_timer();
}

// The old buttons are cleared before the three groups are laid out. The update comes last, since
// layout_own_buttons enables the whole tool bar and the update applies the hidden state and the
// route to it.
int gvm_hmi_layout_main_map() {
    gvm_hmi_clear_buttons();
    gvm_hmi_layout_common_map_buttons(k_self, GVM_MAIN_MAP_COMMON);
    layout_own_buttons();
    gvm_hmi_layout_view_buttons(GVM_MAIN_MAP_VIEW);
    gvm_hmi_update_main_map_buttons();
    return GVM_MAIN_MAP_BUTTONS;
}

void gvm_hmi_update_main_map_buttons() {
    place_panel_switch();
    for (int i = GVM_MAIN_MAP_MENU; i <= GVM_MAIN_MAP_ROUTE_OPTIONS; ++i) enable(i, g_tool_bar_hidden == 0);
    if (gvm_hmi_is_portrait()) {
        const int16_t y = layout().MainMapLayout.button_y[GVM_MAIN_MAP_STATUS];
        gvm_button& b = button(GVM_MAIN_MAP_STATUS);
        // The height is taken before the top moves. The new top is reckoned from the layout, not
        // from the old top, so repeated calls do not push the strip further down. With y 700, a
        // bar of 60 and a strip of 40, hiding the bar gives 760 to 800.
        const int16_t height = static_cast<int16_t>(b.bottom - b.top);
        b.top = static_cast<int16_t>(y + (g_tool_bar_hidden ? tool_bar_height() : 0));
        b.bottom = static_cast<int16_t>(b.top + height);
    }
    // The focus must not rest on a switch that has gone, so it moves to the menu button.
    if (g_map.focus == GVM_MAIN_MAP_PANEL_SWITCH && button(GVM_MAIN_MAP_PANEL_SWITCH).enabled == 0) {
        g_map.focus = GVM_MAIN_MAP_MENU;
        button(GVM_MAIN_MAP_MENU).state = GVM_BUTTON_FOCUSED;
    }
    gvm_button& repeat = button(GVM_MAIN_MAP_REPEAT);
    // Only the disabled state is lifted when a route exists, so a focused or pressed repeat button
    // keeps its look.
    if (!route_exists())
        repeat.state = GVM_BUTTON_DISABLED;
    else if (repeat.state == GVM_BUTTON_DISABLED)
        repeat.state = GVM_BUTTON_NORMAL;
}

// extra is one more button that shares the fate of the common ones: the frame code passes the menu
// button, or in portrait the repeat button.
void gvm_hmi_set_common_buttons_enabled(int start, int extra, int enabled) {
    const uint8_t on = enabled ? 1 : 0;
    for (int i : {0, 1, 2, 3, int{GVM_MAP_BUTTON_ZOOM_IN}, int{GVM_MAP_BUTTON_ZOOM_OUT}})
        button(start + i).enabled = on;
    button(extra).enabled = on;
    // The volume and zoom bars are hidden together with the buttons.
    if (!on) {
        gvm_hmi_hide_volume_bar();
        gvm_hmi_hide_zoom_bar();
    }
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    // A panel as wide as the screen also removes the view presets and the direction pad, even when
    // the call enables the common buttons.
    if (ctx && gvm_hmi_junction_panel_width() == ctx->screen_width) {
        for (int i = 0; i < 3; ++i) enable(GVM_MAIN_MAP_VIEW + GVM_VIEW_BUTTON_PRESET + i, false);
        enable(GVM_MAIN_MAP_VIEW + GVM_VIEW_BUTTON_DPAD, false);
    }
}

// The full redraw is needed because the bar covers or uncovers part of the map; hiding it asks for
// the same.
void gvm_hmi_show_tool_bar() {
    g_tool_bar_hidden = 0;
    for (int i = GVM_MAIN_MAP_MENU; i <= GVM_MAIN_MAP_ROUTE_OPTIONS; ++i) enable(i, true);
    gvm_hmi_set_full_redraw(1);
}

void gvm_hmi_hide_tool_bar() {
    g_tool_bar_hidden = 1;
    for (int i = GVM_MAIN_MAP_MENU; i <= GVM_MAIN_MAP_ROUTE_OPTIONS; ++i) enable(i, false);
    gvm_hmi_set_full_redraw(1);
}

// Stopping the old timer first makes every call start the full GVM_TOOL_BAR_MS again.
void gvm_hmi_arm_tool_bar_timer() {
    kill_tool_bar_timer();
    gvm_hmi_set_timer(static_cast<uint32_t>(k_self), GVM_TOOL_BAR_MS, tool_bar_timer_fired);
}

// The timer is stopped in either case, so it fires once per arming. If another screen is current
// by then, nothing is hidden or drawn.
void gvm_hmi_tool_bar_timeout() {
    if (gvm_hmi_get_current_screen() == k_self) {
        gvm_hmi_hide_tool_bar();
        gvm_hmi_main_map_draw();
    }
    kill_tool_bar_timer();
}

void gvm_hmi_main_map_draw() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!ctx || !s || !nav) return;
    // The position is copied once, so the place name, the map and the junction panel of one frame
    // all refer to the same point.
    const int32_t car_x = nav->car.x, car_y = nav->car.y;
    int entered = 0;
    // Called once per frame and kept for the end: a second announcing call at the same point would
    // get an empty text.
    const char16_t* location = gvm_hmi_describe_location(car_x, car_y, 1, &entered);
    gvm_hmi_apply_orientation_to_engine();
    // The re-route notice gone since the last frame: the map under it anew.
    if (g_notice_shown && !gvm_gps_handler().rerouting) gvm_hmi_set_full_redraw(1);
    // A bar shown or hidden since the last frame: the map under it anew.
    const gvm_map_bars& bars = gvm_hmi_map_bars();
    if (bars.volume_shown != g_volume_shown || bars.zoom_shown != g_zoom_shown) gvm_hmi_set_full_redraw(1);
    g_volume_shown = bars.volume_shown;
    g_zoom_shown = bars.zoom_shown;
    patch_check_first_half();
    // Only the last decimal digit counts: 1 and 21 switch this on, 12 does not.
    if (gvm_hmi_config().debug % 10 == 1)
        if (gvm_nav_state* n = gvm_hmi_get_nav_state()) n->point_objects = 1;
    focus_look();
    int approach = 0;
    int panel = gvm_hmi_prepare_junction_panel(&approach);
    g_approach = approach;
    // Kept before the gating, because pen_down needs to know of a junction even while its panel is
    // closed.
    g_map.raw_panel = panel;
    panel = gate_panel(panel);
    g_map.panel_state = panel;
    const bool full_screen = panel != 0 && gvm_hmi_junction_panel_width() == ctx->screen_width;
    // A panel across the whole display would cover the map, so the map is not drawn at all.
    if (!full_screen) gvm_hmi_map_refresh(car_x, car_y, panel, approach);
    gvm_hmi_draw_junction_panel(car_x, car_y, panel, approach);
    if (!g_tool_bar_hidden) gvm_hmi_draw_map_bottom_bar();
    // The navigation badge over a map drawn anew while a route is followed.
    if (route_exists() && approach == 0 && panel == 0 && !full_screen && gvm_hmi_is_full_redraw()) {
        const auto& M = layout().MainMapLayout;
        gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(GVM_SKIN_NAV_BADGE), M.overlay_x, M.overlay_y,
                                   gvm_hmi_screen_slot());
    }
    if (full_screen) {
        full_screen_panel_frame();
        frame_voice_and_overlay(entered, location);
        present();
        return;
    }
    // The button states must be settled before the buttons are drawn.
    normal_frame_buttons(panel);
    gvm_button_list l = list();
    gvm_hmi_draw_buttons(&l);
    gvm_hmi_draw_traffic_ticker(1, panel, approach, 1);
    gvm_gps_draw_reroute_notice();
    g_notice_shown = gvm_gps_handler().rerouting;
    gvm_hmi_draw_guidance_panels(1, panel, approach);
    if (panel == 0 && approach == 0) gvm_hmi_draw_maneuver_panel(0);
    if (route_exists()) gvm_hmi_draw_remaining_box(1);
    // Each of these three checks may hand the display to something else. The frame then ends
    // without speech or presenting, so that it does not cover what was just shown.
    if (patch_check_second_half()) return;
    if (resume_prompt()) return;
    if (gvm_hmi_check_startup_reminder()) return;
    frame_voice_and_overlay(entered, location);
    if (gvm_hmi_config().disclaimer_busy % 10 == 1) gvm_hmi_hide_busy();
    present();
}

int32_t gvm_hmi_main_map_input(gvm_input_event* ev) {
    // While the drive is continued without a signal, all input is swallowed and the timer is left
    // alone.
    if (no_signal_continuation()) return k_self;
    int32_t next = k_self;
    switch (ev->type) {
        case GVM_INPUT_KEY:
            // A key taken by the volume bar does not bring the tool bar back, but it still
            // restarts the timer below.
            if (gvm_hmi_volume_bar_key(ev)) break;
            show_tool_bar_again();
            next = gvm_hmi_main_map_key(ev);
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
    // This makes up for show_tool_bar_again having stopped the timer. On leaving, the timer stays
    // off and the auto zoom starts afresh.
    if (next == k_self) {
        gvm_hmi_arm_tool_bar_timer();
        return k_self;
    }
    gvm_hmi_auto_zoom_reset();
    return next;
}

int32_t gvm_hmi_main_map_key(gvm_input_event* ev) {
    gvm_button_list l = list();
    switch (ev->key) {
        case 0: {
            // Key 0 acts on the focused button. Without a usable focus it only puts the focus on
            // the menu button, so a second press is needed to open the menu.
            if (g_map.focus >= 0 && button(g_map.focus).enabled) {
                if (button(g_map.focus).state == GVM_BUTTON_DISABLED) return k_self;
                // The pressed look is drawn before the action, which may already enter another
                // screen.
                gvm_hmi_press_button_redraw(g_map.focus, &l);
                const int32_t next = gvm_hmi_main_map_button(g_map.focus);
                if (next != k_self) return next;
                focus_look();
                return k_self;
            }
            g_map.focus = GVM_MAIN_MAP_MENU;
            focus_look();
            return k_self;
        }
        // Key 1 steps back: it drops the focus and hides the zoom bar but never leaves the map.
        case 1:
            if (g_map.focus >= 0) {
                g_map.focus = -1;
                gvm_hmi_reset_button_states(&l);
            }
            gvm_hmi_map_bars().zoom_shown = 0;
            return k_self;
        case 13:
            return gvm_hmi_main_map_button(GVM_MAIN_MAP_REPEAT);
        case 10:
        case 11:
        case 12:
        case 16:
        case 17:
            return gvm_hmi_handle_common_key(k_self, 0, ev->key, [] { gvm_hmi_main_map_draw(); });
        default:
            break;
    }
    if (ev->key >= 2 && ev->key <= 9) {
        // Without a focus a direction key passes -1, which falls to the default case of
        // gvm_hmi_main_map_button and opens the point map.
        if (g_map.focus < 0) return gvm_hmi_main_map_button(-1);
        const int found = gvm_hmi_next_focus(g_map.focus, direction_of(ev->key), &l);
        // With no neighbour in that direction the focus stays where it was, and the next line
        // marks it again.
        if (found >= 0) g_map.focus = found;
        button(g_map.focus).state = GVM_BUTTON_FOCUSED;
        gvm_hmi_check_zoom_bar_button(GVM_MAIN_MAP_COMMON, g_map.focus);
        return k_self;
    }
    if (ev->key >= 54 && ev->key <= 59)
        return gvm_hmi_handle_common_key(k_self, 0, ev->key, [] { gvm_hmi_main_map_draw(); });
    return k_self;
}

int32_t gvm_hmi_main_map_button(int index) {
    // The common and the view buttons share one handler, which gets the index unchanged together
    // with the start of the common block.
    if (index >= 0 && index < GVM_MAP_COMMON_BUTTONS)
        return gvm_hmi_common_map_button_action(index, GVM_MAIN_MAP_COMMON, k_self);
    if (index >= GVM_MAIN_MAP_VIEW && index < GVM_MAIN_MAP_VIEW + GVM_VIEW_BUTTONS)
        return gvm_hmi_common_map_button_action(index, GVM_MAIN_MAP_COMMON, k_self);
    switch (index) {
        case GVM_MAIN_MAP_MENU:
            return open(GVM_SCREEN_MAIN_MENU, gvm_hmi_main_menu_enter_from);
        case GVM_MAIN_MAP_NAME_SEARCH:
            gvm_hmi_pick_search_flag() = 0;
            return open(GVM_SCREEN_NAME_SEARCH, gvm_hmi_name_search_enter_from);
        case GVM_MAIN_MAP_NEARBY:
            return open(k_nearby_search, gvm_hmi_nearby_search_enter_from);
        case GVM_MAIN_MAP_ROUTE_OPTIONS:
            return open(k_route_options, gvm_hmi_route_options_enter_from);
        case GVM_MAIN_MAP_PANEL_SWITCH:
            // Closing brings back the tool bar that gate_panel may have hidden for the panel.
            // Opening leaves the hiding to gate_panel in the next frame.
            if (g_map.panel_wanted) {
                g_map.panel_wanted = 0;
                gvm_hmi_show_tool_bar();
            } else {
                g_map.panel_wanted = 1;
            }
            gvm_hmi_set_full_redraw(1);
            return k_self;
        case GVM_MAIN_MAP_STATUS:
            return k_self;
        case GVM_MAIN_MAP_REPEAT:
            gvm_hmi_repeat_prompt();
            return k_self;
        default:
            // Any index without a case ends here, including the -1 of a direction key pressed
            // without a focus.
            gvm_hmi_point_map_enter_from(k_self, 0);
            return GVM_SCREEN_POINT_MAP;
    }
}

int gvm_hmi_keep_route() { return 0; }

void gvm_hmi_cancel_route() {
    cancel_route_unsaved();
    gvm_hmi_screens_save(1);
}

// Both points are marked as set whatever they were before. The old route ran the other way, so it
// is dropped; no new one is reckoned here.
void gvm_hmi_swap_start_and_destination() {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    std::swap(s->start.x, s->dest.x);
    std::swap(s->start.y, s->dest.y);
    s->start.set = 1;
    s->dest.set = 1;
    forget_route();
}

// All must hold: the flag is still up, the user wants to be asked, and there is a route to resume.
int gvm_hmi_resume_prompt_pending() {
    const gvm_settings* s = gvm_hmi_get_settings();
    return g_map.resume_pending && s && s->ask_resume_navigation != 0 && route_exists() ? 1 : 0;
}

void gvm_hmi_repeat_prompt() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !route_exists()) return;
    gvm_prompt_item items[k_repeat_items]{};
    int16_t slot = 0;
    const int32_t n = gvm_vg_get_current_prompt(ctx, GVM_VG_MODE_REPEAT, k_repeat_items, items, &slot);
    // Without a prompt to play the pause is not touched, so the next press is tried at once.
    if (n <= 0) return;
    const uint32_t now = gvm_sys_get_tick_count();
    // repeat_played lets the first repeat through, when last_repeat holds no time yet. The
    // unsigned difference also holds across a wrap of the tick counter: from 0xFFFFFFFB to 5 it
    // gives 10.
    if (g_map.repeat_played && now - g_map.last_repeat <= GVM_REPEAT_PAUSE_MS) return;
    gvm_hmi_play_prompt_list(n, items);
    g_map.repeat_played = 1;
    // Only a prompt really handed on for playing starts the pause; a press refused above does not
    // lengthen it.
    g_map.last_repeat = now;
}
