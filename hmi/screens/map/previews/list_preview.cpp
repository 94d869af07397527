// The list-item preview 660300 (previews.h).
#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/guide_line.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/previews/map_preview.h"
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/map/previews/previews.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Shows one item of a list, an address-book entry or a search result, on the map and lets the user
// step through the list, route to the point, save it or hand it to the screen that asked for one.
// The shared map preview code runs input and drawing and calls back through k_preview; g holds the
// state between calls. The opener's count and index must be set before
// gvm_hmi_list_item_map_enter_from. Saving and picking take the map centre, which
// gvm_hmi_build_map_preview_point moves to the item and the user may pan away.
constexpr int32_t k_self = GVM_SCREEN_LIST_ITEM_PREVIEW;
constexpr int32_t k_dest_list = GVM_SCREEN_DEST_LIST;
constexpr int32_t k_nearby_search = 770642;
constexpr int k_name_units = 20;  // 19 characters and the terminator

// Skin images of the buttons the list-item layout places; the others
// (previous, next, back, the tool-bar toggle, via and avoid) are the
// preview bar's of the same roles, at its places.
constexpr int k_images[GVM_LIST_PREVIEW_COMMON] = {11536, 6936, 0, 0, 0, 0, 6744, 6776, 6808, 6840, 0, 0};
// Where the role is -1 the button takes its place from the list-item layout and its image from
// k_images; the zeros there stand at the places that have a role here. The two tables have to be
// changed together.
constexpr int k_bar_role[GVM_LIST_PREVIEW_COMMON] = {
    -1, -1, GVM_PREVIEW_BAR_PREVIOUS, GVM_PREVIEW_BAR_NEXT, GVM_PREVIEW_BAR_BACK, GVM_PREVIEW_BAR_TOOL_BAR, -1, -1,
    -1, -1, GVM_PREVIEW_BAR_VIA,      GVM_PREVIEW_BAR_AVOID};

struct list_state {
    gvm_map_preview_state p;
    uint8_t label = 1;
    // Index into the opener's list, -1 for no item; has_item checks it against the count anew each
    // time.
    int16_t item = -1;
    // Set by panning and cleared only by gvm_hmi_list_item_map_enter_from; while it is set, the
    // item's name no longer stands for the map centre.
    uint8_t moved = 0;
    // Decided in gvm_hmi_list_item_map_layout from the name-search return record: the point goes
    // back to another screen instead of into a route.
    bool pick = false;
};
list_state g;

// Reached from outside through the references that the accessors below return. The count is read
// live, the index only on entry: stepping changes g.item and not this index.
int16_t g_count = 0;
int16_t g_index = -1;

gvm_button& button(int i) { return *gvm_hmi_button(i); }
void draw_now() { gvm_hmi_list_item_map_draw(nullptr); }
int32_t back() { return gvm_hmi_goto_screen(k_self, g.p.caller); }
void panned() { g.moved = 1; }
void step_states();
void draw_over_map();
void apply_tool_bar();
void draw_user_point_label();

// Designated initialisers must follow the order in which gvm_map_preview declares its members, so
// a new callback can't simply go at the end.
constexpr gvm_map_preview k_preview{.id = k_self,
                                    .buttons = GVM_LIST_PREVIEW_BUTTONS,
                                    .common_start = GVM_LIST_PREVIEW_COMMON,
                                    .view_start = GVM_LIST_PREVIEW_VIEW,
                                    .key0_first = -1,
                                    .back_drops_focus = false,
                                    .balloon_opens = true,
                                    .draw = draw_now,
                                    .action = gvm_hmi_list_item_map_action,
                                    .back = back,
                                    .panned = panned,
                                    .before_map = step_states,
                                    .over_map = draw_over_map,
                                    .tool_bar = apply_tool_bar,
                                    .common_update_first = true,
                                    .user_point_label = draw_user_point_label};

// The name-search return record: {screen, sub-parameter}.
struct pick_return {
    int32_t screen;
    int32_t sub;
};
pick_return name_search_return() {
    int32_t r[2] = {0, 0};
    gvm_hmi_get_name_search_return(r);
    return {r[0], r[1]};
}
bool pick_variant() {
    const int32_t r = name_search_return().screen;
    return r == GVM_SCREEN_TRIP_PLANNING || r == GVM_SCREEN_ADDRESS_BOOK || r == GVM_SCREEN_FREQUENT_PLACE_EDIT;
}

