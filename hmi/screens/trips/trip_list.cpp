// The saved trips 770401: the trips in a list; use one on the trip
// planning, delete one or all, rename one, and go on to the import and the
// export.
#include <algorithm>
#include <cstring>

#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/screens/trips/trip_screens.h"
#include "hmi/screens/trips/trips_images.h"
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
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Runs the list screen of the saved trips: it shows the names in the trip store as rows and
// carries out the keys for the selected one. Input goes first to the list for scrolling, then to
// the shared button handler, which is given gvm_hmi_trip_list_action; that returns the screen to
// show next, or k_self to stay. The state in g joins them: a row press sets the selection, and
// button_states derives from it which keys work. Deleting and clearing are handed to a
// confirmation box as callbacks. An entry builds the rows anew, while a resume keeps them and
// their scroll position.
constexpr int32_t k_self = GVM_SCREEN_SAVED_TRIPS;
constexpr int k_name_units = 20;
// The same 20 units in bytes, 2 for each char16_t; the name input takes its size in bytes.
constexpr int k_name_bytes = 40;
constexpr int k_text_inset = 5;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});

struct screen_state {
    // A null first button means that no layout has run yet; the draw checks for it.
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = -1;
    int pressed = -1;
    int16_t selected = GVM_NO_TRIP;
    // Makes the next resume set the list's count again even if the number of trips is the same.
    bool refresh = false;
    char16_t old_name[k_name_units] = {};
    gvm_list rows{};
};
screen_state g;

const auto& layout() { return gvm_hmi_layout_set().TripListLayout; }
void draw_now() { gvm_hmi_trip_list_draw(nullptr); }

bool text_entry() { return gvm_hmi_config().text_input_variant != 0; }

bool selection_valid() { return g.selected >= 0 && g.selected < gvm_hmi_trip_count(); }

// The name goes out through the buffer; the return value is null on success and failure alike. The
// size comes in bytes, so 40 bytes allow 40 / 2 - 1 = 19 characters and leave one unit for the
// terminator.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    gvm_trip_record r;
    if (!buffer || bytes < 2 || !gvm_hmi_trip_get(item, &r)) return nullptr;
    gvm_hmi_wcsncpy(buffer, r.name, bytes / 2 - 1);
    return nullptr;
}

// A press on a row without a trip leaves the selection as it was.
int32_t row_pressed(int32_t item) {
    if (item >= 0 && item < gvm_hmi_trip_count()) g.selected = static_cast<int16_t>(item);
    return k_self;
}

int32_t row_marked(int32_t item) { return item == g.selected ? 1 : 0; }

void place_rows(bool create) {
    const auto& L = layout();
    if (create) {
        // Wipes the item count, the scroll position and the callbacks too, so the count has to be
        // set again after a creation.
        g.rows = {};
        gvm_hmi_list_create_styled(&g.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0, L.list_rows,
                                   gvm_hmi_list_user_data_style());
        gvm_hmi_list_set_callbacks(&g.rows, row_text, row_pressed, row_marked);
    } else {
        gvm_hmi_list_set_rows(&g.rows, L.list_rows, 0);
        gvm_hmi_list_place(&g.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0,
                           gvm_hmi_list_user_data_style());
    }
    gvm_hmi_list_set_offsets(&g.rows, k_text_inset, 0, 0);
}

// Switching on lifts a button out of the disabled state and no more: one that is already pressed
// or focused keeps its state.
void set_state(int i, bool on) {
    gvm_button* b = gvm_hmi_button(i);
    if (!on) {
        b->state = GVM_BUTTON_DISABLED;
    } else if (b->state == GVM_BUTTON_DISABLED) {
        b->state = GVM_BUTTON_NORMAL;
    }
}

// Derives the keys from the store and the selection, so it has to run after a change to either.
// With three trips and none selected, only the clear key of these four works; with no trips, none
// of them does.
void button_states() {
    const bool trips = gvm_hmi_trip_count() > 0;
    const bool on = trips && selection_valid();
    set_state(GVM_TRIPS_USE, on);
    set_state(GVM_TRIPS_DELETE, on);
    set_state(GVM_TRIPS_RENAME, on && text_entry());
    set_state(GVM_TRIPS_CLEAR, trips);
    // A focus on a key that has just gone dead is dropped. List rows, numbered from GVM_TRIPS_LIST
    // up, are left out of this test.
    if (g.focus >= 0 && g.focus < GVM_TRIPS_LIST &&
        (gvm_hmi_button(g.focus)->state == GVM_BUTTON_DISABLED || !gvm_hmi_button(g.focus)->enabled))
        g.focus = -1;
}

