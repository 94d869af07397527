/*
 * Gives pack tests one path from built data to checked result. A test writes a pack, and if wanted
 * a cache file, into its own folder, calls load(), then compares surface pixels or the stamps
 * carried inside image bytes. The fixture, the loader and the pixel helpers share process-wide
 * state such as the application context and the drawing slot, so SetUp builds it in dependency
 * order and TearDown takes it down again for the next test.
 */
#pragma once
// Packs written by the pack builder into a folder of their own, a headless
// platform rooted there, the application context of an 800 x 480 display
// with its bitmap buffers, and 64 x 64 drawing surfaces for the pixel tests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/card/card_watch.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "tools/packbuild/lib/art.h"
#include "tools/packbuild/lib/pack_builder.h"

namespace pack_test {

constexpr int k_screen_w = 800, k_screen_h = 480;
constexpr int k_slot = 2, k_w = 64, k_h = 64;
// Ends in the suffix that gvm_hmi_format_resolution_suffix gives for 800 x 480 in either
// orientation.
constexpr char k_folder[] = "RES_800x480_H";

// The demo manifest's pack of the 800 x 480 class, built once.
inline const packbuild::pack& demo_pack() {
    // Built on the first call and shared by the whole process, so a test that wants a changed pack
    // copies it first.
    static const packbuild::pack p = [] {
        std::vector<packbuild::manifest_entry> m;
        std::string error;
        packbuild::pack out;
        packbuild::build_options o;
        // The build runs only if the manifest parsed, so error holds the message of the step that
        // failed.
        if (!packbuild::parse_manifest(packbuild::demo_manifest(), &m, &error) ||
            !packbuild::build_pack(m, o, &out, &error)) {
            ADD_FAILURE() << error;
        }
        return out;
    }();
    return p;
}

// Each call parses anew, so the caller owns the entries and may edit them.
inline std::vector<packbuild::manifest_entry> demo_entries() {
    std::vector<packbuild::manifest_entry> m;
    std::string error;
    EXPECT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &m, &error)) << error;
    return m;
}

inline packbuild::stamp stamp_of(const uint8_t* px, int w, int h) {
    packbuild::stamp s;
    if (!px || !packbuild::read_stamp(px, size_t(w) * size_t(h) * 3, &s)) s.name = "<none>";
    return s;
}

// The stamp of the image a handle names (a layout bitmap handle or a pack
// offset) at the size of the record's image at `size_at`.
inline packbuild::stamp stamp_at(uint32_t handle, int size_at) {
    // The size comes from another record because a handle is passed here without one.
    const gvm_skin_image s = gvm_hmi_skin_image(size_at);
    const int kind = gvm_hmi_is_layout_bitmap(handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK;
    return stamp_of(gvm_hmi_layout_bitmap_of(handle, s.width, s.height, kind, 1), s.width, s.height);
}

class PackTest : public testing::Test {
  protected:
    void SetUp() override {
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs apart. A parameterised test has slashes in its names,
        // which become nested folders, hence create_directories below.
        root_ = std::filesystem::temp_directory_path() / ("gvm-pack-test-" + std::to_string(::getpid())) /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "run");
        std::filesystem::create_directories(root_ / k_folder);
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
        plat_config c;
        c.backend = "headless";
        c.width = k_screen_w;
        c.height = k_screen_h;
        c.data_dir = root_.string();
        c.runtime_dir = (root_ / "run").string();
        // A fatal failure here ends only this function; googletest then skips the test body but
        // still runs TearDown.
        ASSERT_EQ(plat_init(&c), 0);
        settings_.skin = 1;
        // The context holds pointers into the fixture, so TearDown must clear it before the
        // members go.
        ctx_.settings = &settings_;
        ctx_.screen_width = k_screen_w;
        ctx_.screen_height = k_screen_h;
        ctx_.display_slot = k_slot;
        gvm_hmi_set_app_context(&ctx_);
        // Room for a full screen at 3 bytes a pixel, 800 x 480 x 3 = 1152000 bytes, although the
        // surfaces are only 64 x 64.
        ASSERT_EQ(gvm_hmi_alloc_bitmap_buffers_of(size_t(k_screen_w) * k_screen_h * 3), 1);
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(uint16_t(k_w), uint16_t(k_h), nullptr);
        gvm_gdi_startup();
        ASSERT_NE(gvm_gdi_get_surface_pixels(k_slot), nullptr);
        gvm_hmi_input_suspend = 0;
    }

    void TearDown() override {
        // Reset again because the counter is global and a test may stop while it is raised.
        gvm_hmi_input_suspend = 0;
        gvm_hmi_close_resource_pack();
        gvm_hmi_free_layout_bitmap_cache();
        gvm_hmi_free_bitmap_buffers();
        gvm_gdi_shutdown();
        gvm_hmi_set_app_context(nullptr);
        plat_shutdown();
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::filesystem::path folder() const { return root_ / k_folder; }

    // Packed quickly: the loader reads any zlib level alike.
    void write_pack(const packbuild::pack& p, packbuild::write_options o = {.compression_level = 1}) {
        std::vector<uint8_t> bytes;
        std::string error;
        // A failed assertion leaves only this helper; the calling test goes on to its next line.
        ASSERT_TRUE(packbuild::write_pack(p, o, &bytes, &error)) << error;
        ASSERT_TRUE(packbuild::write_file((folder() / GVM_PACK_FILE_NAME).string(), bytes, &error)) << error;
    }
    void write_cache(const packbuild::pack& p, const std::vector<packbuild::cache_entry>& e) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(packbuild::write_cache_file(p, e, &bytes, &error)) << error;
        write_bytes(GVM_BITMAP_CACHE_FILE_NAME, bytes);
    }
    void write_bytes(const char* name, const std::vector<uint8_t>& bytes) {
        std::string error;
        ASSERT_TRUE(packbuild::write_file((folder() / name).string(), bytes, &error)) << error;
    }
    std::vector<uint8_t> read_bytes(const char* name) const {
        // Throws when the file is missing, which fails the test.
        std::vector<uint8_t> out(std::filesystem::file_size(folder() / name));
        FILE* f = std::fopen((folder() / name).string().c_str(), "rb");
        if (f) {
            EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
            std::fclose(f);
        }
        return out;
    }

    int load(int skin, int kind) {
        // Keeps the settings in step with the skin asked for.
        settings_.skin = static_cast<uint16_t>(skin);
        return gvm_hmi_load_skin("", skin, kind);
    }

    static uint16_t* pixels() { return gvm_gdi_get_surface_pixels(k_slot); }
    // Rows follow each other without padding: (3, 2) is element 2 * 64 + 3 = 131.
    static uint16_t px(int x, int y) { return pixels()[y * k_w + x]; }
    static void fill(uint16_t v) { std::fill(pixels(), pixels() + k_w * k_h, v); }

    std::filesystem::path root_;
    gvm_settings settings_{};
    gvm_app_context ctx_{};
};

}  // namespace pack_test
