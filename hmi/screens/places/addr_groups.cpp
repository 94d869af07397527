// The address groups 680500, the entry to the address book: open a group's
// entries, add, rename and delete groups (the eight built-in ones are kept),
// import entries from the exchange file and export the whole book to it.
#include <algorithm>

#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_images.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/dialogs/name_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"

namespace {

// Runs a screen of fixed buttons and one list, which share a single range of button indices. Input
// goes through the shared button-screen handler to action(), which returns the id of the screen to
// show next, k_self meaning stay. The selection is held both here and in the book state;
// select_row() keeps the two in step, and the entry list then filters by the book's current group.
// enter_from() drops the selection and builds the list anew, while resume() keeps the list and its
// scroll position. Layout clears the buttons, so button_states() has to run after it.
constexpr int32_t k_self = GVM_SCREEN_ADDR_GROUPS;
// A size in bytes, not characters: 40 bytes are 20 char16_t units.
constexpr int k_name_bytes = 40;
// Handed to the name input so that it can tell a name for a new group from a new name for an
// existing one.
constexpr int k_new_param = 1, k_rename_param = 2;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});

// Lives as long as the program, so the focus of the last visit is still there on the next one;
// enter_from() resets the fields that must not carry over.
struct screen_state {
    gvm_button_list list{0, nullptr};
    int focus = -1;
    int pressed = -1;
    int selected_row = -1;
    int32_t caller = 0;
    int32_t param = 0;
    // Null geometry or a null row_text callback means the list was never created; layout and
    // resume test for that.
    gvm_list rows{};
};
screen_state s;

gvm_address_book_state& book() { return gvm_hmi_addr_state(); }
const auto& layout() { return gvm_hmi_layout_set().AddrGroupsLayout; }
bool text_entry() { return gvm_hmi_config().text_input_variant != 0; }
int groups() { return gvm_hmi_addr_group_count(); }

void draw_now() { gvm_hmi_addr_groups_draw(nullptr); }

// Reads the index back from the book instead of keeping r, so the marked row is the one the book
// really took as current.
void select_row(int r) {
    gvm_hmi_select_addr_group(r);
    s.selected_row = book().current_group_index;
}

// The name travels through buffer and the result is null in each case. The size is in bytes, so 80
// bytes give a copy limit of 39 units, which leaves one for the terminator.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    gvm_addr_group g;
    if (!buffer || bytes < 2 || !gvm_hmi_addr_group(item, &g)) return nullptr;
    gvm_hmi_wcsncpy(buffer, g.name, bytes / 2 - 1);
    return nullptr;
}

int32_t row_pressed(int32_t item) {
    select_row(item);
    return k_self;
}

int32_t row_marked(int32_t item) { return item == s.selected_row ? 1 : 0; }

// Clearing the list first also drops its count and scroll position, so this suits a fresh entry;
// resume() uses place_rows() to keep them.
void create_rows() {
    const auto& L = layout();
    s.rows = {};
    gvm_hmi_list_create_styled(&s.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0, L.list_rows,
                               gvm_hmi_list_user_data_style());
    gvm_hmi_list_set_callbacks(&s.rows, row_text, row_pressed, row_marked);
}

void place_rows() {
    const auto& L = layout();
    gvm_hmi_list_place(&s.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0, gvm_hmi_list_user_data_style());
}

// A row counts as selected when it lies inside the current group count and the book has a current
// group too. With 8 groups, row 7 passes and row 8 does not.
void button_states() {
    const bool valid = s.selected_row >= 0 && s.selected_row < groups() && book().current_group_index >= 0;
    const bool builtin = valid && gvm_hmi_is_builtin_addr_group(s.selected_row) != 0;
    // Enabling changes a button only when it was disabled, so a button that is shown pressed keeps
    // that state through a refresh.
    const auto set = [](int i, bool on) {
        gvm_button* b = gvm_hmi_button(i);
        if (!on)
            b->state = GVM_BUTTON_DISABLED;
        else if (b->state == GVM_BUTTON_DISABLED)
            b->state = GVM_BUTTON_NORMAL;
    };
    set(GVM_ADDR_GROUPS_OPEN, valid);
    set(GVM_ADDR_GROUPS_DELETE, valid && !builtin);
    set(GVM_ADDR_GROUPS_RENAME, valid && !builtin);
    // Focus must not rest on a disabled button, so it falls back to the back button. List buttons
    // start at GVM_ADDR_GROUPS_ROWS and are left alone.
    if (s.focus >= 0 && s.focus < GVM_ADDR_GROUPS_ROWS && gvm_hmi_button(s.focus)->state == GVM_BUTTON_DISABLED)
        s.focus = GVM_ADDR_GROUPS_BACK;
}

int32_t message(const char16_t* text) {
    gvm_message_request& r = gvm_hmi_message_request();
    // The request is shared by the screens, so it is cleared before filling; otherwise callbacks
    // from an earlier question could stay in it.
    r = {};
    r.return_screen = static_cast<uint32_t>(k_self);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, text, 79);
    return gvm_hmi_show_message_box(k_self, 0, 1);
}

