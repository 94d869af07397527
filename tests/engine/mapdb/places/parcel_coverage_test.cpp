// Parcel coverage of polygons, stored data sizes from the parcel index and
// the patch tables, and the road-network size of a rectangle, over the
// builder's complete model (a level-2 cell split for roads and POIs).
#include <algorithm>
#include <vector>

#include "engine/mapdb/places/parcel_coverage.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/tablebuild/lib/patch_build.h"

using blocks_test::centre;
using blocks_test::east;
using blocks_test::east_level1;
using blocks_test::parcel;

namespace {

// A level-1 cell is a quarter of this each way, 112500 by 75000, so a split level-2 cell holds 4 x
// 4 = 16 level-1 cells. The tests place points by these steps.
constexpr int32_t k_l2_w = 450000;
constexpr int32_t k_l2_h = 300000;

struct corner {
    int32_t x, y;
};
// South-west corner of a parcel in map units. The two null arguments skip the opposite corner,
// which the tests work out from the cell size instead.
corner corner_of(uint32_t id) {
    corner c{};
    gvm_mdb_grid_parcel_rect(id, &c.x, &c.y, nullptr, nullptr);
    return c;
}

// A closed ring around the rectangle.
std::vector<gvm_point> box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Five points with the last equal to the first, which is why callers that pass a point count
    // for a box give 5.
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Bytes that zlib cannot shrink, so the patch builder stores them plain.
std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        // A plain linear congruential step: the same size and seed give the same bytes on each
        // run. The byte is taken from bits 16 to 23 because the low bits of such a generator
        // repeat after very short periods.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return v;
}

// Fixture over one freshly built data set. Nothing is open after construction: a test first writes
// the patch tables it wants, then calls open(), because the tables are picked up while opening.
class Coverage : public ::testing::Test {
  protected:
    Coverage() : set("coverage", mapbuild_complete_model(0)) {}
    // The ASSERT returns from this helper alone, so after a failed write the test body still goes
    // on and fails again at its own checks.
    void write_patch(int number, char letter, const std::vector<tablebuild::patch_record>& records) {
        ASSERT_EQ(tablebuild::write_patch_table(set.folder, '/', set.model.name, number, letter, records), 0);
    }
    // Opens the data set first and then the extra data through its context. The function returns
    // void because a fatal gtest assertion needs that.
    void open() {
        ASSERT_EQ(set.open(), 0);
        const auto ctx = set.context();
        ASSERT_EQ(gvm_mdb_open_extra_data(&ctx), 0);
        state = gvm_mdb_current_state();
        ASSERT_NE(state, nullptr);
    }
    // What the builder stored for a parcel's slot; 0 when it stored nothing.
    int32_t stored(int32_t data_class, uint32_t id, int32_t slot) const {
        for (const auto& b : set.report.blocks)
            if (b.data_class == data_class && b.parcel == id && b.slot == slot) return b.stored;
        return 0;
    }
    // Polygon listing with a capacity; the ids listed.
    std::vector<uint32_t> listed(int32_t data_class, int32_t level, const std::vector<gvm_point>& ring,
                                 int32_t capacity = 64) {
        std::vector<uint32_t> ids(static_cast<size_t>(capacity), 0xDEADu);
        // In and out value: the capacity goes in, the number of ids listed comes back and has to
        // equal the return value. A refused call returns -1 with a count of 0, so this helper
        // suits only polygons that should be accepted.
        int32_t count = capacity;
        const int32_t n = gvm_mdb_parcels_in_polygon(data_class, level, static_cast<int32_t>(ring.size()), ring.data(),
                                                     &count, ids.data());
        EXPECT_EQ(n, count);
        ids.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return ids;
    }

    mapdb_test::map_set set;
    // Borrowed from the engine and null until open() has run; the fixture does not free it.
    gvm_mdb_state* state = nullptr;
};

