// The map POI display 777100: the level-2 POI categories of the map data in
// a list with a mark per row, one button that selects all or clears all,
// OK and Cancel.  OK stores the choice twice: in the navigation state block
// (what the map draws) and in the settings' copy (what the POI search at
// the map cursor reads), and saves with mask 1.
#include <algorithm>
#include <array>
#include <iterator>

#include "engine/mapdb/search/district_search.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"

namespace {

// Loads the categories into a table and keeps one selected flag per table index, which rows, marks
// and the select-all button all work on. Entering creates the list, lays out the buttons, loads
// the table and then gives the list its count; the list has to exist before layout asks it for its
// button range. Presses change the flags alone, and OK writes them out as sorted codes before the
// save hook runs. Drawing derives marks, texts and icons from the first visible row each time, so
// scrolling needs no bookkeeping of its own.
constexpr int32_t k_screen = 777100;
enum : int { k_none, k_select_all, k_ok, k_cancel, k_list_first };
constexpr int k_list_style = 2;
constexpr int k_max_rows = 6;
constexpr int32_t k_level = 2;
constexpr uint8_t k_mode_all = 1, k_mode_none = 2, k_mode_listed = 3;
constexpr uint32_t k_car_park = 1201, k_petrol = 1210;
constexpr int32_t k_effect_close = 5;
constexpr uint32_t k_save_settings = 1;

// table, codes and selected run in parallel: index i means the same category in all three, and the
// first count entries are valid. The list's item numbers are these same indices.
struct page_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_cancel;
    int pressed = -1;
    int last_toggled = -1;
    gvm_list rows{};
    int first_mark = 0;
    int mark_count = 0;
    std::array<gvm_district_info, GVM_POI_DISPLAY_MAX> table{};
    int32_t count = 0;
    std::array<uint32_t, GVM_POI_DISPLAY_MAX> codes{};
    std::array<uint8_t, GVM_POI_DISPLAY_MAX> selected{};
    // 1 when the next press of the button selects everything, 0 when it clears everything.
    int select_all = 1;
};
page_state g;

void draw_now() { gvm_hmi_poi_display_draw(nullptr); }

// The text goes out through the buffer, and the return value is null in every case. The size is in
// bytes, so 64 bytes allow 31 characters with one unit left over for the terminator.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    if (item < 0 || item >= g.count || !buffer || bytes < 2) return nullptr;
    gvm_hmi_wcsncpy(buffer, g.table[static_cast<size_t>(item)].name, bytes / 2 - 1);
    return nullptr;
}

// Flips one flag and leaves select_all alone, so the button keeps its present direction while
// single rows change.
int32_t row_pressed(int32_t item) {
    if (item < 0 || item >= GVM_POI_DISPLAY_MAX) return k_screen;
    g.last_toggled = item;
    uint8_t& flag = g.selected[static_cast<size_t>(item)];
    flag = flag == 1 ? 0 : 1;
    return k_screen;
}

int32_t row_marked(int32_t) { return 0; }

// Whether `code` is among the first `count` ascending codes.
bool listed(const uint32_t* codes, int count, uint32_t code) { return std::binary_search(codes, codes + count, code); }

int32_t close_page() {
    gvm_3d_request_transition(k_effect_close);
    return gvm_hmi_goto_screen(k_screen, g.caller);
}

void create_list() {
    const auto& L = gvm_hmi_layout_set().PoiDisplayLayout;
    g.rows = {};
    gvm_hmi_list_create_styled(&g.rows, L.list_box.x, L.list_box.y, L.list_width, L.list_height, 0, L.list_rows,
                               gvm_hmi_list_get_style(k_list_style));
    gvm_hmi_list_set_offsets(&g.rows, L.text_offset, 0, 0);
    gvm_hmi_list_set_callbacks(&g.rows, row_text, row_pressed, row_marked);
}

}  // namespace

int gvm_hmi_poi_display_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = gvm_hmi_layout_set().PoiDisplayLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_select_all), L.select_all.x, L.select_all.y, GVM_SKIN_POI_SELECT_ALL);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_ok), L.ok.x, L.ok.y, 9408);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_cancel), L.cancel.x, L.cancel.y, 9440);
    // The list takes its buttons from index 4 on and returns the next free index, where the row
    // marks begin.
    g.first_mark = gvm_hmi_list_layout(&g.rows, k_list_first);
    // Keeps the marks between 4 and 6 whatever the layout says: 3 rows give 4 marks, 8 rows give
    // 6. This also bounds the index into row_mark.
    g.mark_count = std::clamp<int>(L.list_rows, 4, k_max_rows);
    for (int r = 0; r < g.mark_count; ++r) {
        gvm_hmi_place_skin_button(gvm_hmi_button(g.first_mark + r), L.row_mark[r].x, L.row_mark[r].y, 14888);
        gvm_hmi_button(g.first_mark + r)->state = GVM_BUTTON_DISABLED;
    }
    const int count = g.first_mark + g.mark_count;
    // The span starts at button 0, which is cleared but not placed, and ends with the last mark,
    // so the page call draws the marks along with the other buttons.
    g.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

