// The built-in style tables.
#include "engine/render/style/style_defaults.h"

#include <cstring>

#include "engine/base/app_context.h"

namespace {

// Palette rows of the artwork: {index, day, night}.  153 to 156 are the
// traffic styles 10011 to 10014: green where traffic flows (10011, and
// 10013, the free class of the route classes), orange where it is slow,
// red where it is jammed (10014).  Indices 1 to 9 and the
// listed map colours follow the convention of the style files (index 1
// black by day and white at night, 2 to 7 pure colours, 8 and 9 greys, each
// complemented at night); the rest give every colour index the built-in
// symbols use a clear day colour and a dark night colour.
struct palette_row {
    uint8_t index;
    uint32_t day;
    uint32_t night;
};
constexpr palette_row k_palette_rows[] = {
    {0, 0x000000, 0x000000},   {1, 0x000000, 0xFFFFFF},   {2, 0xFF0000, 0x00FFFF},   {3, 0x00FF00, 0xFF00FF},
    {4, 0xFFFF00, 0x0000FF},   {5, 0x0000FF, 0xFFFF00},   {6, 0xFF00FF, 0x00FF00},   {7, 0x00FFFF, 0xFF0000},
    {8, 0x808080, 0x7F7F7F},   {9, 0x404040, 0xBFBFBF},   {11, 0x000000, 0xFFFFFF},  {12, 0x000000, 0xFFFFFF},
    {13, 0x886677, 0x4C7F99},  {14, 0xAA9988, 0x6A6058},  {17, 0x3399FF, 0x2877C0},  {18, 0x227700, 0x32B054},
    {19, 0x2060C0, 0x184890},  {20, 0x886633, 0x5A4422},  {22, 0x1050A0, 0x0C3C78},  {26, 0x303030, 0xE0E0E0},
    {27, 0x804000, 0xF0C080},  {42, 0x90D0A0, 0x284030},  {43, 0xD8E8F0, 0x303840},  {45, 0xCCBB77, 0x442411},
    {46, 0xC0E0F0, 0x282C30},  {47, 0x707070, 0x909090},  {48, 0xE0D0C0, 0x503828},  {49, 0x505050, 0xA0A0A0},
    {50, 0xB08060, 0x806048},  {52, 0xC0C0E0, 0x383850},  {55, 0xA0C8A0, 0x304830},  {63, 0x0000C0, 0x4040FF},
    {78, 0x0060C0, 0x004890},  {115, 0x4040FF, 0x6060FF}, {116, 0x40A0FF, 0x60B0FF}, {117, 0xFF8040, 0xFFA060},
    {118, 0x40C040, 0x60E060}, {121, 0x808080, 0xA0A0A0}, {141, 0x40C0FF, 0x40C0FF}, {151, 0x606361, 0x606361},
    {152, 0xFF6000, 0xFF9040}, {153, 0x30C030, 0x50D050}, {154, 0x0070FF, 0x3088FF}, {155, 0x30C030, 0x50D050},
    {156, 0x2020E0, 0x4848FF}, {181, 0x000000, 0x000000}, {182, 0xC8C800, 0xC8C800}, {183, 0x202020, 0xE0E0E0},
    {185, 0xFFFFFF, 0x000000}, {186, 0xD0D0D0, 0x202020}, {187, 0xE1B5AA, 0xE1B5AA}, {188, 0x00A0FF, 0x00A0FF},
    {189, 0xFFFFFF, 0x000000},
};

constexpr std::array<uint32_t, GVM_PALETTE_SIZE> make_palette(bool night) {
    std::array<uint32_t, GVM_PALETTE_SIZE> p{};
    for (const palette_row& r : k_palette_rows) p[r.index] = night ? r.night : r.day;
    return p;
}

// Scale groups of the road records, and their class hundreds.
constexpr uint32_t k_groups[12] = {2500,   5000,   10000,   20000,   50000,    100000,
                                   200000, 500000, 1000000, 5000000, 15000000, 102400000};
constexpr uint32_t k_hundreds[12] = {1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6};
constexpr int k_road_rows = 32;          // line symbols of the roads, 16 per group
constexpr int k_perspective_rows = 224;  // their copies for the perspective widths
constexpr int k_outline_rows = 416;      // outlines and the x60 alternative

// Colour index of road kind j.
constexpr int16_t k_road_colours[16] = {11, 11, 13, 12, 13, 13, 13, 14, 18, 141, 13, 13, 17, 18, 45, 17};
// Road widths by group band (groups 0-2, 3-4, 5-6, 7-8, 9-11).  Kind 7
// (class x58, the downtown streets) is wide enough up to 1:10000 for the
// thick lines' one-way arrows (5 pixels and more).
constexpr int16_t k_road_widths[5][16] = {{2, 2, 1, 1, 1, 1, 1, 5, 2, 2, 1, 1, 2, 2, 2, 3},
                                          {2, 2, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 2, 2, 2, 2},
                                          {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 3},
                                          {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2},
                                          {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
// Outline widths of kinds 9, 14 and 15 by the same bands.
constexpr int16_t k_outline_widths[5][3] = {{4, 4, 6}, {4, 4, 4}, {2, 4, 6}, {1, 1, 4}, {1, 1, 1}};

constexpr int width_band(int k) { return k <= 2 ? 0 : k <= 4 ? 1 : k <= 6 ? 2 : k <= 8 ? 3 : 4; }
constexpr bool outlined_kind(int j) { return j == 9 || j == 14 || j == 15; }

// Line symbols 0-27: {colour, width, style} of the map's lines, the route
// and the junction views.
struct line_row {
    int index;
    int16_t colour, width, style;
};
constexpr line_row k_line_rows[] = {
    {0, 45, 2, 0},   {1, 49, 3, 20},   {2, 50, 3, 0},    {3, 47, 1, 0},    {4, 121, 2, 1},  {5, 188, 1, 0},
    {10, 152, 6, 0}, {17, 152, 6, 0},  {11, 115, 4, 0},  {12, 116, 4, 0},  {13, 117, 4, 0}, {14, 118, 4, 0},
    {15, 4, 2, 0},   {16, 63, 2, 0},   {20, 153, 4, 0},  {21, 154, 4, 0},  {22, 155, 4, 0}, {23, 156, 4, 0},
    {24, 118, 4, 0}, {25, 151, 13, 0}, {26, 151, 13, 0}, {27, 151, 13, 0},
};

// Route and junction-view pseudo-classes (group 0) and their line symbols.
constexpr uint32_t k_pseudo_classes[16][2] = {
    {10001, 10}, {10002, 11}, {10003, 12}, {10004, 13}, {10005, 14}, {10006, 15}, {10007, 16}, {10008, 17},
    {10011, 20}, {10012, 21}, {10013, 22}, {10014, 23}, {10019, 5},  {10016, 25}, {10017, 26}, {10018, 27}};

constexpr int16_t k_area_fills[13] = {46, 43, 42, 42, 48, 42, 43, 48, 48, 52, 55, 185, 186};

void fill_line_symbols(gvm_line_symbol* lines) {
    for (int i = 0; i < GVM_LINE_SYMBOLS; ++i) lines[i] = {0, 0, 0, -1};
    for (const line_row& r : k_line_rows) lines[r.index] = {r.colour, r.width, r.style, -1};
    for (int k = 0; k < 12; ++k) {
        const int band = width_band(k);
        for (int j = 0; j < 16; ++j) {
            const gvm_line_symbol road{k_road_colours[j], k_road_widths[band][j], 0, -1};
            lines[k_road_rows + 16 * k + j] = road;
            lines[k_perspective_rows + 16 * k + j] = road;
            gvm_line_symbol outline = road;
            if (j == 9) outline.colour = 19;
            if (j == 14) outline.colour = 20;
            if (j == 15) outline.colour = k <= 4 ? 78 : 22;
            if (outlined_kind(j)) outline.width = k_outline_widths[band][j == 9 ? 0 : j == 14 ? 1 : 2];
            lines[k_outline_rows + 16 * k + j] = outline;
        }
    }
}

}  // namespace

const std::array<uint32_t, GVM_PALETTE_SIZE> gvm_md_builtin_day_palette = make_palette(false);
const std::array<uint32_t, GVM_PALETTE_SIZE> gvm_md_builtin_night_palette = make_palette(true);

void gvm_md_fill_default_symbols(gvm_style_tables* t) {
    if (!t) return;
    std::memcpy(t->day_palette, gvm_md_builtin_day_palette.data(), sizeof t->day_palette);
    std::memcpy(t->night_palette, gvm_md_builtin_night_palette.data(), sizeof t->night_palette);
    fill_line_symbols(t->lines);
    std::memset(t->areas, 0, sizeof t->areas);
    for (int i = 0; i < 13; ++i) t->areas[i] = {k_area_fills[i], 0, 1, 0, -1};
    t->areas[13] = {187, 187, 1, 0, -1};
    std::memset(t->points, 0, sizeof t->points);
    t->points[0] = {1, 181, 182, -1};
    t->points[1] = {2, 183, -1, -1};
    t->points[2] = {1, 26, -1, -1};
    t->points[3] = {1, 189, -1, -1};
    t->points[10] = {1, 26, -1, -1};
    t->points[11] = {1, 27, -1, -1};
}

void gvm_md_fill_default_render_tables(gvm_style_tables* t) {
    if (!t) return;
    std::memset(t->records, 0, sizeof t->records);
    std::memset(t->area_classes, 0, sizeof t->area_classes);
    std::memset(t->point_classes, 0, sizeof t->point_classes);
    int n = 0;
    constexpr int16_t outline_switch[5] = {0, 0, 0, 3, 4};
    for (int16_t i = 0; i < 5; ++i) t->records[n++] = {static_cast<uint32_t>(i + 1), 0, i, i, outline_switch[i], -1};
    for (const auto& p : k_pseudo_classes) {
        const auto s = static_cast<int16_t>(p[1]);
        t->records[n++] = {p[0], 0, s, s, 0, -1};
    }
    for (int k = 0; k < 12; ++k)
        for (int j = 0; j < 16; ++j) {
            const bool alternative = j == 9 && k >= 5;
            const bool outlined = outlined_kind(j) && k <= 4;
            const auto road = static_cast<int16_t>(16 * k + j);
            t->records[n++] = {k_hundreds[k] * 100 + 51 + static_cast<uint32_t>(j),
                               k_groups[k],
                               static_cast<int16_t>((alternative ? k_outline_rows : k_road_rows) + road),
                               static_cast<int16_t>(k_perspective_rows + road),
                               static_cast<int16_t>(outlined ? 1 : 0),
                               static_cast<int16_t>(outlined ? k_outline_rows + road : -1)};
        }
    t->record_count = static_cast<int16_t>(n);
    int a = 0;
    for (int16_t i = 0; i < 11; ++i) t->area_classes[a++] = {static_cast<uint32_t>(i + 1), i, 0};
    t->area_classes[a++] = {GVM_AREA_KEY_MAP_BACKGROUND, 11, 0};
    t->area_classes[a++] = {GVM_AREA_KEY_JUNCTION_BACKGROUND, 12, 0};
    t->area_classes[a++] = {GVM_AREA_KEY_ROAD_LAYER, 13, 0};
    t->area_class_count = static_cast<int16_t>(a);
    constexpr gvm_class_entry points[6] = {{71, 10, 0},  {72, 11, 0},  {0, 2, 0},
                                           {5000, 0, 0}, {5001, 1, 0}, {5002, 3, 0}};
    std::memcpy(t->point_classes, points, sizeof points);
    t->point_class_count = 6;
}

void gvm_md_install_default_symbols() { gvm_md_fill_default_symbols(gvm_md_style_tables(gvm_sys_app_context())); }
void gvm_md_install_default_render_tables() {
    gvm_md_fill_default_render_tables(gvm_md_style_tables(gvm_sys_app_context()));
}
