// The general name search 770017: the POI name index that belongs to no
// single province (district -1), searched with the typed text's ASCII
// letters in upper case; a row opens the list-item preview.
#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_images.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/search/text_list_screen.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/busy.h"

namespace {

constexpr int32_t k_self = GVM_SCREEN_TEXT_SEARCH;
// Back must stay 0, because the shared key handling runs button 0 for the back key. Slot 2 is kept
// as an empty button, so the list starts at 3.
constexpr int k_back = 0, k_map = 1, k_list_first = 3;
constexpr int k_effect_map = 3, k_effect_sub = 6;
// Room for 19 typed units and the closing zero.
constexpr int k_query_units = 20;
constexpr int k_name_units = 19;  // the part of a name handed onward, with a zero after it
// Used both to open the index and as the one district that is searched.
constexpr uint32_t k_general_index = 0xFFFFFFFFu;

// The whole state of the screen, kept while other screens are open so that
// gvm_hmi_text_search_resume can bring back the query and its rows. The count is the raw search
// result and can be -1, so code that needs a number of rows goes through rows().
struct text_search_state {
    gvm_text_list_screen screen{};
    char16_t query[k_query_units] = {};
    int32_t count = 0;
    int32_t caller = 0;
    int32_t param = 0;
    int16_t marked = -1;
    // Tells whether the list control has been created. Layout creates it only when this is false,
    // and resume then does a full enter.
    bool has_list = false;
};
text_search_state g{};

gvm_button* buttons() { return gvm_hmi_button(0); }
void draw_now() { gvm_hmi_text_search_draw(nullptr); }
int32_t rows() { return std::clamp(g.count, 0, GVM_SEARCH_RESULTS); }

// Run before moving to another screen, so that neither the POI data nor the text input stays open
// behind it.
void leave() {
    gvm_hmi_close_search_data(GVM_SEARCH_DATA_POI);
    gvm_hmi_end_text_input();
}

int32_t search(const char16_t* upper) {
    const uint32_t district = k_general_index;
    return gvm_hmi_search_poi_by_name(upper, 1, &district, 0, nullptr);
}

// Runs on every change of the typed text: stores it, searches from two units on, then fits the
// list and the focus to the new rows and draws. A shorter text empties the list without a search.
void text_changed(const char16_t* text) {
    gvm_hmi_copy_filter(g.query, k_query_units, text);
    if (gvm_hmi_filter_length(g.query) >= 2) {
        gvm_hmi_show_busy();
        char16_t upper[k_query_units] = {};
        // The capitals go into a copy, so g.query keeps the text as typed for putting back on
        // resume.
        gvm_hmi_copy_filter(upper, k_query_units, gvm_hmi_upper_copy(g.query));
        g.count = search(upper);
        if (g.count == -1) {
            // Another screen's index took the slot: the general index again.
            gvm_hmi_open_poi_search(k_general_index);
            // Tried once more only. If it is -1 again, rows() turns it into an empty list.
            g.count = search(upper);
        }
        gvm_hmi_hide_busy();
    } else {
        g.count = 0;
    }
    gvm_hmi_reset_button_states(&g.screen.buttons);
    gvm_hmi_list_set_count(&g.screen.list, rows());
    // The new result may have fewer rows, so the focus may be on a row that is gone.
    g.screen.focus = static_cast<int16_t>(gvm_hmi_list_fix_focus(&g.screen.list, g.screen.focus));
    draw_now();
}

// The text is handed over in the buffer, and the return value is null even on success. The size
// comes in bytes: 64 bytes are 32 units.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    if (!buffer || bytes < 2 || item < 0 || item >= rows()) return nullptr;
    gvm_hmi_search_row_text(item, buffer, bytes / static_cast<int32_t>(sizeof(char16_t)));
    return nullptr;
}

int32_t row_marked(int32_t item) { return item == g.marked ? 1 : 0; }

