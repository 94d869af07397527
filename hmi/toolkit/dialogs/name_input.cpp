// The name input 800008: layout (OK, Back, then the keyboard from slot 2),
// text input into the caller's name buffer, the checks and stores of OK by
// caller, Back, the keys and the pen.
#include "hmi/toolkit/dialogs/name_input.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "device/device_services.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/input/keyboard.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/key_focus.h"

namespace {

// Runs the name-typing screen from one shared state, g, so one opening is served at a time.
// enter_from records the caller and drops the old buffer; set_text must follow, because until then
// writes of the name go nowhere. Key and pen events become a button index, which choose() turns
// into ok() or back(). ok() copies the field into the caller's buffer and branches by caller, with
// separate paths for a typed and an empty name. The returned screen id carries the result: k_id
// stays here, another id leaves. After a message, resume refills the field from the buffer.
constexpr int32_t k_id = GVM_SCREEN_KEYBOARD;
constexpr int k_ok = 0, k_back = 1, k_keyboard = 2;

// Callers.
constexpr int32_t k_point_detail = 680003;
constexpr int32_t k_groups = 680500;
constexpr int32_t k_trip_planning = 770400;
constexpr int32_t k_saved_trips = 770401;
constexpr int32_t k_track_list = 770602;
constexpr int32_t k_recording = 836766;
constexpr int32_t k_frequent_place = 99999903;
constexpr int32_t k_name_search = 770016;

// Parameter save groups.
constexpr uint32_t k_save_tracks = 0x020;
constexpr uint32_t k_save_groups = 0x040;
constexpr uint32_t k_save_trips = 0x080;
constexpr int k_addr_groups_part = 2;
// Written by ok() into the word at byte 52 of the edited point when 680003 opened the input with
// parameter 9; an empty text puts 0 there instead.
constexpr uint16_t k_second_text_shown = 1000;

// buffer is borrowed, so the caller's 40 bytes must outlive the screen. previous is the name found
// there by set_text and is what Back restores. work has one unit more than a name, and read_field
// cuts it to 19 characters. focus and pen_down are indexes into list, with -1 for none. While
// initialised is false, keyboard_changed does not read the field.
struct name_input_state {
    int32_t caller = 0;
    int32_t param = 0;
    uint8_t* buffer = nullptr;  // the caller's 40 bytes (records need not align it)
    char16_t previous[GVM_NAME_UNITS] = {};
    char16_t work[GVM_NAME_UNITS + 1] = {};
    int8_t focus = -1;
    int pen_down = -1;
    bool done = false;
    bool initialised = false;
    gvm_input_field_desc desc{};
    gvm_button_list list{};
};
name_input_state g{};
gvm_name_input_hooks g_hooks{};

gvm_button* buttons() { return gvm_hmi_button(0); }

// Bounded copies of 20-unit names; the destination always ends.
void copy_name(char16_t* dst, const char16_t* src) {
    // A null source gives an empty name. At most 19 units are copied, so a 25-character text keeps
    // its first 19 and unit 19 is the terminator. The fill clears the rest, which leaves no
    // remains of a longer old name in the record.
    int n = 0;
    for (; src && n < GVM_NAME_UNITS - 1 && src[n]; ++n) dst[n] = src[n];
    std::fill(dst + n, dst + GVM_NAME_UNITS, u'\0');
}

// The caller's buffer, read and written byte by byte.
void write_buffer(const char16_t* name) {
    // The buffer is null between enter_from and set_text, when enter already runs the keyboard
    // callback.
    if (!g.buffer) return;
    char16_t units[GVM_NAME_UNITS];
    copy_name(units, name);
    std::memcpy(g.buffer, units, sizeof units);
}
void read_buffer(char16_t* out) {
    char16_t units[GVM_NAME_UNITS] = {};
    if (g.buffer) std::memcpy(units, g.buffer, sizeof units);
    units[GVM_NAME_UNITS - 1] = 0;
    copy_name(out, units);
}

// A name stored in a record (possibly unaligned), read within its 20 units.
void read_name(const uint8_t* at, char16_t* out) {
    char16_t units[GVM_NAME_UNITS];
    std::memcpy(units, at, sizeof units);
    int n = 0;
    for (; n < GVM_NAME_UNITS - 1 && units[n]; ++n) out[n] = units[n];
    std::fill(out + n, out + GVM_NAME_UNITS, u'\0');
}

bool same_name(const uint8_t* record_name, const char16_t* name) {
    char16_t other[GVM_NAME_UNITS];
    read_name(record_name, other);
    // The comparison is exact, unit by unit, and ends at the first shared terminator. Two empty
    // names therefore count as the same.
    for (int i = 0; i < GVM_NAME_UNITS; ++i) {
        if (other[i] != name[i]) return false;
        if (!name[i]) return true;
    }
    return true;
}

// Whether a table of `count` records of `size` bytes has the name at
// `name_at`, leaving out the record `except`.
bool table_has(const uint8_t* table, int count, int size, int name_at, const char16_t* name, int except = -1) {
    if (!table) return false;
    // An except of -1 leaves nothing out, as i starts at 0. The name of group 3, for example, is
    // read at byte 3 * 44 + 4 = 136. The caller must pass a count that the table really holds.
    for (int i = 0; i < count; ++i)
        if (i != except && same_name(table + static_cast<size_t>(i) * size + name_at, name)) return true;
    return false;
}

template <typename F>
int count_of(F f) {
    // A null hook or a negative count becomes 0, so the search finds nothing and the name passes
    // as new.
    return f ? std::max(0, f()) : 0;
}

bool point_exists(const char16_t* name) {
    // A point being edited is left out of the search, so it may keep its own name. For a new point
    // the index is -1 and the whole address book is compared.
    const int except = g_hooks.point_opened_for_edit && g_hooks.point_opened_for_edit() && g_hooks.edited_point_index
                           ? g_hooks.edited_point_index()
                           : -1;
    return table_has(g_hooks.user_points ? g_hooks.user_points() : nullptr, count_of(g_hooks.user_point_count),
                     GVM_USER_POINT_BYTES, GVM_USER_POINT_NAME_AT, name, except);
}

int group_count() {
    int16_t* n = g_hooks.group_count ? g_hooks.group_count() : nullptr;
    // The count lives in the owner's memory and is read through a pointer; clamping it to 0..20
    // keeps the searches inside the group table even if it holds another value.
    return n ? std::clamp<int>(*n, 0, GVM_GROUPS_LIMIT) : 0;
}

bool group_exists(const char16_t* name, int except) {
    return table_has(g_hooks.groups ? g_hooks.groups() : nullptr, group_count(), GVM_GROUP_BYTES, GVM_GROUP_NAME_AT,
                     name, except);
}

bool trip_exists(const char16_t* name, int except) {
    return table_has(g_hooks.trips ? g_hooks.trips() : nullptr, count_of(g_hooks.trip_count), GVM_TRIP_BYTES, 0, name,
                     except);
}

bool track_exists(const char16_t* name, int except) {
    return table_has(g_hooks.tracks ? g_hooks.tracks() : nullptr, count_of(g_hooks.track_count), GVM_TRACK_BYTES,
                     GVM_TRACK_NAME_AT, name, except);
}

void save(uint32_t mask) {
    if (g_hooks.save_params) g_hooks.save_params(mask);
}
void save_addr_groups() {
    if (g_hooks.save_addr_params) g_hooks.save_addr_params(k_addr_groups_part);
}

void put_previous() { write_buffer(g.previous); }

// The group record 680500 edits goes into the table while it has room; a
// full table keeps its 20 groups.
void append_group() {
    uint8_t* table = g_hooks.groups ? g_hooks.groups() : nullptr;
    int16_t* count = g_hooks.group_count ? g_hooks.group_count() : nullptr;
    const uint8_t* group = g_hooks.edited_group ? g_hooks.edited_group() : nullptr;
    // The raw count serves as the write index, so both ends are tested here. With 19 groups the
    // record goes to byte 19 * 44 = 836 and the count becomes 20; the next call changes nothing.
    if (!table || !count || !group || *count < 0 || *count >= GVM_GROUPS_LIMIT) return;
    std::memcpy(table + static_cast<size_t>(*count) * GVM_GROUP_BYTES, group, GVM_GROUP_BYTES);
    ++*count;
}

void set_groups_changed() {
    if (g_hooks.set_groups_changed) g_hooks.set_groups_changed();
}

int32_t back_to_caller() {
    gvm_hmi_end_text_input();
    return gvm_hmi_goto_screen(k_id, g.caller);
}

// Whatever the buffer holds at this point is what resume puts back into the field, so callers
// settle the buffer before they refuse.
int32_t refuse() {
    gvm_hmi_end_text_input();
    return gvm_hmi_show_message(GVM_NAME_EXISTS_TEXT);
}

// The final name must be in the buffer before this call, since the trips are saved here. The list
// is told that it was opened from trip planning with parameter 0, whatever g.param was.
int32_t open_trip_list() {
    gvm_hmi_end_text_input();
    save(k_save_trips);
    if (g_hooks.trip_list_enter_from) g_hooks.trip_list_enter_from(k_trip_planning, 0);
    return k_saved_trips;
}

int32_t open_track_list() {
    save(k_save_tracks);
    gvm_hmi_end_text_input();
    if (g_hooks.track_list_enter_from) g_hooks.track_list_enter_from(k_recording, 0);
    return k_track_list;
}

uint8_t* edited_point() { return g_hooks.edited_point ? g_hooks.edited_point() : nullptr; }

void set_point_word(uint16_t value) {
    // memcpy is used because the record is a plain byte table and its address need not suit a
    // 16-bit store. Without an edited point nothing is written.
    if (uint8_t* p = edited_point()) std::memcpy(p + GVM_USER_POINT_WORD_AT, &value, sizeof value);
}

int32_t ok_with_name(const char16_t* name) {
    // The groups case stores the edited group record, whose name ok() has already converted, so
    // its buffer stays as ok() left it. For the other callers the name goes in before the checks,
    // and a refusal has to take that into account.
    if (g.caller != k_groups) write_buffer(name);
    switch (g.caller) {
        case k_point_detail:
            // Duplicates are checked just for parameter 0. With another value, such as 9 for the
            // second text, the same text may occur in several points.
            if (g.param == 0 && point_exists(name)) return refuse();
            return back_to_caller();
        case k_groups: {
            const int selected = g_hooks.selected_group ? g_hooks.selected_group() : -1;
            if (g.param == 1 || g.param == 2) {
                // Parameter 1 adds a group and is compared with the whole table. Parameter 2
                // renames the selected one, which is left out so that confirming an unchanged name
                // is not refused.
                if (group_exists(name, g.param == 2 ? selected : -1)) return refuse();
                if (g.param == 1) {
                    set_groups_changed();
                    append_group();
                } else if (uint8_t* table = g_hooks.groups ? g_hooks.groups() : nullptr;
                           table && selected >= 0 && selected < group_count() && g_hooks.edited_group) {
                    // A rename replaces the whole 44-byte record, number included. The selection
                    // must lie below the clamped count: with 5 groups, index 4 is the last that is
                    // written.
                    std::memcpy(table + static_cast<size_t>(selected) * GVM_GROUP_BYTES, g_hooks.edited_group(),
                                GVM_GROUP_BYTES);
                }
                save(k_save_groups);
            }
            // Reached for other parameters too, where the group table itself is neither changed
            // nor saved.
            save_addr_groups();
            return back_to_caller();
        }
        case k_trip_planning:
        case k_saved_trips:
            // g.param is the index of the trip being named. It is left out because the name was
            // written to the buffer above, and the trip could otherwise match itself.
            if (trip_exists(name, g.param)) {
                // The trips are saved with the old name: a refused name is
                // not stored.  The buffer keeps it for the typed text's
                // return after the message.
                put_previous();
                save(k_save_trips);
                write_buffer(name);
                return refuse();
            }
            if (g.caller == k_trip_planning) return open_trip_list();
            gvm_hmi_end_text_input();
            save(k_save_trips);
            return back_to_caller();
        case k_track_list:
            // g.param is the index of the track being renamed, so its own name does not block it.
            if (track_exists(name, g.param)) return refuse();
            if (g_hooks.track_rename_apply) g_hooks.track_rename_apply();
            return back_to_caller();
        case k_recording:
            // The track being recorded has no place in the table yet, so its name is compared with
            // every stored track. Saving it comes before open_track_list, which writes the track
            // parameters and then opens the list.
            if (track_exists(name, -1)) return refuse();
            if (g_hooks.track_save_current_as) g_hooks.track_save_current_as(name);
            gvm_gps_record_track_point_named(name);
            return open_track_list();
        default:
            return back_to_caller();
    }
}

// read_field has just put an empty name into the buffer. The cases that need a name therefore
// restore the previous one, take the old name from a hook or make one up, and then continue much
// like ok_with_name.
int32_t ok_without_name() {
    switch (g.caller) {
        case k_frequent_place:
            put_previous();
            return back_to_caller();
        case k_point_detail:
            if (g.param == 9) {
                // Undoes the 1000 that ok() stored a moment before: an emptied second text is a
                // valid answer and ends with the word at 0.
                set_point_word(0);
                return back_to_caller();
            }
            if (g.param != 0) return back_to_caller();
            put_previous();
            // An edited point simply keeps the name it had. For a new point the name suggested by
            // the caller is checked like a typed one, since it may already be taken.
            if (g_hooks.point_opened_for_edit && g_hooks.point_opened_for_edit()) return back_to_caller();
            return point_exists(g.previous) ? refuse() : back_to_caller();
        case k_groups: {
            if (g.param != 1) return back_to_caller();
            set_groups_changed();
            uint8_t* group = g_hooks.edited_group ? g_hooks.edited_group() : nullptr;
            if (!group) return back_to_caller();
            // The record starts with its number, copied out bytewise because the address may be
            // unaligned. Number 7 gives the name 分组7.
            uint32_t number = 0;
            std::memcpy(&number, group, sizeof number);
            char16_t name[GVM_NAME_UNITS] = {};
            gvm_hmi_format_text(name, GVM_NAME_UNITS, "%s%d", u"分组", static_cast<int>(number));
            // append_group copies the edited record as it stands, so the generated name has to be
            // in it first.
            std::memcpy(group + GVM_GROUP_NAME_AT, name, sizeof name);
            if (group_exists(name, -1)) return refuse();
            append_group();
            return back_to_caller();
        }
        case k_trip_planning:
            put_previous();
            // The suggested name is checked as well. The buffer already holds it again, so the
            // save and a later resume both see it.
            if (trip_exists(g.previous, g.param)) {
                save(k_save_trips);
                return refuse();
            }
            return open_trip_list();
        case k_saved_trips:
            // The old name comes from the saved-trips screen rather than from g.previous, and must
            // be back in the buffer before the trips are saved.
            if (g_hooks.trip_old_name) write_buffer(g_hooks.trip_old_name());
            gvm_hmi_end_text_input();
            save(k_save_trips);
            return back_to_caller();
        case k_recording:
            // Without a typed name the default-name hook runs first, then the save and the track
            // point that take no name argument.
            if (g_hooks.default_track_name) g_hooks.default_track_name();
            if (g_hooks.track_save_current) g_hooks.track_save_current();
            gvm_gps_record_track_point();
            return open_track_list();
        case k_track_list:
            put_previous();
            if (g_hooks.track_rename_apply) g_hooks.track_rename_apply();
            return back_to_caller();
        default:
            return back_to_caller();
    }
}

// Brings the buffer up to date with the field. The read may fill 21 units, and cutting at unit 19
// keeps the result within a 20-unit name. It runs on OK and on a keyboard change, so text is not
// lost when the field is placed anew.
void read_field() {
    gvm_hmi_read_input_text(g.work, GVM_NAME_UNITS + 1);
    g.work[GVM_NAME_UNITS - 1] = 0;
    write_buffer(g.work);
}

int32_t ok() {
    char16_t name[GVM_NAME_UNITS] = {};
    read_field();
    copy_name(name, g.work);
    // With traditional input the name is turned into simplified characters before the duplicate
    // checks. The local name, the buffer and the edited group hold separate copies, so each is
    // converted.
    if (gvm_hmi_config().traditional_input == 1) {
        gvm_hmi_to_simplified(name);
        char16_t stored[GVM_NAME_UNITS];
        read_buffer(stored);
        gvm_hmi_to_simplified(stored);
        write_buffer(stored);
        if (g.caller == k_groups && g_hooks.edited_group)
            if (uint8_t* group = g_hooks.edited_group()) {
                char16_t group_name[GVM_NAME_UNITS];
                // ok_with_name copies this record into the group table, so its name needs the
                // conversion too, not just the buffer.
                read_name(group + GVM_GROUP_NAME_AT, group_name);
                gvm_hmi_to_simplified(group_name);
                std::memcpy(group + GVM_GROUP_NAME_AT, group_name, sizeof group_name);
            }
    }
    // Set before the branch on purpose of the empty case: a typed text leaves 1000 in the point,
    // and ok_without_name puts 0 over it.
    if (g.caller == k_point_detail && g.param == 9) set_point_word(k_second_text_shown);
    // The first unit alone decides, so a name made of spaces counts as typed.
    return name[0] ? ok_with_name(name) : ok_without_name();
}

// Back, and the first half of the keys that leave for a common screen: the
// old name returns and a trip just inserted goes again.
void undo_edit() {
    put_previous();
    if (g.caller == k_trip_planning && g_hooks.trip_undo_insert) g_hooks.trip_undo_insert();
    gvm_hmi_end_text_input();
}

int32_t back() {
    undo_edit();
    return gvm_hmi_goto_screen(k_id, g.caller);
}

// Keyboard slots, from 2 up, have no action here and return k_id, which keeps the screen open.
int32_t choose(int index) {
    if (index == k_ok) return ok();
    if (index == k_back) return back();
    return k_id;
}

void place_button(gvm_button* b, int x, int y, int image) {
    const gvm_skin_image i = gvm_hmi_skin_image(image);
    b->left = static_cast<int16_t>(x);
    b->top = static_cast<int16_t>(y);
    // Right and bottom are inclusive: an image 40 wide at x = 10 covers 10 to 49. The hit area
    // thus follows the size of the skin image.
    b->right = static_cast<int16_t>(x + i.width - 1);
    b->bottom = static_cast<int16_t>(y + i.height - 1);
}

void place_buttons(bool handwriting) {
    const auto& N = gvm_hmi_layout_set().NameInputLayout;
    place_button(&buttons()[k_ok], handwriting ? N.ok_x : N.keys_ok_x, handwriting ? N.ok_y : N.keys_ok_y,
                 GVM_NAME_INPUT_IMAGE_OK);
    place_button(&buttons()[k_back], handwriting ? N.cancel_x : N.keys_cancel_x,
                 handwriting ? N.cancel_y : N.keys_cancel_y, GVM_NAME_INPUT_IMAGE_BACK);
}

void init_button(gvm_button* b, int image) {
    // The four images of a button lie 8 apart in the skin, and the call takes them in the order 0,
    // 16, 8, 24 from the base.
    auto h = [](int offset) { return gvm_hmi_skin_image(offset).handle; };
    gvm_hmi_init_button(b, h(image), h(image + 16), h(image + 8), h(image + 24));
}

// Text-input callbacks.
void text_changed(const char16_t*) { gvm_hmi_redraw_screen(); }

void keyboard_changed(int hidden, int method) {
    gvm_hmi_set_keyboard_button_images(buttons(), hidden, method, k_keyboard);
    // Typed text is saved to the buffer before the field is placed again from that buffer. During
    // a first opening the field does not yet hold this caller's text, so the read is skipped.
    if (g.initialised) read_field();
    const auto& N = gvm_hmi_layout_set().NameInputLayout;
    // Handwriting needs a visible keyboard and method 0. With hidden = 1 and method = 0 the key
    // positions are used for the field, OK and Back.
    const bool handwriting = hidden == 0 && method == 0;
    char16_t text[GVM_NAME_UNITS];
    read_buffer(text);
    if (handwriting)
        gvm_hmi_place_input_field(N.edit_x, N.edit_y, N.edit_width, N.edit_height, text);
    else
        gvm_hmi_place_input_field(N.keys_edit_x, N.keys_edit_y, N.edit_width, N.edit_height, text);
    place_buttons(handwriting);
}

void key_pressed(int slot) { g.focus = static_cast<int8_t>(slot); }
void focused_key(int* slot) { *slot = g.focus; }
void redraw() { gvm_hmi_name_input_draw(nullptr); }

void set_stored_method(gvm_settings* s, int method) {
    if (s) s->name_input_method = static_cast<uint32_t>(method);
}

}  // namespace

