// The traffic layer in the renderer's frame: what draws nothing, the cancel
// flag, the jammed road's pixels in its style's colour at 1:5000 and
// 1:20000, and the engine pool given back after every frame.
#include <algorithm>

#include "traffic_fixture.h"

namespace traffic_test {
namespace {

// Holds what the last overlay draw inside a frame answered. The value -99 stands for no draw at
// all, so a hook that was never called cannot pass for a successful one.
int32_t g_draw_result = -99;
gvm_app_context* g_draw_ctx = nullptr;

// Called by the renderer after a layer, it draws the traffic only once the roads are done, so the
// jams lie on top of them. The hook gets no context argument, which is why the context comes from
// a global. It answers 0 whatever the draw answered, and the result is kept aside for the test.
int draw_after_roads(int16_t slot, const gvm_view_record* view, int32_t layer) {
    if (view && layer == GVM_MD_LAYER_ROADS) g_draw_result = gvm_tmc_draw_overlay(g_draw_ctx, view, slot);
    return 0;
}

class OverlayDraw : public TrafficTest {
  protected:
    // The base class comes first, as it provides the context and the renderer state used here. The
    // hook is set last, when the file, the levels and the globals it relies on are ready.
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
            // Locations that appear only from class 3 upwards are passed over, since the tests
            // draw the result at 1:20000 as well.
            if (l.min_scale_class > 2) continue;
            // The gap between the centre and the location's box along x, or 0 when the centre lies
            // within it. For a box from 100 to 200 and a centre at 250 this is max(0, -150, 50) =
            // 50. The 64-bit operands keep the differences from overflowing.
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
        // Takes the points pairwise as segments. The bound k + 3 leaves room for both ends, so a
        // location with fewer than two points gives no segment and the answer is false.
        for (size_t k = 0; k + 3 < l.points.size(); k += 2) {
            int32_t ax = 0, ay = 0, bx = 0, by = 0;
            gvm_md_project_point(&v, l.points[k], l.points[k + 1], &ax, &ay);
            gvm_md_project_point(&v, l.points[k + 2], l.points[k + 3], &bx, &by);
            *x = (ax + bx) / 2;
            *y = (ay + by) / 2;
            // Keeps 20 pixels away from every edge of the 800 by 480 screen, so the pixel checked
            // later does not fall on a line's clipped end.
            if (*x >= 20 && *x < 780 && *y >= 20 && *y < 460) return true;
        }
        return false;
    }
};

TEST_F(OverlayDraw, NothingIsDrawnWithoutEventsInPerspectiveOrFarOut) {
    const gvm_view_record v = record(5000, 0);
    // This call has to come before any events are set. It answers a code of its own, unlike the
    // views below, which answer 0 and draw no lines.
    EXPECT_EQ(gvm_tmc_draw_overlay(ctx.get(), &v, 2), GVM_TMC_NO_EVENTS);
    const trafficbuild_location* a = avenue();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(set_events({{a->location_id, a->parcel_id, 0}}), 0);
    // One step beyond 1:1000000, the smallest scale value that must draw nothing.
    const gvm_view_record far = record(1000001, 0);
    EXPECT_EQ(gvm_tmc_draw_overlay(ctx.get(), &far, 2), 0);
    EXPECT_EQ(gvm_tmc_last_draw_counts().lines, 0);
    const gvm_view_record tilted = record(5000, 0, 1, 50);
    ASSERT_EQ(tilted.mode, GVM_VIEW_PERSPECTIVE);
    EXPECT_EQ(gvm_tmc_draw_overlay(ctx.get(), &tilted, 2), 0);
    EXPECT_EQ(gvm_tmc_last_draw_counts().lines, 0);
    // The same event in the flat view at 1:5000 does draw, so the two empty results above come
    // from the scale and the perspective and not from the event.
    EXPECT_EQ(gvm_tmc_draw_overlay(ctx.get(), &v, 2), 0);
    EXPECT_GT(gvm_tmc_last_draw_counts().lines, 0);
    state()->cancel = 1;
    EXPECT_EQ(gvm_tmc_draw_overlay(ctx.get(), &v, 2), GVM_TMC_CANCELLED);
    state()->cancel = 0;
}

TEST_F(OverlayDraw, AJammedRoadShowsInItsStyleColourAtBothScales) {
    const trafficbuild_location* a = avenue();
    ASSERT_NE(a, nullptr);
    // Speed 5 falls into the slowest of the levels set in SetUp, whose style is 10014. The pen
    // colour of that style is read next as the expected one.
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
        // Each frame must return every engine block it took, so the count is compared after each
        // scale and not only at the end.
        EXPECT_EQ(held_engine_blocks(), held);
        if (HasFailure()) save(2, std::string("traffic_jam_") + std::to_string(scale));
    }
}

