// The destination history 770105: the start, via and destination points of
// earlier route calculations, newest first, a page of row buttons with a
// scroll bar of its own; select an entry, show it on the map, delete it,
// clear the history and, where the configuration switches it on, export
// it to "NaviHisDest.txt".
#include <algorithm>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/places/address_book.h"
#include "hmi/screens/places/places_images.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr int32_t k_self = GVM_SCREEN_HISTORY;
// Stands for no row and no entry in selected_row and selected, so tests read >= 0 before an index
// is used.
constexpr int16_t k_none = -1;  // the Part's 65535 as a signed index
// Rows normally start at GVM_HISTORY_BACK + 6 and must end below GVM_HISTORY_EXPORT; this is how
// many indexes fit between the two.
constexpr int k_rows_most = GVM_HISTORY_EXPORT - GVM_HISTORY_BACK - 6;
constexpr int k_arrow_faces = 32;  // the page-down arrows follow the page-up ones
constexpr int k_row_image = 9168;
// The row faces (normal, pressed, marked, unused, focused, marked pressed).
constexpr int k_row_pressed = 8, k_row_marked = 16, k_row_focused = 32, k_row_marked_pressed = 40;
constexpr uint32_t k_save_settings = 1;
// Shown in place of an entry whose stored name is empty.
constexpr char16_t k_nearby[] = u"...附近";

// The screen's whole state, kept between calls. Entry indexes (first, selected, count) run through
// the stored history, button indexes (focus, pressed, first_row) through the button list, and
// selected_row counts rows on the page. A visible selection obeys selected = first + selected_row,
// so code that moves first has to think of both.
struct screen_state {
    // A null first pointer means the buttons were not laid out yet; input and draw test it and lay
    // them out on demand.
    gvm_button_list list{0, nullptr};
    // The screen the back key returns to, set by gvm_hmi_history_enter_from and left alone by a
    // resume.
    int32_t caller = 0;
    int32_t param = 0;
    // Entry index shown in the top row. It is not necessarily a multiple of rows, because key
    // scrolling and the scroll bar write it too.
    int16_t first = 0;
    int16_t selected_row = k_none;
    // Entry index of the selection. It may be valid while selected_row is k_none, when the entry
    // lies outside the page shown.
    int16_t selected = k_none;
    // A copy of the stored count as of the last page_metrics call; it goes stale when the settings
    // change without one.
    int16_t count = 0;
    int16_t pages = 0;
    int16_t thumb_length = 0;
    int16_t focus = GVM_HISTORY_BACK;
    // The button under the last pen-down, or -1; a pen-up without it does nothing.
    int16_t pressed = -1;
    // The thumb's edges as last drawn, bottom exclusive. draw_bar writes them and pen_input
    // hit-tests against them, so the bar has to be drawn before it can be dragged.
    int32_t thumb_top = 0, thumb_bottom = 0;
    int rows = 0;
    int first_row = GVM_HISTORY_BACK + 6;
};
screen_state g;

const auto& layout() { return gvm_hmi_layout_set().HistoryLayout; }
// Gives the drawing a form without parameters, as the key and scroll bar helpers take it for a
// callback.
void draw_now() { gvm_hmi_history_draw(nullptr); }
bool export_shown() { return gvm_hmi_config().history_export != 0; }

// Forces the stored count into 0 to GVM_HISTORY_ENTRIES, so loops bounded by it stay inside the
// history array; without settings the history counts as empty.
int stored_count() {
    const gvm_settings* s = gvm_hmi_get_settings();
    return s ? std::clamp<int>(s->history_count, 0, GVM_HISTORY_ENTRIES) : 0;
}

// The page-up key's top and the page-down key's top and height: the track
// between them, the arrows' height.
struct bar_geometry {
    int x, width, arrow, top, bottom;
};
// Computed afresh on each call from the layout and the up arrow's face, so drawing and hit-testing
// share one geometry. The track starts below the up arrow and ends where the down arrow begins.
bar_geometry bar() {
    const auto& L = layout();
    const gvm_skin_image up = gvm_hmi_skin_image(GVM_SKIN_HISTORY_PAGE_UP);
    return {L.track_x, L.track_width, up.height, L.page_up_y + up.height, L.page_down_y};
}

