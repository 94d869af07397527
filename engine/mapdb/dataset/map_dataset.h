#pragma once
// The map data set: two-stage open, close, the header's answers, the layout
// of the map-data buffer and general engine memory.
#include <cstdint>

#include "engine/mapdb/mdb_state.h"

int32_t gvm_mdb_open(const gvm_mdb_context* context);
int32_t gvm_mdb_open_extra_data(const gvm_mdb_context* context);
int32_t gvm_mdb_close();
// Counts the openings and releases of the map-data buffer: engine memory
// taken before a change of it is gone (the pool is laid anew), so whoever
// keeps such memory across calls compares the count it took it under.
uint32_t gvm_mdb_open_serial();
// The 3D model module's close of its model data (the model block, the
// model table and "NAVI3D.BRV"), which gvm_mdb_close calls first while they
// are open; null removes it.
using gvm_mdb_model_close_fn = void (*)();
void gvm_mdb_set_model_close_hook(gvm_mdb_model_close_fn close);
// Closes the set and forgets its state and buffer, for hosts (tools, tests)
// that free the map-data buffer afterwards.
void gvm_mdb_release_buffer();

// Bytes of the map-data buffer taken before the engine memory pool (for a
// buffer whose start is 16-byte aligned).
size_t gvm_mdb_fixed_size();

gvm_mdb_file* gvm_mdb_subfile(gvm_mdb_state* state, int32_t id, uint32_t* recorded_size);

void* gvm_mdb_alloc(int32_t size);
// The same for a caller that already holds the data-set lock.
void* gvm_mdb_alloc_locked(gvm_mdb_state* state, int32_t size);
void gvm_mdb_free(void* p);

int32_t gvm_mdb_level_of_scale(int32_t denominator, int32_t* level);
int32_t gvm_mdb_scale_of_level(int32_t level, int32_t* denominator);
int32_t gvm_mdb_build_level_scales(gvm_mdb_level_scale* table);

int32_t gvm_mdb_dataset_name(const char** name);
// Copies the data-set title (UTF-16, at most 31 units and a zero).
int32_t gvm_mdb_dataset_title(char16_t* out, int32_t capacity);
int32_t gvm_mdb_default_position(int32_t* x, int32_t* y);
// The encoding of the data set's texts: GVM_MDB_TEXT_*; any other value is
// read as UTF-8.
constexpr int32_t GVM_MDB_TEXT_UTF16 = 0;  // little-endian, at any byte position
constexpr int32_t GVM_MDB_TEXT_GBK = 1;
constexpr int32_t GVM_MDB_TEXT_UTF8 = 2;
int32_t gvm_mdb_text_encoding();
int32_t gvm_mdb_data_variant();
uint32_t gvm_mdb_point_object_file_value();
int32_t gvm_mdb_patch_count();
int32_t gvm_mdb_patch_name(int32_t i, char* text);
