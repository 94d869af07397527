#pragma once
// What lies around a point: the nearby searches that fill the nearby result
// array and the nearby kind list, the nearby result list 776655, the nearby
// search 770642 with its ten categories and the search range 770707.
#include <cstdint>

#include "engine/base/records/types.h"
#include "engine/mapdb/search/poi_index.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/screens/screens.h"

struct gvm_input_event;
struct gvm_list;

constexpr int32_t GVM_SCREEN_NEARBY_SEARCH = 770642;
constexpr int32_t GVM_SCREEN_SEARCH_RANGE = 770707;

// Kinds the nearby searches treat apart.
enum : uint32_t {
    GVM_KIND_FAST_FOOD = 1105,
    GVM_KIND_SHOPPING = 1401,
    GVM_KIND_VEHICLE_SERVICE = 1920,
    GVM_KIND_BRAND_SERVICES = 1923,
    GVM_KIND_TOILET_SERVICE = 1912,
    GVM_KIND_TOILET = 2407,
};

// ---- the searches ------------------------------------------------------------

// The radius of the settings' nearby search range: 500, 1099, 2099, 5099,
// 10099, 20099 m for ranges 0 to 5, 2000 m for any other value.
int32_t gvm_hmi_nearby_radius();
// The keyword units a prepared keyword holds.
constexpr int GVM_NEARBY_KEYWORD_UNITS = 128;
// The text upper-cased (a-z) into out (GVM_NEARBY_KEYWORD_UNITS units):
// 1 when it went out as GBK bytes (every character ASCII), 0 as UTF-16.
int gvm_hmi_prepare_search_keyword(const char16_t* text, char16_t* out);
// The engine's name-match mode of a prepared keyword.
constexpr int32_t gvm_hmi_keyword_match_mode(int gbk) { return gbk ? 1 : 2; }
// The centre the searches use: the car while the map follows it, else the
// stored nearby search centre.
gvm_point gvm_hmi_nearby_centre();
// The search of the result list for the current kind (or the toilets),
// with the typed filter text.
void gvm_hmi_nearby_poi_search(const char16_t* text);
void gvm_hmi_nearby_toilet_search(const char16_t* text);
void gvm_hmi_nearby_station_search(int32_t x, int32_t y, const char16_t* filter);
// The point-data package of the city at a point opened: its index, or -1.
int32_t gvm_hmi_open_city_ptdata(int32_t x, int32_t y);
// 1 when a station of kind 1919 or 1905 lies within the radius of the point.
int gvm_hmi_stations_near(int32_t x, int32_t y, uint32_t kind);
// The kinds near the stored centre into the nearby kind list, handed to the
// result list (its field text set to the empty kind filter).
void gvm_hmi_build_nearby_kind_list();
int32_t gvm_hmi_kind_list_insert_position(uint32_t code);
// What joins the kinds the front-end found (n entries of the list): the
// stations near, brand POIs near, the featured kind of the configuration
// (its configured name, else its map name).  Keeps the accepted kinds,
// inserts the bus, metro and toilet entries by code and puts the brand and
// featured entries first: the new count.
struct gvm_nearby_kind_extras {
    bool bus_near = false;
    bool metro_near = false;
    bool brands_near = false;
    bool featured_on = false;
    uint32_t featured_code = 0;
    const char16_t* featured_name = nullptr;
    const char16_t* featured_map_name = nullptr;
};
int32_t gvm_hmi_arrange_nearby_kinds(int32_t n, const gvm_nearby_kind_extras& extras);
// Heap sort by distance, ascending.
void gvm_hmi_sort_results_by_distance(gvm_srch_result* records, int32_t n);

// The 200 records the searches fill; the shared result record
// (gvm_hmi_nearby_results) is pointed at them again.
gvm_srch_result* gvm_hmi_nearby_result_array();
// The number of entries of the nearby kind list as the searches built it.
int32_t& gvm_hmi_nearby_kind_count();
// The kind the result list searches and its kind level (1 while the kinds
// are listed).
uint32_t& gvm_hmi_nearby_current_kind();
uint32_t& gvm_hmi_nearby_kind_level();
// The typed filter texts: the POI level's and the kind level's (19
// characters and a terminator).
constexpr int GVM_NEARBY_FILTER_UNITS = 20;
char16_t* gvm_hmi_nearby_poi_filter();
char16_t* gvm_hmi_nearby_kind_filter();
// Fixed tables of the searches.
constexpr int GVM_NEARBY_ACCEPTED_KINDS = 42;
extern const uint32_t GVM_NEARBY_ACCEPTED[GVM_NEARBY_ACCEPTED_KINDS];
struct gvm_toilet_limit {
    uint32_t kind;
    int32_t limit;
};
extern const gvm_toilet_limit GVM_TOILET_LIMITS[5];
extern const char16_t* const GVM_FAST_FOOD_CHAINS[7];
// 1 when the name begins with one of the seven chain names.
int gvm_hmi_is_chain_restaurant(const char16_t* name, int units);
// Forgets every kind list, filter and result (a program start).
void gvm_hmi_reset_nearby_searches();

