// The road-choice list and candidate mode over parallel roads: a car
// settled on a main road with a service road, a dual road (two links of one
// name and class), two more named roads and a local street beside it.
#include <cmath>
#include <cstring>
#include <string>

#include "engine/nav/positioning/road_choice.h"
#include "tests/engine/nav/matching/match_fixture.h"

namespace {
using namespace match_test;

enum { MAIN, SIDE, TWIN_NEAR, TWIN_FAR, NORTH, SOUTH, LOCAL, FAR_ROAD };
constexpr int32_t k_y = 20000;

mapbuild_road named(std::vector<mapbuild_xy> points, const char16_t* name, uint8_t cls = 2) {
    mapbuild_road r = road(std::move(points), 0, cls);
    r.name = name;
    return r;
}

mapbuild_road along_y(int32_t dy, const char16_t* name, uint8_t cls = 2) {
    return named({at(10000, k_y + dy), at(90000, k_y + dy)}, name, cls);
}

// Copied out: the entries lie packed in the state block.
double distance_of(gvm_loc_state& s, int32_t i) {
    const double d = s.candidate_roads[i].distance;
    return d;
}

std::u16string name_of(const gvm_loc_road_choice& e) { return std::u16string(e.name); }

class RoadChoice : public Matching {
  protected:
    static void SetUpTestSuite() {
        map = new network_map("road_choice", {
                                                 along_y(0, u"主路"),
                                                 along_y(700, u"辅路"),
                                                 along_y(-400, u"双路"),
                                                 along_y(-800, u"双路"),
                                                 along_y(900, u"北路"),
                                                 along_y(-950, u"南路"),
                                                 along_y(300, u"小街", 3),  // a local street: never offered
                                                 along_y(40000, u"远路"),
                                             });
    }
    static void TearDownTestSuite() { delete map; }
    void SetUp() override { start(*map); }

    // Settled on the main road: fixes east along it.
    void settle() {
        lead_in(40000, k_y + 50, 0, 300, 8);
        drive(40000, k_y + 50, 0);
        ASSERT_EQ(st().matching_state, GVM_LOC_TRACKING);
        ASSERT_EQ(car_road(), MAIN);
        ASSERT_GE(st().commit_count, 3);
    }
    int32_t road_of(const gvm_loc_road_choice& e) const { return map->road_of(e.parcel, static_cast<int32_t>(e.link)); }

    static network_map* map;
};
network_map* RoadChoice::map = nullptr;

struct limits {
    int16_t distance, tolerance, radius;
    uint32_t working0, working1;
    bool operator==(const limits&) const = default;
};
limits limits_of(const gvm_loc_state& s) {
    return {s.limits.road_distance_limit, s.limits.heading_tolerance, s.limits.link_search_radius,
            s.limits.working_radii[0], s.limits.working_radii[1]};
}

TEST_F(RoadChoice, OutsideTrackingNothingIsListedAndTheLimitsStay) {
    gvm_loc_road_choice_list list;
    std::memset(&list, 0xAB, sizeof list);
    const limits before = limits_of(st());
    EXPECT_EQ(gvm_loc_list_candidate_roads(&ctx_, &list), 0) << "no fix yet";
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.entries[0].parcel, 0u) << "the list is cleared";
    EXPECT_EQ(limits_of(st()), before);

    // Two fixes: tracking, but not settled yet.
    lead_in(40000, k_y + 50, 0, 300, 1);
    drive(40000, k_y + 50, 0);
    ASSERT_EQ(st().matching_state, GVM_LOC_TRACKING);
    ASSERT_LT(st().commit_count, 3);
    EXPECT_EQ(gvm_loc_list_candidate_roads(&ctx_, &list), 0);
    EXPECT_EQ(limits_of(st()), before);
    EXPECT_EQ(gvm_loc_list_candidate_roads(&ctx_, nullptr), 0);
}

