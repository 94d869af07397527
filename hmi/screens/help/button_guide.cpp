// The button guide page 99999908: a full-screen picture of another screen
// (the map while navigating, while browsing, in 3D with the direction pad;
// the main menu; the route options menu) with invisible hot spots where its
// controls lie; a touched spot shows the picture that explains it.
#include <algorithm>
#include <iterator>

#include "hmi/layout/layout.h"
#include "hmi/screens/help/help_images.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/dpad.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

constexpr int32_t k_screen = GVM_SCREEN_BUTTON_GUIDE;
constexpr int k_max_buttons = 20;
constexpr int k_pad_section = 5;
constexpr int k_pad_button = 7;
// The picture is drawn across the layout with pure blue left out
// (0x00BBGGRR).
constexpr uint32_t k_colour_key = 0xFF0000;

// Where a hot spot stands: the field of the pictured screen's control.
using place_fn = gvm_layout_xy (*)(const gvm_layout_set&);
using extent_fn = gvm_layout_xy (*)(const gvm_layout_set&);

// A hot spot: the skin entry whose size it takes (k_dash: its width and
// height are layout values too, k_empty: an empty record, k_top_right: the
// top right corner of the display, never enabled).
constexpr int k_dash = -1, k_empty = 0;
struct spot {
    int size_entry;
    place_fn at;
    extent_fn extent = nullptr;
    bool top_right = false;
};

