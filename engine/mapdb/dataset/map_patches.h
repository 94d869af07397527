#pragma once
// Map patches: patch tables under "PATCHES" in the data folder that stand in
// for parcels of the main map file (newest table first), the class split
// records that say whether a level-2 cell is now split into level-1 cells,
// and the per-province files "POI%s.BRV" and "RDCRS%s.BRV" with the mask of
// provinces that have them.
#include <cstddef>
#include <cstdint>

#include "engine/mapdb/mdb_state.h"

// Second key words of class split records, by data class 0, 1, 2.
constexpr uint32_t GVM_MDB_SPLIT_CODE_CLASS0 = 17;
constexpr uint32_t GVM_MDB_SPLIT_CODE_CLASS1 = 13;
constexpr uint32_t GVM_MDB_SPLIT_CODE_CLASS2 = 16;
// Data kind of a link number map, held by the patch tables only.
constexpr uint32_t GVM_MDB_KIND_LINK_MAP = 18;
// Fields of a patch table record: the key {u32 parcel id, u32 second word},
// the stored data set (variable), its inflated size (u32).
constexpr int GVM_MDB_PATCH_FIELD_KEY = 0;
constexpr int GVM_MDB_PATCH_FIELD_DATA = 1;
constexpr int GVM_MDB_PATCH_FIELD_SIZE = 2;

// The number as exactly `width` characters (its last `width` digits, leading
// zeros, "-" first when negative) and a terminating zero; a pointer to that
// zero.  `text` holds width + 1 characters; a width outside 0 .. 20 writes
// only the zero.
char* gvm_mdb_format_decimal(int32_t number, int32_t width, char* text);

// "<folder><sep>PATCHES<sep><name>_<nn><letter>" in `out` (room for
// `out_size` bytes); its length, or -1 when it does not fit or the data-set
// name holds other than letters, digits, "_" and "-".  A 16-character name
// is shortened to its first three characters and its eighth.
int32_t gvm_mdb_patch_table_name(const char* folder, char sep, const char* set_name, int32_t number, const char* letter,
                                 char* out, size_t out_size);

// Lists the patch tables of the data folder: classes A, C, E (variant 0) or
// B, D, F (variant 1), numbers 0 to 15 each, in that order, at most `max`.
// The count, or -1 when the main map file's data-set name cannot be read.
int32_t gvm_mdb_patch_discover(const char* folder, char sep, gvm_mdb_patch_entry* list, int32_t max, int32_t variant);

// Opens (from the last listed to the first) and closes (the same order) the
// listed tables in their working areas; a table that does not open is
// passed over by every look-up.
void gvm_mdb_patch_open_tables(gvm_mdb_state* state);
void gvm_mdb_patch_close_tables(gvm_mdb_state* state);

// Class split records of a level-1 or level-2 parcel (a level-1 parcel
// stands for the level-2 parcel at its lower-left corner).  held: 1 when
// the newest enabled table holding the record was found, with *split 1 when
// its field 1 is not empty; 0 when no table holds it.
int32_t gvm_mdb_patch_class_split(gvm_mdb_state* state, uint32_t parcel, int32_t data_class, int32_t* split);
// 1 when the newest table holding the class split record says split, else 0.
int32_t gvm_mdb_patch_split_record(gvm_mdb_state* state, uint32_t parcel, int32_t data_class);
// Byte size of field 1 of the newest non-empty record {parcel, kind}; 0 when none.
uint32_t gvm_mdb_patch_record_size(gvm_mdb_state* state, uint32_t parcel, uint32_t kind);

// The block loader's patch step, in two calls around its reservation: what
// the newest non-empty record {parcel, kind} needs, then its data.
struct gvm_mdb_patch_hit {
    int32_t table;         // list index
    uint32_t data_size;    // D: inflated size (field 2)
    uint32_t stored_size;  // S: bytes of field 1
    uint32_t source;       // cache source bits: 1 class A/B, 2 C/D, 3 E/F
};
// 0 with the hit, 213 when no enabled table holds the record, 209 when its
// inflated size cannot be read.
int32_t gvm_mdb_patch_find(gvm_mdb_state* state, uint32_t parcel, uint32_t kind, gvm_mdb_patch_hit* hit);
// Reads the hit's data set into `data` (D bytes): straight when S equals D,
// else through `scratch` (S bytes) and zlib.  0, or 209 when field 1 cannot
// be read or does not inflate to exactly D bytes.
int32_t gvm_mdb_patch_read(gvm_mdb_state* state, uint32_t parcel, uint32_t kind, const gvm_mdb_patch_hit* hit,
                           uint8_t* scratch, uint8_t* data);

// "POI%s.BRV" or (crossings) "RDCRS%s.BRV" of a district code, %s the code
// divided by 10000 in two digits; the length, -1 when out_size is too small.
int32_t gvm_mdb_province_file_name(int32_t code, char* out, size_t out_size, int32_t crossings);
// Sets bit p - 1 of the mask for each province record p (the level-1
// records at the front of the district file) whose "POI%s.BRV" or
// "RDCRS%s.BRV" is in the second data root.  Built once.
void gvm_mdb_province_file_mask(gvm_mdb_state* state);
