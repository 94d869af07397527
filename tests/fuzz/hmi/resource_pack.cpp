// Fuzzes the resource pack and the bitmap cache file as the skin load and
// the drawing read them.  A small pack and its cache file are built once;
// each input is either a raw pack or a list of byte patches over the pair
// (offsets past the pack land in the cache file).  The pack is read from
// memory; the load must fail cleanly or give a skin whose every image,
// strip icon and table entry can be drawn without touching memory it does
// not own.
#include <stdio.h>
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
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/dpad.h"
#include "platform/platform.h"
#include "tools/packbuild/lib/pack_builder.h"

namespace {

// Goes into the context as the display slot at start-up and into every bitmap draw, so the two
// agree.
constexpr int k_slot = 2;
// The good pack and cache file. Patches change these buffers in place, so they must be back to
// their built bytes before the next input.
std::vector<uint8_t> g_pack, g_cache;
std::filesystem::path g_root;
gvm_settings g_settings{};
gvm_app_context g_ctx{};

// The image offsets here are read back by number in draw_everything: 4064 as the pressed button
// image and 4608 as the 12x9 bar, so a change here needs one there.
const char k_manifest[] =
    "picture gen=logo size=*:12x8\n"
    "strip n=1 gen=poi_icon size=*:4x4\n"
    "strip n=2 gen=poi_icon size=*:5x5\n"
    "image at=8 gen=car_arrow names=0:6:2 size=*:10x10\n"
    "image at=4608 count=5 gen=placeholder size=*:12x9\n"
    "image at=4848 count=4 gen=list_row size=*:24x6\n"
    "image at=4048 gen=dpad state=normal size=*:40x20\n"
    "image at=4056 gen=dpad state=focused size=*:40x20\n"
    "image at=4064 gen=dpad state=pressed size=*:40x20\n"
    "image at=13712 count=6 gen=compass size=*:10x10\n";

void build_samples() {
    std::vector<packbuild::manifest_entry> m;
    std::string error;
    packbuild::pack p;
    packbuild::build_options o;
    o.skin_ids = {0, 1};
    // Each step needs the output of the one before; the chain stops at the first failure, so error
    // holds that step's message.
    if (!packbuild::parse_manifest(k_manifest, &m, &error) || !packbuild::build_pack(m, o, &p, &error) ||
        !packbuild::write_pack(p, {}, &g_pack, &error) ||
        !packbuild::write_cache_file(p, {{1, GVM_SKIN_KIND_LANDSCAPE}}, &g_cache, &error)) {
        fprintf(stderr, "fuzz_resource_pack: %s\n", error.c_str());
        abort();
    }
}

void draw_everything() {
    // Table entries are 8 bytes apart, and the bound leaves out a last entry that is not whole.
    for (int at = 0; at + 8 <= static_cast<int>(GVM_SKIN_RECORD_SIZE); at += 8) {
        const gvm_skin_image i = gvm_hmi_skin_image(at);
        if (i.handle == 0) continue;
        const int kind = gvm_hmi_is_layout_bitmap(i.handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK;
        // The negative origin makes the image start outside the top left corner, which exercises
        // clipping; width and height come from the possibly damaged table.
        gvm_hmi_draw_bitmap(-3, -2, i.width, i.height, i.handle, 0, k_slot, kind);
        gvm_hmi_draw_bitmap_blended(5, 5, i.width, i.height, i.handle, 0xFF00FF, k_slot, kind, 50);
    }
    for (int s = 1; s <= 2; ++s) {
        const gvm_skin_image size = gvm_hmi_strip_icon_size(s);
        for (int k = 0; k < GVM_STRIP_ICONS; k += 11)
            gvm_hmi_draw_bitmap(1, 1, size.width, size.height, gvm_hmi_strip_icon(s, k), 0, k_slot, GVM_SOURCE_MEMORY);
    }
    const gvm_skin_image pic = gvm_hmi_pack_picture();
    gvm_hmi_draw_bitmap(0, 0, pic.width, pic.height, pic.handle, 0, k_slot, GVM_SOURCE_MEMORY);
    // The arrow table must be built from this skin before the loop below reads its handles.
    gvm_hmi_build_car_arrow_table();
    gvm_hmi_build_shield_digit_tables();
    const gvm_skin_image arrow = gvm_hmi_skin_image(GVM_CAR_ARROW_SIZE_IMAGE);
    for (uint32_t h : gvm_hmi_skin_tables().car_arrow)
        gvm_hmi_draw_bitmap(2, 2, arrow.width, arrow.height, h, 0, k_slot, GVM_SOURCE_PACK);
    gvm_button b{};
    const gvm_skin_image pad = gvm_hmi_skin_image(GVM_SHAPED_BUTTON_IMAGE);
    b.left = -4;
    b.top = 3;
    // Right and bottom are inclusive: an undamaged 40x20 image gives -4 to 35 across and 3 to 22
    // down.
    b.right = static_cast<int16_t>(b.left + pad.width - 1);
    b.bottom = static_cast<int16_t>(b.top + pad.height - 1);
    b.enabled = 1;
    b.state = GVM_BUTTON_PRESSED;
    b.images[0] = pad.handle;
    b.images[1] = gvm_hmi_skin_image(4064).handle;
    gvm_hmi_set_dpad_zone(3);
    gvm_hmi_draw_shaped_button(&b);
    gvm_hmi_draw_bar_bitmap(gvm_hmi_skin_image(4608).handle, 12, 9);
}

// The pack is read from memory; the cache file, read by name, is written
// only when it differs from the one on disk.
void run(uint8_t* pack, size_t pack_size, const std::vector<uint8_t>* cache) {
    static std::vector<uint8_t> on_disk;
    static bool present = false;
    const std::filesystem::path cache_path = g_root / GVM_BITMAP_CACHE_FILE_NAME;
    // Without a cache the file of an earlier run must go, or this load would still find it.
    if (!cache && present) {
        std::error_code ec;
        std::filesystem::remove(cache_path, ec);
        // Patched bytes differ from the remembered copy and so force a rewrite, as do the restored
        // bytes on the next run with a cache.
        present = false;
    } else if (cache && (!present || *cache != on_disk)) {
        FILE* f = fopen(cache_path.c_str(), "wb");
        if (f) {
            fwrite(cache->data(), 1, cache->size(), f);
            fclose(f);
        }
        on_disk = *cache;
        present = true;
    }
    FILE* f = fmemopen(pack, pack_size, "rb");
    if (!f) return;
    if (gvm_hmi_adopt_resource_pack(f, "") == GVM_SKIN_LOADED &&
        gvm_hmi_load_skin("", 1, static_cast<int>(GVM_SKIN_KIND_LANDSCAPE)) == GVM_SKIN_LOADED)
        draw_everything();
    // Runs whether or not the load succeeded: a raw pack lies in the fuzzer's own buffer, which
    // must not be read after this input returns.
    gvm_hmi_close_resource_pack();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The process id keeps fuzzers running in parallel from overwriting each other's cache file.
    g_root = std::filesystem::temp_directory_path() / ("gvm-fuzz-pack-" + std::to_string(getpid()));
    std::filesystem::create_directories(g_root / "run");
    std::filesystem::permissions(g_root / "run", std::filesystem::perms::owner_all);
    plat_config c;
    c.backend = "headless";
    c.width = 64;
    c.height = 48;
    c.data_dir = g_root.string();
    c.runtime_dir = (g_root / "run").string();
    if (plat_init(&c) != 0) abort();
    // The same skin number as in the load call and in the cache file built below.
    g_settings.skin = 1;
    g_ctx.settings = &g_settings;
    g_ctx.screen_width = 64;
    g_ctx.screen_height = 48;
    g_ctx.display_slot = k_slot;
    gvm_hmi_set_app_context(&g_ctx);
    gvm_hmi_alloc_bitmap_buffers_of(64 * 48 * 3 * 4);
    gvm_gdi_set_surface_layout("2110");
    gvm_gdi_set_display(64, 48, nullptr);
    gvm_gdi_startup();
    build_samples();
    // The pack and bitmap memory are released before the drawing layer and platform they were set
    // up on; the folder goes last, with an error code so that a failed removal does not throw
    // during exit.
    atexit([] {
        gvm_hmi_close_resource_pack();
        gvm_hmi_free_layout_bitmap_cache();
        gvm_hmi_free_bitmap_buffers();
        gvm_gdi_shutdown();
        plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    });
    return 0;
}

// Bit 0 of the first byte chooses raw pack (0) or patches (1), and bit 1 adds the cache file, so 3
// means patches with the cache present. At least one byte must follow.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0];
    ++data, --size;
    if ((mode & 1) == 0) {
        // fmemopen only reads in mode "rb".
        run(const_cast<uint8_t*>(data), size, (mode & 2) ? &g_cache : nullptr);
        return 0;
    }
    // Patches are applied in place and taken back after the run.
    struct patch {
        uint8_t* at;
        uint8_t was;
    };
    std::vector<patch> undo;
    const size_t total = g_pack.size() + g_cache.size();
    // A patch is five bytes, a little-endian offset and the new value; at most 64 are taken and an
    // incomplete tail is ignored.
    for (size_t i = 0; i + 5 <= size && i < 5 * 64; i += 5) {
        const uint32_t at =
            uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 | uint32_t(data[i + 3]) << 24;
        // With a pack of 1000 bytes and a cache of 200, offset 2300 wraps to 1100 and lands on
        // cache byte 100.
        const size_t where = at % total;
        uint8_t* p = where < g_pack.size() ? &g_pack[where] : &g_cache[where - g_pack.size()];
        undo.push_back({p, *p});
        *p = data[i + 4];
    }
    run(g_pack.data(), g_pack.size(), (mode & 2) ? &g_cache : nullptr);
    // Newest first matters when one byte is patched twice: 7 to 9 to 4 records 7 then 9, and only
    // the reverse order ends on 7.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) *it->at = it->was;
    return 0;
}
