// The trip import 770402 and the trip export 770403: a list of trips with a
// tick per row, select all / clear all, and the transfer between the saved
// trips and the exchange file RouteList of the "Route" folder (the shell
// reads and writes it).  The import runs in steps: a name clash leaves for
// the four-choice dialog (overwrite, skip, overwrite all, stop) and the
// loop goes on at the next trip when the dialog comes back.
#include <algorithm>
#include <cstring>

#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/screens/trips/trip_screens.h"
#include "hmi/screens/trips/trips_images.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr int k_list_style = 2;
// The layout record has six tick positions, so six is the upper bound whatever the page holds: a
// page of 8 rows gets 6 boxes, one of 3 still gets 4.
constexpr int k_ticks_least = 4, k_ticks_most = 6;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});
// Duplicate policies: ask (0 after an overwrite, 1 after a skip), overwrite
// every clash, stopped.
constexpr int k_overwrite_all = 3, k_stop = 4;

// What both screens keep: the list and its tick boxes, the select-all flag.
struct transfer_screen {
    // Without a default, so each instance must name its screen; lay_out picks the run key's face
    // by it and input answers with it.
    int32_t id;
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = GVM_TRIP_TRANSFER_BACK;
    int pressed = -1;
    // First button after the list's own: buttons from GVM_TRIP_TRANSFER_LIST up to here belong to
    // the list, the tick boxes follow. Valid once lay_out has run.
    int first_tick = 0;
    int tick_count = 0;
    // 1 while the next press of the key ticks everything, 0 while it clears everything. Single row
    // presses do not change it.
    int select_all = 1;
    gvm_list rows{};
};

// The import's state outlives the four-choice dialog: cursor is the last file trip taken up (-1
// before the first) and work the trip the dialog asks about, so the choice callbacks and the
// resumed loop find both here. n counts the file trips that can be listed, at most the 500 that
// ticks has room for.
struct import_state {
    transfer_screen screen{GVM_SCREEN_TRIP_IMPORT};
    uint8_t ticks[GVM_TRIPS_MAX] = {};
    int n = 0;
    int left_out = 0;
    int policy = 0;
    int cursor = -1;
    gvm_trip_record work{};
};
import_state g_in;
transfer_screen g_out{GVM_SCREEN_TRIP_EXPORT};

const auto& import_layout() { return gvm_hmi_layout_set().SelectListLayout_770402; }
const auto& export_layout() { return gvm_hmi_layout_set().SelectListLayout_770403; }

// ---- what the screens share ------------------------------------------------------

template <typename L>
void place_rows(transfer_screen& s, const L& layout, bool create, gvm_list_row_text_fn text,
                gvm_list_row_pressed_fn pressed) {
    // Creating zeroes the list, scroll position included, and sets its callbacks. The other branch
    // only fits an existing list to the layout again and leaves text and pressed unused, so it
    // needs a list created before.
    if (create) {
        s.rows = {};
        gvm_hmi_list_create_styled(&s.rows, layout.list_x, layout.list_y, layout.list_width, layout.list_height, 0,
                                   layout.list_rows, gvm_hmi_list_get_style(k_list_style));
        gvm_hmi_list_set_callbacks(&s.rows, text, pressed, [](int32_t) { return int32_t{0}; });
    } else {
        gvm_hmi_list_set_rows(&s.rows, layout.list_rows, 0);
        gvm_hmi_list_place(&s.rows, layout.list_x, layout.list_y, layout.list_width, layout.list_height, 0,
                           gvm_hmi_list_get_style(k_list_style));
    }
    gvm_hmi_list_set_offsets(&s.rows, layout.text_x, 0, 0);
}