// A busy lock fails at once: the fake clock makes the waits add up.
class BusyLock {
  public:
    explicit BusyLock(gvm_mdb_state* s) : s_(s) {
        // The clock stands still at 5000 and the second callback returns at once, so a test does
        // not really wait for the lock. Setting the flag by hand plays the part of another holder.
        gvm_mdb_set_lock_clock([]() -> uint32_t { return 5000; }, [](uint32_t) {});
        s_->lock_flag = 1;
    }
    // Runs at the end of the test body, before the fixture is torn down, so closing the data set
    // does not meet a held lock. The fake callbacks go too, or later tests would run with them.
    ~BusyLock() {
        s_->lock_flag = 0;
        gvm_mdb_set_lock_clock(nullptr, nullptr);
    }
    // A copy would clear the flag in its own destructor while the first object still counts on the
    // lock being held.
    BusyLock(const BusyLock&) = delete;
    BusyLock& operator=(const BusyLock&) = delete;

  private:
    gvm_mdb_state* s_;
};

}  // namespace

TEST_F(Coverage, PolygonArgumentsThatListNothing) {
    open();
    const corner c = corner_of(centre());
    std::vector<gvm_point> ring = box(c.x + 10, c.y + 10, c.x + 100, c.y + 100);
    // All points lie on one spot except two, which turn the ring into a real triangle. That leaves
    // the number of points as the reason for refusing 4001 of them.
    std::vector<gvm_point> long_ring(4001, gvm_point{c.x + 10, c.y + 10});
    long_ring[1] = {c.x + 900, c.y + 10};
    long_ring[2] = {c.x + 900, c.y + 900};
    // Four points that move along one axis only, so the ring has no width; its counterpart below
    // has no height.
    const std::vector<gvm_point> one_x = {{c.x + 5, c.y}, {c.x + 5, c.y + 900}, {c.x + 5, c.y + 50}, {c.x + 5, c.y}};
    const std::vector<gvm_point> one_y = {{c.x, c.y + 5}, {c.x + 900, c.y + 5}, {c.x + 50, c.y + 5}, {c.x, c.y + 5}};
    struct bad {
        const char* what;
        int32_t level;
        int32_t points;
        const gvm_point* ring;
    };
    for (const bad& b :
         {bad{"2 points", 2, 2, ring.data()}, bad{"4001 points", 2, 4001, long_ring.data()},
          bad{"all on one x", 2, 4, one_x.data()}, bad{"all on one y", 2, 4, one_y.data()},
          bad{"no points", 2, 5, nullptr}, bad{"level 0", 0, 5, ring.data()}, bad{"level 8", 8, 5, ring.data()}}) {
        // Filled with 7 so that clearing shows. The last element is the one checked, which proves
        // that the clearing reaches the whole capacity of 4.
        uint32_t ids[4] = {7, 7, 7, 7};
        int32_t count = 4;
        EXPECT_EQ(gvm_mdb_parcels_in_polygon(3, b.level, b.points, b.ring, &count, ids), -1) << b.what;
        EXPECT_EQ(count, 0) << b.what;
        EXPECT_EQ(ids[3], 0u) << b.what << ": the buffer is cleared first";
        // Without output pointers the call only counts, yet a bad argument still gives -1 there
        // and not a count of 0.
        EXPECT_EQ(gvm_mdb_parcels_in_polygon(3, b.level, b.points, b.ring, nullptr, nullptr), -1) << b.what;
    }
    // 4000 points are still a polygon.
    long_ring.resize(4000);
    long_ring.back() = long_ring.front();
    // The triangle spans about 900 units inside a cell of 450000 by 300000, so exactly one cell is
    // counted.
    EXPECT_EQ(gvm_mdb_parcels_in_polygon(3, 2, 4000, long_ring.data(), nullptr, nullptr), 1);
    uint32_t id = 0;
    int32_t none = 0;
    // A capacity of 0 is an error and does not switch to counting; counting is asked for with null
    // pointers.
    EXPECT_EQ(gvm_mdb_parcels_in_polygon(3, 2, 5, ring.data(), &none, &id), -1) << "capacity 0";
    // Holds the lock until the end of the test, so checks that need a free lock have to stand
    // above this line.
    BusyLock busy(state);
    int32_t count = 1;
    EXPECT_EQ(gvm_mdb_parcels_in_polygon(3, 2, 5, ring.data(), &count, &id), -1) << "busy lock";
    EXPECT_EQ(gvm_mdb_parcels_in_polygon(3, 2, 5, ring.data(), nullptr, nullptr), -1) << "busy lock";
}

