// Surface table, layout string, trigonometry tables, orientation swap and
// frame hand-over.
#include <algorithm>

#include "raster_fixture.h"

namespace {

using namespace raster_test;

// Starts the surface table with various displays and layouts and checks the slot records, the
// pixel addresses and what reaches the window. There is no common set-up: a test chooses display
// or layout first and then calls gvm_gdi_startup, and slot may be used only after that, because it
// reads through the table pointer. Table, layout and display are global, so TearDown shuts down
// and puts back 2110 and 240 x 320; the test that expects no table relies on that.
class SurfaceTable : public testing::Test {
  protected:
    void TearDown() override {
        // Has to work without a table too, since one test starts none and another has already shut
        // down.
        gvm_gdi_shutdown();
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(240, 320, nullptr);
    }

    static const gvm_gdi_surface_slot& slot(int i) { return gvm_gdi_surface_table_get()->slots[i]; }
};

TEST_F(SurfaceTable, DefaultDisplayAndLayout) {
    gvm_gdi_set_display(240, 320, nullptr);
    gvm_gdi_startup();
    ASSERT_NE(gvm_gdi_surface_table_get(), nullptr);
    EXPECT_EQ(slot(0).width, 240);
    EXPECT_EQ(slot(0).height, 320);
    EXPECT_EQ(slot(0).stride, 0) << "slot 0 has no stride before the first swap";
    EXPECT_EQ(slot(0).pixels, nullptr);
    // Slot 1 is twice the display each way. The stride is in bytes: 480 pixels * 2 = 960.
    EXPECT_EQ(slot(1).width, 480);
    EXPECT_EQ(slot(1).height, 640);
    EXPECT_EQ(slot(1).stride, 960);
    // 644 rows of 960 bytes at least: two guard rows above and below.
    EXPECT_GE(gvm_gdi_slot_buffer_pixels(1), size_t(644) * 480);
    for (int i : {2, 3}) {
        EXPECT_EQ(slot(i).width, 240);
        EXPECT_EQ(slot(i).height, 320);
        EXPECT_EQ(slot(i).stride, 480);
        EXPECT_GE(gvm_gdi_slot_buffer_pixels(i), size_t(324) * 240);
    }
    EXPECT_EQ(slot(4).width, 0);
    EXPECT_EQ(slot(4).height, 0);
    EXPECT_EQ(slot(4).pixels, nullptr);
    EXPECT_EQ(gvm_gdi_get_surface_pixels(4), nullptr);
}

TEST_F(SurfaceTable, PixelAddressSkipsTwoGuardRows) {
    gvm_gdi_set_display(64, 48, nullptr);
    gvm_gdi_startup();
    // pixels points at the first guard row, so the visible area starts two slot widths in: 128
    // pixels for slot 2, 256 for slot 1, which is twice as wide.
    EXPECT_EQ(gvm_gdi_get_surface_pixels(2), slot(2).pixels + 2 * 64);
    EXPECT_EQ(gvm_gdi_surface_pixels(3), slot(3).pixels + 2 * 64);
    EXPECT_EQ(gvm_gdi_get_surface_pixels(1), slot(1).pixels + 2 * 128);
}

TEST_F(SurfaceTable, LayoutStringNeedsExactlyFourCharacters) {
    // A string of another length is refused and the layout still in force comes back.
    EXPECT_STREQ(gvm_gdi_set_surface_layout("211"), "2110");
    EXPECT_STREQ(gvm_gdi_set_surface_layout("21100"), "2110");
    EXPECT_STREQ(gvm_gdi_set_surface_layout("1005"), "1005");
    gvm_gdi_set_display(32, 16, nullptr);
    // The characters stand for slots 1 to 4 in order, so 1005 leaves slots 2 and 3 without pixels.
    gvm_gdi_startup();
    EXPECT_NE(slot(1).pixels, nullptr);
    EXPECT_EQ(slot(2).pixels, nullptr);
    EXPECT_EQ(slot(3).pixels, nullptr);
    // Any character but '0' gives the screen size; only slot 1 is doubled.
    EXPECT_NE(slot(4).pixels, nullptr);
    EXPECT_EQ(slot(4).width, 32);
    EXPECT_EQ(slot(4).height, 16);
}

TEST_F(SurfaceTable, SlotRectangles) {
    gvm_gdi_set_display(240, 320, nullptr);
    gvm_gdi_startup();
    // Filled with 9 to show that each field is written. The rectangle includes its last pixel, so
    // right is 240 - 1 = 239.
    gvm_rect16 r{9, 9, 9, 9};
    gvm_gdi_get_surface_rect(&r, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 239);
    EXPECT_EQ(r.bottom, 319);
    EXPECT_EQ(gvm_gdi_get_surface_pixels(0), nullptr) << "slot 0 has a rectangle but no pixels";
    gvm_gdi_get_surface_rect(&r, 1);
    EXPECT_EQ(r.right, 479);
    EXPECT_EQ(r.bottom, 639);
    gvm_rect16 untouched{7, 7, 7, 7};
    gvm_gdi_get_surface_rect(&untouched, 5);
    gvm_gdi_get_surface_rect(&untouched, -1);
    EXPECT_EQ(untouched.left, 7);
    EXPECT_EQ(untouched.right, 7);
}

TEST_F(SurfaceTable, NoTableMeansNothingHappens) {
    ASSERT_EQ(gvm_gdi_surface_table_get(), nullptr);
    gvm_rect16 r{7, 7, 7, 7};
    gvm_gdi_get_surface_rect(&r, 0);
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(gvm_gdi_get_surface_pixels(2), nullptr);
    gvm_gdi_set_user_word(5, 0);
    EXPECT_EQ(gvm_gdi_get_user_word(0), 0u);
    // None of these may touch memory without a table.
    gvm_gdi_set_orientation(1);
    gvm_gdi_fill_surface(1, 2, 3, 2);
    gvm_gdi_draw_thick_line(0, 0, 10, 10, 0xFF, 3, 2);
    const int32_t tri[] = {0, 0, 10, 0, 5, 10};
    gvm_gdi_fill_polygon_plain(tri, 3, 0xFF, 1, 0xFF00, 2);
    gvm_gdi_draw_circle(5, 5, 4, 0xFF, 0xFF, 1, 2);
    gvm_gdi_present_surface(2, 0);
    EXPECT_EQ(gvm_gdi_surface_table_get(), nullptr);
}

TEST_F(SurfaceTable, TrigonometryTables) {
    gvm_gdi_startup();
    const auto* t = gvm_gdi_surface_table_get();
    // A full circle has 1440 steps of a quarter degree, scaled by 1024 and cut towards zero. At
    // entry 1 the sine 4.47 becomes 4 and the cosine 1023.99 becomes 1023; at entry 1439 the sine
    // -4.47 becomes -4, not -5.
    struct {
        int i, sin, cos;
    } cases[] = {{0, 0, 1024}, {1, 4, 1023}, {360, 1024, 0}, {720, 0, -1024}, {1080, -1024, 0}, {1439, -4, 1023}};
    for (auto c : cases) {
        EXPECT_EQ(t->sine[c.i], c.sin) << "sine entry " << c.i;
        EXPECT_EQ(t->cosine[c.i], c.cos) << "cosine entry " << c.i;
    }
}

TEST_F(SurfaceTable, OrientationSwap) {
    gvm_gdi_set_display(240, 320, nullptr);
    gvm_gdi_startup();
    // Nothing is swapped, so slot 0 stays without a stride; the first real swap below gives it 320
    // * 2 = 640 bytes.
    gvm_gdi_set_orientation(0);  // already portrait
    EXPECT_EQ(slot(0).width, 240);
    EXPECT_EQ(slot(0).stride, 0);
    gvm_gdi_set_orientation(1);
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(slot(i).width, 320) << i;
        EXPECT_EQ(slot(i).height, 240) << i;
        EXPECT_EQ(slot(i).stride, 640) << i;
    }
    EXPECT_EQ(slot(1).width, 640);
    EXPECT_EQ(slot(1).height, 480);
    EXPECT_EQ(slot(1).stride, 1280);
    EXPECT_EQ(slot(4).width, 0);
    EXPECT_EQ(slot(4).height, 0);
    gvm_gdi_rotate_surfaces(1);  // already landscape
    EXPECT_EQ(slot(0).width, 320);
    gvm_gdi_rotate_surfaces(0);
    EXPECT_EQ(slot(0).width, 240);
    EXPECT_EQ(slot(2).stride, 480);
}

