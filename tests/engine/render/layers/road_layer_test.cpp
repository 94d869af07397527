// The road layer: its scale and kind rules, and frames over the road set the
// map builder writes for labels: the road-element callback, hidden roads,
// label levels, names and shields placed during the frame.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/road_layer.h"
#include "engine/render/style/label_lists.h"
#include "layer_fixture.h"
#include "tools/mapbuild/lib/roads/road_label_fixtures.h"

namespace {

using layer_test::k_x;
using layer_test::k_y;

TEST(RoadRules, ScaleAndKind) {
    struct Case {
        int32_t scale;
        uint8_t filter;
        std::set<int32_t> shown;  // of the kinds 55, 57, 58, 59, 60, 61, 62, 66
    };
    // Each row lists the full set of kinds shown. Kinds 58 and 62 are out at 40000 and in at
    // 20000, and 57 and 61 switch between 10001 and 10000. Kind 55 needs scale 5000, or the filter
    // at 8000.
    const Case cases[] = {
        {40000, 0, {59, 60, 66}},
        {20000, 0, {58, 59, 60, 62, 66}},
        {10001, 0, {58, 59, 60, 62, 66}},
        {10000, 0, {57, 58, 59, 60, 61, 62, 66}},
        {8000, 0, {57, 58, 59, 60, 61, 62, 66}},
        {8000, 1, {55, 57, 58, 59, 60, 61, 62, 66}},
        {5000, 0, {55, 57, 58, 59, 60, 61, 62, 66}},
    };
    // Tries every listed kind in every row, so a kind shown by mistake fails just as a missing one
    // does.
    for (const Case& k : cases)
        for (const int32_t kind : {55, 57, 58, 59, 60, 61, 62, 66})
            EXPECT_EQ(gvm_md_road_kind_shown(kind, k.scale, k.filter), k.shown.count(kind) == 1)
                << "scale " << k.scale << " filter " << int{k.filter} << " kind " << kind;
}

TEST(RoadRules, OneWayArrowsBelowKind59) {
    struct Case {
        uint32_t cls, attr;
        int32_t style;
    };
    // Bit 0x20 gives style 2 and bit 0x10 style 1, but only up to class 158: 159 and 160 get 0
    // with the same bits.
    for (const Case k :
         {Case{152, 0x20, 2}, Case{160, 0x20, 0}, Case{158, 0x10, 1}, Case{159, 0x10, 0}, Case{352, 0x02, 0}})
        EXPECT_EQ(gvm_md_road_line_style(k.cls, k.attr), k.style) << k.cls << " " << k.attr;
}

int g_road_elements = 0;
// The callback is told about several layers; only road elements are counted. The counter only
// grows, so tests reset it before each frame they measure.
int count_roads(int16_t, const gvm_view_record*, int32_t layer) {
    if (layer == GVM_MD_LAYER_ROAD_ELEMENT) ++g_road_elements;
    return 0;
}

// Opens the label road set around its own centre and counts road elements through the layer
// callback. Frames, pixel rows and expected names all relate to that centre.
class RoadLayer : public layer_test::LayerTest {
  protected:
    mapbuild_xy centre{};
    size_t roads = 0;
    void SetUp() override {
        LayerTest::SetUp();
        centre = mapbuild_label_fixture_centre(k_x, k_y);
        // The roads are laid out with this view's units per pixel, so the pixel rows the tests
        // read hold for frames at scale 5000.
        const gvm_view_record v = record(5000, 0, 0, 0, 400, 240, centre.x, centre.y);
        mapbuild_model m;
        std::string error;
        ASSERT_EQ(mapbuild_road_label_model(centre, v.units_x, v.units_y, &m, &error), 0) << error;
        // The number of roads in the same layout, used later as the expected number of element
        // callbacks.
        roads = mapbuild_road_label_roads(centre, v.units_x, v.units_y).size();
        std::filesystem::create_directories(dir);
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write(m, dir.string(), &report), 0) << report.error;
        // Room for the engine's fixed part plus a pool of 6 MiB. The vector of 64-bit words keeps
        // the memory aligned to 8 bytes.
        buffer.assign((gvm_mdb_fixed_size() + (6u << 20)) / 8, 0);
        // Kept in a named variable because the context holds only a pointer into it, which must
        // stay valid while the set is opened.
        const std::string folder = dir.string();
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        g_road_elements = 0;
        gvm_md_set_layer_callbacks(nullptr, count_roads);
    }
    uint32_t frame(int32_t scale = 5000, int16_t view_mode = 1) {
        const gvm_screen_rect_record r = screen();
        return gvm_md_render_map(ctx.get(), centre.x, centre.y, &r, scale, 0, view_mode, 2, 1);
    }
    // Collects the texts of one label list. Being a set, it tells whether a name was placed, not
    // how often.
    std::set<std::u16string> placed(int32_t kind) {
        std::set<std::u16string> out;
        int16_t* n = nullptr;
        const gvm_label_record* l = gvm_md_label_list(state(), kind, &n);
        for (int i = 0; i < *n; ++i) out.insert(l[i].text);
        return out;
    }
    // Takes the pixel at (5, 470) as plain background, so it works only while no road or label
    // covers that corner.
    bool road_pixels(int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x)
            if (pixel(x, y) != pixel(5, 470)) return true;
        return false;
    }
};