// Refreshes count, pages and thumb length from the settings; g.rows must be set by the layout
// first. With 25 entries, 6 rows and a track of 200, pages is (25 + 5) / 6 = 5 and the thumb 200 *
// 6 / 25 = 48 long.
void page_metrics() {
    // Before the first layout g.rows is 0, which would divide by zero below.
    const int rows = std::max(g.rows, 1);
    g.count = static_cast<int16_t>(stored_count());
    g.pages = static_cast<int16_t>((g.count + rows - 1) / rows);
    const auto& L = layout();
    const gvm_skin_image down = gvm_hmi_skin_image(GVM_SKIN_HISTORY_PAGE_UP + k_arrow_faces);
    const int track = std::max(L.page_down_y - down.height - L.page_up_y, 0);
    // More than one page implies a count above zero, so the division is sound; a single page or an
    // empty list gets a thumb as long as the track.
    g.thumb_length = static_cast<int16_t>(g.pages > 1 ? track * rows / g.count : track);
}

// Only a disabled button goes back to normal, so a usable one keeps its pressed or focused state
// through a refresh.
void set_state(int index, bool usable) {
    gvm_button* b = gvm_hmi_button(index);
    if (!usable)
        b->state = GVM_BUTTON_DISABLED;
    else if (b->state == GVM_BUTTON_DISABLED)
        b->state = GVM_BUTTON_NORMAL;
}

// Checked against g.count as well, since a selection can outlive the entries it pointed to.
bool has_selection() { return g.selected >= 0 && g.selected < g.count; }

// Derives which buttons are usable from first, count and selection, so it has to run after any of
// these change. With 25 entries and 6 rows, first 24 disables page down and leaves one row usable.
void button_states() {
    set_state(GVM_HISTORY_PAGE_UP, g.first > 0);
    set_state(GVM_HISTORY_PAGE_DOWN, g.first + g.rows < g.count);
    set_state(GVM_HISTORY_DELETE, has_selection());
    set_state(GVM_HISTORY_CLEAR, g.count > 0);
    set_state(GVM_HISTORY_SHOW, has_selection());
    for (int r = 0; r < g.rows; ++r) set_state(g.first_row + r, g.first + r < g.count);
    if (export_shown()) set_state(GVM_HISTORY_EXPORT, g.count > 0);
    // The focus must not rest on a disabled button; the back key takes it, as nothing here
    // disables that one.
    if (g.focus >= 0 && gvm_hmi_button(g.focus)->state == GVM_BUTTON_DISABLED) g.focus = GVM_HISTORY_BACK;
}

// Reads the live settings rather than g.count and returns a pointer into them, or null outside the
// range. Deleting an entry shifts the array, so the pointer must not be kept across it.
const gvm_history_entry* entry(int i) {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s || i < 0 || i >= stored_count()) return nullptr;
    return &s->history[i];
}

// The entry's name within its field: at most 18 characters.
void entry_name(const gvm_history_entry& e, char16_t* out) {
    // The bound covers a name that fills its field without a terminator; out needs room for
    // GVM_HISTORY_NAME_UNITS units.
    int n = 0;
    for (; n < GVM_HISTORY_NAME_UNITS - 1 && e.name[n]; ++n) out[n] = e.name[n];
    out[n] = 0;
}

// Row and entry are reset together, otherwise a row would stay marked without a selected entry
// behind it.
void clear_selection() {
    g.selected_row = k_none;
    g.selected = k_none;
}

// ---- the confirmations --------------------------------------------------------

int32_t confirm(const char16_t* text, gvm_message_callback ok, uint16_t argument) {
    gvm_message_request& r = gvm_hmi_message_request();
    // The request is shared, so it is emptied first; fields not set below would otherwise carry
    // over from its previous use.
    r = {};
    r.return_screen = static_cast<uint32_t>(k_self);
    gvm_hmi_wcsncpy(r.title, u"历史记录删除", 79);
    gvm_hmi_wcsncpy(r.text, text, 79);
    r.ok_callback = ok;
    r.ok_argument = argument;
    return gvm_hmi_show_confirm_box(k_self, 0, 2);
}

int32_t ask_delete() {
    if (!has_selection()) return k_self;
    // The entry index is fixed when the question is asked and handed to the callback, which checks
    // it again against the stored count.
    return confirm(u"请确认删除选中的历史记录?", [](uint16_t i) { gvm_hmi_history_delete_entry(i); },
                   static_cast<uint16_t>(g.selected));
}

