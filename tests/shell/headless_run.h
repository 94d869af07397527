#pragma once
// Runs the program in-process on the headless display with a script, the
// virtual clock and the seams declared as the test asks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/seam_trace.h"
#include "platform/platform.h"
#include "shell/params/config.h"
#include "shell/start/shell_state.h"
#include "tests/tools/datakit/kit_copy.h"
#include "tools/configbuild/lib/config_builder.h"
#include "tools/datakit/lib/datakit.h"
#include "tools/fontbuild/lib/font_writer.h"
#include "tools/mapbuild/lib/map_builder.h"

struct headless_result {
    int rc = 0;
    std::string messages;                    // what the user saw (message boxes)
    std::vector<std::string> trace;          // the seams in the order they ran
    std::vector<plat_broadcast> broadcasts;  // what other programs were told
    // Threads and open files the run left behind, seen before the platform
    // stops (which would end its own); the instance lock stays by design.
    int threads_left = 0;
    std::vector<std::string> files_left;
    uint32_t end_ms = 0;  // the virtual clock when the program returned
};

inline int thread_count() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// What the process's descriptors point at.
inline std::vector<std::string> open_files() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        const auto target = std::filesystem::read_symlink(e.path(), ec);
        if (!ec) out.push_back(target.string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// What datakit_write_required writes for one resolution folder, built once
// per build of this test program into a folder its shards share and copied
// from there into a test's data folder (files of the same name replaced, as
// the writer replaces them).  Drawing a resource pack's pictures takes half
// a minute under the sanitizers, and nearly every test here starts the
// program on a fresh data folder, many of them several times.  Copies, not
// links: tests overwrite and remove files of their data folder.
inline bool required_kit_copied(const std::string& out, const std::string& resolution_folder, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    const char* o = std::getenv("GVM_TEST_OUT");
    const fs::path base = fs::path(o && *o ? o : fs::temp_directory_path().string()) /
                          ("shell-kits-" + std::to_string(std::hash<std::string>{}(self)));
    fs::create_directories(base, ec);
    // The shards run side by side: one builds while the others wait.
    const int lock = ::open((base / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        *error = "cannot lock " + (base / "lock").string();
        if (lock >= 0) ::close(lock);
        return false;
    }
    // A rebuilt test program (its builders linked in) builds the files anew.
    const fs::path kit = base / resolution_folder, stamp_file = base / (resolution_folder + ".stamp");
    const std::string stamp = kit_copy::builder_stamp(self);
    std::string had;
    std::getline(std::ifstream(stamp_file), had);
    bool ok = true;
    if (stamp.empty() || had != stamp || !fs::is_directory(kit)) {
        fs::remove(stamp_file, ec);
        fs::remove_all(kit, ec);
        ok = datakit_write_required(kit.string(), {resolution_folder}, error);
        if (ok) std::ofstream(stamp_file) << stamp << "\n";
    }
    // Copied under the lock: a rebuild must not remove the files meanwhile.
    if (ok) {
        fs::copy(kit, out, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) *error = "cannot copy the required files to " + out + ": " + ec.message();
        ok = !ec;
    }
    flock(lock, LOCK_UN);
    ::close(lock);
    return ok;
}

class HeadlessRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/gvm-shell-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::create_directories(dir_ + "/data");
        std::filesystem::create_directories(dir_ + "/run");
        chmod((dir_ + "/run").c_str(), 0700);
        // The program folder: the libraries start-up requires, and no
        // customer library unless a test puts one there.
        std::filesystem::create_directories(program_dir());
        for (const char* lib : {"libPhrase2.so", "libBrenvoraRWRH.so"})
            std::filesystem::create_symlink(std::string(GVM_BIN_DIR) + "/" + lib, program_dir() + "/" + lib);
        gvm_hmi_config() = gvm_config{};
        gvm_seam() = gvm_seam_control{};
    }
    void TearDown() override {
        gvm_seam() = gvm_seam_control{};
        gvm_hmi_config() = gvm_config{};
        std::filesystem::remove_all(dir_);
    }

    // A configuration file of the right version, a map data set and the
    // other files start-up requires.
    void data_present() {
        config_present();
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write(mapbuild_demo_model(), dir_ + "/data", &report), 0) << report.error;
        required_files_present();
    }

    // The resource pack, voice and speech files and the fonts of the
    // 800 x 480 screen (blank glyphs: only their presence counts here).
    void required_files_present() {
        std::string error;
        ASSERT_TRUE(required_kit_copied(dir_ + "/data", "RES_800x480_H", &error)) << error;
        gvm_fontbuild::build_options o;
        o.cjk = {u'\u4E00'};
        o.prf_first = o.prf_last = u'\u4E00';
        const auto blank = [](char16_t, int, int, bool, uint8_t*) { return false; };
        ASSERT_TRUE(gvm_fontbuild::write_all_fonts(dir_ + "/data", blank, o, &error)) << error;
    }

    std::string program_dir() const { return dir_ + "/prog"; }
    // Puts a library of the build into the program folder under `as`.
    void library_present(const std::string& built, const std::string& as) {
        std::filesystem::copy_file(built, program_dir() + "/" + as, std::filesystem::copy_options::overwrite_existing);
    }

    // The configuration file the next run finds (the demo device's, with
    // the fields the test sets); written at the start of the run.
    void config_present() { config_written_ = true; }
    void set_field(int field, const std::string& value) { ASSERT_TRUE(configbuild_set(&config_, field, value)); }

    plat_config config(const std::string& script) {
        std::ofstream(dir_ + "/script.txt") << script;
        plat_config cfg;
        cfg.backend = "headless";
        cfg.width = 800;
        cfg.height = 480;
        cfg.data_dir = dir_ + "/data";
        cfg.program_dir = program_dir();
        cfg.runtime_dir = dir_ + "/run";
        cfg.script = dir_ + "/script.txt";
        cfg.frame_dir = dir_;
        cfg.start_time = 0;
        return cfg;
    }

    headless_result run(const std::string& script, const uintptr_t* host = nullptr) {
        headless_result r;
        if (config_written_) {
            std::string error;
            EXPECT_TRUE(configbuild_write(config_, dir_ + "/data/naviCFG.dll", &error)) << error;
        }
        plat_config cfg = config(script);
        if (platform_tweak_) platform_tweak_(cfg);
        if (plat_init(&cfg) != 0) {
            ADD_FAILURE() << "platform did not start";
            return r;
        }
        gvm_seam().tracing = true;
        gvm_seam().trace.clear();
        testing::internal::CaptureStderr();
        const int threads = thread_count();
        const std::vector<std::string> files = open_files();
        r.rc = gvm_hmi_dll_main(host);
        r.end_ms = plat_tick_ms();
        r.threads_left = thread_count() - threads;
        for (const std::string& f : open_files())
            if (!std::binary_search(files.begin(), files.end(), f) && !f.ends_with(".lock")) r.files_left.push_back(f);
        r.messages = testing::internal::GetCapturedStderr();
        r.broadcasts = plat_recorded_broadcasts();
        plat_shutdown();
        r.trace = gvm_seam().trace;
        gvm_seam().tracing = false;
        return r;
    }

    std::string dir_;
    configbuild_description config_ = configbuild_default(5);
    bool config_written_ = false;
    std::function<void(plat_config&)> platform_tweak_;  // changes the next runs' platform set-up
};

inline int count_of(const std::vector<std::string>& trace, const std::string& name) {
    int n = 0;
    for (const std::string& t : trace) n += t == name;
    return n;
}
