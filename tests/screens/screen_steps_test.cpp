// The screen test runner over today's screens: steps run on a small kit,
// what each step did, the failures that name their line, and the script
// that replays a run frame for frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/raster/gdi.h"
#include "engine/base/raster/raster.h"
#include "engine/base/seam_trace.h"
#include "engine/base/text/text_encoding.h"
#include "device/customer/input_libraries_abi.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/help/sample_routes.h"
#include "hmi/screens/settings/settings_screens.h"
#include "engine/render/3d/config_3d.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "platform/platform.h"
#include "shell/events/screen_table.h"
#include "shell/params/main_params.h"
#include "shell/params/param_container.h"
#include "shell/params/user_data.h"
#include "shell/start/shell_state.h"
#include "tests/tools/datakit/kit_copy.h"
#include "tools/configbuild/lib/config_builder.h"
#include "tools/configbuild/lib/config3d_builder.h"
#include "tools/datakit/lib/datakit.h"
#include "tools/dictbuild/lib/dict_builder.h"
#include "tools/dictbuild/lib/phrase_builder.h"
#include "tools/fontbuild/lib/font_writer.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/packbuild/lib/help_pack_builder.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/png_io.h"
#include "tools/packbuild/lib/skin_files.h"
#include "tools/screens/lib/frame_compare.h"
#include "tools/screens/lib/presets.h"
#include "tools/screens/lib/runner.h"
#include "tools/screens/lib/steps.h"
#include "tools/stylebuild/lib/demo_styles.h"
#include "tools/stylebuild/lib/stylebuild.h"
#include "tools/trafficbuild/lib/traffic_feed.h"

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
// of every size, the demo map (with the search city's POIs and stations), the files start-up requires at 800x480,
// 480x272 and 320x240 (either way round), the keypad dictionary and the association data, blank fonts.  Made
// again when the test program is newer.
bool write_kit(const std::string& kit, std::string* error) {
    std::vector<std::string> written;
    if (!configbuild_write_resolution_set(configbuild_default(100), kit, &written, error)) return false;
    mapbuild_report report;
    if (mapbuild_write_city_set(kit, &report, error) != 0) return false;
    if (!datakit_write_required(kit, {"RES_800x480_H", "RES_480x272_H", "RES_320x240_H"}, error)) return false;
    // The keypad dictionary with its five-stroke table and the association
    // library's data: the name search's walk types in five strokes.
    if (!dictbuild_write_demo(kit, DICTBUILD_STROKE_SOURCE, error)) return false;
    if (!dictbuild_write_phrase_file(DICTBUILD_PHRASE_SOURCE, kit + "/" + GVM_PHRASE_DATA, nullptr, error))
        return false;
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

// The screens a run went through, each once per visit.
std::vector<std::string> screen_switches(const screens::size_run& r) {
    std::vector<std::string> switches;
    int32_t last = -2;
    for (const screens::step_record& s : r.steps) {
        if (s.screen != last) switches.push_back(std::to_string(s.screen));
        last = s.screen;
    }
    return switches;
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

// The screens a run switched to, each with its caller.
std::vector<std::string> switches_of(const screens::size_run& r) {
    std::vector<std::string> switches;
    int32_t last = -2;
    for (const screens::step_record& s : r.steps) {
        if (s.screen != last)
            switches.push_back(std::to_string(s.screen) + (s.caller > 0 ? " from " + std::to_string(s.caller) : ""));
        last = s.screen;
    }
    return switches;
}

const screens::step_record* find_step(const screens::size_run& r, const std::string& text, int nth = 1) {
    for (const screens::step_record& s : r.steps)
        if (s.step == text && --nth == 0) return &s;
    ADD_FAILURE() << "no step " << text;
    return nullptr;
}

TEST_F(ScreenSteps, PlaceholdersGoBackToTheirCaller) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps_file(placeholders(), &f, &error)) << error;
    screens::size_run r;
    ASSERT_TRUE(screens::run_steps(f, options("walk"), &r, &error)) << error;
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(switches_of(r),
              (std::vector<std::string>{"870000", "650100 from 870000", "770000 from 650100", "650100 from 770000",
                                        "891126 from 650100", "650100 from 891126"}));
    EXPECT_EQ(r.frames.size(), 2u);
    for (const std::string& fr : r.frames) EXPECT_TRUE(fs::exists(fr)) << fr;
}

// The map window on the main map: the screens the common map buttons open
// and the way back, the frames of the three view modes, both zoom limits
// and the bars; every frame keeps the rules at 800x480 and at 480x272,
// whose map layouts are complete.
TEST_F(ScreenSteps, MapCoreButtonsOpenTheirScreensAndTheBarsHide) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(
        screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/map_core.steps", &f, &error))
        << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options("map-core", w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        const std::vector<std::string> switches = screen_switches(r);
        EXPECT_EQ(switches, (std::vector<std::string>{"870000", "650100", "770606", "650100", "891126", "650100"}));
        std::map<std::string, const screens::step_record*> frames;
        for (const screens::step_record& s : r.steps)
            if (s.step.rfind("frame ", 0) == 0) frames[s.step.substr(6)] = &s;
        ASSERT_EQ(frames.size(), 9u);
        for (const auto& [name, s] : frames) EXPECT_TRUE(s->broken.empty()) << name << ": " << s->broken.front();
        // Once hidden, each bar leaves the map as it was without it: the two
        // frames after the bars hid are the same, the one with a bar not.
        const auto png = [&](const std::string& name) { return read_all(frames.at(name)->frame); };
        EXPECT_TRUE(png("zoom-bar-hidden") == png("volume-bar-hidden")) << w << "x" << h;
        EXPECT_FALSE(png("zoom-bar") == png("zoom-bar-hidden")) << w << "x" << h;
        EXPECT_FALSE(png("volume-bar") == png("volume-bar-hidden")) << w << "x" << h;
    }
}

// The main map: its tool bar and view buttons open their screens and come
// back; a direction key without focus and a long press open the point map,
// a short tap stays; the tool bar hides after 10 s without input and the
// next input shows it.  Every frame keeps the rules at both sizes.
TEST_F(ScreenSteps, MainMapOpensItsTargetsAndHidesItsToolBar) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(
        screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/main_map.steps", &f, &error))
        << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options("main-map", w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        const std::vector<std::string> switches = screen_switches(r);
        EXPECT_EQ(switches, (std::vector<std::string>{"870000", "650100", "770000", "650100", "770016", "650100",
                                                      "770642", "650100", "836766", "650100", "891126", "650100",
                                                      "660001", "650100", "660001", "650100"}))
            << w << "x" << h;
        std::map<std::string, const screens::step_record*> frames;
        for (const screens::step_record& s : r.steps)
            if (s.step.rfind("frame ", 0) == 0) frames[s.step.substr(6)] = &s;
        ASSERT_EQ(frames.size(), 4u);
        for (const auto& [name, s] : frames) EXPECT_TRUE(s->broken.empty()) << name << ": " << s->broken.front();
        const auto png = [&](const std::string& name) { return read_all(frames.at(name)->frame); };
        EXPECT_FALSE(png("tool-bar-hidden") == png("tool-bar-shown")) << w << "x" << h;
    }
}

// A tap on a disabled button stops a run with its line; the main map's tool
// bar button opens its screen while no junction panel covers the map (the
// drive on the demo kit, drive_test.cpp, checks the full-screen junction
// photograph, which disables the map's buttons for its frames).
TEST_F(ScreenSteps, TheToolBarOpensItsScreenWithoutAJunctionPanel) {
    screens::size_run r = run_text("preset setting name_search_hint 0\ntap 0\nexpect-screen 650100\ntap 10\nexpect-screen 770016 650100 0\n",
                 "no-panel");
    EXPECT_TRUE(r.ok) << r.error;
}

// The map overlays on the main map: the numbered pins, the configured
// points' labels only below level 3, every frame (the route frames too)
// within the rules at 800x480 and 480x272.  The planned route's line and
// arrows and the current-road box's names are the demo kit's: their frames
// are kept as references.
TEST_F(ScreenSteps, OverlaysShowPinsAndLabelsByScale) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(
        screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/overlays.steps", &f, &error))
        << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options("overlays", w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        std::map<std::string, std::set<std::string>> texts;
        for (const screens::step_record& s : r.steps) {
            if (s.step.rfind("frame ", 0) != 0) continue;
            EXPECT_TRUE(s.broken.empty()) << s.step << ": " << s.broken.front();
            std::set<std::string>& t = texts[s.step.substr(6, s.step.find(' ', 6) - 6)];
            for (const screens::drawn_item& d : s.picture)
                if (d.kind == screens::drawn_item::a_text) t.insert(d.text);
        }
        ASSERT_EQ(texts.size(), 5u);
        if (w != 800) continue;
        // The pictures gather what was drawn since the disclaimer: the pins'
        // numbers by level 4, the configured point's label by level 2.
        EXPECT_TRUE(texts["overlays-level-4"].count("2")) << "the second numbered pin";
        EXPECT_FALSE(texts["overlays-level-4"].count("配置点一")) << "no labels at level 4";
        EXPECT_TRUE(texts["overlays-level-2"].count("配置点一"));
    }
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
        {"tap 0\ntype a#b\n", "t.steps:2: typed text with a '#'"},
        {"tap 0\nconfig 30 2\n", "t.steps:2: config, preset, gps and traffic come before"},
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
        {"drag 1 2 3 4\n", "f:1: expected drag X Y X Y [X Y]... MS"},
        {"key NOPE\n", "f:1: expected key K"},
        {"frame ../x\n", "f:1: expected frame NAME"},
        {"expect-screen 1 2\n", "f:1: expected expect-screen ID [CALLER PARAM]"},
        {"gps /etc/passwd\n", "f:1: expected gps LOG"},
        {"gps a/../../b\n", "f:1: expected gps LOG"},
        {"gps kit:/etc/passwd\n", "f:1: expected gps LOG"},
        {"gps kit:../drive.nmea\n", "f:1: expected gps LOG"},
        {"receiver logs/a.log 10 9600\n", "f:1: expected receiver LOG PORT RATE"},
        {"receiver /etc/passwd 2 9600\n", "f:1: expected receiver LOG PORT RATE"},
        {"receiver logs/a.log 2\n", "f:1: expected receiver LOG PORT RATE"},
        // After any white space, '#' starts a comment (a carriage return too).
        {"gps \r#log\n", "f:1: expected gps LOG"},
        {"config 250 1\n", "f:1: expected config FIELD VALUE"},
        {"preset teapot\n", "f:1: expected preset KIND"},
        {"preset setting loudness 3\n", "f:1: no setting field named 'loudness'"},
        {"preset setting mute 256\n", "f:1: '256' does not fit mute (0 to 255)"},
        {"preset nav car_heading -1\n", "f:1: '-1' does not fit car_heading (0 to 65535)"},
        {"preset nav full_map_redraw 16\n", "f:1: '16' does not fit full_map_redraw (0 to 15)"},
        {"preset setting poi_copy_codes 1\n", "f:1: poi_copy_codes is an array: name an element as poi_copy_codes[I]"},
        {"preset setting poi_copy_codes[200] 1\n",
         "f:1: 'poi_copy_codes[200]' is not an element of poi_copy_codes (0 to 199)"},
        {"preset setting option_string 01234567890123456789012345678901234567890\n", "f:1: '0123"},
        {"preset history X 1 2 A\n", "f:1: expected preset history KIND X Y NAME"},
        {"preset history G 1 2 一二三四五六七八九十一二三四五六七八九\n",
         "f:1: the name '一二三四五六七八九十一二三四五六七八九' is longer than 18 characters"},
        {"preset user-point 1 2 20 A\n", "f:1: '20' is not a group number (0-19)"},
        {"preset user-points 2001\n", "f:1: expected preset user-points N (1-2000)"},
        {"preset place 5 1 2 X\n", "f:1: expected preset place I X Y NAME (I 1-4)"},
        {"preset group 一二三四五六七八九十一二三四五六七八九十\n", "f:1: the name '一二三"},
        {"preset track T 1 2 3\n", "f:1: expected preset track NAME X Y [X Y]..."},
        {"preset trip 1 2 A 3 4\n", "f:1: expected preset trip SX SY START DX DY DEST"},
        {"preset route-point via11 1 2 X\n", "f:1: expected preset route-point SLOT X Y NAME"},
        {"preset route-point avoid12 1 2 X\n", "f:1: expected preset route-point SLOT X Y NAME"},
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
        "receiver kit:demo-drive.nmea 2 9600\npreset user-points 30\npreset user-point 1 2 3 Gas  station\npreset trip 1 2 A 3 4 B\nrestart\n"
        "# a comment\n   \n";
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps(text, "f", &f, &error)) << error;
    std::vector<std::string> back;
    for (const screens::step& s : f.steps) back.push_back(screens::step_text(s));
    EXPECT_EQ(back, (std::vector<std::string>{
                        "tap 3", "press 4 800", "pen 10 20", "drag 1 2 30 40 500", "tap-map 410600000 81160000",
                        "key ESCAPE", "type 北京 west", "wait 1500", "frame a_b-1", "expect-screen 650100 - 0",
                        "open 770000 650100 2", "car 410600000 81160000 90 60", "gps logs/drive.nmea",
                        "send cmd#not a comment", "config 62 沐岚航 2", "receiver kit:demo-drive.nmea 2 9600",
                        "preset user-points 30",
                        "preset user-point 1 2 3 Gas station", "preset trip 1 2 A 3 4 B", "restart"}));
    EXPECT_EQ(f.steps[5].key, 27u);
    EXPECT_EQ(f.steps[13].text, "cmd#not a comment") << "'#' inside a word is text";
}

// A start on a 240 x 320 display held upright (field 72 = 0) lays out from
// the 240x320 table (its 40-pixel title bar and 28-pixel bottom strip),
// and a walk there keeps the frame rules on the screens whose layouts that
// table completes (the main map's): accepted, the main menu opened and
// left with the back key (its buttons wait for their portrait values), a
// placeholder opened and left.
TEST_F(ScreenSteps, AnUprightSmallDisplayRunsOnThe240x320Table) {
    const screens::size_run r =
        run_text("config 72 0\nexpect-screen 870000\nframe upright\n", "upright-240x320", 240, 320);
    ASSERT_TRUE(r.ok) << r.error;
    const gvm_layout_set& L = gvm_hmi_layout_set();
    EXPECT_EQ(L.DisplayLayout.width, 240);
    EXPECT_EQ(L.DisplayLayout.height, 320);
    EXPECT_EQ(L.TitleBarLayout.bar_width, 240);
    EXPECT_EQ(L.TitleBarLayout.bar_height, 40);
    EXPECT_EQ(L.BottomHintLayout.strip_height, 28);

    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(
        screens::read_steps("config 72 0\n"
                            "key RETURN\n"
                            "expect-screen 650100 870000 0\n"
                            "frame main-map\n"
                            "tap 9\n"
                            "expect-screen 770000 650100 0\n"
                            "key ESCAPE\n"
                            "expect-screen 650100 770000 -\n"
                            "open 770400 650100 0\n"
                            "frame trip-planning\n"
                            "tap 2\n"
                            "expect-screen 650100 770400 -\n",
                            "walk.steps", &f, &error))
        << error;
    screens::run_options o = options("walk-240x320", 240, 320);
    o.rules_where_layouts_complete = true;
    screens::size_run walk;
    ASSERT_TRUE(screens::run_steps(f, o, &walk, &error)) << error;
    EXPECT_TRUE(walk.ok) << walk.error;
}

// The decline message 800002 on the small kit's displays, upright (the
// 240x320 table) and across (320x240): its panel, icon and answer stand
// where the tables put them, and the frame keeps the rules, which hold
// there now that the dialogs' layouts are complete.  The disclaimer is
// declined by its back key (its own buttons wait for these tables' values).
TEST_F(ScreenSteps, TheDeclineMessageStandsWhereTheSmallTablesPutIt) {
    struct size_case {
        int w, h, orientation;
    };
    for (const size_case& c : {size_case{240, 320, 0}, size_case{320, 240, 1}}) {
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        screens::steps_file f;
        std::string error;
        ASSERT_TRUE(screens::read_steps("config 72 " + std::to_string(c.orientation) +
                                            "\nconfig 30 2\nexpect-screen 870000\nkey ESCAPE\n"
                                            "expect-screen 800002 870000 1\nframe decline\n",
                                        "decline.steps", &f, &error))
            << error;
        screens::run_options o = options("decline-" + size, c.w, c.h);
        o.rules_where_layouts_complete = true;
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << size << ": " << r.error;
        const gvm_layout_set& L = gvm_hmi_layout_set();
        EXPECT_EQ(L.DisplayLayout.width, c.w);
        const screens::step_record* s = find_step(r, "frame decline");
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->broken.empty()) << size << ": " << s->broken.front();
        auto image_at = [&](int x, int y) {
            for (const screens::drawn_item& d : s->picture)
                if (d.kind == screens::drawn_item::an_image && d.left == x && d.top == y) return true;
            return false;
        };
        const auto& d = L.DialogLayout;
        EXPECT_TRUE(image_at(d.panel_x, d.panel_y)) << size << ": panel at " << d.panel_x << ", " << d.panel_y;
        EXPECT_TRUE(image_at(d.icon_x, d.icon_y)) << size << ": icon at " << d.icon_x << ", " << d.icon_y;
        EXPECT_TRUE(image_at(d.single_answer_x, d.answer_y[0]))
            << size << ": answer at " << d.single_answer_x << ", " << d.answer_y[0];
    }
}

