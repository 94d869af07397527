// The track export 770603: the history tracks with a tick per row, select
// all / clear all, and the export of the ticked tracks into the exchange
// file HisTrack of the "Track" folder (the shell writes it).
#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/screens/trips/trips_images.h"
#include "hmi/screens/trips/trips_screens.h"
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

namespace {

// Lets the user tick history tracks and hands them to the export hook. The ticks are bytes in the
// track store, one per track; the hook takes no arguments, so the store and not this screen
// carries the selection. The list control handles rows and scrolling, while separate tick buttons
// beside it mirror the bytes of the visible rows. After a change of ticks or scroll position
// button_states has to run, as it derives the marks and the export and select-all buttons from the
// store.
constexpr int32_t k_self = GVM_SCREEN_TRACK_EXPORT;
constexpr int k_list_style = 2;
// The skin layout has places for six ticks, so the upper limit also bounds the two position arrays
// in the layout function.
constexpr int k_ticks_least = 4, k_ticks_most = 6;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});

// select_all tells what the next press of that button does: 1 ticks the tracks, 0 clears them.
// first_tick is the button index just after those of the list, and is known once the list has been
// laid out.
struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = GVM_TRACK_EXPORT_BACK;
    int pressed = -1;
    int first_tick = 0;
    int tick_count = 0;
    int select_all = 1;
    gvm_list rows{};
};
screen_state g;

const auto& layout() { return gvm_hmi_layout_set().SelectListLayout_770603; }
void draw_now() { gvm_hmi_track_export_draw(nullptr); }

// May be null; the callers check before they read or write.
uint8_t* ticks() { return gvm_hmi_screens_track_store().selected; }

int ticked() {
    const uint8_t* t = ticks();
    int n = 0;
    // Counts up to the number of tracks, not the size of the store, so bytes set beyond the last
    // track by "select all" do not count.
    for (int i = 0; t && i < gvm_hmi_history_track_count(); ++i) n += t[i] != 0 ? 1 : 0;
    return n;
}

const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    if (item < 0 || item >= gvm_hmi_history_track_count() || !buffer || bytes < 2) return nullptr;
    // One element more than the 20 copied, so the name ends in a zero even when it fills its
    // field.
    char16_t name[21] = {};
    for (int i = 0; i < 20; ++i) name[i] = gvm_hmi_history_track(item)->name[i];
    // The size comes in bytes: 64 bytes hold 32 characters, of which 31 are text and one is left
    // for the closing zero. The text travels in the buffer; the return value is null on success
    // too.
    gvm_hmi_wcsncpy(buffer, name, bytes / 2 - 1);
    return nullptr;
}

int32_t row_pressed(int32_t item) {
    uint8_t* t = ticks();
    // Flips the byte in the store only. The mark on the screen changes when button_states runs
    // afterwards.
    if (t && item >= 0 && item < gvm_hmi_history_track_count()) t[item] = t[item] != 0 ? 0 : 1;
    return k_self;
}

// No row is reported as marked; the tick buttons show the selection instead.
int32_t row_marked(int32_t) { return 0; }

void place_rows(bool create) {
    const auto& L = layout();
    // Creating starts from an empty list and needs the callbacks set again. Otherwise the existing
    // list is just placed anew with the current layout, as after a return to this screen.
    if (create) {
        g.rows = {};
        gvm_hmi_list_create_styled(&g.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0, L.list_rows,
                                   gvm_hmi_list_get_style(k_list_style));
        gvm_hmi_list_set_callbacks(&g.rows, row_text, row_pressed, row_marked);
    } else {
        gvm_hmi_list_place(&g.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0,
                           gvm_hmi_list_get_style(k_list_style));
    }
    gvm_hmi_list_set_offsets(&g.rows, L.text_x, 0, 0);
}

