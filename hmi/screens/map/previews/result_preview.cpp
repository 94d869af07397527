// The search-result preview 660400 (previews.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/base/geometry/trigonometry.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/guide_line.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/previews/map_preview.h"
#include "hmi/screens/map/previews/point_maps.h"
#include "hmi/screens/map/previews/previews.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Shows nearby search results one at a time on the map, with a name, an icon, a guide line and a
// title strip, and lets the user act on the one shown. Entering picks the selected result and
// moves the map cursor to it; the previous and next buttons then change g.index and move the
// cursor along. Input and drawing run through the shared preview code, which calls back through
// k_preview. The actions that navigate, set the start or save take their point from acted_point,
// which prefers the result until the cursor is panned away from it.
constexpr int32_t k_self = GVM_RESULT_PREVIEW_IDS[0];
constexpr int k_name_units = 20;  // 19 characters and the terminator
// The cursor counts as still at the result this close on both axes.
constexpr int32_t k_same_point = 1500;
// The result's icon stands this far left of and above its point.
constexpr int k_icon_offset = 12;
// Key 0 without a focus: the first enabled button from here (from the
// route buttons when the search picks a point for the trip planning).
constexpr int k_key0_from = 7;
constexpr int k_key0_from_trip = 12;
// The own buttons are the preview bar from its first button.
static_assert(int{GVM_RESULT_PREVIEW_PREVIOUS} == GVM_PREVIEW_BAR_PLACE);
static_assert(GVM_RESULT_PREVIEW_AVOID - GVM_RESULT_PREVIEW_PREVIOUS == int{GVM_PREVIEW_BAR_AVOID});

struct result_state {
    gvm_map_preview_state p;
    // Position in the nearby results, or -1 when there are none.
    int16_t index = -1;
    // Where the guide line starts and the title's distance is measured from: the car if the map
    // was following it on entry, else the centre of the search.
    gvm_point reference{};
    // The centre of the nearby search, to which the map returns on leaving by the back or main map
    // button.
    gvm_point saved_centre{};
};
result_state g;

gvm_button& button(int i) { return *gvm_hmi_button(i); }
void draw_now() { gvm_hmi_result_map_draw(nullptr); }
void draw_result();
void apply_tool_bar();

const gvm_nearby_results& results() { return gvm_hmi_nearby_results(); }
// The stored count is clamped to the size of the result table, and missing records count as 0, so
// an index below count() can be read.
int32_t count() {
    const gvm_nearby_results& r = results();
    return r.records ? std::clamp<int32_t>(r.count, 0, GVM_NEARBY_RESULTS) : 0;
}
// Null when there is no result at g.index; the callers check this instead of testing the index
// themselves.
const gvm_srch_result* current() { return g.index >= 0 && g.index < count() ? &results().records[g.index] : nullptr; }

// The result's name: at most 19 characters, terminated.
void result_name(const gvm_srch_result& r, char16_t* out) {
    int n = 0;
    for (; n < k_name_units - 1 && n < static_cast<int>(std::size(r.name)) && r.name[n]; ++n) out[n] = r.name[n];
    std::fill(out + n, out + k_name_units, u'\0');
}

// Used by the exits that give up the result. Navigating, saving and setting the start leave the
// cursor where it is.
void restore_centre() {
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->map_centre_x = g.saved_centre.x;
        s->map_centre_y = g.saved_centre.y;
        s->map_changed = 1;
    }
}

int32_t back() {
    restore_centre();
    return gvm_hmi_goto_screen(k_self, g.p.caller);
}

// Looks for the first button that is both enabled and not in the disabled state, or gives -1. For
// trip planning the search starts at 12, the route options, which are kept disabled; so 13 is the
// first candidate with the tool bar shown, and 14 with it hidden.
int key0_focus() {
    int32_t r[2] = {0, 0};
    gvm_hmi_get_name_search_return(r);
    const int from = r[0] == GVM_SCREEN_TRIP_PLANNING ? k_key0_from_trip : k_key0_from;
    for (int i = from; i < GVM_RESULT_PREVIEW_BUTTONS; ++i)
        if (button(i).enabled == 1 && button(i).state != GVM_BUTTON_DISABLED) return i;
    return -1;
}