// The system turns the display of a run: at 320 x 240 the program follows
// with its portrait layouts, and the frame after the turn is the one a run
// started on a 240 x 320 display shows (its shape, its buttons inside it);
// turned back, the landscape frame returns as it was.  No portrait layout
// serves 800 x 480: the turn is refused with the warning and the display
// goes back, so the frame stays the landscape one.
TEST_F(ScreenSteps, ATurnedDisplayGetsTheFrameOfItsShape) {
    auto image = [](const std::string& path) {
        packbuild::rgba_image img;
        std::string error;
        EXPECT_TRUE(packbuild::read_png(path, &img, &error)) << error;
        return img;
    };
    auto step_named = [](const screens::size_run& r, const std::string& text) {
        for (const screens::step_record& s : r.steps)
            if (s.step == text) return s;
        ADD_FAILURE() << "no step " << text;
        return screens::step_record{};
    };
    auto frame_step = [&](const screens::size_run& r, const std::string& name) {
        return step_named(r, "frame " + name);
    };
    const std::string turn =
        "config 72 -1\nframe before\nrotate 90\nwait 1000\nframe turned\nrotate 0\nwait 1000\n"
        "frame back\n";
    const screens::size_run small = run_text(turn, "turn-small", 320, 240);
    ASSERT_TRUE(small.ok) << small.error;  // the frame rules hold at every step
    const screens::size_run upright = run_text("config 72 -1\nframe upright\n", "turn-upright", 240, 320);
    ASSERT_TRUE(upright.ok) << upright.error;
    const packbuild::rgba_image before = image(frame_step(small, "before").frame);
    const packbuild::rgba_image turned = image(frame_step(small, "turned").frame);
    const packbuild::rgba_image back = image(frame_step(small, "back").frame);
    const packbuild::rgba_image direct = image(frame_step(upright, "upright").frame);
    EXPECT_EQ(std::make_pair(before.width, before.height), std::make_pair(320, 240));
    EXPECT_EQ(std::make_pair(turned.width, turned.height), std::make_pair(240, 320));
    EXPECT_TRUE(turned.pixels == direct.pixels) << "the turned frame is not the one of a 240x320 display";
    EXPECT_TRUE(back.pixels == before.pixels) << "the frame turned back is not the first one";
    const screens::step_record t = frame_step(small, "turned");
    EXPECT_TRUE(t.broken.empty()) << t.broken.front();
    // The picture after the turn starts with a fill of the whole portrait
    // surface.
    ASSERT_FALSE(t.picture.empty());
    EXPECT_EQ(t.picture[0].kind, screens::drawn_item::a_fill);
    EXPECT_EQ(std::make_pair(t.picture[0].right, t.picture[0].bottom), std::make_pair(239, 319));

    const screens::size_run wide = run_text(turn, "turn-wide", 800, 480);
    ASSERT_TRUE(wide.ok) << wide.error;
    std::vector<std::string> said;
    for (const screens::step_record& s : wide.steps) said.insert(said.end(), s.messages.begin(), s.messages.end());
    EXPECT_EQ(said, (std::vector<std::string>{"[Warning] System don't support the operation!(100)"}))
        << "a start after one at 240x320 runs on its own layouts";
    const packbuild::rgba_image wide_before = image(frame_step(wide, "before").frame);
    const packbuild::rgba_image wide_turned = image(frame_step(wide, "turned").frame);
    EXPECT_EQ(std::make_pair(wide_turned.width, wide_turned.height), std::make_pair(800, 480));
    EXPECT_TRUE(wide_turned.pixels == wide_before.pixels) << "the refused turn changed the frame";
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
        screens::run_as_launched();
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

// Fixture screens over two table records: one lays a text into a box too
// small for it, one has an enabled button partly off the screen.
constexpr int32_t k_text_fixture = 770400;
constexpr int32_t k_button_fixture = 770401;
constexpr int32_t k_box_fixture = 770402;
constexpr int32_t k_skin_button_fixture = 770403;
int g_box_left = 600;  // where the box fixture draws its box
// The skin button fixture's images: a scale button's normal and pressed
// states.
constexpr int k_button_normal = 13496, k_button_pressed = 13504;

void draw_fixture(const gvm_screen* r) {
    const int slot = gvm_hmi_screen_slot();
    gvm_gdi_fill_surface(0x20, 0x28, 0x30, slot);
    gvm_hmi_clear_buttons();
    if (r->id == k_box_fixture) {
        gvm_gdi_draw_rect(g_box_left, 300, g_box_left + 150, 350, 2, 0xE0C080, 0x604020, slot);
    } else if (r->id == k_skin_button_fixture) {
        // Two buttons of skin images, the second pressed.
        for (int i = 0; i < 2; ++i) {
            gvm_button* b = gvm_hmi_button(i);
            gvm_hmi_init_button(b, gvm_hmi_skin_image(k_button_normal).handle, 0,
                                gvm_hmi_skin_image(k_button_pressed).handle, 0);
            b->left = static_cast<int16_t>(100 + 200 * i);
            b->top = 200;
            b->right = static_cast<int16_t>(b->left + 55);
            b->bottom = 231;
            b->enabled = 1;
            b->state = i == 0 ? GVM_BUTTON_NORMAL : GVM_BUTTON_PRESSED;
        }
        gvm_button_list list{2, gvm_hmi_button(0)};
        gvm_hmi_draw_buttons(&list);
    } else if (r->id == k_text_fixture) {
        const gvm_rect box{100, 100, 140, 130};
        gvm_hmi_draw_text_aligned(0, &box, u"一段过长的文字", 0xFFFFFF, -1, 2, slot);
    } else {
        gvm_button* b = gvm_hmi_button(0);
        b->left = 700;
        b->top = 400;
        b->right = 820;
        b->bottom = 470;
        b->enabled = 1;
        b->state = GVM_BUTTON_NORMAL;
    }
    gvm_hmi_present_frame(slot, 0);
}
int32_t stay(gvm_input_event*) { return gvm_hmi_get_current_screen(); }
void nothing() {}
void nothing_from(int32_t, int32_t) {}
void nothing_resume(int32_t) {}

class ScreenRules : public ScreenSteps {
  protected:
    void SetUp() override {
        for (int32_t id : {k_text_fixture, k_button_fixture, k_box_fixture, k_skin_button_fixture}) {
            gvm_screen r{};
            r.id = static_cast<uint32_t>(id);
            r.draw = draw_fixture;
            r.input = stay;
            r.enter = nothing;
            r.enter_from = nothing_from;
            r.resume = nothing_resume;
            ASSERT_EQ(gvm_hmi_install_screen(r), 1);
        }
    }
    void TearDown() override {
        for (int32_t id : {k_text_fixture, k_button_fixture, k_box_fixture, k_skin_button_fixture})
            gvm_hmi_install_screen(gvm_hmi_default_screen_record(static_cast<uint32_t>(id)));
    }
};

TEST_F(ScreenRules, AFrameBreakingARuleStopsTheRunNamingWhat) {
    struct row {
        int32_t screen;
        const char* says;
    };
    const row rows[] = {
        {k_text_fixture,
         "t.steps:2: the frame breaks a rule: text \"一段过长的文字\" at (102,101)-(297,128) leaves its "
         "box (100,100)-(140,130)"},
        {k_button_fixture, "t.steps:2: the frame breaks a rule: button 0 at (700,400)-(820,470) leaves the screen"},
    };
    for (const row& w : rows) {
        const std::string steps = "open " + std::to_string(w.screen) + " 870000 0\nframe f\nwait 10\n";
        const screens::size_run r = run_text(steps, "rules" + std::to_string(w.screen));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.rfind(w.says, 0), 0u) << r.error;
        ASSERT_FALSE(r.steps.empty());
        EXPECT_EQ(r.steps.back().step, "frame f") << "the run ends at the frame";
    }
    // Where the rules are not checked yet, the frame only notes what breaks.
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps("open 770400 870000 0\nframe f\nwait 10\n", "t.steps", &f, &error));
    screens::run_options o = options("rules-noted");
    o.check_rules = false;
    screens::size_run r;
    ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
    EXPECT_TRUE(r.ok) << r.error;
    ASSERT_GE(r.steps.size(), 3u);
    EXPECT_EQ(r.steps[2].broken.size(), 1u);
    EXPECT_EQ(screens::format_record(r.steps[2], true).find("text \"一段过长的文字\" (102,101)-(297,128)") !=
                  std::string::npos,
              true);
}

// A frame against its reference: written by the flag, the same frame
// passes, a stray pixel passes, the box moved by 3 pixels fails and leaves
// a difference image.
TEST_F(ScreenRules, FramesAgainstTheirReferences) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps("open 770402 870000 0\nframe box\n", "t.steps", &f, &error));
    screens::run_options o = options("refs");
    o.references = root_ + "/references";
    auto run = [&](bool write) {
        o.write_references = write;
        screens::size_run r;
        EXPECT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        return r;
    };
    g_box_left = 600;
    ASSERT_TRUE(run(true).ok);
    const std::string reference = o.references + "/box.png";
    ASSERT_TRUE(fs::exists(reference));
    screens::size_run same = run(false);
    ASSERT_TRUE(same.ok) << same.error;
    EXPECT_EQ(same.steps[2].differing, 0);
    // One pixel of the reference changed: within the tolerance.
    packbuild::rgba_image img;
    ASSERT_TRUE(packbuild::read_png(reference, &img, &error)) << error;
    img.pixels[(static_cast<size_t>(200) * img.width + 300) * 4] ^= 0x80;
    ASSERT_TRUE(packbuild::write_png(reference, img, &error)) << error;
    screens::size_run stray = run(false);
    EXPECT_TRUE(stray.ok) << stray.error;
    EXPECT_EQ(stray.steps[2].differing, 1);
    // The box 3 pixels to the right.
    g_box_left = 603;
    screens::size_run moved = run(false);
    g_box_left = 600;
    EXPECT_FALSE(moved.ok);
    EXPECT_NE(moved.error.find("the frame differs from its reference " + reference), std::string::npos) << moved.error;
    const std::string difference = o.out + "/800x480/box.diff.png";
    EXPECT_NE(moved.error.find("(difference: " + difference + ")"), std::string::npos) << moved.error;
    ASSERT_TRUE(packbuild::read_png(difference, &img, &error)) << error;
    // The box's left edge moved: red where it was and where it is now.
    const auto red = [&](int x, int y) {
        const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    };
    EXPECT_TRUE(red(600, 320));
    EXPECT_TRUE(red(603, 320));
    EXPECT_FALSE(red(10, 10));
    EXPECT_GT(moved.steps.back().differing, screens::k_reference_tolerance);
}

// On a kit whose skin is the fixture skin, each frame names the image at
// every button: the normal state's image at the first, the pressed state's
// at the second (the two images have one size, so only their pixels tell
// them apart); on the demo skin nothing is named.
TEST_F(ScreenRules, TheFixtureSkinNamesTheImageAndStateAtEachButton) {
    const std::string kit = root_ + "/fixture-kit";
    std::error_code ec;
    fs::remove_all(kit, ec);
    fs::copy(kit_, kit, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(packbuild::write_demo_packs(kit, false, &written, &error, {"RES_800x480_H"}, true)) << error;
    screens::steps_file f;
    ASSERT_TRUE(screens::read_steps("open 770403 870000 0\nframe buttons\n", "t.steps", &f, &error));
    for (const bool fixture : {true, false}) {
        screens::run_options o = options(fixture ? "fixture-skin" : "demo-skin");
        o.kit = fixture ? kit : kit_;
        o.fixture_skin = true;
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_GE(r.steps.size(), 3u);
        const std::vector<screens::button_image>& named = r.steps[2].button_images;
        ASSERT_EQ(named.size(), 2u);
        EXPECT_EQ(named[0].offset, fixture ? k_button_normal : -1);
        EXPECT_EQ(named[1].offset, fixture ? k_button_pressed : -1);
        if (fixture) {
            EXPECT_NE(screens::format_record(r.steps[2], false).find("button 1 at (300,200)-(355,231): image 13504"),
                      std::string::npos)
                << screens::format_record(r.steps[2], false);
        }
    }
}

// A fixture screen that notes, when it draws, what the running program
// holds of the presets.
struct held_data {
    int points = -1, groups = -1, routes = -1, tracks = -1;
    std::u16string point30, group9, route1, place1, track1;
    int32_t point30_x = 0, place1_x = 0;
    int mute = -1, scale = -1;
    int32_t car_x = 0;
    gvm_route_point_slot dest{};
    uint16_t partner = 0;
    std::u16string recording;
    std::vector<uint8_t> params;  // the main parameter file at the first drawing
};
held_data g_held;
constexpr int32_t k_data_fixture = 770403;

std::u16string name_at(const uint8_t* p) {
    std::u16string out;
    for (size_t i = 0; i < 20 && (p[2 * i] | p[2 * i + 1]); ++i)
        out += static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    return out;
}

void note_data(const gvm_screen*) {
    const gvm_user_data& d = gvm_hmi_user_data();
    g_held.points = d.user_point_count;
    g_held.groups = d.group_count;
    g_held.routes = d.route_count;
    g_held.tracks = d.track_count;
    if (d.user_point_count >= 30) {
        const uint8_t* p = gvm_hmi_user_points() + 29 * GVM_USER_POINT_SIZE;
        g_held.point30 = name_at(p + 8);
        g_held.point30_x = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24));
    }
    if (d.group_count >= 9) g_held.group9 = name_at(d.groups.data() + 8 * GVM_GROUP_SIZE + 4);
    if (d.route_count >= 1) g_held.route1 = name_at(d.routes.data());
    if (d.track_count >= 1) g_held.track1 = name_at(gvm_hmi_stored_tracks() + 4);
    g_held.place1 = name_at(d.places.data() + 8);
    const uint8_t* place = d.places.data();
    g_held.place1_x = static_cast<int32_t>(place[0] | (place[1] << 8) | (place[2] << 16) | (uint32_t{place[3]} << 24));
    g_held.mute = gvm_hmi_get_settings()->mute;
    g_held.scale = gvm_hmi_get_settings()->scale_level;
    g_held.dest = gvm_hmi_get_settings()->dest;
    g_held.car_x = gvm_hmi_get_nav_state()->car.x;
    g_held.partner = gvm_hmi_get_settings()->junction_partner_option;
    g_held.recording = name_at(d.recording_track.data() + 4);
    char path[512];
    if (g_held.params.empty() && gvm_hmi_main_params_path(path, sizeof path) == GVM_PARAM_OK)
        gvm_hmi_read_file(path, &g_held.params, GVM_MAIN_FILE_LARGEST);
    gvm_hmi_clear_buttons();
}

class ScreenPresets : public ScreenSteps {
  protected:
    void SetUp() override {
        gvm_screen r{};
        r.id = static_cast<uint32_t>(k_data_fixture);
        r.draw = note_data;
        r.input = stay;
        r.enter = nothing;
        r.enter_from = nothing_from;
        r.resume = nothing_resume;
        ASSERT_EQ(gvm_hmi_install_screen(r), 1);
        g_held = {};
    }
    void TearDown() override {
        gvm_hmi_install_screen(gvm_hmi_default_screen_record(static_cast<uint32_t>(k_data_fixture)));
    }
};

// Presets written before the start are what the started program holds;
// each preset's record names the save it made, and the files come with the
// last one.
TEST_F(ScreenPresets, PresetsAreReadBackAfterTheStart) {
    const std::string steps =
        "preset user-points 30\n"
        "preset trip 410600000 81160000 公司 410700000 81200000 机场\n"
        "preset setting mute 1\n"
        "preset setting scale_level 4\n"
        "preset nav car_x 410650000\n"
        "preset route-point dest 410700000 81200000 机场 T2\n"
        "preset group 旅行\n"
        "preset place 1 410610000 81170000 我家\n"
        "preset track 早上 410600000 81160000 410601000 81161000\n"
        "open 770403 650100 0\n";
    const screens::size_run r = run_text(steps, "presets");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(g_held.points, 30);
    EXPECT_EQ(g_held.point30, u"Point 30");
    EXPECT_EQ(g_held.routes, 1);
    EXPECT_EQ(g_held.route1, u"公司--机场");
    EXPECT_EQ(g_held.mute, 1);
    EXPECT_EQ(g_held.scale, 4);
    EXPECT_EQ(g_held.car_x, 410650000);
    EXPECT_EQ(std::u16string(g_held.dest.name), u"机场 T2");
    EXPECT_EQ(g_held.dest.set, 1);
    EXPECT_EQ(g_held.groups, 9) << "after the eight defaults";
    EXPECT_EQ(g_held.group9, u"旅行");
    EXPECT_EQ(g_held.place1, u"我家");
    EXPECT_EQ(g_held.place1_x, 410610000);
    EXPECT_EQ(g_held.tracks, 1);
    EXPECT_EQ(g_held.track1, u"早上");
    // The records: one per preset with its save, then the start.
    ASSERT_GE(r.steps.size(), 11u);
    const std::vector<uint32_t> masks[] = {{0x008}, {0x080}, {0x002}, {0x002}, {0x001}, {0x002}, {0x040}, {}, {0x020}};
    for (size_t i = 0; i < std::size(masks); ++i) EXPECT_EQ(r.steps[i].saves, masks[i]) << r.steps[i].step;
    std::vector<std::string> files;
    for (const screens::file_written& f : r.steps[8].files) files.push_back(f.name);
    EXPECT_EQ(files, (std::vector<std::string>{"NaviParamsDH/AddrParams.brv", "NaviParamsDH/HisTrackParams.brv",
                                               "NaviParamsDH/NaviParams.brv", "NaviParamsDH/RPParams.brv"}));
    EXPECT_EQ(r.steps[9].step, "start");
    EXPECT_TRUE(r.steps[9].files.empty()) << "the start takes the files as they are";
}

// Every named field of the settings record and the navigation state is
// reached by its name: presets.steps sets each one, and the parameter file
// the presets saved holds each value where the record keeps the field; the
// start loads the file (it passes the plausibility check).
TEST_F(ScreenPresets, EveryNamedFieldIsSetByItsName) {
    std::ifstream in(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/presets.steps");
    std::stringstream text;
    text << in.rdbuf();
    const screens::size_run r = run_text(text.str() + "open 770403 650100 0\n", "named");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_GE(g_held.params.size(), GVM_MAIN_ROUTE_OFFSET);
    EXPECT_EQ(g_held.partner, 1) << "the start took the file";
    const uint8_t* settings = g_held.params.data() + GVM_MAIN_SETTINGS_OFFSET;
    const uint8_t* nav = g_held.params.data() + GVM_MAIN_NAV_OFFSET;
    std::set<std::string> named;
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string preset, kind, name, value;
        if (!(words >> preset >> kind >> name >> value) || preset != "preset" || (kind != "setting" && kind != "nav"))
            continue;
        const bool is_nav = kind == "nav";
        int index = 0;
        std::string why;
        const screens::preset_field* f = screens::find_preset_field(
            is_nav ? screens::preset_nav_fields() : screens::preset_setting_fields(), name, &index, &why);
        ASSERT_NE(f, nullptr) << line << ": " << why;
        named.insert(kind + " " + f->name);
        const uint8_t* record = is_nav ? nav : settings;
        if (f->text) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + f->offset), value.size()), value) << line;
        } else {
            EXPECT_EQ(screens::preset_field_value(record, *f, index), std::stoll(value)) << line;
        }
    }
    for (const screens::preset_field& f : screens::preset_setting_fields())
        EXPECT_TRUE(named.count(std::string("setting ") + f.name)) << f.name << " is not in presets.steps";
    for (const screens::preset_field& f : screens::preset_nav_fields())
        EXPECT_TRUE(named.count(std::string("nav ") + f.name)) << f.name << " is not in presets.steps";
    // The slots, the history entries and the track being recorded.
    gvm_settings s;
    std::memcpy(&s, settings, sizeof s);
    EXPECT_EQ(std::u16string(s.avoid[10].name), u"回避路段");
    EXPECT_EQ(s.avoid[10].set, 1);
    EXPECT_EQ(s.history_count, 3);
    const char kinds[] = {'S', 'P', 'G'};
    const std::u16string names[] = {u"公司", u"经由", u"机场"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.history[i].kind, kinds[i]) << i;
        EXPECT_EQ(std::u16string(s.history[i].name), names[i]) << i;
        EXPECT_EQ(s.history[i].name_end, 0) << i;
    }
    EXPECT_EQ(s.history[2].x, 410700000);
    EXPECT_EQ(g_held.recording, u"早上");
}

