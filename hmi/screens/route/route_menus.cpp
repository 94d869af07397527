// The route-mode choice 99999905 and the route options 836766.
#include "hmi/screens/route/route_menus.h"

#include <cstring>

#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/route/route_detail.h"
#include "hmi/screens/route/route_images.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_result.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/name_input.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Drives two button menus that lead to a new route, a deleted one or another screen. Each keeps
// its own state record, m for the route modes and o for the options, while the buttons come from
// one shared array that a layout call clears and refills. Input passes through the common
// button-screen handler to the menu's action function, which returns the screen to show next; its
// own number means stay. Mode choices wait in m until OK stores them, places a waiting point and
// plans. The options act directly on the settings, the route state and the recording track.
constexpr uint32_t k_blue_key = 0xFF0000;
constexpr uint32_t k_save_settings = 1, k_save_route = 4;
constexpr int32_t k_demo_drive_screen = 650500;
constexpr int32_t k_favourites_screen = 99999904;
constexpr int32_t k_track_list_caller_of_name_input = 836766;
constexpr int32_t k_effect_back = 6, k_effect_map = 3, k_effect_back_to_caller = 2;
constexpr int k_name_bytes = 40;
// Mark sets of the toolkit's marks.
constexpr int k_mode_mark_set = 2, k_ask_mark_set = 1;