// key0_first is -1 here because the first button is worked out by key0_focus when needed.
// draw_result is hooked in to paint over the map.
constexpr gvm_map_preview k_preview{.id = k_self,
                                    .buttons = GVM_RESULT_PREVIEW_BUTTONS,
                                    .common_start = GVM_RESULT_PREVIEW_COMMON,
                                    .view_start = GVM_RESULT_PREVIEW_VIEW,
                                    .key0_first = -1,
                                    .back_drops_focus = false,
                                    .balloon_opens = true,
                                    .draw = draw_now,
                                    .action = gvm_hmi_result_map_action,
                                    .back = back,
                                    .key0_focus = key0_focus,
                                    .over_map = draw_result,
                                    .tool_bar = apply_tool_bar};

// Has to follow a layout or a change of g.index or of the focus. At index 11 of 12 results next is
// disabled and a focus on it moves to previous. With no results the index and count() - 1 are both
// -1, which disables both buttons.
void step_states() {
    gvm_button& prev = button(GVM_RESULT_PREVIEW_PREVIOUS);
    gvm_button& next = button(GVM_RESULT_PREVIEW_NEXT);
    prev.state = g.index <= 0 ? GVM_BUTTON_DISABLED : GVM_BUTTON_NORMAL;
    next.state = g.index >= count() - 1 ? GVM_BUTTON_DISABLED : GVM_BUTTON_NORMAL;
    if (g.p.focus == GVM_RESULT_PREVIEW_PREVIOUS && prev.state == GVM_BUTTON_DISABLED)
        g.p.focus = GVM_RESULT_PREVIEW_NEXT;
    if (g.p.focus == GVM_RESULT_PREVIEW_NEXT && next.state == GVM_BUTTON_DISABLED)
        g.p.focus = GVM_RESULT_PREVIEW_PREVIOUS;
}

void cursor_to_result() {
    const gvm_srch_result* r = current();
    gvm_settings* s = gvm_hmi_get_settings();
    if (!r || !s) return;
    s->map_centre_x = r->x;
    s->map_centre_y = r->y;
    s->map_changed = 1;
}

// A step past either end keeps the index and the cursor, so the list does not wrap around. The
// points found at the old cursor are cleared in either case.
void step(int by) {
    gvm_hmi_clear_pois_at_cursor();
    const int to = g.index + by;
    if (to >= 0 && to < count()) {
        g.index = static_cast<int16_t>(to);
        cursor_to_result();
    }
}

void place_toggle() {
    const auto& R = gvm_hmi_layout_set().ResultMapLayout;
    // The bar's own button image gives the height, so the toggle's offset fits the skin in use.
    const int drop = gvm_hmi_skin_image(GVM_PREVIEW_BAR_IMAGES[GVM_PREVIEW_BAR_PREVIOUS]).height;
    gvm_hmi_place_preview_toggle(button(GVM_RESULT_PREVIEW_TOOL_BAR), R.button_x[GVM_RESULT_PREVIEW_TOOL_BAR],
                                 R.button_y[GVM_RESULT_PREVIEW_TOOL_BAR], drop, g.p.tool_bar_shown != 0);
}

// Later lines override the general setting made first. Hiding the bar takes out more than the bar
// itself: navigate, start and save go too, and via and avoid need both the bar and the interactive
// flag. Back follows the flag alone, and the toggle stays enabled so the bar can be shown again.
void apply_tool_bar() {
    const uint8_t f = g.p.interactive ? 1 : 0;
    const bool shown = g.p.tool_bar_shown != 0;
    for (int i = 0; i < GVM_RESULT_PREVIEW_BUTTONS; ++i) button(i).enabled = f;
    for (int i : {GVM_RESULT_PREVIEW_PREVIOUS, GVM_RESULT_PREVIEW_NEXT, GVM_RESULT_PREVIEW_ROUTE_OPTIONS,
                  GVM_RESULT_PREVIEW_MAIN_MAP})
        button(i).enabled = shown ? 1 : 0;
    if (!shown)
        for (int i : {GVM_RESULT_PREVIEW_NAVIGATE, GVM_RESULT_PREVIEW_START, GVM_RESULT_PREVIEW_SAVE})
            button(i).enabled = 0;
    button(GVM_RESULT_PREVIEW_TOOL_BAR).enabled = 1;
    // The route options stay drawn disabled.
    button(GVM_RESULT_PREVIEW_ROUTE_OPTIONS).state = GVM_BUTTON_DISABLED;
    place_toggle();
    gvm_hmi_update_via_avoid_buttons(gvm_hmi_button(0), GVM_RESULT_PREVIEW_VIA, GVM_RESULT_PREVIEW_AVOID,
                                     shown && f ? 1 : 0);
}

