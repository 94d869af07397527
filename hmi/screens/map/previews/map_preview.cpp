// The map preview pattern (map_preview.h).
#include "hmi/screens/map/previews/map_preview.h"

#include <cstring>

#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_buttons.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Turns input events into button actions, focus moves, pans or screen changes for the map
// previews, and draws their frames. Handlers return the id of the next screen, where p.id means
// stay. What differs between screens comes from the record's values and hooks, and what changes is
// kept in the state block. During a pan interactive is 0 while the screen's draw may be called
// from inside the handling; afterwards the POIs at the new centre are looked up for the cursor
// label. The previews use one shared button array, so a screen must lay out its buttons before
// input or drawing.
constexpr int32_t k_poi_list_screen = 800000;
constexpr int32_t k_poi_detail_screen = 800009;
constexpr int32_t k_point_edit = 680003;
// The tool-bar toggle's faces: show the tool bar, hide it.
constexpr int k_toggle_show = 11288, k_toggle_hide = 11296;

// Missing settings count as not being in the perspective view.
bool perspective() {
    const gvm_settings* s = gvm_hmi_get_settings();
    return s && s->view_mode == GVM_VIEW_MODE_3D;
}

gvm_button& button(int i) { return *gvm_hmi_button(i); }

void focus_look(const gvm_map_preview& p, const gvm_map_preview_state& st) {
    if (st.focus < 0) return;
    gvm_button_list l = gvm_hmi_map_preview_list(p);
    gvm_hmi_set_focus(&l, st.focus, gvm_hmi_screen_slot());
}

// Looks at enabled only, not at state, so it can return a button in the disabled state;
// confirm_key then does not press it.
int first_enabled(const gvm_map_preview& p) {
    for (int i = 0; i < p.buttons; ++i)
        if (button(i).enabled == 1) return i;
    return -1;
}

// Without a focus the first press only chooses a button, and the next one presses it. The choice
// comes from key0_focus if set, else from key0_first if it is 0 or more, else from the first
// enabled button; -1 leaves the focus off.
int32_t confirm_key(const gvm_map_preview& p, gvm_map_preview_state& st) {
    if (st.focus < 0) {
        const int first = p.key0_focus ? p.key0_focus() : p.key0_first >= 0 ? p.key0_first : first_enabled(p);
        if (first >= 0) {
            st.focus = static_cast<int16_t>(first);
            focus_look(p, st);
        }
        return p.id;
    }
    gvm_button& b = button(st.focus);
    if (b.enabled == 0 || b.state == GVM_BUTTON_DISABLED) return p.id;
    gvm_button_list l = gvm_hmi_map_preview_list(p);
    gvm_hmi_press_button_redraw(st.focus, &l);
    const int32_t next = gvm_hmi_map_preview_action(p, st, st.focus);
    // Another screen may have laid out the shared buttons by now, so the focus look is applied
    // only when staying. The action may also have changed st.focus, and the new value is the one
    // shown.
    if (next != p.id) return next;
    focus_look(p, st);
    return p.id;
}

int32_t direction_key(const gvm_map_preview& p, gvm_map_preview_state& st, int key) {
    if (st.focus >= 0) {
        gvm_button_list l = gvm_hmi_map_preview_list(p);
        const int found = gvm_hmi_next_focus(st.focus, gvm_hmi_key_to_direction(key), &l);
        if (found >= 0) st.focus = static_cast<int16_t>(found);
        // When no neighbour was found, the old index stands and is shown focused again.
        button(st.focus).state = GVM_BUTTON_FOCUSED;
        gvm_hmi_check_zoom_bar_button(p.common_start, st.focus);
        return p.id;
    }
    if (p.panned) p.panned();
    // Frames drawn through p.draw while the key is handled see this 0: the cursor label is left
    // out, and a tool_bar hook can switch buttons off.
    st.interactive = 0;
    const int32_t next = gvm_hmi_handle_common_key(p.id, 0, key, p.draw);
    // Restored even when the key leads to another screen, because the state block belongs to the
    // screen and is not rebuilt here.
    st.interactive = 1;
    gvm_hmi_map_preview_after_pan();
    return next;
}

int32_t key(const gvm_map_preview& p, gvm_map_preview_state& st, int k) {
    switch (k) {
        case GVM_KEY_CONFIRM:
            return confirm_key(p, st);
        case GVM_KEY_BACK:
            // Cleared on each back key, whether the key then drops the focus or leaves the screen.
            gvm_hmi_map_bars().zoom_shown = 0;
            if (p.back_drops_focus && st.focus >= 0) {
                st.focus = -1;
                return p.id;
            }
            return p.back();
        case 10:
        case 11:
        case 12:
        case 14:
        case 16:
        case 17:
            return gvm_hmi_handle_common_key(p.id, 0, k, p.draw);
        default:
            break;
    }
    // Only these keys move the focus or pan with interactive at 0; the other keys passed on leave
    // the state block alone.
    if (k >= 2 && k <= 9) return direction_key(p, st, k);
    if (k >= 54 && k <= 59) return gvm_hmi_handle_common_key(p.id, 0, k, p.draw);
    return p.id;
}

