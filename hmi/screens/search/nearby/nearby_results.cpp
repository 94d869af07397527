// The nearby result list 776655: the POIs of one category around the
// nearby search centre, nearest first, each with its distance and district
// ("name(约1.9km)_district"), or first the kinds present around the centre
// and then the POIs of the kind pressed.  Typed text filters the rows; a
// POI row opens the search-result preview 660400 on the result array.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/map/previews/previews.h"
#include "hmi/screens/search/nearby/nearby.h"
#include "hmi/screens/search/nearby/nearby_images.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/input/keyboard.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"

namespace {

constexpr int32_t k_self = GVM_SCREEN_NEARBY_RESULTS;
constexpr int32_t k_city_choice = GVM_SCREEN_CITY_CHOICE;
constexpr int32_t k_name_search = GVM_SCREEN_NAME_SEARCH;
constexpr int32_t k_result_preview = 660400;
// Here back is 0 and the map is 1, the reverse of the nearby menu. The spare slot keeps index 2
// occupied so that the list begins at 3; the keyboard buttons come after the list.
constexpr int k_back = 0, k_map = 1, k_spare = 2, k_list_first = 3;
constexpr int k_effect_map = 3, k_effect_sub_screen = 6;
constexpr int k_preview_name_units = 20;  // the first 40 bytes of the name

struct list_state {
    int32_t caller = 0;
    int32_t param = 0;
    // The POI last opened in the preview, selected again when the screen resumes.
    int32_t chosen_item = -1;
    // The row of the kind list last pressed, selected again on the way back from its POIs.
    int32_t chosen_kind_row = -1;
    // A one-time request to scroll to the selected row, honoured by the next text change once the
    // new row count is known.
    uint8_t scroll_pending = 0;
    // Once this is 1, starting the text entry keeps the keyboard state found in desc instead of
    // setting the defaults.
    int32_t resumed = 0;
    gvm_list list{};
    gvm_button_list buttons{0, nullptr};
    int16_t focus = 1;
    int32_t pen_down = -1;
    gvm_input_field_desc desc{};
};
list_state g{};

const auto& list_layout() { return gvm_hmi_layout_set().SearchListLayout_776655; }
const auto& edit_layout() { return gvm_hmi_layout_set().SearchEditLayout; }

gvm_button* buttons() { return gvm_hmi_button(0); }
// Two button slots lie between the list rows and the keyboard. With six rows from button 3 the
// keyboard starts at 3 + 6 + 2 = 11.
int keyboard_first() { return g.list.first_button + g.list.rows_per_page + 2; }
void draw_now() { gvm_hmi_nearby_results_draw(nullptr); }

bool kind_list_mode() { return gvm_hmi_nearby_request().kind_list == 1; }
// The screen has three situations: a plain category, the list of kinds (level 1) and the POIs of
// one kind (level 0 in kind-list mode). The level alone does not tell them apart, so the mode is
// tested too.
bool at_kind_level() { return kind_list_mode() && gvm_hmi_nearby_kind_level() == 1; }
// This refers into the shared results, so assigning to it changes the selection there.
int16_t& selected() { return gvm_hmi_nearby_results().selected; }

void close_data() { gvm_hmi_close_search_data(GVM_SEARCH_DATA_POINTS); }
void open_data() { gvm_hmi_reopen_search_data(GVM_SEARCH_DATA_POINTS, gvm_hmi_get_search_city()); }
// Used on the ways out of the screen; the resume step starts the text entry and opens the data
// again.
void leave() {
    gvm_hmi_end_text_input();
    close_data();
}

// Clears the records only; the result count and the selected row keep their values.
void zero_results() {
    gvm_srch_result* records = gvm_hmi_nearby_result_array();
    std::fill(records, records + GVM_NEARBY_RESULTS, gvm_srch_result{});
}

// Back to the POIs of the current kind with an empty filter: setting the
// field text runs the first search.
void reset_to_pois() {
    // The level must change before the field text is set, because the text callback looks at it to
    // decide between filtering kinds and searching POIs.
    gvm_hmi_nearby_kind_level() = 0;
    std::fill(gvm_hmi_nearby_poi_filter(), gvm_hmi_nearby_poi_filter() + GVM_NEARBY_FILTER_UNITS, u'\0');
    zero_results();
    gvm_hmi_set_input_text(gvm_hmi_nearby_poi_filter());
}

// ---- rows --------------------------------------------------------------------

int32_t results_count() { return std::clamp(gvm_hmi_nearby_results().count, 0, GVM_NEARBY_RESULTS); }

// A row number counts only the kinds that passed the filter, so it is first turned into an entry
// of the district filter and then looked up in the kind table. Callers must expect null.
const gvm_nearby_kind* kind_of_row(int32_t row) {
    return gvm_hmi_nearby_kind_entry(gvm_hmi_district_filter_entry(row), gvm_hmi_nearby_kind_count());
}

// The size arrives in bytes, so 80 bytes allow 40 units including the terminator. The text is left
// in the buffer, and the return value is null even on success.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    if (!buffer || bytes < 2) return nullptr;
    const int32_t units = bytes / static_cast<int32_t>(sizeof(char16_t));
    buffer[0] = 0;
    if (at_kind_level()) {
        if (const gvm_nearby_kind* k = kind_of_row(item)) {
            int32_t n = 0;
            // Three limits apply: room for the terminator in the buffer, the size of the name
            // array, which may be full without a terminator, and the end of a shorter name.
            for (; n + 1 < units && n < static_cast<int32_t>(std::size(k->name)) && k->name[n]; ++n)
                buffer[n] = k->name[n];
            buffer[n] = 0;
        }
        return nullptr;
    }
    gvm_hmi_nearby_row_text(item, buffer, units);
    return nullptr;
}

