// The city choice 770121: the districts level by level (the provinces,
// a province's cities, a city's districts), a typed text searching every
// level at once; a district without sub-districts, or the one whose
// districts are listed, becomes the search city, and the screen that
// opened the choice is entered afresh with it.
#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/search/district_search.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_images.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/search/text_list_screen.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"

namespace {

// Walks down a tree of districts and stores the code of the one chosen. The list at level n holds
// the children of stack[n - 1]. Entering rebuilds that path from the stored search city; pressing
// a row either goes one level deeper or ends in take, which stores the code, runs the save hook
// and leaves through hand_back. Typed text arrives in text_changed, which refills the shared row
// buffer, then corrects count and focus and redraws. The generic text list reaches this code
// through the callbacks set in init_screen.
constexpr int32_t k_self = GVM_SCREEN_CITY_CHOICE;
// Slot 2 is left empty by the layout, and the list's own buttons begin at slot 5. k_first_row is
// the focus value set after going down a level.
constexpr int k_back = 0, k_map = 1, k_up = 3, k_take = 4, k_list_first = 5, k_first_row = 7;
constexpr int k_levels = GVM_DISTRICT_STACK;
constexpr uint32_t k_save_settings = 2;

struct city_choice_state {
    gvm_text_list_screen screen{};
    int16_t level = 0;
    // The path from the top ancestor down. The slot at index level, when filled, is the district
    // the user came from, which is looked up in the list and marked.
    gvm_district_info stack[k_levels] = {};
    int32_t caller = 0;
    int32_t param = 0;
    // A row index, not a district code, so it has to be cleared or looked up again when another
    // level is listed; -1 matches no row.
    int16_t marked = -1;
    int32_t count = 0;
    // Set on entering and resuming. The next text_changed clears it and scrolls once to the marked
    // row, so later typing does not scroll back there.
    bool restore = false;
    bool has_list = false;
};
city_choice_state g{};

// Each listing overwrites this buffer, so a record that has to outlive a relisting must be copied
// out first.
gvm_district_info* rows() { return gvm_hmi_district_list_buffer(); }
gvm_button* buttons() { return gvm_hmi_button(0); }
void draw_now() { gvm_hmi_city_choice_draw(nullptr); }

void set_level_buttons() {
    const int state = g.level == 0 ? GVM_BUTTON_DISABLED : GVM_BUTTON_NORMAL;
    // At level 0 there is no district above to go up to or to take, so both buttons are disabled.
    // Until they are laid out there is nothing to set.
    if (g.screen.buttons.count > k_take) {
        buttons()[k_up].state = static_cast<uint8_t>(state);
        buttons()[k_take].state = static_cast<uint8_t>(state);
    }
}

// The list of the current level: the provinces, or the children of the
// district above it; a typed text at level 0 searches every level.
void list_level(const char16_t* text) {
    // Takes the buffer's capacity into the search and brings the number of rows back; the clamp at
    // the end turns a negative count into 0.
    int32_t n = GVM_DISTRICT_LIST_ROWS;
    const bool typed = text && text[0];
    const char16_t* keyword = typed ? gvm_hmi_upper_copy(text) : nullptr;
    if (g.level == 0) {
        gvm_hmi_search_districts(typed ? GVM_SRCH_ALL_DISTRICTS : GVM_SRCH_PROVINCES_WITH_DATA, keyword, &n, rows());
    } else if (typed) {
        gvm_hmi_search_districts(static_cast<int32_t>(g.stack[g.level - 1].code), keyword, &n, rows());
    } else {
        // Every child, of any level: a search city below level 3 is among them.
        if (gvm_srch_districts_by_name(static_cast<int32_t>(g.stack[g.level - 1].code), nullptr, 0, 0, &n, rows()) !=
                0 &&
            n < 1)
            n = 0;
    }
    g.count = std::clamp(n, 0, GVM_DISTRICT_LIST_ROWS);
}

// Sees only the rows now listed, so it must run after the listing it is meant for.
int32_t find_row(uint32_t code) {
    for (int32_t i = 0; i < g.count; ++i)
        if (rows()[i].code == code) return i;
    return -1;
}

// The order matters: list_level sets g.count, the list then takes that count, and only then can
// the focus be fitted to the rows. Drawing comes last so that it shows the corrected focus and
// scroll position.
void text_changed(const char16_t* text) {
    set_level_buttons();
    list_level(text);
    if (gvm_hmi_filter_length(text) > 1) gvm_hmi_reset_button_states(&g.screen.buttons);
    gvm_hmi_list_set_count(&g.screen.list, g.count);
    g.screen.focus = static_cast<int16_t>(gvm_hmi_list_fix_focus(&g.screen.list, g.screen.focus));
    if (g.restore) {
        g.restore = false;
        if (g.marked >= 0) gvm_hmi_list_scroll_to_item(&g.screen.list, g.marked);
    }
    draw_now();
}

// The stack from a district up: slot 0 its top ancestor, the district
// itself in the last slot filled; the level shows the list it is in.  At
// most three reads: a deeper district stands at the third level.
void build_stack(uint32_t code) {
    std::fill(std::begin(g.stack), std::end(g.stack), gvm_district_info{});
    // Filled from the district upwards, hence the reversal below. For district D in city C of
    // province P the chain is D, C, P and the stack P, C, D with level 2, so the list shows C's
    // districts and D is marked.
    gvm_district_info chain[k_levels] = {};
    int n = 0;
    uint32_t next = code;
    while (n < k_levels && gvm_mdb_district_info(next, &chain[n]) == 0) {
        chain[n].name[std::size(chain[n].name) - 1] = 0;
        next = chain[n].parent;
        ++n;
        if (next == 0) break;
    }
    for (int i = 0; i < n; ++i) g.stack[i] = chain[n - 1 - i];
    g.level = static_cast<int16_t>(n > 0 ? n - 1 : 0);
    g.marked = -1;
    // A code that cannot be read leaves level 0, an empty stack and no mark; the rows are not
    // refilled here in that case.
    if (n == 0) return;
    // The list of the level, the district in it marked.
    list_level(nullptr);
    g.marked = static_cast<int16_t>(find_row(g.stack[g.level].code));
}

// The text goes back through the buffer, and the return value is null either way. The name is cut
// at its first space, so "Abc Def" shows as "Abc".
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    if (!buffer || bytes < 2 || item < 0 || item >= g.count) return nullptr;
    // A buffer of 16 bytes is 8 units, which hold at most 7 characters and the closing zero.
    const int units = bytes / static_cast<int32_t>(sizeof(char16_t));
    const gvm_district_info& d = rows()[item];
    int i = 0;
    for (; i < units - 1 && i < static_cast<int>(std::size(d.name)) && d.name[i] && d.name[i] != u' '; ++i)
        buffer[i] = d.name[i];
    buffer[i] = 0;
    return nullptr;
}

