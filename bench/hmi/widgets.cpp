// Widgets: a list of 5 rows drawn at 800x480 with its track, thumb, row
// images and texts (budget 1 ms), laying a list out with its states
// (budget 5 us), the next focus over 200 buttons (budget 10 us) and a
// message box opened and drawn at 800x480 (budget 5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "platform/platform.h"
#include "tools/fontbuild/lib/font_writer.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/skin_files.h"

namespace {

namespace fs = std::filesystem;

// Every glyph a filled box two pixels in from its cell: drawing costs what
// a real glyph's spans cost, near enough.
bool box_glyph(char16_t, int w, int h, bool, uint8_t* cell) {
    for (int y = 2; y < h - 2; ++y) std::memset(cell + y * w + 2, 255, static_cast<size_t>(std::max(w - 4, 0)));
    return true;
}

const char16_t* row_text(int32_t item, char16_t* buffer, int32_t) {
    const char* t = "Station of the long road number ";
    int n = 0;
    for (; t[n]; ++n) buffer[n] = static_cast<char16_t>(t[n]);
    buffer[n++] = static_cast<char16_t>(u'0' + item / 10);
    buffer[n] = static_cast<char16_t>(u'0' + item % 10);
    return nullptr;
}
int32_t third_marked(int32_t item) { return item % 3 == 0 ? 1 : 0; }

// The 800x480 demo pack and fonts in a folder of their own, the toolkit
// started over them, skin 1 loaded, a list of 40 items on 5 rows.
struct world {
    fs::path root = fs::temp_directory_path() / ("gvm-bench-widgets-" + std::to_string(::getpid()));
    gvm_settings settings{};
    gvm_app_context ctx{};
    gvm_list list{};
    bool ok = false;

    world() {
        fs::remove_all(root);
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        std::vector<std::string> written;
        std::string error;
        const std::vector<std::string> folder = {"RES_800x480_H"};
        gvm_fontbuild::build_options fo;
        fo.cjk = {u'中'};
        fo.prf_first = 0x4E00;
        fo.prf_last = 0x4E2D;
        if (!packbuild::write_demo_packs(root.string(), false, &written, &error, folder) ||
            !packbuild::write_demo_skin_files(root.string(), &written, &error, folder) ||
            !gvm_fontbuild::write_all_fonts(root.string(), box_glyph, fo, &error))
            return;
        plat_config c;
        c.backend = "headless";
        c.width = 800;
        c.height = 480;
        c.data_dir = root.string();
        c.runtime_dir = (root / "run").string();
        if (plat_init(&c) != 0) return;
        settings.skin = 1;
        ctx.settings = &settings;
        ctx.screen_width = 800;
        ctx.screen_height = 480;
        ctx.display_slot = 2;
        gvm_hmi_set_app_context(&ctx);
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(800, 480, nullptr);
        gvm_gdi_startup();
        gvm_hmi_alloc_bitmap_buffers_of(800 * 480 * 3);
        if (gvm_gdi_load_bitmap_fonts("GVMFONT.BIN") != 0) return;
        gvm_gdi_load_prf_fonts("");
        gvm_hmi_config().orientation = 1;
        gvm_hmi_set_resolution_class(5);
        gvm_hmi_load_colour_schemes("");
        if (gvm_hmi_load_landscape_skin(1) != 1) return;
        gvm_hmi_list_build_styles();
        gvm_hmi_set_current_screen(770400);
        gvm_hmi_list_create(&list, 100, 60, 600, 400, 0, 5);
        gvm_hmi_list_set_offsets(&list, 20, 0, 0);
        gvm_hmi_list_set_callbacks(&list, row_text, nullptr, third_marked);
        gvm_hmi_list_layout(&list, 0);
        gvm_hmi_list_set_count(&list, 40);
        gvm_hmi_list_set_top(&list, 10);
        ok = true;
    }
    ~world() {
        gvm_hmi_clear_buttons();
        gvm_gdi_free_prf_fonts();
        gvm_gdi_free_bitmap_fonts();
        gvm_hmi_close_resource_pack();
        gvm_hmi_free_layout_bitmap_cache();
        gvm_hmi_free_bitmap_buffers();
        gvm_gdi_shutdown();
        plat_shutdown();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

world& the_world() {
    static world w;
    return w;
}

void BM_ListDraw(benchmark::State& state) {
    world& w = the_world();
    if (!w.ok) {
        state.SkipWithError("the demo pack or the fonts did not load");
        return;
    }
    gvm_button_list all{GVM_BUTTON_COUNT, gvm_hmi_button(0)};
    for (auto _ : state) {
        gvm_hmi_list_draw(&w.list);
        gvm_hmi_draw_buttons(&all);
        gvm_hmi_list_draw_texts(&w.list);
    }
}
BENCHMARK(BM_ListDraw)->Unit(benchmark::kMicrosecond);

void BM_ListLayoutAndStates(benchmark::State& state) {
    world& w = the_world();
    if (!w.ok) {
        state.SkipWithError("the demo pack did not load");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(gvm_hmi_list_layout(&w.list, 0));
        benchmark::DoNotOptimize(gvm_hmi_list_update_states(&w.list));
    }
}
BENCHMARK(BM_ListLayoutAndStates);

// A screen of 200 buttons, 20 columns by 10 rows of 36 x 40 pixels: the
// focus goes right from the last button of a middle row (no candidate in
// the row, so the search and the wrap-around both run over all of them).
void BM_NextFocus200(benchmark::State& state) {
    std::vector<gvm_button> buttons(200);
    for (int i = 0; i < 200; ++i) {
        gvm_button& b = buttons[static_cast<size_t>(i)];
        b.left = static_cast<int16_t>((i % 20) * 40);
        b.top = static_cast<int16_t>((i / 20) * 46);
        b.right = static_cast<int16_t>(b.left + 35);
        b.bottom = static_cast<int16_t>(b.top + 39);
        b.enabled = 1;
        b.images[0] = 1;
    }
    const gvm_button_list list{200, buttons.data()};
    for (auto _ : state) benchmark::DoNotOptimize(gvm_hmi_next_focus(119, GVM_DIR_RIGHT, &list));
}
BENCHMARK(BM_NextFocus200);

// A confirm opened over the current screen and drawn from the skin.
void BM_MessageBoxOpenAndDraw(benchmark::State& state) {
    world& w = the_world();
    if (!w.ok) {
        state.SkipWithError("the demo pack did not load");
        return;
    }
    for (auto _ : state) {
        gvm_hmi_set_current_screen(770400);
        gvm_hmi_set_current_screen(
            gvm_hmi_show_confirm(u"中中中中中中中中中中中中中中中中中中中中中中中中", nullptr, 0));
        gvm_hmi_message_box_draw(nullptr);
    }
    gvm_hmi_set_current_screen(770400);
}
BENCHMARK(BM_MessageBoxOpenAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
