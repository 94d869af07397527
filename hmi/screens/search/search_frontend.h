#pragma once
// The search front-end: what the search screens call between them and the
// engine's search functions.  It opens and closes the engine's search data
// by a mask, runs the POI name search of the search city into the shared
// search result list, lists districts and categories by name, appends
// district names to result rows, keeps the brand table, builds the list of
// POI kinds near a point and finds the bus and metro stations of the
// search city in its point-data packages.
#include <cstdint>

#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/search/poi_index.h"

// The search result list that every search screen fills for the previews
// (the shell's preview results buffer, 200 records of 96 bytes), and the
// item locators beside it: for a station (id 3) the point-data package and
// the point in it.
constexpr int32_t GVM_SEARCH_RESULTS = 200;
constexpr uint32_t GVM_STATION_RESULT_ID = 3;
struct gvm_item_locator {
    int32_t package;
    int32_t point;
};
gvm_srch_result* gvm_hmi_search_results();
gvm_item_locator* gvm_hmi_item_locators();

// Masks of the search data: the POI name index, the crossing index (one of
// the two at a time) and the point-data set.
enum : int {
    GVM_SEARCH_DATA_POI = 1,
    GVM_SEARCH_DATA_CROSSINGS = 2,
    GVM_SEARCH_DATA_POINTS = 4,
};
// 1, or 0 with everything of the mask closed again.
int gvm_hmi_open_search_data(int mask, uint32_t district);
void gvm_hmi_close_search_data(int mask);
int gvm_hmi_reopen_search_data(int mask, uint32_t district);
// A program start: nothing open, the next search opens its index afresh.
void gvm_hmi_reset_search_frontend();
int gvm_hmi_open_poi_search(uint32_t district);
void gvm_hmi_close_poi_search();
// The query the open index reads (its district, hit limit and flags).
const gvm_srch_query& gvm_hmi_search_query();

// Category codes the front-end knows.
enum : uint32_t {
    GVM_KIND_BRANDS = 1925,
    GVM_KIND_TRAFFIC = 20009,
    GVM_KIND_LIFE_SERVICES = 20014,
    GVM_KIND_HIDDEN = 2407,
    GVM_KIND_FUEL = 1201,
    GVM_KIND_GAS = 1210,
    GVM_KIND_METRO = 1905,
    GVM_KIND_BUS = 1919,
};

// The POI name search into the search result list: the number of records
// kept (kind 2407 left out), or the engine's negative answer.  The first
// district code picks the index; a province searches without area filter.
int32_t gvm_hmi_search_poi_by_name(const char16_t* keyword, int32_t district_count, const uint32_t* districts,
                                   int32_t kind_count, const uint32_t* kinds);
int32_t gvm_hmi_search_poi_in_district(uint32_t district, int32_t kind_count, const uint32_t* kinds,
                                       const char16_t* keyword, int32_t* count);
// Record i of the search result list into out (0; 1 for i outside it).
int gvm_hmi_get_search_result(int32_t i, gvm_srch_result* out);

// Districts below parent (a code, -1 the provinces with data, -2 all by
// name); *count: capacity in, number out (0 on an engine error).
int32_t gvm_hmi_search_districts(int32_t parent, const char16_t* keyword, int32_t* count, gvm_district_info* out);
// Child categories of parent: 0, or -1 when the list is empty.
int32_t gvm_hmi_list_child_categories(uint32_t parent, const char16_t* keyword, int32_t* count, gvm_district_info* out);
// The same with the brand category first under 20009.
int32_t gvm_hmi_list_categories(uint32_t parent, const char16_t* keyword, int32_t* count, gvm_district_info* out);

// The nearby kind list: a UTF-16 name of 20 units and the kind code.
struct gvm_nearby_kind {
    char16_t name[20];
    uint32_t code;
};
constexpr int32_t GVM_NEARBY_KINDS = 200;

// Binary search by code over n records sorted by code: the nearby kinds
// when given, else the district infos.  The index, or -1.
int32_t gvm_hmi_find_record_by_code(int32_t n, const gvm_district_info* infos, const gvm_nearby_kind* kinds,
                                    uint32_t code);

int gvm_hmi_wcs_is_ascii(const char16_t* text);
int gvm_hmi_wcs_contains_from(const char16_t* needle, const char16_t* text, int32_t text_length, int32_t start);
// Appends "_" and the district's name (nothing for -1 or an unknown code)
// to text, never past `capacity` units with the terminator; returns text.
char16_t* gvm_hmi_append_district_name(uint32_t district, char16_t* text, int32_t capacity);
char16_t* gvm_hmi_append_district_at_point(int32_t x, int32_t y, char16_t* text, int32_t capacity);
int gvm_hmi_is_province_city_code(uint32_t code);

// The brand table: 100 brand kinds in the order brand lists show them.
struct gvm_brand_entry {
    uint32_t code;
    uint32_t group;  // the grouped code, 0 none
    uint32_t kind;   // 3 a brand, 4 a group entry
};
constexpr int32_t GVM_BRANDS = 100;
void gvm_hmi_init_brand_table();
const gvm_brand_entry* gvm_hmi_brand_table();
int gvm_hmi_is_brand_code(int32_t code);
uint32_t gvm_hmi_brand_group_code(uint32_t code);
// array[start + k] := brand code k: 100, or 0 for a null array.
int32_t gvm_hmi_copy_brand_codes(uint32_t* array, int32_t start);
// Removes the first 80-byte record with `code` of `*count` records, moving
// the rest up and lowering the count: 1 when one was removed.
int gvm_hmi_remove_category_by_code(uint8_t* records, int32_t* count, uint32_t code);

// The kinds present within radius metres of a point (the featured kind of
// the configuration first): the number of entries, at most 200.
int32_t gvm_hmi_fill_nearby_kind_list(int32_t x, int32_t y, int32_t radius);
// Entry i of the list, or null when i is not below `count` (the count the
// caller stored).
const gvm_nearby_kind* gvm_hmi_nearby_kind_entry(int32_t i, int32_t count);
// The list itself, which the nearby searches edit after filling it.
gvm_nearby_kind* gvm_hmi_nearby_kinds();

// Stations of the point-data packages.
constexpr int32_t GVM_STATION_CITIES = 100;
// Fills a result record's position and 64-byte name from point `point` of
// package `package`; 0, or -1 when the package or point cannot be read
// (the record is left as it was).
int gvm_hmi_read_point_item(gvm_srch_result* record, int32_t point, int32_t package);
int32_t gvm_hmi_find_ptdata_package(uint32_t id);
// The cities whose packages hold the stations of the search city.
int32_t gvm_hmi_station_city_list();
const gvm_district_info* gvm_hmi_station_cities();
int gvm_hmi_stations_available();
// Appends the stations of kind 1905 or 1919 whose names pass the filter:
// the new count (at most 200).
int32_t gvm_hmi_add_station_results(uint32_t kind, const char16_t* text, int32_t count);
int32_t gvm_hmi_collect_stations(uint32_t kind, const char16_t* text, int32_t count, uint32_t city);
// The row of result i as the result lists show it: its name, "_" and the
// district at its position (a station's position is read back from its
// package first); cut to `capacity` units with the terminator.
const char16_t* gvm_hmi_search_row_text(int32_t i, char16_t* buffer, int32_t capacity);
int gvm_hmi_is_bus_station_name(const char16_t* name);
int gvm_hmi_is_metro_station_name(const char16_t* name);
