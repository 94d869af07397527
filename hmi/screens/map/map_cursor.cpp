// The map screens' shared services: the bare-map test, the POIs at the
// cursor, the search city label, the idle return, the over-speed limit, the
// map data checks and the search query defaults.
#include "hmi/screens/map/map_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "engine/base/sys_port.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/places/point_objects.h"
#include "engine/mapdb/search/poi_index.h"
#include "engine/mapdb/search/proximity.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/render/view/view_convert.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/main_map.h"
#include "hmi/screens/map/map_buttons.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/buttons.h"

namespace {

// Offers the map screens a set of services that share a little static state: the POIs found at a
// point and their balloon, the speed-camera approach bar, the cached search city label and the
// time of the last user input. A POI lookup fills the result list, its count and the balloon's
// entry together, and the drawing and hit tests read them afterwards. The camera bar is worked out
// anew at each draw, but remembers the smallest distance seen between draws. The rest are short
// queries on the settings, the navigation state and the map data, most of which fall back to a
// neutral answer when a record is absent.
int16_t g_poi_count = 0;
// A copy of the first result of the last lookup, or all zero when nothing was found.
gvm_srch_result g_balloon{};
gvm_srch_result g_results[GVM_POI_RESULTS];
// The tick of the last user input; 0 means that no idle return is pending.
uint32_t g_last_activity = 0;

// The speed-camera approach bar: the camera ahead, whether the bar is up,
// the window's length (-1 none) and the smallest distance seen in it (0
// none).
struct camera_bar {
    gvm_point_object camera{};
    uint32_t shown = 0;
    double window = -1.0;
    int32_t smallest = 0;
};
camera_bar g_bar;
uint16_t g_camera_ahead = 0;  // 1 while the bar is up: the voice says "camera ahead"

constexpr int k_view_mode_perspective = 2;
constexpr int k_balloon_shift = 8;  // the balloon stands this far left of the screen centre in north-up

// The search city label and the code it was made for.
char16_t g_city_label[100]{};
// Labels are stored only under positive codes, so this start value makes the first call build one.
int64_t g_city_code = -100;

constexpr int k_poi_display_none = 2;
constexpr int32_t k_point_map_via = 18, k_point_map_avoid = 19;
constexpr int32_t k_result_map = 660400;
// The speed word of the fix record is knots x 3600.
constexpr double k_speed_word_ms = 0.514444 / 3600.0;

struct area {
    int x, y, w, h;
    // Both edges count as inside: with x 10 and w 20, the columns 10 to 30 are held.
    bool holds(int px, int py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

area of_image(int x, int y, int image) {
    const gvm_skin_image i = gvm_hmi_skin_image(image);
    return {x, y, i.width, i.height};
}

bool in_button(int index, int x, int y) {
    const gvm_button* b = gvm_hmi_button(index);
    return b && b->enabled && b->state == GVM_BUTTON_DISABLED && x >= b->left && x <= b->right && y >= b->top &&
           y <= b->bottom;
}

// The search radius at (x, y): an eighth of the map distance of two
// pixels across and one down, plus 1.
int32_t search_radius(int32_t x, int32_t y) {
    // The current view is copied and only its centre is moved, so the radius follows the scale and
    // the view on the screen.
    gvm_md_view_args v{};
    gvm_hmi_map_view_args(&v);
    v.centre_x = x;
    v.centre_y = y;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    gvm_md_screen_to_world_precise(&v, 0, 0, &ax, &ay);
    gvm_md_screen_to_world_precise(&v, 2, 1, &bx, &by);
    const double dx = static_cast<double>(bx) - ax, dy = static_cast<double>(by) - ay;
    // With a distance of 80 by 60 units the root is 100, an eighth of it is 12, and the radius is
    // 13. The plus 1 keeps it above zero at the most detailed scales.
    return (static_cast<int32_t>(std::sqrt(dx * dx + dy * dy)) >> 3) + 1;
}

void district_name(uint32_t code, gvm_district_info* info, bool* ok) {
    *info = {};
    // A failure carries on through `ok`: after the first failed lookup the later calls return
    // empty records without asking, since the parent code they would use is not valid.
    if (!*ok || gvm_mdb_district_info(code, info) != 0) {
        *info = {};
        *ok = false;
    }
}

int view_mode() {
    const gvm_settings* s = gvm_hmi_get_settings();
    return s ? s->view_mode : 0;
}

// The balloon's anchor: the screen centre north-up, the map cursor on the
// screen heading-up; none in the perspective view.
bool balloon_anchor(int* x, int* y) {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!ctx || !s || s->view_mode == k_view_mode_perspective) return false;
    // Every mode that is neither perspective nor heading-up uses the plain centre of the screen.
    if (s->view_mode != GVM_VIEW_MODE_HEADING_UP) {
        *x = ctx->screen_width / 2;
        *y = ctx->screen_height / 2;
        return true;
    }
    gvm_md_view_args v{};
    gvm_hmi_map_view_args(&v);
    int16_t sx = 0, sy = 0;
    // In heading-up mode the cursor need not be at the screen centre, so its map position is
    // converted with the current view.
    gvm_md_world_to_screen(&v, s->map_centre_x, s->map_centre_y, &sx, &sy);
    *x = sx;
    *y = sy;
    return true;
}

bool camera_bar_screen(int32_t screen) {
    for (int32_t id : {GVM_SCREEN_MAIN_MAP, GVM_SCREEN_MAP_BROWSE, 660200, 650600, 650200})
        if (screen == id) return true;
    return false;
}

// The segments of the bar from its layout position, `filled` of `count`:
// 2 pixels a step; on 640x480 and 800x480 a pixel lower, 4 pixels a step
// and one segment fewer, a full bar's last segment 2 pixels in from where
// the next would stand.
void draw_segments(int filled, int count, int slot) {
    // Draws the filled part only; nothing is drawn for the segments still to come.
    const auto& A = gvm_hmi_layout_set().ApproachBarLayout;
    const gvm_skin_image segment = gvm_hmi_skin_image(GVM_SKIN_CAMERA_BAR_SEGMENT);
    const int cls = gvm_hmi_resolution_class();
    const bool large = cls == 4 || cls == 5;
    const int step = large ? 4 : 2, y = A.bar_y + (large ? 1 : 0);
    // With 10 of 10 filled, the small screens draw ten segments at offsets 0 to 18. The large ones
    // draw nine at 0 to 32 and the closing one at 4 * 9 - 2 = 34.
    const int drawn = std::min(filled, large ? count - 1 : count);
    for (int i = 0; i < drawn; ++i) gvm_hmi_draw_overlay_image(segment, A.bar_x + step * i, y, slot);
    if (large && filled >= count && count > 0) gvm_hmi_draw_overlay_image(segment, A.bar_x + step * drawn - 2, y, slot);
}

}  // namespace

int gvm_hmi_hit_poi_balloon(int x, int y) {
    int ax = 0, ay = 0;
    // Without a found POI or an anchor there is no balloon on the screen that could be hit.
    if (g_poi_count < 1 || !balloon_anchor(&ax, &ay)) return 0;
    const gvm_skin_image one = gvm_hmi_skin_image(GVM_SKIN_POI_BALLOON_ONE);
    const gvm_skin_image many = gvm_hmi_skin_image(GVM_SKIN_POI_BALLOON_MANY);
    const area a{ax, ay - many.height, one.width, one.height};
    return a.holds(x, y) ? 1 : 0;
}

// The record is taken by value, because its name is cut below and the caller's copy must stay as
// it is.
void gvm_hmi_draw_poi_balloon(gvm_srch_result poi) {
    int ax = 0, ay = 0;
    // A cleared record has an empty name, so after a lookup without results nothing is drawn.
    if (poi.name[0] == 0 || !balloon_anchor(&ax, &ay)) return;
    if (view_mode() != GVM_VIEW_MODE_HEADING_UP) ax -= k_balloon_shift;
    const int slot = gvm_hmi_screen_slot();
    const gvm_skin_image many = gvm_hmi_skin_image(GVM_SKIN_POI_BALLOON_MANY);
    const gvm_skin_image image = g_poi_count < 2 ? gvm_hmi_skin_image(GVM_SKIN_POI_BALLOON_ONE) : many;
    // Both balloon images are placed by the height of the one for several POIs, so the top edge
    // stays put when the count changes.
    gvm_hmi_draw_overlay_image(image, ax, ay - many.height, slot);
    // The name panel reads up to a zero, so the last unit is forced to one in case the name fills
    // its field.
    poi.name[std::size(poi.name) - 1] = 0;
    gvm_hmi_draw_name_panel(poi.name, slot);
}

// Takes the bar down and withdraws the voice's word. The smallest distance is kept here;
// gvm_hmi_draw_camera_bar clears it when no camera is found any more.
void gvm_hmi_reset_camera_bar() {
    g_bar.camera = {};
    g_bar.shown = 0;
    g_bar.window = -1.0;
    gvm_hmi_camera_ahead_word() = 0;
}

// Looks up the camera ahead, decides whether it is to be shown and draws the bar. The checks run
// in a fixed order, and most of those that fail take the bar's state down as well as skip the
// drawing.
void gvm_hmi_draw_camera_bar() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!ctx || !nav || gvm_hmi_map_browse_word() != 0 || !camera_bar_screen(gvm_hmi_get_current_screen())) return;
    uint16_t road_class = 0, form = 0;
    gvm_loc_get_link_kind(static_cast<int16_t>(nav->car.link), nav->car.parcel, &road_class, &form);
    // The record is cleared before the query, so no data of the previous camera is left in it.
    g_bar.camera = {};
    const bool found = gvm_rg_get_camera_info(ctx, &g_bar.camera) == 0;
    if (gvm_gps_dead_reckoning_active()) return gvm_hmi_reset_camera_bar();
    const gvm_point_object& c = g_bar.camera;
    const uint32_t on_road = (nav->car.flags >> 25) & 3;
    const bool limited = (c.value >= 1 && c.value <= 30) || c.kind == 10;
    // A camera with a limit of 1 to 30, or of type 10, is dropped in two cases: on class 0 roads,
    // and on other classes when the form is 3. With a limit of 20, class 1 and form 2 it passes
    // this test.
    if ((on_road == 1 || on_road == 2) && ((road_class != 0 && form == 3) || road_class == 0) && limited)
        return gvm_hmi_reset_camera_bar();
    // Class 1 is passed here in place of the real one, so only the rules on type and limit count
    // at this point. The rule for class 0 roads is applied further down with the real class.
    if (gvm_hmi_camera_bar_icon(c.kind, c.value, 1) == GVM_CAMERA_BAR_HIDDEN) return gvm_hmi_reset_camera_bar();
    if (!found) {
        // The smallest distance is cleared with the rest, so the next camera starts its own
        // approach and does not inherit a nearly full bar.
        g_bar.shown = 0;
        g_bar.window = -1.0;
        g_bar.smallest = 0;
        gvm_hmi_camera_ahead_word() = 0;
        return;
    }
    g_bar.shown = 1;
    // The word is set before the display options are looked at: a switched-off warning skips the
    // drawing below but leaves this word and the shown flag at 1.
    gvm_hmi_camera_ahead_word() = 1;
    if (c.kind < 1 || c.kind > 99) return gvm_hmi_reset_camera_bar();
    // The camera warning and, for type 10, the speed-camera warning (the
    // display options' characters 5 and 4).
    const gvm_option_flags& warn = gvm_hmi_option_flags();
    if (warn.camera_alert_b == 0 || (c.kind == 10 && warn.camera_alert_a == 0)) return;
    // One word carries two distances: the window's length in the upper 16 bits and the distance
    // left in the lower 16. The value 0x012C00C8 means a window of 300 with 200 to go.
    const auto packed = static_cast<uint32_t>(c.distance);
    const int32_t window = static_cast<int32_t>(packed >> 16), distance = static_cast<int32_t>(packed & 0xFFFF);
    g_bar.window = window;
    // Only a shorter distance is taken over, so the bar does not shrink when the measured distance
    // jumps back. A stored 0 means that none has been seen yet.
    if (g_bar.smallest == 0 || distance <= g_bar.smallest) g_bar.smallest = distance;
    // The camera is known but its window has not been reached, so there is nothing to draw yet.
    if (g_bar.smallest > window) return;
    const int icon = gvm_hmi_camera_bar_icon(c.kind, c.value, road_class);
    if (icon == GVM_CAMERA_BAR_HIDDEN) return gvm_hmi_reset_camera_bar();
    const auto& A = gvm_hmi_layout_set().ApproachBarLayout;
    const int slot = gvm_hmi_screen_slot();
    // Only an index from 0 up names an image; without one the segments are still drawn.
    if (icon >= 0)
        gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(GVM_SKIN_CAMERA_BAR_ICONS + 8 * icon), A.icon_x, A.icon_y, slot);
    // A negative count in the layout is treated as a bar without segments.
    const int count = std::max<int>(A.segments, 0);
    draw_segments(gvm_hmi_camera_bar_filled(g_bar.smallest, g_bar.window, count), count, slot);
}

