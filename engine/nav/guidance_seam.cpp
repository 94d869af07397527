// Seam: guidance is not built yet.  Its start clears its state block, the
// options land in the guidance flag word of the navigation state block, and
// there is never a maneuver to follow or a simulated drive to run.
#include "engine/nav/guidance_seam.h"

#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"

namespace {
constexpr uint32_t k_guidance_state_size = 38440;
}  // namespace

uint32_t gvm_rg_state_size() { return k_guidance_state_size; }

int gvm_rg_init(gvm_app_context* ctx) {
    gvm_seam_note("rg_init");
    if (!ctx || !ctx->guidance_state) return GVM_RG_FAILED;
    std::memset(ctx->guidance_state, 0, k_guidance_state_size);
    return 0;
}

int gvm_rg_restart(gvm_app_context*) { return GVM_RG_FAILED; }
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
            return GVM_RG_FAILED;
    }
    if (nav) {
        if (value)
            nav->guidance_flags |= bit;
        else
            nav->guidance_flags &= ~bit;
    }
    return 0;
}

int gvm_rg_demo_start() { return gvm_seam_answer("rg_demo_start", GVM_RG_DEMO_NO_ROUTE); }
int gvm_rg_demo_step(int, int, int32_t*) { return gvm_seam_answer("rg_demo_step", 0); }
int gvm_rg_demo_stop() { return 0; }

// Guidance holds no maneuver: no slot, no junction view, no compound
// maneuver, no ring of route links; the simulated drive is idle.
int32_t gvm_rg_get_guidance_state(gvm_app_context* ctx, void** out) {
    if (!out) return -1;
    *out = ctx ? ctx->guidance_state : nullptr;
    return 0;
}
int32_t gvm_rg_get_maneuver_count(gvm_app_context*) { return 0; }
int32_t gvm_rg_get_maneuver(gvm_app_context*, int32_t, gvm_rg_maneuver_summary*) { return -1; }
int32_t gvm_rg_get_next_maneuver_index(gvm_app_context*, int16_t*) { return -1; }
int32_t gvm_rg_get_next_maneuver(gvm_app_context*, const void**) { return -1; }
int32_t gvm_rg_get_junction_view_mode(gvm_app_context*) { return 0; }
int32_t gvm_rg_get_incoming_road(gvm_app_context*, gvm_rg_incoming_road*) { return -1; }

int32_t gvm_rg_get_maneuver_sign_name(const void*, int32_t, int32_t capacity, char16_t* out) {
    if (out && capacity > 0) out[0] = 0;
    return 0;
}

int32_t gvm_rg_get_compound_range(gvm_app_context*, int32_t, int32_t*, int32_t*) { return -1; }

int32_t gvm_rg_get_compound_maneuvers(gvm_app_context*, int32_t, int32_t* count, gvm_rg_maneuver_summary*) {
    if (count) *count = 0;
    return -1;
}

const gvm_rg_ring_entry* gvm_rg_get_ring_entry(const void*, int32_t) { return nullptr; }
int32_t gvm_rg_find_route_exit_link(int32_t, const gvm_rg_node*, uint32_t*, int32_t*, int32_t*, int32_t*) { return 0; }
int32_t gvm_rg_get_twin_node(const gvm_rg_node*, gvm_rg_node*) { return 1; }

int32_t gvm_rg_demo_get_progress(gvm_app_context* ctx, int32_t* speed_band, int32_t* leg, int32_t* item) {
    if (!ctx || !speed_band || !leg || !item) return -1;
    *speed_band = GVM_RG_DEMO_IDLE;
    *leg = 0;
    *item = 0;
    return 0;
}
