// The road and crossing search 770018: two typed characters list the
// matching roads of the search city, a road lists the roads that cross it
// (all of them, or those a typed text names), and a crossing opens the
// list-item preview with every crossing of the list to step through.
#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/search/crossing_index.h"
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
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr int32_t k_self = GVM_SCREEN_ROAD_SEARCH;
// Button indexes: the three fixed buttons come first, and the list is given the buttons from 3 on.
constexpr int k_back = 0, k_map = 1, k_city = 2, k_list_first = 3;
constexpr int k_effect_map = 3, k_effect_sub = 6;
// Units including the terminator, so a keyword has at most 19 characters.
constexpr int k_filter_units = 20;
constexpr int k_road_units = 80;
constexpr int k_row_units = 128;      // the row buffer: 256 bytes
constexpr int k_name_units = 20;      // the part of a name handed onward
constexpr int k_keyword_bytes = 256;

// The screen works on two levels: 0 lists roads, 1 lists the crossings of the chosen road. filter
// and position are indexed by level, so the typed road text survives a visit to the crossings.
// count and marked exist once and refer to the list of the current level.
struct road_search_state {
    gvm_text_list_screen screen{};
    uint32_t level = 0;
    char16_t filter[2][k_filter_units] = {};
    int32_t position[2] = {};
    int32_t caller = 0;
    int32_t param = 0;
    // The number of hits as the engine reports it; rows_of() turns it into the number of rows.
    int32_t count = 0;
    // Index of the chosen road among the engine's road hits. It has a meaning only as long as
    // those hits come from the same keyword and city, which is why gvm_hmi_road_search_resume()
    // runs the road search again.
    int32_t road = 0;
    char16_t road_name[k_road_units] = {};
    char16_t road_district[32] = {};
    // Level and length at the last text change, by which text_changed() recognises that the second
    // character was just deleted.
    uint32_t last_level = 0;
    uint32_t last_length = 0;
    int16_t marked = -1;
    // The encoding of the last road search; -1 matches neither, so the next search reopens the
    // data.
    int32_t last_encoding = -1;
    bool has_list = false;
};
road_search_state g{};

gvm_button* buttons() { return gvm_hmi_button(0); }
void draw_now() { gvm_hmi_road_search_draw(nullptr); }

// Every row index is checked against this limit, so the copy in choose_crossing() stays within the
// number of search results too.
int32_t rows_of(int32_t n) { return std::clamp(n, 0, GVM_SEARCH_RESULTS); }

// A keyword as the road index takes it: the typed text in GBK when its
// upper-case form is ASCII (encoding 1), else UTF-16 (encoding 0).
struct road_keyword {
    int32_t encoding = 0;
    char narrow[k_keyword_bytes] = {};
    char16_t wide[k_filter_units] = {};
    const void* text = nullptr;
};

// Null text gives a null keyword, which text_changed() uses to list all crossing roads.
road_keyword keyword_of(const char16_t* t) {
    road_keyword k;
    if (!t) return k;
    if (gvm_hmi_wcs_is_ascii(gvm_hmi_upper_copy(t))) {
        int n = 0;
        while (t[n] && n < k_filter_units - 1) ++n;
        // The test on the upper-case copy has shown the text to be ASCII, whose characters are the
        // same single bytes in GBK. The array starts zeroed, so the text is terminated.
        for (int i = 0; i < n; ++i) k.narrow[i] = static_cast<char>(t[i]);
        k.encoding = 1;
        k.text = k.narrow;
    } else {
        gvm_hmi_copy_filter(k.wide, k_filter_units, t);
        k.text = k.wide;
    }
    return k;
}

// out is emptied before the lookup, so an unknown district leaves an empty string and the row
// shows empty brackets.
void district_name(uint32_t code, char16_t* out, int units) {
    gvm_district_info d{};
    out[0] = 0;
    if (gvm_mdb_district_info(code, &d) != 0) return;
    gvm_hmi_copy_filter(out, units, d.name);
}

