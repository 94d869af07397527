#pragma once
// Services of the address book, position-code and history screens that
// other screens call, and the records of the address-book screens the
// shell's table holds (GVM_PLACES_SCREEN_RECORDS): the list 770500, the
// point edit 680003, the sound choice 680200, the groups 680500, the group
// choice 680600, the entry map 770503, the move-point map 680004, the
// destination list 770104, the frequent places 99999904 and their editor
// 99999903, the import 680700 and the destination history 770105.
#include <cstdint>
#include <string>

#include "hmi/toolkit/screens/screens.h"

struct gvm_input_event;
struct gvm_history_entry;
struct gvm_user_point;

constexpr int32_t GVM_SCREEN_ADDR_LIST = 770500;
constexpr int32_t GVM_SCREEN_ADDR_POINT_MAP = 770503;
constexpr int32_t GVM_SCREEN_POINT_EDIT = 680003;
constexpr int32_t GVM_SCREEN_POINT_EDIT_MAP = 680004;
constexpr int32_t GVM_SCREEN_ADDR_SOUND = 680200;
constexpr int32_t GVM_SCREEN_ADDR_GROUPS = 680500;
constexpr int32_t GVM_SCREEN_GROUP_CHOICE = 680600;
constexpr int32_t GVM_SCREEN_ADDR_IMPORT = 680700;
constexpr int32_t GVM_SCREEN_DEST_LIST = 770104;
constexpr int32_t GVM_SCREEN_HISTORY = 770105;
constexpr int32_t GVM_SCREEN_FAV_PLACES = 99999904;
constexpr int32_t GVM_SCREEN_FAV_PLACE_EDIT = 99999903;

// Enter the position-code screen 891126 from a caller.
void gvm_hmi_position_code_enter_from(int32_t caller, int32_t param);
// Enter the address-book import 680700 on the exchange file the group
// screen opened.
void gvm_hmi_addr_import_enter_from(int32_t caller, int32_t param);

// ---- openers ------------------------------------------------------------

void gvm_hmi_addr_list_enter_from(int32_t caller, int32_t param);
void gvm_hmi_addr_groups_enter_from(int32_t caller, int32_t param);
void gvm_hmi_addr_group_choose_enter_from(int32_t caller, int32_t param);
void gvm_hmi_addr_sound_enter_from(int32_t caller, int32_t param);
// The point edit: the opener fills the record being edited first
// (gvm_hmi_fill_edited_point, or the list's copy of an entry with param 8).
void gvm_hmi_point_edit_enter_from(int32_t caller, int32_t param);
void gvm_hmi_addr_point_map_enter_from(int32_t caller, int32_t param);
void gvm_hmi_point_edit_map_enter_from(int32_t caller, int32_t param);
// What a map preview's save-point button does before it opens 680003 with
// param 0: the record being edited at (x, y) under `name` (cut to 19
// characters; null or empty: the map's name of the point), icon -1 and
// sound 0; `clear` zeroes the rest of the record first.
void gvm_hmi_fill_edited_point(int32_t x, int32_t y, const char16_t* name, bool clear);
// The address-book destination list 770104: the entry index shown at each
// position of its filtered list, and how many positions it holds.
const int16_t* gvm_hmi_dest_list_index_table();
int gvm_hmi_dest_list_count();
// The screen 680003 was entered from.
int32_t gvm_hmi_point_detail_caller();

// ---- what the name input reads ------------------------------------------

// The current address group's record (the group 680500 adds or renames),
// the selected group row, the record being edited, its index in the book
// (-1 a new point) and whether 680003 edits an entry; the name input's
// append of a new group.
uint8_t* gvm_hmi_edited_group_record();
int gvm_hmi_selected_group();
uint8_t* gvm_hmi_edited_user_point();
int gvm_hmi_edited_user_point_index();
int gvm_hmi_user_point_opened_for_edit();
void gvm_hmi_set_groups_changed();
int gvm_hmi_groups_changed();

// ---- screen operations ------------------------------------------------------

void gvm_hmi_addr_list_draw(const gvm_screen* record);
int32_t gvm_hmi_addr_list_input(gvm_input_event* ev);
void gvm_hmi_addr_list_enter();
void gvm_hmi_addr_list_resume(int32_t from);
int gvm_hmi_addr_list_layout();
// The list's button states (the delete of an entry refreshes them).
void gvm_hmi_addr_list_button_states();

void gvm_hmi_point_edit_draw(const gvm_screen* record);
int32_t gvm_hmi_point_edit_input(gvm_input_event* ev);
void gvm_hmi_point_edit_enter();
void gvm_hmi_point_edit_resume(int32_t from);
int gvm_hmi_point_edit_layout();

