// Skins: a skin switch on the 800x480 demo pack (load, colours, the
// initialiser, the user point tables, the screen's resume; budget 15 ms),
// the style packs and the colour scheme file as start-up reads them
// (budget 2 ms), an icon lookup (budget 50 ns) and 200 icons drawn
// (budget 1 ms).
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
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/skins/skin_files_format.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/pack_writer.h"
#include "tools/packbuild/lib/skin_files.h"

namespace {

namespace fs = std::filesystem;

// The 800x480 demo pack, the colour scheme file and three style packs in a
// folder of their own, the toolkit started over them, skin 1 loaded.
struct world : toolkit_bench::toolkit_world {
    // Stays false when the constructor returns early, so a failed pack write, a failed toolkit
    // start and a skin that does not load all reach the benchmarks as this one flag.
    bool ok = false;

    world() : toolkit_world("gvm-bench-skins-") {
        std::vector<std::string> written;
        std::string error;
        // The same one-entry list goes to both writers and names the folder for the style packs
        // below, so all the files land together.
        const std::vector<std::string> folder = {"RES_800x480_H"};
        if (!packbuild::write_demo_packs(root.string(), false, &written, &error, folder) ||
            !packbuild::write_demo_skin_files(root.string(), &written, &error, folder))
            return;
        // Two files for each of the three names, one per stem, make six in all.
        for (const char* t : {"_1cambridgeblue", "_2babyblue", "_3peagreen"})
            for (const char* stem : {"brenvoranavirender", "brenvoranavisymbol"})
                packbuild::write_file((root / folder[0] / (std::string(stem) + t + ".dll")).string(), {0}, &error);
        if (!start()) return;
        gvm_hmi_config().orientation = 1;
        gvm_hmi_set_resolution_class(5);
        gvm_style_pack_list& l = gvm_hmi_style_pack_list();
        gvm_hmi_list_style_packs(l.packs, &l.count);
        gvm_hmi_load_colour_schemes("");
        // The load reports success as 1, and any other result leaves the world unusable.
        ok = gvm_hmi_load_landscape_skin(1) == 1;
    }
};

// Built on the first call and kept until the process ends. Each benchmark calls this before its
// loop, so the file writing and the first skin load are not timed. The benchmarks share the one
// world, so a skin or setting changed by one is still in place for the next.
world& the_world() {
    static world w;
    return w;
}

void BM_SkinSwitch(benchmark::State& state) {
    if (!the_world().ok) {
        state.SkipWithError("the demo pack did not load");
        return;
    }
    // The first pass asks for skin 2, the next for 1, and so on, so consecutive passes never ask
    // for the same skin.
    int skin = 1;
    for (auto _ : state) {
        skin = skin == 1 ? 2 : 1;
        benchmark::DoNotOptimize(gvm_hmi_switch_skin(skin));
    }
}
BENCHMARK(BM_SkinSwitch)->Unit(benchmark::kMillisecond);

void BM_StylePacksAndColourFile(benchmark::State& state) {
    if (!the_world().ok) {
        state.SkipWithError("the demo pack did not load");
        return;
    }
    for (auto _ : state) {
        gvm_hmi_reset_colour_schemes();
        gvm_style_pack_list& l = gvm_hmi_style_pack_list();
        gvm_hmi_list_style_packs(l.packs, &l.count);
        gvm_hmi_load_colour_schemes("");
        gvm_hmi_sort_colour_schemes();
        benchmark::DoNotOptimize(l.count);
    }
}
BENCHMARK(BM_StylePacksAndColourFile)->Unit(benchmark::kMicrosecond);

void BM_IconLookup(benchmark::State& state) {
    if (!the_world().ok) {
        state.SkipWithError("the demo pack did not load");
        return;
    }
    int e = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gvm_hmi_lookup_icon_bitmap(gvm_hmi_map_icon_code(e), 1));
        // Steps through every icon code and wraps to 0 after the last, so the time is an average
        // over the whole table. The compare keeps a division out of a very short loop.
        e = e == GVM_MAP_ICON_COUNT - 1 ? 0 : e + 1;
    }
}
BENCHMARK(BM_IconLookup);

void BM_Draw200Icons(benchmark::State& state) {
    if (!the_world().ok) {
        state.SkipWithError("the demo pack did not load");
        return;
    }
    the_world().settings.view_mode = GVM_VIEW_MODE_3D;
    for (auto _ : state) {
        // A grid of 20 columns and 10 rows: icon 0 is at (20, 20) and icon 199 at (20 + 19 * 38,
        // 20 + 9 * 44) = (742, 416), inside 800x480. One pass times all 200 icons together.
        for (int i = 0; i < 200; ++i)
            gvm_hmi_draw_map_icon(20 + (i % 20) * 38, 20 + (i / 20) * 44, gvm_hmi_map_icon_code(i % GVM_MAP_ICON_COUNT),
                                  i % 3, 2);
    }
}
BENCHMARK(BM_Draw200Icons)->Unit(benchmark::kMicrosecond);

}  // namespace