// ---- the nearby result list 776655 ---------------------------------------------

// The row text of result i: "name(约1.9km)_district", cut to capacity units.
const char16_t* gvm_hmi_nearby_row_text(int32_t i, char16_t* buffer, int32_t capacity);
// The distance text "(约999m)" / "(约1.9km)" of a distance in metres.
void gvm_hmi_nearby_distance_text(int32_t metres, char16_t* out, int32_t capacity);
// The list control is given a count; the field text set (as the screen
// sets it, running its text-changed step).
void gvm_hmi_nearby_list_set_count(int32_t n);
void gvm_hmi_nearby_list_set_field_text(const char16_t* text);
void gvm_hmi_nearby_results_enter();
void gvm_hmi_nearby_results_resume(int32_t from);
void gvm_hmi_nearby_results_draw(const gvm_screen* record);
int32_t gvm_hmi_nearby_results_input(gvm_input_event* ev);
int gvm_hmi_nearby_results_layout();
int32_t gvm_hmi_nearby_results_action(int index);
gvm_list* gvm_hmi_nearby_results_list();
// What the tests read of the screen.
struct gvm_nearby_list_view {
    int32_t caller;
    int32_t param;
    int16_t focus;
    int16_t marked;
    uint32_t kind_level;
    uint32_t current_kind;
    int32_t chosen_item;
    int32_t chosen_kind_row;
    int32_t rows;           // the list's item count
    int32_t first_visible;  // the first row shown
};
gvm_nearby_list_view gvm_hmi_nearby_list_view();
void gvm_hmi_reset_nearby_results();

// The shell's hardware-key shortcut (keys 61 and 62): the list of one kind
// opened from the main map or the track map; -1 when refused (the
// perspective view, no map screen, a preview).
int gvm_hmi_open_nearby_shortcut(int32_t code, gvm_input_event* ev);

// ---- the nearby search 770642 and the search range 770707 ------------------

constexpr int GVM_NEARBY_SEARCH_BUTTONS = 15;
constexpr int GVM_SEARCH_RANGE_BUTTONS = 14;
void gvm_hmi_nearby_search_enter();
void gvm_hmi_nearby_search_resume(int32_t from);
void gvm_hmi_nearby_search_draw(const gvm_screen* record);
int32_t gvm_hmi_nearby_search_input(gvm_input_event* ev);
int gvm_hmi_nearby_search_layout();
int32_t gvm_hmi_nearby_search_action(int index);
struct gvm_nearby_search_view {
    int32_t caller;
    int32_t param;
    int focus;
    int page;
};
gvm_nearby_search_view gvm_hmi_nearby_search_view();
// The range text of button 2 ("搜索范围:2km", "未知范围").
void gvm_hmi_nearby_range_text(int range, char16_t* out, int32_t capacity);

void gvm_hmi_search_range_enter_from(int32_t caller, int32_t param);
void gvm_hmi_search_range_enter();
void gvm_hmi_search_range_resume(int32_t from);
void gvm_hmi_search_range_draw(const gvm_screen* record);
int32_t gvm_hmi_search_range_input(gvm_input_event* ev);
int gvm_hmi_search_range_layout();
int32_t gvm_hmi_search_range_action(int index);
struct gvm_search_range_view {
    int32_t caller;
    int32_t param;
    int focus;
    int choice;
};
gvm_search_range_view gvm_hmi_search_range_view();
void gvm_hmi_reset_nearby_screens();

constexpr gvm_screen gvm_hmi_nearby_results_record() {
    gvm_screen r = gvm_hmi_screen_record(GVM_SCREEN_NEARBY_RESULTS, gvm_hmi_nearby_results_draw,
                                         gvm_hmi_nearby_results_input, gvm_hmi_nearby_results_enter,
                                         gvm_hmi_nearby_results_enter_from, gvm_hmi_nearby_results_resume,
                                         [] { gvm_hmi_nearby_results_layout(); });
    r.pen_down_hook = gvm_hmi_list_screen_pen_down;
    r.pen_up_hook = gvm_hmi_list_screen_pen_up;
    r.pen_move_hook = gvm_hmi_list_screen_pen_move;
    return r;
}
// The records of the nearby screens, in place of placeholders.
inline constexpr gvm_screen GVM_NEARBY_SCREEN_RECORDS[] = {
    gvm_hmi_nearby_results_record(),
    gvm_hmi_screen_record(GVM_SCREEN_NEARBY_SEARCH, gvm_hmi_nearby_search_draw, gvm_hmi_nearby_search_input,
                          gvm_hmi_nearby_search_enter, gvm_hmi_nearby_search_enter_from,
                          gvm_hmi_nearby_search_resume, [] { gvm_hmi_nearby_search_layout(); }),
    gvm_hmi_screen_record(GVM_SCREEN_SEARCH_RANGE, gvm_hmi_search_range_draw, gvm_hmi_search_range_input,
                          gvm_hmi_search_range_enter, gvm_hmi_search_range_enter_from,
                          gvm_hmi_search_range_resume, [] { gvm_hmi_search_range_layout(); }),
};
