#pragma once
// Services of the search screens that the shell calls.
#include <cstdint>

#include "engine/base/records/types.h"
#include "hmi/screens/search/search_frontend.h"

// What the nearby result list searches around when it opens.
struct gvm_nearby_request {
    gvm_point centre;
    int32_t category;
    int32_t list_top;
    int32_t list_focus;
};
gvm_nearby_request& gvm_hmi_nearby_request();

void gvm_hmi_nearby_results_enter_from(int32_t from, int32_t param);
// Enter the name search 770016 from a caller.
void gvm_hmi_name_search_enter_from(int32_t caller, int32_t param);
// Enter the address-group choice 680600 and the saved trips 770401 from a
// caller; the screen the point detail 680003 was entered from.
void gvm_hmi_addr_group_choose_enter_from(int32_t caller, int32_t param);
void gvm_hmi_trip_list_enter_from(int32_t caller, int32_t param);
// Enter the trip planning 770400 and the address-book groups 680500 from a
// caller (the main menu opens them).
void gvm_hmi_trip_plan_enter_from(int32_t caller, int32_t param);
void gvm_hmi_addr_groups_enter_from(int32_t caller, int32_t param);
int32_t gvm_hmi_point_detail_caller();

// What the address book and trip screens hold for the name input
// (the group record the group screen 680500 edits and its selected group;
// the user point the point detail 680003 edits, its index in the address
// book and whether it was opened to edit it; the old name the saved trips
// keep), the groups-changed flag, and their operations on a name.
uint8_t* gvm_hmi_edited_group_record();
int gvm_hmi_selected_group();
uint8_t* gvm_hmi_edited_user_point();
int gvm_hmi_edited_user_point_index();
int gvm_hmi_user_point_opened_for_edit();
const char16_t* gvm_hmi_trip_old_name();
void gvm_hmi_set_groups_changed();
int gvm_hmi_groups_changed();
void gvm_hmi_trip_undo_insert();
// The name search's key buffer: up to 20 characters that the dictionary
// associations read.
constexpr int GVM_NAME_SEARCH_KEYS = 20;
char16_t* gvm_hmi_name_search_keys();

// The remembered categories of the POI category browse screens 881108 and
// 881107 and of the bus and metro station search 660003 and 660002 (10000:
// none), which the factory reset puts back.
uint32_t& gvm_hmi_category_browse_memory();
uint32_t& gvm_hmi_station_search_memory();
// Trip planning 770400: its working copy's route mode, and the working
// copy's points, counts and mode written into the settings record.
uint16_t& gvm_hmi_trip_route_mode();
void gvm_hmi_trip_store_route_points();
// The main map's tool bar: the nearby search 770642, and the flag of a
// search started to pick a point (cleared before the name search opens).
void gvm_hmi_nearby_search_enter_from(int32_t caller, int32_t param);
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
