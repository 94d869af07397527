// Fuzzes the colour scheme file and the start-up picture file as the
// start-up reads them.  Bit 0 of the first byte picks the file; the rest is
// a damaged copy of the demo file (fuzz_files.h).  The colour scheme file
// is read into fresh tables, sorted against three listed style packs and
// each scheme selected; the start-up picture of every orientation, stage
// and skin is drawn onto a 64 x 48 surface.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/skin_files_format.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_files.h"
#include "tools/packbuild/lib/skin_files.h"

namespace {

constexpr int k_w = 64, k_h = 48;
std::string g_root;
std::vector<uint8_t> g_colours, g_splash;
gvm_settings g_settings{};
gvm_app_context g_ctx{};

void read_colours(const std::vector<uint8_t>& file) {
    fuzz_files::put(g_root + "/" + GVM_COLOUR_FILE_NAME, file.data(), file.size());
    gvm_hmi_reset_colour_schemes();
    gvm_style_pack_list& l = gvm_hmi_style_pack_list();
    gvm_hmi_list_style_packs(l.packs, &l.count);
    gvm_hmi_load_colour_schemes("");
    gvm_hmi_sort_colour_schemes();
    for (int id = 0; id <= 11; ++id) gvm_hmi_select_scheme_colours(id);
}

void draw_splash(const std::vector<uint8_t>& file) {
    fuzz_files::put(g_root + "/RES_64x48_H/" + GVM_SPLASH_FILE_NAME, file.data(), file.size());
    gvm_hmi_set_full_redraw(1);
    for (int16_t orientation : {0, 1})
        for (int stage : {0, 1})
            for (uint16_t skin : {1, 2}) {
                gvm_hmi_config().orientation = orientation;
                g_settings.skin = skin;
                gvm_hmi_show_splash(stage);
            }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_root = fuzz_files::work_folder("skin_files");
    std::filesystem::create_directories(g_root + "/run");
    std::filesystem::create_directories(g_root + "/RES_64x48_H");
    std::filesystem::permissions(g_root + "/run", std::filesystem::perms::owner_all);
    for (const char* t : {"_1cambridgeblue", "_2babyblue", "x"}) {
        const uint8_t b = 0;
        fuzz_files::put(g_root + "/RES_64x48_H/brenvoranavirender" + t + ".dll", &b, 1);
        fuzz_files::put(g_root + "/RES_64x48_H/brenvoranavisymbol" + t + ".dll", &b, 1);
    }
    plat_config c;
    c.backend = "headless";
    c.width = k_w;
    c.height = k_h;
    c.data_dir = g_root;
    c.runtime_dir = g_root + "/run";
    if (plat_init(&c) != 0) abort();
    g_ctx.settings = &g_settings;
    g_ctx.screen_width = k_w;
    g_ctx.screen_height = k_h;
    g_ctx.display_slot = 2;
    gvm_hmi_set_app_context(&g_ctx);
    gvm_hmi_alloc_bitmap_buffers_of(k_w * k_h * 3);
    gvm_gdi_set_surface_layout("2110");
    gvm_gdi_set_display(k_w, k_h, nullptr);
    gvm_gdi_startup();
    g_colours = packbuild::colour_file_bytes(packbuild::demo_colour_file());
    // Small pictures: the walk and the size checks matter, not the art.
    std::vector<packbuild::splash_entry> e(8);
    for (size_t p = 0; p < e.size(); ++p) {
        e[p].width = 16 + uint32_t(p);
        e[p].height = 8;
        e[p].pixels.assign(e[p].width * e[p].height, uint16_t(p));
    }
    g_splash = packbuild::splash_file_bytes(e);
    atexit([] {
        gvm_hmi_free_bitmap_buffers();
        gvm_gdi_shutdown();
        plat_shutdown();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;  // the damage reads a cut length from bytes 1-2
    if (data[0] & 1)
        draw_splash(fuzz_files::damaged(g_splash, data, size));
    else
        read_colours(fuzz_files::damaged(g_colours, data, size));
    return 0;
}
