// The address book list 770500: the entries of the current group (each
// with its number in the whole book and its icon), add through the name
// search, delete, clear the group, show on the map, edit, back to the
// groups.
#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_images.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Shows a filtered view of the book: a row number counts entries of the current group, and
// entry_of_row() turns it into a book index when needed. recount() refreshes the cached first
// entry and row count, which must be done whenever the book or the group may have changed. Actions
// act at once, open a confirm box whose callback does the work, or hand the entry to another
// screen through the shared book state. resume() brings the cached values up to date when such a
// screen returns.
constexpr int32_t k_self = GVM_SCREEN_ADDR_LIST;
constexpr int k_name_search_param = 64;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});
// The number column: 10 pixels from the row's left edge, the icon 8 after
// it, the name 8 after the icon's left edge plus its width.
constexpr int k_number_left = 10, k_number_gap = 8;

struct screen_state {
    gvm_button_list list{0, nullptr};
    int focus = -1;
    int pressed = -1;
    int selected_row = -1;
    // A cached count of the rows the filter lets through; it must match first_entry and the book,
    // or rows would map to no entry.
    int row_count = 0;
    // Book index of the group's first entry, where the searches start, or -1 when the group has
    // none.
    int first_entry = -1;
    gvm_list rows{};
};
screen_state s;

gvm_address_book_state& book() { return gvm_hmi_addr_state(); }
const auto& layout() { return gvm_hmi_layout_set().AddrListLayout; }
// Group id 0 means no filter: the whole book is listed and a row number equals its book index.
uint32_t filter() { return book().current_group.id; }

void draw_now() { gvm_hmi_addr_list_draw(nullptr); }

int first_entry_of_filter() {
    if (filter() == 0) return gvm_hmi_addr_entry_count() > 0 ? 0 : -1;
    const int n = gvm_hmi_addr_entry_count();
    gvm_user_point e;
    for (int i = 0; i < n; ++i)
        if (gvm_hmi_addr_entry(i, &e) && gvm_hmi_addr_entry_in_group(e, filter())) return i;
    return -1;
}

// Starts at the cached first entry, so that value has to be current before the call; recount()
// sees to the order.
int count_rows() {
    if (filter() == 0) return gvm_hmi_addr_entry_count();
    const int n = gvm_hmi_addr_entry_count();
    int rows = 0;
    gvm_user_point e;
    for (int i = std::max(s.first_entry, 0); i < n; ++i)
        if (gvm_hmi_addr_entry(i, &e) && gvm_hmi_addr_entry_in_group(e, filter())) ++rows;
    return rows;
}

// The book index of row r, -1 none.
int entry_of_row(int r) {
    if (r < 0) return -1;
    const int n = gvm_hmi_addr_entry_count();
    if (filter() == 0) return r < n ? r : -1;
    if (s.first_entry < 0) return -1;
    gvm_user_point e;
    // The test on r stands last, so r goes down only for members of the group. With members at 2,
    // 5 and 9, row 1 passes 2 while r drops to 0, then returns 5.
    for (int i = s.first_entry; i < n; ++i)
        if (gvm_hmi_addr_entry(i, &e) && gvm_hmi_addr_entry_in_group(e, filter()) && r-- == 0) return i;
    return -1;
}

void recount() {
    s.first_entry = first_entry_of_filter();
    s.row_count = count_rows();
}

// The name goes into buffer and the result is null either way. Half the byte size less one unit
// leaves room for a terminator.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    gvm_user_point e;
    if (!buffer || bytes < 2 || !gvm_hmi_addr_entry(entry_of_row(item), &e)) return nullptr;
    gvm_hmi_wcsncpy(buffer, e.name, bytes / 2 - 1);
    return nullptr;
}

// A press below the last row selects the last one. In an empty list the minimum gives -1, so
// nothing is selected and the book's selected entry becomes -1 as well.
int32_t row_pressed(int32_t item) {
    if (item < 0) return k_self;
    s.selected_row = std::min<int>(item, s.row_count - 1);
    book().selected_entry = static_cast<int16_t>(entry_of_row(s.selected_row));
    return k_self;
}

