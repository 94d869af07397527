#pragma once
// Shared set-up of the font tests: a headless platform whose data root is a
// folder of the test's own, small fonts written there by the font builder
// from a synthetic glyph source (so every expected pixel can be computed),
// and helpers to patch bytes of the written files.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/fonts/font.h"
#include "platform/platform.h"
#include "tools/fontbuild/lib/font_writer.h"

namespace font_test {

namespace fs = std::filesystem;

// A glyph of pseudo-random coverage that depends on the code and the cell
// size, so a glyph drawn from the wrong place or size shows at once.
inline uint8_t synthetic(char16_t code, int x, int y, int w, int h) {
    uint32_t v = uint32_t(code) * 2654435761u ^ uint32_t(x) * 40503u ^ uint32_t(y) * 9176u ^ uint32_t(w) * 131u ^
                 uint32_t(h) * 7u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return uint8_t(v);
}

inline bool synthetic_source(char16_t code, int w, int h, bool mono, uint8_t* cell) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = synthetic(code, x, y, w, h);
            cell[y * w + x] = mono ? (v >= 128 ? 255 : 0) : v;
        }
    return true;
}

// Whether pixel (x, y) of a 1-bit glyph of a w x h cell is set.
inline bool synthetic_bit(char16_t code, int x, int y, int w, int h) { return synthetic(code, x, y, w, h) >= 128; }

constexpr char16_t k_zhong = 0x4E2D;  // a CJK code inside the small grey range
constexpr char16_t k_wen = 0x6587;    // a CJK code outside it
constexpr char16_t k_comma = 0xFF0C;  // full-width comma, a symbol
constexpr char16_t k_arrow = 0x2192;  // rightwards arrow, a symbol

inline gvm_fontbuild::build_options small_options() {
    gvm_fontbuild::build_options o;
    for (char16_t c = 0x4E00; c <= 0x4E3F; ++c) o.cjk.push_back(c);
    o.cjk.push_back(k_wen);
    o.cjk.push_back(0x9FA5);
    o.prf_first = 0x4E00;
    o.prf_last = 0x4E3F;
    o.preferred = {k_zhong, 0x4E01};
    o.symbols = {0x25A1, k_comma, k_arrow};
    return o;
}

class FontFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / ("gvm-font-test-" + std::to_string(::getpid())) /
                (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all);
        plat_config c;
        c.backend = "headless";
        c.width = 320;
        c.height = 240;
        c.data_dir = root_.string();
        c.runtime_dir = (root_ / "run").string();
        c.frame_dir = root_.string();
        ASSERT_EQ(plat_init(&c), 0);
    }
    void TearDown() override {
        gvm_gdi_free_prf_fonts();
        gvm_gdi_free_symbol_font();
        gvm_gdi_free_bitmap_fonts();
        plat_shutdown();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void build(const gvm_fontbuild::build_options& o = small_options(),
               const gvm_fontbuild::glyph_source& glyphs = synthetic_source) {
        std::string error;
        ASSERT_TRUE(gvm_fontbuild::write_all_fonts(root_.string(), glyphs, o, &error)) << error;
    }
    void load_all() {
        ASSERT_EQ(gvm_gdi_load_bitmap_fonts("GVMFONT.BIN"), 0);
        gvm_gdi_load_symbol_font("GVMFNSYM.BIN");
        gvm_gdi_load_prf_fonts("\\Storage Card\\");
    }

    std::string file(const char* name) const { return (root_ / name).string(); }
    void patch_u16(const char* name, size_t offset, uint16_t v) const {
        std::fstream f(file(name), std::ios::in | std::ios::out | std::ios::binary);
        char b[2] = {char(v & 0xFF), char(v >> 8)};
        f.seekp(std::streamoff(offset));
        f.write(b, 2);
    }
    void truncate(const char* name, uintmax_t size) const { fs::resize_file(file(name), size); }
    void remove(const char* name) const { fs::remove(file(name)); }

    fs::path root_;
};

}  // namespace font_test