// Appends text to out (units with the terminator), never past its end.
void append(char16_t* out, int units, const char16_t* text) {
    // out must already hold a terminated string; the new text starts at its zero and is cut where
    // the buffer ends.
    int n = gvm_hmi_filter_length(out);
    for (int i = 0; text && text[i] && n < units - 1; ++i) out[n++] = text[i];
    out[n] = 0;
}

// Stores the text under the current level, searches again and starts the list from its top. Roads
// need two characters, while crossings are listed for any length, including none.
void text_changed(const char16_t* text) {
    char16_t* slot = g.filter[g.level];
    gvm_hmi_copy_filter(slot, k_filter_units, text);
    int length = gvm_hmi_filter_length(slot);
    const char16_t* t = slot;
    // Deleting the second character shows everything again; a first
    // typed character filters by it.
    if (length == 1 && g.last_level == g.level && g.last_length == 2) {
        g.last_length = 1;
        t = u"";
        length = 0;
    } else {
        g.last_level = g.level;
        g.last_length = static_cast<uint32_t>(length);
    }
    if (g.level == 1) {
        gvm_hmi_show_busy();
        const road_keyword k = keyword_of(length > 0 ? t : nullptr);
        g.count = gvm_srch_crossing_roads(g.road, k.text, k.encoding);
        gvm_hmi_hide_busy();
    } else if (length >= 2) {
        gvm_hmi_show_busy();
        g.count = gvm_hmi_search_roads(t);
        gvm_hmi_hide_busy();
    } else {
        g.count = 0;
    }
    gvm_hmi_reset_button_states(&g.screen.buttons);
    gvm_hmi_list_set_count(&g.screen.list, rows_of(g.count));
    g.position[g.level] = 0;
    // The new list may be shorter than the old one, so the focus could point at a row that has
    // gone.
    g.screen.focus = static_cast<int16_t>(gvm_hmi_list_fix_focus(&g.screen.list, g.screen.focus));
    draw_now();
}

// The text is delivered in buffer; the return value is null in every case. An item out of range
// leaves the buffer untouched, and a failed read leaves it empty.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    if (!buffer || bytes < 2 || item < 0 || item >= rows_of(g.count)) return nullptr;
    // The size comes in bytes: 256 bytes are 128 units, which is also the upper limit.
    const int units = std::min(bytes / static_cast<int32_t>(sizeof(char16_t)), k_row_units);
    buffer[0] = 0;
    gvm_srch_result r{};
    if (g.level == 0) {
        if (gvm_srch_road_result(item, &r) != 0) return nullptr;
        r.name[std::size(r.name) - 1] = 0;
        char16_t district[32] = {};
        district_name(r.district, district, 32);
        // A road row reads name(district), which keeps roads of the same name in different
        // districts apart.
        append(buffer, units, r.name);
        append(buffer, units, u"(");
        append(buffer, units, district);
        append(buffer, units, u")");
        return nullptr;
    }
    if (gvm_srch_crossing_result(item, &r) != 0) return nullptr;
    r.name[std::size(r.name) - 1] = 0;
    // A crossing row reads road(district)_crossing road. The first part comes from the copies made
    // when the road was chosen.
    append(buffer, units, g.road_name);
    append(buffer, units, u"(");
    append(buffer, units, g.road_district);
    append(buffer, units, u")_");
    append(buffer, units, r.name);
    return nullptr;
}

int32_t row_marked(int32_t item) { return item == g.marked ? 1 : 0; }

// Anything still needed from the crossing data has to be copied before this call closes it.
void leave() {
    gvm_hmi_close_search_data(GVM_SEARCH_DATA_CROSSINGS);
    gvm_hmi_end_text_input();
}

