#pragma once
// Services of the search screens that the shell calls.
#include <cstdint>

#include "engine/base/records/app_records.h"
#include "engine/base/records/types.h"
#include "hmi/screens/search/search_frontend.h"
// The trip planning 770400 and the saved trips 770401 that the search
// opens and fills (their working copy, the route mode, the name input's
// trip operations).
#include "hmi/screens/trips/trip_screens.h"
#include "hmi/toolkit/screens/screens.h"

struct gvm_input_event;

constexpr int32_t GVM_SCREEN_CITY_CHOICE = 770121;
constexpr int32_t GVM_SCREEN_SEARCH_MENU = 770604;
constexpr int32_t GVM_SCREEN_ADDRESS_BOOK = 770500;
constexpr int32_t GVM_SCREEN_FREQUENT_PLACE_EDIT = 99999903;

// What the nearby result list searches when it opens: around the centre,
// the category's kind, or the kinds near the centre (kind-list mode), or
// the toilets and what stands in for them (toilet mode).
struct gvm_nearby_request {
    gvm_point centre;
    int32_t category;
    uint8_t kind_list;
    uint8_t toilet;
};
gvm_nearby_request& gvm_hmi_nearby_request();

void gvm_hmi_nearby_results_enter_from(int32_t from, int32_t param);
// ---- the name search 770016 -------------------------------------------------

// Enter from a caller: with the fresh flag set and the search city
// following the car, the car's city becomes the search city first.
void gvm_hmi_name_search_enter_from(int32_t caller, int32_t param);
void gvm_hmi_name_search_enter();
void gvm_hmi_name_search_resume(int32_t from);
void gvm_hmi_name_search_draw(const gvm_screen* record);
int32_t gvm_hmi_name_search_input(gvm_input_event* ev);
int gvm_hmi_name_search_layout();
// The action of button `index` (the four buttons, then the list's): the
// next screen id.
int32_t gvm_hmi_name_search_action(int index);
struct gvm_list* gvm_hmi_name_search_list();
// The screen that started the search and its parameter: {caller, param}.
void gvm_hmi_get_name_search_return(int32_t* record);
// The city choice's return-focus flag (the next enter-from focuses the city
// button) and the fresh flag it clears so that the keyboard state stays and
// the car's city does not replace its choice.
uint16_t& gvm_hmi_name_search_return_focus();
int16_t& gvm_hmi_name_search_fresh();
// The keyboard area is this much wider than the layout's edit box.
constexpr int GVM_NAME_SEARCH_KEYBOARD_EXTRA = 30;
// What the tests read of the screen, and a fresh start.
struct gvm_name_search_view {
    char16_t query[20];
    int16_t focus;
    int16_t marked;
    int32_t count;
    int32_t caller;
    int32_t param;
    int16_t hint;
    int32_t first_visible;
    int32_t rows;
};
gvm_name_search_view gvm_hmi_name_search_view();
void gvm_hmi_reset_name_search();

// The pen hooks of the text-entry list screens: the event's point to the
// input panel; 1 when the panel took it (the dispatcher ends the event).
int gvm_hmi_list_screen_pen_down(gvm_input_event* ev, const gvm_screen* record);
int gvm_hmi_list_screen_pen_up(gvm_input_event* ev, const gvm_screen* record);
int gvm_hmi_list_screen_pen_move(gvm_input_event* ev, const gvm_screen* record);

// The city choice 770121 and the search menu 770604.
void gvm_hmi_city_choice_enter_from(int32_t caller, int32_t param);
void gvm_hmi_search_menu_enter_from(int32_t caller, int32_t param);

constexpr gvm_screen gvm_hmi_name_search_record() {
    gvm_screen r = gvm_hmi_screen_record(GVM_SCREEN_NAME_SEARCH, gvm_hmi_name_search_draw, gvm_hmi_name_search_input,
                                         gvm_hmi_name_search_enter, gvm_hmi_name_search_enter_from,
                                         gvm_hmi_name_search_resume, [] { gvm_hmi_name_search_layout(); });
    r.pen_down_hook = gvm_hmi_list_screen_pen_down;
    r.pen_up_hook = gvm_hmi_list_screen_pen_up;
    r.pen_move_hook = gvm_hmi_list_screen_pen_move;
    return r;
}
// The records of the search screens built, in place of placeholders.
inline constexpr gvm_screen GVM_SEARCH_SCREEN_RECORDS[] = {gvm_hmi_name_search_record()};
// The name search's key buffer: up to 20 characters that the dictionary
// associations read.
constexpr int GVM_NAME_SEARCH_KEYS = 20;
char16_t* gvm_hmi_name_search_keys();

// The remembered categories of the POI category browse screens 881108 and
// 881107 and of the bus and metro station search 660003 and 660002 (10000:
// none), which the factory reset puts back.
uint32_t& gvm_hmi_category_browse_memory();
uint32_t& gvm_hmi_station_search_memory();
// The frequent place editor 99999903 edits a copy of the four frequent
// places (home, office, place 3, place 4; 88 bytes each as the address
// parameter file keeps them); the previews write a picked point here.
struct gvm_frequent_place {
    int32_t x;
    int32_t y;
    char16_t name[20];   // empty: the place is not set
    char16_t label[20];  // "家", "单位", ...
};
static_assert(sizeof(gvm_frequent_place) == 88);
constexpr int GVM_FREQUENT_PLACES = 4;
gvm_frequent_place* gvm_hmi_fav_editor_copy();
// The nearby result list's results (200 records), their count and the
// result chosen in the list (-1 none): what the result preview 660400
// steps through.
constexpr int32_t GVM_NEARBY_RESULTS = 200;
struct gvm_nearby_results {
    gvm_srch_result* records;
    int32_t count;
    int16_t selected;
};
gvm_nearby_results& gvm_hmi_nearby_results();
// The main map's tool bar: the nearby search 770642, and the flag of a
// search started to pick a point (cleared before the name search opens).
void gvm_hmi_nearby_search_enter_from(int32_t caller, int32_t param);
// The POI list at a map point 800000 and the POI detail 800009, opened from
// the POI balloon at the map cursor.
void gvm_hmi_point_poi_list_enter_from(int32_t caller, int32_t param);
void gvm_hmi_poi_detail_enter_from(int32_t caller, int32_t param);
uint16_t& gvm_hmi_pick_search_flag();

// What the map previews open or call of the address-book, POI and frequent
// place screens: the point edit 680003 on the user point record being
// edited (gvm_hmi_edited_user_point), the POI list at a map point 800000
// and the POI detail 800009 of the POIs at the map cursor, the frequent
// places 99999904 with their choose mode (0: the places themselves), and
// the route from the car to the frequent place the user chose.
void gvm_hmi_point_edit_enter_from(int32_t caller, int32_t param);
void gvm_hmi_point_poi_list_enter_from(int32_t caller, int32_t param);
void gvm_hmi_poi_detail_enter_from(int32_t caller, int32_t param);
void gvm_hmi_fav_places_enter_from(int32_t caller, int32_t param);
uint16_t& gvm_hmi_fav_places_choose_mode();
void gvm_hmi_fav_place_set_route();
