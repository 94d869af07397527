// Halo text with the fonts the font builder writes: the halo rings the text
// one pixel out, and a halo colour equal to the text colour becomes its
// complement (black text gets a white halo).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/fonts/font_fixture.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/render/style/label_pass.h"

namespace {

constexpr int k_w = 320, k_h = 240, k_slot = 2;
constexpr uint16_t k_ground = 0x07E0;  // green

class HaloText : public font_test::FontFolder {
  protected:
    void SetUp() override {
        FontFolder::SetUp();
        if (HasFatalFailure()) return;
        build();
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_w, k_h, nullptr);
        gvm_gdi_startup();
        ASSERT_NE(gvm_gdi_get_surface_pixels(k_slot), nullptr);
    }
    void TearDown() override {
        gvm_gdi_shutdown();
        FontFolder::TearDown();
    }
    int count(uint16_t colour) {
        const uint16_t* p = gvm_gdi_get_surface_pixels(k_slot);
        return static_cast<int>(std::count(p, p + k_w * k_h, colour));
    }
    void draw(uint32_t text, uint32_t halo) {
        uint16_t* p = gvm_gdi_get_surface_pixels(k_slot);
        std::fill(p, p + k_w * k_h, k_ground);
        const char16_t word[] = {u'A', font_test::k_zhong, u'g', 0};
        gvm_md_draw_halo_text(40, 40, word, text, 0xFFFFFFFF, halo, 1, k_slot);
    }
};

TEST_F(HaloText, RingsTheTextAndComplementsAnEqualColour) {
    draw(0x000000, 0x0000FF);  // black text, red halo
    const int black = count(0x0000), red = count(0xF800);
    EXPECT_GT(black, 0);
    EXPECT_GT(red, 0);
    EXPECT_EQ(count(0xFFFF), 0);
    draw(0x000000, 0x000000);  // the same colour: white
    EXPECT_EQ(count(0x0000), black);
    EXPECT_EQ(count(0xFFFF), red);
    EXPECT_EQ(count(0xF800), 0);
}

}  // namespace