// An image with handle 0 draws nothing. The source must be picked per handle, because layout
// bitmaps lie in memory and the others in the resource pack.
void draw_image(int offset, int x, int y, int slot) {
    const gvm_skin_image im = gvm_hmi_skin_image(offset);
    if (im.handle == 0) return;
    const int source = gvm_hmi_is_layout_bitmap(im.handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK;
    gvm_hmi_draw_bitmap(x, y, im.width, im.height, im.handle, k_blue_key, slot, source);
}

// A button with one image for every state.
void place_single(gvm_button* b, int x, int y, int image) {
    gvm_hmi_place_skin_button(b, x, y, image, false);
    const uint32_t h = gvm_hmi_skin_image(image).handle;
    gvm_hmi_set_button_images(b, h, h, h, h);
}

// A missing gvm_rp_state counts as no route, so callers need no null check of their own.
bool route_present() {
    const gvm_rp_state* st = gvm_rp_state_of(gvm_hmi_get_app_context());
    return st && gvm_rp_route_present(*st);
}

// Both users mark the route as not present beforehand, so guidance starts again without the old
// route.
void restart_guidance() {
    gvm_loc_reset_match_state();
    gvm_rg_restart(gvm_hmi_get_app_context());
}

// ---- the route-mode choice ----------------------------------------------

struct mode_state {
    // The first pointer stays null until a layout has run; input and draw test it and lay the
    // buttons out themselves in that case.
    gvm_button_list list{0, nullptr};
    int focus = GVM_MODE_BACK;
    int pressed = -1;
    int32_t caller = GVM_SCREEN_MAIN_MAP;
    int32_t param = 0;
    // Changed by the mode buttons and copied to the navigation state by OK. A value outside
    // GVM_ROUTE_MODES is kept and shows no mark.
    int16_t mode = 1;
    // With 1 a new via or avoid point opens this choice before planning; otherwise it goes
    // straight to planning. OK writes the value to the settings.
    uint16_t ask = 1;
    // The route result when its back button brought the choice up for a
    // recalculation: back returns to it, 0 otherwise.
    int32_t back_to = 0;
};
mode_state m;

// The handler's redraw hook takes no argument, while the draw function takes a record that it
// ignores.
void mode_draw_now() { gvm_hmi_route_mode_draw(nullptr); }

// The caller gets start and destination ready for a point of kind 0.
void prepare_by_caller() {
    // Runs from OK when no via or avoid point is waiting. Callers not named in the switch leave
    // start and destination as they are.
    switch (m.caller) {
        case GVM_SCREEN_MAIN_MAP:
            gvm_hmi_swap_start_and_destination();
            break;
        case 660300:
        case 670300:
        case 670100:
            gvm_hmi_list_preview_prepare_route();
            break;
        case 660400:
        case 661400:
        case 660800:
            gvm_hmi_result_preview_prepare_route();
            break;
        case GVM_SCREEN_POINT_MAP:
        case 770503:
            gvm_hmi_prepare_route_from_car();
            break;
        case GVM_FAVOURITES_CALLER:
        case k_favourites_screen:
            gvm_hmi_fav_place_set_route();
            break;
        case GVM_SCREEN_MANEUVER_MAP:
            // The caller is replaced before OK goes on, so mode_ok then switches to the main map
            // and plans for it instead of the maneuver map.
            m.caller = GVM_SCREEN_MAIN_MAP;
            gvm_hmi_set_destination_at_maneuver();
            break;
        default:
            break;
    }
}

// Writes the point that route_points.cpp left waiting when it opened the choice. Its position is
// the map centre at the moment of OK, not a stored copy, so the centre must not move while the
// choice is open.
void place_pending(gvm_settings& s, gvm_route_point_state& points) {
    const uint8_t kind = points.mode_pending;
    if (kind == GVM_PENDING_NONE) {
        prepare_by_caller();
        return;
    }
    gvm_route_point_slot& slot = kind == GVM_PENDING_VIA ? s.via[0] : s.avoid[0];
    // Clearing the slot first removes the old point's name and other fields before the new ones
    // are filled in.
    slot = {};
    slot.x = s.map_centre_x;
    slot.y = s.map_centre_y;
    gvm_hmi_point_to_name(slot.x, slot.y, slot.name);
    slot.set = GVM_SLOT_SET_POINT;
    if (kind == GVM_PENDING_VIA)
        s.via_count = 1;
    else
        s.avoid_count = 1;
    // Must be reset, or the next OK would place a point again instead of preparing the route by
    // caller.
    points.mode_pending = GVM_PENDING_NONE;
}

// Stores the choice, settles the route's points, then plans. Without settings nothing is changed
// and the choice stays open; without a navigation state the mode is not stored but planning still
// runs.
int32_t mode_ok() {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!s) return GVM_SCREEN_ROUTE_MODE;
    s->ask_route_mode = m.ask;
    if (nav) nav->route_option = static_cast<uint16_t>(m.mode);
    gvm_hmi_screens_save(k_save_settings);
    gvm_route_point_state& points = gvm_hmi_route_points();
    // A recalculation keeps the points it already has, so it skips placing and only uses up its
    // flag.
    if (points.recalculation == 0)
        place_pending(*s, points);
    else
        points.recalculation = 0;
    // Copied after the points are settled, since preparing by caller may change the start. The
    // exchange in the route options reads this copy back.
    points.start_copy = s->start;
    m.back_to = 0;
    // The caller is read only now because place_pending may have replaced it. It becomes the
    // current screen and is redrawn before planning begins, and the planner's return value decides
    // the next screen.
    gvm_hmi_goto_screen(GVM_SCREEN_ROUTE_MODE, m.caller);
    gvm_hmi_set_current_screen(m.caller);
    gvm_hmi_redraw_screen();
    return gvm_hmi_plan_route(m.caller, m.param);
}

// Leaves without writing m.mode or m.ask anywhere, so changes made in the choice are lost at the
// next enter. A recalculation that was asked for is called off and both the settings and the route
// are saved.
int32_t mode_back() {
    gvm_route_point_state& points = gvm_hmi_route_points();
    if (points.recalculation != 0) {
        points.recalculation = 0;
        gvm_hmi_screens_save(k_save_settings);
        gvm_hmi_screens_save(k_save_route);
    }
    // The target is taken before back_to is cleared; the other order would always return to the
    // caller.
    const int32_t target = m.back_to != 0 ? m.back_to : m.caller;
    m.back_to = 0;
    return gvm_hmi_goto_screen(GVM_SCREEN_ROUTE_MODE, target);
}