int32_t pen_down(const gvm_map_preview& p, gvm_map_preview_state& st, gvm_input_event* ev) {
    gvm_button_list l = gvm_hmi_map_preview_list(p);
    const int index = gvm_hmi_hit_test_buttons(&l, ev);
    // Kept for pen_up, which acts only when the pen comes up on the same button; -1 means that no
    // button is armed.
    st.pressed = index;
    if (index >= 0) {
        st.focus = static_cast<int16_t>(index);
        gvm_hmi_press_button(index, &l);
        return p.id;
    }
    if (!gvm_hmi_is_bare_map_point(ev->x, ev->y)) return p.id;
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return p.id;
    // From here the press is a pan. With the focus gone, lifting the pen cannot trigger a button.
    st.focus = -1;
    if (p.panned) p.panned();
    st.interactive = 0;
    gvm_hmi_hit_test_user_points(ev->x, ev->y);
    // The loop gets pointers into the settings because the frame reads its centre there, so a draw
    // during the pan shows the moved map.
    gvm_hmi_map_press_pan_loop(ev, &s->map_centre_x, &s->map_centre_y, p.draw);
    st.interactive = 1;
    gvm_hmi_map_preview_after_pan();
    return p.id;
}

int32_t pen_up(const gvm_map_preview& p, gvm_map_preview_state& st, gvm_input_event* ev) {
    if (p.balloon_opens) {
        gvm_hmi_hit_test_user_points(ev->x, ev->y);
        // The balloon is not drawn in the perspective view, so it cannot be hit there. With a
        // count of 0 the event goes on to the buttons.
        if (!perspective() && gvm_hmi_hit_poi_balloon(ev->x, ev->y)) {
            const int16_t n = gvm_hmi_pois_at_cursor_count();
            if (n > 1) {
                gvm_hmi_point_poi_list_enter_from(p.id, 0);
                return k_poi_list_screen;
            }
            if (n == 1) {
                gvm_hmi_poi_detail_enter_from(p.id, 0);
                return k_poi_detail_screen;
            }
        }
    }
    if (st.focus < 0 || st.pressed < 0) return p.id;
    gvm_button_list l = gvm_hmi_map_preview_list(p);
    const int index = gvm_hmi_hit_test_buttons(&l, ev);
    // Disarmed before the action, so the old press cannot fire again whichever way this returns.
    st.pressed = -1;
    // Pressed on button 3 and released on button 4, index 4 differs from focus 3: no action runs,
    // and button 3 keeps the focus.
    if (index == st.focus) {
        const int32_t next = gvm_hmi_map_preview_action(p, st, index);
        if (next != p.id) return next;
    }
    focus_look(p, st);
    return p.id;
}

}  // namespace

gvm_button_list gvm_hmi_map_preview_list(const gvm_map_preview& p) { return {p.buttons, gvm_hmi_button(0)}; }

int32_t gvm_hmi_map_preview_action(const gvm_map_preview& p, gvm_map_preview_state&, int index) {
    // A result of -2 means the index is not one of the common map buttons; any other value is
    // already the next screen, and the screen's own action is not asked.
    const int32_t common = gvm_hmi_common_map_button_action(index, p.common_start, p.id);
    if (common != -2) return common;
    return p.action ? p.action(index) : p.id;
}

int32_t gvm_hmi_map_preview_input(const gvm_map_preview& p, gvm_map_preview_state& st, gvm_input_event* ev) {
    if (!ev) return p.id;
    switch (ev->type) {
        case GVM_INPUT_KEY:
            // Asked first, so a key the volume bar takes does not also move the focus or the map.
            if (gvm_hmi_volume_bar_key(ev)) return p.id;
            return key(p, st, ev->key);
        case GVM_INPUT_PEN_DOWN:
            return pen_down(p, st, ev);
        case GVM_INPUT_PEN_UP:
            return pen_up(p, st, ev);
        default:
            return p.id;
    }
}

void gvm_hmi_map_preview_after_pan() {
    if (!perspective()) gvm_hmi_find_pois_at_cursor();
}

void gvm_hmi_map_preview_draw_cursor_label(const gvm_map_preview_state& st) {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s || st.interactive != 1 || perspective()) return;
    if (gvm_hmi_pois_at_cursor_count() < 1) {
        gvm_hmi_draw_road_name_box(s->map_centre_x, s->map_centre_y, gvm_hmi_screen_slot());
        return;
    }
    gvm_srch_result poi{};
    std::memcpy(&poi, gvm_hmi_balloon_poi(), sizeof poi);
    gvm_hmi_draw_poi_balloon(poi);
}

