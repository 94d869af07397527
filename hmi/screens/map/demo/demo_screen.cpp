// The demonstration drive screen 650500: its buttons, drawing, keys and pen.
#include "hmi/screens/map/demo/demo_screen.h"

#include <algorithm>
#include <atomic>

#include "device/voice/announcements.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/map/demo/demo_drive.h"
#include "hmi/screens/map/guide_line.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// The handlers below return this number to stay on the screen; another number names the screen to
// go to next.
constexpr int32_t k_self = GVM_SCREEN_MAP_BROWSE;
constexpr int32_t k_help_pages = GVM_SCREEN_HELP_VIEWER;
constexpr int32_t k_3d_demo = 771630;
constexpr int32_t k_poi_list = 800000;
constexpr int32_t k_poi_detail = 800009;

// Plain, unlocked state, used by the drawing and input code here; the worker gets its pacing
// through the shared words of demo_drive.h instead.
gvm_demo_screen_state g;
// Non-zero while the map is browsed by hand. It is kept apart from g because two accessors further
// down hand out a reference to it; both names lead to this one word, so a write through either
// changes what the screen draws and how it takes the pen.
std::atomic<uint16_t> g_browse{0};

// Covers all 24 buttons, common and view buttons included, so hit tests, focus moves and drawing
// work on the whole table and return its indices.
gvm_button_list list() { return {GVM_DEMO_BUTTONS, gvm_hmi_button(0)}; }
gvm_button& button(int i) { return *gvm_hmi_button(i); }
const gvm_layout_set& layout() { return gvm_hmi_layout_set(); }
void enable(int i, bool on) { button(i).enabled = on ? 1 : 0; }
bool browsing() { return g_browse.load() != 0; }
void redraw() { gvm_hmi_demo_drive_draw(); }

// Only the low 16 bits of present are tested; a missing context or view counts as no route.
bool route_exists() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const auto* v = ctx ? static_cast<const gvm_rp_route_view*>(ctx->route_view) : nullptr;
    return v && (v->present & 0xFFFF) != 0;
}

// The browse cursor is the map centre in the settings, not a copy: a pan loop given these two
// pointers moves the very point the next frame is centred on. The settings must exist when either
// is called.
int32_t* cursor_x() { return &gvm_hmi_get_settings()->map_centre_x; }
int32_t* cursor_y() { return &gvm_hmi_get_settings()->map_centre_y; }

// Publishing at once lets the worker pace its next sleep by the new interval without waiting for a
// frame to be drawn.
void set_interval(int16_t ms) {
    if (gvm_settings* s = gvm_hmi_get_settings()) s->sim_interval = ms;
    gvm_hmi_publish_demo_settings();
}

// A negative focus means that no button has it, and the button states are then left as they are.
void focus_look() {
    if (g.focus < 0) return;
    gvm_button_list l = list();
    gvm_hmi_set_focus(&l, g.focus, gvm_hmi_screen_slot());
}

// Button 14: at its panel place with the close images while the panel is
// wanted, at the left edge with the open images while it is closed.
void place_panel_button(bool full_width) {
    const auto& B = layout().MapBrowseLayout;
    gvm_button& b = button(GVM_DEMO_PANEL);
    // The full-width panel can only be closed, so the close images are taken there whatever
    // panel_wanted holds.
    const bool close = full_width || g.panel_wanted != 0;
    if (full_width) {
        const auto& M = layout().MainMapLayout;
        gvm_hmi_place_button(&b, M.button_x[GVM_MAIN_MAP_PANEL_SWITCH], M.button_y[GVM_MAIN_MAP_PANEL_SWITCH],
                             GVM_SKIN_PANEL_SWITCH_GROUPS);
    } else {
        gvm_hmi_place_button(&b, close ? B.button_x[GVM_DEMO_PANEL] : B.button14_alt_x,
                             close ? B.button_y[GVM_DEMO_PANEL] : B.button14_alt_y, GVM_SKIN_PANEL_SWITCH_GROUPS);
    }
    // The group with the open images lies directly after the one with the close images, one group
    // size further on.
    gvm_hmi_set_button_group(
        &b, close ? GVM_SKIN_PANEL_SWITCH_GROUPS : GVM_SKIN_PANEL_SWITCH_GROUPS + GVM_SKIN_GROUP_BYTES);
}

