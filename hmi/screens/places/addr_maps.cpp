// The address book's two map screens: the entry map 770503 (the chosen
// entry on the map with its label and the point actions: navigate, set as
// start, save, via and avoid point, nearby search, route options) and the
// move-point map 680004 (the record being edited; the map cursor, panned by
// hand, becomes its position on "use this position").  Both carry the
// common map buttons and the view buttons, a tool bar that folds away, the
// pen and key pans and the POI balloon at the cursor.
#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Screen ids, returned by the handlers below as the next screen; a handler that returns its own
// screen's id stays where it is.
constexpr int32_t k_route_options = 836766, k_nearby_search = 770642, k_route_mode = 99999905;
constexpr int32_t k_poi_list = 800000, k_poi_detail = 800009;
constexpr int k_perspective = 2;
// The tool bar's keys: the name search slot (drawn, out of reach), nearby
// search, route options; the fold key's two faces; the back key.
constexpr int k_search_group = 11504, k_nearby_group = 11536;
constexpr int k_fold_hide = 11280, k_fold_show = 11288;
constexpr int k_main_map_group = 6936, k_use_here_group = 6840, k_back_image = 11752;
// The point actions of 770503 (PointMapLayout's buttons 15 to 19).
constexpr int k_action_groups[5] = {6744, 6776, 6808, 25248, 25280};

// One of the two screens: its id, block starts, the indices of its tool-bar
// keys, its fold key and back key, and what it keeps between visits.
struct map_screen {
    // Also the switch between the two screens: the shared functions compare it with
    // GVM_SCREEN_ADDR_POINT_MAP to choose a branch.
    int32_t id;
    int common;        // the common block's start
    int view;          // the view block's start
    int bar_first;     // the tool-bar keys shown with the bar: bar_first..bar_last
    int bar_last;
    int fold;
    int back;
    int first_focus;   // key 0 with no focus
    // Where the back key leads. The enter_from functions set it and a resume leaves it alone, so a
    // trip to another screen does not change the way back.
    int32_t caller = 0;
    int32_t param = 0;
    // Index into the shared button table, -1 for none. The keys move it, and a pen press puts it
    // on the button pressed until the pen lifts.
    int focus = -1;
    // Kept over leaving and coming back, as enter() does not touch it;
    // gvm_hmi_reset_places_screens unfolds the bar again.
    int shown = 1;        // the tool bar
    int interactive = 1;  // 0 while a pan loop runs
    // Length of the button list, as returned by the view block's layout. It is 0 until the first
    // layout, so a layout has to run before input or drawing can find a button.
    int count = 0;
    bool lookup = false;  // the POIs at the cursor are looked up at the next drawing
};
// Here the bar's range starts at the search slot and the main map key stands outside it; on the
// move-point map the range starts at the main map key, which therefore folds away with the bar.
map_screen g_entry{GVM_SCREEN_ADDR_POINT_MAP, 0, GVM_ADDR_MAP_VIEW, GVM_ADDR_MAP_TOOL_BAR,
                   GVM_ADDR_MAP_ROUTE_OPTIONS, GVM_ADDR_MAP_TOGGLE, GVM_ADDR_MAP_BACK, 0};
map_screen g_move{GVM_SCREEN_POINT_EDIT_MAP, GVM_EDIT_MAP_COMMON, GVM_EDIT_MAP_VIEW, GVM_EDIT_MAP_MAIN_MAP,
                  GVM_EDIT_MAP_ROUTE_OPTIONS, GVM_EDIT_MAP_TOGGLE, GVM_EDIT_MAP_BACK, GVM_EDIT_MAP_NEARBY};

// The pointer is not checked, so the index must be one that the button table holds.
gvm_button& button(int i) { return *gvm_hmi_button(i); }
// The list points at the shared table from button 0 and copies nothing: a state set through
// button() shows up in a list made earlier. Both screens use the same table, so it holds whichever
// layout ran last.
gvm_button_list list_of(const map_screen& m) { return {static_cast<int16_t>(m.count), gvm_hmi_button(0)}; }

