// The map screens' area fill hook: tiled patterns for area classes 10 to
// 12, tile sizes by scale level, every other class left to the map view.
// The junction view's facility pictures and the sign names drawn on them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "platform/platform.h"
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

// A traffic event icon is its type's tile, centred on the point, at the
// size of the scale level; other types draw nothing.
TEST_F(AreaPatterns, EventIconsAreCentredTilesOfTheirType) {
    struct row {
        int type;
        int level;
        int drawn;
        int32_t side;
    };
    const row rows[] = {{10, 0, 1, 16},  {11, 7, 1, 32}, {12, 3, 1, 32}, {10, 8, 1, 8},
                        {11, 12, 1, 16}, {12, 8, 1, 16}, {9, 3, 0, 0},   {13, 3, 0, 0}};
    constexpr int cx = 100, cy = 80;
    for (const row& r : rows) {
        ground();
        EXPECT_EQ(gvm_hmi_draw_event_icon(k_slot, r.type, cx, cy, r.level), r.drawn) << r.type;
        int32_t side = 0;
        const uint16_t* tile = gvm_hmi_area_pattern_tile(r.type, r.level, &side);
        if (!tile) {
            EXPECT_EQ(count(c565(k_ground), cx - 20, cy - 20, cx + 20, cy + 20), 41 * 41) << r.type;
            continue;
        }
        ASSERT_EQ(side, r.side);
        const int left = cx - side / 2, top = cy - side / 2;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                ASSERT_EQ(px(left + x, top + y), tile[y * side + x]) << r.type << " at " << x << "," << y;
        // Nothing around it.
        EXPECT_EQ(px(left - 1, cy), c565(k_ground));
        EXPECT_EQ(px(left + side, cy), c565(k_ground));
        EXPECT_EQ(px(cx, top - 1), c565(k_ground));
        EXPECT_EQ(px(cx, top + side), c565(k_ground));
    }
}

// The screen of the fixture is 320 x 240: the pictures are 160 x 120.
class FacilityPictures : public AreaPatterns {
  protected:
    void SetUp() override {
        AreaPatterns::SetUp();
        ctx->screen_width = k_w;
        ctx->screen_height = k_h;
    }
    // The slot's pixels of the picture's rectangle.
    static std::vector<uint16_t> picture_pixels() {
        std::vector<uint16_t> out;
        for (int y = 0; y < k_h / 2; ++y)
            for (int x = 0; x < k_w / 2; ++x) out.push_back(px(x, y));
        return out;
    }
    std::vector<uint16_t> drawn(int32_t kind, const char16_t* a, const char16_t* b) {
        ground();
        gvm_hmi_draw_junction_road_names(gvm_hmi_get_facility_image(kind), a, b, k_slot);
        // GVM_JUNCTION_FRAMES=1 leaves each picture in $GVM_TEST_OUT.
        if (const char* out = std::getenv("GVM_TEST_OUT"); out && std::getenv("GVM_JUNCTION_FRAMES")) {
            const std::string path = std::string(out) + "/facility_" + std::to_string(kind) + "_" +
                                     (settings->night_mode ? "night" : "day") + (a[0] ? "_names" : "") + ".png";
            plat_write_png_rgb565(path.c_str(), gvm_gdi_get_surface_pixels(k_slot), k_w, k_h, size_t{k_w} * 2);
        }
        return picture_pixels();
    }
};

TEST_F(FacilityPictures, KindsZeroToFiveByDayAndNightOthersNone) {
    std::set<std::vector<uint16_t>> seen;
    for (const uint8_t night : {0, 1})
        for (int32_t kind = 0; kind <= 5; ++kind) {
            settings->night_mode = night;
            ASSERT_NE(gvm_hmi_get_facility_image(kind), nullptr) << kind;
            EXPECT_EQ(gvm_hmi_get_facility_image(kind), gvm_hmi_get_facility_image(kind));
            const std::vector<uint16_t> p = drawn(kind, u"", u"");
            seen.insert(p);
            // The picture covers its rectangle and nothing beyond it.
            EXPECT_EQ(count(c565(k_ground), 0, 0, k_w / 2 - 1, k_h / 2 - 1), 0) << kind;
            EXPECT_EQ(count(c565(k_ground), k_w / 2, 0, k_w - 1, k_h - 1), k_w / 2 * k_h) << kind;
        }
    EXPECT_EQ(seen.size(), 12u);  // every kind by day and by night a picture of its own
    settings->night_mode = 0;
    for (const int32_t kind : {-1, 6, 7, 255}) EXPECT_EQ(gvm_hmi_get_facility_image(kind), nullptr) << kind;
}

TEST_F(FacilityPictures, NamesAreDrawnOnTheBoardsAsTheirLabels) {
    const std::vector<uint16_t> bare = drawn(3, u"", u"");
    const std::vector<uint16_t> g4 = drawn(3, u"G4", u"");
    const std::vector<uint16_t> both = drawn(3, u"G4", u"S1");
    for (int32_t kind : {0, 1, 2, 4, 5}) drawn(kind, u"G4", u"S1");
    EXPECT_NE(bare, g4);
    EXPECT_NE(g4, both);
    // The first name on the left board only: the right half is unchanged.
    int changed_right = 0;
    for (int y = 0; y < k_h / 2; ++y)
        for (int x = k_w / 4; x < k_w / 2; ++x)
            changed_right += g4[static_cast<size_t>(y) * (k_w / 2) + x] != bare[static_cast<size_t>(y) * (k_w / 2) + x];
    EXPECT_EQ(changed_right, 0);
    // Brackets go, the text ends at its first ';'.
    EXPECT_EQ(drawn(3, u"(G4)", u"S1;G4"), both);
    EXPECT_EQ(drawn(3, u"G4;", u"S1"), both);
    // No picture: nothing drawn.
    ground();
    gvm_hmi_draw_junction_road_names(nullptr, u"G4", u"S1", k_slot);
    EXPECT_EQ(count(c565(k_ground), 0, 0, k_w - 1, k_h - 1), k_w * k_h);
}

}  // namespace
