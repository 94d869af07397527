// The category search 770300: the top categories (the configured featured
// kind first), a category's sub-categories, and from level 2 on the POIs
// of the chosen category in the search city after its own sub-categories;
// a typed text filters every level.  Under the traffic category the bus
// and metro stations of the search city stand as two categories.  Opened
// from the venue page, it shows the POIs of one venue kind in district
// 30000 at once.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_images.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/search/text_list_screen.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Shows one list whose rows depend on the current level: top categories, sub-categories, then
// deeper categories followed by POIs. Choosing a category stores its code one level down and
// replaces the input text, while choosing a POI fills the preview point and opens the map preview.
// text_changed rebuilds the rows for the level and text held in g, so level and code must be set
// before the text is. Category rows live in the shared district buffer and POI rows in the search
// results, with category_rows marking the border between them. Entry from the venue page skips the
// levels and goes straight to one kind.
constexpr int32_t k_self = GVM_SCREEN_CATEGORY_SEARCH;
// Button indexes; the list's own buttons follow from k_list_first on.
constexpr int k_back = 0, k_map = 1, k_city = 2, k_list_first = 3;
constexpr int k_effect_map = 3, k_effect_sub = 6;
constexpr int k_filter_units = 20;
constexpr int k_filter_levels = 4;  // levels whose texts are kept
constexpr int k_levels = 8;         // the deepest level a category tree reaches here
constexpr int k_name_units = 19;    // the part of a name handed onward, with a zero after it
constexpr int k_data = GVM_SEARCH_DATA_POI | GVM_SEARCH_DATA_POINTS;
constexpr uint32_t k_venue_district = GVM_VENUE_DISTRICT;

// code[n] is the category whose content level n shows, and position[n] the row chosen on level n,
// which go_up marks again. count covers category rows and POIs together. category_rows is set only
// from level 2 on; on levels 0 and 1 it is 0 although the rows there are categories, so tests for
// a category row must look at the level too. The two restore flags work once, for the next rebuild
// of the list.
struct category_search_state {
    gvm_text_list_screen screen{};
    uint32_t level = 0;
    char16_t filter[k_filter_levels][k_filter_units] = {};
    int32_t position[k_levels] = {};
    uint32_t code[k_levels] = {};
    int32_t caller = 0;
    int32_t param = 0;
    int32_t category_rows = 0;
    int32_t count = 0;
    bool shortcut = false;
    bool restore_scroll = false;
    bool restore_marked = false;
    int16_t marked = -1;
    bool has_list = false;
};
category_search_state g{};

// A shared buffer, not owned here: a new listing overwrites the old rows.
gvm_district_info* records() { return gvm_hmi_district_list_buffer(); }
gvm_button* buttons() { return gvm_hmi_button(0); }
void draw_now() { gvm_hmi_category_search_draw(nullptr); }
bool from_venues() { return g.caller == GVM_SCREEN_VENUE_PAGE; }
// The count may exceed what the list can show; each row index is checked against this limit.
int32_t rows() { return std::clamp(g.count, 0, GVM_DISTRICT_LIST_ROWS); }

bool featured_on() { return gvm_hmi_config().preferred_city != 0; }
uint32_t featured_code() { return static_cast<uint32_t>(gvm_hmi_config().preferred_city_code); }

// The configured name has precedence over the map data's name for the code. If neither is there
// the name stays empty.
gvm_district_info featured_record() {
    gvm_district_info f{};
    f.code = featured_code();
    const auto& name = gvm_hmi_config().preferred_city_name;
    if (name[0]) {
        gvm_hmi_copy_filter(f.name, static_cast<int>(std::size(f.name)), name);
    } else {
        gvm_district_info info{};
        if (gvm_mdb_map_district_info(f.code, &info) == 0) gvm_hmi_copy_filter(f.name, 32, info.name);
    }
    f.name[std::size(f.name) - 1] = 0;
    return f;
}

// Texts are kept for the first four levels only; deeper levels start again with an empty one.
const char16_t* filter_of(uint32_t level) { return level < k_filter_levels ? g.filter[level] : u""; }

