// The resolution class of a display, the layout initialiser of each family,
// the skin loaders over the demo pack, the skin switch and the
// portrait/landscape toggle through recording stand-ins of the display.
#include <cstring>

#include "hmi/layout/layout.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "skins_fixture.h"
#include "tools/packbuild/lib/pack_builder.h"

namespace skins_test {
namespace {

struct display_case {
    int w, h;
    int cls;
};
constexpr display_case k_displays[] = {{240, 320, 0}, {320, 240, 1},  {400, 234, 2}, {480, 234, 3},
                                       {640, 480, 4}, {800, 480, 5},  {480, 272, 6}, {400, 240, 7},
                                       {240, 292, 8}, {480, 640, 10}, {480, 240, 11}};

class Resolution : public SkinsTest {};

TEST_F(Resolution, ElevenSizesUnderEachOrientationSetting) {
    for (const display_case& d : k_displays)
        for (int16_t orientation : {0, 1, -1}) {
            SCOPED_TRACE(std::to_string(d.w) + "x" + std::to_string(d.h) + " setting " + std::to_string(orientation));
            gvm_hmi_config().orientation = orientation;
            gvm_hmi_set_resolution_class(42);
            gvm_hmi_detect_resolution_class(d.w, d.h);
            int w = d.w, h = d.h;
            if ((orientation == 0 && w > h) || (orientation == 1 && w < h)) std::swap(w, h);
            EXPECT_EQ(ctx_.screen_width, w);
            EXPECT_EQ(ctx_.screen_height, h);
            int expected = 42;
            for (const display_case& k : k_displays)
                if (k.w == w && k.h == h) expected = k.cls;
            EXPECT_EQ(gvm_hmi_resolution_class(), expected);
        }
}

TEST_F(Resolution, PartCasesAndTheTurnedDisplay) {
    gvm_hmi_config().orientation = 0;
    gvm_hmi_detect_resolution_class(320, 240);
    EXPECT_EQ(ctx_.screen_width, 240);
    EXPECT_EQ(ctx_.screen_height, 320);
    EXPECT_EQ(gvm_hmi_resolution_class(), 0);
    // Following the display: 800 x 480, then turned.
    gvm_hmi_config().orientation = -1;
    gvm_hmi_detect_resolution_class(0, 0);
    EXPECT_EQ(ctx_.screen_width, 800);
    EXPECT_EQ(gvm_hmi_resolution_class(), 5);
    ASSERT_TRUE(plat_set_display_orientation(PLAT_DMDO_90));
    gvm_hmi_detect_resolution_class(0, 0);
    EXPECT_EQ(ctx_.screen_width, 480);
    EXPECT_EQ(ctx_.screen_height, 800);
    EXPECT_EQ(gvm_hmi_resolution_class(), 5) << "no class for 480x800";
}

TEST(LayoutChoice, EverySizeBothFamilies) {
    struct row {
        int w, h, cls;
        const char* portrait;
        const char* landscape;
    };
    const row rows[] = {
        {240, 320, 0, "240x320", "320x240"}, {320, 240, 1, "240x320", "320x240"}, {400, 234, 2, nullptr, "400x234"},
        {480, 234, 3, nullptr, "480x234"},   {640, 480, 4, "480x640", "640x480"}, {480, 640, 10, "480x640", "640x480"},
        {800, 480, 5, nullptr, "800x480"},   {480, 800, 5, nullptr, "800x480"},   {480, 272, 6, nullptr, "480x272"},
        {400, 240, 7, "240x400", "400x240"}, {240, 400, 7, "240x400", "400x240"}, {240, 292, 8, nullptr, nullptr},
        {480, 240, 11, nullptr, "480x240"},  {123, 45, 4, nullptr, "640x480"},    {123, 45, 100, nullptr, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h) + " class " + std::to_string(r.cls));
        const gvm_layout_initialiser p = gvm_hmi_choose_layout(true, r.w, r.h, r.cls);
        const gvm_layout_initialiser l = gvm_hmi_choose_layout(false, r.w, r.h, r.cls);
        EXPECT_STREQ(p.name, r.portrait);
        EXPECT_STREQ(l.name, r.landscape);
        EXPECT_EQ(p.run == nullptr, r.portrait == nullptr);
        EXPECT_EQ(l.run == nullptr, r.landscape == nullptr);
    }
}

// The demo pack of 800 x 480 with only landscape skins or both kinds, and
// the colour scheme file.
class Loaders : public SkinsTest {
  protected:
    void SetUp() override {
        SkinsTest::SetUp();
        saved_hooks_ = gvm_hmi_toolkit_hooks();
        gvm_hmi_set_toolkit_hooks({});
        gvm_hmi_layout_set() = {};
        gvm_hmi_set_resolution_class(5);
        gvm_hmi_reset_layout_selection();
        gvm_hmi_config().orientation = 1;
        write_at(root_ / GVM_COLOUR_FILE_NAME, packbuild::colour_file_bytes(packbuild::demo_colour_file()));
        ASSERT_EQ(gvm_hmi_load_colour_schemes(""), 1);
    }
    void TearDown() override {
        gvm_hmi_set_toolkit_hooks(saved_hooks_);
        gvm_hmi_set_resolution_class(100);
        gvm_hmi_reset_layout_selection();
        gvm_hmi_clear_orientation_change_flag();
        gvm_hmi_set_current_skin_index(0);
        SkinsTest::TearDown();
    }
    void write_pack(bool with_portrait) { write_demo_pack(with_portrait); }
    gvm_toolkit_hooks saved_hooks_;
};

TEST_F(Loaders, LoadRunsTheFamilyInitialiserWithTheSkinsColours) {
    write_pack(true);
    ASSERT_EQ(gvm_hmi_load_landscape_skin(2), 1);
    EXPECT_EQ(gvm_hmi_current_skin_index(), 1);
    EXPECT_EQ(gvm_hmi_layout_set().DisplayLayout.width, 800);
    EXPECT_EQ(gvm_hmi_scheme_colour_block()[25], packbuild::demo_colour_block(2)[25]);
    // The 800 x 480 table ran over the loaded skin and its colours.
    static const gvm_layout_set k_zero{};
    const gvm_layout_set loaded = gvm_hmi_layout_set();
    EXPECT_NE(std::memcmp(&loaded, &k_zero, sizeof loaded), 0);
    gvm_hmi_layout_set() = {};
    ASSERT_EQ(gvm_hmi_run_layout_table("800x480", gvm_hmi_layout_input(800, 480)), 1);
    EXPECT_EQ(std::memcmp(&gvm_hmi_layout_set(), &loaded, sizeof loaded), 0);
    // Portrait on 800 x 480: no initialiser, the layouts stay.
    gvm_hmi_layout_set().TitleBarLayout.bar_height = 77;
    ASSERT_EQ(gvm_hmi_load_portrait_skin(1), 1);
    EXPECT_EQ(gvm_hmi_current_skin_index(), 0);
    EXPECT_EQ(gvm_hmi_layout_set().TitleBarLayout.bar_height, 77);
}

// The perspective view's label colour is the layout's, handed to the
// engine's context by every load that runs the tables.
TEST_F(Loaders, TheContextTakesTheLayoutsLabelColour) {
    write_pack(false);
    ctx_.label_colour_3d = 0x00123456;
    ASSERT_EQ(gvm_hmi_load_landscape_skin(2), 1);
    const uint32_t colour = gvm_hmi_layout_apart().MapViewLayout.label_colour_3d;
    EXPECT_NE(colour, 0u) << "the 800 x 480 table gives it";
    EXPECT_EQ(ctx_.label_colour_3d, colour);
    ctx_.label_colour_3d = 0;
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    EXPECT_EQ(ctx_.label_colour_3d, colour);
}

TEST_F(Loaders, AFailedLoadKeepsIndexLayoutAndTables) {
    write_pack(false);
    ASSERT_EQ(gvm_hmi_load_landscape_skin(2), 1);
    const uint32_t icon = gvm_hmi_skin_tables().user_point_icon[0];
    gvm_hmi_layout_set().TitleBarLayout.bar_height = 55;
    EXPECT_EQ(gvm_hmi_load_portrait_skin(1), 0) << "no portrait skin in the pack";
    EXPECT_EQ(gvm_hmi_current_skin_index(), 1);
    EXPECT_EQ(gvm_hmi_layout_set().TitleBarLayout.bar_height, 55);
    EXPECT_EQ(gvm_hmi_skin_tables().user_point_icon[0], icon);
}

TEST_F(Loaders, ADisplayNoFamilyServesFailsUntilAnInitialiserRan) {
    write_pack(true);
    ctx_.screen_width = 240;
    ctx_.screen_height = 292;
    gvm_hmi_set_resolution_class(8);
    EXPECT_EQ(gvm_hmi_load_portrait_skin(1), 0);
    EXPECT_EQ(gvm_hmi_load_landscape_skin(1), 0);
    ctx_.screen_width = 800;
    ctx_.screen_height = 480;
    gvm_hmi_set_resolution_class(5);
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    ctx_.screen_width = 240;
    ctx_.screen_height = 292;
    gvm_hmi_set_resolution_class(8);
    EXPECT_EQ(gvm_hmi_load_landscape_skin(2), 1) << "later loads keep the previous values";
    EXPECT_EQ(gvm_hmi_layout_set().DisplayLayout.width, 800);
}

// What the display side heard.
struct display_record {
    int rotations = 0, last_want = -1, answer = 1, stores = 0, engine = 0;
};
display_record g_display;

class Toggle : public Loaders {
  protected:
    void SetUp() override {
        Loaders::SetUp();
        gvm_hmi_init_text_table();  // the warning's text
        g_display = {};
        gvm_toolkit_hooks h{};
        // Turns the headless display as the shell's does, when it agrees.
        h.rotate_display = [](int want, int) {
            ++g_display.rotations;
            g_display.last_want = want;
            if (g_display.answer) plat_set_display_orientation(want ? PLAT_DMDO_90 : PLAT_DMDO_0);
            return g_display.answer;
        };
        h.store_surface_sizes = [] {
            ++g_display.stores;
            return 0;
        };
        h.orientation_to_engine = [] { ++g_display.engine; };
        gvm_hmi_set_toolkit_hooks(h);
    }
};

// On 320 x 240, which both families serve, with the orientation following
// the display: the system turns the display, and the toggle follows it.
class ToggleSmall : public Toggle {
  protected:
    int screen_w() const override { return 320; }
    int screen_h() const override { return 240; }
    void SetUp() override {
        Toggle::SetUp();
        gvm_hmi_set_resolution_class(1);
        gvm_hmi_config().orientation = -1;
        gvm_hmi_config().auto_rotation = 1;
    }
    static std::pair<int, int> surface(int slot) {
        gvm_rect16 r{};
        gvm_gdi_get_surface_rect(&r, slot);
        return {r.right - r.left + 1, r.bottom - r.top + 1};
    }
};

TEST_F(ToggleSmall, SucceedsRefusedOrFailsToLoad) {
    write_pack(true);
    ASSERT_EQ(gvm_hmi_load_landscape_skin(2), 1);
    ASSERT_TRUE(plat_set_display_orientation(PLAT_DMDO_90));  // the system's turn
    settings_.portrait = 1;                                   // the caller flipped it
    gvm_hmi_list_default_style()->arrow_width = -7;
    EXPECT_EQ(gvm_hmi_toggle_orientation(2), 1);
    EXPECT_EQ(g_display.rotations, 1);
    EXPECT_EQ(g_display.last_want, 1);
    EXPECT_EQ(settings_.portrait, 1);
    EXPECT_EQ(g_display.stores, 1);
    EXPECT_EQ(g_display.engine, 1);
    // The list styles were rebuilt from the portrait skin.
    EXPECT_EQ(gvm_hmi_list_default_style()->arrow_width, gvm_hmi_skin_image(12624).width);
    EXPECT_EQ(gvm_hmi_orientation_change_flag(), 0);
    EXPECT_TRUE(boxes_.empty());
    // The layouts and every surface have the portrait shape.
    EXPECT_EQ(gvm_hmi_layout_set().DisplayLayout.width, 240);
    EXPECT_EQ(gvm_hmi_layout_set().DisplayLayout.height, 320);
    for (int slot : {0, 2, 3}) EXPECT_EQ(surface(slot), std::make_pair(240, 320)) << slot;

    // Refused by the display: the flag goes back, the old orientation's skin
    // is loaded again and the warning shows; the change flag stays.  The
    // display refused: it is not asked again.
    ASSERT_TRUE(plat_set_display_orientation(PLAT_DMDO_0));
    g_display.answer = 0;
    settings_.portrait = 0;
    EXPECT_EQ(gvm_hmi_toggle_orientation(2), 1);
    EXPECT_EQ(settings_.portrait, 1);
    EXPECT_EQ(g_display.rotations, 2);
    EXPECT_EQ(gvm_hmi_orientation_change_flag(), 1);
    EXPECT_EQ(g_display.stores, 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Warning: System don't support the operation!(100)");
    gvm_hmi_clear_orientation_change_flag();

    // A portrait skin the pack does not have: refused before the display
    // is asked, the landscape layouts kept.
    write_pack(false);
    gvm_hmi_close_resource_pack();
    g_display.answer = 1;
    settings_.portrait = 0;
    ASSERT_EQ(gvm_hmi_load_landscape_skin(2), 1);
    settings_.portrait = 1;
    const int asked = g_display.rotations;
    EXPECT_EQ(gvm_hmi_toggle_orientation(2), 1);
    EXPECT_EQ(g_display.rotations, asked);
    EXPECT_EQ(settings_.portrait, 0);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(gvm_hmi_current_skin_index(), 1);
    EXPECT_EQ(gvm_hmi_layout_set().DisplayLayout.width, 320);
}

// No portrait layout serves 800 x 480: the skin loads, but the layouts would
// keep their landscape shape, so the toggle is refused before the display
// is asked to turn; a display the system turned already is asked back to
// landscape, and the landscape skin loads again on its size.
TEST_F(Toggle, NoPortraitFamilyRefusesAndTurnsTheDisplayBack) {
    write_pack(true);
    gvm_hmi_config().orientation = -1;
    gvm_hmi_config().auto_rotation = 1;
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    for (const int turned : {PLAT_DMDO_0, PLAT_DMDO_90}) {
        SCOPED_TRACE(turned);
        ASSERT_TRUE(plat_set_display_orientation(turned));
        g_display = {};
        boxes_.clear();
        settings_.portrait = 1;
        EXPECT_EQ(gvm_hmi_toggle_orientation(1), 1);
        EXPECT_EQ(settings_.portrait, 0);
        EXPECT_EQ(g_display.rotations, turned == PLAT_DMDO_0 ? 0 : 1);
        EXPECT_EQ(g_display.last_want, turned == PLAT_DMDO_0 ? -1 : 0);
        EXPECT_EQ(g_display.stores, 0);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], "Warning: System don't support the operation!(100)");
        EXPECT_EQ(gvm_hmi_orientation_change_flag(), 1);
        gvm_hmi_clear_orientation_change_flag();
        // The display turned back before the landscape skin loaded again on
        // its size.
        int w = 0, h = 0;
        plat_screen_size(&w, &h);
        EXPECT_EQ(w, 800);
        EXPECT_EQ(ctx_.screen_width, 800);
        EXPECT_EQ(gvm_hmi_layout_set().DisplayLayout.width, 800);
        EXPECT_EQ(gvm_hmi_layout_set().DisplayLayout.height, 480);
        gvm_rect16 r{};
        gvm_gdi_get_surface_rect(&r, 2);
        EXPECT_EQ(r.right + 1, 800) << "the surfaces keep their shape";
    }
}

