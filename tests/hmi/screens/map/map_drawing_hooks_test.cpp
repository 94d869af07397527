// The map screens' area fill hook: tiled patterns for area classes 10 to
// 12, tile sizes by scale level, every other class left to the map view.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/base/records/app_records.h"
#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "tests/hmi/toolkit/widgets/widget_surfaces.h"

using namespace widget_test;

namespace {

class AreaPatterns : public WidgetSurfaces {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    gvm_app_context* before = nullptr;
    void SetUp() override {
        WidgetSurfaces::SetUp();
        before = gvm_hmi_get_app_context();
        ctx->settings = settings.get();
        ctx->display_slot = k_slot;
        gvm_hmi_set_app_context(ctx.get());
    }
    void TearDown() override {
        gvm_hmi_set_app_context(before);
        WidgetSurfaces::TearDown();
    }
};

TEST_F(AreaPatterns, PatternClassesFillWithTheirTileAndOthersAreLeftAlone) {
    const int32_t square[] = {40, 40, 200, 40, 200, 200, 40, 200};
    struct row {
        int32_t cls;
        int16_t level;
        int result;
        int32_t side;
    };
    const row rows[] = {{10, 3, 1, 16}, {11, 3, 1, 32},  {12, 7, 1, 32}, {10, 8, 1, 8},
                        {11, 8, 1, 16}, {12, 12, 1, 16}, {9, 3, 0, 0},   {13, 8, 0, 0}};
    for (const row& r : rows) {
        ground();
        settings->scale_level = r.level;
        EXPECT_EQ(gvm_hmi_fill_area_pattern(square, 4, 0x0000FF, 0x00FF00, 1, r.cls, 0, k_slot), r.result) << r.cls;
        int32_t side = -1;
        const uint16_t* tile = gvm_hmi_area_pattern_tile(r.cls, r.level, &side);
        EXPECT_EQ(side, r.side) << r.cls << " level " << r.level;
        if (!tile) {
            EXPECT_EQ(px(120, 120), c565(k_ground)) << r.cls;
            continue;
        }
        // Every pixel inside is a tile pixel, and the tile repeats with its side.
        const std::set<uint16_t> colours(tile, tile + side * side);
        for (int y = 50; y < 190; y += 7)
            for (int x = 50; x < 190; x += 5) {
                EXPECT_TRUE(colours.count(px(x, y))) << r.cls << " at " << x << "," << y;
                if (x + side < 195) {
                    EXPECT_EQ(px(x, y), px(x + side, y)) << r.cls;
                }
            }
    }
}

}  // namespace
