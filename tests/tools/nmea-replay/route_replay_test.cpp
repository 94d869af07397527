// nmea-replay --map KIT --route FILE --out DIR LOG: drive logs along the
// kit's demo route (written by the drive-log builder, built by
// navi-trackbuild) replayed through the position-fix handler on the
// virtual clock.  As driven, the prompts are valid WAVs, one per prompt; a
// wrong turn re-routes and guidance starts again on the new route; 20 s
// without a position on the G4 are bridged by the continuation along the
// route, and matching takes over again after it; a standstill moves
// nothing.  Real receiver logs: every fix of the BeiDou log reaches
// positioning with the car on it; logs outside the acceptance box are
// dropped and counted, and a log mostly outside it ends with a warning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "tests/tools/command_run.h"
#include "tests/tools/datakit/kit_copy.h"
#include "tools/nmea-replay/lib/box_check.h"
#include "tools/nmea-replay/lib/route_replay.h"
#include "tools/routeplan/lib/route_session.h"
#include "tools/routeplan/lib/route_track.h"
#include "tools/say/lib/recorder.h"
#include "tools/trackbuild/lib/track_builder.h"

namespace {

namespace fs = std::filesystem;

fs::path shared_logs() {
    const char* env = std::getenv("GVM_SHARED_DIR");
    return fs::path(env ? env : GVM_SHARED_DIR) / "testdata" / "nmea";
}

class RouteReplay : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* out = std::getenv("GVM_TEST_OUT");
        dir_ = new fs::path((out && *out ? fs::path(out) : fs::temp_directory_path()) /
                            ("route_replay_" + std::to_string(::getpid())));
        fs::remove_all(*dir_);
        std::string error;
        ASSERT_TRUE(kit_copy::make(kit(), &error)) << error;
        logs_ = new routeplan_drive_logs;
        std::ostringstream err;
        ASSERT_EQ(routeplan_make_drive_logs(kit().string(), route().string(), logs_, err), 0) << err.str();
        ASSERT_EQ(routeplan_write_drive_logs(*logs_, (*dir_ / "logs").string(), err), 0) << err.str();
        // The logs as the track builder makes them.
        for (const char* name : {"as-driven", "wrong-turn", "dropouts", "standstill"}) {
            const std::string base = (*dir_ / "logs" / name).string();
            const command_result r = run_command(std::string(GVM_BIN_DIR) + "/navi-trackbuild track " + base +
                                                 ".track --nmea " + base + ".nmea --truth " + base + ".truth");
            ASSERT_EQ(r.code, 0) << r.output;
        }
        path_ = new std::vector<routeplan_path_point>;
        routeplan_session s;
        ASSERT_TRUE(s.open(kit().string(), 4, err) && s.load(route().string(), err)) << err.str();
        ASSERT_TRUE(routeplan_route_path(&s.ctx, path_, &error)) << error;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*dir_, ec);
        delete dir_;
        delete logs_;
        delete path_;
    }
    static fs::path kit() { return *dir_ / "kit"; }
    static fs::path route() { return kit() / "demo-route.brv"; }
    static fs::path log(const std::string& name) { return *dir_ / "logs" / (name + ".nmea"); }

    // Replays a log on the kit's demo route; the printed lines in *text.
    static gvm_route_replay_result replay(const std::string& log_file, const std::string& truth, const std::string& out,
                                          std::string* text, int expect_rc = 0, int* rc = nullptr) {
        gvm_route_replay_options o;
        o.kit = kit().string();
        o.route = route().string();
        o.log = log_file;
        o.truth = truth;
        o.out = out;
        char* buf = nullptr;
        size_t len = 0;
        std::FILE* f = open_memstream(&buf, &len);
        gvm_route_replay_result r;
        const int got = gvm_route_replay(o, f, &r);
        if (rc) {
            *rc = got;
        } else {
            EXPECT_EQ(got, expect_rc);
        }
        std::fclose(f);
        if (text) text->assign(buf, len);
        std::free(buf);
        return r;
    }
    // Metres from a point to the route's path.
    static double off_route(int32_t x, int32_t y) {
        double best = 1e18;
        for (size_t i = 0; i + 1 < path_->size(); ++i) {
            const routeplan_path_point &a = (*path_)[i], &b = (*path_)[i + 1];
            int32_t fx = 0, fy = 0;
            gvm_geo_project_point_to_segment(a.x, a.y, b.x, b.y, x, y, &fx, &fy);
            best = std::min(best, gvm_geo_distance_double(x, y, fx, fy));
        }
        return best;
    }
    static inline fs::path* dir_ = nullptr;
    static inline routeplan_drive_logs* logs_ = nullptr;
    static inline std::vector<routeplan_path_point>* path_ = nullptr;
};