void gvm_hmi_addr_sound_draw(const gvm_screen* record);
int32_t gvm_hmi_addr_sound_input(gvm_input_event* ev);
void gvm_hmi_addr_sound_enter();
void gvm_hmi_addr_sound_resume(int32_t from);
int gvm_hmi_addr_sound_layout();

void gvm_hmi_addr_groups_draw(const gvm_screen* record);
int32_t gvm_hmi_addr_groups_input(gvm_input_event* ev);
void gvm_hmi_addr_groups_enter();
void gvm_hmi_addr_groups_resume(int32_t from);
int gvm_hmi_addr_groups_layout();

void gvm_hmi_group_choice_draw(const gvm_screen* record);
int32_t gvm_hmi_group_choice_input(gvm_input_event* ev);
void gvm_hmi_group_choice_enter();
void gvm_hmi_group_choice_resume(int32_t from);
int gvm_hmi_group_choice_layout();
// Whether the destination list's group choice took the group "全部".
uint16_t& gvm_hmi_dest_list_all_groups();

void gvm_hmi_addr_point_map_draw(const gvm_screen* record);
int32_t gvm_hmi_addr_point_map_input(gvm_input_event* ev);
void gvm_hmi_addr_point_map_enter();
void gvm_hmi_addr_point_map_resume(int32_t from);
int gvm_hmi_addr_point_map_layout();

void gvm_hmi_point_edit_map_draw(const gvm_screen* record);
int32_t gvm_hmi_point_edit_map_input(gvm_input_event* ev);
void gvm_hmi_point_edit_map_enter();
void gvm_hmi_point_edit_map_resume(int32_t from);
int gvm_hmi_point_edit_map_layout();

// ---- button indices ---------------------------------------------------------

// 770500: the list control from 7.
constexpr int GVM_ADDR_LIST_ADD = 0, GVM_ADDR_LIST_DELETE = 1, GVM_ADDR_LIST_CLEAR = 2, GVM_ADDR_LIST_SHOW = 3,
              GVM_ADDR_LIST_BACK = 4, GVM_ADDR_LIST_MAP = 5, GVM_ADDR_LIST_EDIT = 6, GVM_ADDR_LIST_ROWS = 7;
// 680003: the icon grid from the layout's first icon button.
constexpr int GVM_POINT_EDIT_SAVE = 0, GVM_POINT_EDIT_BACK = 1, GVM_POINT_EDIT_MAP = 2, GVM_POINT_EDIT_PANEL = 3,
              GVM_POINT_EDIT_NAME_LABEL = 4, GVM_POINT_EDIT_SOUND_LABEL = 5, GVM_POINT_EDIT_TEXT_LABEL = 6,
              GVM_POINT_EDIT_NAME = 7, GVM_POINT_EDIT_SOUND = 8, GVM_POINT_EDIT_TEXT = 9, GVM_POINT_EDIT_SHOW = 10;
// 680200: the list control from 3.
constexpr int GVM_ADDR_SOUND_OK = 0, GVM_ADDR_SOUND_BACK = 1, GVM_ADDR_SOUND_MAP = 2, GVM_ADDR_SOUND_ROWS = 3;
// 680500: the list control from 8.
constexpr int GVM_ADDR_GROUPS_BACK = 0, GVM_ADDR_GROUPS_MAP = 1, GVM_ADDR_GROUPS_OPEN = 2, GVM_ADDR_GROUPS_NEW = 3,
              GVM_ADDR_GROUPS_DELETE = 4, GVM_ADDR_GROUPS_RENAME = 5, GVM_ADDR_GROUPS_IMPORT = 6,
              GVM_ADDR_GROUPS_EXPORT = 7, GVM_ADDR_GROUPS_ROWS = 8;
// 680600: one button per row of a page from the layout's first row button.
constexpr int GVM_GROUP_CHOICE_BACK = 0, GVM_GROUP_CHOICE_MAP = 1, GVM_GROUP_CHOICE_UP = 2,
              GVM_GROUP_CHOICE_DOWN = 3;
// 770503: the common map buttons from 0, the view buttons from 20.
constexpr int GVM_ADDR_MAP_TOOL_BAR = 9, GVM_ADDR_MAP_MAIN_MAP = 10, GVM_ADDR_MAP_NEARBY = 11,
              GVM_ADDR_MAP_ROUTE_OPTIONS = 12, GVM_ADDR_MAP_TOGGLE = 13, GVM_ADDR_MAP_BACK = 14,
              GVM_ADDR_MAP_NAVIGATE = 15, GVM_ADDR_MAP_START = 16, GVM_ADDR_MAP_SAVE = 17, GVM_ADDR_MAP_VIA = 18,
              GVM_ADDR_MAP_AVOID = 19, GVM_ADDR_MAP_VIEW = 20;
