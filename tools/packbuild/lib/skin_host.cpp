/*
 * Starts the toolkit for one skin, runs the caller's code and takes everything down again. The
 * platform comes up first, then the context, the buffers and the skin; on the way down the pack
 * closes before the buffers go, and the platform stops last.
 */
#include "tools/packbuild/lib/skin_host.h"

#include <unistd.h>

#include <filesystem>

#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"

namespace packbuild {

bool with_skin(const std::string& data_dir, int w, int h, int skin, int kind, const char* tag, std::string* error,
               const std::function<bool(int load)>& body) {
    namespace fs = std::filesystem;
    std::error_code ec;
    plat_config c;
    c.backend = "headless";
    c.width = w;
    c.height = h;
    c.data_dir = data_dir;
    // The process id keeps two runs with the same tag out of each other's folder, which is deleted
    // at the end.
    c.runtime_dir = (fs::temp_directory_path() / (std::string(tag) + "-" + std::to_string(::getpid()))).string();
    fs::create_directories(c.runtime_dir, ec);
    fs::permissions(c.runtime_dir, fs::perms::owner_all, ec);
    if (plat_init(&c) != 0) {
        *error = "the platform layer did not start";
        return false;
    }
    gvm_settings settings{};
    settings.skin = static_cast<uint16_t>(skin);
    gvm_app_context ctx{};
    ctx.settings = &settings;
    ctx.screen_width = static_cast<uint16_t>(w);
    ctx.screen_height = static_cast<uint16_t>(h);
    gvm_hmi_set_app_context(&ctx);
    bool ok = gvm_hmi_alloc_bitmap_buffers_of(static_cast<size_t>(w) * h * 3) == 1;
    if (!ok) *error = "no memory for the bitmap buffers";
    // `body` runs after a failed load too and has to check the code it gets.
    if (ok) ok = body(gvm_hmi_load_skin("", skin, kind));
    gvm_hmi_close_resource_pack();
    gvm_hmi_free_layout_bitmap_cache();
    gvm_hmi_free_bitmap_buffers();
    // `ctx` and `settings` are locals, so the toolkit must drop its pointer before they go out of
    // scope.
    gvm_hmi_set_app_context(nullptr);
    plat_shutdown();
    fs::remove_all(c.runtime_dir, ec);
    return ok;
}

}  // namespace packbuild
