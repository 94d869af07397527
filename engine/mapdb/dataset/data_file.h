#pragma once
// Files of the map data set: opening under several letter-case forms of the
// name, reading at absolute offsets, a read-through buffer, the check value
// that ties a file to the map file's file table, and the data-set lock.
#include <cstdint>

#include "engine/mapdb/mdb_state.h"

// Plain file access under the map database.  Paths are host paths.
gvm_mdb_file* gvm_mdb_file_open(const char* path, const char* mode);
int32_t gvm_mdb_close_file(gvm_mdb_file* file);
// Size of the file in bytes, -1 when it cannot be told.
int64_t gvm_mdb_file_size(gvm_mdb_file* file);

gvm_mdb_file* gvm_mdb_open_data_file(gvm_mdb_state* state, const char* name, const char* mode, int32_t second_root);
gvm_mdb_file* gvm_mdb_open_checked_file(gvm_mdb_state* state, const char* name, const char* mode, int32_t check_mode);
// The same; *refused (when given) is 1 when the file was there but its check
// failed (not listed, or its check value differs), so that a damaged file
// can be told from a missing one.
gvm_mdb_file* gvm_mdb_open_checked_file_why(gvm_mdb_state* state, const char* name, const char* mode,
                                            int32_t check_mode, int32_t* refused);

// 1 when exactly n bytes were read at offset, else 0.
int32_t gvm_mdb_read_at(void* buffer, gvm_mdb_file* file, int64_t offset, int32_t n);

struct gvm_mdb_reader {
    gvm_mdb_file* file;
    int32_t size;
    uint8_t* buffer;
    int32_t window_offset;  // -1 none
    int32_t window_length;  // -1 none
    int32_t next;           // -1 none
};
int32_t gvm_mdb_reader_init(gvm_mdb_file* file, uint8_t* buffer, int32_t size, gvm_mdb_reader* reader);
int32_t gvm_mdb_reader_fill(gvm_mdb_reader* reader, int32_t offset, int32_t n);
int32_t gvm_mdb_reader_copy(void* dest, gvm_mdb_reader* reader, int32_t offset, int32_t n);
const uint8_t* gvm_mdb_reader_pointer(gvm_mdb_reader* reader, int32_t offset, int32_t n);

uint32_t gvm_mdb_file_check_value(gvm_mdb_file* file, int64_t size, uint32_t* second, int64_t* out_size);

void gvm_mdb_str_lower(char* text);
void gvm_mdb_str_upper(char* text);
int32_t gvm_mdb_str_compare(const char* a, const char* b, int32_t exact);

// Data-set lock.  The waits use a tick count and a sleep that tests replace.
using gvm_mdb_tick_fn = uint32_t (*)();
using gvm_mdb_sleep_fn = void (*)(uint32_t ms);
void gvm_mdb_set_lock_clock(gvm_mdb_tick_fn tick, gvm_mdb_sleep_fn sleep);  // nulls restore the defaults
int32_t gvm_mdb_lock(gvm_mdb_state* state);
int32_t gvm_mdb_unlock(gvm_mdb_state* state);