int32_t row_marked(int32_t item) { return item == selected() ? 1 : 0; }

// Returns 0 when there is nothing to open, which the action function takes as staying on the list.
int32_t open_preview(int32_t item) {
    const gvm_nearby_results& r = gvm_hmi_nearby_results();
    if (!r.records || item < 0 || item >= results_count()) return 0;
    g.chosen_item = item;
    selected() = static_cast<int16_t>(item);
    const gvm_srch_result& chosen = r.records[item];
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        // The stored map centre moves to the chosen POI, so a later nearby search with the map not
        // following the car starts from there.
        s->map_centre_x = chosen.x;
        s->map_centre_y = chosen.y;
    }
    gvm_map_preview_point& p = gvm_hmi_map_preview_point();
    p.x = chosen.x;
    p.y = chosen.y;
    std::fill(std::begin(p.name), std::end(p.name), u'\0');
    // The name was cleared beforehand, and the last of the twenty units is overwritten with the
    // terminator afterwards, so at most 19 characters are kept.
    for (int i = 0; i < k_preview_name_units && chosen.name[i]; ++i) p.name[i] = chosen.name[i];
    p.name[k_preview_name_units - 1] = 0;
    // Everything needed from the chosen record has been copied by now, so the search data can be
    // closed. This is done here because the pen path does no clean-up after an action.
    close_data();
    gvm_hmi_end_text_input();
    gvm_hmi_result_map_enter_from(k_self, 0);
    return k_result_preview;
}

// The list calls this for a pressed row and the action function reads the result from
// last_pressed. A POI leads to the preview, while a kind stays on this screen and replaces the
// rows by its POIs.
int32_t row_pressed(int32_t item) {
    if (!at_kind_level()) return open_preview(item);
    const gvm_nearby_kind* k = kind_of_row(item);
    if (!k) return 0;
    // The kind has to be stored before the reset at the end, which already starts the search for
    // it.
    gvm_hmi_nearby_current_kind() = k->code;
    g.chosen_kind_row = item;
    g.focus = 0;
    selected() = -1;
    reset_to_pois();
    return 0;
}

// ---- text entry ----------------------------------------------------------------