TEST_F(Coverage, PolygonOnACellsWestOrSouthEdgeDoesNotReachTheNextCell) {
    open();
    const corner c = corner_of(centre());
    const int32_t east_edge = c.x + k_l2_w;
    const int32_t north_edge = c.y + k_l2_h;
    struct edge_case {
        int32_t reach_x, reach_y;  // how far past the next cell's west / south edge
        size_t cells;
    };
    // The next cell joins in from 3 units past the shared edge: a reach of 2 still gives one cell,
    // 3 gives two, and 3 on both axes gives the full 2 x 2. A reach of -1000 keeps that side well
    // inside the first cell.
    for (const edge_case& k :
         {edge_case{0, -1000, 1}, edge_case{2, -1000, 1}, edge_case{3, -1000, 2}, edge_case{-1000, 0, 1},
          edge_case{-1000, 2, 1}, edge_case{-1000, 3, 2}, edge_case{2, 2, 1}, edge_case{3, 3, 4}}) {
        const auto ids = listed(3, 2, box(c.x + 1000, c.y + 1000, east_edge + k.reach_x, north_edge + k.reach_y));
        EXPECT_EQ(ids.size(), k.cells) << k.reach_x << "," << k.reach_y;
        EXPECT_NE(std::find(ids.begin(), ids.end(), centre()), ids.end());
    }
}

TEST_F(Coverage, PolygonListsOnlyTheCellsItMeets) {
    open();
    const corner c = corner_of(centre());
    // A triangle over 2 x 2 level-2 cells that stays clear of the north-east
    // one: its box holds four cells, it meets three.
    const std::vector<gvm_point> triangle = {{c.x + 10, c.y + 10},
                                             {c.x + 2 * k_l2_w - 10, c.y + 10},
                                             {c.x + 10, c.y + k_l2_h + k_l2_h / 2},
                                             {c.x + 10, c.y + 10}};
    EXPECT_EQ(gvm_mdb_parcels_in_polygon(3, 2, 4, triangle.data(), nullptr, nullptr), 3);
    EXPECT_EQ(gvm_mdb_parcels_in_rect(3, 2, c.x + 10, c.y + 10, c.x + 2 * k_l2_w - 10, c.y + k_l2_h + k_l2_h / 2,
                                      nullptr, nullptr),
              4);
    // Both lists are sorted because only membership matters here; the order of a listing has its
    // own test.
    auto ids = listed(3, 2, triangle);
    std::sort(ids.begin(), ids.end());
    std::vector<uint32_t> want = {centre(), east(), parcel(2, c.x + 10, c.y + k_l2_h + 10)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ids, want);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), parcel(2, c.x + k_l2_w + 10, c.y + k_l2_h + 10)), 0);

    // A polygon wholly inside one cell meets it though none of its edges
    // crosses the cell's.
    EXPECT_EQ(listed(3, 2, box(c.x + 100, c.y + 100, c.x + 200, c.y + 200)), std::vector<uint32_t>{centre()});
    // A cell wholly inside the polygon is met too (and its eight
    // neighbours, which the polygon's edges cross).
    const auto around = listed(3, 2, box(c.x - 10, c.y - 10, c.x + k_l2_w + 10, c.y + k_l2_h + 10));
    EXPECT_EQ(around.size(), 9u);
    EXPECT_EQ(std::count(around.begin(), around.end(), centre()), 1);
}

