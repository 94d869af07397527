// Text drawing: picking the font by size code, assembling a line of the
// bitmap font into one 1-bit bitmap (doubled for the large sizes), drawing
// grey-level glyphs with coverage blending, and measuring.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/raster.h"
#include "engine/base/raster/surface.h"
#include "engine/base/text/text_encoding.h"

using namespace gvm_font;

namespace {

constexpr int k_max_line_chars = 256;
constexpr int k_max_row_bytes = 1024;  // 256 characters of at most 32 pixels
// The tallest block is 16 px, and a doubled line has two output rows per glyph row: 16 x 2 = 32.
constexpr int k_max_line_rows = 32;

// Shared by every call on the UI thread, as the line bitmap is large.
std::array<uint8_t, k_max_row_bytes * k_max_line_rows> g_line_bitmap;
std::array<uint8_t, 2 * k_max_row_bytes> g_double_row;
// Holds the converted text of gvm_gdi_draw_text_gbk while it is drawn; the next GBK draw
// overwrites it.
std::array<char16_t, k_max_line_chars + 1> g_gbk_text;

// Settings of one line of bitmap text. `height` stays the height stored in the block, while the
// advances count output pixels: the 12 px block drawn doubled has height 12, ascii_advance 12 and
// other_advance 24.
struct bitmap_line {
    const uint8_t* block;
    int height;  // glyph height H of the block
    int set;     // symbol glyph set of that height
    bool doubled;
    int ascii_advance;
    int other_advance;
};

int advance_of(const bitmap_line& l, char16_t c) { return c < 0x80 ? l.ascii_advance : l.other_advance; }

// The glyph row s of a character: one byte for ASCII, two otherwise.
int glyph_row(const bitmap_line& l, char16_t c, int s, uint8_t out[2]) {
    const int h = l.height;
    if (c < 0x80) {
        out[0] = l.block[bitmap_ascii_offset(h, c) + size_t(s)];
        return 1;
    }
    // The symbol lookup returns null only when the whole set is not loaded; the character then
    // shows the glyph of U+9FA5, so `g` is set on every branch.
    const uint8_t* g = nullptr;
    if (is_cjk(c))
        g = l.block + bitmap_cjk_offset(h, c);
    else if (const uint8_t* sym = gvm_gdi_symbol_set_glyph(c, l.set))
        g = sym;
    else
        g = l.block + bitmap_cjk_offset(h, k_cjk_last);
    out[0] = g[2 * s];
    out[1] = g[2 * s + 1];
    return 2;
}

// Puts the glyph row's bytes into `row` at bit p; the row has room for two
// bytes past the last character.
void put_bits(uint8_t* row, int p, const uint8_t* bytes, int n) {
    int at = p / 8, shift = p % 8;
    if (shift == 0) {
        std::memcpy(row + at, bytes, size_t(n));
        return;
    }
    // The first byte is OR-ed in because it shares its leading bits with the character before; the
    // bytes after it are assigned. Characters must therefore be placed from left to right into a
    // cleared row. With shift 4, the bytes AB C0 add 0A to the first byte and then store BC and
    // 00.
    row[at] |= uint8_t(bytes[0] >> shift);
    for (int i = 0; i < n; ++i) {
        uint8_t next = i + 1 < n ? uint8_t(bytes[i + 1] >> shift) : 0;
        row[at + 1 + i] = uint8_t(bytes[i] << (8 - shift)) | next;
    }
}

bool bit_set(const uint8_t* row, int bit) { return row[bit / 8] & (0x80 >> (bit % 8)); }
void set_bit(uint8_t* row, int bit) { row[bit / 8] |= uint8_t(0x80 >> (bit % 8)); }

// Each character's source pixels stand at its output position p; spread
// each column k to the pair p + 2k, p + 2k + 1.
void double_row(const bitmap_line& l, const char16_t* text, int n, const uint8_t* src, int row_bytes, uint8_t* dst) {
    std::fill(g_double_row.begin(), g_double_row.end(), uint8_t(0));
    int p = 0;
    for (int i = 0; i < n; ++i) {
        // The source width, not the advance: `src` was laid out with doubled advances, so the
        // right half of each cell is free for the spread. In the 12 px block an ASCII column 5
        // lands on p + 10 and p + 11, inside its 12-pixel cell.
        int width = text[i] < 0x80 ? l.height / 2 : l.height;
        for (int k = 0; k < width; ++k)
            if (bit_set(src, p + k)) {
                set_bit(g_double_row.data(), p + 2 * k);
                set_bit(g_double_row.data(), p + 2 * k + 1);
            }
        p += advance_of(l, text[i]);
    }
    std::memcpy(dst, g_double_row.data(), size_t(row_bytes));
}

// Builds the line row by row in g_line_bitmap, then draws it with one call. Text past 256
// characters is dropped, which keeps the widest line, 256 x 32 pixels, at the 1024 bytes a row may
// take. Nothing is drawn when the block is not loaded or the text is empty.
void draw_bitmap_text(int x, int y, const char16_t* text, uint32_t colour, uint32_t background, int height,
                      bool doubled, int slot) {
    bitmap_line l{gvm_gdi_bitmap_block(height), height, 0, doubled, height / 2, height};
    if (!l.block) return;
    // Symbol sets 0..2 have the same heights in the same order as the bitmap blocks, so the block
    // index serves as the set index.
    for (int b = 0; b < k_bitmap_blocks; ++b)
        if (k_bitmap_heights[size_t(b)] == height) l.set = b;
    if (doubled) {
        l.ascii_advance *= 2;
        l.other_advance *= 2;
    }
    int n = 0, width = 0;
    for (; n < k_max_line_chars && text[n]; ++n) width += advance_of(l, text[n]);
    if (width == 0) return;
    int row_bytes = (width + 7) / 8;
    // Rows take an even number of bytes: three ASCII characters of the 12 px block are 18 pixels,
    // which need 3 bytes and get 4.
    row_bytes += row_bytes & 1;
    int rows = doubled ? 2 * height : height;
    std::array<uint8_t, k_max_row_bytes + 4> row;
    for (int r = 0; r < rows; ++r) {
        uint8_t* out = g_line_bitmap.data() + size_t(r) * size_t(row_bytes);
        // An odd row repeats the even row just above it, which is already finished because r
        // rises.
        if (doubled && (r & 1)) {
            std::memcpy(out, out - row_bytes, size_t(row_bytes));
            continue;
        }
        int s = doubled ? r / 2 : r;
        row.fill(0);
        int p = 0;
        for (int i = 0; i < n; ++i) {
            uint8_t bytes[2];
            int count = glyph_row(l, text[i], s, bytes);
            put_bits(row.data(), p, bytes, count);
            p += advance_of(l, text[i]);
        }
        if (doubled)
            double_row(l, text, n, row.data(), row_bytes, out);
        else
            std::memcpy(out, row.data(), size_t(row_bytes));
    }
    gvm_gdi_draw_mono_bitmap(x, y, width, rows, g_line_bitmap.data(), colour, background, slot);
}

// Per channel: channel + ((target - channel) x v >> 8), signed.
uint16_t blend_coverage(uint16_t pixel, int32_t r, int32_t g, int32_t b, int32_t v) {
    // The channels stay at their places in the 5-6-5 pixel, and each mask drops the fraction that
    // the shift leaves below its channel. Green going from 0 to 0x07E0 at v = 128 gives 0x03F0,
    // masked to 0x03E0.
    int32_t red = pixel & 0xF800, green = pixel & 0x07E0, blue = pixel & 0x001F;
    red = (red + (((r - red) * v) >> 8)) & 0xF800;
    green = (green + (((g - green) * v) >> 8)) & 0x07E0;
    blue = (blue + (((b - blue) * v) >> 8)) & 0x001F;
    return uint16_t(red | green | blue);
}

}  // namespace

