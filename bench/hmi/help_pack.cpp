// The help pack: opening the 800x480 demo pack and loading its page 0
// (budget 5 ms), and unpacking and drawing its full-screen picture (budget
// 15 ms).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/hmi/toolkit_world.h"
#include "hmi/screens/help/help_pack_format.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "tools/packbuild/lib/help_pack_builder.h"

namespace {

// The demo kit's pack of 800x480, skin 1, in the world's resolution folder.
struct world : toolkit_bench::toolkit_world {
    bool ok = false;
    // Each step needs the one before: the pack is written before the toolkit starts and the image
    // hook is set before the pack is opened. Any early return leaves ok false, and the benchmarks
    // then skip themselves.
    world() : toolkit_world("gvm-bench-help-") {
        std::vector<uint8_t> bytes;
        std::string error;
        const std::vector<std::u16string> labels(5, u"市中心 → 东门大街");
        if (!packbuild::help_pack_bytes(packbuild::demo_help_pack(800, 480, 1, labels), &bytes, &error)) return;
        std::filesystem::create_directories(root / "RES_800x480_H");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the pack is opened.
        std::ofstream(root / "RES_800x480_H" / "NaviHelp_1.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!start()) return;
        gvm_toolkit_hooks hooks;
        hooks.help_get_image = gvm_hmi_help_get_image;
        gvm_hmi_set_toolkit_hooks(hooks);
        ok = gvm_hmi_help_pack_open() == 0;
    }
    // A derived destructor runs before its base's, so the pack is closed while the toolkit world
    // still stands.
    ~world() { gvm_hmi_help_pack_close(); }
};

// Built at the first call and kept until the program ends; both benchmarks ask for it ahead of
// their loops, so its making is not timed.
world& the_world() {
    static world w;
    return w;
}

gvm_help_element g_elements[GVM_HELP_MAX_ELEMENTS];

void BM_OpenAndLoadPage0(benchmark::State& state) {
    if (!the_world().ok) {
        state.SkipWithError("the demo help pack did not open");
        return;
    }
    for (auto _ : state) {
        gvm_hmi_help_pack_open();
        // The buttons are cleared and the list made anew in every round, so that each load starts
        // from the same state.
        gvm_hmi_clear_buttons();
        gvm_button_list list{0, gvm_hmi_button(0)};
        gvm_help_page_info info{};
        benchmark::DoNotOptimize(gvm_hmi_help_load_page(0, &list, g_elements, &info));
    }
    state.counters["budget_ms"] = 5;
}
BENCHMARK(BM_OpenAndLoadPage0)->Unit(benchmark::kMillisecond);

void BM_DrawFullScreenPicture(benchmark::State& state) {
    if (!the_world().ok) {
        state.SkipWithError("the demo help pack did not open");
        return;
    }
    // The page is loaded here as well, so that this benchmark can run alone under a filter.
    gvm_hmi_help_pack_open();
    gvm_button_list list{0, gvm_hmi_button(0)};
    gvm_help_page_info info{};
    gvm_hmi_help_load_page(0, &list, g_elements, &info);
    // The budget is meant for a picture of the full screen; a smaller one would give a time that
    // says nothing about it.
    if (info.width != 800 || info.height != 480) {
        state.SkipWithError("page 0 has no full-screen picture");
        return;
    }
    for (auto _ : state) gvm_hmi_draw_help_picture(0, 0, info.background, toolkit_bench::k_slot);
    state.counters["budget_ms"] = 15;
}
BENCHMARK(BM_DrawFullScreenPicture)->Unit(benchmark::kMillisecond);

}  // namespace