int32_t ask_clear() {
    if (g.count <= 0) return k_self;
    return confirm(u"是否清空历史记录?", [](uint16_t) { gvm_hmi_history_clear(); }, 0);
}

// Writes the file at once, without asking, and reports either outcome in a message box that names
// this screen as its return.
int32_t export_history() {
    if (g.count <= 0) return k_self;
    const int result = gvm_hmi_history_export();
    gvm_message_request& r = gvm_hmi_message_request();
    r = {};
    r.return_screen = static_cast<uint32_t>(k_self);
    gvm_hmi_wcsncpy(r.title, u"导出历史记录", 79);
    gvm_hmi_wcsncpy(r.text, result == 0 ? u"历史记录导出成功" : u"历史记录导出失败", 79);
    return gvm_hmi_show_message_box(k_self, 0, 1);
}

// Hands the selected entry to the map preview: map centre, preview point and result list are
// filled before the preview screen is entered. Without a valid selection it stays here and touches
// none of them.
int32_t show_on_map() {
    const gvm_history_entry* e = entry(g.selected);
    if (!e || !has_selection()) return k_self;
    char16_t name[GVM_HISTORY_NAME_UNITS] = {};
    entry_name(*e, name);
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        s->map_centre_x = e->x;
        s->map_centre_y = e->y;
    }
    gvm_map_preview_point& p = gvm_hmi_map_preview_point();
    p = {};
    p.x = e->x;
    p.y = e->y;
    // Copies the whole zero-filled array, so the name arrives terminated and without remains of an
    // earlier one.
    std::copy(std::begin(name), std::end(name), p.name);
    int32_t back[2] = {};
    gvm_hmi_get_name_search_return(back);
    // When the name search was to return to the address list, the point also becomes the address
    // entry being edited.
    if (back[0] == GVM_SCREEN_ADDR_LIST) {
        gvm_user_point& u = gvm_hmi_addr_state().edited;
        u.x = e->x;
        u.y = e->y;
        gvm_hmi_addr_copy_name(u.name, name);
    }
    // Also sets the preview's index to the selection, so the preview opens on this entry and has
    // the rest of the history around it.
    gvm_hmi_history_to_result_list();
    gvm_hmi_end_text_input();
    gvm_hmi_list_item_map_enter_from(k_self, 0);
    return GVM_SCREEN_LIST_ITEM_PREVIEW;
}

// Moves first by a whole page. Upwards it stops at 0, so first 3 with 6 rows goes to 0; downwards
// it moves only while entries remain below, so 25 entries stop at first 24.
int32_t page(int direction) {
    if (gvm_hmi_config().pen_down_is_tap != 0) return k_self;
    if (direction < 0)
        g.first = static_cast<int16_t>(std::max(0, g.first - g.rows));
    else if (g.first + g.rows < g.count)
        g.first = static_cast<int16_t>(g.first + g.rows);
    return k_self;
}

// Carries out a button and returns the next screen, k_self meaning stay. It leaves focus and
// button states to run.
int32_t action(int button) {
    // The row range comes from the layout at run time, so it cannot be switch cases and is tested
    // before them.
    if (button >= g.first_row && button < g.first_row + g.rows) {
        const int item = g.first + (button - g.first_row);
        // A row below the last entry leaves the existing selection as it was.
        if (item < g.count) {
            g.selected_row = static_cast<int16_t>(button - g.first_row);
            g.selected = static_cast<int16_t>(item);
        }
        return k_self;
    }
    switch (button) {
        case GVM_HISTORY_MAP:
            gvm_3d_request_transition(3);
            gvm_hmi_addr_state().add_in_progress = 0;
            return gvm_hmi_return_to_map(k_self);
        case GVM_HISTORY_BACK:
            gvm_3d_request_transition(6);
            return gvm_hmi_goto_screen(k_self, g.caller);
        case GVM_HISTORY_PAGE_UP:
            return page(-1);
        case GVM_HISTORY_PAGE_DOWN:
            return page(1);
        case GVM_HISTORY_DELETE:
            return ask_delete();
        case GVM_HISTORY_CLEAR:
            return ask_clear();
        case GVM_HISTORY_SHOW:
            return show_on_map();
        case GVM_HISTORY_EXPORT:
            // Tested again here because gvm_hmi_history_action can pass this index even when the
            // key was not laid out.
            return export_shown() ? export_history() : k_self;
        default:
            return k_self;
    }
}