// gps LOG: the log below the steps file's folder stands for every port of
// the stand-in library during the run (and in the replay's command), and
// the variables are as before afterwards; a log that is not there stops
// the run at its line; gps kit:FILE looks in the kit copy.
TEST_F(ScreenSteps, AGpsLogIsNamedForTheRunOnly) {
    const std::string dir = root_ + "/gps";
    fs::create_directories(dir + "/logs");
    std::ofstream(dir + "/logs/drive.nmea") << "$GPRMC,120000,A,2232.1000,N,11402.5000,E,5.0,090.0,150324,,*00\r\n";
    std::ofstream(dir + "/drive.steps") << "gps logs/drive.nmea\nexpect-screen 870000\n";
    std::ofstream(dir + "/missing.steps") << "config 30 2\ngps logs/none.nmea\n";
    std::ofstream(dir + "/kit.steps") << "gps kit:none.nmea\n";
    setenv("GVM_COM2", "/dev/null", 1);
    unsetenv("GVM_COM1");
    for (const char* name : {"drive", "missing", "kit"}) {
        screens::steps_file f;
        std::string error;
        ASSERT_TRUE(screens::read_steps_file(dir + "/" + name + ".steps", &f, &error)) << error;
        screens::run_options o = options(std::string("gps-") + name);
        o.write_script = true;
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        if (std::string(name) == "drive") {
            ASSERT_TRUE(r.ok) << r.error;
            ASSERT_EQ(r.scripts.size(), 1u);
            EXPECT_NE(read_all(r.scripts[0]).find("GVM_COM1=" + fs::absolute(dir + "/logs/drive.nmea").string()),
                      std::string::npos);
        } else if (std::string(name) == "missing") {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error.rfind(dir + "/missing.steps:2: no log ", 0), 0u) << r.error;
        } else {
            // kit:FILE is looked for in the run's kit copy.
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(
                r.error.rfind(dir + "/kit.steps:1: no log " + fs::absolute(r.kit_copy + "/none.nmea").string(), 0), 0u)
                << r.error;
        }
        EXPECT_EQ(std::getenv("GVM_COM1"), nullptr);
        EXPECT_STREQ(std::getenv("GVM_COM2"), "/dev/null");
    }
    unsetenv("GVM_COM2");
}

// The GPS screens' walk (gps_screens.steps) with a receiver on COM2 at
// 9600 playing a shared log: the scan finds it and applies it (saved 0x100,
// back at the settings menu), the Bluetooth screens after the restart;
// every frame keeps the rules at both sizes.  Then a short walk that ends
// at the scan: its status line is the find's.
TEST_F(ScreenSteps, TheGpsScreensFindTheReceiverAndApplyIt) {
    const std::string shared = std::string(GVM_SHARED_DIR) + "/testdata/nmea/garmin25lp.log";
    if (!fs::is_regular_file(shared)) GTEST_SKIP() << "no shared NMEA logs at " << shared;
    const std::string dir = root_ + "/gps-screens";
    fs::create_directories(dir + "/logs");
    fs::copy_file(shared, dir + "/logs/receiver.log", fs::copy_options::overwrite_existing);
    std::string steps = read_all(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/gps_screens.steps");
    const std::string kit_log = "receiver kit:demo-drive.nmea 2 9600";
    ASSERT_NE(steps.find(kit_log), std::string::npos);
    steps.replace(steps.find(kit_log), kit_log.size(), "receiver logs/receiver.log 2 9600");
    std::ofstream(dir + "/gps.steps") << steps;
    std::ofstream(dir + "/scan.steps") << "receiver logs/receiver.log 2 9600\ntap 0\nopen 800004 770700 0\ntap 2\n"
                                          "expect-screen 770700 800004 -\n";
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps_file(dir + "/gps.steps", &f, &error)) << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options("gps-screens", w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(switches_of(r),
                  (std::vector<std::string>{"870000", "650100 from 870000", "770000 from 650100",
                                            "770700 from 770000", "800004 from 770700", "770700 from 800004",
                                            "800004 from 770700", "770700 from 800004", "650100 from 770700",
                                            "770606 from 650100", "650100 from 770606", "870000",
                                            "650100 from 870000", "770606 from 650100", "650100 from 770606",
                                            "770000 from 650100", "770700 from 770000", "800005 from 770700",
                                            "800003 from 800005", "770700 from 800003", "800005 from 770700",
                                            "770700 from 800005"}));
        const screens::step_record* scan = find_step(r, "tap 2");
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(scan->saves, std::vector<uint32_t>{0x100});
        EXPECT_EQ(scan->screen, 770700);
        for (const screens::step_record& s : r.steps)
            if (s.step.rfind("frame ", 0) == 0) {
                EXPECT_TRUE(s.broken.empty()) << s.step << ": " << s.broken.front();
            }
    }
    ASSERT_TRUE(screens::read_steps_file(dir + "/scan.steps", &f, &error)) << error;
    screens::size_run r;
    ASSERT_TRUE(screens::run_steps(f, options("gps-scan"), &r, &error)) << error;
    ASSERT_TRUE(r.ok) << r.error;
    char text[128];
    EXPECT_STREQ(gvm_sys_utf16_to_utf8(gvm_hmi_gps_port_name(), sizeof text, text), "扫描完成端口为COM2,波特率为9600");
}

// The GPS status screen at its widest texts: a receiver reporting 97.2 knots
// (180 km/h, a speed of three digits) on the wide tables, where the speed
// line and the position code once ran past their boxes.
TEST_F(ScreenSteps, TheGpsStatusKeepsAFastCarsTextsInTheirBoxes) {
    const std::string dir = root_ + "/gps-fast";
    fs::create_directories(dir);
    auto sentence = [](const std::string& body) {
        unsigned sum = 0;
        for (char c : body) sum ^= static_cast<unsigned char>(c);
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
        return "$" + body + tail;
    };
    {
        std::ofstream log(dir + "/fast.nmea");
        for (int s = 0; s < 20; ++s) {
            char t[8];
            std::snprintf(t, sizeof t, "0200%02d", s);
            log << sentence(std::string("GPGGA,") + t + ",2232.1000,N,11402.5000,E,1,08,1.0,10.0,M,0.0,M,,")
                << sentence("GPGSV,1,1,04,07,45,120,40,09,30,200,38,12,60,010,42,15,20,300,35")
                << sentence(std::string("GPRMC,") + t + ",A,2232.1000,N,11402.5000,E,97.2,090.0,150324,,");
        }
    }
    std::ofstream(dir + "/fast.steps") << "gps fast.nmea\ntap 0\nexpect-screen 650100 870000 0\ntap 2\n"
                                          "expect-screen 770606 650100 0\nwait 3000\nframe fast\n";
    // The demo kit: its fonts give the texts their real widths at every size.
    std::string error;
    const std::string kit = dir + "/kit";
    ASSERT_TRUE(kit_copy::make(kit, &error)) << error;
    screens::steps_file f;
    ASSERT_TRUE(screens::read_steps_file(dir + "/fast.steps", &f, &error)) << error;
    for (const auto& [w, h] : {std::pair{480, 240}, std::pair{480, 272}, std::pair{640, 480}, std::pair{800, 480}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        screens::size_run r;
        screens::run_options o = options("gps-fast", w, h);
        o.kit = kit;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        const screens::step_record* frame = find_step(r, "frame fast");
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->broken.empty()) << frame->broken.front();
    }
}

// The GPS screens and the map's satellite count on the small and upright
// displays (the upright ones turned by `config 72 0`), fed a fix with eight
// satellites, two of them on the horizon: the map's count stays inside its
// button and the screen, the status screen and the Bluetooth search keep
// the rules, and the five Bluetooth rows stand above the buttons under
// them.
TEST_F(ScreenSteps, TheGpsScreensFitTheSmallAndUprightDisplays) {
    const std::string dir = root_ + "/gps-small";
    fs::create_directories(dir);
    auto sentence = [](const std::string& body) {
        unsigned sum = 0;
        for (char c : body) sum ^= static_cast<unsigned char>(c);
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
        return "$" + body + tail;
    };
    {
        std::ofstream log(dir + "/eight.nmea");
        for (int s = 0; s < 20; ++s) {
            char t[8];
            std::snprintf(t, sizeof t, "0200%02d", s);
            log << sentence(std::string("GPGGA,") + t + ",2232.1000,N,11402.5000,E,1,08,1.0,10.0,M,0.0,M,,")
                << sentence("GPGSV,2,1,08,07,45,120,40,09,30,200,38,12,60,010,42,15,20,300,35")
                << sentence("GPGSV,2,2,08,18,00,090,33,21,00,000,31,24,90,000,44,27,10,250,39")
                << sentence(std::string("GPRMC,") + t + ",A,2232.1000,N,11402.5000,E,37.8,090.0,150324,,");
        }
    }
    const std::string walk = "gps eight.nmea\nconfig 5 4801\nconfig 43 1\ntap 0\nexpect-screen 650100 870000 0\n"
                             "wait 3000\nframe map\ntap 2\nexpect-screen 770606 650100 0\nwait 3000\nframe status\n"
                             "tap 0\ntap 9\ntap 5\ntap 7\ntap 13\ntap 14\nexpect-screen 800005 770700 0\n"
                             "tap 1\nexpect-screen 800003 800005 0\nframe bluetooth\n";
    std::ofstream(dir + "/land.steps") << walk;
    std::ofstream(dir + "/upright.steps") << "config 72 0\n" << walk;
    // The demo kit: its fonts give the texts their real sizes.
    std::string error;
    const std::string kit = dir + "/kit";
    ASSERT_TRUE(kit_copy::make(kit, &error)) << error;
    struct display {
        int w, h;
        const char* steps;
    };
    for (const display& d : {display{240, 320, "upright"}, display{240, 400, "upright"}, display{480, 640, "upright"},
                             display{480, 240, "land"}, display{320, 240, "land"}, display{400, 240, "land"},
                             display{400, 234, "land"}, display{480, 234, "land"}}) {
        SCOPED_TRACE(testing::Message() << d.w << "x" << d.h);
        screens::steps_file f;
        ASSERT_TRUE(screens::read_steps_file(dir + "/" + d.steps + ".steps", &f, &error)) << error;
        screens::run_options o = options("gps-small", d.w, d.h);
        o.kit = kit;
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        for (const char* name : {"frame map", "frame status", "frame bluetooth"}) {
            const screens::step_record* frame = find_step(r, name);
            ASSERT_NE(frame, nullptr);
            EXPECT_TRUE(frame->broken.empty()) << name << ": " << frame->broken.front();
        }
        // The count over the map's GPS button (the last one drawn).
        const screens::step_record* map = find_step(r, "frame map");
        const screens::drawn_item* count = nullptr;
        for (const screens::drawn_item& t : map->picture)
            if (t.kind == screens::drawn_item::a_text && t.text == "8") count = &t;
        ASSERT_NE(count, nullptr) << "the satellite count";
        const auto& B = gvm_hmi_layout_set().MapButtonsLayout;
        EXPECT_GE(count->left, B.gps_x);
        EXPECT_LT(count->right, d.w);
        // The rows of the last screen, 800003, above its buttons.
        const auto& L = gvm_hmi_layout_set().BluetoothLayout;
        const int buttons_top = std::min({L.connect.y, L.back.y, L.search.y});
        for (int row = 0; row < L.rows; ++row) {
            const gvm_button* b = gvm_hmi_button(L.first_row_button + row);
            ASSERT_NE(b, nullptr);
            EXPECT_LT(b->bottom, buttons_top) << "row " << row;
        }
    }
}

// ---- the start-up screens and the main menu ---------------------------

std::string startup_menu_steps() { return std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/startup_menu.steps"; }

// The settings record's u32 at `offset` in the main parameter file a run
// left (the record starts at byte 128).
uint32_t stored_u32(const std::string& out, int offset) {
    const std::string file = read_all(out + "/800x480.kit/NaviParamsDH/NaviParams.brv");
    const size_t at = 128 + static_cast<size_t>(offset);
    if (file.size() < at + 4) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(file.data() + at);
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
constexpr int k_reminder_date_at = 21936;

TEST_F(ScreenSteps, StartupScreensAndTheMainMenu) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps_file(startup_menu_steps(), &f, &error)) << error;
    screens::size_run r;
    ASSERT_TRUE(screens::run_steps(f, options("startup-menu"), &r, &error)) << error;
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(switches_of(r), (std::vector<std::string>{"870000",
                                                        "650100 from 870000",
                                                        "770000 from 650100",
                                                        "770400 from 770000",
                                                        "770000 from 770400",
                                                        "680500 from 770000",
                                                        "770000 from 680500",
                                                        "770602 from 770000",
                                                        "770000 from 770602",
                                                        "770700 from 770000",
                                                        "770000 from 770700",
                                                        "800002 from 770000",
                                                        "770000 from 800002",
                                                        "650100 from 770000",
                                                        "870000",
                                                        "870001 from 650100",
                                                        "650100 from 870001",
                                                        "870000",
                                                        "800002 from 870000",
                                                        "870000 from 800002"}));
    // The close question: OK and Cancel, asked as the menu asks it.
    const screens::step_record* close = find_step(r, "tap 7");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->param, 3) << "two answers";
    EXPECT_EQ(close->messages, (std::vector<std::string>{"是否关闭系统?"}));
    // The reminder's answer is saved at once, with the settings group.
    const screens::step_record* later = find_step(r, "tap 0", 4);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->screen, 650100);
    EXPECT_EQ(later->saves, (std::vector<uint32_t>{0x001}));
    ASSERT_EQ(later->files.size(), 1u);
    EXPECT_EQ(later->files[0].name, "NaviParamsDH/NaviParams.brv");
    // Declining with field 30 = 2: the message over the disclaimer.
    const screens::step_record* decline = find_step(r, "tap 1", 3);
    ASSERT_NE(decline, nullptr);
    EXPECT_EQ(decline->screen, 800002);
    EXPECT_EQ(decline->param, 1) << "one OK button";
    EXPECT_EQ(decline->messages, (std::vector<std::string>{"选择接受才能正确进入导航系统!"}));
    EXPECT_EQ(r.frames.size(), 6u);
    // The date 30 days on, read back by the last start: not due again.
    EXPECT_EQ(stored_u32(root_ + "/startup-menu", k_reminder_date_at), 2012u << 16 | 3u << 8 | 16u);
}

// Both answers of the reminder are read back by the next start, which no
// longer shows it.
TEST_F(ScreenSteps, ReminderAnswersAreKept) {
    struct row {
        int button;
        uint32_t stored;
    };
    for (const row w : {row{0, 2012u << 16 | 1u << 8 | 19u}, row{1, 0xFFFFFFFFu}}) {
        const std::string out = "reminder-" + std::to_string(w.button);
        const screens::size_run r =
            run_text("preset setting last_gps_date " + std::to_string(2011 << 16 | 12 << 8 | 20) +
                         "\npreset setting reminder_date " + std::to_string(2011 << 16 | 12 << 8 | 20) +
                         "\ntap 0\nexpect-screen 870001 650100 0\ntap " + std::to_string(w.button) +
                         "\nrestart\ntap 0\nexpect-screen 650100\n",
                     out);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(stored_u32(root_ + "/" + out, k_reminder_date_at), w.stored) << w.button;
    }
}

// A kit that is the test kit (its folders made, its files hard-linked: the
// runner mirrors a kit's own files) but for one file of the 800x480
// resolution folder: left out (`add` empty) or put there with the given
// content.
std::string kit_variant(const std::string& kit, const std::string& dir, const std::string& name,
                        const std::string& add = "") {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path changed = fs::path("RES_800x480_H") / name;
    for (auto it = fs::recursive_directory_iterator(kit); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path rel = fs::relative(it->path(), kit);
        if (it.depth() == 0 && rel == "NaviParamsDH") {
            it.disable_recursion_pending();
        } else if (it->is_directory()) {
            fs::create_directories(dir / rel);
        } else if (rel != changed) {
            fs::create_hard_link(it->path(), dir / rel);
        }
    }
    if (!add.empty()) std::ofstream(dir / changed) << add;
    return dir;
}

// The disclaimer picture's entry (the start-up picture file's stamp in its
// second pixel), -1 when the frame shows none.
int picture_entry(const std::string& frame) {
    packbuild::rgba_image img;
    std::string error;
    if (!packbuild::read_png(frame, &img, &error) || img.width < 2) return -1;
    const uint8_t* p0 = &img.pixels[0];
    const uint8_t* p1 = &img.pixels[4];
    const int first = (p0[0] >> 3) << 11 | (p0[1] >> 2) << 5 | p0[2] >> 3;
    return first == 0x5354 ? (p1[1] >> 2) << 5 | p1[2] >> 3 : -1;
}

// The disclaimer picture by skin (landscape entries 6 and 7) from the
// start-up picture file the data builder writes; without the file (the
// test kit has none) the background, the bottom bar and the buttons.
TEST_F(ScreenSteps, DisclaimerPictureBySkinAndWithoutIt) {
    const std::vector<uint8_t> splash = packbuild::splash_file_bytes(packbuild::demo_splash(800, 480));
    const std::string with_picture =
        kit_variant(kit_, root_ + "/kit-picture", "StartUpRes.dll", std::string(splash.begin(), splash.end()));
    for (const auto& [skin, entry] : {std::pair{1, 6}, std::pair{2, 7}}) {
        screens::steps_file f;
        std::string error;
        ASSERT_TRUE(screens::read_steps("preset setting skin " + std::to_string(skin) + "\nframe disclaimer\n",
                                        "t.steps", &f, &error));
        screens::run_options o = options("disclaimer-skin" + std::to_string(skin));
        o.kit = with_picture;
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.frames.size(), 1u);
        EXPECT_EQ(picture_entry(r.frames[0]), entry) << skin;
    }
    const screens::size_run r = run_text("frame disclaimer\ntap 0\nexpect-screen 650100\n", "disclaimer-no-picture");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(picture_entry(r.frames.at(0)), -1);
    const screens::step_record* frame = find_step(r, "frame disclaimer");
    ASSERT_NE(frame, nullptr);
    // The screen cleared, the bottom strip across the foot, the two buttons.
    const gvm_layout_set& L = gvm_hmi_layout_set();
    const int strip_top = L.DisplayLayout.height - L.BottomHintLayout.strip_height;
    bool cleared = false;
    int bars = 0, others = 0;
    for (const screens::drawn_item& d : frame->picture) {
        if (d.kind == screens::drawn_item::a_fill && d.left == 0 && d.top == 0 && d.right == 799 && d.bottom == 479)
            cleared = true;
        if (d.kind != screens::drawn_item::an_image) continue;
        if (d.left == 0 && d.top == strip_top && d.right == 799)
            ++bars;
        else
            ++others;
    }
    EXPECT_TRUE(cleared);
    EXPECT_EQ(bars, 1) << "the bottom strip";
    EXPECT_EQ(others, 2) << "the two buttons";
}

