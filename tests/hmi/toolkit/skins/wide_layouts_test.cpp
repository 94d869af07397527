// The wide landscape displays through the real skin load: the loader runs
// the display's table over the loaded skin, and the shell's and the
// toolkit's readers follow the set's fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/dpad.h"
#include "skins_fixture.h"
#include "tools/packbuild/lib/manifest.h"

namespace skins_test {
namespace {

struct wide_display {
    int width, height, resolution_class;
    int16_t title_bar, strip, hint_size;  // as the table gives them
};

constexpr wide_display k_wide[] = {
    {480, 240, 11, 40, 30, 3}, {480, 272, 6, 40, 30, 3}, {640, 480, 4, 65, 65, 2}, {800, 480, 5, 65, 65, 3}};

std::string wide_name(const testing::TestParamInfo<wide_display>& p) {
    return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
}

class WideLayouts : public SkinsTest, public testing::WithParamInterface<wide_display> {
  protected:
    int screen_w() const override { return GetParam().width; }
    int screen_h() const override { return GetParam().height; }

    void SetUp() override {
        SkinsTest::SetUp();
        gvm_hmi_reset_skin_loaders();
        gvm_hmi_set_resolution_class(GetParam().resolution_class);
        gvm_hmi_config().orientation = 1;
    }
    void TearDown() override {
        gvm_hmi_reset_skin_loaders();
        gvm_hmi_set_current_skin_index(0);
        SkinsTest::TearDown();
    }

    // A pack of landscape skins 0 to 2 whose title-bar buttons are
    // `title_h` high, the bar under them 30 and the direction pad 240 x 120;
    // the other images absent.
    void write_pack(int title_h) {
        const std::string size = std::to_string(GetParam().resolution_class);
        const std::string manifest = "image at=11816 gen=placeholder size=" + size + ":60x" + std::to_string(title_h) +
                                     "\nimage at=11848 gen=placeholder size=" + size + ":60x" +
                                     std::to_string(title_h) + "\nimage at=12768 gen=placeholder size=" + size +
                                     ":80x30\nimage at=4048 gen=dpad state=normal size=" + size + ":240x120\n";
        std::vector<packbuild::manifest_entry> m;
        std::string error;
        ASSERT_TRUE(packbuild::parse_manifest(manifest, &m, &error)) << error;
        packbuild::build_options o;
        o.resolution_class = GetParam().resolution_class;
        o.skin_ids = {0, 1, 2};
        o.kinds = {GVM_SKIN_KIND_LANDSCAPE};
        packbuild::pack p;
        ASSERT_TRUE(packbuild::build_pack(m, o, &p, &error)) << error;
        packbuild::write_options w;
        w.compression_level = 1;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(packbuild::write_pack(p, w, &bytes, &error)) << error;
        gvm_hmi_close_resource_pack();
        write_at(folder() / GVM_PACK_FILE_NAME, bytes);
    }
};

TEST_P(WideLayouts, TheLoadRunsTheDisplaysTable) {
    const wide_display& d = GetParam();
    write_pack(40);
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    const gvm_layout_set& L = gvm_hmi_layout_set();
    EXPECT_EQ(L.DisplayLayout.width, d.width);
    EXPECT_EQ(L.DisplayLayout.height, d.height);
    EXPECT_EQ(L.TitleBarLayout.bar_height, d.title_bar);
    EXPECT_EQ(L.BottomHintLayout.strip_height, d.strip);
    EXPECT_EQ(L.BottomHintLayout.font_size, d.hint_size);
    EXPECT_EQ(L.BottomHintLayout.text_width, d.width);
    // Title-bar buttons 40 high and the bar 30: every result list at 70,
    // the district list at 71.
    EXPECT_EQ(L.SearchListLayout_770016.list_y, 70);
    EXPECT_EQ(L.SearchListLayout_770121.list_y, 71);
    EXPECT_EQ(L.SearchListLayout_770016.map_x, d.width - 60);
    // Nothing of the built-in stand-in values is left: the title bar is the
    // table's, not 32.
    EXPECT_NE(L.TitleBarLayout.bar_height, 32);
}

TEST_P(WideLayouts, TallerTitleBarButtonsMoveTheListsDown) {
    write_pack(40);
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    const int16_t before = gvm_hmi_layout_set().SearchListLayout_770016.list_y;
    write_pack(55);
    ASSERT_EQ(gvm_hmi_load_landscape_skin(2), 1);
    EXPECT_EQ(gvm_hmi_layout_set().SearchListLayout_770016.list_y, before + 15);
    EXPECT_EQ(gvm_hmi_layout_set().SearchListLayout_770121.list_y, before + 16);
}

// The readers take the pad's place and the display's shape from the set.
TEST_P(WideLayouts, ReadersFollowTheSet) {
    const wide_display& d = GetParam();
    write_pack(40);
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    const gvm_layout_set& L = gvm_hmi_layout_set();
    // The direction pad: 800x480 gives (545, 354); the others keep its
    // margins from the lower right corner.
    const int pad_x = L.Map3DButtonsLayout.pad_x, pad_y = L.Map3DButtonsLayout.pad_y;
    EXPECT_EQ(pad_x, d.width - 255);
    EXPECT_EQ(pad_y, d.height - 126);
    EXPECT_EQ(gvm_hmi_dpad_hit(pad_x + 120, pad_y + 10), 3);
    EXPECT_EQ(gvm_hmi_dpad_hit(pad_x + 120, pad_y + 110), 4);
    // The portrait test reads the layout's shape.
    gvm_hmi_config().orientation = -1;
    EXPECT_EQ(gvm_hmi_is_portrait(), 0);
    gvm_hmi_clear_buttons();
}

// The load runs only the table: every field the table does not assign
// keeps what an earlier run left (the built-in stand-in no longer runs
// first).
TEST_P(WideLayouts, ALoadKeepsWhatTheTableDoesNotAssign) {
    const wide_display& d = GetParam();
    write_pack(40);
    gvm_layout_set& L = gvm_hmi_layout_set();
    std::memset(static_cast<void*>(&L), 0x5A, sizeof L);
    const gvm_layout_set before = L;
    const gvm_layout_apart apart = gvm_hmi_layout_apart();
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    const std::string name = std::to_string(d.width) + "x" + std::to_string(d.height);
    const gvm_layout_table_info* t = gvm_layout_find_table(name.c_str());
    ASSERT_NE(t, nullptr);
    std::vector<bool> assigned(GVM_LAYOUT_FIELD_COUNT, false);
    for (size_t i = 0; i < t->assigned_count; ++i) assigned[t->assigned[i].field] = true;
    size_t kept = 0;
    for (size_t f = 0; f < GVM_LAYOUT_FIELD_COUNT; ++f) {
        if (assigned[f] || gvm_layout_fields(nullptr)[f].apart) continue;
        ++kept;
        EXPECT_EQ(gvm_layout_field_value(L, apart, f), gvm_layout_field_value(before, apart, f))
            << gvm_layout_fields(nullptr)[f].group << "." << gvm_layout_fields(nullptr)[f].field;
    }
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(L.DisplayLayout.width, d.width);
}

INSTANTIATE_TEST_SUITE_P(Tables, WideLayouts, testing::ValuesIn(k_wide), wide_name);

}  // namespace
}  // namespace skins_test
