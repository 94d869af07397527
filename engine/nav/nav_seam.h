#pragma once
// Positioning, route planning and guidance services that the shell calls.
// Until those modules are built these do the least the shell relies on.
#include <cstddef>
#include <cstdint>
#include <vector>

// Result codes of positioning, the planner and guidance.
enum : int {
    GVM_NAV_OK = 0,
    GVM_NAV_FAILED = -1,        // no state block, unknown option, no restart
    GVM_RG_NO_ROUTE = 2,        // the guidance recompute without a route
    GVM_RG_DEMO_NO_ROUTE = 13,  // the simulated drive without a route
};

struct gvm_app_context;

uint32_t gvm_loc_state_size();
int gvm_loc_init(gvm_app_context* ctx);
void gvm_loc_reset_match_state();

uint32_t gvm_rp_state_size();
int gvm_rp_init(gvm_app_context* ctx);
void gvm_rp_release(gvm_app_context* ctx);
void gvm_rp_set_route_type(int type);
// The segment records of the route view (68 bytes each) and their flag words.
uint32_t gvm_rp_route_segment_count();
// The current route in the planner's file form: save appends it to out and
// returns the bytes added (0: no route); load takes it back and returns the
// bytes used (0 or less: not read).
int gvm_rp_save_route(std::vector<uint8_t>* out);
int gvm_rp_load_route(const uint8_t* data, size_t size);
uint32_t* gvm_rp_route_segment_flags(uint32_t index);

uint32_t gvm_rg_state_size();
int gvm_rg_init(gvm_app_context* ctx);
int gvm_rg_restart(gvm_app_context* ctx);
int gvm_rg_recompute(gvm_app_context* ctx);
int gvm_rg_set_option(gvm_app_context* ctx, int id, intptr_t value);
int gvm_rg_demo_start();
int gvm_rg_demo_step(int speed, int step, int32_t* out);
int gvm_rg_demo_stop();