template <typename L>
int lay_out(transfer_screen& s, const L& layout) {
    // Both screens use the same button pool, so each layout starts by clearing it and a layout of
    // one screen replaces the other's buttons.
    gvm_hmi_clear_buttons();
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRIP_TRANSFER_RUN), layout.action_x, layout.action_y,
                              s.id == GVM_SCREEN_TRIP_IMPORT ? GVM_SKIN_TRIP_IMPORT_RUN : GVM_SKIN_TRIP_EXPORT_RUN);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRIP_TRANSFER_BACK), layout.back_x, layout.back_y,
                              GVM_SKIN_TRACKS_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRIP_TRANSFER_MAP), layout.map_x, layout.map_y, GVM_SKIN_TRACKS_MAP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRIP_TRANSFER_ALL), layout.select_all_x, layout.select_all_y,
                              GVM_SKIN_TRACKS_SELECT_ALL);
    // The list takes as many buttons as it needs from 5 on and returns the next free index. If
    // that is 12 and there are six tick boxes, they are buttons 12 to 17 and the screen counts 18.
    s.first_tick = gvm_hmi_list_layout(&s.rows, GVM_TRIP_TRANSFER_LIST);
    const int16_t tick_x[k_ticks_most] = {layout.tick1_x, layout.tick2_x, layout.tick3_x,
                                          layout.tick4_x, layout.tick5_x, layout.tick6_x};
    const int16_t tick_y[k_ticks_most] = {layout.tick1_y, layout.tick2_y, layout.tick3_y,
                                          layout.tick4_y, layout.tick5_y, layout.tick6_y};
    s.tick_count = std::clamp(s.rows.rows_per_page, k_ticks_least, k_ticks_most);
    for (int r = 0; r < s.tick_count; ++r) {
        gvm_hmi_place_skin_button(gvm_hmi_button(s.first_tick + r), tick_x[r], tick_y[r], GVM_SKIN_TRACKS_TICK);
        // The boxes only show the marks; a tick changes through the row's pressed callback or the
        // select-all key.
        gvm_hmi_button(s.first_tick + r)->state = GVM_BUTTON_DISABLED;
    }
    const int count = s.first_tick + s.tick_count;
    // The list runs from button 0 without gaps, so it also counts index 1, which neither screen
    // places.
    s.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

// Only the first n entries count, because toggle_all also fills the entries behind the last trip.
// Null ticks count as none.
int ticked(const uint8_t* ticks, int n) {
    int k = 0;
    for (int i = 0; ticks && i < n; ++i) k += ticks[i] != 0 ? 1 : 0;
    return k;
}

void set_state(int i, bool on) {
    gvm_button* b = gvm_hmi_button(i);
    // Enabling changes a disabled button only; one already in use keeps its state, so calling this
    // on every redraw does not undo a press or a focus.
    b->state = on ? (b->state == GVM_BUTTON_DISABLED ? GVM_BUTTON_NORMAL : b->state) : GVM_BUTTON_DISABLED;
}

// The run key with a tick below the item count, select all with items, its
// face by the flag, each tick box by the item on its row.
void button_states(transfer_screen& s, const uint8_t* ticks, int n) {
    set_state(GVM_TRIP_TRANSFER_RUN, ticked(ticks, n) > 0);
    gvm_button* all = gvm_hmi_button(GVM_TRIP_TRANSFER_ALL);
    // The key is placed again at its own position just to change its face; its state is put back
    // afterwards so that the placement cannot alter it.
    const uint8_t state = all->state;
    gvm_hmi_place_skin_button(all, all->left, all->top,
                              s.select_all == 1 ? GVM_SKIN_TRACKS_SELECT_ALL : GVM_SKIN_TRACKS_CLEAR_ALL);
    all->state = state;
    set_state(GVM_TRIP_TRANSFER_ALL, n > 0);
    for (int r = 0; r < s.tick_count; ++r) {
        // The boxes stay put while the list scrolls, so the item is worked out from the top row:
        // with first_visible 4, box 2 shows item 6. Boxes past the last item are unmarked.
        const int item = s.rows.first_visible + r;
        gvm_hmi_set_select_mark(s.first_tick + r, ticks && item < n && ticks[item] != 0 ? 1 : 0, 0);
    }
    // A key may go disabled under the focus, as the run key does when the last tick is removed;
    // the focus then moves to the back key. A negative focus means none and is left alone.
    if (s.focus >= 0 && s.focus < s.first_tick && gvm_hmi_button(s.focus)->state == GVM_BUTTON_DISABLED)
        s.focus = GVM_TRIP_TRANSFER_BACK;
}