// 680004: the common map buttons from 7, the view buttons after them.
constexpr int GVM_EDIT_MAP_MAIN_MAP = 0, GVM_EDIT_MAP_TOOL_BAR = 1, GVM_EDIT_MAP_NEARBY = 2,
              GVM_EDIT_MAP_ROUTE_OPTIONS = 3, GVM_EDIT_MAP_TOGGLE = 4, GVM_EDIT_MAP_USE = 5, GVM_EDIT_MAP_BACK = 6,
              GVM_EDIT_MAP_COMMON = 7, GVM_EDIT_MAP_VIEW = 16;

// What tests and tools read of the screens.
struct gvm_places_view {
    int32_t caller;
    int32_t param;
    int focus;
    int selected_row;
    int row_count;
    int first_visible;
};
gvm_places_view gvm_hmi_places_view(int32_t screen);
// The map screens' tool-bar-shown flags.
int gvm_hmi_addr_map_tool_bar_shown(int32_t screen);
// A new run of the program: the address book's shared state as a freshly
// loaded library has it (no add in progress, no entry selected) and both
// map screens' tool bars shown.
void gvm_hmi_reset_places_screens();

// ---- the destination list 770104 -------------------------------------------

void gvm_hmi_dest_list_enter_from(int32_t caller, int32_t param);
void gvm_hmi_dest_list_draw(const gvm_screen* record);
int32_t gvm_hmi_dest_list_input(gvm_input_event* ev);
void gvm_hmi_dest_list_enter();
void gvm_hmi_dest_list_resume(int32_t from);
int gvm_hmi_dest_list_layout();
int32_t gvm_hmi_dest_list_action(int index);
// The list control from 3, the keyboard's buttons after it.
constexpr int GVM_DEST_LIST_BACK = 0, GVM_DEST_LIST_MAP = 1, GVM_DEST_LIST_GROUP = 2, GVM_DEST_LIST_ROWS = 3;
struct gvm_dest_list_view {
    char16_t typed[20];
    int32_t caller;
    int32_t param;
    int focus;
    int selected;
    int count;
    int first_visible;
    int group_choice_opened;
};
gvm_dest_list_view gvm_hmi_dest_list_view();

// ---- the frequent places 99999904 and their editor 99999903 ------------------

void gvm_hmi_fav_places_enter_from(int32_t caller, int32_t param);
void gvm_hmi_fav_places_draw(const gvm_screen* record);
int32_t gvm_hmi_fav_places_input(gvm_input_event* ev);
void gvm_hmi_fav_places_enter();
void gvm_hmi_fav_places_resume(int32_t from);
int gvm_hmi_fav_places_layout();
int32_t gvm_hmi_fav_places_action(int button);
// Slot button 2..5 pressed: the route to the place, or in pick mode the
// place on the map.
int32_t gvm_hmi_fav_place_pick(int button);
// The start at the car and the destination at the chosen slot (the
// route-mode choice calls it for this screen once the mode is chosen).
void gvm_hmi_fav_place_set_route();
void gvm_hmi_fav_place_editor_enter_from(int32_t caller, int32_t param);
void gvm_hmi_fav_editor_draw(const gvm_screen* record);
int32_t gvm_hmi_fav_editor_input(gvm_input_event* ev);
void gvm_hmi_fav_editor_enter();
void gvm_hmi_fav_editor_resume(int32_t from);
int gvm_hmi_fav_editor_layout();
int32_t gvm_hmi_fav_editor_action(int button);
// 1 while the editor waits for a name search to set a slot (the search
// menu disables its frequent-places entry meanwhile).
uint8_t& gvm_hmi_fav_place_editing();
// The address parameter file's part of the frequent places.
constexpr int GVM_ADDR_PART_PLACES = 3;
constexpr int GVM_FAV_BACK = 0, GVM_FAV_MAP = 1, GVM_FAV_SLOT = 2, GVM_FAV_EDIT = 6, GVM_FAV_BUTTONS = 7;
constexpr int GVM_FAV_EDIT_HOME = 0, GVM_FAV_EDIT_OFFICE = 1, GVM_FAV_EDIT_RENAME3 = 2, GVM_FAV_EDIT_RENAME4 = 3,
              GVM_FAV_EDIT_SET = 4, GVM_FAV_EDIT_OK = 8, GVM_FAV_EDIT_CANCEL = 9, GVM_FAV_EDIT_BUTTONS = 10;
