#pragma once
// Table store: tables of fixed-size records ordered by a raw byte key, kept
// in an index file (".TQX": header, upper index, B+-tree pages) and a data
// file (".TQD": values of variable-length fields).
//
// Each open table lives in a working area the caller supplies (the table
// context), at least as large as the table's header states (see
// gvm_mdb_tbl_probe); the store allocates nothing.  Every call after open
// takes that area.  A record pointer handed out stays valid until the next
// call on the same table.  One thread at a time per table.
#include <cstdint>

enum gvm_mdb_tbl_code : int {
    GVM_MDB_TBL_OK = 0,
    GVM_MDB_TBL_NO_FILE = 281,   // a file of the table cannot be opened
    GVM_MDB_TBL_BAD_NODE = 286,  // an upper node entry index at or beyond the fan-out
    GVM_MDB_TBL_BAD_ARG = 287,   // bad argument
    GVM_MDB_TBL_FAILED = 289,    // not found, empty, damaged, read or write failure
};

// Opening and closing.  The name is given without extension unless it holds
// ".TQX"; the data file is the same name with ".TQD".
int gvm_mdb_tbl_open(const char* name, void* area, int32_t area_size);
int gvm_mdb_tbl_open_mode(const char* name, void* area, int32_t area_size, bool read_only);
int gvm_mdb_tbl_flush(void* table);
int gvm_mdb_tbl_close(void* table);

// The working-area size the table's header asks for; -1 when the index file
// cannot be opened, 0 when its header is unreadable or asks for no or an
// unreasonable size.  The named probe also answers 0 when `name` does not
// contain the table's own stored name.
int32_t gvm_mdb_tbl_probe(const char* name);
int32_t gvm_mdb_tbl_probe_named(const char* name);

uint32_t gvm_mdb_tbl_record_count(void* table);
int gvm_mdb_tbl_rewind(void* table);
const uint8_t* gvm_mdb_tbl_next(void* table);
const uint8_t* gvm_mdb_tbl_find_key(void* table, const uint8_t* key);
const uint8_t* gvm_mdb_tbl_seek_key(void* table, const uint8_t* key, uint32_t prefix_len);
const uint8_t* gvm_mdb_tbl_next_same_key(void* table);

// Fields of the current record.  get_field: a fixed field gives the number
// of bytes copied; a variable field 0, or 289 when it is empty or its value
// cannot be read; -1 for a bad index or no current record.
int gvm_mdb_tbl_get_field(void* table, int field, void* buf, uint32_t buf_size);
int gvm_mdb_tbl_field_size(void* table, int field);

// Compares a search key with a stored key over `len` bytes: lengths 2 and 4
// as one little-endian unsigned number, 8 and 12 as 32-bit words first word
// first, any other length as unsigned bytes.
int gvm_mdb_tbl_compare(const uint8_t* a, const uint8_t* b, uint32_t len);

// Writing (table opened writable).  Insert finds or creates the record with
// the key (a new one is zero-filled with the key in place) and makes it the
// current record.  put_field stores a field of the current record: a fixed
// field takes up to its size (the rest zeroed); a variable field's value is
// appended to the data file.  The key field cannot be rewritten.
int gvm_mdb_tbl_insert(void* table, const uint8_t* key);
int gvm_mdb_tbl_put_field(void* table, int field, const void* data, uint32_t size);