int32_t message(const char16_t* text) {
    gvm_message_request& r = gvm_hmi_message_request();
    // The request is one shared record; without the reset, callbacks put there by an earlier box
    // such as that of ask_clear would still be in it.
    r = {};
    r.return_screen = static_cast<uint32_t>(k_self);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, text, 79);
    return gvm_hmi_show_message_box(k_self, 0, 1);
}

// Copies the trip into the planning's working copy, not into the settings.
// gvm_hmi_trip_plan_resume keeps that copy, whereas gvm_hmi_trip_plan_enter loads the settings'
// points over it.
int32_t use_trip() {
    gvm_trip_record r;
    if (!selection_valid() || !gvm_hmi_trip_get(g.selected, &r)) return gvm_hmi_show_message(u"请先选中一项!");
    gvm_hmi_trip_use(r);
    return gvm_hmi_goto_screen(k_self, GVM_SCREEN_TRIP_PLANNING);
}

// The index is fixed when the question is asked and handed to gvm_hmi_trip_delete with the answer.
// The check before it also keeps a negative selection out of the unsigned cast, where -1 would
// become 65535.
int32_t ask_delete() {
    if (!selection_valid()) return k_self;
    return gvm_hmi_show_confirm(u"您确认要删除该行程吗?", gvm_hmi_trip_delete, static_cast<uint16_t>(g.selected));
}

int32_t rename() {
    uint8_t* bytes = gvm_hmi_trip_bytes(g.selected);
    if (!selection_valid() || !text_entry() || !bytes) return k_self;
    // The record begins with its name, so its first 40 bytes are the name. They are copied before
    // the name input receives the record's own memory to work on.
    std::memcpy(g.old_name, bytes, sizeof g.old_name);
    g.old_name[k_name_units - 1] = 0;
    gvm_hmi_name_input_enter_from(k_self, g.selected);
    gvm_hmi_name_input_set_text(reinterpret_cast<char16_t*>(bytes), k_name_bytes);
    return GVM_SCREEN_KEYBOARD;
}

// A missing hook counts as a failed opening; 0 is the hook's success. The import screen is entered
// only after that.
int32_t import() {
    const auto open = gvm_hmi_screen_hooks().open_route_import;
    if (!open || open() != 0) return message(u"文件不存在,路径导入失败!");
    gvm_hmi_trip_import_enter_from(k_self, 0);
    gvm_hmi_screens_save(GVM_SAVE_TRIPS);
    return GVM_SCREEN_TRIP_IMPORT;
}

int32_t export_trips() {
    if (gvm_hmi_trip_count() == 0) return message(u"无路径信息!");
    gvm_hmi_trip_export_enter_from(k_self, 0);
    return GVM_SCREEN_TRIP_EXPORT;
}

int32_t ask_clear() {
    if (gvm_hmi_trip_count() <= 0) return k_self;
    gvm_message_request& r = gvm_hmi_message_request();
    r = {};
    r.return_screen = static_cast<uint32_t>(k_self);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, u"您是否要清空所有行程?", 79);
    r.ok_callback = gvm_hmi_trip_clear_all;
    // A new layout ends in button_states, which turns off the keys that need a trip once the store
    // is empty. The lambda drops the count that the layout returns.
    r.after_callback = [] { gvm_hmi_layout_trip_list(); };
    return gvm_hmi_show_confirm_box(k_self, 0, 2);
}

}  // namespace

