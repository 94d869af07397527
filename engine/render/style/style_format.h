#pragma once
// The style files' framing: what the reader and the style-file builder
// (tools/stylebuild) both need to agree on.  Record layouts are not here;
// each side writes or reads its fields itself.
//
// A style file is a 48-byte header whose u32 at offset 44 is the version
// date, followed at offset 48 by a directory of 12-byte entries
// {i32 present; i32 count; u32 absolute offset of the table}.
#include <cstdint>

constexpr uint32_t GVM_STYLE_VERSION = 200709011;      // the current format
constexpr uint32_t GVM_STYLE_VERSION_OLD = 200601171;  // read, then refused
constexpr uint32_t GVM_STYLE_HEADER_SIZE = 48;
constexpr uint32_t GVM_STYLE_VERSION_OFFSET = 44;
constexpr uint32_t GVM_STYLE_DIR_ENTRY_SIZE = 12;

// Symbol file directory: palettes (day colours then night colours, count is
// both together), an unused entry, line, area and point symbols.
enum : int {
    GVM_SYMBOL_DIR_PALETTES = 0,
    GVM_SYMBOL_DIR_LINES = 2,
    GVM_SYMBOL_DIR_AREAS = 3,
    GVM_SYMBOL_DIR_POINTS = 4
};
constexpr int GVM_SYMBOL_DIR_ENTRIES = 5;
// Render file directory: an unused entry, render records, area and point
// class entries.
enum : int { GVM_RENDER_DIR_RECORDS = 1, GVM_RENDER_DIR_AREA_CLASSES = 2, GVM_RENDER_DIR_POINT_CLASSES = 3 };
constexpr int GVM_RENDER_DIR_ENTRIES = 4;

// Names in the data folder, tried in this order.
constexpr const char* GVM_SYMBOL_FILE_NAMES[2] = {"brenvoranavisymbol.dll", "symbol.dll"};
constexpr const char* GVM_RENDER_FILE_NAMES[2] = {"brenvoranavirender.dll", "render.dll"};
