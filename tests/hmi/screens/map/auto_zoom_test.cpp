// The automatic zoom as distance tables over a guidance double: the two
// schedules in and out around a maneuver, the user's levels 0 and 1, the
// approach schedule, the restore in 3D and on leaving, no change without a
// fix, and the distances the schedules read (compounds by their first part).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/render/style/style_files.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/map/map_scale.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/panels/panel_maneuvers.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "tests/hmi/screens/map/guidance_double.h"

namespace {

// Steps the automatic zoom through maneuver distances set by hand and checks the scale level and
// the scale after each step. ahead() fills the double's maneuver slots, gvm_hmi_auto_zoom() takes
// one step from them, and scale() reads the result back, including the part that lies between two
// levels, while s() gives the plain table entry to compare with. The zoom's state lies outside the
// fixture and carries from step to step, so distances must come in driving order. The fixture
// empties that state before and after each test.
class AutoZoom : public GuidanceDouble {
  protected:
    void SetUp() override {
        GuidanceDouble::SetUp();
        gvm_md_set_scale_levels(ctx.get(), GVM_MAP_SCALE_COUNT, GVM_MAP_SCALES_FLAT, GVM_MAP_SCALES_PERSPECTIVE);
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
        // 0 is the status under which the zoom works; NoChangeWithoutAFixOrOffTheZoomingScreens
        // shows that 1 and 2 stop it.
        settings->fix_status = 0;
        settings->junction_partner_option = 1;  // the automatic-zoom choice
        settings->auto_zoom_at_maneuvers = 1;   // the approach zoom
        gvm_hmi_auto_zoom_state() = {};
    }
    void TearDown() override {
        gvm_hmi_auto_zoom_state() = {};
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        GuidanceDouble::TearDown();
    }
    // The maneuvers ahead: each a presented turn at its distance (metres).
    void ahead(std::initializer_list<int32_t> distances) {
        st().found_count = st().valid_count = 0;
        int32_t i = 0;
        // Slots past the new list keep what an earlier call left in them; the two counts set after
        // the loop are what shorten it.
        for (int32_t d : distances) {
            gvm_rg_maneuver& m = st().slots[i++];
            m = {};
            m.head.type = GVM_RG_TYPE_TURN;
            m.head.active = 1;
            m.head.distance = d;
        }
        st().found_count = st().valid_count = static_cast<int8_t>(i);
    }
    // link_kind is 0 either way, so the class bits in flags alone switch the approach on and off.
    void approaching(bool on) {
        nav->car.link_kind = 0;
        nav->car.flags = on ? 1u << GVM_CAR_MATCH_CLASS_SHIFT : 0;
    }
    int32_t scale() { return gvm_hmi_scale_of_level(settings->scale_level, 0); }
    int32_t s(int level) { return static_cast<int32_t>(ctx->scale_table[level]); }