int32_t row_marked(int32_t item) { return item == s.selected_row ? 1 : 0; }

// Starts from a cleared list, so count and scroll position are lost; the count has to be set again
// afterwards.
void create_rows() {
    const auto& L = layout();
    s.rows = {};
    gvm_hmi_list_create_styled(&s.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0, L.list_rows,
                               gvm_hmi_list_user_data_style());
    gvm_hmi_list_set_text_align(&s.rows, GVM_LIST_TEXT_CENTRE_Y);
    gvm_hmi_list_set_callbacks(&s.rows, row_text, row_pressed, row_marked);
}

void place_rows() {
    const auto& L = layout();
    gvm_hmi_list_place(&s.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0, gvm_hmi_list_user_data_style());
}

void set_count() { gvm_hmi_list_set_count(&s.rows, s.row_count); }

// The number and the icon of each visible row, and the name's offset after
// them (the row layout record keeps what was drawn last).
void draw_row_marks() {
    const gvm_list& l = s.rows;
    if (!l.geometry || l.first_visible < 0) return;
    const int slot = gvm_hmi_screen_slot();
    const gvm_skin_image icon0 = gvm_hmi_skin_image(GVM_USER_POINT_ICON_FIRST);
    // A reference into the shared layout set: the positions written below stay there after the
    // call.
    auto& R = gvm_hmi_layout_set().AddrRowLayout;
    int ten_width = 0, height = 0;
    // "10" sets the least width of the number column, which keeps icons in line beside one-digit
    // and two-digit numbers.
    gvm_hmi_text_extent(l.geometry->text_size, u"10", &ten_width, &height);
    for (int r = 0; r < l.visible_rows && r < l.rows_per_page; ++r) {
        const int item = l.first_visible + r;
        if (item >= l.item_count) break;
        gvm_user_point e;
        const int index = entry_of_row(item);
        if (!gvm_hmi_addr_entry(index, &e)) break;
        // Two other buttons of the list come before its rows, hence the 2.
        const gvm_button* row = gvm_hmi_button(l.first_button + 2 + r);
        char16_t number[8] = {};
        // This is the place in the whole book, not in the group: an entry at index 5 shows 6 even
        // when it is the second row.
        gvm_hmi_format_text(number, 8, "%d", index + 1);
        int w = 0;
        gvm_hmi_text_extent(l.geometry->text_size, number, &w, &height);
        const gvm_rect box{row->left + k_number_left, row->top, row->left + k_number_left + std::max(w, ten_width),
                           row->top + l.geometry->row_height};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &box, number, l.geometry->text_colour, -1, l.geometry->text_size,
                                  slot);
        const int width = std::max(w, ten_width);
        // With a number 20 wide, icon_x is 10 + 20 + 8 = 38; an icon 24 wide then puts the name at
        // 38 + 24 + 8 = 70. These are offsets from the row's left edge.
        R.icon_x = static_cast<int16_t>(k_number_left + width + k_number_gap);
        R.icon_y = static_cast<int16_t>((l.geometry->row_height - icon0.height) / 2);
        R.text_x = static_cast<int16_t>(R.icon_x + icon0.width + k_number_gap);
        gvm_skin_image icon = icon0;
        icon.handle = gvm_hmi_addr_icon_image(e.icon);
        gvm_hmi_draw_overlay_image(icon, row->left + R.icon_x, row->top + R.icon_y, slot);
    }
    // Applies to the whole list and comes from the last row drawn, whose number is the largest in
    // view. When no row was drawn, the stored value is used again.
    gvm_hmi_list_set_offsets(&s.rows, R.text_x, 0, 0);
}

