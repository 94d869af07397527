// The serial port screen 800004: COM1 to COM9 and the 18 rates in two paged
// lists with scroll bars, apply (the GPS connection block written, saved
// with mask 0x100, reception restarted), cancel (the block as it was on
// entry, reception restarted) and the port scan of the device services,
// which reports here through the user-interface thread: its status line,
// the lists' synchronisation and the apply.
//
// Our choices: a page move (page button, scroll bar, scrolling key) moves
// the picked entry with it, so the highlighted row is always the one apply
// uses; the scan stops on every way out of the screen, the common keys
// included, and its apply acts only while this screen is current.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "device/bluetooth.h"
#include "device/customer/customer.h"
#include "device/fix/fix_handling.h"
#include "device/gps/gps_baud_rates.h"
#include "device/gps/gps_port_scan.h"
#include "device/gps/gps_receiver.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/gps_screens.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Two paged lists share one set of helpers: a list's position lives in g, while its geometry is
// worked out again from the layout whenever it is needed. Taps, page buttons, scrolling keys and
// the scroll bar change the page top or the row, and the picked entry is then derived from the
// two. The connection block is reached through the settings hooks; it is copied on entry from a
// caller, written by apply and put back by cancel. Reception has to be stopped before a scan or a
// new connection and started again on leaving. Drawing recomputes the scroll bars and button
// states, so code that moves a list only has to update its position.
constexpr int32_t k_screen = GVM_SCREEN_SERIAL_PORT;
// The fixed buttons take indices 0 to 6. The row buttons begin wherever the layout says, through
// port_first_button and rate_first_button.
enum : int {
    k_apply = 0,
    k_cancel = 1,
    k_scan = 2,
    k_port_up = 3,
    k_port_down = 4,
    k_rate_up = 5,
    k_rate_down = 6,
};
constexpr int k_status_units = 50;
constexpr uint32_t k_save_gps_connection = 0x100;
constexpr int k_text_setting_failed = 81;
constexpr uint32_t k_colour_key = 0xFF0000;
constexpr int k_from_pack = 1;
const int k_rate_count = static_cast<int>(gvm_gps_baud_rates.size());

struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_cancel;
    int pressed = -1;
    // The connection block as it was on entry from a caller; cancel writes it back.
    gvm_gps_connection saved{};
    gvm_gps_port_list ports, rates;
    // One unit longer than the longest text, for the terminator.
    char16_t status[k_status_units + 1] = {};
};
screen_state g;

// One list as the layout places it.
struct list_shape {
    // Points at g.ports or g.rates, so helpers change the live state through a const shape.
    // Drawing also compares this pointer to tell which list it is labelling.
    gvm_gps_port_list* list;
    int count;
    int rows;
    int first;  // first row's button
    int up, down;
    // The track runs from the lower edge of the up arrow to the upper edge of the down arrow.
    int track_x, track_width, track_top, track_bottom;
};

// At least one row, because the row count is a divisor in the paging and scroll bar arithmetic.
int rows_of(uint16_t rows) { return std::clamp<int>(rows, 1, 20); }

list_shape port_shape() {
    const auto& L = gvm_hmi_layout_set().SerialPortLayout;
    const int arrow_h = gvm_hmi_skin_image(GVM_SKIN_PAGE_ARROWS).height;
    return {&g.ports, GVM_GPS_PORT_COUNT, rows_of(L.port_rows), L.port_first_button, k_port_up, k_port_down,
            L.port_track_x, L.track_width, L.port_page_up.y + arrow_h, L.port_page_down.y};
}

list_shape rate_shape() {
    const auto& L = gvm_hmi_layout_set().SerialPortLayout;
    const int arrow_h = gvm_hmi_skin_image(GVM_SKIN_PAGE_ARROWS).height;
    return {&g.rates, k_rate_count, rows_of(L.rate_rows), L.rate_first_button, k_rate_up, k_rate_down,
            L.rate_track_x, L.track_width, L.rate_page_up.y + arrow_h, L.rate_page_down.y};
}