constexpr gvm_layout_xy xy(int x, int y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

// The map screens' controls (the main map's tool bar buttons 9 to 15 and
// its badge, the common map buttons, the view buttons and the direction
// pad, the road name box, the next-turn box and the status line's hot
// area), the main menu's entries, the route options menu's entries and the
// title-bar buttons.
template <int I>
constexpr gvm_layout_xy main_map(const gvm_layout_set& L) {
    return xy(L.MainMapLayout.button_x[I], L.MainMapLayout.button_y[I]);
}
constexpr gvm_layout_xy overlay(const gvm_layout_set& L) {
    return xy(L.MainMapLayout.overlay_x, L.MainMapLayout.overlay_y);
}
constexpr gvm_layout_xy zoom_in(const gvm_layout_set& L) {
    return xy(L.MapButtonsLayout.zoom_in_x, L.MapButtonsLayout.zoom_in_y);
}
constexpr gvm_layout_xy zoom_out(const gvm_layout_set& L) {
    return xy(L.MapButtonsLayout.zoom_out_x, L.MapButtonsLayout.zoom_out_y);
}
constexpr gvm_layout_xy volume(const gvm_layout_set& L) {
    return xy(L.MapButtonsLayout.volume_x, L.MapButtonsLayout.volume_y);
}
constexpr gvm_layout_xy gps(const gvm_layout_set& L) { return xy(L.MapButtonsLayout.gps_x, L.MapButtonsLayout.gps_y); }
constexpr gvm_layout_xy view_mode(const gvm_layout_set& L) {
    return xy(L.MapButtonsLayout.view_mode_x, L.MapButtonsLayout.view_mode_y);
}
template <int I>
constexpr gvm_layout_xy view_button(const gvm_layout_set& L) {
    return xy(L.Map3DButtonsLayout.button_x[I], L.Map3DButtonsLayout.button_y[I]);
}
constexpr gvm_layout_xy pad(const gvm_layout_set& L) {
    return xy(L.Map3DButtonsLayout.pad_x, L.Map3DButtonsLayout.pad_y);
}
constexpr gvm_layout_xy road_name(const gvm_layout_set& L) {
    return xy(L.RoadNameBoxLayout.image_x, L.RoadNameBoxLayout.image_y);
}
constexpr gvm_layout_xy turn_box(const gvm_layout_set& L) {
    return xy(L.MapHotAreasLayout.turn_box_x, L.MapHotAreasLayout.turn_box_y);
}
constexpr gvm_layout_xy turn_box_size(const gvm_layout_set& L) {
    return xy(L.MapHotAreasLayout.turn_box_width, L.MapHotAreasLayout.turn_box_height);
}
constexpr gvm_layout_xy status(const gvm_layout_set& L) {
    return xy(L.MapHotAreasLayout.status_x, L.MapHotAreasLayout.status_y);
}
constexpr gvm_layout_xy status_size(const gvm_layout_set& L) {
    return xy(L.MapHotAreasLayout.status_width, L.MapHotAreasLayout.status_height);
}
template <int I>
constexpr gvm_layout_xy menu_entry(const gvm_layout_set& L) {
    return L.MainMenuLayout.entry[I];
}
template <int I>
constexpr gvm_layout_xy route_option(const gvm_layout_set& L) {
    return xy(L.RouteOptionsLayout.button_x[I], L.RouteOptionsLayout.button_y[I]);
}
constexpr gvm_layout_xy title_left(const gvm_layout_set& L) {
    return xy(L.CommonMenuButtonsLayout.back_x, L.CommonMenuButtonsLayout.back_y);
}
constexpr gvm_layout_xy title_right(const gvm_layout_set& L) {
    return xy(L.CommonMenuButtonsLayout.map_x, L.CommonMenuButtonsLayout.map_y);
}
constexpr gvm_layout_xy nowhere(const gvm_layout_set&) { return xy(0, 0); }

constexpr spot k_top_right_spot{691, nowhere, nullptr, true};

struct section {
    int count;                // buttons, the back button 0 among them
    spot spots[k_max_buttons - 1];  // buttons 1 on
    int pictures[k_max_buttons + 1];  // picture i of button i, then the overview
};

constexpr section k_navigating = {
    19,
    {{1434, main_map<9>}, {1438, main_map<10>}, {1442, main_map<11>}, {871, main_map<12>}, {1410, main_map<14>},
     {1429, zoom_out}, {1425, zoom_in}, {876, gps}, {876, overlay}, {1714, view_mode}, {1419, volume},
     {k_dash, turn_box, turn_box_size}, {k_dash, status, status_size}, {1415, main_map<13>}, {1473, road_name},
     {1469, main_map<15>}, k_top_right_spot, {310, view_button<4>}},
    {2126, 2127, 2128, 2129, 2130, 2131, 2133, 2134, 2135, 2136, 2137, 2138, 2139, 2140, 2141, 2142, 2132, 785, 810,
     2143},
};
constexpr section k_browsing = {
    20,
    {{1434, main_map<9>}, {1438, main_map<10>}, {1442, main_map<11>}, {871, main_map<12>}, {k_empty, nowhere},
     {1469, main_map<15>}, {1410, main_map<14>}, {1429, zoom_out}, {1425, zoom_in}, {876, gps}, {876, overlay},
     {1714, view_mode}, {1419, volume}, {843, view_button<0>}, {847, view_button<1>}, {851, view_button<2>},
     {1473, road_name}, k_top_right_spot, {310, view_button<4>}},
    {2144, 2145, 2146, 2147, 2148, 2149, 2150, 2149, 2151, 2152, 2153, 2154, 2155, 2156, 2157, 2158, 2159, 2160, 786,
     809, 2161},
};
// Section 5 is section 2 with the direction pad as button 7 and an empty
// button 17.
constexpr int k_pad_size = 506;
constexpr int k_browsing_3d_pictures[k_max_buttons + 1] = {791, 796, 797, 798, 799, 801, 822, 791, 821, 819, 820,
                                                            817, 816, 815, 793, 794, 795, 791, 817, 818, 807};
constexpr int k_pad_empty_button = 17;
constexpr section k_main_menu = {
    9,
    {{892, menu_entry<0>}, {896, menu_entry<1>}, {900, menu_entry<2>}, {904, menu_entry<3>}, {908, menu_entry<4>},
     {912, menu_entry<5>}, {1481, title_left}, {1477, title_right}},
    {2184, 2172, 2173, 2174, 2175, 2176, 2177, 2424, 2425},
};
constexpr section k_route_options = {
    9,
    {{1898, route_option<1>}, {1902, route_option<2>}, {1906, route_option<3>}, {1910, route_option<4>},
     {1914, route_option<5>}, {1918, route_option<6>}, {1481, title_left}, {1477, title_right}},
    {2185, 2178, 2179, 2180, 2181, 2182, 2183, 2426, 2427},
};

struct guide_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int section = 1;  // as entered
    int laid_out = 1;
    int selected = 0;
    int count = 0;
    int pictures[k_max_buttons + 1] = {};
};
guide_state g;
// The hit test's result at the last pen-down: kept across enters.
int g_pen_down_hit = 0;
// The pen went down on the direction pad while it was not selected: that
// touch only selects it, its pen-up does not read the pad's mask either.
bool g_pad_touch_selects = false;

const section& section_of(int number) {
    switch (number) {
        case 2:
        case k_pad_section:
            return k_browsing;
        case 3:
            return k_main_menu;
        case 4:
            return k_route_options;
        default:
            return k_navigating;
    }
}

