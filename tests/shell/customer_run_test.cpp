// A whole run with a customer library in the program folder, and start-up
// refused for each required file that is missing.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "headless_run.h"

namespace {

// The tests that load this library read back the calls it writes to the file named in
// GVM_RECORDING_LOG.
const std::string k_recording = std::string(GVM_TEST_LIB_DIR) + "/librecording_customer.so";

// A file that cannot be opened gives an empty list. at() then returns 0, which equals
// lines.size(), so a check that a line is present fails cleanly.
std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
}

// The position of the first line that starts with `head` (lines.size() when none).
size_t at(const std::vector<std::string>& lines, const std::string& head) {
    // rfind with position 0 compares the start of the line and does not search further along it. A
    // missing line on the left of an EXPECT_LT makes it fail, since no position exceeds
    // lines.size().
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; }) -
           lines.begin();
}

// Steers the recording library through environment variables, so a test has to set them before it
// calls run().
class CustomerRun : public HeadlessRun {
  protected:
    // The base runs first because log_ is built from its dir_.
    void SetUp() override {
        HeadlessRun::SetUp();
        log_ = dir_ + "/calls.txt";
        setenv("GVM_RECORDING_LOG", log_.c_str(), 1);
    }
    // The environment outlives a test, so all three variables go, whichever the test set; a
    // leftover key map would change the keys of the next run.
    void TearDown() override {
        unsetenv("GVM_RECORDING_LOG");
        unsetenv("GVM_RECORDING_KEYMAP");
        unsetenv("GVM_RECORDING_TAKE");
        HeadlessRun::TearDown();
    }
    std::string log_;
};

TEST_F(CustomerRun, TheLibrarySeesTheRunFromStartToExit) {
    data_present();
    library_present(k_recording, "libnaviSCH.so");
    // Turns key 13 (RETURN) into 27; the "key=13 -> 27" line looked up below shows that the
    // mapping was applied.
    setenv("GVM_RECORDING_KEYMAP", "13:27", 1);
    headless_result r = run("+2000 key RETURN\n+4000 quit\n");
    EXPECT_EQ(r.rc, 0);
    const auto calls = lines_of(log_);
    // Each position is that of the first match. The space after "timer=10" keeps a line with
    // timer=100 from matching.
    const size_t before = at(calls, "BeforSysInit"), reset = at(calls, "RestGPSCom"),
                 gps = at(calls, "StartUpGPSThread 0"), after = at(calls, "AfterSysInit 0"),
                 tick = at(calls, "gvm_Timer timer=10 "), key = at(calls, "HMIReserve3 key=13 -> 27"),
                 message = at(calls, "ProcMess msg="), exit = at(calls, "ExitNavi 0");
    // The comparisons form a chain, so one missing link breaks it: without RestGPSCom, reset is
    // calls.size() and the next check fails.
    EXPECT_LT(before, reset);
    EXPECT_LT(reset, gps);
    EXPECT_LT(gps, after);
    EXPECT_LT(after, tick);
    EXPECT_LT(key, exit);
    EXPECT_LT(message, exit);
    // Proves that the exit line exists; without this, a missing one would satisfy the two
    // comparisons above.
    EXPECT_LT(exit, calls.size());
    EXPECT_LT(at(calls, "GetVolume 0"), after) << "the device volume at start";
    // "BeforSysInit" has 12 characters and a space follows, so position 13 means that window=1 is
    // the first argument.
    EXPECT_EQ(calls[before].find("window=1"), 13u);
    EXPECT_NE(calls[before].find("port=COM1: install=\\Storage Card "), std::string::npos) << calls[before];
}

TEST_F(CustomerRun, ALibraryThatTakesAMessageKeepsItFromTheProgram) {
    data_present();
    library_present(k_recording, "libnaviSCH.so");
    // The library takes every key press: the disclaimer never hears ESCAPE,
    // so the program runs on to the scripted quit.
    setenv("GVM_RECORDING_TAKE", std::to_string(PLAT_WM_KEYDOWN).c_str(), 1);
    headless_result r = run("+100 key ESCAPE\n+5000 quit\n");
    EXPECT_EQ(r.rc, 0);
    EXPECT_GT(count_of(r.trace, "tmc_age_tick"), 0) << "the program ran to the scripted quit";
    // Shows that the key press did reach the library; otherwise a key that was lost on the way
    // would pass this test too.
    EXPECT_LT(at(lines_of(log_), "ProcMess msg=" + std::to_string(PLAT_WM_KEYDOWN)), lines_of(log_).size());
}

