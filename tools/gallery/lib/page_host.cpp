/*
 * Brings the headless platform and the toolkit up in a constructor and takes them down in the
 * destructor, so that a page holds its whole surroundings as one scoped object. Callers test `up`
 * before they draw, since a failed start is told only by that flag and `*error`. The toolkit's
 * state is shared by the process, so one host must end before the next begins. No skin is loaded
 * here: the page does that, draws into the page slot and hands it to save_page_slot.
 */
#include "tools/gallery/lib/page_host.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace gallery {

namespace fs = std::filesystem;

// An early return still leaves a constructed object, so the destructor runs after a failed start
// too.
page_host::page_host(const host_options& o, std::string* error) {
    std::error_code ec;
    runtime = (fs::temp_directory_path() / ("gvm-gallery-" + o.name + "-" + std::to_string(::getpid()))).string();
    fs::create_directories(runtime, ec);
    fs::permissions(runtime, fs::perms::owner_all, ec);
    plat_config c;
    c.backend = "headless";
    c.width = o.width;
    c.height = o.height;
    c.data_dir = o.kit;
    c.runtime_dir = runtime;
    if (!o.script.empty()) {
        c.script = (fs::path(runtime) / "input.txt").string();
        // The temporary stream closes at the end of this statement, so the script is written out
        // before plat_init gets its path.
        std::ofstream(c.script) << o.script;
    }
    if (plat_init(&c) != 0) {
        *error = "the platform layer did not start";
        return;
    }
    settings.skin = 1;
    // The context points at the host's own settings, so a page's later writes to x.settings show
    // through it.
    ctx.settings = &settings;
    ctx.screen_width = static_cast<uint16_t>(o.width);
    ctx.screen_height = static_cast<uint16_t>(o.height);
    ctx.display_slot = k_page_slot;
    ctx.backup_slot = static_cast<decltype(ctx.backup_slot)>(o.backup_slot);
    gvm_hmi_set_app_context(&ctx);
    gvm_hmi_set_install_folder("");
    if (o.window_class) {
        window =
            plat_create_window(o.window_class, o.name.c_str(), o.window_proc ? o.window_proc : &plat_def_window_proc);
        if (!window) {
            *error = "no window";
            return;
        }
    }
    const int sw = o.surface_width > 0 ? o.surface_width : o.width;
    const int sh = o.surface_height > 0 ? o.surface_height : o.height;
    gvm_gdi_set_surface_layout("2110");
    gvm_gdi_set_display(static_cast<uint16_t>(sw), static_cast<uint16_t>(sh), nullptr);
    gvm_gdi_startup();
    // The larger area counts: an 800x600 sheet on a 320x240 display asks for max(480000, 76800) *
    // 3 = 1440000.
    if (gvm_hmi_alloc_bitmap_buffers_of(static_cast<size_t>(std::max(sw * sh, o.width * o.height)) * 3) != 1) {
        *error = "no memory for the bitmap buffers";
        return;
    }
    if (o.fonts) {
        // Missing fonts do not fail the start; the page can read `fonts` and report it.
        fonts = gvm_gdi_load_bitmap_fonts("GVMFONT.BIN") == 0;
        gvm_gdi_load_prf_fonts("");
    }
    gvm_hmi_reset_colour_schemes();
    if (o.colour_schemes) gvm_hmi_load_colour_schemes("");
    gvm_hmi_reset_layout_selection();
    // Drops what an earlier page left in the shared configuration, so the orientation has to be
    // set after it.
    gvm_hmi_config() = gvm_config{};
    gvm_hmi_config().orientation = o.width > o.height ? 1 : 0;
    gvm_hmi_detect_resolution_class(o.width, o.height);
    up = true;
}

page_host::~page_host() {
    gvm_hmi_marquee_stop();
    gvm_hmi_clear_buttons();
    gvm_gdi_free_prf_fonts();
    gvm_gdi_free_bitmap_fonts();
    gvm_hmi_close_resource_pack();
    gvm_hmi_free_layout_bitmap_cache();
    gvm_hmi_free_bitmap_buffers();
    gvm_gdi_shutdown();
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    gvm_hmi_set_app_context(nullptr);
    gvm_hmi_set_resolution_class(100);
    gvm_hmi_reset_layout_selection();
    gvm_hmi_invalidate_icon_table();
    plat_shutdown();
    std::error_code ec;
    // The folder goes last, after the platform that was given it has shut down.
    fs::remove_all(runtime, ec);
}

bool save_page_slot(const std::string& folder, const std::string& name, int width, int height,
                    std::vector<std::string>* frames, std::string* error) {
    if (folder.empty()) return true;
    const std::string path = (fs::path(folder) / (name + ".png")).string();
    gvm_rect16 rect{};
    gvm_gdi_get_surface_rect(&rect, k_page_slot);
    // The rectangle's right edge is inclusive: 0 to 799 makes 800 pixels, 1600 bytes a row, even
    // when the saved picture is narrower.
    const int stride = rect.right - rect.left + 1;
    if (!plat_write_png_rgb565(path.c_str(), gvm_gdi_get_surface_pixels(k_page_slot), width, height,
                               size_t(stride) * 2)) {
        *error = "cannot write " + path;
        return false;
    }
    frames->push_back(path);
    return true;
}

int load_display_skin(int skin, int width, int height) {
    return width < height ? gvm_hmi_load_portrait_skin(skin) : gvm_hmi_load_landscape_skin(skin);
}

}  // namespace gallery
