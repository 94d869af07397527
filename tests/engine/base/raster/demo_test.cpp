// A frame with every primitive of the graphics layer, presented to the
// display and written as "raster_demo.png" into the test output folder for a
// person to look at.
#include <cmath>
#include <vector>

#include "raster_fixture.h"

namespace {

using namespace raster_test;

constexpr int DW = 480, DH = 272;
constexpr uint32_t k_background = 0xF0E8E0;  // 0x00BBGGRR: a light grey-blue

// A 24 x 24 sprite: a red disc with a white ring on a magenta key.
std::vector<uint16_t> sprite() {
    std::vector<uint16_t> img(24 * 24, 0xF81F);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            int d2 = (x - 12) * (x - 12) + (y - 12) * (y - 12);
            if (d2 < 49)
                img[size_t(y) * 24 + x] = 0xF800;
            else if (d2 < 100)
                img[size_t(y) * 24 + x] = 0xFFFF;
        }
    return img;
}

// "GVM" in an 18 x 7 one-bit bitmap, rows of 4 bytes.
const uint8_t k_glyphs[7 * 4] = {
    0x72, 0x28, 0x80, 0x00,  // .###..#...#.#...#.
    0x8A, 0x2D, 0x80, 0x00,  // #...#.#...#.##.##.
    0x82, 0x2A, 0x80, 0x00,  // #.....#...#.#.#.#.
    0xBA, 0x2A, 0x80, 0x00,  // #.###.#...#.#.#.#.
    0x89, 0x48, 0x80, 0x00,  // #...#..#.#..#...#.
    0x89, 0x48, 0x80, 0x00,  // #...#..#.#..#...#.
    0x70, 0x88, 0x80, 0x00,  // .###....#...#...#.
};

void draw_demo(int slot) {
    gvm_gdi_clear_surface(0xE0, 0xE8, 0xF0, slot);
    const gvm_gdi_surface_slot& rec = gvm_gdi_surface_table_get()->slots[slot];

    // Top band: blended spans over a solid band, and a patterned span.
    for (int y = 4; y < 24; ++y) gvm_gdi_draw_horizontal_band(4, 470, y, 0x804000, 1, rec);
    for (int y = 8; y < 20; ++y) gvm_gdi_blend_span(20, 460, y, uint32_t((y - 8) * 20 + 16) << 24 | 0x00FFFF, rec);
    const uint16_t stripes[8] = {0x0000, 0xFFFF, 0xFFFF, 0x0000, 0xFFE0, 0xFFE0, 0x07FF, 0x07FF};
    for (int y = 26; y < 30; ++y) gvm_gdi_pattern_span(4, 470, y, 4, 2, stripes, rec);

    // Lower left: diagonal thick lines of widths 1..17, and a polyline.
    int x = 8;
    for (int w = 1; w <= 17; w += 2) {
        gvm_gdi_draw_thick_line(x, 262, x + 40, 150, uint32_t(w * 14) | 0x300000, w, slot);
        x += w + 6;
    }
    const int32_t zigzag[] = {180, 250, 200, 200, 220, 250, 240, 200, 260, 250};
    gvm_gdi_draw_thick_polyline(zigzag, 5, 0x008000, 3, slot);

    // Polygons: an even-odd star with its hole, a convex hexagon, a box, a
    // wide line, circles, a blended overlay and a pattern fill.
    std::vector<int32_t> star;
    for (int i = 0; i < 5; ++i) {
        double a = (-90 + i * 144) * M_PI / 180.0;
        star.push_back(int32_t(230 + 45 * std::cos(a)));
        star.push_back(int32_t(90 + 45 * std::sin(a)));
    }
    gvm_gdi_fill_polygon_plain(star.data(), 5, 0x000080, 2, 0x00C0FF, slot);
    std::vector<int32_t> hexagon;
    for (int i = 0; i < 6; ++i) {
        double a = i * 60 * M_PI / 180.0;
        hexagon.push_back(int32_t(330 + 35 * std::cos(a)));
        hexagon.push_back(int32_t(90 + 35 * std::sin(a)));
    }
    gvm_gdi_fill_convex_polygon(hexagon.data(), 6, 0x404040, 1, 0x40B040, 0, slot);
    gvm_gdi_draw_rect(380, 50, 470, 130, 3, 0x800000, 0xFFE0C0, slot);
    gvm_gdi_draw_wide_line(290, 150, 460, 200, 0x000000, 0x2080FF, 2, 18, slot);
    gvm_gdi_draw_circle(330, 230, 30, 0x0000A0, 0xA0A0FF, 2, slot);
    gvm_gdi_draw_circle(420, 205, 25, 0x006000, GVM_GDI_NO_COLOUR, 3, slot);
    gvm_gdi_draw_box(300, 210, 450, 260, 1, GVM_GDI_NO_COLOUR, 0x80FF8000, slot);
    const uint16_t checks[4] = {0x8410, 0xFFFF, 0xFFFF, 0x8410};
    const int32_t kite[] = {130, 40, 175, 80, 130, 150, 85, 80};
    gvm_gdi_set_draw_style(0x0000FF, 0, 2, slot);
    gvm_gdi_fill_polygon_pattern(kite, 4, 2, 2, checks, slot);

    // Images: keyed sprite, the same scaled, a copy of a region, 1-bit text.
    std::vector<uint16_t> img = sprite();
    gvm_gdi_draw_image(20, 40, 24, 24, img.data(), 0xFF00FF, slot);
    gvm_gdi_blit_scaled_keyed(50, 40, 24, 24, img.data(), 0xFF00FF, 200, slot);
    gvm_gdi_draw_image(-12, 140, 24, 24, img.data(), -1, slot);  // clipped, key shown
    gvm_gdi_copy_surface_rect(slot, 20, 40, 80, 50, 180, 150, slot);
    gvm_gdi_draw_mono_bitmap(20, 110, 18, 7, k_glyphs, 0x000000, GVM_GDI_NO_COLOUR, slot);
    gvm_gdi_draw_mono_bitmap(45, 110, 18, 7, k_glyphs, 0xFFFFFF, 0x000080, slot);
    gvm_gdi_draw_mono_bitmap(70, 110, 18, 7, k_glyphs, 0x0000FF, 0x80000000, slot);
}