// The record is copied, so later changes to the caller's struct have no effect here. Until it is
// installed the hooks are null, and the name checks find no duplicates.
void gvm_hmi_set_name_input_hooks(const gvm_name_input_hooks& hooks) { g_hooks = hooks; }
const gvm_name_input_hooks& gvm_hmi_name_input_hooks() { return g_hooks; }

int32_t gvm_hmi_name_input_caller() { return g.caller; }
int gvm_hmi_name_input_focus() { return g.focus; }

void gvm_hmi_name_input_layout() {
    gvm_hmi_clear_buttons();
    gvm_button* b = buttons();
    init_button(&b[k_ok], GVM_NAME_INPUT_IMAGE_OK);
    init_button(&b[k_back], GVM_NAME_INPUT_IMAGE_BACK);
    // A first placement; enter calls keyboard_changed afterwards, which moves OK and Back to suit
    // the real input method.
    place_buttons(true);
    const auto& N = gvm_hmi_layout_set().NameInputLayout;
    const bool a = gvm_hmi_config().text_input_variant != 0;
    const int end = gvm_hmi_layout_keyboard_buttons(b, k_keyboard, a ? N.edit_x : N.keys_edit_x,
                                                    a ? N.edit_y : N.keys_edit_y, N.edit_width, N.edit_height);
    // The keyboard returns the slot after its last button. Slots start at 0, so this is also the
    // number of buttons, OK and Back included.
    g.list = {static_cast<int16_t>(end), b};
}