void keep_hit_mask() {
    gvm_hmi_set_demo_page_hit_mask(g.laid_out == k_pad_section && g.selected == k_pad_button ? 1 : 0);
}

void select(int button) {
    g.selected = button;
    keep_hit_mask();
}

void place_spot(gvm_button* b, const spot& s, const gvm_layout_set& L) {
    if (s.size_entry == k_empty) return;
    gvm_layout_xy at = s.at(L);
    int w = 0, h = 0;
    if (s.size_entry == k_dash && s.extent) {
        const gvm_layout_xy e = s.extent(L);
        w = e.x;
        h = e.y;
    } else {
        const gvm_skin_image size = gvm_hmi_skin_image(gvm_skin_entry(s.size_entry));
        w = size.width;
        h = size.height;
    }
    if (s.top_right) at = xy(L.DisplayLayout.width - w, 0);
    b->left = at.x;
    b->top = at.y;
    // A spot sized by layout values (a touch zone of the pictured screen)
    // ends where the display does.
    const int right = at.x + w - 1, bottom = at.y + h - 1;
    b->right = static_cast<int16_t>(s.size_entry == k_dash ? std::min(right, L.DisplayLayout.width - 1) : right);
    b->bottom = static_cast<int16_t>(s.size_entry == k_dash ? std::min(bottom, L.DisplayLayout.height - 1) : bottom);
    b->enabled = s.top_right ? 0 : 1;
}

void draw_now() { gvm_hmi_button_guide_draw(nullptr); }

bool valid(int i) { return i >= 0 && i < g.count; }

}  // namespace

int gvm_hmi_button_guide_layout() {
    gvm_hmi_clear_buttons();
    const int number = g.section >= 1 && g.section <= k_pad_section ? g.section : 1;
    const section& s = section_of(number);
    g.laid_out = number;
    g.count = s.count;
    g.list = {static_cast<int16_t>(s.count), gvm_hmi_button(0)};
    const gvm_layout_set& L = gvm_hmi_layout_set();
    const gvm_layout_xy back = number == 1 ? L.ButtonGuideLayout.section1_back : L.ButtonGuideLayout.back;
    gvm_button* b0 = gvm_hmi_button(0);
    const gvm_skin_image face = gvm_hmi_skin_image(gvm_skin_entry(GVM_GUIDE_BACK));
    b0->left = back.x;
    b0->top = back.y;
    b0->right = static_cast<int16_t>(back.x + face.width - 1);
    b0->bottom = static_cast<int16_t>(back.y + face.height - 1);
    gvm_hmi_init_button(b0, face.handle, gvm_hmi_skin_image(gvm_skin_entry(GVM_GUIDE_BACK_FOCUSED)).handle,
                        gvm_hmi_skin_image(gvm_skin_entry(GVM_GUIDE_BACK_PRESSED)).handle, face.handle);
    for (int i = 1; i < s.count; ++i) {
        spot sp = s.spots[i - 1];
        if (number == k_pad_section && i == k_pad_button) sp = {k_pad_size, pad};
        if (number == k_pad_section && i == k_pad_empty_button) sp = {k_empty, nowhere};
        place_spot(gvm_hmi_button(i), sp, L);
    }
    for (int& p : g.pictures) p = 0;
    const int* pictures = number == k_pad_section ? k_browsing_3d_pictures : s.pictures;
    // Sections 3 and 4 have no overview.
    const int entries = number == 3 || number == 4 ? s.count : s.count + 1;
    for (int i = 0; i < entries; ++i) g.pictures[i] = pictures[i];
    keep_hit_mask();
    return s.count;
}

void gvm_hmi_button_guide_enter() {
    gvm_hmi_button_guide_layout();
    select(0);
}

void gvm_hmi_button_guide_enter_from(int32_t caller, int32_t section) {
    gvm_hmi_trace_opened(k_screen, caller, section);
    g.caller = caller;
    g.section = section;
    gvm_hmi_button_guide_enter();
}

void gvm_hmi_button_guide_resume(int32_t) { gvm_hmi_button_guide_layout(); }

int32_t gvm_hmi_button_guide_action(int button) {
    if (button == 0) {
        gvm_hmi_set_demo_page_hit_mask(0);
        return gvm_hmi_goto_screen(k_screen, g.caller);
    }
    return k_screen;
}