gvm_settings* settings() { return gvm_hmi_get_settings(); }
// A pointer into the settings, so that the pan loop can move the cursor in place. Both cursor
// functions depend on the settings alone and are null together, which is why callers test just
// this one.
int32_t* cursor_x() { return settings() ? &settings()->map_centre_x : nullptr; }
int32_t* cursor_y() { return settings() ? &settings()->map_centre_y : nullptr; }
bool perspective() { return settings() && settings()->view_mode == k_perspective; }

// Leaves the key enabled and in the normal state; a key meant to be out of reach must be disabled
// after this call, not before.
void place_group(int index, int x, int y, int group) {
    gvm_button* b = gvm_hmi_button(index);
    gvm_hmi_place_button(b, x, y, group);
    gvm_hmi_set_button_group(b, group);
    b->enabled = 1;
    b->state = GVM_BUTTON_NORMAL;
}

// For a key with a single picture: the same handle goes in for the four button images, so they do
// not differ from state to state.
void place_image(int index, int x, int y, int image) {
    gvm_button* b = gvm_hmi_button(index);
    gvm_hmi_place_button(b, x, y, image);
    const uint32_t h = gvm_hmi_skin_image(image).handle;
    gvm_hmi_set_button_group_images(b, h, h, h, h);
    b->enabled = 1;
    b->state = GVM_BUTTON_NORMAL;
}

// The fold key: its hide face while the bar is shown, its show face while
// hidden; on an upright display it stands lower while the bar is hidden, by
// the tool bar's height at most and never past the bottom edge (where the
// table sets it beside the tool bar at the bottom it stays).
void place_fold(const map_screen& m, int x, int y) {
    // The key is placed afresh at the table's position before it is lowered, so folding again and
    // again does not add up the drops.
    gvm_button& b = button(m.fold);
    const int face = m.shown ? k_fold_hide : k_fold_show;
    place_image(m.fold, x, y, face);
    if (gvm_hmi_is_portrait() && !m.shown) {
        // Pixel rows left below the key. With a height of 800, a bottom of 700 and a bar 60 high,
        // room is 99 and the key drops 60; with a bottom of 799, room is 0 and it stays. The outer
        // max turns a negative room into no drop.
        const int room = gvm_hmi_layout_set().DisplayLayout.height - 1 - b.bottom;
        const int bar = gvm_hmi_skin_image(GVM_SKIN_TOOL_BAR_GROUPS).height;
        const int16_t drop = static_cast<int16_t>(std::max(0, std::min(bar, room)));
        b.top = static_cast<int16_t>(b.top + drop);
        b.bottom = static_cast<int16_t>(b.bottom + drop);
    }
}

// Sets the enabled flags from the two switches, shown and interactive, in passes where a later one
// overrides an earlier one; the order matters. It runs at each drawing, so a flag set by hand on
// one of these keys lasts until the next frame. States are left alone.
void apply_tool_bar(map_screen& m) {
    const uint8_t f = static_cast<uint8_t>(m.interactive);
    if (m.id == GVM_SCREEN_ADDR_POINT_MAP) {
        for (int i = 0; i < m.count; ++i) button(i).enabled = f;
    } else {
        button(GVM_EDIT_MAP_BACK).enabled = f;
        gvm_hmi_enable_common_map_buttons(m.common, f);
    }
    // The bar's own keys follow the fold alone, so this pass overrides the one above and they stay
    // enabled while a pan loop runs.
    const uint8_t on = m.shown ? 1 : 0;
    for (int i = m.bar_first; i <= m.bar_last; ++i) button(i).enabled = on;
    if (m.id == GVM_SCREEN_ADDR_POINT_MAP) {
        for (int i : {GVM_ADDR_MAP_NAVIGATE, GVM_ADDR_MAP_START, GVM_ADDR_MAP_SAVE})
            button(i).enabled = static_cast<uint8_t>(on && f);
    } else {
        // The action key needs both: an unfolded bar and no pan loop running.
        button(GVM_EDIT_MAP_USE).enabled = static_cast<uint8_t>(on && f);
    }
    gvm_hmi_tool_bar_hidden() = m.shown ? 0 : 1;
    // Set after the passes above, which may have cleared it: without the fold key a hidden bar
    // could not be brought back.
    button(m.fold).enabled = 1;
    // Comes last because the blanket pass has already written these two keys; the call gets 1 just
    // when the bar is shown and no pan loop runs.
    if (m.id == GVM_SCREEN_ADDR_POINT_MAP)
        gvm_hmi_update_via_avoid_buttons(gvm_hmi_button(0), GVM_ADDR_MAP_VIA, GVM_ADDR_MAP_AVOID,
                                         m.shown && f ? 1 : 0);
}