bool usable(int index) {
    if (index < 0 || index >= g.list.count) return false;
    const gvm_button* b = gvm_hmi_button(index);
    return b->enabled != 0 && b->state != GVM_BUTTON_DISABLED;
}

// The common path of pen, confirm key and gvm_hmi_history_action. States and focus are refreshed
// only when the screen stays, since otherwise the next screen takes over.
int32_t run(int index) {
    g.focus = static_cast<int16_t>(index);
    const int32_t next = action(index);
    if (next == k_self) {
        button_states();
        gvm_hmi_focus_button(index, &g.list);
    }
    return next;
}

int32_t key_input(const gvm_input_event* ev) {
    const int key = ev->key;
    if (key == GVM_KEY_CONFIRM) {
        // With no focus yet, the confirm key only places it on the back key; a second press acts.
        if (g.focus < 0) {
            g.focus = GVM_HISTORY_BACK;
            gvm_hmi_focus_button(g.focus, &g.list);
            return k_self;
        }
        if (!usable(g.focus)) return k_self;
        gvm_hmi_press_button_redraw(g.focus, &g.list);
        return run(g.focus);
    }
    // Goes straight to the action, so it works whatever button has the focus.
    if (key == GVM_KEY_BACK) return action(GVM_HISTORY_BACK);
    if (key >= 2 && key <= 9) {
        const int16_t before = g.first;
        // The row group gets the key first and may change focus and first through the pointers; 0
        // means it did not take the key, and the focus then moves to the neighbouring button.
        if (gvm_hmi_key_scroll_group(g.first_row, g.rows, g.count, &g.focus, &g.first, ev, &g.list) == 0) {
            const int found = gvm_hmi_next_focus(g.focus, gvm_hmi_key_to_direction(key), &g.list);
            if (found >= 0) g.focus = static_cast<int16_t>(found);
            gvm_hmi_set_button_state(&g.list, g.focus, GVM_BUTTON_FOCUSED);
        } else if (g.first != before && g.selected >= 0) {
            // The selection stays on its entry while the page moves under it.
            const int row = g.selected - g.first;
            // With entry 7 selected and 6 rows, first 7 puts the mark on row 0, while first 8
            // gives -1, so no row is marked though the entry stays selected.
            g.selected_row = row >= 0 && row < g.rows ? static_cast<int16_t>(row) : k_none;
        }
        button_states();
        draw_now();
        return k_self;
    }
    if (key == 10 || key == 14 || (key >= 54 && key <= 58)) return gvm_hmi_handle_common_key(k_self, 0, key, draw_now);
    return k_self;
}

// Pen-down only presses the button or drags the scroll bar; the action waits for pen-up on the
// same button.
int32_t pen_input(const gvm_input_event* ev) {
    if (ev->type == GVM_INPUT_PEN_DOWN) {
        g.pressed = static_cast<int16_t>(gvm_hmi_hit_test_buttons(&g.list, ev));
        if (g.pressed >= 0) {
            g.focus = g.pressed;
            gvm_hmi_press_button(g.pressed, &g.list);
        }
        const bar_geometry b = bar();
        if (g.count > 0 && gvm_hmi_scrollbar_hit_test(ev, b.x, b.width, b.top, b.bottom, g.thumb_top,
                                                      g.thumb_bottom, b.arrow) >= 0) {
            // Tracking changes focus, first and the thumb edges through the pointers and redraws
            // through draw_now.
            if (gvm_hmi_track_scrollbar(&g.focus, g.first_row, ev, b.x, b.width, b.top, b.bottom, &g.thumb_top,
                                        &g.thumb_bottom, b.arrow, g.rows, g.count, &g.first, draw_now) == 1 &&
                g.focus >= 0)
                gvm_hmi_focus_button(g.focus, &g.list);
            // The drag may have changed first, which decides the page keys and the usable rows.
            button_states();
        }
        return k_self;
    }
    if (ev->type == GVM_INPUT_PEN_UP) {
        if (g.pressed < 0) return k_self;
        const int hit = gvm_hmi_hit_test_buttons(&g.list, ev);
        g.pressed = -1;
        // Released away from the button: the action is dropped and the button gets its focused
        // look back.
        if (hit != g.focus) {
            if (g.focus >= 0) gvm_hmi_focus_button(g.focus, &g.list);
            return k_self;
        }
        if (!usable(g.focus)) return k_self;
        return run(g.focus);
    }
    return k_self;
}