    struct row {
        int32_t distance;  // of the one maneuver ahead
        int16_t level;     // after the step
        int32_t scale;
    };
    // One row is one zoom step. A second call goes on from the state the first one left: a
    // distance that jumps up after a small one, such as 10 and then 2000, is how a test says that
    // the maneuver has been passed.
    void drive(const char* what, const std::vector<row>& rows) {
        for (const row& r : rows) {
            ahead({r.distance});
            gvm_hmi_auto_zoom();
            EXPECT_EQ(settings->scale_level, r.level) << what << " at " << r.distance;
            EXPECT_EQ(scale(), r.scale) << what << " at " << r.distance;
        }
    }
};

TEST_F(AutoZoom, TwoStagesZoomInBeforeAndOutAfterTheManeuver) {
    settings->scale_level = 5;
    // The scale moves from s(2) to s(1) between 300 m and 50 m, so this is the change for one of
    // those 250 metres. At 100 m the car is 200 metres into the stretch, hence s(2) - 200 * step.
    const int32_t step = (s(2) - s(1)) / 250;
    drive("approaching", {
                             {900, 5, s(5)},
                             {301, 5, s(5)},
                             {300, 2, s(2)},
                             {175, 2, (s(1) + s(2)) / 2},  // halfway between s2 and s1
                             {100, 2, s(2) - 200 * step},
                             {50, 1, s(1)},
                             {10, 1, s(1)},
                         });
    // The user's level is held here while scale_level runs through 2 and 1. On the way out the
    // metres past the maneuver count from the jump to 2000: 1960 is 40 m past and still at s(1),
    // 1800 is 200 m past and so 100 steps short of s(2), and 1699 is 301 m past, which brings
    // level 5 back.
    EXPECT_EQ(gvm_hmi_auto_zoom_state().saved_level, 5);
    // Past it: the next maneuver 2 km on; the map zooms out over 300 m.
    drive("behind", {
                        {2000, 1, s(1)},
                        {1960, 1, s(1)},
                        {1800, 2, s(2) - 100 * step},
                        {1701, 2, s(2) - step},
                        {1699, 5, s(5)},
                    });
    EXPECT_EQ(gvm_hmi_auto_zoom_state().active, 0);
    EXPECT_EQ(gvm_hmi_auto_zoom_state().saved_level, -1);
}

TEST_F(AutoZoom, TheUsersLevelsZeroAndOneStay) {
    // Both levels are already as close as the schedule's own, so following it would zoom the user
    // out: at 250 m it would otherwise choose level 2.
    for (int16_t level : {0, 1}) {
        gvm_hmi_auto_zoom_state() = {};
        settings->scale_level = level;
        drive("user level", {{250, level, s(level)}, {40, level, s(level)}, {3000, level, s(level)}});
        EXPECT_EQ(gvm_hmi_auto_zoom_state().saved_level, level) << "saved all the same";
        // 400 m past the jump to 3000, beyond the 300 m of the way out: the zoom ends although the
        // level never moved.
        drive("gone", {{2600, level, s(level)}});
        EXPECT_EQ(gvm_hmi_auto_zoom_state().active, 0);
    }
}

TEST_F(AutoZoom, ThreeStagesWhileApproachingAFastRoadJunction) {
    settings->scale_level = 6;
    approaching(false);
    ahead({900});
    gvm_hmi_auto_zoom();  // the first step takes the flag as it stands
    approaching(true);
    // Two stretches of 200 m each: s(3) to s(2) between 500 m and 300 m, then s(2) to s(1) between
    // 300 m and 100 m. At 400 m the first is half done, 100 steps below s(3).
    const int32_t step2 = (s(2) - s(1)) / 200, step3 = (s(3) - s(2)) / 200;
    drive("approaching", {
                             {900, 3, s(3)},  // the flag comes on: level 3 at once
                             {500, 3, s(3)},
                             {400, 3, s(3) - 100 * step3},
                             {300, 2, s(2)},
                             {200, 2, s(2) - 100 * step2},
                             {100, 1, s(1)},
                         });
    // Two levels are kept at once: approach_level holds the user's 6 until the flag goes off, and
    // saved_level holds the 3 that the approach set, for the end of this maneuver. The way out
    // mirrors the way in, so 1300, 200 m past the jump to 1500, is 100 steps below s(2).
    EXPECT_EQ(gvm_hmi_auto_zoom_state().approach_level, 6);
    drive("behind", {
                        {1500, 1, s(1)},
                        {1300, 2, s(2) - 100 * step2},
                        {1100, 3, s(3) - 100 * step3},
                        {999, 3, s(3)},  // the saved level, 3, is back
                    });
    EXPECT_EQ(gvm_hmi_auto_zoom_state().saved_level, -1);
    approaching(false);
    drive("the flag off gives the user's level back", {{3000, 6, s(6)}});
    gvm_hmi_auto_zoom_reset();
    EXPECT_EQ(settings->scale_level, 6) << "given back once";
}

TEST_F(AutoZoom, TheApproachScheduleOffLeavesTheZoom) {
    settings->auto_zoom_at_maneuvers = 0;
    settings->scale_level = 6;
    // With the flag on and the approach zoom off, the two-stage schedule does not step in either:
    // even 50 m leaves level 6, though junction_partner_option is still 1.
    approaching(true);
    drive("approach zoom off", {{400, 6, s(6)}, {50, 6, s(6)}});
}

TEST_F(AutoZoom, ThreeDAndLeavingGiveTheLevelBackAtOnce) {
    for (int leave_by_reset : {0, 1}) {
        gvm_hmi_auto_zoom_state() = {};
        // Set anew in each round, because the first round ends in 3D.
        settings->view_mode = GVM_VIEW_MODE_NORTH_UP;
        settings->scale_level = 7;
        // 120 m is 180 metres into the stretch from 300 m, so the step leaves a scale between two
        // levels. That gives the scale_offset check below something to find if the offset is not
        // cleared.
        drive("in", {{120, 2, s(2) - 180 * ((s(2) - s(1)) / 250)}});
        if (leave_by_reset) {
            EXPECT_EQ(gvm_hmi_auto_zoom_reset(), -1);
        } else {
            settings->view_mode = GVM_VIEW_MODE_3D;
            gvm_hmi_auto_zoom();
        }
        EXPECT_EQ(settings->scale_level, 7) << leave_by_reset;
        EXPECT_EQ(gvm_hmi_auto_zoom_state().scale_offset, 0) << leave_by_reset;
        EXPECT_EQ(gvm_hmi_auto_zoom_state().active, 0) << leave_by_reset;
    }
}

TEST_F(AutoZoom, NoChangeWithoutAFixOrOffTheZoomingScreens) {
    struct place {
        const char* what;
        int32_t screen;
        uint16_t fix;
        uint16_t browsing;
    };
    // Each place breaks one condition and keeps the others good, so a failing row points at its
    // own condition.
    const place places[] = {
        {"main map without a fix", GVM_SCREEN_MAIN_MAP, 1, 0},
        {"main map on a replayed log", GVM_SCREEN_MAIN_MAP, 2, 0},
        {"point map", GVM_SCREEN_POINT_MAP, 0, 0},
        {"demonstration paused for browsing", GVM_SCREEN_MAP_BROWSE, 0, 1},
    };
    for (const place& p : places) {
        gvm_hmi_auto_zoom_state() = {};
        settings->scale_level = 5;
        settings->fix_status = p.fix;
        gvm_hmi_map_browse_word() = p.browsing;
        gvm_hmi_set_current_screen(p.screen);
        drive(p.what, {{200, 5, s(5)}, {30, 5, s(5)}});
    }
    gvm_hmi_map_browse_word() = 0;
    settings->fix_status = 0;
    gvm_hmi_set_current_screen(GVM_SCREEN_MAP_BROWSE);
    // The counterpart of the last row: same screen and distance, but with the browse word at 0 the
    // zoom runs.
    drive("the demonstration zooms", {{30, 1, s(1)}});
}

TEST_F(AutoZoom, DistancesOfTheComingManeuvers) {
    ahead({700, 420, 90, 30});
    st().slots[0].head.active = 0;  // passed over: not presented
    int32_t presented = 0;
    ASSERT_EQ(gvm_hmi_presented_distance(&presented), 0);
    EXPECT_EQ(presented, 420);
    // A compound in slot 1 counts by its first part; the fourth is not read.
    gvm_rg_maneuver& c = st().slots[1];
    c.head.type = GVM_RG_TYPE_SPECIAL;
    c.head.sub_type = 1;
    c.sub_count = 2;
    c.subs[0].head.distance = 380;
    c.subs[1].head.distance = 60;
    int32_t d[5] = {-1, -1, -1, -1, -1};
    // The inactive slot 0 still counts here, unlike in the presented distance. The result is one
    // more than the entries filled: 4 for three distances, and 3 for two further down.
    EXPECT_EQ(gvm_hmi_maneuver_distances(d), 4);
    EXPECT_EQ(std::vector<int32_t>(d, d + 5), (std::vector<int32_t>{700, 380, 90, -1, -1}));
    // The -1 entries are passed over, and the smallest distance also ends up in d[0], so the call
    // changes the caller's array.
    EXPECT_EQ(gvm_hmi_min_distance(d, 5), 90);
    EXPECT_EQ(d[0], 90);
    int32_t none[3] = {-1, -1, -1};
    EXPECT_EQ(gvm_hmi_min_distance(none, 3), -1);
    // A compound whose parts cannot be read gives nothing.
    c.sub_count = 0;
    // The unreadable compound leaves no gap: 90 moves up into the second entry.
    int32_t e[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(gvm_hmi_maneuver_distances(e), 3);
    EXPECT_EQ(std::vector<int32_t>(e, e + 3), (std::vector<int32_t>{700, 90, -1}));
    for (auto& m : st().slots) m.head.active = 0;
    EXPECT_EQ(gvm_hmi_presented_distance(&presented), -1);
}

}  // namespace