int32_t row_marked(int32_t item) { return item == g.marked ? 1 : 0; }

// Control back to the screen that opened the choice, entered afresh with
// its own caller kept and its focus on the city button.
int32_t hand_back() {
    int32_t record[2] = {};
    // The search entered afresh draws its whole screen.
    gvm_hmi_set_full_redraw(1);
    switch (g.caller) {
        case GVM_SCREEN_NAME_SEARCH:
            gvm_hmi_end_text_input();
            gvm_hmi_name_search_fresh() = 0;
            gvm_hmi_get_name_search_return(record);
            gvm_hmi_name_search_return_focus() = 1;
            gvm_hmi_name_search_enter_from(record[0], record[1]);
            return GVM_SCREEN_NAME_SEARCH;
        case GVM_SCREEN_CATEGORY_SEARCH:
            gvm_hmi_end_text_input();
            gvm_hmi_get_category_search_return(record);
            gvm_hmi_name_search_return_focus() = 1;
            gvm_hmi_category_search_enter_from(record[0], record[1]);
            return GVM_SCREEN_CATEGORY_SEARCH;
        case GVM_SCREEN_ROAD_SEARCH:
            gvm_hmi_end_text_input();
            gvm_hmi_get_road_search_return(record);
            gvm_hmi_name_search_return_focus() = 1;
            gvm_hmi_road_search_enter_from(record[0], record[1]);
            return GVM_SCREEN_ROAD_SEARCH;
        default:
            // For any other caller nothing is reopened: the choice stays the current screen and
            // its text input is not ended.
            return k_self;
    }
}

