// The address book as a destination list 770104: the entries of every group
// (or of the chosen one) narrowed by the typed text, each row with the
// entry's number in the whole book, its icon and its name; a row shows the
// entry on the map in the list-item preview, from where the user navigates
// or uses the point.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_images.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/keyboard.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"

// The toolkit's address-book filter (hmi/toolkit/input/keypad_dictionary.h,
// whose record constants the address book's header names as well): the
// entries of a group (-1 every group) whose names pass the text, and the
// book index of each.
int gvm_hmi_filter_address_book(int group, const char16_t* filter);
int gvm_hmi_address_filter_entry(int i);

namespace {

// Shows the address-book entries that pass a typed text and a group filter, and opens the pressed
// one in the map preview. The text field calls text_changed, which stores the text in g.typed,
// lets refilter fill g.table with book indices, and refreshes list and focus. Row texts, row marks
// and presses go from the row through g.table to the book, so the table and g.count must be
// renewed whenever text or group changes. Buttons lie in one array in the order fixed buttons,
// list, keyboard, and the layout must exist before the text input is started. Key and pen presses
// of these buttons end in action, whose result is the screen to show next.
constexpr int32_t k_self = GVM_SCREEN_DEST_LIST;
constexpr int k_typed_units = 20;
constexpr int k_wide_display = 800;
constexpr int k_wide_number_shift = 20;
constexpr int k_icon_gap = 8;

// Lives on between visits. table maps a list row to its index in the whole book, and only its
// first count entries are valid; selected is a row and focus a button index, with -1 for none.
struct screen_state {
    char16_t typed[k_typed_units] = {};
    gvm_button_list buttons{0, nullptr};
    int16_t focus = 0;
    int16_t selected = -1;
    int16_t pen_down = -1;
    int32_t caller = 0;
    int32_t param = 0;
    int count = 0;
    uint8_t started = 0;
    uint8_t group_choice_opened = 0;
    uint8_t quiet = 0;
    int16_t table[GVM_ADDR_ENTRIES_MAX] = {};
    gvm_list list{};
    gvm_input_field_desc desc{};
};
screen_state g;

const auto& list_layout() { return gvm_hmi_layout_set().SearchListLayout_770104; }
const auto& edit_layout() { return gvm_hmi_layout_set().SearchEditLayout; }
gvm_button* buttons() { return gvm_hmi_button(0); }
// Two buttons of the list come before its rows, so with first_button 3 and 6 rows per page the
// rows are buttons 5 to 10 and the keyboard starts at 11. The result changes with the number of
// rows per page, so it is computed at each use.
int keyboard_first() { return g.list.rows_per_page + g.list.first_button + 2; }
void draw_now() { gvm_hmi_dest_list_draw(nullptr); }

// The filter's group: -1 every group, else the current group's id.
int filter_group() {
    if (gvm_hmi_dest_list_all_groups() != 0) return -1;
    gvm_addr_group group;
    // An index without a group falls back to every group.
    if (!gvm_hmi_addr_group(gvm_hmi_addr_state().current_group_index, &group)) return -1;
    return static_cast<int>(group.id);
}

void refilter() {
    // The filter gets a copy with a-z raised to A-Z (97 - 32 = 65 for the first letter), while
    // g.typed keeps what was typed for the input field.
    char16_t upper[k_typed_units] = {};
    for (int i = 0; i < k_typed_units - 1 && g.typed[i]; ++i)
        upper[i] = g.typed[i] >= u'a' && g.typed[i] <= u'z' ? static_cast<char16_t>(g.typed[i] - 32) : g.typed[i];
    // The bound protects g.table, which holds 2000 indices. They are copied because later calls
    // work from g.table and not from the toolkit's last result.
    g.count = std::clamp(gvm_hmi_filter_address_book(filter_group(), upper), 0, GVM_ADDR_ENTRIES_MAX);
    for (int i = 0; i < g.count; ++i) g.table[i] = static_cast<int16_t>(gvm_hmi_address_filter_entry(i));
}

const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    gvm_user_point e;
    // At least one two-byte unit is required, as the copy length bytes / 2 - 1 would otherwise be
    // negative; 40 bytes give 19 characters.
    if (!buffer || bytes < 2 || item < 0 || item >= g.count || !gvm_hmi_addr_entry(g.table[item], &e)) return nullptr;
    gvm_hmi_wcsncpy(buffer, e.name, bytes / 2 - 1);
    return nullptr;
}

