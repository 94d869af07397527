#pragma once
// The search menu 770604 and the searches it opens: the city choice
// 770121, the district list 800006, the road and crossing search 770018,
// the general name search 770017, the category search 770300 and the
// venue page 770407; their screen records and what the other screens and
// the tests read of them.
#include <cstdint>

#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/screens/screens.h"

struct gvm_input_event;

constexpr int32_t GVM_SCREEN_DISTRICT_LIST = 800006;
constexpr int32_t GVM_SCREEN_ROAD_SEARCH = 770018;
constexpr int32_t GVM_SCREEN_TEXT_SEARCH = 770017;
constexpr int32_t GVM_SCREEN_CATEGORY_SEARCH = 770300;
constexpr int32_t GVM_SCREEN_VENUE_PAGE = 770407;
constexpr int32_t GVM_SCREEN_ADDRESS_DESTINATIONS = 770104;
constexpr int32_t GVM_SCREEN_VENUE_LIST = 881107;
constexpr int32_t GVM_SCREEN_STATION_SEARCH = 660003;
constexpr int32_t GVM_SCREEN_FREQUENT_PLACES = 99999904;
// The district the venue page's categories are searched in, and its kinds.
constexpr uint32_t GVM_VENUE_DISTRICT = 30000;
constexpr uint32_t GVM_VENUE_FIRST_KIND = 2501;
// Levels of the city choice's stack.
constexpr int GVM_DISTRICT_STACK = 3;

// ---- the city choice 770121 ---------------------------------------------------
void gvm_hmi_city_choice_enter();
void gvm_hmi_city_choice_resume(int32_t from);
void gvm_hmi_city_choice_draw(const gvm_screen* record);
int32_t gvm_hmi_city_choice_input(gvm_input_event* ev);
int gvm_hmi_city_choice_layout();
struct gvm_city_choice_view {
    int16_t level;
    int16_t marked;
    int32_t count;
    int32_t caller;
    int16_t focus;
    uint32_t stack[GVM_DISTRICT_STACK];
};
gvm_city_choice_view gvm_hmi_city_choice_view();
// Row `item` chosen, and button `index` run, as a press of it: the next
// screen id.
int32_t gvm_hmi_city_choice_choose(int32_t item);
int32_t gvm_hmi_city_choice_action(int index);
void gvm_hmi_reset_city_choice();

// ---- the district list 800006 ---------------------------------------------------
void gvm_hmi_district_list_enter_from(int32_t caller, int32_t param);
void gvm_hmi_district_list_enter();
void gvm_hmi_district_list_resume(int32_t from);
void gvm_hmi_district_list_draw(const gvm_screen* record);
int32_t gvm_hmi_district_list_input(gvm_input_event* ev);
int gvm_hmi_district_list_layout();
void gvm_hmi_reset_district_list();
int32_t gvm_hmi_district_list_choose(int32_t item);
int32_t gvm_hmi_district_list_action(int index);

// ---- the road and crossing search 770018 -------------------------------------
void gvm_hmi_road_search_enter_from(int32_t caller, int32_t param);
void gvm_hmi_road_search_enter();
void gvm_hmi_road_search_resume(int32_t from);
void gvm_hmi_road_search_draw(const gvm_screen* record);
int32_t gvm_hmi_road_search_input(gvm_input_event* ev);
int gvm_hmi_road_search_layout();
// The road name search of the search city: the engine's hit count.
int32_t gvm_hmi_search_roads(const char16_t* text);
// The screen that opened the road search and its parameter: {caller, param}.
void gvm_hmi_get_road_search_return(int32_t* record);
void gvm_hmi_reset_road_search();

// ---- the general name search 770017 ------------------------------------------
void gvm_hmi_text_search_enter_from(int32_t caller, int32_t param);
void gvm_hmi_text_search_enter();
void gvm_hmi_text_search_resume(int32_t from);
void gvm_hmi_text_search_draw(const gvm_screen* record);
int32_t gvm_hmi_text_search_input(gvm_input_event* ev);
int gvm_hmi_text_search_layout();
void gvm_hmi_reset_text_search();

// ---- the category search 770300 and the venue page 770407 ----------------------
void gvm_hmi_category_search_enter_from(int32_t caller, int32_t param);
void gvm_hmi_category_search_enter();
void gvm_hmi_category_search_resume(int32_t from);
void gvm_hmi_category_search_draw(const gvm_screen* record);
int32_t gvm_hmi_category_search_input(gvm_input_event* ev);
int gvm_hmi_category_search_layout();
void gvm_hmi_get_category_search_return(int32_t* record);
// The category code of a category row (0 for a POI row), and a row chosen
// as a press of it: the next screen id.
uint32_t gvm_hmi_category_search_row_code(int32_t item);
int32_t gvm_hmi_category_search_choose(int32_t item);
void gvm_hmi_reset_category_search();
void gvm_hmi_venue_page_enter_from(int32_t caller, int32_t param);
void gvm_hmi_venue_page_enter();
void gvm_hmi_venue_page_resume(int32_t from);
void gvm_hmi_venue_page_draw(const gvm_screen* record);
int32_t gvm_hmi_venue_page_input(gvm_input_event* ev);
int gvm_hmi_venue_page_layout();