void toggle_all(transfer_screen& s, uint8_t* ticks, int n) {
    if (!ticks || n <= 0) return;
    // Fills all 500 entries and not just n, so ticks must point to an array of that size.
    std::fill(ticks, ticks + GVM_TRIPS_MAX, s.select_all == 1 ? 1 : 0);
    // The flag turns after the fill: from 1, a press ticks all and leaves 0, so the key then shows
    // clear all and the next press clears.
    s.select_all = s.select_all == 1 ? 0 : 1;
}

int32_t message(int32_t from, const char16_t* text, int32_t back_to) {
    gvm_message_request& r = gvm_hmi_message_request();
    // The request is shared, so it is emptied first and nothing of an earlier message remains in
    // it.
    r = {};
    r.return_screen = static_cast<uint32_t>(back_to);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, text, 79);
    return gvm_hmi_show_message_box(from, 0, 1);
}

void close_file() {
    if (const auto close = gvm_hmi_screen_hooks().close_import) close();
}

void draw(transfer_screen& s, int title, const char16_t* hint) {
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    // The focus goes into the button states before the buttons are drawn; a negative one is
    // skipped.
    if (s.focus >= 0) gvm_hmi_set_focus(&s.list, s.focus, slot);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(title).handle, slot);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_list_draw(&s.rows);
    gvm_hmi_draw_buttons(&s.list);
    // The names are drawn after the buttons so that they lie on top of the row faces.
    gvm_hmi_list_draw_row_texts(&s.rows, GVM_LIST_TEXT_CENTRE_Y);
    if (hint) gvm_hmi_draw_bottom_hint(hint);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

int32_t input(transfer_screen& s, gvm_button_action action, void (*redraw)(), void (*states)(),
              gvm_input_event* ev) {
    if (!ev) return s.id;
    // Scrolling is tried first. When the list used the event, the tick boxes stand for other
    // items, so the states are worked out again before returning.
    if (gvm_hmi_list_scroll_input(&s.rows, &s.focus, ev, &s.list, redraw)) {
        states();
        return s.id;
    }
    gvm_button_screen_choices c;
    c.first_entry = GVM_TRIP_TRANSFER_BACK;
    c.back_button = GVM_TRIP_TRANSFER_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = redraw;
    return gvm_hmi_button_screen_input({s.id, &s.list, &s.focus, &s.pressed}, c, action, ev);
}

// ---- the import -----------------------------------------------------------------

const uint8_t* file_record(int i) {
    // The bound is g_in.n, so records past the 500 listed are never requested. Null also when the
    // shell offers no import.
    const auto record = gvm_hmi_screen_hooks().import_record;
    if (i < 0 || i >= g_in.n || !record) return nullptr;
    return record(static_cast<uint32_t>(i));
}

const char16_t* import_row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    const uint8_t* b = file_record(item);
    if (!b || !buffer || bytes < 2) return nullptr;
    const gvm_trip_record r = gvm_hmi_trip_sanitized(b);
    // The size comes in bytes and the copy counts units, less one for the terminating zero: 40
    // bytes allow 19 units, a full trip name.
    gvm_hmi_wcsncpy(buffer, r.name, bytes / 2 - 1);
    // The text is handed over in the buffer, so null is returned on success too.
    return nullptr;
}

int32_t import_row_pressed(int32_t item) {
    // Just the tick is turned; the action that passed the press on refreshes the buttons
    // afterwards.
    if (item >= 0 && item < g_in.n) g_in.ticks[item] = g_in.ticks[item] ? 0 : 1;
    return GVM_SCREEN_TRIP_IMPORT;
}

