// Map symbol icons, camera icons, route point markers and road-number
// plates from the demo pack: which image a code, style, mode and class
// give (read from the stamps the builder put into every image), and where
// it lands.
#include <cstring>

#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "skins_fixture.h"
#include "tools/packbuild/lib/art.h"

namespace skins_test {
namespace {

// The surface the icons are drawn into and the one pixels() reads back, so both must use the same
// slot.
constexpr int k_icon_slot = 2;

// Loads the landscape skin 1 on class 5 (800x480) and compares whole surfaces: expected() draws an
// image alone, then the call under test has to leave the same pixels.
class MapIcons : public SkinsTest {
  protected:
    void SetUp() override {
        SkinsTest::SetUp();
        saved_hooks_ = gvm_hmi_toolkit_hooks();
        gvm_toolkit_hooks h{};
        // Stands in for the brand lookup: codes 2901 to 3000 count as brands, so 2950 below is one
        // and 2601 is not.
        h.is_brand_code = [](int32_t code) { return code >= 2901 && code <= 3000 ? 1 : 0; };
        gvm_hmi_set_toolkit_hooks(h);
        gvm_hmi_set_resolution_class(5);
        gvm_hmi_config().orientation = 1;
        write_demo_pack(false);
        ASSERT_EQ(gvm_hmi_load_landscape_skin(1), 1);
    }
    void TearDown() override {
        gvm_hmi_set_toolkit_hooks(saved_hooks_);
        gvm_hmi_set_resolution_class(100);
        gvm_hmi_reset_layout_selection();
        // Drops the looked-up icons, whose handles belong to this test's skin and must not reach
        // the next test.
        gvm_hmi_invalidate_icon_table();
        SkinsTest::TearDown();
    }
    // The stamp of the image a handle names, at the icon size.
    static packbuild::stamp stamp_of(uint32_t handle, int w = 38, int h = 38) {
        packbuild::stamp s;
        const uint8_t* px = gvm_hmi_layout_bitmap_of(handle, w, h, GVM_SOURCE_PACK, 1);
        // A handle without pixels, or pixels without a stamp, gets a name that no image is
        // expected to have, so the caller's comparison fails with a readable value.
        if (!px || !packbuild::read_stamp(px, size_t(w) * size_t(h) * 3, &s)) s.name = "<none>";
        return s;
    }
    static uint16_t* pixels() { return gvm_gdi_get_surface_pixels(k_icon_slot); }
    // The background is not 0, so black pixels drawn by an icon still change the surface.
    static void clear() { std::fill_n(pixels(), 800 * 480, uint16_t(0x0841)); }
    static std::vector<uint16_t> shot() { return std::vector<uint16_t>(pixels(), pixels() + 800 * 480); }
    // What drawing `handle` of w x h at (x, y) alone gives.
    static std::vector<uint16_t> expected(uint32_t handle, int x, int y, int w, int h) {
        // Works on the same surface as the call under test, so callers take this result first and
        // clear again before they draw.
        clear();
        // Unpacked images are read from memory and others from the pack, so the source has to
        // follow the kind of handle.
        gvm_hmi_draw_bitmap(x, y, w, h, handle, 0, k_icon_slot,
                            gvm_hmi_is_layout_bitmap(handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK);
        return shot();
    }
    gvm_toolkit_hooks saved_hooks_;
};

TEST(MapIconTable, CodesInOrder) {
    EXPECT_EQ(gvm_hmi_map_icon_code(0), 1101);
    EXPECT_EQ(gvm_hmi_map_icon_code(100), 1925);
    EXPECT_EQ(gvm_hmi_map_icon_code(114), 2210);
    EXPECT_EQ(gvm_hmi_map_icon_code(136), 2601);
    // Strictly rising codes also rule out duplicates, so a code names at most one entry.
    for (int e = 1; e < GVM_MAP_ICON_COUNT; ++e) EXPECT_LT(gvm_hmi_map_icon_code(e - 1), gvm_hmi_map_icon_code(e));
}

TEST_F(MapIcons, LookupByCodeAndStyle) {
    struct row {
        int cls;
        int32_t code, style;
        const char* name;  // nullptr: no image
        int style_at;
    };
    // In class 5 the styles 0, 1 and 2 start at 24048, 22952 and 21856, 1096 apart, which is 137
    // entries of 8. Classes 6 and 1 give the images at 24048 whatever the style, so style 3 finds
    // an icon in class 6 but none in class 5.
    const row rows[] = {
        {5, 1101, 0, "1101", 24048}, {5, 2601, 0, "2601", 24048}, {5, 1100, 0, nullptr, 0}, {5, 2602, 0, nullptr, 0},
        {5, 1925, 1, "1925", 22952}, {5, 1925, 2, "1925", 21856}, {5, 1925, 3, nullptr, 0}, {6, 1925, 2, "1925", 24048},
        {6, 1925, 3, "1925", 24048}, {1, 2210, 1, "2210", 24048},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.cls) + " " + std::to_string(r.code) + " " + std::to_string(r.style));
        // Only the class changes between rows and the skin is not loaded again, so the lookup has
        // to follow the class at the time of the call.
        gvm_hmi_set_resolution_class(r.cls);
        const uint32_t h = gvm_hmi_lookup_icon_bitmap(r.code, r.style);
        if (!r.name) {
            EXPECT_EQ(h, 0u);
            continue;
        }
        const packbuild::stamp s = stamp_of(h);
        EXPECT_EQ(s.name, r.name);
        // The search has no end check and relies on the code being in the table; rows with unknown
        // codes have already continued.
        int entry = 0;
        while (gvm_hmi_map_icon_code(entry) != r.code) ++entry;
        // Code 1925 is entry 100, so in style 1 its image lies at 22952 + 8 * 100 = 23752.
        EXPECT_EQ(s.offset, r.style_at + 8 * entry);
    }
}

TEST_F(MapIcons, CamerasBrandsSizesAndPlacement) {
    EXPECT_EQ(gvm_hmi_map_icon_size(), 38);
    for (int cls : {0, 1, 2}) {
        gvm_hmi_set_resolution_class(cls);
        EXPECT_EQ(gvm_hmi_map_icon_size(), 30) << cls;
    }
    gvm_hmi_set_resolution_class(5);
    // Outside perspective a camera is the camera icon at (x - 19, y - 19).
    settings_.view_mode = GVM_VIEW_MODE_NORTH_UP;
    const uint32_t camera = gvm_hmi_skin_image(GVM_CAMERA_ICON_AT + 16).handle;  // 2230
    EXPECT_EQ(stamp_of(camera).name, "2230");
    // Half of the 38 pixel icon is 19, so the point (100, 60) puts the corner at (81, 41).
    auto want = expected(camera, 81, 41, 38, 38);
    clear();
    EXPECT_EQ(gvm_hmi_draw_map_icon(100, 60, 2230, 0, k_icon_slot), 1);
    EXPECT_EQ(shot(), want);
    // In perspective, the table's icon centred on the point.
    settings_.view_mode = GVM_VIEW_MODE_3D;
    want = expected(gvm_hmi_lookup_icon_bitmap(2230, 1), 100 - 19, 60 - 19, 38, 38);
    clear();
    EXPECT_EQ(gvm_hmi_draw_poi_icon(100, 60, 2230, 1, k_icon_slot), 1);
    EXPECT_EQ(shot(), want);
    // A brand outlet shows the brand symbol.
    want = expected(gvm_hmi_lookup_icon_bitmap(1925, 0), 200, 200, 38, 38);
    clear();
    EXPECT_EQ(gvm_hmi_draw_map_icon_fwd(219, 219, 2950, 0, k_icon_slot), 1);
    EXPECT_EQ(shot(), want);
    clear();
    // The results differ although neither call draws: an unknown code returns 0, while the camera
    // call returns 1 for 1101, which is no camera. One comparison at the end covers both.
    EXPECT_EQ(gvm_hmi_draw_map_icon(219, 219, 1100, 0, k_icon_slot), 0);
    EXPECT_EQ(gvm_hmi_draw_camera_icon(219, 219, 1101, 0, k_icon_slot), 1);
    EXPECT_EQ(shot(), std::vector<uint16_t>(800 * 480, 0x0841)) << "nothing drawn";
}

TEST_F(MapIcons, MarkersByKind) {
    struct row {
        int kind, at;
    };
    // An offset of 0 means that the kind has no marker, as for 1 and 6; kind 7 shares the image of
    // kind 0.
    for (const row& r : {row{0, 25160}, row{1, 0}, row{2, 25152}, row{3, 25144}, row{4, 5320}, row{5, 5328}, row{6, 0},
                         row{7, 25160}}) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(gvm_hmi_route_marker_image(r.kind), r.at);
        // For a kind without a marker this plain background is the expected result.
        std::vector<uint16_t> want(800 * 480, 0x0841);
        if (r.at) {
            const gvm_skin_image m = gvm_hmi_skin_image(r.at);
            ASSERT_NE(m.handle, 0u);
            // The image's lower edge meets the point and its left edge lies 4 pixels before it, so
            // its top is 200 minus its own height.
            want = expected(m.handle, 300 - 4, 200 - m.height, m.width, m.height);
        }
        clear();
        gvm_hmi_draw_route_point_marker(300, 200, r.kind, k_icon_slot);
        EXPECT_EQ(shot(), want);
    }
}