// `size` is a code, not a pixel height: 5, 10 and 20 ask for the grey-level fonts of 20, 24 and 28
// px. Without them, 10 and 20 keep their height through doubled 12 and 14 px glyphs, but 5 drops
// to plain 14 px. Unknown codes also give 14 px.
gvm_gdi_font_choice gvm_gdi_pick_font(int size) {
    switch (size) {
        case 5:
            if (auto* f = gvm_gdi_prf_font(0)) return {f, 0, false};
            return {nullptr, 14, false};
        case 10:
            if (auto* f = gvm_gdi_prf_font(1)) return {f, 0, false};
            return {nullptr, 12, true};
        case 20:
            if (auto* f = gvm_gdi_prf_font(2)) return {f, 0, false};
            return {nullptr, 14, true};
        case 1:
            return {nullptr, 12, false};
        case 2:
            return {nullptr, 14, false};
        case 3:
            return {nullptr, 16, false};
        case 30:
            return {nullptr, 16, true};
        default:
            return {nullptr, 14, false};
    }
}

void gvm_gdi_draw_text(int x, int y, const char16_t* text, uint32_t colour, uint32_t background, int size, int slot) {
    if (!text) return;
    gvm_gdi_font_choice c = gvm_gdi_pick_font(size);
    if (c.prf)
        gvm_gdi_draw_text_prf(x, y, text, c.prf, colour, background, slot);
    else
        draw_bitmap_text(x, y, text, colour, background, c.bitmap_height, c.doubled, slot);
}