void place_level_image() {
    const auto& B = layout().MapBrowseLayout;
    // Without the clamp a level outside 1 to 5 would give an offset outside the level images. The
    // offsets lie 8 apart, so level 3 takes the one 16 past the first.
    const int level = std::clamp<int>(g.level, 1, GVM_DEMO_LEVELS);
    const int at = GVM_SKIN_DEMO_LEVELS + 8 * (level - 1);
    gvm_button& b = button(GVM_DEMO_LEVEL);
    gvm_hmi_place_button(&b, B.button_x[GVM_DEMO_LEVEL], B.button_y[GVM_DEMO_LEVEL], at);
    const uint32_t image = gvm_hmi_skin_image(at).handle;
    // One image for all four states keeps the look the same whatever state the button gets.
    gvm_hmi_set_button_group_images(&b, image, image, image, image);
}

// Greys out the speed button that has reached its limit: at level 5 the faster one, at level 1 the
// slower one. The focus moves to the stop button if it stood there, since the activating key does
// nothing on a disabled button.
void speed_part() {
    for (int i : {GVM_DEMO_SLOWER, GVM_DEMO_FASTER}) {
        const bool limit = i == GVM_DEMO_SLOWER ? g.level <= 1 : g.level >= GVM_DEMO_LEVELS;
        gvm_button& b = button(i);
        if (limit) {
            b.state = GVM_BUTTON_DISABLED;
            if (g.focus == i) g.focus = GVM_DEMO_STOP;
        } else if (b.state == GVM_BUTTON_DISABLED) {
            // Only the disabled state is lifted; a button that is pressed or focused keeps that
            // look from frame to frame.
            b.state = GVM_BUTTON_NORMAL;
        }
    }
}

// Each frame's update of the own buttons (the layout's without the speed
// part).
void update_buttons(bool with_speed, bool full_width_panel) {
    // The other buttons are switched off or left alone by the full-width frame, so nothing but the
    // panel switch is updated.
    if (full_width_panel) {
        place_panel_button(true);
        enable(GVM_DEMO_PANEL, true);
        return;
    }
    gvm_hmi_set_button_group(&button(GVM_DEMO_BROWSE),
                             browsing() ? GVM_SKIN_DEMO_BROWSE_GROUP : GVM_SKIN_DEMO_FOLLOW_GROUP);
    place_panel_button(false);
    enable(GVM_DEMO_BROWSE, true);
    // due_panel may have just disabled the panel switch because the junction is passed. The focus
    // must not stay on a button that is gone, so it goes to the stop button. In a frame due_panel
    // therefore has to run before this.
    if (g.focus == GVM_DEMO_PANEL && button(GVM_DEMO_PANEL).enabled == 0) {
        g.focus = GVM_DEMO_STOP;
        button(GVM_DEMO_STOP).state = GVM_BUTTON_FOCUSED;
        button(GVM_DEMO_PANEL).state = GVM_BUTTON_NORMAL;
    }
    place_level_image();
    // The frame enables button 9 together with its neighbours, and this takes it out again; it has
    // to come after that loop.
    enable(GVM_DEMO_EMPTY, false);
    if (with_speed) speed_part();
}

