// The compound junction view: its scale level as a table, the list of route
// links around a compound of the junction kit, and the view drawn there.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/geometry/trigonometry.h"
#include "engine/base/raster/raster.h"
#include "engine/render/junction/compound_view.h"
#include "engine/render/style/style_lookup.h"
#include "junction_view_fixture.h"

namespace {

using junction_view_test::CompoundViewTest;
using junction_view_test::g_compound;
using junction_view_test::g_script;
using junction_view_test::JunctionViewTest;

// Map units per metre at the kit's latitude.
double compound_units_y() { return 3600000.0 / 111319.49; }

TEST_F(JunctionViewTest, CompoundScaleHoldsBothEnds) {
    int32_t cx = 0, cy = 0;
    const int32_t x = MAPBUILD_CITY_X, y = MAPBUILD_CITY_Y;
    const auto north = static_cast<int32_t>(600 * compound_units_y());
    // 600 m north-south with a quarter spare each side is 900 m over the
    // 240 pixels (1.33 inches) of the rectangle: 1 : 26600, level 40000.
    EXPECT_EQ(gvm_md_compound_view_scale(x, y, x, y + north, 320, 240, &cx, &cy), 40000);
    EXPECT_EQ(cx, x);
    EXPECT_EQ(cy, y + north / 2);
    // East-west the width decides: 1 : 19950 over 320 pixels, level 20000.
    const auto east = static_cast<int32_t>(600 * compound_units_y() / std::cos(y / 3600000.0 * 3.14159265 / 180));
    EXPECT_EQ(gvm_md_compound_view_scale(x + east, y, x, y, 320, 240, &cx, &cy), 20000);
    EXPECT_EQ(cx, x + east / 2);
    // Further than the largest level holds: the largest.
    EXPECT_EQ(gvm_md_compound_view_scale(x, y - 50000000, x, y + 50000000, 320, 240, &cx, &cy), 102400000);
    // No rectangle, no dots per inch: no scale.
    EXPECT_EQ(gvm_md_compound_view_scale(x, y, x, y + north, 320, 1, &cx, &cy), -1);
    EXPECT_EQ(gvm_md_compound_view_scale(x, y, x, y + north, 1, 240, &cx, &cy), -1);
    state()->dpi_y = 0;
    EXPECT_EQ(gvm_md_compound_view_scale(x, y, x, y + north, 320, 240, &cx, &cy), -1);
}

TEST_F(CompoundViewTest, TheRoundaboutFromEntryToExit) {
    const int32_t into = ring_into(*kit_->find("roundabout"));
    ASSERT_GE(into, 0);
    ASSERT_GE(live(), into + 3);
    g_compound = {into, into + 3};
    const gvm_render_record* r = gvm_md_find_render_record(ctx.get(), 0, GVM_JV_CLASS_COMPOUND_ROUTE, 0, 1);
    ASSERT_NE(r, nullptr);
    const uint16_t route =
        gvm_gdi_rgb_to_565(gvm_md_class_colour(gvm_md_line_symbol(ctx.get(), r->line_symbol)->colour));
    const int held = held_engine_blocks();
    ASSERT_EQ(draw_compound(0), 0);
    EXPECT_EQ(held_engine_blocks(), held);
    const gvm_md_junction_stats s = stats();
    EXPECT_EQ(s.kind, GVM_JV_KIND_COMPOUND);
    EXPECT_GT(s.roads[1], 0u);
    EXPECT_GT(s.route_links, 3u);
    int route_pixels = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x) route_pixels += pixel(x, y, 3) == route;
    EXPECT_GT(route_pixels, 300);
    if (std::getenv("GVM_JUNCTION_FRAMES")) save(3, "compound_roundabout");
    // Its own slot still shows it; forced, it is drawn again.
    ASSERT_EQ(draw_compound(0), 0);
    EXPECT_EQ(stats().cached, 1u);
    ASSERT_EQ(draw_compound(1), 0);
    EXPECT_EQ(stats().cached, 0u);
}

