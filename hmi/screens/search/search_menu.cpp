// The search menu 770604: the other ways to search on two pages (road and
// crossing, history, pick on the map, categories, districts; frequent
// places, the address book, the general name search, venues, bus and metro
// stations).  Each entry opens its screen with the menu as the caller and
// the menu's own parameter.
#include <iterator>

#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_images.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/search/text_list_screen.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Runs a two-page menu of search entries. Entering stores the caller and its parameter and lays
// out one button array for both pages; drawing then enables only the buttons of the current page.
// Key and pen input are both reduced to a button index, and action() turns that index into the id
// of the next screen, or this screen's own id to stay. Caller, page, focus and pen state are
// shared in g, and a separate cached check decides what the venue entry shows and opens.
constexpr int32_t k_self = GVM_SCREEN_SEARCH_MENU;
// Positions in the button array, shared by the page lists, the layout and action(). A new button
// needs a place in all three, and k_count must stay last.
enum : int {
    k_back = 0,
    k_map = 1,
    k_previous = 2,
    k_next = 3,
    k_favourites = 4,
    k_road = 5,
    k_history = 6,
    k_pick = 7,
    k_address_book = 8,
    k_categories = 9,
    k_districts = 10,
    k_text_search = 11,
    k_venues = 12,
    k_spare = 13,
    k_stations = 14,
    k_count = 15,
};
constexpr int k_effect_sub = 6;
// The map pick gets this fixed value instead of the menu's own parameter.
constexpr int32_t k_pick_parameter = 6;
// The entries of the first page; the second page's are the others.
constexpr int k_first_page[] = {k_next, k_road, k_history, k_pick, k_categories, k_districts};
// Back and map are in neither list because they work on both pages.
constexpr int k_second_page[] = {k_previous, k_favourites, k_address_book, k_text_search, k_venues, k_spare, k_stations};

struct search_menu_state {
    int32_t caller = 0;
    int32_t param = 0;
    uint32_t page = 0;
    // Index of the focused button, -1 for none.
    int8_t focus = -1;
    // Button the pen went down on, -1 when no press is pending.
    int16_t pen_down = -1;
    // The first pointer is null until a layout has run, which the draw tests.
    gvm_button_list buttons{0, nullptr};
};
search_menu_state g{};

// Remembers the result of one POI search, so layouts and presses do not repeat it.
struct venue_check {
    bool done = false;
    int32_t count = 0;
};
venue_check g_venues{};

gvm_button* buttons() { return gvm_hmi_button(0); }
// Gives the common key handler a redraw callback without arguments; the draw ignores its screen
// record.
void draw_now() { gvm_hmi_search_menu_draw(nullptr); }

// Runs at each draw and overwrites the enabled flags, so hiding a button for good needs its state
// instead, as the frequent place rule does.
void apply_page_rule() {
    for (int i : k_first_page) buttons()[i].enabled = g.page == 0 ? 1 : 0;
    for (int i : k_second_page) buttons()[i].enabled = g.page == 1 ? 1 : 0;
    buttons()[k_back].enabled = 1;
    buttons()[k_map].enabled = 1;
}

// A frequent place cannot be chosen from the menu while the frequent place
// editor that started the name search is choosing one.
void apply_frequent_place_rule() {
    // Filled as {caller, param} of the name search; only the caller matters here.
    int32_t record[2] = {};
    gvm_hmi_get_name_search_return(record);
    if (record[0] == GVM_SCREEN_FREQUENT_PLACE_EDIT && gvm_hmi_fav_place_editing() == 1)
        buttons()[k_favourites].state = GVM_BUTTON_DISABLED;
}

// The target's enter function runs before its id is returned, so it already knows this menu as its
// caller when the id reaches the dispatcher.
int32_t open(int32_t next, void (*enter_from)(int32_t, int32_t)) {
    gvm_3d_request_transition(k_effect_sub);
    enter_from(k_self, g.param);
    return next;
}