void layout_own_buttons() {
    const auto& B = layout().MapBrowseLayout;
    const auto& M = layout().MainMapLayout;
    gvm_button& empty = button(GVM_DEMO_EMPTY);
    gvm_hmi_place_button(&empty, B.button_x[GVM_DEMO_EMPTY], B.button_y[GVM_DEMO_EMPTY], GVM_SKIN_DEMO_EMPTY);
    empty.enabled = 0;
    // In the order of the button numbers: entry 0 belongs to button 10 (stop), entry 3 to button
    // 13 (faster). A new button between them needs its entry at the same place.
    const int groups[] = {GVM_SKIN_DEMO_STOP_GROUP, GVM_SKIN_DEMO_FOLLOW_GROUP, GVM_SKIN_DEMO_SLOWER_GROUP,
                          GVM_SKIN_DEMO_FASTER_GROUP};
    for (int i = GVM_DEMO_STOP; i <= GVM_DEMO_FASTER; ++i) {
        const int group = groups[i - GVM_DEMO_STOP];
        gvm_hmi_place_button(&button(i), B.button_x[i], B.button_y[i], group);
        gvm_hmi_set_button_group(&button(i), group);
        enable(i, true);
    }
    place_panel_button(false);
    // The switch stays off until a frame finds a junction panel to close or open.
    enable(GVM_DEMO_PANEL, false);
    place_level_image();
    button(GVM_DEMO_LEVEL).enabled = 1;
    // Enabled but in the disabled state, the level is a display only: the activating key refuses a
    // button in this state, and the button handler does nothing for its number. The status strip
    // below is set up the same way.
    button(GVM_DEMO_LEVEL).state = GVM_BUTTON_DISABLED;
    gvm_button& strip = button(GVM_DEMO_DECORATION);
    gvm_hmi_place_button(&strip, M.button_x[GVM_MAIN_MAP_STATUS], M.button_y[GVM_MAIN_MAP_STATUS],
                         GVM_SKIN_STATUS_STRIP);
    const uint32_t image = gvm_hmi_skin_image(GVM_SKIN_STATUS_STRIP).handle;
    gvm_hmi_set_button_group_images(&strip, image, image, image, image);
    strip.enabled = 1;
    strip.state = GVM_BUTTON_DISABLED;
    strip.always_redraw = 1;
    gvm_button& repeat = button(GVM_DEMO_REPEAT);
    gvm_hmi_place_button(&repeat, M.button_x[GVM_MAIN_MAP_REPEAT], M.button_y[GVM_MAIN_MAP_REPEAT],
                         GVM_SKIN_REPEAT_GROUP);
    gvm_hmi_set_button_group(&repeat, GVM_SKIN_REPEAT_GROUP);
    repeat.enabled = 1;
}

// The junction panel due now and whether it shows a photograph, gated by
// the user's choices and the browse pause; button 14 follows.
int due_panel(int* photo) {
    *photo = 0;
    // No panel is shown while browsing, and the user's choice to close one is forgotten, so the
    // panel opens again once the drive is followed. With no focus the states are reset in each
    // frame, and no button keeps a focused look.
    if (browsing()) {
        g.panel_wanted = 1;
        enable(GVM_DEMO_PANEL, false);
        if (g.focus < 0) {
            gvm_button_list l = list();
            gvm_hmi_reset_button_states(&l);
        }
        return 0;
    }
    int panel = gvm_hmi_prepare_junction_panel(photo);
    const gvm_settings* s = gvm_hmi_get_settings();
    // Both settings have to agree before any panel is offered; otherwise the prepared panel and
    // its photograph are dropped together.
    const bool offered = s && s->junction_partner_option == 0 && s->junction_photo_option != 0;
    if (!offered) {
        panel = 0;
        *photo = 0;
    }
    if (panel != 0) {
        enable(GVM_DEMO_PANEL, true);
    } else {
        // Closing a panel holds for one junction only: as soon as none is due, the wish is set
        // back and the next junction opens its panel by itself.
        g.panel_wanted = 1;
        enable(GVM_DEMO_PANEL, false);
    }
    return panel;
}

// The frame when the junction panel is as wide as the screen: the listed buttons and both bars go,
// the panel switch stays, and guidance is still announced. It presents the frame itself, so the
// caller must return after it. The next ordinary frame enables the buttons again.
void full_width_frame(int entered, const char16_t* location) {
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, int{GVM_DEMO_VIEW} + int{GVM_VIEW_BUTTON_TRAFFIC},
                  int{GVM_DEMO_VIEW} + int{GVM_VIEW_BUTTON_POSITION_CODE}})
        enable(i, false);
    gvm_hmi_hide_volume_bar();
    gvm_hmi_hide_zoom_bar();
    update_buttons(true, true);
    gvm_button_list l = list();
    gvm_hmi_draw_buttons(&l);
    // No map was refreshed for this frame, so the view is marked as changed.
    gvm_hmi_set_map_view_changed(1);
    gvm_snd_announce_guidance();
    const char16_t* texts[1] = {location ? location : u""};
    gvm_snd_speak_map_text(entered, 1, texts);
    gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
}