int32_t ok_message(const char16_t* text) {
    gvm_message_request& r = gvm_hmi_message_request();
    // Clears what an earlier request left in the shared record, callbacks included.
    r = {};
    r.return_screen = static_cast<uint32_t>(k_self);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, text, 79);
    return gvm_hmi_show_message_box(k_self, 0, 1);
}

int32_t add() {
    // Checked before the search opens, so the user does not pick a place that could not be stored.
    if (gvm_hmi_addr_entry_count() >= GVM_ADDR_ENTRIES_MAX) return ok_message(u"地址簿已满，请先删除一些地址!");
    book().remembered_group_index = book().current_group_index;
    // The edit record is emptied so that nothing of the entry edited last shows up in the new one.
    book().edited = {};
    // Stays set while other screens complete the new entry; leaving this list by back or map
    // clears it.
    book().add_in_progress = 1;
    gvm_hmi_pick_search_flag() = 1;
    gvm_hmi_name_search_enter_from(k_self, k_name_search_param);
    return GVM_SCREEN_NAME_SEARCH;
}

// Passed as the callback that follows a confirm box, to lay out this screen's buttons and list
// again.
void relayout() { gvm_hmi_addr_list_layout(); }

// Gets the book index fixed when the question was asked. It then updates the cached values by hand
// instead of counting the whole book again.
void delete_selected(uint16_t index) {
    gvm_hmi_delete_addr_entry(index);
    s.row_count = std::max(s.row_count - 1, 0);
    // Removing a later row does not shift the group's first entry, so a new search is needed only
    // when row 0 went.
    if (s.selected_row == 0) s.first_entry = first_entry_of_filter();
    // Of 5 rows, deleting row 4 leaves 4 and selects row 3. Deleting the single row of a group
    // gives -1, no selection.
    if (s.selected_row >= s.row_count - 1) s.selected_row = s.row_count - 1;
    set_count();
    if (s.selected_row >= 0) gvm_hmi_list_scroll_to_item(&s.rows, s.selected_row);
    // Entries after the deleted one have new indices, so the same row now means another entry.
    book().selected_entry = static_cast<int16_t>(entry_of_row(s.selected_row));
    gvm_hmi_screens_save(GVM_SAVE_ADDR_ENTRIES);
}

int32_t ask(const char16_t* text, gvm_message_callback yes, uint16_t argument) {
    gvm_message_request& r = gvm_hmi_message_request();
    r = {};
    r.return_screen = static_cast<uint32_t>(k_self);
    gvm_hmi_wcsncpy(r.title, u"地址簿项目删除", 79);
    gvm_hmi_wcsncpy(r.text, text, 79);
    r.ok_callback = yes;
    r.ok_argument = argument;
    // Runs relayout() once the box is finished, besides the callback for the yes answer.
    r.after_callback = relayout;
    return gvm_hmi_show_confirm_box(k_self, 0, 2);
}

int32_t ask_delete() {
    // The row is turned into a book index now and travels as the callback's argument, so the
    // callback does not depend on the row mapping.
    const int index = entry_of_row(s.selected_row);
    if (index < 0) return k_self;
    return ask(u"请确认删除选中项?", delete_selected, static_cast<uint16_t>(index));
}

// The group has no entries left, so the cached values are set directly without a search. The
// argument is unused.
void clear_group(uint16_t) {
    gvm_hmi_clear_addr_group_entries(filter());
    s.row_count = 0;
    s.selected_row = -1;
    book().selected_entry = -1;
    s.first_entry = -1;
    set_count();
}

int32_t ask_clear() {
    if (s.row_count < 1) return k_self;
    return ask(u"是否清空该组中的地址簿?", clear_group, 0);
}

