// The address book's records and operations over the shell's tables.
#include "hmi/screens/places/address_book.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "device/voice/voice_output.h"
#include "engine/base/records/app_records.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"

namespace {

// Keeps the address book in the tables that store() hands out: raw bytes of entries and groups,
// each with a separate count. Readers copy a record out and terminate its texts; writers copy it
// back, and later indices shift down when a record is deleted. A new entry is prepared in
// g_state.edited, and gvm_hmi_add_addr_entry checks it for room, place and name before appending
// it. Appending a group and deleting a single entry do not save, so the functions here that use
// them save afterwards. The sound and icon lookups read the skin's tables and replace a bad number
// by a default.
gvm_address_book_state g_state{};

constexpr char16_t k_book_full[] = u"地址簿已满，请先删除一些地址!";
constexpr char16_t k_name_exists[] = u"该名称已经存在,请重新输入!";
constexpr char16_t k_place_exists[] = u"该地址簿位置已存在,需覆盖原地址?";
constexpr const char16_t* k_builtin_groups[] = {u"其它",     u"全部",     u"住宿餐饮", u"休闲娱乐",
                                                u"购物旅游", u"金融机构", u"汽车服务", u"生活服务"};
constexpr char16_t k_no_sound[] = u"无声";

gvm_address_store store() { return gvm_hmi_screens_address_store(); }

// A count from the tables is not taken as it stands: with a limit of 2000, -3 becomes 0 and 2500
// becomes 2000, and a null pointer gives 0. Loops and offsets here rely on that.
int clamp_count(const int16_t* n, int most) { return n ? std::clamp<int>(*n, 0, most) : 0; }

void terminate(char16_t* field) { field[GVM_ADDR_NAME_UNITS - 1] = 0; }

void save(uint32_t mask) { gvm_hmi_screens_save(mask); }

// A message box with one OK over the current screen.
int32_t message(const char16_t* text) {
    gvm_message_request& r = gvm_hmi_message_request();
    // Clearing the shared request also drops the ok_callback an earlier overwrite question left in
    // it, so this OK cannot overwrite an entry.
    r = {};
    r.return_screen = static_cast<uint32_t>(gvm_hmi_get_current_screen());
    gvm_hmi_wcsncpy(r.title, u"提示", 79);
    gvm_hmi_wcsncpy(r.text, text, 79);
    return gvm_hmi_show_message_box(gvm_hmi_get_current_screen(), 0, 1);
}

}  // namespace

gvm_address_book_state& gvm_hmi_addr_state() { return g_state; }

void gvm_hmi_reset_address_book_state() { g_state = {}; }

void gvm_hmi_addr_map_changed() {
    if (gvm_settings* s = gvm_hmi_get_settings()) s->map_changed = 1;
}

// ---- the stored book ------------------------------------------------------

int gvm_hmi_addr_entry_count() {
    const gvm_address_store a = store();
    return a.points ? clamp_count(a.count, GVM_ADDR_ENTRIES_MAX) : 0;
}

bool gvm_hmi_addr_entry(int index, gvm_user_point* out) {
    *out = {};
    if (index < 0 || index >= gvm_hmi_addr_entry_count()) return false;
    std::memcpy(out, store().points + static_cast<size_t>(index) * sizeof(gvm_user_point), sizeof *out);
    terminate(out->name);
    terminate(out->name_copy);
    terminate(out->voice_text);
    return true;
}

void gvm_hmi_put_addr_entry(int index, const gvm_user_point& p) {
    const gvm_address_store a = store();
    // The limit is the table's size and not the current count, because gvm_hmi_add_addr_entry
    // writes the record at index n before it raises the count to n + 1.
    if (!a.points || index < 0 || index >= GVM_ADDR_ENTRIES_MAX) return;
    std::memcpy(a.points + static_cast<size_t>(index) * sizeof p, &p, sizeof p);
}

int gvm_hmi_addr_group_count() {
    const gvm_address_store a = store();
    return a.groups ? clamp_count(a.group_count, GVM_ADDR_GROUPS_MAX) : 0;
}

bool gvm_hmi_addr_group(int index, gvm_addr_group* out) {
    *out = {};
    if (index < 0 || index >= gvm_hmi_addr_group_count()) return false;
    std::memcpy(out, store().groups + static_cast<size_t>(index) * sizeof(gvm_addr_group), sizeof *out);
    terminate(out->name);
    return true;
}

int gvm_hmi_addr_group_index_of(uint32_t id) {
    const int n = gvm_hmi_addr_group_count();
    gvm_addr_group g;
    for (int i = 0; i < n; ++i)
        if (gvm_hmi_addr_group(i, &g) && g.id == id) return i;
    return -1;
}

