#pragma once
// Services of the search screens that the shell calls.
#include <cstdint>

#include "engine/base/records/types.h"

// What the nearby result list searches around when it opens.
struct gvm_nearby_request {
    gvm_point centre;
    int32_t category;
    int32_t list_top;
    int32_t list_focus;
};
gvm_nearby_request& gvm_hmi_nearby_request();

void gvm_hmi_close_search_data(int mask);
void gvm_hmi_init_brand_table();
// 1 when a map symbol code is one of the brand table's outlets.
int gvm_hmi_is_brand_code(int32_t code);
void gvm_hmi_nearby_results_enter_from(int32_t from, int32_t param);
// Enter the name search 770016 from a caller.
void gvm_hmi_name_search_enter_from(int32_t caller, int32_t param);
// Enter the address-group choice 680600, the history track list 770602 and
// the saved trips 770401 from a caller; the screen the point detail 680003
// was entered from.
void gvm_hmi_addr_group_choose_enter_from(int32_t caller, int32_t param);
void gvm_hmi_track_list_enter_from(int32_t caller, int32_t param);
void gvm_hmi_trip_list_enter_from(int32_t caller, int32_t param);
int32_t gvm_hmi_point_detail_caller();
// The name search's key buffer: up to 20 characters that the dictionary
// associations read.
constexpr int GVM_NAME_SEARCH_KEYS = 20;
char16_t* gvm_hmi_name_search_keys();