void gvm_hmi_poi_display_load() {
    // The count goes in as the table's capacity and comes back as the number found. It is clamped
    // before anything indexes with it.
    g.count = GVM_POI_DISPLAY_MAX;
    g.table = {};
    if (gvm_srch_districts_by_level(k_level, nullptr, 0, &g.count, g.table.data()) != 0 && g.count == 0) g.count = 0;
    g.count = std::clamp<int32_t>(g.count, 0, GVM_POI_DISPLAY_MAX);
    // Removal runs before the flags are built, since taking out an entry changes which index
    // belongs to which category.
    for (uint32_t code : GVM_POI_DISPLAY_EXCLUDED)
        gvm_hmi_remove_category_by_code(reinterpret_cast<uint8_t*>(g.table.data()), &g.count, code);
    // Cleared flags already express the mode for none, so the loop below handles just the other
    // two modes. Without a navigation state the rows stay listed with nothing selected.
    g.selected = {};
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!nav) return;
    const uint8_t mode = nav->display.poi_mode;
    // A stored count outside the list is taken as the whole list.
    const int listed_count = std::min<int>(nav->poi_category_count, GVM_POI_DISPLAY_MAX);
    for (int i = 0; i < g.count; ++i) {
        const uint32_t code = g.table[static_cast<size_t>(i)].code;
        g.codes[static_cast<size_t>(i)] = code;
        if (mode == k_mode_all)
            g.selected[static_cast<size_t>(i)] = 1;
        else if (mode == k_mode_listed)
            g.selected[static_cast<size_t>(i)] = listed(nav->poi_categories, listed_count, code) ? 1 : 0;
    }
}

void gvm_hmi_poi_display_store() {
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_settings* s = gvm_hmi_get_settings();
    // Both records are needed; with either missing, neither is touched, so the two copies of the
    // choice do not drift apart.
    if (!nav || !s) return;
    nav->poi_category_count = 0;
    s->poi_copy_count = 0;
    s->poi_copy_has_1210 = 0;
    int n = 0;
    for (int i = 0; i < g.count; ++i)
        if (g.selected[static_cast<size_t>(i)] == 1) nav->poi_categories[n++] = g.table[static_cast<size_t>(i)].code;
    // The table's order need not be ascending, but the searches below and the next load depend on
    // it.
    std::sort(nav->poi_categories, nav->poi_categories + n);
    nav->poi_category_count = static_cast<uint16_t>(n);
    if (n > 0) {
        std::copy(nav->poi_categories, nav->poi_categories + n, s->poi_copy_codes);
        // The flag records that petrol was chosen by the user. With 1201 alone chosen, the copy
        // becomes 1201, 1210 with a count of 2 while this flag stays 0 and the navigation state
        // holds just 1201.
        const bool petrol = listed(nav->poi_categories, n, k_petrol);
        s->poi_copy_has_1210 = petrol ? 1 : 0;
        s->poi_copy_count = n;
        // Choosing every row also stores the listed mode with all the codes; the mode for all is
        // read here but not written.
        nav->display.poi_mode = k_mode_listed;
        // Car parks bring petrol stations into the cursor's search, within
        // the copy's room.
        if (listed(nav->poi_categories, n, k_car_park) && !petrol &&
            s->poi_copy_count < static_cast<int32_t>(std::size(s->poi_copy_codes)))
            s->poi_copy_codes[s->poi_copy_count++] = k_petrol;
    } else {
        nav->display.poi_mode = k_mode_none;
    }
    s->map_changed = 1;
}

// The button starts as select all when at least one row is unselected: flags 1, 0, 1 give 1, flags
// 1, 1, 1 give 0.
void gvm_hmi_poi_display_enter() {
    create_list();
    gvm_hmi_poi_display_layout();
    gvm_hmi_poi_display_load();
    gvm_hmi_list_set_count(&g.rows, g.count);
    g.select_all = 0;
    for (int i = 0; i < g.count; ++i)
        if (g.selected[static_cast<size_t>(i)] != 1) g.select_all = 1;
}

void gvm_hmi_poi_display_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.last_toggled = -1;
    g.caller = caller;
    g.param = param;
    gvm_hmi_poi_display_enter();
    g.focus = k_cancel;
}