// A key or the pad moved the map cursor: the POIs under it.
void find_pois() {
    // In the perspective view nothing is looked up, and draw_balloon_or_road draws nothing there
    // either.
    if (!perspective() && cursor_x()) gvm_hmi_find_pois_at_point(*cursor_x(), *cursor_y());
}

// Opened or come back to: what another screen found is forgotten, and the
// POIs at the cursor are looked up when this screen first draws, once it is
// the current map screen (the search radius is the current map view's).
void look_up_when_drawn(map_screen& m) {
    gvm_hmi_clear_pois_at_cursor();
    m.lookup = true;
}

void pending_lookup(map_screen& m) {
    // The request stays pending until this is the current screen. It is cleared before the search,
    // so later frames do not repeat it.
    if (!m.lookup || gvm_hmi_get_current_screen() != m.id) return;
    m.lookup = false;
    find_pois();
}

void draw_balloon_or_road(const map_screen& m, int slot) {
    // Frames drawn from inside a pan loop get neither balloon nor road name, since the POIs found
    // belong to the place the cursor has left.
    if (m.interactive != 1 || perspective() || !cursor_x()) return;
    if (gvm_hmi_pois_at_cursor_count() < 1) {
        gvm_hmi_draw_road_name_box(*cursor_x(), *cursor_y(), slot);
        return;
    }
    // The balloon is drawn from a local copy, taken just after the count has shown that there is
    // at least one POI.
    gvm_srch_result poi{};
    std::memcpy(&poi, gvm_hmi_balloon_poi(), sizeof poi);
    gvm_hmi_draw_poi_balloon(poi);
}

// Argument-free wrappers in the form the key and pan handlers take as a redraw callback. The draw
// functions ignore their screen argument, so null will do.
void redraw_entry() { gvm_hmi_addr_point_map_draw(nullptr); }
void redraw_move() { gvm_hmi_point_edit_map_draw(nullptr); }

void focus_look(map_screen& m) {
    if (m.focus < 0) return;
    gvm_button_list l = list_of(m);
    gvm_hmi_set_focus(&l, m.focus, gvm_hmi_screen_slot());
}

// ---- 770503's point actions ----------------------------------------------

int32_t navigate() {
    // The question comes before anything is changed: on this path the start point stays as it was.
    if (settings() && settings()->ask_route_mode == 1) {
        gvm_hmi_route_mode_choice_enter_from(GVM_SCREEN_ADDR_POINT_MAP, 0);
        return k_route_mode;
    }
    // From the car to the destination already set: the entry is not made
    // the destination.
    gvm_settings* s = settings();
    // Without a car position or a set destination the start is left alone, and the planner is
    // still called and decides the next screen.
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (s && ctx && ctx->car && s->dest.set != 0) {
        // Cleared first so that no field of the former start survives beside the new position and
        // name.
        s->start = {};
        s->start.x = ctx->car->x;
        s->start.y = ctx->car->y;
        s->start.set = 1;
        gvm_hmi_point_to_name(s->start.x, s->start.y, s->start.name);
    }
    return gvm_hmi_plan_route(GVM_SCREEN_ADDR_POINT_MAP, 0);
}

