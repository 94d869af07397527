// The five map point queries as tables over parallel roads at known
// distances from the query point P.
#include <algorithm>
#include <climits>
#include <string>

#include "engine/base/mem_pool.h"
#include "engine/mapdb/mdb_state.h"
#include "query_fixture.h"

namespace {
using namespace query_test;

// Checks the map's point queries (distance to the route, pick by class, roads in a radius, nearest
// name and nearest identity) against seven roads at known distances from P. The network is built
// once for the suite and shared through a static pointer, while the fixture sets up the main view
// and the route state afresh for each test. Several tests loop over rows of input and expected
// result. The enumerators are road numbers, so they must keep the order in which SetUpTestSuite
// lists the roads: links_of and road_of work with those numbers.
enum { EAST, WEST, NORTH, SOUTH, FAR_NORTH, OUTSIDE, EDGE };
// 24 units long, so it cannot fit the 20-unit name buffers and forces the cut to 19 units plus a
// terminator.
constexpr char16_t k_long_name[] = u"北街一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑";

// The road spans x 10000 to 60000 and P sits at x 30000, so the closest point lies inside the road
// and its distance from P is |dy|, not the distance to an end.
mapbuild_road horizontal(int32_t dy, const char16_t* name, uint8_t cls, uint8_t minor = 0) {
    mapbuild_road r = match_test::road({at(10000, k_py + dy), at(60000, k_py + dy)}, 0, cls);
    r.name = name;
    r.minor = minor;
    return r;
}

class Queries : public QueryTest {
  protected:
    static void SetUpTestSuite() {
        // Starts 20000 units east of where the horizontal roads end, so none of them competes with
        // it in the test of the exact radius.
        mapbuild_road edge = match_test::road({at(80000, 50000), at(80000, 70000)});
        edge.name = u"边路";
        map = new network_map("queries", {horizontal(400, u"东路", 2), horizontal(-900, u"西路", 1),
                                          horizontal(1500, k_long_name, 2), horizontal(-2200, u"南街", 3, 1),
                                          horizontal(2600, u"远街", 2), horizontal(-3600, u"外街", 2), edge});
    }
    static void TearDownTestSuite() { delete map; }

