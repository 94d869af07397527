// Fuzzes the help pack as the help viewer reads it.  The input is a damaged
// copy of a small pack the builder writes (fuzz_files.h): opened, every
// page loaded, every picture unpacked and drawn on an 800 x 480 surface,
// every text copied.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/screens/help/help_pack_format.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_files.h"
#include "tools/packbuild/lib/help_pack_builder.h"

namespace {

constexpr int k_w = 800, k_h = 480;
std::string g_file;
std::vector<uint8_t> g_pack;
gvm_settings g_settings{};
gvm_app_context g_ctx{};
gvm_help_element g_elements[GVM_HELP_MAX_ELEMENTS];

void read_pack() {
    if (gvm_hmi_help_pack_open() != 0) return;
    // Page ids as a link names them (one byte), and the first pages' own.
    for (uint32_t id = 0; id < 256; ++id) {
        gvm_hmi_clear_buttons();
        gvm_button_list list{0, gvm_hmi_button(0)};
        gvm_help_page_info info{};
        if (gvm_hmi_help_load_page(id, &list, g_elements, &info) != 0) continue;
        if (info.background >= 0) gvm_hmi_draw_help_picture(0, 0, info.background, 2);
    }
    for (int i = 0; i < 64; ++i) {
        uint16_t w = 0, h = 0;
        uint32_t n = 0;
        if (!gvm_hmi_help_get_image(i, &w, &h, &n)) break;
        gvm_hmi_draw_help_picture(i * 7 - 20, i * 5 - 10, i, 2);
    }
    char16_t text[GVM_HELP_TEXT_UNITS + 1];
    for (uint32_t i = 0; gvm_hmi_help_copy_text(i, text) && i < 64; ++i) {}
    gvm_hmi_help_pack_close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string root = fuzz_files::work_folder("help_pack");
    std::filesystem::create_directories(root + "/run");
    std::filesystem::create_directories(root + "/RES_800x480_H");
    std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
    g_file = root + "/RES_800x480_H/NaviHelp_1.dll";
    plat_config c;
    c.backend = "headless";
    c.width = k_w;
    c.height = k_h;
    c.data_dir = root;
    c.runtime_dir = root + "/run";
    if (plat_init(&c) != 0) abort();
    g_settings.skin = 1;
    g_ctx.settings = &g_settings;
    g_ctx.screen_width = k_w;
    g_ctx.screen_height = k_h;
    g_ctx.display_slot = 2;
    gvm_hmi_set_app_context(&g_ctx);
    gvm_toolkit_hooks hooks;
    hooks.help_get_image = gvm_hmi_help_get_image;
    gvm_hmi_set_toolkit_hooks(hooks);
    gvm_hmi_alloc_bitmap_buffers_of(size_t{k_w + 1} * (k_h + 1) * 3);
    gvm_gdi_set_surface_layout("2110");
    gvm_gdi_set_display(k_w, k_h, nullptr);
    gvm_gdi_startup();
    // Small pictures and pages: the walk and the bounds matter, not the art.
    packbuild::help_pack p = packbuild::demo_help_pack(120, 90, 1, {u"一", u"二"});
    std::string error;
    if (!packbuild::help_pack_bytes(p, &g_pack, &error)) abort();
    atexit([] {
        gvm_hmi_help_pack_close();
        gvm_hmi_free_bitmap_buffers();
        gvm_gdi_shutdown();
        plat_shutdown();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;  // the damage reads a cut length from bytes 1-2
    const std::vector<uint8_t> file = fuzz_files::damaged(g_pack, data, size);
    fuzz_files::put(g_file, file.data(), file.size());
    read_pack();
    return 0;
}
