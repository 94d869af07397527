/*
 * Checks the distance helpers for points, rectangles, parcels and polylines with small numbers
 * that can be followed by hand. The metre functions take one factor per axis, in 1/1024 map units
 * per metre, and answer with a "far" value beyond their limit. The remaining cases work in plain
 * map units or order parcels taken from the grid. No data set has to be open.
 */
#include "engine/mapdb/places/parcel_distance.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/mapdb/dataset/parcel_grid.h"

namespace {

// With factor 1024 one map unit is one metre, which keeps the cases readable.
constexpr int32_t k_f = 1024;

TEST(ParcelDistance, MetresAndTheirLimit) {
    EXPECT_EQ(gvm_mdb_dist_metres(0, 0, 31599, 0, k_f, k_f), 31599);
    // The limit is exclusive: 31599 is still measured, 31600 is already far, on either axis and in
    // either direction.
    EXPECT_EQ(gvm_mdb_dist_metres(0, 0, 31600, 0, k_f, k_f), GVM_MDB_FAR);
    EXPECT_EQ(gvm_mdb_dist_metres(0, 0, 0, -31600, k_f, k_f), GVM_MDB_FAR);
    EXPECT_EQ(gvm_mdb_dist_metres(0, 0, 300, 400, k_f, k_f), 500);
    // Twice the factor halves each leg: 600 and 800 units become 300 and 400 metres, hence 500.
    EXPECT_EQ(gvm_mdb_dist_metres(0, 0, 600, 800, 2 * k_f, 2 * k_f), 500);
    // A factor of 0 cannot be divided by and counts as far.
    EXPECT_EQ(gvm_mdb_dist_metres(0, 0, 3, 4, 0, k_f), GVM_MDB_FAR);
    // Points a whole grid apart do not overflow.
    EXPECT_EQ(gvm_mdb_dist_metres(-648000000, 0, 648000000, 0, k_f, k_f), GVM_MDB_FAR);
}

TEST(ParcelDistance, PointToRectangle) {
    struct c {
        int32_t x, y, want;
    };
    // Rectangle (100, 100) - (200, 200).
    const c cases[] = {
        {150, 150, 0},  {100, 200, 0},  {40, 150, 60}, {260, 120, 60},
        {150, 30, 70},  {150, 290, 90}, {70, 60, 50},  // corner (100, 100): 30, 40 away
        {230, 240, 50},
    };
    for (const auto& t : cases)
        EXPECT_EQ(gvm_mdb_dist_point_rect(t.x, t.y, 100, 100, 200, 200, k_f, k_f), t.want) << t.x << " " << t.y;
    // Strictly less than the radius: a point 60 away is within 61 but not within 60.
    EXPECT_EQ(gvm_mdb_rect_within(40, 150, 61, 100, 100, 200, 200, k_f, k_f), 1);
    EXPECT_EQ(gvm_mdb_rect_within(40, 150, 60, 100, 100, 200, 200, k_f, k_f), 0);
    EXPECT_EQ(gvm_mdb_rect_within(70, 60, 55, 100, 100, 200, 200, k_f, k_f), 1);
    EXPECT_EQ(gvm_mdb_rect_within(70, 60, 45, 100, 100, 200, 200, k_f, k_f), 0);
}

TEST(ParcelDistance, UnitsHalveLargeDifferences) {
    // 64001 is halved to 32000 before squaring and the root is doubled again, so the odd unit is
    // lost.
    EXPECT_EQ(gvm_mdb_dist_units(0, 0, 64001, 0), 64000);
    EXPECT_EQ(gvm_mdb_dist_units(0, 0, 3000, 4000), 5000);
    EXPECT_EQ(gvm_mdb_dist_units(10, 10, 10, 10), 0);
    EXPECT_GT(gvm_mdb_dist_units(-648000000, -288000000, 648000000, 288000000), 1400000000);
}

TEST(ParcelDistance, ParcelsSortNearestFirstKeepingTies) {
    const int32_t x = 419187240, y = 143673120;
    const auto p = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, x, y));
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    gvm_mdb_grid_parcel_rect(p, &x0, &y0, &x1, &y1);
    const int32_t cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const auto east = static_cast<uint32_t>(gvm_mdb_grid_neighbour(p, 2));
    const auto west = static_cast<uint32_t>(gvm_mdb_grid_neighbour(p, 6));
    const auto far = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, x + 5000000, y));
    // East and west are equally far from the centre, so their order in this list has to survive
    // the sort.
    std::vector<uint32_t> list = {far, east, p, west};
    gvm_mdb_sort_parcels_by_distance(cx, cy, 4, list.data());
    EXPECT_EQ(list, (std::vector<uint32_t>{p, east, west, far}));
}

TEST(ParcelDistance, PointToPolyline) {
    const gvm_point line[] = {{0, 0}, {1000, 0}, {1000, 1000}};
    EXPECT_NEAR(gvm_mdb_dist_point_polyline(500, 30, 50, 100, line, 3, k_f, k_f), 30.0, 1e-6);
    EXPECT_NEAR(gvm_mdb_dist_point_polyline(1040, 500, 50, 100, line, 3, k_f, k_f), 40.0, 1e-6);
    // Outside every widened box: twice the radius.
    EXPECT_DOUBLE_EQ(gvm_mdb_dist_point_polyline(500, 400, 50, 100, line, 3, k_f, k_f), 200.0);
    // A zero factor or a line of a single point has no segment to measure and gives the same 2 x
    // 100.
    EXPECT_DOUBLE_EQ(gvm_mdb_dist_point_polyline(500, 30, 50, 100, line, 3, 0, k_f), 200.0);
    EXPECT_DOUBLE_EQ(gvm_mdb_dist_point_polyline(500, 30, 50, 100, line, 1, k_f, k_f), 200.0);
}

}  // namespace
