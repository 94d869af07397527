#pragma once
// The point-data state block and its reads, shared by the package calls
// (point_data.cpp) and the nearest search (point_nearest.cpp).
#include <cstdint>

#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/places/point_data.h"

// Layout of the files (little-endian).
constexpr int32_t GVM_PT_INDEX_HEADER = 160;
constexpr int32_t GVM_PT_INDEX_COUNT = 148;
constexpr int32_t GVM_PT_INDEX_ENTRIES = 152;
constexpr int32_t GVM_PT_ENTRY = 84;
constexpr int32_t GVM_PT_ENTRY_NAME = 12;
constexpr int32_t GVM_PT_ENTRY_FILE = 52;
constexpr int32_t GVM_PT_FILE_NAME = 32;
constexpr int32_t GVM_PT_PACKAGE_HEADER = 264;
constexpr int32_t GVM_PT_POINT_COUNT = 154;
constexpr int32_t GVM_PT_POINT_TABLE = 184;
constexpr int32_t GVM_PT_NAME_TABLE = 188;
constexpr int32_t GVM_PT_LINK_TABLE = 192;
constexpr int32_t GVM_PT_RECORD_SIZES = 240;
// Bytes of a point record and of a link record that are read.
constexpr int32_t GVM_PT_POINT_READ = 36;
constexpr int32_t GVM_PT_LINK_READ = 20;
constexpr int32_t GVM_PT_MAX_LINKS = 8;
constexpr uint32_t GVM_PT_BUFFER_SIZE = 16384;

struct gvm_pt_state {
    char folder[256];
    int16_t package;  // number of the open package
    uint8_t open;
    uint8_t host_big_endian;
    uint8_t filter;  // 1: missing points are left out
    uint8_t entry[GVM_PT_ENTRY];
    uint32_t package_file_size;
    uint8_t* buffer;  // read buffer over the package file
    uint32_t buffer_size;
    uint32_t held;
    int32_t buffer_offset;  // -1: nothing held
    uint32_t position;
    uint8_t package_header[GVM_PT_PACKAGE_HEADER];
    uint8_t index_header[GVM_PT_INDEX_HEADER];
    gvm_mdb_file* index_file;
    gvm_mdb_file* package_file;
};
static_assert(sizeof(gvm_pt_state) <= GVM_MDB_PT_STATE_SIZE);

// The state of the last context handed over, or null.
gvm_pt_state* gvm_pt_current();

// Where things lie in the open package (absolute file offsets).
int64_t gvm_pt_point_at(const gvm_pt_state* s, int32_t n);
int64_t gvm_pt_name_at(const gvm_pt_state* s, int32_t n);
int32_t gvm_pt_point_count(const gvm_pt_state* s);
// n is a point of the open package.
bool gvm_pt_valid_point(const gvm_pt_state* s, int32_t n);
// n bytes at an absolute offset of the package file through the read
// buffer; false when fewer are there.
bool gvm_pt_read(gvm_pt_state* s, int64_t at, void* out, int32_t n);
// Point n with its links into result; false when its record cannot be read.
bool gvm_pt_load_point(gvm_pt_state* s, int32_t n, gvm_mdb_pt_result* result);
