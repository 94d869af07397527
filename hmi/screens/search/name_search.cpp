// The name search 770016: a query of two to eight characters typed on the
// text input searches the POI name index of the search city and then the
// bus and metro stations of its point-data packages; the rows show each
// place with its district, a row opens the list-item preview.  Its four
// buttons lead back to the caller, to the main map, to the city choice and
// to the search menu.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_pan.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/search/search_images.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/keyboard.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr int32_t k_self = GVM_SCREEN_NAME_SEARCH;
constexpr int32_t k_city_choice = GVM_SCREEN_CITY_CHOICE;
constexpr int32_t k_search_menu = GVM_SCREEN_SEARCH_MENU;
constexpr int32_t k_trip_planning = GVM_SCREEN_TRIP_PLANNING;
constexpr int32_t k_address_book = GVM_SCREEN_ADDRESS_BOOK;
// Button indices in the order the layout places them: the four fixed buttons, then the list's
// buttons from 4, then the keyboard's. action() tells a press apart by these ranges.
constexpr int k_back = 0, k_map = 1, k_city = 2, k_menu = 3, k_list_first = 4;
constexpr int k_effect_back = 2, k_effect_map = 3;
// One mask serves both closing and reopening, so what leave_text_input() closes is what
// reopen_data() opens again.
constexpr int k_close_mask = GVM_SEARCH_DATA_POI | GVM_SEARCH_DATA_POINTS;
constexpr uint32_t k_transparent = 0xFF0000;  // pure blue
constexpr int k_from_pack = 1;
// Units of the query buffer with its terminator: text_changed() fills at most 19 and leaves the
// last one zero.
constexpr int k_query_units = 20;
constexpr int k_name_bytes = 38;  // the part of a result's name handed onward

// What the screen keeps between calls. It outlives leaving the screen, which lets the resume
// restore the query, the results and the keyboard.
struct name_search_state {
    char16_t query[k_query_units] = {};
    gvm_button_list buttons{0, nullptr};
    // Index of the focused button, shared by keys, pen and on-screen keyboard; a negative value
    // means no focus.
    int16_t focus = 1;
    // Result row shown as marked, -1 for none. It is an item index, not a button index.
    int16_t marked = -1;
    int32_t count = 0;
    int32_t caller = 0;
    int32_t param = 0;
    // 1 for a new opening, 0 for a return that must keep the keyboard state and the marked row.
    // start_text_input() uses up a 0 and sets it back to 1.
    int16_t fresh = 1;
    int16_t hint = 1;
    // Button under the pen at its last down or up, -1 when it hit none; a pen-up after a down that
    // hit none is ignored.
    int16_t pen_down = -1;
    // Set to 1 by another screen to have the next opening focus the city button; that opening
    // clears it.
    uint16_t return_focus = 0;
    gvm_list list{};
    gvm_input_field_desc desc{};
};
name_search_state g{};
char16_t g_keys[GVM_NAME_SEARCH_KEYS + 1] = {};
uint16_t g_pick_search = 0;

const auto& list_layout() { return gvm_hmi_layout_set().SearchListLayout_770016; }
const auto& edit_layout() { return gvm_hmi_layout_set().SearchEditLayout; }
const auto& extra_layout() { return gvm_hmi_layout_set().NameSearchExtraLayout; }

gvm_button* buttons() { return gvm_hmi_button(0); }
// Index of the first keyboard button: the list takes its rows plus two more buttons. Six rows from
// button 4, for example, put the keyboard at 12. It reads g.list, so the list must be created and
// laid out first.
int keyboard_first() { return g.list.rows_per_page + g.list.first_button + 2; }

void draw_now() { gvm_hmi_name_search_draw(nullptr); }

int query_length() {
    // Bounded by the array as well as by the zero, so a completely filled buffer gives 20 instead
    // of running past its end.
    int n = 0;
    while (n < k_query_units && g.query[n]) ++n;
    return n;
}