void gvm_hmi_name_input_enter() {
    g.done = false;
    // Must come first: the entry field description below takes g.list.count, which the layout
    // sets.
    gvm_hmi_name_input_layout();
    gvm_settings* s = gvm_hmi_get_settings();
    const int variant = gvm_hmi_config().text_input_variant;
    // Stored methods 0 to 3 are accepted. A stored 7, or missing settings, gives method 1.
    int method = s && s->name_input_method <= 3 ? static_cast<int>(s->name_input_method) : 1;
    // Variant 8 does not start in method 0; the replacement is also written to the settings, so
    // the next opening reads 1.
    if (variant == 8 && method == 0) {
        method = 1;
        set_stored_method(s, method);
    }
    g.desc.input_method = static_cast<int16_t>(method);
    g.desc.edit_kind = (variant == 1 || variant == 3) ? 1 : 0;
    gvm_hmi_init_entry_field_spec(&g.desc, g.list.count, k_keyboard);
    gvm_hmi_begin_text_input(buttons(), &g.desc, text_changed, keyboard_changed, key_pressed, focused_key, redraw,
                             gvm_hmi_screen_slot());
    // Called directly once, so that the field and the buttons get their places for the starting
    // method.
    keyboard_changed(g.desc.keyboard_hidden, g.desc.input_method);
    // Back has the focus at first, so a confirm key pressed at once leaves with the old name.
    g.focus = k_back;
    g.pen_down = -1;
    // Set last, so the keyboard callbacks during a first opening do not read the field.
    g.initialised = true;
}

