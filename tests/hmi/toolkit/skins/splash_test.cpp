// The start-up picture: the entry of orientation, stage and skin, the
// failure codes, and the picture's pixels on the screens' surface.
#include "skins_fixture.h"

namespace skins_test {
namespace {

// Writes splash files and finds out from the screen surface which picture was drawn. Each small
// picture carries its entry number, which drawn() reads back, with -1 for a surface without a
// stamp. SetUp asks for a full redraw because gvm_hmi_show_splash returns 0 without drawing when
// none is pending.
class Splash : public SkinsTest {
  protected:
    void SetUp() override {
        SkinsTest::SetUp();
        gvm_hmi_set_full_redraw(1);
    }
    // count lets a test store a number that disagrees with the entries, such as 8 over five of
    // them.
    void write_splash(const std::vector<packbuild::splash_entry>& e, int64_t count = -1) {
        write_at(folder() / GVM_SPLASH_FILE_NAME, packbuild::splash_file_bytes(e, count));
    }
    // Small pictures with the entry number stamped, as the demo's.
    static std::vector<packbuild::splash_entry> small_entries(int n = 8) {
        std::vector<packbuild::splash_entry> out;
        for (int p = 0; p < n; ++p) {
            packbuild::splash_entry e;
            e.width = 40;
            e.height = 20;
            e.pixels.assign(40 * 20, static_cast<uint16_t>(0x1000 + p));
            // The stamp replaces the first two pixels only; the rest keep 0x1000 + p, so entry 7
            // is filled with 0x1007.
            e.pixels[0] = 0x5354;
            e.pixels[1] = static_cast<uint16_t>(p);
            out.push_back(e);
        }
        return out;
    }
    static const uint16_t* screen() { return gvm_gdi_get_surface_pixels(gvm_hmi_screen_slot()); }
    static int drawn() { return packbuild::splash_stamp(screen()); }
    static void clear() { std::fill_n(gvm_gdi_get_surface_pixels(gvm_hmi_screen_slot()), 800 * 480, uint16_t(0)); }
};

TEST(SplashEntry, ByOrientationStageAndSkin) {
    // The entry is 4 for landscape, plus 2 for stage 1, plus 1 for a skin other than 1: landscape,
    // stage 1, skin 2 gives 4 + 2 + 1 = 7.
    EXPECT_EQ(gvm_hmi_splash_entry(false, 0, 1), 0);
    EXPECT_EQ(gvm_hmi_splash_entry(false, 0, 3), 1);
    EXPECT_EQ(gvm_hmi_splash_entry(false, 1, 1), 2);
    EXPECT_EQ(gvm_hmi_splash_entry(false, 1, 0), 3);
    EXPECT_EQ(gvm_hmi_splash_entry(true, 0, 1), 4);
    EXPECT_EQ(gvm_hmi_splash_entry(true, 0, 2), 5);
    EXPECT_EQ(gvm_hmi_splash_entry(true, 1, 1), 6);
    EXPECT_EQ(gvm_hmi_splash_entry(true, 1, 2), 7);
}

TEST_F(Splash, EntryBySettingStageAndSkin) {
    write_splash(small_entries());
    struct row {
        int orientation, stage, skin, entry;
    };
    // The display is 800 x 480: landscape when the setting follows it.
    const row rows[] = {{1, 1, 2, 7}, {1, 0, 1, 4}, {0, 0, 1, 0}, {0, 1, 5, 3}, {-1, 0, 2, 5}, {-1, 1, 1, 6}};
    // Orientation -1 takes the display's shape, so {-1, 0, 2} counts as landscape and gives 4 + 0
    // + 1 = 5.
    for (const row& x : rows) {
        SCOPED_TRACE(std::to_string(x.orientation) + " " + std::to_string(x.stage) + " " + std::to_string(x.skin));
        // Without this the stamp of the row before could pass for a new picture.
        clear();
        gvm_hmi_config().orientation = static_cast<int16_t>(x.orientation);
        settings_.skin = static_cast<uint16_t>(x.skin);
        ASSERT_EQ(gvm_hmi_show_splash(x.stage), 0);
        EXPECT_EQ(drawn(), x.entry);
        // The whole picture at (0, 0), nothing beside it.
        EXPECT_EQ(screen()[19 * 800 + 39], 0x1000 + x.entry);
        EXPECT_EQ(screen()[20 * 800], 0);
        EXPECT_EQ(screen()[40], 0);
    }
}

TEST_F(Splash, FailureCodesAndNoPendingRepaint) {
    EXPECT_EQ(gvm_hmi_show_splash(0), -1) << "no file";
    write_splash({}, 0);
    EXPECT_EQ(gvm_hmi_show_splash(0), -2);
    write_splash({}, -5);
    EXPECT_EQ(gvm_hmi_show_splash(0), -2);
    // With the fixture's skin 1, landscape makes stage 0 ask for entry 4 and stage 1 for entry 6.
    gvm_hmi_config().orientation = 1;
    std::vector<packbuild::splash_entry> e = small_entries();
    e[4].kind = 3;
    write_splash(e);
    EXPECT_EQ(gvm_hmi_show_splash(0), -3) << "entry 4 is no picture";
    EXPECT_EQ(gvm_hmi_show_splash(1), 0) << "entry 6 lies behind it: the walk passes the other kind";
    EXPECT_EQ(drawn(), 6);
    write_splash(small_entries(5));
    EXPECT_EQ(gvm_hmi_show_splash(1), -4) << "five entries";
    // The count of 8 admits entry 6, but the walk runs out of data after entry 4 and ends with the
    // same code.
    write_splash(small_entries(5), 8);
    EXPECT_EQ(gvm_hmi_show_splash(1), -4) << "a count past the file's end";
    // Entry 6 was drawn above and its stamp would still be there.
    clear();
    write_splash(small_entries());
    gvm_hmi_set_full_redraw(0);
    EXPECT_EQ(gvm_hmi_show_splash(1), 0);
    EXPECT_EQ(drawn(), -1) << "nothing drawn without a pending repaint";
}

TEST_F(Splash, PicturesShortOfTheirSizeOrTooLargeAreNotDrawn) {
    gvm_hmi_config().orientation = 1;
    std::vector<packbuild::splash_entry> e = small_entries();
    // 40 x 20 pixels of two bytes need 1600 bytes; the entry claims 1598. The call still returns
    // 0, so only the surface shows that nothing was drawn.
    e[4].data_size = 40 * 20 * 2 - 2;  // one pixel short
    write_splash(e);
    EXPECT_EQ(gvm_hmi_show_splash(0), 0);
    EXPECT_EQ(drawn(), -1);
    e = small_entries();
    e[4].width = 800;
    e[4].height = 1000;  // more than the packed half holds
    e[4].pixels.assign(800 * 1000, 7);
    write_splash(e);
    EXPECT_EQ(gvm_hmi_show_splash(0), 0);
    // This picture has no stamp, so drawn() would give -1 either way; a drawn one would leave 7
    // here.
    EXPECT_EQ(screen()[5], 0);
}

TEST_F(Splash, DemoPicturesFillTheScreen) {
    const std::vector<packbuild::splash_entry> d = packbuild::demo_splash(800, 480);
    write_splash(d);
    gvm_hmi_config().orientation = 1;
    settings_.skin = 2;
    ASSERT_EQ(gvm_hmi_show_splash(1), 0);
    EXPECT_EQ(drawn(), 7);
    EXPECT_EQ(d[7].width, 800u);
    EXPECT_EQ(d[0].width, 480u);
    EXPECT_EQ(d[0].height, 800u);
    // The picture is as wide as the surface, so the rows follow each other alike in both and one
    // linear comparison covers the screen.
    EXPECT_TRUE(std::equal(d[7].pixels.begin(), d[7].pixels.end(), screen()));
}

}  // namespace
}  // namespace skins_test
