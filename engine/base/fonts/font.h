#pragma once
// Fonts and text drawing.  Three kinds of font files live in the program
// folder (layouts in font_format.h): the 1-bit bitmap font in 12, 14 and
// 16 px, the symbol font for characters outside ASCII and U+4E00..U+9FA5,
// and the grey-level fonts of 20, 24 and 28 px with their preload caches.
// The graphics start-up loads them (font_setup.cpp), the drawing entries
// pick one by size code and draw into a surface slot.
//
// Every size, count and offset read from a font file is checked against the
// file and the glyph buffers; a file that fails a check is refused whole and
// the program goes on as if it were missing.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/base/fonts/font_format.h"

struct gvm_gdi_file_closer {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using gvm_gdi_file = std::unique_ptr<std::FILE, gvm_gdi_file_closer>;

// One grey-level font.  The header fields are decoded once at load and
// checked; `glyph_base` is the file offset of the glyph of code `first`.
struct gvm_gdi_font_record {
    uint8_t header[gvm_font::k_prf_header_size];
    gvm_gdi_file file;
    std::unique_ptr<uint8_t[]> ascii_glyphs;  // 128 glyphs of (W / 2) x H, or null
    int32_t preload_count;
    uint16_t* preload_codes;                    // kPreloadMax codes, owned by the loader
    std::unique_ptr<uint8_t[]> preload_glyphs;  // preload_count x W x H, or null
    char path[128];

    uint16_t first;
    uint16_t last;
    uint16_t width;
    uint16_t height;
    bool has_ascii;
    bool has_table;
    uint32_t table_count;  // codes in the file's code table
    uint64_t glyph_base;
};

// Drawing.  Colours are 0x00BBGGRR; background -1 for none, below
// 0x01000000 opaque, else blended with weight ((background >> 24) + 1) >> 3.
void gvm_gdi_draw_text(int x, int y, const char16_t* text, uint32_t colour, uint32_t background, int size, int slot);
void gvm_gdi_draw_text_gbk(int x, int y, const char* text, uint32_t colour, uint32_t background, int size, int slot);
void gvm_gdi_draw_text_prf(int x, int y, const char16_t* text, const gvm_gdi_font_record* font, uint32_t colour,
                           uint32_t background, int slot);

// The font a size code draws with: a loaded grey-level font, else a bitmap
// height (12, 14, 16) drawn doubled or not.
struct gvm_gdi_font_choice {
    const gvm_gdi_font_record* prf;
    int bitmap_height;
    bool doubled;
};
gvm_gdi_font_choice gvm_gdi_pick_font(int size);

// Measuring: the pixel width the drawing of `text` advances and the line
// height, for the font the size code picks.  On the bitmap path only the
// first 256 characters count, as only they are drawn.
void gvm_gdi_text_extent(int size, const char16_t* text, int* width, int* height);
void gvm_gdi_gbk_text_extent(int size, const char* text, int* width, int* height);

// Bitmap font: 8 when the file cannot be opened, else 0 minus the mask of
// blocks not loaded (1 = 12 px, 2 = 14 px, 4 = 16 px).
int gvm_gdi_load_bitmap_fonts(const char* path);
void gvm_gdi_free_bitmap_fonts();
// The loaded block of glyph height 12, 14 or 16, else null.
const uint8_t* gvm_gdi_bitmap_block(int height);

// Symbol font.
void gvm_gdi_load_symbol_font(const char* path);
void gvm_gdi_free_symbol_font();
int gvm_gdi_symbol_count();
int gvm_gdi_symbol_index(char16_t code);
// The glyph of `code` in glyph set `set` (0..5), or null when that set is
// not loaded.  Missing codes give symbol 0.
const uint8_t* gvm_gdi_symbol_set_glyph(char16_t code, int set);
// 0 and size x size coverage bytes for size 20, 24 or 28; -1 otherwise.
int gvm_gdi_symbol_glyph(char16_t code, int size, uint8_t* out);

// Grey-level fonts.  `folder` ends with a backslash.
void gvm_gdi_load_prf_fonts(const char* folder);
gvm_gdi_font_record* gvm_gdi_load_prf_font(gvm_gdi_font_record* font, const char* path, uint16_t* codes);
// 0 loaded, -1 no cache file, -2 out of memory, -3 cache refused (does not
// match its font).
int gvm_gdi_load_preload_cache(gvm_gdi_font_record* font);
void gvm_gdi_preload_glyphs(gvm_gdi_font_record* font);
int gvm_gdi_find_preloaded_glyph(char16_t code, const gvm_gdi_font_record* font, uint8_t* out);
void gvm_gdi_free_prf_fonts();
void gvm_gdi_reload_prf_fonts_24_28(const char* folder);
// The loaded font of 20, 24 or 28 px (index 0, 1, 2), else null.
const gvm_gdi_font_record* gvm_gdi_prf_font(int index);
// Fetches the glyph of `code` into `out` (kGlyphBufferSize bytes) and
// returns its width: W in F..L, W / 2 from the ASCII block, else the symbol
// glyph of size W or a blank glyph of width W.
int gvm_gdi_fetch_prf_glyph(const gvm_gdi_font_record* font, char16_t code, uint8_t* out);
