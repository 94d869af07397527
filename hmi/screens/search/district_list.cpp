// The district list 800006: the provinces, a province's cities, a city's
// districts, each level filtered by a typed text (two characters at level
// 0 search every level at once); a district without sub-districts, or the
// row that stands for the district whose districts are listed, opens the
// list-item preview at its centre, with the listed districts that have a
// centre to step through.
#include <algorithm>
#include <cstring>

#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/search/district_search.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_images.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/search/text_list_screen.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"

namespace {

// Browses districts along a path of up to four slots and ends in a map preview of the one chosen.
// Rows come from text_changed, which lists into the shared buffer and sets listed, flat and count;
// current_row and record_of then work out what a row stands for. A pressed row first fills the
// preview's list from the rows on show, after which drill pushes the district onto the stack or
// show writes the preview point, moves the map centre and opens the preview. Level and flat must
// be settled before count, since the extra row for the current district depends on both.
constexpr int32_t k_self = GVM_SCREEN_DISTRICT_LIST;
constexpr int k_back = 0, k_map = 1, k_up = 3, k_take = 4, k_list_first = 5, k_first_row = 7;
// With four slots the level runs from 0 to 4. At 4 the list shows the children of stack[3], and
// drill shows a district instead of going deeper.
constexpr int k_slots = 4;
constexpr uint32_t k_start_district = 10000;
constexpr int k_effect_map = 3, k_effect_sub = 6;
constexpr int k_filter_units = 20;
constexpr int k_name_units = 20;  // the part of a name handed to the preview

struct district_list_state {
    gvm_text_list_screen screen{};
    int16_t level = 0;
    gvm_district_info stack[k_slots] = {};
    // The typed text, kept so that resume can put it back.
    char16_t filter[k_filter_units] = {};
    int32_t caller = 0;
    int32_t param = 0;
    // Counts the current-district row where there is one, so it is not an index into rows(); -1
    // for none.
    int16_t marked = -1;
    int32_t count = 0;     // rows of the list
    int32_t listed = 0;    // district records behind them
    bool flat = false;     // plain search results, no current-district row
    bool has_list = false;
};
district_list_state g{};

// Refilled by list_children; a record in it holds only until the next listing.
gvm_district_info* rows() { return gvm_hmi_district_list_buffer(); }
gvm_button* buttons() { return gvm_hmi_button(0); }
void draw_now() { gvm_hmi_district_list_draw(nullptr); }

// The district whose districts are listed.
const gvm_district_info& current() { return g.stack[std::clamp<int>(g.level - 1, 0, k_slots - 1)]; }

// Row 0 stands for the current district: below a province-level city and
// from level 2 on (deeper levels look like level 2).
bool current_row() {
    // Plain search results show nothing but hits, and the provinces have no listed parent that a
    // row could stand for.
    if (g.flat || g.level == 0) return false;
    return g.level >= 2 || gvm_hmi_is_province_city_code(current().code);
}

void set_level_buttons() {
    if (g.screen.buttons.count <= k_take) return;
    const uint8_t state = g.level == 0 ? GVM_BUTTON_DISABLED : GVM_BUTTON_NORMAL;
    buttons()[k_up].state = state;
    buttons()[k_take].state = state;
}

int32_t list_children(int32_t parent, const char16_t* keyword) {
    // Goes in as the buffer's capacity and comes back as the number found; the clamp turns a
    // negative count into 0.
    int32_t n = GVM_DISTRICT_LIST_ROWS;
    gvm_hmi_search_districts(parent, keyword, &n, rows());
    return std::clamp(n, 0, GVM_DISTRICT_LIST_ROWS);
}

// Text filters from two characters on; with one character the level is listed in full. The filter
// is copied first, since the rest works from g.filter.
void text_changed(const char16_t* text) {
    gvm_hmi_copy_filter(g.filter, k_filter_units, text);
    const int length = gvm_hmi_filter_length(g.filter);
    const char16_t* upper = length > 0 ? gvm_hmi_upper_copy(g.filter) : nullptr;
    set_level_buttons();
    if (g.level == 0) {
        g.flat = length >= 2;
        g.listed = g.flat ? list_children(GVM_SRCH_ALL_DISTRICTS, upper) : list_children(GVM_SRCH_PROVINCES_WITH_DATA, nullptr);
        g.count = g.listed;
    } else {
        const gvm_district_info c = current();
        bool wanted = false;
        if (length >= 2) {
            char16_t upper_filter[GVM_UPPER_COPY_UNITS] = {};
            gvm_hmi_copy_filter(upper_filter, GVM_UPPER_COPY_UNITS, upper);
            // Directly below an ordinary province there is no current-district row, so the
            // parent's name is not tested there and filtered results are flat. Elsewhere a filter
            // that also matches the parent keeps its row 0: with 3 matching children the count
            // becomes 4.
            const bool below_province_city = g.level == 1 && !gvm_hmi_is_province_city_code(c.code);
            wanted = !below_province_city && gvm_hmi_match_name_filter(c.name, upper_filter) != 0;
            g.listed = list_children(static_cast<int32_t>(c.code), upper_filter);
            g.flat = !wanted;
        } else {
            g.listed = list_children(static_cast<int32_t>(c.code), nullptr);
            g.flat = false;
        }
        // current_row reads flat, so this has to follow the branches above. When the records alone
        // reach the limit, the extra row leaves the last record without a row rather than raising
        // the count past it.
        g.count = std::min(g.listed + (current_row() ? 1 : 0), GVM_DISTRICT_LIST_ROWS);
    }
    if (length > 1) gvm_hmi_reset_button_states(&g.screen.buttons);
    gvm_hmi_list_set_count(&g.screen.list, g.count);
    // The focus can be fitted only after the list knows its new count.
    g.screen.focus = static_cast<int16_t>(gvm_hmi_list_fix_focus(&g.screen.list, g.screen.focus));
    draw_now();
}

// The record behind row i, or null for the current-district row.
const gvm_district_info* record_of(int32_t item) {
    // Where row 0 is the current district, row 3 is rows()[2]; otherwise it is rows()[3]. The
    // index is not checked here, so callers compare it with count first.
    if (current_row()) return item == 0 ? nullptr : &rows()[item - 1];
    return &rows()[item];
}

// Writes the name up to its first space into the buffer and returns null whether or not it wrote
// anything. The current-district row has no record and takes its name from the stack.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    if (!buffer || bytes < 2 || item < 0 || item >= g.count) return nullptr;
    const int units = bytes / static_cast<int32_t>(sizeof(char16_t));
    const gvm_district_info* r = record_of(item);
    const char16_t* name = r ? r->name : current().name;
    int i = 0;
    for (; i < units - 1 && i < 31 && name[i] && name[i] != u' '; ++i) buffer[i] = name[i];
    buffer[i] = 0;
    return nullptr;
}