// Clears the button table, places the keys, then lets the list add its rows behind them. Returns
// the number of buttons, rows included. The states come last, because they are set on buttons
// already placed.
int gvm_hmi_layout_trip_list() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    int use_x = L.open_x, use_y = L.open_y, delete_x = L.delete_x, delete_y = L.delete_y;
    if (!text_entry()) {
        // Without text entry the rename key goes and the keys close the gap.
        delete_x = L.rename_x;
        delete_y = L.rename_y - GVM_TRIPS_DELETE_RAISE;
        // Use moves halfway between its own place and the new place of delete: with open_x 100 and
        // rename_x 300, delete stands at 300 and use at 200.
        use_x = (L.open_x + delete_x) / 2;
        use_y = (L.open_y + delete_y) / 2;
    }
    const auto place = [](int i, int x, int y, int image) {
        gvm_hmi_place_skin_button(gvm_hmi_button(i), x, y, image);
    };
    place(GVM_TRIPS_BACK, L.back_x, L.back_y, GVM_SKIN_TRACKS_BACK);
    place(GVM_TRIPS_MAP, L.map_x, L.map_y, GVM_SKIN_TRACKS_MAP);
    place(GVM_TRIPS_USE, use_x, use_y, GVM_SKIN_TRIP_USE);
    place(GVM_TRIPS_DELETE, delete_x, delete_y, GVM_SKIN_TRIPS_DELETE);
    if (text_entry()) place(GVM_TRIPS_RENAME, L.rename_x, L.rename_y, GVM_SKIN_TRIPS_RENAME);
    place(GVM_TRIPS_IMPORT, L.import_x, L.import_y, GVM_SKIN_TRIPS_IMPORT);
    place(GVM_TRIPS_EXPORT, L.export_x, L.export_y, GVM_SKIN_TRIPS_EXPORT);
    gvm_button* clear = gvm_hmi_button(GVM_TRIPS_CLEAR);
    place(GVM_TRIPS_CLEAR, L.clear_x, L.clear_y, GVM_SKIN_TRIPS_CLEAR);
    const uint32_t lit = gvm_hmi_skin_image(GVM_SKIN_TRIPS_CLEAR + GVM_SKIN_BUTTON_FOCUSED).handle;
    // Set after the placing, so that these images stand: the focused image serves twice, and the
    // disabled one has an image number of its own.
    gvm_hmi_set_button_images(clear, gvm_hmi_skin_image(GVM_SKIN_TRIPS_CLEAR).handle, lit, lit,
                              gvm_hmi_skin_image(GVM_SKIN_TRIPS_CLEAR_DISABLED).handle);
    // Covers a draw that comes before any entry; the rows then exist, but their count is still to
    // be set.
    if (!g.rows.geometry) place_rows(true);
    const int count = gvm_hmi_list_layout(&g.rows, GVM_TRIPS_LIST);
    g.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    button_states();
    return count;
}

// Starts the list from the top with the current number of trips. The selection is not touched
// here; gvm_hmi_trip_list_enter_from clears it beforehand.
void gvm_hmi_trip_list_enter() {
    place_rows(true);
    gvm_hmi_layout_trip_list();
    gvm_hmi_list_set_count(&g.rows, gvm_hmi_trip_count());
    button_states();
}

void gvm_hmi_trip_list_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    // A trip just inserted and named stays.
    gvm_hmi_trip_insert_done();
    g.selected = GVM_NO_TRIP;
    g.caller = caller;
    g.param = param;
    g.pressed = -1;
    // From other callers the focus stays where it was on the last visit.
    if (caller == GVM_SCREEN_MAIN_MENU) g.focus = GVM_TRIPS_BACK;
    gvm_hmi_trip_list_enter();
}

void gvm_hmi_resume_trip_list(int32_t) {
    // Back from a screen opened without the list before it (a test's open).
    if (!g.rows.row_text) {
        gvm_hmi_trip_list_enter();
        return;
    }
    // Read before the list is placed and counted again, and put back at the end, so that the user
    // returns to the same rows.
    const int top = g.rows.first_visible;
    place_rows(false);
    gvm_hmi_layout_trip_list();
    if (g.refresh || g.rows.item_count != gvm_hmi_trip_count()) {
        g.refresh = false;
        gvm_hmi_list_set_count(&g.rows, gvm_hmi_trip_count());
    }
    if (top > 0) gvm_hmi_list_set_top(&g.rows, top);
    // The trips may have become fewer meanwhile, which can leave the selection behind the last
    // one.
    if (!selection_valid()) g.selected = GVM_NO_TRIP;
    button_states();
}

// Only leaves a note for the next resume. It matters when the trips changed but their number did
// not, which the comparison of counts there cannot see.
void gvm_hmi_trip_list_refresh() { g.refresh = true; }