int32_t show_on_map() {
    gvm_user_point e;
    const int index = entry_of_row(s.selected_row);
    if (!gvm_hmi_addr_entry(index, &e)) return k_self;
    book().selected_entry = static_cast<int16_t>(index);
    // The map is centred on the entry through the settings; without settings the map screen opens
    // all the same.
    if (gvm_settings* set = gvm_hmi_get_settings()) {
        set->map_centre_x = e.x;
        set->map_centre_y = e.y;
    }
    // Kept because resume() puts it back as the current group's id when the map screen returns.
    book().remembered_group_id = filter();
    gvm_hmi_addr_point_map_enter_from(k_self, 0);
    return GVM_SCREEN_ADDR_POINT_MAP;
}

int32_t edit() {
    const int index = entry_of_row(s.selected_row);
    // Reads the entry straight into the shared edit record, on which the edit screen works;
    // selected_entry tells which book entry it came from.
    if (!gvm_hmi_addr_entry(index, &book().edited)) return k_self;
    book().selected_entry = static_cast<int16_t>(index);
    gvm_hmi_addr_map_changed();
    gvm_hmi_point_edit_enter_from(k_self, 8);
    return GVM_SCREEN_POINT_EDIT;
}

}  // namespace

// Clearing needs at least one row, while delete, show and edit need a selected row that maps to an
// entry. A button that is already enabled keeps its state, so a pressed look survives.
void gvm_hmi_addr_list_button_states() {
    gvm_button* clear = gvm_hmi_button(GVM_ADDR_LIST_CLEAR);
    if (s.row_count < 1)
        clear->state = GVM_BUTTON_DISABLED;
    else if (clear->state == GVM_BUTTON_DISABLED)
        clear->state = GVM_BUTTON_NORMAL;
    const bool selected = s.selected_row >= 0 && s.selected_row < s.row_count && entry_of_row(s.selected_row) >= 0;
    for (int i : {GVM_ADDR_LIST_DELETE, GVM_ADDR_LIST_SHOW, GVM_ADDR_LIST_EDIT}) {
        gvm_button* b = gvm_hmi_button(i);
        if (!selected)
            b->state = GVM_BUTTON_DISABLED;
        else if (b->state == GVM_BUTTON_DISABLED)
            b->state = GVM_BUTTON_NORMAL;
    }
    // A disabled button cannot keep the focus; it goes to the back button. List buttons are not
    // checked.
    if (s.focus >= 0 && s.focus < GVM_ADDR_LIST_ROWS && gvm_hmi_button(s.focus)->state == GVM_BUTTON_DISABLED)
        s.focus = GVM_ADDR_LIST_BACK;
}

int gvm_hmi_addr_list_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    // Back and map take their places from the common menu layout, the other buttons from this
    // screen's own.
    const auto& C = gvm_hmi_layout_set().CommonMenuButtonsLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_LIST_ADD), L.add_x, L.add_y, 8864);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_LIST_DELETE), L.delete_x, L.delete_y, 8336);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_LIST_CLEAR), L.clear_x, L.clear_y, 9104);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_LIST_SHOW), L.show_map_x, L.show_map_y, 9136);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_LIST_BACK), C.back_x, C.back_y, GVM_SKIN_PLACES_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_LIST_MAP), C.map_x, C.map_y, GVM_SKIN_PLACES_MAP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_LIST_EDIT), L.edit_x, L.edit_y, 8896);
    if (!s.rows.geometry) create_rows();
    // The result counts the fixed buttons and the list's together, and input and drawing use it as
    // the button total.
    const int count = gvm_hmi_list_layout(&s.rows, GVM_ADDR_LIST_ROWS);
    s.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

void gvm_hmi_addr_list_enter() {
    s.focus = GVM_ADDR_LIST_BACK;
    s.selected_row = -1;
    // Must come before set_count(), which passes the cached number on to the list.
    recount();
    create_rows();
    gvm_hmi_addr_list_layout();
    set_count();
    gvm_hmi_addr_list_button_states();
}

// The caller is traced but not stored, since back leads to the groups screen whoever opened the
// list.
void gvm_hmi_addr_list_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    s.pressed = -1;
    gvm_hmi_addr_list_enter();
}