// n goes in as the room in the buffer and comes back as the number of rows. A null filter lets all
// names through.
int32_t list_top(const char16_t* upper) {
    int32_t n = GVM_DISTRICT_LIST_ROWS;
    if (!featured_on()) {
        gvm_hmi_list_categories(0xFFFFFFFFu, upper, &n, records());
        return std::max(n, 0);
    }
    const gvm_district_info f = featured_record();
    const bool wanted = gvm_hmi_match_name_filter(f.name, upper ? upper : u"") != 0;
    // The featured record is put first whether wanted or not. If the filter rejects it, the
    // listing starts at the same place and is given the full room; if it matches, the listing
    // starts one row later with one row less. Eight categories found after it then give nine rows.
    records()[0] = f;
    n = wanted ? GVM_DISTRICT_LIST_ROWS - 1 : GVM_DISTRICT_LIST_ROWS;
    gvm_hmi_list_categories(0xFFFFFFFFu, upper, &n, records() + (wanted ? 1 : 0));
    return std::max(n, 0) + (wanted ? 1 : 0);
}

// The bus and metro station categories among the traffic category's
// (in code order; a category of the same code takes the station name).
int32_t add_station_categories(int32_t n, const char16_t* upper) {
    // Without station data the category list stays as it is.
    if (!gvm_hmi_stations_available()) return n;
    const struct {
        uint32_t code;
        const char16_t* name;
    } stations[] = {{GVM_KIND_BUS, u"公交站点"}, {GVM_KIND_METRO, u"地铁站"}};
    for (const auto& s : stations) {
        if (!gvm_hmi_match_name_filter(s.name, upper ? upper : u"")) continue;
        gvm_district_info r{};
        r.code = s.code;
        r.level = 2;
        r.parent = GVM_KIND_TRAFFIC;
        gvm_hmi_copy_filter(r.name, 32, s.name);
        gvm_district_info* list = records();
        int32_t at = -1;
        // A category that already has this code is replaced where it stands, so the count does not
        // change.
        for (int32_t i = 0; i < n; ++i)
            if (list[i].code == s.code) at = i;
        if (at >= 0) {
            list[at] = r;
            continue;
        }
        // Without a free row the insertion below would write past the buffer.
        if (n >= GVM_DISTRICT_LIST_ROWS) continue;
        // The brand category stands first, out of code order.
        int32_t pos = n > 0 && list[0].code == GVM_KIND_BRANDS ? 1 : 0;
        while (pos < n && list[pos].code < s.code) ++pos;
        // The rows from pos on move down by one, overlapping themselves, hence memmove. With the
        // brand category first and then codes 10 and 30, code 20 gets pos 2 and one row moves.
        std::memmove(list + pos + 1, list + pos, sizeof(gvm_district_info) * static_cast<size_t>(n - pos));
        list[pos] = r;
        ++n;
    }
    return n;
}

// A negative answer from a search counts as no results.
int32_t poi_count(int32_t answer) { return std::max(answer, 0); }