void gvm_hmi_name_input_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_id, caller, param);
    g.caller = caller;
    g.param = param;
    g.initialised = false;
    g.desc = {};
    // The buffer of an earlier opening is not this caller's: set-text hands
    // over the new one.
    g.buffer = nullptr;
    std::fill(std::begin(g.previous), std::end(g.previous), u'\0');
    // The buffer is still null here, so the field opens empty until set_text fills it.
    gvm_hmi_name_input_enter();
}

void gvm_hmi_name_input_set_text(char16_t* buffer, int) {
    // The pointer is kept, not the text, and the size argument is not used: the buffer must have
    // room for 20 units.
    g.buffer = reinterpret_cast<uint8_t*>(buffer);
    read_buffer(g.previous);
    // Writes the bounded copy back, so the caller's 40 bytes are terminated and cleared after the
    // name even if nothing is typed.
    write_buffer(g.previous);
    gvm_hmi_put_input_text(g.previous);
}

void gvm_hmi_name_input_resume(int32_t) {
    g.done = false;
    char16_t kept[GVM_NAME_UNITS] = {};
    // Taken before enter, because initialised is still true on a return: keyboard_changed then
    // reads the field and overwrites the buffer. The kept name goes back into both afterwards.
    read_buffer(kept);
    gvm_hmi_name_input_enter();
    gvm_hmi_switch_input_field(&g.desc);
    write_buffer(kept);
    gvm_hmi_put_input_text(kept);
}