TEST_F(RoadChoice, TheRoadsBesideTheCarByDistanceEachNameOnce) {
    settle();
    const limits before = limits_of(st());
    gvm_loc_road_choice_list list{};
    ASSERT_EQ(gvm_loc_list_candidate_roads(&ctx_, &list), 5);
    EXPECT_EQ(list.count, 5u);
    EXPECT_EQ(limits_of(st()), before) << "the halved limits are restored";
    struct row {
        int32_t road;
        const char16_t* name;
        int32_t dy;  // of the road from the main road
        double distance;
    };
    // Distances from the fix 50 units north of the main road.
    const row rows[] = {
        {MAIN, u"主路", 0, 50},     {TWIN_NEAR, u"双路", -400, 450}, {SIDE, u"辅路", 700, 650},
        {NORTH, u"北路", 900, 850}, {SOUTH, u"南路", -950, 1000},
    };
    for (int32_t i = 0; i < 5; ++i) {
        const gvm_loc_road_choice& e = list.entries[i];
        EXPECT_EQ(road_of(e), rows[i].road) << i;
        EXPECT_EQ(name_of(e), rows[i].name) << i;
        EXPECT_EQ(e.index, i);
        EXPECT_EQ(e.road_class, 2) << "bits 0-3 of the attribute word: the builder's kind";
        EXPECT_EQ(e.attribute_b, 0) << "no link form: a street is never taken for an elevated road";
        EXPECT_DOUBLE_EQ(distance_of(st(), i), rows[i].distance) << i;
        EXPECT_EQ(st().candidate_roads[i].y, origin().y + k_y + rows[i].dy) << "projected onto the road " << i;
    }
    EXPECT_EQ(list.entries[0].padding, 0);
    for (const uint8_t b : list.entries[1].unused) EXPECT_EQ(b, 0);
}

TEST_F(RoadChoice, TheCurrentRoadComesFirstEvenWhenFarther) {
    settle();
    // The matcher's road is the far road (as after a choice the map no
    // longer bears out): it is put first, the farthest of the five drops.
    const auto far = map->links_of(FAR_ROAD).front();
    st().current_road = {static_cast<uint16_t>(far.second), 0, 0, far.first};
    gvm_loc_road_choice_list list{};
    ASSERT_EQ(gvm_loc_list_candidate_roads(&ctx_, &list), 5);
    const int32_t expected[] = {FAR_ROAD, MAIN, TWIN_NEAR, SIDE, NORTH};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(road_of(list.entries[i]), expected[i]) << i;
    EXPECT_EQ(name_of(list.entries[0]), u"远路");
    EXPECT_EQ(st().candidate_roads[0].candidate, -1);
    EXPECT_EQ(distance_of(st(), 0), 0.0);

    // Listed but not nearest: moved to the front, the others keep their order.
    const auto side = map->links_of(SIDE).front();
    st().current_road = {static_cast<uint16_t>(side.second), 0, 0, side.first};
    ASSERT_EQ(gvm_loc_list_candidate_roads(&ctx_, &list), 5);
    const int32_t moved[] = {SIDE, MAIN, TWIN_NEAR, NORTH, SOUTH};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(road_of(list.entries[i]), moved[i]) << i;
}

TEST_F(RoadChoice, ChoosingARoadMovesTheCarAndWidensTheSearchOnce) {
    settle();
    const limits defaults = limits_of(st());
    gvm_loc_road_choice_list list{};
    ASSERT_EQ(gvm_loc_list_candidate_roads(&ctx_, &list), 5);
    const int32_t x = nav_.car.x, y = nav_.car.y;
    const uint16_t link = nav_.car.link;

    EXPECT_EQ(gvm_loc_set_candidate_mode(&ctx_, 1, nullptr), 0) << "a mode without an entry";
    EXPECT_EQ(st().candidate_mode, 0);

    ASSERT_EQ(gvm_loc_set_candidate_mode(&ctx_, 1, &list.entries[0]), 1);
    EXPECT_EQ(st().candidate_mode, 1);
    EXPECT_EQ(st().candidate_chosen, 1);
    EXPECT_EQ(nav_.car.x, x) << "the current road: the car stays";
    EXPECT_EQ(nav_.car.y, y);
    EXPECT_EQ(nav_.car.link, link);
    const limits wide{3000, defaults.tolerance, 3750, 525, 750};
    EXPECT_EQ(limits_of(st()), wide);

    ASSERT_EQ(gvm_loc_set_candidate_mode(&ctx_, 1, &list.entries[2]), 1);
    EXPECT_EQ(limits_of(st()), wide) << "widened once";
    EXPECT_EQ(nav_.car.link, list.entries[2].link);
    EXPECT_EQ(nav_.car.x, st().candidate_roads[2].x);
    EXPECT_EQ(nav_.car.y, origin().y + k_y + 700) << "onto the service road";
    uint32_t parcel = 0;
    gvm_mdb_parcel_id(1, nav_.car.x, nav_.car.y, &parcel);
    EXPECT_EQ(nav_.car.parcel, parcel);

    ASSERT_EQ(gvm_loc_set_candidate_mode(&ctx_, 0, nullptr), 1);
    EXPECT_EQ(st().candidate_mode, 0);
    EXPECT_EQ(limits_of(st()), defaults);
}