// ---- the route options --------------------------------------------------

struct options_state {
    gvm_button_list list{0, nullptr};
    int focus = GVM_OPTIONS_BACK;
    int pressed = -1;
    // 0 is accepted too and stands for the main map, see caller_or_map.
    int32_t caller = GVM_SCREEN_MAIN_MAP;
    int32_t param = 0;
    // A 0 or 1 copy of the recording track's flag, read again on enter and resume and changed by
    // the recording tile.
    uint8_t recording = 0;
};
options_state o;

// Indexed by the focused tile, so the order must follow the enum up to GVM_OPTIONS_EXCHANGE. The
// map and back buttons have no hint.
constexpr const char16_t* k_hints[GVM_OPTIONS_MAP] = {
    u"模拟实际导航",         u"取消当前路径,清除路径信息",     u"进入常用地点界面",
    u"记录当前行驶轨迹或停止记录轨迹", u"途经道路点,距离,总距离,总时间", u"出发地,目的地调换重新导航",
};

void options_draw_now() { gvm_hmi_route_options_draw(nullptr); }

// Turns a non-zero flag into 1, and a missing track into 0.
uint8_t recording_flag() {
    const gvm_gps_track* t = gvm_hmi_recording_track();
    return t && t->flag != 0 ? 1 : 0;
}

int32_t caller_or_map() { return o.caller == 0 ? GVM_SCREEN_MAIN_MAP : o.caller; }

void set_state(int i, uint8_t state) { gvm_hmi_button(i)->state = state; }
// Lifts only the disabled state. It runs at each draw, and setting normal without the test would
// wipe out a pressed or focused state.
void enable(int i) {
    if (gvm_hmi_button(i)->state == GVM_BUTTON_DISABLED) set_state(i, GVM_BUTTON_NORMAL);
}

// A tile's four images lie 8 apart and the tiles 32 apart, so recording, tile 3, starts at 15184 +
// 96 = 15280 and has its disabled image at 15304. While recording, only the normal image is
// exchanged, for the one at 15376.
void recording_images() {
    const int base = GVM_SKIN_OPTIONS_TILES + 32 * GVM_OPTIONS_RECORDING;
    const int normal = o.recording ? GVM_SKIN_OPTIONS_RECORDING : base;
    gvm_hmi_set_button_images(gvm_hmi_button(GVM_OPTIONS_RECORDING), gvm_hmi_skin_image(normal).handle,
                              gvm_hmi_skin_image(base + 8).handle, gvm_hmi_skin_image(base + 16).handle,
                              gvm_hmi_skin_image(base + 24).handle);
}

// Runs at layout and again at each draw, so the tiles follow a route that appears or goes away
// meanwhile.
void route_states() {
    const bool route = route_present();
    for (int i : {GVM_OPTIONS_DEMO, GVM_OPTIONS_DELETE, GVM_OPTIONS_DETAIL}) {
        if (!route)
            set_state(i, GVM_BUTTON_DISABLED);
        else
            enable(i);
    }
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // An exchange needs both ends set and no simulation running; a missing navigation state counts
    // as live.
    const bool can_exchange =
        s && s->start.set == 1 && s->dest.set == 1 && (!nav || nav->simulation == GVM_SIM_LIVE);
    if (can_exchange)
        enable(GVM_OPTIONS_EXCHANGE);
    else
        set_state(GVM_OPTIONS_EXCHANGE, GVM_BUTTON_DISABLED);
}