void gvm_hmi_name_input_draw(const gvm_screen*) {
    gvm_button* b = buttons();
    const auto& L = gvm_hmi_layout_set().TextEntryLayout;
    // The slot is the keyboard's start, 2, plus the offset of its function keys and of backspace
    // among them. Image and place are set again on every draw, and the key is enabled even if the
    // keyboard had disabled it.
    gvm_button* backspace = &b[k_keyboard + GVM_KB_FUNCTIONS + GVM_FKEY_BACKSPACE];
    auto h = [](int offset) { return gvm_hmi_skin_image(offset).handle; };
    gvm_hmi_set_button_images(backspace, h(GVM_NAME_INPUT_IMAGE_BACKSPACE), h(GVM_NAME_INPUT_IMAGE_BACKSPACE + 16),
                              h(GVM_NAME_INPUT_IMAGE_BACKSPACE + 8), h(GVM_NAME_INPUT_IMAGE_BACKSPACE));
    place_button(backspace, L.function_key_x[GVM_FKEY_BACKSPACE], L.function_key_y[GVM_FKEY_BACKSPACE],
                 GVM_NAME_INPUT_IMAGE_BACKSPACE);
    backspace->enabled = 1;
    if (backspace->state == GVM_BUTTON_DISABLED) backspace->state = GVM_BUTTON_NORMAL;
    gvm_button* ok_key = &b[k_keyboard + GVM_KB_FUNCTIONS + GVM_FKEY_OK];
    // The keyboard's own OK key is switched off; slot 0 is the OK that runs the checks.
    ok_key->enabled = 0;
    ok_key->state = GVM_BUTTON_DISABLED;

    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_draw_body_background();
    // Once a key has left the screen, a late redraw paints the background and nothing more.
    if (g.done) return;
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_NAME_INPUT_IMAGE_TITLE).handle, slot);
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_update_candidate_arrows();
    gvm_hmi_draw_buttons(&g.list);
    // The input windows are hidden while the frame is composed and presented, and shown again when
    // it is out.
    gvm_hmi_hide_input_windows();
    gvm_hmi_draw_text_input();
    gvm_hmi_show_edit_window();
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_show_input_windows();
}