void import_states() { button_states(g_in.screen, g_in.ticks, g_in.n); }
void import_redraw() { gvm_hmi_trip_import_draw(nullptr); }

void count_file() {
    const auto& h = gvm_hmi_screen_hooks();
    const uint32_t accepted = h.import_count ? h.import_count() : 0;
    // Limited while still unsigned, so a huge count cannot turn negative in the cast.
    g_in.n = static_cast<int>(std::min<uint32_t>(accepted, GVM_TRIPS_MAX));
    // Trips beyond the 500 are reported with those the shell rejected: 520 accepted and 3 skipped
    // give n = 500 and left_out = 23.
    g_in.left_out = static_cast<int>(accepted - static_cast<uint32_t>(g_in.n)) +
                    static_cast<int>(h.import_skipped ? std::min<uint32_t>(h.import_skipped(), GVM_TRIPS_MAX) : 0);
}

int32_t trips_full() {
    // Trips taken over before the list filled up are kept, so they are saved here: the import loop
    // returns early and does not reach its own save.
    gvm_hmi_screens_save(GVM_SAVE_TRIPS);
    gvm_hmi_trip_list_refresh();
    // The message leads to the saved trips, where the user can delete some, and not back to the
    // import.
    return message(GVM_SCREEN_TRIP_IMPORT, u"路径列表已满!请删除部分路径后再导入!", GVM_SCREEN_SAVED_TRIPS);
}

// 0 means added and the loop goes on; anything else is the full-list message's result, which the
// loop returns at once.
int32_t append_work() { return gvm_hmi_trip_append(g_in.work) ? 0 : trips_full(); }

int32_t ask(int j) {
    gvm_choice4_request& r = gvm_hmi_choice4_request();
    r = {};
    r.choices[0] = gvm_hmi_trip_import_overwrite;
    r.choices[1] = gvm_hmi_trip_import_skip;
    r.choices[2] = gvm_hmi_trip_import_overwrite_all;
    r.choices[3] = gvm_hmi_trip_import_stop;
    // The index of the saved trip with the same name goes along for the callbacks; at most 499, it
    // fits 16 bits.
    r.parameter = static_cast<uint16_t>(j);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_trip_record existing;
    // j was just found by name, so the read succeeds and existing is filled before its name is
    // used.
    gvm_hmi_trip_get(j, &existing);
    gvm_hmi_format_text(r.text, std::size(r.text), "\"%s\"%s", existing.name, u"已经存在,是否覆盖?");
    gvm_hmi_choice4_enter_from(GVM_SCREEN_TRIP_IMPORT, 0);
    return GVM_SCREEN_CHOICE4_DIALOG;
}

// ---- the export ---------------------------------------------------------------------

const char16_t* export_row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    gvm_trip_record r;
    // Unlike the import's rows these come from the saved list, whose read already ends the name
    // within its 20 units.
    if (!buffer || bytes < 2 || !gvm_hmi_trip_get(item, &r)) return nullptr;
    gvm_hmi_wcsncpy(buffer, r.name, bytes / 2 - 1);
    return nullptr;
}

int32_t export_row_pressed(int32_t item) {
    uint8_t* t = gvm_hmi_trip_ticks();
    // The export's ticks are kept in the shell's store, not in this screen's state.
    if (t && item >= 0 && item < gvm_hmi_trip_count()) t[item] = t[item] != 0 ? 0 : 1;
    return GVM_SCREEN_TRIP_EXPORT;
}

void export_states() { button_states(g_out, gvm_hmi_trip_ticks(), gvm_hmi_trip_count()); }
void export_redraw() { gvm_hmi_trip_export_draw(nullptr); }