// Common way out for the actions that open another screen. It closes the search data, so anything
// still to be read from the packages must be read before this call.
void leave_text_input() {
    gvm_hmi_close_search_data(k_close_mask);
    gvm_hmi_end_text_input();
}

// ---- the result list ---------------------------------------------------------

bool in_results(int32_t item) { return item >= 0 && item < g.count && item < GVM_SEARCH_RESULTS; }

// The text is delivered through the buffer; the return value is null on success as well as on
// refusal. The list passes a size in bytes, while the row text call takes UTF-16 units, hence the
// division: 128 bytes are 64 units.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    if (!buffer || bytes < 2 || !in_results(item)) return nullptr;
    gvm_hmi_search_row_text(item, buffer, bytes / static_cast<int32_t>(sizeof(char16_t)));
    return nullptr;
}

int32_t row_marked(int32_t item) { return item == g.marked ? 1 : 0; }

// The chosen record's name as the preview and the address book take it:
// 19 characters and a zero.
void copy_chosen_name(char16_t* out, const gvm_srch_result& r) {
    // 38 bytes are 19 units, so out needs room for 20 with the zero. The loop also stops at the
    // end of the source array, in case the name there fills it without a terminator.
    constexpr int units = k_name_bytes / 2;
    int n = 0;
    for (; n < units && n < static_cast<int>(std::size(r.name)) && r.name[n]; ++n) out[n] = r.name[n];
    out[n] = 0;
}

// Writes into the user point being edited, a raw byte record with fixed offsets, which is why the
// fields go in by memcpy.
void fill_address_book_point(const gvm_srch_result& r) {
    uint8_t* p = gvm_hmi_edited_user_point();
    if (!p) return;
    std::memcpy(p + GVM_USER_POINT_X, &r.x, sizeof r.x);
    std::memcpy(p + GVM_USER_POINT_Y, &r.y, sizeof r.y);
    // Zero-filled and copied whole, so 40 bytes are written whatever the name's length and no tail
    // of a longer earlier name stays behind.
    char16_t name[k_name_bytes / 2 + 1] = {};
    copy_chosen_name(name, r);
    std::memcpy(p + GVM_USER_POINT_NAME, name, sizeof name);
}

// Hands the chosen result to the preview and returns the screen to open, or 0 for a row without a
// result, which action() takes as staying here.
int32_t row_pressed(int32_t item) {
    if (!in_results(item)) return 0;
    g.marked = static_cast<int16_t>(item);
    gvm_srch_result r{};
    gvm_hmi_get_search_result(item, &r);
    // A station row carries a marker id in place of its own data. The locator kept for the same
    // item index says which point of which package to read. This has to come before
    // leave_text_input(), which closes the point data.
    if (r.id == GVM_STATION_RESULT_ID) {
        const gvm_item_locator at = gvm_hmi_item_locators()[item];
        gvm_hmi_read_point_item(&r, static_cast<int16_t>(at.point), static_cast<int16_t>(at.package));
    }
    // Cleared first so that fields not set below keep nothing of an earlier preview. The category
    // is taken from r.id after the station read above.
    gvm_map_preview_point& preview = gvm_hmi_map_preview_point();
    preview = {};
    preview.x = r.x;
    preview.y = r.y;
    copy_chosen_name(preview.name, r);
    preview.category = r.id;
    preview.distance = static_cast<uint32_t>(r.distance);
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->map_centre_x = r.x;
        s->map_centre_y = r.y;
    }
    // Only when the address book asked for a place does the choice also go into its edited point;
    // the preview opens either way.
    if (g.caller == k_address_book) fill_address_book_point(r);
    gvm_hmi_preview_item_index() = static_cast<int16_t>(item);
    gvm_hmi_preview_item_count() = static_cast<int16_t>(g.count);
    leave_text_input();
    g.hint = 0;
    gvm_hmi_list_item_map_enter_from(k_self, g.param);
    return GVM_SCREEN_LIST_ITEM_PREVIEW;
}

