#pragma once
// The road and crossing index of a province ("RDCRS%s.BRV" in the second
// data root): the road names of each district in road blocks, and for each
// road the roads that cross it.  It takes the search slot like the POI
// index (one of the two is open) and is closed by the common close.  The
// road name search is the POI keyword search's scan over road name
// records; the crossing search lists the crossings of one road hit.
#include <cstdint>

#include "engine/mapdb/search/keyword_state.h"

// File records, as stored.
constexpr int32_t GVM_SRCH_ROAD_HEADER_SIZE = 100;
constexpr int32_t GVM_SRCH_ROAD_CHUNK_SIZE = 16;
constexpr int32_t GVM_SRCH_ROAD_BLOCK_SIZE = 44;
constexpr int32_t GVM_SRCH_ROAD_ENTRY_SIZE = 36;
constexpr int32_t GVM_SRCH_CROSSING_SIZE = 16;
// How the index writer cuts a district's roads into blocks (the record
// index of a locator is one byte; names and road lists keep 16-bit sizes).
constexpr int32_t GVM_SRCH_ROAD_BLOCK_ROADS_MAX = 256;
constexpr int32_t GVM_SRCH_ROAD_BLOCK_PART_SIZE = 8192;
// The most crossing-list bytes an index may ask the open to keep.
constexpr int32_t GVM_SRCH_CROSSING_AREA_MAX = 1 << 20;

// Header fields (offsets).
enum : int32_t {
    GVM_SRCH_ROAD_HDR_CHUNKS_AT = 68,
    GVM_SRCH_ROAD_HDR_CHUNK_COUNT = 72,
    GVM_SRCH_ROAD_HDR_BLOCKS_AT = 76,
    GVM_SRCH_ROAD_HDR_BLOCK_ENTRIES = 80,
    GVM_SRCH_ROAD_HDR_SIZE_TERMS = 84,  // two u32
    GVM_SRCH_ROAD_HDR_CROSSING_AREA = 92,
};

// Road entry fields (offsets in its 36 bytes).
enum : int32_t {
    GVM_SRCH_ROAD_CROSSING_COUNT = 10,  // i16
    GVM_SRCH_ROAD_CROSSINGS_AT = 16,    // u32 file offset
    GVM_SRCH_ROAD_CROSSINGS_SIZE = 20,  // u32 bytes
};

// A road block entry, read from its bytes.
struct gvm_srch_road_block {
    int32_t road_count;
    uint32_t names_at;
    uint16_t names_packed;
    uint16_t names_size;
    uint32_t list_at;
    uint16_t list_packed;
    uint16_t list_size;
};

// The open road and crossing index.
struct gvm_srch_road_state : gvm_srch_keyword_state {
    uint8_t* blocks;
    int32_t block_entries;
    uint8_t* crossing_area;
    int32_t crossing_area_size;
    int32_t crossing_size;         // bytes of the loaded crossing list
    int32_t crossing_total;        // crossings in it
    int32_t loaded_road_block;     // the road list block in the block buffer, -1 none
    int32_t loaded_crossing_road;  // the road whose crossings are loaded, -1 none
    uint32_t* crossing_list;       // the last crossing search's crossings (indexes), max_hits room
    int32_t crossing_count;
};

// Returns of the crossing search besides the count.
enum : int32_t {
    GVM_SRCH_CROSS_NO_INDEX = -1,
    GVM_SRCH_CROSS_BAD_HIT = -2,
    GVM_SRCH_CROSS_NOT_ROADS = -4,
    GVM_SRCH_CROSS_UNREADABLE = -5,  // also while a road search runs
};

// Opens the index of the query's province: 0, 211 a search index is open
// (or the file is damaged), 210 maximum hits below 1, 205 no such file, 208
// engine memory exhausted, 202 a short read.
int32_t gvm_srch_open_crossing_index(gvm_srch_query* query);
// The road name search (keyword kinds and refinement as the POI search,
// areas only): the hit count, or -1 no index open, -3 more than 128 area
// codes, -4 the slot holds a POI index, -2 a search is running.
int32_t gvm_srch_road_keyword(const void* keyword, int32_t keyword_kind, int32_t area_count, const uint32_t* areas);
// Result record of road hit i: 0, or 205 no index, 211 not a road index, 210 i out of range.
int32_t gvm_srch_road_result(int32_t i, gvm_srch_result* result);
// The crossings of road hit i whose names match the filter (narrow GBK or
// UTF-16 text; null or empty: all), up to the maximum hits: their count, or
// the returns above; on an error the previous list stays.
int32_t gvm_srch_crossing_roads(int32_t i, const void* filter, int32_t narrow);
// Result record of crossing i of that list: 0, or 205, 211 (also a name
// outside the loaded list), 210.
int32_t gvm_srch_crossing_result(int32_t i, gvm_srch_result* result);

// A road list block into the block buffer: 0, 210 no such block, 211 a
// block that does not fit or whose road entries pass its end, 202, 209.
int32_t gvm_srch_load_road_block(gvm_mdb_state* state, gvm_srch_road_state* s, int32_t block);
// A road's crossing list into the crossing area: 0, the block's code, 210
// no such road, 211 a list that cannot be read or held.
int32_t gvm_srch_load_crossings(gvm_mdb_state* state, gvm_srch_road_state* s, int32_t block, int32_t road);

// The open road index of the data set, or null.
gvm_srch_road_state* gvm_srch_road_index(gvm_mdb_state* state);
// The open road index a road or crossing result is read from, RESULT
// cleared first: 0 with *INDEX set, GVM_MDB_BAD_ARGUMENT without a result,
// GVM_MDB_ABSENT without an open index, GVM_MDB_INDEX_BAD when the open
// index is not the road index.
int32_t gvm_srch_road_result_index(gvm_srch_result* result, gvm_srch_road_state** index);
gvm_srch_road_block gvm_srch_road_block_at(const gvm_srch_road_state* s, int32_t n);
