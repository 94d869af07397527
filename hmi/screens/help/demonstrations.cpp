// The demonstration pages: the sample-route demonstration 881112 and the 3D
// one 771630, which plan a sample route and hand it to the demonstration
// drive 650500; the 3D landmark menu 771730 and its four landmark pages
// 771830 to 772130, which turn the 3D view around a landmark on the map
// rotation screen 300680.  While the user stays among these screens the
// junction photograph is offered (options 76 and 78 at 1 and 0) and the
// drive runs in display preset 1; the user's options and preset come back
// whenever the user leaves them, by whatever way.
#include <cstring>
#include <iterator>

#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/help/help_images.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/help/sample_routes.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screen_watch.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

constexpr int32_t k_effect_map = 3, k_effect_sub_screen = 6;
constexpr int k_back = 0, k_map = 1, k_first_tile = 2, k_buttons = 8;
// The drive's display preset, its route request (route option 1, no
// request flag), and the view the 3D demonstration drives in.
constexpr uint32_t k_drive_preset = 1;
constexpr uint16_t k_drive_route_option = 1;
constexpr uint16_t k_3d_view_mode = GVM_VIEW_MODE_3D;
constexpr int16_t k_3d_scale_level = 3;
// The rotation screen turns by the configured step (direction flag 0).
constexpr int32_t k_rotation_direction = 0;
constexpr int k_blank_kind = 7;
constexpr int k_blank_entry = 2484;

enum page_kind { route_page, menu_page, landmark_page };
struct page_def {
    int32_t id;
    page_kind kind;
    int title;       // skin entry of the title-bar image
    int first_tile;  // skin entry of tile 1's normal image (tile k: + 4k)
    int tiles;
};
constexpr page_def k_pages[] = {
    {GVM_SCREEN_ROUTE_DEMO, route_page, 2625, 2630, 5},
    {GVM_SCREEN_3D_DEMO, route_page, 318, 328, 4},
    {GVM_SCREEN_LANDMARK_DEMO, menu_page, 319, 344, 4},
    {771830, landmark_page, 502, 442, 4},
    {771930, landmark_page, 503, 458, 4},
    {772030, landmark_page, 504, 474, 3},
    {772130, landmark_page, 505, 486, 4},
};
constexpr int k_page_count = static_cast<int>(std::size(k_pages));

struct page_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int selected = 0;
    int pen_parity = 0;  // landmark pages: 1 after a pen-down this page saw
};
page_state g_pages[k_page_count];

// What the demonstration holds while the user stays in it: the junction
// options found at its enter-from, and the display preset the drive's
// preset 1 replaced (-1 none), shared with the drive screen.
struct demo_hold {
    bool options_held = false;
    uint16_t photo = 0, partner = 0;
    bool starting = false;  // a route request runs: its screens are not a leaving
};
demo_hold g_hold;
int32_t g_saved_preset = -1;

// The screens inside the demonstration: its pages, the drive and the
// rotation screen they open, the planner's message over a page.
constexpr int32_t k_inside[] = {
    GVM_SCREEN_ROUTE_DEMO, GVM_SCREEN_3D_DEMO,      GVM_SCREEN_LANDMARK_DEMO, 771830, 771930, 772030, 772130,
    GVM_SCREEN_MAP_BROWSE, GVM_SCREEN_MAP_ROTATION, GVM_SCREEN_CONFIRM_BOX};

int page_of(int32_t id) {
    for (int i = 0; i < k_page_count; ++i)
        if (k_pages[i].id == id) return i;
    return 0;
}

uint32_t entry_handle(int entry) { return gvm_hmi_skin_image(gvm_skin_entry(entry)).handle; }

void apply_preset(uint32_t preset) {
    if (gvm_settings* s = gvm_hmi_get_settings()) s->display_preset = preset;
    if (const auto apply = gvm_hmi_screen_hooks().apply_display_preset) apply(static_cast<int>(preset));
}

void left_demonstration(int32_t to);
void watch_leaving() {
    gvm_hmi_watch_screen_group_leave(k_inside, static_cast<int>(std::size(k_inside)), left_demonstration);
}

// Puts back what the demonstration holds: the junction options, then a
// preset the drive replaced.
void release() {
    gvm_hmi_watch_screen_group_leave(nullptr, 0, nullptr);
    gvm_settings* s = gvm_hmi_get_settings();
    if (g_hold.options_held && s) {
        s->junction_photo_option = g_hold.photo;
        s->junction_partner_option = g_hold.partner;
    }
    g_hold.options_held = false;
    gvm_hmi_apply_pending_view_preset();
    g_saved_preset = -1;
}

void left_demonstration(int32_t) {
    if (g_hold.starting) {
        watch_leaving();
        return;
    }
    release();
}

