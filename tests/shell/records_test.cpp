/*
 * Checks the records the program sets up at start: the sizes of the module state blocks, the
 * application context that points at those blocks, and the opening and closing of the point data.
 * The context and blocks are process-wide, so the tests that allocate them free the module blocks
 * first and the settings last. The point data test works on the context's own block and compares
 * its bytes before and after the calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/mapdb/places/point_data.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/view/view_state.h"
#include "shell/params/config.h"
#include "shell/start/records.h"

// The main parameter file checks the sum of the module sizes: a size that
// drifts makes every stored file look foreign.
TEST(Records, ModuleSizesGiveTheParameterCheckValue) {
    uint32_t sum = gvm_md_state_size() + gvm_rp_state_size() + gvm_loc_state_size() + gvm_rg_state_size() +
                   gvm_mdb_pt_state_size();
    // The five sizes must total 369176, as 369176 + 23716 = 392892. The settings block is not in
    // this sum, so its size gets its own check.
    EXPECT_EQ(sum + 23716, 392892u);
    EXPECT_EQ(gvm_hmi_settings_size(), 22020u);
}

TEST(Records, ContextAndBlocksExistBeforeTheConfiguration) {
    gvm_hmi_config() = gvm_config{};
    ASSERT_EQ(gvm_hmi_alloc_app_context(), 0);
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->nav, gvm_hmi_get_nav_state());
    EXPECT_EQ(ctx->settings, gvm_hmi_get_settings());
    for (void* block : {ctx->view_state, ctx->route_state, ctx->positioning_state, ctx->guidance_state,
                        ctx->ptdata_state, static_cast<void*>(ctx->settings)})
        ASSERT_NE(block, nullptr);
    // The last byte is read because a block cleared for less than its full size could still start
    // with zeros.
    EXPECT_EQ(static_cast<uint8_t*>(ctx->view_state)[gvm_md_state_size() - 1], 0);
    EXPECT_EQ(ctx->settings->settings_text[0], 0);
    gvm_hmi_free_module_blocks();
    // The context itself outlives its blocks: the free call nulls the pointers in it, so it can
    // still be read here.
    EXPECT_EQ(ctx->view_state, nullptr);
    EXPECT_EQ(ctx->guidance_state, nullptr);
    gvm_hmi_free_settings();
    EXPECT_EQ(gvm_hmi_get_settings(), nullptr);
}

TEST(Records, PointDataOpensOnceAndClosesOnce) {
    gvm_hmi_alloc_app_context();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    auto* block = static_cast<char*>(ctx->ptdata_state);
    // Starts from the closed state, so that the folder found below comes from this open.
    gvm_hmi_close_ptdata();
    gvm_hmi_open_ptdata();
    EXPECT_TRUE(gvm_hmi_ptdata_is_open());
    // The point data keep the PT_DATA folder (no data set is open here, so
    // there is nothing more to open).
    const std::string folder = block;
    EXPECT_NE(folder.find("PT_DATA"), std::string::npos) << folder;
    // Copy of the whole block, so that a second open that rewrote even one byte would show.
    const std::vector<char> opened(block, block + gvm_mdb_pt_state_size());
    gvm_hmi_open_ptdata();
    EXPECT_EQ(std::vector<char>(block, block + gvm_mdb_pt_state_size()), opened);
    gvm_hmi_close_ptdata();
    EXPECT_FALSE(gvm_hmi_ptdata_is_open());
    // Closing empties the folder text at the start of the block; the further close must cope with
    // data already closed.
    EXPECT_EQ(block[0], 0);
    gvm_hmi_close_ptdata();
    gvm_hmi_free_module_blocks();
    gvm_hmi_free_settings();
}