void text_changed(const char16_t* text) {
    if (at_kind_level()) {
        char16_t* filter = gvm_hmi_nearby_kind_filter();
        // Clearing the whole filter first and copying one unit less than its size leaves it
        // terminated however long the text is. A null text gives an empty filter.
        std::fill(filter, filter + GVM_NEARBY_FILTER_UNITS, u'\0');
        for (int i = 0; text && i < GVM_NEARBY_FILTER_UNITS - 1 && text[i]; ++i) filter[i] = text[i];
        // The kinds borrow the district filter: their table is handed over as if it were its name
        // table. The cast depends on the record layout of the kinds, so a change to that record
        // must be checked against the filter.
        gvm_hmi_set_district_names(reinterpret_cast<const char16_t*>(gvm_hmi_nearby_kinds()),
                                   static_cast<uint32_t>(std::max(gvm_hmi_nearby_kind_count(), 0)));
        // Matching uses an upper-case copy of the typed text, and the number of matches becomes
        // the row count.
        gvm_hmi_list_set_count(&g.list, gvm_hmi_filter_districts(gvm_hmi_upper_copy(filter)));
    } else {
        gvm_hmi_nearby_poi_search(text);
    }
    // The row count may have shrunk, so a focus on a row that has gone is corrected before
    // drawing.
    g.focus = static_cast<int16_t>(gvm_hmi_list_fix_focus(&g.list, g.focus));
    // Scrolling waits until this point because it needs the rows of the new filter. The flag is
    // cleared first, so later typing does not jump back to the selected row.
    if (g.scroll_pending == 1) {
        g.scroll_pending = 0;
        if (selected() >= 0) gvm_hmi_list_scroll_to_item(&g.list, selected());
    }
    draw_now();
    gvm_hmi_text_input().explicit_edit = 0;
}

void keyboard_changed(int hidden, int method) {
    gvm_hmi_set_keyboard_button_images(buttons(), hidden, method, keyboard_first());
    const auto& L = list_layout();
    // Only a visible keyboard with method 0 needs the narrow list beside it. In the other cases
    // the list has its full width, with the full number of rows when the keyboard is hidden and
    // the short number when it is shown.
    if (hidden == 0 && method == 0) {
        gvm_hmi_list_place(&g.list, L.list_x + edit_layout().list_pad_offset, L.list_y, L.narrow_list_width,
                           L.narrow_list_height, 0, gvm_hmi_list_entry_style());
        gvm_hmi_list_set_rows(&g.list, L.narrow_rows, 0);
    } else {
        gvm_hmi_list_place(&g.list, L.list_x, L.list_y, L.list_width, L.list_height, 0, gvm_hmi_list_default_style());
        gvm_hmi_list_set_rows(&g.list, hidden ? L.full_rows : L.short_rows, 0);
    }
}

void key_pressed(int slot) { g.focus = static_cast<int16_t>(slot); }
void focused_key(int* slot) {
    if (slot) *slot = g.focus;
}

void start_text_input() {
    const int method = gvm_hmi_config().text_input_variant;
    // Variants 1 and 3 ask for handwriting, the others do not.
    g.desc.handwriting_wanted = method == 1 || method == 3 ? 1 : 0;
    // Before the first resume the entry starts with method 1 and a hidden keyboard. After it, the
    // values already in desc stand.
    if (g.resumed == 0) {
        g.desc.input_method = 1;
        g.desc.keyboard_hidden = 1;
    }
    g.desc.edit_kind = 0;
    gvm_hmi_init_entry_field_spec(&g.desc, g.buttons.count, keyboard_first());
    gvm_hmi_begin_text_input(buttons(), &g.desc, text_changed, keyboard_changed, key_pressed, focused_key, draw_now,
                             gvm_hmi_screen_slot());
    // The callback is run once by hand so that the list size and the keyboard images match the
    // starting state.
    keyboard_changed(g.desc.keyboard_hidden, g.desc.input_method);
}