int32_t row_marked(int32_t item) { return item == g.marked ? 1 : 0; }

// Writes exactly the given number of units, padding with zeros, and unlike row_text keeps what
// follows a space. A name that fills them all gets no closing zero from here; both callers clear
// the record beforehand.
void copy_name(char16_t* out, int units, const char16_t* name) {
    int i = 0;
    for (; i < units && i < 31 && name[i]; ++i) out[i] = name[i];
    for (; i < units; ++i) out[i] = 0;
}

// The search result list holds the listed districts that have a centre
// (the current district first where it has a row); the preview steps
// through them from the pressed row's.
void fill_preview_list(int32_t item) {
    gvm_srch_result* out = gvm_hmi_search_results();
    std::memset(out, 0, sizeof(gvm_srch_result) * GVM_SEARCH_RESULTS);
    int32_t n = 0;
    // Stays -1 when the pressed district has no centre and so gets no entry.
    int32_t index = -1;
    const auto add = [&](const gvm_district_info& d, int32_t row) {
        int32_t x = 0, y = 0;
        // A zero in either coordinate counts as having no centre.
        if (gvm_mdb_district_centre(d.code, &x, &y) != 0 || x == 0 || y == 0) return;
        if (n >= GVM_SEARCH_RESULTS) return;
        // Rows and entries drift apart when districts are skipped. If row 0 is the current
        // district with a centre, row 1 a child without one and row 2 the pressed child, the
        // pressed one becomes entry 1.
        if (row == item) index = n;
        out[n].x = x;
        out[n].y = y;
        copy_name(out[n].name, k_name_units, d.name);
        ++n;
    };
    const bool with_current = current_row();
    if (with_current) add(current(), 0);
    // The shift by one must match record_of, or the preview would start at the neighbouring
    // district.
    for (int32_t i = 0; i < g.listed; ++i) add(rows()[i], i + (with_current ? 1 : 0));
    gvm_hmi_preview_item_count() = static_cast<int16_t>(n);
    gvm_hmi_preview_item_index() = static_cast<int16_t>(index);
}