// Runs the same script as the test before but without GVM_RECORDING_TAKE, so ESCAPE gets through
// to the disclaimer.
TEST_F(CustomerRun, DecliningTheDisclaimerHandsTheStartVolumeBack) {
    data_present();
    library_present(k_recording, "libnaviSCH.so");
    headless_result r = run("+100 key ESCAPE\n+5000 quit\n");
    EXPECT_EQ(r.rc, 0);
    const auto calls = lines_of(log_);
    EXPECT_LT(at(calls, "Mode_Init screen=870000 arg=0"), at(calls, "Mode_Exit screen=870000 volume=30000 one=1"));
    // The comparison above also holds when no Mode_Exit line was written, because at() then gives
    // calls.size(); this one needs the line to be there.
    EXPECT_LT(at(calls, "Mode_Exit screen=870000"), calls.size());
}

TEST_F(HeadlessRun, EachMissingRequiredFileStopsStartUp) {
    struct row {
        const char* path;  // under the run's folder
        const char* name;  // in the message
        // Chooses the wording of the expected message: a deleted folder or a deleted file.
        bool folder;
    };
    // The name in the message can differ from the path: prog/libPhrase2.so is reported as
    // Phrase2.dll, and the resource pack by its file name without the folder.
    const row rows[] = {
        {"data/RES_800x480_H/BrenvoraNaviMain.dll", "BrenvoraNaviMain.dll", false},
        {"data/POI_DATA", "POI_DATA", true},
        {"data/NAVIBG.BRV", "NAVIBG.BRV", false},
        {"data/NAVICODE.BRV", "NAVICODE.BRV", false},
        {"data/NAVIDIST.BRV", "NAVIDIST.BRV", false},
        {"data/NAVIPOI.BRV", "NAVIPOI.BRV", false},
        {"data/NAVIROAD.BRV", "NAVIROAD.BRV", false},
        {"data/GVMFNT24.PCH", "GVMFNT24.PCH", false},
        {"data/GVMFNT28.PRF", "GVMFNT28.PRF", false},
        {"prog/libPhrase2.so", "Phrase2.dll", false},
        {"prog/libBrenvoraRWRH.so", "BrenvoraRWRH.dll", false},
        {"data/VOICEWAVH.VPK", "VOICEWAVH.VPK", false},
        {"data/Resourch4_8.irf", "Resourch4_8.irf", false},
    };
    for (const row& r : rows) {
        // Puts back what the previous row removed, so that one item is missing per run. The links
        // below are made only where absent, because create_symlink throws on an existing name.
        data_present();
        for (const char* lib : {"libPhrase2.so", "libBrenvoraRWRH.so"})
            if (!std::filesystem::exists(program_dir() + "/" + lib))
                std::filesystem::create_symlink(std::string(GVM_BIN_DIR) + "/" + lib, program_dir() + "/" + lib);
        // A count of 0 means the path was not there and the row would test nothing. For a symbolic
        // link, remove_all deletes the link and leaves its target alone.
        ASSERT_TRUE(std::filesystem::remove_all(dir_ + "/" + r.path) > 0) << r.path;
        headless_result res = run("+500 quit\n");
        EXPECT_EQ(res.rc, -1) << r.path;
        // Compares the whole output, so a second message would fail the row as well.
        EXPECT_EQ(res.messages,
                  std::string("[] ") + r.name +
                      (r.folder ? "文件夹被删除，系统不能正常运行。\n" : "文件被删除，系统不能正常运行。\n"))
            << r.path;
    }
}