// Returns the icon's index, or one of two marks: one hides the whole bar, the other leaves out
// just the icon.
int gvm_hmi_camera_bar_icon(uint32_t type, int32_t limit, int road_class) {
    // Slow limits of ordinary cameras, and fixed speed cameras above 90,
    // are not shown.
    if ((type < 12 && limit >= 1 && limit <= 39) || (type == 10 && limit >= 91)) return GVM_CAMERA_BAR_HIDDEN;
    // Types other than 10 and 11 share the general icon, whatever their limit.
    if (type != 10 && type != 11) return 0;
    if (limit < 70 && road_class == 0) return GVM_CAMERA_BAR_HIDDEN;  // the general, below-50, 50s and 60s icons
    if (limit < 1) return 0;
    // Limits of 1 to 39 were turned away at the top, so icon 1 stands for 40 to 49 here.
    if (limit < 50) return 1;
    if (limit < 70) return limit < 60 ? 2 : 3;
    // One icon for each step of ten: 70 gives 4, 85 gives 5 and 120 gives 8. The last one, 13,
    // covers 160 to 169 only as far as 4 + 9 = 13 allows.
    if (limit < 170) return 4 + (limit - 70) / 10;
    return GVM_CAMERA_BAR_NO_ICON;
}

// The bar fills as the camera comes nearer: with 75 left of a window of 300 and 20 segments, (1 -
// 0.25) * 20 = 15 are filled. Fractions are cut off. The smallest distance must not exceed the
// window, or the result is negative; the caller returns before that.
int gvm_hmi_camera_bar_filled(int32_t smallest, double window, int count) {
    // A distance of 0 means that the camera is reached, so the bar is full; a window that is not
    // positive gives the same and avoids the division.
    if (window <= 0 || smallest < 1) return count;
    return static_cast<int>((1.0 - smallest / window) * count);
}

