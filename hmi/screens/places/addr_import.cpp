// The address-book import 680700: the entries of the exchange file that
// the shell accepted, each with its number, icon and name and a tick;
// select all / clear all; the ticked entries appended to the book in file
// order, a name already in the book asked through the four-choice dialog
// (overwrite, skip, overwrite all, stop); a full book keeps what was
// imported so far.
#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_images.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Lets the user tick records of the open exchange file and merges them into the book as a run that
// can pause. Records are read through the screen hooks, and one tick is kept per record. step()
// walks the records after the cursor and returns to the caller whenever a duplicate needs an
// answer; the dialog's callback writes the entry or sets the policy, and resume() then calls
// step() again. The candidate, cursor and policy in the shared state carry the run across these
// pauses. Finishing, a full book, back and map close the file.
constexpr int32_t k_self = GVM_SCREEN_ADDR_IMPORT;
constexpr int k_list_style = 2;
// Bounds on the tick buttons laid out; the upper one matches the six tick positions in the layout
// record.
constexpr int k_ticks_least = 4, k_ticks_most = 6;
// Used twice in a row: between number and icon, and between icon and name.
constexpr int k_number_gap = 8;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});
// Duplicate policies: ask (0 after an overwrite, 1 after a skip), overwrite
// all, stopped.
constexpr int k_overwrite_all = 3, k_stop = 4;

// Holds the progress of a run as well as the screen, since control leaves step() while the dialog
// is open.
struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = GVM_ADDR_IMPORT_BACK;
    int pressed = -1;
    // Index of the first tick button, directly after the list's own buttons; action() uses it to
    // tell the two apart.
    int first_tick = 0;
    int tick_count = 0;
    // Number of listed records, capped at GVM_ADDR_ENTRIES_MAX so that an index below it fits the
    // ticks array.
    int n = 0;
    int left_out = 0;
    // What the next press of the button does: 1 ticks the records, 0 clears them.
    uint8_t select_all = 1;
    uint8_t ticks[GVM_ADDR_ENTRIES_MAX] = {};
    // The last record step() has taken up, -1 before the first.
    int16_t cursor = -1;
    int16_t duplicate = -1;
    int16_t policy = 0;
    // The record in hand. It has to stay unchanged while the dialog is open, because the overwrite
    // callbacks write it into the book.
    gvm_user_point candidate{};
    gvm_list rows{};
};
screen_state g;

const auto& layout() { return gvm_hmi_layout_set().SelectListLayout_680700; }
void draw_now() { gvm_hmi_addr_import_draw(nullptr); }

bool any_ticked() {
    for (int i = 0; i < g.n; ++i)
        if (g.ticks[i]) return true;
    return false;
}

// Copies the name into buffer and returns null either way; the limit of bytes / 2 - 1 units leaves
// room for a terminator.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    gvm_user_point p;
    if (!buffer || bytes < 2 || !gvm_hmi_addr_import_record(item, &p)) return nullptr;
    gvm_hmi_wcsncpy(buffer, p.name, bytes / 2 - 1);
    return nullptr;
}

// Toggles the tick, for a press on the row as well as on its tick button. The range test makes
// tick buttons beside empty rows do nothing.
int32_t row_pressed(int32_t item) {
    if (item >= 0 && item < g.n) g.ticks[item] = g.ticks[item] ? 0 : 1;
    return k_self;
}

// No row is highlighted on this screen; the ticks alone show the choice.
int32_t row_marked(int32_t) { return 0; }

// Creating starts from a cleared list and sets the callbacks. Placing keeps the existing list and
// is what resume() asks for.
void place_rows(bool create) {
    const auto& L = layout();
    if (create) {
        g.rows = {};
        gvm_hmi_list_create_styled(&g.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0, L.list_rows,
                                   gvm_hmi_list_get_style(k_list_style));
        gvm_hmi_list_set_text_align(&g.rows, GVM_LIST_TEXT_CENTRE_Y);
        gvm_hmi_list_set_callbacks(&g.rows, row_text, row_pressed, row_marked);
    } else {
        gvm_hmi_list_place(&g.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0,
                           gvm_hmi_list_get_style(k_list_style));
    }
}

