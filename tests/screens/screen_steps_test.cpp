// The screen test runner over today's screens: steps run on a small kit,
// what each step did, the failures that name their line, and the script
// that replays a run frame for frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/start/shell_state.h"
#include "tools/configbuild/lib/config_builder.h"
#include "tools/datakit/lib/datakit.h"
#include "tools/fontbuild/lib/font_writer.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/screens/lib/runner.h"
#include "tools/screens/lib/steps.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// One kit for every test process of this build, made once under a lock
// (the resource packs take seconds under the sanitizers): the configuration
// of every size, the demo map, the files start-up requires at 800x480 and
// 480x272, blank fonts.  Made again when the test program is newer.
bool write_kit(const std::string& kit, std::string* error) {
    std::vector<std::string> written;
    if (!configbuild_write_resolution_set(configbuild_default(100), kit, &written, error)) return false;
    mapbuild_report report;
    if (mapbuild_write(mapbuild_demo_model(), kit, &report) != 0) {
        *error = report.error;
        return false;
    }
    if (!datakit_write_required(kit, {"RES_800x480_H", "RES_480x272_H"}, error)) return false;
    gvm_fontbuild::build_options o;
    o.cjk = {u'\u4E00'};
    o.prf_first = o.prf_last = u'\u4E00';
    const auto blank = [](char16_t, int, int, bool, uint8_t*) { return false; };
    return gvm_fontbuild::write_all_fonts(kit, blank, o, error);
}

std::string shared_kit(const std::string& fallback, std::string* error) {
    const char* out = std::getenv("GVM_TEST_OUT");
    if (!out) return write_kit(fallback, error) ? fallback : std::string();
    const std::string kit = std::string(out) + "/screens-kit";
    fs::create_directories(out);
    const int lock = open((kit + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        *error = "cannot lock " + kit;
        return {};
    }
    std::error_code ec;
    const auto self = fs::last_write_time(fs::read_symlink("/proc/self/exe", ec), ec);
    const auto stamp = fs::last_write_time(kit + "/made", ec);
    std::string answer = kit;
    if (ec || stamp < self) {
        fs::remove_all(kit, ec);
        fs::create_directories(kit);
        if (write_kit(kit, error))
            std::ofstream(kit + "/made") << "made\n";
        else
            answer.clear();
    }
    close(lock);
    return answer;
}

class ScreenSteps : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/gvm-screen-steps-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        std::string error;
        fs::create_directories(root_ + "/kit");
        kit_ = shared_kit(root_ + "/kit", &error);
        ASSERT_FALSE(kit_.empty()) << error;
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    screens::run_options options(const std::string& out, int w = 800, int h = 480) const {
        screens::run_options o;
        o.kit = kit_;
        o.program_dir = GVM_BIN_DIR;
        o.width = w;
        o.height = h;
        o.out = root_ + "/" + out;
        return o;
    }

    screens::size_run run_text(const std::string& text, const std::string& out, int w = 800, int h = 480) {
        screens::steps_file f;
        std::string error;
        EXPECT_TRUE(screens::read_steps(text, "t.steps", &f, &error)) << error;
        screens::size_run r;
        EXPECT_TRUE(screens::run_steps(f, options(out, w, h), &r, &error)) << error;
        return r;
    }

    static std::string placeholders() {
        return std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/placeholders.steps";
    }

    static std::string root_, kit_;
};
std::string ScreenSteps::root_, ScreenSteps::kit_;