int gvm_hmi_camera_bar_shown() { return static_cast<int>(g_bar.shown); }
// Returns the word itself, so callers can write it as well as read it.
uint16_t& gvm_hmi_camera_ahead_word() { return g_camera_ahead; }

// Returns 1 when the point lies on the map itself and 0 as soon as one covering item holds it.
int gvm_hmi_is_bare_map_point(int x, int y) {
    const gvm_layout_set& L = gvm_hmi_layout_set();
    const auto& B = L.MapButtonsLayout;
    const auto& M = L.MainMapLayout;
    if (view_mode() != k_view_mode_perspective && gvm_hmi_hit_poi_balloon(x, y)) return 0;
    // These areas are taken from the layout and the image sizes and not from the button table, so
    // they count as covered whatever the buttons' present state is.
    for (const area& a :
         {of_image(B.gps_x, B.gps_y, GVM_SKIN_GPS_GROUPS), of_image(B.zoom_in_x, B.zoom_in_y, GVM_SKIN_ZOOM_IN_GROUP),
          of_image(B.zoom_out_x, B.zoom_out_y, GVM_SKIN_ZOOM_OUT_GROUP),
          of_image(M.button_x[GVM_MAIN_MAP_STATUS], M.button_y[GVM_MAIN_MAP_STATUS], GVM_SKIN_STATUS_STRIP)})
        if (a.holds(x, y)) return 0;
    const int32_t screen = gvm_hmi_get_current_screen();
    const auto& bar = L.BareMapLayout;
    // The result map's tool bar covers the map only while it is up, and this flag also switches on
    // the corner test below.
    const bool result_tool_bar = screen == k_result_map && gvm_hmi_result_map_tool_bar_shown() != 0;
    if (result_tool_bar && x >= bar.tool_bar_left && x <= bar.tool_bar_right && y >= bar.tool_bar_top &&
        y <= bar.tool_bar_bottom)
        return 0;
    if (screen == GVM_SCREEN_POINT_MAP && (in_button(k_point_map_via, x, y) || in_button(k_point_map_avoid, x, y)))
        return 0;
    const int height = L.DisplayLayout.height;
    // The corner is the bottom left one, measured up from the display's height.
    if ((screen == GVM_SCREEN_MAP_BROWSE || result_tool_bar) && x >= 0 && x <= bar.corner_width &&
        y >= height - bar.corner_height && y <= height)
        return 0;
    // This rectangle of the layout is a covered zone on every screen: a point inside it is not
    // bare map.
    if (x >= bar.left && x <= bar.right && y >= bar.top && y <= bar.bottom) return 0;
    return 1;
}

