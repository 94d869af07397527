#pragma once
// One leg of a route: the top network level by the leg's length, the chain
// of stages of that level plan (level 2: stage 9, or 7, 8 and 0; level 4: 7,
// 8, 3, 1, 4; level 5: 7, 8, 3, 5, 2, 6, 4), a higher plan when one fails,
// and the assembled leg appended to the route.
#include <cstdint>

#include "engine/nav/route/planner_records.h"

struct gvm_app_context;
struct gvm_route_request;

struct gvm_rp_point {
    int32_t x = 0, y = 0;
};

// 0 with the leg appended, or a result code (see route_calculation.h).
int32_t gvm_rp_plan_leg(gvm_app_context* ctx, gvm_route_request* request, int16_t leg_index, gvm_rp_point from,
                        gvm_rp_point to);
int32_t gvm_rp_plan_level2(gvm_app_context* ctx, const gvm_rp_level_descriptor& level);
int32_t gvm_rp_plan_upper(gvm_app_context* ctx, const gvm_rp_level_descriptor& level);
// side 1: the start approach (stage 7), 0: the destination approach (stage 8).
int32_t gvm_rp_run_approach(gvm_app_context* ctx, uint16_t side);
// The leg's ends lie closer than this (map units, before the cost scale)
// for the level-1 direct search.
constexpr int64_t GVM_RP_SHORT_LEG = 150000;