TEST_F(MapIcons, PlatesOnlyOn800x480) {
    // The plate depends on both arguments: 1 with 5 gives 21808, but 1 with 16 gives 21784.
    EXPECT_EQ(gvm_hmi_plate_image(2, 12), 21816);
    EXPECT_EQ(gvm_hmi_plate_image(0, 4), 21800);
    EXPECT_EQ(gvm_hmi_plate_image(1, 5), 21808);
    EXPECT_EQ(gvm_hmi_plate_image(3, 17), 21832);
    EXPECT_EQ(gvm_hmi_plate_image(1, 16), 21784);
    const gvm_skin_image p = gvm_hmi_skin_image(21816);
    EXPECT_EQ(p.width, 252);
    const auto want = expected(p.handle, 10, 20, p.width, p.height);
    clear();
    EXPECT_EQ(gvm_hmi_draw_road_shield_background(10, 20, 2, 12, k_icon_slot), 1);
    EXPECT_EQ(shot(), want);
    // The skin stays loaded and only the class changes, so the -1 and the untouched surface come
    // from the class check and not from a missing image.
    gvm_hmi_set_resolution_class(4);
    clear();
    EXPECT_EQ(gvm_hmi_draw_road_shield_background(10, 20, 2, 12, k_icon_slot), -1);
    EXPECT_EQ(shot(), std::vector<uint16_t>(800 * 480, 0x0841));
}