int32_t row_marked(int32_t item) { return item == g.selected ? 1 : 0; }

int32_t row_pressed(int32_t item) {
    gvm_user_point e;
    // Returns 0 for a row without an entry, which action takes as staying on this screen.
    if (item < 0 || item >= g.count || !gvm_hmi_addr_entry(g.table[item], &e)) return 0;
    g.selected = static_cast<int16_t>(item);
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->map_centre_x = e.x;
        s->map_centre_y = e.y;
    }
    gvm_map_preview_point& p = gvm_hmi_map_preview_point();
    p = {};
    p.x = e.x;
    p.y = e.y;
    std::copy(std::begin(e.name), std::end(e.name), p.name);
    // The preview gets the length of the filtered list and the row within it, not the entry's
    // index in the book.
    gvm_hmi_preview_item_count() = static_cast<int16_t>(g.count);
    gvm_hmi_preview_item_index() = static_cast<int16_t>(item);
    gvm_hmi_end_text_input();
    gvm_hmi_list_item_map_enter_from(k_self, g.param);
    return GVM_SCREEN_LIST_ITEM_PREVIEW;
}

void text_changed(const char16_t* text) {
    // The field is cleared before text is read, so text must not point at g.typed itself unless
    // that is empty; gvm_hmi_dest_list_resume passes a copy for this reason.
    std::fill(std::begin(g.typed), std::end(g.typed), u'\0');
    for (int i = 0; text && i < k_typed_units - 1 && text[i]; ++i) g.typed[i] = text[i];
    refilter();
    gvm_hmi_reset_button_states(&g.buttons);
    // The count must be the new one before the focus is corrected, since the focused row may be
    // gone after the filter.
    gvm_hmi_list_set_count(&g.list, g.count);
    g.focus = static_cast<int16_t>(gvm_hmi_list_fix_focus(&g.list, g.focus));
    // While the screen is being entered or resumed, quiet holds the drawing back until the list is
    // complete.
    if (!g.quiet) draw_now();
}

void keyboard_changed(int hidden, int method) {
    gvm_hmi_set_keyboard_button_images(buttons(), hidden, method, keyboard_first());
    const auto& L = list_layout();
    // There are three shapes: a shown keyboard with method 0 gets the narrow list; otherwise the
    // wide place is used, with full_rows for another method and short_rows for method 0 with the
    // keyboard hidden.
    if (hidden == 0 && method == 0) {
        gvm_hmi_list_place(&g.list, L.list_x + edit_layout().list_pad_offset, L.list_y, L.narrow_list_width,
                           L.narrow_list_height, 0, gvm_hmi_list_entry_style());
        gvm_hmi_list_set_rows(&g.list, L.narrow_rows, 0);
    } else {
        gvm_hmi_list_place(&g.list, L.list_x, L.list_y, L.list_width, L.list_height, 0, gvm_hmi_list_default_style());
        gvm_hmi_list_set_rows(&g.list, method != 0 ? L.full_rows : L.short_rows, 0);
    }
}

// Together with focused_key this lets the text input share g.focus, so keyboard and screen buttons
// have one focus between them.
void key_pressed(int slot) { g.focus = static_cast<int16_t>(slot); }
void focused_key(int* slot) {
    if (slot) *slot = g.focus;
}

void start_text_input() {
    const gvm_settings* s = gvm_hmi_get_settings();
    const uint32_t option = s ? s->keyboard_start_option : 0;
    g.desc.handwriting_wanted = 0;
    // Only a first start resets the method; after a resume started is 1 and the method last used
    // stays.
    if (g.started == 0) g.desc.input_method = 0;
    g.desc.keyboard_hidden = static_cast<int16_t>(option & 0xFFFF);
    g.desc.edit_kind = 0;
    gvm_hmi_init_entry_field_spec(&g.desc, g.buttons.count, keyboard_first());
    gvm_hmi_begin_text_input(buttons(), &g.desc, text_changed, keyboard_changed, key_pressed, focused_key, draw_now,
                             gvm_hmi_screen_slot());
    keyboard_changed(g.desc.keyboard_hidden, g.desc.input_method);
}

