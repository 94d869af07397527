#pragma once
// A headless platform over a fresh data folder, the configuration cleared,
// the seam trace on, and the program's shared records allocated; after the
// test the records are given back, the platform shut down and the folder
// removed.  Fixtures that add their own records set them up after this
// one's SetUp and give them back before its TearDown.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/base/seam_trace.h"
#include "platform/platform.h"
#include "shell/params/config.h"
#include "shell/start/records.h"

class ShellOnHeadless : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/gvm-shell-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        plat_config cfg;
        cfg.backend = "headless";
        cfg.data_dir = root_;
        ASSERT_EQ(plat_init(&cfg), 0);
        gvm_hmi_config() = gvm_config{};
        gvm_seam() = gvm_seam_control{};
        gvm_seam().tracing = true;
        ASSERT_EQ(gvm_hmi_alloc_app_context(), 0);
    }
    void TearDown() override {
        gvm_hmi_free_module_blocks();
        gvm_hmi_free_settings();
        gvm_seam() = gvm_seam_control{};
        gvm_hmi_config() = gvm_config{};
        plat_shutdown();
        std::filesystem::remove_all(root_);
    }

    std::string root_;
};