TEST_F(Coverage, PolygonListingStopsAtTheCapacityAndPutsCachedParcelsFirst) {
    open();
    const corner c = corner_of(centre());
    // Reaches 10 units into the next column and row, which makes 2 x 2 cells: the centre, its
    // north, its east and its north-east neighbour.
    const auto ring = box(c.x + 10, c.y + 10, c.x + k_l2_w + 10, c.y + k_l2_h + 10);
    const uint32_t north_east = parcel(2, c.x + k_l2_w + 10, c.y + k_l2_h + 10);
    // Four slots are filled with a marker but only two are offered, so a write past the capacity
    // would show in the third.
    std::vector<uint32_t> ids(4, 0xDEADu);
    int32_t count = 2;
    EXPECT_EQ(gvm_mdb_parcels_in_polygon(3, 2, 5, ring.data(), &count, ids.data()), 2);
    EXPECT_EQ(count, 2);
    EXPECT_NE(ids[0], 0u);
    EXPECT_NE(ids[1], 0u);
    EXPECT_EQ(ids[2], 0xDEADu) << "only the capacity is touched";

    // The walk lists column by column from the south-west; parcels whose
    // data is in the cache go to the front, the others to the back, the
    // first walked last.
    const auto plain = listed(3, 2, ring);
    // With nothing cached, the walk centre, north, east, north-east fills the list from the back,
    // giving north-east, east, north, centre.
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain.back(), centre());
    EXPECT_EQ(plain.front(), north_east);
    gvm_mdb_block b{};
    // Opening a block brings the eastern parcel's data into the cache. It stays open across the
    // listing so that the data is still there when the order is decided.
    ASSERT_EQ(gvm_mdb_open_block(east(), 0, &b), 0);
    const auto ordered = listed(3, 2, ring);
    // Closed before the next ASSERT, which could otherwise leave the test with the block still
    // open.
    gvm_mdb_close_block(&b);
    ASSERT_EQ(ordered.size(), 4u);
    EXPECT_EQ(ordered.front(), east());
    EXPECT_EQ(ordered.back(), centre());
}

TEST_F(Coverage, PolygonOnLevelOneListsTheParcelThatHoldsTheData) {
    open();
    const corner c = corner_of(centre());
    const corner e = corner_of(east());
    // Level-1 cells of the centre (not split for roads) are all answered by
    // the level-2 parcel, listed once.
    const auto ring = box(c.x + 10, c.y + 10, c.x + 3 * 112500 + 10, c.y + 2 * 75000 + 10);
    // The box passes 3 column edges and 2 row edges, so it meets 4 x 3 = 12 cells. Counting does
    // not merge them, and the count can therefore be larger than the number of ids listed.
    EXPECT_EQ(gvm_mdb_parcels_in_polygon(1, 1, 5, ring.data(), nullptr, nullptr), 12) << "counting: cells met";
    EXPECT_EQ(listed(1, 1, ring), std::vector<uint32_t>{centre()});
    // In the split eastern cell they are their own; class 2 on level 2 is
    // asked as level 1.
    const auto split = box(e.x + 10, e.y + 10, e.x + 112500 + 10, e.y + 10 + 100);
    for (int32_t level : {1, 2}) {
        auto ids = listed(2, level, split);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<uint32_t>{east_level1(0), east_level1(1)})) << level;
    }
    // Data classes above 2 keep level-1 ids as they are.
    EXPECT_EQ(listed(3, 1, box(c.x + 10, c.y + 10, c.x + 100, c.y + 100)), std::vector<uint32_t>{parcel(1, c.x, c.y)});
}