double metres(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return gvm_geo_distance_double(x0, y0, x1, y1); }

TEST_F(RouteReplay, WrongTurnReroutesAndGuidanceStartsAgain) {
    std::string text;
    const fs::path out = *dir_ / "wrong-turn";
    const gvm_route_replay_result r =
        replay(log("wrong-turn").string(), (*dir_ / "logs" / "wrong-turn.truth").string(), out.string(), &text);
    ASSERT_GE(r.summary.reroutes, 1u) << text;
    // The first re-route comes once the car has left the route at the
    // junction, and it succeeds: the new route leads on from the car.
    size_t first = r.fixes.size();
    for (size_t i = 0; i < r.fixes.size(); ++i)
        if (r.fixes[i].reroute != GVM_ROUTE_REPLAY_NO_REROUTE) {
            first = i;
            break;
        }
    ASSERT_LT(first, r.fixes.size()) << text;
    const gvm_route_replay_fix& at = r.fixes[first];
    EXPECT_EQ(at.reroute, 0) << text;
    EXPECT_FALSE(at.reroute_full);  // the first three rejoin the old route
    ASSERT_TRUE(at.has_truth);
    EXPECT_GT(off_route(at.true_x, at.true_y), 50) << text;
    // Before it, no re-route while the car was on the route.
    for (size_t i = 0; i < first; ++i) EXPECT_EQ(r.fixes[i].reroute, GVM_ROUTE_REPLAY_NO_REROUTE);
    // Guidance speaks again after the re-route: the re-route phrase, then
    // prompts of the new route.
    int after = 0;
    for (const gvm_route_replay_prompt& p : r.prompts) after += p.fix > at.index ? 1 : 0;
    EXPECT_GT(after, 0) << text;
    EXPECT_NE(text.find(" re-route rejoin result 0"), std::string::npos);
}

TEST_F(RouteReplay, DropoutsContinueAlongTheRouteAndMatchingResumes) {
    std::string text;
    const gvm_route_replay_result r =
        replay(log("dropouts").string(), (*dir_ / "logs" / "dropouts.truth").string(), "", &text);
    ASSERT_EQ(r.fixes.size(), r.summary.fixes);
    const int32_t from = logs_->dropout_at, to = logs_->dropout_at + ROUTEPLAN_DROPOUT_SECONDS;
    ASSERT_GT(static_cast<int32_t>(r.fixes.size()), to + 30);
    EXPECT_EQ(r.summary.continuations, 1u) << text;
    EXPECT_EQ(r.summary.reroutes, 0u) << text;
    // During the dropouts the car moves on along the route.
    int32_t last_x = r.fixes[static_cast<size_t>(from)].car_x, last_y = r.fixes[static_cast<size_t>(from)].car_y;
    double moved = 0;
    for (int32_t s = from + 1; s < to; ++s) {
        const gvm_route_replay_fix& f = r.fixes[static_cast<size_t>(s)];
        EXPECT_FALSE(f.has_position);
        EXPECT_TRUE(f.continuing) << "second " << s << "\n" << text;
        EXPECT_LT(off_route(f.car_x, f.car_y), 30) << "second " << s;
        moved += metres(last_x, last_y, f.car_x, f.car_y);
        last_x = f.car_x;
        last_y = f.car_y;
    }
    // At 100 km/h the 20 s cover some 550 m; the continuation's steps go
    // by the speed before the loss.
    EXPECT_GT(moved, 250) << text;
    // After them the continuation ends and fixes are matched again: the
    // car back beside its true position on the route.
    const gvm_route_replay_fix& end = r.fixes.back();
    EXPECT_FALSE(end.continuing) << text;
    EXPECT_EQ(end.fate, "positioned");
    ASSERT_TRUE(end.has_truth);
    EXPECT_LT(metres(end.car_x, end.car_y, end.true_x, end.true_y), 30) << text;
    EXPECT_GE(end.link, 0);
}

