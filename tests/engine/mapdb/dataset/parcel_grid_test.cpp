/*
 * Checks the arithmetic that turns map coordinates into parcel ids and back, then the parcel lists
 * built on top of it. The grid runs from -648000000 to 648000000 in x and from -288000000 to
 * 288000000 in y, and ids count cells row by row from the south-west corner, with a separate range
 * for each level. The ParcelGrid tests need no open data set. The ParcelLists tests open the demo
 * set first, because its index decides whether a level-1 request is answered with level-1 or
 * level-2 ids.
 */
#include "engine/mapdb/dataset/parcel_grid.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/mapdb_fixture.h"

namespace {

TEST(ParcelGrid, IdsAtLevelAndGridBoundaries) {
    struct c {
        int32_t level, x, y, id;
    };
    // Level 1 ids start at 5898205, with 11520 columns of 112500 units and 7680 rows of 75000. The
    // north-east corner is therefore 5898205 + 7680 * 11520 - 1 = 94371804. Level 2 cells are
    // 450000 by 300000, 2880 to a row, so one unit past the first cell in both directions adds
    // 2880 + 1.
    const c cases[] = {
        {1, -648000000, -288000000, 5898205},
        {7, 0, 0, 1},
        {6, 0, 0, 1 + 3 * 9 + 4},
        {1, 648000001, 0, -1},
        {1, 0, -288000001, -1},
        {0, 0, 0, -1},
        {8, 0, 0, -1},
        // The east and north edges belong to the last column and row, not
        // to the first cell of the next row.
        {1, 648000000, -288000000, 5898205 + 11519},
        {1, 648000000, 288000000, 5898205 + 7680 * 11520 - 1},
        {7, 648000000, 288000000, 1},
        {6, 648000000, 0, 1 + 3 * 9 + 8},
        {2, -648000000 + 449999, -288000000 + 299999, 368605},
        {2, -648000000 + 450000, -288000000 + 300000, 368605 + 2880 + 1},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(gvm_mdb_grid_parcel_id(t.level, t.x, t.y), t.id) << t.level << " " << t.x << " " << t.y;
        uint32_t out = 0;
        EXPECT_EQ(gvm_mdb_parcel_id(t.level, t.x, t.y, &out), t.id);
        // A refused point also writes its -1 to the output, which reads as 0xFFFFFFFF in the
        // unsigned variable.
        EXPECT_EQ(out, static_cast<uint32_t>(t.id));
    }
}

TEST(ParcelGrid, LevelsAndRectanglesOfIds) {
    // Mostly the first and last id of a level. Level 5 has 45 * 30 = 1350 cells, so it runs from
    // 55 to 1404 and level 4 starts at 1405.
    const std::pair<uint32_t, int32_t> levels[] = {
        {0, -1},    {1, 7},      {2, 6},       {54, 6},       {55, 5},       {1404, 5},       {1405, 4},
        {23005, 3}, {368605, 2}, {5898205, 1}, {94371804, 1}, {94371805, 0}, {1509949404, 0}, {1509949405, -1}};
    for (auto [id, level] : levels) EXPECT_EQ(gvm_mdb_grid_level_of_id(id), level) << id;

    int32_t r[4];
    EXPECT_EQ(gvm_mdb_grid_parcel_rect(55, &r[0], &r[1], &r[2], &r[3]), 5);
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{-648000000, -288000000, -619200000, -268800000}));
    // An id in the level 0 range gets the rectangle of the whole grid, not a cell of its own.
    EXPECT_EQ(gvm_mdb_grid_parcel_rect(94371805, &r[0], &r[1], &r[2], &r[3]), 0);
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{-648000000, -288000000, 648000000, 288000000}));
    // Every level: the id of a cell's corner names the cell back.
    for (int32_t level = 1; level <= 7; ++level) {
        const int32_t id = gvm_mdb_grid_parcel_id(level, 419187240, 143673120);
        ASSERT_EQ(gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(id), &r[0], &r[1], &r[2], &r[3]), level);
        EXPECT_LE(r[0], 419187240);
        // The upper edges are exclusive: a point on r[2] already belongs to the cell to the east,
        // while r[0] and r[1] are inside.
        EXPECT_GT(r[2], 419187240);
        EXPECT_EQ(gvm_mdb_grid_parcel_id(level, r[0], r[1]), id);
    }
}

