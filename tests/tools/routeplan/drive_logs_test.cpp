// The drive logs along the demo route (lib/route_track.h): the route's path
// runs from its start to its destination on the route's roads, and each log
// is what it says: the whole route, a wrong turn that leaves the route at a
// junction where it turns, 20 s without a position on a kind-1 road, 60 s
// standing still.  The descriptions read back as written and
// navi-trackbuild builds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "tests/tools/command_run.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/routeplan/lib/route_guide.h"
#include "tools/routeplan/lib/route_session.h"
#include "tools/routeplan/lib/route_track.h"
#include "tools/trackbuild/lib/track_builder.h"

namespace {

namespace fs = std::filesystem;

// The map, the saved route, the three kinds of drive data and the path are costly to make, so they
// are built once and shared through static pointers. The tests treat them as read-only; the one
// that writes files uses a subfolder of its own.
class DriveLogs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* out = std::getenv("GVM_TEST_OUT");
        dir_ = new fs::path((out ? fs::path(out) : fs::temp_directory_path()) /
                            ("drive_logs_" + std::to_string(::getpid())));
        fs::remove_all(*dir_);
        std::string error;
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write_city_set(dir_->string(), &report, &error), 0) << error;
        const mapbuild_demo_route_points d = mapbuild_demo_route();
        std::ostringstream err;
        // The route is saved first because both the drive logs and the session below read it back
        // from this file. The single via point goes in as a one-element list.
        ASSERT_EQ(routeplan_save_planned_route(dir_->string(), d.start.x, d.start.y, {{d.via.x, d.via.y}},
                                               d.destination.x, d.destination.y, route_file(), err),
                  0)
            << err.str();
        logs_ = new routeplan_drive_logs;
        ASSERT_EQ(routeplan_make_drive_logs(dir_->string(), route_file(), logs_, err), 0) << err.str();
        path_ = new std::vector<routeplan_path_point>;
        routeplan_session s;
        // The && keeps load from running on a session that failed to open; err then holds the
        // message of the step that failed.
        ASSERT_TRUE(s.open(dir_->string(), 4, err) && s.load(route_file(), err)) << err.str();
        ASSERT_TRUE(routeplan_route_path(&s.ctx, path_, &error)) << error;
    }
    static void TearDownTestSuite() {
        // The folder goes before the pointer that names it is deleted.
        fs::remove_all(*dir_);
        delete dir_;
        delete logs_;
        delete path_;
    }
    // Dereferences dir_, so it can be called only between the start of the suite's setup and its
    // teardown.
    static std::string route_file() { return (*dir_ / "demo-route.brv").string(); }
    static std::vector<tb_fix> build(const tb_track& t) {
        std::vector<tb_fix> fixes;
        tb_error e;
        // An EXPECT, since ASSERT can't be used in a function that returns a value. After a
        // failure the caller still gets whatever fixes there are, so the tests have to cope with a
        // short or empty list.
        EXPECT_TRUE(tb_build_track(t, &fixes, &e)) << e.reason;
        return fixes;
    }
    // Metres from a point to the route's path, and the kind of the nearest
    // segment.
    static double off_path(int32_t x, int32_t y, uint32_t* kind = nullptr) {
        // With fewer than two path points no segment is measured and this huge value is returned,
        // which fails every "less than" bound in the tests.
        double best = 1e18;
        // Written as i + 1 < size() because size() - 1 would wrap round on an empty path.
        for (size_t i = 0; i + 1 < path_->size(); ++i) {
            const routeplan_path_point &a = (*path_)[i], &b = (*path_)[i + 1];
            int32_t fx = 0, fy = 0;
            gvm_geo_project_point_to_segment(a.x, a.y, b.x, b.y, x, y, &fx, &fy);
            const double d = gvm_geo_distance_double(x, y, fx, fy);
            // Strictly less, so on a tie, as at the point two segments share, the earlier segment
            // keeps its kind. A segment's kind is that of its first point.
            if (d < best) {
                best = d;
                if (kind) *kind = a.kind;
            }
        }
        return best;
    }
    static inline fs::path* dir_ = nullptr;
    static inline routeplan_drive_logs* logs_ = nullptr;
    static inline std::vector<routeplan_path_point>* path_ = nullptr;
};

TEST_F(DriveLogs, ThePathRunsFromTheRouteStartToItsDestination) {
    const mapbuild_demo_route_points d = mapbuild_demo_route();
    ASSERT_GT(path_->size(), 100u);
    double length = 0;
    for (size_t i = 0; i + 1 < path_->size(); ++i)
        length += gvm_geo_distance_double((*path_)[i].x, (*path_)[i].y, (*path_)[i + 1].x, (*path_)[i + 1].y);
    // The G4 runs some 140 km south to the town.
    EXPECT_GT(length, 120000);
    // The bounds leave room round the expected 140 km: a route cut short or one with a long detour
    // falls outside.
    EXPECT_LT(length, 200000);
    EXPECT_LT(gvm_geo_distance_double(path_->front().x, path_->front().y, d.start.x, d.start.y), 100);
    EXPECT_LT(gvm_geo_distance_double(path_->back().x, path_->back().y, d.destination.x, d.destination.y), 100);
    // The via point lies on it, and no step of the path jumps.
    EXPECT_LT(off_path(d.via.x, d.via.y), 100);
    for (size_t i = 0; i + 1 < path_->size(); ++i)
        ASSERT_LT(gvm_geo_distance_double((*path_)[i].x, (*path_)[i].y, (*path_)[i + 1].x, (*path_)[i + 1].y), 5000)
            << "point " << i;
}

