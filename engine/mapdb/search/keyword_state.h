#pragma once
// What the keyword searches of the POI index and of the road and crossing
// index share: one search's parameters, and the part of an open index's
// state the scanner of name blocks works in (hit lists, resume positions,
// progress).  Each index state starts with it; a small table of record
// access (chunks and name blocks) is all that tells the two indexes apart
// for the scanner.
#include <cstdint>

#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/search/poi_index.h"

// Name records of the name blocks: a 16-byte head, then the GBK and the
// UTF-16 name, each of 1 to 2048 bytes.
constexpr int32_t GVM_SRCH_NAME_HEAD_SIZE = 16;
constexpr int32_t GVM_SRCH_NAME_MAX = 2048;
// The buffer of a search index's block reader.
constexpr int32_t GVM_SRCH_READER_SIZE = 65536;

// Area and kind codes kept by one search's parameters (128 + 64).
constexpr int32_t GVM_SRCH_CODE_ROOM = 192;

// One search's parameters: the keyword, its kind and length, the area and
// kind codes (area codes first in the room).
struct gvm_srch_params {
    uint8_t keyword[64];
    uint32_t word;  // bits 0-1 keyword kind, 2-7 length in bytes, 8-19 kind codes, 20-31 area codes
    uint32_t* kinds;
    uint32_t* areas;
    uint32_t codes[GVM_SRCH_CODE_ROOM];
};

// A chunk as the scanner sees it: its district and the kind its hits get
// (the POI kind code, or -1 for roads), its block numbers, and whether the
// main scan leaves it to the patch tables.
struct gvm_srch_scan_chunk {
    uint32_t district;
    uint32_t kind;
    uint32_t first_block;
    int32_t block_count;
    uint8_t patched;
};

struct gvm_srch_keyword_state;

// The record access of one kind of index.
struct gvm_srch_record_access {
    gvm_srch_scan_chunk (*chunk)(const gvm_srch_keyword_state* s, int32_t i);
    // The name records of block `number` into the chunk buffer: their bytes,
    // or -1 when the block does not fit or cannot be read; *records is the
    // most records the block may give.
    int32_t (*load_names)(gvm_mdb_state* state, gvm_srch_keyword_state* s, int32_t number, int32_t* records);
    // Progress steps the search takes besides the blocks (null: none).
    int32_t (*extra_progress)(const gvm_srch_keyword_state* s);
    uint8_t ranks;  // 1 when the hits may be ranked by score (the order list exists)
};

struct gvm_srch_keyword_state {
    void* block;  // as engine memory gave it (the state starts 8-aligned inside)
    const gvm_srch_record_access* records;
    uint8_t* header;
    uint8_t* chunks;  // the chunk table as stored
    int32_t chunk_count;
    uint8_t* chunk_buffer;
    int32_t chunk_buffer_size;
    gvm_srch_hit* hits;
    gvm_srch_hit* saved_hits;
    uint32_t* order;  // ranked hits: hit indexes by score (null when the index does not rank)
    int32_t max_hits;
    int32_t hit_count;
    int32_t saved_hit_count;
    int32_t exact_hit_count;

    gvm_srch_params current;
    gvm_srch_params previous;

    gvm_srch_query* query;
    gvm_mdb_reader reader1;  // name blocks (and the POI character index)
    uint16_t complete;
    uint16_t resume_record;
    int32_t resume_chunk;
    int32_t resume_block;
    // Where a stop inside the POI patch tables resumes (the road index has none).
    int32_t patch_resume_record;
    uint16_t patch_resume_table;
    uint16_t patch_resume_name;
    uint32_t* fold;
    int32_t progress_total;
    int32_t progress_count;

    // Name blocks the searches have read since the index opened (what the
    // search report and the tests watch).
    uint32_t blocks_read;
    // 1 while the hits are not the main scan's (the character index's or
    // the ranked scan's): the next scan then starts afresh.
    uint8_t hits_unscanned;
    // The refinement mode the last keyword search acted on.
    uint8_t last_mode;
};

// Empties the search slot: frees the index state (from the block engine
// memory gave), closes the file.
void gvm_srch_clear_slot(gvm_mdb_state* state);