// Hands the crossing on: to the preview point, to the map centre in the settings and, when the
// address book called, to the point being edited. Then it fills the shared result array and opens
// the preview. If the crossing cannot be read, nothing is changed and 0 is returned.
int32_t choose_crossing(int32_t item) {
    gvm_srch_result r{};
    if (gvm_srch_crossing_result(item, &r) != 0) return 0;
    r.name[std::size(r.name) - 1] = 0;
    gvm_map_preview_point& p = gvm_hmi_map_preview_point();
    p = {};
    p.x = r.x;
    p.y = r.y;
    gvm_hmi_copy_filter(p.name, k_name_units + 1, r.name);
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->map_centre_x = r.x;
        s->map_centre_y = r.y;
    }
    if (g.caller == GVM_SCREEN_ADDRESS_BOOK) {
        if (uint8_t* u = gvm_hmi_edited_user_point()) {
            // The user point is a plain byte record with fields at offsets, so the values are
            // copied bytewise and need no alignment.
            std::memcpy(u + GVM_USER_POINT_X, &r.x, sizeof r.x);
            std::memcpy(u + GVM_USER_POINT_Y, &r.y, sizeof r.y);
            char16_t name[k_name_units] = {};
            gvm_hmi_copy_filter(name, k_name_units, r.name);
            // All 20 units are written, zeros included, so nothing of a longer old name remains.
            std::memcpy(u + GVM_USER_POINT_NAME, name, sizeof name);
        }
    }
    // Every crossing of the list for the preview to step through.
    gvm_srch_result* out = gvm_hmi_search_results();
    const int32_t n = rows_of(g.count);
    for (int32_t i = 0; i < n; ++i) {
        // A crossing that cannot be read stays as an empty record instead of closing the gap, so
        // item still points at the chosen one.
        out[i] = gvm_srch_result{};
        if (gvm_srch_crossing_result(i, &out[i]) == 0) out[i].name[std::size(out[i].name) - 1] = 0;
    }
    gvm_hmi_preview_item_count() = static_cast<int16_t>(n);
    gvm_hmi_preview_item_index() = static_cast<int16_t>(item);
    // Comes after the loop above, which still reads the crossing data.
    leave();
    gvm_hmi_list_item_map_enter_from(k_self, g.param);
    return GVM_SCREEN_LIST_ITEM_PREVIEW;
}

// On the road level a press moves on to the crossings of that road within the same screen; on the
// crossing level it opens the preview. Only the latter returns another screen.
int32_t row_pressed(int32_t item) {
    if (item < 0 || item >= rows_of(g.count)) return 0;
    g.marked = static_cast<int16_t>(item);
    if (g.level == 1) return choose_crossing(item);
    gvm_hmi_text_input().explicit_edit = 1;
    g.position[0] = item;
    gvm_srch_result r{};
    if (gvm_srch_road_result(item, &r) != 0) return 0;
    r.name[std::size(r.name) - 1] = 0;
    // Name and district are copied now, because the crossing rows and their titles are built from
    // them later.
    gvm_hmi_copy_filter(g.road_name, k_road_units, r.name);
    district_name(r.district, g.road_district, 32);
    // Level, road and the empty filter are set before the input text, since text_changed() works
    // with all three.
    g.level = 1;
    g.road = item;
    std::fill(std::begin(g.filter[1]), std::end(g.filter[1]), u'\0');
    // The mark was the index of a road and would otherwise highlight the crossing in the same row.
    g.marked = -1;
    gvm_hmi_set_input_text(g.filter[1]);
    // The first row of the list is two buttons behind first_button.
    g.screen.focus = static_cast<int16_t>(g.screen.list.first_button + 2);
    return 0;
}

void back_to_roads() {
    gvm_hmi_text_input().explicit_edit = 1;
    g.level = 0;
    // Held in a local, because text_changed() sets the position of the current level to 0; it is
    // put back after the input text is restored.
    const int32_t road = g.position[0];
    gvm_hmi_set_input_text(g.filter[0]);
    g.marked = static_cast<int16_t>(road);
    g.position[0] = road;
    gvm_hmi_list_scroll_to_item(&g.screen.list, road);
    // With road 7 and first visible row 5 the row is 2, and the focus goes to first_button + 4.
    const int32_t row = road - std::max(g.screen.list.first_visible, 0);
    g.screen.focus = static_cast<int16_t>(g.screen.list.first_button + 2 + std::max(row, 0));
    draw_now();
}