// One past the last row button of whichever list ends later: ports from 7 with 5 rows and rates
// from 12 with 5 rows give 17. The clamp keeps the seven fixed buttons in the list and stays
// within the button table.
int button_count() {
    const auto& L = gvm_hmi_layout_set().SerialPortLayout;
    const int n = std::max(L.port_first_button + rows_of(L.port_rows), L.rate_first_button + rows_of(L.rate_rows));
    return std::clamp(n, k_rate_down + 1, GVM_BUTTON_COUNT);
}

// The picked entry is always page top plus row (kept within the list).
void settle(const list_shape& s) {
    gvm_gps_port_list& l = *s.list;
    // The top has to be put in range first, since the limit for the row depends on how many
    // entries remain below it.
    l.top = static_cast<int16_t>(std::clamp<int>(l.top, 0, s.count - 1));
    // On a short last page the row stops at the last entry: with 18 rates, 5 rows, top 15 and row
    // 4, the limit is min(5, 3) - 1 = 2, so entry 17 is picked.
    l.row = static_cast<int16_t>(std::clamp<int>(l.row, 0, std::min(s.rows, s.count - l.top) - 1));
    l.picked = static_cast<int16_t>(l.top + l.row);
}

void scroll_bar(const list_shape& s) {
    gvm_gps_port_list& l = *s.list;
    const int length = s.track_bottom - s.track_top;
    // Rounded up so that a part page counts: 18 entries in 5 rows make (18 + 4) / 5 = 4 pages.
    l.pages = static_cast<int16_t>((s.count + s.rows - 1) / s.rows);
    // The thumb takes the share of the track that the visible rows take of the list: 180 pixels
    // with 5 of 18 rows give 50. A list that fits on one page fills the track.
    l.thumb_length = static_cast<int16_t>(l.pages > 1 ? length * s.rows / s.count : length);
    // One page moves the thumb by its own length: with a length of 50 and 5 rows, top 10 puts it
    // 100 pixels below the track's start.
    int top = s.track_top + l.top * l.thumb_length / s.rows;
    int bottom = std::min(top + l.thumb_length, s.track_bottom);
    // On the last page the thumb is set against the end of the track, which integer division and a
    // part page would otherwise miss. In the same example top 15 would start at 150; pulled back
    // from the end it starts at 130.
    if (l.top / s.rows + 1 >= l.pages) bottom = s.track_bottom;
    if (bottom == s.track_bottom) top = bottom - l.thumb_length;
    int thumb = l.thumb_length;
    // The helper gets a local copy of the length, so a minimum size affects the edges drawn and
    // not the proportional length kept in the list.
    gvm_hmi_scroll_thumb_min_size(&top, &bottom, &thumb, s.track_bottom);
    l.thumb_top = top;
    l.thumb_bottom = bottom;
}

// Disables the arrow that has nowhere to go: up at top 0, down once the last entry is in view.
void page_states(const list_shape& s) {
    auto set = [](int index, bool disabled) {
        gvm_button* b = gvm_hmi_button(index);
        if (!b) return;
        // Enabling resets only a disabled or focused arrow. A pressed one keeps its state, so it
        // still shows as pressed while the page redraws.
        if (disabled)
            b->state = GVM_BUTTON_DISABLED;
        else if (b->state == GVM_BUTTON_DISABLED || b->state == GVM_BUTTON_FOCUSED)
            b->state = GVM_BUTTON_NORMAL;
    };
    set(s.up, s.list->top <= 0);
    set(s.down, s.list->top + s.rows >= s.count);
}

