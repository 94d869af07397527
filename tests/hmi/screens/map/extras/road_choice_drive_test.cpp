// The road-choice prompt over a built road network: a car driven by GPS
// fixes along a side road beside its main road (both of one name, the side
// road of link kind 6 as the map builder writes it), and along the main
// road; positioning lists the two roads and the check before a re-route
// opens 760082 with the question of the road the car is on.  A pair of
// parallel roads without a side road asks nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/nav/positioning/road_choice.h"
#include "hmi/screens/map/extras/map_extras.h"
#include "hmi/screens/map/extras/road_choice.h"
#include "hmi/toolkit/app_context.h"
#include "tests/engine/nav/matching/match_fixture.h"

namespace {

constexpr int32_t k_drive_y = 20000;
constexpr int32_t k_side_dy = 700;  // about 20 m north of the main road

mapbuild_road street_along(int32_t dy, const char16_t* name, uint8_t cls, uint8_t link_flags) {
    mapbuild_road r = match_test::road({match_test::at(10000, k_drive_y + dy), match_test::at(90000, k_drive_y + dy)},
                                       0, cls);
    r.name = name;
    r.link_flags = link_flags;
    return r;
}

enum { MAIN_ROAD, SIDE_ROAD };

// The prompt's state and the screens' context around a drive over one
// network (the map data set the test program reads is the one built last:
// one network per suite).
class RoadChoiceDriveBase : public match_test::Matching {
  protected:
    void SetUp() override {
        kept_ = gvm_hmi_get_app_context();
        gvm_hmi_set_app_context(&ctx_);
        gvm_hmi_reset_road_choice();
    }
    void TearDown() override {
        gvm_hmi_reset_road_choice();
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
        gvm_hmi_set_app_context(kept_);
        Matching::TearDown();
    }
    // Fixes east along the road dy north of the main road, until the
    // matcher has settled on it.
    void settle_at(int32_t dy) {
        lead_in(40000, k_drive_y + dy + 30, 0, 300, 8);
        drive(40000, k_drive_y + dy + 30, 0);
        ASSERT_EQ(st().matching_state, GVM_LOC_TRACKING);
        ASSERT_GE(st().commit_count, 3);
    }
    gvm_app_context* kept_ = nullptr;
};

// The main road and its side road of one name.
class RoadChoiceDrive : public RoadChoiceDriveBase {
  protected:
    static void SetUpTestSuite() {
        side_map = new match_test::network_map(
            "road_choice_drive", {street_along(0, u"建设大道", 1, MAPBUILD_LINK_MAIN),
                                  street_along(k_side_dy, u"建设大道", 2, MAPBUILD_LINK_SIDE_ROAD)});
    }
    static void TearDownTestSuite() { delete side_map; }
    void SetUp() override {
        RoadChoiceDriveBase::SetUp();
        start(*side_map);
    }
    static match_test::network_map* side_map;
};
match_test::network_map* RoadChoiceDrive::side_map = nullptr;

// Two named roads side by side, neither a side road.
class RoadChoicePlainDrive : public RoadChoiceDriveBase {
  protected:
    static void SetUpTestSuite() {
        plain_map = new match_test::network_map(
            "road_choice_plain", {street_along(0, u"建设大道", 1, MAPBUILD_LINK_MAIN),
                                  street_along(k_side_dy, u"解放路", 2, MAPBUILD_LINK_MAIN)});
    }
    static void TearDownTestSuite() { delete plain_map; }
    void SetUp() override {
        RoadChoiceDriveBase::SetUp();
        start(*plain_map);
    }
    static match_test::network_map* plain_map;
};
match_test::network_map* RoadChoicePlainDrive::plain_map = nullptr;

TEST_F(RoadChoiceDrive, TheSideRoadIsListedWithItsLinkKind) {
    settle_at(k_side_dy);
    ASSERT_EQ(car_road(), SIDE_ROAD);
    gvm_loc_road_choice_list list{};
    ASSERT_EQ(gvm_loc_list_candidate_roads(&ctx_, &list), 2);
    EXPECT_EQ(side_map->road_of(list.entries[0].parcel, static_cast<int32_t>(list.entries[0].link)), SIDE_ROAD);
    EXPECT_EQ(list.entries[0].kind, MAPBUILD_LINK_SIDE_ROAD) << "bits 12-15 of the packed attribute word";
    EXPECT_NE(list.entries[1].kind, MAPBUILD_LINK_SIDE_ROAD);
}

TEST_F(RoadChoiceDrive, OnTheSideRoadTheCheckAsksWhetherTheCarIsOnIt) {
    settle_at(k_side_dy);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(gvm_hmi_check_road_choice(), 1) << "the fix handler skips its re-route";
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_ROAD_CHOICE);
    const gvm_road_choice_view v = gvm_hmi_road_choice_view();
    EXPECT_EQ(std::u16string(v.question), u"您是否在辅道上?");
    EXPECT_EQ(v.swapped, 0);
    EXPECT_EQ(side_map->road_of(v.list->entries[0].parcel, static_cast<int32_t>(v.list->entries[0].link)), SIDE_ROAD)
        << "the first answer chooses the side road";
    EXPECT_EQ(gvm_hmi_check_road_choice(), 1) << "asked once while it is up";
}

TEST_F(RoadChoiceDrive, OnTheMainRoadTheCheckAsksWhetherTheCarIsOnTheMainRoad) {
    settle_at(0);
    ASSERT_EQ(car_road(), MAIN_ROAD);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(gvm_hmi_check_road_choice(), 1);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_ROAD_CHOICE);
    EXPECT_EQ(std::u16string(gvm_hmi_road_choice_view().question), u"您是否在主道上?");
}

TEST_F(RoadChoicePlainDrive, TwoRoadsWithoutASideRoadAskNothing) {
    settle_at(0);
    gvm_loc_road_choice_list list{};
    ASSERT_EQ(gvm_loc_list_candidate_roads(&ctx_, &list), 2) << "both roads are near";
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(gvm_hmi_check_road_choice(), 0) << "the re-route runs at once";
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MAP);
}

}  // namespace