TEST_F(RouteReplay, StandstillMovesNothing) {
    std::string text;
    const gvm_route_replay_result r =
        replay(log("standstill").string(), (*dir_ / "logs" / "standstill.truth").string(), "", &text);
    EXPECT_EQ(r.summary.reroutes, 0u) << text;
    EXPECT_EQ(r.summary.continuations, 0u) << text;
    const int32_t from = logs_->standstill_at + 5, to = logs_->standstill_at + ROUTEPLAN_STANDSTILL_SECONDS;
    ASSERT_GT(static_cast<int32_t>(r.fixes.size()), to);
    const gvm_route_replay_fix& held = r.fixes[static_cast<size_t>(from)];
    for (int32_t s = from; s < to; ++s) {
        const gvm_route_replay_fix& f = r.fixes[static_cast<size_t>(s)];
        EXPECT_LT(metres(f.car_x, f.car_y, held.car_x, held.car_y), 10) << "second " << s;
        EXPECT_LT(off_route(f.car_x, f.car_y), 15) << "second " << s;
    }
    EXPECT_LT(off_route(r.fixes.back().car_x, r.fixes.back().car_y), 15);
}

TEST_F(RouteReplay, AsDrivenEveryPromptIsAVoiceWav) {
    std::string text;
    const fs::path out = *dir_ / "as-driven";
    const gvm_route_replay_result r =
        replay(log("as-driven").string(), (*dir_ / "logs" / "as-driven.truth").string(), out.string(), &text);
    EXPECT_EQ(r.summary.reroutes, 0u);
    EXPECT_EQ(r.summary.continuations, 0u);
    EXPECT_EQ(r.summary.outside_box, 0u);
    // What was said passes the drive check on the true positions: every
    // maneuver heard in time and in order, distance phrases in their
    // windows, none after its point, every turn matched, the destination
    // announced and reached.
    ASSERT_TRUE(r.checked);
    EXPECT_TRUE(r.check.ok()) << text;
    EXPECT_TRUE(r.check.destination_heard);
    EXPECT_TRUE(r.check.arrived);
    EXPECT_GT(r.check.maneuvers, 8);
    EXPECT_EQ(r.check.passed, 0);
    EXPECT_EQ(r.check.turns, r.check.matched);
    ASSERT_GT(r.summary.prompts, 10u) << text;
    ASSERT_EQ(r.prompts.size(), r.summary.prompts);
    ASSERT_EQ(r.images.size(), r.prompts.size());
    for (size_t i = 0; i < r.prompts.size(); ++i) {
        const gvm_route_replay_prompt& p = r.prompts[i];
        ASSERT_EQ(p.wav, say::wav_name(i + 1));
        std::ifstream in(out / p.wav, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes, r.images[i]) << p.wav;
        std::string why;
        EXPECT_TRUE(say::voice_image_ok(bytes, &why)) << p.wav << ": " << why;
        EXPECT_GT(p.seconds, 0.2);
    }
    // The car follows the drive: matched on the route at its end.
    const gvm_route_replay_fix& end = r.fixes.back();
    ASSERT_TRUE(end.has_truth);
    EXPECT_LT(metres(end.car_x, end.car_y, end.true_x, end.true_y), 30);
    // A line per fix and per prompt, and the summary.
    EXPECT_NE(text.find("prompt 1 after fix "), std::string::npos);
    EXPECT_NE(text.find("\nfixes " + std::to_string(r.fixes.size()) + " positioned "), std::string::npos);
}