TEST_F(Coverage, SizesPerKindAreWhatTheBuilderStored) {
    open();
    // An expected size comes from one of two places: with a slot of 0 or more it is looked up in
    // the builder's report, with -1 it is the literal in `answer`.
    struct size_case {
        uint32_t id;
        int32_t kind;
        int32_t data_class;
        int32_t slot;  // -1: the size is `answer`
        int32_t answer;
    };
    std::vector<size_case> cases;
    for (int32_t level = 2; level <= 7; ++level) {
        const uint32_t p = centre(level);
        // This table spells out how a kind maps to storage: 0 and 1 are class 0, slots 0 and 1; 2
        // to 4 are class 1, slots 0 to 2; 5 shares the slot of 4; 6 is class 2.
        cases.insert(cases.end(), {{p, 0, 0, 0, 0},
                                   {p, 1, 0, 1, 0},
                                   {p, 2, 1, 0, 0},
                                   {p, 3, 1, 1, 0},
                                   {p, 4, 1, 2, 0},
                                   {p, 5, 1, 2, 0},
                                   {p, 6, 2, 0, 0}});
    }
    const uint32_t c2 = centre();
    // Kinds 7 and 8 are backed by classes 4 and 3. Kind 8 gives 0 on level 3, and the unknown
    // kinds 9 and -1 also give 0, not an error.
    cases.insert(cases.end(),
                 {{c2, 7, 4, 0, 0}, {c2, 8, 3, 0, 0}, {centre(3), 8, 3, -1, 0}, {c2, 9, 0, -1, 0}, {c2, -1, 0, -1, 0}});
    // The split eastern cell: its own geometry and network, nothing of its
    // own where the sub-page sits (the last road slot, the only POI slot).
    const uint32_t e = east();
    // Mind the two ways of having nothing: -1 where the slot holds the sub-page, 0 for kind 8,
    // where the split parcel simply has no data.
    cases.insert(cases.end(), {{e, 0, 0, 0, 0},
                               {e, 1, 0, 1, 0},
                               {e, 2, 1, 0, 0},
                               {e, 3, 1, 1, 0},
                               {e, 4, 1, -1, -1},
                               {e, 5, 1, -1, -1},
                               {e, 6, 2, -1, -1},
                               {e, 8, 3, -1, 0}});
    // Its level-1 cells answer from the sub-index; background is not split.
    for (int32_t i : {0, 5, 15}) {
        const uint32_t l1 = east_level1(i);
        cases.insert(cases.end(), {{l1, 2, 1, 0, 0},
                                   {l1, 3, 1, 1, 0},
                                   {l1, 4, 1, 2, 0},
                                   {l1, 5, 1, 2, 0},
                                   {l1, 6, 2, 0, 0},
                                   {l1, 0, 0, -1, 0}});
    }
    for (int32_t kind = 0; kind <= 8; ++kind) {
        // Cell 1 exists in the split but holds no data, so each kind answers 0. The class given
        // here is not looked at, because the slot is -1.
        cases.push_back({east_level1(1), kind, 0, -1, 0});
        cases.push_back({parcel(1, blocks_test::k_x, blocks_test::k_y), kind, 0, -1, 0});  // unsplit level-2 cell
    }
    for (const size_case& k : cases) {
        const int32_t want = k.slot < 0 ? k.answer : stored(k.data_class, k.id, k.slot);
        if (k.slot >= 0) {
            // Without this check a parcel missing from the report would give an expected 0 and
            // could match a reader that finds nothing.
            EXPECT_GT(want, 0) << "the fixture stores parcel " << k.id << " kind " << k.kind;
        }
        EXPECT_EQ(gvm_mdb_data_size(k.id, k.kind), want) << "parcel " << k.id << " kind " << k.kind;
    }
    BusyLock busy(state);
    EXPECT_EQ(gvm_mdb_data_size(c2, 3), -1);
}