// Gives the picked row its marked images, disables the rows past the end of the list and returns
// the others to normal, except a pressed one. With 9 ports in 5 rows and top 5, the fifth row
// would be entry 9 and is disabled.
void row_states(const list_shape& s) {
    const gvm_gps_port_list& l = *s.list;
    for (int r = 0; r < s.rows; ++r) {
        gvm_button* b = gvm_hmi_button(s.first + r);
        if (!b) continue;
        const int entry = l.top + r;
        gvm_hmi_button_set_images(s.first + r, entry == l.picked ? 1 : 0, gvm_hmi_skin_image(GVM_SKIN_LIST_ROW).handle,
                                  gvm_hmi_skin_image(GVM_SKIN_LIST_ROW + 32).handle,
                                  gvm_hmi_skin_image(GVM_SKIN_LIST_ROW + 8).handle,
                                  gvm_hmi_skin_image(GVM_SKIN_LIST_ROW + 16).handle,
                                  gvm_hmi_skin_image(GVM_SKIN_LIST_ROW + 32).handle,
                                  gvm_hmi_skin_image(GVM_SKIN_LIST_ROW + 40).handle);
        if (entry >= s.count)
            b->state = GVM_BUTTON_DISABLED;
        else if (b->state != GVM_BUTTON_PRESSED)
            b->state = GVM_BUTTON_NORMAL;
    }
}

void place_rows(const list_shape& s, gvm_layout_xy pos, int gap) {
    const gvm_skin_image row = gvm_hmi_skin_image(GVM_SKIN_LIST_ROW);
    for (int r = 0; r < s.rows; ++r) {
        gvm_button* b = gvm_hmi_button(s.first + r);
        if (!b) continue;
        // Rows are stacked by the height of the row image plus the layout's gap, so row 2 starts
        // two such steps below the first.
        gvm_hmi_place_skin_button(b, pos.x, pos.y + r * (row.height + gap), GVM_SKIN_LIST_ROW, false);
        b->always_redraw = 1;
    }
}

void place_arrow(int index, gvm_layout_xy at, int first_image) {
    gvm_button* b = gvm_hmi_button(index);
    if (!b) return;
    const gvm_skin_image face = gvm_hmi_skin_image(first_image);
    b->left = at.x;
    b->top = at.y;
    // Right and bottom are the last pixels inside the button: an image 32 wide at x 10 ends at 41.
    b->right = static_cast<int16_t>(at.x + face.width - 1);
    b->bottom = static_cast<int16_t>(at.y + face.height - 1);
    // The arrows' images run normal, pressed, focused, disabled.
    gvm_hmi_init_button(b, face.handle, gvm_hmi_skin_image(first_image + 16).handle,
                        gvm_hmi_skin_image(first_image + 8).handle, gvm_hmi_skin_image(first_image + 24).handle);
    b->always_redraw = 1;
}

void draw_now() { gvm_hmi_gps_port_draw(nullptr); }

// Replaces the status line; a null text leaves it empty. The text is copied, so the caller's
// buffer need not outlive the call.
void set_status(const char16_t* text) {
    g.status[0] = 0;
    if (!text) return;
    // A text of up to 50 units is kept whole, while a longer one is cut to 25 and not to 50.
    const int keep = gvm_hmi_text_units(text) <= k_status_units ? k_status_units : k_status_units / 2;
    gvm_hmi_wcsncpy(g.status, text, keep);
    // Terminates the line even when the copied text fills all 50 units.
    g.status[k_status_units] = 0;
}

// Positions a list on an entry: its page, its row, the picked entry.
void position(const list_shape& s, int entry) {
    // The top falls on a page boundary: entry 7 with 5 rows gives top 5 and row 2. There is no
    // clamping here, so the entry must lie within the list.
    s.list->top = static_cast<int16_t>(s.rows * (entry / s.rows));
    s.list->row = static_cast<int16_t>(entry % s.rows);
    s.list->picked = static_cast<int16_t>(s.list->top + s.list->row);
}

int32_t leave_to_caller() { return gvm_hmi_goto_screen(k_screen, g.caller); }