// A name into a 20-unit field: at most 19 characters, always terminated.
void copy_name(char16_t* out, const char16_t* name, int units) {
    // The tail is filled with zeros, so no rest of a longer earlier name stays in the field; a
    // null name gives an empty one. The source needs no terminator if units gives its size.
    int n = 0;
    for (; name && n < units && n < k_name_units - 1 && name[n]; ++n) out[n] = name[n];
    std::fill(out + n, out + k_name_units, u'\0');
}

bool has_item() { return g.item >= 0 && g.item < g_count; }

void place(int i) {
    const auto& L = gvm_hmi_layout_set().ListItemMapLayout;
    if (k_bar_role[i] >= 0)
        gvm_hmi_place_preview_bar_button(button(i), k_bar_role[i]);
    else
        gvm_hmi_place_preview_button(button(i), L.button_x[i], L.button_y[i], k_images[i]);
}

void place_toggle() {
    const auto& R = gvm_hmi_layout_set().ResultMapLayout;
    const int at = GVM_PREVIEW_BAR_PLACE + GVM_PREVIEW_BAR_TOOL_BAR;
    const int drop = gvm_hmi_skin_image(GVM_PREVIEW_BAR_IMAGES[GVM_PREVIEW_BAR_PREVIOUS]).height;
    gvm_hmi_place_preview_toggle(button(GVM_LIST_PREVIEW_TOOL_BAR), R.button_x[at], R.button_y[at], drop,
                                 g.p.tool_bar_shown != 0);
}

void step_states() {
    gvm_button& prev = button(GVM_LIST_PREVIEW_PREVIOUS);
    gvm_button& next = button(GVM_LIST_PREVIEW_NEXT);
    if (!has_item()) {
        prev.state = next.state = GVM_BUTTON_DISABLED;
        return;
    }
    // Only a disabled button is set back to normal here; another state it may be in is left as it
    // is. In a list of one both end conditions hold and both buttons are disabled.
    if (g.item == 0)
        prev.state = GVM_BUTTON_DISABLED;
    else if (prev.state == GVM_BUTTON_DISABLED)
        prev.state = GVM_BUTTON_NORMAL;
    if (g.item == g_count - 1)
        next.state = GVM_BUTTON_DISABLED;
    else if (next.state == GVM_BUTTON_DISABLED)
        next.state = GVM_BUTTON_NORMAL;
}

void apply_tool_bar() {
    const uint8_t f = g.p.interactive ? 1 : 0;
    const bool shown = g.p.tool_bar_shown != 0;
    button(GVM_LIST_PREVIEW_BACK).enabled = f;
    gvm_hmi_enable_common_map_buttons(GVM_LIST_PREVIEW_COMMON, f);
    for (int i = GVM_LIST_PREVIEW_NEARBY; i <= GVM_LIST_PREVIEW_NEXT; ++i) button(i).enabled = shown ? 1 : 0;
    for (int i = GVM_LIST_PREVIEW_NAVIGATE; i <= GVM_LIST_PREVIEW_USE; ++i) {
        gvm_button& b = button(i);
        // The buttons of the other variant stay empty.
        b.enabled = shown && b.right > b.left ? f : 0;
    }
    // Stays enabled while the bar is hidden, as it is the button that brings the bar back.
    button(GVM_LIST_PREVIEW_TOOL_BAR).enabled = 1;
    place_toggle();
    // In the pick variant via and avoid are not placed, so the shared update is kept away from
    // them.
    if (g.pick) {
        button(GVM_LIST_PREVIEW_VIA).enabled = 0;
        button(GVM_LIST_PREVIEW_AVOID).enabled = 0;
        return;
    }
    gvm_hmi_update_via_avoid_buttons(gvm_hmi_button(0), GVM_LIST_PREVIEW_VIA, GVM_LIST_PREVIEW_AVOID,
                                     shown && f ? 1 : 0);
}

void step(int by) {
    gvm_hmi_clear_pois_at_cursor();
    const int16_t to = static_cast<int16_t>(g.item + by);
    if (!has_item() || to < 0 || to >= g_count) return;
    g.item = to;
    gvm_hmi_build_map_preview_point(g.item);
    gvm_hmi_set_full_redraw(1);
}

// The destination of a route from the car to the point shown.
void prepare_route() {
    gvm_hmi_prepare_route_from_car();
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    // The item's name goes in only while it stands for the map centre; after a pan, or when opened
    // nameless, the destination keeps the name gvm_hmi_prepare_route_from_car left there.
    if (g.p.param != GVM_LIST_PREVIEW_NAMELESS && g.moved == 0)
        copy_name(s->dest.name, gvm_hmi_map_preview_point().name, k_name_units);
    s->dest.set = 1;
    s->start.set = 1;
    // Copied last, so that the copy carries the set flag too.
    gvm_hmi_route_points().start_copy = s->start;
}