TEST_F(Coverage, PatchSizesComeFirstUnlessTheirPairIsDisabled) {
    const uint32_t c2 = centre();
    const uint32_t l1 = parcel(1, blocks_test::k_x, blocks_test::k_y);
    // A record is parcel, kind, bytes. The sizes all differ, so a wrong answer tells which record
    // it came from. Kind 3 is the one that class 1, slot 1 backs in the index.
    write_patch(0, 'A', {{c2, 0, noise(300, 1)}, {c2, 3, noise(410, 2)}, {l1, 2, noise(77, 3)}});
    // A newer table with an empty record for kind 0: the older size stands.
    write_patch(1, 'C', {{c2, 0, {}}, {c2, 6, noise(120, 4)}});
    open();
    ASSERT_EQ(state->patch_count, 2);
    // The patch lookup alone gives 0 when no table has a usable record; the general size call then
    // goes on to the index.
    EXPECT_EQ(gvm_mdb_patch_data_size(state, c2, 0), 300);
    EXPECT_EQ(gvm_mdb_patch_data_size(state, c2, 1), 0);
    EXPECT_EQ(gvm_mdb_data_size(c2, 0), 300);
    EXPECT_EQ(gvm_mdb_data_size(c2, 3), 410);
    EXPECT_EQ(gvm_mdb_data_size(c2, 6), 120);
    EXPECT_EQ(gvm_mdb_data_size(c2, 1), stored(0, c2, 1)) << "no patch: the index";
    EXPECT_EQ(gvm_mdb_data_size(l1, 2), 77) << "a patch answers a level-1 parcel of an unsplit cell";
    EXPECT_EQ(gvm_mdb_data_size(l1, 3), 0);

    // One switch covers two letters: entry 0 is A/B, entry 1 is C/D. It is changed in the open
    // state and works from the next call on, without reopening.
    state->pair_enabled[0] = 0;  // A/B
    EXPECT_EQ(gvm_mdb_patch_data_size(state, c2, 0), 0);
    EXPECT_EQ(gvm_mdb_data_size(c2, 0), stored(0, c2, 0));
    EXPECT_EQ(gvm_mdb_data_size(c2, 3), stored(1, c2, 1));
    EXPECT_EQ(gvm_mdb_data_size(c2, 6), 120) << "C/D still enabled";
    // An unsplit cell stores nothing for its level-1 parcels, so once the patch is out of play
    // there is no size left to fall back on.
    EXPECT_EQ(gvm_mdb_data_size(l1, 2), 0);
    state->pair_enabled[1] = 0;
    EXPECT_EQ(gvm_mdb_data_size(c2, 6), stored(2, c2, 0));
    EXPECT_EQ(gvm_mdb_patch_data_size(nullptr, c2, 0), 0);
}