// ---- drawing ------------------------------------------------------------------

void row_faces() {
    for (int r = 0; r < g.rows; ++r) {
        const bool marked = r == g.selected_row && g.count > 0;
        gvm_hmi_button_set_images(g.first_row + r, marked ? 1 : 0, gvm_hmi_skin_image(k_row_image).handle,
                                  gvm_hmi_skin_image(k_row_image + k_row_focused).handle,
                                  gvm_hmi_skin_image(k_row_image + k_row_pressed).handle,
                                  gvm_hmi_skin_image(k_row_image + k_row_marked).handle,
                                  gvm_hmi_skin_image(k_row_image + k_row_focused).handle,
                                  gvm_hmi_skin_image(k_row_image + k_row_marked_pressed).handle);
    }
}

void draw_bar() {
    const bar_geometry b = bar();
    const int slot = gvm_hmi_screen_slot();
    const auto& L = layout();
    // Halves each colour channel; the mask removes the bit that the shift pushes into the channel
    // below. 0xFF01FF shifts to 0x7F80FF and masks to 0x7F007F.
    const auto half = [](uint32_t c) { return (c >> 1) & 0x7F7F7F; };
    if (b.bottom <= b.top) return;
    gvm_hmi_fill_box(b.x, b.top, b.x + b.width - 1, b.bottom - 1, 1, half(L.track_colour), L.track_colour, slot);
    // Only the track is drawn, and the thumb edges are set to cover it. The test also keeps g.rows
    // from being a zero divisor below.
    if (g.count <= 0 || g.rows <= 0) {
        g.thumb_top = b.top;
        g.thumb_bottom = b.bottom;
        return;
    }
    int length = g.thumb_length;
    // One page moves the thumb by its own length: with length 48 and 6 rows, first 6 puts it 48
    // below the track's top.
    int top = b.top + length * g.first / g.rows;
    int bottom = std::min(top + length, b.bottom);
    // The last page is often partly filled, so the thumb is pinned to the end. With a track of
    // 200, length 48 and first 24 it would otherwise start at 192 and be cut to 8; pinned, it runs
    // from 152 to 200.
    if (g.first + g.rows >= g.count) {
        bottom = b.bottom;
        top = bottom - length;
    }
    gvm_hmi_scroll_thumb_min_size(&top, &bottom, &length, b.bottom);
    // The minimum size may have moved the edges, so they are held within the track before they are
    // stored for hit-testing.
    g.thumb_top = std::max(top, b.top);
    g.thumb_bottom = std::min(bottom, b.bottom);
    gvm_hmi_fill_box(b.x, g.thumb_top, b.x + b.width - 1, g.thumb_bottom - 1, 1, half(L.thumb_colour), L.thumb_colour,
                     slot);
}

// Runs after the buttons are drawn, since names and markers lie on top of the row faces.
void draw_rows() {
    const auto& S = gvm_hmi_layout_set().ListStyleLayout;
    const int slot = gvm_hmi_screen_slot();
    for (int r = 0; r < g.rows; ++r) {
        const gvm_history_entry* e = entry(g.first + r);
        // Entries are contiguous, so the first missing one ends the page.
        if (!e) break;
        const gvm_button* row = gvm_hmi_button(g.first_row + r);
        // Start and via points have markers of their own; any other kind gets the destination's
        // marker, 2.
        const int kind = e->kind == GVM_HISTORY_START ? 0 : e->kind == GVM_HISTORY_VIA ? 4 : 2;
        const gvm_skin_image icon = gvm_hmi_skin_image(gvm_hmi_route_marker_image(kind));
        char16_t name[GVM_HISTORY_NAME_UNITS] = {};
        entry_name(*e, name);
        const gvm_rect box{static_cast<int16_t>(row->left + icon.width + GVM_HISTORY_TEXT_GAP), row->top, row->right,
                           row->bottom};
        gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, name[0] ? name : k_nearby,
                                 S.text_colour, -1, S.text_size, slot);
        gvm_hmi_draw_overlay_image(icon, row->left, row->top, slot);
    }
}

}  // namespace