int32_t action(int index) {
    switch (index) {
        case k_back:
            // Back goes up one level at a time: from the crossings to the roads with the data
            // still open, and only from the roads to the caller.
            gvm_3d_request_transition(k_effect_sub);
            if (g.level == 1) {
                back_to_roads();
                return k_self;
            }
            leave();
            return gvm_hmi_goto_screen(k_self, g.caller);
        case k_map:
            gvm_3d_request_transition(k_effect_map);
            leave();
            return gvm_hmi_return_to_map(k_self);
        case k_city:
            // The data is closed here as well; gvm_hmi_road_search_resume() opens it again for the
            // city then chosen.
            leave();
            gvm_hmi_city_choice_enter_from(k_self, 0);
            return GVM_SCREEN_CITY_CHOICE;
        default:
            return k_self;
    }
}

// Called before each layout and each entry, since gvm_hmi_reset_road_search() clears the callbacks
// and the layout pointer as well.
void init_screen() {
    g.screen.id = k_self;
    g.screen.layout = &gvm_hmi_layout_set().SearchListLayout_770018;
    g.screen.list_first = k_list_first;
    g.screen.text_changed = text_changed;
    g.screen.redraw = draw_now;
    g.screen.action = action;
}

// Writes the search city into the rectangle of the city button, so the buttons must have been
// placed before.
void draw_city_label(int surface) {
    const auto& L = *g.screen.layout;
    const gvm_button& city = buttons()[k_city];
    const gvm_rect box{city.left, city.top, city.right, city.bottom};
    char16_t label[64] = {};
    gvm_hmi_copy_filter(label, 64, gvm_hmi_get_search_city_label());
    // Both edges belong to the button: from 10 to 109 the text has a width of 100.
    gvm_hmi_ellipsize_text(label, city.right - city.left + 1, L.label_size);
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, label, L.label_colour, -1, L.label_size,
                              surface);
}

}  // namespace

// Searches the roads of the search city and returns the number of hits, which row_text() and
// row_pressed() then read by index.
int32_t gvm_hmi_search_roads(const char16_t* text) {
    const road_keyword k = keyword_of(text);
    const uint32_t city = gvm_hmi_get_search_city();
    // The crossing data is reopened whenever the keyword changes between GBK and UTF-16, and this
    // has to happen before the search.
    if (k.encoding != g.last_encoding) {
        gvm_hmi_reopen_search_data(GVM_SEARCH_DATA_CROSSINGS, city);
        g.last_encoding = k.encoding;
    }
    return gvm_srch_road_keyword(k.text, k.encoding, 1, &city);
}

int gvm_hmi_road_search_layout() {
    init_screen();
    gvm_hmi_clear_buttons();
    const auto& L = *g.screen.layout;
    gvm_hmi_place_skin_button(&buttons()[k_back], L.back_x, L.back_y, GVM_SKIN_NAME_SEARCH_BACK);
    gvm_hmi_place_skin_button(&buttons()[k_map], L.map_x, L.map_y, GVM_SKIN_NAME_SEARCH_MAP);
    gvm_hmi_place_skin_button(&buttons()[k_city], L.scope_x, L.scope_y, GVM_SKIN_SEARCH_CITY_BUTTON);
    // The list is created once; later layouts keep it and its contents.
    if (!g.has_list) {
        gvm_hmi_text_list_create(g.screen, row_text, row_pressed, row_marked);
        g.has_list = true;
    }
    return gvm_hmi_text_list_layout(g.screen);
}

// Starts from nothing: road level, both filters empty, no mark and no rows until two characters
// are typed. The caller and its parameter are left alone.
void gvm_hmi_road_search_enter() {
    init_screen();
    g.level = 0;
    for (auto& f : g.filter) std::fill(std::begin(f), std::end(f), u'\0');
    g.position[0] = g.position[1] = 0;
    gvm_hmi_open_search_data(GVM_SEARCH_DATA_CROSSINGS, gvm_hmi_get_search_city());
    g.count = 0;
    gvm_hmi_text_list_create(g.screen, row_text, row_pressed, row_marked);
    g.has_list = true;
    gvm_hmi_road_search_layout();
    g.marked = -1;
    gvm_hmi_text_list_start_input(g.screen, true, 0);
    gvm_hmi_list_set_count(&g.screen.list, 0);
}