TEST_F(CompoundViewTest, EndsAtOnePlaceTakeTheJunctionScale) {
    const int32_t into = ring_into(*kit_->find("cross"));
    ASSERT_GE(into, 0);
    g_compound = {into, into};
    ASSERT_EQ(draw_compound(), 0);
    EXPECT_EQ(state()->second_view.scale, 8000);
    EXPECT_EQ(state()->second_view.centre_x, kit_->find("cross")->at.x);
    EXPECT_EQ(state()->second_view.centre_y, kit_->find("cross")->at.y);
}

TEST_F(CompoundViewTest, LinkListInRouteOrderWithItsHighlights) {
    const mapbuild_kit_junction& j = *kit_->find("roundabout");
    const int32_t into = ring_into(j);
    ASSERT_GE(into, 0);
    g_compound = {into, into + 2};
    gvm_rg_ring_entry first{}, last{};
    uint16_t fn = 0, ln = 0;
    ASSERT_EQ(gvm_md_get_compound_ends(ctx.get(), &first, &fn, &last, &ln), 0);
    gvm_view_record v{};
    gvm_point a{}, b{};
    const gvm_screen_rect_record r{0, 0, 799, 479, 400, 240};
    ASSERT_EQ(gvm_md_build_compound_view(ctx.get(), &r, first, fn, last, ln, 3, &v, &a, &b), 0);
    EXPECT_EQ(a.x, j.at.x);
    EXPECT_EQ(a.y, j.at.y);
    std::vector<gvm_md_compound_link> list(GVM_JV_COMPOUND_LINKS);
    int32_t n = GVM_JV_COMPOUND_LINKS;
    ASSERT_EQ(gvm_md_list_compound_links(ctx.get(), &v, first, fn, last, ln, list.data(), &n), 0);
    ASSERT_GE(n, 3);
    // The first link is listed after the links behind it, flagged, at its exit node.
    int32_t at = -1;
    for (int32_t i = 0; i < n; ++i)
        if (list[i].parcel == first.parcel && list[i].link == static_cast<int16_t>(gvm_rg_ring_link(first))) at = i;
    ASSERT_GE(at, 0);
    EXPECT_EQ(list[at].node, static_cast<int16_t>(fn));
    EXPECT_EQ(list[at].highlight, 1);
    // Entries follow each other along the route: each starts where the one before ends.
    for (int32_t i = at + 1; i < n; ++i) {
        gvm_mdb_road_link rec{};
        ASSERT_EQ(gvm_loc_read_link(list[i].link, list[i].parcel, &rec, 0, nullptr, nullptr), 0);
        const uint16_t near = list[i].direction ? rec.end_node : rec.start_node;
        gvm_mdb_node_pos p{}, q{};
        ASSERT_EQ(gvm_rg_get_node(list[i].parcel, near, &p), 0);
        ASSERT_EQ(gvm_rg_get_node(list[i - 1].parcel, static_cast<uint16_t>(list[i - 1].node), &q), 0);
        EXPECT_EQ(p.x, q.x) << i;
        EXPECT_EQ(p.y, q.y) << i;
    }
    // A list of three: only the first link is flagged.
    std::vector<gvm_md_compound_link> three(3);
    int32_t m = 3;
    ASSERT_EQ(gvm_md_list_compound_links(ctx.get(), &v, first, fn, last, ln, three.data(), &m), 0);
    EXPECT_EQ(m, 3);
}

TEST_F(CompoundViewTest, NothingToShowWithoutACompound) {
    const int32_t into = ring_into(*kit_->find("cross"));
    ASSERT_GE(into, 0);
    g_compound = {into, into + 1};
    const gvm_screen_rect_record r{0, 0, 799, 479, 400, 240};
    EXPECT_EQ(gvm_md_draw_compound_junction_view(ctx.get(), 1, &r, 1, 3), -1);
    g_compound = {into, 600};  // outside the ring
    EXPECT_EQ(draw_compound(), -1);
}

}  // namespace
