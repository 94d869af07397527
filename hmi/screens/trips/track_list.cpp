// The history track list 770602: the five tracks in a list, show one on
// the track map while driving, delete, rename, look at its start, import,
// export, and switch the recording on and off.
#include <cstring>

#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/screens/trips/trips_images.h"
#include "hmi/screens/trips/trips_screens.h"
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
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr int32_t k_self = GVM_SCREEN_TRACK_LIST;
constexpr int32_t k_effect_back = 6, k_effect_map = 3;
// Twenty units of two bytes, as the keyboard takes its limit in bytes.
constexpr int k_name_bytes = 40;
constexpr int k_rename_button = GVM_TRACKS_RENAME;
constexpr gvm_key_set k_common_keys = gvm_hmi_key_set({10, 14, 54, 55, 56, 57, 58});

// Holds what belongs to this screen alone. Selection, focus, shown marks and the recording state
// live in gvm_hmi_track_state, which the import also writes to.
struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int pressed = -1;
    gvm_list rows{};
};
screen_state s;

gvm_track_list_state& st() { return gvm_hmi_track_state(); }
const auto& layout() { return gvm_hmi_layout_set().TrackListLayout; }

void draw_now() { gvm_hmi_track_list_draw(nullptr); }

// Condition for showing, deleting, renaming and locating a track. The range check also catches no
// selection and an index that a shorter list no longer covers.
bool selected_has_points() {
    const int i = st().selected;
    if (i < 0 || i >= gvm_hmi_history_track_count()) return false;
    return gvm_hmi_history_track(i)->count > 0;
}

// List callback: the name is delivered in buffer, and the return value is null on every path. An
// item out of range leaves the buffer untouched.
const char16_t* row_text(int32_t item, char16_t* buffer, int32_t bytes) {
    if (item < 0 || item >= gvm_hmi_history_track_count() || !buffer || bytes < 2) return nullptr;
    const gvm_gps_track* t = gvm_hmi_history_track(item);
    // One unit longer than the field and zeroed, so a name that fills the field still ends.
    char16_t name[21] = {};
    std::memcpy(name, t->name, sizeof t->name);
    // The size is in bytes: 80 bytes hold 40 units, of which 39 are for text and one for the
    // terminator.
    gvm_hmi_wcsncpy(buffer, name, bytes / 2 - 1);
    return nullptr;
}

// A row press selects its track; a track not shown yet becomes the only
// shown one.
int32_t row_pressed(int32_t item) {
    if (item < 0 || item >= gvm_hmi_history_track_count()) return k_self;
    st().selected = static_cast<int16_t>(item);
    // A track already shown keeps the others as they are. With marks 1, 1, 0 a press on the second
    // changes nothing, while a press on the third gives 0, 0, 1. The marks stay in memory until
    // gvm_hmi_track_write_shown is called.
    if (st().shown[static_cast<size_t>(item)] == 0) {
        st().shown.fill(0);
        st().shown[static_cast<size_t>(item)] = 1;
    }
    return k_self;
}

int32_t row_marked(int32_t item) { return item == st().selected ? 1 : 0; }

// Puts the existing list at its layout position without creating it again, so its callbacks stay;
// resume uses this.
void place_rows() {
    const auto& L = layout();
    gvm_hmi_list_place(&s.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0, gvm_hmi_list_user_data_style());
}

// Starts from an empty list object, which drops the callbacks and the scroll position, so the
// callbacks are set again at the end.
void create_rows() {
    const auto& L = layout();
    s.rows = {};
    gvm_hmi_list_create_styled(&s.rows, L.list_x, L.list_y, L.list_width, L.list_height, 0, L.list_rows,
                               gvm_hmi_list_user_data_style());
    gvm_hmi_list_set_callbacks(&s.rows, row_text, row_pressed, row_marked);
}

// Must follow a change of selection or of the list. The track keys from show to start go on or off
// together, depending on whether the selected track has points.
void button_states() {
    const bool on = selected_has_points();
    for (int i = GVM_TRACKS_SHOW; i <= GVM_TRACKS_START; ++i)
        gvm_hmi_button(i)->state = on ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED;
    // After the loop, which would otherwise switch the key on again.
    if (gvm_hmi_config().text_input_variant == 0) gvm_hmi_button(k_rename_button)->state = GVM_BUTTON_DISABLED;
    // Applies to the fixed keys; a focus on a list row is left alone.
    if (st().focus >= 0 && st().focus < GVM_TRACKS_LIST && gvm_hmi_button(st().focus)->state == GVM_BUTTON_DISABLED)
        st().focus = GVM_TRACKS_BACK;
}