// ---- the search --------------------------------------------------------------

void run_search() {
    gvm_hmi_show_busy();
    const uint32_t city = gvm_hmi_get_search_city();
    int32_t n = gvm_hmi_search_poi_by_name(g.query, 1, &city, 0, nullptr);
    n = gvm_hmi_add_station_results(GVM_KIND_METRO, g.query, n);
    n = gvm_hmi_add_station_results(GVM_KIND_BUS, g.query, n);
    // A failed POI search with no station pass after it lists nothing.
    g.count = std::clamp(n, 0, GVM_SEARCH_RESULTS);
    // Each search marks the first row, even when nothing was found; the row functions check the
    // count themselves.
    g.marked = 0;
    gvm_hmi_hide_busy();
}

// Callback of the text input for each change of its text: takes over the query, searches again or
// empties the list, and redraws. A null text counts as empty.
void text_changed(const char16_t* text) {
    std::fill(std::begin(g.query), std::end(g.query), u'\0');
    for (int i = 0; text && i < k_query_units - 1 && text[i]; ++i) g.query[i] = text[i];
    const int length = query_length();
    // Text over the limit is cut, put back into the input field and answered with a beep. With the
    // limit of eight, a ninth character is dropped and the results for the first eight stay, so no
    // new search is run.
    if (length > GVM_NAME_SEARCH_KEY_CHARS) {
        std::fill(g.query + GVM_NAME_SEARCH_KEY_CHARS, std::end(g.query), u'\0');
        gvm_hmi_put_input_text(g.query);
        gvm_hmi_play_beep();
        return;
    }
    // One character is too little to search for, so the list empties as soon as the query shrinks
    // below two.
    if (length < 2) {
        g.count = 0;
        g.marked = -1;
    } else {
        run_search();
    }
    // The count goes to the list before the focus is corrected, because the focus may sit on a row
    // that the new results no longer fill.
    gvm_hmi_list_set_count(&g.list, g.count);
    g.focus = static_cast<int16_t>(gvm_hmi_list_fix_focus(&g.list, g.focus));
    draw_now();
    gvm_hmi_text_input().explicit_edit = 0;
}

// ---- layout and text input ---------------------------------------------------

void keyboard_changed(int hidden, int method) {
    gvm_hmi_set_keyboard_button_images(buttons(), hidden, method, keyboard_first());
    const auto& L = list_layout();
    if (hidden == 0 && method == 0) {
        gvm_hmi_list_place(&g.list, L.list_x + edit_layout().list_pad_offset, L.list_y, L.narrow_list_width,
                           L.narrow_list_height, 0, gvm_hmi_list_entry_style());
        gvm_hmi_list_set_rows(&g.list, L.narrow_rows, 0);
    } else {
        gvm_hmi_list_place(&g.list, L.list_x, L.list_y, L.list_width, L.list_height, 0, gvm_hmi_list_default_style());
        gvm_hmi_list_set_rows(&g.list, hidden ? L.full_rows : L.short_rows, 0);
    }
}

// These two callbacks let the on-screen keyboard read and move the screen's own focus, so there is
// a single focus for all buttons.
void key_pressed(int slot) { g.focus = static_cast<int16_t>(slot); }
void focused_key(int* slot) {
    if (slot) *slot = g.focus;
}