TEST_F(DriveLogs, AsDrivenFollowsTheWholeRoute) {
    const std::vector<tb_fix> fixes = build(logs_->as_driven);
    ASSERT_FALSE(fixes.empty());
    for (const tb_fix& f : fixes) {
        ASSERT_LT(off_path(f.true_x, f.true_y), 1.0) << "second " << f.second;
        ASSERT_TRUE(f.has_position);
    }
    EXPECT_LT(gvm_geo_distance_double(fixes.back().true_x, fixes.back().true_y, path_->back().x, path_->back().y), 1);
    // The kinds' speeds: the G4 at 100 km/h, so the drive takes under two
    // hours and more than one.
    EXPECT_GT(fixes.size(), 3600u);
    // The number of fixes stands for seconds here. At 100 km/h the 140 km take about 5040 s, well
    // between the two bounds.
    EXPECT_LT(fixes.size(), 7200u);
}

TEST_F(DriveLogs, DropoutsLastTwentySecondsOnAKindOneRoad) {
    const std::vector<tb_fix> fixes = build(logs_->dropouts);
    ASSERT_GE(logs_->dropout_at, 0);
    int without = 0;
    for (const tb_fix& f : fixes) {
        // The span is half open: a start at second 100 with 20 s leaves out 100 to 119, and 120
        // has its position again.
        const bool in_span = f.second >= logs_->dropout_at && f.second < logs_->dropout_at + ROUTEPLAN_DROPOUT_SECONDS;
        EXPECT_EQ(f.has_position, !in_span) << "second " << f.second;
        uint32_t kind = 0;
        EXPECT_LT(off_path(f.true_x, f.true_y, &kind), 1.0);
        if (in_span) {
            ++without;
            EXPECT_EQ(kind, 1u) << "second " << f.second;
            EXPECT_GT(f.kmh, 50);  // moving, so the continuation takes over
        }
    }
    // The loop alone would also pass if the drive ended inside the span; the count proves that
    // every second of it was there.
    EXPECT_EQ(without, ROUTEPLAN_DROPOUT_SECONDS);
    // It ends on the kind-1 road, well past the dropouts.
    uint32_t kind = 0;
    // Called only for the kind; the distance was already checked for each fix in the loop.
    off_path(fixes.back().true_x, fixes.back().true_y, &kind);
    EXPECT_EQ(kind, 1u);
    EXPECT_GT(static_cast<int32_t>(fixes.size()), logs_->dropout_at + ROUTEPLAN_DROPOUT_SECONDS + 30);
}

TEST_F(DriveLogs, StandstillHoldsTheCarForAMinute) {
    const std::vector<tb_fix> fixes = build(logs_->standstill);
    ASSERT_GT(logs_->standstill_at, 10);
    // Also guards the indexing below, which uses a second as an index into fixes: the last one
    // read is 5 past the end of the stop, and this leaves at least 10.
    ASSERT_GT(static_cast<int32_t>(fixes.size()), logs_->standstill_at + ROUTEPLAN_STANDSTILL_SECONDS + 10);
    const tb_fix& held = fixes[static_cast<size_t>(logs_->standstill_at)];
    for (int32_t s = logs_->standstill_at; s < logs_->standstill_at + ROUTEPLAN_STANDSTILL_SECONDS; ++s) {
        // Exact equality, not a tolerance: the car must not move by a single map unit while it
        // stands.
        EXPECT_EQ(fixes[static_cast<size_t>(s)].true_x, held.true_x);
        EXPECT_EQ(fixes[static_cast<size_t>(s)].true_y, held.true_y);
    }
    // Moving before and after, on the route.
    const tb_fix& after = fixes[static_cast<size_t>(logs_->standstill_at + ROUTEPLAN_STANDSTILL_SECONDS + 5)];
    // More than 20 m some five seconds after the stop asks for about 15 km/h or more, so a car
    // that stays put or barely creeps fails.
    EXPECT_GT(gvm_geo_distance_double(after.true_x, after.true_y, held.true_x, held.true_y), 20);
    for (const tb_fix& f : fixes) ASSERT_LT(off_path(f.true_x, f.true_y), 1.0) << "second " << f.second;
}