// The count goes first because the list has to know the new row before it can scroll to it. With 9
// groups it sets count 9, then shows and selects row 8. Needs at least one group.
void show_last_row() {
    gvm_hmi_list_set_count(&s.rows, groups());
    gvm_hmi_list_scroll_to_item(&s.rows, groups() - 1);
    select_row(groups() - 1);
}

int32_t open_group() {
    select_row(s.selected_row);
    if (book().current_group_index >= 0) {
        gvm_hmi_addr_list_enter_from(k_self, 0);
        return GVM_SCREEN_ADDR_LIST;
    }
    // With no groups there is nothing to pick, so the hint is left out.
    return groups() > 0 ? message(u"请先选中一个组") : k_self;
}

// Builds the group in the book's current_group record. With text entry the record is not appended
// here: the keyboard opens with the default name, and resume() looks at the new_group flag
// afterwards. Without it the default name is final and the group is appended at once.
int32_t new_group() {
    if (groups() >= GVM_ADDR_GROUPS_MAX) return message(u"已达最大组数!");
    gvm_addr_group& g = book().current_group;
    g = {};
    g.id = static_cast<uint32_t>(gvm_hmi_next_addr_group_id());
    // An id of 9 gives the name "分组9".
    gvm_hmi_format_text(g.name, GVM_ADDR_NAME_UNITS, "%s%d", u"分组", static_cast<int>(g.id));
    if (text_entry()) {
        gvm_hmi_name_input_enter_from(k_self, k_new_param);
        gvm_hmi_name_input_set_text(g.name, k_name_bytes);
        return GVM_SCREEN_KEYBOARD;
    }
    if (gvm_hmi_append_addr_group(g)) {
        show_last_row();
        gvm_hmi_screens_save(GVM_SAVE_ADDR_GROUPS);
    }
    return k_self;
}

// Runs when the confirm box is accepted and deletes the book's current group, which delete_group()
// selected beforehand. The argument is unused.
void delete_current(uint16_t) {
    gvm_hmi_delete_addr_group();
    gvm_hmi_list_set_count(&s.rows, groups());
    // Of 10 groups, deleting row 9 moves the selection to row 8; deleting row 8 keeps 8, which is
    // now the group that followed.
    if (s.selected_row >= groups()) s.selected_row = groups() - 1;
    if (s.selected_row >= 0) gvm_hmi_list_scroll_to_item(&s.rows, s.selected_row);
    select_row(s.selected_row);
}

int32_t delete_group() {
    select_row(s.selected_row);
    // Tested here as well as in button_states(), so keeping the built-in groups does not depend on
    // the button being disabled.
    if (book().current_group_index < 0 || gvm_hmi_is_builtin_addr_group(s.selected_row)) return k_self;
    return gvm_hmi_show_confirm(u"您确认要删除地址簿组及它所包含的地址项？", delete_current, 0);
}

int32_t rename_group() {
    select_row(s.selected_row);
    // Without text entry no name could be typed, so the screen just stays.
    if (book().current_group_index < 0 || gvm_hmi_is_builtin_addr_group(s.selected_row) || !text_entry())
        return k_self;
    gvm_hmi_name_input_enter_from(k_self, k_rename_param);
    gvm_hmi_name_input_set_text(book().current_group.name, k_name_bytes);
    return GVM_SCREEN_KEYBOARD;
}

int32_t import() {
    // On success the file is left open for the import screen, which reads its records from it and
    // closes it.
    if (gvm_hmi_screens_open_addrbook_import() != 0) return message(u"文件不存在,地址簿导入失败!");
    gvm_hmi_addr_import_enter_from(k_self, 0);
    return GVM_SCREEN_ADDR_IMPORT;
}

int32_t export_book() {
    // Tested before writing, so an empty book does not touch the exchange file.
    if (gvm_hmi_addr_entry_count() == 0) return message(u"无地址信息!");
    if (gvm_hmi_screens_write_addrbook_export() != 0) return message(u"AddrBook目录不存在,地址簿导出失败!");
    return message(u"地址簿导出成功!");
}

int32_t action(int button) {
    // Indices from GVM_ADDR_GROUPS_ROWS on belong to the list. A press there can change the
    // selection, hence the refresh of the buttons.
    if (button >= GVM_ADDR_GROUPS_ROWS) {
        gvm_hmi_list_handle_button(&s.rows, button);
        button_states();
        return k_self;
    }
    int32_t next = k_self;
    switch (button) {
        case GVM_ADDR_GROUPS_BACK:
            gvm_3d_request_transition(6);
            // Back from a visit opened by the group choice leads to the main menu instead of into
            // that choice again.
            if (s.caller == GVM_SCREEN_GROUP_CHOICE) s.caller = GVM_SCREEN_MAIN_MENU;
            return gvm_hmi_goto_screen(k_self, s.caller);
        case GVM_ADDR_GROUPS_MAP:
            gvm_3d_request_transition(3);
            return gvm_hmi_return_to_map(k_self);
        case GVM_ADDR_GROUPS_OPEN:
            next = open_group();
            break;
        case GVM_ADDR_GROUPS_NEW:
            next = new_group();
            break;
        case GVM_ADDR_GROUPS_DELETE:
            next = delete_group();
            break;
        case GVM_ADDR_GROUPS_RENAME:
            next = rename_group();
            break;
        case GVM_ADDR_GROUPS_IMPORT:
            next = import();
            break;
        case GVM_ADDR_GROUPS_EXPORT:
            next = export_book();
            break;
        default:
            break;
    }
    // Buttons are reached by index in one table that other screens lay out too. Once another
    // screen has been entered the table holds its buttons, so the states are refreshed only when
    // staying here.
    if (next == k_self) button_states();
    return next;
}

}  // namespace