void button_states() {
    const bool none = g.n == 0;
    gvm_hmi_button(GVM_ADDR_IMPORT_RUN)->state = none || !any_ticked() ? GVM_BUTTON_DISABLED : GVM_BUTTON_NORMAL;
    gvm_hmi_button(GVM_ADDR_IMPORT_NONE)->state = GVM_BUTTON_DISABLED;
    gvm_button* all = gvm_hmi_button(GVM_ADDR_IMPORT_ALL);
    // The state is put back after the button is placed again, so changing the image does not alter
    // it. The image shows what the next press will do.
    const uint8_t state = all->state;
    gvm_hmi_place_skin_button(all, all->left, all->top,
                              g.select_all == 1 ? GVM_SKIN_IMPORT_SELECT_ALL : GVM_SKIN_IMPORT_CLEAR_ALL);
    all->state = state;
    for (int r = 0; r < g.tick_count; ++r) {
        // Tick buttons stay put while the list scrolls under them: with first_visible 4, the third
        // tick shows record 6. Places past the last record show no tick.
        const int item = g.rows.first_visible + r;
        gvm_hmi_set_select_mark(g.first_tick + r, item >= 0 && item < g.n && g.ticks[item] ? 1 : 0, 0);
    }
    if (g.focus >= 0 && gvm_hmi_button(g.focus)->state == GVM_BUTTON_DISABLED) g.focus = GVM_ADDR_IMPORT_BACK;
}

void close_file() {
    // The hook may be unset, in which case there is nothing to call.
    if (const auto close = gvm_hmi_screen_hooks().close_import) close();
}

// The number, the icon and the name's offset of each visible row, after
// the tick column.
void draw_row_marks() {
    const gvm_list& l = g.rows;
    if (!l.geometry || l.first_visible < 0) return;
    const int slot = gvm_hmi_screen_slot();
    const gvm_skin_image icon0 = gvm_hmi_skin_image(GVM_USER_POINT_ICON_FIRST);
    int ten_width = 0, height = 0;
    // The width of "10" is the least width of the number column, so that icons beside 1 to 9 line
    // up with those beside 10 to 99.
    gvm_hmi_text_extent(l.geometry->text_size, u"10", &ten_width, &height);
    const int left = layout().text_x;
    int text_x = left;
    for (int r = 0; r < l.visible_rows && r < l.rows_per_page; ++r) {
        const int item = l.first_visible + r;
        gvm_user_point p;
        if (item >= l.item_count || !gvm_hmi_addr_import_record(item, &p)) break;
        // The list has two buttons of its own before the row buttons, hence the 2.
        const gvm_button* row = gvm_hmi_button(l.first_button + 2 + r);
        char16_t number[8] = {};
        gvm_hmi_format_text(number, 8, "%d", item + 1);
        int w = 0;
        gvm_hmi_text_extent(l.geometry->text_size, number, &w, &height);
        const int width = std::max(w, ten_width);
        const gvm_rect box{static_cast<int16_t>(row->left + left), row->top,
                           static_cast<int16_t>(row->left + left + width), row->bottom};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &box, number, l.geometry->text_colour, -1,
                                  l.geometry->text_size, slot);
        gvm_skin_image icon = icon0;
        // Only the image handle changes; the size of the first icon is used for placing every
        // icon, which keeps the column even.
        icon.handle = gvm_hmi_addr_icon_image(p.icon);
        const int icon_x = left + width + k_number_gap;
        gvm_hmi_draw_overlay_image(icon, row->left + icon_x, row->top + (row->bottom - row->top - icon0.height) / 2,
                                   slot);
        // With a left edge of 10, a number 20 wide and an icon 24 wide, the icon starts at 38 and
        // the name at 70.
        text_x = icon_x + icon0.width + k_number_gap;
    }
    // One offset serves the whole list and comes from the last row drawn. Numbers grow downwards,
    // so that row has the most digits. It must be set before the names are drawn.
    gvm_hmi_list_set_offsets(&g.rows, text_x, 0, 0);
}

int32_t book_full() {
    gvm_message_request& r = gvm_hmi_message_request();
    r = {};
    // Closing the box leads to the groups, not back here, since the run is over and the file is
    // closed.
    r.return_screen = static_cast<uint32_t>(GVM_SCREEN_ADDR_GROUPS);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, u"地址簿列表已满!请删除部分地址后再导入!", 79);
    // Saving here keeps the entries added before the book filled up, as step() returns without
    // reaching its own save.
    gvm_hmi_screens_save(GVM_SAVE_ADDR_ENTRIES);
    close_file();
    return gvm_hmi_show_message_box(k_self, 0, 1);
}

