#pragma once
// Road choice: the roads near the car for the road-choice screen (at most
// five, the current road first), built while the matcher tracks a road
// beside others, and the comparators its list is merged and sorted with.
// The screen's choice goes back through gvm_loc_set_candidate_mode
// (positioning.h), which moves the car onto the chosen entry.
#include <cstdint>

#include "engine/base/records/app_records.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/positioning/positioning_state.h"

// The screen's list (cleared, then filled): the number of entries, 0 when
// the car is not tracking a road or an argument is missing.
int32_t gvm_loc_list_candidate_roads(gvm_app_context* ctx, gvm_loc_road_choice_list* list);
// The internal list in the positioning state; its count (0 none).
int32_t gvm_loc_collect_road_choice(gvm_app_context* ctx, gvm_loc_candidate_road** out);
// Fills the internal list from the matcher's road segments, scored by their
// distance from (x, y) for a car heading h; the count.
int32_t gvm_loc_score_roads(gvm_app_context* ctx, int16_t heading, int32_t x, int32_t y);
// 0 when the two names are equal in the map's text encoding.
int32_t gvm_loc_compare_road_names(const char16_t* a, const char16_t* b);
// Two internal entries by distance: 1 when a's is not smaller, else -1; a
// missing a is -1, a missing b 1.
int gvm_loc_compare_scores(const void* a, const void* b);