    static int32_t px() { return origin().x + k_px; }
    static int32_t py() { return origin().y + k_py; }
    int32_t road_of(const gvm_md_road_hit& h) const { return map->road_of(h.parcel, h.attribute_index); }
    // Takes the id from the first layer of the block that holds the east road. 0 stands for a
    // block that did not open, which is why the caller asserts a nonzero id before listing it.
    static uint32_t road_layer_id() {
        gvm_mdb_block b{};
        const auto link = map->links_of(EAST).front();
        if (gvm_mdb_open_block(link.first, GVM_BLOCK_ROADS, &b) != 0) return 0;
        gvm_mdb_select_layer(0, &b);
        const uint32_t id = b.layer_id;
        gvm_mdb_close_block(&b);
        return id;
    }
    static tb_route_item item_of(int32_t road, int32_t x, int32_t y) {
        const auto link = map->links_of(road).front();
        tb_route_item it;
        it.link = static_cast<uint16_t>(link.second);
        it.node = 1;
        it.length = 100;
        it.time = 100;
        it.parcel = link.first;
        it.x = x;
        it.y = y;
        return it;
    }
    // A leg along a road from its first to its last point; the items' nodes
    // at the given x positions (from the origin), one item more than nodes.
    tb_route_leg leg_along(int32_t road, std::vector<int32_t> node_xs = {}) {
        // Uses the stored shape rather than the model's coordinates, because storing can move a
        // point by a unit or two. An empty shape gives a leg without items, which the query treats
        // as a special case.
        const std::vector<gvm_point> s = shape(*map, road);
        tb_route_leg leg;
        if (s.empty()) return leg;
        leg.start_x = s.front().x;
        leg.start_y = s.front().y;
        leg.end_x = s.back().x;
        leg.end_y = s.back().y;
        leg.end_point = static_cast<int32_t>(s.size()) - 1;
        for (const int32_t x : node_xs) leg.items.push_back(item_of(road, origin().x + x, s.front().y));
        leg.items.push_back(item_of(road, s.back().x, s.back().y));
        return leg;
    }
    static network_map* map;
};
network_map* Queries::map = nullptr;

TEST_F(Queries, DistanceToTheRoute) {
    EXPECT_EQ(gvm_md_distance_to_route(px(), py(), 0), GVM_MD_NO_ROUTE_DISTANCE) << "no route";
    // The expected distances are measured from the stored points, so the rows can be compared to
    // within 1e-6; the two asserts below tie them back to the nominal 400 and 900.
    const double east = shape(*map, EAST).front().y - py(), west = py() - shape(*map, WEST).front().y;
    ASSERT_NEAR(east, 400, 2);
    ASSERT_NEAR(west, 900, 2);
    tb_route_leg empty;
    struct row {
        const char* what;
        std::vector<tb_route_leg> legs;
        int32_t x, y;  // from P
        double threshold;
        double expected;
    };
    // With legs WEST then EAST, threshold 1000 stops at the west road's 900 although the east road
    // is nearer at 400. Threshold 100 is met by neither, so the smallest, 400, is returned. The
    // second row puts the point at x 40000 on the east road, where an item's node lies, and
    // expects 0 even with threshold 0.
    const row rows[] = {
        {"one leg, the smallest", {leg_along(EAST)}, 0, 0, 0, east},
        {"a point on the route: 0 at the first segment",
         {leg_along(EAST, {20000, 40000})},
         40000 - k_px,
         static_cast<int32_t>(east),
         0,
         0},
        {"the first segment within the threshold", {leg_along(WEST), leg_along(EAST)}, 0, 0, 1000, west},
        {"none within: the smallest", {leg_along(WEST), leg_along(EAST)}, 0, 0, 100, east},
        {"a leg without items is passed over", {leg_along(WEST), empty, leg_along(EAST)}, 0, 0, 0, east},
        {"a first leg without items: no usable route", {empty, leg_along(EAST)}, 0, 0, 0, GVM_MD_NO_ROUTE_DISTANCE},
    };
    for (const row& r : rows) {
        tb_route route;
        route.legs = r.legs;
        load_route(route);
        EXPECT_NEAR(gvm_md_distance_to_route(px() + r.x, py() + r.y, r.threshold), r.expected, 1e-6) << r.what;
    }
    // Only the readers go; the last row's route stays loaded. The result must then equal that of
    // no route at all. TearDown removes the hooks a second time.
    gvm_hmi_remove_route_hooks();
    EXPECT_EQ(gvm_md_distance_to_route(px(), py(), 0), GVM_MD_NO_ROUTE_DISTANCE) << "no route readers installed";
}

TEST_F(Queries, PickRoadByClass) {
    const uint32_t roads = road_layer_id(), none = 0xFFFFu;
    ASSERT_NE(roads, 0u);
    // The two asserts bound a pixel to 11 to 39 units. Five pixels are then at most 195 units,
    // short of the east road at 400, so the second row can only succeed through the fallback to
    // the nearest road of the view.
    const int32_t units = view().units_y;
    ASSERT_GT(units, 10);
    ASSERT_LT(units * 10, 400) << "10 pixels reach no road from P";
    struct row {
        const char* what;
        int32_t radius;  // pixels
        int32_t count;
        const uint32_t* classes;
        int32_t result;
        int32_t road;
    };
    const row rows[] = {
        {"every road layer, a road within the radius", 20, 0, nullptr, 1, EAST},
        {"no road within the radius: the nearest of the view", 5, 0, nullptr, 1, EAST},
        {"the road layer listed", 20, 1, &roads, 1, EAST},
        {"a list that matches no layer", 20, 1, &none, 0, -1},
    };
    for (const row& r : rows) {
        gvm_md_road_hit hit;
        // Filled with a nonzero pattern so that the zeros compared below can only have been
        // written by the query, even when it finds nothing.
        std::memset(&hit, 0x5A, sizeof hit);
        EXPECT_EQ(gvm_md_pick_road_by_class(px(), py(), r.radius, r.count, r.classes, &hit), r.result) << r.what;
        if (r.result != 1) {
            const gvm_md_road_hit cleared{};
            EXPECT_EQ(std::memcmp(&hit, &cleared, sizeof hit), 0) << r.what << ": the record is cleared";
            continue;
        }
        EXPECT_EQ(road_of(hit), r.road) << r.what;
        EXPECT_NEAR(hit.distance, 400, 4) << r.what << ": stored points and the integer distance";
        EXPECT_EQ(hit.block_type, GVM_BLOCK_ROADS);
        EXPECT_EQ(std::u16string(hit.name), u"东路");
        EXPECT_EQ(hit.flag_bits_8_11, 0) << "the pick leaves the flag fields 0";
        // element_offset counts from the start of the block's data, so the block has to be opened
        // again to check that the record found there carries the same link number as the hit.
        gvm_mdb_block b{};
        ASSERT_EQ(gvm_mdb_open_block(hit.parcel, GVM_BLOCK_ROADS, &b), 0);
        EXPECT_EQ(gvm_read_road_record(b.data + hit.element_offset).link, hit.attribute_index)
            << "the offset names the road record";
        gvm_mdb_close_block(&b);
    }
}

TEST_F(Queries, PickNeedsADrawnViewWithParcels) {
    gvm_md_road_hit hit{};
    // Each case spoils one field of the main view. show() writes the whole record back in between,
    // so that one case does not decide the next.
    state()->main_view.scale = 0;
    EXPECT_EQ(gvm_md_pick_road_by_class(px(), py(), 20, 0, nullptr, &hit), 0) << "no frame drawn yet";
    show(5000, k_px, k_py);
    state()->main_view.units_x = 0;
    EXPECT_EQ(gvm_md_nearest_road_name(px(), py(), 20, hit.name, &hit.distance), 0);
    EXPECT_EQ(hit.distance, INT32_MAX);
    show(5000, k_px, k_py);
    // A view whose rectangle is turned inside out lists no parcel.
    state()->main_view.visible = {10, 10, 0, 0};
    EXPECT_EQ(gvm_md_pick_road_by_class(px(), py(), 20, 0, nullptr, &hit), static_cast<int32_t>(0x80041003));
}

TEST_F(Queries, RoadsInARadius) {
    std::vector<gvm_md_road_hit> all(10);
    // Asserted, not just expected, because the next loop trusts the first five records. They come
    // in walk order rather than by distance, hence the sorted copy for the comparison.
    ASSERT_EQ(gvm_md_list_roads_in_radius(px(), py(), 100, all.data(), 10), 5);
    std::vector<int32_t> found;
    for (int32_t i = 0; i < 5; ++i) found.push_back(road_of(all[static_cast<size_t>(i)]));
    std::vector<int32_t> sorted = found;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{EAST, WEST, NORTH, SOUTH, FAR_NORTH}))
        << "within 100 m, not the one at 112";
    for (const gvm_md_road_hit& h : all) {
        const int32_t road = road_of(h);
        if (road == SOUTH) {
            // Both values come from horizontal(-2200, ..., 3, 1): the last argument is the minor
            // flag, the one before it the class.
            EXPECT_EQ(h.flag_bits_6_7, 1) << "the minor-road bits";
            EXPECT_EQ(h.flag_bits_8_11, 3) << "the road class";
            EXPECT_NEAR(h.distance, 2200, 2);
        }
        if (road == NORTH) {
            EXPECT_EQ(std::u16string(h.name), std::u16string(k_long_name).substr(0, 19)) << "cut to 19 units";
            EXPECT_EQ(h.name_end, 0);
        }
        if (road == WEST) {
            EXPECT_EQ(h.flag_bits_8_11, 1);
        }
    }
    EXPECT_EQ(all[5].parcel, 0u) << "records past the count are cleared";

    struct row {
        const char* what;
        int32_t x, y, radius, capacity;
        int32_t result;
    };
    // Capacity 3 must return the first three records of the full list, not the three nearest. At
    // 20 m only the east road at 400 units is in reach, the west one at 900 is not, and its offset
    // must equal that of all[0].
    const row rows[] = {
        {"capacity 3 of five roads", px(), py(), 100, 3, 3},
        {"capacity 0", px(), py(), 100, 0, 0},
        {"radius 0", px(), py(), 0, 10, 0},
        {"20 m: the east road alone", px(), py(), 20, 10, 1},
        {"a point outside the latitude table", px(), 400000000, 100, 10, 0},
    };
    for (const row& r : rows) {
        std::vector<gvm_md_road_hit> hits(10);
        EXPECT_EQ(gvm_md_list_roads_in_radius(r.x, r.y, r.radius, hits.data(), r.capacity), r.result) << r.what;
        for (int32_t i = 0; i < r.result; ++i)
            EXPECT_EQ(hits[static_cast<size_t>(i)].element_offset, all[static_cast<size_t>(i)].element_offset)
                << r.what << ": in walk order";
    }
}