// After a portrait-to-landscape swap the same buffer must still hold the
// guard rows of the new shape: a thick line along the bottom row stamps one
// row below it.
TEST_F(SurfaceTable, SwappedBufferKeepsGuardRows) {
    // Upright the slot needs (480 + 4) * 240 = 116160 pixels, turned it needs (240 + 4) * 480 =
    // 117120. A buffer sized for the first shape alone would be 960 pixels short.
    gvm_gdi_set_display(240, 480, nullptr);
    gvm_gdi_startup();
    gvm_gdi_set_orientation(1);
    ASSERT_EQ(slot(2).width, 480);
    gvm_gdi_fill_surface(0, 0, 255, 2);
    // Squares of side 17 start 17 / 4 = 4 rows above their point, so the point at row 228 covers
    // rows 224 to 240, the first row below the surface.
    for (int x = 0; x < 470; x += 7) gvm_gdi_draw_thick_line(x, 200, x + 9, 239, 0xFF, 17, 2);
    uint16_t* p = gvm_gdi_get_surface_pixels(2);
    EXPECT_EQ(p[239 * 480 + 479], 0x001F);
    EXPECT_GE(gvm_gdi_slot_buffer_pixels(2), size_t(244) * 480);
}

TEST_F(SurfaceTable, SecondStartupReplacesTheTable) {
    gvm_gdi_set_display(32, 16, nullptr);
    gvm_gdi_startup();
    gvm_gdi_set_display(16, 32, nullptr);
    // No shutdown in between: startup itself has to replace the old table.
    gvm_gdi_startup();
    EXPECT_EQ(slot(2).width, 16);
    EXPECT_EQ(slot(2).height, 32);
}