// Makes the map cursor the start and moves the car there too. The old route's view, the position
// matching, the guidance and the via and avoid points are reset first, as they belong to the
// former start. All this is done before the question about recalculating is put. Without settings
// or context nothing changes.
int32_t set_as_start() {
    gvm_settings* s = settings();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!s || !ctx) return GVM_SCREEN_ADDR_POINT_MAP;
    if (gvm_rp_state* st = gvm_rp_state_of(ctx)) st->view.present = 0;
    gvm_loc_reset_match_state();
    gvm_rg_restart(ctx);
    s->map_changed = 1;
    gvm_hmi_clear_via_avoid_points();
    s->start = {};
    s->start.set = 1;
    s->start.x = s->map_centre_x;
    s->start.y = s->map_centre_y;
    if (ctx->car) {
        ctx->car->x = s->map_centre_x;
        ctx->car->y = s->map_centre_y;
    }
    gvm_hmi_point_to_name(s->start.x, s->start.y, s->start.name);
    return gvm_hmi_ask_recalculate_route();
}

// What gets saved is the point under the cursor, which may have been panned away from the entry.
// The edited record is filled before the edit screen is entered, so that screen opens on the new
// point.
int32_t save_point() {
    if (!cursor_x()) return GVM_SCREEN_ADDR_POINT_MAP;
    gvm_hmi_fill_edited_point(*cursor_x(), *cursor_y(), nullptr, false);
    gvm_hmi_addr_map_changed();
    gvm_hmi_point_edit_enter_from(GVM_SCREEN_ADDR_POINT_MAP, 0);
    return GVM_SCREEN_POINT_EDIT;
}

int32_t entry_action(int index) {
    map_screen& m = g_entry;
    const int32_t common = gvm_hmi_common_map_button_action(index, m.common, m.id);
    // -2 means that the button is not one of the common map buttons; another value is already the
    // next screen.
    if (common != -2) return common;
    switch (index) {
        case GVM_ADDR_MAP_MAIN_MAP:
            return gvm_hmi_return_to_map(m.id);
        case GVM_ADDR_MAP_NEARBY:
            gvm_hmi_nearby_search_enter_from(m.id, 1);
            return k_nearby_search;
        case GVM_ADDR_MAP_ROUTE_OPTIONS:
            gvm_hmi_route_options_enter_from(m.id, 0);
            return k_route_options;
        case GVM_ADDR_MAP_TOGGLE:
            // Folding changes the fold key's face and, on an upright display, its place, so the
            // keys are laid out again with the new value of shown. Focus is kept.
            gvm_hmi_set_full_redraw(1);
            m.shown = !m.shown;
            gvm_hmi_addr_point_map_layout();
            return m.id;
        case GVM_ADDR_MAP_BACK:
            return gvm_hmi_goto_screen(m.id, m.caller);
        case GVM_ADDR_MAP_NAVIGATE:
            return navigate();
        case GVM_ADDR_MAP_START:
            return set_as_start();
        case GVM_ADDR_MAP_SAVE:
            return save_point();
        case GVM_ADDR_MAP_VIA:
            return gvm_hmi_set_via_point(m.id, 0);
        case GVM_ADDR_MAP_AVOID:
            return gvm_hmi_set_avoid_point(m.id, 0);
        default:
            // Buttons with no action here, such as the search slot, leave the screen as it is.
            return m.id;
    }
}

// Nearby search and route options have no case here: on this screen they are drawn but disabled,
// and would fall through to the default.
int32_t move_action(int index) {
    map_screen& m = g_move;
    const int32_t common = gvm_hmi_common_map_button_action(index, m.common, m.id);
    if (common != -2) return common;
    switch (index) {
        case GVM_EDIT_MAP_MAIN_MAP:
            return gvm_hmi_return_to_map(m.id);
        case GVM_EDIT_MAP_TOGGLE:
            gvm_hmi_set_full_redraw(1);
            m.shown = !m.shown;
            gvm_hmi_point_edit_map_layout();
            return m.id;
        case GVM_EDIT_MAP_USE:
            // Just the position is written; name and other fields of the edited record keep their
            // values. The back key returns to the same caller without this step, so a panned
            // cursor is then dropped.
            if (cursor_x()) {
                gvm_hmi_addr_state().edited.x = *cursor_x();
                gvm_hmi_addr_state().edited.y = *cursor_y();
            }
            return gvm_hmi_goto_screen(m.id, m.caller);
        case GVM_EDIT_MAP_BACK:
            return gvm_hmi_goto_screen(m.id, m.caller);
        default:
            return m.id;
    }
}