TEST_F(Queries, NearestRoadNameAndIdentity) {
    const int32_t units = view().units_x;
    struct row {
        const char* what;
        int32_t y;  // from P
        int16_t radius;
        int32_t found_road;
    };
    // Radius 0 must miss the east road from 400 units and reach it from 200, so ten pixels have to
    // lie between the two. At 1150 the north road is 350 away and the east road 750, so the north
    // one wins.
    const row rows[] = {
        {"radius 0 means 10 pixels: nothing from P", 0, 0, -1},
        {"radius 0 means 10 pixels: 200 units from the east road", 200, 0, EAST},
        {"20 pixels", 0, 20, EAST},
        {"between the east and the long-named road", 1150, 20, NORTH},
    };
    for (const row& r : rows) {
        char16_t name[20];
        // The pattern makes sure that the terminator in the last unit, and the empty name after a
        // miss, are written by the query.
        std::memset(name, 0x5A, sizeof name);
        int32_t distance = 0;
        const int32_t named = gvm_md_nearest_road_name(px(), py() + r.y, r.radius, name, &distance);
        uint32_t parcel = 1;
        uint16_t attribute = 1;
        int32_t d2 = 0;
        // The two queries report differently: the name query returns 1 or 0, this one 0 or -1. On
        // a miss it still writes the distance but leaves parcel as it was, which the starting
        // value 1 shows.
        const int32_t id = gvm_md_nearest_road(px(), py() + r.y, r.radius, &parcel, &attribute, &d2);
        if (r.found_road < 0) {
            EXPECT_EQ(named, 0) << r.what;
            EXPECT_EQ(distance, INT32_MAX) << r.what;
            EXPECT_EQ(name[0], 0) << r.what;
            EXPECT_EQ(name[19], 0) << r.what;
            EXPECT_EQ(id, -1) << r.what;
            EXPECT_EQ(d2, INT32_MAX) << r.what << ": the search ran to its end";
            EXPECT_EQ(parcel, 1u) << r.what << ": untouched";
            continue;
        }
        EXPECT_EQ(named, 1) << r.what;
        EXPECT_EQ(id, 0) << r.what;
        EXPECT_EQ(map->road_of(parcel, attribute), r.found_road) << r.what;
        EXPECT_EQ(distance, d2) << r.what;
        EXPECT_LE(distance, units * (r.radius < 1 ? 10 : r.radius)) << r.what;
        EXPECT_EQ(name[19], 0) << r.what << ": terminated";
        EXPECT_EQ(std::u16string(name),
                  r.found_road == EAST ? std::u16string(u"东路") : std::u16string(k_long_name).substr(0, 19))
            << r.what;
    }
}

