// The toolkit's icons and plates for the map drawing: a POI marker centred
// on its point, route-number plates only on 800 x 480, sized by their
// character count.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/base/raster/surface.h"
#include "hmi/toolkit/toolkit.h"

namespace {

constexpr int k_slot = 2;

// Draws on an 800 x 480 surface filled with one ground colour, so that a pixel differing from it
// has been drawn.
class MapIcons : public ::testing::Test {
  protected:
    void SetUp() override {
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(800, 480, nullptr);
        ASSERT_NE(gvm_gdi_create_surfaces(800, 480), nullptr);
        clear();
    }
    void TearDown() override {
        gvm_gdi_free_surfaces();
        // The resolution class outlives the fixture, so a test that changes it must not pass it on
        // to the next.
        gvm_hmi_set_resolution_class(100);
    }
    static void clear() {
        uint16_t* p = gvm_gdi_get_surface_pixels(k_slot);
        for (int i = 0; i < 800 * 480; ++i) p[i] = k_ground;
    }
    static uint16_t px(int x, int y) { return gvm_gdi_get_surface_pixels(k_slot)[y * 800 + x]; }
    static constexpr uint16_t k_ground = 0x1234;
};

TEST_F(MapIcons, PoiMarkerIsCentredOnItsPoint) {
    EXPECT_EQ(gvm_hmi_draw_poi_icon(100, 100, 1925, 2, k_slot), 1);
    EXPECT_NE(px(100, 100), k_ground);
    EXPECT_EQ(px(100 - 10, 100), k_ground);
    EXPECT_EQ(px(100, 100 + 10), k_ground);
    EXPECT_EQ(px(100 - 4, 100), px(100 + 4, 100)) << "symmetric about its centre";
}

TEST_F(MapIcons, PlatesOnlyOn800x480ByWidthClass) {
    gvm_hmi_set_resolution_class(1);
    EXPECT_EQ(gvm_hmi_draw_road_shield_background(10, 10, 0, 3, k_slot), -1);
    EXPECT_EQ(px(20, 20), k_ground);
    gvm_hmi_set_resolution_class(5);
    struct row {
        int32_t chars, width;
    };
    // Widths grow by 80 for every four characters begun, from 92 up to 412: 5 characters need two
    // steps, 92 + 80 = 172, and from 17 on the width stays at 412.
    const row rows[] = {{1, 92}, {4, 92}, {5, 172}, {8, 172}, {12, 252}, {16, 332}, {17, 412}, {40, 412}};
    for (const row& r : rows) {
        clear();
        ASSERT_EQ(gvm_hmi_draw_road_shield_background(20, 40, 2, r.chars, k_slot), 1);
        // Checks the edges: the last column and row 34 are drawn, while the next column and row 35
        // are still ground.
        EXPECT_NE(px(20 + r.width - 1, 40 + 34), k_ground) << r.chars;
        EXPECT_EQ(px(20 + r.width, 40 + 17), k_ground) << r.chars;
        EXPECT_EQ(px(20 + 10, 40 + 35), k_ground) << r.chars;
    }
    // Styles 0 and 1 share one plate, the others another.
    clear();
    gvm_hmi_draw_road_shield_background(20, 40, 0, 3, k_slot);
    // The plates lie 100 rows apart and are each sampled at the same inner point, 40 across and 17
    // down.
    const uint16_t green = px(60, 57);
    gvm_hmi_draw_road_shield_background(20, 140, 1, 3, k_slot);
    gvm_hmi_draw_road_shield_background(20, 240, 7, 3, k_slot);
    EXPECT_EQ(px(60, 157), green);
    EXPECT_NE(px(60, 257), green);
}

}  // namespace