// The apply of the button and of the scan.
int32_t apply() {
    gvm_gps_rearm_signal_announcement();
    gvm_hmi_show_busy();
    // Reception is stopped while the block still describes the old connection; the new port and
    // rate are written after that.
    gvm_hmi_gps_stop_reception();
    gvm_gps_connection* gps = gvm_hmi_settings_screen_hooks().gps_connection;
    const int port = g.ports.picked, rate = g.rates.picked;
    // The picked indices are checked before one of them is used on the rate table. A failure, a
    // missing block included, keeps the screen open with the error text in the status line.
    if (!gps || port < 0 || port >= GVM_GPS_PORT_COUNT || rate < 0 || rate >= k_rate_count) {
        set_status(gvm_hmi_ui_text(k_text_setting_failed));
        gvm_hmi_hide_busy();
        return k_screen;
    }
    // The whole field is cleared first, so nothing of a longer old name remains behind the new
    // terminator.
    std::memset(gps->port, 0, sizeof gps->port);
    // Entries count from 0 and ports from 1, so picked entry 0 becomes "COM1:". The colon matters,
    // because the list synchronisation compares names with it.
    std::snprintf(gps->port, sizeof gps->port, "COM%d:", port + 1);
    gps->baud = static_cast<int32_t>(gvm_gps_baud_rates[static_cast<size_t>(rate)]);
    // Called once the block holds the new values and before reception starts again.
    gvm_hmi_cus_reset_gps_com();
    if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_gps_connection);
    gvm_hmi_gps_start_reception();
    gvm_hmi_hide_busy();
    gvm_gps_stop_port_scan();
    return leave_to_caller();
}

// Picks in the lists never touch the block, so writing the copy back undoes only what changed the
// block itself while the screen was open. Nothing is saved here.
int32_t cancel() {
    if (gvm_gps_connection* gps = gvm_hmi_settings_screen_hooks().gps_connection) *gps = g.saved;
    gvm_hmi_gps_stop_reception();
    gvm_hmi_gps_start_reception();
    gvm_gps_stop_port_scan();
    return leave_to_caller();
}

void page(const list_shape& s, int direction) {
    gvm_gps_port_list& l = *s.list;
    // Where the pen-down already paged through the scroll bar, the page
    // buttons only take the row back to the page's first.
    if (gvm_hmi_config().pen_down_is_tap != 1) {
        // With 9 ports in 5 rows, down goes from top 0 to 5 and then stops, as 5 + 5 is past the
        // end. Up from top 3 stops at 0. A move that is not possible returns without touching the
        // row.
        if (direction < 0 && l.top > 0)
            l.top = static_cast<int16_t>(std::max(l.top - s.rows, 0));
        else if (direction > 0 && l.top + s.rows < s.count)
            l.top = static_cast<int16_t>(l.top + s.rows);
        else
            return;
    }
    // The first row of the page becomes the picked entry, so paging also changes what apply would
    // use.
    l.row = 0;
    settle(s);
}

void pick_row(const list_shape& s, int row) {
    // An empty row below the last entry is ignored and the earlier pick stays.
    if (s.list->top + row >= s.count) return;
    s.list->row = static_cast<int16_t>(row);
    settle(s);
}

}  // namespace

// Follows the configured source: Bluetooth for any value but 0, the serial receiver for 0. The
// start function makes the same test, so the source must not change between a start and its stop.
void gvm_hmi_gps_stop_reception() {
    if (gvm_hmi_config().gps_source != 0)
        gvm_hmi_bt_gps_close();
    else
        gvm_gps_stop_receiver();
}

void gvm_hmi_gps_start_reception() {
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_settings* s = gvm_hmi_get_settings();
    // Reception is handed pointers into both objects for the fix and its status, so it cannot
    // start without either.
    if (!nav || !s) return;
    if (gvm_hmi_config().gps_source != 0) {
        gvm_gps_attach_simulated(&nav->gps_fix, &s->fix_status);
        gvm_hmi_bt_gps_open(&nav->gps_fix, &s->fix_status);
    } else {
        gvm_gps_start_receiver(&nav->gps_fix, &s->fix_status);
    }
}

// Sets the status line, despite the name. It does not redraw, so the text appears with the next
// draw.
void gvm_hmi_gps_set_port_name(const char16_t* text) { set_status(text); }