void create_list() {
    const auto& L = list_layout();
    g.list = {};
    gvm_hmi_list_create(&g.list, L.list_x, L.list_y, L.list_width, L.list_height, 0, L.list_rows);
    gvm_hmi_list_set_text_align(&g.list, GVM_LIST_TEXT_CENTRE_Y);
    gvm_hmi_list_set_callbacks(&g.list, row_text, row_pressed, row_marked);
}

// Each visible row's number in the whole book and its icon, and the name's
// offset after them (the row record keeps what was drawn last).
void draw_row_marks() {
    const gvm_list& l = g.list;
    if (!l.geometry || l.first_visible < 0) return;
    const int slot = gvm_hmi_screen_slot();
    auto& R = gvm_hmi_layout_set().AddrListRowLayout;
    const gvm_skin_image icon0 = gvm_hmi_skin_image(GVM_USER_POINT_ICON_FIRST);
    int ten_width = 0, height = 0;
    // The width of "10" is a lower bound for the number column, so the icons of entries 1 to 9
    // stand in line with that of entry 10.
    gvm_hmi_text_extent(R.number_size, u"10", &ten_width, &height);
    const int shift = gvm_hmi_layout_set().DisplayLayout.width == k_wide_display ? k_wide_number_shift : 0;
    for (int r = 0; r < l.visible_rows && r < l.rows_per_page; ++r) {
        const int item = l.first_visible + r;
        gvm_user_point e;
        if (item >= g.count || !gvm_hmi_addr_entry(g.table[item], &e)) break;
        const gvm_button* row = gvm_hmi_button(l.first_button + 2 + r);
        char16_t number[8] = {};
        // Book indices count from 0, so index 41 is shown as 42; the largest number, 2000, fits
        // the 8 units with its terminator.
        gvm_hmi_format_text(number, 8, "%d", g.table[item] + 1);
        int w = 0;
        gvm_hmi_text_extent(R.number_size, number, &w, &height);
        const int width = std::max({w, ten_width, static_cast<int>(R.number_width)});
        const gvm_rect box{static_cast<int16_t>(row->left + shift), row->top,
                           static_cast<int16_t>(row->left + shift + width), row->bottom};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, number, R.number_colour, -1,
                                  R.number_size, slot);
        // Offsets from the row's left edge: with shift 20 and a number width of 30 the icon stands
        // at 58, and an icon 24 wide puts the name at 90. An icon 24 high in a row of 40 gets
        // icon_y 8, which centres it.
        R.icon_x = static_cast<int16_t>(shift + width + k_icon_gap);
        R.icon_y = static_cast<int16_t>((row->bottom - row->top - icon0.height) / 2);
        R.text_x = static_cast<int16_t>(R.icon_x + icon0.width + k_icon_gap);
        gvm_skin_image icon = icon0;
        icon.handle = gvm_hmi_addr_icon_image(e.icon);
        gvm_hmi_draw_overlay_image(icon, row->left + R.icon_x, row->top + R.icon_y, slot);
    }
    // One offset serves the whole list, that of the last row drawn, so it must be set before the
    // row texts are drawn.
    gvm_hmi_list_set_offsets(&g.list, R.text_x, 0, 0);
}

