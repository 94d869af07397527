// The traffic layer in the renderer's frame: what draws nothing, the cancel
// flag, the jammed road's pixels in its style's colour at 1:5000 and
// 1:20000, and the engine pool given back after every frame.
#include <algorithm>

#include "traffic_fixture.h"

namespace traffic_test {
namespace {

int32_t g_draw_result = -99;
gvm_app_context* g_draw_ctx = nullptr;

int draw_after_roads(int16_t slot, const gvm_view_record* view, int32_t layer) {
    if (view && layer == GVM_MD_LAYER_ROADS) g_draw_result = gvm_tmc_draw_overlay(g_draw_ctx, view, slot);
    return 0;
}

class OverlayDraw : public TrafficTest {
  protected:
    void SetUp() override {
        TrafficTest::SetUp();
        open_city_file();
        gvm_tmc_init_overlay_levels();
        g_draw_ctx = ctx.get();
        g_draw_result = -99;
        state()->after_layer = draw_after_roads;
    }
    // The avenue nearest the centre: drawn at 1:5000 and 1:20000.
    const trafficbuild_location* avenue() const {
        const trafficbuild_location* best = nullptr;
        int64_t best_d = INT64_MAX;
        for (const auto& l : city().data.locations) {
            if (l.min_scale_class > 2) continue;
            const int64_t dx = std::max<int64_t>({0, l.box[0] - int64_t{k_x}, int64_t{k_x} - l.box[2]});
            const int64_t dy = std::max<int64_t>({0, l.box[1] - int64_t{k_y}, int64_t{k_y} - l.box[3]});
            if (dx + dy < best_d) {
                best_d = dx + dy;
                best = &l;
            }
        }
        return best;
    }
    // The middle of the location's first segment that lies on the screen.
    bool on_screen_point(const trafficbuild_location& l, int32_t scale, int* x, int* y) {
        const gvm_view_record v = record(scale, 0);
        for (size_t k = 0; k + 3 < l.points.size(); k += 2) {
            int32_t ax = 0, ay = 0, bx = 0, by = 0;
            gvm_md_project_point(&v, l.points[k], l.points[k + 1], &ax, &ay);
            gvm_md_project_point(&v, l.points[k + 2], l.points[k + 3], &bx, &by);
            *x = (ax + bx) / 2;
            *y = (ay + by) / 2;
            if (*x >= 20 && *x < 780 && *y >= 20 && *y < 460) return true;
        }
        return false;
    }
};

TEST_F(OverlayDraw, NothingIsDrawnWithoutEventsInPerspectiveOrFarOut) {
    const gvm_view_record v = record(5000, 0);
    EXPECT_EQ(gvm_tmc_draw_overlay(ctx.get(), &v, 2), GVM_TMC_NO_EVENTS);
    const trafficbuild_location* a = avenue();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(set_events({{a->location_id, a->parcel_id, 0}}), 0);
    const gvm_view_record far = record(1000001, 0);
    EXPECT_EQ(gvm_tmc_draw_overlay(ctx.get(), &far, 2), 0);
    EXPECT_EQ(gvm_tmc_last_draw_counts().lines, 0);
    const gvm_view_record tilted = record(5000, 0, 1, 50);
    ASSERT_EQ(tilted.mode, GVM_VIEW_PERSPECTIVE);
    EXPECT_EQ(gvm_tmc_draw_overlay(ctx.get(), &tilted, 2), 0);
    EXPECT_EQ(gvm_tmc_last_draw_counts().lines, 0);
    EXPECT_EQ(gvm_tmc_draw_overlay(ctx.get(), &v, 2), 0);
    EXPECT_GT(gvm_tmc_last_draw_counts().lines, 0);
    state()->cancel = 1;
    EXPECT_EQ(gvm_tmc_draw_overlay(ctx.get(), &v, 2), GVM_TMC_CANCELLED);
    state()->cancel = 0;
}

TEST_F(OverlayDraw, AJammedRoadShowsInItsStyleColourAtBothScales) {
    const trafficbuild_location* a = avenue();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(set_events({{a->location_id, a->parcel_id, 5}}), 0);
    const uint16_t jammed = pen_colour(10014);
    const int held = held_engine_blocks();
    for (const int32_t scale : {5000, 20000}) {
        SCOPED_TRACE(scale);
        int x = 0, y = 0;
        ASSERT_TRUE(on_screen_point(*a, scale, &x, &y));
        ASSERT_EQ(frame({k_x, k_y}, scale), 0u);
        EXPECT_EQ(g_draw_result, 0);
        EXPECT_GT(gvm_tmc_last_draw_counts().lines, 0);
        EXPECT_TRUE(layer_test::near_565(pixel(x, y), jammed)) << x << "," << y << " " << pixel(x, y);
        EXPECT_EQ(held_engine_blocks(), held);
        if (HasFailure()) save(2, std::string("traffic_jam_") + std::to_string(scale));
    }
}

TEST_F(OverlayDraw, ALineOverTwoThousandPointsIsRefusedAndTheLayerGoesOn) {
    const gvm_view_record v = record(5000, 0);
    std::vector<uint8_t> points(2001 * 8, 0);
    const gvm_line_symbol symbol{1, 4, 0, -1};
    EXPECT_EQ(gvm_tmc_draw_event_line(2, &v, &symbol, points.data(), 2001, 0), GVM_TMC_LINE_TOO_LONG);
    EXPECT_EQ(gvm_tmc_draw_event_line(2, &v, &symbol, points.data(), 1, 0), -1);
    EXPECT_EQ(gvm_tmc_draw_event_line(2, &v, &symbol, points.data(), 2, 0), -1);  // two equal points
}

}  // namespace
}  // namespace traffic_test