const char16_t* gvm_hmi_gps_port_name() { return g.status; }

// Moves each list to the entry matching the given port name and rate. The two are matched
// separately, and one without a match leaves its list where it was.
void gvm_hmi_gps_port_sync_lists(const char* port, uint32_t baud) {
    // One byte longer than the port field, so a name that fills the field without a terminator
    // still ends in a zero here.
    char name[sizeof(gvm_gps_connection::port) + 1] = {};
    if (port) std::memcpy(name, port, strnlen(port, sizeof name - 1));
    for (int n = 1; n <= GVM_GPS_PORT_COUNT; ++n) {
        char com[8];
        std::snprintf(com, sizeof com, "COM%d:", n);
        // Case does not matter but the colon does: "com7:" selects entry 6, while "COM7" selects
        // nothing.
        if (strcasecmp(name, com) != 0) continue;
        position(port_shape(), n - 1);
        break;
    }
    for (int j = 0; j < k_rate_count; ++j) {
        if (gvm_gps_baud_rates[static_cast<size_t>(j)] != baud) continue;
        position(rate_shape(), j);
        break;
    }
}

int gvm_hmi_gps_port_apply() {
    // A scan that finds its receiver after the screen was left changes
    // nothing.
    if (gvm_hmi_get_current_screen() != k_screen) return gvm_hmi_get_current_screen();
    const int32_t next = apply();
    // The scan calls this outside the button input, so the result has to be drawn here, whether
    // the screen was left or only the error text was set.
    gvm_hmi_redraw_screen();
    return next;
}

void gvm_hmi_gps_port_layout() {
    gvm_hmi_clear_buttons();
    const int count = button_count();
    // The list covers the fixed buttons and both groups of rows, starting at button 0.
    g.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().SerialPortLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_apply), L.apply.x, L.apply.y, GVM_SKIN_APPLY);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_cancel), L.cancel.x, L.cancel.y, GVM_SKIN_CANCEL);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_scan), L.scan.x, L.scan.y, GVM_SKIN_SCAN);
    place_arrow(k_port_up, L.port_page_up, GVM_SKIN_PAGE_ARROWS);
    place_arrow(k_port_down, L.port_page_down, GVM_SKIN_PAGE_ARROWS + 32);
    place_arrow(k_rate_up, L.rate_page_up, GVM_SKIN_PAGE_ARROWS);
    place_arrow(k_rate_down, L.rate_page_down, GVM_SKIN_PAGE_ARROWS + 32);
    place_rows(port_shape(), L.port_row_pos, L.port_row_gap);
    place_rows(rate_shape(), L.rate_row_pos, L.rate_row_gap);
    // Placing the arrows initialised them again, so their disabled states have to be set once more
    // from the current page tops.
    page_states(port_shape());
    page_states(rate_shape());
}

// Resets the focus and the status line but leaves both lists where they stand; entry from a caller
// positions them afterwards.
void gvm_hmi_gps_port_enter() {
    g.focus = k_cancel;
    gvm_hmi_gps_port_layout();
    scroll_bar(port_shape());
    scroll_bar(rate_shape());
    g.status[0] = 0;
}

void gvm_hmi_gps_port_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    const gvm_gps_connection* gps = gvm_hmi_settings_screen_hooks().gps_connection;
    // Taken before anything on this screen can change the block. Without a block the copy is
    // empty, and cancel then has nothing to write to.
    g.saved = gps ? *gps : gvm_gps_connection{};
    g.caller = caller;
    g.param = param;
    gvm_hmi_gps_port_enter();
    // Comes after the layout and scroll bars were set up for the old positions; drawing computes
    // both again, so they need no second pass here.
    if (gps) gvm_hmi_gps_port_sync_lists(gps->port, static_cast<uint32_t>(gps->baud));
}

// Only the buttons are placed again; the picks, the status line and the saved block are kept.
void gvm_hmi_gps_port_resume(int32_t) { gvm_hmi_gps_port_layout(); }