// The enter-from of 881112, 771630 and 771730: the user's options kept,
// the junction photograph offered.
void hold_junction_options() {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    // Entered again without leaving: the options found first stay the user's.
    if (!g_hold.options_held) {
        g_hold.options_held = true;
        g_hold.photo = s->junction_photo_option;
        g_hold.partner = s->junction_partner_option;
    }
    s->junction_photo_option = 1;
    s->junction_partner_option = 0;
    watch_leaving();
}

// ---------------------------------------------------------------------------
// Layout.

struct page_places {
    gvm_layout_xy left, right;
    const gvm_layout_xy* tiles;
};

page_places places_of(int p) {
    const gvm_layout_set& L = gvm_hmi_layout_set();
    switch (k_pages[p].id) {
        case GVM_SCREEN_ROUTE_DEMO:
            return {L.SampleRouteDemoLayout.title_left, L.SampleRouteDemoLayout.title_right,
                    L.SampleRouteDemoLayout.route};
        case GVM_SCREEN_3D_DEMO:
            return {L.SimulatedDemoLayout.title_left, L.SimulatedDemoLayout.title_right, L.SimulatedDemoLayout.route};
        case GVM_SCREEN_LANDMARK_DEMO:
            return {L.LandmarkDemoMenuLayout.title_left, L.LandmarkDemoMenuLayout.title_right,
                    L.LandmarkDemoMenuLayout.landmark_page};
        case 771830:
            return {L.LandmarkPageALayout.title_left, L.LandmarkPageALayout.title_right,
                    L.LandmarkPageALayout.landmark};
        case 771930:
            return {L.LandmarkPageBLayout.title_left, L.LandmarkPageBLayout.title_right,
                    L.LandmarkPageBLayout.landmark};
        case 772030:
            return {L.LandmarkPageCLayout.title_left, L.LandmarkPageCLayout.title_right,
                    L.LandmarkPageCLayout.landmark};
        default:
            return {L.LandmarkPageDLayout.title_left, L.LandmarkPageDLayout.title_right,
                    L.LandmarkPageDLayout.landmark};
    }
}

void lay_out(int p) {
    const page_def& d = k_pages[p];
    gvm_hmi_clear_buttons();
    g_pages[p].list = {k_buttons, gvm_hmi_button(0)};
    const page_places at = places_of(p);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back), at.left.x, at.left.y, GVM_SKIN_TITLE_BACK_BUTTON);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_map), at.right.x, at.right.y, GVM_SKIN_TITLE_MAP_BUTTON);
    for (int k = 0; k < d.tiles; ++k)
        gvm_hmi_place_skin_button(gvm_hmi_button(k_first_tile + k), at.tiles[k].x, at.tiles[k].y,
                                  gvm_skin_entry(d.first_tile + 4 * k));
    if (d.id == GVM_SCREEN_ROUTE_DEMO) {
        // One blank tile of its own, never pressable.
        const gvm_layout_xy blank = gvm_hmi_layout_set().SampleRouteDemoLayout.blank;
        gvm_button* b = gvm_hmi_button(k_first_tile + d.tiles);
        const uint32_t h = entry_handle(k_blank_entry);
        gvm_hmi_place_skin_button(b, blank.x, blank.y, gvm_skin_entry(k_blank_entry));
        gvm_hmi_set_button_images(b, h, h, h, h);
        b->state = GVM_BUTTON_DISABLED;
        return;
    }
    // The others fill their row with the hub's blank tiles at its second
    // page's cells.
    const gvm_layout_xy* cells = gvm_hmi_layout_set().DemoHubLayout.page_2;
    for (int i = k_first_tile + d.tiles; i < k_buttons; ++i)
        gvm_hmi_place_standard_button(i, cells[i - k_first_tile].x, cells[i - k_first_tile].y, k_blank_kind);
}

void enter(int p) {
    g_pages[p].selected = 0;
    if (k_pages[p].id == GVM_SCREEN_3D_DEMO) g_saved_preset = -1;
    lay_out(p);
}

void enter_from(int p, int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_pages[p].id, caller, param);
    g_pages[p].caller = caller;
    g_pages[p].param = param;
    enter(p);
    if (k_pages[p].kind != landmark_page) hold_junction_options();
}

void resume(int p) {
    enter(p);
    if (k_pages[p].id == GVM_SCREEN_ROUTE_DEMO) {
        // The preset the drive replaced comes back; it stays held for the
        // next drive.
        const gvm_settings* s = gvm_hmi_get_settings();
        if (g_saved_preset != -1 && s && static_cast<int64_t>(s->display_preset) != g_saved_preset)
            apply_preset(static_cast<uint32_t>(g_saved_preset));
    } else if (k_pages[p].id == GVM_SCREEN_3D_DEMO) {
        gvm_hmi_apply_pending_view_preset();
    }
}

