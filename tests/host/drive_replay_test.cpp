// End to end: navi headless on the demo kit, the demo route asked for by a
// request file (navi-mapbuild --dest-file, read when the disclaimer is
// accepted with external control on, configuration field 13 = 1), a drive
// log along it replayed by the receiver stand-in (GVM_COM1) on the virtual
// clock.  The car starts where a fresh kit puts it, the map's default
// position, so the drives are planned from there.  navi plays its prompts
// as voice WAVs along each drive, and the in-process replay of the same log
// on the same route (nmea-replay --route, the same pieces on a clock of
// its own) shows what the drive did: as driven, the prompts pass the drive
// check on the true positions; the wrong turn re-routes and guidance speaks
// again; the dropouts are bridged along the route.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/headless_run.h"
#include "tests/tools/command_run.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/nmea-replay/lib/route_replay.h"
#include "tools/routeplan/lib/route_guide.h"
#include "tools/routeplan/lib/route_track.h"
#include "tools/say/lib/recorder.h"
#include "tools/trackbuild/lib/track_builder.h"

namespace {

namespace fs = std::filesystem;
using headless_run::k_accept_x;
using headless_run::k_accept_y;

std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DriveReplayHost : public headless_run::HeadlessRun {
  protected:
    DriveReplayHost() : HeadlessRun("drive_replay") {}

    void SetUp() override {
        HeadlessRun::SetUp();
        if (HasFatalFailure()) return;
        // The demo route from the car's start, as navi plans it from the
        // request, and the drive logs along it.
        const mapbuild_demo_route_points d = mapbuild_demo_route();
        std::ostringstream err;
        ASSERT_EQ(routeplan_save_planned_route(kit().string(), MAPBUILD_CITY_X, MAPBUILD_CITY_Y, {{d.via.x, d.via.y}},
                                               d.destination.x, d.destination.y, route().string(), err),
                  0)
            << err.str();
        configure(13, "1");  // the request file is read with external control only
        ASSERT_EQ(routeplan_make_drive_logs(kit().string(), route().string(), &logs_, err), 0) << err.str();
        const command_result r =
            run_command(std::string(GVM_BIN_DIR) + "/navi-mapbuild --dest-file " + kit().string() + " " +
                        std::to_string(d.destination.x) + " " + std::to_string(d.destination.y) + " 0 " +
                        std::to_string(d.via.x) + " " + std::to_string(d.via.y));
        ASSERT_EQ(r.code, 0) << r.output;
    }
    fs::path kit() const { return dir_ / "kit"; }
    fs::path route() const { return dir_ / "route.brv"; }

    // The drive as NMEA and truth files; its length in fixes.
    size_t write_log(const tb_track& track, const std::string& name) {
        std::vector<tb_fix> fixes;
        tb_error e;
        EXPECT_TRUE(tb_build_track(track, &fixes, &e)) << e.reason;
        std::ofstream(dir_ / (name + ".nmea"), std::ios::binary) << tb_track_nmea(track, fixes);
        std::ofstream(dir_ / (name + ".truth")) << tb_track_truth(fixes);
        return fixes.size();
    }

    // navi on the kit with the log on COM1 until the drive is over; the
    // WAVs it played, in order.
    std::vector<std::vector<uint8_t>> navi_drive(const std::string& name, size_t fixes) {
        const fs::path sounds = dir_ / ("sounds-" + name);
        fs::create_directories(sounds);
        const std::string log = (dir_ / (name + ".nmea")).string();
        setenv("GVM_COM1", log.c_str(), 1);
        const size_t end_ms = (fixes + 10) * 1000;
        std::ostringstream script;
        script << "+100 tap " << k_accept_x << " " << k_accept_y << "\n"
               << end_ms << " frame " << name << "\n"
               << end_ms + 100 << " quit\n";
        const int code = run(script.str(), "--sounds " + sounds.string());
        unsetenv("GVM_COM1");
        EXPECT_EQ(code, 0);
        const std::string text = navi_log();
        EXPECT_NE(text.find("route request from"), std::string::npos) << text;
        EXPECT_NE(text.find("1 via, 0 avoid: result 0"), std::string::npos) << text;
        std::vector<std::vector<uint8_t>> wavs;
        for (size_t i = 1; fs::exists(sounds / ("sound" + std::to_string(i) + ".wav")); ++i)
            wavs.push_back(read_bytes(sounds / ("sound" + std::to_string(i) + ".wav")));
        return wavs;
    }

    // The same log replayed in-process on the same route.
    gvm_route_replay_result replay(const std::string& name, std::string* text) {
        gvm_route_replay_options o;
        o.kit = kit().string();
        o.route = route().string();
        o.log = (dir_ / (name + ".nmea")).string();
        o.truth = (dir_ / (name + ".truth")).string();
        char* buf = nullptr;
        size_t len = 0;
        std::FILE* f = open_memstream(&buf, &len);
        gvm_route_replay_result r;
        EXPECT_EQ(gvm_route_replay(o, f, &r), 0);
        std::fclose(f);
        text->assign(buf, len);
        std::free(buf);
        return r;
    }

    std::string navi_log() const {
        std::ifstream in(dir_ / "navi.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // navi played voice WAVs along the drive, at least `least` of them.
    // (How many depends on how long each one plays on the real clock
    // beside the virtual one: a prompt due while one plays may be refused,
    // which the replay's recorder, never playing, does not do.)
    void expect_voice_prompts(const std::vector<std::vector<uint8_t>>& navi, size_t least) {
        EXPECT_GE(navi.size(), least) << navi_log();
        for (size_t i = 0; i < navi.size(); ++i) {
            std::string why;
            EXPECT_TRUE(say::voice_image_ok(navi[i], &why)) << "sound" << i + 1 << ": " << why;
        }
    }

    routeplan_drive_logs logs_;
};

TEST_F(DriveReplayHost, AsDrivenPromptsPassTheDriveCheck) {
    const size_t fixes = write_log(logs_.as_driven, "as-driven");
    const std::vector<std::vector<uint8_t>> navi = navi_drive("as-driven", fixes);
    std::string text;
    const gvm_route_replay_result r = replay("as-driven", &text);
    ASSERT_TRUE(r.checked);
    EXPECT_TRUE(r.check.ok()) << text;
    EXPECT_TRUE(r.check.arrived);
    EXPECT_EQ(r.summary.reroutes, 0u) << text;
    EXPECT_GT(r.images.size(), 10u);
    expect_voice_prompts(navi, r.images.size() / 2);
}

TEST_F(DriveReplayHost, WrongTurnReroutesAndGuidanceSpeaksAgain) {
    const size_t fixes = write_log(logs_.wrong_turn, "wrong-turn");
    const std::vector<std::vector<uint8_t>> navi = navi_drive("wrong-turn", fixes);
    std::string text;
    const gvm_route_replay_result r = replay("wrong-turn", &text);
    ASSERT_GE(r.summary.reroutes, 1u) << text;
    EXPECT_EQ(r.summary.failed_reroutes, 0u) << text;
    // Prompts after the first re-route: the re-route phrase, then guidance
    // on the new route.
    int32_t first = 0;
    for (const gvm_route_replay_fix& f : r.fixes)
        if (f.reroute != GVM_ROUTE_REPLAY_NO_REROUTE) {
            first = f.index;
            break;
        }
    int after = 0, guidance_after = 0;
    for (const gvm_route_replay_prompt& p : r.prompts) {
        after += p.fix >= first ? 1 : 0;
        guidance_after += p.fix > first && !p.by_handler ? 1 : 0;
    }
    EXPECT_GT(after, 1) << text;
    EXPECT_GT(guidance_after, 0) << text;
    expect_voice_prompts(navi, 3);
}

TEST_F(DriveReplayHost, DropoutsAreBridgedAlongTheRoute) {
    const size_t fixes = write_log(logs_.dropouts, "dropouts");
    const std::vector<std::vector<uint8_t>> navi = navi_drive("dropouts", fixes);
    std::string text;
    const gvm_route_replay_result r = replay("dropouts", &text);
    EXPECT_EQ(r.summary.continuations, 1u) << text;
    EXPECT_EQ(r.summary.reroutes, 0u) << text;
    const gvm_route_replay_fix& end = r.fixes.back();
    EXPECT_FALSE(end.continuing);
    EXPECT_GE(end.link, 0);
    expect_voice_prompts(navi, 1);
}

}  // namespace