// Emptying the list first drops its old row count and scroll position, so this is for a fresh
// start; a resume keeps the existing list.
void create_list() {
    const auto& L = list_layout();
    g.list = {};
    gvm_hmi_list_create(&g.list, L.list_x, L.list_y, L.list_width, L.list_height, 0, L.list_rows);
    gvm_hmi_list_set_callbacks(&g.list, row_text, row_pressed, row_marked);
}

// ---- actions -------------------------------------------------------------------

int32_t back_to_kinds() {
    // The level comes first again: setting the field text below must filter the kinds and not
    // search POIs. The kind filter has a buffer of its own, so the text typed before the kind was
    // opened is still there.
    gvm_hmi_nearby_kind_level() = 1;
    g.focus = 0;
    selected() = static_cast<int16_t>(g.chosen_kind_row);
    gvm_hmi_text_input().explicit_edit = 1;
    g.scroll_pending = 1;
    gvm_hmi_set_input_text(gvm_hmi_nearby_kind_filter());
    if (selected() >= 0) gvm_hmi_list_scroll_to_item(&g.list, selected());
    return k_self;
}

int32_t action(int index) {
    // The range covers the rows and the two slots after them. The list runs the row callback, and
    // a result other than 0 is the next screen; with 0 the switch falls through to staying here.
    if (index >= k_list_first && index < keyboard_first()) {
        gvm_hmi_list_handle_button(&g.list, index);
        const auto next = static_cast<int32_t>(g.list.last_pressed);
        if (next != 0) return next;
    }
    switch (index) {
        case k_back:
            // From the POIs of one kind, back leads up to the kinds and the screen stays open.
            // Text entry and search data must therefore remain, so this returns before the
            // clean-up.
            if (kind_list_mode() && gvm_hmi_nearby_kind_level() == 0) return back_to_kinds();
            gvm_3d_request_transition(k_effect_sub_screen);
            leave();
            return gvm_hmi_goto_screen(k_self, g.caller);
        case k_map:
            if (!(kind_list_mode() && gvm_hmi_nearby_kind_level() == 0)) gvm_3d_request_transition(k_effect_map);
            leave();
            return gvm_hmi_return_to_map(k_self);
        default:
            return k_self;
    }
}

// Key focus can rest on a button that must not act, so confirm checks both the enabled flag and
// the state.
bool pressable(int index) {
    if (index < 0 || index >= g.buttons.count) return false;
    const gvm_button& b = buttons()[index];
    return b.enabled != 0 && b.state != GVM_BUTTON_DISABLED;
}

int32_t key_input(int key) {
    // The order matters: the keyboard is offered the key first, then the list for scrolling, and
    // only keys neither of them takes reach the buttons.
    if (gvm_hmi_keyboard_key(key)) return k_self;
    if (gvm_hmi_list_key_scroll(&g.list, &g.focus, key, &g.buttons)) return k_self;
    if (key == GVM_KEY_CONFIRM) {
        // Without a focus the first confirm merely puts it on the map button and triggers nothing.
        if (g.focus < 0) {
            g.focus = k_map;
            gvm_hmi_focus_button(k_map, &g.buttons);
            return k_self;
        }
        if (!pressable(g.focus)) return k_self;
        // The index is kept because the action can move the focus; opening a kind, for instance,
        // sets it to 0.
        const int chosen = g.focus;
        gvm_hmi_press_button_redraw(chosen, &g.buttons);
        const int32_t next = action(chosen);
        if (next == k_self) gvm_hmi_focus_button(chosen, &g.buttons);
        return next;
    }
    if (key == GVM_KEY_BACK) return action(k_back);
    if (key >= 2 && key <= 9) {
        int next = k_map;
        // With no focus yet, a direction key starts at the map button. If there is no neighbour
        // that way, the negative result leaves the focus where it was.
        if (g.focus >= 0) next = gvm_hmi_next_focus(g.focus, gvm_hmi_key_to_direction(key), &g.buttons);
        if (next >= 0) g.focus = static_cast<int16_t>(next);
        gvm_hmi_set_button_state(&g.buttons, g.focus, GVM_BUTTON_FOCUSED);
        return k_self;
    }
    if (key == 10 || key == 14 || (key >= 54 && key <= 58)) return gvm_hmi_handle_common_key(k_self, 0, key, draw_now);
    return k_self;
}