// Finds the points of interest under the cursor for the balloon. In the 3D view there is no
// lookup, just as the frame draws no balloon there.
void look_up_cursor_pois() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (s && s->view_mode != GVM_VIEW_MODE_3D) gvm_hmi_find_pois_at_point(s->map_centre_x, s->map_centre_y);
}

// Ends the drive and picks the screen to return to. The browse pause is cleared first, so it
// cannot outlast the drive.
int32_t stop() {
    gvm_hmi_facility_list_shown() = 0;
    g_browse.store(0);
    // The order matters: stopping puts the car back, and only then are matching and guidance
    // started afresh, so that they do not go on from the simulated position. If another screen is
    // current, none of this is done and only the way back is chosen.
    if (gvm_hmi_get_current_screen() == k_self) {
        gvm_hmi_stop_demo_drive();
        gvm_loc_reset_match_state();
        gvm_rg_restart(gvm_hmi_get_app_context());
        if (gvm_settings* s = gvm_hmi_get_settings()) s->map_changed = 1;
    }
    if (g.caller == k_help_pages) return gvm_hmi_goto_screen(k_self, k_help_pages);
    if (g.caller == k_3d_demo) {
        // The opener's view preset and rotation are put back before the screen changes, so the 3D
        // demo is entered with them.
        gvm_hmi_apply_pending_view_preset();
        gvm_hmi_restore_pending_rotation_view();
        return gvm_hmi_goto_screen(k_self, k_3d_demo);
    }
    return gvm_hmi_goto_main_map();
}

void toggle_browse() {
    if (!browsing()) {
        g.interactive = 0;
        // Browsing begins at the car: the cursor is set before the flag goes up, so the first
        // browsing frame shows the place the drive had reached. With interactive at 0 no balloon
        // or road name box is drawn until a first pan has ended.
        if (const gvm_nav_state* nav = gvm_hmi_get_nav_state(); nav && gvm_hmi_get_settings()) {
            *cursor_x() = nav->car.x;
            *cursor_y() = nav->car.y;
        }
        g_browse.store(1);
    } else {
        g_browse.store(0);
    }
    gvm_hmi_set_full_redraw(1);
}

// Moves one level and scales the interval by five: from 200 ms at level 3, faster gives 40 and
// then 8 ms, slower gives 1000 and then 5000 ms. These divisions leave no remainder, so going back
// restores the same values, and all of them fit in 16 bits. The interval is derived from its
// current value, not from the level, so the two must always be set together.
void change_speed(bool faster) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    if (g.level < 1) g.level = 1;
    if (faster) {
        if (g.level >= GVM_DEMO_LEVELS) return;
        set_interval(static_cast<int16_t>(s->sim_interval / GVM_DEMO_LEVEL_FACTOR));
        ++g.level;
    } else {
        if (g.level <= 1) return;
        set_interval(static_cast<int16_t>(s->sim_interval * GVM_DEMO_LEVEL_FACTOR));
        --g.level;
    }
    // The limit state is refreshed at once, before the button gets its focus look back.
    speed_part();
}

int32_t pen_down(gvm_input_event* ev) {
    gvm_button_list l = list();
    const int index = gvm_hmi_hit_test_buttons(&l, ev);
    // When the drive is followed, a press on the bare map also lands here: the focus becomes -1,
    // and the release then does nothing.
    if (index >= 0 || !browsing()) {
        g.focus = index;
        gvm_hmi_press_button(index, &l);
        return k_self;
    }
    g.focus = -1;
    // The pan loop draws frames through redraw while the pen is down; with interactive at 0 they
    // leave out the balloon and the road name box. Once it returns, the points of interest are
    // looked up at the place where the map came to rest.
    g.interactive = 0;
    gvm_hmi_get_map_view(&gvm_hmi_screen_view(), 0);
    gvm_hmi_map_press_pan_loop(ev, cursor_x(), cursor_y(), redraw);
    g.interactive = 1;
    look_up_cursor_pois();
    return k_self;
}