int32_t gvm_hmi_name_input_input(gvm_input_event* ev) {
    if (!ev) return k_id;
    int32_t next = k_id;
    if (ev->type == GVM_INPUT_KEY) {
        const int key = ev->key;
        // The keyboard gets the key first; one it uses is not treated as navigation or confirm.
        if (gvm_hmi_keyboard_key(key)) return k_id;
        if (key == GVM_KEY_CONFIRM) {
            if (g.focus < 0) {
                // With no focus the first confirm merely selects the first keyboard slot; a second
                // one is needed to press it.
                g.focus = k_keyboard;
                gvm_hmi_focus_button(g.focus, &g.list);
            } else if (g.focus < g.list.count && g.list.first[g.focus].enabled) {
                // Kept in a local because the text-input callbacks and enter can change g.focus
                // while the choice runs.
                const int chosen = g.focus;
                gvm_hmi_press_button_redraw(chosen, &g.list);
                next = choose(chosen);
                if (next == k_id) gvm_hmi_focus_button(chosen, &g.list);
            }
        } else if (key == GVM_KEY_BACK) {
            next = back();
        } else if (key >= 2 && key <= 9) {
            const int found = gvm_hmi_next_focus(g.focus, gvm_hmi_key_to_direction(key), &g.list);
            // A negative result means no button lies that way, and the focus stays where it was.
            if (found >= 0) g.focus = static_cast<int8_t>(found);
            gvm_hmi_set_button_state(&g.list, g.focus, GVM_BUTTON_FOCUSED);
        } else if (key == 10 || key == 14 || key == 56 || key == 57 || key == 58) {
            undo_edit();
            next = gvm_hmi_handle_common_key(k_id, 0, key, redraw);
        }
        if (next != k_id) {
            g.done = true;
            if (next != k_name_search) gvm_hmi_end_text_input();
        }
        return next;
    }
    if (ev->type == GVM_INPUT_PEN_DOWN) {
        g.pen_down = gvm_hmi_hit_test_buttons(&g.list, ev);
        if (g.pen_down >= 0) {
            g.focus = static_cast<int8_t>(g.pen_down);
            gvm_hmi_press_button(g.pen_down, &g.list);
        }
        return k_id;
    }
    if (ev->type == GVM_INPUT_PEN_UP) {
        if (g.pen_down < 0) return k_id;
        const int hit = gvm_hmi_hit_test_buttons(&g.list, ev);
        const int pressed = g.pen_down;
        // Cleared before the choice, so a second pen-up without a new pen-down does nothing.
        g.pen_down = -1;
        // Lifting the pen elsewhere cancels: down on OK (0) and up on Back (1) chooses neither and
        // leaves OK focused.
        if (hit != pressed) {
            gvm_hmi_focus_button(pressed, &g.list);
            return k_id;
        }
        next = choose(hit);
        if (next == k_id) gvm_hmi_focus_button(hit, &g.list);
        return next;
    }
    return k_id;
}

int gvm_hmi_name_input_pen_down(gvm_input_event* ev, const gvm_screen*) {
    return ev ? gvm_hmi_input_pen_down(ev->x, ev->y) : 0;
}
int gvm_hmi_name_input_pen_up(gvm_input_event* ev, const gvm_screen*) {
    return ev ? gvm_hmi_input_pen_up(ev->x, ev->y) : 0;
}
int gvm_hmi_name_input_pen_move(gvm_input_event* ev, const gvm_screen*) {
    return ev ? gvm_hmi_input_pen_move(ev->x, ev->y) : 0;
}