// Fills the preview point and map centre before entering the preview. The list to step through is
// not touched here; row_pressed has filled it already.
int32_t show(const gvm_district_info& d) {
    int32_t x = 0, y = 0;
    gvm_mdb_district_centre(d.code, &x, &y);
    gvm_map_preview_point& p = gvm_hmi_map_preview_point();
    p = {};
    p.x = x;
    p.y = y;
    copy_name(p.name, k_name_units, d.name);
    p.category = 0;
    // A negative distance is raised to 0, because the cast would turn -1 into 4294967295. Without
    // a navigation state the distance stays as cleared above.
    if (const gvm_nav_state* nav = gvm_hmi_get_nav_state())
        p.distance = static_cast<uint32_t>(std::max(0, gvm_geo_distance_by_angle(x, y, nav->car.x, nav->car.y)));
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->map_centre_x = x;
        s->map_centre_y = y;
    }
    gvm_hmi_end_text_input();
    gvm_hmi_list_item_map_enter_from(k_self, g.param);
    return GVM_SCREEN_LIST_ITEM_PREVIEW;
}

// Pressing city C at level 1 puts it in stack[1] and makes the level 2, so current() is C. Returns
// 0 because the screen stays. With no slot left, the district is shown instead.
int32_t drill(const gvm_district_info& r) {
    if (g.level >= k_slots) return show(r);
    g.stack[g.level] = r;
    ++g.level;
    g.marked = -1;
    g.screen.focus = k_first_row;
    // Comes after the level change, so that a listing made for the emptied text is that of r's
    // children.
    gvm_hmi_set_input_text(u"");
    return 0;
}

// Asks for a single child and puts it in a local record, so the probe leaves the row buffer as it
// is. No child found means there is nothing to go down into.
int32_t show_or_drill(const gvm_district_info& r) {
    gvm_district_info child{};
    int32_t one = 1;
    gvm_hmi_search_districts(static_cast<int32_t>(r.code), nullptr, &one, &child);
    return one < 1 ? show(r) : drill(r);
}

int32_t row_pressed(int32_t item) {
    if (item < 0 || item >= g.count) return 0;
    // Has to come before drill, which changes the level and stack that the rows on show are read
    // by.
    fill_preview_list(item);
    g.marked = static_cast<int16_t>(item);
    const gvm_district_info* at = record_of(item);
    // A copy, because drill resets the text and a new listing would overwrite the record in the
    // buffer.
    const gvm_district_info r = at ? *at : current();
    // At level 0 a hit can be of any level, and drill would put it in slot 0 as if it were a
    // province, so it is shown at once. Further down, hits come from below the listed district and
    // may be drilled into.
    if (g.flat) return g.level == 0 ? show(r) : show_or_drill(r);
    if (g.level == 0) return drill(r);
    // This row's own districts are the ones listed already, so pressing it can only mean the
    // district itself.
    if (!at) return show(r);
    return show_or_drill(r);
}