TEST_F(ScreenSteps, PlaceholdersSwitchSaveAndShowTheMessage) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps_file(placeholders(), &f, &error)) << error;
    screens::size_run r;
    ASSERT_TRUE(screens::run_steps(f, options("walk"), &r, &error)) << error;
    ASSERT_TRUE(r.ok) << r.error;
    // The switches: the steps that changed the screen, with their callers.
    std::vector<std::string> switches;
    int32_t last = -2;
    for (const screens::step_record& s : r.steps) {
        if (s.screen != last)
            switches.push_back(std::to_string(s.screen) + (s.caller > 0 ? " from " + std::to_string(s.caller) : ""));
        last = s.screen;
    }
    EXPECT_EQ(switches, (std::vector<std::string>{"870000", "650100 from 870000", "770000 from 650100",
                                                  "650100 from 770000", "870000", "800002 from 870000"}));
    // The first run's end saves navigation state and settings, and the file
    // it wrote is read back by the second start, which leaves it as it is.
    const auto restart =
        std::find_if(r.steps.begin(), r.steps.end(), [](const screens::step_record& s) { return s.step == "restart"; });
    ASSERT_NE(restart, r.steps.end());
    EXPECT_EQ(restart->saves, (std::vector<uint32_t>{0x003}));
    ASSERT_EQ(restart->files.size(), 1u);
    EXPECT_EQ(restart->files[0].name, "NaviParamsDH/NaviParams.brv");
    const screens::step_record& second_start = *(restart + 1);
    EXPECT_EQ(second_start.step, "start");
    EXPECT_TRUE(second_start.files.empty()) << "a settings file read back is neither set aside nor rewritten";
    // Decline with field 30 = 2: the message box over the disclaimer.
    const screens::step_record& decline = r.steps[r.steps.size() - 4];
    EXPECT_EQ(decline.step, "tap 1");
    EXPECT_EQ(decline.screen, 800002);
    EXPECT_EQ(decline.param, 1) << "one OK button";
    EXPECT_EQ(decline.messages, (std::vector<std::string>{"选择接受才能正确进入导航系统!"}));
    EXPECT_EQ(r.frames.size(), 4u);
    for (const std::string& fr : r.frames) EXPECT_TRUE(fs::exists(fr)) << fr;
}

TEST_F(ScreenSteps, AStepItCannotDoStopsTheRunWithItsLine) {
    struct row {
        const char* steps;
        const char* error;
    };
    const row rows[] = {
        {"tap 7\n", "t.steps:1: button 7 is absent (screen 870000)"},
        {"config 30 0\n\ntap 1\n", "t.steps:3: button 1 is disabled (screen 870000)"},
        {"expect-screen 650100\n", "t.steps:1: expected screen 650100, found 870000"},
        {"tap 0\ntype abc\n", "t.steps:2: typed text needs"},
        {"tap 0\nconfig 30 2\n", "t.steps:2: config, preset and gps come before"},
        {"open 424242 650100 0\n", "t.steps:1: no screen 424242 in the table"},
        {"tap-map 410600000 81160000\n", "t.steps:1: the screen shows no map view"},
    };
    int n = 0;
    for (const row& w : rows) {
        const screens::size_run r = run_text(w.steps, "fail" + std::to_string(n++));
        EXPECT_FALSE(r.ok) << w.steps;
        EXPECT_NE(r.error.find(w.error), std::string::npos) << w.steps << " gave: " << r.error;
    }
}

TEST(StepsReader, BadLinesNameTheirLine) {
    struct row {
        const char* text;
        const char* error;
    };
    const row rows[] = {
        {"tap 0\nwave 3\n", "f:2: unknown word 'wave'"},
        {"tap 200\n", "f:1: expected tap B: '200' is not a number from 0 to 199"},
        {"press 1\n", "f:1: expected press B MS"},
        {"drag 1 2 3 4\n", "f:1: expected drag X Y X Y MS"},
        {"key NOPE\n", "f:1: expected key K"},
        {"frame ../x\n", "f:1: expected frame NAME"},
        {"expect-screen 1 2\n", "f:1: expected expect-screen ID [CALLER PARAM]"},
        {"gps /etc/passwd\n", "f:1: expected gps LOG"},
        {"gps a/../../b\n", "f:1: expected gps LOG"},
        {"config 250 1\n", "f:1: expected config FIELD VALUE"},
        {"preset teapot\n", "f:1: expected preset KIND"},
        {"restart now\n", "f:1: expected restart alone"},
        {"send\n", "f:1: expected send TEXT"},
    };
    for (const row& w : rows) {
        screens::steps_file f;
        std::string error;
        EXPECT_FALSE(screens::read_steps(w.text, "f", &f, &error)) << w.text;
        EXPECT_EQ(error.rfind(w.error, 0), 0u) << w.text << " gave: " << error;
    }
}