// The code is stored before hand_back, so it is in place when the search is entered anew. Settings
// or hook may be absent; the screen is handed back all the same.
int32_t take(uint32_t code) {
    if (gvm_settings* s = gvm_hmi_get_settings()) s->search_city = code;
    if (const auto save = gvm_hmi_screen_hooks().save_params) save(k_save_settings);
    return hand_back();
}

// Returns 0 when the screen stays, either because the row is out of range or because the press
// went down a level; otherwise the next screen from take.
int32_t row_pressed(int32_t item) {
    if (item < 0 || item >= g.count) return 0;
    // A copy stays valid when build_stack refills the row buffer.
    const gvm_district_info r = rows()[item];
    if (r.child_count > 0 && r.level < k_levels) {
        // Down into it: the stack from it up, its districts listed.
        build_stack(r.code);
        // build_stack leaves the level in which r is itself a row; one more shows its children.
        // Pressing city C under province P gives the stack P, C at level 1, then level 2, whose
        // parent slot stack[1] is C. The cap keeps the level a valid stack index.
        g.level = static_cast<int16_t>(std::min<int>(g.level + 1, k_levels - 1));
        // build_stack marked r among its siblings; that index means nothing among r's children.
        g.marked = -1;
        g.screen.focus = k_first_row;
        gvm_hmi_set_input_text(u"");
        return 0;
    }
    return take(r.code);
}

// The district just left stays in its slot. Going from level 2 to level 1 lists the children of
// stack[0], and stack[1] is then found among them and marked.
void up_one_level() {
    if (g.level == 0) return;
    --g.level;
    if (g.level >= 1) {
        gvm_district_info again{};
        // If the parent cannot be read again, its earlier record stays in use.
        if (gvm_mdb_district_info(g.stack[g.level - 1].code, &again) == 0) g.stack[g.level - 1] = again;
    }
    g.marked = -1;
    gvm_hmi_set_input_text(u"");
    // Looked up only after the text is emptied, because the typed text decides which rows are
    // listed.
    g.marked = static_cast<int16_t>(find_row(g.stack[g.level].code));
    if (g.marked >= 0) gvm_hmi_list_scroll_to_item(&g.screen.list, g.marked);
    draw_now();
}

int32_t action(int index) {
    switch (index) {
        case k_back:
            // Leaves from whatever level is showing and stores no city; climbing a level is left
            // to k_up.
            return hand_back();
        case k_map:
            gvm_hmi_end_text_input();
            return gvm_hmi_return_to_map(k_self);
        case k_up:
            up_one_level();
            return k_self;
        case k_take:
            if (g.level == 0) return k_self;
            // The chosen district is the one whose children are listed, hence level - 1.
            return take(g.stack[g.level - 1].code);
        default:
            return k_self;
    }
}

void create_list() {
    gvm_hmi_text_list_create(g.screen, row_text, row_pressed, row_marked);
    g.has_list = true;
}

void init_screen() {
    g.screen.id = k_self;
    g.screen.layout = &gvm_hmi_layout_set().SearchListLayout_770121;
    g.screen.list_first = k_list_first;
    g.screen.text_changed = text_changed;
    g.screen.redraw = draw_now;
    g.screen.action = action;
}

}  // namespace