// Sets up the input field and hooks in the callbacks. It needs the buttons laid out, since it
// passes their count and the first keyboard index.
void start_text_input() {
    const gvm_settings* s = gvm_hmi_get_settings();
    const uint32_t option = s ? s->keyboard_start_option : 0;
    g.desc.handwriting_wanted = 0;
    // A new opening shows the keyboard, drops the mark and decides about the hint, which needs
    // both the setting and start option 1. A return skips this, so the keyboard stays as it was
    // left.
    if (g.fresh == 1) {
        g.desc.input_method = 1;
        g.marked = -1;
        g.desc.keyboard_hidden = 0;
        g.hint = static_cast<int16_t>(s ? s->name_search_hint : 0);
        if (option != 1) g.hint = 0;
    } else {
        g.fresh = 1;
    }
    g.desc.input_method = static_cast<int16_t>(option & 0xFFFF);
    g.desc.edit_kind = 0;
    gvm_hmi_init_entry_field_spec(&g.desc, g.buttons.count, keyboard_first());
    gvm_hmi_begin_text_input(buttons(), &g.desc, text_changed, keyboard_changed, key_pressed, focused_key, draw_now,
                             gvm_hmi_screen_slot());
    // The kept query goes back into the field, and the list is then placed for the keyboard state,
    // which the set-up itself leaves undone here.
    gvm_hmi_put_input_text(g.query);
    keyboard_changed(g.desc.keyboard_hidden, g.desc.input_method);
}

void create_list() {
    const auto& L = list_layout();
    // Cleared before creation, so the row count, scroll position and geometry of an earlier list
    // do not carry over.
    g.list = {};
    gvm_hmi_list_create(&g.list, L.list_x, L.list_y, L.list_width, L.list_height, 0, L.list_rows);
    gvm_hmi_list_set_callbacks(&g.list, row_text, row_pressed, row_marked);
}

void reopen_data() {
    gvm_hmi_reopen_search_data(k_close_mask, gvm_hmi_get_search_city());
}

// ---- actions -----------------------------------------------------------------

bool quiet_caller() { return g.caller == k_trip_planning || g.caller == k_address_book; }

// Runs a button by index, for keys and pen alike, and returns the screen to show next; k_self
// means staying. An index outside the fixed and list buttons does nothing.
int32_t action(int index) {
    switch (index) {
        case k_back:
            if (!quiet_caller()) gvm_3d_request_transition(k_effect_back);
            leave_text_input();
            return gvm_hmi_goto_screen(k_self, g.caller);
        case k_map:
            if (!quiet_caller()) gvm_3d_request_transition(k_effect_map);
            leave_text_input();
            return gvm_hmi_return_to_map(k_self);
        case k_city:
            leave_text_input();
            g.hint = 0;
            gvm_hmi_city_choice_enter_from(k_self, 0);
            return k_city_choice;
        case k_menu:
            leave_text_input();
            gvm_hmi_search_menu_enter_from(k_self, 0);
            g.hint = 0;
            return k_search_menu;
        default:
            break;
    }
    // Row presses reach row_pressed() through the list control. A zero in last_pressed, as for an
    // empty row, keeps this screen.
    if (index >= k_list_first && index < keyboard_first()) {
        gvm_hmi_list_handle_button(&g.list, index);
        const int32_t next = static_cast<int32_t>(g.list.last_pressed);
        if (next != 0) return next;
    }
    return k_self;
}

bool pressable(int index) {
    if (index < 0 || index >= g.buttons.count) return false;
    const gvm_button& b = buttons()[index];
    return b.enabled != 0 && b.state != GVM_BUTTON_DISABLED;
}