// Needed again when tracks may have been added or removed, as after an import, a deletion or a
// saved recording.
void set_count() { gvm_hmi_list_set_count(&s.rows, gvm_hmi_history_track_count()); }

// A one-button message over this screen.
int32_t message(const char16_t* title, const char16_t* text) {
    gvm_message_request& r = gvm_hmi_message_request();
    // The request is shared, so clearing it removes callbacks left by an earlier message.
    r = {};
    r.return_screen = static_cast<uint32_t>(k_self);
    gvm_hmi_wcsncpy(r.title, title, 79);
    gvm_hmi_wcsncpy(r.text, text, 79);
    return gvm_hmi_show_message_box(k_self, 0, 1);
}

// Makes the selected track the single shown one, writes the marks to the tracks and opens the
// track map. The index needs no further check after selected_has_points.
int32_t show_while_driving() {
    if (!selected_has_points()) return k_self;
    const int i = st().selected;
    st().shown.fill(0);
    st().shown[static_cast<size_t>(i)] = 1;
    st().current = static_cast<int16_t>(i);
    gvm_hmi_track_write_shown();
    // Copied after the marks are written, so the copy is taken from the track as it stands then.
    // Without a store for it the map is opened all the same.
    if (uint8_t* copy = gvm_hmi_screens_track_store().displayed)
        std::memcpy(copy, gvm_hmi_history_track(i), sizeof(gvm_gps_track));
    gvm_hmi_track_map_enter_from(k_self, 0);
    return GVM_SCREEN_TRACK_MAP;
}

// Deletes nothing itself: the index is fixed in the request now, and the deletion runs as the
// callback of the confirm box.
int32_t ask_delete() {
    if (!selected_has_points()) return k_self;
    gvm_message_request& r = gvm_hmi_message_request();
    r = {};
    r.return_screen = static_cast<uint32_t>(k_self);
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, u"是否删除当前轨迹?", 79);
    r.ok_callback = gvm_hmi_track_delete;
    r.ok_argument = static_cast<uint16_t>(st().selected);
    r.after_callback = gvm_hmi_track_write_shown;
    return gvm_hmi_show_confirm_box(k_self, 0, 2);
}

// Works on a copy of the name in the shared state, so the track keeps its old name while the
// keyboard is open. The text input setting is tested here as well as in the button state.
int32_t rename() {
    if (!selected_has_points() || gvm_hmi_config().text_input_variant == 0) return k_self;
    std::memcpy(st().rename, gvm_hmi_history_track(st().selected)->name, sizeof st().rename);
    st().rename[19] = 0;
    gvm_hmi_name_input_enter_from(k_self, st().selected);
    gvm_hmi_name_input_set_text(st().rename, k_name_bytes);
    return GVM_SCREEN_KEYBOARD;
}

int32_t show_start() {
    if (!selected_has_points()) return k_self;
    gvm_hmi_track_write_shown();
    if (gvm_settings* set = gvm_hmi_get_settings()) {
        // The first point exists, since selected_has_points asked for a count above 0.
        const gvm_point p = gvm_hmi_history_track(st().selected)->points[0];
        set->map_centre_x = p.x;
        set->map_centre_y = p.y;
    }
    // Opened after the map centre is set; without settings the centre stays where it was.
    gvm_hmi_point_map_enter_from(k_self, 0);
    return GVM_SCREEN_POINT_MAP;
}

int32_t import() {
    const auto open = gvm_hmi_screen_hooks().open_track_import;
    // The hook answers 0 on success. The file has to be open before the import screen is entered,
    // because that entry reads the number of tracks at once.
    if (!open || open() != 0) return message(u"导入历史轨迹", u"文件不存在，历史轨迹导入失败!");
    gvm_hmi_track_import_enter_from(k_self, 0);
    return GVM_SCREEN_TRACK_IMPORT;
}

