#pragma once
// The name input 800008: the user types a name for what another screen is
// about to create or rename (an address-book entry or its second text, an
// address group, a saved trip, a history track, the track being recorded,
// a frequent place).  The opening screen calls
// gvm_hmi_name_input_enter_from, then gvm_hmi_name_input_set_text with its
// 40-byte name buffer, and returns 800008.  On OK the name is checked
// against its list, stored and the parameter files saved; on Back the old
// name comes back.
#include <cstdint>

struct gvm_screen;
struct gvm_input_event;

// The name buffers hold 20 UTF-16 units (19 characters and the terminator).
constexpr int GVM_NAME_UNITS = 20;
inline constexpr char16_t GVM_NAME_EXISTS_TEXT[] = u"该名称已经存在,请重新输入!";

// Record layouts the name input reads.
constexpr int GVM_USER_POINT_BYTES = 216;
constexpr int GVM_USER_POINT_NAME_AT = 8;
constexpr int GVM_USER_POINT_WORD_AT = 52;
constexpr int GVM_USER_POINT_TEXT2_AT = 176;
constexpr int GVM_GROUP_BYTES = 44;  // {u32 number; 40-byte name}
constexpr int GVM_GROUP_NAME_AT = 4;
constexpr int GVM_GROUPS_LIMIT = 20;
constexpr int GVM_TRIP_BYTES = 1244;  // the name first
constexpr int GVM_TRACK_BYTES = 8044;
constexpr int GVM_TRACK_NAME_AT = 4;

// What the name input asks of the layers above (the shell installs the
// record; any member may be null).
struct gvm_name_input_hooks {
    // The user data tables and their counts.
    uint8_t* (*user_points)() = nullptr;
    int (*user_point_count)() = nullptr;
    uint8_t* (*groups)() = nullptr;
    int16_t* (*group_count)() = nullptr;
    uint8_t* (*trips)() = nullptr;
    int (*trip_count)() = nullptr;
    uint8_t* (*tracks)() = nullptr;
    int (*track_count)() = nullptr;
    void (*set_groups_changed)() = nullptr;
    int (*save_params)(uint32_t mask) = nullptr;
    int (*save_addr_params)(int part) = nullptr;
    // What the opening screens hold: the group record 680500 edits and its
    // selected group; the user point 680003 edits, its index in the address
    // book (-1 a new one) and whether 680003 was opened to edit it (from
    // 770500 with parameter 8); the old name the saved trips 770401 keep.
    uint8_t* (*edited_group)() = nullptr;
    int (*selected_group)() = nullptr;
    uint8_t* (*edited_point)() = nullptr;
    int (*edited_point_index)() = nullptr;
    int (*point_opened_for_edit)() = nullptr;
    const char16_t* (*trip_old_name)() = nullptr;
    // Operations of the trip and track screens.
    void (*trip_list_enter_from)(int32_t caller, int32_t param) = nullptr;
    void (*track_list_enter_from)(int32_t caller, int32_t param) = nullptr;
    void (*trip_undo_insert)() = nullptr;
    void (*track_rename_apply)() = nullptr;
    void (*track_save_current)() = nullptr;
    void (*track_save_current_as)(const char16_t* name) = nullptr;
    void (*default_track_name)() = nullptr;
};
void gvm_hmi_set_name_input_hooks(const gvm_name_input_hooks& hooks);
const gvm_name_input_hooks& gvm_hmi_name_input_hooks();

void gvm_hmi_name_input_enter_from(int32_t caller, int32_t param);
void gvm_hmi_name_input_set_text(char16_t* buffer, int size);

// The screen's record slots.
void gvm_hmi_name_input_draw(const gvm_screen* record);
int32_t gvm_hmi_name_input_input(gvm_input_event* ev);
void gvm_hmi_name_input_enter();
void gvm_hmi_name_input_resume(int32_t caller);
void gvm_hmi_name_input_layout();
int gvm_hmi_name_input_pen_down(gvm_input_event* ev, const gvm_screen* record);
int gvm_hmi_name_input_pen_up(gvm_input_event* ev, const gvm_screen* record);
int gvm_hmi_name_input_pen_move(gvm_input_event* ev, const gvm_screen* record);

// The caller and parameter it was opened with, and its focus (tests and
// the gallery read them).
int32_t gvm_hmi_name_input_caller();
int gvm_hmi_name_input_focus();