// A candidate of a group the table lacks joins "其它" (id 7).
void group_rule(gvm_user_point& p) {
    if (gvm_hmi_addr_group_exists(p.group) < 0) p.group = static_cast<uint16_t>(GVM_ADDR_OTHER_GROUP_ID);
}

// 0 when appended, else the message box's id.
int32_t append() {
    const gvm_address_store a = gvm_hmi_screens_address_store();
    const int count = gvm_hmi_addr_entry_count();
    // Tested for each new entry, because earlier ones in the same run may have used the last room.
    if (count >= GVM_ADDR_ENTRIES_MAX) return book_full();
    if (!a.count) return 0;
    group_rule(g.candidate);
    // Entries are numbered from 0, so the count is also the first free index: with 12 entries this
    // writes index 12 and then sets the count to 13.
    gvm_hmi_put_addr_entry(count, g.candidate);
    *a.count = static_cast<int16_t>(count + 1);
    return 0;
}

// Replaces entry k as a whole. The count stays as it is, so this also works in a full book.
void overwrite(int k) {
    group_rule(g.candidate);
    gvm_hmi_put_addr_entry(k, g.candidate);
}

int32_t ask(int k) {
    g.duplicate = static_cast<int16_t>(k);
    // Not cleared, unlike the message request: the four callbacks were set when the run started
    // and have to last for each question in it.
    gvm_choice4_request& r = gvm_hmi_choice4_request();
    // The dialog's callbacks take an entry index as their argument, and this is the one they are
    // meant to get.
    r.parameter = static_cast<uint16_t>(k);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_user_point there;
    gvm_hmi_addr_entry(k, &there);
    gvm_hmi_format_text(r.text, 80, "\"%s%s", there.name, u"已经存在,是否覆盖?");
    gvm_hmi_choice4_enter_from(k_self, 0);
    return GVM_SCREEN_CHOICE4_DIALOG;
}

}  // namespace

// Requires a non-null out and the record count already set. A failure leaves out zeroed. The hook
// must supply at least sizeof *out bytes, which are copied instead of cast, so they need no
// alignment.
bool gvm_hmi_addr_import_record(int index, gvm_user_point* out) {
    *out = {};
    const auto record = gvm_hmi_screen_hooks().import_record;
    if (index < 0 || index >= g.n || !record) return false;
    const uint8_t* bytes = record(static_cast<uint32_t>(index));
    if (!bytes) return false;
    std::memcpy(out, bytes, sizeof *out);
    // The text comes from a file and may fill its field to the end, so the last unit is forced to
    // zero before anything reads it as a string.
    out->name[GVM_ADDR_NAME_UNITS - 1] = 0;
    out->name_copy[GVM_ADDR_NAME_UNITS - 1] = 0;
    out->voice_text[GVM_ADDR_NAME_UNITS - 1] = 0;
    // Values from the file are brought into range before use: icon -1 is allowed, other unknown
    // icons become 0. Sounds below the table size and the two special values pass.
    if (out->icon < -1 || out->icon >= GVM_ADDR_ICON_SLOTS) out->icon = 0;
    if (out->sound >= GVM_ADDR_SOUNDS && out->sound != GVM_ADDR_SOUND_NAME && out->sound != GVM_ADDR_SOUND_TEXT)
        out->sound = 0;
    return true;
}

// Returns the id itself when the group is found, not its position in the table, so callers can
// test for a negative result.
int gvm_hmi_addr_group_exists(uint32_t id) {
    return gvm_hmi_addr_group_index_of(id) >= 0 ? static_cast<int>(id) : -1;
}

