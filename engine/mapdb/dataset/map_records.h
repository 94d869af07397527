#pragma once
// Records of the map data set as stored in its files: little-endian, fixed
// sizes.  Each reader takes the record's bytes and decodes field by field, so
// the in-memory forms may be laid out as the host likes.
//
// The byte-order conversion routines exist for data sets flagged for
// conversion; this system's test answers "no", so they never run on real
// data, but they keep the catalogue of field widths.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/base/byte_order.h"
// Map file header (2048 bytes at offset 0 of the main map file).
constexpr size_t GVM_MDB_HEADER_SIZE = 2048;
constexpr size_t GVM_MDB_SUBFILE_MAX = 48;
constexpr size_t GVM_MDB_ENTRY_SIZE = 32;  // sub-file and file-table entry
constexpr size_t GVM_MDB_DESCRIPTOR_COUNT = 16;
constexpr size_t GVM_MDB_HDR_TITLE = 128;  // UTF-16, 64 bytes
constexpr size_t GVM_MDB_HDR_NAME = 192;   // 32 bytes
constexpr size_t GVM_MDB_HDR_SCRAMBLE = 322;
constexpr size_t GVM_MDB_HDR_VERSION = 328;
constexpr size_t GVM_MDB_HDR_DEFAULT_X = 352;
constexpr size_t GVM_MDB_HDR_DEFAULT_Y = 356;
constexpr size_t GVM_MDB_HDR_SUBFILE_COUNT = 366;
constexpr size_t GVM_MDB_HDR_FILE_TABLE_COUNT = 372;
constexpr size_t GVM_MDB_HDR_SUBFILES = 384;
constexpr size_t GVM_MDB_HDR_DESCRIPTORS = 1920;
constexpr int8_t GVM_MDB_FORMAT_VERSION = 3;

// Descriptors of the header that the map database reads.
enum : int {
    GVM_MDB_DESC_CLASS0 = 0,
    GVM_MDB_DESC_CLASS1 = 1,
    GVM_MDB_DESC_CLASS2 = 2,
    GVM_MDB_DESC_CLASS4 = 3,
    GVM_MDB_DESC_CLASS3 = 4,
    GVM_MDB_DESC_DISTRICT = 10,
    GVM_MDB_DESC_CATEGORY = 12,
    GVM_MDB_DESC_CLASS1_ALT = 13,
    GVM_MDB_DESC_FILE_TABLE = 14,
};

struct gvm_mdb_descriptor {
    int32_t subfile_id;
    uint32_t offset;
};
gvm_mdb_descriptor gvm_mdb_read_descriptor(std::span<const uint8_t, GVM_MDB_HEADER_SIZE> header, int n);

struct gvm_mdb_subfile_entry {
    uint16_t id;
    uint16_t check;
    uint32_t size;
    char name[21];  // zero-ended even when the file's 20 bytes are not
};
gvm_mdb_subfile_entry gvm_mdb_read_subfile_entry(const uint8_t* p32);

// Parcel index records.
constexpr size_t GVM_MDB_LEVEL_DIR_SIZE = 256;
constexpr size_t GVM_MDB_LEVEL_ENTRY_SIZE = 32;
constexpr int32_t GVM_MDB_LEVEL_ENTRY_MAX = 7;
constexpr size_t GVM_MDB_PAGE_ENTRY_SIZE = 36;  // also the group entry
constexpr size_t GVM_MDB_SLOT_SIZE = 8;
constexpr size_t GVM_MDB_ROW_HEADER_SIZE = 8;

struct gvm_mdb_level_entry {
    int16_t level;
    int16_t count;
    int32_t offset;
    int32_t size;
};
gvm_mdb_level_entry gvm_mdb_read_level_entry(const uint8_t* p32);

struct gvm_mdb_page_entry {
    uint32_t key;
    int32_t min_x;
    int32_t min_y;
    int16_t columns;
    int16_t rows;
    int8_t slots;
    int32_t offset;
    int32_t size;
};
gvm_mdb_page_entry gvm_mdb_read_page_entry(const uint8_t* p36);