int gvm_hmi_is_same_point(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The differences are taken in 64 bits, as two 32-bit coordinates far apart could overflow.
    // Each axis is tested alone, so the tolerance is a square and not a circle.
    const int64_t dx = static_cast<int64_t>(x1) - x2, dy = static_cast<int64_t>(y1) - y2;
    return (dx <= GVM_SAME_POINT_UNITS && dx >= -GVM_SAME_POINT_UNITS && dy <= GVM_SAME_POINT_UNITS &&
            dy >= -GVM_SAME_POINT_UNITS)
               ? 1
               : 0;
}

int32_t gvm_hmi_find_pois_at_point(int32_t x, int32_t y) {
    // The old results are dropped before the checks, so each early return leaves the screen
    // without a balloon.
    g_poi_count = 0;
    g_balloon = {};
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!s || !nav || nav->display.poi_mode == k_poi_display_none || s->poi_copy_count < 1 ||
        s->scale_level > GVM_POI_LOOKUP_LEVELS)
        return 0;
    // The count goes in as the room in the result list and comes back as the number found.
    int32_t count = GVM_POI_RESULTS;
    // The number of kinds is held to the size of the code array, so a larger stored count cannot
    // make the search read past it.
    const int32_t kinds = std::min<int32_t>(s->poi_copy_count, static_cast<int32_t>(std::size(s->poi_copy_codes)));
    // A failure status alone does not discard the results: if at least one was delivered, it is
    // kept.
    if (gvm_srch_poi_nearby(x, y, search_radius(x, y), kinds, s->poi_copy_codes, nullptr, 1, 0, &count, g_results) !=
            0 &&
        count < 1)
        count = 0;
    if (count >= 1) g_balloon = g_results[0];
    g_poi_count = static_cast<int16_t>(count);
    return count;
}