// Closes the gap in the store, then brings the count, the list and the selection into line before
// saving. With 5 trips and index 1, records 2 to 4 move to 1 to 3, record 4 is zeroed and the
// count becomes 4. An index past the end or a missing store changes nothing.
void gvm_hmi_trip_delete(uint16_t index) {
    const int count = gvm_hmi_trip_count();
    const int i = index;
    uint8_t* first = gvm_hmi_trip_bytes(0);
    int16_t* word = gvm_hmi_screens_trip_store().count;
    if (i >= count || !first || !word) return;
    const size_t size = sizeof(gvm_trip_record);
    // Source and target overlap whenever more than one record moves, hence memmove and not memcpy.
    std::memmove(first + static_cast<size_t>(i) * size, first + static_cast<size_t>(i + 1) * size,
                 static_cast<size_t>(count - 1 - i) * size);
    std::memset(first + static_cast<size_t>(count - 1) * size, 0, size);
    *word = static_cast<int16_t>(count - 1);
    gvm_hmi_list_set_count(&g.rows, count - 1);
    // Deleting the last of 5 with it selected moves the selection from 4 to 3. Deleting a single
    // trip gives -1, which selection_valid refuses and which skips the scrolling.
    if (g.selected >= count - 1) g.selected = static_cast<int16_t>(count - 2);
    if (g.selected >= 0) gvm_hmi_list_scroll_to_item(&g.rows, g.selected);
    gvm_hmi_screens_save(GVM_SAVE_TRIPS);
}

// The argument is there for the confirmation box's callback and is ignored. Even without a store,
// the selection and the shown list are emptied.
void gvm_hmi_trip_clear_all(uint16_t) {
    const int count = gvm_hmi_trip_count();
    uint8_t* first = gvm_hmi_trip_bytes(0);
    int16_t* word = gvm_hmi_screens_trip_store().count;
    if (first && word) {
        std::memset(first, 0, static_cast<size_t>(count) * sizeof(gvm_trip_record));
        *word = 0;
    }
    g.selected = GVM_NO_TRIP;
    gvm_hmi_screens_save(GVM_SAVE_TRIPS);
    gvm_hmi_list_set_count(&g.rows, 0);
}

const char16_t* gvm_hmi_trip_old_name() { return g.old_name; }

// Numbers from GVM_TRIPS_LIST up are rows and go to the list, whose callback row_pressed sets the
// selection. Back and map return directly, without passing the state update at the end.
int32_t gvm_hmi_trip_list_action(int button) {
    if (button >= GVM_TRIPS_LIST) {
        gvm_hmi_list_handle_button(&g.rows, button);
        button_states();
        return k_self;
    }
    int32_t next = k_self;
    switch (button) {
        case GVM_TRIPS_BACK:
            return gvm_hmi_goto_screen(k_self, g.caller);
        case GVM_TRIPS_MAP:
            return gvm_hmi_return_to_map(k_self);
        case GVM_TRIPS_USE:
            next = use_trip();
            break;
        case GVM_TRIPS_DELETE:
            next = ask_delete();
            break;
        case GVM_TRIPS_RENAME:
            next = rename();
            break;
        case GVM_TRIPS_IMPORT:
            next = import();
            break;
        case GVM_TRIPS_EXPORT:
            next = export_trips();
            break;
        case GVM_TRIPS_CLEAR:
            next = ask_clear();
            break;
        default:
            break;
    }
    if (next == k_self) button_states();
    return next;
}

int32_t gvm_hmi_trip_list_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    // An event the list has used up does not reach the keys as well.
    if (gvm_hmi_list_scroll_input(&g.rows, &g.focus, ev, &g.list, draw_now)) {
        button_states();
        return k_self;
    }
    gvm_button_screen_choices c;
    c.first_entry = GVM_TRIPS_USE;
    c.back_button = GVM_TRIPS_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_self, &g.list, &g.focus, &g.pressed}, c, gvm_hmi_trip_list_action, ev);
}

// The states and the focus are settled before the buttons are drawn, and the row texts follow the
// buttons so that they lie on top of them. Full redraw is on for this one frame.
void gvm_hmi_trip_list_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_layout_trip_list();
    gvm_hmi_set_full_redraw(1);
    button_states();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_SAVED_TRIPS_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_list_draw(&g.rows);
    gvm_hmi_draw_buttons(&g.list);
    gvm_hmi_list_draw_row_texts(&g.rows, GVM_LIST_TEXT_CENTRE_Y);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_trip_list_view gvm_hmi_trip_list_view() {
    return {g.caller, g.focus, g.selected, g.rows.item_count, g.rows.first_visible};
}

// Also empties the button list and the rows, so the next draw lays the screen out again and a
// resume takes the path of a full entry.
void gvm_hmi_reset_trip_list() { g = {}; }
