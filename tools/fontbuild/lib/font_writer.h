#pragma once
// Writers of the five font files and the preload caches, in the layouts of
// engine/base/fonts/font_format.h.  Glyphs come from a glyph source (FreeType for
// real fonts, anything else for test fixtures), so the writers never depend
// on how a glyph was made.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gvm_fontbuild {

// Draws `code` into a cell of w x h coverage bytes (0..255, row after row),
// already cleared.  `mono` asks for a glyph that will be kept as 1 bit
// (coverage 128 and more counts as set).  False when the source has no glyph
// for the code; the cell then stays blank.
using glyph_source = std::function<bool(char16_t code, int w, int h, bool mono, uint8_t* cell)>;

struct build_options {
    // CJK codes drawn into the bitmap font and the grey-level fonts; the
    // others stay blank.  Empty: every code of U+4E00..U+9FA5.
    std::vector<char16_t> cjk;
    // Main glyph range F..L of the grey-level fonts.
    char16_t prf_first = 0x4E00;
    char16_t prf_last = 0x9FA5;
    // Order of the grey-level fonts' code table: these codes first (the
    // first 2000 stay in memory), then the rest of F..L ascending.
    std::vector<char16_t> preferred;
    // Symbol codes in symbol order; empty: default_symbols().
    std::vector<char16_t> symbols;
    bool prf_ascii = true;
    bool prf_table = true;
    bool caches = true;
};

// The symbols the program's texts need outside ASCII and U+4E00..U+9FA5:
// full-width punctuation and forms, arrows, circled numbers, units and
// marks.  Symbol 0 (drawn for any code not in the table) is a white square.
std::vector<char16_t> default_symbols();
// The 3755 characters of GB2312 level 1 (the commonly used ones), in GB2312
// order: the default preferred order of the code tables.
std::vector<char16_t> gb2312_level1();

bool write_bitmap_font(const std::string& path, const glyph_source& glyphs, const build_options& o, std::string* error);
bool write_symbol_font(const std::string& path, const glyph_source& glyphs, const build_options& o, std::string* error);
// The grey-level font of `size` px (W = H = size) and, with o.caches, its
// preload cache beside it.
bool write_prf_font(const std::string& path, int size, const glyph_source& glyphs, const build_options& o,
                    std::string* error);

// Writes "GVMFONT.BIN", "GVMFNSYM.BIN", "GVMFNT20.PRF", "GVMFNT24.PRF",
// "GVMFNT28.PRF" (and their .PCH caches) into `folder`, created if missing.
bool write_all_fonts(const std::string& folder, const glyph_source& glyphs, const build_options& o, std::string* error);

}  // namespace gvm_fontbuild