// A program folder with the recording customer library as the device
// maker's library.
std::string recording_program_dir(const std::string& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(GVM_BIN_DIR))
        if (e.path().extension() == ".so" && e.path().filename() != "libnaviSCH.so")
            fs::create_symlink(e.path(), dir + "/" + e.path().filename().string());
    fs::create_symlink(std::string(GVM_TEST_LIB_DIR) + "/librecording_customer.so", dir + "/libnaviSCH.so");
    return dir;
}

// Declining by field 30: 0 offers no decline (back does nothing, the OK
// key accepts); 1 ends the program without saving (the parameter file as
// the start before left it); 2 shows the message and stays.  The customer
// library hears the decline first in every mode that offers it.
TEST_F(ScreenSteps, DisclaimerDeclineModes) {
    const std::string log = root_ + "/customer-calls.txt";
    setenv("GVM_RECORDING_LOG", log.c_str(), 1);
    struct row {
        const char* field30;
        const char* steps;
        int32_t last_screen;
        bool mode_exit;
    };
    const row rows[] = {
        {"0", "key ESCAPE\nexpect-screen 870000\nkey RETURN\n", 650100, false},
        {"1", "tap 1\n", -1, true},
        {"2", "tap 1\nexpect-screen 800002 870000 1\ntap 3\n", 870000, true},
    };
    for (const row& w : rows) {
        std::remove(log.c_str());
        const std::string text =
            std::string("tap 0\nrestart\nconfig 30 ") + w.field30 + "\nexpect-screen 870000\n" + w.steps;
        screens::steps_file f;
        std::string error;
        ASSERT_TRUE(screens::read_steps(text, "t.steps", &f, &error)) << error;
        screens::run_options o = options(std::string("decline-") + w.field30);
        o.program_dir = recording_program_dir(root_ + "/prog");
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_GE(r.steps.size(), 2u);
        const screens::step_record& end = r.steps.back();
        EXPECT_EQ(end.screen, w.last_screen) << w.field30;
        if (w.last_screen == -1) {
            EXPECT_TRUE(end.saves.empty()) << "no save at the end";
            EXPECT_TRUE(end.files.empty()) << "the parameter file as it was";
        }
        const std::string calls = read_all(log);
        const size_t init = calls.rfind("Mode_Init screen=870000 arg=0");
        const size_t exit = calls.find("Mode_Exit screen=870000", init == std::string::npos ? 0 : init);
        EXPECT_NE(init, std::string::npos) << w.field30;
        EXPECT_EQ(exit != std::string::npos, w.mode_exit) << w.field30 << ":\n" << calls;
    }
    unsetenv("GVM_RECORDING_LOG");
}

// A help pack file that the program cannot open: the system message, the
// menu stays with its focus.
TEST_F(ScreenSteps, AHelpPackThatFailsToOpen) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps("tap 0\ntap 9\ntap 6\nexpect-screen 770000\n", "t.steps", &f, &error));
    screens::run_options o = options("help-fails");
    o.kit = kit_variant(kit_, root_ + "/kit-help", "NaviHelp_1.dll", "not a help pack");
    screens::size_run r;
    ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
    ASSERT_TRUE(r.ok) << r.error;
    const screens::step_record* help = find_step(r, "tap 6");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->screen, 770000);
    EXPECT_EQ(help->messages, (std::vector<std::string>{"[加载失败] 加载帮助外挂文件NaviHelp.dll失败"}));
    EXPECT_EQ(gvm_hmi_main_menu_view().focus, 6);
}

// The settings menu and its pages at 800x480 (against their references)
// and 480x272 (the rules): the switches, what each OK saves and a restart
// shows again, the factory reset's question and save, the history kept.
TEST_F(ScreenSteps, SettingsMenuAndItsPages) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(
        screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/settings_menu.steps", &f, &error))
        << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        const std::string out = "settings-menu-" + std::to_string(w);
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options(out, w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << w << ": " << r.error;
        for (const screens::step_record& s : r.steps) {
            if (s.step.rfind("frame ", 0) == 0) {
                EXPECT_TRUE(s.broken.empty()) << s.step << ": " << s.broken.front();
            }
        }
        const auto saves_of = [&](const std::string& step, int nth) {
            const screens::step_record* s = find_step(r, step, nth);
            return s ? s->saves : std::vector<uint32_t>{};
        };
        EXPECT_EQ(saves_of("tap 2", 2), std::vector<uint32_t>{0x001}) << "display OK";
        EXPECT_EQ(saves_of("tap 8", 2), std::vector<uint32_t>{0x001}) << "route OK";
        EXPECT_EQ(saves_of("tap 2", 3), std::vector<uint32_t>{0x001}) << "POI display OK";
        const screens::step_record* ask = find_step(r, "tap 17");
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->screen, 800002);
        EXPECT_EQ(ask->messages, (std::vector<std::string>{"确认恢复出厂值?"}));
        EXPECT_EQ(saves_of("tap 3", 3), std::vector<uint32_t>{0xFFFF}) << "the reset saves everything";
        EXPECT_EQ(r.frames.size(), 11u);
        // The reset's defaults, read from the file the last save wrote: the
        // route mode 1 (navigation state at 22408 + 380), no night colours
        // by hand, the clock on.
        const std::string file = read_all(root_ + "/" + out + "/" + std::to_string(w) + "x" + std::to_string(h) +
                                          ".kit/NaviParamsDH/NaviParams.brv");
        ASSERT_GT(file.size(), 22408u + 382u);
        EXPECT_EQ(static_cast<uint8_t>(file[22408 + 380]), 1) << "route mode";
        EXPECT_EQ(static_cast<uint8_t>(file[128 + 7]), 1) << "day and night by the clock";
        EXPECT_EQ(static_cast<uint8_t>(file[128 + 16]), 0) << "day colours";
        EXPECT_EQ(static_cast<uint8_t>(file[128 + 22]), 1) << "the history's entry kept";
    }
}

// The help viewer from the main menu's help button on the demo help pack:
// its pages, a one-line text centred in its box and a wrapped one as a
// block from the box's left edge, the hot area, close back to the menu; a
// demonstration whose route does not plan on this kit's map stays with
// the planner's message, and the user's via point comes back.
TEST_F(ScreenSteps, HelpViewerFromTheMenu) {
    std::vector<uint8_t> pack;
    std::string error;
    const std::vector<std::u16string> labels(5, u"一 → 一");
    ASSERT_TRUE(packbuild::help_pack_bytes(packbuild::demo_help_pack(800, 480, 1, labels), &pack, &error)) << error;
    screens::run_options o = options("help");
    o.kit = kit_variant(kit_, root_ + "/kit-help-pack", "NaviHelp_1.dll", std::string(pack.begin(), pack.end()));
    screens::steps_file f;
    ASSERT_TRUE(screens::read_steps(
        "preset route-point via1 419190000 143680000 我的途经点\n"
        "tap 0\ntap 9\ntap 6\nexpect-screen 99999906 770000 0\nframe contents\n"
        "tap 3\nframe topic\ntap 6\nframe next-topic\ntap 0\nexpect-screen 770000\n"
        "tap 6\ntap 6\ntap 3\nexpect-screen 800001 99999906 -\ntap 3\nexpect-screen 99999906 800001 -\n",
        "t.steps", &f, &error))
        << error;
    screens::size_run r;
    ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
    ASSERT_TRUE(r.ok) << r.error;
    std::map<std::string, const screens::step_record*> frames;
    for (const screens::step_record& s : r.steps)
        if (s.step.rfind("frame ", 0) == 0) frames[s.step.substr(6)] = &s;
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& [name, s] : frames) EXPECT_TRUE(s->broken.empty()) << name << ": " << s->broken.front();
    const auto texts = [&](const std::string& frame) {
        std::vector<screens::drawn_item> t;
        for (const screens::drawn_item& d : frames.at(frame)->picture)
            if (d.kind == screens::drawn_item::a_text) t.push_back(d);
        return t;
    };
    // The title on one line, centred both ways in its box.
    bool title = false;
    for (const screens::drawn_item& d : texts("contents")) {
        if (d.text != "帮助目录") continue;
        title = true;
        // Equal margins but for the glyphs' own bearings; far from the left.
        EXPECT_LE(std::abs((d.left - d.box_left) - (d.box_right - d.right)), 3);
        EXPECT_LE(std::abs((d.top - d.box_top) - (d.box_bottom - d.bottom)), 3);
        EXPECT_GT(d.left - d.box_left, 100);
    }
    EXPECT_TRUE(title);
    // The topic's text wrapped: its lines one under the other, each from the
    // same left edge, the block centred in the text's box.
    std::vector<screens::drawn_item> lines;
    for (const screens::drawn_item& d : texts("topic"))
        if (d.text.rfind("用手指", 0) == 0 ||
            (!lines.empty() && d.box_left == lines[0].box_left && d.box_top > lines[0].box_top))
            lines.push_back(d);
    ASSERT_GE(lines.size(), 2u);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].left, lines[0].left);
        EXPECT_EQ(lines[i].box_top, lines[i - 1].box_bottom + 1);
    }
    // The hot area over the text led on: the next topic's title.
    bool next = false;
    for (const screens::drawn_item& d : texts("next-topic")) next = next || d.text == "路线规划";
    EXPECT_TRUE(next);
    const screens::step_record* demo = find_step(r, "tap 3", 2);
    ASSERT_NE(demo, nullptr);
    ASSERT_EQ(demo->messages.size(), 1u);
    EXPECT_NE(demo->messages[0].find("道路"), std::string::npos) << demo->messages[0];
    // Saved at the end: the user's via point back, the demonstration's start.
    const std::string params = read_all(o.out + "/800x480.kit/NaviParamsDH/NaviParams.brv");
    gvm_settings saved{};
    ASSERT_GE(params.size(), 128 + sizeof saved);
    std::memcpy(&saved, params.data() + 128, sizeof saved);
    EXPECT_EQ(saved.via_count, 1);
    EXPECT_EQ(std::u16string(saved.via[0].name), u"我的途经点");
    EXPECT_EQ(std::u16string(saved.start.name), u"北四环中路");
}

// The traffic settings and the update interval against the loopback traffic
// server of three zones of the kit's city, the service working without a
// fix: each zone step asks for its zone; off draws neither the update time
// nor the zone name and saves; OK of the interval saves what a restart reads
// back; every frame keeps the rules at 800x480 and 480x272.
TEST_F(ScreenSteps, TrafficSettingsAndTheUpdateInterval) {
    std::string error;
    const std::string kit = kit_variant(kit_, root_ + "/kit-traffic", "no such file");
    // The zones need not be the city's districts: the service working
    // without a fix never chooses one by the car's place.
    constexpr int64_t zone = 4101;
    const auto first = static_cast<uint32_t>(zone);
    ASSERT_EQ(trafficbuild_write_kit_service(kit, first, &error, 3), 0) << error;
    trafficbuild_snapshot_contents contents;
    contents.events = {{1, 1, 10}};  // the update time travels in the first event
    contents.descriptors = {{1, first, "CITY"}};
    trafficbuild_server server(first, trafficbuild_snapshot(contents), {trafficbuild_answer::snapshot}, 1000, 600000);
    ASSERT_TRUE(server.listening());
    server.set_zone_count(3);
    screens::steps_file f;
    ASSERT_TRUE(screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/traffic_settings.steps",
                                         &f, &error))
        << error;
    for (screens::step& s : f.steps)
        if (s.word == screens::step_word::traffic) s.text = "127.0.0.1:" + std::to_string(server.port());
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        const std::string out = "traffic-" + std::to_string(w);
        screens::run_options o = options(out, w, h);
        o.kit = kit;
        const size_t asked_before = server.requests().size();
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << w << ": " << r.error;
        std::map<std::string, const screens::step_record*> frames;
        for (const screens::step_record& s : r.steps)
            if (s.step.rfind("frame ", 0) == 0) frames[s.step.substr(6)] = &s;
        ASSERT_EQ(frames.size(), 4u);
        for (const auto& [name, s] : frames) EXPECT_TRUE(s->broken.empty()) << name << ": " << s->broken.front();
        // The texts of the frame's last drawing: those after its title band.
        const auto shows = [&, w = w](const std::string& frame, const std::string& text) {
            const std::vector<screens::drawn_item>& p = frames.at(frame)->picture;
            size_t from = 0;
            for (size_t i = 0; i < p.size(); ++i)
                if (p[i].kind == screens::drawn_item::an_image && p[i].left == 0 && p[i].top == 0 &&
                    p[i].right == w - 1)
                    from = i;
            for (size_t i = from; i < p.size(); ++i)
                if (p[i].kind == screens::drawn_item::a_text && p[i].text == text) return true;
            return false;
        };
        EXPECT_TRUE(shows("traffic-settings", "CITY")) << w;
        EXPECT_TRUE(shows("traffic-settings", "2026-12-16 10:15")) << w;
        EXPECT_FALSE(shows("traffic-off", "CITY")) << w;
        EXPECT_FALSE(shows("traffic-off", "2026-12-16 10:15")) << w;
        const auto saves_of = [&](const std::string& step, int nth) {
            const screens::step_record* s = find_step(r, step, nth);
            return s ? s->saves : std::vector<uint32_t>{};
        };
        EXPECT_EQ(saves_of("tap 9", 1), std::vector<uint32_t>{0x200}) << "next zone";
        EXPECT_EQ(saves_of("tap 8", 2), std::vector<uint32_t>{0x200}) << "back to the first zone";
        EXPECT_EQ(saves_of("tap 6", 1), std::vector<uint32_t>{0x200}) << "off";
        EXPECT_EQ(saves_of("tap 10", 1), std::vector<uint32_t>{0x200}) << "the interval's OK";
        EXPECT_TRUE(saves_of("tap 11", 1).empty()) << "cancel";
        // What OK saved: 10 minutes and the route option, the first zone.
        const std::string file = read_all(root_ + "/" + out + "/" + std::to_string(w) + "x" + std::to_string(h) +
                                          ".kit/NaviParamsDH/TMC.brv");
        ASSERT_GE(file.size(), GVM_PARAM_HEADER_SIZE + 24);
        const auto word = [&](size_t at) {
            uint32_t v = 0;
            std::memcpy(&v, file.data() + GVM_PARAM_HEADER_SIZE + at, 4);
            return v;
        };
        EXPECT_EQ(word(4), 10u);
        EXPECT_EQ(word(8), 1u);
        EXPECT_EQ(word(20), 0u);
        // Every zone was asked for; the steps asked for the second and third.
        std::set<int64_t> zones;
        const std::vector<std::string> asked = server.requests();
        for (size_t i = asked_before; i < asked.size(); ++i) zones.insert(trafficbuild_requested_zone(asked[i]));
        EXPECT_EQ(zones, (std::set<int64_t>{zone, zone + 1, zone + 2})) << w;
    }
}

// The sound settings, the alert pages and the dialect from the settings
// menu: each OK saves with its mask and returns to the menu; the slider's
// touch saves at once; a restart reads every OK back; every frame keeps
// the rules at 800x480 and 480x272.  Then a drag of the thumb at 800x480:
// the volume of the lift, stored by OK.
TEST_F(ScreenSteps, SoundSettingsAlertsAndDialect) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(
        screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/sound_alerts.steps", &f, &error))
        << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        const std::string out = "sound-alerts-" + std::to_string(w);
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options(out, w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << w << ": " << r.error;
        for (const screens::step_record& s : r.steps) {
            if (s.step.rfind("frame ", 0) == 0) {
                EXPECT_TRUE(s.broken.empty()) << w << " " << s.step << ": " << s.broken.front();
            }
        }
        const auto saves_of = [&](const std::string& step, int nth) {
            const screens::step_record* s = find_step(r, step, nth);
            return s ? s->saves : std::vector<uint32_t>{};
        };
        EXPECT_EQ(saves_of("pen 300 78", 1), std::vector<uint32_t>{0x002}) << w << " the slider's touch";
        EXPECT_EQ(saves_of("key RIGHT", 1), std::vector<uint32_t>{0x002}) << w << " the thumb's key";
        EXPECT_EQ(saves_of("tap 2", 1), std::vector<uint32_t>{0x003}) << w << " sound OK";
        EXPECT_EQ(saves_of("tap 9", 2), std::vector<uint32_t>{0x002}) << w << " dialect OK";
        EXPECT_EQ(saves_of("tap 9", 3), std::vector<uint32_t>{0x001}) << w << " over-speed OK";
        EXPECT_EQ(saves_of("tap 11", 1), std::vector<uint32_t>{0x001}) << w << " address-book OK";
        EXPECT_TRUE(saves_of("tap 10", 1).empty()) << w << " back";
        EXPECT_EQ(r.frames.size(), 9u);
        // What the OKs saved, and the mute key after the restart.
        const std::string params = read_all(root_ + "/" + out + "/" + std::to_string(w) + "x" + std::to_string(h) +
                                            ".kit/NaviParamsDH/NaviParams.brv");
        gvm_settings saved{};
        ASSERT_GE(params.size(), 128 + sizeof saved);
        std::memcpy(&saved, params.data() + 128, sizeof saved);
        const int left = w == 800 ? 265 : 159, step = 65535 / (w == 800 ? 568 - 265 : 341 - 159);
        EXPECT_EQ(saved.volume, (300 - left) * step + 8191) << w;
        EXPECT_EQ(saved.mute, 0) << "the mute key after the restart";
        EXPECT_EQ(saved.option_string[10], '0');
        EXPECT_EQ(saved.option_string[11], '0');
        EXPECT_EQ(saved.option_string[5], '0');
        EXPECT_EQ(saved.option_string[4], '0');
        EXPECT_EQ(saved.option_string[1], '0');
        EXPECT_EQ(saved.tts_dialect, 2);
        EXPECT_EQ(saved.overspeed_limit_high, 125);
        EXPECT_EQ(saved.overspeed_off_low, 1);
        EXPECT_EQ(saved.overspeed_off_high, 0);
        EXPECT_EQ(saved.user_point_alert, 1);
        EXPECT_EQ(saved.user_point_alert_distance, 500);
    }
    // The drag: from the thumb (at the touched point) to x 500, then OK.
    screens::size_run r = run_text(
        "tap 0\ntap 9\ntap 5\ntap 3\nexpect-screen 770703 770700 0\npen 300 78\n"
        "drag 310 100 500 100 600\nframe dragged\ntap 2\nexpect-screen 770700 770703 -\n",
        "sound-drag");
    ASSERT_TRUE(r.ok) << r.error;
    const screens::step_record* drag = find_step(r, "drag 310 100 500 100 600");
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->saves, std::vector<uint32_t>{0x002}) << "once, at the lift";
    const std::string params = read_all(root_ + "/sound-drag/800x480.kit/NaviParamsDH/NaviParams.brv");
    gvm_settings saved{};
    ASSERT_GE(params.size(), 128 + sizeof saved);
    std::memcpy(&saved, params.data() + 128, sizeof saved);
    EXPECT_EQ(saved.volume, (500 - 265) * (65535 / (568 - 265)));
}

