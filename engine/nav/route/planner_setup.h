#pragma once
// Planner set-up: the arena and memory class of a calculation, the work
// buffer of a level plan, the stages and their search windows, the top level
// of a leg, the backup storage of a re-route and the rejoin point.
#include <cstdint>

#include "engine/nav/route/planner_records.h"

struct gvm_app_context;
struct gvm_rp_state;
struct gvm_rp_leg;

constexpr uint32_t GVM_RP_ARENA_MAX = 2097152;
constexpr uint32_t GVM_RP_WORK_SMALL = 131072;  // memory classes 1 and 2
constexpr uint32_t GVM_RP_WORK_LARGE = 204800;

// At start-up: the level descriptors, the empty heap and the windows.
void gvm_rp_planner_init(gvm_app_context* ctx);
// Frees the arena and the work buffer.
void gvm_rp_planner_release(gvm_app_context* ctx);

// The arena size of a map-data buffer and the memory class of an arena size.
uint32_t gvm_rp_arena_size_for(uint32_t map_data_size);
uint8_t gvm_rp_memory_class_for(uint32_t arena_size);
// Frees the previous arena, sets the class, allocates and zeroes: the arena
// size, 0 when it cannot be allocated.
uint32_t gvm_rp_planner_setup(gvm_app_context* ctx);
// Frees a previous work buffer, allocates and zeroes: its size, 0 on failure.
uint32_t gvm_rp_alloc_work_buffer(gvm_app_context* ctx);
void gvm_rp_free_work_buffer(gvm_app_context* ctx);
// Before every search: arena, heap, node cache and statistics start empty.
void gvm_rp_reset_search_storage(gvm_app_context* ctx, uint32_t direction);
// No route: present word, route view and every item zeroed.
int32_t gvm_rp_clear_route(gvm_app_context* ctx);

// Backup of the route during a re-route: a buffer of the saved size (class
// below 2) or the file "BkRoute.brv" in the data folder.  Null when there is
// no storage; *is_file is written only on success.
void* gvm_rp_open_backup(gvm_app_context* ctx, uint16_t* is_file, uint32_t* size);
int32_t gvm_rp_close_backup(gvm_app_context* ctx, void* backup, uint16_t is_file);

// The last item of a leg, searched from the end, whose node lies within
// distance of (x, y): 0 and its index, else GVM_RP_NO_REJOIN and 65535.
int32_t gvm_rp_find_rejoin_item(gvm_rp_state& st, const gvm_rp_leg& leg, int32_t x, int32_t y, int32_t distance,
                                uint16_t* index);
int32_t gvm_rp_get_rejoin_distance(gvm_app_context* ctx);

// The top level (2, 4 or 5) of a leg whose ends lie distance map units apart.
int32_t gvm_rp_plan_level_for_distance(gvm_app_context* ctx, int32_t distance);

int32_t gvm_rp_stage_level(uint32_t stage);
int32_t gvm_rp_stage_direction(uint32_t stage);  // 1 forward, 0 backward
int32_t gvm_rp_stage_uses_estimate(uint32_t stage);
int16_t gvm_rp_stage_parcel_limit(gvm_app_context* ctx, uint32_t stage);
// The name of a stage for reports ("level-2 main search", ...).
const char* gvm_rp_stage_name(uint32_t stage);

void gvm_rp_compute_search_windows(gvm_app_context* ctx);
int32_t gvm_rp_set_search_window(gvm_app_context* ctx, uint32_t stage, int32_t half_width, int32_t half_height);
int32_t gvm_rp_get_search_window(gvm_app_context* ctx, uint32_t stage, int32_t* half_width, int32_t* half_height);

enum : uint16_t { GVM_RP_CANDIDATE_WINDOW = 0, GVM_RP_SEARCH_WINDOW = 1 };
// Writes the stage's rectangle into the leg request: 1, or 0 (unchanged)
// when the stage has no window.
int32_t gvm_rp_stage_rect(gvm_app_context* ctx, uint16_t purpose, uint32_t stage, gvm_rp_leg_request* leg,
                          int32_t dest_x, int32_t dest_y);