// The caller has already checked that a route is present. The order matters: the route is marked
// as gone before guidance restarts, and the save comes after the points are cleared, so the stored
// route is the empty one.
void delete_route() {
    // Draws the pressed face and waits for it first, so the user sees the press before the
    // deletion work starts.
    gvm_hmi_set_button_state(&o.list, GVM_OPTIONS_DELETE, GVM_BUTTON_PRESSED);
    gvm_hmi_draw_current_and_wait();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (gvm_rp_state* st = gvm_rp_state_of(ctx)) st->view.present = 0;
    restart_guidance();
    gvm_settings* s = gvm_hmi_get_settings();
    if (s) s->map_changed = 1;
    gvm_hmi_clear_via_avoid_points();
    if (s) {
        s->start.set = 0;
        s->dest.set = 0;
    }
    gvm_hmi_trip_clear_destination();
    gvm_hmi_screens_save(k_save_route);
    set_state(GVM_OPTIONS_DEMO, GVM_BUTTON_DISABLED);
    set_state(GVM_OPTIONS_DELETE, GVM_BUTTON_DISABLED);
}

// The first press starts an empty track, the second stops it. A stopped track that has points and
// is not yet saved goes to the keyboard for a name; otherwise both tracks are saved at once and
// the menu stays.
int32_t toggle_recording() {
    gvm_gps_track* t = gvm_hmi_recording_track();
    if (o.recording == 0) {
        o.recording = 1;
        if (t) {
            // Starting again drops the points of the earlier track by resetting the count.
            t->count = 0;
            t->flag = 1;
        }
        gvm_hmi_screens_save(GVM_SAVE_BOTH_TRACKS);
        recording_images();
        return GVM_SCREEN_ROUTE_OPTIONS;
    }
    o.recording = 0;
    if (t) t->flag = 0;
    if (t && t->count > 0 && gvm_gps_track_is_saved() == 0) {
        gvm_hmi_default_track_name();
        // The copy takes the size of the destination, so new_name must be at least as large as the
        // track's name field.
        std::memcpy(t->name, gvm_hmi_track_state().new_name, sizeof t->name);
        // The keyboard gets 836766, this menu's own number, as its caller.
        gvm_hmi_name_input_enter_from(k_track_list_caller_of_name_input, 0);
        gvm_hmi_name_input_set_text(t->name, k_name_bytes);
        return GVM_SCREEN_KEYBOARD;
    }
    gvm_hmi_screens_save(GVM_SAVE_BOTH_TRACKS);
    recording_images();
    return GVM_SCREEN_ROUTE_OPTIONS;
}

// Plans the way back. Without settings or an application context nothing is touched and the menu
// stays.
int32_t exchange_and_plan() {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!s || !ctx) return GVM_SCREEN_ROUTE_OPTIONS;
    gvm_route_point_state& points = gvm_hmi_route_points();
    // The start kept by mode_ok takes precedence over the one in the settings. With copy A, start
    // B and destination D, the new route runs from D to A and B is dropped.
    if (points.start_copy.set == 1) s->start = points.start_copy;
    std::swap(s->start, s->dest);
    // Used once: a further exchange then swaps what the settings hold, unless a new mode choice
    // stores a copy again.
    points.start_copy.set = 0;
    if (gvm_rp_state* st = gvm_rp_state_of(ctx)) {
        st->view.present = 0;
        st->start_on_car_link = 0;
    }
    restart_guidance();
    s->map_changed = 1;
    return gvm_hmi_plan_route(GVM_SCREEN_ROUTE_OPTIONS, 0);
}

}  // namespace

// ---- 99999905 ---------------------------------------------------------------