TEST_F(SurfaceTable, UserWords) {
    gvm_gdi_startup();
    for (int i = 0; i < 4; ++i) gvm_gdi_set_user_word(uint32_t(100 + i), i);
    // The valid words are 0 to 3; these two writes must not change any of them.
    gvm_gdi_set_user_word(999, 4);
    gvm_gdi_set_user_word(999, -1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gvm_gdi_get_user_word(i), uint32_t(100 + i));
    EXPECT_EQ(gvm_gdi_get_user_word(4), 0u);
}

TEST_F(SurfaceTable, PresentHandsVisiblePixelsToTheWindow) {
    // Comes first because the display set-up below needs its window, which is null if the platform
    // did not start.
    HeadlessDisplay display(8, 4);
    ASSERT_NE(display.window(), nullptr);
    gvm_gdi_set_display(8, 4, display.window());
    gvm_gdi_startup();
    gvm_gdi_fill_surface(255, 0, 0, 2);
    // The last visible pixel, 3 * 8 + 7 = 31; a hand-over that began at the guard rows would miss
    // it.
    gvm_gdi_get_surface_pixels(2)[3 * 8 + 7] = 0x1234;
    gvm_gdi_fill_surface(0, 255, 0, 3);
    std::vector<uint16_t> before, frame;
    int w = 0, h = 0;
    ASSERT_TRUE(plat_get_frame(&before, &w, &h));
    // Slot 0, a slot without pixels and an unknown slot show nothing.
    for (int s : {0, 4, 7}) gvm_gdi_present_surface(s, 0);
    ASSERT_TRUE(plat_get_frame(&frame, &w, &h));
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 4);
    EXPECT_EQ(frame, before);
    gvm_gdi_present_surface(2, 0);
    ASSERT_TRUE(plat_get_frame(&frame, &w, &h));
    EXPECT_EQ(frame[0], 0xF800);
    EXPECT_EQ(frame[31], 0x1234);
    gvm_gdi_present_surface(3, 0);
    ASSERT_TRUE(plat_get_frame(&frame, &w, &h));
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x07E0), 32);
    // Runs before display goes out of scope, so the table is gone while its window still exists.
    gvm_gdi_shutdown();
    gvm_gdi_present_surface(2, 0);  // no table: nothing, no crash
}

}  // namespace