// The point the actions act on: the result itself while the cursor is
// still at it, else the cursor under the map's name.
void acted_point(int32_t* x, int32_t* y, char16_t* name) {
    const gvm_settings* s = gvm_hmi_get_settings();
    std::fill(name, name + k_name_units, u'\0');
    const gvm_srch_result* r = current();
    if (r && gvm_hmi_result_cursor_at_result()) {
        *x = r->x;
        *y = r->y;
        result_name(*r, name);
        return;
    }
    *x = s ? s->map_centre_x : 0;
    *y = s ? s->map_centre_y : 0;
    // The map's name is cut to the same 19 characters as a result's name.
    gvm_hmi_point_to_name(*x, *y, name);
    name[k_name_units - 1] = 0;
}

// The general preparation puts the destination at the cursor, so the result's exact point and name
// have to be written after it. With the cursor 1000 units off, the route still ends at the result.
void prepare_route() {
    int32_t x = 0, y = 0;
    char16_t name[k_name_units];
    acted_point(&x, &y, name);
    gvm_hmi_prepare_route_from_car();
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    s->dest.x = x;
    s->dest.y = y;
    gvm_hmi_copy_point_name(s->dest.name, k_name_units, name);
    s->dest.set = 1;
    gvm_hmi_route_points().start_copy = s->start;
}

int32_t navigate() { return gvm_hmi_preview_navigate(k_self, prepare_route, k_self); }

int32_t set_start() {
    int32_t x = 0, y = 0;
    char16_t name[k_name_units];
    acted_point(&x, &y, name);
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return k_self;
    // The car goes to the cursor; the start stands on the result while the
    // cursor is still at it.
    const int32_t next = gvm_hmi_set_start_at_cursor(name);
    s->start.x = x;
    s->start.y = y;
    return next;
}

int32_t save_point() {
    int32_t x = 0, y = 0;
    char16_t name[k_name_units];
    acted_point(&x, &y, name);
    return gvm_hmi_preview_save_point(k_self, x, y, name);
}

// Draws the guide line first, then the result's name and icon, and last the title strip. Nothing
// is drawn without a current result.
void draw_result() {
    const gvm_srch_result* r = current();
    const gvm_settings* settings = gvm_hmi_get_settings();
    if (!r || !settings) return;
    const gvm_settings& s = *settings;
    const int slot = gvm_hmi_screen_slot();
    const auto& R = gvm_hmi_layout_set().ResultMapLayout;
    gvm_hmi_draw_preview_guide_line(g.reference.x, g.reference.y, s.map_centre_x, s.map_centre_y);
    int16_t sx = 0, sy = 0;
    // The name and icon are left out unless the projection succeeds with 0; the guide line and the
    // title do not depend on it.
    if (gvm_hmi_project_to_screen(s.map_centre_x, s.map_centre_y, r->x, r->y, &sx, &sy) == 0) {
        char16_t name[k_name_units];
        result_name(*r, name);
        // The name centred under the point, clear of the icon over it.
        int w = 0, h = 0;
        gvm_hmi_text_extent(R.font_size, name, &w, &h);
        // One font size of margin on both sides leaves room for the outlined text. With sx 400, a
        // text width of 100 and a pad of 16 the box runs from 334 to 466.
        const int pad = gvm_hmi_font_pixel_size(R.font_size);
        const int top = sy + k_icon_offset;
        const gvm_rect at{sx - w / 2 - pad, top, sx + w / 2 + pad, top + h};
        gvm_hmi_draw_text_outlined(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &at, name, R.text_colour, -1, R.font_size,
                                   slot);
        gvm_hmi_draw_poi_icon(sx - k_icon_offset, sy - k_icon_offset, static_cast<int32_t>(r->id), 1, slot);
    }
    // Right and bottom are inclusive, hence the -1: a strip at x 0 with a width of 40 ends at 39.
    const gvm_rect box{static_cast<int16_t>(R.info_x), static_cast<int16_t>(R.info_y),
                       static_cast<int16_t>(R.info_x + R.info_width - 1),
                       static_cast<int16_t>(R.info_y + R.info_height - 1)};
    gvm_gdi_draw_rect(box.left, box.top, box.right, box.bottom, 1, 0, R.info_colour, slot);
    // Measured to the map cursor and not to the result, so panning changes the distance in the
    // title while the rank stays.
    const double metres = gvm_geo_distance_double(g.reference.x, g.reference.y, s.map_centre_x, s.map_centre_y);
    char16_t title[48];
    gvm_hmi_result_title(g.index, count(), static_cast<int32_t>(metres), title, static_cast<int>(std::size(title)));
    char16_t cut[48];
    // The limit stays at least two units below the size of cut, whatever break the layout asks
    // for.
    gvm_hmi_copy_text_fit(title, cut, std::min<int>(R.info_break, static_cast<int>(std::size(cut)) - 2));
    // The box is a strip down the map's edge: the title runs down it, as
    // many units a line as its width holds.
    gvm_hmi_draw_text_lines(slot, cut, R.info_size, R.info_text_colour, -1, 0, &box);
}

}  // namespace