int32_t navigate() { return gvm_hmi_preview_navigate(k_self, prepare_route, k_self); }

int32_t set_start() {
    char16_t name[k_name_units];
    gvm_hmi_list_preview_point_name(name);
    return gvm_hmi_set_start_at_cursor(name);
}

int32_t save_point() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return k_self;
    char16_t name[k_name_units];
    gvm_hmi_list_preview_point_name(name);
    // The map centre is saved, so after a pan it is the place under the cursor and not the item's
    // own coordinates, with the name chosen to match.
    return gvm_hmi_preview_save_point(k_self, s->map_centre_x, s->map_centre_y, name);
}

void pick_into(gvm_route_point_slot& slot, const gvm_settings& s, const char16_t* name) {
    // Emptied first, so that nothing of the slot's former point outlives the new one.
    slot = {};
    slot.x = s.map_centre_x;
    slot.y = s.map_centre_y;
    copy_name(slot.name, name, k_name_units);
    slot.set = 1;
}

void pick_for_trip(int32_t sub, const gvm_settings& s, const char16_t* name) {
    gvm_trip_working_copy& t = gvm_hmi_trip_working_copy();
    switch (sub) {
        case 1:
            pick_into(t.start, s, name);
            break;
        case 2:
        case 3: {
            gvm_route_point_slot& slot = sub == 2 ? t.via1 : t.via2;
            const gvm_route_point_slot& other = sub == 2 ? t.via2 : t.via1;
            // Read before pick_into, which sets the flag itself; read after it, a new point would
            // pass for a replaced one and not be counted.
            const bool was_set = slot.set == 1;
            pick_into(slot, s, name);
            if (!was_set) t.via_count = static_cast<int16_t>(std::min<int>(t.via_count + 1, 10));
            // Reached with a count that doesn't fit the slots: replacing a set point while the
            // count is 0 leaves 0 above, and the count becomes 2 if the other slot is set, else 1.
            if (t.via_count <= 0) t.via_count = other.set == 1 ? 2 : 1;
            break;
        }
        case 4:
            pick_into(t.avoid, s, name);
            t.avoid_count = 1;
            break;
        case 5:
            pick_into(t.dest, s, name);
            break;
        default:
            break;
    }
}

void pick_for_place(int32_t sub, const gvm_settings& s, const char16_t* name) {
    // sub is the index of the place being edited; outside the table nothing is changed.
    if (sub < 0 || sub >= GVM_FREQUENT_PLACES) return;
    gvm_frequent_place& place = gvm_hmi_fav_editor_copy()[sub];
    place.x = s.map_centre_x;
    place.y = s.map_centre_y;
    copy_name(place.name, name, k_name_units);
}

int32_t use_point() {
    const pick_return r = name_search_return();
    // The address book gets a saved point and save_point decides the next screen; the other two
    // get the point written into their working copies before the return to them.
    if (r.screen == GVM_SCREEN_ADDRESS_BOOK) return save_point();
    const gvm_settings* s = gvm_hmi_get_settings();
    char16_t name[k_name_units];
    gvm_hmi_list_preview_point_name(name);
    if (s && r.screen == GVM_SCREEN_TRIP_PLANNING) pick_for_trip(r.sub, *s, name);
    if (s && r.screen == GVM_SCREEN_FREQUENT_PLACE_EDIT) pick_for_place(r.sub, *s, name);
    gvm_hmi_text_input().typed_length = 0;
    return gvm_hmi_goto_screen(k_self, r.screen);
}

void draw_callout(const gvm_settings& s) {
    const gvm_map_preview_point& p = gvm_hmi_map_preview_point();
    if (g.label == 0 || !has_item() || p.name[0] == 0) return;
    int16_t sx = 0, sy = 0;
    // The item's own position is projected, not the map centre, so the callout stays on the item
    // while the map is panned.
    if (gvm_hmi_project_to_screen(s.map_centre_x, s.map_centre_y, p.x, p.y, &sx, &sy) != 0) return;
    const auto& L = gvm_hmi_layout_set().ListItemMapLayout;
    char16_t name[k_name_units];
    copy_name(name, p.name, k_name_units);
    gvm_hmi_draw_callout(sx, sy, name, L.font_size, L.text_colour, L.bubble_colour1, L.bubble_colour2, L.margin, 0,
                         gvm_hmi_screen_slot());
}