TEST_F(Queries, ARoadExactlyTheRadiusAway) {
    // The edge road runs north-south; the point lies exactly 10 pixels west.
    const std::vector<gvm_point> s = shape(*map, EDGE);
    ASSERT_FALSE(s.empty());
    // The road must be exactly vertical. With y halfway along it, the distance is then purely the
    // difference in x, so x - rx gives exactly rx and one unit east gives rx - 1.
    ASSERT_EQ(s.front().x, s.back().x);
    const int32_t rx = 10 * view().units_x;
    const int32_t x = s.front().x - rx, y = (s.front().y + s.back().y) / 2;
    char16_t name[20];
    int32_t distance = 0;
    EXPECT_EQ(gvm_md_nearest_road_name(x, y, 10, name, &distance), 1) << "the name query takes d = Rx";
    EXPECT_EQ(distance, rx);
    EXPECT_EQ(std::u16string(name), u"边路");
    uint32_t parcel = 7;
    int32_t d2 = 0;
    EXPECT_EQ(gvm_md_nearest_road(x, y, 10, &parcel, nullptr, &d2), -1) << "the identity query only d < Rx";
    EXPECT_EQ(d2, INT32_MAX);
    EXPECT_EQ(parcel, 7u);
    EXPECT_EQ(gvm_md_nearest_road(x + 1, y, 10, &parcel, nullptr, &d2), 0);
    EXPECT_EQ(d2, rx - 1);
}

