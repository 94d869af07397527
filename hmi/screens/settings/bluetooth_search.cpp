// The Bluetooth search 800003: searches for Bluetooth GPS devices through
// the Bluetooth operations, lists them by name in pages, and connects the
// chosen one: its 8-byte address goes into the GPS connection block, saved
// with mask 0x100, and reception starts again.  Opening the screen stops
// reception.
//
// Our choices: leaving without a connect (back, a common key) starts
// reception again, so the navigator is never left without GPS; a device
// without an address gives "设置失败!" and saves nothing.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "device/bluetooth.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/gps_screens.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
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
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Stops reception, asks the Bluetooth layer for devices and shows them as a paged list with a
// scroll thumb and a status line. Opening lays out the screen, empties the list and searches at
// once; the search button repeats that search. Choosing a row just marks it, and connect stores
// the marked device's address, starts reception and saves. The device count, the first shown entry
// and the selection drive both the draw and the button states. The layout has to run before the
// page count and thumb are computed, because it sets the ends of the track.
constexpr int32_t k_screen = GVM_SCREEN_BLUETOOTH_SEARCH;
enum : int { k_connect = 0, k_back = 1, k_search = 2, k_page_up = 3, k_page_down = 4 };
constexpr int k_status_chars = 39;
constexpr uint32_t k_save_gps_connection = 0x100;
// UI texts: "搜索到", "个蓝牙设备.", "设置失败!", "设置成功!", "正在搜索...".
constexpr int k_text_found = 72, k_text_devices = 73, k_text_failed = 74, k_text_done = 75, k_text_searching = 76;

struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_back;
    int pressed = -1;
    int16_t count = 0;
    int16_t top = 0;
    // Counts entries of the whole list, not rows on the page, so it survives paging and may be out
    // of view.
    int16_t selected = 0;
    int16_t pages = 0;
    int16_t thumb_length = 0;
    char16_t status[k_status_chars + 1] = {};
};
screen_state g;

void draw_now() { gvm_hmi_bt_search_draw(nullptr); }

// At least one row, since the page count and the thumb offset are divided by it.
int rows() { return std::clamp<int>(gvm_hmi_layout_set().BluetoothLayout.rows, 1, 20); }
int first_row() { return gvm_hmi_layout_set().BluetoothLayout.first_row_button; }
// Fixed buttons plus rows, but not below the five fixed ones nor above the table's size: a first
// row of 5 with 6 rows gives 11.
int button_count() { return std::clamp(first_row() + rows(), k_page_down + 1, GVM_BUTTON_COUNT); }