TEST_F(Toggle, SwitchSkinStoresLoadsAndRelays) {
    write_pack(true);
    ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    gvm_hmi_list_default_style()->arrow_width = -7;
    gvm_hmi_list_default_style()->track_colour = 0xABCDEF;
    EXPECT_EQ(gvm_hmi_switch_skin(2), 1);
    EXPECT_EQ(settings_.skin, 2);
    EXPECT_EQ(gvm_hmi_current_skin_index(), 1);
    EXPECT_EQ(gvm_hmi_list_default_style()->arrow_width, gvm_hmi_skin_image(12624).width);
    EXPECT_EQ(gvm_hmi_list_default_style()->track_colour, gvm_hmi_layout_set().ListStyleLayout.track_colour);
    EXPECT_EQ(gvm_hmi_scheme_colour_block()[31], packbuild::demo_colour_block(2)[31]);
}

TEST_F(Resolution, OrientationMatchesAndPortraitTest) {
    gvm_hmi_layout_set() = {};
    gvm_hmi_layout_set().DisplayLayout.width = 800;
    gvm_hmi_layout_set().DisplayLayout.height = 480;
    gvm_hmi_config().orientation = -1;
    EXPECT_EQ(gvm_hmi_is_portrait(), 0);
    EXPECT_EQ(gvm_hmi_orientation_matches(), 1);
    gvm_hmi_config().orientation = 0;
    EXPECT_EQ(gvm_hmi_is_portrait(), 1);
    EXPECT_EQ(gvm_hmi_orientation_matches(), 0);
    ASSERT_TRUE(plat_set_display_orientation(PLAT_DMDO_90));
    EXPECT_EQ(gvm_hmi_orientation_matches(), 1);
    gvm_hmi_config().orientation = -1;
    gvm_hmi_layout_set().DisplayLayout.width = 480;
    gvm_hmi_layout_set().DisplayLayout.height = 800;
    EXPECT_EQ(gvm_hmi_is_portrait(), 1);
}

}  // namespace
}  // namespace skins_test