// The option pages, the skin and map style page, the orientation and the
// name-search hint (options_skin.steps) at 800x480 and 480x272: every OK
// saves with mask 1, back saves nothing, the refused turn warns and keeps
// the landscape layouts, and the file a restart reads holds every choice.
TEST_F(ScreenSteps, OptionPagesSkinAndOrientation) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(
        screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/options_skin.steps", &f, &error))
        << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        const std::string out = "options-skin-" + std::to_string(w);
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options(out, w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << w << ": " << r.error;
        for (const screens::step_record& s : r.steps) {
            if (s.step.rfind("frame ", 0) == 0) {
                EXPECT_TRUE(s.broken.empty()) << w << " " << s.step << ": " << s.broken.front();
            }
        }
        const auto saves_of = [&](const std::string& step, int nth) {
            const screens::step_record* s = find_step(r, step, nth);
            return s ? s->saves : std::vector<uint32_t>{};
        };
        EXPECT_TRUE(saves_of("tap 8", 1).empty()) << w << " skin page back";
        EXPECT_EQ(saves_of("tap 9", 2), std::vector<uint32_t>{0x001}) << w << " skin page OK";
        EXPECT_EQ(saves_of("tap 11", 1), std::vector<uint32_t>{0x001}) << w << " navigation OK";
        EXPECT_EQ(saves_of("tap 4", 1), std::vector<uint32_t>{0x001}) << w << " search OK";
        EXPECT_EQ(saves_of("tap 4", 3), std::vector<uint32_t>{0x001}) << w << " prompts OK";
        EXPECT_EQ(saves_of("tap 0", 6), std::vector<uint32_t>{0x001}) << w << " the hint's close";
        const screens::step_record* turn = find_step(r, "tap 4", 2);
        ASSERT_NE(turn, nullptr);
        EXPECT_EQ(turn->messages, (std::vector<std::string>{"[Warning] System don't support the operation!(100)"}));
        const screens::step_record* preview = find_step(r, "frame skin-preview");
        const screens::step_record* first = find_step(r, "frame skin-style");
        ASSERT_TRUE(preview && first);
        EXPECT_NE(read_all(preview->frame), read_all(first->frame)) << w << " the preview shows skin 2";
        const std::string params = read_all(root_ + "/" + out + "/" + std::to_string(w) + "x" + std::to_string(h) +
                                            ".kit/NaviParamsDH/NaviParams.brv");
        gvm_settings saved{};
        gvm_nav_state nav{};
        ASSERT_GE(params.size(), 128 + sizeof saved + sizeof nav);
        std::memcpy(&saved, params.data() + 128, sizeof saved);
        std::memcpy(&nav, params.data() + 22408, sizeof nav);
        EXPECT_EQ(saved.skin, 2) << w;
        EXPECT_EQ(saved.portrait, 0) << w << " the refused turn";
        EXPECT_EQ(saved.junction_photo_option, 0) << w;
        EXPECT_EQ(saved.junction_partner_option, 1) << w;
        EXPECT_EQ(saved.auto_zoom_at_maneuvers, 0) << w;
        EXPECT_EQ(gvm_display_field(nav.display, GVM_DISPLAY_FULL_MAP_REDRAW), 1u) << w;
        EXPECT_EQ(saved.search_city_follows_car, 0) << w;
        EXPECT_EQ(saved.name_search_hint, 1u) << w << " switched on again by the hint";
        EXPECT_EQ(saved.ask_route_mode, 0) << w;
        EXPECT_EQ(saved.ask_resume_navigation, 0u) << w;
    }
}

// The skin and map style page's own cases at 480x272 (800x480 keeps the
// style): a stored skin 3 opens with skin 2 selected and counted as
// previewed (pressing it loads nothing), OK stores 2, back switches to 2;
// the style buttons by the installed pairs; a style previewed and then the
// main-menu key puts the stored style back; the labels without scheme or
// style names; 800x480 draws no style name and offers no style button.
TEST_F(ScreenSteps, SkinAndStylePage) {
    std::string error;
    const std::string open_page = "tap 0\ntap 9\ntap 5\ntap 6\nexpect-screen 99999901 770700 0\n";
    const auto params_of = [&](const std::string& out, int w, int h) {
        gvm_settings saved{};
        const std::string p = read_all(root_ + "/" + out + "/" + std::to_string(w) + "x" + std::to_string(h) +
                                       ".kit/NaviParamsDH/NaviParams.brv");
        if (p.size() >= 128 + sizeof saved) std::memcpy(&saved, p.data() + 128, sizeof saved);
        return saved;
    };
    {
        screens::size_run r = run_text("preset setting skin 3\n" + open_page + "tap 2\nframe stored-3\n", "skin-3", 480,
                                       272);
        ASSERT_TRUE(r.ok) << r.error;
        const gvm_skin_style_view v = gvm_hmi_skin_style_view();
        EXPECT_EQ(v.selected_skin, 2);
        EXPECT_EQ(v.previewed_skin, 2);
        EXPECT_EQ(v.skin_switches, 0) << "the counted skin pressed loads nothing";
        EXPECT_EQ(gvm_hmi_button(3)->enabled, 0) << "skin 3 is not offered";
    }
    {
        screens::size_run r = run_text("preset setting skin 3\n" + open_page + "tap 8\n", "skin-3-back", 480, 272);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(gvm_hmi_skin_style_view().skin_switches, 1) << "back switches to skin 2";
        const screens::step_record* back = find_step(r, "tap 8");
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->saves.empty());
    }
    {
        screens::size_run r = run_text("preset setting skin 3\n" + open_page + "tap 9\n", "skin-3-ok", 480, 272);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(params_of("skin-3-ok", 480, 272).skin, 2);
    }
    // The program closed while a skin is previewed: the shutdown saves the
    // skin stored before the page opened (a stored 3 too), not the preview.
    for (const auto& [preset, tap, stored] :
         {std::tuple{"", "tap 2\n", 1}, std::tuple{"preset setting skin 3\n", "tap 1\n", 3}}) {
        const std::string out = "skin-closed-" + std::to_string(stored);
        screens::size_run r = run_text(std::string(preset) + open_page + tap + "frame previewed\n", out, 480, 272);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NE(gvm_hmi_skin_style_view().previewed_skin, stored) << "a skin other than the stored one previewed";
        EXPECT_EQ(params_of(out, 480, 272).skin, stored);
    }
    // The style pairs of the 480x272 folder.
    const auto style_kit = [&](int pairs) {
        const std::string dir = kit_variant(kit_, root_ + "/kit-styles-" + std::to_string(pairs), "no such file");
        const char* names[] = {"1cambridgeblue", "2babyblue", "3peagreen"};
        for (int i = 0; i < pairs; ++i) {
            const std::string base = dir + "/RES_480x272_H/brenvoranavi";
            const std::string name = std::string(names[i]) + ".dll";
            EXPECT_TRUE(stylebuild_write(stylebuild_demo(), base + "symbol_" + name, base + "render_" + name, &error))
                << error;
        }
        return dir;
    };
    // Each pressable style button previews its style; the first one past
    // the installed pairs is static, so a tap on it stops the run.
    for (int pairs : {1, 2, 3}) {
        std::string steps = open_page + "frame styles\n";
        for (int style = 0; style < pairs; ++style) steps += "tap " + std::to_string(6 - style) + "\n";
        if (pairs < 3) steps += "tap " + std::to_string(6 - pairs) + "\n";
        screens::steps_file f;
        ASSERT_TRUE(screens::read_steps(steps, "t.steps", &f, &error)) << error;
        screens::run_options o = options("styles-" + std::to_string(pairs), 480, 272);
        o.kit = style_kit(pairs);
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        EXPECT_EQ(r.ok, pairs == 3) << pairs << " pairs: " << r.error;
        if (pairs < 3) {
            EXPECT_NE(r.error.find("button " + std::to_string(6 - pairs) + " is disabled"), std::string::npos)
                << r.error;
        }
        EXPECT_EQ(gvm_hmi_skin_style_view().loaded_style, pairs - 1) << pairs;
        const screens::step_record* frame = find_step(r, "frame styles");
        ASSERT_NE(frame, nullptr);
        std::set<std::string> texts;
        for (const screens::drawn_item& d : frame->picture)
            if (d.kind == screens::drawn_item::a_text) texts.insert(d.text);
        for (const char* t : {"皮肤1", "皮肤2", "表达1", "表达2", "表达3"}) EXPECT_TRUE(texts.count(t)) << t;
        EXPECT_FALSE(texts.count("皮肤3"));
    }
    {
        // Style 2 previewed, then the main-menu key (F8 made key 10): the
        // stored style 1 is in force again before the main menu opens.
        screens::steps_file f;
        ASSERT_TRUE(screens::read_steps("config 138 119\npreset setting map_style 1\n" + open_page +
                                            "tap 4\nkey F8\nexpect-screen 770000\n",
                                        "t.steps", &f, &error))
            << error;
        screens::run_options o = options("style-key", 480, 272);
        o.kit = style_kit(3);
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(gvm_hmi_skin_style_view().loaded_style, 1);
        EXPECT_EQ(params_of("style-key", 480, 272).map_style, 1);
    }
    {
        // 800x480: no style name, no style button.
        screens::size_run r = run_text(open_page + "frame wide\ntap 6\n", "styles-800");
        EXPECT_FALSE(r.ok) << "no style button";
        const screens::step_record* frame = find_step(r, "frame wide");
        ASSERT_NE(frame, nullptr);
        int names = 0;
        for (const screens::drawn_item& d : frame->picture) {
            EXPECT_NE(d.text.rfind("表达", 0), 0u) << d.text;
            names += d.text == "皮肤1" || d.text == "皮肤2";
        }
        EXPECT_EQ(names, 2);
    }
}

// The orientation page on the 320x240 display, which can turn: portrait by
// OK brings the settings menu in the upright layout on a 240x320 frame and
// saves, landscape by OK turns it back.  (The rules are not checked here:
// the picture of a frame keeps the texts drawn before the turn.)
TEST_F(ScreenSteps, OrientationTurnsBothWays) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps_file(
        std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/options_orientation.steps", &f, &error))
        << error;
    screens::run_options o = options("orientation-320", 320, 240);
    o.check_rules = false;
    screens::size_run r;
    ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
    ASSERT_TRUE(r.ok) << r.error;
    const auto size_of = [&](const std::string& frame) {
        const screens::step_record* s = find_step(r, "frame " + frame);
        packbuild::rgba_image img;
        std::string why;
        if (!s || !packbuild::read_png(s->frame, &img, &why)) return std::pair{0, 0};
        return std::pair{img.width, img.height};
    };
    EXPECT_EQ(size_of("orientation-landscape"), (std::pair{320, 240}));
    EXPECT_EQ(size_of("menu-upright"), (std::pair{240, 320}));
    EXPECT_EQ(size_of("orientation-upright"), (std::pair{240, 320}));
    EXPECT_EQ(size_of("menu-landscape"), (std::pair{320, 240}));
    const screens::step_record* up = find_step(r, "tap 4", 1);
    const screens::step_record* back = find_step(r, "tap 4", 2);
    ASSERT_TRUE(up && back);
    EXPECT_EQ(up->saves, std::vector<uint32_t>{0x001});
    EXPECT_EQ(back->saves, std::vector<uint32_t>{0x001});
    EXPECT_TRUE(up->messages.empty());
}

}  // namespace

// The demonstration hub's walk (demo_hub.steps): the hub's pages, the five
// sections of the button guide, the 3D browse button help, the gesture
// guide and the help topics keep the rules at 800x480 and on the turned
// 320x240 display, and each step's frame shows what it changed; upright,
// 240x320's table lays the same screens out on the screen.
TEST_F(ScreenSteps, DemoHubAndWhatItOpens) {
    std::string error;
    screens::steps_file f;
    // Without the transition effects (the hub's transitions are the 3D
    // side's, tested there).
    ASSERT_TRUE(screens::read_steps("preset setting transition_effects 0\n" +
                                        read_all(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/demo_hub.steps"),
                                    "demo_hub.steps", &f, &error))
        << error;
    // The kit with the demo kit's 3D configuration: the hub's two pages.
    const std::string kit = kit_variant(kit_, root_ + "/kit-3d", "no such file");
    ASSERT_TRUE(configbuild_3d_write(configbuild_3d_kit(), kit + "/" + GVM_3D_CONFIG_FILE, &error)) << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{320, 240}}) {
        screens::size_run r;
        screens::run_options o = options("demo-hub", w, h);
        o.kit = kit;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << w << "x" << h << ": " << r.error;
        std::map<std::string, const screens::step_record*> frames;
        for (const screens::step_record& s : r.steps)
            if (s.step.rfind("frame ", 0) == 0) frames[s.step.substr(6)] = &s;
        for (const auto& [name, s] : frames)
            EXPECT_TRUE(s->broken.empty()) << w << "x" << h << " " << name << ": " << s->broken.front();
        const auto png = [&](const std::string& name) { return read_all(frames.at(name)->frame); };
        for (const auto& [a, b] : {std::pair{"hub", "hub-page-2"}, std::pair{"guide-2", "guide-2-spot"},
                                   std::pair{"guide-5-pad", "guide-5-zone"}, std::pair{"guide-5-zone", "guide-5-overview"},
                                   std::pair{"gestures-1", "gestures-2"}, std::pair{"help-3d", "help-3d-area-2"},
                                   std::pair{"topic-1", "topic-1-page-2"}, std::pair{"hub", "hub-both-switches"}})
            EXPECT_NE(png(a), png(b)) << w << "x" << h << ": " << a << " and " << b;
    }
    ASSERT_TRUE(screens::read_steps(
        "preset setting transition_effects 0\n" +
            read_all(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/demo_hub_portrait.steps"),
        "demo_hub_portrait.steps", &f, &error))
        << error;
    screens::size_run r;
    screens::run_options o = options("demo-hub-portrait", 240, 320);
    o.kit = kit;
    ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
    ASSERT_TRUE(r.ok) << r.error;
    for (const screens::step_record& s : r.steps)
        if (s.step.rfind("frame ", 0) == 0) {
            EXPECT_TRUE(s.broken.empty()) << s.step << ": " << s.broken.front();
        }
}

// The history tracks: the list over the presets, the recording stopped
// and stored, a rename, the track map while the car drives, the export of
// two tracks and their import back with a clash answered "overwrite all",
// the list as left after a restart; every frame within the rules at
// 800x480 and 480x272.
TEST_F(ScreenSteps, TrackListMapExportAndImport) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(
        screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/tracks.steps", &f, &error))
        << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        const std::string out = "tracks-" + std::to_string(w);
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options(out, w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(screen_switches(r),
                  (std::vector<std::string>{"870000", "650100", "770602", "800008", "770602", "650200", "770602",
                                            "650200", "770642", "650200", "770602", "770603", "800002", "770602",
                                            "770621", "99999910", "770602", "770000", "870000", "650100",
                                            "770602"}))
            << w << "x" << h;
        std::map<std::string, const screens::step_record*> frames;
        for (const screens::step_record& s : r.steps)
            if (s.step.rfind("frame ", 0) == 0) frames[s.step.substr(6)] = &s;
        ASSERT_EQ(frames.size(), 9u);
        for (const auto& [name, s] : frames) EXPECT_TRUE(s->broken.empty()) << name << ": " << s->broken.front();
        // The texts of the list's last drawing in the frame's picture (which
        // gathers every drawing since the screen was last filled whole): the
        // recording key's label ends each drawing.
        const auto texts = [&](const std::string& frame) {
            std::set<std::string> drawing, last;
            for (const screens::drawn_item& d : frames.at(frame)->picture) {
                if (d.kind != screens::drawn_item::a_text) continue;
                drawing.insert(d.text);
                if (d.text == "停止轨迹" || d.text == "记录轨迹") last = std::exchange(drawing, {});
            }
            return last;
        };
        const auto has = [&](const std::set<std::string>& t, const char* text) { return t.count(text) != 0; };
        EXPECT_TRUE(has(texts("track-list"), "停止轨迹"));
        EXPECT_TRUE(has(texts("track-list"), "空轨迹"));
        const std::set<std::string> stopped = texts("track-list-stopped");
        EXPECT_TRUE(has(stopped, "记录轨迹"));
        EXPECT_TRUE(has(stopped, "未命名1")) << "the recording under its default name";
        EXPECT_FALSE(has(stopped, "空轨迹")) << "an empty track is not kept";
        EXPECT_TRUE(has(texts("track-list-renamed"), "回家"));
        EXPECT_FALSE(has(texts("track-list-renamed"), "未命名1"));
        const std::set<std::string> kept = texts("track-list-after-restart");
        for (const char* name : {"上班", "下班", "周末", "回家"}) EXPECT_TRUE(has(kept, name)) << name;
        EXPECT_TRUE(has(kept, "记录轨迹")) << "recording stays off";
        EXPECT_FALSE(read_all(frames.at("track-map")->frame) == read_all(frames.at("track-map-tool-bar-hidden")->frame));
        // Saves: the recording switch (48, then 16), the new name (32 with
        // the name input's save), the show (48), the import (32).
        const auto saves_of = [&](const std::string& step, int nth) {
            const screens::step_record* s = find_step(r, step, nth);
            return s ? s->saves : std::vector<uint32_t>{};
        };
        EXPECT_EQ(saves_of("tap 8", 1), (std::vector<uint32_t>{0x030, 0x010}));
        const std::vector<uint32_t> imported = saves_of("tap 4", 3);
        EXPECT_NE(std::find(imported.begin(), imported.end(), 0x020u), imported.end());
        const screens::step_record* exported = find_step(r, "tap 0", 5);
        ASSERT_NE(exported, nullptr);
        EXPECT_EQ(exported->messages, std::vector<std::string>{"历史轨迹导出成功!"});
        bool file = false;
        for (const screens::file_written& fw : exported->files)
            file = file || (fw.name.find("HisTrack") != std::string::npos && fw.size == 68u + 2u * 8044u);
        EXPECT_TRUE(file) << "two tracks in the exchange file";
    }
}

