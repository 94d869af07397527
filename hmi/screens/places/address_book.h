#pragma once
// The address book: the user point record, the entries the shell keeps
// (2000 records and their count, 20 groups and their count, reached through
// the screens' hooks record), the state the address-book screens share (the
// selected entry, the record being edited, the current group) and the
// operations on entries and groups.  Every change ends with the parameter
// save of its part (8 the entries, 64 the groups) and asks the map to draw
// the book again.
#include <cstddef>
#include <cstdint>

constexpr int GVM_ADDR_ENTRIES_MAX = 2000;
constexpr int GVM_ADDR_GROUPS_MAX = 20;
constexpr int GVM_ADDR_NAME_UNITS = 20;  // 19 characters and the terminator
constexpr uint32_t GVM_SAVE_ADDR_ENTRIES = 8;
constexpr uint32_t GVM_SAVE_ADDR_GROUPS = 64;
// Two entries of one name this close on both axes (map units, inclusive)
// are one place.
constexpr int32_t GVM_ADDR_SAME_PLACE = 1000;
// Sounds beyond the table: speak the entry's name, speak its voice text.
constexpr uint16_t GVM_ADDR_SOUND_NAME = 999;
constexpr uint16_t GVM_ADDR_SOUND_TEXT = 1000;
constexpr int GVM_ADDR_SOUNDS = 16;
// The icon table: 64 slots, the first 24 hold the skin's icons; slot 0 is
// the default icon.
constexpr int GVM_ADDR_ICON_SLOTS = 64;
// The group every new entry goes into, and the id it falls back to when the
// table has no group of that name.
inline constexpr char16_t GVM_ADDR_OTHER_GROUP[] = u"其它";
constexpr uint32_t GVM_ADDR_OTHER_GROUP_ID = 7;

// One entry (216 bytes, as the address parameter file stores it).
struct gvm_user_point {
    int32_t x;
    int32_t y;
    char16_t name[GVM_ADDR_NAME_UNITS];
    int32_t icon;  // 0..63 the icon table; -1 nothing chosen; others the default
    uint16_t sound;  // 0..15 the sound table, 999 the name, 1000 the voice text
    uint16_t group;  // id of the entry's group
    uint8_t spare_text1[40];
    uint8_t spare_text2[40];
    char16_t name_copy[GVM_ADDR_NAME_UNITS];
    char16_t voice_text[GVM_ADDR_NAME_UNITS];
};
static_assert(sizeof(gvm_user_point) == 216);
static_assert(offsetof(gvm_user_point, icon) == 48 && offsetof(gvm_user_point, sound) == 52 &&
              offsetof(gvm_user_point, group) == 54 && offsetof(gvm_user_point, name_copy) == 136 &&
              offsetof(gvm_user_point, voice_text) == 176);

// One group (44 bytes).  Id 0 is the group "全部" (every entry).
struct gvm_addr_group {
    uint32_t id;
    char16_t name[GVM_ADDR_NAME_UNITS];
};
static_assert(sizeof(gvm_addr_group) == 44);

// What the address-book screens share.
struct gvm_address_book_state {
    int16_t selected_entry = -1;         // the entry the screens act on
    gvm_user_point edited{};             // the record being edited
    gvm_addr_group current_group{};      // its id filters the list
    int16_t current_group_index = -1;    // -1 none
    uint8_t add_in_progress = 0;         // the list's add runs through the search
    int16_t remembered_group_index = -1;  // kept while an entry is added
    uint32_t remembered_group_id = 0;     // kept while 770503 is open
    uint8_t new_group = 0;               // set by the name input's append
};
gvm_address_book_state& gvm_hmi_addr_state();

// ---- the stored book ------------------------------------------------------

int gvm_hmi_addr_entry_count();
// Entry i with its texts terminated within their fields (false and a
// cleared record out of range).
bool gvm_hmi_addr_entry(int index, gvm_user_point* out);
void gvm_hmi_put_addr_entry(int index, const gvm_user_point& p);
int gvm_hmi_addr_group_count();
bool gvm_hmi_addr_group(int index, gvm_addr_group* out);
// Index of the group with this id, -1 none.
int gvm_hmi_addr_group_index_of(uint32_t id);
// Whether entry p is listed under the group `filter`: filter 0 takes every
// entry; an entry of a group the table does not hold is listed under "其它".
bool gvm_hmi_addr_entry_in_group(const gvm_user_point& p, uint32_t filter);
// Copies a name into a field of 20 units, cut to 19 and terminated.
void gvm_hmi_addr_copy_name(char16_t* field, const char16_t* name);
bool gvm_hmi_addr_same_name(const char16_t* a, const char16_t* b);

// ---- entry operations -----------------------------------------------------

// Adds the record being edited: -1 when appended, else the screen opened
// (message box or the overwrite question) for the caller to return.
int32_t gvm_hmi_add_addr_entry();
void gvm_hmi_store_addr_entry();
// The Yes of the overwrite question: entry `index` takes the record (its
// group kept).
void gvm_hmi_overwrite_addr_entry(uint16_t index);
void gvm_hmi_delete_addr_entry(int index);
int gvm_hmi_find_addr_entry_by_name(const gvm_user_point& p);
int gvm_hmi_find_addr_entry_near_point(const gvm_user_point& p);
int32_t gvm_hmi_find_other_group_id();
// Empties the group `filter` (0: the whole book); saves mask 8.
void gvm_hmi_clear_addr_group_entries(uint32_t filter);

// ---- group operations -----------------------------------------------------

int gvm_hmi_next_addr_group_id();
int gvm_hmi_is_builtin_addr_group(int row);
// Appends a group (false on a full table).
bool gvm_hmi_append_addr_group(const gvm_addr_group& g);
// Deletes the group at the current group index and its entries.
void gvm_hmi_delete_addr_group();
// Makes row r the current group (clamped to the table; -1 none).
void gvm_hmi_select_addr_group(int row);

// The sound name shown for sound k (0..15; others: sound 0's).
void gvm_hmi_addr_sound_name(int k, char16_t* buffer);
// The phrase of sound k of the table (0..15; others: sound 0's, silence).
int32_t gvm_hmi_addr_sound_phrase(int k);
// Previews one address-book sound (999: the edited record's name).
void gvm_hmi_play_addr_sound(int32_t phrase);
// The icon table's image of icon k: the default icon for any k outside the
// skin's icons.
uint32_t gvm_hmi_addr_icon_image(int32_t icon);

// Marks the map for a full redraw of the user points.
void gvm_hmi_addr_map_changed();
// Clears the shared state (start-up and tests).
void gvm_hmi_reset_address_book_state();