// The list controls of the text-entry list screens.
struct gvm_list;
gvm_list* gvm_hmi_city_choice_list();
gvm_list* gvm_hmi_district_list_list();
gvm_list* gvm_hmi_road_search_list();
gvm_list* gvm_hmi_text_search_list();
gvm_list* gvm_hmi_category_search_list();

// What the tests read of a list screen: its level, rows and marks.
struct gvm_search_list_view {
    int32_t level;
    int32_t count;
    int32_t category_rows;
    int16_t marked;
    int16_t focus;
    int32_t caller;
    int32_t param;
    int32_t first_visible;
};
gvm_search_list_view gvm_hmi_road_search_view();
gvm_search_list_view gvm_hmi_text_search_view();
gvm_search_list_view gvm_hmi_category_search_view();
gvm_search_list_view gvm_hmi_district_list_view();

// ---- the search menu 770604 ---------------------------------------------------
void gvm_hmi_search_menu_enter();
void gvm_hmi_search_menu_resume(int32_t from);
void gvm_hmi_search_menu_draw(const gvm_screen* record);
int32_t gvm_hmi_search_menu_input(gvm_input_event* ev);
int gvm_hmi_search_menu_layout();
// 1 when POIs of kind 2501 exist in district 30000: asked once a run.
int gvm_hmi_venue_data_present();
// The page shown (0 or 1).
int gvm_hmi_search_menu_page();
// Button `index`'s action as a press of it: the next screen id.
int32_t gvm_hmi_search_menu_action(int index);
int32_t gvm_hmi_venue_page_action(int index);
void gvm_hmi_reset_search_menu();
// A program start: every screen of this family as after loading.
void gvm_hmi_reset_search_menu_screens();

// ---- what the menu opens of other rooms (seams until they are built) ------------
void gvm_hmi_history_enter_from(int32_t caller, int32_t param);
void gvm_hmi_dest_list_enter_from(int32_t caller, int32_t param);
void gvm_hmi_venue_list_enter_from(int32_t caller, int32_t param);
void gvm_hmi_station_search_enter_from(int32_t caller, int32_t param);
// The frequent place editor's editing flag: 1 while a place is being chosen.
uint8_t& gvm_hmi_fav_place_editing();

// ---- the screen records ---------------------------------------------------------
namespace gvm_search_menu_records {
constexpr gvm_screen list_record(int32_t id, gvm_screen_draw_fn draw, gvm_screen_input_fn input, void (*enter)(),
                                 void (*enter_from)(int32_t, int32_t), void (*resume)(int32_t), void (*layout)()) {
    gvm_screen r = gvm_hmi_screen_record(id, draw, input, enter, enter_from, resume, layout);
    r.pen_down_hook = gvm_hmi_list_screen_pen_down;
    r.pen_up_hook = gvm_hmi_list_screen_pen_up;
    r.pen_move_hook = gvm_hmi_list_screen_pen_move;
    return r;
}
}  // namespace gvm_search_menu_records

inline constexpr gvm_screen GVM_SEARCH_MENU_SCREEN_RECORDS[] = {
    gvm_search_menu_records::list_record(GVM_SCREEN_CITY_CHOICE, gvm_hmi_city_choice_draw, gvm_hmi_city_choice_input,
                                         gvm_hmi_city_choice_enter, gvm_hmi_city_choice_enter_from,
                                         gvm_hmi_city_choice_resume, [] { gvm_hmi_city_choice_layout(); }),
    gvm_search_menu_records::list_record(GVM_SCREEN_DISTRICT_LIST, gvm_hmi_district_list_draw,
                                         gvm_hmi_district_list_input, gvm_hmi_district_list_enter,
                                         gvm_hmi_district_list_enter_from, gvm_hmi_district_list_resume,
                                         [] { gvm_hmi_district_list_layout(); }),
    gvm_search_menu_records::list_record(GVM_SCREEN_ROAD_SEARCH, gvm_hmi_road_search_draw, gvm_hmi_road_search_input,
                                         gvm_hmi_road_search_enter, gvm_hmi_road_search_enter_from,
                                         gvm_hmi_road_search_resume, [] { gvm_hmi_road_search_layout(); }),
    gvm_search_menu_records::list_record(GVM_SCREEN_TEXT_SEARCH, gvm_hmi_text_search_draw, gvm_hmi_text_search_input,
                                         gvm_hmi_text_search_enter, gvm_hmi_text_search_enter_from,
                                         gvm_hmi_text_search_resume, [] { gvm_hmi_text_search_layout(); }),
    gvm_search_menu_records::list_record(GVM_SCREEN_CATEGORY_SEARCH, gvm_hmi_category_search_draw,
                                         gvm_hmi_category_search_input, gvm_hmi_category_search_enter,
                                         gvm_hmi_category_search_enter_from, gvm_hmi_category_search_resume,
                                         [] { gvm_hmi_category_search_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_VENUE_PAGE, gvm_hmi_venue_page_draw, gvm_hmi_venue_page_input,
                          gvm_hmi_venue_page_enter, gvm_hmi_venue_page_enter_from, gvm_hmi_venue_page_resume,
                          [] { gvm_hmi_venue_page_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_SEARCH_MENU, gvm_hmi_search_menu_draw, gvm_hmi_search_menu_input,
                          gvm_hmi_search_menu_enter, gvm_hmi_search_menu_enter_from, gvm_hmi_search_menu_resume,
                          [] { gvm_hmi_search_menu_layout(); }),
};