// Gives access to the book's own record, not a copy: bytes written through the pointer change the
// current group.
uint8_t* gvm_hmi_edited_group_record() { return reinterpret_cast<uint8_t*>(&book().current_group); }
int gvm_hmi_selected_group() { return book().current_group_index; }
// Raises the flag that makes resume() jump to the last row after the keyboard closes; resume()
// lowers it again.
void gvm_hmi_set_groups_changed() { book().new_group = 1; }
int gvm_hmi_groups_changed() { return book().new_group; }

int gvm_hmi_addr_groups_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_GROUPS_BACK), L.back_x, L.back_y, GVM_SKIN_PLACES_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_GROUPS_MAP), L.map_x, L.map_y, GVM_SKIN_PLACES_MAP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_GROUPS_OPEN), L.open_x, L.open_y, 8928);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_GROUPS_NEW), L.new_x, L.new_y, 8864);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_GROUPS_DELETE), L.delete_x, L.delete_y, 8336);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_GROUPS_RENAME), L.rename_x, L.rename_y, 8368);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_GROUPS_IMPORT), L.import_x, L.import_y, 8400);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_GROUPS_EXPORT), L.export_x, L.export_y, 8432);
    // Creates the list if layout is reached before any entry, as it can be from draw.
    if (!s.rows.geometry) create_rows();
    // The list takes the indices from GVM_ADDR_GROUPS_ROWS on, and the result is the total for the
    // screen, fixed buttons included.
    const int count = gvm_hmi_list_layout(&s.rows, GVM_ADDR_GROUPS_ROWS);
    s.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

void gvm_hmi_addr_groups_enter() {
    create_rows();
    gvm_hmi_addr_groups_layout();
    gvm_hmi_list_set_count(&s.rows, groups());
    button_states();
}

void gvm_hmi_addr_groups_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    s.selected_row = -1;
    s.caller = caller;
    s.param = param;
    s.pressed = -1;
    // Coming from the main menu starts at the back button; from elsewhere the earlier focus is
    // kept.
    if (caller == GVM_SCREEN_MAIN_MENU || s.focus < 0) s.focus = GVM_ADDR_GROUPS_BACK;
    gvm_hmi_addr_groups_enter();
}

void gvm_hmi_addr_groups_resume(int32_t from) {
    if (!s.rows.row_text) {
        gvm_hmi_addr_groups_enter();
        return;
    }
    // Saved before the list is placed and counted again, so that the user returns to the same
    // scroll position.
    const int top = s.rows.first_visible;
    place_rows();
    gvm_hmi_addr_groups_layout();
    gvm_hmi_list_set_count(&s.rows, groups());
    if (top > 0) gvm_hmi_list_set_top(&s.rows, top);
    // The flag is cleared once used, so a later return from the keyboard, such as after a rename,
    // does not jump to the end.
    if (from == GVM_SCREEN_KEYBOARD && book().new_group) {
        show_last_row();
        book().new_group = 0;
    }
    select_row(s.selected_row);
    button_states();
}

int32_t gvm_hmi_addr_groups_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    // The list sees the event first; when it takes it as scrolling, the buttons must not react to
    // it as well.
    if (gvm_hmi_list_scroll_input(&s.rows, &s.focus, ev, &s.list, draw_now)) return k_self;
    gvm_button_screen_choices c;
    c.first_entry = GVM_ADDR_GROUPS_OPEN;
    c.back_button = GVM_ADDR_GROUPS_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_self, &s.list, &s.focus, &s.pressed}, c, action, ev);
}

void gvm_hmi_addr_groups_draw(const gvm_screen*) {
    if (!s.list.first) gvm_hmi_addr_groups_layout();
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    // Comes before the focus is set, because it may move the focus off a disabled button.
    button_states();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_ADDR_GROUPS_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    if (s.focus >= 0) gvm_hmi_set_focus(&s.list, s.focus, slot);
    gvm_hmi_list_draw(&s.rows);
    gvm_hmi_draw_buttons(&s.list);
    // Texts follow the list and button images so that these do not cover them.
    gvm_hmi_list_draw_texts(&s.rows);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

// The values are matched to the view's fields by position, so their order must follow its
// declaration.
gvm_places_view gvm_hmi_addr_groups_view() {
    return {s.caller, s.param, s.focus, s.selected_row, s.rows.item_count, s.rows.first_visible};
}