int32_t action(int index) {
    switch (index) {
        case k_back:
            return gvm_hmi_goto_screen(k_self, g.caller);
        case k_map:
            return gvm_hmi_return_to_map(k_self);
        case k_previous:
            gvm_hmi_set_full_redraw(1);
            g.page = 0;
            // The page button just pressed is disabled on the new page, so the focus goes to
            // button 0, back, which both pages have.
            g.focus = 0;
            return k_self;
        case k_next:
            gvm_hmi_set_full_redraw(1);
            g.focus = 0;
            g.page = 1;
            return k_self;
        case k_favourites:
            gvm_3d_request_transition(k_effect_sub);
            // Set before the frequent places are entered; this extra step is why the case does not
            // use open().
            gvm_hmi_pick_search_flag() = 1;
            gvm_hmi_fav_places_enter_from(k_self, g.param);
            return GVM_SCREEN_FREQUENT_PLACES;
        case k_road:
            return open(GVM_SCREEN_ROAD_SEARCH, gvm_hmi_road_search_enter_from);
        case k_history:
            return open(GVM_SCREEN_HISTORY, gvm_hmi_history_enter_from);
        case k_pick:
            // Empties the preview's item list (count 0, index -1) before the preview screen is
            // entered for picking a point.
            gvm_hmi_preview_item_count() = 0;
            gvm_hmi_preview_item_index() = -1;
            gvm_hmi_end_text_input();
            gvm_hmi_list_item_map_enter_from(k_self, k_pick_parameter);
            return GVM_SCREEN_LIST_ITEM_PREVIEW;
        case k_address_book:
            return open(GVM_SCREEN_ADDRESS_DESTINATIONS, gvm_hmi_dest_list_enter_from);
        case k_categories:
            return open(GVM_SCREEN_CATEGORY_SEARCH, gvm_hmi_category_search_enter_from);
        case k_districts:
            return open(GVM_SCREEN_DISTRICT_LIST, gvm_hmi_district_list_enter_from);
        case k_text_search:
            return open(GVM_SCREEN_TEXT_SEARCH, gvm_hmi_text_search_enter_from);
        case k_venues:
            // Uses the same cached check as the layout, so the button's picture and the screen it
            // opens agree.
            if (gvm_hmi_venue_data_present() == 1) return open(GVM_SCREEN_VENUE_PAGE, gvm_hmi_venue_page_enter_from);
            gvm_hmi_venue_list_enter_from(k_self, g.param);
            return GVM_SCREEN_VENUE_LIST;
        case k_stations:
            return open(GVM_SCREEN_STATION_SEARCH, gvm_hmi_station_search_enter_from);
        // The spare button and any unknown index end here and leave the menu open.
        default:
            return k_self;
    }
}

bool pressable(int index) {
    // Bounded by the laid-out count, so before the first layout, when it is 0, nothing can be
    // pressed.
    if (index < 0 || index >= g.buttons.count) return false;
    const gvm_button& b = buttons()[index];
    // Both tests are needed: enabled follows the page, while the state carries the frequent place
    // rule and the spare button.
    return b.enabled != 0 && b.state != GVM_BUTTON_DISABLED;
}

int32_t key_input(int key) {
    if (key == 0) {
        // With no focus, the first confirm only puts it on the map button and runs nothing.
        if (g.focus < 0) {
            g.focus = 1;
            gvm_hmi_focus_button(1, &g.buttons);
            return k_self;
        }
        if (!pressable(g.focus)) return k_self;
        // Kept in a local because action() may change g.focus: a page turn sets it to 0, and the
        // call after it must focus that new button.
        const int chosen = g.focus;
        gvm_hmi_press_button_redraw(chosen, &g.buttons);
        const int32_t next = action(chosen);
        if (next == k_self) gvm_hmi_focus_button(g.focus, &g.buttons);
        return next;
    }
    if (key == 1) {
        // The focused button is shown pressed, but it is the back action that runs, wherever the
        // focus stands.
        if (g.focus >= 0) gvm_hmi_press_button_redraw(g.focus, &g.buttons);
        return action(k_back);
    }
    if (key >= 2 && key <= 9) {
        if (g.focus >= 0) {
            const int found = gvm_hmi_next_focus(g.focus, gvm_hmi_key_to_direction(key), &g.buttons);
            // A negative result means no neighbour in that direction, and the focus stays put.
            if (found >= 0) g.focus = static_cast<int8_t>(found);
        } else {
            g.focus = k_previous;
        }
        gvm_hmi_set_button_state(&g.buttons, g.focus, GVM_BUTTON_FOCUSED);
        return k_self;
    }
    if (key == 10 || key == 14 || (key >= 54 && key <= 58)) return gvm_hmi_handle_common_key(k_self, 0, key, draw_now);
    return k_self;
}