struct gvm_fav_places_view {
    int32_t caller;
    int32_t param;
    int focus;
    uint16_t chosen;
    int32_t editor_caller;
    int32_t editor_param;
    int editor_focus;
    uint8_t editing;
};
gvm_fav_places_view gvm_hmi_fav_places_view();

// ---- the address-book import 680700 ----------------------------------------

void gvm_hmi_addr_import_draw(const gvm_screen* record);
int32_t gvm_hmi_addr_import_input(gvm_input_event* ev);
void gvm_hmi_addr_import_enter();
void gvm_hmi_addr_import_resume(int32_t from);
int gvm_hmi_addr_import_layout();
int32_t gvm_hmi_addr_import_action(int button);
// Imports the ticked candidates after the import cursor: 0 when it stopped
// without a next screen, else the next screen (99999910, 800002, 680500).
int32_t gvm_hmi_addr_import_step();
// The group id when a group has it, else -1.
int gvm_hmi_addr_group_exists(uint32_t id);
// Candidate i of the exchange file as a loaded entry reads (texts ended in
// their fields, icon and sound within their tables).
bool gvm_hmi_addr_import_record(int index, gvm_user_point* out);
// The four answers to a duplicate name, each with the book's index of it.
void gvm_hmi_addr_import_overwrite(uint16_t k);
void gvm_hmi_addr_import_skip(uint16_t k);
void gvm_hmi_addr_import_overwrite_all(uint16_t k);
void gvm_hmi_addr_import_stop(uint16_t k);
// Button 1 holds no rectangle; the list control from 5, a tick per visible
// row after it.
constexpr int GVM_ADDR_IMPORT_RUN = 0, GVM_ADDR_IMPORT_NONE = 1, GVM_ADDR_IMPORT_BACK = 2, GVM_ADDR_IMPORT_MAP = 3,
              GVM_ADDR_IMPORT_ALL = 4, GVM_ADDR_IMPORT_ROWS = 5;
struct gvm_addr_import_view {
    int32_t caller;
    int focus;
    int candidates;
    int left_out;
    int16_t cursor;
    int16_t duplicate;
    int16_t policy;
    uint8_t select_all;
    const uint8_t* ticks;
};
gvm_addr_import_view gvm_hmi_addr_import_view();

// ---- the destination history 770105 ---------------------------------------

void gvm_hmi_history_enter_from(int32_t caller, int32_t param);
void gvm_hmi_history_draw(const gvm_screen* record);
int32_t gvm_hmi_history_input(gvm_input_event* ev);
void gvm_hmi_history_enter();
void gvm_hmi_history_resume(int32_t from);
int gvm_hmi_history_layout();
int32_t gvm_hmi_history_action(int button);
// The confirmations' OK: entry i removed (saved), the whole history
// cleared (saved).
void gvm_hmi_history_delete_entry(int i);
void gvm_hmi_history_clear();
// The history into the shared search result list for the preview.
void gvm_hmi_history_to_result_list();
// Writes "NaviHisDest.txt" in the program folder: 0, or -1 when it could not
// be written (the previous file is kept).
int gvm_hmi_history_export();
// One line of the export file for an entry (GBK, CR LF ended).
std::string gvm_hmi_history_export_line(const gvm_history_entry& e);
inline constexpr char GVM_HISTORY_EXPORT_FILE[] = "NaviHisDest.txt";
// A name of the history: 18 characters and the terminator.
constexpr int GVM_HISTORY_NAME_UNITS = 19;
// The gap between a row's kind icon and its name.
constexpr int GVM_HISTORY_TEXT_GAP = 4;
// The rows from the layout's first row button; the export button at 20.
constexpr int GVM_HISTORY_MAP = 0, GVM_HISTORY_BACK = 1, GVM_HISTORY_PAGE_UP = 2, GVM_HISTORY_PAGE_DOWN = 3,
              GVM_HISTORY_DELETE = 4, GVM_HISTORY_CLEAR = 5, GVM_HISTORY_SHOW = 6, GVM_HISTORY_EXPORT = 20;
struct gvm_history_view {
    int32_t caller;
    int32_t param;
    int focus;
    int first;
    int selected_row;
    int selected;
    int count;
    int pages;
    int thumb_length;
    int buttons;
    int first_row;
    int rows;
};
gvm_history_view gvm_hmi_history_view();

