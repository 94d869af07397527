/*
 * Brings the toolkit up before a test and takes it down afterwards. SetUp goes from the folders
 * through the platform, the context and the buffers to the drawing surfaces; TearDown releases
 * them and deletes the folder. Between the two, a test puts files into the resolution folder with
 * write_at, touch or write_demo_pack and then calls the toolkit, which reads the members settings_
 * and ctx_ through pointers. The toolkit's state is global, so a derived fixture with its own
 * SetUp or TearDown has to call these as well.
 */
#pragma once
// A headless platform rooted in a folder of the test's own with the
// resolution folder of an 800 x 480 display, the application context with
// its settings and bitmap buffers, and drawing surfaces of the display's
// size; the colour schemes start from their built-in state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/layout_init.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/skin_files_format.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "platform/script.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/pack_writer.h"
#include "tools/packbuild/lib/skin_files.h"

namespace skins_test {

class SkinsTest : public testing::Test {
  protected:
    // Virtual because SetUp and folder_name ask for the size: an override here changes the
    // platform, the buffers, the surfaces and the folder together.
    virtual int screen_w() const { return 800; }
    virtual int screen_h() const { return 480; }

    void SetUp() override {
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs apart, the suite and test names keep tests apart. The
        // names of parameterized tests contain slashes, so the root may be several folders deep.
        root_ = std::filesystem::temp_directory_path() / ("gvm-skins-test-" + std::to_string(::getpid())) /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "run");
        std::filesystem::create_directories(folder());
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
        boxes_.clear();
        gvm_plat::script_driver driver;
        // The handler holds this, so TearDown must take the driver out before the fixture is
        // destroyed.
        driver.message_box = [this](const char* caption, const char* text) {
            boxes_.push_back(std::string(caption) + ": " + text);
        };
        gvm_plat::set_script_driver(driver);
        plat_config c;
        c.backend = "headless";
        c.width = screen_w();
        c.height = screen_h();
        c.data_dir = root_.string();
        c.runtime_dir = (root_ / "run").string();
        // A failed ASSERT leaves only this function; googletest then skips the test body but still
        // runs TearDown.
        ASSERT_EQ(plat_init(&c), 0);
        settings_.skin = 1;
        // Tests change settings_ directly and the toolkit sees it through this pointer.
        ctx_.settings = &settings_;
        ctx_.screen_width = static_cast<uint16_t>(screen_w());
        ctx_.screen_height = static_cast<uint16_t>(screen_h());
        ctx_.display_slot = 2;
        gvm_hmi_set_app_context(&ctx_);
        // 800 x 480 x 3 asks for 1152000. Success is 1 here, but 0 for plat_init.
        ASSERT_EQ(gvm_hmi_alloc_bitmap_buffers_of(size_t(screen_w()) * size_t(screen_h()) * 3), 1);
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(uint16_t(screen_w()), uint16_t(screen_h()), nullptr);
        gvm_gdi_startup();
        gvm_hmi_reset_colour_schemes();
        std::fill_n(gvm_hmi_scheme_colour_block(), GVM_SCHEME_COLOUR_WORDS, 0u);
        // A copy, since tests write into the global config through the returned reference.
        saved_config_ = gvm_hmi_config();
    }

    void TearDown() override {
        gvm_hmi_config() = saved_config_;
        gvm_hmi_set_full_redraw(0);
        gvm_hmi_reset_colour_schemes();
        gvm_hmi_close_resource_pack();
        gvm_hmi_free_layout_bitmap_cache();
        gvm_hmi_free_bitmap_buffers();
        gvm_gdi_shutdown();
        // ctx_ is a member and dies with the fixture, so the global pointer to it must go first.
        gvm_hmi_set_app_context(nullptr);
        plat_shutdown();
        gvm_plat::set_script_driver({});
        // With an error code, a folder that cannot be deleted does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string folder_name() const {
        // The longer side comes first, so 480 x 800 also gives RES_800x480_H.
        return "RES_" + std::to_string(std::max(screen_w(), screen_h())) + "x" +
               std::to_string(std::min(screen_w(), screen_h())) + "_H";
    }
    std::filesystem::path folder() const { return root_ / folder_name(); }

    void write_at(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        std::string error;
        // The ASSERT returns from this helper only; the calling test is marked failed but runs on.
        ASSERT_TRUE(packbuild::write_file(path.string(), bytes, &error)) << error;
    }
    void touch(const std::string& name) { write_at(folder() / name, {0}); }

    // The demo pack of the display's class, skins 0-2 of both kinds or of
    // landscape only, built once per run (the builder is slow under the
    // sanitizers).
    void write_demo_pack(bool with_portrait = true) {
        // Kept for the whole process and chosen by with_portrait alone; the display's size does
        // not enter the build.
        static std::vector<uint8_t> both, landscape;
        std::vector<uint8_t>& bytes = with_portrait ? both : landscape;
        if (bytes.empty()) {
            std::vector<packbuild::manifest_entry> m;
            std::string error;
            packbuild::pack p;
            packbuild::build_options o;
            o.skin_ids = {0, 1, 2};
            if (!with_portrait) o.kinds = {GVM_SKIN_KIND_LANDSCAPE};
            ASSERT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &m, &error)) << error;
            ASSERT_TRUE(packbuild::build_pack(m, o, &p, &error)) << error;
            packbuild::write_options w;
            w.compression_level = 1;
            ASSERT_TRUE(packbuild::write_pack(p, w, &bytes, &error)) << error;
        }
        write_at(folder() / GVM_PACK_FILE_NAME, bytes);
    }

    std::filesystem::path root_;
    gvm_settings settings_{};
    gvm_app_context ctx_{};
    gvm_config saved_config_{};
    std::vector<std::string> boxes_;  // "caption: text" of every message box
};

}  // namespace skins_test