// The track map's main menu and route options keys are drawn but out of
// reach; a direction key moves no map; escape is back.
TEST_F(ScreenSteps, TrackMapKeepsItsMenuAndRouteOptionsOutOfReach) {
    for (const char* key : {"9", "12"}) {
        screens::size_run r = run_text(std::string("tap 0\nopen 650200 770602 0\ntap ") + key + "\n", "track-map-keys");
        EXPECT_FALSE(r.ok) << key;
        EXPECT_NE(r.error.find("t.steps:3"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("disabled"), std::string::npos) << r.error;
    }
    screens::size_run r = run_text(
        "tap 0\nopen 650200 770602 0\nkey LEFT\nkey UP\nexpect-screen 650200\nkey ESCAPE\nexpect-screen 770602\n",
        "track-map-back");
    EXPECT_TRUE(r.ok) << r.error;
}


// The address book: the groups, a list, the entry map and its save into a
// group through the group choice, a new group, the list's add finished by
// the preview's save (sound, name, icon) into it, the edit and the move on
// the map, navigate, the group deleted with its entry, the book after a
// restart; every frame within the rules at 800x480 and 480x272.
TEST_F(ScreenSteps, AddressBookEntriesGroupsAndMaps) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/address_book.steps",
                                         &f, &error))
        << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        const std::string out = "address-book-" + std::to_string(w);
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options(out, w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(screen_switches(r),
                  (std::vector<std::string>{"870000", "650100", "770000", "680500", "770500", "770503", "680003",
                                            "680600", "770503", "770500", "680500", "800008", "680500", "770500",
                                            "770016", "770500", "770503", "680003", "770503", "680003", "680200",
                                            "680003", "800008", "680003", "770500", "680003", "680004", "680003",
                                            "770500", "770503", "698068", "770503", "698068", "770503", "770500", "680500",
                                            "800002", "680500", "870000", "760083", "650100", "770000", "680500",
                                            "770500"}))
            << w << "x" << h;
        std::map<std::string, const screens::step_record*> frames;
        for (const screens::step_record& s : r.steps)
            if (s.step.rfind("frame ", 0) == 0) frames[s.step.substr(6)] = &s;
        for (const auto& [name, s] : frames) EXPECT_TRUE(s->broken.empty()) << name << ": " << s->broken.front();
        const auto has = [&](const std::string& frame, const char* text) {
            for (const screens::drawn_item& d : frames.at(frame)->picture)
                if (d.kind == screens::drawn_item::a_text && d.text == text) return true;
            return false;
        };
        // Numbers in the whole book: 海天餐厅 is the third entry.
        EXPECT_TRUE(has("list", "玉兰酒店") && has("list", "海天餐厅") && has("list", "3"));
        EXPECT_FALSE(has("list", "东湖公园")) << "another group's entry";
        EXPECT_TRUE(has("group-choice", "住宿餐饮"));
        // The saved point: its name stored half-width, its sound shown.
        EXPECT_TRUE(has("point-edit", "请注意"));
        EXPECT_TRUE(has("list-new-group", "北门(东)"));
        EXPECT_TRUE(has("list-new-group", "5")) << "the fifth entry of the book";
        EXPECT_FALSE(has("list-after-restart", "北门(东)")) << "deleted with its group";
        EXPECT_TRUE(has("list-after-restart", "东湖公园"));
        const auto saves_at = [&](int line) {
            for (const screens::step_record& s : r.steps)
                if (s.line == line) return s.saves;
            return std::vector<uint32_t>{};
        };
        const auto line_of = [&](const std::string& step, int nth) {
            const screens::step_record* s = find_step(r, step, nth);
            return s ? s->line : -1;
        };
        EXPECT_EQ(saves_at(line_of("tap 4", 1)), (std::vector<uint32_t>{0x008, 0x040})) << "the group chosen";
        EXPECT_EQ(saves_at(line_of("tap 0", 3)), std::vector<uint32_t>{0x040}) << "the new group";
        EXPECT_EQ(saves_at(line_of("tap 3", 5)), (std::vector<uint32_t>{0x040, 0x008})) << "the group deleted";
        // The entry made the via point of the route planned from 770503: the
        // route planned again through it, no refusal.
        const screens::step_record* via = find_step(r, "tap 18");
        ASSERT_NE(via, nullptr);
        EXPECT_EQ(via->screen, 698068);
        EXPECT_TRUE(via->messages.empty()) << via->messages.front();
        EXPECT_FALSE(via->saves.empty());
    }
}


// The address book's map screens and the group choice's pages at 800x480 and
// 480x272 (the balloon taps moved to 480x272's screen centre): the balloon
// opens the POI detail 800009 with one POI at the cursor and the POI list
// 800000 with two; key 10 stays on 770503 and opens the main menu from
// 680004; 680600 pages ten groups by its rows per page (4 and 5), the last
// page kept by a further page down, the first page's page up disabled.
TEST_F(ScreenSteps, AddressBookMapsBalloonMainMenuKeyAndGroupPages) {
    const std::string text = read_all(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/address_book_maps.steps");
    const std::vector<std::string> offered = {"住宿餐饮", "休闲娱乐", "购物旅游", "生活服务", "汽车服务",
                                              "金融机构", "其它",     "常去",     "公司",     "亲友"};
    const struct {
        int w, h, rows;
        const char* pen;
    } sizes[] = {{800, 480, 4, "pen 410 212"}, {480, 272, 5, "pen 246 118"}};
    for (const auto& z : sizes) {
        const int w = z.w, h = z.h, rows = z.rows;
        const char* pen = z.pen;
        std::string steps = text;
        for (size_t at = steps.find("pen 410 212"); at != std::string::npos; at = steps.find("pen 410 212", at + 1))
            steps.replace(at, 11, pen);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        screens::size_run r = run_text(steps, "address-book-maps-" + size, w, h);
        ASSERT_TRUE(r.ok) << size << ": " << r.error;
        EXPECT_EQ(switches_of(r),
                  (std::vector<std::string>{"870000", "650100 from 870000", "770000 from 650100", "680500 from 770000",
                                            "770500 from 680500", "770503 from 770500", "800001 from 770503",
                                            "770503 from 800001", "800009 from 770503",
                                            "770503 from 800009", "770500 from 770503", "770503 from 770500",
                                            "800000 from 770503", "770503 from 800000", "680003 from 770503",
                                            "680004 from 680003", "770000 from 680004", "680500 from 770000",
                                            "770500 from 680500", "770503 from 770500", "680003 from 770503",
                                            "680600 from 680003"}))
            << size;
        // Navigate without a destination: the route check's message, and no
        // destination set from the entry; key 10 then leaves 770503 as it is.
        const screens::step_record* navigate = find_step(r, "tap 15");
        ASSERT_NE(navigate, nullptr);
        EXPECT_EQ(navigate->messages, std::vector<std::string>{"请先设置出发地和目的地!"}) << size;
        EXPECT_TRUE(navigate->saves.empty()) << size;
        const screens::step_record* key10 = find_step(r, "key F11");
        ASSERT_NE(key10, nullptr);
        EXPECT_EQ(key10->screen, 770503) << size;
        EXPECT_TRUE(key10->saves.empty() && key10->messages.empty()) << size;
        // The names of the page's rows are the last texts 680600 draws.
        const auto page_names = [&](const std::string& frame) {
            const screens::step_record* s = find_step(r, "frame " + frame);
            std::vector<std::string> names;
            if (!s) return names;
            EXPECT_TRUE(s->broken.empty()) << size << " " << frame << ": " << s->broken.front();
            for (const screens::drawn_item& d : s->picture)
                if (d.kind == screens::drawn_item::a_text) names.push_back(d.text);
            return names;
        };
        const int pages = (static_cast<int>(offered.size()) + rows - 1) / rows;
        const auto page = [&](int p) {
            p = std::min(p, pages - 1);
            const auto first = offered.begin() + p * rows;
            return std::vector<std::string>(first, std::min(first + rows, offered.end()));
        };
        const auto ends_with = [](const std::vector<std::string>& all, const std::vector<std::string>& tail) {
            return all.size() >= tail.size() && std::equal(tail.begin(), tail.end(), all.end() - tail.size());
        };
        EXPECT_TRUE(ends_with(page_names("choice-first-page"), page(0))) << size;
        EXPECT_TRUE(ends_with(page_names("choice-second-page"), page(1))) << size;
        EXPECT_TRUE(ends_with(page_names("choice-last-page"), page(2))) << size << ": a page down on the last page keeps it";
        EXPECT_TRUE(ends_with(page_names("choice-back-to-first"), page(0))) << size;
        for (const char* frame : {"one-poi", "two-pois"}) {
            const screens::step_record* s = find_step(r, std::string("frame ") + frame);
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(s->broken.empty()) << size << " " << frame << ": " << s->broken.front();
        }
        // On the first page the page-up key is disabled.
        const size_t cut = steps.find("frame choice-first-page");
        ASSERT_NE(cut, std::string::npos);
        const screens::size_run up =
            run_text(steps.substr(0, cut) + "tap 2\n", "address-book-maps-up-" + size, w, h);
        EXPECT_FALSE(up.ok) << size;
        EXPECT_NE(up.error.find("disabled"), std::string::npos) << size << ": " << up.error;
    }
}

// The fold key of both address-book maps on an upright 240x320 display:
// while the tool bar is hidden it stands lower, on the screen, and back at
// its place when the bar shows again; with the bar hidden the bar's keys
// and the point actions do not react.
TEST_F(ScreenSteps, AddressBookMapsFoldTheToolBar) {
    struct fold_case {
        const char* open;
        int fold, bar_key;
    } cases[] = {{"open 770503 770500 0", 13, 17}, {"open 680004 680003 0", 4, 5}};
    for (const fold_case& c : cases) {
        const std::string head = std::string("config 72 0\npreset user-point 410600000 81160000 1 玉兰酒店\ntap 0\n") +
                                 c.open + "\nframe shown\ntap " + std::to_string(c.fold) + "\nframe hidden\n";
        screens::steps_file f;
        std::string error;
        ASSERT_TRUE(screens::read_steps(head + "tap " + std::to_string(c.fold) + "\nframe shown-again\n", "t.steps", &f,
                                        &error))
            << error;
        screens::run_options o = options(std::string("fold-") + std::to_string(c.fold), 240, 320);
        o.fixture_skin = true;  // names every button's rectangle
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << c.open << ": " << r.error;
        const auto fold_at = [&](const std::string& frame) {
            const screens::step_record* s = find_step(r, "frame " + frame);
            EXPECT_NE(s, nullptr) << frame;
            if (s) {
                EXPECT_TRUE(s->broken.empty()) << c.open << " " << frame << ": " << s->broken.front();
                for (const screens::button_image& b : s->button_images)
                    if (b.button == c.fold) return b;
            }
            return screens::button_image{};
        };
        const screens::button_image shown = fold_at("shown"), hidden = fold_at("hidden"), again = fold_at("shown-again");
        EXPECT_GT(hidden.top, shown.top) << c.open;
        EXPECT_EQ(hidden.bottom - hidden.top, shown.bottom - shown.top) << c.open;
        EXPECT_LT(hidden.bottom, 320) << c.open;
        EXPECT_EQ(again.top, shown.top) << c.open;
        const screens::size_run off =
            run_text(head + "tap " + std::to_string(c.bar_key) + "\n", std::string("fold-off-") + std::to_string(c.fold), 240, 320);
        EXPECT_FALSE(off.ok) << c.open;
        EXPECT_NE(off.error.find("disabled"), std::string::npos) << c.open << ": " << off.error;
    }
}

// The export of 680500 and its three messages: an empty book, the book
// written to AddrBook/AddrBook.brv (again over the file there), and a file
// named AddrBook where the folder should be.
TEST_F(ScreenSteps, AddressBookExportReportsTheShellsResult) {
    const std::string open = "tap 0\ntap 9\ntap 3\nexpect-screen 680500 770000 0\n";
    const std::string point = "preset user-point 410600000 81160000 1 玉兰酒店\n";
    const auto message_of = [](const screens::size_run& r, int nth) {
        const screens::step_record* s = find_step(r, "tap 7", nth);
        return s && !s->messages.empty() ? s->messages.front() : std::string();
    };
    const screens::size_run empty = run_text(open + "tap 7\n", "export-empty");
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(message_of(empty, 1), "无地址信息!");
    EXPECT_TRUE(find_step(empty, "tap 7")->files.empty()) << "nothing written";

    const screens::size_run written = run_text(point + open + "tap 7\nkey RETURN\ntap 7\n", "export-written");
    ASSERT_TRUE(written.ok) << written.error;
    for (int nth : {1, 2}) {
        EXPECT_EQ(message_of(written, nth), "地址簿导出成功!") << nth;
        EXPECT_EQ(find_step(written, "tap 7", nth)->screen, 800002) << nth;
    }
    const std::vector<screens::file_written>& files = find_step(written, "tap 7")->files;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "AddrBook/AddrBook.brv");

    // A kit whose program folder holds a file named AddrBook: the folder
    // cannot be made.
    const std::string kit = root_ + "/export-blocked-kit";
    std::error_code ec;
    fs::remove_all(kit, ec);
    fs::copy(kit_, kit, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::ofstream(kit + "/AddrBook") << "not a folder\n";
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps(point + open + "tap 7\n", "t.steps", &f, &error)) << error;
    screens::run_options o = options("export-blocked");
    o.kit = kit;
    screens::size_run blocked;
    ASSERT_TRUE(screens::run_steps(f, o, &blocked, &error)) << error;
    ASSERT_TRUE(blocked.ok) << blocked.error;
    EXPECT_EQ(message_of(blocked, 1), "AddrBook目录不存在,地址簿导出失败!");
    fs::remove_all(kit, ec);
}

// The name search 770016 in the search city 30000: the hint over its first
// drawing only, one character lists nothing, two (the second by the
// hardware digit key) search and mark row 0, rows "name_district"; a row
// opens the preview with caller 770016 and the rows are kept on the way
// back; the city choice empties the query; "便利" fills the list with the
// stores.  Then in the demo city, typed in
// five strokes: "玉兰明珠加" lists the two filling stations, then the bus
// stop; a ninth character is refused, the eight and their row kept; the bus
// stop's row opens the preview and is kept on the way back.
TEST_F(ScreenSteps, NameSearchTypesSearchesAndKeepsItsRows) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(
        screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/name_search.steps", &f, &error))
        << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options("name-search-" + std::to_string(w), w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(switches_of(r),
                  (std::vector<std::string>{"870000", "650100 from 870000", "99999902 from 770016",
                                            "770016 from 99999902", "660300 from 770016", "770016 from 660300",
                                            "770121 from 770016", "770016 from 770121", "770604 from 770016",
                                            "770016 from 770604", "650100 from 770016", "870000",
                                            "650100 from 870000", "770016 from 650100", "660300 from 770016",
                                            "770016 from 660300", "770121 from 770016", "770016 from 770121",
                                            "650100 from 770016"}))
            << w << "x" << h;
        std::map<std::string, const screens::step_record*> frames;
        for (const screens::step_record& s : r.steps)
            if (s.step.rfind("frame ", 0) == 0) frames[s.step.substr(6)] = &s;
        ASSERT_EQ(frames.size(), 11u);
        for (const auto& [name, s] : frames) EXPECT_TRUE(s->broken.empty()) << name << ": " << s->broken.front();
        // The texts of the frame's last drawing, in drawing order.
        const auto texts = [&](const std::string& frame) {
            std::vector<std::string> all;
            for (const screens::drawn_item& d : frames.at(frame)->picture)
                if (d.kind == screens::drawn_item::a_text) all.push_back(d.text);
            return all;
        };
        const auto has = [&](const std::string& frame, const std::string& text) {
            const auto t = texts(frame);
            return std::find(t.begin(), t.end(), text) != t.end();
        };
        // The rows of the frame's last drawing: the texts with a district
        // after an underscore since the city label of the drawing before
        // (each drawing writes the rows, then the label).
        const auto rows = [&](const std::string& frame, const std::string& label) {
            const auto t = texts(frame);
            std::vector<size_t> labels;
            for (size_t i = 0; i < t.size(); ++i)
                if (t[i] == label) labels.push_back(i);
            std::vector<std::string> all;
            if (labels.empty()) return all;
            for (size_t i = labels.size() > 1 ? labels[labels.size() - 2] + 1 : 0; i < labels.back(); ++i)
                if (t[i].find("区") != std::string::npos && t[i].find('_') != std::string::npos) all.push_back(t[i]);
            return all;
        };
        const std::string demo_city = "岭南省鹏城市";
        EXPECT_TRUE(has("empty", "海川市")) << "the search city in its button";
        EXPECT_FALSE(has("one-character", "海川便利店56号店_东城区"));
        EXPECT_TRUE(has("typed", "56")) << "the hardware key typed its own digit";
        EXPECT_TRUE(has("typed", "海川便利店56号店_东城区"));
        EXPECT_TRUE(has("typed", "海川便利店156号店_西城区"));
        EXPECT_TRUE(has("back-from-preview", "海川便利店56号店_东城区")) << "rows kept";
        EXPECT_TRUE(has("back-from-preview", "56")) << "query kept";
        {
            // The name search's drawing after the city choice's (whose
            // provinces end with 岭南省 and 海川市): no rows, no query.
            const auto t = texts("back-from-city");
            const auto choice = std::find(t.rbegin(), t.rend(), std::string("岭南省"));
            const std::vector<std::string> after(choice.base(), t.end());
            EXPECT_FALSE(after.empty());
            EXPECT_EQ(std::count(after.begin(), after.end(), "海川便利店56号店_东城区"), 0)
                << "the city choice empties the list";
            EXPECT_EQ(std::count(after.begin(), after.end(), "56"), 0);
        }

        const std::vector<std::string> stores = rows("full-list", "海川市");
        EXPECT_EQ(stores.size(), 5u) << "a full page of the 200 stores";
        for (const std::string& row : stores) EXPECT_EQ(row.rfind("海川便利店", 0), 0u) << row;

        EXPECT_TRUE(has("five-characters", "玉兰明珠加"));
        const std::vector<std::string> five = rows("five-characters", demo_city);
        ASSERT_EQ(five.size(), 3u) << "two filling stations and the bus stop";
        for (int i = 0; i < 2; ++i) EXPECT_EQ(five[i].rfind("玉兰明珠加油站_", 0), 0u) << five[i];
        EXPECT_EQ(five[2].rfind("玉兰明珠加油站公交站_", 0), 0u) << "the station last: " << five[2];
        EXPECT_TRUE(has("ninth-refused", "玉兰明珠加油站公")) << "the ninth character refused";
        EXPECT_FALSE(has("ninth-refused", "玉兰明珠加油站公交"));
        EXPECT_EQ(rows("station-row", demo_city), std::vector<std::string>{five[2]}) << "the bus stop alone, with its district";
        EXPECT_EQ(rows("station-back-from-preview", demo_city), std::vector<std::string>{five[2]}) << "the row kept";
        EXPECT_TRUE(has("station-back-from-preview", "玉兰明珠加油站公")) << "the query kept";
    }
}