void draw(int p) {
    page_state& st = g_pages[p];
    if (!st.list.first) lay_out(p);
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(entry_handle(k_pages[p].title), slot);
    if (st.selected >= 0) gvm_hmi_set_focus(&st.list, st.selected, slot);
    gvm_hmi_draw_buttons(&st.list);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

// ---------------------------------------------------------------------------
// Actions.

uint16_t& route_option() { return gvm_hmi_get_nav_state()->route_option; }
int32_t& route_request_flag() { return gvm_hmi_get_nav_state()->route_request.fewest_tolls; }

void put_point(gvm_route_point_slot* slot, int32_t x, int32_t y, const char16_t* name) {
    *slot = {};
    slot->x = x;
    slot->y = y;
    std::memcpy(slot->name, name, sizeof slot->name);
    slot->set = 1;
}

// Plans the sample route of the button and opens the drive on it; a plan
// that fails leaves the planner's message over the page and no drive.
int32_t start_route(int p, int button) {
    const int32_t self = k_pages[p].id;
    gvm_settings* s = gvm_hmi_get_settings();
    const gvm_sample_routes routes = gvm_hmi_sample_routes();
    const gvm_sample_route* r = gvm_hmi_find_sample_route(routes, self, button);
    if (!s || !gvm_hmi_get_nav_state() || !r) return self;
    gvm_hmi_clear_via_avoid_points();
    const uint16_t option = route_option();
    const int32_t flag = route_request_flag();
    put_point(&s->start, r->start_x, r->start_y, r->start_name);
    put_point(&s->dest, r->dest_x, r->dest_y, r->dest_name);
    route_request_flag() = 0;
    route_option() = k_drive_route_option;
    g_hold.starting = true;
    gvm_hmi_show_busy();
    const int32_t planned = gvm_hmi_plan_route(self, 0);
    gvm_hmi_hide_busy();
    g_hold.starting = false;
    route_option() = option;
    route_request_flag() = flag;
    if (gvm_hmi_last_route_result() != 0) {
        // No drive: the view the 3D drive would have put back comes back now.
        if (self == GVM_SCREEN_3D_DEMO) gvm_hmi_restore_pending_rotation_view();
        return planned;
    }
    gvm_hmi_force_demo_display_preset();
    gvm_hmi_map_browse_enter_from(self, 0);
    return GVM_SCREEN_MAP_BROWSE;
}

int32_t show_landmark(int p, int button) {
    const int32_t self = k_pages[p].id;
    gvm_settings* s = gvm_hmi_get_settings();
    const gvm_landmarks landmarks = gvm_hmi_landmarks();
    const gvm_landmark* l = gvm_hmi_find_landmark(landmarks, self, button);
    if (!s || !l) return self;
    gvm_hmi_set_pending_rotation_view(static_cast<int16_t>(s->view_mode), s->scale_level);
    s->view_mode = k_3d_view_mode;
    s->scale_level = l->scale_level;
    s->map_centre_x = l->x;
    s->map_centre_y = l->y;
    gvm_hmi_rotate_screen_enter_from(self, k_rotation_direction);
    return GVM_SCREEN_MAP_ROTATION;
}

int32_t action(int p, int button) {
    const page_def& d = k_pages[p];
    page_state& st = g_pages[p];
    if (d.id == GVM_SCREEN_3D_DEMO) {
        gvm_settings* s = gvm_hmi_get_settings();
        if (s) {
            gvm_hmi_set_pending_rotation_view(static_cast<int16_t>(s->view_mode), s->scale_level);
            if (button > k_map) {
                s->view_mode = k_3d_view_mode;
                s->scale_level = k_3d_scale_level;
            }
        }
    }
    if (button == k_back) {
        gvm_3d_request_transition(k_effect_sub_screen);
        if (d.kind != landmark_page) release();
        return gvm_hmi_goto_screen(d.id, st.caller);
    }
    if (button == k_map) {
        gvm_3d_request_transition(k_effect_map);
        if (d.kind != landmark_page) release();
        return gvm_hmi_return_to_map(d.id);
    }
    if (button < k_first_tile || button >= k_first_tile + d.tiles) return d.id;
    switch (d.kind) {
        case route_page:
            return start_route(p, button);
        case menu_page: {
            gvm_3d_request_transition(k_effect_sub_screen);
            const int page = page_of(GVM_SCREEN_LANDMARK_PAGES[button - k_first_tile]);
            enter_from(page, d.id, 0);
            return k_pages[page].id;
        }
        case landmark_page:
            return show_landmark(p, button);
    }
    return d.id;
}

// The tap rule: a pen-down on a button selects and presses it (no redraw);
// the pen-up on the selected button runs it, anywhere else only focuses
// it.  Keys do nothing.  The landmark pages drop a pen-up that follows no
// pen-down of their own (the lift of the touch that ended the rotation).
int32_t input(int p, const gvm_input_event* ev) {
    const int32_t self = k_pages[p].id;
    page_state& st = g_pages[p];
    if (!ev) return self;
    if (!st.list.first) lay_out(p);
    const bool guarded = k_pages[p].kind == landmark_page;
    switch (ev->type) {
        case GVM_INPUT_PEN_DOWN: {
            if (guarded) st.pen_parity = (st.pen_parity + 1) % 2;
            const int hit = gvm_hmi_hit_test_buttons(&st.list, ev);
            if (hit >= 0) {
                st.selected = hit;
                gvm_hmi_press_button(hit, &st.list);
            }
            return self;
        }
        case GVM_INPUT_PEN_UP: {
            if (guarded) {
                if (st.pen_parity == 0) return self;
                st.pen_parity = (st.pen_parity + 1) % 2;
            }
            const int hit = gvm_hmi_hit_test_buttons(&st.list, ev);
            if (st.selected < 0) return self;
            if (hit != st.selected) {
                gvm_hmi_focus_button(st.selected, &st.list);
                return self;
            }
            const int32_t next = action(p, hit);
            if (next == self) gvm_hmi_focus_button(hit, &st.list);
            return next;
        }
        default:
            return self;
    }
}

}  // namespace

