// Seam: positioning, the route planner and guidance are not built yet.  The
// starts clear their state blocks and publish what the shell reads (the car
// position, the route view); there is never a route.
#include "engine/nav/nav_seam.h"

#include <cstring>

#include "engine/base/app_records.h"
#include "engine/base/seam_trace.h"

namespace {
// The state blocks of positioning, the planner and guidance, and the
// planner's route view.
constexpr uint32_t k_positioning_state_size = 12584;
constexpr uint32_t k_route_state_size = 62548;
constexpr uint32_t k_guidance_state_size = 38440;
constexpr uint32_t k_route_view_size = 760;

// The route planner's public route description: its first u16 asks for a
// new route view; with no route it has no segments.
uint8_t g_route_view[k_route_view_size];
}  // namespace

uint32_t gvm_loc_state_size() { return k_positioning_state_size; }

int gvm_loc_init(gvm_app_context* ctx) {
    gvm_seam_note("loc_init");
    if (!ctx || !ctx->positioning_state) return GVM_NAV_FAILED;
    std::memset(ctx->positioning_state, 0, k_positioning_state_size);
    if (ctx->car) {
        ctx->car->x = ctx->start_x;
        ctx->car->y = ctx->start_y;
        ctx->car->heading = ctx->start_heading;
    }
    return 0;
}

void gvm_loc_reset_match_state() {}

uint32_t gvm_rp_state_size() { return k_route_state_size; }

int gvm_rp_init(gvm_app_context* ctx) {
    gvm_seam_note("rp_init");
    if (!ctx || !ctx->route_state) return GVM_NAV_FAILED;
    std::memset(ctx->route_state, 0, k_route_state_size);
    std::memset(g_route_view, 0, sizeof g_route_view);
    ctx->route_view = g_route_view;
    ctx->route_view_size = k_route_view_size;
    return 0;
}

void gvm_rp_release(gvm_app_context*) { gvm_seam_note("rp_release"); }
void gvm_rp_set_route_type(int) { gvm_seam_note("rp_set_route_type"); }
uint32_t gvm_rp_route_segment_count() { return 0; }
uint32_t* gvm_rp_route_segment_flags(uint32_t) { return nullptr; }

uint32_t gvm_rg_state_size() { return k_guidance_state_size; }

int gvm_rg_init(gvm_app_context* ctx) {
    gvm_seam_note("rg_init");
    if (!ctx || !ctx->guidance_state) return GVM_NAV_FAILED;
    std::memset(ctx->guidance_state, 0, k_guidance_state_size);
    return 0;
}

int gvm_rg_restart(gvm_app_context*) { return GVM_NAV_FAILED; }
int gvm_rp_save_route(std::vector<uint8_t>*) { return 0; }
int gvm_rp_load_route(const uint8_t*, size_t) { return 0; }
int gvm_rg_recompute(gvm_app_context*) { return GVM_RG_NO_ROUTE; }

// Options land in the guidance flag word of the navigation state block as
// the guidance module defines them; the callbacks are kept for later.
int gvm_rg_set_option(gvm_app_context* ctx, int id, intptr_t value) {
    gvm_nav_state* nav = ctx ? ctx->nav : nullptr;
    uint32_t bit = 0;
    switch (id) {
        case 101:
            bit = 0x800;
            break;
        case 102:
            bit = 0x400;
            break;
        case 103:
            bit = 0x100;
            break;
        case 104:
            bit = 0x8000000;
            break;
        case 105:
            bit = 0x4000000;
            break;
        case 106:
            bit = 0x2000000;
            break;
        case 200:
            bit = 0x1000;
            break;
        case 201:
            bit = 0x2000;
            break;
        case 202:
            bit = 0x4000;
            break;
        case 203:
            bit = 0x8000;
            break;
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 100:
        case 300:
        case 301:
        case 302:
        case 400:
            return 0;
        default:
            return GVM_NAV_FAILED;
    }
    if (nav) {
        if (value)
            nav->guidance_flags |= bit;
        else
            nav->guidance_flags &= ~bit;
    }
    return 0;
}

int gvm_rg_demo_start() { return GVM_RG_DEMO_NO_ROUTE; }
int gvm_rg_demo_step(int, int, int32_t*) { return 0; }
int gvm_rg_demo_stop() { return 0; }