void gvm_hmi_gps_port_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_gps_port_layout();
    const int slot = gvm_hmi_screen_slot();
    const auto& L = gvm_hmi_layout_set().SerialPortLayout;
    const list_shape shapes[2] = {port_shape(), rate_shape()};
    for (const list_shape& s : shapes) {
        // The thumb edges must be current before the bars are filled below, since a key or tap
        // changes only the list position.
        page_states(s);
        scroll_bar(s);
    }
    gvm_hmi_draw_body_background();
    // Halves each colour channel at once; the mask drops the bit that the shift carries in from
    // the neighbouring channel: 0xFF8040 becomes 0x7F4020.
    const auto half = [](uint32_t c) { return (c >> 1) & 0x7F7F7Fu; };
    for (const list_shape& s : shapes) {
        const int right = s.track_x + s.track_width;
        // The track is filled first and the thumb over it, in the same columns.
        gvm_hmi_fill_box(s.track_x, s.track_top, right, s.track_bottom, 1, half(L.track_colour), L.track_colour, slot);
        gvm_hmi_fill_box(s.track_x, s.list->thumb_top, right, s.list->thumb_bottom, 1, half(L.highlight_colour),
                         L.highlight_colour, slot);
        row_states(s);
        page_states(s);
    }
    // Set after the row and arrow states, because those passes turn a focused button back to
    // normal.
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_SERIAL_PORT_TITLE).handle, slot);
    const gvm_skin_image heading = gvm_hmi_skin_image(GVM_SKIN_PORT_HEADING);
    gvm_hmi_draw_bitmap(L.title_pos.x, L.title_pos.y, heading.width, heading.height, heading.handle, k_colour_key,
                        slot, k_from_pack);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_draw_buttons(&g.list);
    for (const list_shape& s : shapes) {
        for (int r = 0; r < s.rows; ++r) {
            const int entry = s.list->top + r;
            const gvm_button* b = gvm_hmi_button(s.first + r);
            // Rows past the end of the list get no label; the check also keeps the entry within
            // the rate table.
            if (!b || entry >= s.count) continue;
            char16_t label[16];
            if (s.list == &g.ports)
                gvm_hmi_swprintf(label, std::size(label), u"COM%d", entry + 1);
            else
                gvm_hmi_swprintf(label, std::size(label), u"%d",
                                 static_cast<int>(gvm_gps_baud_rates[static_cast<size_t>(entry)]));
            // The button's right and bottom are inclusive, while the text box gets edges one pixel
            // further out.
            const gvm_rect box{b->left, b->top, static_cast<int16_t>(b->right + 1), static_cast<int16_t>(b->bottom + 1)};
            gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, label, L.row_colour, -1, L.row_font,
                                      slot);
        }
    }
    // The status text is centred in a box that starts where the heading picture does, and is drawn
    // after it so that it lies on top.
    const gvm_rect status{L.title_pos.x, L.title_pos.y, static_cast<int16_t>(L.title_pos.x + L.title_size.x),
                          static_cast<int16_t>(L.title_pos.y + L.title_size.y)};
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &status, g.status, L.title_colour, -1,
                              L.title_font, slot);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

int32_t gvm_hmi_gps_port_action(int button) {
    const list_shape ports = port_shape(), rates = rate_shape();
    switch (button) {
        case k_apply:
            return apply();
        case k_cancel:
            return cancel();
        case k_scan:
            // The scan starts only after reception was stopped. Apply, cancel and the common keys
            // bring reception back when the screen is left.
            gvm_hmi_gps_stop_reception();
            gvm_gps_start_port_scan();
            return k_screen;
        case k_port_up:
            page(ports, -1);
            return k_screen;
        case k_port_down:
            page(ports, 1);
            return k_screen;
        case k_rate_up:
            page(rates, -1);
            return k_screen;
        case k_rate_down:
            page(rates, 1);
            return k_screen;
        default:
            break;
    }
    if (button >= ports.first && button < ports.first + ports.rows)
        pick_row(ports, button - ports.first);
    else if (button >= rates.first && button < rates.first + rates.rows)
        pick_row(rates, button - rates.first);
    return k_screen;
}