// The selected user point's label, unless the address-book list shows
// that very point.
void draw_user_point_label() {
    if (g.p.caller == k_dest_list && has_item()) {
        const int16_t* table = gvm_hmi_dest_list_index_table();
        if (table && table[g.item] == gvm_hmi_get_selected_user_point()) return;
    }
    gvm_hmi_draw_selected_user_point_label();
}

void draw_over_map() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    draw_callout(*s);
    // The guide line again over the callout.
    if (s->cursor_distance_line) gvm_hmi_draw_guide_line(s->map_centre_x, s->map_centre_y);
}

}  // namespace

gvm_map_preview_point& gvm_hmi_map_preview_point() {
    static gvm_map_preview_point point{};
    return point;
}
int16_t& gvm_hmi_preview_item_count() { return g_count; }
int16_t& gvm_hmi_preview_item_index() { return g_index; }

int gvm_hmi_build_map_preview_point(int i) {
    gvm_map_preview_point& p = gvm_hmi_map_preview_point();
    // The caller chooses the source, so g.p.caller must be set before this is called. An index or
    // entry that can't be read returns 0 with the point and the map centre untouched.
    if (g.p.caller == k_dest_list) {
        const int16_t* table = gvm_hmi_dest_list_index_table();
        gvm_user_point u{};
        if (!table || i < 0 || i >= gvm_hmi_dest_list_count() || !gvm_hmi_addr_entry(table[i], &u)) return 0;
        p.x = u.x;
        p.y = u.y;
        p.category = static_cast<uint32_t>(u.icon);
        copy_name(p.name, u.name, GVM_ADDR_NAME_UNITS);
    } else {
        gvm_srch_result r{};
        if (i < 0 || i >= GVM_SEARCH_RESULTS || gvm_hmi_get_search_result(i, &r) != 0) return 0;
        if (r.id == GVM_STATION_RESULT_ID) {
            // A station result is read once more from the point data through its locator, so that
            // data is opened for this one read and closed again.
            const gvm_item_locator at = gvm_hmi_item_locators()[i];
            gvm_hmi_reopen_search_data(GVM_SEARCH_DATA_POINTS, gvm_hmi_get_search_city());
            gvm_hmi_read_point_item(&r, at.point, at.package);
            gvm_hmi_close_search_data(GVM_SEARCH_DATA_POINTS);
        }
        p.x = r.x;
        p.y = r.y;
        p.category = r.id;
        p.distance = static_cast<uint32_t>(r.distance);
        copy_name(p.name, r.name, static_cast<int>(std::size(r.name)));
    }
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        // A successful build moves the map centre to the item as well;
        // gvm_hmi_list_item_map_resume has to undo this.
        s->map_centre_x = p.x;
        s->map_centre_y = p.y;
        s->map_changed = 1;
    }
    return 1;
}

void gvm_hmi_list_preview_point_name(char16_t* out) {
    const gvm_settings* s = gvm_hmi_get_settings();
    // Once the map has moved, or when opened nameless, the name comes from the map centre instead;
    // without settings it stays empty. out needs room for 20 units.
    if (g.p.param != GVM_LIST_PREVIEW_NAMELESS && g.moved == 0) {
        copy_name(out, gvm_hmi_map_preview_point().name, k_name_units);
        return;
    }
    std::fill(out, out + k_name_units, u'\0');
    if (s) gvm_hmi_point_to_name(s->map_centre_x, s->map_centre_y, out);
    out[k_name_units - 1] = 0;
}

void gvm_hmi_list_preview_prepare_route() { prepare_route(); }

int gvm_hmi_list_item_map_layout() {
    gvm_hmi_clear_buttons();
    // Settled before any button is placed, as it chooses which variant's buttons get a size;
    // apply_tool_bar later leaves those without one disabled.
    g.pick = pick_variant();
    for (int i = GVM_LIST_PREVIEW_NEARBY; i <= GVM_LIST_PREVIEW_TOOL_BAR; ++i) place(i);
    place_toggle();
    gvm_hmi_set_view_control_button_indices(GVM_LIST_PREVIEW_NEARBY, GVM_LIST_PREVIEW_TOOL_BAR);
    // The route variant's buttons, or the pick variant's one; the other
    // variant's stay empty.
    if (g.pick) {
        place(GVM_LIST_PREVIEW_USE);
    } else {
        for (int i : {GVM_LIST_PREVIEW_NAVIGATE, GVM_LIST_PREVIEW_START, GVM_LIST_PREVIEW_SAVE, GVM_LIST_PREVIEW_VIA,
                      GVM_LIST_PREVIEW_AVOID})
            place(i);
    }
    gvm_hmi_layout_common_map_buttons(k_self, GVM_LIST_PREVIEW_COMMON);
    gvm_hmi_layout_view_buttons(GVM_LIST_PREVIEW_VIEW);
    return GVM_LIST_PREVIEW_BUTTONS;
}