int32_t pen_up(gvm_input_event* ev) {
    // The balloon lies over the map, not in the button table, so it is tested before the buttons
    // and only while browsing. Several points of interest under the cursor open the list, a single
    // one its details.
    if (browsing() && gvm_hmi_hit_poi_balloon(ev->x, ev->y)) {
        if (gvm_hmi_pois_at_cursor_count() > 1) {
            gvm_hmi_point_poi_list_enter_from(k_self, 0);
            return k_poi_list;
        }
        gvm_hmi_poi_detail_enter_from(k_self, 0);
        return k_poi_detail;
    }
    if (g.focus < 0) return k_self;
    gvm_button_list l = list();
    const int index = gvm_hmi_hit_test_buttons(&l, ev);
    // Releasing the pen off the pressed button cancels the press: the look is restored and no
    // action runs.
    if (index != g.focus) {
        focus_look();
        return k_self;
    }
    const int32_t next = gvm_hmi_demo_drive_button(index);
    // The look is restored only when the screen stays; after a change of screen the buttons are
    // left alone.
    if (next == k_self) focus_look();
    return next;
}

// Acts on the translated key number. Keys 2 to 9 are directions: they pan the map while browsing
// with no focus, and otherwise move the focus.
int32_t key(gvm_input_event* ev) {
    gvm_button_list l = list();
    switch (ev->key) {
        case 13:
            if (!browsing()) gvm_hmi_repeat_prompt();
            return k_self;
        case 0:
            if (g.focus >= 0 && button(g.focus).enabled) {
                // A speed button at its limit can be enabled and yet disabled in state, so both
                // are tested before acting.
                if (button(g.focus).state == GVM_BUTTON_DISABLED) return k_self;
                gvm_hmi_press_button_redraw(g.focus, &l);
                const int32_t next = gvm_hmi_demo_drive_button(g.focus);
                if (next == k_self) focus_look();
                return next;
            }
            // With no usable focus the first press only puts it on the stop button; a second one
            // is needed to stop the drive.
            g.focus = GVM_DEMO_STOP;
            focus_look();
            return k_self;
        case 1:
            // Giving up the focus while browsing is what turns the direction keys from button
            // moves into map pans.
            if (browsing()) {
                g.focus = -1;
                gvm_hmi_reset_button_states(&l);
            }
            return k_self;
        case 11:
        case 12:
        case 16:
        case 17:
        case 55:
        case 57:
        case 58:
        case 59:
            return gvm_hmi_handle_common_key(k_self, 0, ev->key, redraw);
        default:
            break;
    }
    if (ev->key >= 2 && ev->key <= 9) {
        if (browsing() && g.focus < 0) {
            g.interactive = 0;
            const int32_t next = gvm_hmi_handle_common_key(k_self, 0, ev->key, redraw);
            g.interactive = 1;
            look_up_cursor_pois();
            return next;
        }
        // A missing focus starts at the stop button and moves on from there with the same key
        // press. When no button lies in that direction, the focus stays where it is.
        if (g.focus < 0) g.focus = GVM_DEMO_STOP;
        const int found = gvm_hmi_next_focus(g.focus, gvm_hmi_key_to_direction(ev->key), &l);
        if (found >= 0) g.focus = found;
        button(g.focus).state = GVM_BUTTON_FOCUSED;
        gvm_hmi_check_zoom_bar_button(GVM_DEMO_COMMON, g.focus);
    }
    return k_self;
}

}  // namespace

gvm_demo_screen_state& gvm_hmi_demo_screen_state() { return g; }
int32_t gvm_hmi_shown_junction_panel_kind() { return g.shown_panel; }
std::atomic<uint16_t>& gvm_hmi_map_browse_word() { return g_browse; }
std::atomic<uint16_t>& gvm_hmi_map_browse_hold_flag() { return g_browse; }
int gvm_hmi_map_browse_held() { return g_browse.load(); }