int32_t gvm_hmi_find_pois_at_cursor() {
    const int32_t screen = gvm_hmi_get_current_screen();
    // On the screens that follow the car no lookup is made, and the earlier results are left
    // untouched.
    if (screen == GVM_SCREEN_MAP_BROWSE || screen == GVM_SCREEN_MAIN_MAP || screen == GVM_SCREEN_TRACK_MAP) return 0;
    const gvm_settings* s = gvm_hmi_get_settings();
    return s ? gvm_hmi_find_pois_at_point(s->map_centre_x, s->map_centre_y) : 0;
}

int16_t gvm_hmi_pois_at_cursor_count() { return g_poi_count; }
void gvm_hmi_clear_pois_at_cursor() {
    g_poi_count = 0;
    g_balloon = {};
}
// The pointer leads to the static record, so its contents change with the next lookup or clear.
const uint8_t* gvm_hmi_balloon_poi() { return reinterpret_cast<const uint8_t*>(&g_balloon); }

uint32_t gvm_hmi_get_search_city() {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return GVM_DEFAULT_SEARCH_CITY;
    // Read as signed, so a code with its top bit set counts as unset too. The default is written
    // back, and later readers of the setting see it as well.
    if (static_cast<int32_t>(s->search_city) <= 0) s->search_city = GVM_DEFAULT_SEARCH_CITY;
    return s->search_city;
}