// Rebuilds the list for the current level from the input text, then restores focus and scroll
// position and draws. The text is stored for its level first, so that coming back to the level can
// bring it back.
void text_changed(const char16_t* text) {
    if (g.level < k_filter_levels) gvm_hmi_copy_filter(g.filter[g.level], k_filter_units, text);
    char16_t typed[k_filter_units] = {};
    gvm_hmi_copy_filter(typed, k_filter_units, text);
    char16_t upper[k_filter_units] = {};
    // The two upper levels filter with the upper-case copy, or null for an empty text; from level
    // 2 on the searches take the text as typed.
    gvm_hmi_copy_filter(upper, k_filter_units, gvm_hmi_upper_copy(typed));
    const char16_t* keyword = upper[0] ? upper : nullptr;
    // Cleared before the branches because only the last one has category rows in front of its
    // POIs.
    g.category_rows = 0;
    gvm_hmi_show_busy();
    if (g.level == 0) {
        g.count = list_top(keyword);
    } else if (g.level == 1) {
        int32_t n = GVM_DISTRICT_LIST_ROWS;
        gvm_hmi_list_categories(g.code[1], keyword, &n, records());
        n = std::max(n, 0);
        if (g.code[1] == GVM_KIND_TRAFFIC) n = add_station_categories(n, keyword);
        g.count = n;
    } else {
        const uint32_t c = g.code[std::min<uint32_t>(g.level, k_levels - 1)];
        const uint32_t group = gvm_hmi_brand_group_code(c);
        const uint32_t city = gvm_hmi_get_search_city();
        if (c == GVM_KIND_BUS || c == GVM_KIND_METRO) {
            g.count = gvm_hmi_add_station_results(c, typed, 0);
        } else if (group != 0) {
            const uint32_t kinds[2] = {c, group};
            // A brand is searched under its own code and its group's code. When the group is the
            // featured category, only the brand's own code, the first in the array, is used.
            const int32_t kind_count = featured_on() && group == featured_code() ? 1 : 2;
            g.count = poi_count(gvm_hmi_search_poi_by_name(typed, 1, &city, kind_count, kinds));
        } else {
            uint32_t district = city;
            // Venues have a fixed district and no sub-categories; other categories use the search
            // city and list their children first.
            if (from_venues()) {
                district = k_venue_district;
            } else {
                int32_t n = GVM_DISTRICT_LIST_ROWS;
                gvm_hmi_list_child_categories(c, typed, &n, records());
                g.category_rows = std::clamp(n, 0, GVM_DISTRICT_LIST_ROWS);
            }
            const int32_t pois = poi_count(gvm_hmi_search_poi_by_name(typed, 1, &district, 1, &c));
            // Three sub-categories and four POIs give a count of 7: items 0 to 2 are categories
            // and item 3 is POI 0.
            g.count = g.category_rows + std::min(pois, GVM_SEARCH_RESULTS);
        }
    }
    gvm_hmi_hide_busy();
    gvm_hmi_reset_button_states(&g.screen.buttons);
    // The list needs its new count before the focus is fitted and before any scrolling to an item.
    gvm_hmi_list_set_count(&g.screen.list, rows());
    g.screen.focus = static_cast<int16_t>(gvm_hmi_list_fix_focus(&g.screen.list, g.screen.focus));
    if (g.restore_scroll) {
        g.restore_scroll = false;
        gvm_hmi_list_scroll_to_item_entry(&g.screen.list, g.position[std::min<uint32_t>(g.level, k_levels - 1)]);
    }
    // Runs after the scroll restore, so the marked row decides the final position when both are
    // asked for.
    if (g.restore_marked) {
        g.restore_marked = false;
        if (g.marked >= 0) gvm_hmi_list_scroll_to_item(&g.screen.list, g.marked);
    }
    draw_now();
}

// The text goes into the caller's buffer, whose size is given in bytes; the return value is null
// in every case. An item out of range leaves the buffer untouched.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    if (!buffer || bytes < 2 || item < 0 || item >= rows()) return nullptr;
    const int units = bytes / static_cast<int32_t>(sizeof(char16_t));
    buffer[0] = 0;
    if (g.level < 2 || item < g.category_rows) {
        gvm_district_info& r = records()[item];
        r.name[std::size(r.name) - 1] = 0;
        // The name is exchanged in the shared record itself, so later readers of the row get the
        // new one too.
        if (g.level == 1 && std::u16string_view(r.name) == u"奥运场馆") gvm_hmi_copy_filter(r.name, 32, u"赛事场馆");
        // Brackets set category names apart from POI names, and are used only when POIs follow in
        // the same list.
        if (g.level >= 2 && g.count > g.category_rows) {
            gvm_hmi_format_text(buffer, static_cast<size_t>(units), "[%s]", r.name);
            buffer[units - 1] = 0;
        } else {
            gvm_hmi_copy_filter(buffer, units, r.name);
        }
        return nullptr;
    }
    gvm_hmi_search_row_text(item - g.category_rows, buffer, units);
    return nullptr;
}

int32_t row_marked(int32_t item) { return item == g.marked ? 1 : 0; }

// Called on the ways out of the screen, before the next one is entered. Both data sets opened by
// enter and resume are closed.
void leave() {
    gvm_hmi_close_search_data(k_data);
    gvm_hmi_end_text_input();
}

// Goes one level down into the chosen category. The level is capped at 6 so that level + 1 stays
// inside the eight codes; a choice on level 7 therefore stays on level 7 with a new code. The
// answer 0 means that this screen stays.
int32_t choose_category(int32_t item) {
    const uint32_t level = std::min<uint32_t>(g.level, k_levels - 2);
    g.position[level] = item;
    // Read before the input text is replaced, because a rebuild of the list overwrites the
    // records.
    g.code[level + 1] = records()[item].code;
    g.level = level + 1;
    if (g.level < k_filter_levels) std::fill(std::begin(g.filter[g.level]), std::end(g.filter[g.level]), u'\0');
    gvm_hmi_set_input_text(u"");
    // Two buttons of the list come before its rows, so this is the first row.
    g.screen.focus = static_cast<int16_t>(g.screen.list.first_button + 2);
    g.marked = -1;
    return 0;
}

