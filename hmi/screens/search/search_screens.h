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
// The name search's key buffer: up to 20 characters that the dictionary
// associations read.
constexpr int GVM_NAME_SEARCH_KEYS = 20;
char16_t* gvm_hmi_name_search_keys();