// Offers an event first to the scrolling keys, then to the shared button handling, and last, for a
// pen-down that did not leave the screen, to the scroll bars. The result is the screen to show
// next.
int32_t gvm_hmi_gps_port_input(gvm_input_event* ev) {
    if (!ev) return k_screen;
    const list_shape shapes[2] = {port_shape(), rate_shape()};
    // Keys 2 to 9 scroll the lists first.
    if (ev->type == GVM_INPUT_KEY && ev->key >= 2 && ev->key <= 9) {
        for (const list_shape& s : shapes) {
            // The helper works on a 16-bit focus, so the value goes through a local and is stored
            // back only when the helper used the key.
            int16_t focus = static_cast<int16_t>(g.focus);
            if (!gvm_hmi_key_scroll_group(s.first, s.rows, s.count, &focus, &s.list->top, ev, &g.list)) continue;
            g.focus = focus;
            // The helper moves only the page top and the focus; the row is kept and the picked
            // entry follows: top 2 with row 3 picks entry 5.
            settle(s);
            draw_now();
            return k_screen;
        }
    }
    gvm_button_screen_choices c;
    c.first_entry = k_scan;
    c.back_button = k_cancel;
    c.key0_needs_enabled = true;
    c.common_keys = GVM_COMMON_KEYS_SETTINGS;
    c.redraw = draw_now;
    const int32_t next =
        gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_gps_port_action, ev);
    if (ev->type == GVM_INPUT_KEY && gvm_hmi_key_in_set(c.common_keys, ev->key) && next != k_screen) {
        // Left by a common key: the block stays as it is; the scan stops and
        // reception starts again.
        gvm_gps_stop_port_scan();
        // Apply and cancel restart reception themselves, but a common key leaves without passing
        // through either.
        gvm_hmi_gps_stop_reception();
        gvm_hmi_gps_start_reception();
        return next;
    }
    if (ev->type == GVM_INPUT_PEN_DOWN && next == k_screen) {
        for (const list_shape& s : shapes) {
            const int hit = gvm_hmi_scrollbar_hit_test(ev, s.track_x, s.track_width, s.track_top, s.track_bottom,
                                                       s.list->thumb_top, s.list->thumb_bottom,
                                                       gvm_hmi_skin_image(GVM_SKIN_PAGE_ARROWS).height);
            // A negative result means the pen missed this bar, so the other list is tried.
            if (hit < 0) continue;
            const int focused = g.focus;
            // Kept to tell an arrow press that really paged from one at the end of the list, which
            // leaves the row alone.
            const int16_t top_before = s.list->top;
            int16_t focus = static_cast<int16_t>(g.focus);
            gvm_hmi_track_scrollbar(&focus, s.first, ev, s.track_x, s.track_width, s.track_top, s.track_bottom,
                                    &s.list->thumb_top, &s.list->thumb_bottom,
                                    gvm_hmi_skin_image(GVM_SKIN_PAGE_ARROWS).height, s.rows, s.count, &s.list->top,
                                    draw_now);
            // An arrow that paged does as its button would.
            if ((hit == 3 || hit == 4) && s.list->top != top_before) s.list->row = 0;
            // A drag keeps the row within the page, so the pick moves with the top and is limited
            // on a short last page.
            settle(s);
            // The bar took the pen up: the focus back where it was.
            g.pressed = -1;
            g.focus = focused;
            if (focused >= 0) gvm_hmi_set_focus(&g.list, focused, gvm_hmi_screen_slot());
            draw_now();
            break;
        }
    }
    return next;
}

// Hands out pointers into the live state, so a caller sees later changes and does not own what
// they point to.
gvm_gps_port_view gvm_hmi_gps_port_view() { return {g.caller, g.focus, &g.ports, &g.rates, &g.list}; }

// Also drops the saved connection block and the button list, so the next draw lays the screen out
// again.
void gvm_hmi_reset_serial_port() { g = {}; }