void button_states() {
    const bool tracks = gvm_hmi_history_track_count() > 0;
    gvm_hmi_button(GVM_TRACK_EXPORT_ALL)->state = tracks ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
    // Export can be pressed once at least one track is ticked.
    gvm_hmi_button(GVM_TRACK_EXPORT_RUN)->state = ticked() > 0 ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
    const int face = g.select_all == 1 ? GVM_SKIN_TRACKS_SELECT_ALL : GVM_SKIN_TRACKS_CLEAR_ALL;
    gvm_button* all = gvm_hmi_button(GVM_TRACK_EXPORT_ALL);
    // The state is kept across the placing, so that the change of face does not undo the state
    // chosen above.
    const uint8_t state = all->state;
    gvm_hmi_place_skin_button(all, all->left, all->top, face);
    all->state = state;
    const uint8_t* t = ticks();
    for (int r = 0; r < g.tick_count; ++r) {
        // Tick r belongs to the row r places below the first visible one: with first_visible 4,
        // tick 2 shows track 6. A place beyond the last track gets the unticked mark.
        const int item = g.rows.first_visible + r;
        const bool on = t && item >= 0 && item < gvm_hmi_history_track_count() && t[item] != 0;
        gvm_hmi_set_select_mark(g.first_tick + r, on ? 1 : 0, 0);
    }
}

int32_t message(const char16_t* title, const char16_t* text, int32_t back_to) {
    gvm_message_request& r = gvm_hmi_message_request();
    // The request is shared, so it is cleared first and nothing of an earlier message remains.
    r = {};
    r.return_screen = static_cast<uint32_t>(back_to);
    gvm_hmi_wcsncpy(r.title, title, 79);
    gvm_hmi_wcsncpy(r.text, text, 79);
    return gvm_hmi_show_message_box(k_self, 0, 1);
}

int32_t run_export() {
    const int n = ticked();
    // Checked here as well as through the button state; this message returns to the export screen,
    // the result messages below lead to the track list.
    if (n < 1 || n > GVM_HISTORY_TRACKS) return message(u"提示", u"请至少选择一条轨迹!", k_self);
    const auto write = gvm_hmi_screen_hooks().write_track_export;
    // The hook reports success with 0. A hook that is not set counts as a failed export.
    const bool written = write && write() == 0;
    return message(u"导出历史轨迹", written ? u"历史轨迹导出成功!" : u"Track目录不存在,历史轨迹导出失败!",
                   GVM_SCREEN_TRACK_LIST);
}

}  // namespace

int gvm_hmi_track_export_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACK_EXPORT_RUN), L.action_x, L.action_y, 9008);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACK_EXPORT_BACK), L.back_x, L.back_y, GVM_SKIN_TRACKS_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACK_EXPORT_MAP), L.map_x, L.map_y, GVM_SKIN_TRACKS_MAP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACK_EXPORT_ALL), L.select_all_x, L.select_all_y,
                              GVM_SKIN_TRACKS_SELECT_ALL);
    // Covers a drawing before the screen was entered: without geometry the list has not been
    // created yet.
    if (!g.rows.geometry) place_rows(true);
    // The list takes its buttons from GVM_TRACK_EXPORT_LIST on and returns the first free index,
    // where the ticks begin. Their place therefore depends on the list and is not a constant.
    g.first_tick = gvm_hmi_list_layout(&g.rows, GVM_TRACK_EXPORT_LIST);
    const int16_t tick_x[k_ticks_most] = {L.tick1_x, L.tick2_x, L.tick3_x, L.tick4_x, L.tick5_x, L.tick6_x};
    const int16_t tick_y[k_ticks_most] = {L.tick1_y, L.tick2_y, L.tick3_y, L.tick4_y, L.tick5_y, L.tick6_y};
    // Keeps the number of ticks between 4 and 6: 3 rows per page give 4 ticks, 5 give 5, and 8
    // give 6.
    g.tick_count = g.rows.rows_per_page < k_ticks_least ? k_ticks_least
                   : g.rows.rows_per_page > k_ticks_most ? k_ticks_most
                                                          : g.rows.rows_per_page;
    for (int r = 0; r < g.tick_count; ++r) {
        gvm_hmi_place_skin_button(gvm_hmi_button(g.first_tick + r), tick_x[r], tick_y[r], GVM_SKIN_TRACKS_TICK);
        // The ticks are for display; the rows take the presses. The state is set after the placing
        // so that it stays.
        gvm_hmi_button(g.first_tick + r)->state = GVM_BUTTON_DISABLED;
    }
    const int count = g.first_tick + g.tick_count;
    g.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