TEST_F(OverlayDraw, ALineOverTwoThousandPointsIsRefusedAndTheLayerGoesOn) {
    const gvm_view_record v = record(5000, 0);
    std::vector<uint8_t> points(2001 * 8, 0);
    const gvm_line_symbol symbol{1, 4, 0, -1};
    // All 2001 points are equal, yet the answer is the length code and not -1: the length is
    // judged before the points are looked at. One point, or two equal ones, then answer -1.
    EXPECT_EQ(gvm_tmc_draw_event_line(2, &v, &symbol, points.data(), 2001, 0), GVM_TMC_LINE_TOO_LONG);
    EXPECT_EQ(gvm_tmc_draw_event_line(2, &v, &symbol, points.data(), 1, 0), -1);
    EXPECT_EQ(gvm_tmc_draw_event_line(2, &v, &symbol, points.data(), 2, 0), -1);  // two equal points
}

// Rows painted in the middle column of the slot: their mean, or -1.
double painted_row(int slot) {
    // Counts every pixel that is not 0 as painted, so the slot has to be cleared before the line
    // is drawn. The mean may fall between rows: rows 238 to 241 give 239.5.
    const uint16_t* p = gvm_gdi_get_surface_pixels(slot);
    const int w = gvm_gdi_drawable_slot(slot)->width, h = gvm_gdi_drawable_slot(slot)->height;
    double sum = 0;
    int n = 0;
    for (int y = 0; y < h; ++y)
        if (p[y * w + w / 2] != 0) {
            sum += y;
            ++n;
        }
    return n ? sum / n : -1;
}

TEST_F(OverlayDraw, TheSideFlagMovesALineBesideItsRoadOnlyAbove1To10000) {
    const gvm_line_symbol symbol{2, 6, 0, -1};
    struct side_case {
        int32_t scale;
        int32_t side;
        bool moved;
    };
    // Only the last row moves. The same flag has no effect at 1:5000 or at exactly 1:10000, and
    // 1:20000 without the flag stays on the road.
    for (const side_case c :
         {side_case{5000, 0, false}, {5000, 1, false}, {10000, 1, false}, {20000, 0, false}, {20000, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.scale) + " side " + std::to_string(c.side));
        // The frame's set-up gives the canvas its target.
        gvm_view_record v{};
        const gvm_screen_rect_record r = screen();
        ASSERT_EQ(gvm_md_prepare_frame_view(ctx.get(), 2, k_x, k_y, &r, c.scale, 0, 0, 1, &v), 0);
        gvm_gdi_canvas_set_pen(&state()->canvas, 2, symbol.width, 0, -1, 0);
        // Eastwards through the centre, across the whole screen.
        const int32_t half = 500 * v.units_x;
        std::vector<uint8_t> points(16);
        gvm_put_u32(points.data(), static_cast<uint32_t>(k_x - half));
        gvm_put_u32(points.data() + 4, static_cast<uint32_t>(k_y));
        gvm_put_u32(points.data() + 8, static_cast<uint32_t>(k_x + half));
        gvm_put_u32(points.data() + 12, static_cast<uint32_t>(k_y));
        // Cleared after the set-up and before the draw, so that the line is the only thing
        // painted_row can find.
        std::fill_n(pixels(2), 800 * 480, uint16_t{0});
        ASSERT_EQ(gvm_tmc_draw_event_line(2, &v, &symbol, points.data(), 2, c.side), 0);
        int32_t sx = 0, sy = 0;
        gvm_md_project_point(&v, k_x, k_y, &sx, &sy);
        const double row = painted_row(2);
        // A row of -1 means that nothing was painted in the middle column. It is caught here,
        // before it is compared as if it were a position.
        ASSERT_GE(row, 0);
        if (c.moved) {
            // The line runs eastwards, so its right-hand side is further down the screen and the
            // row grows by half the pen's width.
            EXPECT_NEAR(row, sy + symbol.width / 2, 1.0);
        }  // to the right of travel on the screen
        else {
            EXPECT_NEAR(row, sy, 1.0);
        }
    }
}

}  // namespace
}  // namespace traffic_test