// The order matters: the on-screen keyboard takes a key first, then list scrolling, and only what
// both refuse acts on the buttons.
int32_t key_input(int key) {
    if (gvm_hmi_keyboard_key(key)) return k_self;
    if (gvm_hmi_list_key_scroll(&g.list, &g.focus, key, &g.buttons)) return k_self;
    if (key == GVM_KEY_CONFIRM) {
        // Without a focus, confirm only shows one on button 1; a second press is needed to act.
        if (g.focus < 0) {
            g.focus = 1;
            gvm_hmi_focus_button(1, &g.buttons);
            return k_self;
        }
        if (!pressable(g.focus)) return k_self;
        // The index is copied, so the redraw after the action goes to the button that was pressed
        // even if g.focus has moved meanwhile.
        const int chosen = g.focus;
        gvm_hmi_press_button_redraw(chosen, &g.buttons);
        const int32_t next = action(chosen);
        if (next == k_self) gvm_hmi_focus_button(chosen, &g.buttons);
        return next;
    }
    if (key == GVM_KEY_BACK) return action(k_back);
    if (key >= 2 && key <= 9) {
        if (g.focus >= 0) {
            // A negative result means no button lies in that direction; the focus then stays where
            // it is.
            const int found = gvm_hmi_next_focus(g.focus, gvm_hmi_key_to_direction(key), &g.buttons);
            if (found >= 0) g.focus = static_cast<int16_t>(found);
        } else {
            g.focus = 1;
        }
        gvm_hmi_set_button_state(&g.buttons, g.focus, GVM_BUTTON_FOCUSED);
        return k_self;
    }
    if (key == 54) {
        gvm_hmi_text_input().typed_length = 0;
        return gvm_hmi_handle_common_key(k_self, 0, key, draw_now);
    }
    if (key == 10 || key == 14 || key == 56 || key == 57 || key == 58)
        return gvm_hmi_handle_common_key(k_self, 0, key, draw_now);
    return k_self;
}

int32_t pen_input(gvm_input_event* ev) {
    if (ev->type == GVM_INPUT_PEN_DOWN) {
        g.pen_down = static_cast<int16_t>(gvm_hmi_hit_test_buttons(&g.buttons, ev));
        if (g.pen_down >= 0) {
            g.focus = g.pen_down;
            gvm_hmi_press_button(g.pen_down, &g.buttons);
        }
        // Gets g.focus by address and may change it, so the pen-up compares against the focus as
        // it stands then.
        gvm_hmi_list_track_scrollbar(&g.focus, ev, &g.buttons, &g.list, draw_now);
        return k_self;
    }
    if (ev->type == GVM_INPUT_PEN_UP) {
        if (g.pen_down < 0) return k_self;
        g.pen_down = static_cast<int16_t>(gvm_hmi_hit_test_buttons(&g.buttons, ev));
        // A button acts only when the pen is lifted on the one that has the focus. Sliding off
        // cancels the press and redraws the button as merely focused.
        if (g.pen_down != g.focus) {
            if (g.focus >= 0) gvm_hmi_focus_button(g.focus, &g.buttons);
            return k_self;
        }
        const int chosen = g.focus;
        const int32_t next = action(chosen);
        if (next == k_self) gvm_hmi_focus_button(chosen, &g.buttons);
        return next;
    }
    return k_self;
}

}  // namespace

// ---- the screen record -------------------------------------------------------

int gvm_hmi_name_search_layout() {
    // Places the buttons in index order and returns their number. The list must exist before its
    // buttons can be numbered, so it is created here if it has no geometry yet.
    gvm_hmi_clear_buttons();
    const auto& L = list_layout();
    const auto& X = extra_layout();
    gvm_hmi_place_skin_button(&buttons()[k_back], L.back_x, L.back_y, GVM_SKIN_NAME_SEARCH_BACK);
    gvm_hmi_place_skin_button(&buttons()[k_map], L.map_x, L.map_y, GVM_SKIN_NAME_SEARCH_MAP);
    gvm_hmi_place_skin_button(&buttons()[k_city], L.scope_x, L.scope_y, GVM_SKIN_SEARCH_CITY_BUTTON);
    gvm_hmi_place_skin_button(&buttons()[k_menu], X.menu_x, X.menu_y, GVM_SKIN_SEARCH_MENU_BUTTON);
    if (!g.list.geometry) create_list();
    const int k = gvm_hmi_list_layout(&g.list, k_list_first);
    const auto& E = edit_layout();
    const int width = E.edit_width + GVM_NAME_SEARCH_KEYBOARD_EXTRA;
    // Centres the widened edit field: a width of 400 on an 800 pixel display starts at 200.
    const int left = (gvm_hmi_layout_set().DisplayLayout.width - width) / 2;
    const int end = gvm_hmi_layout_keyboard_buttons(buttons(), k, left, E.edit_y, width, E.edit_height);
    g.buttons = {static_cast<int16_t>(end), buttons()};
    return end;
}