// Hands the chosen result to the preview point, the map centre and, for the address book, the
// edited point, then opens the preview. 0 tells gvm_hmi_text_list_run to stay on this screen.
int32_t row_pressed(int32_t item) {
    if (item < 0 || item >= rows()) return 0;
    g.marked = static_cast<int16_t>(item);
    gvm_srch_result r{};
    gvm_hmi_get_search_result(item, &r);
    gvm_map_preview_point& p = gvm_hmi_map_preview_point();
    // Cleared first, so that fields not set below keep nothing from an earlier preview.
    p = {};
    p.x = r.x;
    p.y = r.y;
    gvm_hmi_copy_filter(p.name, k_name_units + 1, r.name);
    p.category = r.id;
    p.distance = static_cast<uint32_t>(r.distance);
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->map_centre_x = r.x;
        s->map_centre_y = r.y;
    }
    if (g.caller == GVM_SCREEN_ADDRESS_BOOK) {
        // The user point is a plain byte record, so the values are copied to their offsets. The
        // name goes in as all 20 units with zeros after the text, which overwrites the whole of a
        // longer old name.
        if (uint8_t* u = gvm_hmi_edited_user_point()) {
            std::memcpy(u + GVM_USER_POINT_X, &r.x, sizeof r.x);
            std::memcpy(u + GVM_USER_POINT_Y, &r.y, sizeof r.y);
            char16_t name[k_name_units + 1] = {};
            gvm_hmi_copy_filter(name, k_name_units + 1, r.name);
            std::memcpy(u + GVM_USER_POINT_NAME, name, sizeof name);
        }
    }
    // The preview gets the number of rows and the chosen index, which give it the row's place in
    // the result list.
    gvm_hmi_preview_item_count() = static_cast<int16_t>(rows());
    gvm_hmi_preview_item_index() = static_cast<int16_t>(item);
    // Everything needed has been copied out by now, so the search data can be closed before the
    // next screen opens.
    leave();
    gvm_hmi_list_item_map_enter_from(k_self, g.param);
    return GVM_SCREEN_LIST_ITEM_PREVIEW;
}

// Handles the fixed buttons, as list presses go to row_pressed. Back returns to the caller noted
// on entry, and any other index stays here.
int32_t action(int index) {
    switch (index) {
        case k_back:
            gvm_3d_request_transition(k_effect_sub);
            leave();
            return gvm_hmi_goto_screen(k_self, g.caller);
        case k_map:
            gvm_3d_request_transition(k_effect_map);
            leave();
            return gvm_hmi_return_to_map(k_self);
        default:
            return k_self;
    }
}

// Repeated on every layout, because gvm_hmi_reset_text_search wipes these pointers along with the
// rest.
void init_screen() {
    g.screen.id = k_self;
    g.screen.layout = &gvm_hmi_layout_set().SearchListLayout_770017;
    g.screen.list_first = k_list_first;
    g.screen.text_changed = text_changed;
    g.screen.redraw = draw_now;
    g.screen.action = action;
}

}  // namespace

// Clears all buttons and places them again from the current layout, then returns their count. An
// existing list is kept, so its contents outlast a new layout.
int gvm_hmi_text_search_layout() {
    init_screen();
    gvm_hmi_clear_buttons();
    const auto& L = *g.screen.layout;
    gvm_hmi_place_skin_button(&buttons()[k_back], L.back_x, L.back_y, GVM_SKIN_NAME_SEARCH_BACK);
    gvm_hmi_place_skin_button(&buttons()[k_map], L.map_x, L.map_y, GVM_SKIN_NAME_SEARCH_MAP);
    // Where the other searches have their city button: nothing.
    const gvm_skin_image city = gvm_hmi_skin_image(GVM_SKIN_SEARCH_CITY_BUTTON);
    gvm_button& none = buttons()[2];
    none = gvm_button{};
    none.left = L.scope_x;
    none.top = L.scope_y;
    none.right = static_cast<int16_t>(L.scope_x + city.width);
    none.bottom = static_cast<int16_t>(L.scope_y + city.height);
    if (!g.has_list) {
        gvm_hmi_text_list_create(g.screen, row_text, row_pressed, row_marked);
        g.has_list = true;
    }
    return gvm_hmi_text_list_layout(g.screen);
}