void gvm_hmi_track_export_enter() {
    place_rows(true);
    gvm_hmi_track_export_layout();
    // The row count is set after the list has been created and laid out, and button_states comes
    // last because it reads the ticks cleared below.
    gvm_hmi_list_set_count(&g.rows, gvm_hmi_history_track_count());
    g.focus = GVM_TRACK_EXPORT_BACK;
    g.select_all = 1;
    // The store outlives the screen, so its whole array is cleared and ticks from an earlier visit
    // do not return.
    if (uint8_t* t = ticks())
        for (int i = 0; i < GVM_HISTORY_TRACKS; ++i) t[i] = 0;
    button_states();
}

void gvm_hmi_track_export_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    g.pressed = -1;
    gvm_hmi_track_export_enter();
}

void gvm_hmi_track_export_resume(int32_t) {
    // The scroll position is read before the list is placed and counted again, and put back
    // afterwards. Ticks and select_all are left alone, so the selection survives a message box.
    const int top = g.rows.first_visible;
    place_rows(false);
    gvm_hmi_track_export_layout();
    gvm_hmi_list_set_count(&g.rows, gvm_hmi_history_track_count());
    if (top > 0) gvm_hmi_list_set_top(&g.rows, top);
    button_states();
}

int32_t gvm_hmi_track_export_action(int button) {
    if (button >= GVM_TRACK_EXPORT_LIST && button < g.first_tick) {
        // For a row this calls row_pressed, which flips its tick; scrolling changes the first
        // visible row. Both need the marks derived again.
        gvm_hmi_list_handle_button(&g.rows, button);
        button_states();
        return k_self;
    }
    switch (button) {
        case GVM_TRACK_EXPORT_RUN:
            return run_export();
        case GVM_TRACK_EXPORT_BACK:
            return gvm_hmi_goto_screen(k_self, g.caller);
        case GVM_TRACK_EXPORT_MAP:
            return gvm_hmi_return_to_map(k_self);
        case GVM_TRACK_EXPORT_ALL:
            if (gvm_hmi_history_track_count() == 0) return k_self;
            // Fills the whole store, whatever the track count. Ticking single rows does not change
            // select_all, so the button keeps its meaning until it is pressed itself.
            if (uint8_t* t = ticks())
                for (int i = 0; i < GVM_HISTORY_TRACKS; ++i) t[i] = g.select_all == 1 ? 1 : 0;
            g.select_all = g.select_all == 1 ? 0 : 1;
            button_states();
            return k_self;
        default:
            return k_self;
    }
}

int32_t gvm_hmi_track_export_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    // The list sees the event first. When it takes it, the visible rows may have moved, so the
    // marks are brought up to date and the button handler is skipped.
    if (gvm_hmi_list_scroll_input(&g.rows, &g.focus, ev, &g.list, draw_now)) {
        button_states();
        return k_self;
    }
    gvm_button_screen_choices c;
    c.first_entry = GVM_TRACK_EXPORT_BACK;
    c.back_button = GVM_TRACK_EXPORT_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_self, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_track_export_action, ev);
}

void gvm_hmi_track_export_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_track_export_layout();
    gvm_hmi_set_full_redraw(1);
    // Derived again before drawing, in case the tracks or their ticks changed since the last
    // event.
    button_states();
    const int slot = gvm_hmi_screen_slot();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_TRACK_EXPORT_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_list_draw(&g.rows);
    gvm_hmi_draw_buttons(&g.list);
    // The names come after the buttons, so that the row faces do not cover them.
    gvm_hmi_list_draw_row_texts(&g.rows, GVM_LIST_TEXT_CENTRE_Y);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}