// Starts with an empty query and no results. List, layout and text input are set up in this order
// because each uses what the one before it has set.
void gvm_hmi_name_search_enter() {
    std::fill(std::begin(g.query), std::end(g.query), u'\0');
    create_list();
    gvm_hmi_name_search_layout();
    start_text_input();
    reopen_data();
    g.count = 0;
    gvm_hmi_list_set_count(&g.list, 0);
}

void gvm_hmi_name_search_enter_from(int32_t caller, int32_t param) {
    gvm_settings* s = gvm_hmi_get_settings();
    // Only a new opening moves the search city to the car's; with fresh at 0 the city chosen
    // earlier stands. A code of -1 leaves it unchanged too.
    if (g.fresh == 1 && s && s->search_city_follows_car != 0) {
        // The car's city is looked up as this screen's.
        const int32_t previous = gvm_hmi_get_current_screen();
        gvm_hmi_set_current_screen(k_self);
        const int32_t code = gvm_hmi_current_city_code();
        gvm_hmi_set_current_screen(previous);
        if (code != -1) s->search_city = static_cast<uint32_t>(code);
    }
    // Told after the lookup's switches, so that the opening keeps it.
    gvm_hmi_trace_opened(k_self, caller, param);
    g.focus = 0;
    if (g.return_focus == 1) {
        g.focus = k_city;
        g.return_focus = 0;
    }
    g.caller = caller;
    g.param = param;
    g.pen_down = -1;
    gvm_hmi_name_search_enter();
}

// Brings the screen back with its kept state after another screen was open, reopening the data
// that leaving had closed.
void gvm_hmi_name_search_resume(int32_t from) {
    g.hint = 0;
    // Back from a screen opened without this one before it (a test's open).
    if (!g.list.geometry) {
        gvm_hmi_name_search_enter();
        g.hint = 0;  // coming back never shows the hint
        return;
    }
    // keyboard_changed() may have left a different row count, so the full one is restored before
    // the layout numbers the buttons.
    gvm_hmi_list_set_rows(&g.list, list_layout().list_rows, 0);
    gvm_hmi_name_search_layout();
    // Must precede start_text_input(), which would otherwise treat this as a new opening and reset
    // the mark and the keyboard.
    g.fresh = 0;
    gvm_hmi_end_text_input();
    start_text_input();
    reopen_data();
    gvm_hmi_set_full_redraw(1);
    // After the city choice or the search menu the old query is dropped; from any other screen the
    // query and its result count are put back.
    if (from == k_city_choice || from == k_search_menu) {
        std::fill(std::begin(g.query), std::end(g.query), u'\0');
        gvm_hmi_set_input_text(g.query);
    } else {
        gvm_hmi_put_input_text(g.query);
        gvm_hmi_list_set_count(&g.list, g.count);
    }
}