int32_t act(map_screen& m, int index) {
    return m.id == GVM_SCREEN_ADDR_POINT_MAP ? entry_action(index) : move_action(index);
}

// Two separate marks must both allow it: apply_tool_bar sets the enabled flag, the layouts and
// drawings set the disabled state. The search slot, for one, has enabled 1 while the bar is shown
// and is still refused for its state.
bool usable(int index) {
    const gvm_button& b = button(index);
    return b.enabled != 0 && b.state != GVM_BUTTON_DISABLED;
}

// ---- input ------------------------------------------------------------------

bool passes_common_key(const map_screen& m, int key) {
    // Keys handed on whether or not a button has focus. 10 and 14 are handed on from 680004 alone;
    // on 770503 they do nothing.
    if (key >= 54 && key <= 59) return true;
    if (key == 11 || key == 12 || key == 16 || key == 17) return true;
    return m.id == GVM_SCREEN_POINT_EDIT_MAP && (key == 10 || key == 14);
}

// Key 0 presses, key 1 goes back, and 2 to 9 are directions that move the focus if there is one
// and otherwise go to the common handler to pan the map.
int32_t key(map_screen& m, gvm_input_event* ev) {
    gvm_button_list l = list_of(m);
    const int k = ev->key;
    if (k == 0) {
        // The first press just brings up the focus and the second one acts: on 770503 focus goes
        // from -1 to 0 and nothing is carried out yet.
        if (m.focus < 0) {
            m.focus = m.first_focus;
            if (usable(m.focus)) focus_look(m);
            return m.id;
        }
        if (!usable(m.focus)) return m.id;
        gvm_hmi_press_button_redraw(m.focus, &l);
        const int32_t next = act(m, m.focus);
        // The look is restored just when the screen stays. After a change the shared button table
        // may already hold the next screen's keys.
        if (next == m.id) focus_look(m);
        return next;
    }
    if (k == 1) {
        gvm_hmi_map_bars().zoom_shown = 0;
        // Backs out in two steps: with a focus the key drops it, and without one it acts as the
        // back button.
        if (m.focus < 0) return act(m, m.back);
        m.focus = -1;
        return m.id;
    }
    if (k >= 2 && k <= 9) {
        if (m.focus >= 0) {
            const int found = gvm_hmi_next_focus(m.focus, gvm_hmi_key_to_direction(k), &l);
            // A negative result means there is no key that way; the focus then stays where it was.
            if (found >= 0) m.focus = found;
            button(m.focus).state = GVM_BUTTON_FOCUSED;
            gvm_hmi_check_zoom_bar_button(m.common, m.focus);
            return m.id;
        }
        // Frames drawn by the callback while the handler runs must see 0 here, which disables the
        // action keys and holds back the balloon. It is set back before the POIs are looked up at
        // the cursor's new place.
        m.interactive = 0;
        const int32_t next = gvm_hmi_handle_common_key(m.id, 0, k, m.id == GVM_SCREEN_ADDR_POINT_MAP ? redraw_entry
                                                                                                   : redraw_move);
        m.interactive = 1;
        find_pois();
        return next;
    }
    if (passes_common_key(m, k))
        return gvm_hmi_handle_common_key(m.id, 0, k, m.id == GVM_SCREEN_ADDR_POINT_MAP ? redraw_entry : redraw_move);
    return m.id;
}