TEST(ParcelGrid, PointsNearCellEdgesAndNeighbours) {
    // The south-west corner of the level-1 cell in column 100 and row 50. The offsets added below
    // decide which edges count as near.
    const int32_t x0 = -648000000 + 112500 * 100;
    const int32_t y0 = -288000000 + 75000 * 50;
    const int32_t p = gvm_mdb_grid_parcel_id(1, x0, y0);
    int32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(gvm_mdb_grid_parcels_at_point(1, x0 + 2, y0 + 10, &a, &b, &c), p);
    EXPECT_EQ(a, p - 1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(gvm_mdb_grid_parcels_at_point(1, x0 + 10, y0 + 1, &a, &b, &c), p);
    EXPECT_EQ(a, p - 11520);
    EXPECT_EQ(gvm_mdb_grid_parcels_at_point(1, x0 + 1, y0 + 1, &a, &b, &c), p);
    // Near a corner three neighbours come back, in the order south, south-west, west. A whole row
    // is 11520 ids, so south is p - 11520. Slots without a neighbour hold -1.
    EXPECT_EQ(std::vector<int32_t>({a, b, c}), (std::vector<int32_t>{p - 11520, p - 11521, p - 1}));
    EXPECT_EQ(gvm_mdb_grid_parcels_at_point(1, x0 + 50, y0 + 50, &a, &b, &c), p);
    EXPECT_EQ(std::vector<int32_t>({a, b, c}), (std::vector<int32_t>{-1, -1, -1}));

    const auto id = static_cast<uint32_t>(p);
    // Directions run clockwise from north (0) through east (2), south (4) and west (6) to
    // north-west (7); 8 is the cell itself.
    const int32_t expect[9] = {p + 11520, p + 11521, p + 1, p - 11519, p - 11520, p - 11521, p - 1, p + 11519, p};
    for (int32_t d = 0; d <= 8; ++d) EXPECT_EQ(gvm_mdb_grid_neighbour(id, d), expect[d]) << d;
    EXPECT_EQ(gvm_mdb_grid_neighbour(id, 9), -1);
    const auto top = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, 0, 288000000 - 1));
    EXPECT_EQ(gvm_mdb_grid_neighbour(top, 0), -1);
    // 5898205 is the south-west cell of level 1, so its south-west neighbour would lie outside the
    // grid.
    EXPECT_EQ(gvm_mdb_grid_neighbour(5898205, 5), -1);
}

TEST(ParcelGrid, PagesAndGroups) {
    int32_t w = 0, h = 0;
    gvm_mdb_grid_page_size(3, &w, &h);
    EXPECT_EQ(w, 54000000);
    EXPECT_EQ(h, 36000000);
    gvm_mdb_grid_page_size(9, &w, &h);
    EXPECT_EQ(w, 1296000000);
    // A page key is (level * 10000 + column) * 10000 + row. Level 2 pages are 14400000 by 9600000
    // units, so this point is in column 3 and row 7 and its key is 200030007.
    EXPECT_EQ(gvm_mdb_grid_page_key(2, -648000000 + 14400000 * 3, -288000000 + 9600000 * 7),
              (2u * 10000 + 3) * 10000 + 7);
    EXPECT_EQ(gvm_mdb_grid_page_key(7, 0, 0), 70000u * 10000);
    int32_t col = 0, row = 0;
    EXPECT_EQ(gvm_mdb_grid_group_of_point(-648000000 + 144000000 * 8, -288000000 + 96000000 * 5, &col, &row), 0);
    EXPECT_EQ(col, 8);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(gvm_mdb_grid_group_of_point(0, 288000001, &col, &row), -1);
    EXPECT_EQ(col, -1);
    EXPECT_EQ(row, -1);
    // The north-east corner of the grid is in the last page and group.
    EXPECT_EQ(gvm_mdb_grid_page_key(2, 648000000, 288000000), (2u * 10000 + 89) * 10000 + 59);
    EXPECT_EQ(gvm_mdb_grid_group_of_point(648000000, 288000000, &col, &row), 0);
    EXPECT_EQ(col, 8);
    EXPECT_EQ(row, 5);
}

TEST(ParcelGrid, ScaleLevels) {
    EXPECT_EQ(gvm_mdb_scale_of_level(0, nullptr), 1000);
    EXPECT_EQ(gvm_mdb_scale_of_level(8, nullptr), 1000);
    int32_t out = 0;
    EXPECT_EQ(gvm_mdb_scale_of_level(3, &out), 200000);
    EXPECT_EQ(out, 200000);
    // The upper bound of a level is inclusive: 10000 is still level 1 and 10001 is level 2.
    const std::pair<int32_t, int32_t> cases[] = {{10000, 1}, {10001, 2}, {20000000, 6}, {20000001, 7}};
    for (auto [d, level] : cases) EXPECT_EQ(gvm_mdb_level_of_scale(d, nullptr), level) << d;
    gvm_mdb_level_scale table[8];
    EXPECT_EQ(gvm_mdb_build_level_scales(table), 7);
    EXPECT_EQ(table[1].shift, 13u);
    // 14062 is an eighth of the cell width 112500 with the half dropped; 9375 is exactly an eighth
    // of the height 75000.
    EXPECT_EQ(table[1].x_scale, 14062u);
    EXPECT_EQ(table[1].y_scale, 9375u);
}

// Lists on the demo set, whose level-2 cell east of the centre is split for
// roads and points of interest.
class ParcelLists : public ::testing::Test {
  protected:
    mapdb_test::map_set set{"lists"};
    // A fatal failure here makes the test framework skip the test body, so the lists are not asked
    // of a set that did not open.
    void SetUp() override { ASSERT_EQ(set.open(), 0); }
    int32_t cx = 419187240;
    int32_t cy = 143673120;
};

