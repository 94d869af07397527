/*
 * SetUp chooses the folders, names the log in the environment and starts the platform. A test then
 * copies libraries in with put, writes the system file with sysinfo, runs the code under test and
 * reads what the library logged through calls. The paths are members, so start can run again with
 * another screen or module path while libraries and log stay where they are. TearDown unloads the
 * library and clears the set-up before the platform goes down.
 */
#pragma once
// A headless platform with a program folder of its own, into which a test
// puts the libraries the customer-library search should find, and the log
// the recording customer library writes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/customer/customer.h"
#include "platform/plat_fixture.h"
#include "platform/platform.h"

namespace customer_test {

inline const std::string k_recording = std::string(GVM_TEST_LIB_DIR) + "/librecording_customer.so";
inline const std::string k_scheme = std::string(GVM_TEST_LIB_DIR) + "/libscheme_library.so";

class CustomerLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        root = plat_test::out_dir("root", "device");
        prog = plat_test::out_dir("prog", "device");
        log = plat_test::out_dir("log", "device") / "calls.txt";
        setenv("GVM_RECORDING_LOG", log.c_str(), 1);
        unsetenv("GVM_SCHEME_ID");
        start(800, 480);
    }
    void TearDown() override {
        gvm_hmi_unload_customer_library();
        gvm_hmi_set_customer_setup({});
        plat_shutdown();
        for (const char* v : {"GVM_RECORDING_LOG", "GVM_SCHEME_ID", "GVM_RECORDING_VOLUME"}) unsetenv(v);
    }

    // Shuts the platform down first, so a test may call it once per table row. The ASSERT leaves
    // only this function: after a failed plat_init the calling test goes on.
    void start(int width, int height, const std::string& module = "\\Storage Card\\navi.exe") {
        plat_shutdown();
        plat_config c;
        c.backend = "headless";
        c.width = width;
        c.height = height;
        c.data_dir = root.string();
        c.program_dir = prog.string();
        c.module_path = module;
        c.runtime_dir = plat_test::out_dir("run", "device").string();
        std::filesystem::permissions(c.runtime_dir, std::filesystem::perms::owner_all);
        c.sound_dir = plat_test::out_dir("sound", "device").string();
        sound = c.sound_dir;
        ASSERT_EQ(plat_init(&c), 0);
    }

    // A copy of a built library in the program folder as "lib<name>.so".
    void put(const std::string& built, const std::string& name) {
        std::filesystem::copy_file(built, prog / ("lib" + name + ".so"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void sysinfo(const std::string& text) {
        std::filesystem::create_directories(root / "WINDOWS");
        std::ofstream(root / "WINDOWS" / "SYSINFO.TXT", std::ios::binary) << text;
    }

    // The file a loaded library came from ("" for none).
    static std::string file_of(plat_library* lib) {
        // dladdr needs an address inside the library, so a library without this symbol also gives
        // "".
        void* sym = plat_library_symbol(lib, "CusDLL_AfterSysInit");
        Dl_info info{};
        if (!sym || !dladdr(sym, &info) || !info.dli_fname) return "";
        return std::filesystem::path(info.dli_fname).filename().string();
    }

    // A missing log reads as no lines, which the tests take as "the library was not called".
    std::vector<std::string> calls() const {
        std::ifstream f(log);
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }
    void forget_calls() { std::filesystem::remove(log); }

    std::filesystem::path root, prog, log, sound;
};

}  // namespace customer_test