void gvm_hmi_map_browse_enter_from(int32_t caller, int32_t param) { gvm_hmi_demo_drive_enter_from(caller, param); }

// The caller is kept because stop() chooses the way back by it. Entering directly instead keeps
// the caller and focus of the time before.
void gvm_hmi_demo_drive_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_demo_drive_enter();
    g.focus = GVM_DEMO_STOP;
}

// Level and interval are reset as a pair and published before the worker starts, so its first
// sleep already has the entry pace. The busy sign covers the start of the drive.
void gvm_hmi_demo_drive_enter() {
    g.panel_wanted = 1;
    g.interactive = 1;
    g_browse.store(0);
    gvm_hmi_clear_location_caches();
    g.level = GVM_DEMO_ENTRY_LEVEL;
    set_interval(GVM_DEMO_ENTRY_INTERVAL);
    gvm_hmi_demo_drive_layout();
    gvm_hmi_show_busy();
    gvm_hmi_start_demo_drive();
    gvm_hmi_hide_busy();
}

// Coming back from another screen only lays out the buttons again; level, browse pause and the
// running drive are kept.
void gvm_hmi_demo_drive_resume(int32_t) { gvm_hmi_demo_drive_layout(); }

// Clearing comes first, since it would wipe what the other steps place. The speed buttons' limits
// are left to the next frame. The count returned is what the view buttons' layout reports.
int gvm_hmi_demo_drive_layout() {
    gvm_hmi_clear_buttons();
    gvm_hmi_layout_common_map_buttons(k_self, GVM_DEMO_COMMON);
    layout_own_buttons();
    const int count = gvm_hmi_layout_view_buttons(GVM_DEMO_VIEW);
    update_buttons(false, false);
    return count;
}

// Draws one whole frame and presents it. The buttons depend on the junction panel, so the panel is
// settled first, then come the map, the button states, the buttons, and the boxes over them.
void gvm_hmi_demo_drive_draw() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_settings* s = gvm_hmi_get_settings();
    if (!ctx || !nav || !s) return;
    // Repeated in each frame, so an interval or loop switch changed elsewhere in the settings also
    // reaches the worker.
    gvm_hmi_publish_demo_settings();
    gvm_hmi_apply_orientation_to_engine();
    gvm_hmi_set_full_redraw(1);
    // Taken once, so the location text, the map and the panel of a frame all refer to the same
    // point.
    const int32_t car_x = nav->car.x, car_y = nav->car.y;
    int entered = 0;
    const char16_t* location = browsing() ? nullptr : gvm_hmi_describe_location(car_x, car_y, 1, &entered);
    int photo = 0;
    const int due = due_panel(&photo);
    // due_panel has to run even when the user has closed the panel, because it notices that the
    // junction is passed and lifts that choice.
    const int panel = g.panel_wanted ? due : 0;
    g.shown_panel = panel;
    const bool full_width = panel != 0 && gvm_hmi_junction_panel_width() == ctx->screen_width;
    // Browsing centres on the cursor, following on the car. Under a full-width panel the map would
    // not be seen, so it is not refreshed.
    if (browsing())
        gvm_hmi_map_refresh(s->map_centre_x, s->map_centre_y, 0, 0);
    else if (!full_width)
        gvm_hmi_map_refresh(car_x, car_y, panel, photo);
    gvm_hmi_draw_junction_panel(car_x, car_y, panel, photo);
    if (!browsing() && panel == 0 && photo == 0 && gvm_hmi_is_full_redraw()) {
        const auto& M = layout().MainMapLayout;
        gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(GVM_SKIN_NAV_BADGE), M.overlay_x, M.overlay_y,
                                   gvm_hmi_screen_slot());
    }
    if (full_width) {
        full_width_frame(entered, location);
        return;
    }
    // Brings back what a full-width frame may have switched off. It comes before update_buttons,
    // which then takes button 9 out and checks the speed limits.
    for (int i : {9, 10, 11, 12, 13, 15, 16, 17, int{GVM_DEMO_VIEW} + int{GVM_VIEW_BUTTON_TRAFFIC},
                  int{GVM_DEMO_VIEW} + int{GVM_VIEW_BUTTON_POSITION_CODE}})
        enable(i, true);
    gvm_hmi_set_common_buttons_enabled(GVM_DEMO_COMMON, GVM_DEMO_EMPTY, 1);
    update_buttons(true, false);
    gvm_hmi_update_common_map_buttons(GVM_DEMO_COMMON);
    // In portrait the listed buttons give way while a junction panel is shown, and return with the
    // first frame without one.
    if (gvm_hmi_is_portrait()) {
        for (int i : {0, 1, 2, 3, int{GVM_MAP_BUTTON_ZOOM_IN}, int{GVM_MAP_BUTTON_ZOOM_OUT}}) enable(i, panel == 0);
        enable(GVM_DEMO_REPEAT, panel == 0);
    }
    // Before the buttons are drawn, so the focus shows in this frame and not in the next.
    focus_look();
    gvm_hmi_draw_map_bottom_bar();
    gvm_button_list l = list();
    gvm_hmi_draw_buttons(&l);
    gvm_hmi_draw_traffic_ticker(1, panel, photo, 1);
    if (browsing() && g.interactive == 1 && s->view_mode != GVM_VIEW_MODE_3D) {
        if (gvm_hmi_pois_at_cursor_count() > 0)
            gvm_hmi_draw_poi_balloon(*reinterpret_cast<const gvm_srch_result*>(gvm_hmi_balloon_poi()));
        else
            gvm_hmi_draw_road_name_box(s->map_centre_x, s->map_centre_y, gvm_hmi_screen_slot());
    }
    gvm_snd_announce_guidance();
    const char16_t* texts[1] = {location ? location : u""};
    gvm_snd_speak_map_text(entered, 1, texts);
    gvm_hmi_draw_guidance_panels(1, panel, photo);
    if (!browsing() && panel == 0 && photo == 0) gvm_hmi_draw_maneuver_panel(0);
    if (route_exists()) gvm_hmi_draw_remaining_box(1);
    gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
}