// A press on a button is just remembered as the focus and shown as pressed; the action waits for
// pen_up. A press on an unusable button does nothing, and does not start a pan either, since
// panning needs a miss on the whole list.
int32_t pen_down(map_screen& m, gvm_input_event* ev) {
    gvm_button_list l = list_of(m);
    const int index = gvm_hmi_hit_test_buttons(&l, ev);
    if (index >= 0 && usable(index)) {
        m.focus = index;
        gvm_hmi_press_button(index, &l);
        return m.id;
    }
    if (index < 0 && gvm_hmi_is_bare_map_point(ev->x, ev->y) && cursor_x()) {
        m.focus = -1;
        m.interactive = 0;
        // Tested before the pan, while the pen's coordinates still match the map as drawn.
        gvm_hmi_hit_test_user_points(ev->x, ev->y);
        // Gets the cursor's own addresses, so the settings hold the new position while the
        // callback draws and once the loop has returned.
        gvm_hmi_map_press_pan_loop(ev, cursor_x(), cursor_y(),
                                   m.id == GVM_SCREEN_ADDR_POINT_MAP ? redraw_entry : redraw_move);
        m.interactive = 1;
        find_pois();
    }
    return m.id;
}

int32_t pen_up(map_screen& m, gvm_input_event* ev) {
    // The balloon is tested ahead of the buttons, so a pen lifted on it opens the POI even if a
    // button has the focus.
    if (gvm_hmi_hit_poi_balloon(ev->x, ev->y)) {
        const int32_t screen = gvm_hmi_pois_at_cursor_count() > 1 ? k_poi_list : k_poi_detail;
        if (screen == k_poi_list)
            gvm_hmi_point_poi_list_enter_from(m.id, 0);
        else
            gvm_hmi_poi_detail_enter_from(m.id, 0);
        return screen;
    }
    // No button was pressed, as after a pan: there is nothing to release.
    if (m.focus < 0) return m.id;
    gvm_button_list l = list_of(m);
    const int index = gvm_hmi_hit_test_buttons(&l, ev);
    // Sliding off a button cancels it: pen down on button 3 and up on button 5 carries out
    // neither, and button 3 keeps the focus.
    if (index != m.focus || !usable(index)) {
        focus_look(m);
        return m.id;
    }
    const int32_t next = act(m, index);
    if (next == m.id) focus_look(m);
    return next;
}

int32_t input(map_screen& m, gvm_input_event* ev) {
    if (!ev) return m.id;
    switch (ev->type) {
        case GVM_INPUT_KEY:
            // The volume bar gets the key first; one that it takes does not reach the screen.
            if (gvm_hmi_volume_bar_key(ev)) return m.id;
            return key(m, ev);
        case GVM_INPUT_PEN_DOWN:
            return pen_down(m, ev);
        case GVM_INPUT_PEN_UP:
            return pen_up(m, ev);
        default:
            return m.id;
    }
}

// Shared by opening and resuming: drops the focus and ends a pan state left over. The fold, the
// caller and the parameter are kept on purpose.
void enter(map_screen& m) {
    m.focus = -1;
    m.interactive = 1;
}

}  // namespace

// ---- 770503 ---------------------------------------------------------------------

int gvm_hmi_addr_point_map_layout() {
    map_screen& m = g_entry;
    // The table is shared, so the keys of the screen before are cleared out first.
    gvm_hmi_clear_buttons();
    gvm_hmi_layout_common_map_buttons(m.id, m.common);
    const auto& A = gvm_hmi_layout_set().AddrPointMapLayout;
    const auto& P = gvm_hmi_layout_set().PointMapLayout;
    place_group(GVM_ADDR_MAP_TOOL_BAR, A.search_x, A.search_y, k_search_group);
    // Has to follow place_group, which sets the state to normal.
    button(GVM_ADDR_MAP_TOOL_BAR).state = GVM_BUTTON_DISABLED;
    place_group(GVM_ADDR_MAP_MAIN_MAP, A.main_map_x, A.main_map_y, k_main_map_group);
    place_group(GVM_ADDR_MAP_NEARBY, A.nearby_x, A.nearby_y, k_nearby_group);
    place_group(GVM_ADDR_MAP_ROUTE_OPTIONS, A.route_options_x, A.route_options_y, GVM_SKIN_ROUTE_OPTIONS_GROUP);
    place_fold(m, A.toggle_x, A.toggle_y);
    place_image(GVM_ADDR_MAP_BACK, A.back_x, A.back_y, k_back_image);
    // The position table is indexed by the button's own number, the image groups from 0: the
    // navigate key takes group 6744, the next one 6776. The action keys must stay consecutive and
    // in the order of k_action_groups.
    for (int i = GVM_ADDR_MAP_NAVIGATE; i <= GVM_ADDR_MAP_AVOID; ++i)
        place_group(i, P.button_x[i], P.button_y[i], k_action_groups[i - GVM_ADDR_MAP_NAVIGATE]);
    m.count = gvm_hmi_layout_view_buttons(m.view);
    gvm_hmi_set_view_control_button_indices(GVM_ADDR_MAP_ROUTE_OPTIONS, GVM_ADDR_MAP_TOGGLE);
    return m.count;
}