void gvm_hmi_map_preview_draw(const gvm_map_preview& p, const gvm_map_preview_state& st) {
    const gvm_settings* s = gvm_hmi_get_settings();
    // Without settings there is no map centre to draw at, so no frame is presented.
    if (!s) return;
    const int slot = gvm_hmi_screen_slot();
    gvm_button_list l = gvm_hmi_map_preview_list(p);
    if (st.focus < 0) gvm_hmi_reset_button_states(&l);
    if (p.before_map) p.before_map();
    gvm_hmi_map_refresh(s->map_centre_x, s->map_centre_y, 0, 0);
    if (p.over_map && gvm_hmi_is_full_redraw()) p.over_map();
    // Comes before the tool_bar hook, so a state set there, as the maneuver map does for its route
    // options button, wins over the focus look.
    if (st.focus >= 0) gvm_hmi_set_focus(&l, st.focus, slot);
    // Whichever of this update and the tool_bar hook runs later has the last word on buttons that
    // both change.
    if (p.common_update_first) gvm_hmi_update_common_map_buttons(p.common_start);
    if (p.tool_bar) p.tool_bar();
    if (!p.common_update_first) gvm_hmi_update_common_map_buttons(p.common_start);
    if (st.tool_bar_shown) gvm_hmi_draw_map_bottom_bar();
    if (p.user_point_label)
        p.user_point_label();
    else
        gvm_hmi_draw_selected_user_point_label();
    gvm_hmi_draw_buttons(&l);
    gvm_hmi_draw_traffic_ticker(1, 0, 0, 1);
    gvm_hmi_map_preview_draw_cursor_label(st);
    gvm_hmi_draw_guidance_panels(1, 0, 0);
    gvm_hmi_present_frame(slot, 0);
}

void gvm_hmi_place_preview_button(gvm_button& b, int x, int y, int image) {
    // Wipes what the button held, so a caller that wants another state, such as disabled, must set
    // it afterwards.
    b = {};
    gvm_hmi_place_button(&b, x, y, image);
    gvm_hmi_set_button_group(&b, image);
    b.enabled = 1;
    b.state = GVM_BUTTON_NORMAL;
}

// Adds the column's step once more: with via at y 300 and avoid at y 360, the result is 2 * 360 -
// 300 = 420.
void gvm_hmi_preview_back_place(const int16_t* xs, const int16_t* ys, int via, int avoid, int* x, int* y) {
    *x = xs[avoid];
    *y = 2 * ys[avoid] - ys[via];
}

void gvm_hmi_place_preview_bar_button(gvm_button& b, int role) {
    const auto& R = gvm_hmi_layout_set().ResultMapLayout;
    // Role 2 reads place 9 + 2 = 11. The role must lie between 0 and 10, as it also indexes the
    // image table.
    int x = R.button_x[GVM_PREVIEW_BAR_PLACE + role], y = R.button_y[GVM_PREVIEW_BAR_PLACE + role];
    if (role == GVM_PREVIEW_BAR_BACK)
        gvm_hmi_preview_back_place(R.button_x, R.button_y, GVM_PREVIEW_BAR_PLACE + GVM_PREVIEW_BAR_VIA,
                                   GVM_PREVIEW_BAR_PLACE + GVM_PREVIEW_BAR_AVOID, &x, &y);
    gvm_hmi_place_preview_button(b, x, y, GVM_PREVIEW_BAR_IMAGES[role]);
}

void gvm_hmi_place_preview_toggle(gvm_button& b, int x, int y, int drop, bool shown) {
    // With y 500 and a drop of 40, a hidden bar in portrait puts the toggle at 540; in the other
    // cases it stays at 500.
    const int down = gvm_hmi_is_portrait() && !shown ? drop : 0;
    gvm_hmi_place_button(&b, x, y + down, GVM_PREVIEW_BAR_IMAGES[GVM_PREVIEW_BAR_TOOL_BAR]);
    const uint32_t face = gvm_hmi_skin_image(shown ? k_toggle_hide : k_toggle_show).handle;
    gvm_hmi_set_button_group_images(&b, face, face, face, face);
    b.always_redraw = 1;
}

void gvm_hmi_toggle_preview_tool_bar(gvm_map_preview_state& st) {
    st.tool_bar_shown = st.tool_bar_shown ? 0 : 1;
    // Without a full redraw the frame would skip the screen's over_map drawing.
    gvm_hmi_set_full_redraw(1);
}

int32_t gvm_hmi_preview_navigate(int32_t self, void (*prepare)(), int32_t plan_caller) {
    const gvm_settings* s = gvm_hmi_get_settings();
    // Missing settings skip the question and plan at once. The choice screen gets self as its
    // caller, while the plan gets plan_caller.
    if (s && s->ask_route_mode == 1) {
        gvm_hmi_route_mode_choice_enter_from(self, 0);
        return GVM_SCREEN_ROUTE_MODE;
    }
    if (prepare) prepare();
    return gvm_hmi_plan_route(plan_caller, 0);
}

int32_t gvm_hmi_preview_save_point(int32_t self, int32_t x, int32_t y, const char16_t* name) {
    // The record is filled before the edit screen is entered, so it is ready when that screen
    // opens.
    gvm_hmi_fill_edited_point(x, y, name, true);
    gvm_hmi_point_edit_enter_from(self, 0);
    return k_point_edit;
}