int gvm_hmi_addr_import_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_IMPORT_RUN), L.action_x, L.action_y, GVM_SKIN_IMPORT_RUN);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_IMPORT_BACK), L.back_x, L.back_y, GVM_SKIN_PLACES_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_IMPORT_MAP), L.map_x, L.map_y, GVM_SKIN_PLACES_MAP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_ADDR_IMPORT_ALL), L.select_all_x, L.select_all_y,
                              GVM_SKIN_IMPORT_SELECT_ALL);
    // Button 1 holds no rectangle: nothing is drawn or hit there.
    gvm_hmi_button(GVM_ADDR_IMPORT_NONE)->enabled = 0;
    if (!g.rows.geometry) place_rows(true);
    // The list's buttons end where the ticks begin, so the value returned here becomes the first
    // tick index.
    g.first_tick = gvm_hmi_list_layout(&g.rows, GVM_ADDR_IMPORT_ROWS);
    const int16_t tick_x[k_ticks_most] = {L.tick1_x, L.tick2_x, L.tick3_x, L.tick4_x, L.tick5_x, L.tick6_x};
    const int16_t tick_y[k_ticks_most] = {L.tick1_y, L.tick2_y, L.tick3_y, L.tick4_y, L.tick5_y, L.tick6_y};
    // A list of 3 rows still gets 4 ticks and one of 8 rows gets 6, so the index never leaves the
    // position arrays.
    g.tick_count = std::clamp(g.rows.rows_per_page, k_ticks_least, k_ticks_most);
    for (int r = 0; r < g.tick_count; ++r) {
        gvm_hmi_place_skin_button(gvm_hmi_button(g.first_tick + r), tick_x[r], tick_y[r], GVM_SKIN_IMPORT_TICK);
        gvm_hmi_button(g.first_tick + r)->state = GVM_BUTTON_DISABLED;
    }
    const int count = g.first_tick + g.tick_count;
    g.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

void gvm_hmi_addr_import_enter() {
    gvm_hmi_addr_import_layout();
    g.focus = GVM_ADDR_IMPORT_BACK;
    g.select_all = 1;
    button_states();
}

void gvm_hmi_addr_import_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    g.pressed = -1;
    g.policy = 0;
    g.cursor = -1;
    const auto& h = gvm_hmi_screen_hooks();
    // The minimum is taken while the count is still unsigned, so a huge value cannot turn negative
    // in the conversion. Without the hook the list is empty.
    g.n = h.import_count ? static_cast<int>(std::min<uint32_t>(h.import_count(), GVM_ADDR_ENTRIES_MAX)) : 0;
    g.left_out = h.import_skipped ? static_cast<int>(h.import_skipped()) : 0;
    place_rows(true);
    gvm_hmi_list_set_count(&g.rows, g.n);
    gvm_hmi_addr_import_enter();
    // Ticks of an earlier visit are dropped here. The states computed inside enter() still saw
    // them, so they are computed once more.
    std::fill(std::begin(g.ticks), std::end(g.ticks), 0);
    button_states();
}

void gvm_hmi_addr_import_resume(int32_t from) {
    const int top = g.rows.first_visible;
    place_rows(false);
    gvm_hmi_addr_import_layout();
    gvm_hmi_list_set_count(&g.rows, g.n);
    if (top > 0) gvm_hmi_list_set_top(&g.rows, top);
    button_states();
    // Only an answer in the dialog continues the run. After stop the screen simply stays, with its
    // ticks as they were.
    if (from != GVM_SCREEN_CHOICE4_DIALOG || g.policy == k_stop) return;
    gvm_hmi_redraw_screen();
    const int32_t next = gvm_hmi_addr_import_step();
    // resume() has no result through which to name the next screen, so it switches by itself when
    // the run ends or another question comes up.
    if (next != 0 && next != k_self) {
        gvm_hmi_set_current_screen(next);
        gvm_hmi_redraw_screen();
    }
}

int32_t gvm_hmi_addr_import_step() {
    for (int i = g.cursor + 1; i < g.n; ++i) {
        // Moved on before the record is handled, so a pause does not repeat it: with ticks on 0, 2
        // and 5 and a question about 2, the next call starts at 3.
        g.cursor = static_cast<int16_t>(i);
        if (!g.ticks[i]) continue;
        if (!gvm_hmi_addr_import_record(i, &g.candidate)) continue;
        // Looked up in the book as it now stands, so a second record in the file with a name just
        // imported counts as a duplicate too.
        const int k = gvm_hmi_find_addr_entry_by_name(g.candidate);
        if (g.policy == 0 || g.policy == 1) {
            if (k >= 0) return ask(k);
            // Nonzero means the book is full and the message box is to be shown; the run ends
            // there.
            if (const int32_t r = append(); r != 0) return r;
        } else if (g.policy == k_overwrite_all) {
            if (k >= 0)
                overwrite(k);
            else if (const int32_t r = append(); r != 0)
                return r;
        }
    }
    // Saved once for the whole run, not per entry. The groups screen is then resumed before its id
    // is returned, so it is laid out when it is shown.
    gvm_hmi_screens_save(GVM_SAVE_ADDR_ENTRIES);
    gvm_hmi_addr_map_changed();
    close_file();
    gvm_hmi_addr_groups_resume(k_self);
    return GVM_SCREEN_ADDR_GROUPS;
}