// Selects the address book's chosen entry, whose label the drawing then shows.
void gvm_hmi_addr_point_map_enter() {
    gvm_hmi_addr_point_map_layout();
    enter(g_entry);
    gvm_hmi_set_selected_user_point(gvm_hmi_addr_state().selected_entry);
}

void gvm_hmi_addr_point_map_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_ADDR_POINT_MAP, caller, param);
    g_entry.caller = caller;
    g_entry.param = param;
    gvm_hmi_addr_point_map_enter();
    // The map has to stay on the cursor, not on the car, or the point looked at would slip away.
    gvm_hmi_map_follows_car_flag() = 0;
    look_up_when_drawn(g_entry);
}

// Unlike opening, this keeps the caller and does not select the entry again. The argument is not
// used.
void gvm_hmi_addr_point_map_resume(int32_t) {
    gvm_hmi_addr_point_map_layout();
    enter(g_entry);
    gvm_hmi_map_follows_car_flag() = 0;
    look_up_when_drawn(g_entry);
}

int32_t gvm_hmi_addr_point_map_input(gvm_input_event* ev) { return input(g_entry, ev); }

void gvm_hmi_addr_point_map_draw(const gvm_screen*) {
    map_screen& m = g_entry;
    // Without settings there is no cursor to centre the map on, so the frame is skipped.
    if (!cursor_x()) return;
    gvm_button_list l = list_of(m);
    if (m.focus < 0)
        gvm_hmi_reset_button_states(&l);
    else
        focus_look(m);
    // The map comes first: it lies beneath the rest, and the pending lookup that follows depends
    // on the current view.
    gvm_hmi_map_refresh(*cursor_x(), *cursor_y(), 0, 0);
    pending_lookup(m);
    if (m.shown) gvm_hmi_draw_map_bottom_bar();
    // Before the buttons are drawn, so that this frame already shows the flags for the present
    // fold and pan state.
    apply_tool_bar(m);
    // Repeated at each frame because resetting the states or setting the focus above may have
    // changed it.
    button(GVM_ADDR_MAP_TOOL_BAR).state = GVM_BUTTON_DISABLED;
    gvm_hmi_update_common_map_buttons(m.common);
    gvm_hmi_draw_selected_user_point_label();
    gvm_hmi_draw_buttons(&l);
    gvm_hmi_draw_guidance_panels(1, 0, 0);
    gvm_hmi_draw_traffic_ticker(1, 0, 0, 1);
    draw_balloon_or_road(m, gvm_hmi_screen_slot());
    gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
}

// ---- 680004 ---------------------------------------------------------------------

int gvm_hmi_point_edit_map_layout() {
    map_screen& m = g_move;
    gvm_hmi_clear_buttons();
    const auto& E = gvm_hmi_layout_set().PointEditMapLayout;
    place_group(GVM_EDIT_MAP_MAIN_MAP, E.main_map_x, E.main_map_y, k_main_map_group);
    place_group(GVM_EDIT_MAP_TOOL_BAR, E.search_x, E.search_y, k_search_group);
    place_group(GVM_EDIT_MAP_NEARBY, E.nearby_x, E.nearby_y, k_nearby_group);
    place_group(GVM_EDIT_MAP_ROUTE_OPTIONS, E.route_options_x, E.route_options_y, GVM_SKIN_ROUTE_OPTIONS_GROUP);
    // Disabled after placing, as place_group leaves keys normal: they complete the look of the bar
    // but cannot be pressed.
    for (int i : {GVM_EDIT_MAP_TOOL_BAR, GVM_EDIT_MAP_NEARBY, GVM_EDIT_MAP_ROUTE_OPTIONS})
        button(i).state = GVM_BUTTON_DISABLED;
    place_fold(m, E.toggle_x, E.toggle_y);
    place_group(GVM_EDIT_MAP_USE, E.set_here_x, E.set_here_y, k_use_here_group);
    place_image(GVM_EDIT_MAP_BACK, E.back_x, E.back_y, k_back_image);
    gvm_hmi_layout_common_map_buttons(m.id, m.common);
    // The view block is laid out last, and its return value becomes the length of the list for
    // drawing, hit tests and focus.
    m.count = gvm_hmi_layout_view_buttons(m.view);
    return m.count;
}