TEST(Demo, EveryPrimitiveInOneFrame) {
    HeadlessDisplay display(DW, DH);
    ASSERT_NE(display.window(), nullptr);
    gvm_gdi_set_surface_layout("2110");
    gvm_gdi_set_display(DW, DH, display.window());
    gvm_gdi_startup();
    draw_demo(2);
    gvm_gdi_present_surface(2, 0);
    gvm_gdi_shutdown();
    std::vector<uint16_t> frame;
    int fw = 0, fh = 0;
    ASSERT_TRUE(plat_get_frame(&frame, &fw, &fh));
    ASSERT_EQ(fw, DW);
    ASSERT_EQ(fh, DH);
    const uint16_t bg = gvm_gdi_rgb_to_565(k_background);
    auto at = [&](int x, int y) { return frame[size_t(y) * DW + x]; };
    EXPECT_EQ(at(2, 2), bg);
    EXPECT_EQ(at(230, 95), bg) << "the star's centre is a hole (even-odd)";
    EXPECT_EQ(at(230, 55), gvm_gdi_rgb_to_565(0x00C0FF)) << "a point of the star is filled";
    EXPECT_EQ(at(330, 90), gvm_gdi_rgb_to_565(0x40B040));
    EXPECT_EQ(at(21, 41), bg) << "the sprite's key colour is not copied";
    EXPECT_EQ(at(32, 52), 0xF800);
    EXPECT_EQ(at(0, 142), 0xF81F) << "copied without a key";
    EXPECT_EQ(at(420, 205), bg) << "outlined circle, no fill";
    std::string dir = out_dir();
    if (dir.empty()) GTEST_SKIP() << "GVM_TEST_OUT is not set; no PNG written";
    EXPECT_TRUE(write_png(dir + "/raster_demo.png", frame.data(), DW, DH));
    // The same frame twice as large, for a closer look at single pixels.
    std::vector<uint16_t> zoom(size_t(4) * DW * DH);
    gvm_gdi_scale_blit(0, 0, DW, DH, frame.data(), -1, 200, 200, 2 * DW, 2 * DH, zoom.data());
    EXPECT_TRUE(write_png(dir + "/raster_demo_x2.png", zoom.data(), 2 * DW, 2 * DH));
}

}  // namespace
