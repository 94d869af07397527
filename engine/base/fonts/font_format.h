#pragma once
// Layouts of the font files, shared by the reader (font.cpp) and the font
// builder (tools/fontbuild).  All fields are little-endian.
//
//   "GVMFONT.BIN"   1-bit bitmap font: three blocks (12, 14, 16 px), no header
//   "GVMFNSYM.BIN"  symbol font: code table and six glyph sets
//   "GVMFNT20.PRF", "GVMFNT24.PRF", "GVMFNT28.PRF"
//                   grey-level fonts (8-bit coverage), 32-byte header
//   "GVMFNT20.PCH"  ... optional preload cache beside each grey-level font
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/base/byte_order.h"

namespace gvm_font {

// ---------------------------------------------------------------------------
// Code ranges

constexpr int k_ascii_count = 128;  // codes 0..127
constexpr char16_t k_cjk_first = 0x4E00;
constexpr char16_t k_cjk_last = 0x9FA5;
constexpr int k_cjk_count = k_cjk_last - k_cjk_first + 1;  // 20902

constexpr bool is_cjk(char16_t c) { return c >= k_cjk_first && c <= k_cjk_last; }

// ---------------------------------------------------------------------------
// Bitmap font: per block 128 ASCII glyphs of H bytes (one byte per row, bit 7
// leftmost, H / 2 pixels wide), then the CJK glyphs of 2 x H bytes (two bytes
// per row, H pixels wide).

constexpr int k_bitmap_blocks = 3;
constexpr std::array<int, k_bitmap_blocks> k_bitmap_heights{12, 14, 16};

constexpr size_t bitmap_block_size(int h) { return size_t(k_ascii_count) * h + size_t(k_cjk_count) * 2 * h; }
constexpr size_t bitmap_block_offset(int block) {
    size_t off = 0;
    for (int i = 0; i < block; ++i) off += bitmap_block_size(k_bitmap_heights[size_t(i)]);
    return off;
}
constexpr size_t k_bitmap_file_size = bitmap_block_offset(k_bitmap_blocks);

static_assert(bitmap_block_size(12) == 503184);
static_assert(bitmap_block_size(14) == 587048);
static_assert(bitmap_block_size(16) == 670912);
static_assert(bitmap_block_offset(1) == 503184);
static_assert(bitmap_block_offset(2) == 1090232);

constexpr size_t bitmap_ascii_offset(int h, char16_t code) { return size_t(code) * h; }
constexpr size_t bitmap_cjk_offset(int h, char16_t code) {
    return size_t(k_ascii_count) * h + size_t(code - k_cjk_first) * 2 * h;
}

// ---------------------------------------------------------------------------
// Symbol font

constexpr size_t k_sym_header_size = 16;
constexpr size_t k_sym_table_size_at = 8;  // u16 T = 2 x N
constexpr size_t k_sym_set_count_at = 10;  // u16 S
constexpr size_t k_sym_set_record_size = 16;
constexpr size_t k_sym_set_bytes_at = 4;  // u16 bytes per glyph, inside a set record
constexpr int k_sym_sets = 6;             // sets read; more may follow in the file
// Set k holds glyphs of k_sym_set_bytes[k] bytes: sets 0..2 are 1-bit glyphs in
// the bitmap font's wide layout (12, 14, 16 px), sets 3..5 coverage glyphs of
// 20 x 20, 24 x 24 and 28 x 28.
constexpr std::array<int, k_sym_sets> k_sym_set_sizes{12, 14, 16, 20, 24, 28};
constexpr std::array<uint16_t, k_sym_sets> k_sym_set_bytes{24, 28, 32, 400, 576, 784};
constexpr int k_sym_first_grey_set = 3;

// ---------------------------------------------------------------------------
// Grey-level font

constexpr size_t k_prf_header_size = 32;
constexpr size_t k_prf_first_at = 8;    // u16 first code F
constexpr size_t k_prf_last_at = 10;    // u16 last code L
constexpr size_t k_prf_width_at = 12;   // u16 glyph width W (full width)
constexpr size_t k_prf_height_at = 14;  // u16 glyph height H
constexpr size_t k_prf_ascii_flag_at = 17;
constexpr size_t k_prf_table_flag_at = 18;
// Every glyph is fetched into one buffer of this size, so W x H may not
// exceed it.
constexpr size_t k_glyph_buffer_size = 1024;
constexpr int k_preload_max = 2000;  // glyphs kept in memory per font

constexpr std::array<int, 3> k_prf_sizes{20, 24, 28};
constexpr std::array<const char*, 3> k_prf_names{"GVMFNT20.PRF", "GVMFNT24.PRF", "GVMFNT28.PRF"};
constexpr const char* k_bitmap_name = "GVMFONT.BIN";
constexpr const char* k_symbol_name = "GVMFNSYM.BIN";

// The cache beside "X.PRF" is "X.PCH": the last two characters become "CH".
constexpr size_t k_pch_header_size = 32;
constexpr size_t k_pch_count_at = 8;   // u16 n
constexpr size_t k_pch_dim_a_at = 10;  // u16, the builder writes W
constexpr size_t k_pch_dim_b_at = 12;  // u16, the builder writes H

}  // namespace gvm_font