void gvm_hmi_point_edit_map_enter() {
    gvm_hmi_point_edit_map_layout();
    enter(g_move);
}

void gvm_hmi_point_edit_map_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_POINT_EDIT_MAP, caller, param);
    gvm_hmi_point_edit_map_enter();
    g_move.caller = caller;
    g_move.param = param;
    // -1 clears the selection, so that an entry chosen earlier is not marked while another point
    // is being placed.
    gvm_hmi_set_selected_user_point(-1);
    gvm_hmi_map_follows_car_flag() = 0;
    look_up_when_drawn(g_move);
}

// The edited record and the caller are untouched, so the use and back keys still return to the
// screen that opened the map.
void gvm_hmi_point_edit_map_resume(int32_t) {
    gvm_hmi_point_edit_map_layout();
    enter(g_move);
    gvm_hmi_map_follows_car_flag() = 0;
    look_up_when_drawn(g_move);
}

int32_t gvm_hmi_point_edit_map_input(gvm_input_event* ev) { return input(g_move, ev); }

void gvm_hmi_point_edit_map_draw(const gvm_screen*) {
    map_screen& m = g_move;
    if (!cursor_x()) return;
    gvm_button_list l = list_of(m);
    if (m.focus < 0) gvm_hmi_reset_button_states(&l);
    gvm_hmi_map_refresh(*cursor_x(), *cursor_y(), 0, 0);
    pending_lookup(m);
    focus_look(m);
    gvm_hmi_update_common_map_buttons(m.common);
    apply_tool_bar(m);
    // After the focus look and the flags, so these three stay disabled even if the focus stands on
    // one of them, as it does after the first press of key 0.
    for (int i : {GVM_EDIT_MAP_TOOL_BAR, GVM_EDIT_MAP_NEARBY, GVM_EDIT_MAP_ROUTE_OPTIONS})
        button(i).state = GVM_BUTTON_DISABLED;
    if (m.shown) gvm_hmi_draw_map_bottom_bar();
    gvm_hmi_draw_selected_user_point_label();
    gvm_hmi_draw_buttons(&l);
    draw_balloon_or_road(m, gvm_hmi_screen_slot());
    gvm_hmi_draw_guidance_panels(1, 0, 0);
    gvm_hmi_draw_traffic_ticker(1, 0, 0, 1);
    gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
}

// Puts both screens back to their starting values. Ids, indices and the button count stay, as the
// next layout sets the count anew.
void gvm_hmi_reset_places_screens() {
    gvm_hmi_reset_address_book_state();
    for (map_screen* m : {&g_entry, &g_move}) {
        m->caller = m->param = 0;
        m->focus = -1;
        m->shown = 1;
        m->interactive = 1;
        m->lookup = false;
    }
}

int gvm_hmi_addr_map_tool_bar_shown(int32_t screen) {
    // An id other than 770503 is answered with the move-point map's value; the id is not checked.
    return screen == GVM_SCREEN_ADDR_POINT_MAP ? g_entry.shown : g_move.shown;
}

// Returns the fields by value, so a caller cannot alter the screens through them. As above, other
// ids get the move-point map.
gvm_places_view gvm_hmi_addr_maps_view(int32_t screen) {
    const map_screen& m = screen == GVM_SCREEN_ADDR_POINT_MAP ? g_entry : g_move;
    return {m.caller, m.param, m.focus, m.interactive, m.count, m.shown};
}