void gvm_hmi_list_item_map_enter() {
    // Neither item, caller nor moved is touched here; gvm_hmi_list_item_map_enter_from sets them
    // around this call.
    gvm_hmi_list_item_map_layout();
    gvm_hmi_map_follows_car_flag() = 0;
    g.p.focus = -1;
    g.p.pressed = -1;
    g.p.interactive = 1;
    gvm_hmi_clear_pois_at_cursor();
    gvm_hmi_message_request().return_screen = static_cast<uint32_t>(k_self);
}

void gvm_hmi_list_item_map_enter_from(int32_t from, int32_t param) {
    gvm_hmi_trace_opened(k_self, from, param);
    g.p.caller = from;
    g.p.param = param;
    gvm_hmi_list_item_map_enter();
    g.moved = 0;
    g.label = 1;
    if (from == k_dest_list) gvm_hmi_set_selected_user_point(-1);
    if (from == GVM_SCREEN_SEARCH_MENU) g.label = 0;
    // An index outside the opener's list shows no item.
    g.item = g_index >= 0 && g_index < g_count ? g_index : -1;
}

void gvm_hmi_list_item_map_resume(int32_t) {
    // Caller, parameter, item and moved are kept over a resume, so the name still follows whether
    // the user had panned.
    gvm_hmi_list_item_map_layout();
    g.p.focus = -1;
    g.p.pressed = -1;
    g.p.interactive = 1;
    gvm_hmi_map_follows_car_flag() = 0;
    if (!has_item()) return;
    // The item is read again, the cursor stays where the user left it.
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    // gvm_hmi_build_map_preview_point writes the item's coordinates into the centre, so the user's
    // are put aside here and written back after it.
    const int32_t x = s->map_centre_x, y = s->map_centre_y;
    gvm_hmi_build_map_preview_point(g.item);
    s->map_centre_x = x;
    s->map_centre_y = y;
}

int32_t gvm_hmi_list_item_map_action(int index) {
    // The result is the screen to show next, k_self to stay. The checks of g.pick keep a button of
    // the other variant without effect even if its index arrives.
    switch (index) {
        case GVM_LIST_PREVIEW_NEARBY:
            gvm_hmi_nearby_search_enter_from(k_self, 1);
            return k_nearby_search;
        case GVM_LIST_PREVIEW_MAIN_MAP:
            return gvm_hmi_return_to_map(k_self);
        case GVM_LIST_PREVIEW_PREVIOUS:
            step(-1);
            return k_self;
        case GVM_LIST_PREVIEW_NEXT:
            step(1);
            return k_self;
        case GVM_LIST_PREVIEW_BACK:
            return back();
        case GVM_LIST_PREVIEW_TOOL_BAR:
            gvm_hmi_toggle_preview_tool_bar(g.p);
            return k_self;
        case GVM_LIST_PREVIEW_NAVIGATE:
            return g.pick ? k_self : navigate();
        case GVM_LIST_PREVIEW_START:
            return g.pick ? k_self : set_start();
        case GVM_LIST_PREVIEW_SAVE:
            return g.pick ? k_self : save_point();
        case GVM_LIST_PREVIEW_USE:
            return g.pick ? use_point() : k_self;
        case GVM_LIST_PREVIEW_VIA:
            return g.pick ? k_self : gvm_hmi_set_via_point(k_self, 0);
        case GVM_LIST_PREVIEW_AVOID:
            return g.pick ? k_self : gvm_hmi_set_avoid_point(k_self, 0);
        default:
            return k_self;
    }
}

// Input and drawing hand the same k_preview and g.p to the shared code, which calls back into the
// functions above.
int32_t gvm_hmi_list_item_map_input(gvm_input_event* ev) { return gvm_hmi_map_preview_input(k_preview, g.p, ev); }

void gvm_hmi_list_item_map_draw(const gvm_screen*) { gvm_hmi_map_preview_draw(k_preview, g.p); }

gvm_list_preview_view gvm_hmi_list_preview_view() {
    return {g.p.caller, g.p.param, g.p.focus, g.p.tool_bar_shown, g.item, g.moved, g.label, g.pick};
}