TEST(StepsReader, EveryWordReadsAndPrintsBack) {
    const std::string text =
        "tap 3\npress 4 800\npen 10 20\ndrag 1 2 30 40 500\ntap-map 410600000 81160000\nkey ESCAPE\n"
        "type 北京 west\nwait 1500\nframe a_b-1\nexpect-screen 650100 - 0\nopen 770000 650100 2\n"
        "car 410600000 81160000 90 60\ngps logs/drive.nmea\nsend cmd#not a comment\nconfig 62 沐岚航 2\n"
        "preset user-points 30\nrestart\n# a comment\n   \n";
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps(text, "f", &f, &error)) << error;
    std::vector<std::string> back;
    for (const screens::step& s : f.steps) back.push_back(screens::step_text(s));
    EXPECT_EQ(back, (std::vector<std::string>{
                        "tap 3", "press 4 800", "pen 10 20", "drag 1 2 30 40 500", "tap-map 410600000 81160000",
                        "key ESCAPE", "type 北京 west", "wait 1500", "frame a_b-1", "expect-screen 650100 - 0",
                        "open 770000 650100 2", "car 410600000 81160000 90 60", "gps logs/drive.nmea",
                        "send cmd#not a comment", "config 62 沐岚航 2", "preset user-points 30", "restart"}));
    EXPECT_EQ(f.steps[5].key, 27u);
    EXPECT_EQ(f.steps[13].text, "cmd#not a comment") << "'#' inside a word is text";
}

// The script a run writes, replayed by the program on the headless display,
// gives the same frames byte for byte.
TEST_F(ScreenSteps, ScriptReplaysTheSameFrames) {
    const std::string steps = "frame a\ntap 0\nframe b\ntap 0\nwait 4000\nframe c\ntap 0\nframe d\n";
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        screens::steps_file f;
        std::string error;
        ASSERT_TRUE(screens::read_steps(steps, "replay.steps", &f, &error)) << error;
        screens::run_options o = options("replay", w, h);
        o.write_script = true;
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.scripts.size(), 1u);
        // A fresh kit copy of its own, so the replay starts as the run did.
        const std::string again = root_ + "/again-" + std::to_string(w);
        fs::create_directories(again);
        for (const auto& e : fs::directory_iterator(kit_))
            if (e.path().filename() != "NaviParamsDH")
                fs::create_symlink(e.path(), again + "/" + e.path().filename().string());
        plat_config cfg;
        cfg.backend = "headless";
        cfg.width = w;
        cfg.height = h;
        cfg.data_dir = again;
        cfg.program_dir = GVM_BIN_DIR;
        cfg.runtime_dir = root_ + "/run-" + std::to_string(w);
        fs::create_directories(cfg.runtime_dir);
        chmod(cfg.runtime_dir.c_str(), 0700);
        cfg.script = r.scripts[0];
        cfg.frame_dir = again;
        cfg.start_time = o.start_time;
        ASSERT_EQ(plat_init(&cfg), 0);
        testing::internal::CaptureStderr();
        gvm_hmi_dll_main(nullptr);
        testing::internal::GetCapturedStderr();
        plat_shutdown();
        ASSERT_EQ(r.frames.size(), 4u);
        for (const std::string& fr : r.frames) {
            const std::string replayed = again + "/" + fs::path(fr).filename().string();
            ASSERT_TRUE(fs::exists(replayed)) << replayed;
            EXPECT_TRUE(read_all(fr) == read_all(replayed)) << fr << " differs at " << w << "x" << h;
        }
    }
}

}  // namespace
