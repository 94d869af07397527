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

constexpr int kAsciiCount = 128;  // codes 0..127
constexpr char16_t kCjkFirst = 0x4E00;
constexpr char16_t kCjkLast = 0x9FA5;
constexpr int kCjkCount = kCjkLast - kCjkFirst + 1;  // 20902

constexpr bool is_cjk(char16_t c) { return c >= kCjkFirst && c <= kCjkLast; }

// ---------------------------------------------------------------------------
// Bitmap font: per block 128 ASCII glyphs of H bytes (one byte per row, bit 7
// leftmost, H / 2 pixels wide), then the CJK glyphs of 2 x H bytes (two bytes
// per row, H pixels wide).

constexpr int kBitmapBlocks = 3;
constexpr std::array<int, kBitmapBlocks> kBitmapHeights{12, 14, 16};

constexpr size_t bitmap_block_size(int h) { return size_t(kAsciiCount) * h + size_t(kCjkCount) * 2 * h; }
constexpr size_t bitmap_block_offset(int block) {
    size_t off = 0;
    for (int i = 0; i < block; ++i) off += bitmap_block_size(kBitmapHeights[size_t(i)]);
    return off;
}
constexpr size_t kBitmapFileSize = bitmap_block_offset(kBitmapBlocks);

static_assert(bitmap_block_size(12) == 503184);
static_assert(bitmap_block_size(14) == 587048);
static_assert(bitmap_block_size(16) == 670912);
static_assert(bitmap_block_offset(1) == 503184);
static_assert(bitmap_block_offset(2) == 1090232);

constexpr size_t bitmap_ascii_offset(int h, char16_t code) { return size_t(code) * h; }
constexpr size_t bitmap_cjk_offset(int h, char16_t code) {
    return size_t(kAsciiCount) * h + size_t(code - kCjkFirst) * 2 * h;
}

// ---------------------------------------------------------------------------
// Symbol font

constexpr size_t kSymHeaderSize = 16;
constexpr size_t kSymTableSizeAt = 8;  // u16 T = 2 x N
constexpr size_t kSymSetCountAt = 10;  // u16 S
constexpr size_t kSymSetRecordSize = 16;
constexpr size_t kSymSetBytesAt = 4;  // u16 bytes per glyph, inside a set record
constexpr int kSymSets = 6;           // sets read; more may follow in the file
// Set k holds glyphs of kSymSetBytes[k] bytes: sets 0..2 are 1-bit glyphs in
// the bitmap font's wide layout (12, 14, 16 px), sets 3..5 coverage glyphs of
// 20 x 20, 24 x 24 and 28 x 28.
constexpr std::array<int, kSymSets> kSymSetSizes{12, 14, 16, 20, 24, 28};
constexpr std::array<uint16_t, kSymSets> kSymSetBytes{24, 28, 32, 400, 576, 784};
constexpr int kSymFirstGreySet = 3;

// ---------------------------------------------------------------------------
// Grey-level font

constexpr size_t kPrfHeaderSize = 32;
constexpr size_t kPrfFirstAt = 8;    // u16 first code F
constexpr size_t kPrfLastAt = 10;    // u16 last code L
constexpr size_t kPrfWidthAt = 12;   // u16 glyph width W (full width)
constexpr size_t kPrfHeightAt = 14;  // u16 glyph height H
constexpr size_t kPrfAsciiFlagAt = 17;
constexpr size_t kPrfTableFlagAt = 18;
// Every glyph is fetched into one buffer of this size, so W x H may not
// exceed it.
constexpr size_t kGlyphBufferSize = 1024;
constexpr int kPreloadMax = 2000;  // glyphs kept in memory per font

constexpr std::array<int, 3> kPrfSizes{20, 24, 28};
constexpr std::array<const char*, 3> kPrfNames{"GVMFNT20.PRF", "GVMFNT24.PRF", "GVMFNT28.PRF"};
constexpr const char* kBitmapName = "GVMFONT.BIN";
constexpr const char* kSymbolName = "GVMFNSYM.BIN";

// The cache beside "X.PRF" is "X.PCH": the last two characters become "CH".
constexpr size_t kPchHeaderSize = 32;
constexpr size_t kPchCountAt = 8;  // u16 n
constexpr size_t kPchDimAAt = 10;  // u16, the builder writes W
constexpr size_t kPchDimBAt = 12;  // u16, the builder writes H

}  // namespace gvm_font