int gvm_hmi_route_mode_layout() {
    // Refills the shared button array from index 0, so it must run again whenever another screen
    // has used the array.
    gvm_hmi_clear_buttons();
    m.list = {GVM_MODE_BUTTONS, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().RouteModeLayout;
    // OK takes the dialogs' OK face (the layout's image there is the
    // follow-up dialog's No).
    constexpr int k_images[GVM_MODE_BUTTONS] = {10496, 10528, 10560, 16616, 10592, 16416,
                                                18440, 19240, 19240, 19240, 19240, 18472};
    for (int i = 0; i < GVM_MODE_BUTTONS; ++i) {
        gvm_button* b = gvm_hmi_button(i);
        // The ask-again button and the five marks look the same in each state; what is chosen is
        // shown by the marks set while drawing.
        if (i == GVM_MODE_ASK_AGAIN || i >= GVM_MODE_MARK) {
            place_single(b, L.button_x[i], L.button_y[i], k_images[i]);
        } else if (i == GVM_MODE_OK || i == GVM_MODE_BACK) {
            // The dialogs' answer faces run normal, pressed, focused, disabled.
            gvm_hmi_place_button(b, L.button_x[i], L.button_y[i], k_images[i]);
            gvm_hmi_set_button_group(b, k_images[i]);
            // Buttons placed this way get their enabled flag and state by hand here, unlike those
            // placed as skin buttons.
            b->enabled = 1;
            b->state = GVM_BUTTON_NORMAL;
        } else
            gvm_hmi_place_skin_button(b, L.button_x[i], L.button_y[i], k_images[i]);
    }
    return GVM_MODE_BUTTONS;
}

// Loads the stored choice afresh. Without settings it asks, and without a navigation state it
// takes mode 1, the recommended one.
void gvm_hmi_route_mode_enter() {
    gvm_hmi_route_mode_layout();
    m.focus = GVM_MODE_BACK;
    m.pressed = -1;
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    m.ask = s ? s->ask_route_mode : 1;
    m.mode = static_cast<int16_t>(nav ? nav->route_option : 1);
}

void gvm_hmi_route_mode_choice_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_ROUTE_MODE, caller, param);
    m.caller = caller;
    m.param = param;
    // A normal opening forgets an earlier return to the route result, so back leads to the caller
    // given here.
    m.back_to = 0;
    gvm_hmi_route_mode_enter();
}

void gvm_hmi_route_mode_resume(int32_t from) {
    // The route result's back asks again for the mode of the route it shows:
    // OK plans that route again for the route result's own caller, back
    // returns to the route result.  The choice's earlier caller may be stale
    // (a route planned by a sent command never asked for a mode).
    if (from == GVM_SCREEN_ROUTE_RESULT) {
        const gvm_route_result_view r = gvm_hmi_route_result_view();
        m.caller = r.caller;
        m.param = r.param;
        m.back_to = GVM_SCREEN_ROUTE_RESULT;
    }
    // The screen below is drawn first, as it may use the shared buttons; the layout then takes
    // them back. Focus, mode and ask value survive, unlike on enter.
    gvm_hmi_redraw_underlying_screen(GVM_SCREEN_ROUTE_MODE, m.back_to != 0 ? m.back_to : m.caller);
    gvm_hmi_route_mode_layout();
}

int32_t gvm_hmi_route_mode_action(int button) {
    // The mode buttons index GVM_ROUTE_MODES directly, so enum and table must keep the same order:
    // button 1 stores 8, button 3 stores 16. Nothing is saved until OK.
    if (button >= GVM_MODE_RECOMMENDED && button <= GVM_MODE_FEWEST_TOLLS) {
        m.mode = static_cast<int16_t>(GVM_ROUTE_MODES[button]);
        return GVM_SCREEN_ROUTE_MODE;
    }
    switch (button) {
        case GVM_MODE_ASK_AGAIN:
            // Any value other than 1 becomes 1, so an odd stored value is put right by the first
            // press.
            m.ask = m.ask != 1 ? 1 : 0;
            return GVM_SCREEN_ROUTE_MODE;
        case GVM_MODE_OK:
            return mode_ok();
        case GVM_MODE_BACK:
            return mode_back();
        default:
            return GVM_SCREEN_ROUTE_MODE;
    }
}