void gvm_hmi_addr_list_resume(int32_t from) {
    if (!s.rows.row_text) {
        gvm_hmi_addr_list_enter();
        return;
    }
    const int top = s.rows.first_visible;
    // Put back before recount(), because the filter reads this id and would otherwise count the
    // rows of another group.
    if (from == GVM_SCREEN_ADDR_POINT_MAP) book().current_group.id = book().remembered_group_id;
    recount();
    // The book may have shrunk meanwhile. A selection past the end moves to the last row, or to -1
    // when none is left.
    if (s.selected_row >= s.row_count) s.selected_row = s.row_count - 1;
    place_rows();
    gvm_hmi_addr_list_layout();
    set_count();
    if (top > 0) gvm_hmi_list_set_top(&s.rows, top);
    // After the map the selected row is brought into view, even if the scroll position restored
    // above does not show it.
    if (from == GVM_SCREEN_ADDR_POINT_MAP && s.selected_row >= 0) gvm_hmi_list_scroll_to_item(&s.rows, s.selected_row);
    gvm_hmi_addr_list_button_states();
}

namespace {

int32_t action(int button) {
    if (button >= GVM_ADDR_LIST_ROWS) {
        // The press may have changed the selected row through row_pressed(), so the buttons that
        // need a selection are refreshed.
        gvm_hmi_list_handle_button(&s.rows, button);
        gvm_hmi_addr_list_button_states();
        return k_self;
    }
    int32_t next = k_self;
    switch (button) {
        case GVM_ADDR_LIST_ADD:
            next = add();
            break;
        case GVM_ADDR_LIST_DELETE:
            next = ask_delete();
            break;
        case GVM_ADDR_LIST_CLEAR:
            next = ask_clear();
            break;
        case GVM_ADDR_LIST_SHOW:
            next = show_on_map();
            break;
        case GVM_ADDR_LIST_BACK:
            book().add_in_progress = 0;
            gvm_3d_request_transition(6);
            return gvm_hmi_goto_screen(k_self, GVM_SCREEN_ADDR_GROUPS);
        case GVM_ADDR_LIST_MAP:
            book().add_in_progress = 0;
            gvm_3d_request_transition(3);
            return gvm_hmi_return_to_map(k_self);
        case GVM_ADDR_LIST_EDIT:
            next = edit();
            break;
        default:
            break;
    }
    // When another screen was entered, the shared button table already holds its buttons, and
    // changing states by this screen's indices would hit the wrong ones.
    if (next == k_self) gvm_hmi_addr_list_button_states();
    return next;
}

}  // namespace

int32_t gvm_hmi_addr_list_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    // Scrolling is tried first, and an event the list has used does not reach the buttons.
    if (gvm_hmi_list_scroll_input(&s.rows, &s.focus, ev, &s.list, draw_now)) return k_self;
    gvm_button_screen_choices c;
    c.first_entry = GVM_ADDR_LIST_CLEAR;
    c.back_button = GVM_ADDR_LIST_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_self, &s.list, &s.focus, &s.pressed}, c, action, ev);
}

void gvm_hmi_addr_list_draw(const gvm_screen*) {
    if (!s.list.first) gvm_hmi_addr_list_layout();
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_ADDR_LIST_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    // Before the focus is set, since it can move the focus to the back button.
    gvm_hmi_addr_list_button_states();
    if (s.focus >= 0) gvm_hmi_set_focus(&s.list, s.focus, slot);
    gvm_hmi_list_draw(&s.rows);
    gvm_hmi_draw_buttons(&s.list);
    // Sets the name offset, so it has to precede the row texts.
    draw_row_marks();
    gvm_hmi_list_draw_row_texts(&s.rows, GVM_LIST_TEXT_CENTRE_Y);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_places_view gvm_hmi_addr_list_view() {
    // Caller and parameter are reported as 0, as this screen stores neither.
    return {0, 0, s.focus, s.selected_row, s.row_count, s.rows.first_visible};
}