// The status line: at most 39 characters, cut where a character ends.
void set_status(const char16_t* text) {
    g.status[0] = 0;
    if (!text) return;
    size_t n = 0;
    while (n < k_status_chars && text[n]) ++n;
    // A surrogate pair is kept whole or not at all.
    if (n > 0 && n == k_status_chars && text[n] && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    // At most 39 units are copied, so the end mark fits in the array of 40. A 45-unit text whose
    // 39th unit opens a surrogate pair gives 38.
    std::memcpy(g.status, text, n * sizeof(char16_t));
    g.status[n] = 0;
}

int track_top() {
    const auto& L = gvm_hmi_layout_set().BluetoothLayout;
    return L.page_up_y + gvm_hmi_skin_image(GVM_SKIN_PAGE_ARROWS).height;
}
int track_bottom() { return gvm_hmi_layout_set().BluetoothLayout.page_down_y; }

void recompute() {
    const int r = rows();
    // Rounded up: 13 devices at 5 rows give (13 + 4) / 5 = 3 pages, and no devices give 0.
    g.pages = static_cast<int16_t>((g.count + r - 1) / r);
    const int length = track_bottom() - track_top();
    // The thumb covers the shown share of the track: 200 pixels, 5 rows and 13 devices give 200 *
    // 5 / 13 = 76. With one page or none it fills the track, which also keeps a count of 0 out of
    // the division.
    g.thumb_length = static_cast<int16_t>(g.pages > 1 ? length * r / g.count : length);
    g.top = 0;
    g.selected = 0;
}

void search(bool again) {
    gvm_hmi_gps_stop_reception();
    if (gvm_button* c = gvm_hmi_button(k_connect)) c->state = GVM_BUTTON_DISABLED;
    if (again) {
        // The search below returns its result directly, so the notice has to be drawn before it
        // starts.
        set_status(gvm_hmi_ui_text(k_text_searching));
        draw_now();
    }
    gvm_hmi_show_busy();
    // A negative result counts as no devices, and the upper bound is what int16_t can hold.
    g.count = static_cast<int16_t>(std::clamp(gvm_hmi_bt_search_devices(), 0, 0x7FFF));
    gvm_hmi_hide_busy();
    recompute();
    char16_t text[k_status_chars + 1];
    gvm_hmi_swprintf(text, std::size(text), u"%s%d%s", gvm_hmi_ui_text(k_text_found), static_cast<int>(g.count),
                     gvm_hmi_ui_text(k_text_devices));
    set_status(text);
    if (!again && g.count > 0)
        if (gvm_button* c = gvm_hmi_button(k_connect)) c->state = GVM_BUTTON_NORMAL;
}

int32_t connect() {
    // An empty list also ends in the failure text: with count 0, selected 0 fails the test and the
    // address is null. Reception stays stopped then, since the screen stays open.
    const uint8_t* address = g.selected < g.count ? gvm_hmi_bt_get_device_address(g.selected) : nullptr;
    gvm_gps_connection* gps = gvm_hmi_settings_screen_hooks().gps_connection;
    if (!address || !gps) {
        set_status(gvm_hmi_ui_text(k_text_failed));
        draw_now();
        return k_screen;
    }
    gvm_hmi_show_busy();
    // The address has to be in the block before reception starts again and before the save, which
    // is given just a mask.
    std::memcpy(gps->bt_address, address, sizeof gps->bt_address);
    gvm_hmi_gps_start_reception();
    if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_gps_connection);
    set_status(gvm_hmi_ui_text(k_text_done));
    draw_now();
    gvm_hmi_hide_busy();
    return gvm_hmi_goto_screen(k_screen, g.caller);
}

// Runs at the start of each draw. A disabled button goes back to normal when it has something to
// act on, while a focused or pressed one keeps its state.
void button_states() {
    if (gvm_button* c = gvm_hmi_button(k_connect)) {
        if (g.count < 1)
            c->state = GVM_BUTTON_DISABLED;
        else if (c->state == GVM_BUTTON_DISABLED)
            c->state = GVM_BUTTON_NORMAL;
    }
    const uint32_t row = gvm_hmi_skin_image(GVM_SKIN_LIST_ROW).handle;
    for (int r = 0; r < rows(); ++r) {
        const int index = first_row() + r;
        gvm_button* b = gvm_hmi_button(index);
        if (!b) continue;
        const int entry = g.top + r;
        // selected is 0 for an empty list too, so the test of the count keeps row 0 from being
        // marked.
        gvm_hmi_button_set_images(index, entry == g.selected && g.count > 0 ? 1 : 0, row,
                                  gvm_hmi_skin_image(GVM_SKIN_LIST_ROW + 32).handle,
                                  gvm_hmi_skin_image(GVM_SKIN_LIST_ROW + 8).handle,
                                  gvm_hmi_skin_image(GVM_SKIN_LIST_ROW + 16).handle,
                                  gvm_hmi_skin_image(GVM_SKIN_LIST_ROW + 32).handle,
                                  gvm_hmi_skin_image(GVM_SKIN_LIST_ROW + 40).handle);
        // Rows past the end are disabled: with 13 devices, 5 rows and top 10, the last two rows
        // have no entry.
        if (entry >= g.count)
            b->state = GVM_BUTTON_DISABLED;
        else if (b->state == GVM_BUTTON_DISABLED)
            b->state = GVM_BUTTON_NORMAL;
    }
    auto page = [](int index, bool disabled) {
        gvm_button* b = gvm_hmi_button(index);
        if (!b) return;
        if (disabled)
            b->state = GVM_BUTTON_DISABLED;
        else if (b->state == GVM_BUTTON_DISABLED)
            b->state = GVM_BUTTON_NORMAL;
    };
    page(k_page_up, g.top <= 0);
    page(k_page_down, g.top + rows() >= g.count);
}