// Starts over with no query, no results and no marked row. The list is created before the layout,
// which would otherwise create it itself, and the input starts last because it needs the button
// slots.
void gvm_hmi_text_search_enter() {
    init_screen();
    g.marked = -1;
    gvm_hmi_reopen_search_data(GVM_SEARCH_DATA_POI, k_general_index);
    gvm_hmi_text_list_create(g.screen, row_text, row_pressed, row_marked);
    g.has_list = true;
    gvm_hmi_text_search_layout();
    gvm_hmi_text_list_start_input(g.screen, true, 0);
    g.count = 0;
    std::fill(std::begin(g.query), std::end(g.query), u'\0');
    gvm_hmi_list_set_count(&g.screen.list, 0);
}

void gvm_hmi_text_search_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    g.screen.pen_down = -1;
    gvm_hmi_text_search_enter();
    // Set after the enter, so that a focus change made while the input starts does not last. The
    // focus begins on the back button.
    g.screen.focus = 0;
}

// Comes back from another screen with the query and results kept. If the state was reset in
// between, it enters afresh instead.
void gvm_hmi_text_search_resume(int32_t from) {
    if (!g.has_list) {
        gvm_hmi_text_search_enter();
        return;
    }
    // The keyboard state may have left the list with another number of rows, and the button slots
    // are counted from it, so the layout's own number is restored first.
    gvm_hmi_list_set_rows(&g.screen.list, g.screen.layout->list_rows, 0);
    gvm_hmi_text_search_layout();
    gvm_hmi_end_text_input();
    gvm_hmi_text_list_start_input(g.screen, false, 0);
    gvm_hmi_reopen_search_data(GVM_SEARCH_DATA_POI, k_general_index);
    // After the city choice the search begins again with an empty text. From other screens the
    // stored query and its rows are shown again.
    if (from == GVM_SCREEN_CITY_CHOICE) {
        std::fill(std::begin(g.query), std::end(g.query), u'\0');
        gvm_hmi_set_input_text(g.query);
        return;
    }
    gvm_hmi_put_input_text(g.query);
    gvm_hmi_list_set_count(&g.screen.list, rows());
}

void gvm_hmi_text_search_draw(const gvm_screen*) {
    // Covers a draw that comes before any layout, when the button list is still null.
    if (!g.screen.buttons.first) gvm_hmi_text_search_layout();
    gvm_hmi_draw_text_list(g.screen, false, nullptr);
}

int32_t gvm_hmi_text_search_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    const int32_t next = ev->type == GVM_INPUT_KEY ? gvm_hmi_text_list_key(g.screen, ev->key)
                                                   : gvm_hmi_text_list_pen(g.screen, ev, false);
    // Common keys can change the screen without passing through action(), so the data and the
    // input are closed here. For back and map, leave() has then already run once. The city choice
    // and the name search are left out, and the data and input stay open for them.
    if (ev->type == GVM_INPUT_KEY && next != k_self && next != GVM_SCREEN_CITY_CHOICE && next != GVM_SCREEN_NAME_SEARCH)
        leave();
    return next;
}

// A copy of the state at this moment. The count is passed on unclamped and may be -1 after a
// failed search.
gvm_search_list_view gvm_hmi_text_search_view() {
    gvm_search_list_view v{};
    v.count = g.count;
    v.marked = g.marked;
    v.focus = g.screen.focus;
    v.caller = g.caller;
    v.param = g.param;
    v.first_visible = g.screen.list.first_visible;
    return v;
}

// Also clears has_list, so the next resume does a full enter.
void gvm_hmi_reset_text_search() { g = {}; }

gvm_list* gvm_hmi_text_search_list() { return &g.screen.list; }
