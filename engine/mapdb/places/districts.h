#pragma once
// Districts and POI categories: the district file of the data set and the
// category table of the main map file share one 124-byte record and a code
// table sorted by code.  These calls read a record by its code, the parent
// at a level, the centre, and the district whose boundary holds a point.
// Every answer goes out as the 80-byte district info the screens list; the
// listings by name, by level and by parent are in search/district_search.h.
//
// Results: 0, 1 code not found, 202 a read failed, 205 no district file or
// category table, 208 engine memory exhausted, 211 a damaged record (a
// position, child range or name outside its file or table, or a category
// table whose record size is not 124), 212 the data-set lock stayed busy.
#include <cstddef>
#include <cstdint>

#include "engine/mapdb/mdb_state.h"

// A district or category as the screens list it.
struct gvm_district_info {
    uint32_t code;
    uint16_t level;
    int16_t child_count;
    uint32_t parent;
    char16_t name[32];  // at most 31 characters, zero-ended
    uint32_t score;     // 0, or the matched initial letter of a ranked name search
};
static_assert(sizeof(gvm_district_info) == 80);
static_assert(offsetof(gvm_district_info, parent) == 8 && offsetof(gvm_district_info, name) == 12 &&
              offsetof(gvm_district_info, score) == 76);

// Record position of a code in a code table of count 8-byte entries
// {u32 code; u32 position} sorted by code (compared as signed numbers), or
// -1.
int32_t gvm_mdb_district_code_lookup(const uint8_t* code_table, int32_t count, uint32_t code);
// Fills an info from a 124-byte record (score 0).
void gvm_mdb_district_to_info(const uint8_t* record, gvm_district_info* info);

// District file.  Each look-up reads the code table and one record; nothing
// is cached.
int32_t gvm_mdb_district_info(uint32_t code, gvm_district_info* info);
int32_t gvm_mdb_district_record(gvm_mdb_state* state, uint32_t code, uint8_t* record124);
int32_t gvm_mdb_district_centre(uint32_t code, int32_t* x, int32_t* y);
// The parent code of the first district on the parent chain (from code on)
// whose level minus 1 is at most level; -1 when there is none or level is
// 255 or more.  Also stored through result when given.
int32_t gvm_mdb_district_ancestor(uint32_t code, int32_t level, int32_t* result);
// The code of the first district in the bounding-box table whose boundary
// (outer ring, less its holes) holds the point, or -1.
int32_t gvm_mdb_district_at_point(int32_t x, int32_t y, int32_t* code);

// Category table.
int32_t gvm_mdb_map_district_info(uint32_t code, gvm_district_info* info);
