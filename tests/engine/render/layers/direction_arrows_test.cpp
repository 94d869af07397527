// Direction arrows along screen polylines: where they go in the arrow
// metric, the carry across segments and clipped segments, the spacing
// fields, and the callback that may take over the drawing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/raster/gdi.h"
#include "engine/render/layers/direction_arrows.h"
#include "tests/engine/render/layers/line_fixture.h"

namespace {

using namespace line_test;

// The arguments of one callback call. The defaulted comparison lets a test check a whole call with
// one EXPECT_EQ.
struct arrow {
    int x, y, width, length, sine, cosine, slot;
    bool operator==(const arrow&) const = default;
};
// The callback is a plain function without a context argument, so its record and its answer have
// to be globals.
std::vector<arrow> g_arrows;
int g_answer = 0;
// Stands in for the arrow callbacks. Returning 0 tells the stamping code that the arrow is already
// drawn; nonzero asks for the built-in head.
int record_arrow(int x, int y, int width, int length, int sine, int cosine, int slot) {
    g_arrows.push_back({x, y, width, length, sine, cosine, slot});
    return g_answer;
}

class Arrows : public LineTest {
  protected:
    // The globals outlive a test and are reset here. Map and junction arrows share one recorder,
    // and the clip rectangle set last is what the clipped legs below are cut against.
    void SetUp() override {
        LineTest::SetUp();
        g_arrows.clear();
        g_answer = 0;
        state()->map_arrow = record_arrow;
        state()->junction_arrow = record_arrow;
        gvm_gdi_canvas_set_clip(c, 0, 0, 300, 300);
    }
    // Returns the arrow positions of this call only, in drawing order. Width 6 and length 12 are
    // fixed; g_arrows keeps the full arguments for a closer look afterwards.
    std::vector<std::pair<int, int>> stamp(std::vector<gvm_screen_point> pts, int variant = GVM_ARROWS_MAP) {
        g_arrows.clear();
        gvm_md_stamp_direction_arrows(k_slot, pts.data(), static_cast<int32_t>(pts.size()), 6, 12, variant);
        std::vector<std::pair<int, int>> at;
        for (const arrow& a : g_arrows) at.push_back({a.x, a.y});
        return at;
    }
};

TEST_F(Arrows, PlacesInTheArrowMetric) {
    using P = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        std::vector<gvm_screen_point> pts;
        P want;
    };
    // The expected places fit a length of |dx| + |dy|, with the first arrow after half a spacing.
    // In the clipped case the first leg is 60 long and has its arrow at 30, (40,10). The next leg
    // shows 10 pixels before leaving the clip, which makes 70, and the leg outside adds nothing.
    // The last leg enters at y = 0 and reaches 90 after 20 more: (200,20).
    const Case cases[] = {
        {"200 px across, spacing 60: 30, 90, 150", {{0, 50}, {200, 50}}, P{{30, 50}, {90, 50}, {150, 50}}},
        {"right to left", {{200, 50}, {0, 50}}, P{{170, 50}, {110, 50}, {50, 50}}},
        {"downwards", {{20, 0}, {20, 100}}, P{{20, 30}, {20, 90}}},
        {"(0,0)-(40,40) is 80 long: one arrow at 30, the next 10 into the next leg",
         {{0, 0}, {40, 40}, {40, 100}},
         P{{15, 15}, {40, 50}}},
        {"a steep leg: 30 of 60 metric is 20 down and 10 across", {{100, 100}, {120, 140}}, P{{110, 120}}},
        {"x within 1: the arrows keep the start's x", {{50, 0}, {51, 100}}, P{{50, 30}, {50, 90}}},
        {"a leg within 2 px is merged with the next", {{0, 50}, {2, 51}, {100, 50}}, P{{30, 50}, {90, 50}}},
        {"a leg clipped away carries nothing; a cut one carries its visible part",
         {{10, 10}, {70, 10}, {70, -100}, {200, -100}, {200, 40}},
         P{{40, 10}, {200, 20}}},
        {"one point", {{10, 10}}, P{}},
    };
    for (const Case& k : cases) EXPECT_EQ(stamp(k.pts), k.want) << k.what;
}

TEST_F(Arrows, SpacingFieldsAndCallbackArguments) {
    // One word holds both spacings: the map's from bit 2, the junction's from bit 17. Spacing 100
    // puts arrows at 50 and 150; spacing 40 puts them at 20 and 60, and none on the end point at
    // 100.
    state()->arrow_spacing = (100u << 2) | (40u << 17);
    EXPECT_EQ(stamp({{0, 50}, {200, 50}}, GVM_ARROWS_MAP), (std::vector<std::pair<int, int>>{{50, 50}, {150, 50}}));
    EXPECT_EQ(stamp({{0, 50}, {100, 50}}, GVM_ARROWS_JUNCTION), (std::vector<std::pair<int, int>>{{20, 50}, {60, 50}}));
    // Guards the index below. The record still holds the junction call, because stamp clears it
    // only at its start.
    ASSERT_EQ(g_arrows.size(), 2u);
    EXPECT_EQ(g_arrows[0], (arrow{20, 50, 6, 12, 0, 1024, k_slot})) << "eastward: sine 0, cosine 1024";
    EXPECT_TRUE(stamp({{0, 50}, {100, 50}}, GVM_ARROWS_PLAIN).empty()) << "variant 2 has no callback";
}

// The built-in head is drawn without a callback, and with one that answers
// nonzero; a callback answering 0 draws the arrow itself (here: nothing).
TEST_F(Arrows, ACallbackAnswering0SuppressesTheHead) {
    gvm_gdi_set_draw_style(0xFFFFFF, 0xFFFFFF, 1, k_slot);
    const gvm_screen_point pts[2] = {{0, 50}, {200, 50}};
    struct Case {
        int variant;
        int answer;
        bool drawn;
    };
    // The plain variant has no callback, so its head is drawn even though the answer is set to 0.
    for (const Case k :
         {Case{GVM_ARROWS_MAP, 0, false}, Case{GVM_ARROWS_MAP, 1, true}, Case{GVM_ARROWS_PLAIN, 0, true}}) {
        clear();
        g_answer = k.answer;
        gvm_md_stamp_direction_arrows(k_slot, pts, 2, 6, 12, k.variant);
        int painted_pixels = 0;
        // Adds up the painted pixels in a band of ten rows either side of the line at y = 50,
        // which holds heads of this size.
        for (int y = 40; y <= 60; ++y) painted_pixels += static_cast<int>(painted_row(y, 0, 220).size());
        EXPECT_EQ(painted_pixels > 0, k.drawn) << "variant " << k.variant << " answer " << k.answer;
    }
}

}  // namespace
