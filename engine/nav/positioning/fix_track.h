#pragma once
// Fix acceptance and track fitting, within positioning: the fix tests, the
// fix and dead-reckoning histories with their least-squares fits, the
// position update through which the matcher moves the car, the off-road
// count and the five-fix speed ring.  All data lives in the positioning
// state block.
#include <cstdint>

#include "engine/base/records/app_records.h"
#include "engine/nav/positioning/positioning_state.h"

// Answer of the position update when it refuses a move backwards along the
// current link.
constexpr int32_t GVM_LOC_MOVE_REFUSED = 290;

// Why the last fix was or was not taken (read by the replay tool).
enum class gvm_loc_verdict : uint32_t {
    none,
    accepted,
    no_position,
    satellites,
    standstill,     // a jump while standing still
    slow,           // below the history's minimum speed
    step,           // closer than the history's minimum step
    untrusted,      // entered, but fewer than three fixes in a row agree
    no_kind,        // the fix source gave no kind
    standing,       // the odometer says the car stands (sensor-aided)
    no_step,        // the odometer count was refused, or no time passed (sensor-aided)
    dead_reckoned,  // carried by dead reckoning without a trusted fix
};

gvm_loc_state* gvm_loc_state_of(gvm_app_context* ctx);

uint32_t gvm_loc_fix_speed(const gvm_gps_fix* fix);
int32_t gvm_loc_first_fix(gvm_app_context* ctx, gvm_gps_fix* fix);
// 0 drop the fix; 1 (or 2 for an untrusted sensor-aided fix) go on to matching.
int32_t gvm_loc_dispatch_fix(gvm_app_context* ctx, gvm_gps_fix* fix);
// 0 unusable, 1 trusted, 2 rejected or not yet trusted.
int32_t gvm_loc_check_fix(gvm_app_context* ctx, gvm_gps_fix* fix);

// The fix history.
void gvm_loc_push_fix(gvm_loc_state& st, const gvm_loc_fix_entry& entry);
gvm_point gvm_loc_fix_point(const gvm_loc_state& st, int32_t k);
const gvm_loc_fix_entry& gvm_loc_fix_entry_at(const gvm_loc_state& st, int32_t k);
void gvm_loc_fit_history(gvm_app_context* ctx);
void gvm_loc_restart_run(gvm_app_context* ctx);

// The dead-reckoning history: the same routines; its fit's heading goes to
// the caller.
void gvm_loc_push_dr(gvm_loc_state& st, int32_t x, int32_t y);
gvm_point gvm_loc_dr_point(const gvm_loc_state& st, int32_t k);
void gvm_loc_fit_dr_history(gvm_app_context* ctx, int16_t* heading);
void gvm_loc_restart_dr_run(gvm_app_context* ctx);
const gvm_loc_segment& gvm_loc_dr_segment(const gvm_loc_state& st, int32_t k);

// The one way the matcher and the entry change the current position: the
// link kind, or GVM_LOC_MOVE_REFUSED.
int32_t gvm_loc_update_position(gvm_app_context* ctx, int16_t link, uint16_t level2_link, int16_t shape_index,
                                uint16_t direction, uint16_t route_item, uint32_t quality, uint32_t heading, int32_t x,
                                int32_t y, uint32_t parcel, int16_t link_kind);
int32_t gvm_loc_move_position(gvm_app_context* ctx, int16_t shape_index, int32_t x, int32_t y);
void gvm_loc_record_sample(gvm_app_context* ctx, int32_t x, int32_t y, uint32_t time, int32_t pulses, int32_t gyro);

gvm_loc_verdict gvm_loc_last_verdict(gvm_app_context* ctx);
// Builds the car state from the positioning state on a copy of the
// published record and writes it back whole.
void gvm_loc_publish(gvm_app_context* ctx);
