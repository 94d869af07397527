#pragma once
// The point-data writer: the index "ptdata.brv" and the package files of the
// point-data folder ("PT_DATA" beside the map data set).
//
//   ptdata.brv: 160-byte header (UTF-16 title at 0, package count at 148,
//     entries offset at 152), then 84-byte entries {u32 id; u32 package
//     offset in its file; u32 0; 40-byte UTF-16 name; 32-byte file name}
//   package (at its offset, 4-aligned; packages naming one file follow one
//     another in it): 264-byte header (point count at 154, point, name and
//     link table offsets from the package start at 184, 188, 192, ten
//     record sizes at 240), the point table, the 44-byte name records, the
//     link table
//   point record: i16 kind, i16 link count (all of them; 8 are stored),
//     8 u16 link numbers, 4 bytes 0, i32 x, i32 y, u32 value
//   link record: u16 line kind, u16 line number, u32 value A, u32 value B,
//     u32 the stop before, u32 the stop after (meanings in map_keys.h)
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/map_builder.h"

struct mapbuild_pt_link {
    uint16_t line_kind;
    uint16_t line;
    uint32_t value_a;
    uint32_t value_b;
    uint32_t before = 0xFFFFFFFFu;
    uint32_t after = 0xFFFFFFFFu;
};

struct mapbuild_pt_point {
    int16_t kind;  // 1 bus, 2 metro, -1 and -2 missing
    mapbuild_xy at;
    uint32_t value = 0;
    std::u16string name{};          // at most 21 characters are kept
    std::vector<uint16_t> links{};  // link record numbers
};

struct mapbuild_pt_package {
    uint32_t id;  // the city's district code
    std::u16string name;
    std::string file;  // a plain name in the point-data folder, at most 31 bytes
    std::vector<mapbuild_pt_point> points{};
    std::vector<mapbuild_pt_link> links{};
    uint16_t point_size = 48;  // record sizes written in the header
    uint16_t link_size = 32;
};

struct mapbuild_pt_set {
    std::u16string title;
    std::vector<mapbuild_pt_package> packages;
};

// Lays the index and the package files out in files (name -> bytes).
bool mapbuild_point_data(const mapbuild_pt_set& set, std::map<std::string, std::vector<uint8_t>>* files,
                         std::string* error);
// Writes them into folder (created when missing).  0, or -1 with the reason.
int32_t mapbuild_write_point_data(const mapbuild_pt_set& set, const std::string& folder, std::string* error);
