// The map preview pattern (map_preview.h).
#include "hmi/screens/map/previews/map_preview.h"

#include <cstring>

#include "engine/base/records/app_records.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

constexpr int32_t k_poi_list_screen = 800000;
constexpr int32_t k_poi_detail_screen = 800009;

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

int first_enabled(const gvm_map_preview& p) {
    for (int i = 0; i < p.buttons; ++i)
        if (button(i).enabled == 1) return i;
    return -1;
}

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
    if (next != p.id) return next;
    focus_look(p, st);
    return p.id;
}

int32_t direction_key(const gvm_map_preview& p, gvm_map_preview_state& st, int key) {
    if (st.focus >= 0) {
        gvm_button_list l = gvm_hmi_map_preview_list(p);
        const int found = gvm_hmi_next_focus(st.focus, gvm_hmi_key_to_direction(key), &l);
        if (found >= 0) st.focus = static_cast<int16_t>(found);
        button(st.focus).state = GVM_BUTTON_FOCUSED;
        gvm_hmi_check_zoom_bar_button(p.common_start, st.focus);
        return p.id;
    }
    if (p.panned) p.panned();
    st.interactive = 0;
    const int32_t next = gvm_hmi_handle_common_key(p.id, 0, key, p.draw);
    st.interactive = 1;
    gvm_hmi_map_preview_after_pan();
    return next;
}

int32_t key(const gvm_map_preview& p, gvm_map_preview_state& st, int k) {
    switch (k) {
        case GVM_KEY_CONFIRM:
            return confirm_key(p, st);
        case GVM_KEY_BACK:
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
    if (k >= 2 && k <= 9) return direction_key(p, st, k);
    if (k >= 54 && k <= 59) return gvm_hmi_handle_common_key(p.id, 0, k, p.draw);
    return p.id;
}

int32_t pen_down(const gvm_map_preview& p, gvm_map_preview_state& st, gvm_input_event* ev) {
    gvm_button_list l = gvm_hmi_map_preview_list(p);
    const int index = gvm_hmi_hit_test_buttons(&l, ev);
    st.pressed = index;
    if (index >= 0) {
        st.focus = static_cast<int16_t>(index);
        gvm_hmi_press_button(index, &l);
        return p.id;
    }
    if (!gvm_hmi_is_bare_map_point(ev->x, ev->y)) return p.id;
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return p.id;
    st.focus = -1;
    if (p.panned) p.panned();
    st.interactive = 0;
    gvm_hmi_hit_test_user_points(ev->x, ev->y);
    gvm_hmi_map_press_pan_loop(ev, &s->map_centre_x, &s->map_centre_y, p.draw);
    st.interactive = 1;
    gvm_hmi_map_preview_after_pan();
    return p.id;
}

int32_t pen_up(const gvm_map_preview& p, gvm_map_preview_state& st, gvm_input_event* ev) {
    if (p.balloon_opens) {
        gvm_hmi_hit_test_user_points(ev->x, ev->y);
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
    st.pressed = -1;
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
    const int32_t common = gvm_hmi_common_map_button_action(index, p.common_start, p.id);
    if (common != -2) return common;
    return p.action ? p.action(index) : p.id;
}

int32_t gvm_hmi_map_preview_input(const gvm_map_preview& p, gvm_map_preview_state& st, gvm_input_event* ev) {
    if (!ev) return p.id;
    switch (ev->type) {
        case GVM_INPUT_KEY:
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