int gvm_hmi_result_map_tool_bar_shown() { return g.p.tool_bar_shown; }

bool gvm_hmi_result_cursor_at_result() {
    const gvm_srch_result* r = current();
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!r || !s) return false;
    // The subtraction is widened to 64 bits so that coordinates far apart cannot overflow. The
    // limit is inclusive and holds for both axes separately: 1500 on x and 1501 on y is no longer
    // at the result.
    return std::abs(static_cast<int64_t>(s->map_centre_x) - r->x) <= k_same_point &&
           std::abs(static_cast<int64_t>(s->map_centre_y) - r->y) <= k_same_point;
}

// index counts from 0 and is shown from 1. Below 1000 the distance stands in whole metres, from
// there in kilometres with one decimal. Nothing is written when out is null or has no room.
void gvm_hmi_result_title(int index, int n, int32_t metres, char16_t* out, int capacity) {
    if (!out || capacity < 1) return;
    if (metres < 1000) {
        gvm_hmi_swprintf(out, static_cast<size_t>(capacity), u" %d/%d %s%dm", index + 1, n, u"约", metres);
        return;
    }
    const double km = metres * 0.001;
    const int whole = static_cast<int>(km);
    // The decimal is cut off, not rounded: 12345 metres give 123 tenths and so 12.3km, and 1999
    // metres give 1.9km.
    const int tenths = static_cast<int>(km * 10) % 10;
    gvm_hmi_swprintf(out, static_cast<size_t>(capacity), u" %d/%d %s%d.%dkm", index + 1, n, u"约", whole, tenths);
}

void gvm_hmi_result_preview_prepare_route() { prepare_route(); }

int gvm_hmi_result_map_layout() {
    gvm_hmi_clear_buttons();
    gvm_hmi_layout_common_map_buttons(k_self, GVM_RESULT_PREVIEW_COMMON);
    // The bar's places count from 0, so the index of the first own button is subtracted; the
    // static asserts above keep the two orders in step.
    for (int i = GVM_RESULT_PREVIEW_PREVIOUS; i <= GVM_RESULT_PREVIEW_AVOID; ++i)
        gvm_hmi_place_preview_bar_button(button(i), i - GVM_RESULT_PREVIEW_PREVIOUS);
    button(GVM_RESULT_PREVIEW_ROUTE_OPTIONS).state = GVM_BUTTON_DISABLED;
    place_toggle();
    gvm_hmi_layout_view_buttons(GVM_RESULT_PREVIEW_VIEW);
    gvm_hmi_set_view_control_button_indices(GVM_RESULT_PREVIEW_ROUTE_OPTIONS, GVM_RESULT_PREVIEW_TOOL_BAR);
    return GVM_RESULT_PREVIEW_BUTTONS;
}