// r counts POIs only, the category rows already subtracted.
int32_t choose_poi(int32_t r) {
    gvm_srch_result hit{};
    gvm_hmi_get_search_result(r, &hit);
    // A station hit is only a reference: its place and name are read from the point data through
    // the locator of the same index.
    if (hit.id == GVM_STATION_RESULT_ID) {
        const gvm_item_locator at = gvm_hmi_item_locators()[r];
        gvm_hmi_read_point_item(&hit, at.point, at.package);
    }
    hit.name[std::size(hit.name) - 1] = 0;
    gvm_map_preview_point& p = gvm_hmi_map_preview_point();
    p = {};
    p.x = hit.x;
    p.y = hit.y;
    gvm_hmi_copy_filter(p.name, k_name_units + 1, hit.name);
    p.category = hit.id;
    p.distance = static_cast<uint32_t>(hit.distance);
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->map_centre_x = hit.x;
        s->map_centre_y = hit.y;
    }
    // Opened from the address book, the choice also fills the user point being edited. Its fields
    // sit at byte offsets in a raw record, so they are copied with memcpy.
    if (g.caller == GVM_SCREEN_ADDRESS_BOOK) {
        if (uint8_t* u = gvm_hmi_edited_user_point()) {
            std::memcpy(u + GVM_USER_POINT_X, &hit.x, sizeof hit.x);
            std::memcpy(u + GVM_USER_POINT_Y, &hit.y, sizeof hit.y);
            // The whole name field is written, 20 units, so the zeroed local array also wipes what
            // is left of a longer old name.
            char16_t name[k_name_units + 1] = {};
            gvm_hmi_copy_filter(name, k_name_units + 1, hit.name);
            std::memcpy(u + GVM_USER_POINT_NAME, name, sizeof name);
        }
    }
    // The preview pages through POIs only, so both count and index leave the category rows out.
    gvm_hmi_preview_item_count() = static_cast<int16_t>(rows() - g.category_rows);
    gvm_hmi_preview_item_index() = static_cast<int16_t>(r);
    leave();
    gvm_hmi_list_item_map_enter_from(k_self, g.param);
    return GVM_SCREEN_LIST_ITEM_PREVIEW;
}

int32_t row_pressed(int32_t item) {
    if (item < 0 || item >= rows()) return 0;
    g.marked = static_cast<int16_t>(item);
    if (g.level == 0 && item == 0 && featured_on() && records()[0].code == featured_code()) {
        // The featured kind: straight to its content.
        g.level = 1;
        // With the level set to 1 first, choose_category puts the code into code[2] and opens
        // level 2, passing over the sub-category list. The shortcut flag lets go_up skip that
        // level on the way back.
        g.shortcut = true;
        return choose_category(item);
    }
    if (g.level < 2 || item < g.category_rows) return choose_category(item);
    return choose_poi(item - g.category_rows);
}

// Needs a level above 0, as the subtraction is unsigned; the back action checks this. The level is
// changed before the text is set, so the rebuild uses the parent's code and filter.
void go_up() {
    g.restore_scroll = true;
    uint32_t level = g.level - 1;
    if (featured_on() && g.shortcut) level = 0;
    g.shortcut = false;
    g.level = level;
    g.marked = static_cast<int16_t>(g.position[level]);
    // Held across the text change so that the row chosen earlier is marked afterwards, whatever
    // that call does to the mark.
    const int16_t marked = g.marked;
    gvm_hmi_set_input_text(filter_of(level));
    g.marked = marked;
    gvm_hmi_list_scroll_to_item(&g.screen.list, g.marked);
    // With item 12 marked and item 10 the first visible, the focus goes to the third visible row,
    // two buttons after the first. A list without a visible first row counts from 0.
    const int32_t row = g.marked - std::max(g.screen.list.first_visible, 0);
    g.screen.focus = static_cast<int16_t>(g.screen.list.first_button + 2 + std::max(row, 0));
    draw_now();
}

