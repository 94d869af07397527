#pragma once
// Route guidance services that the shell calls.  Until guidance is built
// these do the least the shell relies on (see guidance_seam.cpp).
#include <cstdint>

// Result codes of guidance.
enum : int {
    GVM_RG_OK = 0,
    GVM_RG_FAILED = -1,         // no state block, unknown option, no restart
    GVM_RG_NO_ROUTE = 2,        // the recompute without a route
    GVM_RG_DEMO_NO_ROUTE = 13,  // the simulated drive without a route
};

struct gvm_app_context;

uint32_t gvm_rg_state_size();
int gvm_rg_init(gvm_app_context* ctx);
int gvm_rg_restart(gvm_app_context* ctx);
int gvm_rg_recompute(gvm_app_context* ctx);
int gvm_rg_set_option(gvm_app_context* ctx, int id, intptr_t value);
int gvm_rg_demo_start();
int gvm_rg_demo_step(int speed, int step, int32_t* out);
int gvm_rg_demo_stop();