void place_arrow(int index, int x, int y, int first_image) {
    gvm_button* b = gvm_hmi_button(index);
    if (!b) return;
    const gvm_skin_image face = gvm_hmi_skin_image(first_image);
    b->left = static_cast<int16_t>(x);
    b->top = static_cast<int16_t>(y);
    b->right = static_cast<int16_t>(x + face.width - 1);
    b->bottom = static_cast<int16_t>(y + face.height - 1);
    gvm_hmi_init_button(b, face.handle, gvm_hmi_skin_image(first_image + 16).handle,
                        gvm_hmi_skin_image(first_image + 8).handle, gvm_hmi_skin_image(first_image + 24).handle);
    b->always_redraw = 1;
}

int32_t leave(int32_t to) {
    // Not connected: reception starts again as it was.
    gvm_hmi_gps_start_reception();
    return gvm_hmi_goto_screen(k_screen, to);
}

}  // namespace

void gvm_hmi_bt_search_layout() {
    gvm_hmi_clear_buttons();
    g.list = {static_cast<int16_t>(button_count()), gvm_hmi_button(0)};
    // Not const: the arrow and track places worked out below are written back into the layout,
    // where track_top(), track_bottom() and the draw read them.
    auto& L = gvm_hmi_layout_set().BluetoothLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_connect), L.connect.x, L.connect.y, GVM_SKIN_APPLY);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back), L.back.x, L.back.y, GVM_SKIN_CANCEL);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_search), L.search.x, L.search.y, GVM_SKIN_SCAN);
    const gvm_skin_image row = gvm_hmi_skin_image(GVM_SKIN_LIST_ROW);
    for (int r = 0; r < rows(); ++r) {
        gvm_button* b = gvm_hmi_button(first_row() + r);
        if (!b) continue;
        gvm_hmi_place_skin_button(b, L.row_x, L.row_top + r * (row.height + L.row_gap), GVM_SKIN_LIST_ROW, false);
        b->always_redraw = 1;
    }
    // The page buttons and the track stand beside the rows; the layout
    // keeps where they went.
    const gvm_button* first = gvm_hmi_button(first_row());
    const gvm_button* last = gvm_hmi_button(first_row() + rows() - 1);
    if (first && last) {
        const gvm_skin_image up = gvm_hmi_skin_image(GVM_SKIN_PAGE_ARROWS);
        const gvm_skin_image down = gvm_hmi_skin_image(GVM_SKIN_PAGE_ARROWS + 32);
        L.page_up_x = static_cast<int16_t>(first->right + 2);
        L.page_up_y = first->top;
        L.page_down_x = static_cast<int16_t>(last->right + 2);
        // Lines the arrow's lower edge up with the last row: a bottom of 239 and a height of 32
        // give y 208, and 208 + 31 = 239.
        L.page_down_y = static_cast<int16_t>(last->bottom + 1 - down.height);
        L.track_x = L.page_down_x;
        L.track_width = static_cast<int16_t>(up.width - 2);
    }
    place_arrow(k_page_up, L.page_up_x, L.page_up_y, GVM_SKIN_PAGE_ARROWS);
    place_arrow(k_page_down, L.page_down_x, L.page_down_y, GVM_SKIN_PAGE_ARROWS + 32);
}

void gvm_hmi_bt_search_enter() {
    g.status[0] = 0;
    // Comes before recompute(), which measures the track between the arrows placed here.
    gvm_hmi_bt_search_layout();
    g.count = 0;
    recompute();
}

void gvm_hmi_bt_search_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.focus = k_back;
    g.caller = caller;
    g.param = param;
    gvm_hmi_bt_search_enter();
    search(false);
}

// List, selection and status are kept; no new search is made and reception is not touched.
void gvm_hmi_bt_search_resume(int32_t) { gvm_hmi_bt_search_layout(); }