// Places the buttons by index and sets g.rows, g.first_row and g.list, on which paging and
// hit-testing depend. Returns the length of the button list.
int gvm_hmi_history_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_HISTORY_MAP), L.map_x, L.map_y, GVM_SKIN_PLACES_MAP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_HISTORY_BACK), L.back_x, L.back_y, GVM_SKIN_PLACES_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_HISTORY_PAGE_UP), L.page_up_x, L.page_up_y, GVM_SKIN_HISTORY_PAGE_UP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_HISTORY_PAGE_DOWN), L.page_down_x, L.page_down_y,
                              GVM_SKIN_HISTORY_PAGE_UP + k_arrow_faces);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_HISTORY_DELETE), L.delete_x, L.delete_y, GVM_SKIN_HISTORY_DELETE);
    // The clear key has one face: the skin's next entries are another key's.
    gvm_button* clear = gvm_hmi_button(GVM_HISTORY_CLEAR);
    gvm_hmi_place_skin_button(clear, L.clear_x, L.clear_y, GVM_SKIN_HISTORY_CLEAR, false);
    const uint32_t face = gvm_hmi_skin_image(GVM_SKIN_HISTORY_CLEAR).handle;
    gvm_hmi_set_button_images(clear, face, face, face, face);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_HISTORY_SHOW), L.show_x, L.show_y, GVM_SKIN_HISTORY_SHOW);
    // The row count comes from the layout and is limited to the indexes available.
    g.rows = std::clamp<int>(L.rows, 1, k_rows_most);
    // Keeps the rows above the show key's index and below the export key's. At k_rows_most rows
    // the upper bound is GVM_HISTORY_BACK + 6, so GVM_HISTORY_SHOW + 1 must not exceed that, or
    // the clamp has no valid range.
    g.first_row = std::clamp<int>(L.first_row_button, GVM_HISTORY_SHOW + 1, GVM_HISTORY_EXPORT - g.rows);
    const int pitch = gvm_hmi_skin_image(k_row_image).height + L.row_gap;
    for (int r = 0; r < g.rows; ++r)
        gvm_hmi_place_skin_button(gvm_hmi_button(g.first_row + r), L.row_x, L.row_y + r * pitch, k_row_image, false);
    // Without the export key the list ends at the last row.
    int count = g.first_row + g.rows;
    if (export_shown()) {
        const gvm_skin_image face = gvm_hmi_skin_image(GVM_SKIN_HISTORY_EXPORT);
        gvm_hmi_place_skin_button(gvm_hmi_button(GVM_HISTORY_EXPORT), L.delete_x - face.width, L.delete_y,
                                  GVM_SKIN_HISTORY_EXPORT);
        // The list now reaches up to the export key, including any indexes between it and the last
        // row where no button was placed.
        count = GVM_HISTORY_EXPORT + 1;
    }
    g.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

// Starts afresh on the first page with nothing selected. The layout comes first because
// page_metrics needs the row count.
void gvm_hmi_history_enter() {
    gvm_hmi_history_layout();
    g.first = 0;
    page_metrics();
    clear_selection();
    g.focus = GVM_HISTORY_BACK;
}

// Opening from another screen: remembers where back leads, then resets. gvm_hmi_history_clear uses
// the plain enter instead, so the caller survives a clear.
void gvm_hmi_history_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g.caller = caller;
    g.param = param;
    g.pressed = -1;
    gvm_hmi_history_enter();
    page_metrics();
    button_states();
}

// Goes back to the first page but keeps a selection that still exists. With 6 rows, entry 7 stays
// selected without a marked row, so delete and show remain usable.
void gvm_hmi_history_resume(int32_t) {
    gvm_hmi_history_layout();
    page_metrics();
    g.first = 0;
    if (g.selected >= g.count) clear_selection();
    g.selected_row = g.selected >= 0 && g.selected < g.rows ? g.selected : k_none;
    button_states();
}