int32_t action(int index) {
    switch (index) {
        case GVM_DEST_LIST_BACK:
            gvm_3d_request_transition(6);
            g.group_choice_opened = 0;
            gvm_hmi_end_text_input();
            return gvm_hmi_goto_screen(k_self, g.caller);
        case GVM_DEST_LIST_MAP:
            gvm_3d_request_transition(3);
            g.group_choice_opened = 0;
            gvm_hmi_addr_state().add_in_progress = 0;
            gvm_hmi_end_text_input();
            return gvm_hmi_return_to_map(k_self);
        case GVM_DEST_LIST_GROUP: {
            // The first opening since the list was entered passes 1, later ones 0; Back, Map and a
            // new entry start this over.
            const int param = g.group_choice_opened == 0 ? 1 : 0;
            g.group_choice_opened = 1;
            gvm_hmi_end_text_input();
            gvm_hmi_addr_group_choose_enter_from(k_self, param);
            return GVM_SCREEN_GROUP_CHOICE;
        }
        default:
            break;
    }
    // Buttons from keyboard_first() on belong to the keyboard and are not handled here.
    // last_pressed is read as the pressed row's answer: a screen to open, or 0 to stay.
    if (index >= GVM_DEST_LIST_ROWS && index < keyboard_first()) {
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

int32_t key_input(int key) {
    // The order matters: the keyboard has the first claim on a key, then the list's scrolling, and
    // only what both refuse acts on the buttons.
    if (gvm_hmi_keyboard_key(key)) return k_self;
    if (gvm_hmi_list_key_scroll(&g.list, &g.focus, key, &g.buttons)) return k_self;
    if (key == GVM_KEY_CONFIRM) {
        // Without a focus the first confirm only shows one, on the map button, and presses
        // nothing.
        if (g.focus < 0) {
            g.focus = GVM_DEST_LIST_MAP;
            gvm_hmi_focus_button(g.focus, &g.buttons);
            return k_self;
        }
        if (!pressable(g.focus)) return k_self;
        const int chosen = g.focus;
        gvm_hmi_press_button_redraw(chosen, &g.buttons);
        const int32_t next = action(chosen);
        if (next == k_self) gvm_hmi_focus_button(chosen, &g.buttons);
        return next;
    }
    if (key == GVM_KEY_BACK) return action(GVM_DEST_LIST_BACK);
    if (key >= 2 && key <= 9) {
        if (g.focus >= 0) {
            const int found = gvm_hmi_next_focus(g.focus, gvm_hmi_key_to_direction(key), &g.buttons);
            if (found >= 0) g.focus = static_cast<int16_t>(found);
        } else {
            g.focus = GVM_DEST_LIST_MAP;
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
            g.focus = g.pen_down;
            gvm_hmi_press_button(g.pen_down, &g.buttons);
        }
        gvm_hmi_list_track_scrollbar(&g.focus, ev, &g.buttons, &g.list, draw_now);
        return k_self;
    }
    if (ev->type == GVM_INPUT_PEN_UP) {
        if (g.pen_down < 0) return k_self;
        g.pen_down = static_cast<int16_t>(gvm_hmi_hit_test_buttons(&g.buttons, ev));
        // A press counts only when the pen comes up on the focused button; sliding off leaves that
        // button focused and does nothing more.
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

int gvm_hmi_dest_list_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = list_layout();
    gvm_hmi_place_skin_button(&buttons()[GVM_DEST_LIST_BACK], L.back_x, L.back_y, GVM_SKIN_PLACES_BACK);
    gvm_hmi_place_skin_button(&buttons()[GVM_DEST_LIST_MAP], L.map_x, L.map_y, GVM_SKIN_PLACES_MAP);
    gvm_hmi_place_skin_button(&buttons()[GVM_DEST_LIST_GROUP], L.scope_x, L.scope_y, GVM_SKIN_DEST_LIST_GROUP);
    if (!g.list.geometry) create_list();
    // Each part returns the next free button index, so the list follows the fixed buttons and the
    // keyboard follows the list; the final index is the count.
    const int k = gvm_hmi_list_layout(&g.list, GVM_DEST_LIST_ROWS);
    const auto& E = edit_layout();
    const int end = gvm_hmi_layout_keyboard_buttons(buttons(), k, E.edit_x, E.edit_y, E.edit_width, E.edit_height);
    g.buttons = {static_cast<int16_t>(end), buttons()};
    return end;
}

void gvm_hmi_dest_list_enter() {
    std::fill(std::begin(g.typed), std::end(g.typed), u'\0');
    gvm_hmi_dest_list_all_groups() = 1;
    gvm_hmi_addr_state().current_group_index = 0;
    g.selected = -1;
    create_list();
    gvm_hmi_dest_list_layout();
    g.started = 0;
    start_text_input();
    g.count = 0;
    g.quiet = 1;
    gvm_hmi_set_input_text(g.typed);
    g.quiet = 0;
}

void gvm_hmi_dest_list_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.focus = 0;
    g.caller = caller;
    g.param = param;
    g.pen_down = -1;
    g.group_choice_opened = 0;
    gvm_hmi_dest_list_enter();
}

void gvm_hmi_dest_list_resume(int32_t from) {
    if (!g.list.geometry) {
        gvm_hmi_dest_list_enter();
        return;
    }
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_list_set_rows(&g.list, list_layout().list_rows, 0);
    gvm_hmi_dest_list_layout();
    g.started = 1;
    // A new group gives a new table, so the old row number would point at some other entry.
    if (from == GVM_SCREEN_GROUP_CHOICE) g.selected = -1;
    gvm_hmi_end_text_input();
    start_text_input();
    char16_t kept[k_typed_units] = {};
    std::copy(std::begin(g.typed), std::end(g.typed), kept);
    g.quiet = 1;
    gvm_hmi_set_input_text(kept);
    // The handwriting field hands on a text only when its OK is pressed: the
    // kept text and the group chosen filter the list here either way.
    text_changed(kept);
    g.quiet = 0;
    // The filter may have left fewer rows than before, so the old selection is checked against the
    // new count.
    if (g.selected >= 0 && g.selected < g.count) gvm_hmi_list_scroll_to_item(&g.list, g.selected);
}

void gvm_hmi_dest_list_draw(const gvm_screen*) {
    if (!g.buttons.first) gvm_hmi_dest_list_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.buttons, g.focus, slot);
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_DEST_LIST_TITLE).handle, slot);
    gvm_hmi_list_draw(&g.list);
    gvm_hmi_update_candidate_arrows();
    gvm_hmi_draw_buttons(&g.buttons);
    draw_row_marks();
    gvm_hmi_list_draw_row_texts(&g.list, GVM_LIST_TEXT_CENTRE_Y);
    const auto& L = list_layout();
    const gvm_button& group = buttons()[GVM_DEST_LIST_GROUP];
    const gvm_rect box{group.left, group.top, group.right, group.bottom};
    gvm_addr_group current;
    const char16_t* name = gvm_hmi_dest_list_all_groups() != 0 ? u"全部" : u"";
    if (gvm_hmi_dest_list_all_groups() == 0 && gvm_hmi_addr_group(gvm_hmi_addr_state().current_group_index, &current))
        name = current.name;
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, name, L.label_colour, -1, L.label_size, slot);
    gvm_hmi_hide_input_windows();
    gvm_hmi_draw_text_input();
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_show_input_windows();
}

int32_t gvm_hmi_dest_list_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    const int32_t next = ev->type == GVM_INPUT_KEY ? key_input(ev->key) : pen_input(ev);
    // Ends the input on the way to another screen, except for these two. A row press or a fixed
    // button has already ended it in its own handler, so the call can come twice.
    if (next != k_self && next != 770121 && next != GVM_SCREEN_NAME_SEARCH) gvm_hmi_end_text_input();
    return next;
}

int32_t gvm_hmi_dest_list_action(int index) { return action(index); }

// Points into the live state: the entries change with each refilter, and only the first
// gvm_hmi_dest_list_count() of them are valid.
const int16_t* gvm_hmi_dest_list_index_table() { return g.table; }
int gvm_hmi_dest_list_count() { return g.count; }

gvm_dest_list_view gvm_hmi_dest_list_view() {
    gvm_dest_list_view v{};
    std::copy(std::begin(g.typed), std::end(g.typed), v.typed);
    v.caller = g.caller;
    v.param = g.param;
    v.focus = g.focus;
    v.selected = g.selected;
    v.count = g.count;
    v.first_visible = g.list.first_visible;
    v.group_choice_opened = g.group_choice_opened;
    return v;
}