int32_t run_export() {
    const int n = ticked(gvm_hmi_trip_ticks(), gvm_hmi_trip_count());
    if (n < 1 || n > GVM_TRIPS_MAX) return message(GVM_SCREEN_TRIP_EXPORT, u"请至少选择一条路径!", GVM_SCREEN_TRIP_EXPORT);
    // The writer gets no arguments; the user's choice is in the shell's tick array. It reports
    // success with 0, and a missing writer counts as a failure. Either way the message leads on to
    // the saved trips.
    const auto write = gvm_hmi_screen_hooks().write_route_export;
    const bool written = write && write() == 0;
    return message(GVM_SCREEN_TRIP_EXPORT, written ? u"路径导出成功!" : u"文件不存在,路径导出失败!",
                   GVM_SCREEN_SAVED_TRIPS);
}

}  // namespace

// ---- 770402 ------------------------------------------------------------------------

int gvm_hmi_trip_import_layout() {
    // The screen table can ask for a layout before the screen was entered; the list is then
    // created first, since lay_out reads its rows.
    if (!g_in.screen.rows.geometry)
        place_rows(g_in.screen, import_layout(), true, import_row_text, import_row_pressed);
    return lay_out(g_in.screen, import_layout());
}

void gvm_hmi_trip_import_enter() {
    transfer_screen& s = g_in.screen;
    place_rows(s, import_layout(), true, import_row_text, import_row_pressed);
    // The file is counted before the list gets its item count, and the button states come last
    // because they read the ticks, the first visible row and the tick boxes.
    count_file();
    gvm_hmi_trip_import_layout();
    gvm_hmi_list_set_count(&s.rows, g_in.n);
    s.focus = GVM_TRIP_TRANSFER_BACK;
    s.select_all = 1;
    std::fill(std::begin(g_in.ticks), std::end(g_in.ticks), 0);
    import_states();
}

void gvm_hmi_trip_import_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_TRIP_IMPORT, caller, param);
    // The back key returns to this caller. A plain enter leaves caller and param as they are.
    g_in.screen.caller = caller;
    g_in.screen.param = param;
    g_in.screen.pressed = -1;
    g_in.policy = 0;
    g_in.cursor = -1;
    gvm_hmi_trip_import_enter();
}

void gvm_hmi_trip_import_resume(int32_t from) {
    transfer_screen& s = g_in.screen;
    // Remembered before the list is placed and counted again, and put back after the count is
    // known, so the user returns to the same rows. The ticks and n stay as they were.
    const int top = s.rows.first_visible;
    place_rows(s, import_layout(), false, import_row_text, import_row_pressed);
    gvm_hmi_trip_import_layout();
    gvm_hmi_list_set_count(&s.rows, g_in.n);
    if (top > 0) gvm_hmi_list_set_top(&s.rows, top);
    import_states();
    // Only an answered name clash continues the import. After stop the screen simply stays, the
    // callback having saved already.
    if (from != GVM_SCREEN_CHOICE4_DIALOG || g_in.policy == k_stop) return;
    import_redraw();
    const int32_t next = gvm_hmi_trip_import_run();
    // A resume returns no screen number, so the change is made here: to the dialog again at the
    // next clash, to a message, or to the saved trips at the end.
    if (next != 0 && next != GVM_SCREEN_TRIP_IMPORT) {
        gvm_hmi_set_current_screen(next);
        gvm_hmi_redraw_screen();
    }
}

int32_t gvm_hmi_trip_import_run() {
    // Starts behind the cursor, which makes the loop resumable. If trips 0 to 3 are ticked and 1
    // clashes, the dialog opens with the cursor at 1 and the next call goes on at 2.
    for (int item = g_in.cursor + 1; item < g_in.n; ++item) {
        // Set before any return, otherwise the same trip would be asked about again after the
        // dialog.
        g_in.cursor = item;
        if (!g_in.ticks[item]) continue;
        g_in.work = {};
        const uint8_t* b = file_record(item);
        if (!b) continue;
        g_in.work = gvm_hmi_trip_sanitized(b);
        // The search covers trips appended earlier in this run, so a second trip of the same name
        // within the file is a clash as well.
        const int j = gvm_hmi_trip_find_name(g_in.work.name);
        if (g_in.policy == 0 || g_in.policy == 1) {
            if (j >= 0) return ask(j);
            if (const int32_t r = append_work(); r != 0) return r;
        } else if (g_in.policy == k_overwrite_all) {
            if (j >= 0)
                gvm_hmi_trip_put(j, g_in.work);
            else if (const int32_t r = append_work(); r != 0)
                return r;
        }
    }
    // One save for the whole run, after the last trip. The refresh must precede the resume, which
    // then counts the trips again.
    gvm_hmi_screens_save(GVM_SAVE_TRIPS);
    gvm_hmi_trip_list_refresh();
    gvm_hmi_resume_trip_list(GVM_SCREEN_TRIP_IMPORT);
    return GVM_SCREEN_SAVED_TRIPS;
}

