/*
 * Prepares what tests of the help screens need and takes it down again afterwards. A test on
 * HelpFolder builds a pack in memory, with `link` for its buttons, and hands it to `put`, which
 * turns it into bytes and writes it to `pack_path`; that folder exists once SetUp has run.
 * `start_headless` stands outside the class so that fixtures with another base can use it too.
 */
#pragma once
// A headless platform rooted at a fresh folder, an application context of
// an 800 x 480 display and skin 1, and help packs written there by the
// pack builder ("RES_800x480_H/NaviHelp_1.dll").
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/toolkit/app_context.h"
#include "platform/platform.h"
#include "tools/packbuild/lib/help_pack_builder.h"

namespace help_test {

// A headless platform of an 800 x 480 display rooted at the folder.
inline bool start_headless(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "run");
    // Sets the mode outright instead of adding to it, so the run folder is open to its owner
    // alone.
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    plat_config c;
    c.backend = "headless";
    c.width = 800;
    c.height = 480;
    c.data_dir = root.string();
    c.runtime_dir = (root / "run").string();
    return plat_init(&c) == 0;
}

class HelpFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // GVM_TEST_OUT moves the folder out of the system's temporary one; process 1234 then works
        // in `help_1234` below it.
        const char* out = std::getenv("GVM_TEST_OUT");
        root_ = (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                ("help_" + std::to_string(::getpid()));
        // Removes leftovers of an earlier run that had the same process id.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "RES_800x480_H");
        ASSERT_TRUE(start_headless(root_));
        // The context set before the test is kept and put back in TearDown, since `ctx_` ends with
        // the fixture.
        kept_ = gvm_hmi_get_app_context();
        settings_.skin = 1;
        nav_ = gvm_nav_state{};
        ctx_.settings = &settings_;
        ctx_.nav = &nav_;
        ctx_.screen_width = 800;
        ctx_.screen_height = 480;
        gvm_hmi_set_app_context(&ctx_);
        gvm_hmi_set_install_folder("");
        gvm_hmi_reset_help_screens();
    }
    void TearDown() override {
        // The screens are reset while context and platform are still there.
        gvm_hmi_reset_help_screens();
        gvm_hmi_set_app_context(kept_);
        plat_shutdown();
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path pack_path() const { return root_ / "RES_800x480_H" / "NaviHelp_1.dll"; }
    void put(const std::vector<uint8_t>& bytes) const {
        // Replaces any pack written before; the temporary stream closes at the end of the
        // statement, so the file is complete on return.
        std::ofstream(pack_path(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // With a `d` other than none the builder damages the pack on purpose, for tests of unreadable
    // help.
    void put(const packbuild::help_pack& p, packbuild::help_damage d = packbuild::help_damage::none) const {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(packbuild::help_pack_bytes(p, &bytes, &error, d)) << error;
        put(bytes);
    }

    std::filesystem::path root_;
    gvm_settings settings_{};
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
    gvm_app_context* kept_ = nullptr;
};

// A link (a text button going to a page) over the rectangle.
inline packbuild::help_element link(int16_t left, int16_t top, uint32_t page, uint8_t state = 0) {
    packbuild::help_element e;
    e.type = 2;
    e.rect[0] = left;
    e.rect[1] = top;
    // Left 10 and top 20 give right 109 and bottom 59. The casts are needed because the sums are
    // of type int.
    e.rect[2] = static_cast<int16_t>(left + 99);
    e.rect[3] = static_cast<int16_t>(top + 39);
    e.action = 2;
    e.argument = page;
    e.state = state;
    return e;
}

}  // namespace help_test