bool gvm_hmi_addr_entry_in_group(const gvm_user_point& p, uint32_t filter) {
    if (filter == 0 || p.group == filter) return true;
    // An entry whose group is gone (a file of another program's making) is
    // listed under "其它", so that it can be found and deleted.
    const int32_t other = gvm_hmi_find_other_group_id();
    return other >= 0 && filter == static_cast<uint32_t>(other) && gvm_hmi_addr_group_index_of(p.group) < 0;
}

void gvm_hmi_addr_copy_name(char16_t* field, const char16_t* name) {
    std::memset(field, 0, GVM_ADDR_NAME_UNITS * sizeof(char16_t));
    for (int i = 0; name && i < GVM_ADDR_NAME_UNITS - 1 && name[i]; ++i) field[i] = name[i];
}

bool gvm_hmi_addr_same_name(const char16_t* a, const char16_t* b) {
    // Compares within 20 units and stops at a common terminator, so a short literal such as
    // GVM_ADDR_OTHER_GROUP is not read past its end.
    for (int i = 0; i < GVM_ADDR_NAME_UNITS; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

// ---- entry operations -----------------------------------------------------

int gvm_hmi_find_addr_entry_by_name(const gvm_user_point& p) {
    const gvm_address_store a = store();
    const int n = gvm_hmi_addr_entry_count();
    // Only the name is read, in place and ended within its field as a loaded
    // entry's: an import asks this of every candidate over the whole book.
    char16_t name[GVM_ADDR_NAME_UNITS];
    for (int i = 0; i < n; ++i) {
        std::memcpy(name, a.points + static_cast<size_t>(i) * sizeof(gvm_user_point) + offsetof(gvm_user_point, name),
                    sizeof name);
        terminate(name);
        if (gvm_hmi_addr_same_name(name, p.name)) return i;
    }
    return -1;
}

int gvm_hmi_find_addr_entry_near_point(const gvm_user_point& p) {
    const gvm_address_store a = store();
    const int n = gvm_hmi_addr_entry_count();
    for (int i = 0; i < n; ++i) {
        // The positions first: a name is compared only for the few entries
        // near the point.
        const uint8_t* r = a.points + static_cast<size_t>(i) * sizeof(gvm_user_point);
        int32_t x = 0, y = 0;
        std::memcpy(&x, r, 4);
        std::memcpy(&y, r + 4, 4);
        // Widened to 64 bits because two int32 positions can lie further apart than int32 holds:
        // 2000000000 and -2000000000 differ by 4000000000. A difference of 1000 on both axes still
        // counts as the same place, 1001 on either does not.
        if (std::llabs(int64_t{x} - p.x) > GVM_ADDR_SAME_PLACE || std::llabs(int64_t{y} - p.y) > GVM_ADDR_SAME_PLACE)
            continue;
        gvm_user_point e;
        if (gvm_hmi_addr_entry(i, &e) && gvm_hmi_addr_same_name(e.name, p.name)) return i;
    }
    return -1;
}

int32_t gvm_hmi_find_other_group_id() {
    const int n = gvm_hmi_addr_group_count();
    gvm_addr_group g;
    for (int i = 0; i < n; ++i)
        if (gvm_hmi_addr_group(i, &g) && gvm_hmi_addr_same_name(g.name, GVM_ADDR_OTHER_GROUP))
            return static_cast<int32_t>(g.id);
    return -1;
}

namespace {

// The group a new entry goes into: "其它", else group 7, made under that
// name when the table lacks it and has room.
uint16_t group_of_new_entry() {
    const int32_t other = gvm_hmi_find_other_group_id();
    if (other >= 0) return static_cast<uint16_t>(other);
    if (gvm_hmi_addr_group_index_of(GVM_ADDR_OTHER_GROUP_ID) < 0) {
        gvm_addr_group g{};
        g.id = GVM_ADDR_OTHER_GROUP_ID;
        gvm_hmi_addr_copy_name(g.name, GVM_ADDR_OTHER_GROUP);
        if (gvm_hmi_append_addr_group(g)) save(GVM_SAVE_ADDR_GROUPS);
    }
    return static_cast<uint16_t>(GVM_ADDR_OTHER_GROUP_ID);
}

}  // namespace

// The checks run in a fixed order: room, then an entry of this name nearby, then the name anywhere
// in the book. The nearby one must come first, since its name would also match the plain name
// search and the user would get a refusal in place of the overwrite question.
int32_t gvm_hmi_add_addr_entry() {
    gvm_user_point& p = g_state.edited;
    terminate(p.name);
    // Done before both searches, so that they compare the name in the form in which it will be
    // stored.
    gvm_hmi_to_halfwidth(p.name);
    if (gvm_hmi_addr_entry_count() >= GVM_ADDR_ENTRIES_MAX) return message(k_book_full);
    const gvm_address_store a = store();
    if (!a.points || !a.count) return message(k_book_full);
    p.group = group_of_new_entry();
    const int near = gvm_hmi_find_addr_entry_near_point(p);
    if (near >= 0) {
        gvm_message_request& r = gvm_hmi_message_request();
        r = {};
        r.return_screen = static_cast<uint32_t>(GVM_SCREEN_POINT_EDIT);
        gvm_hmi_wcsncpy(r.title, u"提示", 79);
        gvm_hmi_wcsncpy(r.text, k_place_exists, 79);
        // The answer arrives later through this callback, which writes g_state.edited over entry
        // `near`; neither that record nor the order of the book may change until then.
        r.ok_callback = gvm_hmi_overwrite_addr_entry;
        r.ok_argument = static_cast<uint16_t>(near);
        return gvm_hmi_show_followup_dialog(GVM_SCREEN_POINT_EDIT, 0);
    }
    if (gvm_hmi_find_addr_entry_by_name(p) >= 0) return message(k_name_exists);
    const int n = gvm_hmi_addr_entry_count();
    gvm_hmi_put_addr_entry(n, p);
    *a.count = static_cast<int16_t>(n + 1);
    gvm_hmi_addr_map_changed();
    save(GVM_SAVE_ADDR_ENTRIES);
    g_state.selected_entry = static_cast<int16_t>(n);
    return -1;
}

// Writes the edited record back over the selected entry and nothing more: saving and the map mark
// are left to the caller. Without a selection, or with an index past the count, it does nothing.
void gvm_hmi_store_addr_entry() {
    const int i = g_state.selected_entry;
    if (i < 0 || i >= gvm_hmi_addr_entry_count()) return;
    terminate(g_state.edited.name);
    gvm_hmi_put_addr_entry(i, g_state.edited);
}

void gvm_hmi_overwrite_addr_entry(uint16_t index) {
    gvm_user_point old;
    if (!gvm_hmi_addr_entry(index, &old)) return;
    // The old group is kept: gvm_hmi_add_addr_entry had put the default group into the edited
    // record, which would otherwise move the entry to another group.
    g_state.edited.group = old.group;
    gvm_hmi_put_addr_entry(index, g_state.edited);
    g_state.selected_entry = static_cast<int16_t>(index);
    gvm_hmi_addr_map_changed();
    save(GVM_SAVE_ADDR_ENTRIES);
}

void gvm_hmi_delete_addr_entry(int index) {
    const gvm_address_store a = store();
    const int n = gvm_hmi_addr_entry_count();
    if (index < 0 || index >= n) return;
    // Closes the gap and zeroes the slot freed at the end. Deleting index 1 of 5 moves three
    // records (5 - 1 - 1) down to 1..3 and clears slot 4; deleting the last one moves nothing.
    uint8_t* at = a.points + static_cast<size_t>(index) * sizeof(gvm_user_point);
    std::memmove(at, at + sizeof(gvm_user_point), static_cast<size_t>(n - index - 1) * sizeof(gvm_user_point));
    std::memset(a.points + static_cast<size_t>(n - 1) * sizeof(gvm_user_point), 0, sizeof(gvm_user_point));
    *a.count = static_cast<int16_t>(n - 1);
    gvm_hmi_addr_map_changed();
    if (gvm_hmi_get_current_screen() == GVM_SCREEN_ADDR_LIST) gvm_hmi_addr_list_button_states();
}

void gvm_hmi_clear_addr_group_entries(uint32_t filter) {
    const gvm_address_store a = store();
    if (!a.count) return;
    // For the whole book the count alone is reset; the records stay in the table but lie beyond
    // the count, where no reader here reaches them.
    if (filter == 0) {
        *a.count = 0;
    } else {
        gvm_user_point e;
        // The index advances only when the entry stays, because a deletion brings the next entry
        // down to the same index. The count is read anew each round, since it shrinks.
        for (int i = 0; i < gvm_hmi_addr_entry_count();) {
            if (gvm_hmi_addr_entry(i, &e) && gvm_hmi_addr_entry_in_group(e, filter))
                gvm_hmi_delete_addr_entry(i);
            else
                ++i;
        }
    }
    gvm_hmi_addr_map_changed();
    save(GVM_SAVE_ADDR_ENTRIES);
}

// ---- groups -----------------------------------------------------------------

int gvm_hmi_next_addr_group_id() {
    const int n = gvm_hmi_addr_group_count();
    gvm_addr_group g;
    // Taken from the last row alone, so the id is new only while the last group has the highest
    // one. With a last id of 9 the result is 10; an empty table starts at 0.
    if (n == 0 || !gvm_hmi_addr_group(n - 1, &g)) return 0;
    return static_cast<int>(g.id) + 1;
}

int gvm_hmi_is_builtin_addr_group(int row) {
    gvm_addr_group g;
    if (!gvm_hmi_addr_group(row, &g)) return 0;
    for (const char16_t* name : k_builtin_groups)
        if (gvm_hmi_addr_same_name(g.name, name)) return 1;
    return 0;
}

bool gvm_hmi_append_addr_group(const gvm_addr_group& g) {
    const gvm_address_store a = store();
    const int n = gvm_hmi_addr_group_count();
    if (!a.groups || !a.group_count || n >= GVM_ADDR_GROUPS_MAX) return false;
    std::memcpy(a.groups + static_cast<size_t>(n) * sizeof g, &g, sizeof g);
    *a.group_count = static_cast<int16_t>(n + 1);
    return true;
}

void gvm_hmi_select_addr_group(int row) {
    // With 8 groups row 12 becomes 7. A negative row or an empty table gives index -1, and
    // current_group then keeps its former content, so the index must be looked at first.
    row = std::min(row, gvm_hmi_addr_group_count() - 1);
    if (row >= 0 && gvm_hmi_addr_group(row, &g_state.current_group)) {
        g_state.current_group_index = static_cast<int16_t>(row);
    } else {
        g_state.current_group_index = -1;
    }
}

void gvm_hmi_delete_addr_group() {
    const gvm_address_store a = store();
    const int n = gvm_hmi_addr_group_count();
    const int i = g_state.current_group_index;
    if (i < 0 || i >= n || !a.groups) return;
    gvm_addr_group gone;
    gvm_hmi_addr_group(i, &gone);
    // Built-in groups are never deleted, whatever calls this.
    if (gvm_hmi_is_builtin_addr_group(i)) return;
    uint8_t* at = a.groups + static_cast<size_t>(i) * sizeof(gvm_addr_group);
    std::memmove(at, at + sizeof(gvm_addr_group), static_cast<size_t>(n - i - 1) * sizeof(gvm_addr_group));
    std::memset(a.groups + static_cast<size_t>(n - 1) * sizeof(gvm_addr_group), 0, sizeof(gvm_addr_group));
    *a.group_count = static_cast<int16_t>(n - 1);
    gvm_user_point e;
    for (int k = 0; k < gvm_hmi_addr_entry_count();) {
        if (gvm_hmi_addr_entry(k, &e) && e.group == gone.id)
            gvm_hmi_delete_addr_entry(k);
        else
            ++k;
    }
    gvm_hmi_addr_map_changed();
    save(GVM_SAVE_ADDR_GROUPS);
    save(GVM_SAVE_ADDR_ENTRIES);
}

// ---- sounds and icons ---------------------------------------------------------

void gvm_hmi_addr_sound_name(int k, char16_t* buffer) {
    // The table's labels run one entry behind its sounds: the label of
    // sound k is entry k + 1's.
    const auto& sounds = gvm_hmi_skin_tables().user_point_sound;
    const char16_t* label = k >= 1 && k < GVM_ADDR_SOUNDS ? sounds[static_cast<size_t>(k + 1)].label : nullptr;
    // Sound 3 shows the label of entry 4. Sound 0, a number out of range and an empty label all
    // show entry 1's label, or "无声" when that is empty too.
    if (!label || !label[0]) label = sounds[1].label[0] ? sounds[1].label : k_no_sound;
    gvm_hmi_addr_copy_name(buffer, label);
}

int32_t gvm_hmi_addr_sound_phrase(int k) {
    if (k < 0 || k >= GVM_ADDR_SOUNDS) k = 0;
    return gvm_hmi_skin_tables().user_point_sound[static_cast<size_t>(k)].sound_id;
}

void gvm_hmi_play_addr_sound(int32_t phrase) {
    if (phrase < 0) return;
    gvm_settings* s = gvm_hmi_get_settings();
    // Mute is lifted only around the call that plays the preview and is then put back, so the
    // user's setting is unchanged afterwards. Callers that respect mute must test it first, as the
    // sound screen does.
    const uint8_t mute = s ? s->mute : 0;
    if (s) s->mute = 0;
    if (phrase == GVM_ADDR_SOUND_NAME) gvm_snd_set_user_point_text(g_state.edited.name);
    gvm_prompt_item item{};
    item.kind = 1;
    item.value = gvm_snd_resolve_phrase(phrase);
    gvm_snd_play_prompt_list(1, &item);
    if (s) s->mute = mute;
}

uint32_t gvm_hmi_addr_icon_image(int32_t icon) {
    const auto& icons = gvm_hmi_skin_tables().user_point_icon;
    // A slot without an image (0) falls back like a number out of range, so -1 and an unfilled
    // slot both give the first image of the table.
    if (icon <= 0 || icon >= GVM_USER_POINT_ICONS || icons[static_cast<size_t>(icon)] == 0) return icons[0];
    return icons[static_cast<size_t>(icon)];
}