int32_t pen_input(gvm_input_event* ev) {
    if (ev->type == GVM_INPUT_PEN_DOWN) {
        g.pen_down = static_cast<int16_t>(gvm_hmi_hit_test_buttons(&g.buttons, ev));
        if (g.pen_down >= 0) {
            // The press also takes the focus, which the release is compared with.
            g.focus = static_cast<int8_t>(g.pen_down);
            gvm_hmi_press_button(g.pen_down, &g.buttons);
        }
        return k_self;
    }
    // A release without a press that began on a button of this menu is ignored; entering the menu
    // from a caller clears any older press.
    if (ev->type == GVM_INPUT_PEN_UP && g.pen_down >= 0) {
        const int under = gvm_hmi_hit_test_buttons(&g.buttons, ev);
        g.pen_down = -1;
        // Sliding off the button before lifting the pen cancels the press: the button goes back to
        // focused and no action runs.
        if (under != g.focus) {
            if (g.focus >= 0) gvm_hmi_focus_button(g.focus, &g.buttons);
            return k_self;
        }
        const int32_t next = action(g.focus);
        // Reads g.focus again because a page turn has moved it to button 0.
        if (next == k_self && g.focus >= 0) gvm_hmi_focus_button(g.focus, &g.buttons);
        return next;
    }
    return k_self;
}

}  // namespace

int gvm_hmi_venue_data_present() {
    // The search runs once; a result of no venues is remembered too, until
    // gvm_hmi_reset_search_menu clears it.
    if (!g_venues.done) {
        const uint32_t district = GVM_VENUE_DISTRICT;
        const uint32_t kind = GVM_VENUE_FIRST_KIND;
        g_venues.count = gvm_hmi_search_poi_by_name(u"", 1, &district, 1, &kind);
        // The count is already stored, so the POI search data can be closed at once.
        gvm_hmi_close_search_data(GVM_SEARCH_DATA_POI);
        g_venues.done = true;
    }
    return g_venues.count > 0 ? 1 : 0;
}

// Places the buttons of both pages in one go. It starts by clearing them, so states set earlier
// must be applied again afterwards.
int gvm_hmi_search_menu_layout() {
    gvm_hmi_clear_buttons();
    const auto& M = gvm_hmi_layout_set().SearchMenuLayout;
    const struct {
        int index;
        int x, y;
        int image;
    } entries[] = {
        {k_back, M.back_x, M.back_y, GVM_SKIN_NAME_SEARCH_BACK},
        {k_map, M.map_x, M.map_y, GVM_SKIN_NAME_SEARCH_MAP},
        {k_previous, M.page1_x, M.page1_y, GVM_SKIN_SEARCH_MENU_PREVIOUS},
        {k_next, M.page2_x, M.page2_y, GVM_SKIN_SEARCH_MENU_NEXT},
        {k_favourites, M.favourites_x, M.favourites_y, GVM_SKIN_SEARCH_MENU_FAVOURITES},
        {k_road, M.road_x, M.road_y, GVM_SKIN_SEARCH_MENU_ROAD},
        {k_history, M.history_x, M.history_y, GVM_SKIN_SEARCH_MENU_HISTORY},
        {k_pick, M.map_point_x, M.map_point_y, GVM_SKIN_SEARCH_MENU_MAP_POINT},
        {k_address_book, M.address_book_x, M.address_book_y, GVM_SKIN_SEARCH_MENU_ADDRESS_BOOK},
        {k_categories, M.category_x, M.category_y, GVM_SKIN_SEARCH_MENU_CATEGORY},
        {k_districts, M.district_x, M.district_y, GVM_SKIN_SEARCH_MENU_DISTRICT},
        {k_text_search, M.text_search_x, M.text_search_y, GVM_SKIN_SEARCH_MENU_TEXT_SEARCH},
    };
    for (const auto& e : entries) gvm_hmi_place_skin_button(&buttons()[e.index], e.x, e.y, e.image);
    // The layout starts out as for the first page; the next draw sets the flags for the page
    // really shown.
    buttons()[k_previous].enabled = 0;
    if (gvm_hmi_venue_data_present() == 1)
        gvm_hmi_place_faces(&buttons()[k_venues], M.browse_x, M.browse_y, GVM_SKIN_SEARCH_MENU_VENUES,
                            GVM_SKIN_SEARCH_MENU_VENUES_FOCUSED, GVM_SKIN_SEARCH_MENU_VENUES_FOCUSED,
                            GVM_SKIN_SEARCH_MENU_VENUES);
    else
        gvm_hmi_place_skin_button(&buttons()[k_venues], M.browse_x, M.browse_y, GVM_SKIN_SEARCH_MENU_VENUE_LIST);
    gvm_button& spare = buttons()[k_spare];
    gvm_hmi_place_skin_button(&spare, M.spare_x, M.spare_y, GVM_SKIN_SEARCH_MENU_SPARE);
    const uint32_t face = spare.images[0];
    // Every state shows the same face, so the spare button never looks pressed or focused.
    for (uint32_t& image : spare.images) image = face;
    spare.state = GVM_BUTTON_DISABLED;
    gvm_hmi_place_skin_button(&buttons()[k_stations], M.station_x, M.station_y, GVM_SKIN_SEARCH_MENU_STATIONS);
    // Input and drawing reach the buttons through this list, so it is set once all are placed.
    g.buttons = {static_cast<int16_t>(k_count), buttons()};
    return k_count;
}