TEST_F(ParcelLists, RectanglesCountAndListCells) {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(3, cx, cy)), &x0, &y0, &x1, &y1);
    uint32_t list[8];
    // n carries the capacity of the list in and the number of ids out, so it is set again before
    // each call.
    int32_t n = 8;
    // 3 units or less into the next cell: only this one; 3 units: both.
    EXPECT_EQ(gvm_mdb_parcels_in_rect(0, 3, x0 + 10, y0 + 10, x1 + 2, y0 + 20, &n, list), 1);
    n = 8;
    EXPECT_EQ(gvm_mdb_parcels_in_rect(0, 3, x0 + 10, y0 + 10, x1 + 3, y0 + 20, &n, list), 2);
    EXPECT_EQ(n, 2);
    // Without a list the call just counts: reaching 3 units past both far edges touches 2 * 2
    // cells. With room for one id it returns 1, not the full 4.
    EXPECT_EQ(gvm_mdb_parcels_in_rect(0, 3, x0, y0, x1 + 3, y1 + 3, nullptr, nullptr), 4);
    n = 1;
    EXPECT_EQ(gvm_mdb_parcels_in_rect(0, 3, x0, y0, x1 + 3, y1 + 3, &n, list), 1);
    n = 1;
    // A marker value: a rectangle with its x edges swapped is refused with -1, and the first entry
    // is cleared as well.
    list[0] = 77;
    EXPECT_EQ(gvm_mdb_parcels_in_rect(0, 3, x1, y0, x0, y1, &n, list), -1);
    EXPECT_EQ(list[0], 0u);
    n = 0;
    EXPECT_EQ(gvm_mdb_parcels_in_rect(0, 3, x0, y0, x1, y1, &n, list), -1);
}

TEST_F(ParcelLists, LevelOneResolvesAgainstSplitCells) {
    const int32_t east = gvm_mdb_grid_parcel_id(2, cx + 450000, cy);
    const int32_t home = gvm_mdb_grid_parcel_id(2, cx, cy);
    int32_t ex = 0, ey = 0;
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(east), &ex, &ey, nullptr, nullptr);
    int32_t hx = 0, hy = 0;
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(home), &hx, &hy, nullptr, nullptr);
    uint32_t list[64];
    // The unsplit home cell answers with its level-2 id once for all its 16
    // level-1 cells; the split east cell with its own level-1 ids.
    int32_t n = 64;
    // The rectangle covers 8 * 4 level-1 cells. The 16 in the home cell collapse into one id and
    // the 16 in the east cell stay separate. Its far edges only touch the next cells, which is too
    // little to add them.
    EXPECT_EQ(gvm_mdb_parcels_in_rect(1, 1, hx, hy, hx + 450000 + 450000, hy + 300000, &n, list), 1 + 16);
    std::vector<uint32_t> got(list, list + n);
    EXPECT_EQ(std::count(got.begin(), got.end(), static_cast<uint32_t>(home)), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), static_cast<uint32_t>(east)), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, ex, ey))), 1);
    // Class 2 asked on level 2 is treated as level 1; class 0 has no split.
    n = 64;
    EXPECT_EQ(gvm_mdb_parcels_in_rect(2, 2, ex + 5, ey + 5, ex + 5, ey + 5, &n, list), 1);
    EXPECT_EQ(list[0], static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, ex, ey)));
    n = 64;
    EXPECT_EQ(gvm_mdb_parcels_in_rect(0, 1, ex + 5, ey + 5, ex + 5, ey + 5, &n, list), 1);
    EXPECT_EQ(list[0], static_cast<uint32_t>(east));
}

TEST_F(ParcelLists, CachedParcelsComeFirst) {
    gvm_mdb_state* s = gvm_mdb_current_state();
    // Filled in by hand with null data pointers, as the sort needs just the parcel ids and whether
    // an entry is still held.
    s->cache[0] = {30, 0, 0, 1, 0, nullptr, 0, 0, 0, 0, 0};
    s->cache[1] = {10, 2, 0, 0, 0, nullptr, 0, 0, 0, 0, 0};
    s->cache[2] = {20, 2, 1, 0, 0, nullptr, 0, 0, 0, 0, 0};  // released: not cached
    s->cache_count = 3;
    uint32_t list[6] = {5, 10, 20, 30, 40, 50};
    gvm_mdb_parcels_cached_first(s, list, 6);
    // Cached ids move to the front in list order, not cache order, so 10 comes before 30. The
    // others follow from the back of the list forwards: 50, 40, 20, 5.
    EXPECT_EQ(std::vector<uint32_t>(list, list + 6), (std::vector<uint32_t>{10, 30, 50, 40, 20, 5}));
    // Drops the made-up entries again so that they do not stay behind in the engine's state.
    s->cache_count = 0;
}

}  // namespace