void gvm_hmi_name_search_draw(const gvm_screen*) {
    // After a reset there are no buttons yet, so drawing lays them out first.
    if (!g.buttons.first) gvm_hmi_name_search_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.buttons, g.focus, slot);
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_NAME_SEARCH_TITLE_BAR).handle, slot);
    gvm_hmi_update_candidate_arrows();
    gvm_hmi_list_draw(&g.list);
    gvm_hmi_draw_buttons(&g.buttons);
    // Row texts come after the buttons, so the button images do not cover them.
    gvm_hmi_list_draw_texts(&g.list);

    const auto& L = list_layout();
    const gvm_button& city = buttons()[k_city];
    const gvm_rect city_box{city.left, city.top, city.right, city.bottom};
    // A city name wider than its button is shortened to fit it.
    char16_t city_label[64] = {};
    const char16_t* label = gvm_hmi_get_search_city_label();
    for (size_t i = 0; label && i + 1 < std::size(city_label) && label[i]; ++i) city_label[i] = label[i];
    gvm_hmi_ellipsize_text(city_label, city.right - city.left + 1, L.label_size);
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &city_box, city_label, L.label_colour, -1,
                              L.label_size, slot);

    const auto& X = extra_layout();
    const gvm_skin_image title = gvm_hmi_skin_image(GVM_SKIN_NAME_SEARCH_TITLE);
    const int bar = gvm_hmi_layout_set().TitleBarLayout.bar_height;
    gvm_hmi_draw_bitmap((gvm_hmi_layout_set().DisplayLayout.width - title.width) / 2, (bar - title.height) / 2,
                        title.width, title.height, title.handle, k_transparent, slot, k_from_pack);
    // Box edges are inclusive, hence the -1: x 100 and width 200 end at 299.
    const gvm_rect query_box{X.query_x, X.query_y, X.query_x + X.query_width - 1, X.query_y + X.query_height - 1};
    // Conversion to traditional characters changes only this copy; g.query keeps the text that is
    // searched.
    char16_t shown[k_query_units] = {};
    std::copy(std::begin(g.query), std::end(g.query), shown);
    shown[k_query_units - 1] = 0;
    if (gvm_hmi_config().traditional_input == 1) gvm_hmi_to_traditional(shown);
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &query_box, shown, X.query_colour, -1,
                              L.label_size, slot);

    gvm_hmi_hide_input_windows();
    gvm_hmi_draw_text_input();
    if (g.hint == 1) {
        // The hint shows once over this screen; coming back resumes it.
        g.hint = 0;
        gvm_hmi_toggle_setting_enter_from(g.caller, g.param);
        gvm_hmi_set_current_screen(GVM_SCREEN_NAME_SEARCH_HINT);
        gvm_hmi_redraw_screen();
        return;
    }
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_show_input_windows();
}

int32_t gvm_hmi_name_search_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    if (ev->type != GVM_INPUT_KEY) return pen_input(ev);
    const int32_t next = key_input(ev->key);
    // Actions have already ended the text input through leave_text_input(), but a common key's
    // result comes straight from key_input(), so it is ended here when such a key leads away.
    if (next != k_self && next != k_city_choice) gvm_hmi_end_text_input();
    return next;
}

int32_t gvm_hmi_name_search_action(int index) { return action(index); }
gvm_list* gvm_hmi_name_search_list() { return &g.list; }

// ---- what the other screens read and set --------------------------------------

void gvm_hmi_get_name_search_return(int32_t* record) {
    if (!record) return;
    record[0] = g.caller;
    record[1] = g.param;
}

uint16_t& gvm_hmi_name_search_return_focus() { return g.return_focus; }
// Set to 0 before an opening, it skips the lookup of the car's city and keeps the keyboard state,
// for that one opening.
int16_t& gvm_hmi_name_search_fresh() { return g.fresh; }
char16_t* gvm_hmi_name_search_keys() { return g_keys; }
uint16_t& gvm_hmi_pick_search_flag() { return g_pick_search; }

// A snapshot by value; later changes of the screen do not show in it.
gvm_name_search_view gvm_hmi_name_search_view() {
    gvm_name_search_view v{};
    std::copy(std::begin(g.query), std::end(g.query), v.query);
    v.focus = g.focus;
    v.marked = g.marked;
    v.count = g.count;
    v.caller = g.caller;
    v.param = g.param;
    v.hint = g.hint;
    v.first_visible = g.list.first_visible;
    v.rows = g.list.visible_rows;
    return v;
}

// Restores the member defaults, such as marked -1 and fresh 1. List geometry and buttons become
// null, which makes the next resume or draw build them again.
void gvm_hmi_reset_name_search() {
    g = {};
    std::fill(std::begin(g_keys), std::end(g_keys), u'\0');
    g_pick_search = 0;
}