void gvm_hmi_force_demo_display_preset() {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    g_saved_preset = static_cast<int32_t>(s->display_preset);
    if (s->display_preset != k_drive_preset) apply_preset(k_drive_preset);
}

void gvm_hmi_apply_pending_view_preset() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (g_saved_preset == -1 || !s || static_cast<int64_t>(s->display_preset) == g_saved_preset) return;
    apply_preset(static_cast<uint32_t>(g_saved_preset));
    g_saved_preset = -1;
}

int32_t gvm_hmi_saved_demo_display_preset() { return g_saved_preset; }

template <int32_t S>
void gvm_hmi_demonstration_enter() {
    enter(page_of(S));
}
template <int32_t S>
void gvm_hmi_demonstration_enter_from(int32_t caller, int32_t param) {
    enter_from(page_of(S), caller, param);
}
template <int32_t S>
void gvm_hmi_demonstration_resume(int32_t) {
    resume(page_of(S));
}
template <int32_t S>
void gvm_hmi_demonstration_layout() {
    lay_out(page_of(S));
}
template <int32_t S>
void gvm_hmi_demonstration_draw(const gvm_screen*) {
    draw(page_of(S));
}
template <int32_t S>
int32_t gvm_hmi_demonstration_input(gvm_input_event* ev) {
    return input(page_of(S), ev);
}

#define GVM_DEMONSTRATION_SCREEN(S)                                                   \
    template void gvm_hmi_demonstration_enter<S>();                                   \
    template void gvm_hmi_demonstration_enter_from<S>(int32_t caller, int32_t param); \
    template void gvm_hmi_demonstration_resume<S>(int32_t from);                      \
    template void gvm_hmi_demonstration_layout<S>();                                  \
    template void gvm_hmi_demonstration_draw<S>(const gvm_screen* record);            \
    template int32_t gvm_hmi_demonstration_input<S>(gvm_input_event * ev);
GVM_DEMONSTRATION_SCREEN(GVM_SCREEN_ROUTE_DEMO)
GVM_DEMONSTRATION_SCREEN(GVM_SCREEN_3D_DEMO)
GVM_DEMONSTRATION_SCREEN(GVM_SCREEN_LANDMARK_DEMO)
GVM_DEMONSTRATION_SCREEN(771830)
GVM_DEMONSTRATION_SCREEN(771930)
GVM_DEMONSTRATION_SCREEN(772030)
GVM_DEMONSTRATION_SCREEN(772130)
#undef GVM_DEMONSTRATION_SCREEN

gvm_demonstration_view gvm_hmi_demonstration_view(int32_t screen) {
    const int p = page_of(screen);
    const page_state& st = g_pages[p];
    return {st.caller,           st.param,     st.selected,    st.pen_parity,
            g_hold.options_held, g_hold.photo, g_hold.partner, &st.list};
}

void gvm_hmi_reset_demonstrations() {
    for (page_state& st : g_pages) st = {};
    g_hold = {};
    g_saved_preset = -1;
    gvm_hmi_watch_screen_group_leave(nullptr, 0, nullptr);
}