// Stores where Back leads before the screen is set up. The focus is set after
// gvm_hmi_road_search_enter(), so that it has the last word.
void gvm_hmi_road_search_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    g.last_level = 0;
    g.last_length = 0;
    g.screen.pen_down = -1;
    gvm_hmi_road_search_enter();
    g.screen.focus = 0;
    if (gvm_hmi_name_search_return_focus() == 1) {
        g.screen.focus = k_city;
        // The request to focus the city button counts once; the next entry starts at the first
        // button again.
        gvm_hmi_name_search_return_focus() = 0;
    }
}

// Returns to the screen with level, filters and mark kept. If no list was ever created, or the
// state was reset, it starts afresh instead.
void gvm_hmi_road_search_resume(int32_t from) {
    if (!g.has_list) {
        gvm_hmi_road_search_enter();
        return;
    }
    gvm_hmi_text_input().explicit_edit = 1;
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_list_set_rows(&g.screen.list, g.screen.layout->list_rows, 0);
    gvm_hmi_road_search_layout();
    gvm_hmi_end_text_input();
    gvm_hmi_text_list_start_input(g.screen, false, 0);
    // leave() closed this data when the screen was left for the preview or the city choice.
    gvm_hmi_open_search_data(GVM_SEARCH_DATA_CROSSINGS, gvm_hmi_get_search_city());
    // Renews the road hits the chosen road's index refers to.
    gvm_hmi_search_roads(g.filter[0]);
    // Another city may have been chosen, and the old road and its crossings do not belong to it,
    // so the screen falls back to an empty road search.
    if (from == GVM_SCREEN_CITY_CHOICE) {
        g.level = 0;
        std::fill(std::begin(g.filter[0]), std::end(g.filter[0]), u'\0');
        gvm_hmi_set_input_text(g.filter[0]);
        return;
    }
    // The mark is held while the input text is set and then restored, so that the row last pressed
    // is shown again.
    const int16_t marked = g.marked;
    gvm_hmi_set_input_text(g.filter[g.level]);
    g.marked = marked;
    if (g.marked >= 0) gvm_hmi_list_scroll_to_item(&g.screen.list, g.marked);
}

void gvm_hmi_road_search_draw(const gvm_screen*) {
    // After a reset there are no buttons yet, so the layout is made up for before the first
    // drawing.
    if (!g.screen.buttons.first) gvm_hmi_road_search_layout();
    gvm_hmi_draw_text_list(g.screen, false, draw_city_label);
}

int32_t gvm_hmi_road_search_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    if (ev->type == GVM_INPUT_KEY && (ev->key == 10 || ev->key == 54)) leave();
    const int32_t next = ev->type == GVM_INPUT_KEY ? gvm_hmi_text_list_key(g.screen, ev->key)
                                                   : gvm_hmi_text_list_pen(g.screen, ev, true);
    // Covers keys that lead to another screen. Pen input needs no such step, because action() and
    // choose_crossing() call leave() themselves.
    if (ev->type == GVM_INPUT_KEY && next != k_self && next != GVM_SCREEN_CITY_CHOICE && next != GVM_SCREEN_NAME_SEARCH)
        leave();
    return next;
}

// record must have room for two values: the calling screen, then its parameter.
void gvm_hmi_get_road_search_return(int32_t* record) {
    if (!record) return;
    record[0] = g.caller;
    record[1] = g.param;
}

// A copy of the state at this moment. count is the engine's number and may be larger than the
// number of rows shown.
gvm_search_list_view gvm_hmi_road_search_view() {
    gvm_search_list_view v{};
    v.level = static_cast<int32_t>(g.level);
    v.count = g.count;
    v.marked = g.marked;
    v.focus = g.screen.focus;
    v.caller = g.caller;
    v.param = g.param;
    v.first_visible = g.screen.list.first_visible;
    return v;
}

// Clears has_list too, so a later resume enters from the start, and sets the last encoding to -1,
// so the next road search reopens its data.
void gvm_hmi_reset_road_search() { g = {}; }

gvm_list* gvm_hmi_road_search_list() { return &g.screen.list; }
