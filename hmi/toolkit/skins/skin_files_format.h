#pragma once
// The colour scheme file "NaviColoh.dll" (install folder) and the start-up
// picture file "StartUpRes.dll" (resolution folder), little-endian, shared
// by their readers (colour_schemes.cpp, splash.cpp) and their builder
// (tools/packbuild).
//
// Colour scheme file
//   header        96 bytes: u32 count of style name records at 48, u32 their
//                 file offset at 56; u32 count of colour scheme entries at
//                 60, u32 their offset at 80; u32 count of skin name entries
//                 at 84 (read as i16), u32 their offset at 92.  Bytes not
//                 named are not used (72 names a 128-byte block nobody reads).
//   skin name     68 bytes {i16 skin id; 2 bytes; UTF-16 name, 32 units}
//   style name    276 bytes {40 bytes; 20 x i16 skin ids; 4 bytes; UTF-16
//                 style key, 64 units; UTF-16 display name, 32 units}
//   colour scheme 2116 bytes {i16; i16 scheme id (the skin id it serves);
//                 64 bytes; 76 u32 colours 0x00BBGGRR; 1744 bytes}
//
// Start-up picture file
//   u32 entry count, then from offset 4 the entries one after another: a
//   20-byte header {u32; u32 width; u32 height; u32 data size; u32 kind},
//   followed, for kind 1 (a picture), by data size bytes of RGB565 pixels,
//   rows top-down.  Entry p = 4 x landscape + 2 x disclaimer + (skin != 1).
#include <cstddef>
#include <cstdint>

inline constexpr char GVM_COLOUR_FILE_NAME[] = "NaviColoh.dll";
inline constexpr char GVM_SPLASH_FILE_NAME[] = "StartUpRes.dll";

constexpr size_t GVM_COLOUR_HEADER_SIZE = 96;
constexpr size_t GVM_COLOUR_STYLE_COUNT_AT = 48;
constexpr size_t GVM_COLOUR_STYLE_TABLE_AT = 56;
constexpr size_t GVM_COLOUR_SCHEME_COUNT_AT = 60;
constexpr size_t GVM_COLOUR_SCHEME_TABLE_AT = 80;
constexpr size_t GVM_COLOUR_NAME_COUNT_AT = 84;
constexpr size_t GVM_COLOUR_NAME_TABLE_AT = 92;

constexpr size_t GVM_SKIN_NAME_ENTRY_SIZE = 68;
constexpr size_t GVM_SKIN_NAME_ID_AT = 0;
constexpr size_t GVM_SKIN_NAME_TEXT_AT = 4;
constexpr size_t GVM_SKIN_NAME_UNITS = 32;

constexpr size_t GVM_STYLE_NAME_RECORD_SIZE = 276;
constexpr size_t GVM_STYLE_NAME_IDS_AT = 40;
constexpr size_t GVM_STYLE_NAME_ID_COUNT = 20;
constexpr size_t GVM_STYLE_NAME_KEY_AT = 84;
constexpr size_t GVM_STYLE_NAME_KEY_UNITS = 64;
constexpr size_t GVM_STYLE_NAME_DISPLAY_AT = 212;
constexpr size_t GVM_STYLE_NAME_DISPLAY_UNITS = 32;

constexpr size_t GVM_COLOUR_SCHEME_ENTRY_SIZE = 2116;
constexpr size_t GVM_COLOUR_SCHEME_ID_AT = 2;
constexpr size_t GVM_COLOUR_SCHEME_BLOCK_AT = 68;
constexpr size_t GVM_COLOUR_BLOCK_WORDS = 76;

constexpr size_t GVM_SPLASH_ENTRIES_AT = 4;
constexpr size_t GVM_SPLASH_HEADER_SIZE = 20;
constexpr size_t GVM_SPLASH_WIDTH_AT = 4;
constexpr size_t GVM_SPLASH_HEIGHT_AT = 8;
constexpr size_t GVM_SPLASH_SIZE_AT = 12;
constexpr size_t GVM_SPLASH_KIND_AT = 16;
constexpr uint32_t GVM_SPLASH_KIND_PICTURE = 1;
constexpr int GVM_SPLASH_ENTRY_COUNT = 8;

// The entry of the start-up picture file for an orientation, a stage (0
// start-up, 1 the disclaimer's background) and the settings' skin id.
constexpr int gvm_hmi_splash_entry(bool landscape, int stage, int skin) {
    return (landscape ? 4 : 0) + (stage == 1 ? 2 : 0) + (skin == 1 ? 0 : 1);
}
