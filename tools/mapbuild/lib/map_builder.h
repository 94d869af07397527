#pragma once
// Map-data builder: lays out a map data set from an in-memory model of
// parcels and their blocks.  It writes every record with its own byte
// writer; it shares with the reader only the choices in map_keys.h.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The files of a set and the data each holds.
//   NAVIMAP.BRV   header, file table, data classes 3 (point objects) and 4 (junction pictures)
//   NAVIBG.BRV    data class 0 (background)
//   NAVIROAD.BRV  data class 1 (road network and geometry)
//   NAVIPOI.BRV   data class 2 (points of interest)
//   NAVIPICT.BRV  the image index of the junction pictures (sub-file entry 3)
//   NAVICODE.BRV  the POI category table
//   NAVIDIST.BRV  the district file
//   NAVIIMG*.BRV  the image sets (image_files)
struct mapbuild_class {
    int32_t slots = 1;  // slots per cell, 1 to 3
    // Parcel id (level 1 to 7) -> the data set of each slot; an empty one is
    // not stored.  Level-1 parcels split their level-2 cell: that cell's last
    // slot then holds the sub-page and must have no data of its own.
    std::map<uint32_t, std::vector<std::vector<uint8_t>>> parcels;
};

struct mapbuild_xy {
    int32_t x;
    int32_t y;
    bool operator==(const mapbuild_xy&) const = default;
    auto operator<=>(const mapbuild_xy&) const = default;
};

// A record of the category table or of the district file.  Records are
// written in model order from position 1 (position 0 is an empty root
// record); the children of a record (the records naming it as parent) must
// follow one another, and the builder stores their range in the parent.
struct mapbuild_category {
    uint32_t code;
    uint32_t parent;
    uint8_t level;
    std::u16string name;
    // Further forms of the GBK name after the Chinese one, tab-separated in
    // the order initials, pinyin; empty ones are left out.
    std::string initials{};
    std::string pinyin{};
    // The GBK name goes behind the records when asked, or when it does not
    // fit in the record's name area after the UTF-16 name.
    bool gbk_outside = false;
    bool has_centre = false;  // without one the record says (-1, -1)
    mapbuild_xy centre{};
    uint16_t exclude1 = 0;
    uint16_t exclude2 = 0;
    // Districts only: the boundary, ring 0 the outer one and the later ones
    // holes (at most 16 rings, closed by the builder, at most 20480 bytes).
    std::vector<std::vector<mapbuild_xy>> rings{};
};

struct mapbuild_model {
    std::u16string title;
    std::string name;  // at most 31 bytes
    int32_t default_x = 0;
    int32_t default_y = 0;
    int8_t scramble_mode;
    int8_t format_version = 3;
    uint32_t point_object_value = 0;  // u32 at byte 8 of the point-object file
    std::array<mapbuild_class, 5> classes;
    std::vector<mapbuild_category> categories;
    std::vector<mapbuild_category> districts;  // empty: a district file with no records
    // Files of the second data root "POI_DATA" (the POI indexes "POI%02d.BRV"),
    // name -> bytes; the map file's file table lists them with their check values.
    std::map<std::string, std::vector<uint8_t>> province_files;
    // Listed without a check value (size 0), so that any bytes are taken.
    bool province_files_unchecked = false;
    // The image index (empty: one with no sets) and the image set files of
    // the data root, name -> bytes, listed in the file table with their
    // check values (pictures/image_index_builder.h).
    std::vector<uint8_t> image_index;
    std::map<std::string, std::vector<uint8_t>> image_files;
    // Image sets listed without a check value (size 0), so that any bytes
    // are taken (the fuzzer's damaged sets).
    bool image_files_unchecked = false;
    mapbuild_model();
};

// Where the builder put one stored block.
struct mapbuild_block_place {
    int32_t data_class;
    uint32_t parcel;
    int32_t slot;
    std::string file;
    int64_t offset;
    int32_t stored;
    int32_t data;
};

struct mapbuild_report {
    std::vector<mapbuild_block_place> blocks;
    std::map<std::string, std::vector<uint8_t>> files;  // name (under the folder) -> bytes written
    std::string error;                                  // empty on success
};

// Lays the set out in memory (report.files), then writes it to folder when
// folder is not empty.  0 on success, else -1 with report.error set.
int32_t mapbuild_write(const mapbuild_model& model, const std::string& folder, mapbuild_report* report);

// One data class laid out as a file of its own: the level directory at
// offset 0, then groups, pages, sub-pages and the stored blocks (the 3D
// model index "NAVI3D.BRV").  0, or -1 with *error.
int32_t mapbuild_class_file(const mapbuild_class& c, int8_t scramble_mode, const std::string& file,
                            std::vector<uint8_t>* out, std::string* error);

// The builder's own forms of the check value and of scrambling.
uint16_t mapbuild_check_value(const std::vector<uint8_t>& file);
void mapbuild_scramble(std::vector<uint8_t>& block, int32_t mode);
// A block as stored: zlib-compressed, then scrambled with the mode.
std::vector<uint8_t> mapbuild_store_block(const std::vector<uint8_t>& data, int32_t mode);

// A small set over a few parcels of every class, with a split level-2 cell,
// for the demo kit, the tests and the fuzzer's seed.
mapbuild_model mapbuild_demo_model();