// Parcel data set (the inflated content of a stored block).
constexpr size_t GVM_MDB_DATA_SET_HEADER_SIZE = 52;
constexpr size_t GVM_MDB_EXTENSION_SIZE = 76;
constexpr size_t GVM_MDB_LAYER_SIZE = 20;

struct gvm_mdb_data_set_header {
    int32_t min_x, min_y, max_x, max_y;
    int32_t table_offset;
    int32_t point_offset;
    int32_t text_offset;
    int16_t layer_count;
    int16_t record_count;
    uint8_t content;
    uint8_t has_extension;
    uint16_t layer_table;
    uint32_t stamp;
};
gvm_mdb_data_set_header gvm_mdb_read_data_set_header(const uint8_t* p52);

struct gvm_mdb_extension {
    int32_t table[7];  // link/topology, node, connection, fourth, detail, border peer, split border
    int16_t link_count;
    uint16_t node_count;
    uint16_t value32, value34, value36, value38;
    uint16_t value40[4];
    uint32_t neighbour[4];
    uint8_t side_split[4];
    uint16_t split_start[4];
};
gvm_mdb_extension gvm_mdb_read_extension(const uint8_t* p76);

struct gvm_mdb_layer_record {
    uint32_t id;
    uint16_t kind;
    int16_t value;
    uint32_t count;
    uint32_t value2;
    uint32_t first;
};
gvm_mdb_layer_record gvm_mdb_read_layer(const uint8_t* p20);

// District file header (also the category table's header) and record.
constexpr size_t GVM_MDB_DISTRICT_HEADER_SIZE = 52;
constexpr size_t GVM_MDB_DISTRICT_RECORD_SIZE = 124;

struct gvm_mdb_district_header {
    uint32_t record_offset;
    int16_t count;
    uint16_t record_size;
    uint32_t code_offset;
    uint32_t code_size;
    uint32_t names_offset;
    uint32_t names_size;
    uint32_t box_offset;
    uint32_t box_size;
};
gvm_mdb_district_header gvm_mdb_read_district_header(const uint8_t* p52);

struct gvm_mdb_district_fields {
    uint32_t code;
    uint32_t parent;
    char16_t name[32];  // zero-ended
    uint8_t level;
    uint8_t gbk_outside;
    int16_t child_count;
    uint16_t gbk_inside;
    int32_t centre_x, centre_y;
    uint32_t gbk_offset, gbk_length;
    uint16_t first_child;
    uint16_t exclude1, exclude2;
};
gvm_mdb_district_fields gvm_mdb_read_district_record(const uint8_t* p124);

// Byte-order conversion.
int32_t gvm_mdb_byteswap_needed();
void gvm_mdb_swap_wstr(char16_t* text);
// Converts one record laid out by a width list: 2 and 4 are converted, any
// other number is a run of that many plain bytes.
void gvm_mdb_swap_fields(uint8_t* record, std::span<const uint8_t> widths);
void gvm_mdb_swap_header(uint8_t* header2048);
int32_t gvm_mdb_swap_level_dir(uint8_t* dir256);
void gvm_mdb_swap_page_entries(uint8_t* entries, int32_t count);
void gvm_mdb_swap_page(uint8_t* page, int32_t rows, int32_t columns, int32_t slots);
void gvm_mdb_swap_subpage(uint8_t* subpage, int32_t slots);
void gvm_mdb_swap_district_header(uint8_t* p52);
void gvm_mdb_swap_district_record(uint8_t* p124);

// Converts a whole parcel data set in place: header, extension, layers and
// their elements, then the point area, the text area and the tables of its
// content code.  Nothing outside the size is touched, whatever the counts
// and offsets inside say.  Returns the bytes covered by the layers.
int32_t gvm_mdb_swap_data_set(uint8_t* data, int32_t size);
