// The overlay's levels and events: levels kept and sorted, speed values to
// styles and route classes, events sorted by parcel and speed, the event
// index one entry per parcel and never overrun.
#include "traffic_fixture.h"

namespace traffic_test {
namespace {

using OverlayEvents = TrafficTest;

// The ninth level, 80, is dropped because it was given last, although it is higher than six of
// those kept. The cut is made in the order given, and sorting does not decide it.
TEST_F(OverlayEvents, NineLevelsKeepEightSortedFromHighToLow) {
    std::vector<gvm_tmc_level> nine;
    // Every style id is derived from its threshold, so a sort that moved the thresholds without
    // their styles would show up in the second check of the loop.
    for (uint16_t t : {5, 90, 20, 70, 0, 45, 60, 10, 80}) nine.push_back({t, static_cast<uint16_t>(10000 + t)});
    gvm_tmc_set_overlay_levels(ctx.get(), 9, nine.data());
    gvm_tmc_level got[9] = {};
    // With room for 0 levels the call answers how many are held. With room for more it answers how
    // many it gave, 8 of 9 and later 3 of 3.
    EXPECT_EQ(gvm_tmc_get_overlay_levels(ctx.get(), 0, got), 8);
    ASSERT_EQ(gvm_tmc_get_overlay_levels(ctx.get(), 9, got), 8);
    const uint16_t want[8] = {90, 70, 60, 45, 20, 10, 5, 0};  // the first eight given, sorted
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(got[i].threshold, want[i]) << i;
        EXPECT_EQ(got[i].style_id, 10000 + want[i]) << i;
    }
    EXPECT_EQ(gvm_tmc_get_overlay_levels(ctx.get(), 3, got), 3);
}

TEST_F(OverlayEvents, SpeedValuesGiveTheirStylesAndRouteClasses) {
    struct style_case {
        int32_t speed;
        uint16_t style;
    };
    // Under the levels in force at the start, a speed of 40 still belongs to the slower style and
    // 41 to the next one, with the same step between 20 and 21.
    for (const style_case c : {style_case{40, 10012}, {41, 10011}, {0, 10013}, {20, 10013}, {21, 10012}, {255, 10011}})
        EXPECT_EQ(gvm_tmc_level_style(ctx.get(), c.speed), c.style) << c.speed;
    // Replaces the levels, which is why speed 0 gives 10014 below and gave 10013 above. The route
    // classes change at 30 and at 60, and the boundary value itself counts to the faster class.
    gvm_tmc_init_overlay_levels();
    struct class_case {
        int32_t speed, route_class;
    };
    for (const class_case c : {class_case{29, 0}, {30, 1}, {59, 1}, {60, 2}, {0, 0}})
        EXPECT_EQ(gvm_tmc_classify_speed(c.speed), c.route_class) << c.speed;
    EXPECT_EQ(gvm_tmc_level_style(ctx.get(), 0), 10014);
    EXPECT_EQ(gvm_tmc_level_style(ctx.get(), 60), 10013);
}

TEST_F(OverlayEvents, EventsSortByParcelThenSpeedFromHighToLowWithOneIndexEntryPerParcel) {
    open_city_file();
    const uint32_t a = city().data.locations.front().parcel_id, b = city().data.locations.back().parcel_id;
    // The expected order rests on a being the smaller parcel id, so this is asserted before the
    // events are set.
    ASSERT_LT(a, b);
    ASSERT_EQ(set_events({{1, b, 30}, {2, a, 10}, {3, a, 70}, {4, b, 90}, {5, a, 40}}), 0);
    // Parcel a comes first with speeds 70, 40 and 10, which are locations 3, 5 and 2. Parcel b
    // follows with 90 and 30, locations 4 and 1, so its index entry starts at event 3.
    const uint32_t want_location[5] = {3, 5, 2, 4, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(event_at(i).location_id, want_location[i]) << i;
    ASSERT_EQ(gvm_tmc_event_index_count(ctx.get()), 2);
    const gvm_tmc_index_entry* index = gvm_tmc_event_index(ctx.get());
    EXPECT_EQ(index[0].parcel_id, a);
    EXPECT_EQ(index[0].first_event, 0u);
    EXPECT_EQ(index[1].parcel_id, b);
    EXPECT_EQ(index[1].first_event, 3u);
    EXPECT_EQ(gvm_tmc_skipped_events(ctx.get()), 0);
    // An empty list is accepted and clears the index, where a list without an open file is
    // refused.
    EXPECT_EQ(set_events({}), 0);
    EXPECT_EQ(gvm_tmc_event_index_count(ctx.get()), 0);
}

TEST_F(OverlayEvents, EventsOfParcelsPastTheIndexAreSkippedAndCounted) {
    // Bounds of one cell: an index of (0 + 2) x (0 + 2) entries.
    std::vector<uint8_t> f = city().bytes;
    const int32_t x0 = gvm_get_i32(f.data() + GVM_TMC_AT_BOUNDS), y0 = gvm_get_i32(f.data() + GVM_TMC_AT_BOUNDS + 4);
    // The far corner is moved onto the near one, which shrinks the bounds to a single cell and the
    // index to its smallest size.
    gvm_put_u32(f.data() + GVM_TMC_AT_BOUNDS + 8, static_cast<uint32_t>(x0));
    gvm_put_u32(f.data() + GVM_TMC_AT_BOUNDS + 12, static_cast<uint32_t>(y0));
    ASSERT_EQ(open(f), 0);
    std::vector<gvm_tmc_event> list;
    // Ten parcels with three events each make 30 events. The four index entries go to parcels 1000
    // to 1003, which cover 12 of them, and the other 18 are skipped.
    for (uint32_t p = 0; p < 10; ++p)
        for (uint32_t k = 0; k < 3; ++k) list.push_back({k, 1000 + p, static_cast<uint8_t>(10 * k)});
    ASSERT_EQ(set_events(list), 0);
    EXPECT_EQ(gvm_tmc_event_index_count(ctx.get()), 4);
    EXPECT_EQ(gvm_tmc_skipped_events(ctx.get()), 18);
    EXPECT_EQ(gvm_tmc_event_index(ctx.get())[3].parcel_id, 1003u);
}

TEST_F(OverlayEvents, TheIndexIsSizedByTheCellsOverTheBounds) {
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(1, &w, &h);
    EXPECT_EQ(gvm_tmc_location_cell_count(0, 0, 0, 0), 4);
    // Three cells across and one up give (3 + 2) x (1 + 2) = 15 entries. Bounds with the near side
    // beyond the far one answer -1.
    EXPECT_EQ(gvm_tmc_location_cell_count(0, 0, 3 * w, h), 5 * 3);
    EXPECT_EQ(gvm_tmc_location_cell_count(10, 0, 0, 0), -1);
    EXPECT_EQ(gvm_tmc_location_cell_count(0, 10, 0, 0), -1);
}

}  // namespace
}  // namespace traffic_test