void gvm_hmi_trip_import_overwrite(uint16_t j) {
    // Back to asking: this answer holds for one trip, and the next clash opens the dialog again.
    g_in.policy = 0;
    gvm_hmi_trip_put(j, g_in.work);
}

// The saved trip stays as it is and work is dropped; the cursor already stands on this trip, so
// the loop moves past it.
void gvm_hmi_trip_import_skip(uint16_t) { g_in.policy = 1; }

void gvm_hmi_trip_import_overwrite_all(uint16_t j) {
    // Stays in force for the rest of the run, until the run key or a new entry sets the policy
    // back to 0.
    g_in.policy = k_overwrite_all;
    gvm_hmi_trip_put(j, g_in.work);
}

void gvm_hmi_trip_import_stop(uint16_t) {
    // Makes the resume leave the loop alone. Trips taken over so far are kept and saved; the
    // clashing one is not written.
    g_in.policy = k_stop;
    gvm_hmi_screens_save(GVM_SAVE_TRIPS);
    gvm_hmi_trip_list_refresh();
}

int32_t gvm_hmi_trip_import_action(int button) {
    transfer_screen& s = g_in.screen;
    // The list's own buttons, its rows among them, lie below first_tick. The tick boxes from there
    // on fall through to the default and do nothing.
    if (button >= GVM_TRIP_TRANSFER_LIST && button < s.first_tick) {
        gvm_hmi_list_handle_button(&s.rows, button);
        import_states();
        return GVM_SCREEN_TRIP_IMPORT;
    }
    switch (button) {
        case GVM_TRIP_TRANSFER_RUN:
            if (ticked(g_in.ticks, g_in.n) == 0) return GVM_SCREEN_TRIP_IMPORT;
            // Each press runs from the first file trip again. After a stop, ticked trips already
            // taken over now exist by name and are asked about.
            g_in.policy = 0;
            g_in.cursor = -1;
            return gvm_hmi_trip_import_run();
        case GVM_TRIP_TRANSFER_BACK:
            // The file is closed before the screen is left, here and for the map key.
            close_file();
            return gvm_hmi_goto_screen(GVM_SCREEN_TRIP_IMPORT, s.caller);
        case GVM_TRIP_TRANSFER_MAP:
            close_file();
            return gvm_hmi_return_to_map(GVM_SCREEN_TRIP_IMPORT);
        case GVM_TRIP_TRANSFER_ALL:
            toggle_all(s, g_in.ticks, g_in.n);
            break;
        default:
            break;
    }
    import_states();
    return GVM_SCREEN_TRIP_IMPORT;
}

int32_t gvm_hmi_trip_import_input(gvm_input_event* ev) {
    return input(g_in.screen, gvm_hmi_trip_import_action, import_redraw, import_states, ev);
}

void gvm_hmi_trip_import_draw(const gvm_screen*) {
    // Drawing may come before any layout, for instance after a reset, when the button list is
    // still empty.
    if (!g_in.screen.list.first) gvm_hmi_trip_import_layout();
    import_states();
    char16_t hint[40] = {};
    // With 23 trips left out the bottom line starts with 23; with none there is no hint at all.
    if (g_in.left_out > 0) gvm_hmi_format_text(hint, std::size(hint), "%d%s", g_in.left_out, u"条路径无法读取,未列出");
    draw(g_in.screen, GVM_SKIN_TRIP_IMPORT_TITLE, g_in.left_out > 0 ? hint : nullptr);
}