// The text-entry list screens' pen hooks (the search room's list screens
// share them): the input panel sees the pen first.
int gvm_hmi_list_screen_pen_down(gvm_input_event* ev, const gvm_screen* record);
int gvm_hmi_list_screen_pen_up(gvm_input_event* ev, const gvm_screen* record);
int gvm_hmi_list_screen_pen_move(gvm_input_event* ev, const gvm_screen* record);

constexpr gvm_screen gvm_hmi_dest_list_record() {
    gvm_screen r = gvm_hmi_screen_record(GVM_SCREEN_DEST_LIST, gvm_hmi_dest_list_draw, gvm_hmi_dest_list_input,
                                         gvm_hmi_dest_list_enter, gvm_hmi_dest_list_enter_from,
                                         gvm_hmi_dest_list_resume, [] { gvm_hmi_dest_list_layout(); });
    r.pen_down_hook = gvm_hmi_list_screen_pen_down;
    r.pen_up_hook = gvm_hmi_list_screen_pen_up;
    r.pen_move_hook = gvm_hmi_list_screen_pen_move;
    return r;
}

inline constexpr gvm_screen GVM_PLACES_SCREEN_RECORDS[] = {
    gvm_hmi_screen_record(GVM_SCREEN_ADDR_LIST, gvm_hmi_addr_list_draw, gvm_hmi_addr_list_input,
                          gvm_hmi_addr_list_enter, gvm_hmi_addr_list_enter_from, gvm_hmi_addr_list_resume,
                          [] { gvm_hmi_addr_list_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_POINT_EDIT, gvm_hmi_point_edit_draw, gvm_hmi_point_edit_input,
                          gvm_hmi_point_edit_enter, gvm_hmi_point_edit_enter_from, gvm_hmi_point_edit_resume,
                          [] { gvm_hmi_point_edit_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_ADDR_SOUND, gvm_hmi_addr_sound_draw, gvm_hmi_addr_sound_input,
                          gvm_hmi_addr_sound_enter, gvm_hmi_addr_sound_enter_from, gvm_hmi_addr_sound_resume,
                          [] { gvm_hmi_addr_sound_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_ADDR_GROUPS, gvm_hmi_addr_groups_draw, gvm_hmi_addr_groups_input,
                          gvm_hmi_addr_groups_enter, gvm_hmi_addr_groups_enter_from, gvm_hmi_addr_groups_resume,
                          [] { gvm_hmi_addr_groups_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_GROUP_CHOICE, gvm_hmi_group_choice_draw, gvm_hmi_group_choice_input,
                          gvm_hmi_group_choice_enter, gvm_hmi_addr_group_choose_enter_from,
                          gvm_hmi_group_choice_resume, [] { gvm_hmi_group_choice_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_ADDR_POINT_MAP, gvm_hmi_addr_point_map_draw, gvm_hmi_addr_point_map_input,
                          gvm_hmi_addr_point_map_enter, gvm_hmi_addr_point_map_enter_from,
                          gvm_hmi_addr_point_map_resume, [] { gvm_hmi_addr_point_map_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_POINT_EDIT_MAP, gvm_hmi_point_edit_map_draw, gvm_hmi_point_edit_map_input,
                          gvm_hmi_point_edit_map_enter, gvm_hmi_point_edit_map_enter_from,
                          gvm_hmi_point_edit_map_resume, [] { gvm_hmi_point_edit_map_layout(); }),
    gvm_hmi_dest_list_record(),
    gvm_hmi_screen_record(GVM_SCREEN_FAV_PLACES, gvm_hmi_fav_places_draw, gvm_hmi_fav_places_input,
                          gvm_hmi_fav_places_enter, gvm_hmi_fav_places_enter_from, gvm_hmi_fav_places_resume,
                          [] { gvm_hmi_fav_places_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_FAV_PLACE_EDIT, gvm_hmi_fav_editor_draw, gvm_hmi_fav_editor_input,
                          gvm_hmi_fav_editor_enter, gvm_hmi_fav_place_editor_enter_from, gvm_hmi_fav_editor_resume,
                          [] { gvm_hmi_fav_editor_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_ADDR_IMPORT, gvm_hmi_addr_import_draw, gvm_hmi_addr_import_input,
                          gvm_hmi_addr_import_enter, gvm_hmi_addr_import_enter_from, gvm_hmi_addr_import_resume,
                          [] { gvm_hmi_addr_import_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_HISTORY, gvm_hmi_history_draw, gvm_hmi_history_input, gvm_hmi_history_enter,
                          gvm_hmi_history_enter_from, gvm_hmi_history_resume, [] { gvm_hmi_history_layout(); }),
};
