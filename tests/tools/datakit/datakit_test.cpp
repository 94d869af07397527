// The demo data kit holds the demo city's map data set where the navigator
// opens its map, and the navigator starts from the kit.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "device/voice/voice_output.h"
#include "device/voice/wav_image.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/parcel_coverage.h"
#include "stubs/ttskit/kit_text.h"
#include "tests/tools/command_run.h"
#include "tests/tools/datakit/kit_copy.h"
#include "tools/datakit/lib/datakit.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/reports/place_report.h"
#include "tools/mapbuild/lib/reports/poi_report.h"
#include "tools/mapbuild/lib/reports/search_report.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/stylebuild/lib/demo_styles.h"
#include "tools/stylebuild/lib/stylebuild.h"

namespace {

namespace fs = std::filesystem;

// Checks a complete demo kit from the outside: its files are compared with what the builders
// produce, read through the engine's own readers, or used by running the navigator and the command
// line tools on them. One kit is built for the suite and shared through kit_, so a test that
// changes it, as the SIGTERM test does with the parameter folder, changes it for those that
// follow. Scratch output goes to folders from fresh, which the tests remove themselves. Tools run
// through a shell, and their exit code and text are what is judged.
fs::path fresh(const std::string& leaf) {
    const char* out = std::getenv("GVM_TEST_OUT");
    // The process id keeps test processes that run side by side apart. Within one process the same
    // leaf gives the same path again, emptied, which the loop over the start folders relies on.
    const fs::path p = fs::path(out && *out ? out : fs::temp_directory_path().string()) /
                       ("datakit_" + leaf + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// A file that can't be opened gives an empty vector, not an error. Two missing files would compare
// equal, so check that a file exists before comparing it.
std::vector<char> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Building the kit once per suite spares each test the work; the price is that the tests see each
// other's changes to it.
class DataKit : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        kit_ = new fs::path(fresh("kit"));
        std::string error;
        // The outcome is kept in built_ because an EXPECT here doesn't stop the tests; SetUp
        // asserts it, so each test fails at once instead of working on half a kit.
        built_ = kit_copy::make(*kit_, &error);
        EXPECT_TRUE(built_) << error;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*kit_);
        delete kit_;
        kit_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(built_); }

    static fs::path* kit_;
    static bool built_;
};
fs::path* DataKit::kit_ = nullptr;
bool DataKit::built_ = false;

}  // namespace

TEST_F(DataKit, HoldsTheStyleFilesOfTheDemoStyles) {
    const stylebuild_styles demo = stylebuild_demo();
    // The builders return uint8_t and bytes_of returns char; both sides need one vector type to be
    // compared.
    const auto as_chars = [](const std::vector<uint8_t>& b) { return std::vector<char>(b.begin(), b.end()); };
    EXPECT_EQ(bytes_of(*kit_ / "symbol.dll"), as_chars(stylebuild_symbol_bytes(demo)));
    EXPECT_EQ(bytes_of(*kit_ / "render.dll"), as_chars(stylebuild_render_bytes(demo)));
}