// The slot at the new level still holds the district just left, so its code can be searched for
// among its siblings and marked.
void up_one_level() {
    if (g.level == 0) return;
    --g.level;
    if (g.level >= 1) {
        gvm_district_info again{};
        if (gvm_mdb_district_info(current().code, &again) == 0) g.stack[g.level - 1] = again;
    }
    const uint32_t left = g.stack[g.level].code;
    g.marked = -1;
    gvm_hmi_set_input_text(u"");
    for (int32_t i = 0; i < g.count; ++i) {
        // The current-district row has no record and is passed over.
        const gvm_district_info* r = record_of(i);
        if (r && r->code == left) g.marked = static_cast<int16_t>(i);
    }
    if (g.marked >= 0) gvm_hmi_list_scroll_to_item(&g.screen.list, g.marked);
    draw_now();
}

int32_t action(int index) {
    switch (index) {
        case k_back:
            // Back climbs one level at a time and leaves the screen only from level 0, so from
            // level 2 it takes three presses.
            if (g.level > 0) {
                up_one_level();
                return k_self;
            }
            gvm_3d_request_transition(k_effect_sub);
            gvm_hmi_end_text_input();
            return gvm_hmi_goto_screen(k_self, g.caller);
        case k_map:
            gvm_3d_request_transition(k_effect_map);
            gvm_hmi_end_text_input();
            return gvm_hmi_return_to_map(k_self);
        default:
            return k_self;
    }
}

void init_screen() {
    g.screen.id = k_self;
    // The district list stands where the city choice does.
    g.screen.layout = &gvm_hmi_layout_set().SearchListLayout_770121;
    g.screen.list_first = k_list_first;
    g.screen.text_changed = text_changed;
    g.screen.redraw = draw_now;
    g.screen.action = action;
}

// The stack from the start district up (at most four reads).
void build_stack(uint32_t code) {
    std::fill(std::begin(g.stack), std::end(g.stack), gvm_district_info{});
    // Filled from the district upwards and reversed below. A district without a parent gives one
    // entry and level 0, which lists the provinces. No rows are listed here; that is left to
    // text_changed.
    gvm_district_info chain[k_slots] = {};
    int n = 0;
    uint32_t next = code;
    while (n < k_slots && gvm_mdb_district_info(next, &chain[n]) == 0) {
        next = chain[n].parent;
        ++n;
        if (next == 0) break;
    }
    for (int i = 0; i < n; ++i) g.stack[i] = chain[n - 1 - i];
    g.level = static_cast<int16_t>(n > 0 ? n - 1 : 0);
}

}  // namespace

int gvm_hmi_district_list_layout() {
    init_screen();
    gvm_hmi_clear_buttons();
    const auto& L = *g.screen.layout;
    const auto& D = gvm_hmi_layout_set().DistrictLevelLayout;
    gvm_hmi_place_skin_button(&buttons()[k_back], L.back_x, L.back_y, GVM_SKIN_NAME_SEARCH_BACK);
    gvm_hmi_place_skin_button(&buttons()[k_map], L.map_x, L.map_y, GVM_SKIN_NAME_SEARCH_MAP);
    buttons()[2] = gvm_button{};
    // Laid out as on the city choice, never drawn nor pressed here.
    gvm_hmi_place_skin_button(&buttons()[k_up], D.up_x, D.up_y, GVM_SKIN_DISTRICT_UP);
    gvm_hmi_place_faces(&buttons()[k_take], D.choose_x, D.choose_y, GVM_SKIN_DISTRICT_TAKE,
                        GVM_SKIN_DISTRICT_TAKE_FOCUSED, GVM_SKIN_DISTRICT_TAKE_FOCUSED, GVM_SKIN_DISTRICT_TAKE_DISABLED);
    // Cleared after placing the buttons; set_level_buttons further down writes only their state,
    // so it does not turn them on again.
    buttons()[k_up].enabled = 0;
    buttons()[k_take].enabled = 0;
    if (!g.has_list) {
        gvm_hmi_text_list_create(g.screen, row_text, row_pressed, row_marked);
        g.has_list = true;
    }
    const int end = gvm_hmi_text_list_layout(g.screen);
    set_level_buttons();
    return end;
}