void gvm_hmi_bt_search_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_bt_search_layout();
    const int slot = gvm_hmi_screen_slot();
    const auto& L = gvm_hmi_layout_set().BluetoothLayout;
    button_states();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_BLUETOOTH_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    // The track and its thumb, without outline.
    const int t0 = track_top(), t1 = track_bottom(), r = rows();
    const int right = L.track_x + L.track_width;
    gvm_hmi_fill_box(L.track_x, t0, right, t1, 0, L.track_colour, L.track_colour, slot);
    if (g.count > 0) {
        int top = t0 + g.top * g.thumb_length / r;
        int bottom = top + g.thumb_length;
        // On the last page the thumb is set against the track's end. With 13 devices, 5 rows and a
        // track of 200, top 10 gives an offset of 152 and an end of 228, so the thumb is drawn
        // from 124 to 200.
        if (g.top / r + 1 == g.pages || bottom > t1) {
            bottom = t1;
            top = bottom - g.thumb_length;
        }
        gvm_hmi_fill_box(L.track_x, top, right, bottom, 0, L.thumb_colour, L.thumb_colour, slot);
    }
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_buttons(&g.list);
    const gvm_rect status{L.status_box.x, L.status_box.y, static_cast<int16_t>(L.status_box.x + L.status_size.x),
                          static_cast<int16_t>(L.status_box.y + L.status_size.y)};
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &status, g.status, L.text_colour, -1, L.text_font, slot);
    for (int i = 0; i < r && g.top + i < g.count; ++i) {
        const char16_t* name = gvm_hmi_bt_get_device_name(g.top + i);
        const gvm_button* b = gvm_hmi_button(first_row() + i);
        if (!name || !b) continue;
        // Shortened in a local copy, so the device's own name stays whole; a row without a name is
        // left blank.
        char16_t shown[k_status_chars + 1];
        gvm_hmi_wcscpy(shown, std::size(shown), name, GVM_COPY_CUT);
        gvm_hmi_ellipsize_text(shown, b->right - b->left - 4, L.text_font);
        const gvm_rect box{static_cast<int16_t>(b->left + 4), b->top, static_cast<int16_t>(b->right + 1),
                           static_cast<int16_t>(b->bottom + 1)};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &box, shown, L.text_colour, -1, L.text_font, slot);
    }
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

int32_t gvm_hmi_bt_search_action(int button) {
    const int r = rows();
    switch (button) {
        case k_connect:
            return connect();
        case k_back:
            return leave(g.caller);
        case k_search:
            search(true);
            return k_screen;
        case k_page_up:
            if (g.top > 0) g.top = static_cast<int16_t>(std::max(g.top - r, 0));
            return k_screen;
        case k_page_down:
            if (g.top + r < g.count) g.top = static_cast<int16_t>(g.top + r);
            return k_screen;
        default:
            break;
    }
    const int row = button - first_row();
    // A press on a row marks the entry and nothing more; connecting takes the connect button. Rows
    // without an entry are ignored.
    if (row >= 0 && row < r && g.top + row < g.count) g.selected = static_cast<int16_t>(g.top + row);
    return k_screen;
}

int32_t gvm_hmi_bt_search_input(gvm_input_event* ev) {
    if (!ev) return k_screen;
    if (ev->type == GVM_INPUT_KEY && ev->key >= 2 && ev->key <= 9) {
        int16_t focus = static_cast<int16_t>(g.focus);
        // Keys 2 to 9 go to the list first, which can move focus and top together. It works on an
        // int16_t copy of the focus, written back when it reports the key as used; otherwise the
        // key goes on to the shared handler.
        if (gvm_hmi_key_scroll_group(first_row(), rows(), g.count, &focus, &g.top, ev, &g.list)) {
            g.focus = focus;
            draw_now();
            return k_screen;
        }
    }
    gvm_button_screen_choices c;
    c.first_entry = k_back;
    c.back_button = k_back;
    c.key0_needs_enabled = true;
    c.common_keys = GVM_COMMON_KEYS_SETTINGS;
    c.redraw = draw_now;
    const int32_t next =
        gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_bt_search_action, ev);
    // Back and connect start reception in their own actions. A common key leaves without either,
    // so reception is started here, and just when the screen really changes.
    if (ev->type == GVM_INPUT_KEY && gvm_hmi_key_in_set(c.common_keys, ev->key) && next != k_screen)
        gvm_hmi_gps_start_reception();
    return next;
}

gvm_bt_search_view gvm_hmi_bt_search_view() {
    return {g.caller, g.focus, g.count, g.top, g.selected, g.status, &g.list};
}

// Empties this screen's state alone: the next draw lays out again as the list is null, but no
// search runs.
void gvm_hmi_reset_bt_search() { g = {}; }
