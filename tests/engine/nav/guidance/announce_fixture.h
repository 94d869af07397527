#pragma once
// A guidance state of its own for the announcement tests: the block, the
// navigation state it reads its options and display unit from, and the
// context that joins them, started as the shell starts guidance.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"

namespace announce_test {

struct guidance_context {
    std::vector<uint64_t> block;
    gvm_nav_state nav{};
    gvm_app_context ctx{};
    guidance_context() {
        block.assign(GVM_RG_STATE_SIZE / 8 + 1, 0);
        ctx.guidance_state = block.data();
        ctx.nav = &nav;
        gvm_rg_init(&ctx);
    }
    guidance_context(const guidance_context&) = delete;
    guidance_context& operator=(const guidance_context&) = delete;
    gvm_rg_state& st() { return *gvm_rg_state_of(&ctx); }
};

}  // namespace announce_test
