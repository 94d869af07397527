// The planned route over the demo city: routes the planner makes, drawn in
// pieces and joined, at the scales of each road level, with what stops the
// drawing (no route, passed legs, the continuous field) and the memory it
// gives back.
#include <gtest/gtest.h>

#include <random>

#include "engine/base/mem_pool.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/mdb_state.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/link_cache.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"
#include "layer_fixture.h"
#include "shell/start/route_readers.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/routeplan/lib/route_explain.h"

namespace layer_test {
namespace {

// Plans routes over the demo city, renders map frames and judges them by how many pixels have the
// route's colour. The fixture connects the planner's state, the request and the map buffer to the
// layer test's context, and the tests then call plan or plan_between before rendering. Clearing
// view.present hides a planned route without planning again, which gives the background count that
// later frames are compared with. Other checks read the piece and polyline counts of route_drawing
// and the number of engine blocks held.
constexpr int16_t k_slot = 2;
constexpr uint32_t k_route_key = 10001;

class RouteLayer : public CityTest {
  protected:
    void SetUp() override {
        CityTest::SetUp();
        open_city(24u << 20);
        // The block is made of 64-bit words so that the state placed in it is 8-byte aligned; the
        // extra word covers a size that is not a multiple of 8.
        route_block.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        ctx->route_state = route_block.data();
        ctx->route_request = &request;
        ctx->map_data = reinterpret_cast<uint8_t*>(buffer.data());
        ctx->map_data_size = 16u << 20;
        // The planner's state is reached through ctx, so the block, the request and the map memory
        // have to be set before this call.
        ASSERT_EQ(gvm_rp_init(ctx.get()), GVM_RP_OK);
        gvm_hmi_install_route_hooks();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the hooks go first, then the planner's state,
        // while ctx and route_block still exist.
        gvm_hmi_remove_route_hooks();
        gvm_rp_release(ctx.get());
        LayerTest::TearDown();
    }