// Needs a track in the list but no selection, unlike the keys that act on one track.
int32_t export_tracks() {
    if (gvm_hmi_history_track_count() == 0) return message(u"导出历史轨迹", u"无轨迹记录!");
    gvm_hmi_track_export_enter_from(k_self, 0);
    return GVM_SCREEN_TRACK_EXPORT;
}

// Stopping saves the recording unless that has been done, and clears the recording's flag last.
// Starting empties the recording before setting its flag, so the new one does not begin with old
// points.
void switch_recording() {
    st().focus = GVM_TRACKS_RECORD;
    // The selection is dropped because the list can change here; the action's button_states then
    // disables the track keys.
    st().selected = GVM_NO_TRACK;
    gvm_gps_track* rec = gvm_hmi_recording_track();
    if (st().recording != 0) {
        if (!gvm_gps_track_is_saved()) gvm_hmi_track_save_current();
        st().recording = 0;
        gvm_hmi_track_write_shown();
        gvm_gps_record_track_point();
        if (rec) rec->flag = 0;
    } else {
        st().recording = 1;
        if (rec) {
            rec->count = 0;
            rec->flag = 1;
        }
    }
    gvm_hmi_screens_save(GVM_SAVE_RECORDING);
    // A recording just saved may have added a row.
    set_count();
}

// The caption is drawn as text over the key, since it changes with the recording state: stop while
// recording, record otherwise.
void draw_recording_label() {
    const auto& L = layout();
    const gvm_button* b = gvm_hmi_button(GVM_TRACKS_RECORD);
    const gvm_rect box{b->left, b->top, b->right, b->bottom};
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box,
                             st().recording != 0 ? u"停止轨迹" : u"记录轨迹", L.record_colour, -1, L.record_size,
                             gvm_hmi_screen_slot());
}

}  // namespace

int gvm_hmi_track_list_layout() {
    gvm_hmi_clear_buttons();
    const auto& L = layout();
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACKS_SHOW), L.show_x, L.show_y, 8304);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACKS_DELETE), L.delete_x, L.delete_y, 8336);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACKS_RENAME), L.rename_x, L.rename_y, 8368);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACKS_START), L.locate_x, L.locate_y, 15992);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACKS_IMPORT), L.import_x, L.import_y, 8400);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACKS_EXPORT), L.export_x, L.export_y, 8432);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACKS_BACK), L.back_x, L.back_y, GVM_SKIN_TRACKS_BACK);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACKS_MAP), L.map_x, L.map_y, GVM_SKIN_TRACKS_MAP);
    gvm_hmi_place_skin_button(gvm_hmi_button(GVM_TRACKS_RECORD), L.record_x, L.record_y, 14832);
    // A draw or resume can come before the list exists; otherwise it is kept, with its scroll
    // position.
    if (!s.rows.geometry) create_rows();
    // The list adds its row buttons from GVM_TRACKS_LIST on, after the fixed keys, and gives the
    // total used for the button list.
    const int count = gvm_hmi_list_layout(&s.rows, GVM_TRACKS_LIST);
    s.list = {static_cast<int16_t>(count), gvm_hmi_button(0)};
    return count;
}

// Rebuilds the shared state from the tracks. Button states are left to the caller, as they depend
// on the selection and focus set at the end.
void gvm_hmi_track_list_enter() {
    create_rows();
    gvm_hmi_track_list_layout();
    set_count();
    const int n = gvm_hmi_history_track_count();
    // Clears the places past the last track too, which the loop does not reach.
    st().shown.fill(0);
    for (int i = 0; i < n; ++i) {
        const gvm_gps_track* t = gvm_hmi_history_track(i);
        // A track with its flag set but without points counts as not shown.
        st().shown[static_cast<size_t>(i)] = t->count > 0 && t->flag != 0 ? 1 : 0;
    }
    const gvm_gps_track* rec = gvm_hmi_recording_track();
    st().recording = rec ? rec->flag : 0;
    st().focus = GVM_TRACKS_BACK;
    st().selected = GVM_NO_TRACK;
}

void gvm_hmi_track_list_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    s.caller = caller;
    s.param = param;
    s.pressed = -1;
    gvm_hmi_track_list_enter();
    button_states();
}