TEST_F(MapIcons, NewIconsAfterASkinSwitch) {
    EXPECT_EQ(stamp_of(gvm_hmi_lookup_icon_bitmap(1101, 0)).skin, 1);
    settings_.view_mode = GVM_VIEW_MODE_3D;
    gvm_hmi_draw_map_icon(100, 100, 1101, 2, k_icon_slot);  // skin 1's icon drawn first
    ASSERT_EQ(gvm_hmi_switch_skin(2), 1);
    // Looked up again after the switch, since a handle from before it would name skin 1's image.
    const uint32_t icon = gvm_hmi_lookup_icon_bitmap(1101, 2);
    EXPECT_EQ(stamp_of(icon).skin, 2);
    const auto want = expected(icon, 100 - 19, 100 - 19, 38, 38);
    clear();
    EXPECT_EQ(gvm_hmi_draw_map_icon(100, 100, 1101, 2, k_icon_slot), 1);
    EXPECT_EQ(shot(), want) << "the drawn icon is the new skin's";
}

// The load unpacks the icons the map draws: drawing them reads nothing from
// the pack, so with the pack closed they still come out whole, in every
// style and at the camera's place.
TEST_F(MapIcons, IconsDrawnWithoutReadingThePack) {
    struct row {
        int32_t code, style, view_mode;
    };
    const row rows[] = {{1101, 0, GVM_VIEW_MODE_3D},
                        {1515, 1, GVM_VIEW_MODE_3D},
                        {2601, 2, GVM_VIEW_MODE_3D},
                        {2250, 0, GVM_VIEW_MODE_NORTH_UP}};
    // The pictures are taken while the pack is open and serve as the expected result later,
    // because expected() may itself need to read the pack.
    std::vector<std::vector<uint16_t>> before;
    for (const row& r : rows) {
        settings_.view_mode = static_cast<uint16_t>(r.view_mode);
        clear();
        ASSERT_EQ(gvm_hmi_draw_map_icon(200, 150, r.code, r.style, k_icon_slot), 1);
        before.push_back(shot());
        // Without this check, two empty surfaces would count as the same icon drawn twice.
        EXPECT_NE(before.back(), std::vector<uint16_t>(800 * 480, 0x0841)) << r.code;
    }
    gvm_hmi_close_resource_pack();
    for (size_t i = 0; i < std::size(rows); ++i) {
        // The view mode decides between the table's icon and the camera icon, so each row sets it
        // again before drawing.
        settings_.view_mode = static_cast<uint16_t>(rows[i].view_mode);
        clear();
        EXPECT_EQ(gvm_hmi_draw_map_icon(200, 150, rows[i].code, rows[i].style, k_icon_slot), 1);
        EXPECT_EQ(shot(), before[i]) << rows[i].code;
    }
}

}  // namespace
}  // namespace skins_test