int32_t pen_input(gvm_input_event* ev) {
    if (ev->type == GVM_INPUT_PEN_DOWN) {
        g.pen_down = gvm_hmi_hit_test_buttons(&g.buttons, ev);
        if (g.pen_down >= 0) {
            g.focus = static_cast<int16_t>(g.pen_down);
            gvm_hmi_press_button(g.pen_down, &g.buttons);
        }
        // The scrollbar is tracked after the button press has been recorded, and it gets the focus
        // by pointer, so it may change it.
        gvm_hmi_list_track_scrollbar(&g.focus, ev, &g.buttons, &g.list, draw_now);
        return k_self;
    }
    if (ev->type == GVM_INPUT_PEN_UP) {
        if (g.pen_down < 0) return k_self;
        const int hit = gvm_hmi_hit_test_buttons(&g.buttons, ev);
        // A press counts only if the pen is lifted on the button that has the focus. Lifting it
        // elsewhere cancels the press and gives that button its focused look back.
        if (hit != g.focus) {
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

// ---- rows as the list and the tests read them -------------------------------------

void gvm_hmi_nearby_distance_text(int32_t metres, char16_t* out, int32_t capacity) {
    if (!out || capacity < 1) return;
    metres = std::max(metres, 0);
    // Below a kilometre the metres are shown as they are, so 999 gives (约999m). A negative
    // distance has already become 0.
    if (metres < 1000) {
        gvm_hmi_swprintf(out, static_cast<size_t>(capacity), u"(%s%dm)", u"约", metres);
        return;
    }
    const double k = metres * 0.001;
    const int whole = static_cast<int>(k);
    // Tenths are cut off, not rounded: 1999 m gives 1.999, then 19 % 10 = 9 and the text (约1.9km).
    // For 12345 m it is 123 % 10 = 3, shown as 12.3.
    const int tenths = static_cast<int>(k * 10) % 10;
    gvm_hmi_swprintf(out, static_cast<size_t>(capacity), u"(%s%d.%dkm)", u"约", whole, tenths);
}

const char16_t* gvm_hmi_nearby_row_text(int32_t i, char16_t* buffer, int32_t capacity) {
    if (!buffer || capacity < 1) return buffer;
    buffer[0] = 0;
    const gvm_nearby_results& r = gvm_hmi_nearby_results();
    if (!r.records || i < 0 || i >= results_count()) return buffer;
    const gvm_srch_result& rec = r.records[i];
    char16_t distance[24] = {};
    // The distance is built before the name is copied because its length decides how much room the
    // name gets.
    gvm_hmi_nearby_distance_text(rec.distance, distance, static_cast<int32_t>(std::size(distance)));
    const auto dlen = static_cast<int32_t>(gvm_hmi_wcslen(distance));
    // The name gives way to the distance when the row is short.
    const int32_t name_room = std::max(0, capacity - 1 - dlen);
    int32_t n = 0;
    // With a capacity of 20 and the eight units of (约1.9km), the name gets 20 - 1 - 8 = 11 units.
    // The array size is a limit too, since a full name may lack its terminator.
    for (; n < name_room && n < static_cast<int32_t>(std::size(rec.name)) && rec.name[n]; ++n) buffer[n] = rec.name[n];
    // The capacity is tested again here for a buffer too short even for the distance, which is
    // then cut.
    for (int32_t j = 0; j < dlen && n + 1 < capacity; ++j) buffer[n++] = distance[j];
    buffer[n] = 0;
    return gvm_hmi_append_district_at_point(rec.x, rec.y, buffer, capacity);
}

void gvm_hmi_nearby_list_set_count(int32_t n) { gvm_hmi_list_set_count(&g.list, std::max(n, 0)); }

void gvm_hmi_nearby_list_set_field_text(const char16_t* text) {
    // Without a running text entry the change step runs here.
    if (gvm_hmi_text_input().field_desc)
        gvm_hmi_set_input_text(text);
    else
        text_changed(text);
}

// ---- the screen record -----------------------------------------------------------

int gvm_hmi_nearby_results_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = list_layout();
    gvm_hmi_place_skin_button(&buttons()[k_back], L.back_x, L.back_y, GVM_SKIN_NEARBY_BACK);
    gvm_hmi_place_skin_button(&buttons()[k_map], L.map_x, L.map_y, GVM_SKIN_NEARBY_MAP);
    // The spare slot: its rectangle only, never enabled.
    const gvm_skin_image spare = gvm_hmi_skin_image(GVM_SKIN_NEARBY_SPARE);
    // The edges are inclusive, so an image 80 wide at x 10 ends at 89.
    gvm_button& b = buttons()[k_spare];
    b.left = L.scope_x;
    b.top = L.scope_y;
    b.right = static_cast<int16_t>(L.scope_x + spare.width - 1);
    b.bottom = static_cast<int16_t>(L.scope_y + spare.height - 1);
    b.enabled = 0;
    // An existing list is kept, which lets a resume return to it; entering creates a new one
    // before it comes here.
    if (!g.list.geometry) create_list();
    // Button indices are handed on in a chain: the list returns the first index after its own
    // buttons, the keyboard starts there, and its end is the total count.
    const int k = gvm_hmi_list_layout(&g.list, k_list_first);
    const auto& E = edit_layout();
    const int end = gvm_hmi_layout_keyboard_buttons(buttons(), k, E.edit_x, E.edit_y, E.edit_width, E.edit_height);
    g.buttons = {static_cast<int16_t>(end), buttons()};
    return end;
}

void gvm_hmi_nearby_results_enter() {
    selected() = -1;
    g.focus = 0;
    gvm_hmi_set_full_redraw(1);
    // The order is fixed by what each step uses: the layout needs the list, the text entry needs
    // the button count from the layout, and the first search needs both the open data and a
    // running text entry.
    create_list();
    gvm_hmi_nearby_results_layout();
    open_data();
    start_text_input();
    if (kind_list_mode()) {
        gvm_hmi_build_nearby_kind_list();
        return;
    }
    // The request's category becomes the current kind before the reset, which searches at once.
    gvm_hmi_nearby_current_kind() = static_cast<uint32_t>(gvm_hmi_nearby_request().category);
    reset_to_pois();
}

void gvm_hmi_nearby_results_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.focus = 0;
    g.caller = caller;
    g.param = param;
    g.pen_down = -1;
    gvm_hmi_nearby_results_enter();
    gvm_hmi_show_edit_window();
}

void gvm_hmi_nearby_results_resume(int32_t) {
    if (!g.list.geometry) {
        // Back from a screen opened without this one before it (a test's open).
        gvm_hmi_nearby_results_enter();
        return;
    }
    gvm_hmi_set_full_redraw(1);
    // The row count is set back before the layout, because the number of list buttons determines
    // where the keyboard buttons begin.
    gvm_hmi_list_set_rows(&g.list, list_layout().list_rows, 0);
    gvm_hmi_nearby_results_layout();
    // Set before the text entry starts, so that the user's input method and keyboard state are
    // carried over.
    g.resumed = 1;
    gvm_hmi_end_text_input();
    start_text_input();
    open_data();
    zero_results();
    // The selection and the scroll request are in place before the field text is set, since the
    // resulting text change uses both.
    selected() = static_cast<int16_t>(g.chosen_item);
    g.scroll_pending = 1;
    gvm_hmi_text_input().explicit_edit = 1;
    // Setting the stored filter again rebuilds the rows: at the kind level it filters the kinds,
    // otherwise it repeats the POI search into the records just cleared.
    gvm_hmi_set_input_text(at_kind_level() ? gvm_hmi_nearby_kind_filter() : gvm_hmi_nearby_poi_filter());
    if (selected() >= 0) gvm_hmi_list_scroll_to_item(&g.list, selected());
    gvm_hmi_show_edit_window();
}

void gvm_hmi_nearby_results_draw(const gvm_screen*) {
    if (!g.buttons.first) gvm_hmi_nearby_results_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.buttons, g.focus, slot);
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_NEARBY_RESULTS_TITLE).handle, slot);
    gvm_hmi_update_candidate_arrows();
    gvm_hmi_list_draw(&g.list);
    gvm_hmi_draw_buttons(&g.buttons);
    // Row texts come after the buttons so that they lie on top of the row faces.
    gvm_hmi_list_draw_texts(&g.list);
    // The input windows stay hidden while the entry text is drawn and the frame presented; each
    // hide needs the matching show at the end.
    gvm_hmi_hide_input_windows();
    gvm_hmi_draw_text_input();
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_show_input_windows();
}