void gvm_hmi_addr_import_overwrite(uint16_t k) {
    // Back to asking: the answer holds for this one entry, and the next duplicate brings up the
    // dialog again.
    g.policy = 0;
    overwrite(k);
}

// Writes nothing. The cursor already stands on this record, so the next step moves past it.
void gvm_hmi_addr_import_skip(uint16_t) { g.policy = 1; }

void gvm_hmi_addr_import_overwrite_all(uint16_t k) {
    // Later duplicates in this run are overwritten without a question; new names are still
    // appended.
    g.policy = k_overwrite_all;
    overwrite(k);
}

void gvm_hmi_addr_import_stop(uint16_t) {
    g.policy = k_stop;
    // The run does not reach the end of step(), so what was imported up to now is saved here.
    gvm_hmi_screens_save(GVM_SAVE_ADDR_ENTRIES);
    gvm_hmi_addr_map_changed();
}

int32_t gvm_hmi_addr_import_action(int button) {
    if (button >= GVM_ADDR_IMPORT_ROWS && button < g.first_tick) {
        gvm_hmi_list_handle_button(&g.rows, button);
        button_states();
        return k_self;
    }
    if (button >= g.first_tick && button < g.first_tick + g.tick_count) {
        // A tick stands for the record beside it: with first_visible 3, the second tick toggles
        // record 4.
        row_pressed(g.rows.first_visible + button - g.first_tick);
        button_states();
        return k_self;
    }
    switch (button) {
        case GVM_ADDR_IMPORT_RUN: {
            if (!any_ticked()) return k_self;
            gvm_choice4_request& r = gvm_hmi_choice4_request();
            r = {};
            r.choices[0] = gvm_hmi_addr_import_overwrite;
            r.choices[1] = gvm_hmi_addr_import_skip;
            r.choices[2] = gvm_hmi_addr_import_overwrite_all;
            r.choices[3] = gvm_hmi_addr_import_stop;
            // Policy and cursor start afresh, so an "overwrite all" or stop from an earlier run
            // has no effect on this one.
            g.policy = 0;
            g.cursor = -1;
            const int32_t next = gvm_hmi_addr_import_step();
            return next != 0 ? next : k_self;
        }
        case GVM_ADDR_IMPORT_BACK:
            close_file();
            return gvm_hmi_goto_screen(k_self, g.caller);
        case GVM_ADDR_IMPORT_MAP:
            close_file();
            return gvm_hmi_return_to_map(k_self);
        case GVM_ADDR_IMPORT_ALL:
            // Fills the whole array, including places past the last record; these are not read, as
            // the loops end at the record count.
            std::fill(std::begin(g.ticks), std::end(g.ticks), g.select_all == 1 ? 1 : 0);
            g.select_all = g.select_all == 1 ? 0 : 1;
            button_states();
            return k_self;
        default:
            return k_self;
    }
}

int32_t gvm_hmi_addr_import_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    // The list and tick indices must exist before an event can be matched to a button.
    if (!g.list.first) gvm_hmi_addr_import_layout();
    if (gvm_hmi_list_scroll_input(&g.rows, &g.focus, ev, &g.list, draw_now)) {
        // Scrolling changes which record each tick stands for, so the marks are set again.
        button_states();
        return k_self;
    }
    gvm_button_screen_choices c;
    c.first_entry = GVM_ADDR_IMPORT_BACK;
    c.back_button = GVM_ADDR_IMPORT_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_self, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_addr_import_action, ev);
}

void gvm_hmi_addr_import_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_addr_import_layout();
    gvm_hmi_set_full_redraw(1);
    button_states();
    const int slot = gvm_hmi_screen_slot();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_ADDR_IMPORT_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_list_draw(&g.rows);
    gvm_hmi_draw_buttons(&g.list);
    // Must come before the row texts, since it sets the offset at which the names start.
    draw_row_marks();
    gvm_hmi_list_draw_row_texts(&g.rows, GVM_LIST_TEXT_CENTRE_Y);
    if (g.left_out > 0) {
        char16_t text[40] = {};
        gvm_hmi_format_text(text, 40, "%d%s", g.left_out, u"条地址无法读取,未列出");
        gvm_hmi_draw_bottom_hint(text);
    }
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_addr_import_view gvm_hmi_addr_import_view() {
    return {g.caller, g.focus, g.n, g.left_out, g.cursor, g.duplicate, g.policy, g.select_all, g.ticks};
}