int32_t gvm_hmi_demo_drive_input(gvm_input_event* ev) {
    switch (ev->type) {
        case GVM_INPUT_KEY:
            // The volume bar gets a key first, and one it takes goes no further.
            if (gvm_hmi_volume_bar_key(ev)) return k_self;
            return key(ev);
        case GVM_INPUT_PEN_DOWN:
            return pen_down(ev);
        case GVM_INPUT_PEN_UP:
            return pen_up(ev);
        default:
            return k_self;
    }
}

int32_t gvm_hmi_demo_drive_button(int index) {
    const int32_t common = gvm_hmi_common_map_button_action(index, GVM_DEMO_COMMON, k_self);
    // -2 means that the number is not one of the common buttons; any other answer is the next
    // screen and is passed on.
    if (common != -2) return common;
    switch (index) {
        case GVM_DEMO_STOP:
            return stop();
        case GVM_DEMO_BROWSE:
            toggle_browse();
            return k_self;
        case GVM_DEMO_SLOWER:
            change_speed(false);
            return k_self;
        case GVM_DEMO_FASTER:
            change_speed(true);
            return k_self;
        case GVM_DEMO_PANEL:
            // The choice only flips here; the next frame moves the switch and shows or leaves out
            // the panel.
            g.panel_wanted = g.panel_wanted ? 0 : 1;
            enable(GVM_DEMO_VIEW, g.panel_wanted == 0);
            gvm_hmi_set_full_redraw(1);
            return k_self;
        case GVM_DEMO_REPEAT:
            gvm_hmi_repeat_prompt();
            return k_self;
        case GVM_DEMO_EMPTY:
        case GVM_DEMO_LEVEL:
        case GVM_DEMO_DECORATION:
            return k_self;
        default:
            break;
    }
    if (browsing()) {
        // Numbers that neither the common handler nor the switch has taken go to the pan loop
        // while browsing, with the balloon held back until it returns.
        g.interactive = 0;
        gvm_hmi_map_pan_loop(cursor_x(), cursor_y(), index, redraw);
        g.interactive = 1;
    }
    return k_self;
}
