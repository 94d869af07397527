// The vector junction view: the geometry it shares with the compound view
// (cut, trim, arrow pose and head) as tables, and the view drawn at every
// junction of the junction kit with the kit's route through it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/mem_pool.h"
#include "engine/base/raster/raster.h"
#include "engine/render/style/draw_utils.h"
#include "engine/render/style/style_lookup.h"
#include "junction_view_fixture.h"

namespace {

using junction_view_test::g_script;
using junction_view_test::JunctionViewTest;

std::vector<int32_t> flat(const std::vector<gvm_point>& p) {
    std::vector<int32_t> out;
    for (const gvm_point& q : p) {
        out.push_back(q.x);
        out.push_back(q.y);
    }
    return out;
}

TEST(JunctionGeometry, CutKeepsThePartTowardsTheJunction) {
    struct row {
        const char* what;
        std::vector<gvm_point> line;
        gvm_point at;
        int32_t towards;
        std::vector<gvm_point> expected;  // empty: -1
    };
    const std::vector<row> rows = {
        {"ends at the junction", {{0, 0}, {100, 0}, {200, 0}}, {150, 10}, 1, {{150, 0}, {200, 0}}},
        {"starts at the junction", {{0, 0}, {100, 0}, {200, 0}}, {150, 10}, 0, {{0, 0}, {100, 0}, {150, 0}}},
        // The foot on a vertex ends the segment before it: the vertex stays.
        {"foot on a vertex", {{0, 0}, {100, 0}, {100, 100}}, {100, 0}, 1, {{100, 0}, {100, 0}, {100, 100}}},
        {"first segment", {{0, 0}, {100, 0}, {200, 0}}, {-50, 0}, 0, {{0, 0}, {0, 0}}},
        {"one point", {{5, 5}}, {5, 5}, 1, {}},
    };
    for (const row& r : rows) {
        std::vector<int32_t> pts = flat(r.line);
        const int32_t n =
            gvm_md_cut_polyline_at_point(r.at.x, r.at.y, r.towards, static_cast<int32_t>(r.line.size()), pts.data());
        if (r.expected.empty()) {
            EXPECT_EQ(n, -1) << r.what;
            continue;
        }
        ASSERT_EQ(n, static_cast<int32_t>(r.expected.size())) << r.what;
        pts.resize(2 * static_cast<size_t>(n));
        EXPECT_EQ(pts, flat(r.expected)) << r.what;
    }
}

TEST(JunctionGeometry, TrimEndsTheMarginShortOfTheDestination) {
    gvm_view_record v{};
    v.units_x = 10;
    v.units_y = 10;
    struct row {
        const char* what;
        std::vector<gvm_point> line;
        gvm_point dest;
        int32_t away;
        std::vector<gvm_point> expected;
    };
    // A margin of 20 pixels is 200 map units along the segment.
    const std::vector<row> rows = {
        {"away, room to move back", {{0, 0}, {1000, 0}, {2000, 0}}, {1500, 30}, 1, {{0, 0}, {1000, 0}, {1300, 0}}},
        {"away, too close to the vertex", {{0, 0}, {1000, 0}, {2000, 0}}, {1100, 0}, 1, {{0, 0}, {1000, 0}}},
        {"towards, room to move on", {{0, 0}, {1000, 0}, {2000, 0}}, {500, -5}, 0, {{700, 0}, {1000, 0}, {2000, 0}}},
        {"towards, too close", {{0, 0}, {1000, 0}, {2000, 0}}, {900, 0}, 0, {{1000, 0}, {2000, 0}}},
        {"vertical segment", {{0, 0}, {0, 1000}}, {0, 600}, 1, {{0, 0}, {0, 400}}},
        // A destination at the link's far end still ends the margin short.
        {"at the far end", {{0, 0}, {1000, 0}}, {1000, 0}, 1, {{0, 0}, {800, 0}}},
        {"at the near end", {{0, 0}, {1000, 0}}, {0, 0}, 0, {{200, 0}, {1000, 0}}},
    };
    for (const row& r : rows) {
        std::vector<int32_t> pts = flat(r.line);
        const int32_t n = gvm_md_trim_route_at_destination(&v, r.dest.x, r.dest.y, r.away, 20,
                                                           static_cast<int32_t>(r.line.size()), pts.data());
        ASSERT_EQ(n, static_cast<int32_t>(r.expected.size())) << r.what;
        pts.resize(2 * static_cast<size_t>(n));
        EXPECT_EQ(pts, flat(r.expected)) << r.what;
    }
    std::vector<int32_t> one = {1, 1};
    EXPECT_EQ(gvm_md_trim_route_at_destination(&v, 1, 1, 1, 20, 1, one.data()), -1);
}

TEST(JunctionGeometry, ArrowPoseFromTheLastTwoPoints) {
    struct row {
        std::vector<gvm_screen_point> points;
        int32_t x, y, angle;
    };
    const std::vector<row> rows = {
        {{}, 0, 0, -1},
        {{{5, 5}}, 0, 0, -1},
        {{{0, 0}, {10, 0}}, 10, 0, 0},
        {{{0, 0}, {0, 10}}, 0, 10, 90},  // screen y grows downwards
        {{{10, 10}, {0, 10}}, 0, 10, 180},
        {{{0, 10}, {0, 0}}, 0, 0, 270},
        {{{7, 7}, {7, 7}}, 7, 7, 90},
        {{{100, 100}, {0, 0}, {3, 4}, {6, 8}}, 6, 8, 53},
    };
    for (const row& r : rows) {
        gvm_screen_point buffer[8];
        gvm_sample_ring ring{};
        gvm_md_ring_init(&ring, buffer, 8, sizeof(gvm_screen_point));
        gvm_md_ring_push(&ring, r.points.data(), static_cast<int32_t>(r.points.size()));
        int32_t x = 0, y = 0, a = 0;
        gvm_md_junction_arrow_pose(&ring, &x, &y, &a);
        EXPECT_EQ(x, r.x);
        EXPECT_EQ(y, r.y);
        EXPECT_EQ(a, r.angle) << r.points.size() << " points";
    }
    EXPECT_EQ(gvm_md_point_on_rect_edge({20, 50}, {20, 20, 100, 100}), 1);
    EXPECT_EQ(gvm_md_point_on_rect_edge({50, 100}, {20, 20, 100, 100}), 1);
    EXPECT_EQ(gvm_md_point_on_rect_edge({50, 99}, {20, 20, 100, 100}), 0);
}

// The view at every kit junction: drawn, the route's colour reaching the
// centre from below (the view is turned by the arrival heading), the arrow
// head in the route's colour, every engine block given back.
TEST_F(JunctionViewTest, EveryKitJunctionArrivesFromBelow) {
    const gvm_render_record* r = gvm_md_find_render_record(ctx.get(), 0, GVM_JV_CLASS_ROUTE, 0, 1);
    ASSERT_NE(r, nullptr);
    const uint16_t route =
        gvm_gdi_rgb_to_565(gvm_md_class_colour(gvm_md_line_symbol(ctx.get(), r->line_symbol)->colour));
    int drawn = 0;
    for (const mapbuild_kit_junction& j : kit_->junctions) {
        if (!script_junction(j)) continue;
        const int held = held_engine_blocks();
        ASSERT_EQ(draw(), 0) << j.name;
        EXPECT_EQ(held_engine_blocks(), held) << j.name;
        const gvm_md_junction_stats s = stats();
        EXPECT_EQ(s.kind, GVM_JV_KIND_VECTOR);
        EXPECT_GT(s.roads[1], 0u) << j.name;  // roads that meet the junction
        EXPECT_EQ(s.scale, 8000);
        // Route pixels just below the junction.
        int below = 0;
        for (int y = 250; y < 300; ++y)
            for (int x = 396; x <= 404; ++x) below += pixel(x, y, 3) == route;
        EXPECT_GT(below, 20) << j.name;
        if (std::getenv("GVM_JUNCTION_FRAMES")) save(3, std::string("kit_") + j.name);
        ++drawn;
    }
    EXPECT_GE(drawn, 20);
}

TEST_F(JunctionViewTest, CacheKeyOnItsOwnSlotAndTheRedrawFlag) {
    ASSERT_TRUE(script_junction(*kit_->find("cross")));
    ASSERT_EQ(draw(0), 0);
    EXPECT_EQ(stats().cached, 0u);
    ASSERT_EQ(draw(0), 0);
    EXPECT_EQ(stats().cached, 1u);  // drawn once
    ASSERT_EQ(draw(1), 0);
    EXPECT_EQ(stats().cached, 0u);  // forced: drawn again
    // On the render slot every call draws and raises the redraw flag.
    ctx->junction_slot = ctx->render_slot;
    for (int i = 0; i < 2; ++i) {
        state()->redraw = 0;
        ASSERT_EQ(draw(0), 0);
        EXPECT_EQ(stats().cached, 0u);
        EXPECT_EQ(state()->redraw, 1);
    }
}

TEST_F(JunctionViewTest, ViewAngleFromTheArrivalHeading) {
    ASSERT_TRUE(script_junction(*kit_->find("cross")));
    for (const auto& [heading, angle] : std::vector<std::pair<int32_t, int16_t>>{{300, 330}, {90, 180}, {270, 0}}) {
        g_script.in.heading = heading;
        ASSERT_EQ(draw(), 0);
        EXPECT_EQ(state()->second_view.angle, angle) << heading;
    }
}

TEST_F(JunctionViewTest, NothingToShow) {
    ASSERT_TRUE(script_junction(*kit_->find("cross")));
    g_script.mode = 4;  // the compound view's
    EXPECT_EQ(draw(), -1);
    g_script.mode = 1;
    nav->car.flags = 1u << GVM_CAR_MATCH_CLASS_SHIFT;  // not yet matched: no incoming road
    const gvm_screen_rect_record r{0, 0, 799, 479, 400, 240};
    EXPECT_EQ(gvm_md_draw_vector_junction_view(ctx.get(), 1, &r, 1, 1, 3), -1);
    nav->car.flags = (2u << GVM_CAR_PHASE_SHIFT) | (1u << GVM_CAR_MATCH_CLASS_SHIFT);
    g_script.in.node = 0;
    EXPECT_EQ(draw(), -1);
}

// Facility pictures: the screens' image of kinds 0-5 with the two sign
// names; kind 6 has none and gives -1 without drawing.
const void* test_facility_image(int32_t kind) {
    static const uint16_t image = 0;
    return kind >= 0 && kind <= 5 ? &image : nullptr;
}
int g_names_drawn = 0;
void test_draw_names(const void*, const char16_t* a, const char16_t* b, int16_t) {
    if (std::u16string(a) == u"G4" && std::u16string(b) == u"Ring Road") ++g_names_drawn;
}

TEST_F(JunctionViewTest, FacilityPictureByKind) {
    ASSERT_TRUE(script_junction(*kit_->find("cross")));
    gvm_md_ui_hooks ui;
    ui.facility_image = test_facility_image;
    ui.draw_junction_road_names = test_draw_names;
    gvm_md_set_ui_hooks(ui);
    g_script.mode = 2;
    g_names_drawn = 0;
    for (uint32_t kind = 0; kind <= 6; ++kind) {
        g_script.maneuver.sub_type = 0x80000000u | (kind << 23);
        EXPECT_EQ(draw(), kind <= 5 ? 0 : -1) << kind;
        EXPECT_EQ(stats().kind, GVM_JV_KIND_FACILITY);
    }
    EXPECT_EQ(g_names_drawn, 6);
    g_script.maneuver.sub_type = 3u << 23;  // no picture flag
    EXPECT_EQ(draw(), -1);
}

}  // namespace