int32_t gvm_hmi_route_mode_input(gvm_input_event* ev) {
    if (!m.list.first) gvm_hmi_route_mode_layout();
    gvm_button_screen_choices c;
    c.first_entry = GVM_MODE_RECOMMENDED;
    c.back_button = GVM_MODE_BACK;
    c.key0_needs_enabled = true;
    // When opened from the demonstration screen the choice answers none of the common keys.
    c.common_keys = m.caller == k_demo_drive_screen ? GVM_COMMON_KEYS_NONE : gvm_hmi_key_set({14, 55, 56, 57, 58});
    c.redraw = mode_draw_now;
    return gvm_hmi_button_screen_input({GVM_SCREEN_ROUTE_MODE, &m.list, &m.focus, &m.pressed}, c,
                                       gvm_hmi_route_mode_action, ev);
}

void gvm_hmi_route_mode_draw(const gvm_screen*) {
    if (!m.list.first) gvm_hmi_route_mode_layout();
    const int slot = gvm_hmi_screen_slot();
    const auto& L = gvm_hmi_layout_set().RouteModeLayout;
    draw_image(10488, L.banner_x, L.banner_y, slot);
    // Marks are worked out from m.mode at each draw, so the action only has to change the number.
    for (int i = 0; i < 4; ++i)
        gvm_hmi_set_switch_mark(GVM_MODE_MARK + i, m.mode == GVM_ROUTE_MODES[i] ? 1 : 0, k_mode_mark_set);
    // The mark is the reverse of the stored value: it is set when the mode will no longer be asked
    // for.
    gvm_hmi_set_select_mark(GVM_MODE_ASK_MARK, m.ask == 0 ? 1 : 0, k_ask_mark_set);
    if (m.focus >= 0) gvm_hmi_set_focus(&m.list, m.focus, slot);
    gvm_hmi_draw_buttons(&m.list);
    gvm_hmi_present_frame(slot, 0);
}

gvm_route_mode_view gvm_hmi_route_mode_view() { return {m.caller, m.param, m.focus, m.mode, m.ask}; }

// ---- 836766 -----------------------------------------------------------------

int gvm_hmi_route_options_layout() {
    // Tile 0 takes layout place 1 and image 15184, tile 5 place 6 and image 15344. The recording
    // image and the enabled states are put on afterwards because they change buttons that must
    // already be placed.
    gvm_hmi_clear_buttons();
    o.list = {GVM_OPTIONS_BUTTONS, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().RouteOptionsLayout;
    // The six tiles stand at the layout's places 1 to 6.
    for (int i = GVM_OPTIONS_DEMO; i <= GVM_OPTIONS_EXCHANGE; ++i)
        gvm_hmi_place_skin_button(gvm_hmi_button(i), L.button_x[i + 1], L.button_y[i + 1],
                                  GVM_SKIN_OPTIONS_TILES + 32 * i);
    const auto& T = gvm_hmi_layout_set().CommonMenuButtonsLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_OPTIONS_MAP), T.map_x, T.map_y, GVM_SKIN_ROUTE_MAP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_OPTIONS_BACK), T.back_x, T.back_y, GVM_SKIN_ROUTE_BACK);
    recording_images();
    route_states();
    return GVM_OPTIONS_BUTTONS;
}

void gvm_hmi_route_options_enter() {
    // Read before the layout, which picks the recording tile's image from it.
    o.recording = recording_flag();
    gvm_hmi_route_options_layout();
    o.focus = GVM_OPTIONS_BACK;
    o.pressed = -1;
}

void gvm_hmi_route_options_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_ROUTE_OPTIONS, caller, param);
    o.caller = caller;
    o.param = param;
    gvm_hmi_route_options_enter();
}

// Keeps focus and caller, and ignores the screen it comes back from. The recording flag is read
// again because it may have changed while another screen was up.
void gvm_hmi_route_options_resume(int32_t) {
    o.recording = recording_flag();
    gvm_hmi_route_options_layout();
    o.pressed = -1;
}