// The picture the next drawing shows (a skin entry, 0 none): in section 5
// with the pad selected the zone touched last (the pad's own picture before
// any zone was touched), else the overview with nothing selected, else the
// selected button's.
static int current_picture() {
    if (g.laid_out == k_pad_section && g.selected == k_pad_button) {
        const uint32_t zone = gvm_hmi_dpad_zone();
        if (zone == 0) return GVM_GUIDE_PAD_NO_ZONE;
        return zone <= 6 ? GVM_GUIDE_PAD_ZONE_FIRST + static_cast<int>(zone) - 1 : 0;
    }
    if (g.selected < 0) return g.pictures[g.count];
    return g.selected <= g.count ? g.pictures[g.selected] : 0;
}

void gvm_hmi_button_guide_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_button_guide_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_set_full_redraw(1);
    const int entry = current_picture();
    if (entry != 0) {
        const gvm_layout_set& L = gvm_hmi_layout_set();
        const uint32_t handle = gvm_hmi_skin_image(gvm_skin_entry(entry)).handle;
        if (handle != 0)
            gvm_hmi_draw_bitmap(0, 0, L.DisplayLayout.width, L.DisplayLayout.height, handle, k_colour_key, slot,
                                gvm_hmi_help_picture_source(handle));
    }
    if (g.selected >= 0) gvm_hmi_set_focus(&g.list, g.selected, slot);
    gvm_hmi_draw_buttons(&g.list);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

int32_t gvm_hmi_button_guide_input(gvm_input_event* ev) {
    if (!ev) return k_screen;
    if (!g.list.first) gvm_hmi_button_guide_layout();
    switch (ev->type) {
        case GVM_INPUT_KEY: {
            const int key = ev->key;
            if (key == GVM_KEY_CONFIRM) {
                if (g.selected < 0) {
                    select(0);
                    gvm_hmi_focus_button(0, &g.list);
                    return k_screen;
                }
                if (!valid(g.selected) || g.list.first[g.selected].enabled == 0) return k_screen;
                const int chosen = g.selected;
                gvm_hmi_press_button_redraw(chosen, &g.list);
                const int32_t next = gvm_hmi_button_guide_action(chosen);
                if (next == k_screen) gvm_hmi_focus_button(chosen, &g.list);
                return next;
            }
            if (key == GVM_KEY_BACK) return gvm_hmi_button_guide_action(0);
            if (key >= 2 && key <= 9) {
                const int next = gvm_hmi_next_focus(g.selected, gvm_hmi_key_to_direction(key), &g.list);
                if (next >= 0) select(next);
                gvm_hmi_set_button_state(&g.list, g.selected, GVM_BUTTON_FOCUSED);
                return k_screen;
            }
            if (gvm_hmi_key_in_set(GVM_COMMON_KEYS_SETTINGS, key))
                return gvm_hmi_handle_common_key(k_screen, 0, key, draw_now);
            return k_screen;
        }
        case GVM_INPUT_PEN_DOWN: {
            const bool pad_was_selected = gvm_hmi_demo_page_uses_hit_mask() != 0;
            const int hit = gvm_hmi_hit_test_buttons(&g.list, ev);
            g_pen_down_hit = hit;
            g_pad_touch_selects = !pad_was_selected && g.laid_out == k_pad_section && hit == k_pad_button;
            if (hit >= 0) {
                select(hit);
                gvm_hmi_press_button(hit, &g.list);
            } else if (g.laid_out != 3 && g.laid_out != 4) {
                select(-1);
            }
            return k_screen;
        }
        case GVM_INPUT_PEN_UP: {
            if (g_pen_down_hit < 0) return k_screen;
            if (g_pad_touch_selects) gvm_hmi_set_demo_page_hit_mask(0);
            const int hit = gvm_hmi_hit_test_buttons(&g.list, ev);
            g_pad_touch_selects = false;
            keep_hit_mask();
            g_pen_down_hit = hit;
            if (hit != g.selected) {
                gvm_hmi_focus_button(g.selected, &g.list);
                return k_screen;
            }
            const int32_t next = gvm_hmi_button_guide_action(hit);
            if (next == k_screen) gvm_hmi_focus_button(hit, &g.list);
            return next;
        }
        default:
            return k_screen;
    }
}

gvm_button_guide_view gvm_hmi_button_guide_view() {
    return {g.caller, g.laid_out, g.selected, g.count, current_picture(), &g.list};
}

void gvm_hmi_reset_button_guide() {
    g = {};
    g_pen_down_hit = 0;
    g_pad_touch_selects = false;
    gvm_hmi_set_demo_page_hit_mask(0);
}