// ---- the saved trips ------------------------------------------------------

// The saved trips a run left in RPParams: each trip's name, via count,
// avoid count, route mode and its via 1, via 2, avoid and destination
// names.
struct stored_trip {
    std::string name;
    int32_t vias = 0, avoids = 0, mode = 0;
    std::string via1, via2, avoid, dest;
    uint16_t start_set = 0;
};
std::vector<stored_trip> stored_trips(const std::string& out, std::string* bytes = nullptr) {
    const std::string file = read_all(out + "/800x480.kit/NaviParamsDH/RPParams.brv");
    if (bytes) *bytes = file;
    std::vector<stored_trip> trips;
    if (file.size() < GVM_PARAM_RECORDS_OFFSET) return trips;
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    const uint32_t count = p[56] | p[57] << 8 | p[58] << 16 | static_cast<uint32_t>(p[59]) << 24;
    const auto u32 = [&](size_t at) {
        return static_cast<int32_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<uint32_t>(p[at + 3]) << 24);
    };
    const auto name = [&](size_t at) {
        char16_t units[21] = {};
        for (int i = 0; i < 20; ++i) units[i] = static_cast<char16_t>(p[at + 2 * i] | p[at + 2 * i + 1] << 8);
        char utf8[80] = {};
        gvm_sys_utf16_to_utf8(units, sizeof utf8, utf8);
        return std::string(utf8);
    };
    for (uint32_t i = 0; i < count && GVM_PARAM_RECORDS_OFFSET + (i + 1) * 1244 <= file.size(); ++i) {
        const size_t r = GVM_PARAM_RECORDS_OFFSET + i * 1244;
        stored_trip t;
        t.name = name(r);
        t.vias = u32(r + 600);
        t.avoids = u32(r + 1228);
        t.mode = u32(r + 1232);
        t.via1 = name(r + 80 + 8);
        t.via2 = name(r + 132 + 8);
        t.avoid = name(r + 708 + 8);
        t.dest = name(r + 656 + 8);
        t.start_set = static_cast<uint16_t>(p[r + 604 + 48] | p[r + 604 + 49] << 8);
        trips.push_back(t);
    }
    return trips;
}

// The texts of a frame's picture (which gathers every drawing since the
// screen was last filled whole): those of the last drawing, which begins
// with a text starting with `first` (all of them when none does).
std::set<std::string> texts_of(const screens::step_record* s, const std::string& first = "") {
    std::set<std::string> t;
    if (!s) return t;
    for (const screens::drawn_item& d : s->picture) {
        if (d.kind != screens::drawn_item::a_text) continue;
        if (!first.empty() && d.text.rfind(first, 0) == 0) t.clear();
        t.insert(d.text);
    }
    return t;
}

// A trip saved, the program started again and the trip loaded back into
// the trip planning: no via, one, two, the avoid point, each route mode.
TEST_F(ScreenSteps, TripRecordsRoundTripThroughTheFile) {
    struct row {
        const char* preset;  // the point this start adds
        int mode;
        const char* mode_text;
    };
    const row rows[] = {
        {"", 1, "系统推荐"},
        {"preset route-point via1 410620000 81170000 经一\n", 2, "高速优先"},
        {"preset route-point via2 410630000 81180000 经二\n", 8, "最短路径"},
        {"preset route-point avoid1 410700000 81250000 回避\n", 16, "最少收费"},
    };
    std::string steps = "config 44 0\npreset route-point dest 410650000 81160000 终点\n";
    for (const row& r : rows) {
        steps += std::string(r.preset) + "preset nav route_option " + std::to_string(r.mode) +
                 "\ntap 0\nopen 770400 770000 0\ntap 14\nexpect-screen 770400\nrestart\n";
    }
    steps += "tap 0\nopen 770401 770000 0\n";
    // Each trip used: the planning shows its points and mode.
    for (int i = 0; i < 4; ++i)
        steps += "tap " + std::to_string(10 + i) + "\ntap 2\nexpect-screen 770400\nframe used" +
                 std::to_string(i) + "\ntap 15\nexpect-screen 770401\n";
    const screens::size_run r = run_text(steps, "trip-round-trip");
    ASSERT_TRUE(r.ok) << r.error;
    for (int i = 0; i < 4; ++i) {
        const screens::step_record* saved = find_step(r, "tap 14", i + 1);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->saves, std::vector<uint32_t>{0x080}) << "saved at once without text entry";
    }
    const std::vector<stored_trip> trips = stored_trips(root_ + "/trip-round-trip");
    ASSERT_EQ(trips.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const stored_trip& t = trips[static_cast<size_t>(3 - i)];  // the newest first
        SCOPED_TRACE(i);
        EXPECT_EQ(t.mode, rows[i].mode);
        EXPECT_EQ(t.vias, std::min(i, 2));
        EXPECT_EQ(t.avoids, i == 3 ? 1 : 0);
        EXPECT_EQ(t.dest, "终点");
        EXPECT_EQ(t.via1, i >= 1 ? "经一" : "");
        EXPECT_EQ(t.via2, i >= 2 ? "经二" : "") << "the second via kept though not shown";
        EXPECT_EQ(t.avoid, i == 3 ? "回避" : "");
        EXPECT_EQ(t.start_set, 0) << "the car stood in for the start";
        EXPECT_EQ(t.name.substr(t.name.size() - std::string("--终点").size()), "--终点");
        const std::set<std::string> shown =
            texts_of(find_step(r, "frame used" + std::to_string(3 - i)), "当前选路方式:");
        EXPECT_TRUE(shown.count(std::string("当前选路方式:") + rows[i].mode_text)) << "the mode loaded";
        EXPECT_EQ(shown.count("经一"), i >= 1 ? 1u : 0u);
        EXPECT_EQ(shown.count("回避"), i == 3 ? 1u : 0u);
    }
}

// With 500 trips: the name input cancelled, and cancelled after a refused
// name, leaves the list in memory and in the file as it was; OK drops the
// oldest and puts the new trip first, with one save.
TEST_F(ScreenSteps, ANewTripOnAFullListIsUndoneOrDropsTheOldest) {
    const std::string head = "config 44 8\npreset trips 500\npreset route-point dest 410650000 81160000 终点\ntap 0\n";
    const screens::size_run before = run_text(head, "trips-full-before");
    ASSERT_TRUE(before.ok) << before.error;
    std::string untouched;
    ASSERT_EQ(stored_trips(root_ + "/trips-full-before", &untouched).size(), 500u);
    const screens::size_run r = run_text(head +
                                             "open 770400 770000 0\n"
                                             "tap 14\nexpect-screen 800008 770400 0\nkey ESCAPE\n"
                                             "expect-screen 770400\n"
                                             "tap 14\ntap 8\ntype Trip 7\ntap 0\nexpect-screen 800002\n"
                                             "tap 3\nexpect-screen 800008\nkey ESCAPE\nexpect-screen 770400\n"
                                             "open 770401 770400 0\nframe list\n",
                                         "trips-full-cancel");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(find_step(r, "key ESCAPE", 1)->saves.empty()) << "nothing saved for a cancelled name";
    const screens::step_record* refused = find_step(r, "tap 0", 2);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->messages, std::vector<std::string>{"该名称已经存在,请重新输入!"});
    std::string after;
    const std::vector<stored_trip> kept = stored_trips(root_ + "/trips-full-cancel", &after);
    ASSERT_EQ(kept.size(), 500u);
    EXPECT_TRUE(after == untouched) << "the file byte for byte as before";
    EXPECT_EQ(kept.front().name, "Trip 1");
    EXPECT_EQ(kept.back().name, "Trip 500");
    const std::set<std::string> shown = texts_of(find_step(r, "frame list"));
    EXPECT_TRUE(shown.count("Trip 1")) << "memory as before: the first row";

    const screens::size_run ok = run_text(head + "open 770400 770000 0\ntap 14\ntap 8\ntype 新行程\ntap 0\n"
                                                 "expect-screen 770401\n",
                                          "trips-full-ok");
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(find_step(ok, "tap 0", 2)->saves, std::vector<uint32_t>{0x080}) << "one save";
    const std::vector<stored_trip> now = stored_trips(root_ + "/trips-full-ok");
    ASSERT_EQ(now.size(), 500u);
    EXPECT_EQ(now.front().name, "新行程");
    EXPECT_EQ(now[1].name, "Trip 1");
    EXPECT_EQ(now.back().name, "Trip 499") << "the oldest dropped";
}

// Where the trip screens lead and back: 770400 to the name search, the
// saved trips, the route settings and the name input; 770401 to the
// import, the export and the name input.
TEST_F(ScreenSteps, TripScreensOpenTheirScreensAndComeBack) {
    const screens::size_run r = run_text(
        "config 44 8\npreset trip 410570000 81160000 家 410650000 81160000 公司\n"
        "preset route-point dest 410650000 81160000 终点\ntap 0\n"
        "open 770400 770000 0\n"
        "tap 4\nexpect-screen 770016 770400 1\nkey ESCAPE\nexpect-screen 770400\n"
        "tap 15\nexpect-screen 770401 770400 1\ntap 0\nexpect-screen 770400\n"
        "tap 16\nexpect-screen 770702 770400 1\nkey ESCAPE\nexpect-screen 770400\n"
        "tap 14\nexpect-screen 800008 770400 0\nkey ESCAPE\nexpect-screen 770400\n"
        "tap 15\nexpect-screen 770401\n"
        "tap 6\nexpect-screen 770403 770401 0\ntap 7\ntap 0\nexpect-screen 800002\ntap 3\nexpect-screen 770401\n"
        "tap 5\nexpect-screen 770402 770401 0\ntap 2\nexpect-screen 770401\n"
        "tap 10\ntap 4\nexpect-screen 800008 770401 0\nkey ESCAPE\nexpect-screen 770401\n"
        "tap 5\ntap 4\ntap 0\nexpect-screen 99999910 770402 0\ntap 2\nexpect-screen 770401\n",
        "trip-navigation");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(switches_of(r),
              (std::vector<std::string>{"870000", "650100 from 870000", "770400 from 770000", "770016 from 770400",
                                        "770400 from 770016", "770401 from 770400", "770400 from 770401",
                                        "770702 from 770400", "770400 from 770702", "800008 from 770400",
                                        "770400 from 800008", "770401 from 770400", "770403 from 770401",
                                        "800002 from 770403", "770401 from 800002", "770402 from 770401",
                                        "770401 from 770402", "800008 from 770401", "770401 from 800008",
                                        "770402 from 770401", "99999910 from 770402", "770401 from 770402"}));
    const screens::step_record* exported = find_step(r, "tap 0", 3);
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported->messages, std::vector<std::string>{"路径导出成功!"});
    bool file = false;
    for (const screens::file_written& fw : exported->files)
        file = file || (fw.name.find("RouteList") != std::string::npos && fw.size == 68u + 1244u);
    EXPECT_TRUE(file) << "one trip in the exchange file";
    // The exported trip read back by the import (its clash overwritten)
    // unchanged, byte for byte.
    std::string saved;
    ASSERT_EQ(stored_trips(root_ + "/trip-navigation", &saved).size(), 1u);
    const std::string exchange = read_all(root_ + "/trip-navigation/800x480.kit/Route/RouteList.brv");
    ASSERT_EQ(exchange.size(), 68u + 1244u);
    EXPECT_TRUE(saved.substr(GVM_PARAM_RECORDS_OFFSET, 1244) == exchange.substr(68, 1244));
}

// The demonstrations on the small kit's demo city with the demo kit's
// "SampleRoutes.txt" (sample_routes.steps): the screens and callers of a
// route of 881112, a route of 771630 and a landmark of 771830, the pages'
// frames within the rules at 800x480, the user's junction options and
// display preset back in the parameter file after the restarts; then each
// of the nine routes plans on the city and opens the drive.
TEST_F(ScreenSteps, SampleRoutesAndLandmarks) {
    std::string error;
    const std::string kit = kit_variant(kit_, root_ + "/kit-demos", "no such file");
    ASSERT_TRUE(configbuild_3d_write(configbuild_3d_kit(), kit + "/" + GVM_3D_CONFIG_FILE, &error)) << error;
    std::ofstream(kit + "/" + GVM_SAMPLE_ROUTES_FILE) << datakit_demo_places_text();
    screens::steps_file f;
    ASSERT_TRUE(screens::read_steps(
        "preset setting transition_effects 0\n" +
            read_all(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/sample_routes.steps"),
        "sample_routes.steps", &f, &error))
        << error;
    screens::run_options o = options("demos");
    o.kit = kit;
    screens::size_run r;
    ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
    ASSERT_TRUE(r.ok) << r.error;
    for (const screens::step_record& s : r.steps)
        if (s.step.rfind("frame ", 0) == 0 && s.step.find("drive") == std::string::npos &&
            s.step.find("rotation") == std::string::npos) {
            EXPECT_TRUE(s.broken.empty()) << s.step << ": " << s.broken.front();
        }
    const screens::step_record* rotation = find_step(r, "tap 2", 3);
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->screen, GVM_SCREEN_MAP_ROTATION);
    EXPECT_EQ(rotation->caller, 771830);
    const std::string params = read_all(o.out + "/800x480.kit/NaviParamsDH/NaviParams.brv");
    gvm_settings saved{};
    ASSERT_GE(params.size(), 128 + sizeof saved);
    std::memcpy(&saved, params.data() + 128, sizeof saved);
    EXPECT_EQ(saved.junction_photo_option, 0);
    EXPECT_EQ(saved.junction_partner_option, 1);
    EXPECT_EQ(saved.display_preset, 2u);
    EXPECT_EQ(saved.via_count, 0);
    EXPECT_NE(std::u16string(saved.start.name), u"") << "the demonstration's start stays";

    // Every route of both pages reaches the drive.
    std::string walk = "preset setting transition_effects 0\nconfig 71 1\ntap 0\nexpect-screen 650100 870000 -\n";
    for (int b = 2; b <= 6; ++b)
        walk += "open 881112 99999907 0\ntap " + std::to_string(b) + "\nexpect-screen 650500 881112 -\n" +
                "tap 10\nexpect-screen 650100\n";
    for (int b = 2; b <= 5; ++b)
        walk += "open 771630 99999907 0\ntap " + std::to_string(b) + "\nexpect-screen 650500 771630 -\n" +
                "tap 10\nexpect-screen 771630 650500 -\n";
    ASSERT_TRUE(screens::read_steps(walk, "walk.steps", &f, &error)) << error;
    o = options("demo-routes");
    o.kit = kit;
    ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
    EXPECT_TRUE(r.ok) << r.error;
}

// The list-item preview's own map at 800x480 and 480x272 (the balloon taps
// moved to 480x272's screen centre): the balloon opens the POI detail
// 800009 with one POI at the cursor and the POI list 800000 with two, and
// escape comes back to the preview; a direction key that leaves the focus on
// a zoom-bar step opens the bar again.  Without those keys the bar hides
// 3 s after its last touch and the step tap at the end stops the run.
TEST_F(ScreenSteps, PreviewBalloonAndZoomStepsByKey) {
    const std::string text = read_all(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/preview_map.steps");
    const auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        return s;
    };
    for (const auto& [w, h, pen] : {std::tuple{800, 480, "pen 410 212"}, std::tuple{480, 272, "pen 246 118"}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        screens::size_run r = run_text(replaced(text, "pen 410 212", pen), "preview-map-" + size, w, h);
        ASSERT_TRUE(r.ok) << size << ": " << r.error;
        EXPECT_EQ(switches_of(r),
                  (std::vector<std::string>{"870000", "650100 from 870000", "660300 from 770604", "800009 from 660300",
                                            "660300 from 800009", "870000", "650100 from 870000", "660300 from 770604",
                                            "800000 from 660300", "660300 from 800000"}))
            << size;
    }
    std::string idle = text;
    for (const char* k : {"key UP", "key DOWN"}) idle = replaced(idle, k, "frame idle");
    screens::size_run r = run_text(idle, "preview-map-idle");
    EXPECT_FALSE(r.ok) << "the zoom bar stayed without the keys";
    EXPECT_NE(r.error.find("button 16 is disabled"), std::string::npos) << r.error;
}

// The destination lists from the search menu (its screens opened with its
// id): the history's deletion (mask 1) and export (the file byte for byte
// as reviewed), the destination list narrowed by typing and by a group and
// back from the preview with the text kept, the frequent places set in
// the editor (the address parameters written) and navigated to, the book
// exported and imported back with each answer to a duplicate; every frame
// within the rules at 800x480 and 480x272.
TEST_F(ScreenSteps, DestinationListsHistoryFrequentPlacesAndImport) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/dest_lists.steps", &f,
                                         &error))
        << error;
    const std::string reference =
        read_all(std::string(GVM_SOURCE_DIR) + "/tests/screens/references/dest_lists/NaviHisDest.txt");
    ASSERT_FALSE(reference.empty());
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::string out = "dest-lists-" + std::to_string(w);
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options(out, w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(switches_of(r),
                  (std::vector<std::string>{
                      "870000", "650100 from 870000", "770105 from 770604", "800001 from 770105",
                      "770105 from 800001", "800002 from 770105", "770105 from 800002", "660300 from 770105",
                      "770105 from 660300", "770604 from 770105", "770104 from 770604", "680600 from 770104",
                      "770104 from 680600", "680600 from 770104", "770104 from 680600", "660300 from 770104",
                      "770104 from 660300", "660300 from 770104", "698068 from 660300", "836766 from 650100",
                      "99999904 from 836766", "800002 from 99999904", "99999904 from 800002",
                      "99999903 from 99999904", "770016 from 99999903", "660300 from 770016",
                      "99999903 from 660300", "800008 from 99999903", "99999903 from 800008",
                      "99999904 from 99999903", "698068 from 99999904", "99999904 from 770604",
                      "698068 from 99999904", "680500 from 770000", "800002 from 680500", "680500 from 800002",
                      "680700 from 680500", "99999910 from 680700", "680700 from 99999910",
                      "99999910 from 680700", "680500 from 680700"}));
        std::map<std::string, const screens::step_record*> frames;
        for (const screens::step_record& s : r.steps)
            if (s.step.rfind("frame ", 0) == 0) frames[s.step.substr(6)] = &s;
        for (const auto& [name, s] : frames) EXPECT_TRUE(s->broken.empty()) << name << ": " << s->broken.front();
        const auto has = [&](const std::string& frame, const char* text) {
            for (const screens::drawn_item& d : frames.at(frame)->picture)
                if (d.kind == screens::drawn_item::a_text && d.text == text) return true;
            return false;
        };
        // The texts of a frame's last drawing (its picture gathers every
        // drawing since the screen was last filled whole): from the last
        // text that starts a drawing, or up to the last one that ends it.
        const auto from_last = [&](const std::string& frame, const std::set<std::string>& starts) {
            std::set<std::string> last;
            for (const screens::drawn_item& d : frames.at(frame)->picture) {
                if (d.kind != screens::drawn_item::a_text) continue;
                if (starts.count(d.text)) last.clear();
                last.insert(d.text);
            }
            return last;
        };
        const auto up_to_last = [&](const std::string& frame, const std::set<std::string>& ends) {
            std::set<std::string> drawing, last;
            for (const screens::drawn_item& d : frames.at(frame)->picture) {
                if (d.kind != screens::drawn_item::a_text) continue;
                drawing.insert(d.text);
                if (ends.count(d.text)) last = std::exchange(drawing, {});
            }
            return last;
        };
        // The history: the entry without a name shows "...附近"; the deleted
        // entry is gone; the deletion saved the settings.  Each drawing
        // starts with the first row, 公司.
        EXPECT_TRUE(from_last("history", {"公司"}).count("...附近"));
        EXPECT_TRUE(from_last("history", {"公司"}).count("东湖公园"));
        EXPECT_FALSE(from_last("history-deleted", {"公司"}).count("东湖公园"));
        EXPECT_TRUE(from_last("history-deleted", {"公司"}).count("北岸码头"));
        const screens::step_record* deleted = find_step(r, "tap 3", 1);
        ASSERT_NE(deleted, nullptr);
        EXPECT_EQ(deleted->saves, std::vector<uint32_t>{1});
        const screens::step_record* exported = find_step(r, "tap 20");
        ASSERT_NE(exported, nullptr);
        EXPECT_EQ(exported->messages, std::vector<std::string>{"历史记录导出成功"});
        bool file = false;
        for (const screens::file_written& fw : exported->files) file = file || fw.name == "NaviHisDest.txt";
        EXPECT_TRUE(file);
        EXPECT_EQ(read_all(root_ + "/" + out + "/" + std::to_string(w) + "x" + std::to_string(h) +
                           ".kit/NaviHisDest.txt"),
                  reference);
        // The destination list: the numbers in the whole book, the group's
        // narrowing, the text kept on the way back from the preview.
        // Each drawing of the list ends with the group key's label.
        const std::set<std::string> groups = {"全部", "住宿餐饮"};
        const std::set<std::string> typed = up_to_last("dest-list-typed", groups);
        EXPECT_TRUE(typed.count("玉兰花园") && typed.count("4")) << "numbered in the whole book";
        EXPECT_FALSE(typed.count("东湖公园"));
        const std::set<std::string> group = up_to_last("dest-list-group", groups);
        EXPECT_FALSE(group.count("玉兰花园")) << "another group's entry";
        EXPECT_TRUE(group.count("玉兰酒店") && group.count("住宿餐饮"));
        const std::set<std::string> back = up_to_last("dest-list-back", groups);
        EXPECT_TRUE(back.count("玉兰花园") && !back.count("东湖公园")) << "the text kept";
        // The frequent places: the editor's copy shows the found place and
        // the new label; OK writes the address parameters.
        EXPECT_TRUE(has("fav-editor-set", "健身房"));
        EXPECT_TRUE(has("fav-places-set", "健身房"));
        const screens::step_record* ok = find_step(r, "tap 8", 3);
        ASSERT_NE(ok, nullptr);
        bool params = false;
        for (const screens::file_written& fw : ok->files) params = params || fw.name.find("AddrParams") != std::string::npos;
        EXPECT_TRUE(params) << "the frequent places saved";
        // The import: the book as before, every entry asked about or
        // overwritten; the entries saved.
        const screens::step_record* all = nullptr;  // the last tap 4: overwrite all
        for (const screens::step_record& st : r.steps)
            if (st.step == "tap 4") all = &st;
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(all->screen, 680500);
        EXPECT_NE(std::find(all->saves.begin(), all->saves.end(), 0x008u), all->saves.end());
    }
}