TEST_F(RouteReplay, EveryFixOfTheBeidouLogReachesPositioning) {
    const fs::path beidou = shared_logs() / "beidou-bd.log";
    if (!fs::exists(beidou)) GTEST_SKIP() << "no NMEA log at " << beidou;
    std::string text;
    const gvm_route_replay_result r = replay(beidou.string(), "", "", &text);
    int with_position = 0, accepted = 0;
    int32_t held_x = 0, held_y = 0;
    for (const gvm_route_replay_fix& f : r.fixes) {
        if (!f.has_position) continue;
        ++with_position;
        // Handed to positioning where it was measured (the identity
        // transform), and the car on it when positioning takes it; a fix
        // positioning drops (jitter while standing) leaves the car where
        // the last one put it.
        EXPECT_EQ(f.fate, "positioned") << "fix " << f.index << "\n" << text;
        EXPECT_LT(metres(f.handed_x, f.handed_y, f.raw_x, f.raw_y), 1.0) << "fix " << f.index;
        if (f.verdict == "accepted") {
            ++accepted;
            EXPECT_LT(metres(f.car_x, f.car_y, f.raw_x, f.raw_y), 1.0) << "fix " << f.index << "\n" << text;
            held_x = f.car_x;
            held_y = f.car_y;
        } else if (accepted > 0) {
            EXPECT_LT(metres(f.car_x, f.car_y, held_x, held_y), 1.0) << "fix " << f.index << "\n" << text;
        }
    }
    EXPECT_GT(with_position, 3);
    EXPECT_GT(accepted, 0);
    EXPECT_EQ(r.summary.outside_box, 0u);
    EXPECT_EQ(r.summary.positioned, static_cast<uint32_t>(with_position));
}

TEST_F(RouteReplay, FixesOutsideTheBoxAreDroppedAndCounted) {
    if (!fs::exists(shared_logs())) GTEST_SKIP() << "no NMEA logs at " << shared_logs();
    int logs = 0;
    for (const auto& e : fs::directory_iterator(shared_logs())) {
        if (e.path().extension() != ".log") continue;
        std::string text;
        int rc = -1;
        const gvm_route_replay_result r = replay(e.path().string(), "", "", &text, 0, &rc);
        uint32_t outside = 0, dropped = 0;
        for (const gvm_route_replay_fix& f : r.fixes) {
            const bool in_box =
                f.raw_x >= 216000000 && f.raw_x <= 561600000 && f.raw_y >= 4800000 && f.raw_y <= 235200000;
            if (!f.has_position || in_box || f.fate == "first") continue;
            ++outside;
            // Dropped before positioning: outside the box, or not even
            // converted (the conversion comes first).
            EXPECT_TRUE(f.fate == "outside-box" || f.fate == "not-converted")
                << e.path().filename() << " fix " << f.index << ": " << f.fate;
            dropped += f.fate == "outside-box" ? 1 : 0;
        }
        EXPECT_EQ(r.summary.outside_box, dropped) << e.path().filename();
        EXPECT_EQ(r.summary.outside_box + r.summary.not_converted, outside) << e.path().filename();
        // A log mostly outside the box is told apart: a warning, exit code 1.
        EXPECT_EQ(rc, 2 * dropped > r.summary.fixes ? GVM_REPLAY_OUTSIDE_BOX : 0) << e.path().filename();
        if (dropped > 0) {
            ++logs;
            EXPECT_NE(text.find("outside box " + std::to_string(dropped)), std::string::npos) << text;
        }
    }
    EXPECT_GT(logs, 2);
}

}  // namespace