TEST(RoadChoiceCompare, ScoresAndNames) {
    gvm_loc_candidate_road a{}, b{};
    a.distance = 10;
    b.distance = 20;
    EXPECT_EQ(gvm_loc_compare_scores(&a, &b), -1);
    EXPECT_EQ(gvm_loc_compare_scores(&b, &a), 1);
    EXPECT_EQ(gvm_loc_compare_scores(&a, &a), 1) << "equal counts as not smaller";
    EXPECT_EQ(gvm_loc_compare_scores(nullptr, &a), -1);
    EXPECT_EQ(gvm_loc_compare_scores(&a, nullptr), 1);
    char16_t x[GVM_ROAD_NAME_UNITS] = u"主路";
    char16_t y[GVM_ROAD_NAME_UNITS] = u"主路";
    EXPECT_EQ(gvm_loc_compare_road_names(x, y), 0);
    y[1] = u'街';
    EXPECT_NE(gvm_loc_compare_road_names(x, y), 0);
    // Only the stored 20 units are compared, whatever follows.
    char16_t full_a[GVM_ROAD_NAME_UNITS + 1], full_b[GVM_ROAD_NAME_UNITS + 1];
    for (int32_t i = 0; i < GVM_ROAD_NAME_UNITS; ++i) full_a[i] = full_b[i] = u'A';
    full_a[GVM_ROAD_NAME_UNITS] = u'1';
    full_b[GVM_ROAD_NAME_UNITS] = u'2';
    EXPECT_EQ(gvm_loc_compare_road_names(full_a, full_b), 0);
}

// A long curved link (an arc of 400 points south of the main road, bulging
// towards it): the car is scored against the bend near it, which lies past
// the link's 128th point.
class CurvedRoad : public Matching {
  protected:
    static void SetUpTestSuite() {
        std::vector<mapbuild_xy> arc;
        for (int32_t i = 0; i < 400; ++i) {
            const double a = 3.14159265358979 * i / 399.0;
            arc.push_back(at(10000 + static_cast<int32_t>(std::lround(40000.0 * (1 - std::cos(a)))),
                             k_y - 600 - static_cast<int32_t>(std::lround(15000.0 * (1 - std::sin(a))))));
        }
        map = new network_map("road_choice_curve", {along_y(0, u"主路"), named(arc, u"弯路")});
    }
    static void TearDownTestSuite() { delete map; }
    void SetUp() override { start(*map); }
    static network_map* map;
};
network_map* CurvedRoad::map = nullptr;

TEST_F(CurvedRoad, ALongLinkIsScoredOnItsBends) {
    // The arc's top (point 200, 600 units south) lies at x 50000.
    lead_in(50000, k_y, 0, 300, 8);
    drive(50000, k_y, 0);
    ASSERT_EQ(car_road(), 0);
    ASSERT_GE(st().commit_count, 3);
    gvm_loc_road_choice_list list{};
    ASSERT_EQ(gvm_loc_list_candidate_roads(&ctx_, &list), 2);
    EXPECT_EQ(name_of(list.entries[1]), u"弯路");
    EXPECT_NEAR(distance_of(st(), 1), 600, 2);
    EXPECT_NEAR(st().candidate_roads[1].x, origin().x + 50000, 200);
}

}  // namespace
