#pragma once
// Where district records come from: the district file (read directly or
// through a read-through buffer) or the category table held in memory.  One
// set of checks decides whether a record may be used: its child range lies
// within the records, an inside GBK name within the record's name area, an
// outside one within the file or table.  Shared by the look-ups
// (districts.cpp) and the listings (search/district_lists.cpp).
#include <cstddef>
#include <cstdint>

#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/mdb_state.h"

struct gvm_district_store {
    gvm_mdb_state* state;
    gvm_mdb_file* file;      // the district file, or null for the category table
    gvm_mdb_reader* reader;  // null: each record read directly from the file
    const uint8_t* table;    // the category table
    int64_t size;            // bytes of the file or the table
    uint32_t record_offset;  // record position 0
    uint32_t code_offset;    // the code table
    int32_t count;           // N: records at positions 0 .. N
};

// One record as read, with its raw bytes for the info.
struct gvm_district_entry {
    uint8_t raw[GVM_MDB_DISTRICT_RECORD_SIZE];
    gvm_mdb_district_fields rec;
};

// Longest GBK name (with its forms) a listing matches against; a longer one
// is matched by its start.
constexpr size_t GVM_DISTRICT_GBK_NAME_MAX = 512;

// 0, 205 absent, 211 a header that cannot describe records.
int32_t gvm_district_store_file(gvm_mdb_state* state, gvm_district_store* store);
int32_t gvm_district_store_table(gvm_mdb_state* state, gvm_district_store* store);

// The record at a position: 0, 202 read failed, 211 not a record position.
int32_t gvm_district_store_read(gvm_district_store* store, int32_t position, gvm_district_entry* entry);
bool gvm_district_entry_sound(const gvm_district_store& store, const gvm_district_entry& entry);
// The record's GBK name (with its forms), zero-ended in out; false when it
// cannot be read.
bool gvm_district_store_gbk_name(gvm_district_store* store, const gvm_district_entry& entry, char* out,
                                 size_t capacity);

// Position of a code through the code table: 0, 1 absent, 202, 208 (the
// file's code table did not fit in engine memory), 211.
int32_t gvm_district_store_find(gvm_district_store* store, uint32_t code, int32_t* position);
// The sound record of a code: 0, 1, 202, 208, 211.
int32_t gvm_district_store_lookup(gvm_district_store* store, uint32_t code, gvm_district_entry* entry);

bool gvm_district_has_centre(const gvm_mdb_district_fields& rec);
