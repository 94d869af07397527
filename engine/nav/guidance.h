#pragma once
// Route guidance services that the shell calls: the restart and the
// recompute of the guidance engine (guidance/guidance_engine.cpp) and the
// demonstration drive (guidance/drive/sim_drive.cpp); the state, its start
// and its options are guidance/guidance_options.h.
#include <cstdint>

#include "engine/base/records/guidance_records.h"
#include "engine/nav/guidance/guidance_options.h"

// Result codes of guidance.
enum : int {
    GVM_RG_OK = 0,
    GVM_RG_FAILED = -1,         // no state block, unknown option, no restart
    GVM_RG_NO_ROUTE = 2,        // the recompute without a route
    GVM_RG_DEMO_NO_ROUTE = 13,  // the simulated drive without a route
};

struct gvm_app_context;

int gvm_rg_restart(gvm_app_context* ctx);
int gvm_rg_recompute(gvm_app_context* ctx);
// The demonstration drive: start (0; 13 without a route in the ring; -1
// without a context), one step at speed km/h (1..600) over step metres, the
// speed band into out (0 moved; 13 the route's end reached; -1 a bad
// argument or a failure), stop (the car put back; 0 or -1).
int gvm_rg_demo_start();
int gvm_rg_demo_step(int speed, int step, int32_t* out);
int gvm_rg_demo_stop();

// What the map view asks of guidance (through the hooks the shell installs),
// answered from the maneuver slots (guidance/guidance_queries.cpp).  The
// state and the ring are read through guidance/route_ring.h.
int32_t gvm_rg_get_maneuver_count(gvm_app_context* ctx);
int32_t gvm_rg_get_maneuver(gvm_app_context* ctx, int32_t slot, gvm_rg_maneuver_summary* out);
int32_t gvm_rg_get_next_maneuver_index(gvm_app_context* ctx, int16_t* out);
int32_t gvm_rg_get_next_maneuver(gvm_app_context* ctx, const void** out);
int32_t gvm_rg_get_junction_view_mode(gvm_app_context* ctx);
int32_t gvm_rg_get_incoming_road(gvm_app_context* ctx, gvm_rg_incoming_road* out);
int32_t gvm_rg_get_maneuver_sign_name(const void* maneuver, int32_t which, int32_t capacity, char16_t* out);
int32_t gvm_rg_get_compound_range(gvm_app_context* ctx, int32_t slot, int32_t* first, int32_t* last);
int32_t gvm_rg_get_compound_maneuvers(gvm_app_context* ctx, int32_t slot, int32_t* count, gvm_rg_maneuver_summary* out);
int32_t gvm_rg_demo_get_progress(gvm_app_context* ctx, int32_t* speed_band, int32_t* leg, int32_t* item);