void gvm_hmi_track_list_resume(int32_t) {
    // Back from a screen opened without the list before it (a test's open).
    if (!s.rows.row_text) {
        gvm_hmi_track_list_enter();
        button_states();
        return;
    }
    // Read before the list is placed and counted anew, and put back after the count is set, so the
    // list opens where it was left.
    const int top = s.rows.first_visible;
    place_rows();
    gvm_hmi_track_list_layout();
    set_count();
    if (top > 0) gvm_hmi_list_set_top(&s.rows, top);
    button_states();
}

int32_t gvm_hmi_track_list_action(int button) {
    // Numbers from GVM_TRACKS_LIST on belong to the list, which calls row_pressed for a row.
    if (button >= GVM_TRACKS_LIST) {
        gvm_hmi_list_handle_button(&s.rows, button);
        button_states();
        return k_self;
    }
    int32_t next = k_self;
    switch (button) {
        case GVM_TRACKS_SHOW:
            next = show_while_driving();
            break;
        case GVM_TRACKS_DELETE:
            next = ask_delete();
            break;
        case GVM_TRACKS_RENAME:
            next = rename();
            break;
        case GVM_TRACKS_START:
            next = show_start();
            break;
        case GVM_TRACKS_IMPORT:
            next = import();
            break;
        case GVM_TRACKS_EXPORT:
            next = export_tracks();
            break;
        case GVM_TRACKS_BACK:
            gvm_3d_request_transition(k_effect_back);
            // Marks changed by row presses exist in the shared state alone until this call, so it
            // precedes leaving by back or map.
            gvm_hmi_track_write_shown();
            return gvm_hmi_goto_screen(k_self, s.caller);
        case GVM_TRACKS_MAP:
            gvm_3d_request_transition(k_effect_map);
            gvm_hmi_track_write_shown();
            return gvm_hmi_return_to_map(k_self);
        case GVM_TRACKS_RECORD:
            switch_recording();
            break;
        default:
            break;
    }
    // The buttons are one shared set. When another screen has been entered, it may already have
    // laid out its own there, and this screen's states would be written over them.
    if (next == k_self) button_states();
    return next;
}

int32_t gvm_hmi_track_list_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    // Scrolling comes first; what the list uses up does not reach the buttons.
    if (gvm_hmi_list_scroll_input(&s.rows, &st().focus, ev, &s.list, draw_now)) return k_self;
    // The shown flags reach the tracks before a common key leaves.
    if (ev->type == GVM_INPUT_KEY && (ev->key == 10 || ev->key == 14)) gvm_hmi_track_write_shown();
    gvm_button_screen_choices c;
    c.first_entry = GVM_TRACKS_RENAME;
    c.back_button = GVM_TRACKS_BACK;
    c.key0_needs_enabled = true;
    c.common_keys = k_common_keys;
    c.redraw = draw_now;
    return gvm_hmi_button_screen_input({k_self, &s.list, &st().focus, &s.pressed}, c, gvm_hmi_track_list_action, ev);
}

void gvm_hmi_track_list_draw(const gvm_screen*) {
    if (!s.list.first) gvm_hmi_track_list_layout();
    gvm_hmi_set_full_redraw(1);
    const int slot = gvm_hmi_screen_slot();
    if (st().focus >= 0) gvm_hmi_set_focus(&s.list, st().focus, slot);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_TRACK_LIST_TITLE).handle, slot);
    gvm_hmi_draw_bottom_bar();
    gvm_hmi_list_draw(&s.rows);
    gvm_hmi_draw_buttons(&s.list);
    // Row texts and the recording caption follow the buttons, so that the button pictures do not
    // cover them.
    gvm_hmi_list_draw_row_texts(&s.rows, GVM_LIST_TEXT_CENTRE_Y);
    draw_recording_label();
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

gvm_track_list_view gvm_hmi_track_list_view() {
    return {s.caller, st().focus, s.rows.item_count, s.rows.first_visible};
}

// Clearing s also clears the pointers tested in layout, draw and resume, so the list and the
// buttons are built anew at the next use.
void gvm_hmi_reset_track_screens() {
    s = {};
    gvm_hmi_track_state() = {};
    gvm_hmi_track_map_flag() = 0;
}