int32_t action(int index) {
    switch (index) {
        case k_back:
            // The venue list has no levels above it, so back leaves the screen at once there.
            if (!from_venues() && g.level > 0) {
                go_up();
                return k_self;
            }
            if (!from_venues()) gvm_3d_request_transition(k_effect_sub);
            leave();
            return gvm_hmi_goto_screen(k_self, g.caller);
        case k_map:
            if (!from_venues() && g.level == 0) gvm_3d_request_transition(k_effect_map);
            leave();
            return gvm_hmi_return_to_map(k_self);
        case k_city:
            if (from_venues()) return k_self;
            // Unlike leave, this closes only the POI data before the city choice; resume reopens
            // both sets for the city then in force.
            gvm_hmi_close_search_data(GVM_SEARCH_DATA_POI);
            gvm_hmi_end_text_input();
            gvm_hmi_city_choice_enter_from(k_self, 0);
            return GVM_SCREEN_CITY_CHOICE;
        default:
            return k_self;
    }
}

// Done on entry and again on each layout, so the callbacks are also in place when a layout comes
// first, as after a reset.
void init_screen() {
    g.screen.id = k_self;
    g.screen.layout = &gvm_hmi_layout_set().SearchListLayout_770300;
    g.screen.list_first = k_list_first;
    g.screen.text_changed = text_changed;
    g.screen.redraw = draw_now;
    g.screen.action = action;
}

void draw_city_label(int surface) {
    if (from_venues()) return;
    const auto& L = *g.screen.layout;
    const gvm_button& city = buttons()[k_city];
    const gvm_rect box{city.left, city.top, city.right, city.bottom};
    char16_t label[64] = {};
    gvm_hmi_copy_filter(label, 64, gvm_hmi_get_search_city_label());
    // Button edges are inclusive: left 100 and right 199 leave 100 pixels for the label.
    gvm_hmi_ellipsize_text(label, city.right - city.left + 1, L.label_size);
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, label, L.label_colour, -1, L.label_size,
                              surface);
}

}  // namespace

int gvm_hmi_category_search_layout() {
    init_screen();
    gvm_hmi_clear_buttons();
    const auto& L = *g.screen.layout;
    gvm_hmi_place_skin_button(&buttons()[k_back], L.back_x, L.back_y, GVM_SKIN_NAME_SEARCH_BACK);
    gvm_hmi_place_skin_button(&buttons()[k_map], L.map_x, L.map_y, GVM_SKIN_NAME_SEARCH_MAP);
    gvm_hmi_place_skin_button(&buttons()[k_city], L.scope_x, L.scope_y, GVM_SKIN_SEARCH_CITY_BUTTON);
    if (from_venues()) buttons()[k_city].enabled = 0;
    // Creates the list only if entry has not, so that a repeated layout works on the existing one.
    if (!g.has_list) {
        gvm_hmi_text_list_create(g.screen, row_text, row_pressed, row_marked);
        g.has_list = true;
    }
    return gvm_hmi_text_list_layout(g.screen);
}

// Starts afresh on the top level, or for the venue page on level 2. caller and param must be set
// already, since they decide between the two. The search data is reopened before the first listing
// asks for it.
void gvm_hmi_category_search_enter() {
    init_screen();
    if (featured_on()) records()[0] = featured_record();
    g.level = 0;
    for (auto& f : g.filter) std::fill(std::begin(f), std::end(f), u'\0');
    std::fill(std::begin(g.position), std::end(g.position), 0);
    std::fill(std::begin(g.code), std::end(g.code), 0u);
    g.category_rows = 0;
    g.shortcut = false;
    g.restore_scroll = false;
    g.restore_marked = false;
    gvm_hmi_reopen_search_data(k_data, gvm_hmi_get_search_city());
    gvm_hmi_text_list_create(g.screen, row_text, row_pressed, row_marked);
    g.has_list = true;
    gvm_hmi_category_search_layout();
    if (!from_venues()) {
        g.count = list_top(nullptr);
    } else {
        // The parameter is the venue kind. On level 2 with no category rows, each row is treated
        // as a POI.
        g.level = 2;
        g.code[2] = static_cast<uint32_t>(g.param);
        const uint32_t district = k_venue_district;
        const uint32_t kind = g.code[2];
        g.count = std::min(poi_count(gvm_hmi_search_poi_by_name(u"", 1, &district, 1, &kind)), GVM_SEARCH_RESULTS);
    }
    gvm_hmi_list_set_count(&g.screen.list, rows());
    g.marked = -1;
    gvm_hmi_text_list_start_input(g.screen, true, 1);
    g.screen.focus = 1;
}

