#pragma once
// The list-item preview 660300 (one item of a search or address-book list
// on the map under a callout, stepping through the list, acting on the
// point or handing it back to the screen that picked it) and the
// search-result preview 660400 (the nearby results one at a time under a
// rank and distance title).  Both follow the map preview pattern
// (map_preview.h).  The screen table carries 660300's handlers for 660600,
// 670100 and 670300 too, and 660400's for 660500, 660700, 660800 and 661200
// to 661500; each family answers with its first id.
#include <cstdint>

#include "engine/mapdb/search/poi_index.h"
#include "hmi/toolkit/screens/screens.h"

struct gvm_input_event;
struct gvm_map_preview_point;

// ---- the list-item preview 660300 -------------------------------------------

// Buttons (the common map buttons from 12, the view buttons from 21).
enum : int {
    GVM_LIST_PREVIEW_NEARBY = 0,
    GVM_LIST_PREVIEW_MAIN_MAP = 1,
    GVM_LIST_PREVIEW_PREVIOUS = 2,
    GVM_LIST_PREVIEW_NEXT = 3,
    GVM_LIST_PREVIEW_BACK = 4,
    GVM_LIST_PREVIEW_TOOL_BAR = 5,
    GVM_LIST_PREVIEW_NAVIGATE = 6,
    GVM_LIST_PREVIEW_START = 7,
    GVM_LIST_PREVIEW_SAVE = 8,
    GVM_LIST_PREVIEW_USE = 9,
    GVM_LIST_PREVIEW_VIA = 10,
    GVM_LIST_PREVIEW_AVOID = 11,
    GVM_LIST_PREVIEW_COMMON = 12,
    GVM_LIST_PREVIEW_VIEW = 21,
    GVM_LIST_PREVIEW_BUTTONS = 27,
};

// The parameter of an opener whose point has no name of its own (the
// search menu's pick on the map): every name comes from the map.
constexpr int32_t GVM_LIST_PREVIEW_NAMELESS = 6;

void gvm_hmi_list_item_map_enter_from(int32_t from, int32_t param);
void gvm_hmi_list_item_map_enter();
void gvm_hmi_list_item_map_resume(int32_t from);
void gvm_hmi_list_item_map_draw(const gvm_screen* record);
int32_t gvm_hmi_list_item_map_input(gvm_input_event* ev);
int gvm_hmi_list_item_map_layout();
int32_t gvm_hmi_list_item_map_action(int index);
// The current map preview point for item i of the opener's list (the
// address-book list's entry, else record i of the search result list, a
// station re-read from its point data) and the map cursor at it; 1.  An
// index outside the list leaves both as they are (0).
int gvm_hmi_build_map_preview_point(int i);
// The name the actions give the point shown: the item's own while the
// opener gave it one and the map was not panned since the screen was
// opened, else the map's name of the cursor; into out (20 units,
// terminated).
void gvm_hmi_list_preview_point_name(char16_t* out);

struct gvm_list_preview_view {
    int32_t caller;
    int32_t param;
    int focus;
    int16_t tool_bar_shown;
    int16_t item;
    uint8_t moved;
    uint8_t label;
    bool pick;  // the use-this-point variant
};
gvm_list_preview_view gvm_hmi_list_preview_view();

// ---- the search-result preview 660400 ---------------------------------------

// Buttons (the common map buttons from 0, the view buttons from 20).
enum : int {
    GVM_RESULT_PREVIEW_COMMON = 0,
    GVM_RESULT_PREVIEW_PREVIOUS = 9,
    GVM_RESULT_PREVIEW_NEXT = 10,
    GVM_RESULT_PREVIEW_TOOL_BAR = 11,
    GVM_RESULT_PREVIEW_ROUTE_OPTIONS = 12,
    GVM_RESULT_PREVIEW_MAIN_MAP = 13,
    GVM_RESULT_PREVIEW_BACK = 14,
    GVM_RESULT_PREVIEW_NAVIGATE = 15,
    GVM_RESULT_PREVIEW_START = 16,
    GVM_RESULT_PREVIEW_SAVE = 17,
    GVM_RESULT_PREVIEW_VIA = 18,
    GVM_RESULT_PREVIEW_AVOID = 19,
    GVM_RESULT_PREVIEW_VIEW = 20,
    GVM_RESULT_PREVIEW_BUTTONS = 26,
};

void gvm_hmi_result_map_enter_from(int32_t from, int32_t param);
void gvm_hmi_result_map_enter();
void gvm_hmi_result_map_resume(int32_t from);
void gvm_hmi_result_map_draw(const gvm_screen* record);
int32_t gvm_hmi_result_map_input(gvm_input_event* ev);
int gvm_hmi_result_map_layout();
int32_t gvm_hmi_result_map_action(int index);
// The title over the result: " 3/12 约999m", " 3/12 约12.3km" (the rank,
// the count and the distance in metres) into out (capacity units).
void gvm_hmi_result_title(int index, int count, int32_t metres, char16_t* out, int capacity);
// Whether the map cursor is still at the current result (both axes within
// 1500 map units).
bool gvm_hmi_result_cursor_at_result();

struct gvm_result_preview_view {
    int32_t caller;
    int32_t param;
    int focus;
    int16_t tool_bar_shown;
    int16_t index;
    int32_t reference_x;
    int32_t reference_y;
};
gvm_result_preview_view gvm_hmi_result_preview_view();

// ---- the records ---------------------------------------------------------------

inline constexpr int32_t GVM_LIST_PREVIEW_IDS[] = {660300, 660600, 670100, 670300};
inline constexpr int32_t GVM_RESULT_PREVIEW_IDS[] = {660400, 660500, 660700, 660800,
                                                     661200, 661300, 661400, 661500};

constexpr gvm_screen gvm_hmi_list_preview_record(int32_t id) {
    return gvm_hmi_screen_record(id, gvm_hmi_list_item_map_draw, gvm_hmi_list_item_map_input,
                                 gvm_hmi_list_item_map_enter, gvm_hmi_list_item_map_enter_from,
                                 gvm_hmi_list_item_map_resume, [] { gvm_hmi_list_item_map_layout(); });
}
constexpr gvm_screen gvm_hmi_result_preview_record(int32_t id) {
    return gvm_hmi_screen_record(id, gvm_hmi_result_map_draw, gvm_hmi_result_map_input, gvm_hmi_result_map_enter,
                                 gvm_hmi_result_map_enter_from, gvm_hmi_result_map_resume,
                                 [] { gvm_hmi_result_map_layout(); });
}
inline constexpr gvm_screen GVM_PREVIEW_SCREEN_RECORDS[] = {
    gvm_hmi_list_preview_record(660300),   gvm_hmi_list_preview_record(660600),
    gvm_hmi_list_preview_record(670100),   gvm_hmi_list_preview_record(670300),
    gvm_hmi_result_preview_record(660400), gvm_hmi_result_preview_record(660500),
    gvm_hmi_result_preview_record(660700), gvm_hmi_result_preview_record(660800),
    gvm_hmi_result_preview_record(661200), gvm_hmi_result_preview_record(661300),
    gvm_hmi_result_preview_record(661400), gvm_hmi_result_preview_record(661500),
};
