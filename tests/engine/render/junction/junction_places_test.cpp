// The junction views at the junction-view places: the compound place in
// one compound view, the border junction walked through its twin, the
// six-arm junction's roads, the route ahead over a link of 600 points and
// the route ending short of a destination 80 m after the junction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/style/style_lookup.h"
#include "junction_view_fixture.h"
#include "tools/mapbuild/lib/demo/junction_view_places.h"

namespace {

using junction_view_test::CompoundViewTest;
using junction_view_test::g_compound;
using junction_view_test::JunctionViewTest;

class JunctionPlacesTest : public JunctionViewTest {
  protected:
    static void SetUpTestSuite() { build(mapbuild_junction_view_places()); }
    // The route class's colour on the junction slot, and how many pixels of
    // it lie in the rectangle.
    uint16_t route_colour(uint32_t line_class) {
        const gvm_render_record* r = gvm_md_find_render_record(ctx.get(), 0, static_cast<int32_t>(line_class), 0, 1);
        return r ? gvm_gdi_rgb_to_565(gvm_md_class_colour(gvm_md_line_symbol(ctx.get(), r->line_symbol)->colour)) : 0;
    }
    int route_pixels(uint16_t colour, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += pixel(x, y, 3) == colour;
        return n;
    }
    // Draws the vector view of a place: every block given back.
    gvm_md_junction_stats drawn(const char* name) {
        const mapbuild_kit_junction* j = kit_->find(name);
        EXPECT_NE(j, nullptr) << name;
        if (!j || !script_junction(*j)) {
            ADD_FAILURE() << name << ": no route into the junction";
            return {};
        }
        const int held = held_engine_blocks();
        EXPECT_EQ(draw(), 0) << name;
        EXPECT_EQ(held_engine_blocks(), held) << name;
        if (std::getenv("GVM_JUNCTION_FRAMES")) save(3, std::string("place_") + name);
        return stats();
    }
};

TEST_F(JunctionPlacesTest, EveryPlaceArrivesFromBelowWithItsRoads) {
    const uint16_t route = route_colour(GVM_JV_CLASS_ROUTE);
    struct row {
        const char* name;
        uint32_t junction_roads;  // links meeting the junction, drawn in pass 1
    };
    for (const row& r : {row{"border", 3}, row{"six-arm", 6}, row{"long-link", 3}, row{"destination-80", 3}}) {
        const gvm_md_junction_stats s = drawn(r.name);
        EXPECT_EQ(s.roads[1], r.junction_roads) << r.name;
        EXPECT_GT(route_pixels(route, 396, 250, 404, 300), 20) << r.name;
    }
}

// The border junction: the arrival's parcel holds its west half, the
// route leaves east in the neighbour's, through the node's twin (the view
// turns the south-west arrival to come from below: east lies up right).
TEST_F(JunctionPlacesTest, BorderJunctionWalksOnThroughTheTwin) {
    const gvm_md_junction_stats s = drawn("border");
    EXPECT_GE(s.route_links, 2u);
    EXPECT_GT(route_pixels(route_colour(GVM_JV_CLASS_ROUTE), 410, 0, 799, 230), 200);
}

// 600 points leave the junction on one link: the link is projected into
// its own area, read whole under the sanitizers, drawn to the inset's edge.
TEST_F(JunctionPlacesTest, RouteAheadOverALinkOfSixHundredPoints) {
    const gvm_md_junction_stats s = drawn("long-link");
    EXPECT_GE(s.route_links, 2u);
    EXPECT_GT(route_pixels(route_colour(GVM_JV_CLASS_ROUTE), 420, 200, 760, 280), 200);
}

// The destination 80 m on: the route ahead ends the view's margin short of
// it, and nothing of the route lies beyond.
TEST_F(JunctionPlacesTest, RouteEndsShortOfADestinationEightyMetresOn) {
    drawn("destination-80");
    const gvm_view_record& v = state()->second_view;
    const mapbuild_kit_junction& j = *kit_->find("destination-80");
    int32_t dx = 0, dy = 0;
    gvm_md_project_point(&v, j.path.back().x, j.path.back().y, &dx, &dy);
    ASSERT_GT(dx, 430);  // to the right of the junction
    const uint16_t route = route_colour(GVM_JV_CLASS_ROUTE);
    EXPECT_GT(route_pixels(route, 410, dy - 4, dx - 20, dy + 4), 20);
    EXPECT_EQ(route_pixels(route, dx + 12, dy - 12, 799, dy + 12), 0);
}

class CompoundPlaceTest : public CompoundViewTest {
  protected:
    static void SetUpTestSuite() { build(mapbuild_junction_view_places()); }
};

// The roundabout left by the slip road to the avenue 80 m on: one view
// holding both junctions, every block given back.
TEST_F(CompoundPlaceTest, RoundaboutAndAvenueInOneView) {
    const int32_t into = ring_into(*kit_->find("compound"));
    ASSERT_GE(into, 0);
    ASSERT_GE(live(), into + 3);
    g_compound = {into + 1, into + 2};  // the ring's quarter, then the slip road
    const int held = held_engine_blocks();
    ASSERT_EQ(draw_compound(), 0);
    EXPECT_EQ(held_engine_blocks(), held);
    const gvm_md_junction_stats s = stats();
    EXPECT_EQ(s.kind, GVM_JV_KIND_COMPOUND);
    EXPECT_LE(s.scale, 5000);  // 80 m apart: a close level
    EXPECT_GT(s.roads[1], 0u);
    EXPECT_GE(s.route_links, 3u);
    if (std::getenv("GVM_JUNCTION_FRAMES")) save(3, "place_compound");
}

}  // namespace