void gvm_hmi_category_search_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    g.screen.pen_down = -1;
    gvm_hmi_category_search_enter();
    // Replaces the focus set by enter with the back button, or with the city button if the name
    // search asked for it; that request is used up here.
    g.screen.focus = 0;
    if (gvm_hmi_name_search_return_focus() == 1) {
        g.screen.focus = k_city;
        gvm_hmi_name_search_return_focus() = 0;
    }
}

// Returning keeps level, codes and caller. Without an existing list there is nothing to return to,
// so the screen is entered anew.
void gvm_hmi_category_search_resume(int32_t from) {
    if (!g.has_list) {
        gvm_hmi_category_search_enter();
        return;
    }
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_list_set_rows(&g.screen.list, g.screen.layout->list_rows, 0);
    gvm_hmi_category_search_layout();
    gvm_hmi_end_text_input();
    gvm_hmi_text_list_start_input(g.screen, false, 1);
    gvm_hmi_reopen_search_data(k_data, gvm_hmi_get_search_city());
    // After the city choice the old text of this level is dropped and neither mark nor scroll
    // position is restored, as the rows may belong to another city.
    if (from == GVM_SCREEN_CITY_CHOICE) {
        if (g.level < k_filter_levels) std::fill(std::begin(g.filter[g.level]), std::end(g.filter[g.level]), u'\0');
        gvm_hmi_set_input_text(u"");
        return;
    }
    g.restore_marked = true;
    // Taken before the text is set, because rebuilding the list can scroll it, and put back
    // afterwards.
    const int32_t first = g.screen.list.first_visible;
    gvm_hmi_set_input_text(filter_of(g.level));
    if (first >= 0) gvm_hmi_list_set_top(&g.screen.list, first);
}

void gvm_hmi_category_search_draw(const gvm_screen*) {
    if (!g.screen.buttons.first) gvm_hmi_category_search_layout();
    gvm_hmi_draw_text_list(g.screen, true, draw_city_label);
}

int32_t gvm_hmi_category_search_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    const int32_t next = ev->type == GVM_INPUT_KEY ? gvm_hmi_text_list_key(g.screen, ev->key)
                                                   : gvm_hmi_text_list_pen(g.screen, ev, false);
    // A key that leads to another screen closes the data here, except towards the city choice and
    // the name search.
    if (ev->type == GVM_INPUT_KEY && next != k_self && next != GVM_SCREEN_CITY_CHOICE && next != GVM_SCREEN_NAME_SEARCH)
        leave();
    return next;
}

void gvm_hmi_get_category_search_return(int32_t* record) {
    if (!record) return;
    record[0] = g.caller;
    record[1] = g.param;
}

// Returns 0 for a POI row or an item out of range. The level is tested as well because
// category_rows is 0 on the two upper levels.
uint32_t gvm_hmi_category_search_row_code(int32_t item) {
    if (item < 0 || item >= rows() || (g.level >= 2 && item >= g.category_rows)) return 0;
    return records()[item].code;
}

// Turns the 0 by which row_pressed says "stay" into this screen's id.
int32_t gvm_hmi_category_search_choose(int32_t item) {
    const int32_t next = row_pressed(item);
    return next != 0 ? next : k_self;
}

gvm_search_list_view gvm_hmi_category_search_view() {
    gvm_search_list_view v{};
    v.level = static_cast<int32_t>(g.level);
    v.count = g.count;
    v.category_rows = g.category_rows;
    v.marked = g.marked;
    v.focus = g.screen.focus;
    v.caller = g.caller;
    v.param = g.param;
    v.first_visible = g.screen.list.first_visible;
    return v;
}

// Also clears has_list, so the next layout creates the list again and a resume becomes a full
// entry.
void gvm_hmi_reset_category_search() { g = {}; }

gvm_list* gvm_hmi_category_search_list() { return &g.screen.list; }
