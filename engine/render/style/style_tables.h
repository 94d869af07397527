#pragma once
// The style tables of the view state: two palettes, the line, area and
// point symbols, the render records that bind feature classes to line
// symbols per scale group, the area and point class entries, and the level
// group table derived after every load.  Records are laid out as in the
// style files (little-endian, natural alignment, no padding); the files are
// still read field by field (style_files.cpp).
#include <cstddef>
#include <cstdint>

struct gvm_app_context;

constexpr int GVM_PALETTE_SIZE = 256;
constexpr int GVM_LINE_SYMBOLS = 640;
constexpr int GVM_AREA_SYMBOLS = 128;
constexpr int GVM_POINT_SYMBOLS = 128;
constexpr int GVM_RENDER_RECORDS = 1024;
constexpr int GVM_CLASS_ENTRIES = 256;
constexpr int GVM_LEVEL_GROUPS = 13;

// Line styles: 0 plain, 1 dashed 5 on / 5 off, 20 two-tone railway, other
// values above 1 a dash pattern.
struct gvm_line_symbol {
    int16_t colour;  // palette index
    int16_t width;   // pixels
    int16_t style;
    int16_t reserved;
};
static_assert(sizeof(gvm_line_symbol) == 8);

struct gvm_area_symbol {
    int16_t fill;
    int16_t outline;
    int16_t outline_width;
    int16_t reserved;
    int32_t reserved2;
};
static_assert(sizeof(gvm_area_symbol) == 12);
static_assert(offsetof(gvm_area_symbol, reserved2) == 8);

struct gvm_point_symbol {
    int16_t size_code;  // text size code (gvm_md_font_size)
    int16_t colour;
    int16_t second_colour;  // halo or background, -1 none
    int16_t reserved;
};
static_assert(sizeof(gvm_point_symbol) == 8);

struct gvm_render_record {
    uint32_t class_code;
    uint32_t scale_group;  // 0: looked up without a level; else a map scale
    int16_t line_symbol;
    int16_t perspective_symbol;  // its width serves the perspective view
    int16_t outline_switch;      // nonzero: outline_symbol applies
    int16_t outline_symbol;      // -1 none
};
static_assert(sizeof(gvm_render_record) == 16);
static_assert(offsetof(gvm_render_record, line_symbol) == 8);
static_assert(offsetof(gvm_render_record, outline_symbol) == 14);

// Area and point class entries: a class code or special key and its symbol.
struct gvm_class_entry {
    uint32_t key;
    int16_t symbol;
    uint16_t reserved;
};
static_assert(sizeof(gvm_class_entry) == 8);

// Special keys of the class tables.
constexpr uint32_t GVM_AREA_KEY_MAP_BACKGROUND = 20001;
constexpr uint32_t GVM_AREA_KEY_JUNCTION_BACKGROUND = 20002;
constexpr uint32_t GVM_AREA_KEY_ROAD_LAYER = 20003;
constexpr uint32_t GVM_AREA_KEY_ROUTE = 20004;
constexpr uint32_t GVM_AREA_KEY_JUNCTION_ROADS = 20005;
constexpr uint32_t GVM_POINT_KEY_ROAD_NAME = 5000;
constexpr uint32_t GVM_POINT_KEY_POINT_HALO = 5002;
constexpr uint32_t GVM_POINT_KEY_ROAD_HALO = 5004;
// What a missing key yields.
constexpr int16_t GVM_AREA_SYMBOL_MISSING = 0;
constexpr int16_t GVM_POINT_SYMBOL_MISSING = 2;

struct gvm_style_tables {
    uint32_t day_palette[GVM_PALETTE_SIZE];  // 0x00BBGGRR
    uint32_t night_palette[GVM_PALETTE_SIZE];
    gvm_line_symbol lines[GVM_LINE_SYMBOLS];
    gvm_area_symbol areas[GVM_AREA_SYMBOLS];
    gvm_point_symbol points[GVM_POINT_SYMBOLS];
    gvm_render_record records[GVM_RENDER_RECORDS];
    gvm_class_entry area_classes[GVM_CLASS_ENTRIES];
    gvm_class_entry point_classes[GVM_CLASS_ENTRIES];
    int32_t level_groups[GVM_LEVEL_GROUPS];  // scale group of each scale level
    int16_t record_count;
    int16_t area_class_count;
    int16_t point_class_count;
};

// The tables of a context's view state; null without one.
gvm_style_tables* gvm_md_style_tables(gvm_app_context* ctx);