TEST_F(RoadLayer, EveryElementOnceHiddenRoadsAndLabelLevels) {
    // Display fields are four bits wide, so 0x11 sets the two lowest ones to 1 each.
    nav->display.fields = 0x11;  // road names and shields
    ASSERT_EQ(frame(), 0u);
    EXPECT_EQ(g_road_elements, static_cast<int>(roads)) << "callback 7 once per road element";
    // The centre is on row 240: row 40 is 200 pixels above it, and row 90, where the hidden road
    // would run, is 150 above.
    EXPECT_TRUE(road_pixels(620, 680, 40)) << "a road 200 px above the centre";
    EXPECT_FALSE(road_pixels(620, 680, 90)) << "the hidden road 150 px above it";
    const std::set<std::u16string> names = placed(GVM_LABELS_ROAD);
    EXPECT_TRUE(names.count(u"四段路"));
    EXPECT_TRUE(names.count(u"长号路"));
    EXPECT_FALSE(names.count(u"暗路")) << "hidden";
    EXPECT_FALSE(names.count(u"街巷路")) << "label level 3";
    EXPECT_FALSE(names.count(u"小路")) << "19 x 19 pixels";
    EXPECT_EQ(placed(GVM_LABELS_SHIELD), (std::set<std::u16string>{u"G4", u"S1"}));
    // Names off: nothing placed; shields off and names mode 0: nothing either.
    nav->display.names_off = 1;
    ASSERT_EQ(frame(10000), 0u);
    // The first frame left names and shields behind and the test doesn't clear them, so a total of
    // 0 also shows that this frame dropped them.
    EXPECT_EQ(gvm_md_label_total(state()), 0);
    nav->display.names_off = 0;
    nav->display.fields = 0;
    ASSERT_EQ(frame(5000, 0), 0u);
    EXPECT_EQ(gvm_md_label_total(state()), 0);
}

TEST_F(RoadLayer, ScaleRulesInAFrame) {
    // Kind 63 roads (collectors) show up to 1:500000 by their band mask; the
    // label-level-3 road is kind 58 and stops at 1:40000.
    ASSERT_EQ(frame(20000), 0u);
    const int at_20000 = g_road_elements;
    // SetUp cleared the counter only for the first frame, so without this reset the second count
    // would include the first.
    g_road_elements = 0;
    ASSERT_EQ(frame(40000), 0u);
    EXPECT_GT(at_20000, 0);
    // Kinds 58 and 62 are shown at 20000 but no longer at 40000, so fewer elements reach the
    // callback.
    EXPECT_LT(g_road_elements, at_20000);
}

}  // namespace

namespace {

class RoadMasks : public layer_test::LayerTest {};

// A road layer of band mask 0 is never drawn, flat or perspective.
TEST_F(RoadMasks, MaskZeroIsNeverDrawn) {
    mapbuild_model m = mapbuild_demo_model();
    m.classes[1].parcels.clear();
    // Road parcels have three block slots here; the test's layers go into the first and the other
    // two stay empty.
    m.classes[1].slots = 3;
    const layer never{160, 5, 0, {shape({{-2000, 0}, {2000, 0}})}};
    // Mask 0xFFFE sets every bit but the lowest, which admits no scale anyway. The cast is needed
    // because the mask is stored as a signed 16-bit value.
    const layer shown{158, 5, static_cast<int16_t>(0xFFFE), {shape({{0, -2000}, {0, 2000}})}};
    for (int32_t level = 1; level <= 5; ++level) {
        if (level == 2) continue;  // level-1 parcels split their level-2 cell
        const auto id = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, k_x, k_y));
        layer_test::parcel_box b{};
        gvm_mdb_grid_parcel_rect(id, &b.x0, &b.y0, &b.x1, &b.y1);
        m.classes[1].parcels[id] = {set_of({never, shown}, b), {}, {}};
    }
    std::filesystem::create_directories(dir);
    mapbuild_report report;
    ASSERT_EQ(mapbuild_write(m, dir.string(), &report), 0) << report.error;
    buffer.assign((gvm_mdb_fixed_size() + (6u << 20)) / 8, 0);
    const std::string folder = dir.string();
    const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
    ASSERT_EQ(gvm_mdb_open(&mc), 0);
    gvm_md_set_layer_callbacks(nullptr, count_roads);
    const gvm_screen_rect_record r = screen();
    for (const uint8_t perspective : {0, 1}) {
        state()->perspective = perspective;
        state()->camera_tilt = 30;
        g_road_elements = 0;
        ASSERT_EQ(gvm_md_render_map(ctx.get(), k_x, k_y, &r, 5000, 0, 1, 2, 1), 0u);
        // Each layer holds one road, so 1 means that only the layer with a mask was drawn; 2 would
        // mean that mask 0 had been let through.
        EXPECT_EQ(g_road_elements, 1) << "perspective " << int{perspective};
    }
}

}  // namespace
