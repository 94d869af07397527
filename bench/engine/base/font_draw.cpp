// Text drawing: one line of 20 mixed characters on the bitmap path (plain
// and doubled) and on the grey-level path with preloaded and with
// file-read glyphs, from small fonts the builder writes at start.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/surface.h"
#include "platform/platform.h"
#include "tools/fontbuild/lib/font_writer.h"

namespace {

bool pattern(char16_t code, int w, int h, bool mono, uint8_t* cell) {
    for (int i = 0; i < w * h; ++i) {
        uint8_t v = uint8_t(code * 7 + i * 13);
        cell[i] = mono ? (v & 0x80 ? 255 : 0) : v;
    }
    return true;
}

struct fonts_ready {
    std::filesystem::path root;
    fonts_ready() {
        char tmpl[] = "/tmp/gvm-bench-fonts-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        root = tmpl;
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
        plat_config c;
        c.backend = "headless";
        c.data_dir = root.string();
        c.runtime_dir = (root / "run").string();
        if (plat_init(&c) != 0) std::abort();
        gvm_fontbuild::build_options o;
        for (char16_t ch = 0x4E00; ch < 0x4E00 + 4000; ++ch) o.cjk.push_back(ch);
        o.prf_first = 0x4E00;
        o.prf_last = 0x4E00 + 3999;  // 4000 codes: the first 2000 of the table are preloaded
        o.caches = false;
        std::string error;
        if (!gvm_fontbuild::write_all_fonts(root.string(), pattern, o, &error)) std::abort();
        gvm_gdi_set_display(480, 272, nullptr);
        gvm_gdi_startup();
    }
    ~fonts_ready() {
        gvm_gdi_shutdown();
        plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

fonts_ready& ready() {
    static fonts_ready r;
    return r;
}

// 20 characters: ASCII, CJK of the preloaded half (or of the other half) and
// a symbol.
std::u16string line(char16_t cjk_base) {
    std::u16string t;
    for (int i = 0; i < 20; ++i) t += (i % 3 == 0) ? char16_t('a' + i) : char16_t(cjk_base + i * 37);
    t[10] = 0xFF0C;
    return t;
}

void BM_DrawText(benchmark::State& state, int size, char16_t cjk_base) {
    ready();
    std::u16string t = line(cjk_base);
    for (auto _ : state) gvm_gdi_draw_text(3, 5, t.c_str(), 0x00FFFFFF, 0, size, 2);
}

// The code table lists F..L in order, so codes from 0x4E00 are preloaded and
// codes from 0x4E00 + 2000 are read from the file.
BENCHMARK_CAPTURE(BM_DrawText, bitmap_14px, 2, 0x4E00);
BENCHMARK_CAPTURE(BM_DrawText, bitmap_32px_doubled, 30, 0x4E00);
BENCHMARK_CAPTURE(BM_DrawText, grey_24px_preloaded, 10, 0x4E00);
BENCHMARK_CAPTURE(BM_DrawText, grey_24px_from_file, 10, 0x4E00 + 2000);

}  // namespace