    // Plans a route between two points.
    bool plan_between(gvm_point from, gvm_point to) {
        // The request is a member that earlier plans have filled, so it is emptied first. The
        // single entry in points is the destination. Success needs both a zero return and a route
        // present in the state, so a caller that asserts the result may read leg 0.
        request = {};
        request.start_x = from.x;
        request.start_y = from.y;
        request.point_count = 1;
        request.points[0] = {to.x, to.y};
        request.route_option = 1;
        return gvm_rp_calculate_route(&request) == 0 && gvm_rp_route_present(*gvm_rp_state_of(ctx.get()));
    }
    // Plans a route between two road points some kilometres apart.
    bool plan(uint32_t seed, int32_t min_km, int32_t max_km) {
        // The generator starts from the seed on each call, so the same seed and range give the
        // same leg and a failure can be repeated.
        std::mt19937 rng(seed);
        routeplan_leg leg;
        return routeplan_pick_leg(rng, min_km, max_km, &leg) &&
               plan_between({leg.start_x, leg.start_y}, {leg.dest_x, leg.dest_y});
    }
    // Returns a reference into the live state: a test that writes to a leg through it changes what
    // the next frame draws.
    gvm_rp_route_header& header() { return gvm_rp_state_of(ctx.get())->view.header; }
    // The node of the route's middle item.
    gvm_point middle() {
        gvm_rp_state& st = *gvm_rp_state_of(ctx.get());
        // With 9 items this is item 4. There is no check for an empty leg, so a route must have
        // been planned before the call.
        const uint32_t n = gvm_rp_leg_item_count(header().legs[0]);
        const gvm_rp_item* it = gvm_rp_leg_items(st, 0);
        return {it[n / 2].x, it[n / 2].y};
    }
    uint16_t route_colour() { return pen_colour(k_route_key); }
    // Pixels of the colour, give or take the last bits the perspective
    // view's anti-aliased lines may change.
    int count_colour(uint16_t colour) {
        // Walks the whole surface of the slot. The map may hold the same colour elsewhere, so a
        // count means something only beside one taken from the same view without the route.
        int n = 0;
        const uint16_t* p = pixels(k_slot);
        for (int i = 0; i < width(k_slot) * height(k_slot); ++i) n += near_565(p[i], colour);
        return n;
    }
    std::vector<uint64_t> route_block;
    gvm_route_request request{};
};

TEST_F(RouteLayer, PlannedRoutesShowInPiecesAndJoinedAtEveryRoadLevel) {
    struct row {
        int32_t min_km, max_km;
        int32_t scale;
        uint32_t continuous;
    };
    // At 1:3000000 a route of 10 km is only about 3 mm long on the map, so the two widest scales
    // take routes of 40 to 90 km. Each scale runs once with the continuous field at 0 and once at
    // 1.
    for (const row r :
         {row{8, 20, 5000, 0}, row{8, 20, 5000, 1}, row{8, 20, 20000, 0}, row{8, 20, 20000, 1}, row{8, 20, 100000, 0},
          row{8, 20, 100000, 1}, row{8, 20, 500000, 0}, row{8, 20, 500000, 1}, row{40, 90, 1000000, 0},
          row{40, 90, 1000000, 1}, row{40, 90, 3000000, 0}, row{40, 90, 3000000, 1}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << r.scale << " continuous " << r.continuous);
        ASSERT_TRUE(plan(7, r.min_km, r.max_km));
        const uint16_t colour = route_colour();
        // A colour of 0 would make the counts below match the black pixels of the map.
        ASSERT_NE(colour, 0);
        set_display(GVM_DISPLAY_CONTINUOUS, r.continuous);
        // Taken before both frames, so anything either of them keeps shows as a difference in the
        // check at the end of the row.
        const int held = held_engine_blocks();
        // The first frame leaves the route out and counts what the map alone has of this colour;
        // the second shows the same view with the route, so the difference is the route's own.
        gvm_rp_state_of(ctx.get())->view.present = 0;
        ASSERT_EQ(frame(middle(), r.scale), 0u);
        const int without = count_colour(colour);
        gvm_rp_state_of(ctx.get())->view.present = 1;
        ASSERT_EQ(frame(middle(), r.scale), 0u);
        const int with = count_colour(colour);
        EXPECT_GT(with, without + 100) << "the route adds its colour to the frame";
        // The picture is saved only when this variable is set in the environment; the checks do
        // not depend on it.
        if (std::getenv("ROUTE_PNG"))
            save(k_slot, "route_" + std::to_string(r.scale) + "_" + std::to_string(r.continuous));
        EXPECT_GT(state()->route_drawing.counts.pieces, 0u);
        EXPECT_EQ(held_engine_blocks(), held) << "the drawing gives its memory back";
        EXPECT_EQ(state()->route_drawing.scratch[0], nullptr);
    }
}

// The expressway south of the city: a route of upper-level links (one
// level-4 link over most of its length) through parcels where a level-2
// parcel's network also serves level 1.
TEST_F(RouteLayer, TheExpresswaySouthShowsAtEveryScaleWholeAndFromTheCar) {
    ASSERT_TRUE(plan_between({410757568, 80933625}, {410757568, 76664830}));
    const uint16_t colour = route_colour();
    gvm_rp_state& st = *gvm_rp_state_of(ctx.get());
    const gvm_rp_item* items = gvm_rp_leg_items(st, 0);
    const uint32_t n = gvm_rp_leg_item_count(header().legs[0]);
    // At least three items, so the leg has something between its first and last.
    ASSERT_GT(n, 2u);
    // The car where the matcher puts it, a third of the way down.
    const gvm_point at{410757568, 80933625 - (80933625 - 76664830) / 3};
    int16_t link = 0;
    uint32_t parcel = 0;
    int32_t kind = 0;
    ASSERT_EQ(gvm_mdb_nearest_road(1, at.x, at.y, 2000, &link, &parcel, &kind), 0);
    // Points are stored as x, y pairs, so 4000 values hold the 2000 points that count offers. The
    // call leaves the real number in count, which the direction test below uses to find the last
    // point.
    std::vector<int32_t> shape(4000);
    int32_t count = 2000;
    // Two points are needed at least: the car is put on the second one, shape[2] and shape[3].
    ASSERT_GT(gvm_mdb_road_shape(parcel, link, &count, shape.data()), 1);
    ctx->car = &nav->car;
    nav->car = gvm_car_state{};
    nav->car.parcel = parcel;
    nav->car.link = static_cast<uint16_t>(link);
    nav->car.x = shape[2];
    nav->car.y = shape[3];
    nav->car.shape_index = 0;
    // Travelled southwards: along the link when its points go south.
    const bool along = shape[2 * count - 1] < shape[1];
    nav->car.flags = (1u << GVM_CAR_MATCH_CLASS_SHIFT) | (along ? GVM_CAR_DIRECTION : 0);
    (void)items;
    // Four scales, two continuous values and three follow values make 24 views, each drawn twice.
    for (const int32_t scale : {5000, 20000, 200000, 1000000}) {
        for (const uint32_t continuous : {0u, 1u}) {
            for (const uint32_t follow : {0u, 1u, 2u}) {
                SCOPED_TRACE(::testing::Message()
                             << "scale " << scale << " continuous " << continuous << " follow " << follow);
                // 2: the whole route in the perspective view.
                state()->perspective = follow == 2 ? 1 : 0;
                set_display(GVM_DISPLAY_CONTINUOUS, continuous);
                // Only follow 1 cuts the route at the car; 0 and 2 ask for the whole route, in the
                // flat and the perspective view.
                set_display(GVM_DISPLAY_FOLLOW_CAR, follow == 1 ? 1 : 0);
                const gvm_point centre{nav->car.x, nav->car.y};
                // The background is counted again for each combination, because scale and
                // perspective both change what the map itself draws.
                gvm_rp_state_of(ctx.get())->view.present = 0;
                ASSERT_EQ(frame(centre, scale), 0u);
                const int without = count_colour(colour);
                gvm_rp_state_of(ctx.get())->view.present = 1;
                ASSERT_EQ(frame(centre, scale), 0u);
                EXPECT_GT(count_colour(colour), without + 100);
                if (std::getenv("ROUTE_PNG"))
                    save(k_slot, "g4_" + std::to_string(scale) + "_" + std::to_string(continuous) + "_" +
                                     std::to_string(follow));
            }
        }
    }
    // The loop ends with the perspective view on, so it is switched off here.
    state()->perspective = 0;
}

TEST_F(RouteLayer, WideLinesTakeTheRouteStyleAndDrawItsSegments) {
    ASSERT_TRUE(plan(7, 8, 20));
    const uint16_t colour = route_colour();
    // A reference into the view state: settings made here act on the next frame, and the values
    // that a frame works out can be read back through it.
    gvm_md_wide_lines& wide = state()->route_drawing.wide;
    wide = gvm_md_wide_lines{};
    wide.on = 1;
    wide.alpha = 0;  // solid: the pen's own colour
    gvm_rp_state_of(ctx.get())->view.present = 0;
    // One background count serves both continuous values, since without a route that setting has
    // nothing to act on.
    ASSERT_EQ(frame(middle(), 20000), 0u);
    const int without = count_colour(colour);
    gvm_rp_state_of(ctx.get())->view.present = 1;
    for (const uint32_t continuous : {0u, 1u}) {
        set_display(GVM_DISPLAY_CONTINUOUS, continuous);
        ASSERT_EQ(frame(middle(), 20000), 0u);
        EXPECT_GT(count_colour(colour), without + 100) << "continuous " << continuous;
    }
    // The values come from the route style's render record, with the alpha
    // on top (blended then).
    wide.alpha = 0x80;
    ASSERT_EQ(frame(middle(), 20000), 0u);
    // The expected values are looked up separately, from the render record to its line symbol, and
    // not taken from the drawing.
    const gvm_render_record* r = gvm_md_find_render_record(ctx.get(), 0, k_route_key, 0, 1);
    ASSERT_NE(r, nullptr);
    const gvm_line_symbol* line = gvm_md_line_symbol(ctx.get(), r->line_symbol);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(wide.line_width, line->width);
    // The low 24 bits are the class colour and the top byte is the alpha: a class colour of
    // 0x112233 with alpha 0x80 gives 0x80112233.
    EXPECT_EQ(wide.fill_colour, (gvm_md_class_colour(line->colour) & 0xFFFFFFu) | 0x80000000u);
    wide.on = 0;
}

TEST_F(RouteLayer, JoinedPiecesThatMeetMakeOnePolylineAndAGapStartsAnother) {
    ASSERT_TRUE(plan(7, 2, 4));
    set_display(GVM_DISPLAY_CONTINUOUS, 1);
    gvm_rp_state& st = *gvm_rp_state_of(ctx.get());
    const uint32_t n = gvm_rp_leg_item_count(header().legs[0]);
    // With 7 items the middle one is item 3, with three on either side. An item at the very end
    // would not do for the gap below, as leaving it out splits nothing.
    ASSERT_GT(n, 6u);
    // The whole short route in one view: its pieces meet end to end.
    ASSERT_EQ(frame(middle(), 50000), 0u);
    // A copy, not a reference, because the next frame counts afresh.
    const gvm_md_route_draw_counts whole = state()->route_drawing.counts;
    ASSERT_GT(whole.pieces, 3u);
    // Fewer polylines than pieces means that at least two pieces were joined.
    EXPECT_LT(whole.polylines, whole.pieces);
    // An item in the middle taken out leaves a gap: one polyline more.
    gvm_rp_item* items = gvm_rp_leg_items(st, 0);
    const gvm_rp_item kept = items[n / 2];
    // The link number is one the map does not hold, so this item gives no piece. Five pieces A to
    // E in one polyline become A-B and D-E once C is missing, which raises the polyline count by
    // exactly one.
    items[n / 2].link = 30000;
    ASSERT_EQ(frame(middle(), 50000), 0u);
    EXPECT_EQ(state()->route_drawing.counts.polylines, whole.polylines + 1);
    items[n / 2] = kept;
}

TEST_F(RouteLayer, WhatDrawsNothing) {
    ASSERT_TRUE(plan(7, 8, 20));
    const uint16_t colour = route_colour();
    gvm_rp_state_of(ctx.get())->view.present = 0;
    ASSERT_EQ(frame(middle(), 20000), 0u);
    const int background = count_colour(colour);
    gvm_rp_state_of(ctx.get())->view.present = 1;
    gvm_view_record* view = &state()->main_view;

    // The continuous field above 1 draws no route.
    set_display(GVM_DISPLAY_CONTINUOUS, 2);
    ASSERT_EQ(frame(middle(), 20000), 0u);
    EXPECT_EQ(count_colour(colour), background);
    // Called directly, the drawing returns 0 here, so a route held back by the continuous field
    // differs from a missing route, which gives -1 below.
    EXPECT_EQ(gvm_md_draw_route(ctx.get(), nullptr, k_route_key, view, k_slot), 0);
    set_display(GVM_DISPLAY_CONTINUOUS, 0);

    // Every leg passed: nothing drawn, and still a drawing that worked.
    const uint32_t packed = header().legs[0].packed;
    // Only the state bits are replaced. The rest of the packed word stays, and the old value is
    // kept so that the leg can be put back afterwards.
    header().legs[0].packed = (packed & ~GVM_RP_LEG_STATE_BITS) | (GVM_RP_LEG_PASSED << GVM_RP_LEG_STATE_SHIFT);
    ASSERT_EQ(frame(middle(), 20000), 0u);
    EXPECT_EQ(count_colour(colour), background);
    EXPECT_EQ(state()->route_drawing.counts.pieces, 0u);
    header().legs[0].packed = packed;

    // No route at all: -1.
    gvm_rp_state_of(ctx.get())->view.present = 0;
    // The null header leaves the choice of route to the planner's state, where none is present
    // now; the call after it passes a header of its own that has no legs.
    EXPECT_EQ(gvm_md_draw_route(ctx.get(), nullptr, k_route_key, view, k_slot), -1);
    gvm_rp_route_header empty{};
    EXPECT_EQ(gvm_md_draw_route(ctx.get(), &empty, k_route_key, view, k_slot), -1);
}

TEST_F(RouteLayer, FromTheCarTheRouteBehindItIsLeftOut) {
    // A short route: level-1 items all along.
    ASSERT_TRUE(plan(7, 2, 4));
    const uint16_t colour = route_colour();
    gvm_rp_state& st = *gvm_rp_state_of(ctx.get());
    const uint32_t n = gvm_rp_leg_item_count(header().legs[0]);
    ASSERT_GT(n, 6u);
    const gvm_rp_item* items = gvm_rp_leg_items(st, 0);
    ctx->car = &nav->car;
    const gvm_point mid = middle();
    // At 1:200000 a route of 4 km is about 2 cm long on the map, so this view gives the figures
    // for the whole route that the later frames are held against.
    ASSERT_EQ(frame(mid, 200000), 0u);
    const int whole = count_colour(colour);
    const uint32_t whole_pieces = state()->route_drawing.counts.pieces;

    // A car standing on the route's start: the whole route still.
    set_display(GVM_DISPLAY_FOLLOW_CAR, 1);
    // The car has only a position here, with no parcel, link or match flags. Nothing lies behind
    // the start, so the pixel count must be equal, not merely close.
    nav->car = gvm_car_state{};
    nav->car.x = request.start_x;
    nav->car.y = request.start_y;
    ASSERT_EQ(frame(mid, 200000), 0u);
    EXPECT_EQ(count_colour(colour), whole);

    // A car matched on a level-1 item before the middle: less of the route.
    uint32_t k = 1;
    for (uint32_t i = 1; i + 1 < n; ++i)
        if (gvm_rp_item_level(items[i]) == 1 && i <= n / 3) k = i;
    ASSERT_EQ(gvm_rp_item_level(items[k]), 1u);
    nav->car.parcel = items[k].parcel;
    nav->car.link = items[k].link;
    nav->car.shape_index = 0;
    nav->car.x = items[k].x;
    nav->car.y = items[k].y;
    // The two direction bits run opposite ways: the car's flag is set when the item's bit is
    // clear.
    nav->car.flags =
        (1u << GVM_CAR_MATCH_CLASS_SHIFT) | ((items[k].time_word & GVM_RP_ITEM_DIRECTION) ? 0 : GVM_CAR_DIRECTION);
    for (const int32_t scale : {5000, 20000, 200000}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale);
        const gvm_point car{nav->car.x, nav->car.y};
        // The same view is drawn first with the whole route and then from the car on. The second
        // count must be smaller but not zero, as the part ahead of the car stays.
        set_display(GVM_DISPLAY_FOLLOW_CAR, 0);
        ASSERT_EQ(frame(car, scale), 0u);
        const int all = count_colour(colour);
        set_display(GVM_DISPLAY_FOLLOW_CAR, 1);
        ASSERT_EQ(frame(car, scale), 0u);
        EXPECT_LT(count_colour(colour), all);
        EXPECT_GT(count_colour(colour), 0);
        if (std::getenv("ROUTE_PNG")) save(k_slot, "car_" + std::to_string(scale));
    }
    // Following the car is still switched on from the last pass of the loop, so this is the
    // earlier whole view with the part behind the car missing.
    ASSERT_EQ(frame(mid, 200000), 0u);
    EXPECT_LT(state()->route_drawing.counts.pieces, whole_pieces);
}

TEST_F(RouteLayer, RandomRoutesInEveryViewModeGiveTheirMemoryBack) {
    std::mt19937 rng(5);
    int drawn = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        // Some seeds may give no route and are passed over; the check at the end asks for at least
        // three that did.
        if (!plan(seed, 3, 40)) continue;
        ++drawn;
        gvm_rp_state& st = *gvm_rp_state_of(ctx.get());
        // Some items name links and parcels the map does not hold.
        gvm_rp_item* items = gvm_rp_leg_items(st, 0);
        const uint32_t n = gvm_rp_leg_item_count(header().legs[0]);
        // Every fifth item from item 1 on is altered, never the first or the last. Either the link
        // becomes a number from 30000 to 30999 or the parcel has some of its bits flipped. The x
        // and y stay, so middle() still works.
        for (uint32_t k = 1; k + 1 < n; k += 5) {
            if (rng() % 2)
                items[k].link = static_cast<uint16_t>(30000 + rng() % 1000);
            else
                items[k].parcel ^= 0x5A5A;
        }
        // The cache is emptied so that the frames look up the altered items anew and do not meet
        // entries from an earlier route.
        gvm_rp_clear_link_cache(reinterpret_cast<gvm_rp_link_cache*>(state()->link_cache));
        for (const int32_t scale : {5000, 50000, 500000, 2000000}) {
            for (const uint32_t continuous : {0u, 1u}) {
                set_display(GVM_DISPLAY_CONTINUOUS, continuous);
                // Mode 0 is the plain view, mode 1 passes 37 as the last argument of frame, and
                // mode 2 turns the perspective on.
                for (const int mode : {0, 1, 2}) {
                    state()->perspective = mode == 2 ? 1 : 0;
                    const int held = held_engine_blocks();
                    const gvm_point at = middle();
                    // The centre moves by -10000 to 9999 units in x, so the route is cut by the
                    // view's edge in different places. Pixels are not counted, since the route may
                    // be thin or partly missing here; only the result and the memory matter.
                    EXPECT_EQ(frame({at.x + static_cast<int32_t>(rng() % 20000) - 10000, at.y}, scale,
                                    static_cast<int16_t>(mode == 1 ? 37 : 0)),
                              0u);
                    EXPECT_EQ(held_engine_blocks(), held);
                }
            }
        }
        state()->perspective = 0;
    }
    EXPECT_GT(drawn, 2);
}

}  // namespace
}  // namespace layer_test
