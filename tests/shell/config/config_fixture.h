/*
 * Sets up one temporary folder for each test and starts a headless platform that uses it for data,
 * frames and run-time files. The platform starts before the records are allocated, and the records
 * are freed before it shuts down. A test describes a file with the builder, writes it into the
 * folder and lets the program's own loader read it.
 */
#pragma once
// A platform on a temporary data folder, the records, and a configuration
// file written by the builder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "shell/params/config.h"
#include "shell/start/records.h"
#include "tools/configbuild/lib/config_builder.h"

class ConfigFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/gvm-config-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::create_directories(dir_ + "/run");
        chmod((dir_ + "/run").c_str(), 0700);
        start_platform("\\Storage Card\\navi.exe");
        // The configuration is global, so values left by an earlier test in the same process are
        // cleared here.
        gvm_hmi_config() = gvm_config{};
        ASSERT_EQ(gvm_hmi_alloc_app_context(), 0);
    }
    void TearDown() override {
        gvm_hmi_free_module_blocks();
        gvm_hmi_free_settings();
        gvm_hmi_config() = gvm_config{};
        plat_shutdown();
        std::filesystem::remove_all(dir_);
    }
    // Ends the running platform first, so a test can call it again for another module path or
    // screen size. The folder and its files stay.
    void start_platform(const std::string& module, int width = 800, int height = 480) {
        plat_shutdown();
        plat_config cfg;
        cfg.backend = "headless";
        cfg.width = width;
        cfg.height = height;
        cfg.data_dir = dir_;
        cfg.runtime_dir = dir_ + "/run";
        cfg.frame_dir = dir_;
        cfg.start_time = 0;
        cfg.module_path = module;
        ASSERT_EQ(plat_init(&cfg), 0);
    }
    // The default name fits the module navi.exe that SetUp starts: its stem plus CFG.dll.
    void write(const configbuild_description& d, const std::string& name = "naviCFG.dll") {
        std::string error;
        ASSERT_TRUE(configbuild_write(d, dir_ + "/" + name, &error)) << error;
    }
    // Writes the demo file with the given fields, loads and applies it.
    int load_with(std::initializer_list<std::pair<int, std::string>> fields) {
        // Fields not named by the caller keep the builder's defaults for resolution 5.
        configbuild_description d = configbuild_default(5);
        for (const auto& [f, v] : fields) EXPECT_TRUE(configbuild_set(&d, f, v));
        write(d);
        gvm_hmi_load_config_file();
        return gvm_hmi_apply_config();
    }

    std::string dir_;
};