// Every query with the engine pool exhausted at its first allocation (the
// parcel list) and at its second (the point buffer): not found, and what it
// took is given back.
TEST_F(Queries, ThePoolExhaustedAtEachAllocation) {
    for (const bool room_for_list : {false, true}) {
        SCOPED_TRACE(room_for_list ? "at the point buffer" : "at the parcel list");
        // A 2 KB hole: the parcel list fits in it, the point buffer does not.
        void* hole = room_for_list ? gvm_mdb_alloc(2048) : nullptr;
        // Takes blocks of 65536 bytes until one fails, then halves the size down to 8, so that not
        // even a small request can succeed. The hole is reserved before this and freed after it,
        // which leaves it as the only free space.
        std::vector<void*> taken;
        for (int32_t chunk = 1 << 16; chunk >= 8; chunk /= 2)
            while (void* p = gvm_mdb_alloc(chunk)) taken.push_back(p);
        if (hole) gvm_mdb_free(hole);
        gvm_md_road_hit hits[3];
        EXPECT_EQ(gvm_md_pick_road_by_class(px(), py(), 20, 0, nullptr, hits), 0);
        EXPECT_EQ(gvm_md_list_roads_in_radius(px(), py(), 100, hits, 3), 0);
        int32_t distance = 0;
        EXPECT_EQ(gvm_md_nearest_road_name(px(), py(), 20, hits[0].name, &distance), 0);
        EXPECT_EQ(distance, INT32_MAX);
        // A value the query would overwrite if it searched. The name query above sets INT32_MAX
        // even when it fails early, while this one must leave 5 in place.
        distance = 5;
        EXPECT_EQ(gvm_md_nearest_road(px(), py(), 20, nullptr, nullptr, &distance), -1);
        EXPECT_EQ(distance, 5) << "the search never started";
        if (room_for_list) {
            // The hole is the only free space, so this allocation succeeds only if none of the
            // four queries kept its parcel list. The block joins taken so that the loop below
            // frees it too.
            void* again = gvm_mdb_alloc(2048);
            EXPECT_NE(again, nullptr) << "the parcel list was given back";
            taken.push_back(again);
        }
        for (void* p : taken) gvm_mdb_free(p);
    }
    // And with the pool back, the same queries find the road.
    gvm_md_road_hit hit{};
    EXPECT_EQ(gvm_md_pick_road_by_class(px(), py(), 20, 0, nullptr, &hit), 1);
}

}  // namespace