void gvm_hmi_district_list_enter() {
    init_screen();
    gvm_hmi_set_full_redraw(1);
    // A fresh entry starts from this fixed district, not from the place last browsed.
    build_stack(k_start_district);
    g.marked = -1;
    gvm_hmi_text_list_create(g.screen, row_text, row_pressed, row_marked);
    g.has_list = true;
    gvm_hmi_district_list_layout();
    gvm_hmi_text_list_start_input(g.screen, true, 0);
    // Emptied before it is handed over as the input text, so that a fresh entry starts unfiltered.
    std::fill(std::begin(g.filter), std::end(g.filter), u'\0');
    gvm_hmi_set_input_text(g.filter);
    gvm_hmi_list_set_count(&g.screen.list, g.count);
}

void gvm_hmi_district_list_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_set_current_screen(k_self);
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    g.flat = false;
    g.marked = -1;
    g.screen.pen_down = -1;
    gvm_hmi_district_list_enter();
    // Set last, because text_changed may move the focus while the list is being filled.
    g.screen.focus = 0;
}

// Comes back to the same level, stack, mark and filter. The old text input is ended before a new
// one starts, and the kept filter and count are then handed over again.
void gvm_hmi_district_list_resume(int32_t) {
    if (!g.has_list) {
        gvm_hmi_district_list_enter();
        return;
    }
    gvm_hmi_list_set_rows(&g.screen.list, g.screen.layout->list_rows, 0);
    gvm_hmi_district_list_layout();
    gvm_hmi_end_text_input();
    gvm_hmi_text_list_start_input(g.screen, false, 0);
    gvm_hmi_put_input_text(g.filter);
    gvm_hmi_list_set_count(&g.screen.list, g.count);
    set_level_buttons();
}

void gvm_hmi_district_list_draw(const gvm_screen*) {
    if (!g.screen.buttons.first) gvm_hmi_district_list_layout();
    gvm_hmi_draw_text_list(g.screen, true, nullptr);
}

int32_t gvm_hmi_district_list_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    // Done before the key is handled, so the handler finds focus 0 whatever row was focused.
    if (ev->type == GVM_INPUT_KEY && ev->key == 1) g.screen.focus = 0;
    return ev->type == GVM_INPUT_KEY ? gvm_hmi_text_list_key(g.screen, ev->key)
                                     : gvm_hmi_text_list_pen(g.screen, ev, false);
}

gvm_search_list_view gvm_hmi_district_list_view() {
    gvm_search_list_view v{};
    v.level = g.level;
    v.count = g.count;
    // Carries the flat flag for this screen: 1 while plain search results are listed.
    v.category_rows = g.flat ? 1 : 0;
    v.marked = g.marked;
    v.focus = g.screen.focus;
    v.caller = g.caller;
    v.param = g.param;
    v.first_visible = g.screen.list.first_visible;
    return v;
}

// Clears has_list too, so the next resume enters from the start district again.
void gvm_hmi_reset_district_list() { g = {}; }

// Runs the same path as a press on the row, with 0 for staying turned into this screen's id.
int32_t gvm_hmi_district_list_choose(int32_t item) {
    const int32_t next = row_pressed(item);
    return next != 0 ? next : k_self;
}

int32_t gvm_hmi_district_list_action(int index) { return action(index); }

gvm_list* gvm_hmi_district_list_list() { return &g.screen.list; }