TEST_F(DataKit, HoldsTheDemoCitysMapDataSetInItsRoot) {
    const fs::path city = fresh("city");
    mapbuild_report report;
    std::string error;
    ASSERT_EQ(mapbuild_write_city_set(city.string(), &report, &error), 0) << error;
    // With an empty report the loop below would check nothing and still pass.
    ASSERT_FALSE(report.files.empty());
    for (const auto& [name, written] : report.files) {
        ASSERT_TRUE(fs::exists(*kit_ / name)) << name;
        EXPECT_EQ(bytes_of(*kit_ / name), bytes_of(city / name)) << name << " is the city's";
    }
    fs::remove_all(city);

    // Opened as the navigator opens it: the city's default position and
    // road network around it.
    std::vector<uint64_t> buffer((gvm_mdb_fixed_size() + (2u << 20)) / 8);
    // The context holds a bare pointer to this text, so the string needs a name that lives through
    // the open call.
    const std::string folder = kit_->string();
    // The buffer is made of uint64_t for 8-byte alignment, and its size is passed in bytes, hence
    // the factor 8. It has 2 MiB on top of the fixed part.
    const gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
    ASSERT_EQ(gvm_mdb_open(&ctx), 0);
    int32_t x = 0, y = 0;
    gvm_mdb_default_position(&x, &y);
    EXPECT_EQ(x, MAPBUILD_CITY_X);
    EXPECT_EQ(y, MAPBUILD_CITY_Y);
    int32_t total = 0, parcels = 0;
    // The rectangle reaches 200000 map units to each side of the centre. At 3600000 units a degree
    // that is about 0.056 degrees.
    EXPECT_EQ(gvm_mdb_network_size_in_rect(1, x - 200000, y - 200000, x + 200000, y + 200000, &total, &parcels), 0);
    EXPECT_GT(total, 0);
    EXPECT_GT(parcels, 0);
    // The map works inside the local vector, so it has to let go of it before the vector is
    // destroyed at the end of the test.
    gvm_mdb_release_buffer();
}

namespace {

// navi headless on the kit, started in `cwd` with `--data data_arg`.
command_result run_navi_in(const fs::path& cwd, const std::string& data_arg, const fs::path& frames,
                           const fs::path& run) {
    // The cd takes effect before navi starts, so frames and run must be absolute paths; data_arg
    // is the one meant to be resolved against cwd. The variable is set for this one command and
    // doesn't stay in the test's environment.
    return run_command("cd '" + cwd.string() + "' && GVM_RUNTIME_DIR=" + run.string() + " " + std::string(GVM_BIN_DIR) +
                       "/navi --backend headless --size 800x480 --data '" + data_arg + "' --frames " + frames.string());
}

}  // namespace

// The data folder may be named relative to where navi is started.
TEST_F(DataKit, TheNavigatorStartsFromARelativeDataFolder) {
    const fs::path run = fresh("relative_run");
    // Replace sets the mode to exactly 0700, whatever the umask left.
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path beside = fresh("relative_cwd");
    const std::string leaf = kit_->filename().string();
    struct start {
        fs::path cwd;
        std::string data;
    };
    // With the kit at /tmp/datakit_kit_7 these are its bare name, the name with ./ and a closing
    // slash, ../datakit_kit_7 from a sibling folder, and the kit itself as the current folder. The
    // third works because fresh puts both folders under the same parent.
    const start starts[] = {
        {kit_->parent_path(), leaf},
        {kit_->parent_path(), "./" + leaf + "/"},
        {beside, "../" + leaf},
        {*kit_, "."},
    };
    for (const start& s : starts) {
        const fs::path frames = fresh("relative_frames");
        const command_result r = run_navi_in(s.cwd, s.data, frames, run);
        EXPECT_EQ(r.code, 0) << s.data << "\n" << r.output;
        EXPECT_EQ(r.output.find("Invalid Program"), std::string::npos) << s.data << "\n" << r.output;
        EXPECT_TRUE(fs::exists(frames / "frame.png")) << s.data << "\n" << r.output;
        fs::remove_all(frames);
    }
    // A data folder that is a file, or that is missing, is named as such.
    const command_result file = run_navi_in(*kit_, "NAVIMAP.BRV", beside, run);
    EXPECT_EQ(file.code, 2);
    EXPECT_NE(file.output.find("data folder NAVIMAP.BRV is not a folder"), std::string::npos) << file.output;
    // The folder beside is not the kit's parent and holds no entry called kit, so the relative
    // name leads nowhere.
    const command_result missing = run_navi_in(beside, "kit", beside, run);
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.output.find("data folder kit does not exist"), std::string::npos) << missing.output;
    fs::remove_all(beside);
    fs::remove_all(run);
}