TEST_F(DriveLogs, WrongTurnLeavesTheRouteWhereItTurns) {
    const std::vector<tb_fix> fixes = build(logs_->wrong_turn);
    const gvm_point j = logs_->wrong_turn_at;
    EXPECT_LT(off_path(j.x, j.y), 1.0);
    // On the route up to the junction, then away from it: the drive's end
    // lies far off the route, and past the junction it never comes back.
    size_t at_junction = fixes.size();
    // The first fix within 30 m counts as the junction, since a fix seldom falls right on it: at
    // 50 km/h two fixes a second apart lie some 14 m apart. size() stays as the mark for "not
    // found".
    for (size_t i = 0; i < fixes.size(); ++i)
        if (gvm_geo_distance_double(fixes[i].true_x, fixes[i].true_y, j.x, j.y) < 30) {
            at_junction = i;
            break;
        }
    ASSERT_LT(at_junction, fixes.size());
    for (size_t i = 0; i < at_junction; ++i) ASSERT_LT(off_path(fixes[i].true_x, fixes[i].true_y), 1.0) << i;
    EXPECT_GT(off_path(fixes.back().true_x, fixes.back().true_y), 500);
    // Just past the junction the car is still close to the route, so the check starts only once it
    // has been over 100 m away. The lower limit of 50 m then lets the distance vary without a
    // false alarm. The flag is sure to be set, because the last fix was found over 500 m off.
    bool left = false;
    for (size_t i = at_junction; i < fixes.size(); ++i) {
        const double off = off_path(fixes[i].true_x, fixes[i].true_y);
        if (off > 100) left = true;
        if (left) {
            ASSERT_GT(off, 50) << "back on the route at second " << fixes[i].second;
        }
    }
}

TEST_F(DriveLogs, DescriptionsReadBackAndTheTrackBuilderBuildsThem) {
    const fs::path folder = *dir_ / "logs";
    std::ostringstream err;
    ASSERT_EQ(routeplan_write_drive_logs(*logs_, folder.string(), err), 0) << err.str();
    for (const char* name : {"as-driven", "wrong-turn", "dropouts", "standstill"}) {
        std::ifstream in(folder / (std::string(name) + ".track"));
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        tb_track back;
        tb_error e;
        ASSERT_TRUE(tb_parse_track(text, &back, &e)) << name << ": " << tb_describe(e);
        // Text to track to text must give the same characters, so nothing the writer put down is
        // lost or altered by the parser.
        EXPECT_EQ(tb_track_text(back), text) << name;
        const std::string base = (folder / name).string();
        const command_result r = run_command(std::string(GVM_BIN_DIR) + "/navi-trackbuild track " + base +
                                             ".track --nmea " + base + ".nmea --truth " + base + ".truth");
        ASSERT_EQ(r.code, 0) << name << ": " << r.output;
        std::ifstream nmea(base + ".nmea"), truth(base + ".truth");
        int rmc = 0, lines = 0;
        // Looks for "RMC," without the talker letters before it. The count must match the truth
        // file line for line, so a sentence dropped during the 20 s without a position would show.
        for (std::string l; std::getline(nmea, l);) rmc += l.find("RMC,") != std::string::npos ? 1 : 0;
        for (std::string l; std::getline(truth, l);) ++lines;
        EXPECT_EQ(rmc, lines) << name;
        EXPECT_GT(rmc, 60) << name;
    }
}

TEST_F(DriveLogs, TrackTextRoundTripsEveryRecord) {
    tb_track t;
    t.seed = 7;
    t.year = 2011, t.month = 12, t.day = 31, t.hour = 17, t.minute = 30, t.second = 5;
    t.noise = 2.5;
    t.noise_time = 30;
    t.heading_noise = 1.25;
    t.satellites = 3;
    t.points = {{410600000, 81160000}, {410610000, 81170000}};
    t.speeds = {{36.5, 10}, {50, 1}};
    t.standstills = {{5, 3, 0}};
    t.dropouts = {{12, 20, 0}};
    t.jumps = {{4, 0, -30.5}};
    t.sats = {{2, 4, 3}};
    t.outages = {{30, 5, 0}};
    t.gyro_bias = 0.5;
    t.gyro_scale_error = 2;
    t.gyro_noise = 0.1;
    t.metres_per_pulse = 0.25;
    tb_track back;
    tb_error e;
    ASSERT_TRUE(tb_parse_track(tb_track_text(t), &back, &e)) << tb_describe(e);
    // Equal texts alone don't prove a full round trip: a record the writer left out would be
    // absent from both. The single values below are therefore checked against the numbers set
    // above.
    EXPECT_EQ(tb_track_text(back), tb_track_text(t));
    EXPECT_EQ(back.seed, 7u);
    EXPECT_EQ(back.hour, 17);
    EXPECT_EQ(back.second, 5);
    EXPECT_DOUBLE_EQ(back.heading_noise, 1.25);
    EXPECT_EQ(back.satellites, 3);
    // The size is asserted before the element is read, as indexing an empty vector is undefined.
    ASSERT_EQ(back.jumps.size(), 1u);
    EXPECT_DOUBLE_EQ(back.jumps[0].value, -30.5);
    ASSERT_EQ(back.sats.size(), 1u);
    EXPECT_DOUBLE_EQ(back.sats[0].value, 3);
    EXPECT_EQ(back.outages[0].at, 30);
    EXPECT_DOUBLE_EQ(back.metres_per_pulse, 0.25);
    EXPECT_DOUBLE_EQ(back.speeds[0].kmh, 36.5);
}

}  // namespace