const char16_t* gvm_hmi_format_search_city_label(int limit) {
    const gvm_settings* s = gvm_hmi_get_settings();
    const int64_t city = s ? static_cast<int32_t>(s->search_city) : GVM_DEFAULT_SEARCH_CITY;
    // Building the label takes three district lookups, so it is kept until the city code changes.
    if (city == g_city_code) return g_city_label;
    const uint32_t code = city > 0 ? static_cast<uint32_t>(city) : GVM_DEFAULT_SEARCH_CITY;
    g_city_code = code;
    bool ok = true;
    gvm_district_info own{}, parent{}, grand{};
    district_name(code, &own, &ok);
    district_name(own.parent, &parent, &ok);
    district_name(parent.parent, &grand, &ok);
    char16_t text[std::size(g_city_label)]{};
    size_t n = 0;
    // The names are joined from the largest district down to the city's own, with no separator.
    // The bound leaves room for the closing zero.
    for (const char16_t* part : {grand.name, parent.name, own.name})
        for (size_t i = 0; part[i] && n + 1 < std::size(text); ++i) text[n++] = part[i];
    text[n] = 0;
    const size_t cut = limit > 1 ? static_cast<size_t>(limit) : 1;
    // A long label loses its beginning, because the end holds the most exact name. With a limit of
    // 10 and 14 units of text, the result is two dots and the last 9 units.
    if (n > cut) {
        g_city_label[0] = u'.';
        g_city_label[1] = u'.';
        std::memcpy(g_city_label + 2, text + (n - (cut - 1)), (cut - 1) * sizeof(char16_t));
        // The text has at most 99 units, so a cut label has a limit of 98 or less and this zero
        // lands at index 99 at the latest.
        g_city_label[2 + cut - 1] = 0;
    } else {
        std::memcpy(g_city_label, text, (n + 1) * sizeof(char16_t));
    }
    return g_city_label;
}

const char16_t* gvm_hmi_get_search_city_label() {
    return gvm_hmi_format_search_city_label(gvm_hmi_layout_set().CityLabelLayout.max_chars);
}

void gvm_hmi_init_search_options(uint8_t* record) {
    if (!record) return;
    // The caller's buffer must hold GVM_SEARCH_QUERY_BYTES. Fields that are not set below stay 0.
    std::memset(record, 0, GVM_SEARCH_QUERY_BYTES);
    const uint32_t district = GVM_DEFAULT_SEARCH_CITY, hits = GVM_POI_RESULTS;
    // The numbers are copied bytewise, as the record is a plain byte buffer that need not be
    // aligned for them.
    std::memcpy(record, &district, 4);
    std::memcpy(record + 4, &hits, 4);
    record[8] = record[9] = record[10] = 1;
}