int32_t gvm_hmi_nearby_results_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    if (ev->type != GVM_INPUT_KEY) return pen_input(ev);
    const int32_t next = key_input(ev->key);
    // A common key can lead away without passing through an action that cleans up, so leaving is
    // handled here for every key. The city choice and the name search are exceptions and keep the
    // text entry and data open.
    if (next != k_self && next != k_city_choice && next != k_name_search) leave();
    return next;
}

int32_t gvm_hmi_nearby_results_action(int index) { return action(index); }
gvm_list* gvm_hmi_nearby_results_list() { return &g.list; }

gvm_nearby_list_view gvm_hmi_nearby_list_view() {
    return {g.caller,
            g.param,
            g.focus,
            selected(),
            gvm_hmi_nearby_kind_level(),
            gvm_hmi_nearby_current_kind(),
            g.chosen_item,
            g.chosen_kind_row,
            g.list.item_count,
            g.list.first_visible};
}

// With the list geometry gone, a later resume goes through the full entry instead of restoring
// rows.
void gvm_hmi_reset_nearby_results() {
    g = {};
    gvm_hmi_reset_nearby_searches();
}

// ---- the hardware-key shortcut ------------------------------------------------------

int gvm_hmi_open_nearby_shortcut(int32_t code, gvm_input_event*) {
    const int32_t cur = gvm_hmi_get_current_screen();
    const gvm_settings* s = gvm_hmi_get_settings();
    // A result of -1 means the shortcut did nothing. It works from map screens only and not in the
    // 3D view; the ids below are refused as well, among them the result preview this list opens.
    if ((s && gvm_settings_view_mode(*s) == GVM_VIEW_MODE_3D) || !gvm_hmi_is_map_screen()) return -1;
    for (int32_t id : {660400, 660500, 660700, 660800, 661200, 661300, 661400, 661500, 870000})
        if (cur == id) return -1;
    if (cur == GVM_SCREEN_NAME_SEARCH) gvm_hmi_close_search_data(GVM_SEARCH_DATA_POI | GVM_SEARCH_DATA_POINTS);
    gvm_hmi_end_text_input();
    gvm_nearby_request& nb = gvm_hmi_nearby_request();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // The centre follows the same rule as in the nearby menu: the car while the map follows it,
    // otherwise the stored map centre, otherwise the last centre used.
    if (gvm_hmi_map_follows_car() && nav)
        nb.centre = {nav->car.x, nav->car.y};
    else if (s)
        nb.centre = {s->map_centre_x, s->map_centre_y};
    nb.category = code;
    // The flags may still be set from an earlier choice in the menu; both are cleared so that the
    // list opens directly on the POIs of the given category.
    nb.kind_list = 0;
    nb.toilet = 0;
    // The caller decides where back leads: to the track map if the key was pressed there,
    // otherwise to the main map.
    gvm_hmi_nearby_results_enter_from(cur == GVM_SCREEN_TRACK_MAP ? GVM_SCREEN_TRACK_MAP : GVM_SCREEN_MAIN_MAP, 0);
    // The result here is a status and not a screen id, so the current screen has to be set
    // explicitly.
    gvm_hmi_set_current_screen(k_self);
    return 0;
}
