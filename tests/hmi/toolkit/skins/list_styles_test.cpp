// The seven list styles from the demo pack's images and the layout's list
// colours: each style's arrow and row groups, the entry style by
// orientation, and a rebuild after a skin switch.
#include <gtest/gtest.h>

#include "hmi/layout/layout.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/kept_images.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "skins_fixture.h"
#include "tools/packbuild/lib/skin_files.h"

using namespace skins_test;

namespace {

// Prepares an 800x480 landscape display with the demo pack and colour file but loads no skin; each
// test loads skin 1 itself. The state it changes is global to the toolkit, so TearDown puts it
// back for the tests that follow.
class ListStyles : public SkinsTest {
  protected:
    void SetUp() override {
        SkinsTest::SetUp();
        saved_hooks_ = gvm_hmi_toolkit_hooks();
        gvm_hmi_set_toolkit_hooks({});
        // Zeroed layouts let a test see that the skin load filled them: a list colour other than 0
        // can then only come from the layout table.
        gvm_hmi_layout_set() = {};
        gvm_hmi_set_resolution_class(5);
        gvm_hmi_reset_layout_selection();
        gvm_hmi_config().orientation = 1;
        // Loaded before any skin, because a skin load selects its colours from these schemes.
        write_at(root_ / GVM_COLOUR_FILE_NAME, packbuild::colour_file_bytes(packbuild::demo_colour_file()));
        ASSERT_EQ(gvm_hmi_load_colour_schemes(""), 1);
        write_demo_pack(true);
    }
    void TearDown() override {
        gvm_hmi_set_toolkit_hooks(saved_hooks_);
        // No layout table is chosen for class 100 on a size it does not know, so a later test has
        // to set its own class.
        gvm_hmi_set_resolution_class(100);
        gvm_hmi_reset_layout_selection();
        gvm_hmi_clear_orientation_change_flag();
        gvm_hmi_set_current_skin_index(0);
        SkinsTest::TearDown();
    }
    gvm_toolkit_hooks saved_hooks_;
};

TEST_F(ListStyles, EachStyleTakesItsGroupsFromTheSkin) {
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    gvm_hmi_list_build_styles();
    // The numbers are offsets into the skin record: size_at gives the arrow's size, arrows the
    // first of its eight images, rows the first row image and bar_at the image whose width the
    // scroll track takes, less bar_less pixels.
    struct row {
        gvm_list_geometry* style;
        int size_at, arrows, rows, bar_at, bar_less;
    };
    // Styles 4 and 5 mix two groups: they take the arrow size from 12624 but the arrow images and
    // track width from 8464. Style 3 alone has a track one pixel narrower than its image.
    const row k_rows[] = {
        {gvm_hmi_list_default_style(), 12624, 12624, 12688, 12624, 0},
        {gvm_hmi_list_get_style(0), 12624, 12624, 12688, 12624, 0},
        {gvm_hmi_list_get_style(1), 12624, 12624, 13448, 12624, 0},
        {gvm_hmi_list_get_style(2), 8464, 8464, 8528, 8464, 0},
        {gvm_hmi_list_get_style(3), 8464, 8464, 9168, 8464, 1},
        {gvm_hmi_list_get_style(4), 12624, 8464, 6192, 8464, 0},
        {gvm_hmi_list_get_style(5), 12624, 8464, 5448, 8464, 0},
        {gvm_hmi_list_get_style(6), 12624, 12624, 12688, 12624, 0},
        {gvm_hmi_list_user_data_style(), 8464, 8464, 8960, 8464, 0},
    };
    const auto& L = gvm_hmi_layout_set().ListStyleLayout;
    // With zero colours on both sides the colour comparisons below would pass without proving
    // anything.
    ASSERT_NE(L.text_colour, 0u) << "the 800x480 table gave the list colours";
    for (const row& r : k_rows) {
        SCOPED_TRACE(testing::Message() << "rows " << r.rows);
        const gvm_list_geometry& g = *r.style;
        auto h = [](int at) { return gvm_hmi_skin_image(at).handle; };
        EXPECT_EQ(g.arrow_width, gvm_hmi_skin_image(r.size_at).width);
        EXPECT_EQ(g.arrow_height, gvm_hmi_skin_image(r.size_at).height);
        const int a = r.arrows, w = r.rows;
        // The middle two images are swapped against their order in the record: for 12624 the up
        // images are 12624, 12640, 12632 and 12648. The down images follow 32 further on in the
        // same pattern.
        const uint32_t up[4] = {h(a), h(a + 16), h(a + 8), h(a + 24)};
        const uint32_t down[4] = {h(a + 32), h(a + 48), h(a + 40), h(a + 56)};
        // Both sets share the image at w + 32 as their second entry. For 12688 the plain rows are
        // 12688, 12720 and 12696, the marked ones 12704, 12720 and 12728.
        const uint32_t rows[3] = {h(w), h(w + 32), h(w + 8)};
        const uint32_t marked[3] = {h(w + 16), h(w + 32), h(w + 40)};
        for (int i = 0; i < 4; ++i) {
            // Rules out a match between two missing images, whose handles would both be 0.
            EXPECT_NE(up[i], 0u);
            EXPECT_EQ(g.up_images[i], up[i]) << i;
            EXPECT_EQ(g.down_images[i], down[i]) << i;
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(g.row_images[i], rows[i]) << i;
            EXPECT_EQ(g.marked_images[i], marked[i]) << i;
        }
        EXPECT_EQ(g.row_width, gvm_hmi_skin_image(w).width);
        EXPECT_EQ(g.row_height, gvm_hmi_skin_image(w).height);
        EXPECT_EQ(g.track_width, gvm_hmi_skin_image(r.bar_at).width - r.bar_less);
        EXPECT_EQ(g.thumb_width, g.track_width);
        EXPECT_EQ(g.track_colour, L.track_colour);
        EXPECT_EQ(g.thumb_colour, L.thumb_colour);
        EXPECT_EQ(g.text_colour, L.text_colour);
        EXPECT_EQ(g.text_size, 3);
    }
    // The demo pack sizes the groups apart, so the table above tells them
    // apart too.
    EXPECT_NE(gvm_hmi_list_get_style(4)->arrow_width, gvm_hmi_list_get_style(4)->track_width);
    EXPECT_NE(gvm_hmi_list_get_style(1)->row_width, gvm_hmi_list_default_style()->row_width);
}

TEST_F(ListStyles, EntryStyleFollowsTheOrientation) {
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    gvm_hmi_config().orientation = 1;
    EXPECT_EQ(gvm_hmi_list_entry_style(), gvm_hmi_list_get_style(1));
    // Only the setting changes here, with no new load or build, so the entry style is chosen at
    // the time of the call.
    gvm_hmi_config().orientation = 0;
    EXPECT_EQ(gvm_hmi_list_entry_style(), gvm_hmi_list_default_style());
}

TEST_F(ListStyles, ASkinSwitchRebuildsThem) {
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    gvm_hmi_list_build_styles();
    const uint32_t before = gvm_hmi_list_user_data_style()->row_images[0];
    // build_styles is not called again after this, so the new row image must come from a rebuild
    // inside the switch.
    ASSERT_EQ(gvm_hmi_switch_skin(2), 1);
    EXPECT_EQ(gvm_hmi_list_user_data_style()->row_images[0], gvm_hmi_skin_image(8960).handle);
    EXPECT_NE(gvm_hmi_list_user_data_style()->row_images[0], before);
}

// A laid-out list keeps its arrow and row images unpacked (the same pixels
// the pack gives) until the next skin load; laying it out again keeps the
// new skin's.
TEST_F(ListStyles, AListKeepsItsImagesUntilTheNextSkinLoad) {
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    gvm_hmi_list_build_styles();
    gvm_hmi_clear_buttons();
    gvm_list l{};
    ASSERT_EQ(gvm_hmi_list_create(&l, 0, 0, 600, 400, 0, 5), 0);
    gvm_hmi_list_layout(&l, 0);
    // A reference to the live style, so after the switch it shows the new skin's handles and
    // sizes. The old row handle is therefore copied before the switch.
    const gvm_list_geometry& g = *gvm_hmi_list_default_style();
    auto same_as_pack = [](uint32_t h, int w, int ht) {
        const uint8_t* kept = gvm_hmi_kept_image(h, w, ht);
        const uint8_t* read = gvm_hmi_layout_bitmap_of(h, w, ht, GVM_SOURCE_PACK, 1);
        // A null from either side counts as a mismatch and is not read. The images are compared
        // over three bytes a pixel.
        return kept && read && std::equal(kept, kept + size_t(w) * ht * 3, read);
    };
    for (const uint32_t h : g.row_images) EXPECT_TRUE(same_as_pack(h, g.row_width, g.row_height)) << h;
    for (const uint32_t h : g.marked_images) EXPECT_TRUE(same_as_pack(h, g.row_width, g.row_height)) << h;
    for (const uint32_t h : g.down_images) EXPECT_TRUE(same_as_pack(h, g.arrow_width, g.arrow_height)) << h;
    const uint32_t old_row = g.row_images[0];
    ASSERT_EQ(gvm_hmi_switch_skin(2), 1);
    // The switch drops the kept images, and the new skin's are kept only once the list is laid out
    // again.
    EXPECT_EQ(gvm_hmi_kept_image(old_row, g.row_width, g.row_height), nullptr);
    gvm_hmi_list_layout(&l, 0);
    EXPECT_NE(g.row_images[0], old_row);
    EXPECT_TRUE(same_as_pack(g.row_images[0], g.row_width, g.row_height));
    gvm_hmi_clear_buttons();
}

}  // namespace