// The text is cut to 256 bytes before conversion, whichever font is picked, so double-byte
// characters reach the limit after 128. The zeroed extra byte of `head` keeps the copy terminated.
void gvm_gdi_draw_text_gbk(int x, int y, const char* text, uint32_t colour, uint32_t background, int size, int slot) {
    if (!text) return;
    std::array<char, k_max_line_chars + 1> head{};
    size_t n = strnlen(text, k_max_line_chars);
    std::memcpy(head.data(), text, n);
    gvm_sys_gbk_to_utf16(head.data(), g_gbk_text.data());
    gvm_gdi_draw_text(x, y, g_gbk_text.data(), colour, background, size, slot);
}

void gvm_gdi_draw_text_prf(int x, int y, const char16_t* text, const gvm_gdi_font_record* font, uint32_t colour,
                           uint32_t background, int slot) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!s || !font || !text) return;
    const int64_t sw = s->width, sh = s->height;
    // Row 0 of the picture lies behind the guard rows at the start of the slot's buffer.
    uint16_t* pixels = s->pixels + size_t(GVM_GDI_GUARD_ROWS) * s->width;
    const uint16_t packed = gvm_gdi_rgb_to_565(colour);
    // The colour's channels are moved to their 5-6-5 positions, as blend_coverage expects; pure
    // red 0x000000FF gives r = 0xF800.
    const int32_t r = int32_t(colour & 0xF8) << 8;
    const int32_t g = int32_t((colour >> 8) & 0xFC) << 3;
    const int32_t b = int32_t((colour >> 16) & 0xFF) >> 3;
    const uint16_t back = gvm_gdi_rgb_to_565(background);
    const bool opaque = background < 0x01000000u;
    const uint32_t weight = gvm_gdi_colour_weight(background);
    std::array<uint8_t, k_glyph_buffer_size> glyph;
    int64_t gx = x;
    // Characters left of the surface are still fetched, since their widths move gx; the loop ends
    // at the right edge. Positions are 64-bit so that adding to an extreme x or y does not
    // overflow.
    for (const char16_t* c = text; *c && gx < sw; ++c) {
        int gw = gvm_gdi_fetch_prf_glyph(font, *c, glyph.data());
        for (int i = 0; i < font->height; ++i) {
            int64_t py = int64_t(y) + i;
            if (py < 0) continue;
            if (py >= sh) break;
            uint16_t* line = pixels + py * sw;
            for (int j = 0; j < gw; ++j) {
                int64_t px = gx + j;
                if (px < 0) continue;
                if (px >= sw) break;
                uint16_t& d = line[px];
                // Rows are packed at the returned width, not the font's: an ASCII glyph of a 24 px
                // wide font has gw = 12, so row 2, column 3 is byte 27.
                int32_t v = glyph[size_t(i) * size_t(gw) + size_t(j)];
                if (v >= 254) {
                    d = packed;
                    continue;
                }
                // The background goes in first because the coverage blend starts from the pixel it
                // leaves. Coverage 0 and 1 show the background alone, and 254 and up were already
                // set to the plain colour.
                if (background != GVM_GDI_NO_COLOUR) d = opaque ? back : gvm_gdi_blend_565(d, back, weight);
                if (v >= 2) d = blend_coverage(d, r, g, b, v);
            }
        }
        gx += gw;
    }
}

// Must follow the width rules of gvm_gdi_fetch_prf_glyph and draw_bitmap_text, or measured and
// drawn text drift apart. A code in F..L counts full width even if it is ASCII. Null text gives
// width 0 but still sets the line height.
void gvm_gdi_text_extent(int size, const char16_t* text, int* width, int* height) {
    gvm_gdi_font_choice c = gvm_gdi_pick_font(size);
    int w = 0;
    if (c.prf) {
        for (const char16_t* p = text; p && *p; ++p)
            w += (c.prf->ascii_glyphs && *p >= 1 && *p <= 127 && (*p < c.prf->first || *p > c.prf->last))
                     ? c.prf->width / 2
                     : c.prf->width;
        *height = c.prf->height;
    } else {
        // `unit` is the ASCII advance and other characters take two: the 12 px block doubled gives
        // 12 and 24.
        int unit = c.doubled ? c.bitmap_height : c.bitmap_height / 2;
        for (int i = 0; text && i < k_max_line_chars && text[i]; ++i) w += text[i] < 0x80 ? unit : 2 * unit;
        *height = c.doubled ? 2 * c.bitmap_height : c.bitmap_height;
    }
    *width = w;
}

// Cuts the text at 256 bytes like gvm_gdi_draw_text_gbk, so both cover the same characters. It
// converts into a local array, leaving g_gbk_text untouched; null text measures as empty.
void gvm_gdi_gbk_text_extent(int size, const char* text, int* width, int* height) {
    std::array<char, k_max_line_chars + 1> head{};
    if (text) std::memcpy(head.data(), text, strnlen(text, k_max_line_chars));
    std::array<char16_t, k_max_line_chars + 1> wide;
    gvm_sys_gbk_to_utf16(head.data(), wide.data());
    gvm_gdi_text_extent(size, wide.data(), width, height);
}