// A headless run ended by SIGTERM closes as its window would: the shutdown
// saves the settings and the code is 0.
TEST_F(DataKit, TerminatingAHeadlessRunKeepsItsSettings) {
    const fs::path work = fresh("terminate");
    fs::create_directories(work / "run");
    fs::permissions(work / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path params = *kit_ / "NaviParamsDH";
    // Other tests start the navigator on the same kit and may have left settings there. Without
    // this the checks below could be met by an older run's files.
    fs::remove_all(params);
    // The script's one command is a quit set far ahead, so that the run is still going when the
    // signal is sent.
    std::ofstream(work / "long.txt") << "1000000000 quit\n";
    const std::string navi = std::string(GVM_BIN_DIR) + "/navi";
    std::vector<std::string> args = {navi,          "--backend",    "headless",
                                     "--data",      kit_->string(), "--frames",
                                     work.string(), "--script",     (work / "long.txt").string()};
    // The pointers lead into the strings of args, so args must not be changed from here until the
    // spawn. The list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child gets a copy of environ at the spawn, so the variable is set just before it and
    // removed just after; later tests then don't inherit it.
    ASSERT_EQ(setenv("GVM_RUNTIME_DIR", (work / "run").c_str(), 1), 0);
    pid_t pid = 0;
    // Spawned directly and not through a shell, so pid is the navigator itself: the signal reaches
    // it, and waitpid reports its own end.
    ASSERT_EQ(posix_spawn(&pid, navi.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    unsetenv("GVM_RUNTIME_DIR");
    // The write test of the parameter folder comes after the window is up.
    for (int i = 0; i < 600 && !fs::exists(params / "Temp.brv"); ++i) usleep(50000);
    // The wait above polls 600 times at 50 ms, about 30 seconds at most, and ends early once the
    // file is there.
    ASSERT_TRUE(fs::exists(params / "Temp.brv")) << "the start never reached the parameter folder";
    // Seeing no settings file before the signal is what makes the last check prove that the
    // shutdown wrote it.
    EXPECT_FALSE(fs::exists(params / "NaviParams.brv")) << "saved only at the close";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A process that dies of SIGTERM's default action hasn't exited in this sense, so this tells a
    // handled signal from an unhandled one.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(params / "NaviParams.brv")) << "the settings were saved";
    fs::remove_all(work);
}

TEST_F(DataKit, TheNavigatorStartsFromTheKit) {
    const fs::path frames = fresh("frames");
    const fs::path run = fresh("run");
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    const std::string cmd = "GVM_RUNTIME_DIR=" + run.string() + " " + std::string(GVM_BIN_DIR) +
                            "/navi --backend headless --size 800x480 --data " + kit_->string() + " --frames " +
                            frames.string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    // fread doesn't end its data with a zero, so each block is appended with the length it
    // returned.
    std::array<char, 512> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
    // pclose returns a wait status, not the exit code; it has to be taken apart with WIFEXITED and
    // WEXITSTATUS.
    const int st = pclose(p);
    ASSERT_TRUE(WIFEXITED(st)) << output;
    EXPECT_EQ(WEXITSTATUS(st), 0) << output;
    EXPECT_EQ(output.find("Invalid Program"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(frames / "frame.png")) << output;
    fs::remove_all(frames);
    fs::remove_all(run);
}

// Every resolution folder holds a pack, and a skin of it loads through the
// navigator's own loader.
TEST_F(DataKit, HoldsAResourcePackPerResolution) {
    for (const packbuild::resolution_folder& f : packbuild::resolution_folders())
        EXPECT_TRUE(fs::exists(*kit_ / f.name / "BrenvoraNaviMain.dll")) << f.name;
    const fs::path out = fresh("skin1");
    // Both streams are merged, so a failure's message shows up in the assertion text.
    const std::string cmd = std::string(GVM_BIN_DIR) + "/navi-packbuild --dump " +
                            (*kit_ / "RES_800x480_H" / "BrenvoraNaviMain.dll").string() + " --skin 1 --kind 1 --out " +
                            out.string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    std::array<char, 512> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
    EXPECT_EQ(pclose(p), 0) << output;
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the text; the same form is used throughout.
    EXPECT_EQ(output.rfind("load 0 (loaded)\n", 0), 0u) << output;
    EXPECT_NE(output.find("images "), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(out / "table_car_arrow.png"));
    EXPECT_TRUE(fs::exists(out / "4048.png"));
    fs::remove_all(out);

    // A skin the pack lacks: the loader's result with its words, exit 1.
    const command_result r = run_command(std::string(GVM_BIN_DIR) + "/navi-packbuild --dump " +
                                         (*kit_ / "RES_800x480_H" / "BrenvoraNaviMain.dll").string() +
                                         " --skin 9 --kind 1 --out " + out.string());
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_EQ(r.output.rfind("load 3 (no such skin", 0), 0u) << r.output;
    // The second run was given the same path again, so it is cleared once more.
    fs::remove_all(out);
}

// What `navi-mapbuild --where` prints at the centre of the kit's city: the
// district, its city and province, a position code that converts back, and
// stations of the city's point-data package.
TEST_F(DataKit, TellsWhereThePlaceIs) {
    EXPECT_TRUE(fs::exists(*kit_ / "PT_DATA" / "ptdata.brv"));
    std::ostringstream out;
    ASSERT_EQ(mapbuild_where_report(kit_->string(), MAPBUILD_CITY_X, MAPBUILD_CITY_Y, out), 0) << out.str();
    const std::string text = out.str();
    for (const char* want :
         {"district 990101  中心区", "in 990100  鹏城市", "in 990000  岭南省",
          "position code 834 78p a0g -> 410600000 81160000 (0, 0 units)", "公交站  bus", "地铁站  metro"})
        EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
    // The count covers the city's districts; the dictionary test below looks for two of them,
    // 990101 and 990107, by name.
    std::ostringstream list;
    ASSERT_EQ(mapbuild_districts_report(kit_->string(), "990100", "", list), 0);
    EXPECT_NE(list.str().find("districts of 990100: 7"), std::string::npos) << list.str();
}

// What `navi-mapbuild --poi` prints at the centre of the kit's city: the
// province's POI index, and for its first POIs the same details from the
// index and from the map's POI layer; the patched chunk's records.
TEST_F(DataKit, TellsThePoisOfTheProvince) {
    std::ostringstream out;
    ASSERT_EQ(mapbuild_poi_report(kit_->string(), MAPBUILD_CITY_X, MAPBUILD_CITY_Y, out), 0) << out.str();
    const std::string text = out.str();
    for (const char* want : {"POI index POI99.BRV of district 990101: open", "character index loaded",
                             "patch table 0 (class B0): open", "(新址)", "新开业"})
        EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
    // Each index line is followed by the map's line with the same texts.
    std::istringstream lines(text);
    std::string line, index_texts;
    int32_t pairs = 0;
    while (std::getline(lines, line)) {
        // Cuts out what lies between the first colon and the last " (". From "    index: ab (3)"
        // the colon is at 9 and the " (" at 13, which leaves the three characters " ab". Taking
        // the last bracket keeps a bracket inside the texts themselves.
        const auto texts = [](const std::string& l) {
            return l.substr(l.find(':') + 1, l.rfind(" (") - l.find(':') - 1);
        };
        // The index line comes first and is remembered; the map line after it is compared with it.
        // A map line without a new index line would be held against the previous texts.
        if (line.rfind("    index: ", 0) == 0) index_texts = texts(line);
        if (line.rfind("    map  : ", 0) == 0) {
            EXPECT_EQ(texts(line), index_texts);
            ++pairs;
        }
    }
    // The count shows that the comparison really ran; if the line prefixes changed, the loop would
    // pass without comparing anything.
    EXPECT_EQ(pairs, 5) << text;
    EXPECT_EQ(text.find("no details"), std::string::npos) << text;
}

// Keywords typed one after another in the kit's province, as
// `navi-mapbuild --search` prints them: a new scan that fills the list, a
// refinement that resumes it, answers from the saved hits without reading,
// and the patch's added POIs, which belong to 新港区.
TEST_F(DataKit, SearchesPoisAsTheUserTypes) {
    std::ostringstream centre;
    // The keywords go in as one list, because a refinement builds on the search before it.
    // Separate calls would not show the typing.
    ASSERT_EQ(mapbuild_search_report(kit_->string(), MAPBUILD_CITY_X, MAPBUILD_CITY_Y, {"大", "大酒", "大酒店"}, false,
                                     centre),
              0)
        << centre.str();
    // The second group is asked from a different point than the centre, and the added POIs it
    // expects carry district 990107.
    const mapbuild_xy xingang = mapbuild_city_km(4, -5.5);
    std::ostringstream harbour;
    ASSERT_EQ(mapbuild_search_report(kit_->string(), xingang.x, xingang.y,
                                     {"翠湖明珠", "翠湖明珠大", "新开", "新开超市"}, false, harbour),
              0)
        << harbour.str();
    const std::string text = centre.str() + harbour.str();
    // The numbers tell the cases apart. With 200 hits and complete 0 the scan stopped early, so
    // the longer keyword must read on. With 13 hits and complete 1 the longer keyword is answered
    // from those 13, leaving 2 with no block read.
    for (const char* want :
         {"keyword \"大\": mode 2 (new), 200 hits, complete 0",
          "keyword \"大酒\": mode 1 (refine), 200 hits, complete 0",
          "keyword \"翠湖明珠\": mode 2 (new), 13 hits, complete 1",
          "keyword \"翠湖明珠大\": mode 1 (refine), 2 hits, complete 1, blocks read 0",
          "keyword \"新开\": mode 2 (new), 2 hits, complete 1", "0: 明珠新开酒家 | kind 2401 district 990107",
          "keyword \"新开超市\": mode 1 (refine), 1 hits, complete 1, blocks read 0",
          "0: 华庭新开超市 | kind 2401 district 990107"})
        EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
}

// Terms separated by a space, each one character long: the character index
// and the scan of the name blocks list the same names, each holding both.
TEST_F(DataKit, KeywordTermsOfOneCharacterAnswerAlikeByIndexAndScan) {
    // Runs both term orders by one method and returns the hits of both in one list. The running
    // number before ": " is cut off, so "    0: NAME | kind" becomes "NAME | kind".
    auto names = [&](bool scan, std::string* text) {
        std::ostringstream out;
        EXPECT_EQ(
            mapbuild_search_report(kit_->string(), MAPBUILD_CITY_X, MAPBUILD_CITY_Y, {"大 北", "北 大"}, scan, out), 0);
        *text = out.str();
        std::vector<std::string> found;
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("    ", 0) == 0) found.push_back(line.substr(line.find(": ") + 2));
        return found;
    };
    std::string by_index_text, by_scan_text;
    const std::vector<std::string> by_index = names(false, &by_index_text);
    const std::vector<std::string> by_scan = names(true, &by_scan_text);
    // These two checks make sure that the runs really took different paths; otherwise the
    // comparison would hold one method against itself.
    EXPECT_NE(by_index_text.find("character index loaded"), std::string::npos) << by_index_text;
    EXPECT_NE(by_scan_text.find("not used (scan)"), std::string::npos) << by_scan_text;
    ASSERT_FALSE(by_index.empty()) << by_index_text;
    // Comparing the vectors demands the same order as well as the same names.
    EXPECT_EQ(by_index, by_scan) << by_index_text << by_scan_text;
    for (const std::string& line : by_scan) {
        // Cut before " |", so that a character in the kind or district part can't stand in for one
        // in the name.
        const std::string name = line.substr(0, line.find(" |"));
        EXPECT_NE(name.find("大"), std::string::npos) << line;
        EXPECT_NE(name.find("北"), std::string::npos) << line;
    }
}

// The keypad dictionary of the kit, asked as a user asks it: through the
// dictionary tool on the command line.
TEST_F(DataKit, HoldsTheKeypadDictionary) {
    const fs::path dictionary = *kit_ / "tatotblx.pak";
    ASSERT_TRUE(fs::exists(dictionary));
    // Returns what the tool writes to standard output; a failing exit code is reported here, so
    // callers look at the text alone.
    auto run = [&](const std::string& args) {
        const std::string cmd =
            std::string(GVM_BIN_DIR) + "/navi-dictbuild --query " + dictionary.string() + " " + args;
        FILE* p = popen(cmd.c_str(), "r");
        std::string output;
        std::array<char, 512> buf{};
        while (size_t n = fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
        EXPECT_EQ(pclose(p), 0) << cmd;
        return output;
    };
    // The demo city's seven districts, with the names of their roads and
    // POIs: in the centre, most names start 中心.
    const std::string list = run("--list");
    EXPECT_EQ(list.rfind("990101\t中心区\n", 0), 0u) << list;
    EXPECT_NE(list.find("990107\t新港区\n"), std::string::npos) << list;
    const std::string following = run("--district 990101 --prefix 中");
    // The answer lists what follows the prefix, without the prefix: 中 gives 心 first, and 中心 then
    // gives 区.
    EXPECT_EQ(following.rfind("心\t", 0), 0u) << "the most frequent first:\n" << following;
    EXPECT_NE(run("--district 990101 --prefix 中心").find("区\n"), std::string::npos);
    const std::string strokes = run("--strokes hijk");
    EXPECT_EQ(strokes.rfind("木", 0), 0u) << strokes;
}

// The association library's data beside the keypad dictionary, read as the
// library reads it.
TEST_F(DataKit, HoldsThePhraseFile) {
    const fs::path phrases = *kit_ / "Phrase2.dat";
    ASSERT_TRUE(fs::exists(phrases));
    const std::string cmd = std::string(GVM_BIN_DIR) + "/navi-dictbuild --follow 北 " + phrases.string();
    FILE* p = popen(cmd.c_str(), "r");
    std::string output;
    std::array<char, 512> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
    EXPECT_EQ(pclose(p), 0) << cmd;
    // The order matters here, not just the presence: these five must come first, and more may
    // follow them.
    EXPECT_EQ(output.rfind("京 方 大 部 美 ", 0), 0u) << output;
}

namespace {

// An overload beside the one-argument run_command, told apart by the status pointer. It hands back
// the raw status of pclose, so callers compare it with 0 or take the code with WEXITSTATUS.
std::string run_command(const std::string& cmd, int* status) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    std::string output;
    std::array<char, 512> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
    *status = pclose(p);
    return output;
}

// 16000 Hz, 16-bit mono, sizes agreeing with the file, and the seconds.
double voice_wav_seconds(const fs::path& p) {
    const std::vector<char> w = bytes_of(p);
    // The header takes 44 bytes, so a file has to be longer to hold sound. Each refusal returns
    // -1, which fails any lower bound a caller sets.
    if (w.size() <= 44) return -1;
    gvm_wav_memory bytes{reinterpret_cast<const uint8_t*>(w.data()), w.size()};
    gvm_wav_layout layout;
    if (!gvm_wav_locate(gvm_wav_memory_source(&bytes), &layout)) return -1;
    // The data must start right after the plain header and run to the last byte; an additional
    // chunk on either side is refused.
    if (!(layout.format == GVM_WAV_VOICE_FORMAT) || layout.data_offset != 44 || 44 + layout.data_size != w.size())
        return -1;
    // 16000 samples of 2 bytes make 32000 bytes a second, so 16000 bytes of data last 0.5 seconds.
    return layout.data_size / 32000.0;
}

}  // namespace

TEST_F(DataKit, HoldsTheVoiceFiles) {
    // fmemopen reads straight from this vector, so it must stay unchanged until the stream is
    // closed.
    std::vector<char> pack = bytes_of(*kit_ / "VOICEWAVH.VPK");
    std::FILE* f = fmemopen(pack.data(), pack.size(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(gvm_snd_read_phrase_index(f, 1), 1);
    // The count, text and kind calls take no file: they answer from the index read just before, so
    // that read must come first.
    EXPECT_EQ(gvm_snd_phrase_count(), 247);
    EXPECT_EQ(std::u16string(gvm_snd_phrase_text(152)), u"然后");
    EXPECT_EQ(gvm_snd_phrase_kind(245), 1u);
    std::fclose(f);
    gvm_snd_read_phrase_index(nullptr, 1);
    EXPECT_GT(voice_wav_seconds(*kit_ / "voice" / "FEDOG.wav"), 0.2);
    // The camera alert's files of the recorded voice and the start-up sound.
    std::vector<std::string> spoken = {"T10.wav", "T11.wav", "T12.wav", "T13.wav"};
    // Makes 13 names with three digits each: 40 gives S040.wav and 100 gives S100.wav.
    for (int limit = 40; limit <= 160; limit += 10)
        spoken.push_back("S" + std::string(limit < 100 ? "0" : "") + std::to_string(limit) + ".wav");
    for (const std::string& name : spoken) EXPECT_GT(voice_wav_seconds(*kit_ / "voice" / name), 0.5) << name;
    EXPECT_GT(voice_wav_seconds(*kit_ / "wav" / "dcv1001.wav"), 0.3);
    std::vector<stub_speaker_voice> voices;
    const std::vector<char> resource = bytes_of(*kit_ / "Resourch4_8.irf");
    // The string is built from both ends of the data, not from a pointer alone, so a zero byte
    // wouldn't cut it short.
    EXPECT_TRUE(stub_parse_speech_resource(std::string(resource.begin(), resource.end()), &voices));
}

TEST_F(DataKit, SpeaksTextsAndPhrasesWithNaviSay) {
    const fs::path out = fresh("say");
    const std::string say = std::string(GVM_BIN_DIR) + "/navi-say --kit " + kit_->string();
    struct row {
        std::string args;
        std::string file;
        double min_s, max_s;
    };
    // The bounds are loose on purpose of the check: they catch silence and runaway output, not
    // small changes of the voice. The second row leaves out the speaker to cover the default.
    const row rows[] = {
        {"--text 前方三百米右转 --speaker 1", "a.wav", 0.5, 4},
        {"--text 前方三百米右转", "b.wav", 0.7, 4},
        {"--phrases 152 184", "c.wav", 1.5, 10},
    };
    for (const row& r : rows) {
        int status = 0;
        const fs::path wav = out / r.file;
        const std::string said = run_command(say + " " + r.args + " --out " + wav.string(), &status);
        EXPECT_EQ(status, 0) << said;
        EXPECT_EQ(said.rfind(wav.string() + ": 16000 Hz, 16-bit, mono, ", 0), 0u) << said;
        const double seconds = voice_wav_seconds(wav);
        EXPECT_GT(seconds, r.min_s) << r.args;
        EXPECT_LT(seconds, r.max_s) << r.args;
    }
    // Code 2 stands for arguments that can't be used, here a bad speaker and a missing phrase
    // number; code 1 for a well-formed request that fails on this kit.
    const std::pair<std::string, int> refused[] = {
        {"--text x --speaker 9 --out x.wav", 2},
        {"--phrases --out x.wav", 2},
        {"--phrases 3 --dialect 5 --out " + (out / "d.wav").string(), 1},
    };
    for (const auto& [args, code] : refused) {
        int status = 0;
        const std::string said = run_command(say + " " + args, &status);
        EXPECT_EQ(WEXITSTATUS(status), code) << args << ": " << said;
    }
    // A missing pack and a damaged one (cut inside its dialect table) are
    // told apart.
    const fs::path missing = fresh("say-no-pack"), cut = fresh("say-cut-pack");
    const std::vector<char> pack = bytes_of(*kit_ / "VOICEWAVH.VPK");
    // The copy below keeps 40 bytes, so the pack must be longer for it to be a cut one.
    ASSERT_GT(pack.size(), 64u);
    // The temporary stream is closed at the end of the statement, so the 40 bytes are on disk
    // before the tool looks for them.
    std::ofstream(cut / "VOICEWAVH.VPK", std::ios::binary).write(pack.data(), 40);
    // Each message names the path concerned, so the two can't be mistaken for each other. The
    // command gives no dialect, and the second message shows that dialect 1 is then assumed.
    const std::pair<fs::path, std::string> packs[] = {
        {missing, "no voice pack in " + missing.string() + " (VOICEWAVH.VPK is missing)"},
        {cut, "the voice pack " + (cut / "VOICEWAVH.VPK").string() + " is damaged or holds no phrases of dialect 1"},
    };
    for (const auto& [kit, says] : packs) {
        int status = 0;
        const std::string said = run_command(std::string(GVM_BIN_DIR) + "/navi-say --kit " + kit.string() +
                                                 " --phrases 152 --out " + (out / "e.wav").string(),
                                             &status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << said;
        EXPECT_NE(said.find(says), std::string::npos) << said;
    }
}

namespace {

// The positions of a log's RMC sentences with a fix, in map units.
std::vector<mapbuild_xy> rmc_positions(const fs::path& log) {
    std::vector<mapbuild_xy> out;
    std::ifstream in(log);
    for (std::string l; std::getline(in, l);) {
        std::vector<std::string> f;
        std::istringstream fields(l);
        for (std::string v; std::getline(fields, v, ',');) f.push_back(v);
        // Field 0 is the sentence type, 2 the status, 3 the latitude and 5 the longitude. A short
        // line, another sentence or a status other than A is passed over, so the result holds just
        // the usable fixes, in the log's order.
        if (f.size() < 7 || f[0] != "$GPRMC" || f[2] != "A") continue;
        // NMEA writes degrees and minutes together: 2230.0000 is 22 degrees and 30 minutes, so
        // 22.5 degrees or 81000000 units. The letters for north and east aren't read, so positions
        // are taken as lying there.
        const double lat = std::stod(f[3].substr(0, 2)) + std::stod(f[3].substr(2)) / 60;
        // Longitude has three digits of degrees where latitude has two: 11403.0000 is 114 + 3/60 =
        // 114.05 degrees.
        const double lon = std::stod(f[5].substr(0, 3)) + std::stod(f[5].substr(3)) / 60;
        // The cast drops the fraction of a unit, a few centimetres at most, far below the 100 m
        // allowed by the caller. Even 180 degrees, 648000000 units, fits an int32_t.
        out.push_back({static_cast<int32_t>(lon * 3600000), static_cast<int32_t>(lat * 3600000)});
    }
    return out;
}

TEST_F(DataKit, HoldsTheDemoDriveAlongTheDemoRoute) {
    const std::vector<mapbuild_xy> fixes = rmc_positions(*kit_ / DATAKIT_DEMO_DRIVE);
    // 149 km at the speeds of its roads: well over an hour of fixes.
    ASSERT_GT(fixes.size(), 3600u);
    const mapbuild_demo_route_points d = mapbuild_demo_route();
    const auto metres = [](mapbuild_xy a, mapbuild_xy b) { return gvm_geo_distance_double(a.x, a.y, b.x, b.y); };
    // First fix against start and last against destination, so a drive in the wrong direction
    // fails too.
    EXPECT_LT(metres(fixes.front(), d.start), 100.0);
    EXPECT_LT(metres(fixes.back(), d.destination), 100.0);
    // It passes the via point on the town's avenue.
    double nearest = 1e9;
    // The via point needn't fall on a particular fix, so the closest of them all is taken.
    for (const mapbuild_xy& f : fixes) nearest = std::min(nearest, metres(f, d.via));
    EXPECT_LT(nearest, 100.0);
}

}  // namespace