int32_t gvm_hmi_route_options_action(int button) {
    constexpr int32_t self = GVM_SCREEN_ROUTE_OPTIONS;
    switch (button) {
        case GVM_OPTIONS_DEMO:
            // The route is checked again on the press, so a tile drawn earlier as enabled does
            // nothing once the route is gone.
            if (!route_present()) return self;
            gvm_hmi_demo_drive_enter_from(self, 0);
            return k_demo_drive_screen;
        case GVM_OPTIONS_DELETE:
            if (!route_present()) return self;
            delete_route();
            return gvm_hmi_return_to_map(self);
        case GVM_OPTIONS_FAVOURITES:
            gvm_3d_request_transition(k_effect_back);
            // Must be 0 before the places open, so that a choosing mode left by an earlier use
            // does not carry over.
            gvm_hmi_fav_places_choose_mode() = 0;
            gvm_hmi_fav_places_enter_from(self, 0);
            return k_favourites_screen;
        case GVM_OPTIONS_RECORDING:
            return toggle_recording();
        case GVM_OPTIONS_DETAIL:
            if (!route_present()) return self;
            gvm_3d_request_transition(k_effect_back);
            gvm_hmi_route_detail_enter_from(self, 0);
            return GVM_SCREEN_ROUTE_DETAIL;
        case GVM_OPTIONS_EXCHANGE:
            // Relies on the state that route_states set last, rather than testing the conditions
            // again.
            if (gvm_hmi_button(GVM_OPTIONS_EXCHANGE)->state == GVM_BUTTON_DISABLED) return self;
            return exchange_and_plan();
        case GVM_OPTIONS_MAP:
            gvm_3d_request_transition(k_effect_map);
            return gvm_hmi_return_to_map(self);
        case GVM_OPTIONS_BACK:
            gvm_3d_request_transition(k_effect_back_to_caller);
            return gvm_hmi_goto_screen(self, caller_or_map());
        default:
            return self;
    }
}

int32_t gvm_hmi_route_options_input(gvm_input_event* ev) {
    if (!o.list.first) gvm_hmi_route_options_layout();
    gvm_button_screen_choices c;
    c.first_entry = GVM_OPTIONS_MAP;
    // The handler's back button is the map button here, so that path returns to the map and not to
    // the caller.
    c.back_button = GVM_OPTIONS_MAP;
    c.key0_needs_enabled = true;
    c.common_keys = GVM_COMMON_KEYS_SETTINGS;
    c.redraw = options_draw_now;
    // Key 0 on a disabled button stops here and never reaches the common handler.
    if (ev && ev->type == GVM_INPUT_KEY && ev->key == 0 && o.focus >= 0 && o.focus < GVM_OPTIONS_BUTTONS &&
        gvm_hmi_button(o.focus)->state == GVM_BUTTON_DISABLED)
        return GVM_SCREEN_ROUTE_OPTIONS;
    return gvm_hmi_button_screen_input({GVM_SCREEN_ROUTE_OPTIONS, &o.list, &o.focus, &o.pressed}, c,
                                       gvm_hmi_route_options_action, ev);
}

void gvm_hmi_route_options_draw(const gvm_screen*) {
    if (!o.list.first) gvm_hmi_route_options_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_OPTIONS_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    // Images and states are refreshed before the focus test and the drawing, which both depend on
    // them.
    recording_images();
    route_states();
    if (o.focus >= 0 && gvm_hmi_button(o.focus)->state != GVM_BUTTON_DISABLED) gvm_hmi_set_focus(&o.list, o.focus, slot);
    gvm_hmi_draw_buttons(&o.list);
    // The bound keeps the map and back buttons from reading past the end of k_hints.
    if (o.focus >= 0 && o.focus < GVM_OPTIONS_MAP) gvm_hmi_draw_bottom_hint(k_hints[o.focus]);
    gvm_hmi_present_frame(slot, 0);
}

gvm_route_options_view gvm_hmi_route_options_view() { return {o.caller, o.param, o.focus, o.recording}; }