// Back from a common key's screen: the list placed again, the table and
// the flags as they were.
void gvm_hmi_poi_display_resume(int32_t) {
    const auto& L = gvm_hmi_layout_set().PoiDisplayLayout;
    // Read before the list is placed and put back after its count is set, so the scroll position
    // survives whatever those two calls do to it.
    const int top = g.rows.first_visible;
    gvm_hmi_list_place(&g.rows, L.list_box.x, L.list_box.y, L.list_width, L.list_height, 0,
                       gvm_hmi_list_get_style(k_list_style));
    gvm_hmi_poi_display_layout();
    gvm_hmi_list_set_count(&g.rows, g.count);
    if (top > 0) gvm_hmi_list_set_top(&g.rows, top);
}

int32_t gvm_hmi_poi_display_action(int button) {
    // The list sees the button first, because its rows and scroll buttons have indices without a
    // case below.
    if (gvm_hmi_list_handle_button(&g.rows, button)) return k_screen;
    switch (button) {
        case k_select_all:
            // Fills the whole array, past count too; the loops that read the flags stop at count.
            g.selected.fill(g.select_all == 1 ? 1 : 0);
            g.select_all = g.select_all == 1 ? 0 : 1;
            return k_screen;
        case k_ok:
            gvm_3d_request_transition(k_effect_close);
            // Stores before saving, so the hook finds the new choice in both records.
            gvm_hmi_poi_display_store();
            if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_settings);
            return gvm_hmi_goto_screen(k_screen, g.caller);
        case k_cancel:
            return close_page();
        default:
            return k_screen;
    }
}

void gvm_hmi_poi_display_marks() {
    const gvm_skin_image face =
        gvm_hmi_skin_image(g.select_all == 1 ? GVM_SKIN_POI_SELECT_ALL : GVM_SKIN_POI_CLEAR_ALL);
    const int normal = g.select_all == 1 ? GVM_SKIN_POI_SELECT_ALL : GVM_SKIN_POI_CLEAR_ALL;
    gvm_hmi_set_button_images(gvm_hmi_button(k_select_all), face.handle,
                              gvm_hmi_skin_image(normal + GVM_SKIN_BUTTON_FOCUSED).handle,
                              gvm_hmi_skin_image(normal + GVM_SKIN_BUTTON_PRESSED).handle,
                              gvm_hmi_skin_image(normal + GVM_SKIN_BUTTON_DISABLED).handle);
    // Mark r belongs to item first_visible + r: with 3 as the first visible, mark 2 shows item 5.
    // Marks past the end of the table are shown off.
    for (int r = 0; r < g.mark_count; ++r) {
        const int item = g.rows.first_visible + r;
        const bool on = item >= 0 && item < g.count && g.selected[static_cast<size_t>(item)] == 1;
        gvm_hmi_set_select_mark(g.first_mark + r, on ? 1 : 0, 0);
    }
}

int32_t gvm_hmi_poi_display_input(gvm_input_event* ev) {
    if (!ev) return k_screen;
    // Scrolling is tried before the general button handling, and an event it takes goes no
    // further.
    if (gvm_hmi_list_scroll_input(&g.rows, &g.focus, ev, &g.list, draw_now)) return k_screen;
    gvm_button_screen_choices c;
    c.first_entry = k_ok;
    c.back_button = k_cancel;
    c.key0_needs_enabled = true;
    c.common_keys = GVM_COMMON_KEYS_SETTINGS;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_poi_display_action, ev);
}

void gvm_hmi_poi_display_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_poi_display_layout();
    gvm_hmi_set_full_redraw(1);
    // Has to precede the page call, which draws the buttons with the images set here.
    gvm_hmi_poi_display_marks();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_settings_page(GVM_SKIN_POI_DISPLAY_TITLE, &g.list, g.focus);
    gvm_hmi_list_draw(&g.rows);
    gvm_hmi_list_draw_row_texts(&g.rows, GVM_LIST_TEXT_CENTRE_Y);
    // Each row's category icon at its row's corner, moved by the offsets.
    const auto& L = gvm_hmi_layout_set().PoiDisplayLayout;
    for (int r = 0; r < g.rows.visible_rows; ++r) {
        const int item = g.rows.first_visible + r;
        if (item < 0 || item >= g.count) continue;
        // Two buttons of the list's range come before its rows, so with first_button 4, row 0 is
        // button 6.
        const gvm_button* row = gvm_hmi_button(g.rows.first_button + 2 + r);
        gvm_hmi_draw_poi_icon(row->left + L.icon_offset.x, row->top + L.icon_offset.y,
                              static_cast<int32_t>(g.table[static_cast<size_t>(item)].code), 0, slot);
    }
    gvm_hmi_present_settings_page();
}

// The pointers lead into the page's own arrays, so a held view follows later presses and loads,
// while its count and select_all stay as copied.
gvm_poi_display_view gvm_hmi_poi_display_view() { return {g.count, g.codes.data(), g.selected.data(), g.select_all}; }

void gvm_hmi_reset_poi_display() { g = {}; }
