// Bitmap drawing and skin loads: a full-screen 800 x 480 blit with mixed
// alpha (goal: under 1 ms), drawing a 64 x 64 zlib image by handle from the
// pack (under 50 us), and loading a skin of the 800 x 480 demo pack by
// unpacking (under 20 ms) and from "GuiBitmap.dll" (under 5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/hmi/toolkit_world.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "tools/packbuild/lib/pack_builder.h"

namespace {

constexpr int k_w = toolkit_bench::k_width, k_h = toolkit_bench::k_height, k_slot = toolkit_bench::k_slot;

// The toolkit over the demo pack of the 800 x 480 class (and its cache
// file).
struct world : toolkit_bench::toolkit_world {
    std::string error;

    world() : toolkit_world("gvm-bench-packs-") {
        if (!start()) {
            error = "platform";
            return;
        }
        std::vector<std::string> written;
        if (!packbuild::write_demo_packs(root.string(), true, &written, &error)) return;
        error.clear();
    }
    void use_cache_file(bool on) {
        const auto folder = root / "RES_800x480_H";
        std::error_code ec;
        if (on)
            std::filesystem::rename(folder / "GuiBitmap.off", folder / GVM_BITMAP_CACHE_FILE_NAME, ec);
        else
            std::filesystem::rename(folder / GVM_BITMAP_CACHE_FILE_NAME, folder / "GuiBitmap.off", ec);
        gvm_hmi_close_resource_pack();  // the cache file's index is read once per open pack
    }
};

world& the_world() {
    static world w;
    return w;
}

void BM_BlitFullScreenMixedAlpha(benchmark::State& state) {
    the_world();
    std::vector<uint8_t> bitmap(size_t(k_w) * k_h * 3);
    for (size_t i = 0; i < size_t(k_w) * k_h; ++i) {
        const uint8_t alphas[] = {31, 31, 0, 16, 8, 31, 24, 0};
        bitmap[3 * i] = alphas[(i / 7) % 8];
        bitmap[3 * i + 1] = uint8_t(i * 37);
        bitmap[3 * i + 2] = uint8_t(i >> 3);
    }
    for (auto _ : state) {
        gvm_hmi_blit_layout_bitmap(0, 0, k_w, k_h, bitmap.data(), k_slot);
        benchmark::DoNotOptimize(gvm_gdi_get_surface_pixels(k_slot));
    }
}
BENCHMARK(BM_BlitFullScreenMixedAlpha)->Unit(benchmark::kMicrosecond);

// Compass images of the 800 x 480 demo pack are 44 x 44; a 64 x 64 image of
// the same drawing is written into a pack of its own.
void BM_DrawByHandle64(benchmark::State& state) {
    world& w = the_world();
    std::vector<packbuild::manifest_entry> m;
    packbuild::pack p;
    packbuild::build_options o;
    o.skin_ids = {0};
    o.kinds = {GVM_SKIN_KIND_LANDSCAPE};
    std::vector<uint8_t> bytes;
    const auto folder = w.root / "bench64" / "RES_800x480_H";
    std::filesystem::create_directories(folder);
    if (!packbuild::parse_manifest("image at=8 gen=compass size=*:64x64\n", &m, &w.error) ||
        !packbuild::build_pack(m, o, &p, &w.error) || !packbuild::write_pack(p, {}, &bytes, &w.error) ||
        !packbuild::write_file((folder / GVM_PACK_FILE_NAME).string(), bytes, &w.error) ||
        gvm_hmi_load_skin("\\bench64", 0, 1) != GVM_SKIN_LOADED) {
        state.SkipWithError(("pack: " + w.error).c_str());
        return;
    }
    const uint32_t handle = gvm_hmi_skin_image(8).handle;
    for (auto _ : state) gvm_hmi_draw_bitmap(100, 100, 64, 64, handle, 0, k_slot, GVM_SOURCE_PACK);
    gvm_hmi_close_resource_pack();
}
BENCHMARK(BM_DrawByHandle64)->Unit(benchmark::kMicrosecond);

void BM_SkinLoad(benchmark::State& state) {
    world& w = the_world();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    const bool from_file = state.range(0) == 1;
    w.use_cache_file(from_file);
    int skin = 1;
    for (auto _ : state) {
        if (gvm_hmi_load_skin("", skin, 1) != GVM_SKIN_LOADED || gvm_hmi_skin_from_cache_file() != from_file) {
            state.SkipWithError("the skin did not load as expected");
            break;
        }
    }
    state.SetLabel(from_file ? "GuiBitmap.dll" : "unpacking");
    w.use_cache_file(true);
}
BENCHMARK(BM_SkinLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
