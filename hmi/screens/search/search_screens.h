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
// Enter the saved trips 770401 from a caller.
void gvm_hmi_trip_list_enter_from(int32_t caller, int32_t param);
// Enter the trip planning 770400 from a caller (the main menu opens it).
void gvm_hmi_trip_plan_enter_from(int32_t caller, int32_t param);

// What the trip screens hold for the name input (the old name the saved
// trips keep) and their operations on a name.
const char16_t* gvm_hmi_trip_old_name();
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
// The POI list at a map point 800000 and the POI detail 800009, opened from
// the POI balloon at the map cursor.
void gvm_hmi_point_poi_list_enter_from(int32_t caller, int32_t param);
void gvm_hmi_poi_detail_enter_from(int32_t caller, int32_t param);
uint16_t& gvm_hmi_pick_search_flag();