// Runs the index, the cursor, the layout and the step states in that order, as the step states
// need both the index and freshly laid out buttons. The focus starts on next and moves to previous
// if the last result is shown.
void gvm_hmi_result_map_enter() {
    g.p.focus = GVM_RESULT_PREVIEW_NEXT;
    g.p.pressed = -1;
    g.p.interactive = 1;
    gvm_hmi_clear_pois_at_cursor();
    const int16_t selected = results().selected;
    // A selection outside the list is pulled to its nearest end: 15 among 12 results becomes 11,
    // and a negative one becomes 0.
    g.index = count() > 0 ? static_cast<int16_t>(std::clamp<int>(selected, 0, count() - 1)) : -1;
    cursor_to_result();
    // Taken from the search request and not from the settings, whose centre has just been moved to
    // the result.
    g.saved_centre = gvm_hmi_nearby_request().centre;
    g.reference = g.saved_centre;
    // The flag has to be read before it is cleared below, since it tells whether distances count
    // from the car.
    if (gvm_hmi_map_follows_car_flag() != 0)
        if (const gvm_nav_state* nav = gvm_hmi_get_nav_state()) g.reference = {nav->car.x, nav->car.y};
    gvm_hmi_map_follows_car_flag() = 0;
    gvm_hmi_result_map_layout();
    step_states();
}

void gvm_hmi_result_map_enter_from(int32_t from, int32_t param) {
    gvm_hmi_trace_opened(k_self, from, param);
    g.p.caller = from;
    g.p.param = param;
    gvm_hmi_result_map_enter();
}

// Keeps the index, the cursor and the reference point, so the user finds the same result, and a
// panned map, as before. The layout has cleared the buttons, so the step states are set again.
void gvm_hmi_result_map_resume(int32_t) {
    g.p.focus = GVM_RESULT_PREVIEW_NEXT;
    g.p.pressed = -1;
    g.p.interactive = 1;
    gvm_hmi_map_follows_car_flag() = 0;
    gvm_hmi_result_map_layout();
    step_states();
}

int32_t gvm_hmi_result_map_action(int index) {
    switch (index) {
        case GVM_RESULT_PREVIEW_PREVIOUS:
        case GVM_RESULT_PREVIEW_NEXT:
            step(index == GVM_RESULT_PREVIEW_NEXT ? 1 : -1);
            // The focus is set before the step states, so that it can move off this button if the
            // step reached an end of the list.
            g.p.focus = static_cast<int16_t>(index);
            step_states();
            gvm_hmi_set_full_redraw(1);
            return k_self;
        case GVM_RESULT_PREVIEW_TOOL_BAR:
            gvm_hmi_toggle_preview_tool_bar(g.p);
            g.p.focus = static_cast<int16_t>(index);
            step_states();
            return k_self;
        case GVM_RESULT_PREVIEW_MAIN_MAP:
            // The centre is put back before the map takes over, as in back().
            restore_centre();
            return gvm_hmi_return_to_map(k_self);
        case GVM_RESULT_PREVIEW_BACK:
            return back();
        case GVM_RESULT_PREVIEW_NAVIGATE:
            return navigate();
        case GVM_RESULT_PREVIEW_START:
            return set_start();
        case GVM_RESULT_PREVIEW_SAVE:
            return save_point();
        case GVM_RESULT_PREVIEW_VIA:
            // Via and avoid go straight to the shared calls and do not use acted_point.
            return gvm_hmi_set_via_point(k_self, 0);
        case GVM_RESULT_PREVIEW_AVOID:
            return gvm_hmi_set_avoid_point(k_self, 0);
        default:
            // The route options and anything else: nothing.
            return k_self;
    }
}

int32_t gvm_hmi_result_map_input(gvm_input_event* ev) { return gvm_hmi_map_preview_input(k_preview, g.p, ev); }

void gvm_hmi_result_map_draw(const gvm_screen*) { gvm_hmi_map_preview_draw(k_preview, g.p); }

gvm_result_preview_view gvm_hmi_result_preview_view() {
    return {g.p.caller, g.p.param, g.p.focus, g.p.tool_bar_shown, g.index, g.reference.x, g.reference.y};
}
