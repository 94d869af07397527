/*
 * Gives a test the view fixture's context with its 13 scale slots filled from a known table. The
 * base SetUp has to run first, because the scales are then written into the inherited ctx. A test
 * may call use_scales again with another table, while tables() hands out a mutable reference, so
 * edits go straight into that context's style tables.
 */
#pragma once
// The view fixture's 800 x 480 context with the 13 flat level scales, its
// style tables derived from them.
#include <array>
#include <cstdint>

#include "engine/render/style/style_files.h"
#include "engine/render/style/style_tables.h"
#include "engine/render/view/view_fixture.h"

namespace style_test {

constexpr std::array<uint32_t, 13> k_flat_scales = {2500,   5000,    10000,   20000,    40000,    80000,    200000,
                                                    500000, 1000000, 5000000, 15000000, 50000000, 102400000};
constexpr std::array<uint32_t, 13> k_perspective_scales = {450,   850,   1500,  2700,   4800,   8500,  15200,
                                                           27000, 48000, 85500, 152200, 271000, 482400};

class StyleTest : public view_test::ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        use_scales(k_flat_scales);
    }
    void use_scales(const std::array<uint32_t, 13>& scales) {
        ctx->scale_level_count = 13;
        for (size_t i = 0; i < scales.size(); ++i) ctx->scale_table[i] = scales[i];
        // Takes no arguments, so the count and the 13 entries must be in place before this call.
        gvm_md_derive_scale_groups();
    }
    gvm_style_tables& tables() { return *gvm_md_style_tables(ctx.get()); }
};

}  // namespace style_test
