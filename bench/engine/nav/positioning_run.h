/*
 * Owns the memory positioning works on, wires it into an application context and starts
 * positioning in the constructor, then takes the context out again in the destructor. Only one
 * should live at a time, since the installed context is global.
 */
#pragma once
// Positioning over its own context, installed while it lives: the set-up the
// positioning, matching and dead-reckoning benchmarks share.
#include <cstdint>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/positioning/positioning_state.h"

struct positioning_run {
    std::vector<uint64_t> block = std::vector<uint64_t>(gvm_loc_state_size() / 8 + 1);
    std::vector<uint8_t> view = std::vector<uint8_t>(64);
    gvm_nav_state nav{};
    gvm_app_context ctx{};
    positioning_run() {
        ctx.positioning_state = block.data();
        ctx.view_state = view.data();
        ctx.nav = &nav;
        ctx.car = &nav.car;
        gvm_sys_set_app_context(&ctx);
        gvm_loc_init(&ctx);
    }
    // The context points into this object's own members, so a copy would still refer to the
    // original.
    positioning_run(const positioning_run&) = delete;
    positioning_run& operator=(const positioning_run&) = delete;
    ~positioning_run() { gvm_sys_set_app_context(nullptr); }
    gvm_loc_state& st() { return *gvm_loc_state_of(&ctx); }
};
