#pragma once
// The open POI index: one block of engine memory sized at open from the
// header, the maximum hits and the patch tables, so that no search
// allocates.  The keyword and character-index searches work in it.
#include <cstdint>

#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/search/keyword_state.h"
#include "engine/mapdb/search/poi_index.h"

// File records of the index, as stored.
constexpr int32_t GVM_SRCH_HEADER_SIZE = 112;
constexpr int32_t GVM_SRCH_CHUNK_SIZE = 20;
constexpr int32_t GVM_SRCH_BLOCK_SIZE = 32;
constexpr int32_t GVM_SRCH_DESCRIPTOR_SIZE = 48;
constexpr int32_t GVM_SRCH_GROUP_SIZE = 8;
constexpr int32_t GVM_SRCH_POSTING_SIZE = 4;
constexpr int32_t GVM_SRCH_CHAR_TABLE_SIZE = 65536 * 4;
// Chunk buffer when the header's size terms add up to nothing.
constexpr int32_t GVM_SRCH_DEFAULT_CHUNK_BUFFER = 409600;
constexpr int32_t GVM_SRCH_PATCH_MAX = 8;
// How the index writer cuts a chunk into blocks.  A block holds at most 256
// POIs (the record index is one byte), and a block closes before any of its
// unpacked parts (names, details, extras) would pass the part size: fetching
// one result inflates its whole detail and extra blocks, so the part size
// bounds the work of a fetch.  A province that would need more blocks than
// 16-bit block numbers allow (or a chunk more than its 16-bit block count)
// gets larger parts, up to the maximum (names and details keep 16-bit
// sizes).  Readers take any block whose sizes fit the chunk buffer.
constexpr int32_t GVM_SRCH_BLOCK_RECORDS_MAX = 256;
constexpr int32_t GVM_SRCH_BLOCK_PART_SIZE = 4096;
constexpr int32_t GVM_SRCH_BLOCK_PART_MAX = 60000;

// Header fields (offsets).
enum : int32_t {
    GVM_SRCH_HDR_CHUNKS_AT = 68,
    GVM_SRCH_HDR_CHUNK_COUNT = 72,
    GVM_SRCH_HDR_BLOCKS_AT = 76,
    GVM_SRCH_HDR_BLOCK_ENTRIES = 80,
    GVM_SRCH_HDR_SIZE_TERMS = 84,  // three u32
    GVM_SRCH_HDR_CHAR_INDEX_AT = 96,
    GVM_SRCH_HDR_HAS_CHAR_INDEX = 100,
};

// Character index descriptor fields (offsets from its start).
enum : int32_t {
    GVM_SRCH_CIX_USABLE = 4,
    GVM_SRCH_CIX_TABLE_SIZE = 12,  // set to 65536 in the copy
    GVM_SRCH_CIX_CHARS_AT = 16,
    GVM_SRCH_CIX_GROUPS_AT = 24,
    GVM_SRCH_CIX_POSTINGS_AT = 32,
    GVM_SRCH_CIX_GROUP_CAPACITY = 36,
    GVM_SRCH_CIX_POSTING_CAPACITY = 40,
};

// A chunk directory entry and a block table entry, read from their bytes.
struct gvm_srch_chunk {
    uint32_t district;
    uint32_t kind;
    uint32_t first_block;
    int16_t block_count;
    uint8_t patched;
};
struct gvm_srch_block {
    int16_t record_count;
    uint8_t patched;
    uint32_t name_at;
    uint16_t name_packed;
    uint16_t name_size;
    uint32_t detail_at;
    uint16_t detail_packed;
    uint16_t detail_size;
    uint32_t extra_at;
    uint32_t extra_packed;
    uint32_t extra_size;
};

struct gvm_srch_posting_list {
    int32_t group_capacity;
    int32_t posting_capacity;
    uint8_t* groups;    // 8 bytes each: position | count << 8, first posting
    uint8_t* postings;  // 4 bytes each: block, record, position
    int32_t* scores;
    int32_t group_count;
    int32_t posting_count;
};

// A POI patch table as listed at open.
struct gvm_srch_patch_table {
    int16_t number;
    uint8_t class_index;  // 2 B, 4 D, 6 F
    char letter;
    int32_t context_size;
    void* context;  // the open table, or null when it did not open
};

// The open POI index: the scanner's part first, then the POI index's own.
struct gvm_srch_poi_state : gvm_srch_keyword_state {
    uint8_t* blocks;
    int32_t block_entries;
    uint8_t* detail_data;
    int32_t detail_size;
    uint8_t* extra_data;
    int32_t extra_size;

    int32_t current_chunk;
    int32_t current_block;

    // Character index (char_table null when not used).
    uint8_t char_descriptor[GVM_SRCH_DESCRIPTOR_SIZE];
    uint8_t* char_table;
    gvm_srch_posting_list lists[4];
    int32_t loaded_block;  // detail block number or patch tag; -1 none
    // A patch tag can equal a block number: this tells which one is loaded.
    uint8_t loaded_is_patch;
    gvm_mdb_reader reader2;  // detail blocks

    // Patch tables.
    gvm_srch_patch_table patches[GVM_SRCH_PATCH_MAX];
    int32_t patch_count;
    int32_t province_patched;
    uint8_t* patch_keys;
    int32_t patch_key_count;
    uint32_t patch_records;
    uint8_t pair_enabled[3];
};

gvm_srch_chunk gvm_srch_chunk_at(const gvm_srch_poi_state* s, int32_t i);
gvm_srch_block gvm_srch_block_at(const gvm_srch_poi_state* s, int32_t n);
// The POI index's record access for the scanner.
extern const gvm_srch_record_access gvm_srch_poi_records;
// 1 when the patch table at list position t is open and its class pair enabled.
int32_t gvm_srch_patch_usable(const gvm_srch_poi_state* s, int32_t t);

int32_t gvm_srch_resolve_hit(gvm_mdb_state* state, gvm_srch_poi_state* index, int32_t block, int32_t record,
                             gvm_srch_hit* hit);
int32_t gvm_srch_load_detail_block(gvm_mdb_state* state, gvm_srch_poi_state* index, int32_t block);
void gvm_srch_flag_patched_chunks(gvm_srch_poi_state* index);
// The newest usable table holding {district, kind, 0}: 1 with its list
// position in *table, else 0.
int32_t gvm_srch_patch_find_chunk(gvm_srch_poi_state* index, uint32_t district, uint32_t kind, int32_t* table);
void gvm_srch_patches_for_province(gvm_srch_poi_state* index);
int32_t gvm_srch_load_patch_detail(gvm_mdb_state* state, gvm_srch_poi_state* index, int32_t table, uint32_t district,
                                   uint32_t kind, uint32_t block);
uint32_t gvm_srch_patch_tag(int32_t table, uint32_t district, uint32_t kind, uint32_t block);
// The chunk buffer no longer holds a detail block (a search read into it).
void gvm_srch_forget_detail(gvm_srch_poi_state* index);
// A packed field of the current patch record into dest (room bytes): stored
// plain when its unpacked size is below 1 or equals the stored size, else
// zlib through the end of dest.  The bytes placed, or -1.
int64_t gvm_srch_patch_field(void* table, int field, uint32_t unpacked, uint8_t* dest, int64_t room);
// A u32 field of the current patch record (0 when it cannot be read).
uint32_t gvm_srch_patch_u32(void* table, int field);

// The open POI index of the data set, or null.
gvm_srch_poi_state* gvm_srch_poi_index(gvm_mdb_state* state);