// A folder where a required file should be (or a file where a folder
// should be) is named as in the way, not as deleted.
TEST_F(HeadlessRun, SomethingOfTheOtherKindInTheWayIsNamedAsSuch) {
    struct row {
        const char* path;
        bool make_folder;  // a folder in the file's place, else a file in the folder's
        const char* message;
        const char* log;  // the launcher's line before the message box
    };
    const row rows[] = {
        {"data/NAVIBG.BRV", true, "[] NAVIBG.BRV是文件夹而不是文件，系统不能正常运行。\n",
         "NAVIBG.BRV is in the way: a folder of that name\n"},
        {"data/POI_DATA", false, "[] POI_DATA是文件而不是文件夹，系统不能正常运行。\n",
         "POI_DATA is in the way: a file of that name\n"},
    };
    for (const row& r : rows) {
        data_present();
        for (const char* lib : {"libPhrase2.so", "libBrenvoraRWRH.so"})
            if (!std::filesystem::exists(program_dir() + "/" + lib))
                std::filesystem::create_symlink(std::string(GVM_BIN_DIR) + "/" + lib, program_dir() + "/" + lib);
        // This local hides the at() helper inside the loop.
        const std::string at = dir_ + "/" + r.path;
        ASSERT_TRUE(std::filesystem::remove_all(at) > 0) << r.path;
        // The original is gone by now, so the other kind can take its name. The temporary stream
        // closes at the end of its statement, before the run starts.
        if (r.make_folder)
            std::filesystem::create_directories(at);
        else
            std::ofstream(at) << "x";
        headless_result res = run("+500 quit\n");
        EXPECT_EQ(res.rc, -1) << r.path;
        const size_t log_at = res.messages.find(r.log);
        ASSERT_NE(log_at, std::string::npos) << res.messages;
        // Searching backwards from the log text must end at position 0, so the launcher's line
        // opens the output.
        EXPECT_EQ(res.messages.rfind("navi: the required ", log_at), 0u) << res.messages;
        // What follows the launcher's line has to be the message box text and nothing more.
        EXPECT_EQ(res.messages.substr(log_at + std::strlen(r.log)), r.message) << r.path;
        // Clears the wrong kind away so that data_present() can put the right one back for the
        // next row.
        std::filesystem::remove_all(at);
    }
}

// Screens other than 800 x 480 and 640 x 480 need the bitmap font and not
// the grey-level ones, and the resource pack of their own size.
TEST_F(HeadlessRun, SmallScreensNeedTheBitmapFontAndTheirOwnPack) {
    struct row {
        const char* what;
        std::vector<const char*> removed;  // under the data folder
        const char* message;               // empty: start-up goes past the check
    };
    const row rows[] = {
        {"the bitmap font missing", {"GVMFONT.BIN"}, "[] GVMFONT.BIN文件被删除，系统不能正常运行。\n"},
        {"the grey-level fonts are not needed", {"GVMFNT24.PCH", "GVMFNT28.PCH", "GVMFNT24.PRF", "GVMFNT28.PRF"}, ""},
        {"the pack of this size missing", {"RES_480x272_H"}, "[] BrenvoraNaviMain.dll文件被删除，系统不能正常运行。\n"},
    };
    // Applies to the runs of all rows; the configuration field set in the loop has to name the
    // same screen size.
    platform_tweak_ = [](plat_config& cfg) {
        cfg.width = 480;
        cfg.height = 272;
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Starts from an empty data folder, so neither a removed font nor a copied pack carries
        // over between rows.
        std::filesystem::remove_all(dir_ + "/data");
        std::filesystem::create_directories(dir_ + "/data");
        data_present();
        set_field(6, "6");  // the 480 x 272 screen
        std::string error;
        ASSERT_TRUE(required_kit_copied(dir_ + "/data", "RES_480x272_H", &error)) << error;
        // Each name must exist before it is removed, or the row would pass without testing its
        // absence.
        for (const char* name : r.removed) ASSERT_GT(std::filesystem::remove_all(dir_ + "/data/" + name), 0u) << name;
        headless_result res = run("+500 quit\n");
        if (*r.message) {
            EXPECT_EQ(res.rc, -1);
            EXPECT_EQ(res.messages, r.message);
        } else {
            // This row asks only whether the file check was passed, so the exit code is left out.
            EXPECT_EQ(res.messages.find("被删除"), std::string::npos) << res.messages;
        }
    }
}

}  // namespace