// 0 stands for "none": an input at tick 0 (a headless run's first moment)
// counts as tick 1.
void gvm_hmi_mark_user_activity() { g_last_activity = std::max<uint32_t>(gvm_sys_get_tick_count(), 1); }
// Cancels a pending idle return; none comes due until the next input is marked.
void gvm_hmi_clear_user_activity() { g_last_activity = 0; }

// Tells whether the screen should go back to the map: the user has been idle long enough while the
// car is really moving.
int gvm_hmi_idle_return_to_map_due() {
    if (g_last_activity == 0) return 0;
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!s || !nav) return 0;
    const gvm_gps_fix& f = nav->gps_fix;
    // The movement must come from a valid fix with at least three satellites, so a stray speed
    // does not change the screen. A speed word of 36000 is 10 knots, or about 5.14 metres a
    // second.
    const bool due = gvm_sys_get_tick_count() - g_last_activity > GVM_IDLE_RETURN_MS &&
                     (f.flags & GVM_FIX_PRESENT_MASK) != 0 && f.satellites >= 3 &&
                     s->fix_status == GVM_GPS_STATUS_VALID && f.speed * k_speed_word_ms > GVM_IDLE_RETURN_SPEED_MS;
    if (!due) return 0;
    // The answer is given once: the mark is cleared, and a new input has to come before the next
    // return.
    g_last_activity = 0;
    return 1;
}

// Sorts the link kinds into three classes: 3 to 6 give 1, 7 to 15 give 2, and all others give 0,
// as does an absent navigation state.
int gvm_hmi_current_road_class() {
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const int kind = nav ? nav->car.link_kind : 0;
    if (kind >= 3 && kind <= 6) return 1;
    if (kind >= 7 && kind <= 15) return 2;
    return 0;
}

// Reads the limit for the class of the road the car is on. Either pointer may be null, and without
// settings the answer is a limit of 0, switched off.
void gvm_hmi_get_overspeed_limit(int32_t* limit, int32_t* enabled) {
    const gvm_settings* s = gvm_hmi_get_settings();
    int32_t l = 0, on = 0;
    if (s) switch (gvm_hmi_current_road_class()) {
            case 1:
                l = s->overspeed_limit_mid;
                // The settings store an off switch, so it is turned round here: 0 means that the
                // warning is on.
                on = s->overspeed_off_mid == 0;
                break;
            case 2:
                l = s->overspeed_limit_low;
                on = s->overspeed_off_low == 0;
                break;
            default:
                l = s->overspeed_limit_high;
                on = s->overspeed_off_high == 0;
                break;
        }
    if (limit) *limit = l;
    if (enabled) *enabled = on;
}

int gvm_hmi_map_data_is_listed() {
    const char* name = nullptr;
    return gvm_mdb_dataset_name(&name) == 0 && name ? 1 : 0;
}

// Writes exactly seven characters without a closing zero, so the buffer needs room for seven.
// Returns 1 on success, the status of a failed name query, or 0 when the query succeeded but the
// name or the buffer is null.
int gvm_hmi_get_map_data_version(char* out) {
    const char* name = nullptr;
    const int32_t status = gvm_mdb_dataset_name(&name);
    if (status != 0 || !name || !out) return status == 0 ? 0 : status;
    // Bytes past the name's end read as 0.
    const size_t n = std::strlen(name);
    const auto at = [&](size_t i) { return i < n ? name[i] : '\0'; };
    // The result joins characters 0 to 2 and 7 to 10 of the name: ABC1234WXYZ gives ABCWXYZ.
    for (size_t i = 0; i < 3; ++i) out[i] = at(i);
    for (size_t i = 0; i < 4; ++i) out[3 + i] = at(7 + i);
    return 1;
}