void gvm_hmi_search_menu_enter() {
    g.page = 0;
    gvm_hmi_search_menu_layout();
    // Has to follow the layout, which would otherwise wipe the disabled state.
    apply_frequent_place_rule();
}

void gvm_hmi_search_menu_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    // Drops a press left from an earlier visit, so a pen-up that arrives now triggers nothing.
    g.pen_down = -1;
    gvm_hmi_search_menu_enter();
    g.focus = 0;
}

// Keeps page and focus, so coming back from a search opened on page two shows page two again.
void gvm_hmi_search_menu_resume(int32_t) {
    gvm_hmi_search_menu_layout();
    apply_frequent_place_rule();
}

void gvm_hmi_search_menu_draw(const gvm_screen*) {
    // Covers a draw that comes before any enter, as after a reset.
    if (!g.buttons.first) gvm_hmi_search_menu_layout();
    const int slot = gvm_hmi_screen_slot();
    // Must precede the focus and the drawing below, which work on the enabled buttons.
    apply_page_rule();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.buttons, g.focus, slot);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_SEARCH_MENU_TITLE_BAR).handle, slot);
    gvm_hmi_draw_bottom_bar();
    const auto& P = gvm_hmi_layout_set().PageNumberLayout;
    char16_t label[8] = {};
    // The page is stored from 0 and shown from 1: page 0 reads "1/2".
    gvm_hmi_format_text(label, std::size(label), "%d/2", static_cast<int>(g.page + 1));
    // The right and bottom edges are inclusive, hence the - 1: a box at x 10 with width 40 ends at
    // 49.
    const gvm_rect box{P.box_x, P.box_y, static_cast<int16_t>(P.box_x + P.box_width - 1),
                       static_cast<int16_t>(P.box_y + P.box_height - 1)};
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, label, P.text_colour, -1, P.font_size, slot);
    gvm_hmi_draw_buttons(&g.buttons);
    gvm_hmi_present_frame(slot, 0);
}

int32_t gvm_hmi_search_menu_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    // Anything that is not a key goes to the pen handler, which ignores types other than pen down
    // and pen up.
    return ev->type == GVM_INPUT_KEY ? key_input(ev->key) : pen_input(ev);
}

int gvm_hmi_search_menu_page() { return static_cast<int>(g.page); }

void gvm_hmi_reset_search_menu() {
    // Also nulls the button list, so the next draw lays the menu out again.
    g = {};
    g_venues = {};
}

// Resets the menu first and then the screens it leads to, each through its own reset function.
void gvm_hmi_reset_search_menu_screens() {
    gvm_hmi_reset_search_menu();
    gvm_hmi_reset_city_choice();
    gvm_hmi_reset_district_list();
    gvm_hmi_reset_road_search();
    gvm_hmi_reset_text_search();
    gvm_hmi_reset_category_search();
}

// Runs the action directly, without the pressable() check that key input makes.
int32_t gvm_hmi_search_menu_action(int index) { return action(index); }