// The history's export: without the configuration's switch there is no
// export key; a program folder where the export cannot be written reports
// the failure and keeps the file written before.
TEST_F(ScreenSteps, HistoryExportSwitchAndFailure) {
    const std::string history = "preset history G 410600000 81160000 公司\ntap 0\nopen 770105 770604 0\n";
    const screens::size_run off = run_text("config 88 0\n" + history + "tap 20\n", "history-export-off");
    EXPECT_FALSE(off.ok);
    EXPECT_NE(off.error.find("t.steps:5: button 20 is absent"), std::string::npos) << off.error;

    const std::string kit = root_ + "/history-export-blocked-kit";
    std::error_code ec;
    fs::remove_all(kit, ec);
    fs::copy(kit_, kit, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::ofstream(kit + "/NaviHisDest.txt", std::ios::binary) << "earlier\r\n";
    fs::create_directories(kit + "/NaviHisDest.txt.tmp");
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps("config 88 1\n" + history + "tap 20\n", "t.steps", &f, &error)) << error;
    screens::run_options o = options("history-export-blocked");
    o.kit = kit;
    screens::size_run blocked;
    ASSERT_TRUE(screens::run_steps(f, o, &blocked, &error)) << error;
    ASSERT_TRUE(blocked.ok) << blocked.error;
    const screens::step_record* s = find_step(blocked, "tap 20");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->messages, std::vector<std::string>{"历史记录导出失败"});
    EXPECT_EQ(read_all(blocked.kit_copy + "/NaviHisDest.txt"), "earlier\r\n");
    fs::remove_all(kit, ec);
}

// The search menu walk in the demo city: every screen opened with its caller
// and parameter and left the way it came; the city choice at the search
// city's level; the roads of 人民, a road's crossings (all, filtered, all
// again), a general name typed in lower case, a brand's POIs with those of
// its grouped kind; the frames keep the rules at both sizes.
TEST_F(ScreenSteps, SearchMenuOpensEachSearchAndComesBack) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(
        screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/search_menu.steps", &f, &error))
        << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options("search-menu-" + std::to_string(w), w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(switches_of(r),
                  (std::vector<std::string>{
                      "870000", "650100 from 870000", "770016 from 650100", "770121 from 770016", "770016 from 770121",
                      "770604 from 770016", "770018 from 770604", "660300 from 770018", "770018 from 660300",
                      "770604 from 770018", "770017 from 770604", "660300 from 770017", "770017 from 660300",
                      "770604 from 770017", "770300 from 770604", "660300 from 770300", "698068 from 660300",
                      "650100 from 698068", "770016 from 650100", "770604 from 770016", "770105 from 770604",
                      "770604 from 770105", "660300 from 770604", "770604 from 660300", "800006 from 770604",
                      "770604 from 800006", "99999904 from 770604", "770604 from 99999904", "770104 from 770604",
                      "770604 from 770104", "770407 from 770604", "770300 from 770407", "770407 from 770300",
                      "770604 from 770407", "660003 from 770604", "770604 from 660003", "770016 from 770604",
                      "650100 from 770016"}))
            << w << "x" << h;
        // Each entry of the menu hands on the menu's parameter; pick on the map 6.
        for (const screens::step_record& s : r.steps) {
            if (s.caller == 770604 && s.screen != 770604 && s.screen != 770016) {
                EXPECT_EQ(s.param, s.screen == 660300 ? 6 : 0) << s.step;
            }
        }
        std::map<std::string, const screens::step_record*> frames;
        for (const screens::step_record& s : r.steps)
            if (s.step.rfind("frame ", 0) == 0) frames[s.step.substr(6)] = &s;
        ASSERT_EQ(frames.size(), 21u);
        for (const auto& [name, s] : frames) EXPECT_TRUE(s->broken.empty()) << name << ": " << s->broken.front();
        const auto texts = [&](const std::string& frame) {
            std::vector<std::string> all;
            for (const screens::drawn_item& d : frames.at(frame)->picture)
                if (d.kind == screens::drawn_item::a_text) all.push_back(d.text);
            return all;
        };
        const auto has = [&](const std::string& frame, const std::string& text) {
            const auto t = texts(frame);
            return std::find(t.begin(), t.end(), text) != t.end();
        };
        // The rows of the frame's last drawing: the rows drawn between the
        // last two city labels (each drawing writes its rows, then the label).
        const std::string label = "岭南省鹏城市";
        const auto rows = [&](const std::string& frame) {
            const auto t = texts(frame);
            std::vector<size_t> at;
            for (size_t i = 0; i < t.size(); ++i)
                if (t[i] == label) at.push_back(i);
            std::vector<std::string> all;
            if (at.empty()) return all;
            for (size_t i = at.size() > 1 ? at[at.size() - 2] + 1 : 0; i < at.back(); ++i)
                if (t[i].find('(') != std::string::npos || t[i].find('_') != std::string::npos) all.push_back(t[i]);
            return all;
        };
        EXPECT_TRUE(has("city-choice", "中心区") && has("city-choice", "西山区")) << "the districts of 鹏城市";
        EXPECT_TRUE(has("city-choice-up", "鹏城市"));
        EXPECT_TRUE(has("name-search-city", label)) << "the city taken";
        const std::vector<std::string> roads = rows("roads");
        ASSERT_FALSE(roads.empty());
        EXPECT_EQ(roads[0], "人民街(中心区)");
        const std::vector<std::string> crossings = rows("crossings");
        ASSERT_FALSE(crossings.empty());
        EXPECT_EQ(crossings[0], "人民街(中心区)_中山街");
        EXPECT_EQ(rows("crossings-filtered"), std::vector<std::string>{"人民街(中心区)_经1街"});
        EXPECT_EQ(rows("crossings-all-again"), crossings) << "one character left shows every crossing";
        EXPECT_EQ(rows("roads-again"), roads) << "back at the roads";
        EXPECT_TRUE(has("general-search", "KFC海川店_东城区")) << "searched in upper case";
        EXPECT_TRUE(has("brand-category", "[久远汽车]")) << "the brands in brackets before the POIs";
        EXPECT_TRUE(has("brand-pois", "久远汽车鹏城店_新港区")) << "the brand's own POI";
        EXPECT_TRUE(has("brand-pois", "久远汽车维修站_新港区")) << "the grouped kind's POI";
        EXPECT_TRUE(has("menu-page-1", "1/2"));
        EXPECT_TRUE(has("menu-page-2", "2/2"));
        for (const char* venue : {"展览场馆", "交通设施", "休闲观光", "其它场所"}) EXPECT_TRUE(has("venue-page", venue));
        EXPECT_TRUE(has("venue-pois", "海川火车站_西城区")) << "the venue kind's POIs in 海川市";
        // The picture gathers every drawing since the screen was last filled
        // whole: the list's last drawing writes its rows and would end
        // with the label.
        const auto venue = texts("venue-pois");
        const auto last_row = std::find(venue.rbegin(), venue.rend(), std::string("海川火车站_西城区"));
        ASSERT_NE(last_row, venue.rend());
        EXPECT_EQ(std::find(venue.rbegin(), last_row, label), last_row) << "no city label from the venue page";
    }
}

// The venues entry follows the kit's data: the venue page where district
// 30000 has POIs of kind 2501, else the venue list; its face differs.
TEST_F(ScreenSteps, SearchMenuVenuesFollowTheVenueData) {
    // A copy of the kit whose map set leaves the venue POIs out.
    const std::string bare = root_ + "/kit-without-venues";
    std::error_code ec;
    fs::remove_all(bare, ec);
    fs::copy(kit_, bare, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    mapbuild_report report;
    std::string error;
    mapbuild_city_set_options no_venues;
    no_venues.venues = false;
    ASSERT_EQ(mapbuild_write_city_set(bare, &report, &error, nullptr, nullptr, no_venues), 0) << error;
    const std::string steps =
        "preset setting name_search_hint 0\ntap 0\nexpect-screen 650100\ntap 10\ntap 3\nexpect-screen 770604 770016 0\n"
        "tap 3\nframe page-2\ntap 12\n";
    std::vector<std::string> faces;
    for (const auto& [kit, next] : {std::pair{kit_, 770407}, std::pair{bare, 881107}}) {
        screens::steps_file f;
        ASSERT_TRUE(screens::read_steps(steps, "venues.steps", &f, &error)) << error;
        screens::run_options o = options(next == 770407 ? "venues" : "no-venues");
        o.kit = kit;
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, o, &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.steps.back().screen, next);
        EXPECT_EQ(r.steps.back().caller, 770604);
        const screens::step_record* page = find_step(r, "frame page-2");
        ASSERT_NE(page, nullptr);
        faces.push_back(read_all(page->frame));
    }
    EXPECT_NE(faces[0], faces[1]) << "the venues entry's face";
}
// The nearby screens (nearby.steps) at the demo city's nearby places, at
// 800x480 and 480x272: the keys' shortcut lists of kinds 1920 and 1921
// (refused in the perspective view); the nearby search with a stored range
// outside 0..5 ("未知范围"); the range screen's cancel keeps it, OK saves 2 km
// with mask 1, both back to the nearby search; the airports' four distance
// texts; the kind list filtered, a kind's POIs and back to the kinds with
// the filter; the page kept; the filling stations filtered, a result on the
// preview and back with the row marked; a route planned to one.
TEST_F(ScreenSteps, NearbySearchRangeListsAndTheWayToARoute) {
    screens::steps_file f;
    std::string error;
    ASSERT_TRUE(screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/nearby.steps", &f, &error))
        << error;
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        screens::size_run r;
        ASSERT_TRUE(screens::run_steps(f, options("nearby-" + std::to_string(w), w, h), &r, &error)) << error;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(switches_of(r),
                  (std::vector<std::string>{"870000",
                                            "650100 from 870000",
                                            "776655 from 650100",
                                            "650100 from 776655",
                                            "776655 from 650100",
                                            "650100 from 776655",
                                            "770642 from 650100",
                                            "770707 from 770642",
                                            "770642 from 770707",
                                            "770707 from 770642",
                                            "770642 from 770707",
                                            "776655 from 770642",
                                            "770642 from 776655",
                                            "776655 from 770642",
                                            "770642 from 776655",
                                            "776655 from 770642",
                                            "770642 from 776655",
                                            "776655 from 770642",
                                            "660400 from 776655",
                                            "776655 from 660400",
                                            "660400 from 776655",
                                            "698068 from 660400"}))
            << w << "x" << h;
        std::map<std::string, const screens::step_record*> frames;
        for (const screens::step_record& s : r.steps) {
            if (s.step.rfind("frame ", 0) == 0) frames[s.step.substr(6)] = &s;
            const bool ok_or_cancel = s.screen == 770642 && (s.step == "tap 12" || s.step == "tap 13");
            if (ok_or_cancel) {
                EXPECT_EQ(s.saves, (s.step == "tap 12" ? std::vector<uint32_t>{1} : std::vector<uint32_t>{})) << s.step;
            }
        }
        ASSERT_EQ(frames.size(), 18u);
        for (const auto& [name, s] : frames) EXPECT_TRUE(s->broken.empty()) << name << ": " << s->broken.front();
        const auto texts = [&](const std::string& frame) {
            std::vector<std::string> all;
            for (const screens::drawn_item& d : frames.at(frame)->picture)
                if (d.kind == screens::drawn_item::a_text) all.push_back(d.text);
            return all;
        };
        const auto last = [&](const std::string& frame, const std::string& text) {
            const auto t = texts(frame);
            return std::find(t.rbegin(), t.rend(), text) != t.rend();
        };
        EXPECT_TRUE(last("search-unknown-range", "未知范围"));
        EXPECT_EQ(texts("search-page1").back(), "1/2");
        EXPECT_TRUE(last("search-page1", "搜索范围:2km"));
        EXPECT_EQ(texts("search-page2").back(), "2/2");
        EXPECT_EQ(texts("search-page2-again").back(), "2/2") << "the page kept";
        for (const char* row : {"西山机场(约999m)_北岸区", "北岭机场(约1.0km)_北岸区", "松林机场(约1.0km)_北岸区",
                                "竹溪机场(约1.9km)_北岸区"})
            EXPECT_TRUE(last("airports", row)) << row;
        EXPECT_FALSE(last("airports", "梅岗机场(约12.3km)_北岸区")) << "beyond the range";
        EXPECT_TRUE(last("kinds-filtered", "加油站"));
        EXPECT_TRUE(last("kinds-filtered", "加气站"));
        EXPECT_TRUE(last("kinds-back", "加")) << "the kind filter back in the field";
        EXPECT_TRUE(last("fuel-filtered", "加油"));
        EXPECT_TRUE(last("fuel-back", "加油")) << "the filter kept";
    }
}

// The map extras' walk (choice_gestures.steps) at 800x480 and 480x272: a
// home gesture plans the route home, a volume gesture after that route
// comes back to the main map (a stroke drawn after a planned route once
// never ended and the run was closed), the road-choice prompt counts down
// to the re-plan, the rotation ends at a tap, and the plug-in points stand
// around the car; every frame within the rules.
TEST_F(ScreenSteps, MapExtrasGesturesRoadChoiceRotationAndPluginPoints) {
    const std::string text = read_all(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/choice_gestures.steps");
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 272}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        screens::size_run r = run_text(text, "choice-gestures-" + size, w, h);
        ASSERT_TRUE(r.ok) << size << ": " << r.error;
        EXPECT_EQ(switches_of(r), (std::vector<std::string>{"870000", "650100 from 870000", "760082 from 650100",
                                                            "650100 from 760082", "300680 from 650100",
                                                            "650100 from 300680", "870000", "650100 from 870000"}))
            << size;
        const screens::step_record* volume = find_step(r, "drag 360 150 120 150 400");
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->screen, GVM_SCREEN_MAIN_MAP) << size;
        EXPECT_EQ(volume->caller, GVM_SCREEN_GESTURE) << size << ": the gesture screen ended the stroke";
        const screens::step_record* home = find_step(r, "frame home-route");
        ASSERT_NE(home, nullptr);
        std::set<std::string> home_texts;
        for (const screens::drawn_item& d : home->picture)
            if (d.kind == screens::drawn_item::a_text) home_texts.insert(d.text);
        EXPECT_TRUE(home_texts.count("家")) << size << ": the route home's destination";
        const screens::step_record* points = find_step(r, "frame plugin-points");
        ASSERT_NE(points, nullptr);
        std::set<std::string> point_texts;
        for (const screens::drawn_item& d : points->picture)
            if (d.kind == screens::drawn_item::a_text) point_texts.insert(d.text);
        EXPECT_TRUE(point_texts.count("插件点1")) << size;
        for (const screens::step_record& s : r.steps)
            if (s.step.rfind("frame ", 0) == 0) {
                EXPECT_TRUE(s.broken.empty()) << size << " " << s.step << ": " << s.broken.front();
            }
    }
}