// Removes one entry, closes the gap, repairs page and selection, then saves. A bad index or absent
// settings changes nothing.
void gvm_hmi_history_delete_entry(int i) {
    gvm_settings* s = gvm_hmi_get_settings();
    const int count = stored_count();
    if (!s || i < 0 || i >= count) return;
    // With 5 entries and i = 1, three entries move down one place and the freed slot 4 is zeroed
    // below; for the last entry the size is 0.
    std::memmove(&s->history[i], &s->history[i + 1], sizeof(gvm_history_entry) * static_cast<size_t>(count - 1 - i));
    std::memset(&s->history[count - 1], 0, sizeof(gvm_history_entry));
    s->history_count = static_cast<int16_t>(count - 1);
    gvm_hmi_history_layout();
    page_metrics();
    // Otherwise the selected index stays and now names the entry that moved up. Example with 6
    // rows: 13 entries, first 12 and entry 12 deleted gives first 6, row 5 and selection 11.
    if (g.count > 0 && g.selected == g.count) {
        // The last entry went: the selection moves back one row, a page up
        // from the page's first row.
        if (g.selected_row <= 0) {
            g.first = static_cast<int16_t>(std::max(0, g.first - g.rows));
            g.selected_row = static_cast<int16_t>(g.rows - 1);
        } else {
            --g.selected_row;
        }
        g.selected = static_cast<int16_t>(g.first + g.selected_row);
        // A page start that is no multiple of the rows can overshoot: first 3 with 3 entries left
        // gives first 0 and row 5, so the selection is cut from 5 to 2.
        if (g.selected >= g.count) {
            g.selected = static_cast<int16_t>(g.count - 1);
            g.selected_row = static_cast<int16_t>(g.selected - g.first);
        }
    } else if (g.count == 0) {
        g.focus = GVM_HISTORY_MAP;
        clear_selection();
        g.first = 0;
    }
    // A page left without entries: the last page shows instead.
    if (g.count > 0 && g.first >= g.count) {
        // Rounds down to a page start: 12 entries and 6 rows give 11 / 6 * 6 = 6.
        g.first = static_cast<int16_t>((g.count - 1) / g.rows * g.rows);
        g.selected_row = g.selected >= g.first ? static_cast<int16_t>(g.selected - g.first) : k_none;
    }
    gvm_hmi_screens_save(k_save_settings);
}

void gvm_hmi_history_clear() {
    // Zeroing the count is enough, because the history is read only up to it.
    if (gvm_settings* s = gvm_hmi_get_settings()) s->history_count = 0;
    gvm_hmi_history_enter();
    clear_selection();
    gvm_hmi_screens_save(k_save_settings);
}

// Copies entries in history order, so an entry index is also the result index, and g.selected can
// serve as the preview's index. Without a result buffer, count and index stay untouched too.
void gvm_hmi_history_to_result_list() {
    gvm_srch_result* results = gvm_hmi_search_results();
    const int count = stored_count();
    if (!results) return;
    for (int i = 0; i < count && i < GVM_SEARCH_RESULTS; ++i) {
        const gvm_history_entry* e = entry(i);
        gvm_srch_result& r = results[i];
        std::memset(&r, 0, 60);
        r.x = e->x;
        r.y = e->y;
        std::memcpy(r.name, e->name, sizeof e->name);
    }
    gvm_hmi_preview_item_count() = static_cast<int16_t>(count);
    gvm_hmi_preview_item_index() = g.selected;
}

int32_t gvm_hmi_history_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    if (!g.list.first) gvm_hmi_history_layout();
    if (ev->type == GVM_INPUT_KEY) return key_input(ev);
    return pen_input(ev);
}

// Runs a button without the usable test that pen and keys apply, which is why the actions check
// count and selection themselves.
int32_t gvm_hmi_history_action(int button) { return run(button); }

// Refreshes metrics, states and faces before painting, so a changed history shows without further
// calls. The painting goes from background to bar, buttons and row contents, each over the one
// before, and the frame is presented last.
void gvm_hmi_history_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_history_layout();
    gvm_hmi_set_full_redraw(1);
    page_metrics();
    button_states();
    row_faces();
    const int slot = gvm_hmi_screen_slot();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_HISTORY_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    draw_bar();
    gvm_hmi_draw_buttons(&g.list);
    draw_rows();
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_history_view gvm_hmi_history_view() {
    // Filled by position, so the order here has to match the fields of gvm_history_view.
    return {g.caller, g.param, g.focus, g.first, g.selected_row, g.selected, g.count, g.pages, g.thumb_length,
            g.list.count, g.first_row, g.rows};
}
