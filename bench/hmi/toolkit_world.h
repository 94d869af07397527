#pragma once
// The toolkit of the benchmarks that draw from resource packs: a headless
// platform rooted at a folder of the process, the application context and
// settings (skin 1), the surfaces of an 800 x 480 display and the bitmap
// buffers; all taken down again, the folder too.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"

namespace toolkit_bench {

constexpr int k_width = 800, k_height = 480, k_slot = 2;

struct toolkit_world {
    std::filesystem::path root;
    gvm_settings settings{};
    gvm_app_context ctx{};

    // The folder, named from STEM and the process, empty with its "run"
    // folder for the platform.
    explicit toolkit_world(const std::string& stem)
        : root(std::filesystem::temp_directory_path() / (stem + std::to_string(::getpid()))) {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    }
    // The platform over the folder and the toolkit on it; false when the
    // platform does not start.
    bool start() {
        plat_config c;
        c.backend = "headless";
        c.width = k_width;
        c.height = k_height;
        c.data_dir = root.string();
        c.runtime_dir = (root / "run").string();
        if (plat_init(&c) != 0) return false;
        settings.skin = 1;
        ctx.settings = &settings;
        ctx.screen_width = k_width;
        ctx.screen_height = k_height;
        ctx.display_slot = k_slot;
        gvm_hmi_set_app_context(&ctx);
        gvm_hmi_alloc_bitmap_buffers_of(size_t(k_width) * k_height * 3);
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_width, k_height, nullptr);
        gvm_gdi_startup();
        return true;
    }
    ~toolkit_world() {
        gvm_hmi_close_resource_pack();
        gvm_hmi_free_layout_bitmap_cache();
        gvm_hmi_free_bitmap_buffers();
        gvm_gdi_shutdown();
        plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    toolkit_world(const toolkit_world&) = delete;
    toolkit_world& operator=(const toolkit_world&) = delete;
};

}  // namespace toolkit_bench