gvm_trip_import_view gvm_hmi_trip_import_view() {
    // ticks points into the live state and is no copy, so it follows later presses; the numbers
    // are as of this call.
    return {g_in.n, g_in.left_out, g_in.policy, g_in.screen.first_tick, g_in.ticks};
}

// ---- 770403 ------------------------------------------------------------------------

int gvm_hmi_trip_export_layout() {
    if (!g_out.rows.geometry) place_rows(g_out, export_layout(), true, export_row_text, export_row_pressed);
    return lay_out(g_out, export_layout());
}

void gvm_hmi_trip_export_enter() {
    place_rows(g_out, export_layout(), true, export_row_text, export_row_pressed);
    gvm_hmi_trip_export_layout();
    gvm_hmi_list_set_count(&g_out.rows, gvm_hmi_trip_count());
    g_out.focus = GVM_TRIP_TRANSFER_BACK;
    g_out.select_all = 1;
    // The ticks are in the shell's store and would otherwise survive from an earlier visit. Null
    // while the shell has no list.
    if (uint8_t* t = gvm_hmi_trip_ticks()) std::fill(t, t + GVM_TRIPS_MAX, 0);
    export_states();
}

void gvm_hmi_trip_export_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_TRIP_EXPORT, caller, param);
    g_out.caller = caller;
    g_out.param = param;
    g_out.pressed = -1;
    gvm_hmi_trip_export_enter();
}

void gvm_hmi_trip_export_resume(int32_t) {
    const int top = g_out.rows.first_visible;
    place_rows(g_out, export_layout(), false, export_row_text, export_row_pressed);
    gvm_hmi_trip_export_layout();
    // The count is read from the saved list again, where the import keeps its n. Where the user
    // comes from does not matter, as no export waits to be continued.
    gvm_hmi_list_set_count(&g_out.rows, gvm_hmi_trip_count());
    if (top > 0) gvm_hmi_list_set_top(&g_out.rows, top);
    export_states();
}

int32_t gvm_hmi_trip_export_action(int button) {
    if (button >= GVM_TRIP_TRANSFER_LIST && button < g_out.first_tick) {
        gvm_hmi_list_handle_button(&g_out.rows, button);
        export_states();
        return GVM_SCREEN_TRIP_EXPORT;
    }
    switch (button) {
        case GVM_TRIP_TRANSFER_RUN:
            // Called without ticks too: run_export then answers with a message asking for at least
            // one trip.
            return run_export();
        case GVM_TRIP_TRANSFER_BACK:
            return gvm_hmi_goto_screen(GVM_SCREEN_TRIP_EXPORT, g_out.caller);
        case GVM_TRIP_TRANSFER_MAP:
            return gvm_hmi_return_to_map(GVM_SCREEN_TRIP_EXPORT);
        case GVM_TRIP_TRANSFER_ALL:
            toggle_all(g_out, gvm_hmi_trip_ticks(), gvm_hmi_trip_count());
            break;
        default:
            break;
    }
    export_states();
    return GVM_SCREEN_TRIP_EXPORT;
}

int32_t gvm_hmi_trip_export_input(gvm_input_event* ev) {
    return input(g_out, gvm_hmi_trip_export_action, export_redraw, export_states, ev);
}

void gvm_hmi_trip_export_draw(const gvm_screen*) {
    if (!g_out.list.first) gvm_hmi_trip_export_layout();
    export_states();
    draw(g_out, GVM_SKIN_TRIP_EXPORT_TITLE, nullptr);
}

void gvm_hmi_reset_trip_transfer() {
    g_in = {};
    // The export's state must name its screen again, while the import's gets its number from its
    // own default. Both lists are empty afterwards, so the next layout creates the rows anew.
    g_out = {GVM_SCREEN_TRIP_EXPORT};
}