// Can run before the first enter, since it sets up the screen and creates the list itself when
// needed. The level buttons come last because set_level_buttons does nothing until the button
// count covers them.
int gvm_hmi_city_choice_layout() {
    init_screen();
    gvm_hmi_clear_buttons();
    const auto& L = *g.screen.layout;
    const auto& D = gvm_hmi_layout_set().DistrictLevelLayout;
    gvm_hmi_place_skin_button(&buttons()[k_back], L.back_x, L.back_y, GVM_SKIN_NAME_SEARCH_BACK);
    gvm_hmi_place_skin_button(&buttons()[k_map], L.map_x, L.map_y, GVM_SKIN_NAME_SEARCH_MAP);
    buttons()[2] = gvm_button{};
    gvm_hmi_place_skin_button(&buttons()[k_up], D.up_x, D.up_y, GVM_SKIN_DISTRICT_UP);
    gvm_hmi_place_faces(&buttons()[k_take], D.choose_x, D.choose_y, GVM_SKIN_DISTRICT_TAKE,
                        GVM_SKIN_DISTRICT_TAKE_FOCUSED, GVM_SKIN_DISTRICT_TAKE_FOCUSED, GVM_SKIN_DISTRICT_TAKE_DISABLED);
    if (!g.has_list) create_list();
    const int end = gvm_hmi_text_list_layout(g.screen);
    set_level_buttons();
    return end;
}

void gvm_hmi_city_choice_enter() {
    init_screen();
    gvm_hmi_city_changed_flag() = 1;
    gvm_hmi_set_full_redraw(1);
    g.restore = true;
    // Has to precede the layout, which sets the level buttons from g.level.
    build_stack(gvm_hmi_get_search_city());
    create_list();
    gvm_hmi_city_choice_layout();
    gvm_hmi_text_list_start_input(g.screen, true, 1);
    // Held aside while the text is reset, so that the row found by build_stack is the one marked
    // and scrolled to afterwards.
    const int16_t marked = g.marked;
    gvm_hmi_set_input_text(u"");
    g.marked = marked;
    if (g.marked >= 0) gvm_hmi_list_scroll_to_item(&g.screen.list, g.marked);
}

void gvm_hmi_city_choice_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    // Stored before entering, because hand_back picks the screen to return to by it.
    g.caller = caller;
    g.param = param;
    g.screen.focus = 0;
    g.screen.pen_down = -1;
    gvm_hmi_city_choice_enter();
}

// Keeps the level, stack and mark and sets up only the layout and text input again. If the list
// was never created, a full enter takes its place.
void gvm_hmi_city_choice_resume(int32_t) {
    if (!g.has_list) {
        gvm_hmi_city_choice_enter();
        return;
    }
    g.restore = true;
    gvm_hmi_list_set_rows(&g.screen.list, g.screen.layout->list_rows, 0);
    gvm_hmi_city_choice_layout();
    gvm_hmi_end_text_input();
    gvm_hmi_text_list_start_input(g.screen, false, 1);
    gvm_hmi_put_input_text(u"");
    gvm_hmi_list_set_count(&g.screen.list, g.count);
    set_level_buttons();
}

void gvm_hmi_city_choice_draw(const gvm_screen*) {
    if (!g.screen.buttons.first) gvm_hmi_city_choice_layout();
    gvm_hmi_draw_text_list(g.screen, true, nullptr);
}

int32_t gvm_hmi_city_choice_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    const int32_t next =
        ev->type == GVM_INPUT_KEY ? gvm_hmi_text_list_key(g.screen, ev->key) : gvm_hmi_text_list_pen(g.screen, ev, false);
    if (next == GVM_SCREEN_CATEGORY_SEARCH) gvm_hmi_end_text_input();
    return next;
}

gvm_city_choice_view gvm_hmi_city_choice_view() {
    gvm_city_choice_view v{};
    v.level = g.level;
    v.marked = g.marked;
    v.count = g.count;
    v.caller = g.caller;
    v.focus = g.screen.focus;
    // Unfilled slots read as code 0. After going up, the slot at index level still holds the
    // district that was left.
    for (int i = 0; i < k_levels; ++i) v.stack[i] = g.stack[i].code;
    return v;
}

// Clears has_list as well, so the next resume becomes a full enter.
void gvm_hmi_reset_city_choice() { g = {}; }

// Turns the 0 that row_pressed returns for staying into this screen's own id.
int32_t gvm_hmi_city_choice_choose(int32_t item) {
    const int32_t next = row_pressed(item);
    return next != 0 ? next : k_self;
}

int32_t gvm_hmi_city_choice_action(int index) { return action(index); }

gvm_list* gvm_hmi_city_choice_list() { return &g.screen.list; }