TEST_F(Coverage, NetworkSizeInARectangle) {
    open();
    const corner c = corner_of(centre());
    const corner e = corner_of(east());
    struct net_case {
        const char* what;
        int32_t level, x0, y0, x1, y1;
        int32_t result;
        // The expected total is the sum of the stored sizes in this list and the expected count is
        // its length, so an empty list asks for 0 and 0.
        std::vector<std::pair<uint32_t, int32_t>> parcels;  // parcel, class-1 slot it counts with
    };
    // Levels 1, 2, 4 and 5 are accepted, 3 and 6 refused. On level 1 the whole split cell is
    // covered, but only cells 0, 5 and 15 hold data and count. An area without an index page is a
    // success with 0, unlike a rectangle that yields no parcel at all.
    const std::vector<net_case> cases = {
        {"two level-2 cells", 2, c.x + 10, c.y + 10, e.x + 100, e.y + 100, 0, {{centre(), 1}, {east(), 1}}},
        {"level-1 cells of the split cell",
         1,
         e.x,
         e.y,
         e.x + 4 * 112500,
         e.y + 4 * 75000,
         0,
         {{east_level1(0), 1}, {east_level1(5), 1}, {east_level1(15), 1}}},
        {"level 1 where the cell is not split", 1, c.x, c.y, c.x + k_l2_w, c.y + k_l2_h, 0, {}},
        {"level 4", 4, c.x + 10, c.y + 10, c.x + 100, c.y + 100, 0, {{centre(4), 1}}},
        {"level 5", 5, c.x + 10, c.y + 10, c.x + 100, c.y + 100, 0, {{centre(5), 1}}},
        {"no index page there", 2, -600000000, -200000000, -599000000, -199000000, 0, {}},
        {"level 3", 3, c.x, c.y, c.x + 100, c.y + 100, GVM_MDB_BAD_ARGUMENT, {}},
        {"level 6", 6, c.x, c.y, c.x + 100, c.y + 100, GVM_MDB_BAD_ARGUMENT, {}},
        {"no width", 2, c.x + 10, c.y, c.x + 10, c.y + 100, GVM_MDB_BAD_ARGUMENT, {}},
        {"inverted", 2, c.x + 100, c.y + 100, c.x, c.y, GVM_MDB_BAD_ARGUMENT, {}},
        {"3 units or less from a west edge: no parcel", 2, c.x, c.y + 10, c.x + 2, c.y + 100, GVM_MDB_INDEX_BAD, {}},
    };
    for (const net_case& k : cases) {
        // Starting at -5 shows that both outputs are written in each case, the refused ones
        // included, which have to leave 0.
        int32_t total = -5, count = -5;
        EXPECT_EQ(gvm_mdb_network_size_in_rect(k.level, k.x0, k.y0, k.x1, k.y1, &total, &count), k.result) << k.what;
        int32_t want = 0;
        for (const auto& [id, slot] : k.parcels) {
            EXPECT_GT(stored(1, id, slot), 0) << k.what;
            want += stored(1, id, slot);
        }
        EXPECT_EQ(total, want) << k.what;
        EXPECT_EQ(count, static_cast<int32_t>(k.parcels.size())) << k.what;
    }
    BusyLock busy(state);
    int32_t total = 0, count = 0;
    EXPECT_EQ(gvm_mdb_network_size_in_rect(2, c.x, c.y, c.x + 100, c.y + 100, &total, &count), GVM_MDB_LOCK_BUSY);
}

TEST_F(Coverage, NetworkSizeTakesThePatchedSize) {
    // East gets a real patch for the network kind, the centre an empty one, so a single call has
    // to mix both sources.
    write_patch(0, 'A', {{east(), 3, noise(500, 9)}, {centre(), 3, {}}});
    open();
    const corner c = corner_of(centre());
    const corner e = corner_of(east());
    int32_t total = 0, count = 0;
    ASSERT_EQ(gvm_mdb_network_size_in_rect(2, c.x + 10, c.y + 10, e.x + 100, e.y + 100, &total, &count), 0);
    EXPECT_EQ(total, 500 + stored(1, centre(), 1)) << "an empty record leaves the index's size";
    EXPECT_EQ(count, 2);
}

TEST_F(Coverage, NetworkSizeWithoutListMemoryGives208) {
    open();
    // Take the whole engine pool (the cache holds nothing to give way).
    std::vector<void*> taken;
    // Takes blocks of 65536 bytes until none is left, then halves the size down to 8, so the gaps
    // left by large blocks are used up too. The pointers are kept in an ordinary vector, outside
    // the pool.
    for (int32_t chunk = 1 << 16; chunk >= 8; chunk /= 2)
        while (void* p = gvm_mdb_alloc(chunk)) taken.push_back(p);
    const corner c = corner_of(centre());
    int32_t total = 0, count = 0;
    EXPECT_EQ(gvm_mdb_network_size_in_rect(2, c.x, c.y, c.x + 100, c.y + 100, &total, &count), GVM_MDB_NO_MEMORY);
    for (void* p : taken) gvm_mdb_free(p);
    // After everything is given back the call works again, so the failed one left neither the lock
    // nor the state in a bad way.
    EXPECT_EQ(gvm_mdb_network_size_in_rect(2, c.x + 10, c.y + 10, c.x + 100, c.y + 100, &total, &count), 0);
    EXPECT_EQ(total, stored(1, centre(), 1));
}
