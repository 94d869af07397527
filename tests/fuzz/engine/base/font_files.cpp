// Font files come from the storage card: whatever their bytes, loading them
// and drawing text with them must stay within every buffer.  Each input
// patches bytes of a valid small font made by the font builder (so the
// loader's deeper paths are reached at once) and may cut the file short.
//
// Input: [0] which file (grey-level font, its cache, symbol font);
//        [1..2] u16 length to cut to (0xFFFF: keep); then records of
//        {u16 offset; u8 value}, the offset taken modulo the file size
//        (below 0x8000: modulo 64, to hit the headers often).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/surface.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_files.h"
#include "tools/fontbuild/lib/font_writer.h"

namespace {

namespace fs = std::filesystem;

fs::path g_root;
std::vector<uint8_t> g_files[3];
const char* const k_names[3] = {"GVMFNT20.PRF", "GVMFNT20.PCH", "GVMFNSYM.BIN"};

bool pattern(char16_t code, int w, int h, bool mono, uint8_t* cell) {
    for (int i = 0; i < w * h; ++i) {
        uint8_t v = uint8_t(code * 7 + i * 13);
        cell[i] = mono ? (v & 0x80 ? 255 : 0) : v;
    }
    return true;
}

std::vector<uint8_t> slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void spill(const fs::path& p, const std::vector<uint8_t>& bytes) {
    fuzz_files::put(p.string(), bytes.data(), bytes.size());
}

void setup() {
    g_root = fuzz_files::work_folder("fonts");
    fs::create_directories(g_root / "run");
    fs::permissions(g_root / "run", fs::perms::owner_all);
    plat_config c;
    c.backend = "headless";
    c.data_dir = g_root.string();
    c.runtime_dir = (g_root / "run").string();
    if (plat_init(&c) != 0) std::abort();
    gvm_fontbuild::build_options o;
    o.cjk = {0x4E00, 0x4E01, 0x4E02, 0x4E03};
    o.prf_first = 0x4E00;
    o.prf_last = 0x4E07;
    o.symbols = {0x25A1, 0xFF0C, 0x2192};
    std::string error;
    if (!gvm_fontbuild::write_symbol_font((g_root / k_names[2]).string(), pattern, o, &error) ||
        !gvm_fontbuild::write_prf_font((g_root / k_names[0]).string(), 20, pattern, o, &error))
        std::abort();
    for (int i = 0; i < 3; ++i) g_files[i] = slurp(g_root / k_names[i]);
    gvm_gdi_set_display(64, 48, nullptr);
    gvm_gdi_create_surfaces(64, 48);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setup(), true);
    (void)ready;
    if (size < 3) return 0;
    int which = data[0] % 3;
    std::vector<uint8_t> file = g_files[which];
    for (size_t i = 3; i + 3 <= size && !file.empty(); i += 3) {
        size_t off = size_t(data[i] | (data[i + 1] << 8));
        off = off < 0x8000 ? off % 64 % file.size() : off % file.size();
        file[off] = data[i + 2];
    }
    size_t cut = size_t(data[1] | (data[2] << 8));
    if (cut != 0xFFFF && cut < file.size()) file.resize(cut);
    for (int i = 0; i < 3; ++i) spill(g_root / k_names[i], i == which ? file : g_files[i]);

    gvm_gdi_load_symbol_font(k_names[2]);
    gvm_gdi_load_prf_fonts("\\Storage Card\\");
    const char16_t text[] = {u'A', 0x4E00, 0x4E03, 0x4E07, 0x4E08, 0xFF0C, 0x2192, 0x3000, u'z', 0};
    for (int size : {5, 1, 2, 3}) {
        gvm_gdi_draw_text(-3, -2, text, 0x00FFFFFF, 0, size, 2);
        gvm_gdi_draw_text(40, 30, text, 0x00FFFFFF, 0x80000000u, size, 2);
    }
    int w = 0, h = 0;
    gvm_gdi_text_extent(5, text, &w, &h);
    gvm_gdi_free_prf_fonts();
    gvm_gdi_free_symbol_font();
    return 0;
}
